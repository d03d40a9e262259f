/*
 * Exercises three containers of plain pointers: LHTable, whose entries have a fixed slot number
 * and a separate list order, HTable, whose slots carry a state word, and LList, a doubly linked
 * list. The entries are small integers cast to pointers, so they can be told apart but must never
 * be dereferenced. Growth failures are forced through the global gBLFailAfter, which has to be set
 * back to -1 before the next allocation that should succeed.
 */
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdint.h>
#include <vector>
#include "baselib.h"
#include "../../platform/baselib/balloc.h"

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

// Returns slot numbers in list order, not the entries. The walk ends at any negative result, so
// the end of the list and an error both stop it.
std::vector<int32_t> ListOrder(LHTable* t)
{
    std::vector<int32_t> order;
    for (int32_t s = LHTableHead(t); s >= 0; s = LHTableItemNext(t, s))
        order.push_back(s);
    return order;
}

// A match is 0, as with strcmp. The key arrives as the address of the caller's pointer variable,
// hence the extra dereference.
int32_t EqualsKey(LHTable* t, int32_t slot, void* keyAddr)
{
    return LHTableItemGet(t, slot) == *static_cast<void**>(keyAddr) ? 0 : 1;
}

// The key is read as an int, so callers of LListItemFind must pass exactly an int after the
// function.
int32_t MatchInt(void* data, va_list key)
{
    return reinterpret_cast<intptr_t>(data) == va_arg(key, int) ? 0 : 1;
}

} // namespace

TEST(LHTable, AddsFillFreeSlotsAndKeepListOrder)
{
    LHTable* t = LHTableNew(2, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->newArg1, 2);
    EXPECT_EQ(t->newArg2, 0);
    EXPECT_EQ(LHTableHead(t), -1);

    // The result of an add is the slot it took, and LHT_ANY links the entry at the end of the
    // list.
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(10)), 0);
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(11)), 1);
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(12)), 2);   // grows by doubling
    EXPECT_GE(t->slotCount, 3);
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(13)), 3);
    EXPECT_EQ(t->itemCount, 4);

    // A removed slot reads -3 and keeps the others' numbers.
    EXPECT_EQ(LHTableSub(t, 1), P(11));
    EXPECT_EQ(LHTableSub(t, 1), P(LHT_DELETED));
    EXPECT_EQ(LHTableItemGet(t, 2), P(12));
    // A slot outside the table gives null, unlike a removed one, which gives LHT_DELETED.
    EXPECT_EQ(LHTableSub(t, 99), nullptr);
    // Four less one: the repeated removal of slot 1 must not count down again.
    EXPECT_EQ(LHTableNumItems(t), 3);

    // The next free slot is predicted, and a -5 add takes it at the list's end.
    int32_t next = -9;
    EXPECT_EQ(LHTableNextFreeSlot(t, &next), 0);
    // The prediction takes nothing, so the add that follows still gets slot 1.
    EXPECT_EQ(next, 1);
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(14)), 1);
    EXPECT_EQ(ListOrder(t), (std::vector<int32_t>{0, 2, 3, 1}));

    // Adding after a slot links the entry right behind it, in the lowest free slot.
    EXPECT_EQ(LHTableSub(t, 2), P(12));
    // With slot 2 gone the list is 0, 3, 1. Adding behind slot 0 reuses slot 2 and gives 0, 2, 3,
    // 1, the same order as before but with a new entry.
    EXPECT_EQ(LHTableAdd(t, 0, P(15)), 2);
    EXPECT_EQ(ListOrder(t), (std::vector<int32_t>{0, 2, 3, 1}));
    EXPECT_EQ(LHTableItemGet(t, 2), P(15));
    // Slots 0 to 3 are in use, so the entry gets slot 4, yet it is linked between 3 and 1 and the
    // tail stays at slot 1.
    EXPECT_EQ(LHTableAdd(t, 3, P(16)), 4);
    EXPECT_EQ(ListOrder(t), (std::vector<int32_t>{0, 2, 3, 4, 1}));
    EXPECT_EQ(LHTableTail(t), 1);
    EXPECT_EQ(LHTableItemPrev(t, 4), 3);

    // After an unused slot: refused.
    EXPECT_EQ(LHTableAdd(t, 7, P(17)), -1);

    // Positions count from 0 along the list: slot 4 stands fourth, so its position is 3.
    int32_t pos = -1;
    EXPECT_EQ(LHTableOrderInList(t, 4, &pos), 0);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(LHTableOrderInList(t, 1, &pos), 0);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(LHTableOrderInList(t, 7, &pos), -1);

    // Removes by the entry's value instead of its slot; a second try finds nothing and gives null.
    EXPECT_EQ(LHTableSubPtr(t, P(15)), P(15));
    EXPECT_EQ(LHTableSubPtr(t, P(15)), nullptr);
    EXPECT_EQ(ListOrder(t), (std::vector<int32_t>{0, 3, 4, 1}));
    LHTableDel(t);
}

TEST(LHTable, FindStartsFromTheHead)
{
    LHTable* t = LHTableNew(4, 2);
    // Slots in list order 2, 0, 1 after removals and re-adds; two equal entries.
    LHTableAdd(t, LHT_ANY, P(1));
    LHTableAdd(t, LHT_ANY, P(7));
    LHTableAdd(t, LHT_ANY, P(7));
    LHTableSub(t, 0);
    LHTableSub(t, 1);
    LHTableAdd(t, LHT_ANY, P(3));  // slot 0
    LHTableAdd(t, LHT_ANY, P(7));  // slot 1, after slot 2 in the list
    void* key = P(7);
    // Both slot 1 and slot 2 hold 7. The search follows the list 2, 0, 1, so it meets slot 2
    // first; a scan by slot number would give 1.
    EXPECT_EQ(LHTableFindDataStartFromHead(t, EqualsKey, &key), 2);
    key = P(3);
    EXPECT_EQ(LHTableFindDataStartFromHead(t, EqualsKey, &key), 0);
    key = P(42);
    EXPECT_EQ(LHTableFindDataStartFromHead(t, EqualsKey, &key), -1);
    LHTableDel(t);
}

