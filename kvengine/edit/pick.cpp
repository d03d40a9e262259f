// What the mouse picks in a view: the part or handle under it, its name for the hover tip,
// and the click that selects, deselects or clears.
#include "../core/dispatch.h"
#include "../core/scenebuild.h"
#include "../core/stringids.h"
#include "textcopy.h"

namespace {

// Turns a mouse position into a renderer pick, and the clump that was hit into an instance of the
// scene. EdPickObject does this for hovering and tells a selection handle from a part; ESPickScene
// and EdPickNameGet both build on it. EdViewPickSelect makes its own pick with the handles out of
// the way as well, then changes the selection. Both routes go through PickPastBoxes, which changes
// the scene for the length of the pick and restores it before returning.
enum { PICK_NOTHING = -1, PICK_PART = 2, PICK_HANDLE = 5 };
enum { HIT_NONE = 0, HIT_CLUMP = 1 };
constexpr uint32_t kCtrlHeld = 0x8;     // mouse key flags
constexpr size_t kTipSize = 260;        // the hover tip's buffer: 259 characters and a zero

// The light or 3D part of the scene whose clump (a part's clump, a light's marker) is root.
RPartInst* InstOfClump(RPartInst* scene, RClump* root)
{
    LHTable* table = scene ? scene->contents : nullptr;
    if (!table || !root)
        return nullptr;
    // Goes over the raw slots, so empty ones turn up as null and are skipped. Only the scene's
    // direct contents are searched.
    for (int32_t slot = 0; slot < table->slotCount; ++slot) {
        RPartInst* inst = EPartInstAt(table, slot);
        if (!inst || !inst->render)
            continue;
        // The kind is tested before the cast because render points to a different structure for
        // parts and for lights.
        if (inst->kind == PART_3D && static_cast<RPart3dRender*>(inst->render)->clump == root)
            return inst;
        if (inst->kind == PART_LIGHT && static_cast<RLightRender*>(inst->render)->marker == root)
            return inst;
    }
    return nullptr;
}

// Picks past the selection and alignment boxes (and the handles too when asked), which go
// back whatever the pick gave. Null when the renderer failed.
RScene* PickPastBoxes(RScene* scene, RCam* camera, int32_t x, int32_t y, bool handlesOut, EPickResult* hit)
{
    // Solid outlines would otherwise take the hit meant for the part inside them. What is taken
    // out last goes back first.
    EdSelListBoxesRemove();
    EdPartListBoxesRemove();
    if (handlesOut)
        EdSelListHandlesRemove();
    RScene* picked = EPickAtPoint(scene, x, y, camera, hit);
    if (handlesOut)
        EdSelListHandlesAdd();
    EdPartListBoxesAdd();
    EdSelListBoxesAdd();
    return picked;
}

RClump* RootOf(const EPickResult& hit)
{
    // The hit may be a clump deep in a hierarchy, while InstOfClump and EdSelHandleFind are given
    // the root, so the pick climbs to it first. Any other kind of hit gives null.
    return hit.kind == HIT_CLUMP && hit.object ? RenderClumpRootGet(static_cast<RClump*>(hit.object)) : nullptr;
}

} // namespace

// Success doesn't mean that something was hit: a miss, or a pick the renderer couldn't make,
// returns RC_OK with a null instance and handle -1. Callers must test the instance.
extern "C" ResultCode EdPickObject(ESEvent* event, EViewRef* ref, RPartInst** inst, int32_t* handle)
{
    if (!ref || !event || !inst || !handle)
        return RC_FAIL;
    *inst = nullptr;
    *handle = -1;
    RScene* scene = EViewRefScene(*ref);
    RCam* camera = EViewRefCamera(*ref);
    if (!scene || !camera)
        return RC_FAIL;
    EPickResult hit{};
    if (!PickPastBoxes(scene, camera, event->x, event->y, false, &hit))
        return RC_OK;
    RClump* root = RootOf(hit);
    if (!root)
        return RC_OK;
    RPartInst* owner = nullptr;
    int32_t id = -1;
    // Handles are looked up before parts; a handle gives the part it belongs to and its own
    // number.
    EdSelHandleFind(root, &owner, &id);
    if (owner) {
        *inst = owner;
        *handle = id;
        return RC_OK;
    }
    if (RPartInst* found = InstOfClump(ref->scene, root))
        *inst = found;
    return RC_OK;
}

