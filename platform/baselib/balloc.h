// Allocation of the utility library's records and strings, with a seam that lets tests make
// allocations fail.
#pragma once
#include <stddef.h>
#include <stdint.h>

void* BLAlloc(size_t size);
void* BLAllocZero(size_t size);
void* BLRealloc(void* p, size_t size);
void  BLFree(void* p);

// Test seam: when >= 0, that many further allocations succeed and the next ones fail.
extern int32_t gBLFailAfter;
