// The engine's side of a view window's life: opening it (asking to give up another view when
// the scene's limit of open windows is reached), painting its viewport from the camera,
// repainting every open view, closing it while its view-map entry stays, and small queries.
#include "kvengine_private.h"
#include "uishell.h"

namespace {

// Stricter than the plain window test used elsewhere here: an entry with a window but no viewport
// does not count towards the limit.
bool IsOpen(const EViewMap* entry)
{
    return entry && entry->window && entry->viewport;
}

int32_t OpenViewCount(Engine* engine)
{
    int32_t count = 0;
    // Without a view map the loop does not start and the count is 0; empty slots are passed over
    // because IsOpen takes a null entry.
    for (int32_t i = 0; engine->viewMap && i < engine->viewMap->slotCount; ++i)
        if (IsOpen(ESViewMapPtr(engine, i)))
            ++count;
    return count;
}

// Yes to the replace question: the active view's window gives way to this view's.
ResultCode ReplaceActive(Engine* engine, int32_t view, EViewMap* entry, FileKind kind)
{
    int32_t active = -1;
    HWND window = nullptr;
    ResultCode rc = SEWindowActiveViewGet(&active, &window);
    if (rc != RC_OK)
        return rc;
    // Nothing to give way: the view opens as below the limit.
    if (active == -1)
        return SEWindowNew(view, kind);
    EViewMap* activeEntry = ESViewMapPtr(engine, active);
    if (!activeEntry)
        return RC_FAIL;
    // The active view is resolved before anything is replaced, so a view that no longer resolves
    // leaves both windows as they are.
    EViewRef activeRef{};
    if ((rc = EViewMapResolve(activeEntry, &activeRef)) != RC_OK)
        return rc;
    const EPropView* record = static_cast<const EPropView*>(EInstProps(activeRef.view));
    // The store's failure does not keep the window from being replaced.
    if (record && (record->flags & VIEWFLAG_KEEP_CAMERA))
        EdViewPropsStore(&activeRef);
    return SEWindowReplaceView(active, activeEntry, view, entry);
}

} // namespace

// Entry is optional and is written before the view is resolved, so it can be set even when the
// call returns a failure; rely on it only after RC_OK.
extern "C" ResultCode EViewGet(int32_t view, EViewRef* ref, EViewMap** entry)
{
    EViewMap* e = ESViewMapPtr(EngineGet(), view);
    if (!e || !ref)
        return RC_FAIL;
    if (entry)
        *entry = e;
    return EViewMapResolve(e, ref);
}

// Like EViewGet, but refuses a view without a window. The viewport is not tested, which is why
// ESViewRender checks it itself.
extern "C" ResultCode EViewWindowedGet(int32_t view, EViewRef* ref, EViewMap** entry)
{
    EViewMap* e = ESViewMapPtr(EngineGet(), view);
    if (!e || !e->window || !ref)
        return RC_FAIL;
    if (entry)
        *entry = e;
    return EViewMapResolve(e, ref);
}

extern "C" RCam* EViewCamera(const EViewRef* ref)
{
    const RViewRender* r = ref ? static_cast<const RViewRender*>(EInstRender(ref->view, PART_VIEW)) : nullptr;
    return r ? r->camera : nullptr;
}

extern "C" RScene* EViewScene(const EViewRef* ref)
{
    const RSceneRender* r = ref ? static_cast<const RSceneRender*>(EInstRender(ref->scene, PART_SCENE)) : nullptr;
    return r ? r->scene : nullptr;
}

