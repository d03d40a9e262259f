// Triangles by edge functions in fixed point (1/256 pixel) with the top-left rule, so
// triangles that share an edge neither leave a crack nor cover a pixel twice; attributes from
// plane equations; texture coordinates perspective-correct. Opaque untextured triangles, the
// bulk of every scene, go through the block kernel of rasterblock.h. Lines by stepping along the
// longer axis; points as single pixels. Lines and points are pulled slightly towards the
// camera so that they show over the surfaces they outline.
#include <algorithm>
#include <atomic>
#include <cmath>
#include "rasterize.h"

#define RS_FILL rsFillSse
#define RS_FILL_OPAQUE rsFillOpaqueSse
#define RS_FILL_SMALL rsFillSmallSse
#define RS_FILL_TINY rsFillTinySse
#include "rasterblock.h"

namespace {

constexpr int64_t kSub = 256;
// Depth pull of lines and points: relative in perspective (1/z), in metres in parallel.
constexpr float kLineBiasPersp = 1.0005f;
constexpr float kLineBiasParallel = 0.001f;

inline uint32_t Channel(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return (uint32_t)(c * 255.0f + 0.5f);
}

inline uint32_t Pack(float r, float g, float b)
{
    return Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

inline uint32_t Blend(uint32_t src, uint32_t dst, float a)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        float s = (float)((src >> shift) & 255), d = (float)((dst >> shift) & 255);
        out |= (uint32_t)(s * a + d * (1.0f - a) + 0.5f) << shift;
    }
    return out;
}

inline float Frac(float v)
{
    float f = v - std::floor(v);
    return f >= 0.0f && f < 1.0f ? f : 0.0f;   // also catches NaN and huge values
}

inline int32_t Wrap(int32_t i, int32_t n)
{
    return i < 0 ? i + n : (i >= n ? i - n : i);
}

// The texel at (u, v): u across, v down from row 0; both repeat.
inline void Texel(const RRas* r, float u, float v, bool bilinear, float out[3])
{
    const uint8_t* px = r->pixels.data();
    if (!bilinear) {
        int32_t x = std::min((int32_t)(Frac(u) * (float)r->w), r->w - 1);
        int32_t y = std::min((int32_t)(Frac(v) * (float)r->h), r->h - 1);
        const uint8_t* p = px + (size_t)y * r->stride + 3 * x;
        out[0] = p[2] * (1.0f / 255.0f);
        out[1] = p[1] * (1.0f / 255.0f);
        out[2] = p[0] * (1.0f / 255.0f);
        return;
    }
    float fx = Frac(u) * (float)r->w - 0.5f, fy = Frac(v) * (float)r->h - 0.5f;
    float bx = std::floor(fx), by = std::floor(fy);
    float tx = fx - bx, ty = fy - by;
    int32_t x0 = Wrap((int32_t)bx, r->w), y0 = Wrap((int32_t)by, r->h);
    int32_t x1 = Wrap(x0 + 1, r->w), y1 = Wrap(y0 + 1, r->h);
    const uint8_t* p00 = px + (size_t)y0 * r->stride + 3 * x0;
    const uint8_t* p10 = px + (size_t)y0 * r->stride + 3 * x1;
    const uint8_t* p01 = px + (size_t)y1 * r->stride + 3 * x0;
    const uint8_t* p11 = px + (size_t)y1 * r->stride + 3 * x1;
    for (int k = 0; k < 3; ++k) {
        float top = p00[2 - k] + (p10[2 - k] - p00[2 - k]) * tx;
        float bottom = p01[2 - k] + (p11[2 - k] - p01[2 - k]) * tx;
        out[k] = (top + (bottom - top) * ty) * (1.0f / 255.0f);
    }
}

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

inline int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

RPlane MakePlane(double f0, double f1, double f2, double x10, double y10, double x20, double y20,
                 double inv)
{
    double df1 = f1 - f0, df2 = f2 - f0;
    return RPlane{(float)f0, (float)((df1 * y20 - df2 * y10) * inv),
                  (float)((df2 * x10 - df1 * x20) * inv)};
}

