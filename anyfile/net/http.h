// HTTP/1.0 download client (internal to anyfile).
#ifndef ANYFILE_NET_HTTP_H
#define ANYFILE_NET_HTTP_H

#include <stdint.h>
#include <string>
#include "socket.h"
#include "netlog.h"

// HttpState
enum {
    HTTP_STATE_NUL = 0,         // idle, or finished
    HTTP_STATE_RESOLVING = 1,
    HTTP_STATE_CONNECTING = 2,
    HTTP_STATE_HEADER = 3,      // request sent, reading the header
    HTTP_STATE_BODY = 4,
    HTTP_STATE_CLOSED = 5,
    HTTP_STATE_FAILED = -99
};

// httpError
enum {
    HTTP_ERR_NONE = 0,
    HTTP_ERR_CONNECT = 0x8001,
    HTTP_ERR_REMOTE_PATH = 0x8002,
    HTTP_ERR_REMOTE_FILE = 0x8003,
    HTTP_ERR_LOCAL_FILE = 0x8004,
    HTTP_ERR_STATE = 0x8005,
    HTTP_ERR_ABORT = 0x8006
};

enum { HTTP_BUFFER_SIZE = 65536 };

struct CHttp {
    int32_t state = HTTP_STATE_NUL;
    int32_t error = HTTP_ERR_NONE;
    char* statusLine = nullptr;
    bool async = false;
    CDns dns;
    CSocket* socket = nullptr;
    char* buffer = nullptr;
    int32_t bufferSize = 0;
    char* host = nullptr;
    int32_t port = 80;
    char* proxyHost = nullptr;
    int32_t proxyPort = 80;
    char* url = nullptr;
    uint64_t total = 0;            // Content-Length, 0 when the response has none
    int file = -1;
    uint64_t done = 0;
    TransferProgressCallback progress = nullptr;
    void* progressData = nullptr;
    NetProgress timing;
    // A header line cut by the end of a receive, and a CR that ended a receive: both wait for
    // the next receive so that a split CR LF never ends the header early.
    std::string headerLine;
    bool pendingCR = false;

    CHttp();
    ~CHttp();
    CHttp(const CHttp&) = delete;
    CHttp& operator=(const CHttp&) = delete;
};

int32_t CHttpSetProxy(CHttp* http, const char* host, const char* port);
int32_t CHttpSetAddress(CHttp* http, const char* host, const char* port);
void    CHttpSetProgress(CHttp* http, TransferProgressCallback callback, void* data);
void    CHttpSetAsync(CHttp* http, bool async);
int32_t CHttpGet(CHttp* http, const char* url, const char* localName);
void    CHttpPump(CHttp* http);
int32_t CHttpState(const CHttp* http);
int32_t CHttpError(const CHttp* http);
void    CHttpLogResult(int32_t error);
// How many of the bytes the header used; the rest is body.
int32_t CHttpParseHeader(CHttp* http, const char* bytes, int32_t count);
void    CHttpFail(CHttp* http, int32_t error);

#endif
