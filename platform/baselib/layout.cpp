// The records that other modules read directly keep their field order at 64-bit widths.
#include <stddef.h>
#include "baselib.h"

// These checks run at compile time, so a field that is moved, resized or inserted stops the build
// instead of making direct readers fetch the wrong bytes.
static_assert(offsetof(LList, head) == 0 && offsetof(LList, count) == 8 && offsetof(LList, tail) == 16);
static_assert(offsetof(LListItem, next) == 0 && offsetof(LListItem, prev) == 8 && offsetof(LListItem, data) == 16);
static_assert(offsetof(LHTable, slots) == 0 && offsetof(LHTable, slotCount) == 8 &&
              offsetof(LHTable, itemCount) == 12 && offsetof(LHTable, newArg1) == 16 &&
              offsetof(LHTable, head) == 20 && offsetof(LHTable, tail) == 24 && offsetof(LHTable, newArg2) == 28);
// The total size matters as well as the offsets, since slots are indexed as an array: slot 3
// starts at byte 72.
static_assert(sizeof(LHTableSlot) == 24 && offsetof(LHTableSlot, state) == 8 &&
              offsetof(LHTableSlot, prev) == 12 && offsetof(LHTableSlot, next) == 16);
static_assert(offsetof(HTable, usedCount) == 0 && offsetof(HTable, slotCount) == 4 && offsetof(HTable, slots) == 16);
static_assert(sizeof(HTableSlot) == 16 && offsetof(HTableSlot, data) == 8);
// The name lies between offsets 4 and 260, which leaves it 256 bytes, and the rectangle has the 16
// bytes from 300 to 316.
static_assert(offsetof(WorldTreeNode, name) == 4 && offsetof(WorldTreeNode, owner) == 260 &&
              offsetof(WorldTreeNode, instance) == 264 && offsetof(WorldTreeNode, children) == 272 &&
              offsetof(WorldTreeNode, keep) == 280 && offsetof(WorldTreeNode, image) == 288 &&
              offsetof(WorldTreeNode, depth) == 296 && offsetof(WorldTreeNode, rect) == 300 &&
              offsetof(WorldTreeNode, flags) == 316);
// Three 32-bit words without padding.
static_assert(sizeof(SummaryID) == 12);