inline float At(const RPlane& p, float fx, float fy)
{
    return p.base + p.dx * fx + p.dy * fy;
}

// Any triangle, pixel by pixel: textured, blended, or both.
template <bool TEX, bool BLEND, bool PERSP>
void FillScalar(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int64_t A[3], B[3], C[3];
    for (int k = 0; k < 3; ++k) {
        int i = (k + 1) % 3, j = (k + 2) % 3;
        int64_t a = (int64_t)tri.Y[i] - tri.Y[j], b = (int64_t)tri.X[j] - tri.X[i];
        bool topLeft = a > 0 || (a == 0 && b > 0);
        int64_t K = a * tri.X[i] + b * tri.Y[i] + (topLeft ? 0 : 1);
        A[k] = a;
        B[k] = b;
        C[k] = CeilDiv(K, kSub);
    }
    const RShade& s = tri.shade;
    for (int32_t y = y0; y <= y1; ++y) {
        int64_t e0 = A[0] * x0 + B[0] * y - C[0];
        int64_t e1 = A[1] * x0 + B[1] * y - C[1];
        int64_t e2 = A[2] * x0 + B[2] * y - C[2];
        float fy = (float)y - tri.y0;
        size_t rowStart = (size_t)y * t.w;
        for (int32_t x = x0; x <= x1; ++x, e0 += A[0], e1 += A[1], e2 += A[2]) {
            if ((e0 | e1 | e2) < 0)
                continue;
            float fx = (float)x - tri.x0;
            float d = At(tri.d, fx, fy);
            size_t i = rowStart + (size_t)x;
            if (!(d > t.depth[i]))
                continue;
            float a0 = At(tri.c[0], fx, fy), a1 = At(tri.c[1], fx, fy), a2 = At(tri.c[2], fx, fy);
            uint32_t c;
            if constexpr (TEX) {
                float u = At(tri.tex->a[3], fx, fy), v = At(tri.tex->a[4], fx, fy);
                if constexpr (PERSP) {
                    float iz = At(tri.tex->iz, fx, fy);
                    float z = iz > 0.0f ? 1.0f / iz : 0.0f;
                    u *= z;
                    v *= z;
                }
                float tex[3];
                Texel(s.tex, u, v, s.bilinear, tex);
                c = Pack(tex[0] * a0 + At(tri.tex->a[0], fx, fy), tex[1] * a1 + At(tri.tex->a[1], fx, fy),
                         tex[2] * a2 + At(tri.tex->a[2], fx, fy));
            } else {
                c = Pack(a0, a1, a2);
            }
            if constexpr (BLEND) {
                t.color[i] = Blend(c, t.color[i], s.opacity);
            } else {
                t.color[i] = c;
                t.depth[i] = d;
            }
        }
    }
}

// Passes the depth test with the line pull, writing unless blending.
inline void LinePixel(const RTarget& t, int64_t x, int64_t y, float d, uint32_t c, const RShade& s)
{
    if (x < t.x0 || x >= t.x1 || y < t.y0 || y >= t.y1)
        return;
    size_t i = (size_t)y * t.w + (size_t)x;
    float pulled = t.persp ? d * kLineBiasPersp : d + kLineBiasParallel;
    if (!(pulled > t.depth[i]))
        return;
    if (s.opacity < 1.0f) {
        t.color[i] = Blend(c, t.color[i], s.opacity);
    } else {
        t.color[i] = c;
        t.depth[i] = std::max(d, t.depth[i]);
    }
}

inline int64_t Round(float v)
{
    return (int64_t)std::floor(v + 0.5f);
}

