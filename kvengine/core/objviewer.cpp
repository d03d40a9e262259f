// Object viewers: a catalog item in a preview scene of its own, shown in a small window and
// turned with the mouse.
#include <windows.h>
#include <string.h>
#include "kvengine_private.h"
#include "scenebuild.h"

namespace {

constexpr int32_t kViewerSize = 256;
// This lens replaces the one the preview build chose for pictures and materials; other items keep
// theirs.
constexpr float kFlatItemLens = 44.0f;

// Frees whatever a build made and leaves the record empty, so that no caller holds half a
// viewer.
void ViewerClear(ESObjView* view)
{
    // The tests matter after a failed EPreviewBuild, which has already freed and nulled both. The
    // object needs no call of its own, since it goes with the scene.
    if (view->scene)
        RenderSceneDestroy(view->scene);
    if (view->camera)
        RenderCameraDestroy(view->camera);
    memset(view, 0, sizeof *view);
}

// The image of a direction under the matrix, normalised.
RVec Direction(RVec v, const RMtx* m)
{
    RenderVectorTransform(&v, m);
    RenderVectorNormalize(&v);
    return v;
}

RVec Combine(const RVec& v, const RVec axes[3])
{
    return {v.x * axes[0].x + v.y * axes[1].x + v.z * axes[2].x, v.x * axes[0].y + v.y * axes[1].y + v.z * axes[2].y,
            v.x * axes[0].z + v.y * axes[1].z + v.z * axes[2].z};
}

} // namespace

// The record is overwritten without freeing what it held, so a viewer still open in it must go
// through ESObjViewDestroy first. Build, lens and centre follow in that order, and the first
// failure skips the rest and empties the record.
extern "C" ResultCode ESObjViewNew(RPartInst* inst, int32_t index, ESObjView* view, HWND window)
{
    Engine* engine = EngineGet();
    if (!inst || !view || !window || !engine)
        return RC_FAIL;
    RFile* file = static_cast<RFile*>(LHTableItemGet(engine->openFiles, index));
    if (!file)
        return RC_FAIL;
    // The build must start from null pointers: it frees a camera it finds in the record before
    // storing its own.
    memset(view, 0, sizeof *view);
    // Set before the build, because MaterialAdd reads the instance to choose how a texture is
    // tiled.
    view->instance = inst;
    view->window = window;
    ResultCode rc = EPreviewBuild(inst, kViewerSize, kViewerSize, GetSysColor(COLOR_WINDOW), view);
    // An item that shows nothing (a light, a background) makes no viewer either.
    if (rc == RC_OK && (!view->camera || !view->object))
        rc = RC_FAIL;
    if (rc == RC_OK && (inst->kind == PART_PICTURE || inst->kind == PART_MATERIAL))
        rc = ECameraLensSet(view->camera, kFlatItemLens, kViewerSize, kViewerSize);
    if (rc == RC_OK)
        rc = ESObjViewCenter(view);
    if (rc != RC_OK) {
        ViewerClear(view);
        return rc;
    }
    // The first character is the string's type mark, so the title starts one further on. Without a
    // name the window keeps its title.
    if (UStr name = ESummaryNameGet(file, inst))
        SetWindowTextA(window, name + 1);
    return RC_OK;
}

// Nulling the pointers makes a second call return RC_FAIL instead of freeing twice.
extern "C" ResultCode ESObjViewDestroy(ESObjView* view)
{
    if (!view || !view->camera || !view->scene || !view->object)
        return RC_FAIL;
    RenderSceneDestroy(view->scene);
    RenderCameraDestroy(view->camera);
    view->scene = nullptr;
    view->camera = nullptr;
    view->object = nullptr;
    return RC_OK;
}

extern "C" ResultCode ESObjViewRender(HWND window, HDC dc, ESObjView* view)
{
    if (!view || !view->camera || !view->scene)
        return RC_FAIL;
    return ECameraRender(view->camera, view->scene, window, dc);
}

// A miss, an incomplete viewer and a hit of another kind all give 0.
extern "C" int32_t ESObjViewPick(ESObjView* view, POINT point)
{
    if (!view || !view->camera || !view->scene)
        return 0;
    EPickResult result = {};
    return EPickAtPoint(view->scene, point.x, point.y, view->camera, &result) && result.kind == 1 ? 1 : 0;
}

// Turns the object, not the camera: move.x is the angle about the camera's up axis and move.y the
// angle about its right axis, both used unscaled.
extern "C" ResultCode ESObjViewSpin(ESObjView* view, POINT move)
{
    if (!view || !view->camera || !view->scene || !view->object)
        return RC_FAIL;
    RVec up = {}, right = {};
    if (!RenderCameraUpGet(view->camera, &up) || !RenderCameraRightGet(view->camera, &right))
        return RC_RENDER;
    // Failures from here on set rc instead of returning, so that the cleanup at the end frees
    // whichever matrices were made.
    RMtx* own = RenderMatrixCreate();
    RMtx* inverse = RenderMatrixCreate();
    RMtx* turn = RenderMatrixCreate();
    ResultCode rc = own && inverse && turn ? RC_OK : RC_RENDER;
    if (rc == RC_OK && (!RenderClumpMatrixGet(view->object, own) || !RenderMatrixInvert(inverse, own)))
        rc = RC_RENDER;
    if (rc == RC_OK) {
        // The camera's axes in the object's own frame, then through the object's axes.
        const RVec axes[3] = {Direction({1, 0, 0}, own), Direction({0, 1, 0}, own), Direction({0, 0, 1}, own)};
        // For a matrix that only turns the object the two steps cancel: an up of (0,1,0) comes
        // back as (0,1,0).
        const RVec first = Combine(Direction(up, inverse), axes);
        const RVec second = Combine(Direction(right, inverse), axes);
        const float* c = view->centre;
        const RVec back = {-c[0], -c[1], -c[2]}, forth = {c[0], c[1], c[2]};
        // Moving the centre to the origin, turning and moving back keeps the centre fixed, so
        // view->centre stays valid for the next spin.
        if (!RenderMatrixTranslate(turn, &back, RCOMBINE_REPLACE) ||
            !RenderMatrixRotate(turn, &first, static_cast<float>(move.x), RCOMBINE_AFTER) ||
            !RenderMatrixRotate(turn, &second, static_cast<float>(move.y), RCOMBINE_AFTER) ||
            !RenderMatrixTranslate(turn, &forth, RCOMBINE_AFTER) ||
            !RenderClumpTransform(view->object, turn, RCOMBINE_AFTER))
            rc = RC_RENDER;
    }
    if (own)
        RenderMatrixDestroy(own);
    if (inverse)
        RenderMatrixDestroy(inverse);
    if (turn)
        RenderMatrixDestroy(turn);
    return rc;
}
