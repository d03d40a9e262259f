// Cameras: frame, projection, view window, viewport with its colour and depth buffers, the
// invalid area, and clearing it to the back colour and backdrop.
#include <algorithm>
#include <cfloat>
#include <new>
#include "rcore.h"
#include "workers.h"

namespace {

// Largest viewport side and area; larger requests are refused.
constexpr int32_t kMaxSide = 16384;
// The area needs its own limit: two sides of 16384 would give 268435456 pixels, eight times this
// value.
constexpr int64_t kMaxPixels = 32LL * 1024 * 1024;

// The camera last begun and not yet ended. There is one slot, so beginning a second camera
// replaces the first.
RCam* gBegun = nullptr;

RCam* CamOk(RCam* c)
{
    return rcOk(c) ? c : nullptr;
}

// Some unit vector at right angles to the unit vector a.
V3 AnyPerpendicular(V3 a)
{
    // The helper axis must not lie close to a, or the cross product would nearly vanish. For a =
    // (1, 0, 0) the y axis is taken and the result is (0, 0, 1).
    V3 b = std::fabs(a.x) < 0.9f ? v3(1, 0, 0) : v3(0, 1, 0);
    V3 p = cross(a, b);
    normalize(p);
    return p;
}

// Sets the viewing direction (a unit vector) and keeps up at right angles to it.
void AimAt(RCam* cam, V3 at)
{
    // Subtracting the part of up that runs along at leaves the part at right angles. If nothing
    // remains, because up was parallel to at, a substitute is chosen so that the camera keeps a
    // usable frame.
    V3 up = cam->up - at * dot(cam->up, at);
    if (!normalize(up))
        up = AnyPerpendicular(at);
    cam->at = at;
    cam->up = up;
}

// Turns the camera's axes about a unit axis.
void Turn(RCam* cam, V3 axis, float degrees)
{
    RMtx r;
    rcMtxRotation(r, axis, degrees);
    V3 at = rcVector(r, cam->at), up = rcVector(r, cam->up);
    if (!normalize(at))
        return;
    // AimAt starts from cam->up, so the rotated up has to be stored first. It then squares the
    // pair again, which keeps rounding errors from building up over many small turns.
    cam->up = up;
    AimAt(cam, at);
}

// Turns a colour part into a byte, with values outside 0 to 1 held at the ends.
uint8_t Channel(float c)
{
    // Written as a negated comparison so that NaN also gives 0 and does not reach the cast.
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    // Adding a half rounds to the nearest step: 0.5 becomes 128.
    return (uint8_t)(c * 255.0f + 0.5f);
}

// Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as CopyBackdrop writes them too.
// The colour (1, 0.5, 0) packs to 0xFF8000.
uint32_t Pack(const float rgb[3])
{
    return (uint32_t)Channel(rgb[0]) << 16 | (uint32_t)Channel(rgb[1]) << 8 | Channel(rgb[2]);
}

// Rows a thread clears at a time: big pictures are shared out among the workers.
constexpr int32_t kClearRows = 32;

// What the clearing threads share. It is read and not changed by them, and must outlive the
// parallel call.
struct ClearJob {
    RCam* cam;
    uint32_t back;
};

// Clears one band of the invalid area. Bands do not share rows, so threads can write to the same
// buffers without locking.
void ClearRows(void* ctx, int32_t index, int32_t)
{
    const ClearJob& job = *static_cast<const ClearJob*>(ctx);
    RCam* cam = job.cam;
    // The last band is cut at invY1. With rows 10 to 50 invalid, band 0 covers 10 to 41 and band 1
    // covers 42 to 49.
    int32_t y0 = cam->invY0 + index * kClearRows, y1 = std::min(y0 + kClearRows, cam->invY1);
    for (int32_t y = y0; y < y1; ++y) {
        size_t row = (size_t)y * cam->w;
        std::fill(cam->color.begin() + row + cam->invX0, cam->color.begin() + row + cam->invX1, job.back);
        std::fill(cam->depth.begin() + row + cam->invX0, cam->depth.begin() + row + cam->invX1, -FLT_MAX);
    }
}

// Draws the backdrop raster over the cleared colour, inside both the invalid area and the backdrop
// viewport. The raster repeats sideways but not downwards; depth is left alone.
void CopyBackdrop(RCam* cam)
{
    const RRas* r = cam->backdrop;
    if (!r || r->w <= 0 || r->h <= 0)
        return;
    // The backdrop viewport in buffer pixels, within the invalid area.
    int64_t bx = (int64_t)cam->bdX - cam->vx, by = (int64_t)cam->bdY - cam->vy;
    // The 64-bit sums keep extreme viewport positions and sizes from overflowing before they are
    // cut to the invalid area.
    int64_t x0 = std::max<int64_t>(cam->invX0, bx), x1 = std::min<int64_t>(cam->invX1, bx + cam->bdW);
    int64_t y0 = std::max<int64_t>(cam->invY0, by), y1 = std::min<int64_t>(cam->invY1, by + cam->bdH);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The raster's top row and left edge, in buffer pixels.
    int64_t top = by - cam->bdOffY;
    int64_t left = bx - cam->bdOffX;
    for (int64_t y = y0; y < y1; ++y) {
        int64_t row = y - top;
        // Rows above or below the raster keep the back colour.
        if (row < 0 || row >= r->h)
            continue;
        // Raster rows are stored bottom row first, so picture row 0 is read from stored row h - 1.
        // Pixels are three bytes with blue first.
        const uint8_t* src = r->pixels.data() + (size_t)(r->h - 1 - row) * r->stride;
        uint32_t* dst = cam->color.data() + (size_t)y * cam->w;
        int64_t col = (x0 - left) % r->w;
        // The remainder takes the sign of its left operand. For a raster 4 wide, column -1 gives
        // -1 and must become 3.
        if (col < 0)
            col += r->w;
        for (int64_t x = x0; x < x1; ++x) {
            const uint8_t* p = src + 3 * col;
            dst[x] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
            if (++col == r->w)
                col = 0;
        }
    }
}

}  // namespace

