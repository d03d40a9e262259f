// Doubly linked lists of data pointers.
#include <stdarg.h>
#include "baselib.h"
#include "balloc.h"

extern "C" LList* LListNew(void)
{
    return static_cast<LList*>(BLAllocZero(sizeof(LList)));
}

// Frees the items and the list, but not the data they point to.
extern "C" int32_t LListDel(LList* list)
{
    if (!list)
        return 1;
    LListItem* it = list->head;
    while (it) {
        // Must be read before the item is freed.
        LListItem* next = it->next;
        BLFree(it);
        it = next;
    }
    BLFree(list);
    return 0;
}

// A null "before" appends at the tail; otherwise the new item goes in front of it. "before" must
// belong to this list, because its links and the list's head and count are updated together.
extern "C" LListItem* LListItemAdd(LList* list, LListItem* before, void* data)
{
    if (!list)
        return nullptr;
    LListItem* it = static_cast<LListItem*>(BLAllocZero(sizeof(LListItem)));
    if (!it)
        return nullptr;
    it->data = data;
    if (!before) {
        it->prev = list->tail;
        if (list->tail)
            list->tail->next = it;
        else
            list->head = it;
        list->tail = it;
    } else {
        it->next = before;
        it->prev = before->prev;
        if (before->prev)
            before->prev->next = it;
        else
            list->head = it;
        before->prev = it;
    }
    ++list->count;
    return it;
}

// The item must belong to this list. It is freed here, so the caller may keep only the returned
// data and must fetch the next item beforehand.
extern "C" void* LListItemSub(LList* list, LListItem* item)
{
    if (!list || !item)
        return nullptr;
    if (item->prev)
        item->prev->next = item->next;
    else
        list->head = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        list->tail = item->prev;
    --list->count;
    void* data = item->data;
    BLFree(item);
    return data;
}

extern "C" LListItem* LListItemFind(LList* list, LListItem* start, LListCompare cmp, ...)
{
    if (!list || !cmp)
        return nullptr;
    // The start item itself is tested too, and a null start means the head. To continue after a
    // match, pass the item behind it, but stop at the tail, or the search begins again.
    for (LListItem* it = start ? start : list->head; it; it = it->next) {
        va_list key;
        // The comparison consumes the argument list, so it is restarted for each item; otherwise
        // the second item would be compared with whatever follows the key.
        va_start(key, cmp);
        int32_t r = cmp(it->data, key);
        va_end(key);
        if (r == 0)
            return it;
    }
    return nullptr;
}

extern "C" LListItem* LListHead(LList* list) { return list ? list->head : nullptr; }
extern "C" LListItem* LListTail(LList* list) { return list ? list->tail : nullptr; }
extern "C" LListItem* LListItemNext(LListItem* item) { return item ? item->next : nullptr; }
extern "C" LListItem* LListItemPrev(LListItem* item) { return item ? item->prev : nullptr; }
