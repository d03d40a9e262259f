/*
 * Owns the counter and raises it on each CycBDepth call.
 */
#include "cycles.h"

int32_t gnCycBCalls = 0;

extern "C" int32_t CycBDepth(int32_t n)
{
    ++gnCycBCalls;
    return n <= 0 ? 0 : 1 + CycADepth(n - 1);
}
