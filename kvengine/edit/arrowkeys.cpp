// The arrow keys in a view: without a selection they walk, pan or turn the view's camera; with
// one they move it in the picture plane or turn it about the vertical, each key press one undo
// step that its automatic repeats add to.
#include "../core/dispatch.h"
#include "../core/scenebuild.h"
#include "uishell.h"

namespace {

enum { KEY_LEFT = 0x25, KEY_UP = 0x26, KEY_RIGHT = 0x27, KEY_DOWN = 0x28 };
constexpr uint32_t kKeyRepeat = 0x4000;     // the key was already down
constexpr float kStep = 0.05f;              // of the view window
constexpr float kCameraTurn = 3.0f;         // degrees
constexpr float kSelectionTurn = 5.0f;
constexpr int32_t kParallel = 2;

bool IsArrow(uint32_t key)
{
    return key >= KEY_LEFT && key <= KEY_DOWN;
}

// The camera of a key event's view; null when the event cannot act on one.
RCam* KeyCamera(const ESEvent* event, const EViewRef* ref)
{
    if (!event || !ref || !ref->viewport || !IsArrow(event->vkey))
        return nullptr;
    return EViewRefCamera(*ref);
}

// The backdrop follows the camera and the viewport repaints; the backdrop's code.
ResultCode CameraMoved(RCam* camera, const EViewRef* ref)
{
    const ResultCode rc = ETrackBackdrop(camera);
    EdViewInvalidate(EViewRefScene(*ref), camera, ref->viewport);
    return rc;
}

void FileModifiedSet(RFile* file)
{
    if (file && file->modified == FILEMARK_CLEAN)
        file->modified = FILEMARK_MODIFIED;
}

EdSelListEntry* EntryOf(LListItem* item)
{
    return item ? static_cast<EdSelListEntry*>(item->data) : nullptr;
}

// The step of a key press goes onto the scene's list; a repeat's is dropped, so the first
// press's step restores the positions from before the whole hold.
ResultCode StepFinish(EUndoListItem* step, RPartInst* scene, uint32_t flags)
{
    if ((flags & kKeyRepeat) || !scene)
        return EUndoListItemDel(step);
    return EUndoListItemAdd(scene->undo, step);
}

// One item moved by v: its render objects, its live record, then stored and rebuilt. 2 when
// a position lock passes it over.
ResultCode ItemTranslate(EdSelListEntry* e, EUndoListItem* step, const EViewRef* ref, const RMtx* m, const float* v)
{
    RPartInst* inst = e->inst;
    void* record = EInstProps(inst);
    if (!record)
        return RC_FAIL;
    uint32_t mask = 0;
    if (inst->kind == PART_3D) {
        if (static_cast<EPropPart*>(record)->lock & LOCK_POSITION)
            return RC_CANCELLED;
        for (int i = 0; i < 3; ++i)
            if (v[i] != 0.0f)
                mask |= 0x2u << i;
    } else if (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f) {
        mask = 0x8;
    }
    ResultCode rc = EUndoRecord(step, ref->view, inst, record, UNDO_MOVE);
    if (rc != RC_OK)
        return rc;
    if ((rc = EdSelItemTransform(e, m)) != RC_OK)
        return rc;
    float* position = inst->kind == PART_3D ? static_cast<EPropPart*>(record)->position
                                            : static_cast<EPropLight*>(record)->position;
    for (int i = 0; i < 3; ++i)
        if (v[i] != 0.0f)
            position[i] += v[i];
    return EdInstPropsApply(inst, e->file, e->scene, record, mask, 1);
}

// One item turned by m about the common centre; 2 when an orientation lock passes it over.
ResultCode ItemTurn(EdSelListEntry* e, EUndoListItem* step, const EViewRef* ref, const RMtx* m, float angle)
{
    RPartInst* inst = e->inst;
    void* record = EInstProps(inst);
    if (!record)
        return RC_FAIL;
    if (inst->kind == PART_3D && (static_cast<EPropPart*>(record)->lock & LOCK_ORIENTATION))
        return RC_CANCELLED;
    const uint32_t mask = angle == 0.0f ? 0 : inst->kind == PART_3D ? 0x7E : 0x18;
    ResultCode rc = EUndoRecord(step, ref->view, inst, record, UNDO_MOVE);
    if (rc == RC_OK)
        rc = EdSelItemTransform(e, m);
    if (rc == RC_OK)
        rc = EdSelItemTurnRecord(e, record);
    return rc != RC_OK ? rc : EdInstPropsApply(inst, e->file, e->scene, record, mask, 1);
}

enum class KeyEdit { Translate, Turn };

// The walk of translating and turning: every selected item, tail first, into one step.
ResultCode SelectionKeyEdit(EViewRef* ref, KeyEdit kind, const RMtx* m, const float* v, float angle, uint32_t flags)
{
    LList* list = EdSelListGet();
    if (!list)
        return RC_OK;
    EUndoListItem* step = nullptr;
    ResultCode rc = EUndoListItemNew(&step);
    if (rc != RC_OK)
        return rc;
    const EdSelListEntry* tail = EntryOf(LListTail(list));
    if (!tail) {
        EUndoListItemDel(step);
        return RC_FAIL;
    }
    RPartInst* scene = tail->scene;
    int32_t handled = 0;
    for (LListItem* i = LListTail(list); i && rc == RC_OK; i = LListItemPrev(i)) {
        EdSelListEntry* e = EntryOf(i);
        if (!e || !e->inst)
            continue;
        rc = kind == KeyEdit::Translate ? ItemTranslate(e, step, ref, m, v) : ItemTurn(e, step, ref, m, angle);
        if (rc == RC_CANCELLED)
            rc = RC_OK;
        else if (rc == RC_OK)
            ++handled;
    }
    FileModifiedSet(ref->file);
    // What was stored before a failure stays undoable.
    const ResultCode finished = StepFinish(step, scene, flags);
    if (rc != RC_OK)
        return rc;
    if (finished != RC_OK)
        return finished;
    if (handled > 0)
        SEEditUndo(UNDO_MOVE);
    return RC_OK;
}

} // namespace

