// Scripted servers on 127.0.0.1 for the Internet tests.
#include "netserver.h"
#include "../../filebytes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace nettest {

namespace {

// Plays scripted HTTP and FTP peers on loopback sockets so that client code can be tested without
// a network, with helpers for progress records, temporary files and log tails. A test fills in a
// server's script fields, calls Start, lets the client connect to listener.port, and calls Join
// before reading the plain members that the server thread writes. A Listener is already listening
// once constructed, so the client may connect before the thread reaches accept. Waits for
// connections and input go through select with a time limit, so a silent client cannot hold the
// thread in accept or recv.
sockaddr_in Loopback(uint16_t port, const char* address = "127.0.0.1")
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(address);
    a.sin_port = htons(port);
    return a;
}

// True also when the peer has closed or, on a listening socket, when a connection is pending; a
// select error counts as not readable. 1500 ms becomes 1 s and 500000 us.
bool Readable(SOCKET s, int timeoutMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval t;
    t.tv_sec = timeoutMs / 1000;
    t.tv_usec = (timeoutMs % 1000) * 1000;
    return select(0, &set, nullptr, nullptr, &t) > 0;
}

void CloseGracefully(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return;
    // Ends the outgoing stream after the data already queued, so the client reads everything and
    // then sees the end.
    shutdown(s, SD_SEND);
    closesocket(s);
}

} // namespace

void WinsockForServers()
{
    static bool started = false;
    if (!started) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        started = true;
    }
}

Listener::Listener()
{
    WinsockForServers();
    s = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    sockaddr_in a = Loopback(0);
    bind(s, (sockaddr*)&a, sizeof a);
    listen(s, 4);
    int length = sizeof a;
    getsockname(s, (sockaddr*)&a, &length);
    port = ntohs(a.sin_port);
}

Listener::~Listener()
{
    if (s != INVALID_SOCKET)
        closesocket(s);
}

SOCKET Listener::Accept(int timeoutMs)
{
    // Waiting first keeps the blocking accept from being entered with no connection pending.
    if (!Readable(s, timeoutMs))
        return INVALID_SOCKET;
    return accept(s, nullptr, nullptr);
}

uint16_t ClosedPort()
{
    // The port is copied into the return value before the destructor closes the socket, so the
    // number belongs to a port that was free a moment ago.
    Listener l;
    return l.port;
}

bool SendAll(SOCKET s, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        // One send may take fewer bytes than offered, so the loop advances by n. The 1 MiB cap
        // keeps the length within int: 2.5 MiB needs at least three calls.
        int n = send(s, bytes.data() + at, (int)std::min<size_t>(bytes.size() - at, 1 << 20), 0);
        if (n <= 0)
            return false;
        at += (size_t)n;
    }
    return true;
}

bool ReceiveUntil(SOCKET s, std::string& buffer, const std::string& delimiter, int timeoutMs)
{
    // One deadline covers all reads together. The difference taken below stays right when the tick
    // count wraps: from 0xFFFFFFF0 plus 5000 the end is 4984, and at tick 0xFFFFFFF8 there are
    // 4992 ms left.
    DWORD end = GetTickCount() + (DWORD)timeoutMs;
    // The buffer is searched before any read, so a delimiter left from an earlier call succeeds at
    // once. Bytes after the delimiter stay in the buffer for the caller.
    while (buffer.find(delimiter) == std::string::npos) {
        int left = (int)(end - GetTickCount());
        if (left <= 0 || !Readable(s, left))
            return false;
        char chunk[4096];
        int n = recv(s, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, (size_t)n);
    }
    return true;
}

void WaitForClose(SOCKET s, int timeoutMs)
{
    DWORD end = GetTickCount() + (DWORD)timeoutMs;
    for (;;) {
        int left = (int)(end - GetTickCount());
        if (left <= 0 || !Readable(s, left))
            return;
        char chunk[512];
        // Input is read and dropped, because only a close or an error makes recv return 0 or less.
        if (recv(s, chunk, sizeof chunk, 0) <= 0)
            return;
    }
}

// ---- HTTP ------------------------------------------------------------------------------------

void HttpServer::Start()
{
    // The thread works on this object through the captured pointer, so the object must stay in
    // place until Join.
    thread = std::thread([this] {
        for (int n = 0; n < exchanges; ++n) {
            // Waited for in slices, so that stop ends the wait soon.
            SOCKET c = INVALID_SOCKET;
            // With acceptMs 250 the slices are 100, 100 and 50 ms.
            for (int waited = 0; c == INVALID_SOCKET && waited < acceptMs && !stop; waited += 100)
                c = listener.Accept(std::min(100, acceptMs - waited));
            if (c == INVALID_SOCKET)
                return;
            connected = true;
            std::string received;
            // The result is not checked: after a timeout or early close, what did arrive is still
            // stored and the chunks are still sent.
            ReceiveUntil(c, received, "\r\n\r\n");
            request = received;
            for (const Chunk& chunk : chunks) {
                if (chunk.pauseMs)
                    Sleep((DWORD)chunk.pauseMs);
                // A failed send drops the remaining chunks, but the exchange still counts as
                // served.
                if (!SendAll(c, chunk.bytes))
                    break;
            }
            if (holdOpenMs)
                WaitForClose(c, holdOpenMs);
            CloseGracefully(c);
            ++served;
        }
    });
}

