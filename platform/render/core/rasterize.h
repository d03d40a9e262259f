// Filling triangles, lines and points into a camera's colour and depth buffers.
//
// A triangle is set up once (rsTriSetup) and may then be drawn into any number of scissor
// rectangles (rsTriDraw): every pixel's result depends only on the triangle and the pixel,
// never on the rectangles it was drawn through, so screen tiles drawn by different threads
// give the picture one pass over the whole target would.
#pragma once

#include <algorithm>
#include <cstdint>
#include "rcore.h"

// A vertex in pixel coordinates (samples sit at whole pixel positions) with its attributes:
// untextured, a[0..2] is the colour; textured, a[0..2] the light factor, a[3..5] the gloss
// added on top, a[6..7] the texture coordinates (times iz in perspective).
struct RSVert {
    float x, y;
    float d;    // depth key, larger is nearer: 1/z in perspective, -z in parallel
    float iz;   // 1/z in perspective, 1 in parallel
    float a[8];
};

struct RTarget {
    uint32_t* color;
    float* depth;
    int32_t w;
    int32_t x0, y0, x1, y1;   // scissor, buffer pixels, end exclusive
    bool persp;
    // Optional: per 8 x 8 block a depth no pixel of it is farther than, (w + 7) / 8 blocks a
    // row, and the buffer's height. Filled blocks keep it up to date; blocks a triangle
    // cannot reach in front of are skipped.
    float* zmin;
    int32_t h;
};

struct RShade {
    const RRas* tex;    // 0: the colour attributes
    bool bilinear;
    float opacity;      // below 1 blends without writing depth
};

// f(x, y) = base + dx (x - x0) + dy (y - y0) over a triangle, (x0, y0) its first vertex.
struct RPlane {
    float base, dx, dy;
};

// The planes a textured triangle needs besides depth and a[0..2].
struct RTriTex {
    RPlane iz;
    RPlane a[5];   // a[3..7]
};

// A triangle ready to fill: corners in 1/256 pixel, wound so that its area is positive.
struct RTri {
    // Left as it is: setup writes every field, and draws set up many thousands in place.
    RTri() {}
    int32_t X[3], Y[3];
    int32_t bx0, by0, bx1, by1;   // pixels it may cover, within the setup scissor, inclusive
    float x0, y0;                 // the first corner in pixels
    RPlane d;
    RPlane c[3];                  // a[0..2]
    RShade shade;
    const RTriTex* tex;           // textured: the other planes
};

// Fixed point of a pixel coordinate: 1/256 pixel, rounded half away from zero.
int32_t rsFixed(float v);

// Sets up the triangle (a, b, c) for the target's scissor; false when it covers no pixel
// there. tex receives the extra planes of a textured triangle and must outlive out.
bool rsTriSetup(const RTarget& t, const RSVert& a, const RSVert& b, const RSVert& c, const RShade& s,
                RTri& out, RTriTex* tex);
// The same from corners already in fixed point (X, Y) with their vertices' other values.
bool rsTriSetupFixed(const RTarget& t, const int32_t X[3], const int32_t Y[3], const RSVert* const v[3],
                     const RShade& s, RTri& out, RTriTex* tex);

// rsTriSetupFixed in two steps, for a caller that decides in between whether to go on (and to
// work out the vertices' colours at all): the corners, the box and the depth plane from the
// corners and their depth keys d; then the other planes from the vertices, given in the
// order the first step had. Together they give what rsTriSetupFixed gives.
struct RTriShape {
    double x10, y10, x20, y20, inv;
    bool swapped;   // the corners were wound round: the second and third vertex swap places
};
bool rsTriSetupShape(const RTarget& t, const int32_t X[3], const int32_t Y[3], const float d[3], RTri& out,
                     RTriShape& shape);
