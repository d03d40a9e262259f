// Dragging in a view: the press that makes ghosts of the selection (or of a catalog item coming
// in), the moves that steer them, the drop that commits them and the cancel that drops them.
#include <math.h>
#include <string.h>
#include "../core/dispatch.h"
#include "../core/scenebuild.h"
#include "uishell.h"

namespace {

// Turns pointer events into ghost movement and finally into stored changes. A begin event fills
// the shared drag state with a plane, a grab offset and the last pointer position, and makes the
// ghosts; moves intersect the pointer's ray with that plane or with a surface and update the
// state. A drop commits the ghosts before destroying them, while a cancel just destroys them. For
// drags of the scene's own selection, the source parts and the selection's boxes and handles leave
// the view at the start and return on drop or cancel. Pictures and materials get no ghosts and act
// at the drop alone.
enum : int32_t { DRAG_BEGIN = 256, DRAG_MOVE = 512, DRAG_DROP = 768, DRAG_CANCEL = 1024,
                 CATALOG_IN = 0x1000, CATALOG_OVER = 0x2000, CATALOG_DROP = 0x3000, CATALOG_OUT = 0x4000 };
enum { HIT_NONE = 0, HIT_CLUMP = 1 };
constexpr uint32_t kCtrlHeld = 0x8;          // mouse key flags
// Tests mask with the whole value and compare against it, so both bits are needed: flags of 0x8
// give 0x8, not 0x9, and start no lift.
constexpr uint32_t kCtrlDrag = 0x9;          // with the left button
constexpr uint32_t kShiftDrag = 0x5;
constexpr float kPi = 3.1415927f;

// One drag at a time, all in world coordinates.
struct DragState {
    // Anchor of the drag plane. It is the turning centre for a rotate handle, advances with a size
    // handle, and is the base point of a lift.
    float planePoint[3];
    // Zero for a size handle seen end-on; otherwise the direction the plane faces.
    float planeNormal[3];
    float grab[3];              // from the dragged object to where it was grabbed
    // World direction of the grabbed handle, scaled to unit length so that dot products with it
    // are distances.
    float handleDir[3];
    // Pointer position of the last move that took effect; ignored moves leave it alone.
    int32_t lastX, lastY;
    int32_t rebased;            // the plane moved to the ghost when the pointer left all surfaces
    // Set while Ctrl lifts, so the base point is taken once per lift and not on every move.
    int32_t lifting;
};
DragState gDrag{};

void Sub(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Order matters: x cross y is +z and y cross x is -z, which is how a turn's sense is found.
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Scales v to unit length; false for the zero vector.
bool Normalize(float* v)
{
    // A zero vector is left as it was, so callers that ignore the result still hold zeros, not
    // NaNs.
    const float length = EVectorLength(v);
    if (length == 0.0f)
        return false;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
    return true;
}

void Copy(const RVec& v, float* out)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// Other kinds pass through begin and move with RC_OK and no ghost; pictures and materials are
// handled at the drop.
bool IsDraggable(const RPartInst* inst)
{
    return inst->kind == PART_LIGHT || inst->kind == PART_3D;
}

// A part's clump, a light's marker.
RClump* ObjectClump(RPartInst* inst)
{
    // Null means there is nothing rendered to take a position from, and begin then fails.
    if (inst->kind == PART_3D) {
        RPart3dRender* r = static_cast<RPart3dRender*>(inst->render);
        return r ? r->clump : nullptr;
    }
    RLightRender* r = static_cast<RLightRender*>(EInstRender(inst, PART_LIGHT));
    return r ? r->marker : nullptr;
}

EditModeFlags ModeNow()
{
    EditModeFlags mode = 0;
    EdModeGet(&mode);
    return mode;
}

// Pairs with SelectionDecorIn. Whoever takes the boxes and handles out must put them back on each
// way out, or the selection stays undecorated.
void SelectionDecorOut()
{
    EdSelListBoxesRemove();
    EdSelListHandlesRemove();
}

void SelectionDecorIn()
{
    EdSelListBoxesAdd();
    EdSelListHandlesAdd();
}

void Repaint(const EViewRef& ref)
{
    EdViewInvalidate(EViewRefScene(ref), EViewRefCamera(ref), ref.viewport);
}

void StatusShow(EViewRef* ref, const float* p)
{
    char text[128];
    if (EdPositionTextFormat(ref, p[0], p[1], p[2], text, sizeof text) == RC_OK)
        SEStatusTextSet(text, 1);
}

// The catalog item's ghost: its box centre 1 + h metres ahead along the line of sight.
ResultCode CatalogGhostMake(EViewRef* ref, EdDragTarget* target, RClump* clump, RCam* camera, const float* p)
{
    // The old selection goes first, so the incoming item is not dragged among selected parts.
    if (ResultCode rc = EdSelListClear(ref); rc != RC_OK)
        return rc;
    float box[6];
    if (!RenderClumpBoxGet(clump, box))
        return RC_FAIL;
    RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
    float centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = box[i] + (box[i + 3] - box[i]) / 2.0f;
    // Offset from the item's position to its box centre, so a free move keeps the centre under the
    // pointer.
    Sub(centre, p, gDrag.grab);
    RVec eye{}, at{};
    RenderCameraPositionGet(camera, &eye);
    RenderCameraAtGet(camera, &at);
    // Half the height is added to one metre. A box from z = 0 to 2 gives 2; with the eye at
    // (0,0,1.7) looking along (0,1,0) and a grab of (0,0,1), the item is put at (0,2,0.7) and its
    // centre at (0,2,1.7).
    const float ahead = 1.0f + (box[5] - box[2]) / 2.0f;
    const float e[3] = {eye.x, eye.y, eye.z}, a[3] = {at.x, at.y, at.z};
    for (int i = 0; i < 3; ++i)
        gDrag.planePoint[i] = e[i] + a[i] * ahead - gDrag.grab[i];
    return EdDragItemAdd(target->inst, ref->scene, ref->view, target->file, gDrag.planePoint);
}

// A handle's plane: across the handle for a turn, else holding its axis and facing the camera
// as far as it can.
ResultCode HandlePlaneSet(EdDragTarget* target, RCam* camera, EditModeFlags mode)
{
    // Handles belong to selection entries, so an item that is not selected, or has no box, cannot
    // be dragged by one.
    EdSelListEntry* entry = EdSelListItem(target->inst);
    EdHandle* handle = entry ? EdHandleFind(entry->handles, static_cast<EdHandleId>(target->handle)) : nullptr;
    if (!handle || !entry->box)
        return RC_FAIL;
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    // Handle points and directions are stored relative to the selection box, and its world matrix
    // carries them into the scene.
    const bool ok = RenderClumpWorldMatrixGet(entry->box, m) != nullptr;
    RVec point = {handle->point[0], handle->point[1], handle->point[2]};
    RVec dir = {handle->direction[0], handle->direction[1], handle->direction[2]};
    if (ok) {
        RenderPointTransform(&point, m);
        // Transformed as a vector, so the box's position does not shift the direction.
        RenderVectorTransform(&dir, m);
    }
    RenderMatrixDestroy(m);
    if (!ok)
        return RC_RENDER;
    Copy(point, gDrag.planePoint);
    Copy(dir, gDrag.handleDir);
    Normalize(gDrag.handleDir);
    const float* d = gDrag.handleDir;
    // Turning happens in the plane perpendicular to the handle, with the handle's own direction as
    // its normal.
    if (mode & EDITMODE_ROTATE_HANDLES) {
        memcpy(gDrag.planeNormal, d, sizeof gDrag.planeNormal);
        return RC_OK;
    }
    RVec right{}, up{};
    RenderCameraRightGet(camera, &right);
    RenderCameraUpGet(camera, &up);
    float r[3], u[3];
    Copy(right, r);
    Copy(up, u);
    // How far the handle runs along the camera's right and up axes; both zero means it points
    // straight at or away from the viewer.
    const float dr = Dot(d, r), du = Dot(d, u);
    // A handle along the line of sight keeps the zero normal: it cannot be dragged.
    memset(gDrag.planeNormal, 0, sizeof gDrag.planeNormal);
    if (dr == 0.0f && du == 0.0f)
        return RC_OK;
    // Crossing with the less aligned axis keeps the product well away from zero. A handle pointing
    // right has dr = 1 and du = 0, so up is used and the normal falls on the line of sight. The
    // normal is perpendicular to the handle, so the plane contains it.
    Cross(d, fabsf(dr) <= fabsf(du) ? r : u, gDrag.planeNormal);
    Normalize(gDrag.planeNormal);
    return RC_OK;
}

// Ctrl lifts along the line of sight, anything else moves to the target, snapped in place.
ResultCode LiftOrMove(ESEvent* event, EViewRef* ref, float* target, EditModeFlags mode)
{
    if ((event->flags & kCtrlDrag) == kCtrlDrag) {
        if (!gDrag.lifting) {
            gDrag.lifting = 1;
            // The lift starts from where this move would have put the object.
            memcpy(gDrag.planePoint, target, sizeof gDrag.planePoint);
        }
        // A lift works from the pointer's travel on screen since the last applied move, not from a
        // point on the plane.
        const POINT last = {gDrag.lastX, gDrag.lastY}, present = {event->x, event->y};
        return EdDragLift(gDrag.planePoint, &last, &present, mode, ref->scene, ref->view);
    }
    // Ends the lift, so the next Ctrl press takes a fresh base point.
    gDrag.lifting = 0;
    return EdDragMove(target, mode, ref->scene);
}

// A drag of an object without surface placement: on the drag plane. 1 ignored.
ResultCode FreeMove(ESEvent* event, EViewRef* ref, RCam* camera, EditModeFlags mode, bool* ignored)
{
    float p[3];
    // No usable point on the plane: the move is skipped without an error and the drag goes on.
    if (EdDragPlanePoint(gDrag.planePoint, gDrag.planeNormal, camera, event->x, event->y, p) != RC_OK) {
        *ignored = true;
        return RC_OK;
    }
    float target[3];
    // Back from the grabbed point to the object's position: grabbed 0.5 above it, a pointer point
    // at z = 2 puts the object at z = 1.5.
    Sub(p, gDrag.grab, target);
    ResultCode rc = LiftOrMove(event, ref, target, mode);
    if (rc == RC_OK)
        StatusShow(ref, target);
    return rc;
}

// Smart Alignment and Align to Part: onto the surface under the pointer.
ResultCode SurfaceMove(ESEvent* event, EViewRef* ref, EdDragTarget* target, RScene* scene, RCam* camera,
                       EditModeFlags mode, bool* ignored)
{
    // Ghosts and their boxes lie under the pointer and would be picked instead of the surface
    // behind them.
    EdDragGhostsRemove();
    EdDragBoxesRemove();
    // A scene drag already took the selection's decoration out at its begin; a catalog drag did
    // not, so it is hidden just for the pick.
    const bool selectionOut = event->action == CATALOG_OVER
                              && (mode & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES));
    if (selectionOut)
        SelectionDecorOut();
    EPickResult hit{};
    RScene* ran = EPickAtPoint(scene, event->x, event->y, camera, &hit);
    if (selectionOut)
        SelectionDecorIn();
    // Put back before the result is examined, so the early returns below cannot leave the ghosts
    // out of the scene.
    EdDragBoxesAdd();
    EdDragGhostsAdd();
    if (!ran || (hit.kind != HIT_NONE && hit.kind != HIT_CLUMP)) {
        *ignored = true;
        return RC_OK;
    }
    if (hit.kind == HIT_NONE) {
        EdDragItem* ghost = EdDragItemFind(target->inst);
        if (!ghost)
            return RC_FAIL;
        // Done once on leaving the surfaces. Repeating it on each move would shift the plane along
        // with the ghost.
        if (!gDrag.rebased) {
            RVec at{}, q{};
            RenderClumpPositionGet(ghost->box, &q);
            RenderCameraAtGet(camera, &at);
            Copy(q, gDrag.planePoint);
            // The reversed view direction makes the plane face the camera.
            const float minusAt[3] = {-at.x, -at.y, -at.z};
            memcpy(gDrag.planeNormal, minusAt, sizeof minusAt);
            gDrag.rebased = 1;
        }
        // On the plane through the ghost, as a free move: the point grabbed stays under the
        // pointer, so a part grabbed by its top does not jump up by its height.
        return FreeMove(event, ref, camera, mode, ignored);
    }
    // On a surface again: the next time the pointer leaves, the plane is anchored anew at the
    // ghost.
    gDrag.rebased = gDrag.lifting = 0;
    float p[3];
    // The hit's point and normal are carried into the scene by the matrix of the hierarchy's root,
    // not of the clump that was struck.
    RClump* root = RenderClumpRootGet(static_cast<RClump*>(hit.object));
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    const bool ok = root && RenderClumpMatrixGet(root, m);
    RVec point = {hit.point[0], hit.point[1], hit.point[2]};
    RVec normal = {hit.normal[0], hit.normal[1], hit.normal[2]};
    if (ok) {
        RenderPointTransform(&point, m);
        RenderVectorTransform(&normal, m);
    }
    RenderMatrixDestroy(m);
    if (!ok)
        return RC_RENDER;
    float at[3], n[3];
    Copy(point, at);
    Copy(normal, n);
    // The matrix may scale, so the normal's length is restored.
    Normalize(n);
    // The pointer's ray is met with the plane touching the surface at the hit.
    if (EdDragPlanePoint(at, n, camera, event->x, event->y, p) != RC_OK) {
        *ignored = true;
        return RC_OK;
    }
    // The grab offset is not subtracted here: placement gets the surface point itself and the
    // direction the surface faces.
    ResultCode rc = EdDragPlace(p, n, mode, ref->scene);
    if (rc == RC_OK)
        StatusShow(ref, p);
    return rc;
}

// A size handle: the amount along the handle, perhaps cut by the size limits.
ResultCode HandleResize(ESEvent* event, EdDragTarget* target, RCam* camera, bool* ignored)
{
    float p[3], d[3];
    if (EdDragPlanePoint(gDrag.planePoint, gDrag.planeNormal, camera, event->x, event->y, p) != RC_OK) {
        *ignored = true;
        return RC_OK;
    }
    Sub(p, gDrag.planePoint, d);
    // Just the part of the pointer's movement along the handle counts; sideways movement has no
    // effect.
    float amount = Dot(gDrag.handleDir, d);
    // The amount is passed by address and may come back smaller.
    ResultCode rc = EdDragResize(&amount, target->handle);
    // Advances by the amount actually applied. With the pointer 0.5 along and the resize cut to
    // 0.2, the point moves 0.2 and the next move measures from there, so handle and anchor stay
    // together.
    for (int i = 0; i < 3; ++i)
        gDrag.planePoint[i] += gDrag.handleDir[i] * amount;
    return rc;
}

// A rotate handle: the angle swept about the plane point between the last and this position.
ResultCode HandleTurn(ESEvent* event, RCam* camera, bool* ignored)
{
    float last[3], now[3], u[3], w[3], c[3];
    // Both pointer positions are projected on the same plane, so their directions from the centre
    // can be compared.
    if (EdDragPlanePoint(gDrag.planePoint, gDrag.planeNormal, camera, gDrag.lastX, gDrag.lastY, last) != RC_OK
        || EdDragPlanePoint(gDrag.planePoint, gDrag.planeNormal, camera, event->x, event->y, now) != RC_OK) {
        *ignored = true;
        return RC_OK;
    }
    Sub(last, gDrag.planePoint, u);
    Sub(now, gDrag.planePoint, w);
    Normalize(u);
    Normalize(w);
    Cross(u, w, c);
    // Parallel directions define no axis: the pointer has not turned, is exactly opposite, or sits
    // on the centre. The move is skipped and the last position kept, so the sweep is measured
    // again from there.
    if (!Normalize(c)) {
        *ignored = true;
        return RC_OK;
    }
    float axis[3];
    // The arc cosine gives an unsigned angle, so the sense comes from the cross product. With
    // normal +z, going from x to y gives +z and keeps the axis; going from y to x gives -z and
    // reverses it.
    const float sign = Dot(gDrag.planeNormal, c) >= 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < 3; ++i)
        axis[i] = gDrag.handleDir[i] * sign;
    // Rounding can push the dot product of unit vectors just past 1, where acosf would return NaN.
    const float k = fmaxf(-1.0f, fminf(1.0f, Dot(u, w)));
    // Radians to degrees: perpendicular directions have k = 0 and give 90.
    return EdDragHandleTurn(acosf(k) / kPi * 180.0f, axis);
}