void HttpServer::Join()
{
    // False if Start was never called or the thread was joined before, so a test may call Join and
    // the destructor can repeat it.
    if (thread.joinable())
        thread.join();
}

HttpServer::~HttpServer()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    Join();
}

// ---- FTP -------------------------------------------------------------------------------------

void FtpServer::Start()
{
    thread = std::thread([this] { Run(); });
}

void FtpServer::Join()
{
    if (thread.joinable())
        thread.join();
}

FtpServer::~FtpServer()
{
    Join();
}

SOCKET FtpServer::DataConnection(SOCKET pasv, const std::string& port)
{
    // After PASV the client connects to us; otherwise the server connects to the address the
    // client gave with PORT.
    if (pasv != INVALID_SOCKET) {
        if (!Readable(pasv, kWaitMs))
            return INVALID_SOCKET;
        return accept(pasv, nullptr, nullptr);
    }
    unsigned a, b, c, d, p1, p2;
    if (neverConnect || sscanf(port.c_str(), "%u,%u,%u,%u,%u,%u", &a, &b, &c, &d, &p1, &p2) != 6)
        return INVALID_SOCKET;
    char address[32];
    snprintf(address, sizeof address, "%u.%u.%u.%u", a, b, c, d);
    // The last two numbers are the high and low byte of the port: 19,137 gives 19 * 256 + 137 =
    // 5001.
    sockaddr_in target = Loopback((uint16_t)(p1 << 8 | p2), address);
    if (strangerFirst) {
        // A connection from another local address, which the client must turn away.
        SOCKET stranger = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from = Loopback(0, "127.0.0.2");
        if (bind(stranger, (sockaddr*)&from, sizeof from) == 0
            && connect(stranger, (sockaddr*)&target, sizeof target) == 0) {
            strangerConnected = true;
            SendAll(stranger, "#KVML stranger bytes that must never be stored");
            // Returns once the client drops the stranger, so the real connection below comes after
            // that or after the time limit.
            WaitForClose(stranger, kWaitMs);
        }
        closesocket(stranger);
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(s, (sockaddr*)&target, sizeof target) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

void FtpServer::Run()
{
    SOCKET c = listener.Accept(acceptMs);
    if (c == INVALID_SOCKET) {
        done = true;
        return;
    }
    SendAll(c, greeting);
    if (hangUpAfterGreeting) {
        CloseGracefully(c);
        done = true;
        return;
    }
    SOCKET pasv = INVALID_SOCKET;
    std::string folder, pending;
    int systCount = 0;
    // These 20 seconds limit the whole session, not each command.
    DWORD end = GetTickCount() + 20000;
    for (;;) {
        int left = (int)(end - GetTickCount());
        if (left <= 0 || !ReceiveUntil(c, pending, "\n", left))
            break;
        size_t eol;
        // Commands that arrive together are answered in order; an incomplete last line waits in
        // pending for the next read.
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            commands.push_back(line);
            size_t blank = line.find(' ');
            // Without a blank, find gives npos and substr takes the whole line as the word.
            std::string word = line.substr(0, blank);
            std::string arg = blank == std::string::npos ? "" : line.substr(blank + 1);
            // Keys in files carry the folder: after CWD pub, RETR a.bin looks up "pub/a.bin".
            std::string path = folder + arg;
            bool exists = files.count(path) != 0;

            if (word == "USER") {
                user = arg;
                SendAll(c, "331 Password required for " + arg + "\r\n");
            } else if (word == "PASS") {
                password = arg;
                SendAll(c, refuseLogin ? "530 Login incorrect.\r\n" : "230 User logged in.\r\n");
            } else if (word == "SYST") {
                // Only the second SYST goes unanswered. The counter moves only while
                // answerSystOnce is set.
                if (!(answerSystOnce && ++systCount == 2))
                    SendAll(c, systReply);
            } else if (word == "TYPE") {
                SendAll(c, "200 Type set to I.\r\n");
            } else if (word == "CWD") {
                bool known = false;
                // Compared without the trailing slash that is added afterwards, so going to pub
                // and then sub needs both "pub" and "pub/sub" in folders.
                for (const std::string& f : folders)
                    known |= f == folder + arg;
                if (known)
                    folder += arg + "/";
                SendAll(c, known ? "250 CWD command successful.\r\n" : "550 No such directory.\r\n");
            } else if (word == "PASV") {
                if (refusePasv) {
                    SendAll(c, "425 Cannot open passive connection.\r\n");
                } else if (!pasvReplyOverride.empty()) {
                    SendAll(c, pasvReplyOverride);
                } else {
                    // A repeated PASV replaces the data socket that the previous one opened.
                    if (pasv != INVALID_SOCKET)
                        closesocket(pasv);
                    pasv = socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a = Loopback(0);
                    bind(pasv, (sockaddr*)&a, sizeof a);
                    listen(pasv, 1);
                    int length = sizeof a;
                    getsockname(pasv, (sockaddr*)&a, &length);
                    unsigned port = ntohs(a.sin_port);
                    // pasvAddress must already be in the comma form of the reply, such as
                    // 10,0,0,1.
                    std::string named = pasvAddress.empty() ? "127,0,0,1" : pasvAddress;
                    char reply[128];
                    snprintf(reply, sizeof reply, "227 Entering Passive Mode (%s,%u,%u).\r\n", named.c_str(),
                             port >> 8, port & 255);
                    SendAll(c, reply);
                }
            } else if (word == "PORT") {
                // Only remembered here; the connection is made when RETR or LIST asks for data.
                portCommand = arg;
                SendAll(c, "200 PORT command successful.\r\n");
            } else if (word == "SIZE") {
                if (!exists)
                    SendAll(c, "550 " + arg + ": No such file.\r\n");
                else if (announceSize)
                    SendAll(c, "213 " + std::to_string(files[path].size()) + "\r\n");
                else
                    SendAll(c, "502 SIZE not implemented.\r\n");
            } else if (word == "RETR" || word == "LIST") {
                if (word == "RETR" && !exists) {
                    SendAll(c, "550 " + arg + ": No such file.\r\n");
                    continue;
                }
                const std::string& bytes = word == "RETR" ? files[path] : listing;
                // The size named is the full one, even when sendLimit cuts the data short, which
                // lets a test play a broken transfer.
                SendAll(c, "150 Opening BINARY mode data connection (" + std::to_string(bytes.size()) + " bytes).\r\n");
                SOCKET data = DataConnection(pasv, portCommand);
                if (data != INVALID_SOCKET) {
                    std::string sent = bytes.substr(0, std::min(sendLimit, bytes.size()));
                    // Zero means one piece, as a step longer than the data ends the loop after one
                    // pass. With 10 bytes and dataChunk 4 the pieces are 4, 4 and 2, with a pause
                    // before the second and third.
                    size_t piece = dataChunk ? dataChunk : sent.size() + 1;
                    for (size_t at = 0; at < sent.size(); at += piece) {
                        if (at)
                            Sleep(100);
                        SendAll(data, sent.substr(at, piece));
                    }
                    // Closing the data connection is what marks the end of the file for the
                    // client.
                    CloseGracefully(data);
                }
                // A passive socket serves one transfer. Clearing it lets a later transfer without
                // PASV fall back to the PORT address.
                if (pasv != INVALID_SOCKET) {
                    closesocket(pasv);
                    pasv = INVALID_SOCKET;
                }
                SendAll(c, "226 Transfer complete.\r\n");
            } else {
                SendAll(c, "502 Command not implemented.\r\n");
            }
        }
    }
    if (pasv != INVALID_SOCKET)
        closesocket(pasv);
    closesocket(c);
    // Set last, after the sockets are closed, as on the early exits above.
    done = true;
}

// ---- Client-side helpers ------------------------------------------------------------------------

ProgressLog::ProgressLog()
{
    deadline = GetTickCount() + 15000;
}

int32_t ProgressRecorder(TransferProgressRecord* record)
{
    ProgressLog* log = (ProgressLog*)record->data;
    log->records.push_back(*record);
    // The current record is already counted: with cancelAtCall 2, calls one and two go on and the
    // third cancels. A negative value turns this off.
    if (log->cancelAtCall >= 0 && (int)log->records.size() > log->cancelAtCall)
        return 1;
    // The signed difference keeps the deadline test right across a wrap of the tick count.
    return (int32_t)(GetTickCount() - log->deadline) > 0 ? 1 : 0;
}

TempPath::TempPath()
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // With 0 as the number, the system finds an unused name and creates the empty file.
    GetTempFileNameA(folder, "nt", 0, file);
    name = file;
}

TempPath::~TempPath()
{
    DeleteFileA(name.c_str());
}

std::string TempPath::Read() const
{
    return FileBytes(name);
}

bool TempPath::Exists() const
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LogMark::LogMark(const char* logPath) : path(logPath), size(0)
{
    // A log that does not exist yet leaves the mark at 0, so Since returns all of it. Binary mode
    // makes the offset a plain byte count.
    FILE* f = fopen(logPath, "rb");
    if (f) {
        fseek(f, 0, SEEK_END);
        size = (size_t)ftell(f);
        fclose(f);
    }
}

std::string LogMark::Since() const
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    fseek(f, (long)size, SEEK_SET);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    fclose(f);
    // The log is a text file: CR LF line ends.
    std::string lines;
    // Each CR is dropped, not just those before LF.
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

} // namespace nettest
