// Go To: the view's camera moved so that one part fills the view, the selected one or, while
// Go To mode is on, the one under the next click; the mode goes off after a success.
#include <initializer_list>
#include <math.h>
#include "../core/dispatch.h"
#include "../core/scenebuild.h"

namespace {

constexpr int32_t kParallel = 2;
constexpr int32_t kPickNothing = 2;

ResultCode FramingDone(HWND window)
{
    if (window)
        InvalidateRect(window, nullptr, FALSE);
    return EdModeChange(EDITMODE_GOTO, 0, nullptr);
}

// Parallel framing, or perspective framing with the backdrop following the new heading.
ResultCode Frame(const EViewRef* ref, RCam* camera, RClump* clump, const float* box)
{
    if (RenderCameraProjectionGet(camera) == kParallel)
        return EdGoToFrameParallel(ref->viewport, camera, clump, box, box + 3);
    ResultCode rc = EdGoToFramePerspective(ref->viewport, camera, clump, box, box + 3);
    return rc != RC_OK ? rc : ETrackBackdrop(camera);
}

} // namespace

extern "C" ResultCode EdGoToFramePerspective(HWND window, RCam* camera, RClump* clump, const float* min,
                                             const float* max)
{
    if (!window || !camera || !clump || !min || !max)
        return RC_FAIL;
    const RVec c = {(min[0] + max[0]) / 2.0f, (min[1] + max[1]) / 2.0f, (min[2] + max[2]) / 2.0f};
    if (!RenderCameraLookAt(camera, &c))
        return RC_RENDER;
    const float half[3] = {min[0] - c.x, min[1] - c.y, min[2] - c.z};
    const float d = RenderCameraDistanceGet(camera);
    if (d < 0.0f)
        return RC_RENDER;
    const float distance = 2.0f * EVectorLength(half) + d;
    RVec p{};
    if (!RenderCameraPositionGet(camera, &p))
        return RC_RENDER;
    // Stay on the side the camera looked from.
    RVec u = {p.x - c.x, p.y - c.y, p.z - c.z};
    if (!RenderVectorNormalize(&u))
        return RC_RENDER;
    const RVec delta = {c.x + u.x * distance - p.x, c.y + u.y * distance - p.y, c.z + u.z * distance - p.z};
    if (!RenderCameraTranslate(camera, &delta))
        return RC_RENDER;
    return FramingDone(window);
}

extern "C" ResultCode EdGoToFrameParallel(HWND window, RCam* camera, RClump* clump, const float* min,
                                          const float* max)
{
    if (!window || !camera || !clump || !min || !max)
        return RC_FAIL;
    RVec p{};
    if (!RenderCameraPositionGet(camera, &p))
        return RC_RENDER;
    RVec v = {(min[0] + max[0]) / 2.0f - p.x, (min[1] + max[1]) / 2.0f - p.y, (min[2] + max[2]) / 2.0f - p.z};
    RMtx* m = RenderMatrixCreate();
    RMtx* inverse = RenderMatrixCreate();
    // Camera-space +x points to the screen's left, hence -v.x to the right.
    const bool moved = m && inverse && RenderCameraMatrixGet(camera, m) && RenderMatrixInvert(inverse, m)
                       && RenderVectorTransform(&v, inverse) && RenderCameraMove(camera, -v.x, v.y, 0.0f);
    for (RMtx* x : {m, inverse})
        if (x)
            RenderMatrixDestroy(x);
    return moved ? FramingDone(window) : RC_RENDER;
}

extern "C" ResultCode EdGoToSelected(EViewRef* ref, EdSelListEntry* entry)
{
    if (!ref || !entry)
        return RC_FAIL;
    if (entry->scene != ref->scene)
        return RC_OK;
    RCam* camera = EViewRefCamera(*ref);
    const RPart3dRender* r = static_cast<const RPart3dRender*>(EInstRender(entry->inst, PART_3D));
    float box[6];
    // A light has no part clump to frame.
    if (!camera || !r || !r->clump || !entry->box || !RenderClumpBoxGet(entry->box, box))
        return RC_RENDER;
    return Frame(ref, camera, r->clump, box);
}

extern "C" ResultCode EdPickRootClump(ESEvent* event, EViewRef* ref, RClump** clump)
{
    if (!event || !ref || !clump)
        return RC_FAIL;
    *clump = nullptr;
    RScene* scene = EViewRefScene(*ref);
    RCam* camera = EViewRefCamera(*ref);
    if (!scene || !camera)
        return RC_FAIL;
    EPickResult hit{};
    if (!EPickAtPoint(scene, event->x, event->y, camera, &hit))
        return RC_RENDER;
    if (hit.kind != 1 || !hit.object)
        return kPickNothing;
    *clump = RenderClumpRootGet(static_cast<RClump*>(hit.object));
    return *clump ? RC_OK : RC_RENDER;
}

extern "C" ResultCode EdGoToPicked(ESEvent* event, EViewRef* ref, EdDragTarget*)
{
    if (!event || !ref)
        return RC_FAIL;
    RCam* camera = EViewRefCamera(*ref);
    if (!camera)
        return RC_FAIL;
    RClump* clump = nullptr;
    ResultCode rc = EdPickRootClump(event, ref, &clump);
    if (rc == RC_FAIL)
        return rc;
    // Nothing hit, or nothing that can be framed: the mode waits for the next click.
    if (rc != RC_OK)
        return RC_OK;
    float box[6];
    if (!RenderClumpBoxGet(clump, box))
        return RC_RENDER;
    RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
    return Frame(ref, camera, clump, box);
}
