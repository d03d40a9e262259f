// Slot tables kept in a list order. The slot index is the public handle: it never changes
// while the entry lives, and a new entry always takes the lowest free slot.
#include <string.h>
#include "baselib.h"
#include "balloc.h"

namespace {

// The public record comes first, so callers that read its fields see the documented layout;
// the lowest possibly free slot is kept behind it.
struct LHTableImpl {
    LHTable pub;
    int32_t freeHint;
};

// Works only for tables made by LHTableNew; a bare LHTable has no hint behind it, and the cast
// would reach foreign memory.
LHTableImpl* Impl(LHTable* t) { return reinterpret_cast<LHTableImpl*>(t); }

bool Valid(const LHTable* t) { return t && t->slots && t->slotCount > 0; }

bool Used(const LHTable* t, int32_t slot)
{
    return slot >= 0 && slot < t->slotCount && t->slots[slot].state != -1;
}

// Relies on there being no free slot below the hint. A full table gives the slot count, which is
// the index of the first new slot once Grow has run.
int32_t LowestFree(LHTable* t)
{
    for (int32_t i = Impl(t)->freeHint; i < t->slotCount; ++i)
        if (t->slots[i].state == -1)
            return i;
    return t->slotCount;
}

bool Grow(LHTable* t)
{
    // A positive newArg2 is a fixed step, otherwise the table doubles: 10 slots become 15 with a
    // step of 5 and 20 with a step of 0.
    int64_t add = t->newArg2 > 0 ? t->newArg2 : t->slotCount;
    int64_t n = t->slotCount + (add > 0 ? add : 1);
    if (n > 0x3FFFFFFF)
        return false;
    LHTableSlot* s = static_cast<LHTableSlot*>(BLRealloc(t->slots, static_cast<size_t>(n) * sizeof(LHTableSlot)));
    if (!s)
        return false;
    // New slots must be marked free by hand, because the reallocated memory has no defined
    // content.
    for (int64_t i = t->slotCount; i < n; ++i)
        s[i] = LHTableSlot{nullptr, -1, -1, -1};
    t->slots = s;
    t->slotCount = static_cast<int32_t>(n);
    return true;
}

// The slot must be in use. Its neighbours are joined first, with head or tail moved when there is
// no neighbour on that side, because the reset below wipes the links.
void Unlink(LHTable* t, int32_t slot)
{
    LHTableSlot& s = t->slots[slot];
    if (s.prev >= 0)
        t->slots[s.prev].next = s.next;
    else
        t->head = s.next;
    if (s.next >= 0)
        t->slots[s.next].prev = s.prev;
    else
        t->tail = s.prev;
    s = LHTableSlot{nullptr, -1, -1, -1};
    --t->itemCount;
    // Only a lower slot moves the hint, which keeps all slots below it in use.
    if (slot < Impl(t)->freeHint)
        Impl(t)->freeHint = slot;
}

} // namespace

extern "C" LHTable* LHTableNew(int32_t slots, int32_t growth)
{
    LHTableImpl* impl = static_cast<LHTableImpl*>(BLAllocZero(sizeof(LHTableImpl)));
    if (!impl)
        return nullptr;
    LHTable* t = &impl->pub;
    int32_t n = slots > 0 ? slots : 1;
    t->slots = static_cast<LHTableSlot*>(BLAlloc(static_cast<size_t>(n) * sizeof(LHTableSlot)));
    if (!t->slots) {
        BLFree(impl);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i)
        t->slots[i] = LHTableSlot{nullptr, -1, -1, -1};
    t->slotCount = n;
    t->itemCount = 0;
    // Keeps the count as requested, even when it was zero or negative and one slot was made.
    t->newArg1 = slots;
    t->newArg2 = growth;
    t->head = -1;
    t->tail = -1;
    impl->freeHint = 0;
    return t;
}

// The entries' data stays with the caller; only the slots and the record are freed.
extern "C" int32_t LHTableDel(LHTable* table)
{
    if (!table)
        return 1;
    BLFree(table->slots);
    BLFree(Impl(table));
    return 0;
}

