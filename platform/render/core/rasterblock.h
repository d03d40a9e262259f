// The block kernel for opaque untextured triangles, written once with the compiler's vector
// extensions and built twice: for the baseline processor (rasterize.cpp) and for AVX2
// (rasterize_avx2.cpp). Include after defining RS_FILL, RS_FILL_OPAQUE, RS_FILL_SMALL and
// RS_FILL_TINY, the kernels' names.
//
// The region is cut into 8 x 8 pixel blocks, each row of blocks first narrowed to where the
// edges let the triangle reach. Each edge is classified over a whole block in 64-bit
// arithmetic: outside (the block is skipped), inside (the edge is not tested there) or crossing
// it; only crossing edges are evaluated per pixel, in 32 bits, which suffices because an edge
// value changes sign inside the block. A block whose farthest depth the triangle cannot come
// nearer than is skipped too. Per row of eight pixels, depth is tested before the colour is
// worked out. Every value a pixel gets is computed from the pixel's own position and the
// triangle alone, so any cut of the target into scissor rectangles gives the same picture.
//
// Most triangles of a detailed scene cover a few pixels. The small kernel takes those whose
// region lies within four columns of blocks and sixteen rows: it classifies nothing, testing the
// three edges at every pixel in 32 bits, bounds the triangle's depth once for its few blocks,
// and evaluates the planes with the block kernel's operations, so both give the same pixels.
// The tiny kernel takes the most common of them, a region up to four columns wide and four rows
// high within one or two columns of blocks: two rows of four pixels share a register, so that a
// triangle of a few pixels takes one or two passes of the row's work, the same operations per
// pixel again. A region of one or two pixels is drawn pixel by pixel, with no set-up for more.
// RS_FILL picks the kernel by the region's size.
#include <cfloat>
#include <cstring>

// The helpers below return 32-byte vectors; they are inlined and never cross a module
// boundary, so the note that the baseline build returns them differently does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// The small kernel's limit on a triangle's width and height, in 1/256 pixel.
constexpr uint32_t kRsSmallSpan = 32 * 256;

typedef int32_t RVi __attribute__((vector_size(32)));
typedef float RVf __attribute__((vector_size(32)));
typedef int32_t RV4i __attribute__((vector_size(16)));
typedef uint32_t RV4u __attribute__((vector_size(16)));
typedef float RV4f __attribute__((vector_size(16)));
typedef int64_t RV4l __attribute__((vector_size(32)));

inline bool RsAny(const RVi& m)
{
#if defined(__AVX__) || defined(RS_AVX2_BUILD)
    return __builtin_ia32_movmskps256((__attribute__((vector_size(32))) float)m) != 0;
#elif defined(__SSE2__)
    typedef int32_t V4i __attribute__((vector_size(16)));
    typedef float V4f __attribute__((vector_size(16)));
    V4i lo = {m[0], m[1], m[2], m[3]}, hi = {m[4], m[5], m[6], m[7]};
    return __builtin_ia32_movmskps((V4f)(lo | hi)) != 0;
#else
    uint64_t q[4];
    std::memcpy(q, &m, sizeof q);
    return (q[0] | q[1] | q[2] | q[3]) != 0;
#endif
}

