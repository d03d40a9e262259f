// Turning the selection as a whole about the lead item's up axis through the centre of its
// boxes, and resetting its parts' orientation; each item gets an undo step of its own. Also
// what the arrow keys' turn shares with it: the common centre and one item's turn.
#include <initializer_list>
#include <string.h>
#include "../core/dispatch.h"
#include "../core/scenebuild.h"
#include "uishell.h"

namespace {

EdSelListEntry* EntryOf(LListItem* item)
{
    return item ? static_cast<EdSelListEntry*>(item->data) : nullptr;
}

void FileModifiedSet(RFile* file)
{
    if (file && file->modified == FILEMARK_CLEAN)
        file->modified = FILEMARK_MODIFIED;
}

// The up axis of a part placed on the face with this code.
RVec FaceAxis(uint32_t code)
{
    // Among the listed codes an odd one points along the negative axis and an even one along the
    // positive: 4 gives +X and 5 gives -X. Every code not listed gives +Y. The caller masks the
    // code to four bits first.
    switch (code) {
    case 4:
    case 6: return {1.0f, 0.0f, 0.0f};
    case 5: return {-1.0f, 0.0f, 0.0f};
    case 9: return {0.0f, -1.0f, 0.0f};
    case 12:
    case 14: return {0.0f, 0.0f, 1.0f};
    case 13: return {0.0f, 0.0f, -1.0f};
    default: return {0.0f, 1.0f, 0.0f};
    }
}

// Asked for again after each change of the record, as applying properties may give the part
// another clump.
RClump* PartClump(RPartInst* inst)
{
    const RPart3dRender* r = static_cast<const RPart3dRender*>(EInstRender(inst, PART_3D));
    return r ? r->clump : nullptr;
}

// One step of one record (op 5, the record as it is now), stored and appended after the change
// succeeds; the step is freed on any failure.
ResultCode RotateStepMake(EdSelListEntry* e, EUndoListItem** step)
{
    ResultCode rc = EUndoListItemNew(step);
    if (rc != RC_OK)
        return rc;
    // The step takes the record as it stands at this moment, so this has to run before the caller
    // writes the new orientation or position; otherwise undo would bring back the turned state.
    if ((rc = EUndoRecord(*step, e->view, e->inst, EInstProps(e->inst), UNDO_ROTATE)) != RC_OK) {
        EUndoListItemDel(*step);
        *step = nullptr;
    }
    return rc;
}

ResultCode RotateStepFinish(EdSelListEntry* e, EUndoListItem* step)
{
    FileModifiedSet(e->file);
    ResultCode rc = EUndoListItemAdd(e->scene->undo, step);
    if (rc == RC_OK)
        SEEditUndo(UNDO_ROTATE);
    return rc;
}

} // namespace

// Moves only what is on screen: the object, its box, the light and the handles all get the same
// matrix, so they stay together. The record and the undo list are not touched. The checks come
// before the first transform, so an item that fails them has not moved at all.
extern "C" ResultCode EdSelItemTransform(EdSelListEntry* e, const RMtx* m)
{
    if (!e || !e->inst || !m)
        return RC_FAIL;
    RClump* object = nullptr;
    RLight* light = nullptr;
    if (e->inst->kind == PART_3D) {
        object = PartClump(e->inst);
    } else if (RLightRender* r = static_cast<RLightRender*>(EInstRender(e->inst, PART_LIGHT))) {
        object = r->marker;
        light = r->light;
        if (!light)
            return RC_FAIL;
    }
    if (!object)
        return RC_FAIL;
    RenderClumpTransform(object, m, RCOMBINE_AFTER);
    if (e->box)
        RenderClumpTransform(e->box, m, RCOMBINE_AFTER);
    if (light)
        RenderLightTransform(light, m, RCOMBINE_AFTER);
    if (e->handles)
        EdHandlesTransform(e->handles, m, RCOMBINE_AFTER);
    return RC_OK;
}

// Writes the turned state from the render objects into the record, so EdSelItemTransform has to
// run first. The position comes from the box for both kinds. The record must be of the instance's
// own kind, as the cast follows inst->kind.
extern "C" ResultCode EdSelItemTurnRecord(EdSelListEntry* e, void* record)
{
    if (!e || !e->inst || !e->box || !record)
        return RC_FAIL;
    RVec q{};
    if (!RenderClumpPositionGet(e->box, &q))
        return RC_RENDER;
    const float position[3] = {q.x, q.y, q.z};
    if (e->inst->kind == PART_LIGHT) {
        const RLightRender* r = static_cast<const RLightRender*>(e->inst->render);
        RVec d{};
        if (!r || !r->light || !RenderLightDirectionGet(r->light, &d))
            return RC_FAIL;
        EPropLight* light = static_cast<EPropLight*>(record);
        light->direction[0] = d.x, light->direction[1] = d.y, light->direction[2] = d.z;
        memcpy(light->position, position, sizeof position);
        return RC_OK;
    }
    EPropPart* part = static_cast<EPropPart*>(record);
    ResultCode rc = EdOrientationReadBack(e->box, part->orientation);
    // The position is written only after the orientation could be read, so a failure does not
    // leave a new position beside an old orientation.
    if (rc == RC_OK)
        memcpy(part->position, position, sizeof position);
    return rc;
}