// Appends for LHT_ANY, otherwise inserts right after the entry in slot "where". With the order 0,
// 1, 2, adding after 0 takes slot 3 and gives 0, 3, 1, 2. Returns the new slot, -1 when "where" is
// not in use, or -2 for an invalid table or failed growth.
extern "C" int32_t LHTableAdd(LHTable* t, int32_t where, void* data)
{
    if (!Valid(t))
        return -2;
    if (where != LHT_ANY && !Used(t, where))
        return -1;
    int32_t slot = LowestFree(t);
    if (slot >= t->slotCount && !Grow(t))
        return -2;
    // This reference may be taken only now, since Grow can move the slot array.
    LHTableSlot& s = t->slots[slot];
    s.data = data;
    s.state = 0;
    if (where == LHT_ANY) {
        s.prev = t->tail;
        s.next = -1;
        if (t->tail >= 0)
            t->slots[t->tail].next = slot;
        else
            t->head = slot;
        t->tail = slot;
    } else {
        LHTableSlot& w = t->slots[where];
        s.prev = where;
        s.next = w.next;
        // The old successor has to be linked back to the new slot before w.next is overwritten.
        if (w.next >= 0)
            t->slots[w.next].prev = slot;
        else
            t->tail = slot;
        w.next = slot;
    }
    ++t->itemCount;
    // The slot was the lowest free one, so everything up to it is now in use and the next search
    // can start behind it.
    Impl(t)->freeHint = slot + 1;
    return slot;
}

// Reserves nothing. For a full table it reports the slot count, the slot the next successful
// LHTableAdd will take after growing.
extern "C" int32_t LHTableNextFreeSlot(LHTable* t, int32_t* slot)
{
    if (!Valid(t))
        return -2;
    if (slot)
        *slot = LowestFree(t);
    return 0;
}

// Null means an invalid table or an index out of range, LHT_DELETED a slot that is already free.
// Otherwise the result is the stored pointer, which may itself be null.
extern "C" void* LHTableSub(LHTable* t, int32_t slot)
{
    if (!Valid(t) || slot < 0 || slot >= t->slotCount)
        return nullptr;
    if (t->slots[slot].state == -1)
        return reinterpret_cast<void*>(static_cast<intptr_t>(LHT_DELETED));
    void* data = t->slots[slot].data;
    Unlink(t, slot);
    return data;
}

// Searches in list order and removes only the first match, so data added twice stays in the table
// once.
extern "C" void* LHTableSubPtr(LHTable* t, void* data)
{
    if (!Valid(t))
        return nullptr;
    for (int32_t i = t->head; i >= 0; i = t->slots[i].next)
        if (t->slots[i].data == data) {
            Unlink(t, i);
            return data;
        }
    return nullptr;
}

extern "C" void* LHTableItemGet(LHTable* t, int32_t slot)
{
    if (!Valid(t) || !Used(t, slot))
        return nullptr;
    return t->slots[slot].data;
}

extern "C" int32_t LHTableHead(LHTable* t) { return Valid(t) ? t->head : -2; }
extern "C" int32_t LHTableTail(LHTable* t) { return Valid(t) ? t->tail : -2; }

// Gives -1 both at the end of the list and for a slot not in use.
extern "C" int32_t LHTableItemNext(LHTable* t, int32_t slot)
{
    if (!Valid(t))
        return -2;
    return Used(t, slot) ? t->slots[slot].next : -1;
}

extern "C" int32_t LHTableItemPrev(LHTable* t, int32_t slot)
{
    if (!Valid(t))
        return -2;
    return Used(t, slot) ? t->slots[slot].prev : -1;
}

extern "C" int32_t LHTableNumItems(LHTable* t) { return Valid(t) ? t->itemCount : -2; }

// Counts from 0 at the head by walking the list, so the cost grows with the position.
extern "C" int32_t LHTableOrderInList(LHTable* t, int32_t slot, int32_t* position)
{
    if (!Valid(t))
        return -2;
    if (!Used(t, slot))
        return -1;
    int32_t pos = 0;
    for (int32_t i = t->head; i >= 0 && i != slot; i = t->slots[i].next)
        ++pos;
    if (position)
        *position = pos;
    return 0;
}

extern "C" int32_t LHTableFindDataStartFromHead(LHTable* t, LHTableFindCallback cb, void* keyAddr)
{
    if (!Valid(t) || !cb)
        return -2;
    for (int32_t i = t->head; i >= 0;) {
        // The successor is read before the callback runs, so the callback may remove the entry it
        // is given without breaking the walk. A callback result of 0 ends the search with that
        // slot.
        int32_t next = t->slots[i].next;
        if (cb(t, i, keyAddr) == 0)
            return i;
        i = next;
    }
    return -1;
}