// Whether the triangle (wound with a positive area) covers a pixel sample within the box, by
// the fill rule of the kernels: sample (x, y) is inside when every edge's a x + b y reaches
// ceil(K / 256) (FillScalar), which for whole x and y is the test below.
bool CoversSample(const int64_t X[3], const int64_t Y[3], int64_t bx0, int64_t by0, int64_t bx1, int64_t by1)
{
    int64_t a[3], b[3], row[3];
    for (int k = 0; k < 3; ++k) {
        int i = (k + 1) % 3, j = (k + 2) % 3;
        a[k] = Y[i] - Y[j];
        b[k] = X[j] - X[i];
        bool topLeft = a[k] > 0 || (a[k] == 0 && b[k] > 0);
        row[k] = a[k] * (bx0 * kSub - X[i]) + b[k] * (by0 * kSub - Y[i]) - (topLeft ? 0 : 1);
    }
    for (int64_t y = by0; y <= by1; ++y) {
        int64_t e[3] = {row[0], row[1], row[2]};
        for (int64_t x = bx0; x <= bx1; ++x) {
            if ((e[0] | e[1] | e[2]) >= 0)
                return true;
            for (int k = 0; k < 3; ++k)
                e[k] += a[k] * kSub;
        }
        for (int k = 0; k < 3; ++k)
            row[k] += b[k] * kSub;
    }
    return false;
}

}  // namespace

int32_t rsFixed(float v)
{
    // v * 256 is exact in double and far from the limits within the guard band, so adding
    // one half and truncating rounds as llround does.
    double a = (double)v * kSub;
    return a >= 0.0 ? (int32_t)(a + 0.5) : -(int32_t)(-a + 0.5);
}

bool rsTriSetupShapeBoxed(const int32_t Xin[3], const int32_t Yin[3], const float din[3], int64_t area,
                          const int32_t box[4], RTri& out, RTriShape& shape)
{
    int64_t X[3] = {Xin[0], Xin[1], Xin[2]}, Y[3] = {Yin[0], Yin[1], Yin[2]};
    float d[3] = {din[0], din[1], din[2]};
    const int64_t bx0 = box[0], by0 = box[1], bx1 = box[2], by1 = box[3];
    shape.swapped = area < 0;
    if (shape.swapped) {   // polygons are two-sided: wind every triangle the same way
        std::swap(d[1], d[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    // In a detailed scene nearly a third of the triangles that get this far have a box of up
    // to four pixels and yet cover no pixel sample: found by the fill rule here, before their
    // planes and lighting are worked out.
    if ((bx1 - bx0 + 1) * (by1 - by0 + 1) <= kRsSampleTestMost && !CoversSample(X, Y, bx0, by0, bx1, by1))
        return false;
    for (int i = 0; i < 3; ++i) {
        out.X[i] = (int32_t)X[i];
        out.Y[i] = (int32_t)Y[i];
    }
    out.bx0 = (int32_t)bx0;
    out.bx1 = (int32_t)bx1;
    out.by0 = (int32_t)by0;
    out.by1 = (int32_t)by1;

    double x0 = (double)X[0] / kSub, y0 = (double)Y[0] / kSub;
    shape.x10 = (double)X[1] / kSub - x0;
    shape.y10 = (double)Y[1] / kSub - y0;
    shape.x20 = (double)X[2] / kSub - x0;
    shape.y20 = (double)Y[2] / kSub - y0;
    shape.inv = 1.0 / (shape.x10 * shape.y20 - shape.y10 * shape.x20);
    out.x0 = (float)x0;
    out.y0 = (float)y0;
    out.d = MakePlane(d[0], d[1], d[2], shape.x10, shape.y10, shape.x20, shape.y20, shape.inv);
    return true;
}

bool rsTriSetupShape(const RTarget& t, const int32_t X[3], const int32_t Y[3], const float d[3], RTri& out,
                     RTriShape& shape)
{
    const int64_t X0 = X[0], Y0 = Y[0];
    int64_t area = (X[1] - X0) * (Y[2] - Y0) - (Y[1] - Y0) * (X[2] - X0);
    if (area == 0)
        return false;
    int32_t box[4];
    if (!rsSampleBox<int64_t>(t, std::min({X[0], X[1], X[2]}), std::min({Y[0], Y[1], Y[2]}),
                              std::max({X[0], X[1], X[2]}), std::max({Y[0], Y[1], Y[2]}), box))
        return false;
    return rsTriSetupShapeBoxed(X, Y, d, area, box, out, shape);
}

void rsTriSetupShade(const RTriShape& shape, const RSVert* const vin[3], const RShade& s, RTri& out,
                     RTriTex* tex)
{
    const RSVert* v[3] = {vin[0], shape.swapped ? vin[2] : vin[1], shape.swapped ? vin[1] : vin[2]};
    const double x10 = shape.x10, y10 = shape.y10, x20 = shape.x20, y20 = shape.y20, inv = shape.inv;
    for (int k = 0; k < 3; ++k)
        out.c[k] = MakePlane(v[0]->a[k], v[1]->a[k], v[2]->a[k], x10, y10, x20, y20, inv);
    out.shade = s;
    out.tex = nullptr;
    if (s.tex) {
        tex->iz = MakePlane(v[0]->iz, v[1]->iz, v[2]->iz, x10, y10, x20, y20, inv);
        for (int k = 3; k < 8; ++k)
            tex->a[k - 3] = MakePlane(v[0]->a[k], v[1]->a[k], v[2]->a[k], x10, y10, x20, y20, inv);
        out.tex = tex;
    }
}

bool rsTriSetupFixed(const RTarget& t, const int32_t X[3], const int32_t Y[3], const RSVert* const v[3],
                     const RShade& s, RTri& out, RTriTex* tex)
{
    const float d[3] = {v[0]->d, v[1]->d, v[2]->d};
    RTriShape shape;
    if (!rsTriSetupShape(t, X, Y, d, out, shape))
        return false;
    rsTriSetupShade(shape, v, s, out, tex);
    return true;
}

bool rsTriSetup(const RTarget& t, const RSVert& a, const RSVert& b, const RSVert& c, const RShade& s,
                RTri& out, RTriTex* tex)
{
    const RSVert* v[3] = {&a, &b, &c};
    int32_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y))
            return false;
        X[i] = rsFixed(v[i]->x);
        Y[i] = rsFixed(v[i]->y);
    }
    return rsTriSetupFixed(t, X, Y, v, s, out, tex);
}