extern "C" ResultCode EdSelTurnCentre(float* centre)
{
    LList* list = EdSelListGet();
    const EdSelListEntry* lead = list ? EntryOf(LListTail(list)) : nullptr;
    float box[6];
    // The lead's box is the starting value, so the lead counts even when it is a locked part. The
    // others are merged into it below.
    if (!centre || !lead || !lead->box || !RenderClumpBoxGet(lead->box, box))
        return RC_FAIL;
    // Lights and free parts only: a locked part does not draw the centre towards itself.
    for (LListItem* i = LListTail(list); i; i = LListItemPrev(i)) {
        const EdSelListEntry* e = EntryOf(i);
        if (!e || !e->inst || !e->box)
            continue;
        const EPropPart* part = e->inst->kind == PART_3D ? static_cast<const EPropPart*>(EInstProps(e->inst)) : nullptr;
        if (e->inst->kind == PART_LIGHT || (part && !(part->lock & LOCK_ALL)))
            RenderClumpForAllInHierarchy(e->box, EBBoxCalculate, box);
    }
    // The first three values are the minimum corner and the last three the maximum. With x from 2
    // to 6 the centre is 2 + 4 / 2 = 4.
    for (int a = 0; a < 3; ++a)
        centre[a] = box[a] + (box[a + 3] - box[a]) / 2.0f;
    return RC_OK;
}

extern "C" ResultCode EdSelTurnMatrix(const float* axis, float angle, const float* centre, RMtx** out)
{
    *out = RenderMatrixCreate();
    if (!*out)
        return RC_RENDER;
    const RVec k = {centre[0], centre[1], centre[2]};
    const RVec back = {-k.x, -k.y, -k.z};
    const RVec a = {axis[0], axis[1], axis[2]};
    // Moves the centre to the origin, turns, and moves back; in another order the items would
    // circle the origin. For a half turn about Y with the centre at x = 2, a point at x = 3 goes
    // to 1, then -1, then back to 1. On success the caller owns the matrix and must destroy it; on
    // failure it gets null.
    if (RenderMatrixTranslate(*out, &back, RCOMBINE_REPLACE) && RenderMatrixRotate(*out, &a, angle, RCOMBINE_AFTER)
        && RenderMatrixTranslate(*out, &k, RCOMBINE_AFTER))
        return RC_OK;
    RenderMatrixDestroy(*out);
    *out = nullptr;
    return RC_RENDER;
}

extern "C" ResultCode EdSelItemRotate(EdSelListEntry* e, float angle, const float* point, const float* axis)
{
    if (!e || !e->inst || !e->box || !point || !axis)
        return RC_FAIL;
    // A zero angle or an axis without length turns nothing, so it ends here without an undo step
    // or a modified file.
    if (angle == 0.0f || EVectorLength(axis) == 0.0f)
        return RC_OK;
    void* record = EInstProps(e->inst);
    if (!record)
        return RC_FAIL;
    // A part with locked orientation is passed over with RC_OK, not an error, so that EdSelRotate
    // goes on with the rest of the selection.
    if (e->inst->kind == PART_3D && (static_cast<EPropPart*>(record)->lock & LOCK_ORIENTATION))
        return RC_OK;
    RMtx* m = nullptr;
    ResultCode rc = EdSelTurnMatrix(axis, angle, point, &m);
    if (rc != RC_OK)
        return rc;
    rc = EdSelItemTransform(e, m);
    RenderMatrixDestroy(m);
    if (rc != RC_OK)
        return rc;
    EUndoListItem* step = nullptr;
    // The transform above changed only render objects, so the record still holds the old values
    // for the step. The next call overwrites them in place.
    if ((rc = RotateStepMake(e, &step)) != RC_OK)
        return rc;
    rc = EdSelItemTurnRecord(e, record);
    if (rc == RC_OK)
        rc = EdInstPropsApply(e->inst, e->file, e->scene, record, e->inst->kind == PART_3D ? 0x7E : 0x18, 1);
    if (rc == RC_OK)
        return RotateStepFinish(e, step);
    EUndoListItemDel(step);
    return rc;
}