// Opens the view's window, or only sets the toolbar for it when it is already open. At the limit
// the user is asked first, and a refusal is not an error: no window opens, the toolbar is still
// set and its result is returned.
extern "C" ResultCode ESWindowViewShow(int32_t view)
{
    Engine* engine = EngineGet();
    EViewMap* entry = ESViewMapPtr(engine, view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref{};
    ResultCode rc;
    if (IsOpen(entry)) {
        if ((rc = EViewMapResolve(entry, &ref)) != RC_OK)
            return rc;
        return EToolbarStateSet(&ref);
    }
    RFile* file = static_cast<RFile*>(LHTableItemGet(engine->openFiles, entry->openFileIndex));
    if (!file)
        return RC_FAIL;
    if ((rc = EViewMapResolve(entry, &ref)) != RC_OK)
        return rc;
    const EPropScene* scene = static_cast<const EPropScene*>(EInstProps(ref.scene));
    if (!scene)
        return RC_FAIL;
    // The limit comes from this view's scene, but the count covers the open views of the whole
    // engine. With a limit of 4, three open views let a fourth open at once, and the next one
    // leads to the question.
    if (OpenViewCount(engine) < scene->windowLimit) {
        if ((rc = SEWindowNew(view, file->prop.kind)) != RC_OK)
            return rc;
    } else {
        int32_t answer = 0;
        if ((rc = SEWindowReplaceViewQuery(view, scene->windowLimit, &answer)) != RC_OK)
            return rc;
        if (answer && (rc = ReplaceActive(engine, view, entry, file->prop.kind)) != RC_OK)
            return rc;
    }
    return EToolbarStateSet(&ref);
}

extern "C" ResultCode ESViewRender(int32_t view)
{
    EViewMap* entry = nullptr;
    EViewRef ref{};
    if (EViewWindowedGet(view, &ref, &entry) != RC_OK || !entry->viewport)
        return RC_FAIL;
    RCam* camera = EViewCamera(&ref);
    if (!camera)
        return RC_FAIL;
    PAINTSTRUCT ps;
    // BeginPaint must be paired with EndPaint, so everything that can fail is checked before it
    // and the result of the drawing is not allowed to return early.
    HDC dc = BeginPaint(entry->viewport, &ps);
    if (!dc)
        return RC_FAIL;
    // Only the part Windows reports as out of date is redrawn. The right and bottom edges lie
    // outside the rectangle, so left 10 and right 110 give a width of 100.
    const RECT& r = ps.rcPaint;
    ECameraRenderRect(camera, EViewScene(&ref), r.left, r.top, r.right - r.left, r.bottom - r.top, entry->viewport,
                      dc);
    EndPaint(entry->viewport, &ps);
    return RC_OK;
}

extern "C" ResultCode ESViewRenderAllOpenViews(int32_t refresh)
{
    Engine* engine = EngineGet();
    if (!engine || !engine->viewMap)
        return RC_FAIL;
    for (int32_t i = 0; i < engine->viewMap->slotCount; ++i) {
        EViewMap* entry = ESViewMapPtr(engine, i);
        if (!entry || !entry->window)
            continue;
        // This only marks the window; the drawing comes with a later paint message. FALSE leaves
        // the old picture in place until then instead of erasing it first.
        InvalidateRect(entry->window, nullptr, FALSE);
        if (!refresh)
            continue;
        // With refresh set, the first reset that fails ends the loop, and the views in later slots
        // are then not invalidated.
        ResultCode rc = SViewScrollBarReset(entry->window);
        if (rc == RC_OK)
            rc = SViewDistAdjustReset(entry->window);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode ESViewClose(int32_t view)
{
    EViewRef ref{};
    // Resolving serves as a check: a view without a window, or one that does not resolve, is
    // refused before the shell is asked to close anything.
    ResultCode rc = EViewWindowedGet(view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    return SEWindowClose(view);
}

// Tells whether no other view of the same open file has a window. The view's own window is not
// looked at, and an unknown view gives 0, the same answer as when another window remains.
extern "C" int32_t ESViewIsLast(int32_t view)
{
    Engine* engine = EngineGet();
    EViewMap* entry = ESViewMapPtr(engine, view);
    if (!entry)
        return 0;
    for (int32_t i = 0; i < engine->viewMap->slotCount; ++i) {
        EViewMap* other = i == view ? nullptr : ESViewMapPtr(engine, i);
        if (other && other->window && other->openFileIndex == entry->openFileIndex)
            return 0;
    }
    return 1;
}

// A 0 does not prove perspective: it also stands for a view that cannot be resolved or has no
// camera.
extern "C" int32_t ESViewIsParallel(int32_t view)
{
    EViewRef ref{};
    if (EViewGet(view, &ref, nullptr) != RC_OK)
        return 0;
    RCam* camera = EViewCamera(&ref);
    return camera && RenderCameraProjectionGet(camera) == RPROJ_PARALLEL ? 1 : 0;
}

extern "C" ResultCode ESViewSizeSet(int32_t view, const RECT* rect)
{
    EViewRef ref{};
    ResultCode rc = rect ? EViewWindowedGet(view, &ref, nullptr) : RC_FAIL;
    if (rc != RC_OK)
        return rc;
    return EViewCamera(&ref) ? RC_OK : RC_FAIL;
}

extern "C" ResultCode ESViewSizeGet(int32_t, void*)
{
    return RC_FAIL;
}
