// Triangles by incremental edge functions in fixed point (1/256 pixel) with the top-left rule,
// so triangles that share an edge neither leave a crack nor cover a pixel twice; attributes
// from plane equations; texture coordinates perspective-correct. Lines by stepping along the
// longer axis; points as single pixels. Lines and points are pulled slightly towards the
// camera so that they show over the surfaces they outline.
#include <algorithm>
#include <cmath>
#include "rasterize.h"

namespace {

constexpr int kSubBits = 8;
constexpr int64_t kSub = 1 << kSubBits;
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

// f(x, y) = f0 + dx (x - x0) + dy (y - y0) over the triangle.
struct Plane {
    float base, dx, dy;
};

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

inline int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

struct Edge {
    int64_t a, b;     // steps per pixel in x and y (already times kSub)
    int64_t row;      // value at the current row's first pixel, with the fill-rule bias
};

template <bool TEX, bool BLEND, bool PERSP>
void Fill(const RTarget& t, const RShade& s, int64_t bx0, int64_t by0, int64_t bx1, int64_t by1,
          Edge* e, const Plane& pd, const Plane& piz, const Plane* pa, int na, float x0, float y0)
{
    float attr[8];
    for (int64_t y = by0; y <= by1; ++y) {
        int64_t e0 = e[0].row, e1 = e[1].row, e2 = e[2].row;
        float fy = (float)y - y0;
        size_t rowStart = (size_t)y * t.w;
        for (int64_t x = bx0; x <= bx1; ++x, e0 += e[0].a, e1 += e[1].a, e2 += e[2].a) {
            if ((e0 | e1 | e2) < 0)
                continue;
            float fx = (float)x - x0;
            float d = pd.base + pd.dx * fx + pd.dy * fy;
            size_t i = rowStart + (size_t)x;
            if (!(d > t.depth[i]))
                continue;
            for (int k = 0; k < na; ++k)
                attr[k] = pa[k].base + pa[k].dx * fx + pa[k].dy * fy;
            uint32_t c;
            if constexpr (TEX) {
                float u = attr[6], v = attr[7];
                if constexpr (PERSP) {
                    float iz = piz.base + piz.dx * fx + piz.dy * fy;
                    float z = iz > 0.0f ? 1.0f / iz : 0.0f;
                    u *= z;
                    v *= z;
                }
                float tex[3];
                Texel(s.tex, u, v, s.bilinear, tex);
                c = Pack(tex[0] * attr[0] + attr[3], tex[1] * attr[1] + attr[4],
                         tex[2] * attr[2] + attr[5]);
            } else {
                c = Pack(attr[0], attr[1], attr[2]);
            }
            if constexpr (BLEND) {
                t.color[i] = Blend(c, t.color[i], s.opacity);
            } else {
                t.color[i] = c;
                t.depth[i] = d;
            }
        }
        for (int k = 0; k < 3; ++k)
            e[k].row += e[k].b;
    }
}

Plane MakePlane(double f0, double f1, double f2, double x10, double y10, double x20, double y20,
                double inv)
{
    double df1 = f1 - f0, df2 = f2 - f0;
    return Plane{(float)f0, (float)((df1 * y20 - df2 * y10) * inv),
                 (float)((df2 * x10 - df1 * x20) * inv)};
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

}  // namespace

void rsTriangle(const RTarget& t, const RSVert& va, const RSVert& vb, const RSVert& vc, const RShade& s)
{
    const RSVert* v[3] = {&va, &vb, &vc};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = (int64_t)std::llround((double)v[i]->x * kSub);
        Y[i] = (int64_t)std::llround((double)v[i]->y * kSub);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return;
    if (area < 0) {   // polygons are two-sided: wind every triangle the same way
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    int64_t bx0 = std::max<int64_t>(CeilDiv(std::min({X[0], X[1], X[2]}), kSub), t.x0);
    int64_t bx1 = std::min<int64_t>(FloorDiv(std::max({X[0], X[1], X[2]}), kSub), t.x1 - 1);
    int64_t by0 = std::max<int64_t>(CeilDiv(std::min({Y[0], Y[1], Y[2]}), kSub), t.y0);
    int64_t by1 = std::min<int64_t>(FloorDiv(std::max({Y[0], Y[1], Y[2]}), kSub), t.y1 - 1);
    if (bx0 > bx1 || by0 > by1)
        return;

    // Edge k runs from vertex k+1 to k+2 and is positive inside.
    Edge e[3];
    for (int k = 0; k < 3; ++k) {
        int i = (k + 1) % 3, j = (k + 2) % 3;
        int64_t A = Y[i] - Y[j], B = X[j] - X[i];
        bool topLeft = A > 0 || (A == 0 && B > 0);
        int64_t px = bx0 * kSub, py = by0 * kSub;
        e[k].a = A * kSub;
        e[k].b = B * kSub;
        e[k].row = B * (py - Y[i]) + A * (px - X[i]) - (topLeft ? 0 : 1);
    }

    double x0 = (double)X[0] / kSub, y0 = (double)Y[0] / kSub;
    double x10 = (double)X[1] / kSub - x0, y10 = (double)Y[1] / kSub - y0;
    double x20 = (double)X[2] / kSub - x0, y20 = (double)Y[2] / kSub - y0;
    double inv = 1.0 / (x10 * y20 - y10 * x20);
    Plane pd = MakePlane(v[0]->d, v[1]->d, v[2]->d, x10, y10, x20, y20, inv);
    Plane piz = MakePlane(v[0]->iz, v[1]->iz, v[2]->iz, x10, y10, x20, y20, inv);
    int na = s.tex ? 8 : 3;
    Plane pa[8];
    for (int k = 0; k < na; ++k)
        pa[k] = MakePlane(v[0]->a[k], v[1]->a[k], v[2]->a[k], x10, y10, x20, y20, inv);

    bool blend = s.opacity < 1.0f;
    float fx0 = (float)x0, fy0 = (float)y0;
    if (s.tex) {
        if (t.persp) {
            if (blend)
                Fill<true, true, true>(t, s, bx0, by0, bx1, by1, e, pd, piz, pa, na, fx0, fy0);
            else
                Fill<true, false, true>(t, s, bx0, by0, bx1, by1, e, pd, piz, pa, na, fx0, fy0);
        } else {
            if (blend)
                Fill<true, true, false>(t, s, bx0, by0, bx1, by1, e, pd, piz, pa, na, fx0, fy0);
            else
                Fill<true, false, false>(t, s, bx0, by0, bx1, by1, e, pd, piz, pa, na, fx0, fy0);
        }
    } else {
        if (blend)
            Fill<false, true, false>(t, s, bx0, by0, bx1, by1, e, pd, piz, pa, na, fx0, fy0);
        else
            Fill<false, false, false>(t, s, bx0, by0, bx1, by1, e, pd, piz, pa, na, fx0, fy0);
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
