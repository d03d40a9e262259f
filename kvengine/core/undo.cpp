// Undo lists of scene twins. Each editing commit in a scene adds one step holding one record
// per changed instance; Undo replays the newest step through scene editing and drops it.
// A list keeps the five newest steps. There is no redo.
#include <stdlib.h>
#include <string.h>
#include "kvengine_private.h"
#include "uishell.h"

namespace {

constexpr int32_t kMaxSteps = 5;

// Field masks of the stored part or light record that an undo puts back.
constexpr uint32_t kResizeFields = 0x38E;
constexpr uint32_t kMoveFields = 0x7E;
// A light's move or turn stores only where it stands and points: its colour, intensity and
// cones may have been edited since, and stay.
constexpr uint32_t kLightMoveFields = 0x18;

// Size of the record copy kept for an instance of this kind; 0 for none.
size_t RecordCopySize(PartKind kind)
{
    switch (kind) {
    case PART_LIGHT:
        return sizeof(EPropLight);
    case PART_3D:
        return sizeof(EPropPart);
    default:
        return 0;
    }
}

int32_t StepIsEmpty(const EUndoListItem* step)
{
    return !step->items || step->items->count == 0;
}

// Frees every step, head first; the result of the first failing free, else 0.
ResultCode StepsFree(LList* list)
{
    ResultCode rc = RC_OK;
    while (LListItem* head = LListHead(list)) {
        ResultCode r = EUndoListItemSubDel(list, head);
        if (rc == RC_OK)
            rc = r;
    }
    return rc;
}

// Drops newest steps left without records (theirs taken out): there is nothing to replay.
void EmptyStepsDrop(LList* list)
{
    for (LListItem* tail = LListTail(list); tail; tail = LListTail(list)) {
        auto* step = static_cast<EUndoListItem*>(tail->data);
        if (step && !StepIsEmpty(step))
            return;
        EUndoListItemSubDel(list, tail);
    }
}

// The operation the Undo command should name: that of the newest record of the newest step.
EUndoOp NextUndoOp(LList* list)
{
    LListItem* tail = LListTail(list);
    if (!tail || !tail->data)
        return UNDO_NONE;
    LListItem* last = LListTail(static_cast<EUndoListItem*>(tail->data)->items);
    return last && last->data ? static_cast<EUndoItem*>(last->data)->op : UNDO_NONE;
}

ResultCode Replay(EUndoItem* item, EViewRef* ref)
{
    RFile* file = ref->file;
    RPartInst* scene = ref->scene;
    ResultCode rc;
    switch (item->op) {
    case UNDO_ADD:
        rc = EdInstRenderRemove(file, scene, item->inst, 0);
        return rc ? rc : EdSelListRemove(item->inst);
    case UNDO_DELETE:
        rc = EdInstRenderRestore(file, scene, item->inst);
        return rc ? rc : EdSelListAdd(item->inst, scene, item->view, file);
    case UNDO_RESIZE:
        rc = EdInstPropsApply(item->inst, file, scene, item->record, kResizeFields, 1);
        return rc ? rc : EdSelListAdd(item->inst, scene, item->view, file);
    case UNDO_MOVE:
    case UNDO_ROTATE:
        rc = EdInstPropsApply(item->inst, file, scene, item->record,
                              item->inst->kind == PART_LIGHT ? kLightMoveFields : kMoveFields, 1);
        if (!rc)
            rc = EdSelListAdd(item->inst, scene, item->view, file);
        // Show the rotate handles again on what was turned back.
        if (!rc && item->op == UNDO_ROTATE)
            rc = EdModeChange(EDITMODE_ROTATE_HANDLES, 1, ref);
        return rc;
    default:
        return RC_OK;
    }
}

} // namespace

// ---- Undo records -------------------------------------------------------------------------

extern "C" EUndoItem* EUndoItemNew(RPartInst* inst, RPartInst* view, const void* record, EUndoOp op)
{
    if (!inst)
        return nullptr;
    auto* item = static_cast<EUndoItem*>(calloc(1, sizeof(EUndoItem)));
    if (!item)
        return nullptr;
    item->inst = inst;
    item->view = view;
    item->op = op;
    size_t size = RecordCopySize(inst->kind);
    if (record && size) {
        item->record = malloc(size);
        if (!item->record) {
            free(item);
            return nullptr;
        }
        memcpy(item->record, record, size);
    }
    return item;
}

extern "C" ResultCode EUndoItemDel(EUndoItem* item)
{
    if (!item)
        return RC_FAIL;
    free(item->record);
    free(item);
    return RC_OK;
}

extern "C" ResultCode EUndoItemAdd(EUndoListItem* step, EUndoItem* item)
{
    if (!step || !step->items || !item)
        return RC_FAIL;
    return LListItemAdd(step->items, nullptr, item) ? RC_OK : RC_FAIL;
}

extern "C" ResultCode EUndoItemSub(EUndoListItem* step, LListItem* listItem, EUndoItem** item)
{
    if (!step || !step->items || !listItem || !item)
        return RC_FAIL;
    *item = static_cast<EUndoItem*>(LListItemSub(step->items, listItem));
    return RC_OK;
}