extern "C" ResultCode EdSelRotate(float angle)
{
    LList* list = EdSelListGet();
    if (!list)
        return RC_OK;
    EdSelListEntry* lead = EntryOf(LListTail(list));
    if (!lead || !lead->inst || !lead->box)
        return RC_FAIL;
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    RVec axis{0.0f, 1.0f, 0.0f};
    // A lead part gives the up axis of the face it is placed on; for a lead light the axis stays
    // +Y.
    if (const EPropPart* part = lead->inst->kind == PART_3D ? static_cast<const EPropPart*>(EInstProps(lead->inst))
                                                            : nullptr)
        axis = FaceAxis(part->faces & 0xF);
    // The lead's up axis as the lead's box is turned now.
    const bool turned = RenderClumpWorldMatrixGet(lead->box, m) && RenderVectorTransform(&axis, m)
                        && RenderVectorNormalize(&axis);
    RenderMatrixDestroy(m);
    if (!turned)
        return RC_RENDER;
    float centre[3];
    // Centre and axis are worked out once, before the loop. The lead is the first to turn, and its
    // box turns with it, so computing them per item would give each one a different pivot.
    ResultCode rc = EdSelTurnCentre(centre);
    if (rc != RC_OK)
        return rc;
    const float a[3] = {axis.x, axis.y, axis.z};
    for (LListItem* i = LListTail(list); i; i = LListItemPrev(i)) {
        EdSelListEntry* e = EntryOf(i);
        if (e && (rc = EdSelItemRotate(e, angle, centre, a)) != RC_OK)
            return rc;
    }
    // Applying the records may have changed the objects, so boxes and handles are made anew around
    // them as they now stand.
    return EdSelListBoxesRebuild();
}

extern "C" ResultCode EdSelItemRotationReset(EdSelListEntry* e)
{
    if (!e || !e->inst || e->inst->kind != PART_3D || !e->box)
        return RC_OK;
    EPropPart* record = static_cast<EPropPart*>(EInstProps(e->inst));
    if (!record || (record->lock & LOCK_ORIENTATION))
        return RC_OK;
    RMtx* old = RenderMatrixCreate();
    RMtx* inverse = RenderMatrixCreate();
    RMtx* now = RenderMatrixCreate();
    EUndoListItem* step = nullptr;
    ResultCode rc = old && inverse && now ? RC_OK : RC_RENDER;
    RClump* clump = PartClump(e->inst);
    // The inverse of the old world matrix has to be taken now, because the old placement can no
    // longer be read once the orientation is reset.
    if (rc == RC_OK && (!clump || !RenderClumpWorldMatrixGet(clump, old) || !RenderMatrixInvert(inverse, old)))
        rc = RC_FAIL;
    if (rc == RC_OK)
        rc = RotateStepMake(e, &step);
    if (rc == RC_OK) {
        // This writes into the instance's own record, so the undo step made just above must
        // already hold the old angles.
        record->orientation[0] = record->orientation[1] = record->orientation[2] = 0.0f;
        rc = EdInstPropsApply(e->inst, e->file, e->scene, record, 0x70, 1);
    }
    // The box and handles follow the rebuilt part: by the old world matrix undone, the new done.
    if (rc == RC_OK && (!(clump = PartClump(e->inst)) || !RenderClumpWorldMatrixGet(clump, now)
                        || !RenderMatrixTransform(inverse, now, RCOMBINE_AFTER)))
        rc = RC_FAIL;
    if (rc == RC_OK) {
        RenderClumpTransform(e->box, inverse, RCOMBINE_AFTER);
        if (e->handles)
            EdHandlesTransform(e->handles, inverse, RCOMBINE_AFTER);
        rc = RotateStepFinish(e, step);
    } else if (step) {
        EUndoListItemDel(step);
    }
    // Every path after the allocation comes through here, also when only some of the three
    // matrices could be made, hence the null test.
    for (RMtx* x : {old, inverse, now})
        if (x)
            RenderMatrixDestroy(x);
    return rc;
}

extern "C" ResultCode EdSelRotationReset(void)
{
    LList* list = EdSelListGet();
    if (!list)
        return RC_OK;
    if (list->count == 0)
        return RC_FAIL;
    // Lights, locked parts and items without an entry come back as RC_OK and do not stop the loop.
    // No rebuild of the boxes follows, because each reset moves its own box and handles.
    for (LListItem* i = LListTail(list); i; i = LListItemPrev(i))
        if (ResultCode rc = EdSelItemRotationReset(EntryOf(i)); rc != RC_OK)
            return rc;
    return RC_OK;
}