namespace {

// Textured or blended triangles, kept out of rsTriDraw so that its common case stays short.
__attribute__((noinline)) void FillOther(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0,
                                         int32_t x1, int32_t y1)
{
    bool blend = tri.shade.opacity < 1.0f;
    if (!tri.tex)
        FillScalar<false, true, false>(t, tri, x0, y0, x1, y1);
    else if (t.persp && blend)
        FillScalar<true, true, true>(t, tri, x0, y0, x1, y1);
    else if (t.persp)
        FillScalar<true, false, true>(t, tri, x0, y0, x1, y1);
    else if (blend)
        FillScalar<true, true, false>(t, tri, x0, y0, x1, y1);
    else
        FillScalar<true, false, false>(t, tri, x0, y0, x1, y1);
}

typedef void (*FillFn)(const RTarget&, const RTri&, int32_t, int32_t, int32_t, int32_t);

// The fill of opaque untextured triangles for this processor, chosen at the first: every call
// from rsTriDraw then passes straight on, with nothing to keep.
std::atomic<FillFn> gFill{nullptr};

__attribute__((noinline)) void FillFirst(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1,
                                         int32_t y1)
{
    const FillFn fill = rsHaveAvx2() ? rsFillAvx2 : rsFillSse;
    gFill.store(fill, std::memory_order_relaxed);
    fill(t, tri, x0, y0, x1, y1);
}

}  // namespace

void rsTriDraw(const RTarget& t, const RTri& tri)
{
    int32_t x0 = std::max(tri.bx0, t.x0), x1 = std::min(tri.bx1, t.x1 - 1);
    int32_t y0 = std::max(tri.by0, t.y0), y1 = std::min(tri.by1, t.y1 - 1);
    if (x0 > x1 || y0 > y1)
        return;
    if (tri.tex || tri.shade.opacity < 1.0f) {
        FillOther(t, tri, x0, y0, x1, y1);
    } else {
        const FillFn fill = gFill.load(std::memory_order_relaxed);
        (fill ? fill : FillFirst)(t, tri, x0, y0, x1, y1);
    }
}

