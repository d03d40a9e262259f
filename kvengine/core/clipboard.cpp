// The engine's own clipboard: Cut and Copy put descriptions of the selected parts here and
// Paste makes them again; the Windows clipboard is not used. The list in the engine record
// runs from the oldest copied item to the newest.
#include <stdlib.h>
#include "kvengine_private.h"

namespace {

// Kinds whose items keep the instance source.
bool KeepsSource(PartKind kind)
{
    switch (kind) {
    case PART_PICTURE:
    case PART_MATERIAL:
    case PART_LIGHT:
    case PART_3D:
    case PART_BACKGROUND:
    case PART_VIEW:
        return true;
    default:
        return false;
    }
}

LList* ClipBoard()
{
    Engine* e = EngineGet();
    return e ? e->clipBoard : nullptr;
}

// Empties a clipboard list, head first; the result of the last step.
ResultCode ListClear(LList* list)
{
    ResultCode rc = RC_OK;
    while (LListItem* head = LListHead(list)) {
        EClipBoardItem* item = static_cast<EClipBoardItem*>(LListItemSub(list, head));
        rc = EClipBoardItemDel(item);
    }
    return rc;
}

} // namespace

extern "C" LList* ELClipBoardNew(Engine* engine)
{
    if (!engine)
        return nullptr;
    engine->clipBoard = LListNew();
    return engine->clipBoard;
}

extern "C" ResultCode ELClipBoardDel(Engine* engine)
{
    if (!engine || !engine->clipBoard)
        return RC_FAIL;
    ResultCode cleared = ListClear(engine->clipBoard);
    ResultCode freed = LListDel(engine->clipBoard);
    engine->clipBoard = nullptr;
    return freed != RC_OK ? freed : cleared;
}

extern "C" ResultCode ELClipBoardClear(void)
{
    LList* list = ClipBoard();
    if (!list)
        return RC_FAIL;
    return ListClear(list);
}

extern "C" ResultCode ELClipBoardQueryEmpty(int32_t* empty)
{
    LList* list = ClipBoard();
    if (!list || !empty)
        return RC_FAIL;
    *empty = LListHead(list) ? 0 : 1;
    return RC_OK;
}

extern "C" EClipBoardItem* EClipBoardItemNew(PartKind kind, InstSrc* source)
{
    EClipBoardItem* item = static_cast<EClipBoardItem*>(calloc(1, sizeof(EClipBoardItem)));
    if (!item)
        return nullptr;
    item->kind = kind;
    item->source = KeepsSource(kind) ? source : nullptr;
    return item;
}

extern "C" ResultCode EClipBoardItemDel(EClipBoardItem* item)
{
    if (!item)
        return RC_FAIL;
    if (KeepsSource(item->kind))
        InstSrcDel(item->source);
    free(item);
    return RC_OK;
}

extern "C" ResultCode EClipBoardItemAdd(EClipBoardItem* item)
{
    LList* list = ClipBoard();
    if (!list || !item)
        return RC_FAIL;
    return LListItemAdd(list, nullptr, item) ? RC_OK : RC_FAIL;
}

extern "C" ResultCode EClipBoardItemSub(LListItem* position, EClipBoardItem** item)
{
    LList* list = ClipBoard();
    if (!list || !position || !item)
        return RC_FAIL;
    *item = static_cast<EClipBoardItem*>(LListItemSub(list, position));
    return RC_OK;
}
