#pragma once
#include <stdint.h>
extern "C" {
// Each counts down by calling the other DLL, so a depth of n crosses the boundary n times.
int32_t CycADepth(int32_t n);
int32_t CycBDepth(int32_t n);
// cyca adds to a data word exported by cycb.
int32_t CycAAdd(int32_t v);
extern int32_t gnCycBCalls;
}
