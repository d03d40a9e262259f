// Show Lights and Show Grid, which belong to a scene and are stored in its record; the toolbar
// buttons that mirror a view; and the toolbar's view combo, listing the views of a scene.
#include <stdio.h>
#include "scenebuild.h"
#include "uishell.h"

namespace {

// Three separate bit spaces: the kStore values are field masks for EdScenePropsStore, kGridShown
// is a bit of the scene record's grid flags, and kGridButton is a toolbar bit. They must not be
// mixed.
enum : uint32_t {
    kStoreGrid = 0x80,
    kStoreFlags = 0x100,
    kGridShown = 0x02,
    kGridButton = 0x4000
};

// Unchecked is 2, not 0, so a plain boolean can't be passed as the button state.
enum { kButtonChecked = 1, kButtonUnchecked = 2 };

// Stops at the first failure; steps already done are not rolled back. The caller repaints, since
// several views may show the same scene.
ResultCode SceneLightsShow(EViewRef* ref, int32_t on)
{
    ResultCode rc = ESceneLightMarkersShow(ref->scene, on);
    if (rc == RC_OK)
        rc = EdScenePropsStore(ref, kStoreFlags);
    if (rc == RC_OK)
        rc = EToolbarStateSet(ref);
    return rc;
}

void ViewportInvalidate(HWND viewport)
{
    if (viewport)
        InvalidateRect(viewport, nullptr, FALSE);
}

// Skips the leading tag character: "1Top" gives "Top". Null or another tag gives "", so the result
// can go straight to %s. It points into s and is valid only as long as s is.
const char* Text(UStr s)
{
    return s && (s[0] == '1' || s[0] == '*') ? s + 1 : "";
}

} // namespace

extern "C" ResultCode ESViewShowLights(int32_t view, int32_t on)
{
    Engine* engine = EngineGet();
    if (!engine || !engine->viewMap)
        return RC_FAIL;
    ResultCode rc;
    // A single view must have a window; the walk over all views, asked for with -1, has no such
    // condition.
    if (view != -1) {
        EViewMap* entry = ESViewMapPtr(engine, view);
        EViewRef ref{};
        if (!entry || !entry->window)
            return RC_FAIL;
        if ((rc = EViewMapResolve(entry, &ref)) != RC_OK || (rc = SceneLightsShow(&ref, on)) != RC_OK)
            return rc;
        ViewportInvalidate(ref.viewport);
        return RC_OK;
    }
    // Neighbouring views of one scene handle it once.
    RPartInst* handled = nullptr;
    for (int32_t i = 0; i < engine->viewMap->slotCount; ++i) {
        EViewMap* entry = ESViewMapPtr(engine, i);
        if (!entry)
            continue;
        EViewRef ref{};
        if ((rc = EViewMapResolve(entry, &ref)) != RC_OK)
            return rc;
        // Only the last scene is remembered: slots showing scenes A, A, B, A do the scene work
        // three times. The viewport is still repainted for each entry, because views sharing a
        // scene have their own windows.
        if (ref.scene != handled) {
            if ((rc = SceneLightsShow(&ref, on)) != RC_OK)
                return rc;
            handled = ref.scene;
        }
        ViewportInvalidate(ref.viewport);
    }
    return RC_OK;
}

extern "C" ResultCode ESViewShowGrid(int32_t view, int32_t on)
{
    EViewRef ref{};
    ResultCode rc = EViewWindowedGet(view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    EPropScene* record = static_cast<EPropScene*>(EInstProps(ref.scene));
    const RSceneRender* r = static_cast<const RSceneRender*>(EInstRender(ref.scene, PART_SCENE));
    if (!record || !r)
        return RC_FAIL;
    // The grid is built the first time it is shown. Hiding keeps it and changes only its
    // visibility, so a later show needs no rebuild. With no grid built, hiding has nothing to draw
    // differently but still updates the record.
    if (!on) {
        if (r->grid)
            RenderClumpForAllInHierarchyInt(r->grid, RenderClumpVisibilitySet, RCLUMP_HIDDEN);
    } else if (!r->grid) {
        if ((rc = ESceneGridBuild(ref.scene)) != RC_OK)
            return rc;
    } else {
        RenderClumpForAllInHierarchyInt(r->grid, RenderClumpVisibilitySet, RCLUMP_VISIBLE);
    }
    if (on == 1)
        record->grid.flags |= kGridShown;
    else
        record->grid.flags &= ~kGridShown;
    if ((rc = EdScenePropsStore(&ref, kStoreGrid)) != RC_OK)
        return rc;
    return EToolbarStateSet(&ref);
}

// Answers 2 for shown and 0 for hidden, from the record's flag and not from the drawn grid. A view
// that can't be resolved also gives 0, so ESViewToolBarReset then shows the button unchecked.
extern "C" int32_t ESViewGridStateGet(int32_t view)
{
    EViewRef ref{};
    if (EViewWindowedGet(view, &ref, nullptr) != RC_OK)
        return 0;
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(ref.scene));
    return record && (record->grid.flags & kGridShown) ? 2 : 0;
}

extern "C" ResultCode ESViewToolBarReset(int32_t view)
{
    EViewRef ref{};
    ResultCode rc = EViewGet(view, &ref, nullptr);
    if (rc != RC_OK || (rc = EToolbarStateSet(&ref)) != RC_OK)
        return rc;
    int32_t state = ESViewGridStateGet(view) ? kButtonChecked : kButtonUnchecked;
    if ((rc = SEToolbarStateSet(kGridButton, state)) != RC_OK)
        return rc;
    EditModeFlags flags = 0;
    if ((rc = EdModeGet(&flags)) != RC_OK)
        return rc;
    return EdModeToolbarSet(flags);
}

extern "C" ResultCode ESToolBarViewComboReset(int32_t view, HWND combo)
{
    if (!combo)
        return RC_FAIL;
    Engine* engine = EngineGet();
    EViewRef ref{};
    ResultCode rc = EViewGet(view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    // Emptied only once the view has resolved, so a bad index leaves the old list in place.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int32_t i = 0; i < engine->viewMap->slotCount; ++i) {
        EViewMap* entry = ESViewMapPtr(engine, i);
        if (!entry)
            continue;
        EViewRef other{};
        if ((rc = EViewMapResolve(entry, &other)) != RC_OK)
            return rc;
        if (other.scene != ref.scene)
            continue;
        ESInfo* info = ESViewInfoGet(i);
        if (!info)
            return RC_FAIL;
        // The combo shows a perspective view as one, whatever type its record names.
        EPropView* record = static_cast<EPropView*>(EInstProps(other.view));
        if (record && record->projection != 0)
            record->viewType = 1;
        UStr type = record ? EViewTypeNameGet(record->viewType) : nullptr;
        char line[80];
        if (type)
            snprintf(line, sizeof line, "%s (%s)", Text(info->view), Text(type));
        else
            snprintf(line, sizeof line, "%s", Text(info->view));
        // The line already holds its own copy of both texts, so their owners can go before it is
        // sent.
        UStrDel(type);
        ESViewInfoDel(info);
        LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // CB_ADDSTRING reports errors as negative values; such a view is left out and the rest are
        // still listed.
        if (item < 0)
            continue;
        // The view index travels with the item because it differs from the combo position: if
        // views 0, 2 and 5 belong to the scene, three items carry 0, 2 and 5.
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), i);
        if (i == view)
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }
    return RC_OK;
}