RCam* rcBegunCamera()
{
    return gBegun && rcOk(gBegun) ? gBegun : nullptr;
}

// Clears the slot when it holds this camera, and leaves another begun camera alone. rcCameraFree
// relies on this so that no pointer to a deleted camera stays behind.
void rcBegunCameraForget(RCam* cam)
{
    if (gBegun == cam)
        gBegun = nullptr;
}

// Gives the camera buffers of a new size. On false the camera is unchanged: the new buffers are
// complete before the old ones are touched.
bool rcCameraResize(RCam* cam, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || (int64_t)w * h > kMaxPixels)
        return false;
    // An unchanged size keeps the buffers with their contents, and the invalid area as well.
    if (w == cam->w && h == cam->h && !cam->color.empty())
        return true;
    RLineVector<uint32_t> color;
    RLineVector<float> depth, zmin;
    try {
        color.assign((size_t)w * h, 0);
        depth.assign((size_t)w * h, -FLT_MAX);
        // One depth per block of 8 by 8 pixels, rounded up so that a partial block at the right or
        // bottom edge has its own entry: 100 pixels make 13 blocks.
        zmin.assign((size_t)((w + 7) / 8) * ((h + 7) / 8), -FLT_MAX);
    } catch (...) {
        return false;
    }
    // Called while the camera still has its old buffers and size, before the swap replaces them.
    if (cam->platformFree)
        cam->platformFree(cam);
    cam->color.swap(color);
    cam->depth.swap(depth);
    cam->zmin.swap(zmin);
    cam->w = w;
    cam->h = h;
    // The old area was measured against the old size, so it is emptied and must be marked again
    // before a clear has effect.
    cam->invX0 = cam->invY0 = cam->invX1 = cam->invY1 = 0;
    return true;
}

// Releases what the camera holds, then the camera. platformFree runs first, while the camera is
// still whole, and the pointer must not be used afterwards.
void rcCameraFree(RCam* cam)
{
    if (cam->platformFree)
        cam->platformFree(cam);
    rcBegunCameraForget(cam);
    if (cam->backdrop)
        rcRasUnref(cam->backdrop);
    rcUnregister(RK_CAM, cam);
    delete cam;
}

extern "C" RCam* RenderCameraCreate(int32_t w, int32_t h)
{
    if (!rcIsOpen())
        return nullptr;
    RCam* cam = new (std::nothrow) RCam;
    if (!cam)
        return nullptr;
    if (!rcCameraResize(cam, w, h)) {
        // The camera has not been adopted yet, so a plain delete is enough here.
        delete cam;
        return nullptr;
    }
    // The view window's height follows the picture's shape: 640 by 480 gives 0.75. The backdrop
    // viewport starts out covering the whole picture.
    cam->wh = (float)h / (float)w;
    cam->bdW = w;
    cam->bdH = h;
    return rcAdopt(cam);
}

