// Scene backgrounds: the background colour and picture that every view of a scene shows
// through its camera, the picture as a backdrop that follows the camera's heading and pitch.
#include <math.h>
#include "scenebuild.h"

namespace {

RCam* ViewCamera(RPartInst* view)
{
    const RViewRender* r = static_cast<const RViewRender*>(EInstRender(view, PART_VIEW));
    return r ? r->camera : nullptr;
}

} // namespace

extern "C" ResultCode EViewBackColorSet(RPartInst* view, const float colour[3])
{
    RCam* camera = ViewCamera(view);
    if (!camera || !colour)
        return RC_FAIL;
    RenderCameraBackColorSet(camera, colour[0], colour[1], colour[2]);
    return RC_OK;
}

extern "C" ResultCode ECameraBackdropSet(RFile* file, RPartInst* view, RPartInst* picture, int32_t mode)
{
    RCam* camera = ViewCamera(view);
    if (!file || !camera)
        return RC_FAIL;
    // A camera looking straight up or down never shows a backdrop.
    RVec at;
    if (RenderCameraAtGet(camera, &at) && fabsf(at.x) + fabsf(at.z) < 0.0011f) {
        RenderCameraBackdropSet(camera, nullptr);
        return RC_OK;
    }
    if (!picture) {
        RenderCameraBackdropSet(camera, nullptr);
        return RC_OK;
    }
    if (RenderCameraBackdropGet(camera)) {
        if (mode != 1 || !RenderCameraBackdropSet(camera, nullptr))
            return RC_OK;
    }
    ResultCode rc = EImageRasterGet(file, picture);
    if (rc != RC_OK)
        return rc;
    const RBackgroundRender* r = static_cast<const RBackgroundRender*>(EInstRender(picture, PART_BACKGROUND));
    if (!RenderCameraBackdropSet(camera, r->raster))
        return RC_OK;
    return ETrackBackdrop(camera);
}

extern "C" ResultCode ESceneBackgroundsBuild(RFile* file, RPartInst* scene, RPartInst* picture, const float* colour,
                                             int32_t mode)
{
    // What cannot be set simply does not show; nothing is reported.
    if (!file || !scene)
        return RC_OK;
    if (picture && EImageRasterGet(file, picture) != RC_OK)
        return RC_OK;
    for (int32_t s = LHTableHead(scene->contents); s >= 0; s = LHTableItemNext(scene->contents, s)) {
        RPartInst* view = EPartInstAt(scene->contents, s);
        if (!view || view->kind != PART_VIEW)
            continue;
        if (ECameraBackdropSet(file, view, picture, mode) != RC_OK || EViewBackColorSet(view, colour) != RC_OK)
            break;
    }
    return RC_OK;
}

extern "C" ResultCode ETrackBackdrop(RCam* camera)
{
    if (!camera)
        return RC_FAIL;
    RRas* raster = RenderCameraBackdropGet(camera);
    if (!raster)
        return RC_OK;
    int32_t x, y, vw, vh;
    int32_t rw = RenderRasterWidthGet(raster);
    int32_t rh = RenderRasterHeightGet(raster);
    RVec at;
    if (!RenderCameraViewportGet(camera, &x, &y, &vw, &vh) || rw == -1 || rh == -1 || !RenderCameraAtGet(camera, &at))
        return RC_FAIL;
    // One full turn of the camera scrolls the picture by its whole width; heading 0 puts its
    // left edge in the middle of the viewport.
    RVec level = {at.x, 0.0f, at.z};
    if (!RenderVectorNormalize(&level))
        return RC_FAIL;
    float z = level.z > 1.0f ? 1.0f : level.z < -1.0f ? -1.0f : level.z;
    float heading = acosf(z);
    if (level.x < 0.0f)
        heading = 6.2831855f - heading;
    int32_t across = -EFloatTruncate(static_cast<float>(rw) * heading / 6.2831855f) - vw / 2;
    // Looking up moves the picture down.
    if (!RenderCameraAtGet(camera, &at))
        return RC_FAIL;
    int32_t down = EFloatTruncate(at.y * 1.5f * static_cast<float>(vh / 2) + static_cast<float>(vh / 2)) - rh / 2;
    if (!RenderCameraBackdropOffsetSet(camera, across, 0) || !RenderCameraBackdropViewportSet(camera, 0, down, vw, rh))
        return RC_FAIL;
    return RC_OK;
}

extern "C" RPartInst* ESceneBackgroundGet(RPartInst* scene)
{
    if (!scene)
        return nullptr;
    // The last one counts; a deleted or gone background is no longer there.
    for (int32_t s = LHTableTail(scene->contents); s >= 0; s = LHTableItemPrev(scene->contents, s)) {
        RPartInst* p = EPartInstAt(scene->contents, s);
        if (p && p->kind == PART_BACKGROUND && EInstIsLive(p))
            return p;
    }
    return nullptr;
}
