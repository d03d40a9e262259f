/*
 * Takes turns with cycb in counting down, and adds to cycb's counter.
 */
#include "cycles.h"

extern "C" int32_t CycADepth(int32_t n)
{
    return n <= 0 ? 0 : 1 + CycBDepth(n - 1);
}

extern "C" int32_t CycAAdd(int32_t v)
{
    gnCycBCalls += v;
    return gnCycBCalls;
}
