// Mouse and key actions of a view: selection, dragging and key moves go to scene editing,
// scrolling and walking to the views; hovering keeps the cursor and the status bar's
// position text current here.
#include "dispatch.h"
#include "scenebuild.h"
#include "uishell.h"

namespace {

// ESMouseAction
enum {
    // The switch in MouseAction compares these values whole, never as bits: 0x4001 is a horizontal
    // scroll although it contains the 0x4000 of CATALOG_LEAVE, and 48 is hovering, not 16 and 32
    // together.
    MOUSE_UP = 16,
    MOUSE_DOUBLE = 32,
    MOUSE_HOVER = 48,
    MOUSE_HOVER_TEXT = 64,
    MOUSE_WALK = 80,
    MOUSE_DRAG_BEGIN = 256,
    MOUSE_DRAG_MOVE = 512,
    MOUSE_DROP = 768,
    MOUSE_DRAG_CANCEL = 1024,
    CATALOG_ENTER = 0x1000,
    CATALOG_MOVE = 0x2000,
    CATALOG_DROP = 0x3000,
    CATALOG_LEAVE = 0x4000,
    SCROLL_HORIZONTAL = 0x4001,
    SCROLL_VERTICAL = 0x4002,
    SCROLL_AUTO = 0x4003,
    DISTANCE_SLIDER = 0x4004
};

// ESKeyAction
enum {
    KEY_WALK = 17,
    KEY_PAN = 18,
    KEY_TURN = 19,
    KEY_SEL_MOVE = 20,
    KEY_SEL_ROTATE = 21,
    KEY_ROTATE_90 = 22,
    KEY_NEXT_FACE = 23
};

enum { BUTTON_LEFT = 1, BUTTON_RIGHT = 2 };
enum { PICK_PART = 2, PICK_HANDLE = 5 };
constexpr uint32_t kShiftHeld = 0x4;    // mouse key flags

// Any other pick, or none, gives a zeroed target: null file, null instance and handle 0. So handle
// alone does not tell a pick of handle 0 from no pick at all; inst has to be looked at too.
EdDragTarget TargetOf(Engine* engine, const ESPickInfo* pick)
{
    EdDragTarget t{};
    if (!pick || (pick->kind != PICK_PART && pick->kind != PICK_HANDLE))
        return t;
    t.file = static_cast<RFile*>(LHTableItemGet(engine->openFiles, pick->openFile));
    t.inst = static_cast<RPartInst*>(pick->object);
    // -1 stands for the part itself, whatever pick->handle holds: a pick of kind 2 gives -1, while
    // one of kind 5 with handle 3 gives 3.
    t.handle = pick->kind == PICK_PART ? -1 : pick->handle;
    return t;
}

// A click picks, or in Go To mode frames, the part under the mouse.
ResultCode LeftClick(ESEvent* event, EViewRef& ref, EdDragTarget& target)
{
    EditModeFlags mode = 0;
    ResultCode rc = EdModeGet(&mode);
    if (rc != RC_OK)
        return rc;
    // Go To mode takes precedence over selecting. When neither branch applies, rc is still RC_OK
    // from EdModeGet, and the click only syncs the lock state.
    if (mode & EDITMODE_GOTO)
        rc = EdGoToPicked(event, &ref, &target);
    else if (ESelectionAny())
        rc = EdViewPickSelect(event, &ref, &target);
    // A cancelled pick counts as finished: the lock sync still runs, and its result replaces
    // RC_CANCELLED.
    if (rc != RC_OK && rc != RC_CANCELLED)
        return rc;
    return EdModeLockSync();
}

// The Part popup over a selected object, which becomes the newest selected; else the View popup.
ResultCode RightClick(ESEvent* event, EViewRef& ref)
{
    RPartInst* inst = nullptr;
    int32_t handle = -1;
    ResultCode rc = EdPickObject(event, &ref, &inst, &handle);
    if (rc != RC_OK)
        return rc;
    int32_t popup = SVIEWPOPUP_VIEW;
    // An object that was picked but is not in the selection list gets the View popup, and the
    // selection stays as it is.
    if (inst && EdSelListItem(inst)) {
        if ((rc = EdSelListAdd(inst, ref.scene, ref.view, ref.file)) != RC_OK)
            return rc;
        popup = SVIEWPOPUP_PART;
    }
    return SEViewPopupDisplay(ref.window, event->x, event->y, popup);
}

// Starts from an empty selection, so what the pick selects does not add to earlier entries. Unlike
// a single click it does not look at the edit mode. If clearing fails, the pick is skipped and
// that code is returned.
ResultCode DoubleClick(ESEvent* event, EViewRef& ref, EdDragTarget& target)
{
    ResultCode rc = EdSelListClear(&ref);
    if (rc == RC_OK)
        rc = EdViewPickSelect(event, &ref, &target);
    if (rc != RC_OK && rc != RC_CANCELLED)
        return rc;
    return EdModeLockSync();
}

// The tests run from the widest rule to the narrowest: Go To mode wins over everything, then
// without handle modes the arrow is shown, and only then does it matter what lies under the mouse.
// A handle of -1 means that no handle was hit.
int32_t HoverCursor(EditModeFlags mode, RClump* root, int32_t handle, uint32_t keys)
{
    if (mode & EDITMODE_GOTO)
        return ECURSOR_GOTO;
    if (!(mode & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES)) || !ESelectionAny())
        return ECURSOR_ARROW;
    if (handle == -1) {
        if (!EdSelListItemByClump(root))
            return ECURSOR_ARROW;
        // Holding Shift over a selected part shows the turning cursor: keys 0x4 gives
        // ECURSOR_TURN, keys 0 gives ECURSOR_OVER_PART.
        return keys & kShiftHeld ? ECURSOR_TURN : ECURSOR_OVER_PART;
    }
    // With both handle modes set, sizing wins.
    return mode & EDITMODE_SIZE_HANDLES ? ECURSOR_SIZE : ECURSOR_TURN;
}

