// Lens, zoom and view types. A perspective view is framed by a lens in millimetres, a parallel
// view by a zoom fraction; the camera is never changed here directly: the new value goes into
// the view record, and applying the record rebuilds the camera from it.
#include <stdlib.h>
#include <string.h>
#include "scenebuild.h"
#include "stringids.h"

namespace {

enum : uint32_t {
    kMaskCamera = 0x70,     // position, target, up
    kMaskLens = 0x08,
    kMaskZoom = 0x80
};

// A view of the started engine that has a window, resolved, and its record.
ResultCode WindowedView(int32_t view, EViewRef* ref, EPropView** record)
{
    ResultCode rc = EViewWindowedGet(view, ref, nullptr);
    if (rc != RC_OK)
        return rc;
    *record = static_cast<EPropView*>(EInstProps(ref->view));
    return *record ? RC_OK : RC_FAIL;
}

// Applies the record's changed fields through an edit holding a heap copy of the record.
ResultCode Apply(EViewRef* ref, const EPropView* record, uint32_t changed)
{
    EdPropEdit edit{};
    edit.kind = PART_VIEW;
    edit.view = ref;
    edit.changed = changed;
    edit.record = malloc(sizeof(EPropView));
    if (!edit.record)
        return RC_NOMEM;
    memcpy(edit.record, record, sizeof(EPropView));
    ResultCode rc = EdViewApply(ref, &edit, 1);
    free(edit.record);
    return rc;
}

} // namespace

extern "C" ResultCode ESViewLensGet(int32_t view, float* lens)
{
    EViewRef ref{};
    EPropView* record = nullptr;
    ResultCode rc = lens ? WindowedView(view, &ref, &record) : RC_FAIL;
    if (rc == RC_OK)
        *lens = record->camera.lens;
    return rc;
}

extern "C" ResultCode ESViewZoomGet(int32_t view, float* zoom)
{
    EViewRef ref{};
    EPropView* record = nullptr;
    ResultCode rc = zoom ? WindowedView(view, &ref, &record) : RC_FAIL;
    if (rc == RC_OK)
        *zoom = record->camera.zoom * 100.0f;
    return rc;
}

extern "C" ResultCode ESViewZoom(int32_t view, float value)
{
    if (!(value >= 1.0f))
        return RC_FAIL;
    EViewRef ref{};
    EPropView* record = nullptr;
    ResultCode rc = WindowedView(view, &ref, &record);
    if (rc != RC_OK || (rc = EdViewCameraStore(&ref)) != RC_OK)
        return rc;
    bool parallel = ESViewIsParallel(view) != 0;
    if (parallel)
        record->camera.zoom = value / 100.0f;
    else
        record->camera.lens = value;
    return Apply(&ref, record, kMaskCamera | (parallel ? kMaskZoom : kMaskLens));
}

extern "C" ResultCode ESViewZoomWindowSize(int32_t view, float* out, int32_t)
{
    EViewRef ref{};
    EPropView* record = nullptr;
    ResultCode rc = out ? WindowedView(view, &ref, &record) : RC_FAIL;
    if (rc != RC_OK)
        return rc;
    RCam* camera = EViewCamera(&ref);
    if (!camera || RenderCameraProjectionGet(camera) != RPROJ_PARALLEL)
        return RC_FAIL;
    RECT client{};
    if (!GetClientRect(ref.viewport, &client))
        return RC_FAIL;
    // Measured against the 640 x 480 pixels every view window is laid out for.
    float sx = static_cast<float>(client.right - client.left + 1) / 640.0f;
    float sy = static_cast<float>(client.bottom - client.top + 1) / 480.0f;
    float s = sx < sy ? sx : sy;
    if (s < 0.001f)
        s = 0.001f;

    float box[6], mn[3], mx[3];
    if (ESceneBoxGet(ref.scene, box) != RC_OK)
        return RC_FAIL;
    if ((rc = EViewExtentsGet(&ref, box, mn, mx)) != RC_OK)
        return rc;
    float vw = 0.0f, vh = 0.0f;
    if (!RenderCameraViewWindowGet(camera, &vw, &vh) || !(vw > 0.0f) || !(vh > 0.0f))
        return RC_RENDER;
    float x = (mx[0] + mn[0]) / 2.0f + (1.0f - sx) * vw;
    float y = (mx[1] + mn[1]) / 2.0f - (1.0f - sy) * vh;
    if (!RenderCameraMove(camera, x, y, 0.0f))
        return RC_RENDER;
    if ((rc = EdViewCameraStore(&ref)) != RC_OK)
        return rc;

    float zoom = record->camera.zoom > 0.0f ? record->camera.zoom : 1.0f;
    float rx = (mx[0] - mn[0]) * 0.5f / vw;
    float ry = (mx[1] - mn[1]) * 0.5f / vh;
    float r = rx > ry ? rx : ry;
    if (r > 0.0f) {
        zoom = zoom * s / (r * 1.05f);
        record->camera.zoom = zoom;
    }
    if ((rc = Apply(&ref, record, kMaskCamera | kMaskZoom)) != RC_OK)
        return rc;
    *out = zoom * 100.0f;
    return RC_OK;
}

extern "C" UStr EViewTypeNameGet(int32_t code)
{
    static const UINT kIds[] = {152, 147, 148, 149, 150, 151, 147};
    UStr name = UStrNew('*');
    if (!name)
        return nullptr;
    char text[80];
    if (code < 0 || code >= static_cast<int32_t>(sizeof kIds / sizeof kIds[0]) ||
        LoadStringA(EngineModule(), kIds[code], text, sizeof text) <= 0) {
        UStrDel(name);
        return nullptr;
    }
    UStr built = UStrBuildCat(name, '1', text);
    if (!built)
        UStrDel(name);
    return built;
}