// A catalog picture or material dropped: onto the 3D part under the pointer, or onto the whole
// selection when that part is selected. No undo step.
ResultCode MaterialDrop(ESEvent* event, EViewRef* ref, EdDragTarget* target, RScene* scene, RCam* camera)
{
    // Boxes and handles are hidden around the pick, so that the part is hit and not its
    // decoration.
    const bool handles = (ModeNow() & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES)) != 0;
    if (handles)
        SelectionDecorOut();
    // Boxes of the alignment targets would catch the pick too.
    EdPartListBoxesRemove();
    EPickResult hit{};
    RScene* ran = EPickAtPoint(scene, event->x, event->y, camera, &hit);
    EdPartListBoxesAdd();
    if (handles)
        SelectionDecorIn();
    // A drop on empty space changes nothing and is not an error.
    if (!ran || hit.kind != HIT_CLUMP || !hit.object)
        return RC_OK;
    RClump* root = RenderClumpRootGet(static_cast<RClump*>(hit.object));
    LHTable* table = ref->scene ? ref->scene->contents : nullptr;
    // The pick yields a clump, so the part is found by comparing its root with the clumps of the
    // parts directly in the scene.
    for (int32_t slot = 0; table && slot < table->slotCount; ++slot) {
        RPartInst* part = EPartInstAt(table, slot);
        if (!part || part->kind != PART_3D || !part->render
            || static_cast<RPart3dRender*>(part->render)->clump != root)
            continue;
        ResultCode rc;
        if (EdSelListItem(part)) {
            rc = EdSelMaterialDrop(ref, target);
        } else {
            // Both lists start null, so the clean-up below can tell which were made when a step
            // fails.
            LList* add = nullptr;
            LList* apply = nullptr;
            rc = EAddListNew(&add);
            if (rc == RC_OK)
                rc = EApplyListNew(&apply);
            if (rc == RC_OK)
                rc = EAddListAppend(add, target->inst, nullptr);
            if (rc == RC_OK)
                rc = EApplyListAppend(apply, part);
            // Names the item to add and the one part to apply it to; the insert runs only if both
            // lists were filled.
            EdInsertContext context = {ref->scene, add, apply};
            if (rc == RC_OK)
                rc = EdAddListInsert(&context, nullptr, nullptr);
            if (add)
                EAddListDel(add);
            if (apply)
                EApplyListDel(apply);
        }
        // Comes before the result is checked, so a drop that failed part-way is still marked and
        // redrawn.
        ESFileDirtySet(event->view, -1);
        Repaint(*ref);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

// RC_CANCELLED means that no drag starts. RC_OK can also come without ghosts, for kinds that are
// not draggable.
extern "C" ResultCode EdViewDragBegin(ESEvent* event, EViewRef* ref, EdDragTarget* target)
{
    if (!event || !ref || !target)
        return RC_FAIL;
    const EditModeFlags mode = ModeNow();
    RPartInst* inst = target->inst;
    if (!inst)
        return RC_CANCELLED;
    RScene* scene = EViewRefScene(*ref);
    RCam* camera = EViewRefCamera(*ref);
    if (!scene || !camera)
        return RC_FAIL;
    if (!IsDraggable(inst))
        return RC_OK;
    // Tells a drag of the scene's own parts from a catalog item coming in, which needs no
    // selection, lock or source handling.
    const bool ofScene = event->action == DRAG_BEGIN;
    if (ofScene) {
        if (!EdSelListItem(inst)) {
            // With something else selected, an unselected item needs Ctrl to join the drag; with
            // nothing selected it is simply selected.
            if (ESelectionAny() && !(event->flags & kCtrlHeld))
                return RC_CANCELLED;
            if (ResultCode rc = EdSelListAdd(inst, ref->scene, ref->view, ref->file); rc != RC_OK)
                return rc;
        }
        const EPropPart* record = inst->kind == PART_3D ? static_cast<const EPropPart*>(EInstProps(inst)) : nullptr;
        // The lock is read from the pressed part alone, and lights are not checked for it.
        if (record && (record->lock & LOCK_ALL))
            return RC_CANCELLED;
    }
    // Ghosts left from an earlier drag must go before the new list and state are made.
    if (ResultCode rc = EdDragListDestroy(); rc != RC_OK)
        return rc;
    gDrag = DragState{};

    bool decorOut = false;
    ResultCode rc = RC_OK;
    // A handle of -1 means that the object itself was grabbed.
    if (target->handle == -1) {
        RClump* clump = ObjectClump(inst);
        if (!clump)
            return RC_FAIL;
        RVec position{}, at{};
        RenderClumpPositionGet(clump, &position);
        RenderCameraAtGet(camera, &at);
        float p[3];
        Copy(position, p);
        const float minusAt[3] = {-at.x, -at.y, -at.z};
        memcpy(gDrag.planeNormal, minusAt, sizeof minusAt);
        if (event->action == CATALOG_IN) {
            rc = CatalogGhostMake(ref, target, clump, camera, p);
        } else {
            SelectionDecorOut();
            decorOut = true;
            // The plane must be set before the grabbed point is computed on it.
            memcpy(gDrag.planePoint, p, sizeof p);
            float grabbed[3];
            if (EdDragPlanePoint(gDrag.planePoint, gDrag.planeNormal, camera, event->x, event->y, grabbed) != RC_OK)
                rc = RC_CANCELLED;
            else {
                // Kept for the whole drag, so the object does not jump to the pointer on the first
                // move.
                Sub(grabbed, p, gDrag.grab);
                rc = EdDragListMake(EdSelListGet(), inst);
            }
        }
    } else {
        // Reads the selection's box and handles, so it runs while they are still in the scene.
        rc = HandlePlaneSet(target, camera, mode);
        if (rc == RC_OK)
            rc = EdDragListMake(EdSelListGet(), inst);
        SelectionDecorOut();
        decorOut = true;
    }
    bool sourcesOut = false;
    if (rc == RC_OK && ofScene) {
        // Set before the call, so a removal that fails half-way is also restored.
        sourcesOut = true;
        rc = EdDragSourcesRemove();
    }
    if (rc != RC_OK) {
        // No drag runs: the selection shows as before and no ghost is left.
        if (sourcesOut)
            EdDragSourcesRestore();
        EdDragListDestroy();
        if (decorOut)
            SelectionDecorIn();
        gDrag = DragState{};
        return rc;
    }
    // The first move measures its travel from the press.
    gDrag.lastX = event->x;
    gDrag.lastY = event->y;
    Repaint(*ref);
    return RC_OK;
}

extern "C" ResultCode EdViewDragMove(ESEvent* event, EViewRef* ref, EdDragTarget* target)
{
    if (!event || !ref || !target)
        return RC_FAIL;
    if (!target->inst)
        return RC_CANCELLED;
    RScene* scene = EViewRefScene(*ref);
    RCam* camera = EViewRefCamera(*ref);
    if (!scene || !camera)
        return RC_FAIL;
    if (!IsDraggable(target->inst))
        return RC_OK;
    EditModeFlags mode = ModeNow();
    bool ignored = false;
    ResultCode rc = RC_OK;
    if (target->handle == -1) {
        // Shift turns and any other drag moves, whichever handles show.
        if ((event->flags & kShiftDrag) == kShiftDrag) {
            // This branch turns by the pointer, with no handle involved.
            mode |= EDITMODE_ROTATE_HANDLES;
            SECursorSet(ECURSOR_TURN);
            // Horizontal travel alone steers the turn, measured from the last applied move.
            int32_t travel = event->x - gDrag.lastX;
            rc = EdDragRotate(&travel, 0.0f);
        } else {
            // Cleared in the local copy, so the helpers treat this as a move although rotate
            // handles may be showing.
            mode &= ~static_cast<EditModeFlags>(EDITMODE_ROTATE_HANDLES);
            SECursorSet(ECURSOR_OVER_PART);
            if (mode & (EDITMODE_SMART_ALIGN | EDITMODE_ALIGN_PART))
                rc = SurfaceMove(event, ref, target, scene, camera, mode, &ignored);
            else
                rc = FreeMove(event, ref, camera, mode, &ignored);
        }
    } else if (mode & EDITMODE_ROTATE_HANDLES) {
        rc = HandleTurn(event, camera, &ignored);
    } else {
        rc = HandleResize(event, target, camera, &ignored);
    }
    // Returns before the last position is updated, so the next move that works covers the skipped
    // travel too.
    if (ignored || rc != RC_OK)
        return rc;
    Repaint(*ref);
    gDrag.lastX = event->x;
    gDrag.lastY = event->y;
    return RC_OK;
}

extern "C" ResultCode EdViewDragCancel(ESEvent* event, EViewRef* ref, EdDragTarget* target)
{
    if (!event || !ref || !target)
        return RC_FAIL;
    if (!target->inst)
        return RC_CANCELLED;
    if (!EViewRefScene(*ref) || !EViewRefCamera(*ref))
        return RC_FAIL;
    if (!IsDraggable(target->inst))
        return RC_OK;
    // A catalog item leaving the view took no source parts or decoration out, so nothing is
    // restored for it.
    if (event->action == DRAG_CANCEL) {
        SelectionDecorIn();
        EdDragSourcesRestore();
    }
    // The result is held back until the state, status text and view are reset, so a failure does
    // not leave a half-ended drag.
    ResultCode rc = EdDragListDestroy();
    gDrag = DragState{};
    SEStatusTextSet("", 1);
    Repaint(*ref);
    return rc;
}

extern "C" ResultCode EdViewDragEnd(ESEvent* event, EViewRef* ref, EdDragTarget* target)
{
    if (!event || !ref || !target)
        return RC_FAIL;
    RPartInst* inst = target->inst;
    if (!inst)
        return RC_CANCELLED;
    RScene* scene = EViewRefScene(*ref);
    RCam* camera = EViewRefCamera(*ref);
    if (!scene || !camera) {
        Repaint(*ref);
        return RC_FAIL;
    }
    SEStatusTextSet("", 1);
    const bool ofScene = event->action == DRAG_DROP;
    // The real parts return before the commit, which changes the instances themselves; the ghosts
    // stay until then because the commit reads their records.
    if (ofScene) {
        SelectionDecorIn();
        EdDragSourcesRestore();
    }
    // These kinds have no ghosts to commit, so the part under the pointer is looked up now.
    if (inst->kind == PART_PICTURE || inst->kind == PART_MATERIAL)
        return MaterialDrop(event, ref, target, scene, camera);
    if (!IsDraggable(inst))
        return RC_OK;
    ResultCode rc;
    if (event->action == CATALOG_DROP) {
        rc = EdDragCatalogCommit(ref);
    } else {
        const EditModeFlags mode = ModeNow();
        // Names the undo step. A drag of the object counts as a move even if Shift turned it; for
        // a handle, size mode is tested before rotate. With UNDO_NONE the commit skips the closing
        // SEEditUndo call.
        const EUndoOp op = target->handle == -1                ? UNDO_MOVE
                           : mode & EDITMODE_SIZE_HANDLES   ? UNDO_RESIZE
                           : mode & EDITMODE_ROTATE_HANDLES ? UNDO_ROTATE
                                                            : UNDO_NONE;
        rc = EdDragCommit(ref, op);
    }
    // The ghosts go also after a failed commit.
    ResultCode destroyed = EdDragListDestroy();
    // The first error wins: a clean-up result is reported just when the commit succeeded.
    if (rc == RC_OK)
        rc = destroyed;
    // The commit can change sizes and positions, so the selection boxes are made again. The
    // rebuild runs even after an error, but its result then stays unreported.
    if (ofScene)
        if (ResultCode rebuilt = EdSelListBoxesRebuild(); rc == RC_OK)
            rc = rebuilt;
    gDrag = DragState{};
    ESFileDirtySet(event->view, -1);
    Repaint(*ref);
    return rc;
}