// The world point under the mouse on the picked polygon's plane.
ResultCode HoverPoint(const EPickResult& pick, RClump* root, RCam* camera, const ESEvent* event, float world[3])
{
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    // The pick gives its point and normal in the object's own space, so both are taken through the
    // root clump's world matrix before they meet the mouse ray.
    RVec point{pick.point[0], pick.point[1], pick.point[2]};
    RVec normal{pick.normal[0], pick.normal[1], pick.normal[2]};
    RenderClumpWorldMatrixGet(root, m);
    RenderPointTransform(&point, m);
    // The normal is a direction, so it goes through the vector transform and not the point one. A
    // scaled matrix can change its length, hence the normalizing.
    RenderVectorTransform(&normal, m);
    RenderVectorNormalize(&normal);
    RenderMatrixDestroy(m);
    const float p[3] = {point.x, point.y, point.z};
    const float n[3] = {normal.x, normal.y, normal.z};
    return EdDragPlanePoint(p, n, camera, event->x, event->y, world);
}

// While no button is down: the cursor shape over what lies under the mouse, and its position
// in the status bar.
ResultCode Hover(ESEvent* event, EViewRef& ref)
{
    char text[128] = "";
    RScene* scene = EViewRefScene(ref);
    RCam* camera = EViewRefCamera(ref);
    if (!scene || !camera)
        return RC_FAIL;
    EditModeFlags mode = 0;
    ResultCode rc = EdModeGet(&mode);
    if (rc != RC_OK)
        return rc;
    // Boxes around the selection and the Align to Part targets must not be picked.
    const bool handles = (mode & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES)) != 0;
    if (handles) {
        EdSelListBoxesRemove();
        EdPartListBoxesRemove();
    }
    EPickResult pick{};
    RScene* ran = EPickAtPoint(scene, event->x, event->y, camera, &pick);
    // The boxes go back before any of the returns below, and on the same flag that took them away,
    // so no outcome of the pick leaves them missing.
    if (handles) {
        EdSelListBoxesAdd();
        EdPartListBoxesAdd();
    }
    // A pick that did not run is no error; cursor and status text keep their last state.
    if (!ran)
        return RC_OK;
    // Nothing under the mouse: the old position text would be stale, so it is cleared.
    if (pick.kind == 0) {
        SEStatusTextSet("", 1);
        return SECursorSet(ECURSOR_ARROW);
    }
    if (pick.kind != 1)
        return RC_OK;

    // The picked clump may be a child of a larger object; the handle lookup, the cursor choice and
    // the world matrix all work on the root.
    RClump* root = RenderClumpRootGet(static_cast<RClump*>(pick.object));
    RPartInst* owner = nullptr;
    int32_t handle = -1;
    if ((rc = EdSelHandleFind(root, &owner, &handle)) != RC_OK)
        return rc;
    // The cursor is set before the position is worked out, so a failure further down leaves the
    // new cursor with the old text.
    if ((rc = SECursorSet(HoverCursor(mode, root, handle, event->flags))) != RC_OK)
        return rc;
    float world[3] = {};
    if ((rc = HoverPoint(pick, root, camera, event, world)) != RC_OK)
        return rc;
    if ((rc = EdPositionTextFormat(&ref, world[0], world[1], world[2], text, sizeof text)) != RC_OK)
        return rc;
    SEStatusTextSet(text, 1);
    return RC_OK;
}

