// Where the renderer draws a world point in a camera's viewport, in fractional pixels (the
// camera's own matrix inverted, either projection): for programs that aim the mouse at what a
// view shows.
#pragma once
#include "render.h"

struct ViewPixel {
    float x, y;
};

inline ViewPixel ViewPixelOf(RCam* camera, RVec p)
{
    RMtx* m = RenderMatrixCreate();
    RMtx* inverse = RenderMatrixCreate();
    RenderCameraMatrixGet(camera, m);
    RenderMatrixInvert(inverse, m);
    RenderPointTransform(&p, inverse);
    RenderMatrixDestroy(m);
    RenderMatrixDestroy(inverse);
    float u = -p.x, v = p.y;
    if (RenderCameraProjectionGet(camera) != 2)
        u /= p.z, v /= p.z;
    float ww = 0, wh = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    RenderCameraViewWindowGet(camera, &ww, &wh);
    RenderCameraViewportGet(camera, &x, &y, &w, &h);
    return {(u + ww) * w / (2 * ww), (h - 1) - (v + wh) * h / (2 * wh)};
}
