// Plain slot tables: the lowest free slot is the public handle. Word 0 counts used slots.
#include "baselib.h"
#include "balloc.h"

namespace {

bool Valid(const HTable* t) { return t && t->slots && t->slotCount > 0; }

// Doubles the slots, for example from 4 to 8. The table is changed only after the reallocation
// succeeds, so on failure the old array and count still hold.
bool Grow(HTable* t)
{
    int64_t n = static_cast<int64_t>(t->slotCount) * 2;
    if (n > 0x3FFFFFFF)
        return false;
    HTableSlot* s = static_cast<HTableSlot*>(BLRealloc(t->slots, static_cast<size_t>(n) * sizeof(HTableSlot)));
    if (!s)
        return false;
    // Reallocated memory beyond the old slots has no defined content, and HTableAdd recognises a
    // free slot only by state -1.
    for (int64_t i = t->slotCount; i < n; ++i)
        s[i] = HTableSlot{-1, nullptr};
    t->slots = s;
    t->slotCount = static_cast<int32_t>(n);
    return true;
}

} // namespace

extern "C" HTable* HTableNew(int32_t slots)
{
    HTable* t = static_cast<HTable*>(BLAllocZero(sizeof(HTable)));
    if (!t)
        return nullptr;
    // At least one slot is needed: Valid rejects a count of zero, and doubling zero would never
    // grow.
    int32_t n = slots > 0 ? slots : 1;
    t->slots = static_cast<HTableSlot*>(BLAlloc(static_cast<size_t>(n) * sizeof(HTableSlot)));
    if (!t->slots) {
        BLFree(t);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i)
        t->slots[i] = HTableSlot{-1, nullptr};
    t->slotCount = n;
    return t;
}

// Frees the table and its slots but not the data the slots point to.
extern "C" int32_t HTableDel(HTable* t)
{
    if (!t)
        return 1;
    BLFree(t->slots);
    BLFree(t);
    return 0;
}

extern "C" int32_t HTableAdd(HTable* t, void* data)
{
    if (!Valid(t))
        return -2;
    int32_t slot = 0;
    while (slot < t->slotCount && t->slots[slot].state != -1)
        ++slot;
    // In a full table the scan stops at the old slot count, which is the first new slot after
    // Grow: with 4 used slots the entry gets handle 4.
    if (slot == t->slotCount && !Grow(t))
        return -2;
    t->slots[slot] = HTableSlot{0, data};
    ++t->usedCount;
    return slot;
}

// A stored null pointer cannot be told from a free or invalid slot by the result.
extern "C" void* HTableSub(HTable* t, int32_t slot)
{
    if (!Valid(t) || slot < 0 || slot >= t->slotCount || t->slots[slot].state == -1)
        return nullptr;
    void* data = t->slots[slot].data;
    t->slots[slot] = HTableSlot{-1, nullptr};
    --t->usedCount;
    return data;
}

extern "C" void* HTableItemGet(HTable* t, int32_t slot)
{
    if (!Valid(t) || slot < 0 || slot >= t->slotCount || t->slots[slot].state == -1)
        return nullptr;
    return t->slots[slot].data;
}