// The box of pixel samples within the scissor of corners (fixed point) from x0 to x1 and y0 to
// y1: the first and last column, then row (box[0], box[1], box[2], box[3]); false when it holds
// none. Samples sit at whole pixels: the first at or after the low edge, the last at or before
// the high one (>> rounds down). I is int64_t for any corners, as one may be the most negative
// value; int32_t will do for corners within the guard band.
template <class I>
inline bool rsSampleBox(const RTarget& t, I x0, I y0, I x1, I y1, int32_t box[4])
{
    const int32_t bx0 = (int32_t)std::max<I>(-((-x0) >> 8), t.x0), bx1 = (int32_t)std::min<I>(x1 >> 8, t.x1 - 1);
    const int32_t by0 = (int32_t)std::max<I>(-((-y0) >> 8), t.y0), by1 = (int32_t)std::min<I>(y1 >> 8, t.y1 - 1);
    box[0] = bx0;
    box[1] = by0;
    box[2] = bx1;
    box[3] = by1;
    return bx0 <= bx1 && by0 <= by1;
}
// rsTriSetupShape for a caller that has the triangle's doubled area in fixed point, as
// (X1 - X0) (Y2 - Y0) - (Y1 - Y0) (X2 - X0), not zero, and its sample box within the target's
// scissor, not empty.
bool rsTriSetupShapeBoxed(const int32_t X[3], const int32_t Y[3], const float d[3], int64_t area, const int32_t box[4],
                          RTri& out, RTriShape& shape);
// Triangles whose box holds up to this many pixels are tested sample by sample before they are
// set up: larger ones nearly all cover a sample, and the test costs more there than it saves.
constexpr int64_t kRsSampleTestMost = 4;
void rsTriSetupShade(const RTriShape& shape, const RSVert* const v[3], const RShade& s, RTri& out,
                     RTriTex* tex);
// Whether a set-up triangle is wholly behind what the target holds: no pixel of it could pass
// the depth test. Answers false when the target keeps no block depths.
bool rsTriHidden(const RTarget& t, const RTri& tri);
// Whether a triangle, given as to rsTriSetupShapeBoxed, is surely wholly behind what the target
// holds, from its corners alone: a cheaper test than set-up and rsTriHidden, which may miss some
// hidden triangles those find. False when the target keeps no block depths.
bool rsTriSurelyHidden(const RTarget& t, const int32_t X[3], const int32_t Y[3], const float d[3], int64_t area,
                       const int32_t box[4]);
// Whether every block of the target that the sample box touches holds depths no nearer than
// bound (false for a NaN bound or depth). The target keeps block depths.
inline bool rsBlocksBehind(const RTarget& t, const int32_t box[4], double bound)
{
    const size_t zRow = (size_t)((t.w + 7) >> 3);
    for (int32_t by = box[1] >> 3; by <= box[3] >> 3; ++by)
        for (int32_t bx = box[0] >> 3; bx <= box[2] >> 3; ++bx)
            if (!(bound <= (double)t.zmin[(size_t)by * zRow + (size_t)bx]))
                return false;
    return true;
}
// Fills the triangle within the scissor of t.
void rsTriDraw(const RTarget& t, const RTri& tri);

void rsLine(const RTarget& t, const RSVert& a, const RSVert& b, const RShade& s);
void rsPoint(const RTarget& t, const RSVert& a, const RShade& s);

// The block kernels, one build per instruction set (rasterize_avx2.cpp has the wider one).
// Opaque and untextured; x0..y1 (inclusive) within both the triangle's bounds and the scissor.
void rsFillOpaqueSse(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void rsFillOpaqueAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same for a small triangle whose region lies within four columns of blocks, sixteen rows and
// the buffer's whole blocks, giving the pixels the block kernel gives; false, drawing nothing,
// for any other.
bool rsFillSmallSse(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
bool rsFillSmallAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same for a tiny one whose region is up to four columns wide within the one or two columns
// of blocks it touches, up to four rows high and within the buffer's whole blocks.
bool rsFillTinySse(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
bool rsFillTinyAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Any opaque untextured triangle through the kernel its region's size calls for (a region of
// one or two pixels pixel by pixel); x0..y1 as for the block kernel.
void rsFillSse(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void rsFillAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
bool rsHaveAvx2();
