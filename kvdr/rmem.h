// Every block, table, list and string the runtime makes or frees goes through these helpers.
// Blocks come from the C runtime heap, which all modules share: what another module made
// for the runtime to own (a path array, a reader's string) is freed here as well.
// Test seams: with gRMemTrack set, the helpers remember what they made until it is freed,
// so a test can see that deleting a file gave back everything the runtime had made for it;
// with gRMemFailAfter >= 0, that many further makes succeed and the ones after fail.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "baselib.h"

void* RMemAlloc(size_t size);
void* RMemAllocZero(size_t size);
void* RMemRealloc(void* p, size_t size);
void  RMemFree(void* p);

LHTable* RMemLHTableNew(int32_t slots, int32_t growth);
int32_t  RMemLHTableDel(LHTable* table);
HTable*  RMemHTableNew(int32_t slots);
int32_t  RMemHTableDel(HTable* table);
LList*   RMemLListNew(void);
int32_t  RMemLListDel(LList* list);
UStr     RMemUStrCopy(UStr src);                          // a new copy, or 0
UStr     RMemUStrText(int32_t type, const void* text);    // a new string, or 0
UStr     RMemUStrNew(int32_t type);                       // a new empty string, or 0
int32_t  RMemUStrDel(UStr s);

extern int32_t gRMemTrack;
extern int32_t gRMemFailAfter;
size_t RMemLive(void);      // what the helpers made and was not freed yet (while tracking)