// Whether any of four 64-bit lanes is set.
inline bool RsAny4l(const RV4l& m)
{
#if defined(__AVX__) || defined(RS_AVX2_BUILD)
    return __builtin_ia32_movmskpd256((__attribute__((vector_size(32))) double)m) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

inline RVi RsLoadI(const void* p)
{
    RVi v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline RVf RsLoadF(const void* p)
{
    RVf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline RVi RsChannel(const RVf& value)
{
    RVf c = value;
    const RVf zero = {}, one = zero + 1.0f;
    c = c > zero ? c : zero;   // also NaN
    c = c < one ? c : one;
    return __builtin_convertvector(c * 255.0f + 0.5f, RVi);
}

// A channel from its value already scaled to 255 c + 0.5: the same clamping and rounding.
inline RVi RsChannelScaled(const RVf& value)
{
    RVf v = value;
    const RVf zero = {}, top = zero + 255.0f;
#ifdef RS_AVX2_BUILD
    // The same selections in one instruction each: the larger, else the second (NaN).
    v = __builtin_ia32_maxps256(v, zero);
    v = __builtin_ia32_minps256(v, top);
#else
    v = v > zero ? v : zero;   // also NaN
    v = v < top ? v : top;
#endif
    return __builtin_convertvector(v, RVi);
}

// RsChannelScaled for four values.
inline RV4i RsChannelScaled4(const RV4f& value)
{
    RV4f v = value;
    const RV4f zero = {}, top = zero + 255.0f;
#if defined(__SSE__) || defined(RS_AVX2_BUILD)
    v = __builtin_ia32_minps(__builtin_ia32_maxps(v, zero), top);
#else
    v = v > zero ? v : zero;   // also NaN
    v = v < top ? v : top;
#endif
    return __builtin_convertvector(v, RV4i);
}

// One pixel known to be inside the triangle.
inline void RsPixel(const RTarget& t, const RTri& tri, int32_t x, int32_t y)
{
    float fx = (float)x - tri.x0, fy = (float)y - tri.y0;
    size_t i = (size_t)y * t.w + (size_t)x;
    float d = tri.d.base + tri.d.dx * fx + tri.d.dy * fy;
    if (!(d > t.depth[i]))
        return;
    const RPlane &pr = tri.c[0], &pg = tri.c[1], &pb = tri.c[2];
    RVf cv = {pr.base + pr.dx * fx + pr.dy * fy, pg.base + pg.dx * fx + pg.dy * fy,
              pb.base + pb.dx * fx + pb.dy * fy};
    RVi ch = RsChannel(cv);
    t.color[i] = (uint32_t)ch[0] << 16 | (uint32_t)ch[1] << 8 | (uint32_t)ch[2];
    t.depth[i] = d;
}

// What every pixel of a triangle is worked out from, copied out of the target and the triangle:
// stores into the buffers could alias the originals, which would then be read again.
struct RsFill {
    uint32_t* color;
    float* depth;
    int32_t w, h;
    float tx0, ty0;
    RPlane pd;
    RPlane pr, pg, pb;   // the colour planes scaled once to 255 c + 0.5
};

inline RsFill RsFillOf(const RTarget& t, const RTri& tri)
{
    RsFill f{t.color, t.depth, t.w, t.h, tri.x0, tri.y0, tri.d, {}, {}, {}};
    RPlane* pc[3] = {&f.pr, &f.pg, &f.pb};
    for (int k = 0; k < 3; ++k)
        *pc[k] = RPlane{tri.c[k].base * 255.0f + 0.5f, tri.c[k].dx * 255.0f, tri.c[k].dy * 255.0f};
    return f;
}

// A column of eight pixels from bx: the lanes that may be drawn, their x relative to the
// triangle and the depth and colour planes evaluated along it.
struct RsColumn {
    int32_t bx;
    RVi lanes;
    RVf fx;
    RVf d, r, g, b;
};

inline RsColumn RsColumnAt(const RsFill& f, int32_t bx, const RVi& lanes)
{
    const RVi iota = {0, 1, 2, 3, 4, 5, 6, 7};
    RsColumn col{bx, lanes, __builtin_convertvector(bx + iota, RVf) - f.tx0, {}, {}, {}, {}};
    col.d = f.pd.base + f.pd.dx * col.fx;
    col.r = f.pr.base + f.pr.dx * col.fx;
    col.g = f.pg.base + f.pg.dx * col.fx;
    col.b = f.pb.base + f.pb.dx * col.fx;
    return col;
}

// Rows ry0..ry1 of a column, e the edge values of its first row moved on by step per row:
// depth is tested before the colour is worked out. INSIDE: no edge crosses the rows, so every
// lane is inside (e and step are zero). Whether a pixel that held far, the block's bound, or
// farther was written: depths only come nearer, so otherwise the bound stays right, and exact
// if it was.
template <bool INSIDE = false>
inline bool RsRows(const RsFill& f, const RsColumn& col, const RVi (&e)[3], const int32_t step[3],
                   int32_t ry0, int32_t ry1, float far)
{
    RVi e0 = e[0], e1 = e[1], e2 = e[2];
    RVi atFar = {};
    for (int32_t y = ry0; y <= ry1; ++y) {
        RVi m = col.lanes;
        if (!INSIDE) {
            m &= (e0 | e1 | e2) >= 0;
            e0 += step[0];
            e1 += step[1];
            e2 += step[2];
            if (!RsAny(m))
                continue;
        }
        float fy = (float)y - f.ty0;
        size_t i = (size_t)y * f.w + (size_t)col.bx;
        RVf z = RsLoadF(f.depth + i);
        RVf d = col.d + f.pd.dy * fy;
        m &= d > z;
        if (!RsAny(m))
            continue;
        RVi c = RsChannelScaled(col.r + f.pr.dy * fy) << 16 | RsChannelScaled(col.g + f.pg.dy * fy) << 8 |
                RsChannelScaled(col.b + f.pb.dy * fy);
#ifdef RS_AVX2_BUILD
        // Only the lanes drawn are stored: the old colours need not be read.
        __builtin_ia32_maskstored256((__attribute__((vector_size(32))) int*)(f.color + i), m, c);
#else
        RVi old = RsLoadI(f.color + i);
        RVi outC = m ? c : old;
        std::memcpy(f.color + i, &outC, sizeof outC);
#endif
        RVf outZ = m ? d : z;
        std::memcpy(f.depth + i, &outZ, sizeof outZ);
        atFar |= m & (z <= far);
    }
    return RsAny(atFar);
}

// The three edges side by side (the fourth lane is unused), for a region whose pixels lie
// within 32 columns and 16 rows of its corner (ox, oy): at pixel (ox + i, oy + r) the edge
// function A x + B y - C is E + A i + B r, with A = Y[i] - Y[j], B = X[j] - X[i] for the edge
// from corner i to corner j. False when an edge spans 32 pixels or more: below that every value
// fits 32 bits (the spans worked out in unsigned arithmetic, exact whatever the corners), the
// corners lying within the span of the corner and a couple of blocks.
struct RsEdges {
    RV4i A, B, E;
};

inline bool RsEdgesAt(const RTri& tri, int32_t ox, int32_t oy, RsEdges& out)
{
    const RV4i X = {tri.X[0], tri.X[1], tri.X[2], 0}, Y = {tri.Y[0], tri.Y[1], tri.Y[2], 0};
    const RV4i Xi = __builtin_shufflevector(X, X, 1, 2, 0, 3), Xj = __builtin_shufflevector(X, X, 2, 0, 1, 3);
    const RV4i Yi = __builtin_shufflevector(Y, Y, 1, 2, 0, 3), Yj = __builtin_shufflevector(Y, Y, 2, 0, 1, 3);
    const RV4u spanX = Xj > Xi ? (RV4u)Xj - (RV4u)Xi : (RV4u)Xi - (RV4u)Xj;
    const RV4u spanY = Yj > Yi ? (RV4u)Yj - (RV4u)Yi : (RV4u)Yi - (RV4u)Yj;
    const RV4i wide = (spanX >= kRsSmallSpan) | (spanY >= kRsSmallSpan);
    if (wide[0] | wide[1] | wide[2])
        return false;
    out.A = Yi - Yj;
    out.B = Xj - Xi;
    // With K = A X + B Y + bias relative to (ox, oy), E = -ceil(K / 256).
    const RV4i topLeft = (out.A > 0) | ((out.A == 0) & (out.B > 0));
    const RV4i K = out.A * (Xi - ox * 256) + out.B * (Yi - oy * 256) + 1 + topLeft;
    out.E = (-K) >> 8;
    return true;
}

// The edge functions in 64 bits: pixel (x, y) is inside when A x + B y >= C for all three, C
// the fixed-point edge function with its fill-rule bias, divided by 256 and rounded so that its
// sign is unchanged.
inline void RsEdges64(const RTri& tri, int64_t A[3], int64_t B[3], int64_t C[3])
{
    for (int k = 0; k < 3; ++k) {
        int i = k == 2 ? 0 : k + 1, j = k == 0 ? 2 : k - 1;
        int64_t a = (int64_t)tri.Y[i] - tri.Y[j], b = (int64_t)tri.X[j] - tri.X[i];
        bool topLeft = a > 0 || (a == 0 && b > 0);
        int64_t K = a * tri.X[i] + b * tri.Y[i] + (topLeft ? 0 : 1);
        A[k] = a;
        B[k] = b;
        C[k] = -((-K) >> 8);   // ceil(K / 256)
    }
}

// The nearest depth any pixel of the box x0..x1, y0..y1 can get from the plane pd through
// (tx0, ty0): the pixels' own sums, each term taken at whichever end of the box makes it
// largest (rounding keeps the order of values, so this bounds every pixel's sum without slack).
inline float RsNearest(const RPlane& pd, float tx0, float ty0, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    float zx0 = pd.dx * ((float)x0 - tx0), zx1 = pd.dx * ((float)x1 - tx0);
    float zy0 = pd.dy * ((float)y0 - ty0), zy1 = pd.dy * ((float)y1 - ty0);
    return (pd.base + (zx0 > zx1 ? zx0 : zx1)) + (zy0 > zy1 ? zy0 : zy1);
}

// The farthest depth of the block at bx, by, worked out afresh.
inline float RsFarthest(const RsFill& f, int32_t bx, int32_t by)
{
    int32_t rows = f.h - by < 8 ? f.h - by : 8;
    const float* src = f.depth + (size_t)by * f.w + (size_t)bx;
    RVf low = RsLoadF(src);
    for (int32_t r = 1; r < rows; ++r) {
        RVf v = RsLoadF(src + (size_t)r * f.w);
        low = v < low ? v : low;
    }
    // The least of the eight lanes, halving: depths are never NaN.
    RVf half = __builtin_shufflevector(low, low, 4, 5, 6, 7, 0, 1, 2, 3);
    low = half < low ? half : low;
    half = __builtin_shufflevector(low, low, 2, 3, 0, 1, 6, 7, 4, 5);
    low = half < low ? half : low;
    half = __builtin_shufflevector(low, low, 1, 0, 3, 2, 5, 4, 7, 6);
    low = half < low ? half : low;
    return low[0];
}

// Four pixels of a row from i: the lanes of m take colour c, and all four depth z (their own
// where m is clear). Nothing is stored when no lane is set, so that the row may stand for one
// outside the region.
inline void RsStore4(const RsFill& f, size_t i, const RV4i& m, const RV4i& c, const RV4f& z)
{
#ifdef RS_AVX2_BUILD
    __builtin_ia32_maskstored((RV4i*)(f.color + i), m, c);
    __builtin_ia32_maskstoreps((RV4f*)(f.depth + i), m, z);
#else
    if (m[0] | m[1] | m[2] | m[3]) {
        RV4i old;
        std::memcpy(&old, f.color + i, sizeof old);
        const RV4i out = m ? c : old;
        std::memcpy(f.color + i, &out, sizeof out);
        std::memcpy(f.depth + i, &z, sizeof z);
    }
#endif
}

// The tiny kernel's region, s its first of four columns, in PAIRS pairs of rows from y0: lane j
// is pixel (s + j % 4, y + j / 4) of the pair from y. No branch depends on which pixels draw.
// The rows lie within two rows of blocks and, CROSS, the columns within two columns of blocks,
// each lane tested against its block's bound.
template <int PAIRS, bool CROSS>
inline void RsTiny(const RTarget& t, const RTri& tri, const RsEdges& g, int32_t s, int32_t x0, int32_t y0,
                   int32_t x1, int32_t y1)
{
    const RsFill px = RsFillOf(t, tri);
    const RVi lx = {0, 1, 2, 3, 0, 1, 2, 3}, ly = {0, 0, 0, 0, 1, 1, 1, 1};
    const RVi xs = s + lx;
    const RVi inX = (xs >= x0) & (xs <= x1);
    // The planes along the four columns, as the column kernels evaluate them.
    const RVf fx = __builtin_convertvector(xs, RVf) - px.tx0;
    const RVf d0 = px.pd.base + px.pd.dx * fx, r0 = px.pr.base + px.pr.dx * fx;
    const RVf g0 = px.pg.base + px.pg.dx * fx, b0 = px.pb.base + px.pb.dx * fx;
    // The blocks: top left, top right, bottom left, bottom right (the right ones when CROSS, the
    // bottom ones the top ones again when the rows lie within one row of blocks).
    const int32_t bx = s & ~7, by[2] = {y0 & ~7, y1 & ~7};
    const RVi right = CROSS ? xs >= bx + 8 : RVi{};
    float* zb[4] = {};
    float far[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    if (t.zmin) {
        const size_t zRow = (size_t)((t.w + 7) >> 3);
        for (int k = 0; k < 4; k += CROSS ? 1 : 2) {
            zb[k] = t.zmin + (size_t)(by[k >> 1] >> 3) * zRow + (size_t)(bx >> 3) + (size_t)(k & 1);
            far[k] = *zb[k];
        }
    }
    const RVf farTop = right ? RVf{} + far[1] : RVf{} + far[0];
    const RVf farBottom = right ? RVf{} + far[3] : RVf{} + far[2];
    RVi e0 = g.E[0] + g.A[0] * lx + g.B[0] * ly;
    RVi e1 = g.E[1] + g.A[1] * lx + g.B[1] * ly;
    RVi e2 = g.E[2] + g.A[2] * lx + g.B[2] * ly;
    RVi atTop = {}, atBottom = {};
    for (int p = 0; p < PAIRS; ++p) {
        const int32_t y = y0 + 2 * p;   // within the region; y + 1 may not be
        const RVi ys = y + ly;
        const RVi bottom = (ys & ~7) != by[0];
        RVi m = inX & (ys <= y1) & ((e0 | e1 | e2) >= 0);
        e0 += 2 * g.B[0];
        e1 += 2 * g.B[1];
        e2 += 2 * g.B[2];
        // A half below the region reads the first half's row and draws nothing.
        const size_t iLo = (size_t)y * px.w + (size_t)s, iHi = y + 1 <= y1 ? iLo + (size_t)px.w : iLo;
        RV4f zLo, zHi;
        std::memcpy(&zLo, px.depth + iLo, sizeof zLo);
        std::memcpy(&zHi, px.depth + iHi, sizeof zHi);
        const RVf z = __builtin_shufflevector(zLo, zHi, 0, 1, 2, 3, 4, 5, 6, 7);
        const RVf fy = __builtin_convertvector(ys, RVf) - px.ty0;
        const RVf d = d0 + px.pd.dy * fy;
        m &= d > z;
        const RVi c = RsChannelScaled(r0 + px.pr.dy * fy) << 16 | RsChannelScaled(g0 + px.pg.dy * fy) << 8 |
                      RsChannelScaled(b0 + px.pb.dy * fy);
        const RVf outZ = m ? d : z;
        RsStore4(px, iLo, __builtin_shufflevector(m, m, 0, 1, 2, 3), __builtin_shufflevector(c, c, 0, 1, 2, 3),
                 __builtin_shufflevector(outZ, outZ, 0, 1, 2, 3));
        RsStore4(px, iHi, __builtin_shufflevector(m, m, 4, 5, 6, 7), __builtin_shufflevector(c, c, 4, 5, 6, 7),
                 __builtin_shufflevector(outZ, outZ, 4, 5, 6, 7));
        // Whether a pixel that held its block's bound, or farther, was written.
        const RVi at = m & (z <= (bottom ? farBottom : farTop));
        atTop |= at & ~bottom;
        atBottom |= at & bottom;
    }
    if (!zb[0])
        return;
    const RVi atBlock[4] = {atTop & ~right, atTop & right, atBottom & ~right, atBottom & right};
    for (int k = 0; k < 4; k += CROSS ? 1 : 2)
        if (RsAny(atBlock[k]))
            *zb[k] = RsFarthest(px, bx + 8 * (k & 1), by[k >> 1]);
}

// Whether the small kernel takes a region by its size, and the tiny kernel, from column s.
inline bool RsSmallFits(const RTarget& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return ((x1 - (x0 & ~7) < 32) & (y1 - y0 < 16)) && (x1 | 7) < t.w;
}

inline bool RsTinyFits(const RTarget& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t& s)
{
    // Four columns from s, all within the columns of blocks the region touches, whose blocks
    // are whole: from x0 when it crosses into a second column, else within the first.
    const int32_t bx = x0 & ~7;
    s = x0 < bx + 4 || x1 > bx + 7 ? x0 : bx + 4;
    return ((x1 - s < 4) & (y1 - y0 < 4)) && (x1 | 7) < t.w;
}

// Whether a region is one or two pixels, in whole blocks.
inline bool RsFewFits(const RTarget& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return x1 - x0 + y1 - y0 <= 1 && (x1 | 7) < t.w;
}

// A region of one or two pixels, each tested and drawn on its own with the column kernels'
// operations: such a triangle is not worth any set-up for more.
__attribute__((noinline)) void RsFew(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1)
{
    int64_t A[3], B[3], C[3];
    RsEdges64(tri, A, B, C);
    const RsFill px = RsFillOf(t, tri);
    const size_t zRow = (size_t)((t.w + 7) >> 3);
    // The colour planes side by side (the fourth lane unused), evaluated as the columns do.
    const RV4f cBase = {px.pr.base, px.pg.base, px.pb.base, 0.0f};
    const RV4f cDx = {px.pr.dx, px.pg.dx, px.pb.dx, 0.0f}, cDy = {px.pr.dy, px.pg.dy, px.pb.dy, 0.0f};
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            if (A[0] * x + B[0] * y < C[0] || A[1] * x + B[1] * y < C[1] || A[2] * x + B[2] * y < C[2])
                continue;
            const float fx = (float)x - px.tx0, fy = (float)y - px.ty0;
            const size_t i = (size_t)y * px.w + (size_t)x;
            const float d = (px.pd.base + px.pd.dx * fx) + px.pd.dy * fy, z = px.depth[i];
            if (!(d > z))
                continue;
            const RV4i c = RsChannelScaled4((cBase + cDx * fx) + cDy * fy);
            px.color[i] = (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | (uint32_t)c[2];
            px.depth[i] = d;
            float* zb = t.zmin ? t.zmin + (size_t)(y >> 3) * zRow + (size_t)(x >> 3) : nullptr;
            if (zb && z <= *zb)
                *zb = RsFarthest(px, x & ~7, y & ~7);
        }
}

// The small kernel's region from the column of blocks at ox. False, drawing nothing, when an
// edge is too long for it, unless ANY: then the block kernel draws the triangle. Kept apart from
// the test of the region's size, so that a triangle the kernel does not take costs only that
// test, and a call that needs no answer passes straight on here.
template <bool ANY>
__attribute__((noinline)) bool RsSmall(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1)
{
    const int32_t ox = x0 & ~7;
    RsEdges g;
    if (!RsEdgesAt(tri, ox, y0, g)) {
        if (ANY)
            RS_FILL_OPAQUE(t, tri, x0, y0, x1, y1);
        return ANY;
    }
    const RV4i A = g.A, B = g.B, E = g.E;
    const int32_t step[3] = {B[0], B[1], B[2]};
    const RsFill px = RsFillOf(t, tri);
    const float top = RsNearest(px.pd, px.tx0, px.ty0, x0, y0, x1, y1);
    const size_t zRow = (size_t)((t.w + 7) >> 3);
    const RVi iota = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int32_t bx = ox; bx <= x1; bx += 8) {
        RVi xs = bx + iota;
        const RsColumn col = RsColumnAt(px, bx, (xs >= x0) & (xs <= x1));
        for (int32_t by = y0 & ~7; by <= y1; by += 8) {
            int32_t ry0 = by > y0 ? by : y0, ry1 = by + 7 < y1 ? by + 7 : y1;
            float* zb = nullptr;
            if (t.zmin) {
                zb = t.zmin + (size_t)(by >> 3) * zRow + (size_t)(bx >> 3);
                if (top <= *zb)
                    continue;
            }
            const RV4i at = E + A * (bx - ox) + B * (ry0 - y0);
            const RVi e[3] = {at[0] + A[0] * iota, at[1] + A[1] * iota, at[2] + A[2] * iota};
            if (RsRows(px, col, e, step, ry0, ry1, zb ? *zb : FLT_MAX) && zb)
                *zb = RsFarthest(px, bx, by);
        }
    }
    return true;
}

// The tiny kernel's region from column s, as RsTinyFits found it; an edge too long for it as
// for RsSmall.
template <bool ANY>
__attribute__((noinline)) bool RsTinyEdges(const RTarget& t, const RTri& tri, int32_t s, int32_t x0, int32_t y0,
                                           int32_t x1, int32_t y1)
{
    RsEdges g;
    if (!RsEdgesAt(tri, s, y0, g)) {
        if (ANY)
            RS_FILL_OPAQUE(t, tri, x0, y0, x1, y1);
        return ANY;
    }
    const bool cross = (x1 >> 3) != (x0 >> 3);
    if (y1 - y0 < 2)
        (cross ? RsTiny<1, true> : RsTiny<1, false>)(t, tri, g, s, x0, y0, x1, y1);
    else
        (cross ? RsTiny<2, true> : RsTiny<2, false>)(t, tri, g, s, x0, y0, x1, y1);
    return true;
}

}  // namespace

void RS_FILL_OPAQUE(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const RsFill px = RsFillOf(t, tri);
    const int32_t w = t.w, sx0 = t.x0, sx1 = t.x1;
    float* const zmin = t.zmin;
    const size_t zRow = (size_t)((w + 7) >> 3);
    const float tx0 = tri.x0, ty0 = tri.y0;
    // F(x, y) = A x + B y - C >= 0 inside, for pixel x, y.
    int64_t A[3], B[3], C[3];
    RsEdges64(tri, A, B, C);
    // Per edge, the x where it crosses row y is cross + crossStep y (inside at or beyond it for
    // A > 0, at or before it for A < 0): it narrows each row of blocks to those the triangle
    // reaches. And the offsets from a block's corner to its smallest and largest edge value.
    double cross[3] = {0, 0, 0}, crossStep[3] = {0, 0, 0};
    int64_t offLo[3], offHi[3];
    for (int k = 0; k < 3; ++k) {
        const int64_t a = A[k], b = B[k];
        if (a != 0 && x1 - x0 >= 24) {
            double inv = 1.0 / (double)a;
            cross[k] = (double)C[k] * inv;
            crossStep[k] = -(double)b * inv;
        }
        offLo[k] = (a < 0 ? a * 7 : 0) + (b < 0 ? b * 7 : 0);
        offHi[k] = (a > 0 ? a * 7 : 0) + (b > 0 ? b * 7 : 0);
    }
    const RVi iota = {0, 1, 2, 3, 4, 5, 6, 7};
    const RPlane pd = tri.d;
    const RVi laneA[3] = {(int32_t)A[0] * iota, (int32_t)A[1] * iota, (int32_t)A[2] * iota};
    const RV4l vA8 = {8 * A[0], 8 * A[1], 8 * A[2], 0}, vB = {B[0], B[1], B[2], 0};
    const RV4l vLo = {offLo[0], offLo[1], offLo[2], 0}, vHi = {offHi[0], offHi[1], offHi[2], 0};
    // Per edge, B by - C - 8 A at the row of blocks, moved on with by (exact integers).
    int64_t rowBase[3];
    for (int k = 0; k < 3; ++k)
        rowBase[k] = B[k] * ((y0 & ~7) - 8) - C[k] - 8 * A[k];
    for (int32_t by = y0 & ~7; by <= y1; by += 8) {
        for (int k = 0; k < 3; ++k)
            rowBase[k] += 8 * B[k];
        int32_t ry0 = by > y0 ? by : y0, ry1 = by + 7 < y1 ? by + 7 : y1;
        int32_t xa = x0, xb = x1;
        if (x1 - x0 >= 24) {
            // The reach of rows ry0..ry1, a pixel wider each side for rounding.
            double lo = x0, hi = x1;
            for (int k = 0; k < 3; ++k) {
                double c0 = cross[k] + crossStep[k] * ry0, c1 = cross[k] + crossStep[k] * ry1;
                if (A[k] > 0) {
                    double m = c0 < c1 ? c0 : c1;
                    lo = m > lo ? m : lo;
                } else if (A[k] < 0) {
                    double m = c0 > c1 ? c0 : c1;
                    hi = m < hi ? m : hi;
                }
            }
            if (!(lo <= hi + 2.0))
                continue;
            xa = (int32_t)lo - 1;   // lo, hi are past x0 - 2 >= -2
            xb = (int32_t)hi + 1;
            xa = xa > x0 ? xa : x0;
            xb = xb < x1 ? xb : x1;
        }
        // Edge values at the first block's corner, and from a block's corner to its first row,
        // the three edges side by side (the fourth lane stays zero: never outside nor crossing).
        RV4l f = {A[0] * (xa & ~7) + rowBase[0], A[1] * (xa & ~7) + rowBase[1], A[2] * (xa & ~7) + rowBase[2], 0};
        const RV4l down = vB * (int64_t)(ry0 - by);
        float* const zRowStart = zmin ? zmin + (size_t)(by >> 3) * zRow : nullptr;
        const float b0 = pd.dy * ((float)ry0 - ty0), b1 = pd.dy * ((float)ry1 - ty0);
        const float nearY = b0 > b1 ? b0 : b1;
        for (int32_t bx = xa & ~7; bx <= xb; bx += 8) {
            // Classify the edges over the block; only those crossing it are tested per pixel.
            f += vA8;
            if (RsAny4l((f + vHi) < 0))
                continue;
            // Crossing: every value in the block lies between the two, which fits 32 bits.
            const RV4l crossing = (f + vLo) < 0;
            const RV4l first = f + down;
            const int32_t crossed = (int32_t)(crossing[0] | crossing[1] | crossing[2]);
            const RVi e[3] = {((int32_t)first[0] + laneA[0]) & (int32_t)crossing[0],
                              ((int32_t)first[1] + laneA[1]) & (int32_t)crossing[1],
                              ((int32_t)first[2] + laneA[2]) & (int32_t)crossing[2]};
            const int32_t stepB[3] = {(int32_t)B[0] & (int32_t)crossing[0], (int32_t)B[1] & (int32_t)crossing[1],
                                      (int32_t)B[2] & (int32_t)crossing[2]};
            if (bx + 8 > w) {
                // The block runs past the end of the row: pixel by pixel.
                int32_t xe = sx1 - 1 < bx + 7 ? sx1 - 1 : bx + 7;
                for (int32_t y = ry0; y <= ry1; ++y)
                    for (int32_t x = bx > sx0 ? bx : sx0; x <= xe; ++x)
                        if (A[0] * x + B[0] * y >= C[0] && A[1] * x + B[1] * y >= C[1] &&
                            A[2] * x + B[2] * y >= C[2])
                            RsPixel(t, tri, x, y);
                continue;
            }
            float* zb = nullptr;
            if (zRowStart) {
                // Skip the block when the triangle cannot come nearer anywhere in it than what
                // it holds: the pixels' own sums, each term taken at whichever end of the block
                // makes it largest, bound them (rounding keeps the order of values).
                zb = zRowStart + (size_t)(bx >> 3);
                float a0 = pd.dx * ((float)bx - tx0), a1 = pd.dx * ((float)(bx + 7) - tx0);
                if ((pd.base + (a0 > a1 ? a0 : a1)) + nearY <= *zb)
                    continue;
            }
            RVi xs = bx + iota;
            const RsColumn col = RsColumnAt(px, bx, (xs >= sx0) & (xs < sx1));
            const float far = zb ? *zb : FLT_MAX;
            const bool atFar = crossed ? RsRows<false>(px, col, e, stepB, ry0, ry1, far)
                                       : RsRows<true>(px, col, e, stepB, ry0, ry1, far);
            if (atFar && zb)
                *zb = RsFarthest(px, bx, by);
        }
    }
}

bool RS_FILL_SMALL(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return RsSmallFits(t, x0, y0, x1, y1) && RsSmall<false>(t, tri, x0, y0, x1, y1);
}

bool RS_FILL_TINY(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t s;
    return RsTinyFits(t, x0, y0, x1, y1, s) && RsTinyEdges<false>(t, tri, s, x0, y0, x1, y1);
}

void RS_FILL(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t s;
    if (RsFewFits(t, x0, y0, x1, y1))
        RsFew(t, tri, x0, y0, x1, y1);
    else if (RsTinyFits(t, x0, y0, x1, y1, s))
        RsTinyEdges<true>(t, tri, s, x0, y0, x1, y1);
    else if (RsSmallFits(t, x0, y0, x1, y1))
        RsSmall<true>(t, tri, x0, y0, x1, y1);
    else
        RS_FILL_OPAQUE(t, tri, x0, y0, x1, y1);
}
