// FTP download client (internal to anyfile).
#ifndef ANYFILE_NET_FTP_H
#define ANYFILE_NET_FTP_H

#include <stdint.h>
#include <vector>
#include "socket.h"
#include "netlog.h"

// FtpState
enum {
    FTP_STATE_IDLE = 0,
    FTP_STATE_RESOLVING = 1,
    FTP_STATE_CONNECTING = 2,
    FTP_STATE_CONNECTED = 3,     // waiting for the greeting
    FTP_STATE_USER = 4,
    FTP_STATE_PASSWORD = 5,
    FTP_STATE_SYSTEM = 6,        // system query and binary type sent
    FTP_STATE_READY = 7,
    FTP_STATE_PASSIVE = 8,
    FTP_STATE_PORT = 9,
    FTP_STATE_RETRIEVE = 10,
    FTP_STATE_TRANSFER = 11,     // ftpStateTransfer: data arriving
    FTP_STATE_DATA_CLOSED = 12,
    FTP_STATE_FINISHED = 13,
    FTP_STATE_SERVER_CLOSED = -2,
    FTP_STATE_FAILED = -99
};

// ftpError
enum {
    FTP_ERR_NONE = 0,
    FTP_ERR_DNS = 0x7001,
    FTP_ERR_CONNECT = 0x7002,
    FTP_ERR_REMOTE_PATH = 0x7003,
    FTP_ERR_REMOTE_FILE = 0x7004,
    FTP_ERR_LOCAL_FILE = 0x7005,
    FTP_ERR_STATE = 0x7006,
    FTP_ERR_USER = 0x7007,
    FTP_ERR_BIND = 0x7008,
    FTP_ERR_ABORT = 0x7009,
    FTP_ERR_NOT_OPEN = 0x700A,
    FTP_ERR_ABORT_PREFIX = 0x700B
};

enum { FTP_SYSTEM_OTHER = 0, FTP_SYSTEM_UNIX = 1, FTP_SYSTEM_WINDOWS_NT = 2 };
enum { FTP_REPLY_SIZE = 8192, FTP_DATA_SIZE = 65536 };
// How long active mode waits for the server's data connection (60 s; tests shorten it).
extern uint32_t gFtpAcceptLimitMs;

struct CFtp {
    int32_t state = FTP_STATE_IDLE;
    int32_t error = FTP_ERR_NONE;
    CDns dns;
    bool async = false;
    CSocket* control = nullptr;
    CSocket* data = nullptr;
    CSocket* listener = nullptr;       // active mode only
    char* reply = nullptr;
    int32_t replySize = 0;
    char* dataBuffer = nullptr;
    int32_t dataSize = 0;
    int32_t kept = 0;                  // listing bytes kept from the previous receive
    char* host = nullptr;
    int32_t port = 21;
    char* user = nullptr;
    char* password = nullptr;
    bool userGiven = false;            // the user name came from the address: kept out of logs
    int32_t systemKind = FTP_SYSTEM_OTHER;
    bool singleCommand = false;
    bool listMode = false;
    char* path = nullptr;
    size_t nameOffset = 0;
    int32_t cwdPending = 0;
    uint64_t expected = 0;             // 0 = unknown
    int file = -1;
    uint32_t passiveAddress = 0;       // host byte order, as the reply gave it (logged only)
    int32_t passivePort = 0;
    uint32_t serverAddress = 0;        // the control connection's peer
    bool dataClosedEarly = false;      // the data connection closed before the 150 or 125
    uint32_t acceptStart = 0;          // active mode: when the wait for the server began
    uint64_t done = 0;
    TransferProgressCallback progress = nullptr;
    void* progressData = nullptr;
    NetProgress timing;
    TransferPrefixCallback prefix = nullptr;
    void* prefixData = nullptr;
    int32_t prefixSize = 0;
    std::vector<uint8_t> prefixBuffer;

    CFtp();
    ~CFtp();
    CFtp(const CFtp&) = delete;
    CFtp& operator=(const CFtp&) = delete;
};

void    CFtpSetProgress(CFtp* ftp, TransferProgressCallback callback, void* data);
void    CFtpSetPrefix(CFtp* ftp, TransferPrefixCallback callback, void* data, int32_t size);
void    CFtpSetAsync(CFtp* ftp, bool async);
int32_t CFtpConnect(CFtp* ftp, const char* host, const char* port, const char* user, const char* password);
int32_t CFtpRetrieve(CFtp* ftp, const char* path, const char* localName);
void    CFtpPump(CFtp* ftp);
int32_t CFtpState(const CFtp* ftp);
int32_t CFtpError(const CFtp* ftp);
int32_t CFtpBusy(const CFtp* ftp);
int32_t CFtpReady(const CFtp* ftp);
int32_t CFtpTransferring(const CFtp* ftp);
void    CFtpLogResult(int32_t error);
void    CFtpFail(CFtp* ftp, int32_t error);
void    CFtpReply(CFtp* ftp, const char* text, int32_t length);
// 0, 1 when the reply holds no '(' (address and port stay 0), or FTP_ERR_STATE when its
// numbers are malformed.
int32_t CFtpPasvParse(CFtp* ftp, const char* text, size_t length);
int32_t CFtpPrefixCheck(CFtp* ftp, const uint8_t* block, int32_t length);
bool    CFtpWriteData(CFtp* ftp, const char* bytes, int32_t count);

#endif
