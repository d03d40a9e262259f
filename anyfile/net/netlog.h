// Transfer logs and progress arithmetic shared by the HTTP and FTP clients (internal).
#ifndef ANYFILE_NET_NETLOG_H
#define ANYFILE_NET_NETLOG_H

#include <stddef.h>
#include <stdint.h>
#include "transfer.h"

enum {
    NETLOG_NOTE = 1,
    NETLOG_RECEIVED = 2,
    NETLOG_SENT = 3,   // each line prefixed "-> "
    NETLOG_RAW = 4     // no newline: the start of the result line
};

extern const char kHttpLogPath[];
extern const char kFtpLogPath[];
// The line of 77 '-' that begins every download's entries.
extern const char kNetLogSeparator[];

// Appends text (length bytes, or up to its zero when length is -1) to the log, line by line,
// with blank lines dropped. Every occurrence of a non-empty secret is written as "*" so a
// password or user name echoed by a peer never reaches the file. A log that cannot be opened
// drops the entry.
void NetLog(const char* path, int32_t kind, const char* text, ptrdiff_t length = -1,
            const char* secret1 = nullptr, const char* secret2 = nullptr);

// The timing samples and last-call marks of one transfer's progress reports.
struct NetProgress {
    uint32_t startTime = 0;
    bool called = false;           // a report was made (or noted) before
    uint32_t lastTime = 0;
    uint64_t lastDone = 0;
    struct Sample {
        uint32_t ms;
        uint64_t bytes;
    } samples[8] = {};
    uint32_t sampleCount = 0;
};

enum { NET_PROGRESS_INTERVAL_MS = 400 };

struct NetProgressCall {
    int32_t protocol;
    int32_t state;
    uint64_t total;
    uint64_t done;
    bool force;              // report even within 400 ms of the last call
    bool elapsedAtLeastOne;  // an elapsed time of 0 is reported as 1
    TransferProgressCallback callback;
    void* data;
};

// Reports progress at most every 400 ms (or when forced); the callback's result, else 0.
// All arithmetic is 64-bit and every value is clamped into the record's 32-bit fields.
int32_t NetProgressReport(NetProgress* progress, const NetProgressCall& call);

// Opens a local file for writing (created or truncated, binary); -1 on failure.
int NetLocalFileOpen(const char* name);
// Writes all bytes; false on a short or failed write.
bool NetLocalFileWrite(int file, const void* bytes, size_t count);
void NetLocalFileClose(int* file);

// The number in a port text, or the default when the text is null or empty.
int32_t NetPortParse(const char* text, int32_t fallback);
// The decimal number after any blanks; saturates instead of wrapping; 0 without digits.
uint64_t NetNumber(const char* text);
// A heap copy (free), or null for null.
char* NetTextCopy(const char* text);
// The result line of a download: prefix as raw text, then on the same line the name of the
// error (names[0] for 0, names[i] for first + i - 1) or " unknown error 0x%x (%d)".
void NetLogResult(const char* path, const char* prefix, const char* const* names, int32_t count,
                  int32_t first, int32_t error);

// One waiting message of any window of the thread, dispatched.
void NetDispatchOne(void);

#endif
