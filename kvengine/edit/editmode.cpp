// The engine's one word of edit modes: which handles the selection shows, how drags align,
// whether clicks go to a part, and the lock state of the selection. A scene keeps its
// alignment mode in its record, so that it comes back when one of its views is activated.
#include "../core/scenebuild.h"
#include "uishell.h"

namespace {

EditModeFlags gEditMode = EDITMODE_INITIAL;
RPartInst* gCurrentView = nullptr;
// The scene whose alignment mode was last taken over.
RPartInst* gLastScene = nullptr;

constexpr EditModeFlags kAlignFlags = EDITMODE_ALIGN_GRID | EDITMODE_ALIGN_PART | EDITMODE_SMART_ALIGN;

// The scene record's alignment bits and the mode flag each stands for.
struct AlignBit {
    EditModeFlags flag;
    uint32_t      sceneBit;
};
constexpr AlignBit kAlignBits[] = {
    {EDITMODE_ALIGN_PART, 0x1}, {EDITMODE_SMART_ALIGN, 0x2}, {EDITMODE_ALIGN_GRID, 0x4}};

// The toolbar buttons of the modes (SToolbarButtonBit).
enum : uint32_t {
    kButtonHandles = 0x200,
    kButtonAlignGrid = 0x800,
    kButtonAlignPart = 0x1000,
    kButtonSmart = 0x2000,
    kButtonLock = 0x8000,
    kButtonGoTo = 0x200000
};

bool SelectionShown()
{
    LList* selection = EdSelListGet();
    return selection && LListHead(selection);
}

// Switching one kind of handles (flag) on or off while the other kind (other) may be shown.
void HandlesSwitch(EditModeFlags flag, EditModeFlags other, int32_t on)
{
    if (on) {
        if (gEditMode & other) {
            EdSelListHandlesRemove();
            gEditMode &= ~other;
        } else if (!(gEditMode & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES))) {
            EdSelListBoxesAdd();
        }
    } else if (!(gEditMode & other)) {
        EdSelListBoxesRemove();
        EdSelListHandlesRemove();
    }
    (void)flag;
}

// The scene's alignment bits follow the mode word; 1 in *changed when they changed.
void SceneAlignFollow(EPropScene* record, EditModeFlags flags, int32_t on, bool* changed)
{
    uint32_t bits = record->align.modeBits;
    uint32_t before = bits;
    for (const AlignBit& a : kAlignBits) {
        if (!(flags & a.flag))
            continue;
        if (!on && (bits & a.sceneBit))
            bits &= ~0x7u;
    }
    if (on)
        for (const AlignBit& a : kAlignBits)
            if ((gEditMode & a.flag) && (flags & kAlignFlags) && !(bits & a.sceneBit))
                bits = (bits & ~0x7u) | a.sceneBit;
    record->align.modeBits = bits;
    *changed = bits != before;
}

} // namespace

extern "C" ResultCode EdModeGet(EditModeFlags* flags)
{
    if (!flags)
        return RC_FAIL;
    *flags = gEditMode;
    return RC_OK;
}

extern "C" ResultCode EdModeToolbarSet(EditModeFlags word)
{
    uint32_t checked = 0, unchecked = 0, mixed = 0;
    if (word & EDITMODE_LOCK_MIXED) {
        unchecked |= kButtonLock;
        mixed |= kButtonLock;
    } else if (word & EDITMODE_ALL_LOCKED) {
        checked |= kButtonLock;
    } else {
        unchecked |= kButtonLock;
    }
    const struct {
        EditModeFlags flag;
        uint32_t      button;
    } toggles[] = {{EDITMODE_GOTO, kButtonGoTo},
                   {EDITMODE_ALIGN_PART, kButtonAlignPart},
                   {EDITMODE_ALIGN_GRID, kButtonAlignGrid},
                   {EDITMODE_SMART_ALIGN, kButtonSmart},
                   {EDITMODE_ROTATE_HANDLES, kButtonHandles}};
    for (const auto& t : toggles)
        (word & t.flag ? checked : unchecked) |= t.button;
    ResultCode rc = SEToolbarStateSet(checked, 1);
    if (rc == RC_OK)
        rc = SEToolbarStateSet(unchecked, 2);
    if (rc == RC_OK)
        rc = SEToolbarStateSet(mixed, 3);
    return rc;
}