void rsLine(const RTarget& t, const RSVert& a, const RSVert& b, const RShade& s)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    float len = xMajor ? dx : dy;
    if (len == 0.0f) {
        rsPoint(t, a, s);
        return;
    }
    float start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
    int64_t i0 = Round(std::min(start, end)), i1 = Round(std::max(start, end));
    // Only the steps inside the scissor along the major axis.
    i0 = std::max<int64_t>(i0, xMajor ? t.x0 : t.y0);
    i1 = std::min<int64_t>(i1, (xMajor ? t.x1 : t.y1) - 1);
    for (int64_t i = i0; i <= i1; ++i) {
        float f = ((float)i - start) / len;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        float minor = xMajor ? a.y + dy * f : a.x + dx * f;
        int64_t x = xMajor ? i : Round(minor), y = xMajor ? Round(minor) : i;
        float d = a.d + (b.d - a.d) * f;
        uint32_t c = Pack(a.a[0] + (b.a[0] - a.a[0]) * f, a.a[1] + (b.a[1] - a.a[1]) * f,
                          a.a[2] + (b.a[2] - a.a[2]) * f);
        LinePixel(t, x, y, d, c, s);
    }
}

void rsPoint(const RTarget& t, const RSVert& a, const RShade& s)
{
    LinePixel(t, Round(a.x), Round(a.y), a.d, Pack(a.a[0], a.a[1], a.a[2]), s);
}

bool rsTriHidden(const RTarget& t, const RTri& tri)
{
    if (!t.zmin)
        return false;
    int32_t x0 = std::max(tri.bx0, t.x0), x1 = std::min(tri.bx1, t.x1 - 1);
    int32_t y0 = std::max(tri.by0, t.y0), y1 = std::min(tri.by1, t.y1 - 1);
    if (x0 > x1 || y0 > y1)
        return true;
    float nearest = RsNearest(tri.d, tri.x0, tri.y0, x0, y0, x1, y1);
    const size_t zRow = (size_t)((t.w + 7) >> 3);
    for (int32_t by = y0 >> 3; by <= y1 >> 3; ++by)
        for (int32_t bx = x0 >> 3; bx <= x1 >> 3; ++bx)
            if (!(nearest <= t.zmin[(size_t)by * zRow + (size_t)bx]))
                return false;   // also NaN
    return true;
}

bool rsTriSurelyHidden(const RTarget& t, const int32_t X[3], const int32_t Y[3], const float d[3], int64_t area,
                       const int32_t box[4])
{
    // In double the sum of three floats overflows never: it is finite when all three are.
    if (!t.zmin || area == 0 || !std::isfinite((double)d[0] + d[1] + d[2]))
        return false;
    // Inside the triangle the depth plane lies between its corners' depths. The planes the
    // kernels evaluate are rounded: each term of base + dx x + dy y may be off by a few parts in
    // 2^24 of its size, |dx x| at most the depths' spread times (|y10| + |y20|) |x| over the
    // determinant (and |dy y| likewise), so the bound allows for sixteen times that.
    const double dmax = std::max({d[0], d[1], d[2]}), dmin = std::min({d[0], d[1], d[2]});
    const double x0 = (double)X[0] / kSub, y0 = (double)Y[0] / kSub;
    const double x10 = std::fabs((double)X[1] / kSub - x0), x20 = std::fabs((double)X[2] / kSub - x0);
    const double y10 = std::fabs((double)Y[1] / kSub - y0), y20 = std::fabs((double)Y[2] / kSub - y0);
    const double fx = std::max(std::fabs(box[0] - x0), std::fabs(box[2] - x0));
    const double fy = std::max(std::fabs(box[1] - y0), std::fabs(box[3] - y0));
    const double det = std::fabs((double)area) / (double)(kSub * kSub);
    const double terms = std::fabs(d[0]) + (dmax - dmin) * ((y10 + y20) * fx + (x10 + x20) * fy) / det;
    return rsBlocksBehind(t, box, dmax + 0x1p-18 * (terms + std::fabs(dmax)));
}