extern "C" int32_t RenderCameraDestroy(RCam* cam)
{
    if (!CamOk(cam))
        return 0;
    rcCameraFree(cam);
    return 1;
}

extern "C" RCam* RenderCameraBegin(RCam* cam, struct HWND__* window)
{
    if (!CamOk(cam))
        return nullptr;
    gBegun = cam;
    cam->window = window;
    // Each begin starts with nothing invalid, so RenderCameraViewportClear does nothing until an
    // area has been marked.
    cam->invX0 = cam->invY0 = cam->invX1 = cam->invY1 = 0;
    return cam;
}

extern "C" RCam* RenderCameraViewportInvalidate(RCam* cam)
{
    if (!CamOk(cam))
        return nullptr;
    cam->invX0 = cam->invY0 = 0;
    cam->invX1 = cam->w;
    cam->invY1 = cam->h;
    return cam;
}

// Adds a rectangle to the invalid area. The area is kept as one box, so two rectangles far apart
// also mark the pixels between them.
extern "C" RCam* RenderCameraRectInvalidate(RCam* cam, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!CamOk(cam))
        return nullptr;
    // The rectangle comes in the coordinates the viewport is placed in. With the viewport at x =
    // 100, an x of 120 is buffer column 20.
    int64_t x0 = (int64_t)x - cam->vx, y0 = (int64_t)y - cam->vy;
    // A negative size counts as zero, which leaves the rectangle empty and the call without
    // effect.
    int64_t x1 = x0 + std::max(w, 0), y1 = y0 + std::max(h, 0);
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, cam->w);
    y1 = std::min<int64_t>(y1, cam->h);
    if (x0 >= x1 || y0 >= y1)
        return cam;
    if (cam->invalidEmpty()) {
        cam->invX0 = (int32_t)x0;
        cam->invY0 = (int32_t)y0;
        cam->invX1 = (int32_t)x1;
        cam->invY1 = (int32_t)y1;
    } else {
        cam->invX0 = std::min(cam->invX0, (int32_t)x0);
        cam->invY0 = std::min(cam->invY0, (int32_t)y0);
        cam->invX1 = std::max(cam->invX1, (int32_t)x1);
        cam->invY1 = std::max(cam->invY1, (int32_t)y1);
    }
    return cam;
}

extern "C" RCam* RenderCameraViewportClear(RCam* cam)
{
    if (!CamOk(cam))
        return nullptr;
    if (cam->invalidEmpty())
        return cam;
    ClearJob job{cam, Pack(cam->back)};
    // Rounding up gives the leftover rows a band: 100 rows make 4. The steps below need the bands
    // finished, and job lives on this stack frame.
    rcParallel((cam->invY1 - cam->invY0 + kClearRows - 1) / kClearRows, ClearRows, &job);
    // The blocks holding cleared pixels may now hold the farthest depth of all.
    int32_t blocksW = (cam->w + 7) / 8;
    // invY1 lies one past the last row, hence the - 1. Rows 5 to 16 (invY1 = 17) touch blocks 0 to
    // 2.
    for (int32_t by = cam->invY0 / 8; by <= (cam->invY1 - 1) / 8; ++by)
        std::fill(cam->zmin.begin() + (size_t)by * blocksW + cam->invX0 / 8,
                  cam->zmin.begin() + (size_t)by * blocksW + (cam->invX1 - 1) / 8 + 1, -FLT_MAX);
    // The backdrop comes after the fill, which would otherwise paint over it.
    CopyBackdrop(cam);
    return cam;
}

extern "C" RCam* RenderCameraEnd(RCam* cam)
{
    if (!CamOk(cam))
        return nullptr;
    rcBegunCameraForget(cam);
    return cam;
}

extern "C" RCam* RenderCameraViewportSet(RCam* cam, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The resize comes first, so a refused size leaves the position as it was. Moving without a
    // new size keeps the picture.
    if (!CamOk(cam) || !rcCameraResize(cam, w, h))
        return nullptr;
    cam->vx = x;
    cam->vy = y;
    return cam;
}

extern "C" RCam* RenderCameraViewportGet(RCam* cam, int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    if (!CamOk(cam))
        return nullptr;
    // Each result is optional: a null pointer skips that value.
    if (x)
        *x = cam->vx;
    if (y)
        *y = cam->vy;
    if (w)
        *w = cam->w;
    if (h)
        *h = cam->h;
    return cam;
}

