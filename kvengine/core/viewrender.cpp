// The three draw sequences of a camera. Nothing else in the engine draws a scene: a change
// only invalidates windows, and painting runs one of these.
#include "kvengine_private.h"

namespace {

// The steps every sequence shares once the area to redraw is marked.
void DrawMarked(RCam* camera, RScene* scene)
{
    RenderCameraViewportClear(camera);
    RenderSceneDraw(scene);
    RenderCameraEnd(camera);
}

} // namespace

extern "C" ResultCode ECameraRender(RCam* camera, RScene* scene, HWND window, HDC dc)
{
    RenderCameraBegin(camera, window);
    RenderCameraViewportInvalidate(camera);
    DrawMarked(camera, scene);
    if (dc)
        RenderCameraImageShow(camera, dc);
    return RC_OK;
}

extern "C" ResultCode ECameraRenderRect(RCam* camera, RScene* scene, int32_t x, int32_t y, int32_t width,
                                        int32_t height, HWND window, HDC dc)
{
    RenderCameraBegin(camera, window);
    RenderCameraRectInvalidate(camera, x, y, width, height);
    DrawMarked(camera, scene);
    RenderCameraImageShow(camera, dc);
    return RC_OK;
}

extern "C" HBITMAP ECameraRenderBitmap(RCam* camera, RScene* scene, int32_t width, int32_t height, HWND window)
{
    RenderCameraBegin(camera, window);
    RenderCameraViewportInvalidate(camera);
    DrawMarked(camera, scene);
    return ECameraBitmapGet(camera, width, height);
}
