// Transfer logs, progress arithmetic and local files shared by the HTTP and FTP clients.
#include "netlog.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <windows.h>
#include <string>

// Writes masked transfer logs, turns byte counts and tick times into progress records, and wraps
// the low-level calls that store a download on disk. NetLog opens and closes its log on each call,
// so no handle stays open between entries. NetProgressReport keeps its history in the caller's
// NetProgress, whose startTime is only read here and must be set before the first report.
const char kHttpLogPath[] = "c:/CorvaneHttp.log";
const char kFtpLogPath[] = "c:/CorvaneFtp.log";
const char kNetLogSeparator[] =
    "-----------------------------------------------------------------------------";

namespace {

// Builds a new string instead of replacing in place, and searches on after each match, so a
// written "*" is not scanned again; a secret of "*" would otherwise match forever. With secret
// "ab", "abcab" becomes "*c*".
void Mask(std::string& text, const char* secret)
{
    if (!secret || !*secret)
        return;
    size_t length = strlen(secret);
    std::string masked;
    size_t from = 0;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, from)) {
        masked.append(text, from, at - from);
        masked += '*';
        from = at + length;
    }
    masked.append(text, from, std::string::npos);
    text.swap(masked);
}

// Saturates, so 5000000000 is reported as 0xFFFFFFFF and not as its low 32 bits, 705032704.
uint32_t Clamp32(uint64_t value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)value;
}

} // namespace

void NetLog(const char* path, int32_t kind, const char* text, ptrdiff_t length,
            const char* secret1, const char* secret2)
{
    if (!text)
        return;
    std::string t(text, length < 0 ? strlen(text) : (size_t)length);
    Mask(t, secret1);
    Mask(t, secret2);

    FILE* log = fopen(path, "a+");
    if (!log)
        return;
    if (kind == NETLOG_RAW) {
        fputs(t.c_str(), log);
    } else {
        size_t at = 0;
        // Each pass skips a run of CR and LF and then takes the text up to the next one, so
        // "a\r\n\r\nb" gives two lines.
        while (at < t.size()) {
            at = t.find_first_not_of("\r\n", at);
            if (at == std::string::npos)
                break;
            size_t end = t.find_first_of("\r\n", at);
            if (end == std::string::npos)
                end = t.size();
            if (kind == NETLOG_SENT)
                fputs("-> ", log);
            fwrite(t.data() + at, 1, end - at, log);
            fputc('\n', log);
            at = end;
        }
    }
    fclose(log);
}

int32_t NetProgressReport(NetProgress* p, const NetProgressCall& call)
{
    uint32_t now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. A gap of exactly 400 ms is still too short.
    if (p->called && !call.force && now - p->lastTime <= NET_PROGRESS_INTERVAL_MS)
        return 0;

    int32_t result = 0;
    if (call.callback) {
        if (p->called) {
            // Ring of the last eight intervals: the ninth overwrites slot 0. The first report has
            // no earlier mark to measure from, so it adds no sample.
            NetProgress::Sample& s = p->samples[p->sampleCount % 8];
            s.ms = now - p->lastTime;
            s.bytes = call.done - p->lastDone;
            p->sampleCount++;
        }
        uint64_t ms = 0, bytes = 0;
        uint32_t n = p->sampleCount < 8 ? p->sampleCount : 8;
        for (uint32_t i = 0; i < n; i++) {
            ms += p->samples[i].ms;
            bytes += p->samples[i].bytes;
        }

        TransferProgressRecord r;
        memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.protocol = call.protocol;
        r.data = call.data;
        r.state = call.state;
        r.total = Clamp32(call.total);
        r.done = Clamp32(call.done);
        r.elapsed = now - p->startTime;
        if (r.elapsed == 0 && call.elapsedAtLeastOne)
            r.elapsed = 1;
        r.bytesSinceLast = Clamp32(call.done - p->lastDone);
        r.timeSinceLast = p->called ? now - p->lastTime : 0;
        // Both sums divide below, so neither may be 0. Samples of 800 ms and 40000 bytes give
        // 50000 bytes per second, and 100000 bytes left then take 2000 ms. The products are
        // 128-bit because a 64-bit one could wrap. With an unknown total of 0, remaining stays 0.
        if (ms && bytes) {
            r.rate = Clamp32((uint64_t)((unsigned __int128)bytes * 1000 / ms));
            if (call.total > call.done)
                r.remaining = Clamp32((uint64_t)((unsigned __int128)(call.total - call.done) * ms / bytes));
        }
        result = call.callback(&r);
    }
    // The marks move even without a callback, so one supplied later measures from this call.
    p->called = true;
    p->lastTime = now;
    p->lastDone = call.done;
    return result;
}

int NetLocalFileOpen(const char* name)
{
    if (!name)
        return -1;
    return _open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IWRITE);
}

bool NetLocalFileWrite(int file, const void* bytes, size_t count)
{
    const char* at = (const char*)bytes;
    while (count > 0) {
        // _write takes an unsigned count but returns an int, so chunks stay at 1 GB or less to
        // keep the result positive.
        unsigned chunk = count > 0x40000000u ? 0x40000000u : (unsigned)count;
        int written = _write(file, at, chunk);
        if (written <= 0)
            return false;
        at += written;
        count -= (size_t)written;
    }
    return true;
}

void NetLocalFileClose(int* file)
{
    if (*file != -1)
        _close(*file);
    *file = -1;
}

uint64_t NetNumber(const char* text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        // A value that passes this test can take another digit, even 9, without wrapping.
        if (value > (UINT64_MAX - 9) / 10)
            return UINT64_MAX;
        value = value * 10 + (uint64_t)(*text - '0');
    }
    return value;
}

char* NetTextCopy(const char* text)
{
    return text ? strdup(text) : nullptr;
}

void NetLogResult(const char* path, const char* prefix, const char* const* names, int32_t count,
                  int32_t first, int32_t error)
{
    NetLog(path, NETLOG_RAW, prefix);
    char text[64];
    if (error == 0)
        snprintf(text, sizeof text, "%s", names[0]);
    else if (error >= first && error < first + count - 1)
        snprintf(text, sizeof text, "%s", names[error - first + 1]);
    else
        snprintf(text, sizeof text, " unknown error 0x%x (%d)", error, error);
    NetLog(path, NETLOG_NOTE, text);
}

int32_t NetPortParse(const char* text, int32_t fallback)
{
    if (!text || !*text)
        return fallback;
    return atoi(text);
}

void NetDispatchOne(void)
{
    // WM_QUIT stays queued for the program's own message loop.
    MSG msg;
    // Peeking does not wait, so an empty queue returns at once.
    if (PeekMessageA(&msg, 0, 0, WM_QUIT - 1, PM_REMOVE)
        || PeekMessageA(&msg, 0, WM_QUIT + 1, 0xFFFFFFFFu, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