extern "C" RCam* RenderCameraViewWindowSet(RCam* cam, float w, float h)
{
    // The negated comparisons refuse NaN as well as zero and negative sizes; infinity needs the
    // separate test.
    if (!CamOk(cam) || !(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h))
        return nullptr;
    cam->ww = w;
    cam->wh = h;
    return cam;
}

extern "C" RCam* RenderCameraViewWindowGet(RCam* cam, float* w, float* h)
{
    if (!CamOk(cam) || !w || !h)
        return nullptr;
    *w = cam->ww;
    *h = cam->wh;
    return cam;
}

extern "C" RCam* RenderCameraProjectionSet(RCam* cam, int32_t projection)
{
    if (!CamOk(cam) || (projection != RPROJ_PERSPECTIVE && projection != RPROJ_PARALLEL))
        return nullptr;
    cam->projection = projection;
    return cam;
}

extern "C" int32_t RenderCameraProjectionGet(RCam* cam)
{
    return CamOk(cam) ? cam->projection : 0;
}

extern "C" RCam* RenderCameraPositionSet(RCam* cam, const RVec* pos)
{
    if (!CamOk(cam) || !pos)
        return nullptr;
    cam->pos = v3(*pos);
    return cam;
}

extern "C" RCam* RenderCameraPositionGet(RCam* cam, RVec* out)
{
    if (!CamOk(cam) || !out)
        return nullptr;
    *out = rvec(cam->pos);
    return cam;
}

extern "C" RCam* RenderCameraLookAt(RCam* cam, const RVec* target)
{
    if (!CamOk(cam) || !target)
        return nullptr;
    V3 at = v3(*target) - cam->pos;
    // A target at the camera's own position gives no direction, so the call fails and the aim
    // stays.
    if (!normalize(at))
        return nullptr;
    AimAt(cam, at);
    return cam;
}

extern "C" RCam* RenderCameraAtSet(RCam* cam, const RVec* at)
{
    if (!CamOk(cam) || !at)
        return nullptr;
    V3 a = v3(*at);
    if (!normalize(a))
        return nullptr;
    AimAt(cam, a);
    return cam;
}

extern "C" RCam* RenderCameraAtGet(RCam* cam, RVec* out)
{
    if (!CamOk(cam) || !out)
        return nullptr;
    *out = rvec(cam->at);
    return cam;
}

extern "C" RCam* RenderCameraUpSet(RCam* cam, const RVec* up)
{
    if (!CamOk(cam) || !up)
        return nullptr;
    V3 u = v3(*up);
    if (!normalize(u))
        return nullptr;
    // The viewing direction stays fixed and up gives way. Unlike AimAt, an up too close to that
    // direction is refused, not replaced.
    u = u - cam->at * dot(u, cam->at);
    if (length(u) < 1e-6f || !normalize(u))
        return nullptr;
    cam->up = u;
    return cam;
}

extern "C" RCam* RenderCameraUpGet(RCam* cam, RVec* out)
{
    if (!CamOk(cam) || !out)
        return nullptr;
    *out = rvec(cam->up);
    return cam;
}

extern "C" RCam* RenderCameraRightGet(RCam* cam, RVec* out)
{
    if (!CamOk(cam) || !out)
        return nullptr;
    *out = rvec(cam->right());
    return cam;
}

