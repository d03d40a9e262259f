// The download driver, the transfer dialog and their callbacks (internal to anyfile).
#ifndef ANYFILE_NET_TRANSFER_H
#define ANYFILE_NET_TRANSFER_H

#include <stdint.h>
#include "anyfile.h"

enum { TRANSFER_FTP = 1, TRANSFER_HTTP = 2 };

// Made by the clients on their stack for each progress call.
struct TransferProgressRecord {
    int32_t size;
    int32_t protocol;
    void* data;              // what the driver was given (FileOpen: the FileT)
    int32_t state;           // the client's FtpState or HttpState
    uint32_t total;          // expected size, 0 when unknown
    uint32_t done;
    uint32_t elapsed;        // ms since the transfer started
    uint32_t remaining;      // estimated ms to completion, 0 when unknown
    uint32_t bytesSinceLast;
    uint32_t timeSinceLast;
    uint32_t rate;           // bytes per second over the recent samples, 0 when unknown
};

// Nonzero cancels the transfer.
typedef int32_t (*TransferProgressCallback)(TransferProgressRecord* record);
// 0 accepts, negative refuses, positive asks for that many bytes instead.
typedef int32_t (*TransferPrefixCallback)(void* data, const uint8_t* bytes, int32_t count);

enum { TRANSFER_ERR_SCHEME = 0x5101 };

// The proxy every HTTP download uses; empty at load, set for the process.
struct NetProxyStore {
    char address[80];   // at most 79 characters
    char port[8];       // at most 7 characters, converted by the HTTP client
};
extern NetProxyStore gNetProxy;

// The modeless Internet Transfer dialog for a download into f, shown; 0 when it cannot be made.
HWND TransferDialogNew(FileT* f);

#endif
