/*
 * Wraps the C heap so that each allocation first passes a countdown that can force it to fail, and
 * a request for zero bytes still asks for one.
 */
#include "balloc.h"
#include <stdlib.h>
#include <string.h>

int32_t gBLFailAfter = -1;

static bool BLAllowed()
{
    if (gBLFailAfter < 0)
        return true;
    if (gBLFailAfter == 0)
        return false;
    --gBLFailAfter;
    return true;
}

void* BLAlloc(size_t size)
{
    return BLAllowed() ? malloc(size ? size : 1) : nullptr;
}

void* BLAllocZero(size_t size)
{
    return BLAllowed() ? calloc(1, size ? size : 1) : nullptr;
}

void* BLRealloc(void* p, size_t size)
{
    return BLAllowed() ? realloc(p, size ? size : 1) : nullptr;
}

void BLFree(void* p)
{
    free(p);
}