// Writes the camera's frame as a matrix: rows 0 to 2 are the negated right, up and at vectors, row
// 3 the position. RenderCameraTransform reads the same rows back.
static void CameraFrame(const RCam* cam, RMtx& m)
{
    V3 rows[4] = {-cam->right(), cam->up, cam->at, cam->pos};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

extern "C" RCam* RenderCameraMatrixGet(RCam* cam, RMtx* out)
{
    if (!CamOk(cam) || !rcOk(out))
        return nullptr;
    CameraFrame(cam, *out);
    return cam;
}

extern "C" RCam* RenderCameraMove(RCam* cam, float right, float up, float at)
{
    if (!CamOk(cam))
        return nullptr;
    // The steps are measured along the camera's own axes, so an at of 5 moves it 5 units the way
    // it looks.
    cam->pos = cam->pos + cam->right() * right + cam->up * up + cam->at * at;
    return cam;
}

extern "C" RCam* RenderCameraTranslate(RCam* cam, const RVec* delta)
{
    if (!CamOk(cam) || !delta)
        return nullptr;
    cam->pos = cam->pos + v3(*delta);
    return cam;
}

extern "C" RCam* RenderCameraTurn(RCam* cam, float degrees)
{
    if (!CamOk(cam))
        return nullptr;
    Turn(cam, cam->up, degrees);
    return cam;
}

extern "C" RCam* RenderCameraTilt(RCam* cam, float degrees)
{
    if (!CamOk(cam))
        return nullptr;
    // The tilt axis is the negated right vector, the same as row 0 of CameraFrame.
    V3 axis = -cam->right();
    if (normalize(axis))
        Turn(cam, axis, degrees);
    return cam;
}

extern "C" RCam* RenderCameraRoll(RCam* cam, float degrees)
{
    if (!CamOk(cam))
        return nullptr;
    Turn(cam, cam->at, degrees);
    return cam;
}

extern "C" RCam* RenderCameraTransform(RCam* cam, const RMtx* m, int32_t mode)
{
    if (!CamOk(cam) || !rcOk(m))
        return nullptr;
    // The frame is combined with the matrix, then read back from its rows. The camera is written
    // at the end, so a failure on the way leaves it unchanged.
    RMtx f;
    CameraFrame(cam, f);
    RMtx next = *m;
    if (!rcMtxCombine(f, next, mode))
        return nullptr;
    V3 at{f.m[2][0], f.m[2][1], f.m[2][2]};
    V3 up{f.m[1][0], f.m[1][1], f.m[1][2]};
    if (!normalize(at))
        return nullptr;
    // A matrix with scaling or shear can leave the rows uneven, so up is squared against at and
    // both are brought back to unit length.
    up = up - at * dot(up, at);
    if (!normalize(up))
        return nullptr;
    cam->at = at;
    cam->up = up;
    cam->pos = V3{f.m[3][0], f.m[3][1], f.m[3][2]};
    return cam;
}

extern "C" RCam* RenderCameraOrientationTransform(RCam* cam, const RMtx* m)
{
    if (!CamOk(cam) || !rcOk(m))
        return nullptr;
    // The two axes are turned and the position stays, so the camera pivots on the spot.
    V3 at = rcVector(*m, cam->at), up = rcVector(*m, cam->up);
    if (!normalize(at))
        return nullptr;
    up = up - at * dot(up, at);
    if (!normalize(up))
        return nullptr;
    cam->at = at;
    cam->up = up;
    return cam;
}

extern "C" float RenderCameraDistanceGet(RCam* cam)
{
    return CamOk(cam) ? kRNearClip : -1.0f;
}

extern "C" RCam* RenderCameraBackColorSet(RCam* cam, float r, float g, float b)
{
    if (!CamOk(cam))
        return nullptr;
    // Stored as given, even outside 0 to 1; Pack limits the values when the viewport is cleared.
    cam->back[0] = r;
    cam->back[1] = g;
    cam->back[2] = b;
    return cam;
}

extern "C" RCam* RenderCameraBackColorGet(RCam* cam, float* r, float* g, float* b)
{
    if (!CamOk(cam) || !r || !g || !b)
        return nullptr;
    *r = cam->back[0];
    *g = cam->back[1];
    *b = cam->back[2];
    return cam;
}

extern "C" RCam* RenderCameraBackdropSet(RCam* cam, RRas* raster)
{
    if (!CamOk(cam) || (raster && !rcOk(raster)))
        return nullptr;
    // The new raster is referenced before the old one is let go. Otherwise setting the same raster
    // again could release its last reference while it is still wanted. A null raster removes the
    // backdrop.
    if (raster)
        rcRasRef(raster);
    if (cam->backdrop)
        rcRasUnref(cam->backdrop);
    cam->backdrop = raster;
    return cam;
}

// Returns the camera's own pointer without adding a reference.
extern "C" RRas* RenderCameraBackdropGet(RCam* cam)
{
    return CamOk(cam) ? cam->backdrop : nullptr;
}

extern "C" RCam* RenderCameraBackdropOffsetSet(RCam* cam, int32_t x, int32_t y)
{
    if (!CamOk(cam))
        return nullptr;
    cam->bdOffX = x;
    cam->bdOffY = y;
    return cam;
}

extern "C" RCam* RenderCameraBackdropViewportSet(RCam* cam, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!CamOk(cam) || w < 0 || h < 0)
        return nullptr;
    cam->bdX = x;
    cam->bdY = y;
    cam->bdW = w;
    cam->bdH = h;
    return cam;
}
