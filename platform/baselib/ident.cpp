// Identifiers, time stamps and date strings.
#include <windows.h>
#include <stdio.h>
#include "baselib.h"

namespace {
// Shared by the threads of the process, so it is changed only through the interlocked call in
// IDNew.
volatile LONG gIdCounter = 0;
}

extern "C" int32_t TimeGet(uint32_t* stamp)
{
    if (!stamp)
        return 1;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // 100 ns ticks since 1601 to seconds since 1970.
    *stamp = static_cast<uint32_t>(t / 10000000ULL - 11644473600ULL);
    return 0;
}

extern "C" int32_t IDNew(SummaryID* id, uint32_t user)
{
    if (!id)
        return 1;
    uint32_t stamp = 0;
    TimeGet(&stamp);
    uint32_t counter = static_cast<uint32_t>(InterlockedIncrement(&gIdCounter)) & 0xFFFF;
    id->w[0] = user;
    id->w[1] = stamp;
    // The low 16 bits of the process id go above the low 16 bits of the counter: process 0x1234
    // with counter 5 gives 0x12340005. The counter separates identifiers made within the same
    // second and wraps after 65536.
    id->w[2] = (static_cast<uint32_t>(GetCurrentProcessId()) << 16) | counter;
    return 0;
}

// Returns 1 for equal and 0 for different, the reverse of strcmp; a null argument counts as
// different.
extern "C" int32_t IDCompare(const SummaryID* a, const SummaryID* b)
{
    if (!a || !b)
        return 0;
    return a->w[0] == b->w[0] && a->w[1] == b->w[1] && a->w[2] == b->w[2] ? 1 : 0;
}

extern "C" uint32_t IDUserGet(void)
{
    // Built-in identifiers carry user 0; everything made on this machine carries 1.
    return 1;
}

extern "C" int32_t GetDateTimeString(char* buf, int32_t size)
{
    if (!buf || size <= 0)
        return 1;
    char date[128] = "", time[64] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
    // Text too long for the buffer is cut but still terminated.
    snprintf(buf, static_cast<size_t>(size), "%s %s", date, time);
    return 0;
}
