// What a drop stores: the ghosts' working records as one undo step, catalog items inserted
// as one Add step, and a catalog material onto the selected parts.
#include <stdlib.h>
#include <vector>
#include "../core/scenebuild.h"
#include "uishell.h"

namespace {

EdDragItem* GhostOf(LListItem* item)
{
    return item ? static_cast<EdDragItem*>(item->data) : nullptr;
}

// The new live instances of the scene as one Add step; with handles shown they become the
// selection, else alignment targets under Align to Part.
ResultCode AddsRecord(EViewRef* ref, EUndoListItem* step, RPartInst** made, int32_t count, EditModeFlags mode)
{
    const bool handles = (mode & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES)) != 0;
    for (int32_t i = 0; i < count; ++i) {
        RPartInst* live = made[i] ? made[i]->twin : nullptr;
        if (!live)
            return RC_FAIL;
        ResultCode rc = EUndoRecord(step, ref->view, live, nullptr, UNDO_ADD);
        if (rc == RC_OK && handles)
            rc = EdSelListAdd(live, ref->scene, ref->view, ref->file);
        else if (rc == RC_OK && (mode & EDITMODE_ALIGN_PART))
            rc = EdPartListItemAdd(live, ref->scene, ref->view, ref->file);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

extern "C" ResultCode EdDragCommit(EViewRef* ref, EUndoOp op)
{
    LList* list = EdDragListGet();
    if (!list)
        return RC_OK;
    if (!ref || !ref->scene || !LListTail(list))
        return RC_FAIL;
    EUndoListItem* step = nullptr;
    ResultCode rc = EUndoListItemNew(&step);
    if (rc != RC_OK)
        return rc;
    // Tail first: the lead's record is the first of the step.
    for (LListItem* i = LListTail(list); i && rc == RC_OK; i = LListItemPrev(i)) {
        EdDragItem* g = GhostOf(i);
        if (!g)
            continue;
        // The record from before the change, also for a ghost that changed nothing.
        rc = EUndoRecord(step, g->view, g->inst, EInstProps(g->inst), op);
        if (rc == RC_OK)
            rc = EdInstPropsApply(g->inst, ref->file, ref->scene, g->record, g->changed, 1);
    }
    // What was stored stays undoable, also after a failure part-way.
    const ResultCode added = EUndoListItemAdd(ref->scene->undo, step);
    if (rc != RC_OK)
        return rc;
    if (added != RC_OK)
        return added;
    return op != UNDO_NONE ? SEEditUndo(op) : RC_OK;
}

extern "C" ResultCode EdDragCatalogCommit(EViewRef* ref)
{
    LList* list = EdDragListGet();
    if (!list)
        return RC_OK;
    if (!ref || !ref->scene)
        return RC_FAIL;
    EUndoListItem* step = nullptr;
    ResultCode rc = EUndoListItemNew(&step);
    if (rc != RC_OK)
        return rc;
    EditModeFlags mode = 0;
    if ((rc = EdModeGet(&mode)) != RC_OK) {
        EUndoListItemDel(step);
        return rc;
    }
    if (mode & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES))
        rc = EdSelListClear(ref);
    EdInsertContext context = {ref->scene, nullptr, nullptr};
    if (rc == RC_OK)
        rc = EAddListNew(&context.add);
    if (rc == RC_OK && !LListTail(list))
        rc = RC_FAIL;
    // Each ghost's record holds where it was dropped.
    for (LListItem* i = LListTail(list); i && rc == RC_OK; i = LListItemPrev(i))
        if (EdDragItem* g = GhostOf(i))
            rc = EAddListAppend(context.add, g->inst, g->record);
    RPartInst** made = nullptr;
    int32_t count = 0;
    if (rc == RC_OK)
        rc = EdAddListInsert(&context, &made, &count);
    if (rc == RC_OK)
        rc = AddsRecord(ref, step, made, count, mode);
    if (context.add)
        EAddListDel(context.add);
    free(made);
    const ResultCode added = EUndoListItemAdd(ref->scene->undo, step);
    if (rc != RC_OK)
        return rc;
    if (added != RC_OK)
        return added;
    return SEEditUndo(UNDO_ADD);
}

extern "C" ResultCode EdItemNestInto(RPartInst* scene, RPartInst* item, RPartInst* const* targets, int32_t count)
{
    if (!scene || !item || !targets || count <= 0)
        return RC_FAIL;
    EdInsertContext context = {scene, nullptr, nullptr};
    ResultCode rc = EAddListNew(&context.add);
    if (rc == RC_OK)
        rc = EApplyListNew(&context.apply);
    if (rc == RC_OK)
        rc = EAddListAppend(context.add, item, nullptr);
    for (int32_t i = 0; i < count && rc == RC_OK; ++i)
        rc = EApplyListAppend(context.apply, targets[i]);
    if (rc == RC_OK)
        rc = EdAddListInsert(&context, nullptr, nullptr);
    if (context.add)
        EAddListDel(context.add);
    if (context.apply)
        EApplyListDel(context.apply);
    return rc;
}

extern "C" ResultCode EdSelMaterialDrop(EViewRef* ref, EdDragTarget* target)
{
    LList* selection = EdSelListGet();
    if (!selection)
        return RC_OK;
    if (!ref || !target || !target->inst)
        return RC_FAIL;
    std::vector<RPartInst*> parts;
    for (LListItem* i = LListHead(selection); i; i = LListItemNext(i))
        if (EdSelListEntry* e = static_cast<EdSelListEntry*>(i->data); e && e->inst && e->inst->kind == PART_3D)
            parts.push_back(e->inst);
    return EdItemNestInto(ref->scene, target->inst, parts.data(), static_cast<int32_t>(parts.size()));
}