extern "C" ResultCode EdKeyCameraPan(ESEvent* event, EViewRef* ref)
{
    RCam* camera = KeyCamera(event, ref);
    float w = 0.0f, h = 0.0f;
    if (!camera || !RenderCameraViewWindowGet(camera, &w, &h))
        return RC_OK;
    const float right = event->vkey == KEY_LEFT ? -kStep * w : event->vkey == KEY_RIGHT ? kStep * w : 0.0f;
    const float up = event->vkey == KEY_UP ? kStep * h : event->vkey == KEY_DOWN ? -kStep * h : 0.0f;
    if (!RenderCameraMove(camera, right, up, 0.0f))
        return RC_OK;
    return CameraMoved(camera, ref);
}

extern "C" ResultCode EdKeyCameraWalk(ESEvent* event, EViewRef* ref)
{
    RCam* camera = KeyCamera(event, ref);
    if (!camera)
        return RC_OK;
    if (RenderCameraProjectionGet(camera) != kParallel) {
        float w = 0.0f, h = 0.0f;
        if (!RenderCameraViewWindowGet(camera, &w, &h))
            return RC_OK;
        const float right = event->vkey == KEY_LEFT ? -kStep * w : event->vkey == KEY_RIGHT ? kStep * w : 0.0f;
        const float forward = event->vkey == KEY_UP ? kStep * h : event->vkey == KEY_DOWN ? -kStep * h : 0.0f;
        if (!RenderCameraMove(camera, right, 0.0f, forward))
            return RC_OK;
    }
    return CameraMoved(camera, ref);
}

