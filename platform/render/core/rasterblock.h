// The block kernel for opaque untextured triangles, written once with the compiler's vector
// extensions and built twice: for the baseline processor (rasterize.cpp) and for AVX2
// (rasterize_avx2.cpp). Include after defining RS_FILL_OPAQUE and RS_FILL_SMALL, the kernels' names.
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
// and evaluates the planes only in rows that draw, with the block kernel's operations, so both
// give the same pixels.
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
    v = v > zero ? v : zero;   // also NaN
    v = v < top ? v : top;
    return __builtin_convertvector(v, RVi);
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
// triangle and, for columns of many rows, the depth and colour planes evaluated along it.
struct RsColumn {
    int32_t bx;
    RVi lanes;
    RVf fx;
    RVf d, r, g, b;
};

inline RsColumn RsColumnAt(const RsFill& f, int32_t bx, const RVi& lanes, bool planes)
{
    const RVi iota = {0, 1, 2, 3, 4, 5, 6, 7};
    RsColumn col{bx, lanes, __builtin_convertvector(bx + iota, RVf) - f.tx0, {}, {}, {}, {}};
    if (planes) {
        col.d = f.pd.base + f.pd.dx * col.fx;
        col.r = f.pr.base + f.pr.dx * col.fx;
        col.g = f.pg.base + f.pg.dx * col.fx;
        col.b = f.pb.base + f.pb.dx * col.fx;
    }
    return col;
}