extern "C" ResultCode EUndoRecord(EUndoListItem* step, RPartInst* view, RPartInst* inst, const void* record,
                                  EUndoOp op)
{
    if (!step || !view || !inst)
        return RC_FAIL;
    EUndoItem* item = EUndoItemNew(inst, view, record, op);
    if (!item)
        return RC_FAIL;
    if (EUndoItemAdd(step, item) != RC_OK) {
        EUndoItemDel(item);
        return RC_FAIL;
    }
    return RC_OK;
}

// ---- Undo steps ---------------------------------------------------------------------------

extern "C" ResultCode EUndoListItemNew(EUndoListItem** step)
{
    if (!step)
        return RC_FAIL;
    *step = nullptr;
    auto* s = static_cast<EUndoListItem*>(calloc(1, sizeof(EUndoListItem)));
    if (!s)
        return RC_NOMEM;
    s->items = LListNew();
    if (!s->items) {
        free(s);
        return RC_NOMEM;
    }
    *step = s;
    return RC_OK;
}

extern "C" ResultCode EUndoListItemClear(EUndoListItem* step)
{
    if (!step || !step->items)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    while (LListItem* head = LListHead(step->items)) {
        ResultCode r = EUndoItemDel(static_cast<EUndoItem*>(LListItemSub(step->items, head)));
        if (rc == RC_OK)
            rc = r;
    }
    return rc;
}

extern "C" ResultCode EUndoListItemDel(EUndoListItem* step)
{
    if (!step)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    if (step->items) {
        EUndoListItemClear(step);
        if (LListDel(step->items) != 0)
            rc = RC_FAIL;
    }
    free(step);
    return rc;
}

extern "C" ResultCode EUndoListItemQueryEmpty(EUndoListItem* step, int32_t* empty)
{
    if (!step || !empty)
        return RC_FAIL;
    *empty = StepIsEmpty(step);
    return RC_OK;
}

// ---- Undo lists ---------------------------------------------------------------------------

extern "C" ResultCode EUndoListNew(LList** list)
{
    if (!list)
        return RC_FAIL;
    *list = LListNew();
    return *list ? RC_OK : RC_NOMEM;
}

extern "C" ResultCode EUndoListItemSub(LList* list, LListItem* listItem, EUndoListItem** step)
{
    if (!list || !listItem || !step)
        return RC_FAIL;
    *step = static_cast<EUndoListItem*>(LListItemSub(list, listItem));
    return RC_OK;
}

extern "C" ResultCode EUndoListItemSubDel(LList* list, LListItem* listItem)
{
    EUndoListItem* step = nullptr;
    ResultCode rc = EUndoListItemSub(list, listItem, &step);
    if (rc != RC_OK)
        return rc;
    return step ? EUndoListItemDel(step) : RC_OK;
}

extern "C" ResultCode EUndoListItemAdd(LList* list, EUndoListItem* step)
{
    if (!list || !step)
        return RC_FAIL;
    // A commit that changed nothing leaves no step: Undo would stop on it for good.
    if (StepIsEmpty(step))
        return EUndoListItemDel(step);
    ResultCode rc = RC_OK;
    while (list->count >= kMaxSteps) {
        ResultCode r = EUndoListItemSubDel(list, LListHead(list));
        if (rc == RC_OK)
            rc = r;
    }
    if (!LListItemAdd(list, nullptr, step))
        return RC_FAIL;
    return rc;
}

extern "C" ResultCode EUndoListClear(LList* list)
{
    if (!list)
        return RC_FAIL;
    StepsFree(list);
    return SEEditUndo(UNDO_NONE);
}

extern "C" ResultCode EUndoListDel(LList* list)
{
    if (!list)
        return RC_FAIL;
    // Freed with its scene, perhaps while another file's view is active: the Undo command
    // of that view is left alone.
    ResultCode rc = StepsFree(list);
    if (LListDel(list) != 0)
        return RC_FAIL;
    return rc;
}

extern "C" ResultCode EUndoListQueryEmpty(LList* list, int32_t* empty)
{
    if (!list || !empty)
        return RC_FAIL;
    *empty = list->count == 0;
    return RC_OK;
}

// ---- Undo ---------------------------------------------------------------------------------

extern "C" ResultCode EUndo(RPartInst* scene)
{
    if (!scene || !scene->undo)
        return RC_FAIL;
    LList* list = scene->undo;
    if (list->count == 0)
        return RC_OK;
    EmptyStepsDrop(list);
    LListItem* stepItem = LListTail(list);
    if (!stepItem)
        return SEEditUndo(UNDO_NONE);
    auto* step = static_cast<EUndoListItem*>(stepItem->data);
    LListItem* recordItem = LListTail(step->items);
    if (!recordItem || !recordItem->data)
        return RC_FAIL;

    EViewRef ref = {};
    ref.file = scene->file;
    ref.document = static_cast<RPartInst*>(scene->parent);
    ref.scene = scene;
    ref.view = static_cast<EUndoItem*>(recordItem->data)->view;
    EdSelListClear(&ref);

    // Newest first; a failure keeps the step so that Undo can be tried again.
    for (LListItem* it = recordItem; it; it = LListItemPrev(it)) {
        auto* item = static_cast<EUndoItem*>(it->data);
        if (!item)
            continue;
        ResultCode rc = Replay(item, &ref);
        if (rc != RC_OK)
            return rc;
    }

    EUndoListItemSubDel(list, stepItem);
    return SEEditUndo(list->count == 0 ? UNDO_NONE : NextUndoOp(list));
}
