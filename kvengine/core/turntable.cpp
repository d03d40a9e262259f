// The turntable step of View > Circle Path: the view's camera turns 2 degrees about the world's
// vertical axis through the origin, so 180 steps make a full circle. The other scene entries
// are fixed answers the shell relies on.
#include "scenebuild.h"

extern "C" ResultCode ESSceneCycle(int32_t view, int32_t)
{
    EViewMap* entry = nullptr;
    EViewRef ref{};
    ResultCode rc = EViewGet(view, &ref, &entry);
    if (rc != RC_OK)
        return rc;
    RMtx* matrix = RenderMatrixCreate();
    if (!matrix)
        return RC_RENDER;
    RCam* camera = EViewCamera(&ref);
    if (!camera) {
        RenderMatrixDestroy(matrix);
        return RC_FAIL;
    }
    static const RVec kUp = {0.0f, 1.0f, 0.0f};
    // A refused turn is skipped: nothing moved, so nothing is repainted.
    if (!RenderMatrixRotate(matrix, &kUp, 2.0f, RCOMBINE_REPLACE) ||
        !RenderCameraTransform(camera, matrix, RCOMBINE_AFTER)) {
        RenderMatrixDestroy(matrix);
        return RC_OK;
    }
    RenderMatrixDestroy(matrix);
    if ((rc = ETrackBackdrop(camera)) != RC_OK)
        return rc;
    if (entry->window)
        InvalidateRect(entry->window, nullptr, FALSE);
    return RC_OK;
}

extern "C" ResultCode ESSceneLoopStart(int32_t)
{
    return RC_OK;
}

extern "C" ResultCode ESSceneLoopStop(int32_t)
{
    return RC_OK;
}

extern "C" ResultCode ESSceneClose(int32_t)
{
    return RC_OK;
}

extern "C" ResultCode ESSceneRender(int32_t)
{
    return RC_OK;
}

extern "C" ResultCode ESDocClose(int32_t)
{
    return RC_OK;
}
