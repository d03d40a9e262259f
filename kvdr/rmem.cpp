/*
 * Wraps the C heap and the library's tables, lists and strings so that live blocks can be counted
 * and allocation failures provoked. Creators first ask Allowed, then pass the result to Remember;
 * releasers call Forget before the real free. The set of addresses and both switches are shared,
 * so a tracked object released by another route stays counted by RMemLive.
 */
#include "rmem.h"
#include <stdlib.h>
#include <unordered_set>

int32_t gRMemTrack = 0;
// Negative means no limit. With 2, the next two requests are let through and later ones fail, as
// the count stops at 0.
int32_t gRMemFailAfter = -1;

namespace {

std::unordered_set<void*>& Made()
{
    static std::unordered_set<void*> made;
    return made;
}

bool Allowed()
{
    if (gRMemFailAfter < 0)
        return true;
    if (gRMemFailAfter == 0)
        return false;
    --gRMemFailAfter;
    return true;
}

template <typename T> T* Remember(T* p)
{
    if (p && gRMemTrack) {
        try {
            Made().insert(p);
        } catch (...) {
        }
    }
    return p;
}

// Runs even with tracking off, so blocks recorded earlier are still removed.
void Forget(void* p)
{
    if (p)
        Made().erase(p);
}

} // namespace

size_t RMemLive(void)
{
    return Made().size();
}

// Size 0 becomes 1, so null means failure.
void* RMemAlloc(size_t size)
{
    return Allowed() ? Remember(malloc(size ? size : 1)) : nullptr;
}

void* RMemAllocZero(size_t size)
{
    return Allowed() ? Remember(calloc(1, size ? size : 1)) : nullptr;
}

void* RMemRealloc(void* p, size_t size)
{
    if (!p)
        return RMemAlloc(size);
    if (!Allowed())
        return nullptr;
    // Forget the old address before the block may move; a failed realloc keeps it.
    bool known = Made().erase(p) != 0;
    // Kept as a number because p may not be used once realloc has moved the block.
    uintptr_t old = reinterpret_cast<uintptr_t>(p);
    void* q = realloc(p, size ? size : 1);
    if (known)
        Remember(q ? q : reinterpret_cast<void*>(old));
    return q;
}

void RMemFree(void* p)
{
    Forget(p);
    free(p);
}

LHTable* RMemLHTableNew(int32_t slots, int32_t growth)
{
    return Allowed() ? Remember(LHTableNew(slots, growth)) : nullptr;
}

int32_t RMemLHTableDel(LHTable* table)
{
    Forget(table);
    return LHTableDel(table);
}

HTable* RMemHTableNew(int32_t slots)
{
    return Allowed() ? Remember(HTableNew(slots)) : nullptr;
}

int32_t RMemHTableDel(HTable* table)
{
    Forget(table);
    return HTableDel(table);
}

LList* RMemLListNew(void)
{
    return Allowed() ? Remember(LListNew()) : nullptr;
}

int32_t RMemLListDel(LList* list)
{
    Forget(list);
    return LListDel(list);
}

UStr RMemUStrCopy(UStr src)
{
    if (!src)
        return nullptr;
    return Allowed() ? Remember(UStrBuild(nullptr, src)) : nullptr;
}

UStr RMemUStrText(int32_t type, const void* text)
{
    return Allowed() ? Remember(UStrBuildCpy(nullptr, type, text)) : nullptr;
}

UStr RMemUStrNew(int32_t type)
{
    return Allowed() ? Remember(UStrNew(type)) : nullptr;
}

int32_t RMemUStrDel(UStr s)
{
    Forget(s);
    return UStrDel(s);
}