// Rows ry0..ry1 of a column, e the edge values of its first row moved on by step per row:
// depth is tested before the colour is worked out. PLANES: the column's planes were evaluated,
// else each row evaluates them as it needs them, with the same operations. Whether a pixel that
// held far, the block's bound, or farther was written: depths only come nearer, so otherwise
// the bound stays right, and exact if it was.
template <bool PLANES>
inline bool RsRows(const RsFill& f, const RsColumn& col, const RVi (&e)[3], const int32_t step[3],
                   int32_t ry0, int32_t ry1, float far)
{
    RVi e0 = e[0], e1 = e[1], e2 = e[2];
    RVi atFar = {};
    for (int32_t y = ry0; y <= ry1; ++y) {
        RVi m = col.lanes & ((e0 | e1 | e2) >= 0);
        e0 += step[0];
        e1 += step[1];
        e2 += step[2];
        if (!RsAny(m))
            continue;
        float fy = (float)y - f.ty0;
        size_t i = (size_t)y * f.w + (size_t)col.bx;
        RVf z = RsLoadF(f.depth + i);
        RVf d = (PLANES ? col.d : f.pd.base + f.pd.dx * col.fx) + f.pd.dy * fy;
        m &= d > z;
        if (!RsAny(m))
            continue;
        RVf r = PLANES ? col.r : f.pr.base + f.pr.dx * col.fx;
        RVf g = PLANES ? col.g : f.pg.base + f.pg.dx * col.fx;
        RVf b = PLANES ? col.b : f.pb.base + f.pb.dx * col.fx;
        RVi c = RsChannelScaled(r + f.pr.dy * fy) << 16 | RsChannelScaled(g + f.pg.dy * fy) << 8 |
                RsChannelScaled(b + f.pb.dy * fy);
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

}  // namespace

void RS_FILL_OPAQUE(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const RsFill px = RsFillOf(t, tri);
    const int32_t w = t.w, sx0 = t.x0, sx1 = t.x1;
    float* const zmin = t.zmin;
    const size_t zRow = (size_t)((w + 7) >> 3);
    const float tx0 = tri.x0, ty0 = tri.y0;
    // F(x, y) = A x + B y - C >= 0 inside, for pixel x, y: the fixed-point edge function with
    // its fill-rule bias, divided by 256 and rounded so that its sign is unchanged.
    int64_t A[3], B[3], C[3];
    // Per edge, the x where it crosses row y is cross + crossStep y (inside at or beyond it for
    // A > 0, at or before it for A < 0): it narrows each row of blocks to those the triangle
    // reaches. And the offsets from a block's corner to its smallest and largest edge value.
    double cross[3] = {0, 0, 0}, crossStep[3] = {0, 0, 0};
    int64_t offLo[3], offHi[3];
    for (int k = 0; k < 3; ++k) {
        int i = k == 2 ? 0 : k + 1, j = k == 0 ? 2 : k - 1;
        int64_t a = (int64_t)tri.Y[i] - tri.Y[j], b = (int64_t)tri.X[j] - tri.X[i];
        bool topLeft = a > 0 || (a == 0 && b > 0);
        int64_t K = a * tri.X[i] + b * tri.Y[i] + (topLeft ? 0 : 1);
        A[k] = a;
        B[k] = b;
        C[k] = -((-K) >> 8);   // ceil(K / 256)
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
        // Edge values at the first block's corner, and from a block's corner to its first row.
        int64_t f[3], down[3];
        for (int k = 0; k < 3; ++k) {
            f[k] = A[k] * (xa & ~7) + rowBase[k];
            down[k] = B[k] * (ry0 - by);
        }
        float* const zRowStart = zmin ? zmin + (size_t)(by >> 3) * zRow : nullptr;
        const float b0 = pd.dy * ((float)ry0 - ty0), b1 = pd.dy * ((float)ry1 - ty0);
        const float nearY = b0 > b1 ? b0 : b1;
        for (int32_t bx = xa & ~7; bx <= xb; bx += 8) {
            // Classify the edges over the block; only those crossing it are tested per pixel.
            RVi e[3];
            int32_t stepB[3];
            bool out = false;
            for (int k = 0; k < 3; ++k) {
                f[k] += 8 * A[k];
                out = out || f[k] + offHi[k] < 0;
                // Crossing: every value in the block lies between the two, which fits 32 bits.
                int32_t crossing = f[k] + offLo[k] < 0 ? -1 : 0;
                e[k] = ((int32_t)(f[k] + down[k]) + laneA[k]) & crossing;
                stepB[k] = (int32_t)B[k] & crossing;
            }
            if (out)
                continue;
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
            const RsColumn col = RsColumnAt(px, bx, (xs >= sx0) & (xs < sx1), true);
            if (RsRows<true>(px, col, e, stepB, ry0, ry1, zb ? *zb : FLT_MAX) && zb)
                *zb = RsFarthest(px, bx, by);
        }
    }
}

bool RS_FILL_SMALL(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int32_t ox = x0 & ~7;
    if (x1 - ox >= 32 || y1 - y0 >= 16 || (x1 | 7) >= t.w)
        return false;
    // The three edges side by side (the fourth lane is unused): A = Y[i] - Y[j], B = X[j] - X[i]
    // for the edge from corner i to corner j.
    typedef int32_t RV4i __attribute__((vector_size(16)));
    const RV4i X = {tri.X[0], tri.X[1], tri.X[2], 0}, Y = {tri.Y[0], tri.Y[1], tri.Y[2], 0};
    const RV4i Xi = __builtin_shufflevector(X, X, 1, 2, 0, 3), Xj = __builtin_shufflevector(X, X, 2, 0, 1, 3);
    const RV4i Yi = __builtin_shufflevector(Y, Y, 1, 2, 0, 3), Yj = __builtin_shufflevector(Y, Y, 2, 0, 1, 3);
    // Every edge must span less than the limit, which keeps every value below in 32 bits (the
    // spans worked out in unsigned arithmetic, exact whatever the corners).
    typedef uint32_t RV4u __attribute__((vector_size(16)));
    const RV4u spanX = Xj > Xi ? (RV4u)Xj - (RV4u)Xi : (RV4u)Xi - (RV4u)Xj;
    const RV4u spanY = Yj > Yi ? (RV4u)Yj - (RV4u)Yi : (RV4u)Yi - (RV4u)Yj;
    const RV4i wide = (spanX >= kRsSmallSpan) | (spanY >= kRsSmallSpan);
    if (wide[0] | wide[1] | wide[2])
        return false;
    const RV4i A = Yi - Yj, B = Xj - Xi;
    // Per edge, A x + B y - C at (ox + i, y0 + r) is E + A i + B r. The corners lie within the
    // span of (ox, y0) and a couple of blocks, so every value fits 32 bits; E is worked out from
    // the corners relative to (ox, y0): with K = A X + B Y + bias relative to it, E = -ceil(K / 256).
    const RV4i topLeft = (A > 0) | ((A == 0) & (B > 0));
    const RV4i K = A * (Xi - ox * 256) + B * (Yi - y0 * 256) + 1 + topLeft;
    const RV4i E = (-K) >> 8;
    const int32_t step[3] = {B[0], B[1], B[2]};
    const RsFill px = RsFillOf(t, tri);
    const float top = RsNearest(px.pd, px.tx0, px.ty0, x0, y0, x1, y1);
    const size_t zRow = (size_t)((t.w + 7) >> 3);
    const RVi iota = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int32_t bx = ox; bx <= x1; bx += 8) {
        RVi xs = bx + iota;
        const RsColumn col = RsColumnAt(px, bx, (xs >= x0) & (xs <= x1), false);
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
            if (RsRows<false>(px, col, e, step, ry0, ry1, zb ? *zb : FLT_MAX) && zb)
                *zb = RsFarthest(px, bx, by);
        }
    }
    return true;
}