extern "C" ResultCode ESPickScene(ESEvent* event, ESPickInfo* pick)
{
    Engine* engine = EngineGet();
    if (!engine || !event || !pick || event->view == -1)
        return RC_FAIL;
    EViewMap* entry = ESViewMapPtr(engine, event->view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref{};
    if (ResultCode rc = EViewMapResolve(entry, &ref); rc != RC_OK)
        return rc;
    pick->openFile = entry->openFileIndex;
    RPartInst* inst = nullptr;
    int32_t handle = -1;
    if (ResultCode rc = EdPickObject(event, &ref, &inst, &handle); rc != RC_OK)
        return rc;
    pick->object = inst;
    pick->handle = inst ? handle : -1;
    // A part hit on its body has handle -1 and gives PICK_PART; handle 0 or above gives
    // PICK_HANDLE; no instance gives PICK_NOTHING.
    pick->kind = !inst ? PICK_NOTHING : handle >= 0 ? PICK_HANDLE : PICK_PART;
    return RC_OK;
}

// Here pick->object is the caller's text buffer of kTipSize bytes, which this function fills, not
// an instance as ESPickScene leaves in it.
extern "C" ResultCode EdPickNameGet(ESEvent* event, EViewRef* ref, ESPickInfo* pick)
{
    if (!pick || !pick->object)
        return RC_FAIL;
    RPartInst* inst = nullptr;
    int32_t handle = -1;
    if (ResultCode rc = EdPickObject(event, ref, &inst, &handle); rc != RC_OK)
        return rc;
    if (!inst)
        return RC_FAIL;
    char fallback[kTipSize];
    if (LoadStringA(EngineModule(), IDS_HOVER_NO_SUMMARY, fallback, sizeof fallback) <= 0)
        return RC_STRING;
    UStr text = UStrNew('*');
    // On failure the string passed in is still ours to delete, so the result is held apart until
    // it is known to be good.
    UStr built = text ? UStrBuildCat(text, '1', fallback) : nullptr;
    if (!built) {
        UStrDel(text);
        return RC_STRING;
    }
    text = built;
    ResultCode rc = ENameFromSummaryBasic(ref->file, inst, &text);
    if (rc == RC_OK) {
        // The name may be wide text: the tip takes it as 8-bit text.
        UStr plain = UStrNew('1');
        // The first character of a UStr is its type mark and the text starts after it, hence
        // text[0] and text + 1.
        UStr converted = plain ? UStrBuildCpy(plain, text[0], text + 1) : nullptr;
        if (converted)
            TextCopyPart(static_cast<char*>(pick->object), kTipSize, converted + 1, kTipSize - 1);
        else
            rc = RC_STRING;
        // A successful conversion takes the place of plain, so just one of the two is deleted.
        UStrDel(converted ? converted : plain);
    }
    UStrDel(text);
    return rc;
}

extern "C" ResultCode EdViewPickSelect(ESEvent* event, EViewRef* ref, EdDragTarget* target)
{
    if (!event || !ref || !target)
        return RC_FAIL;
    // The first click into another view only makes it the current one.
    if (EdCurrentViewGet() != ref->view)
        return EdCurrentViewSet(event->view);
    RScene* scene = EViewRefScene(*ref);
    RCam* camera = EViewRefCamera(*ref);
    if (!scene || !camera)
        return RC_FAIL;
    EPickResult hit{};
    // With the handles out too, a click on a handle reaches the part behind it.
    if (!PickPastBoxes(scene, camera, event->x, event->y, true, &hit))
        return RC_OK;
    // Flags are bits: 0x9 has the Ctrl bit set among others and counts as held, 0x1 does not.
    const bool ctrl = (event->flags & kCtrlHeld) != 0;
    const bool anySelected = ESelectionAny();
    RPartInst* inst = hit.kind == HIT_CLUMP ? InstOfClump(ref->scene, RootOf(hit)) : nullptr;
    // A hit on something other than a clump leaves the selection alone, whereas a hit on nothing
    // goes on and may clear it.
    if (hit.kind != HIT_NONE && hit.kind != HIT_CLUMP)
        return RC_OK;
    // Takes clicks on no part, and plain clicks on an unselected part while others are selected.
    // The second kind only clears the selection: the part is noted in target but not selected by
    // this click.
    if (!inst || (!EdSelListItem(inst) && anySelected && !ctrl)) {
        if (inst) {
            target->file = ref->file;
            target->inst = inst;
        }
        // Only a click on no part can leave here, since a part gets into this branch only with a
        // selection and without Ctrl.
        if (!anySelected || ctrl)
            return RC_OK;
        if (ResultCode rc = EdSelListClear(ref); rc != RC_OK)
            return rc;
        ESViewRenderAllOpenViews(0);
        // Nothing failed; the code lets the caller tell a cleared selection from a part picked.
        return RC_CANCELLED;
    }
    target->file = ref->file;
    target->inst = inst;
    ResultCode rc = RC_OK;
    // An unselected part gets here with Ctrl held or with nothing selected, and is added. A
    // selected one is removed with Ctrl and otherwise stays selected.
    if (!EdSelListItem(inst))
        rc = EdSelListAdd(inst, ref->scene, ref->view, ref->file);
    else if (ctrl)
        rc = EdSelListRemove(inst);
    ESViewRenderAllOpenViews(0);
    return rc;
}