TEST(LHTable, BadTablesAndFailedGrowth)
{
    int32_t slot = 0, pos = 0;
    void* key = nullptr;
    // A null table is -2, distinct from the -1 that means an empty list, no match or an unused
    // slot. Calls that return a pointer give null instead.
    EXPECT_EQ(LHTableAdd(nullptr, LHT_ANY, P(1)), -2);
    EXPECT_EQ(LHTableHead(nullptr), -2);
    EXPECT_EQ(LHTableTail(nullptr), -2);
    EXPECT_EQ(LHTableItemNext(nullptr, 0), -2);
    EXPECT_EQ(LHTableItemPrev(nullptr, 0), -2);
    EXPECT_EQ(LHTableNumItems(nullptr), -2);
    EXPECT_EQ(LHTableNextFreeSlot(nullptr, &slot), -2);
    EXPECT_EQ(LHTableOrderInList(nullptr, 0, &pos), -2);
    EXPECT_EQ(LHTableFindDataStartFromHead(nullptr, EqualsKey, &key), -2);
    EXPECT_EQ(LHTableSub(nullptr, 0), nullptr);

    // With room for one entry, the second add has to allocate, and that is where the failure
    // strikes.
    LHTable* t = LHTableNew(1, 0);
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(1)), 0);
    gBLFailAfter = 0;
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(2)), -2);
    gBLFailAfter = -1;
    // The failed growth must leave the table as it was, so the same add then succeeds and takes
    // slot 1.
    EXPECT_EQ(LHTableNumItems(t), 1);
    EXPECT_EQ(LHTableAdd(t, LHT_ANY, P(2)), 1);
    LHTableDel(t);
}

TEST(HTable, FreeSlotsReadMinusOneAndStatesCountReferences)
{
    HTable* t = HTableNew(2);
    ASSERT_NE(t, nullptr);
    // -1 marks a free slot and 0 a used one without references.
    EXPECT_EQ(t->slots[0].state, -1);
    EXPECT_EQ(HTableAdd(t, P(5)), 0);
    EXPECT_EQ(HTableAdd(t, P(6)), 1);
    EXPECT_EQ(HTableAdd(t, P(7)), 2);      // grows
    EXPECT_EQ(t->usedCount, 3);
    EXPECT_EQ(t->slots[1].state, 0);

    // The owner counts references in the state word; the slot stays its own.
    t->slots[1].state += 2;
    EXPECT_EQ(HTableItemGet(t, 1), P(6));
    // Removal doesn't wait for the count: the entry comes out while the state is 2, and the slot
    // is free at once.
    EXPECT_EQ(HTableSub(t, 1), P(6));
    EXPECT_EQ(t->slots[1].state, -1);
    EXPECT_EQ(t->usedCount, 2);
    EXPECT_EQ(HTableItemGet(t, 1), nullptr);
    EXPECT_EQ(HTableItemGet(t, 99), nullptr);
    EXPECT_EQ(HTableSub(t, -1), nullptr);

    EXPECT_EQ(HTableAdd(t, P(8)), 1);       // lowest free slot again
    // Neither the growth nor the removal moved the other entries.
    EXPECT_EQ(HTableItemGet(t, 2), P(7));
    HTableDel(t);
    EXPECT_EQ(HTableAdd(nullptr, P(1)), -2);
}

TEST(LList, AppendsFindsAndTakesOut)
{
    LList* l = LListNew();
    ASSERT_NE(l, nullptr);
    // A null second argument appends at the tail; otherwise the new item goes in front of the
    // given one. The four adds make the order z, a, b, c with the data 0, 1, 2, 3.
    LListItem* a = LListItemAdd(l, nullptr, P(1));
    LListItem* c = LListItemAdd(l, nullptr, P(3));
    LListItem* b = LListItemAdd(l, c, P(2));      // before c
    LListItem* z = LListItemAdd(l, a, P(0));      // at the head
    ASSERT_TRUE(a && b && c && z);
    EXPECT_EQ(l->count, 4);
    EXPECT_EQ(LListHead(l), z);
    EXPECT_EQ(LListTail(l), c);
    EXPECT_EQ(LListItemNext(a), b);
    EXPECT_EQ(LListItemPrev(b), a);

    EXPECT_EQ(LListItemFind(l, nullptr, MatchInt, 2), b);
    // b stands before c, so a search that starts at c doesn't come back to it.
    EXPECT_EQ(LListItemFind(l, c, MatchInt, 2), nullptr);    // search starts at c
    EXPECT_EQ(LListItemFind(l, nullptr, MatchInt, 9), nullptr);

    // Takes out a middle item, the head and the tail in turn, so that a is left as both ends with
    // no neighbour.
    EXPECT_EQ(LListItemSub(l, b), P(2));
    EXPECT_EQ(LListItemSub(l, z), P(0));
    EXPECT_EQ(LListItemSub(l, c), P(3));
    EXPECT_EQ(l->count, 1);
    EXPECT_EQ(LListHead(l), a);
    EXPECT_EQ(LListTail(l), a);
    EXPECT_EQ(a->next, nullptr);

    gBLFailAfter = 0;
    EXPECT_EQ(LListItemAdd(l, nullptr, P(4)), nullptr);
    gBLFailAfter = -1;
    // The failed add must not be counted or linked.
    EXPECT_EQ(l->count, 1);
    LListDel(l);
}
