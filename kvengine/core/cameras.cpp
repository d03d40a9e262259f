// The cameras of views: where a camera stands and looks, which way is up, its projection, and
// its view window. A perspective camera is sized by a lens in millimetres; a parallel camera
// by the view's drawing scale and the screen's pixel density, so that it shows the scene at a
// true scale on the display.
#include <math.h>
#include "scenebuild.h"

int32_t gEScreenPixelsPerInch = 0;

namespace {

int32_t ScreenPixelsPerInch()
{
    return gEScreenPixelsPerInch > 0 ? gEScreenPixelsPerInch : EDesktopCapsGet(LOGPIXELSX);
}

// The viewport, and a view window whose longer side is `extent`.
ResultCode ViewWindowSet(RCam* camera, float extent, int32_t height, int32_t width)
{
    if (!RenderCameraViewportSet(camera, 0, 0, width, height))
        return RC_RENDER;
    float w = static_cast<float>(width), h = static_cast<float>(height);
    bool wide = width > height;
    if (!RenderCameraViewWindowSet(camera, wide ? extent : extent * w / h, wide ? extent * h / w : extent))
        return RC_RENDER;
    return RC_OK;
}

// A camera looking straight down (at given) gets that viewing direction and the up vector;
// any other keeps Y up.
void UpVectorSet(RCam* camera, const RVec* at, const RVec* up)
{
    static const RVec kY = {0.0f, 1.0f, 0.0f};
    if (at)
        RenderCameraAtSet(camera, at);
    RenderCameraUpSet(camera, at ? up : &kY);
}

} // namespace

extern "C" ResultCode ECameraLensSet(RCam* camera, float lens, int32_t height, int32_t width)
{
    if (!camera || !(lens > 0.0f))
        return RC_FAIL;
    return ViewWindowSet(camera, ELENS_UNIT / lens, height, width);
}

extern "C" ResultCode ECameraViewSet(RCam* camera, EPropView* record, int32_t height, int32_t width)
{
    if (!camera || !record)
        return RC_FAIL;
    if (RenderCameraProjectionGet(camera) != RPROJ_PARALLEL)
        return ECameraLensSet(camera, record->camera.lens, height, width);
    if (!(record->worldLength > 0.0f))
        record->worldLength = 1.0f;
    if (!(record->paperLength > 0.0f))
        record->paperLength = 1.0f;
    // A scale in units that do not exist falls back to the lens.
    if (!EUnitIsValid(record->paperUnit) || !EUnitIsValid(record->worldUnit))
        return ECameraLensSet(camera, record->camera.lens, height, width);
    float zoom = record->camera.zoom > 0.0f ? record->camera.zoom : 1.0f;
    int32_t ppi = ScreenPixelsPerInch();
    if (ppi <= 0)
        return RC_FAIL;
    float longerInches = static_cast<float>(width > height ? width : height) / static_cast<float>(ppi);
    float paperInches = 0.0f;
    if (EUnitsConvert(record->paperUnit, UNIT_INCHES, &record->paperLength, &paperInches) != RC_OK ||
        !(paperInches > 0.0f))
        return RC_FAIL;
    // The model length that the longer side shows, in the model unit, then in metres.
    float shown = record->worldLength * longerInches / paperInches;
    float metres = 0.0f;
    if (EUnitsConvert(record->worldUnit, UNIT_METERS, &shown, &metres) != RC_OK)
        return RC_FAIL;
    // The renderer's view window is the half extent.
    return ViewWindowSet(camera, metres / zoom / 2.0f, height, width);
}

extern "C" ResultCode ECameraFromView(RCam* camera, const EPropView* record)
{
    if (!camera || !record)
        return RC_FAIL;
    RenderCameraProjectionSet(camera, record->projection == 0 ? RPROJ_PARALLEL : RPROJ_PERSPECTIVE);
    const float* p = record->camera.position;
    const float* t = record->camera.target;
    const RVec position = {p[0], p[1], p[2]};
    const RVec target = {t[0], t[1], t[2]};
    RenderCameraPositionSet(camera, &position);
    RenderCameraLookAt(camera, &target);
    // Looking straight up or down Y cannot be up: -Z goes to the top of the picture.
    static const RVec kAt = {0.0f, -0.9999995f, 0.001f}, kUp = {0.0f, -0.001f, -0.9999995f};
    bool vertical = fabsf(p[0] - t[0]) < 0.0011f && fabsf(p[2] - t[2]) < 0.0011f;
    UpVectorSet(camera, vertical ? &kAt : nullptr, &kUp);
    return RC_OK;
}

extern "C" ResultCode ECameraPlace(RCam* camera, int32_t projection, float px, float py, float pz, float tx, float ty,
                                   float tz)
{
    if (!camera)
        return RC_FAIL;
    RenderCameraProjectionSet(camera, projection);
    const RVec position = {px, py, pz};
    const RVec target = {tx, ty, tz};
    if (!RenderCameraPositionSet(camera, &position) || !RenderCameraLookAt(camera, &target))
        return RC_RENDER;
    static const RVec kAt = {0.0f, -1.0f, 0.0f}, kUp = {0.0f, 0.0f, -1.0f};
    bool vertical = RenderCameraProjectionGet(camera) == RPROJ_PARALLEL && tx == px && tz == pz;
    UpVectorSet(camera, vertical ? &kAt : nullptr, &kUp);
    return RC_OK;
}