extern "C" ResultCode EdModeChange(EditModeFlags flags, int32_t on, EViewRef* ref)
{
    if (!flags)
        return RC_FAIL;
    if (flags & EDITMODE_ROTATE_HANDLES)
        HandlesSwitch(EDITMODE_ROTATE_HANDLES, EDITMODE_SIZE_HANDLES, on);
    if (flags & EDITMODE_SIZE_HANDLES)
        HandlesSwitch(EDITMODE_SIZE_HANDLES, EDITMODE_ROTATE_HANDLES, on);

    if (!on) {
        gEditMode &= ~flags;
    } else {
        gEditMode |= flags;
        // The alignment modes exclude one another.
        if (flags & EDITMODE_ALIGN_PART)
            gEditMode &= ~(EDITMODE_SMART_ALIGN | EDITMODE_ALIGN_GRID);
        if (flags & EDITMODE_ALIGN_GRID)
            gEditMode &= ~(EDITMODE_ALIGN_PART | EDITMODE_SMART_ALIGN);
        if (flags & EDITMODE_SMART_ALIGN)
            gEditMode &= ~(EDITMODE_ALIGN_GRID | EDITMODE_ALIGN_PART);
    }

    ResultCode rc = RC_OK;
    if (ref && (flags & kAlignFlags)) {
        EPropScene* record = static_cast<EPropScene*>(EInstProps(ref->scene));
        bool changed = false;
        if (record)
            SceneAlignFollow(record, flags, on, &changed);
        if (changed) {
            rc = EdScenePropsStore(ref, 0x40);
            if (rc == RC_OK)
                rc = EToolbarStateSet(ref);
            if (rc != RC_OK)
                return rc;
        }
    }

    if ((flags & (EDITMODE_ROTATE_HANDLES | EDITMODE_SIZE_HANDLES)) && SelectionShown()) {
        if (on)
            EdSelListHandlesAdd();
        ESViewRenderAllOpenViews(0);
    }

    if (flags & EDITMODE_ALIGN_PART) {
        rc = on ? EdPartListBuild(ref) : EdPartListDestroy();
        if (rc != RC_OK)
            return rc;
        ESViewRenderAllOpenViews(0);
    }
    return EdModeToolbarSet(gEditMode);
}

extern "C" ResultCode ESModeSet(EditModeFlags flags, int32_t on, int32_t view)
{
    if (!flags || view == -1)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewWindowedGet(view, &ref, nullptr);
    return rc != RC_OK ? rc : EdModeChange(flags, on, &ref);
}

extern "C" ResultCode ESSceneModeSet(int32_t view)
{
    if (view == -1)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewWindowedGet(view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    if (ref.scene == gLastScene)
        return RC_OK;
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(ref.scene));
    uint32_t bits = record ? record->align.modeBits : 0;
    EditModeFlags flag = bits & 0x4 ? EDITMODE_ALIGN_GRID
                       : bits & 0x1 ? EDITMODE_ALIGN_PART
                       : bits & 0x2 ? EDITMODE_SMART_ALIGN
                                    : 0;
    // A scene without a mode of its own keeps the modes of the one before, and is looked at
    // again at its next activation.
    if (!flag)
        return RC_FAIL;
    rc = EdModeChange(flag, 1, &ref);
    gLastScene = ref.scene;
    return rc;
}

extern "C" ResultCode EdCurrentViewSet(int32_t view)
{
    EViewMap* entry = ESViewMapPtr(EngineGet(), view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewMapResolve(entry, &ref);
    if (rc != RC_OK)
        return rc;
    gCurrentView = ref.view;
    return RC_OK;
}

extern "C" RPartInst* EdCurrentViewGet(void)
{
    return gCurrentView;
}

extern "C" void EdModeSceneForget(RPartInst* scene, RPartInst* view)
{
    // A freed scene's address may come back with a reopened file, which must then still get
    // its alignment mode.
    if (scene && scene == gLastScene)
        gLastScene = nullptr;
    if (view && view == gCurrentView)
        gCurrentView = nullptr;
}

extern "C" void EdModeViewsForget(void)
{
    gLastScene = nullptr;
    gCurrentView = nullptr;
}