ResultCode MouseAction(Engine* engine, ESEvent* event, ESPickInfo* pick, EViewRef& ref)
{
    EdDragTarget target = TargetOf(engine, pick);
    ResultCode rc;
    switch (event->action) {
    case MOUSE_UP:
        if (event->detail == BUTTON_LEFT)
            rc = LeftClick(event, ref, target);
        else if (event->detail == BUTTON_RIGHT)
            rc = RightClick(event, ref);
        else
            rc = RC_OK;
        // The toolbar is refreshed only after a click that succeeded; an error code is passed on
        // instead.
        return rc != RC_OK ? rc : EToolbarStateSet(&ref);
    case MOUSE_DOUBLE:
        rc = event->detail == BUTTON_LEFT ? DoubleClick(event, ref, target) : RC_OK;
        return rc != RC_OK ? rc : EToolbarStateSet(&ref);
    case MOUSE_HOVER:
        return Hover(event, ref);
    case MOUSE_HOVER_TEXT:
        // Every failure, a cancellation included, is reported as RC_FAIL.
        return EdPickNameGet(event, &ref, pick) != RC_OK ? RC_FAIL : RC_OK;
    case MOUSE_WALK:
        return EWalkStep(event, &ref, pick);
    case MOUSE_DRAG_BEGIN:
    case CATALOG_ENTER:
        // Dragging out of the catalog shares the begin, move, drop and cancel steps with dragging
        // inside a view.
        rc = EdViewDragBegin(event, &ref, &target);
        return rc != RC_OK ? rc : EdModeLockSync();
    case MOUSE_DRAG_MOVE:
    case CATALOG_MOVE:
        return EdViewDragMove(event, &ref, &target);
    case MOUSE_DROP:
    case CATALOG_DROP:
        // The scroll bars and the distance slider are reset only once the drag has ended. The
        // chain stops at the first failure, and the toolbar is then left alone.
        if ((rc = EdViewDragEnd(event, &ref, &target)) != RC_OK ||
            (rc = SViewScrollBarReset(ref.window)) != RC_OK || (rc = SViewDistAdjustReset(ref.window)) != RC_OK)
            return rc;
        return EToolbarStateSet(&ref);
    case MOUSE_DRAG_CANCEL:
    case CATALOG_LEAVE:
        return EdViewDragCancel(event, &ref, &target);
    case SCROLL_HORIZONTAL:
    case SCROLL_VERTICAL:
        return EViewScrollEvent(event, &ref, pick);
    case SCROLL_AUTO:
        return EViewAutoScroll(event, &ref, pick);
    case DISTANCE_SLIDER:
        return EViewDistAdjust(event, &ref, pick);
    default:
        return RC_OK;
    }
}

// Turns the ghosts of a running drag by 90 degrees, else the selection.
ResultCode Rotate90(EViewRef& ref)
{
    RScene* scene = EViewRefScene(ref);
    RCam* camera = EViewRefCamera(ref);
    if (!scene || !camera)
        return RC_FAIL;
    const LList* drag = EdDragListGet();
    ResultCode rc = RC_OK;
    // A running drag takes precedence, so the selection is not turned along with the ghosts. The
    // first argument is the value -1 in pointer form, not the address of a number.
    if (drag && drag->count > 0)
        rc = EdDragRotate(reinterpret_cast<const int32_t*>(intptr_t{-1}), 90.0f);
    else if (ESelectionAny())
        rc = EdSelRotate(90.0f);
    // The repaint is also requested when there was nothing to turn.
    return rc != RC_OK ? rc : EdViewInvalidate(scene, camera, ref.viewport);
}

ResultCode KeyAction(ESEvent* event, EViewRef& ref)
{
    switch (event->action) {
    case KEY_WALK: return EdKeyCameraWalk(event, &ref);
    case KEY_PAN: return EdKeyCameraPan(event, &ref);
    case KEY_TURN: return EdKeyCameraTurn(event, &ref);
    case KEY_SEL_MOVE: return EdKeySelMove(event, &ref);
    case KEY_SEL_ROTATE: return EdKeySelRotate(event, &ref);
    case KEY_ROTATE_90: return Rotate90(ref);
    case KEY_NEXT_FACE: return EdDragFaceCycle();
    default: return RC_OK;      // a typed character included
    }
}

} // namespace

// The view reference is filled by EDispatchBegin and lives only for this call; if that fails, no
// action runs. The pick may be null for the click and drag actions, which then get an empty
// target.
extern "C" ResultCode EMouseDispatch(Engine* engine, ESEvent* event, ESPickInfo* pick)
{
    EViewRef ref{};
    ResultCode rc = EDispatchBegin(engine, event, &ref);
    return rc != RC_OK ? rc : MouseAction(engine, event, pick, ref);
}

// Here the toolbar is refreshed after every action that succeeds, even an ignored key, whereas for
// the mouse each case decides for itself.
extern "C" ResultCode EKeyDispatch(Engine* engine, ESEvent* event)
{
    EViewRef ref{};
    ResultCode rc = EDispatchBegin(engine, event, &ref);
    if (rc == RC_OK)
        rc = KeyAction(event, ref);
    return rc != RC_OK ? rc : EToolbarStateSet(&ref);
}