extern "C" ResultCode EdKeyCameraTurn(ESEvent* event, EViewRef* ref)
{
    RCam* camera = KeyCamera(event, ref);
    if (!camera)
        return RC_OK;
    if (RenderCameraProjectionGet(camera) != kParallel) {
        // A positive turn goes left, a positive tilt looks down.
        RCam* done = nullptr;
        switch (event->vkey) {
        case KEY_LEFT: done = RenderCameraTurn(camera, kCameraTurn); break;
        case KEY_RIGHT: done = RenderCameraTurn(camera, -kCameraTurn); break;
        case KEY_UP: done = RenderCameraTilt(camera, -kCameraTurn); break;
        default: done = RenderCameraTilt(camera, kCameraTurn); break;
        }
        if (!done)
            return RC_OK;
    }
    return CameraMoved(camera, ref);
}

extern "C" ResultCode EdKeySelMove(ESEvent* event, EViewRef* ref)
{
    RCam* camera = KeyCamera(event, ref);
    float w = 0.0f, h = 0.0f;
    if (!camera || !RenderCameraViewWindowGet(camera, &w, &h))
        return RC_OK;
    // Camera-space +x points to the screen's left.
    RVec v{};
    switch (event->vkey) {
    case KEY_LEFT: v.x = kStep * w; break;
    case KEY_RIGHT: v.x = -kStep * w; break;
    case KEY_UP: v.y = kStep * h; break;
    default: v.y = -kStep * h; break;
    }
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    const bool carried = RenderCameraMatrixGet(camera, m) && RenderVectorTransform(&v, m);
    RenderMatrixDestroy(m);
    if (!carried)
        return RC_RENDER;
    const float world[3] = {v.x, v.y, v.z};
    ResultCode rc = EdKeySelTranslate(ref, world, event->keyData);
    if (rc == RC_OK)
        EdViewInvalidate(EViewRefScene(*ref), camera, ref->viewport);
    return rc;
}

extern "C" ResultCode EdKeySelRotate(ESEvent* event, EViewRef* ref)
{
    if (!KeyCamera(event, ref) || (event->vkey != KEY_LEFT && event->vkey != KEY_RIGHT))
        return RC_OK;
    const float axis[3] = {0.0f, 1.0f, 0.0f};
    const float angle = event->vkey == KEY_LEFT ? -kSelectionTurn : kSelectionTurn;
    ResultCode rc = EdKeySelTurn(ref, axis, angle, event->keyData);
    if (rc == RC_OK)
        EdViewInvalidate(EViewRefScene(*ref), EViewRefCamera(*ref), ref->viewport);
    return rc;
}

extern "C" ResultCode EdKeySelTranslate(EViewRef* ref, const float* v, uint32_t flags)
{
    if (!ref || !v)
        return RC_FAIL;
    if (!EdSelListGet())
        return RC_OK;
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    const RVec d = {v[0], v[1], v[2]};
    ResultCode rc = RenderMatrixTranslate(m, &d, RCOMBINE_REPLACE)
                        ? SelectionKeyEdit(ref, KeyEdit::Translate, m, v, 0.0f, flags) : RC_RENDER;
    RenderMatrixDestroy(m);
    return rc;
}

extern "C" ResultCode EdKeySelTurn(EViewRef* ref, const float* axis, float angle, uint32_t flags)
{
    if (!ref || !axis)
        return RC_FAIL;
    if (!EdSelListGet())
        return RC_OK;
    float centre[3];
    ResultCode rc = EdSelTurnCentre(centre);
    if (rc != RC_OK)
        return rc;
    RMtx* m = nullptr;
    if ((rc = EdSelTurnMatrix(axis, angle, centre, &m)) != RC_OK)
        return rc;
    rc = SelectionKeyEdit(ref, KeyEdit::Turn, m, nullptr, angle, flags);
    RenderMatrixDestroy(m);
    return rc;
}
