// Scripted HTTP and FTP servers on 127.0.0.1 for the Internet tests. Each runs on its own
// thread, every wait is bounded, and destruction joins the thread.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../../anyfile/net/transfer.h"

namespace nettest {

// Time limits of the servers' waits.
constexpr int kWaitMs = 5000;

// Starts WinSock for the servers once per process (the clients count their own start).
void WinsockForServers();

// A listening socket on 127.0.0.1 with a port of the system's choice.
struct Listener {
    SOCKET s = INVALID_SOCKET;
    uint16_t port = 0;
    Listener();
    ~Listener();
    SOCKET Accept(int timeoutMs = kWaitMs);   // INVALID_SOCKET after the time limit
};

// A port on 127.0.0.1 where nothing listens.
uint16_t ClosedPort();

bool SendAll(SOCKET s, const std::string& bytes);
// Reads into buffer until it holds the delimiter; false on close, error or the time limit.
bool ReceiveUntil(SOCKET s, std::string& buffer, const std::string& delimiter, int timeoutMs = kWaitMs);
// Waits until the peer closes (or the time limit).
void WaitForClose(SOCKET s, int timeoutMs);

// One HTTP exchange: reads the request, sends the chunks (each after its pause), closes.
// With exchanges > 1 the next connection is answered the same way, until none comes within
// acceptMs or stop is set.
struct HttpServer {
    struct Chunk {
        std::string bytes;
        int pauseMs;
    };
    Listener listener;
    std::vector<Chunk> chunks;
    int holdOpenMs = 0;             // keep the connection open this long after the last chunk
    int acceptMs = kWaitMs;         // how long to wait for the client
    int exchanges = 1;
    std::atomic<bool> stop{false};
    std::string request;            // what the client sent (the last time)
    std::atomic<bool> connected{false};
    std::atomic<int> served{0};     // exchanges answered
    std::thread thread;

    void Start();
    void Join();                    // before reading what the server saw
    ~HttpServer();
};

// A small FTP server: one control connection, replies by command, passive and active data.
struct FtpServer {
    Listener listener;
    std::string greeting = "220 test server ready\r\n";
    std::string systReply = "215 UNIX Type: L8\r\n";
    bool answerSystOnce = false;    // a server that drops the second of two commands sent together
    bool refuseLogin = false;       // 530 after PASS
    bool refusePasv = false;        // 425: the client must go active
    std::string pasvAddress;        // the address named in the 227 reply, default the server's
    std::string pasvReplyOverride;  // sent instead of a real 227 when set
    std::map<std::string, std::string> files;     // path after the CWDs -> contents
    std::vector<std::string> folders;             // folders CWD accepts
    std::string listing;            // sent for LIST
    bool announceSize = true;       // 213 for SIZE (else 502)
    size_t sendLimit = SIZE_MAX;    // at most this many data bytes are sent
    size_t dataChunk = 0;           // data sent in pieces of this size, 100 ms apart
    bool hangUpAfterGreeting = false;
    bool neverConnect = false;      // active mode: the server never opens the data connection
    bool strangerFirst = false;     // active mode: a connection from 127.0.0.2 comes first
    bool strangerConnected = false; // it could be made
    int acceptMs = kWaitMs;         // how long to wait for the client

    std::vector<std::string> commands;  // every command line received
    std::string user, password;
    std::string portCommand;
    std::atomic<bool> done{false};
    std::thread thread;

    void Start();
    void Join();                    // before reading what the server saw
    ~FtpServer();

private:
    void Run();
    SOCKET DataConnection(SOCKET pasv, const std::string& port);
};

// Progress callback data for the client tests: every record, and a cancel after a deadline or
// after a given number of calls.
struct ProgressLog {
    std::vector<TransferProgressRecord> records;
    DWORD deadline = 0;
    int cancelAtCall = -1;
    ProgressLog();
};
int32_t ProgressRecorder(TransferProgressRecord* record);

// A new empty temporary file's name, deleted by the destructor.
struct TempPath {
    std::string name;
    TempPath();
    ~TempPath();
    std::string Read() const;
    bool Exists() const;
};

// The text appended to a log since the mark was taken, with LF line ends.
struct LogMark {
    std::string path;
    size_t size;
    explicit LogMark(const char* logPath);
    std::string Since() const;
};

} // namespace nettest
