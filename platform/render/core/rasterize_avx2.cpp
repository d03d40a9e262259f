// The kernels built for processors with AVX2: eight pixels or vertices in one register. Chosen
// at run time; the results are those of the baseline build, bit for bit (no fused multiply-add).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#pragma GCC target("avx2")
#define RS_HAVE_AVX2_BUILD 1
#endif

#include "rasterize.h"
#include "vertices.h"

#ifdef RS_HAVE_AVX2_BUILD
#include <algorithm>
#include <immintrin.h>

#define RS_FILL rsFillAvx2
#define RS_FILL_OPAQUE rsFillOpaqueAvx2
#define RS_FILL_SMALL rsFillSmallAvx2
#define RS_FILL_TINY rsFillTinyAvx2
#define RS_AVX2_BUILD 1
#include "rasterblock.h"
#define RS_VERTS rsVertsAvx2
#include "vertexblock.h"

namespace {

// Eight rows of four 32-bit values turned round: r[c] holds value c of the eight rows.
inline void RsTurn(const __m128i row[8], __m256i r[4])
{
    const __m256i r0 = _mm256_set_m128i(row[4], row[0]), r1 = _mm256_set_m128i(row[5], row[1]);
    const __m256i r2 = _mm256_set_m128i(row[6], row[2]), r3 = _mm256_set_m128i(row[7], row[3]);
    const __m256i t0 = _mm256_unpacklo_epi32(r0, r1), t1 = _mm256_unpackhi_epi32(r0, r1);
    const __m256i t2 = _mm256_unpacklo_epi32(r2, r3), t3 = _mm256_unpackhi_epi32(r2, r3);
    r[0] = _mm256_unpacklo_epi64(t0, t2);
    r[1] = _mm256_unpackhi_epi64(t0, t2);
    r[2] = _mm256_unpacklo_epi64(t1, t3);
    r[3] = _mm256_unpackhi_epi64(t1, t3);
}

inline void RsCornerRows(const RPolyDraw* const p[8], int k, const RVData* base, size_t offset, __m256i r[4])
{
    __m128i row[8];
    for (int j = 0; j < 8; ++j)
        row[j] = _mm_loadu_si128((const __m128i*)((const char*)(base + p[j]->idx[k]) + offset));
    RsTurn(row, r);
}

// Four 32-bit values from byte offset of the vertex of corner k of eight polygons, each read as
// one 16-byte row, turned round.

// The out bits, X, Y and depth key of corner k of eight polygons, read as one row (out, X, Y, d).
inline void RsLookCorner(const RPolyDraw* const p[8], int k, const RVData* base, __m256i& out, __m256i& x,
                         __m256i& y, __m256i* d = nullptr)
{
    static_assert(offsetof(RVData, out) == 12 && offsetof(RVData, X) == 16 && offsetof(RVData, Y) == 20,
                  "out, X and Y side by side");
    __m256i r[4];
    RsCornerRows(p, k, base, 12, r);
    out = r[0];
    x = r[1];
    y = r[2];
    if (d)
        *d = r[3];
}

// Four of the eight 32-bit integers of v, the low (h 0) or high (h 1) half, as doubles.
inline __m256d RsWide(__m256i v, int h)
{
    return _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
}

// The edges of four triangles, corners in fixed point (exact in double) wound with a positive area,
// for the fill rule's sample test: sample (x, y) is inside when every edge's a (x - xi) + b (y - yi)
// is positive, or zero off a top or left edge.
struct RsCornerEdges {
    __m256d px[3], py[3], a[3], b[3], topLeft[3];

    RsCornerEdges(const __m256d x[3], const __m256d y[3])
    {
        const __m256d dzero = _mm256_setzero_pd();
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            px[k] = x[k];
            py[k] = y[k];
            a[k] = _mm256_sub_pd(y[i], y[j]);
            b[k] = _mm256_sub_pd(x[j], x[i]);
            topLeft[k] = _mm256_or_pd(_mm256_cmp_pd(a[k], dzero, _CMP_GT_OQ),
                                      _mm256_and_pd(_mm256_cmp_pd(a[k], dzero, _CMP_EQ_OQ),
                                                    _mm256_cmp_pd(b[k], dzero, _CMP_GT_OQ)));
        }
    }

    // All ones in the lanes whose triangle covers the sample at (x, y), in fixed point.
    __m256d Covers(__m256d x, __m256d y) const
    {
        const __m256d dzero = _mm256_setzero_pd();
        __m256d covered = _mm256_cmp_pd(dzero, dzero, _CMP_EQ_OQ);
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3;
            const __m256d e = _mm256_add_pd(_mm256_mul_pd(a[k], _mm256_sub_pd(x, px[i])),
                                            _mm256_mul_pd(b[k], _mm256_sub_pd(y, py[i])));
            covered = _mm256_and_pd(covered, _mm256_blendv_pd(_mm256_cmp_pd(e, dzero, _CMP_GT_OQ),
                                                              _mm256_cmp_pd(e, dzero, _CMP_GE_OQ), topLeft[k]));
        }
        return covered;
    }
};

inline int RsLanes(__m256i m)
{
    return _mm256_movemask_ps(_mm256_castsi256_ps(m));
}

}  // namespace

int32_t rsLookAvx2(const RPolyDraw* polys, int32_t count, const RVData* base, const int32_t scissor[4],
                   float faceSign, bool opaque, bool quads, RLook* picks, RLook* away, int32_t* turned)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sx0 = _mm256_set1_epi32(scissor[0]), sy0 = _mm256_set1_epi32(scissor[1]);
    const __m256i sx1 = _mm256_set1_epi32(scissor[2]), sy1 = _mm256_set1_epi32(scissor[3]);
    const __m256d sign = _mm256_set1_pd((double)faceSign), dzero = _mm256_setzero_pd();
    int32_t picked = 0, back = 0;
    for (int32_t first = 0; first < count; first += 8) {
        const int32_t lanes = std::min(8, count - first);
        // Lanes past the end repeat the last polygon and are left out below. A whole eight, the
        // usual case, is read from one address without the clamp.
        const RPolyDraw* p[8];
        if (lanes == 8)
            for (int j = 0; j < 8; ++j)
                p[j] = polys + first + j;
        else
            for (int j = 0; j < 8; ++j)
                p[j] = polys + std::min(first + j, count - 1);
        __m256i o[4], X[4], Y[4];
        // A triangle's fourth corner repeats its third.
        for (int k = 0; k < (quads ? 4 : 3); ++k)
            RsLookCorner(p, k, base, o[k], X[k], Y[k]);
        if (!quads) {
            o[3] = o[2];
            X[3] = X[2];
            Y[3] = Y[2];
        }
        const __m256i anyOut = _mm256_or_si256(_mm256_or_si256(o[0], o[1]), _mm256_or_si256(o[2], o[3]));
        const __m256i allOut = _mm256_and_si256(_mm256_and_si256(o[0], o[1]), _mm256_and_si256(o[2], o[3]));
        // The box of samples, as rsSampleBox works it out.
        const __m256i x0 = _mm256_min_epi32(_mm256_min_epi32(X[0], X[1]), _mm256_min_epi32(X[2], X[3]));
        const __m256i x1 = _mm256_max_epi32(_mm256_max_epi32(X[0], X[1]), _mm256_max_epi32(X[2], X[3]));
        const __m256i y0 = _mm256_min_epi32(_mm256_min_epi32(Y[0], Y[1]), _mm256_min_epi32(Y[2], Y[3]));
        const __m256i y1 = _mm256_max_epi32(_mm256_max_epi32(Y[0], Y[1]), _mm256_max_epi32(Y[2], Y[3]));
        const __m256i bx0 = _mm256_max_epi32(_mm256_sub_epi32(zero, _mm256_srai_epi32(_mm256_sub_epi32(zero, x0), 8)), sx0);
        const __m256i by0 = _mm256_max_epi32(_mm256_sub_epi32(zero, _mm256_srai_epi32(_mm256_sub_epi32(zero, y0), 8)), sy0);
        const __m256i bx1 = _mm256_min_epi32(_mm256_srai_epi32(x1, 8), sx1);
        const __m256i by1 = _mm256_min_epi32(_mm256_srai_epi32(y1, 8), sy1);
        const int empty = RsLanes(_mm256_or_si256(_mm256_cmpgt_epi32(bx0, bx1), _mm256_cmpgt_epi32(by0, by1)));
        // The doubled area, exact in double: within the guard band of any viewport under 80,000
        // pixels across the differences stay under 2^26.
        const __m256i ax = _mm256_sub_epi32(X[1], X[0]), ay = _mm256_sub_epi32(Y[1], Y[0]);
        const __m256i bx = _mm256_sub_epi32(X[2], X[0]), by = _mm256_sub_epi32(Y[2], Y[0]);
        __m256d area[2];
        int backs = 0;
        for (int h = 0; h < 2; ++h) {
            area[h] = _mm256_sub_pd(_mm256_mul_pd(RsWide(ax, h), RsWide(by, h)), _mm256_mul_pd(RsWide(ay, h), RsWide(bx, h)));
            backs |= _mm256_movemask_pd(_mm256_cmp_pd(_mm256_mul_pd(sign, area[h]), dzero, _CMP_LT_OQ)) << 4 * h;
        }
        const int valid = (1 << lanes) - 1;
        const int inside = RsLanes(_mm256_cmpeq_epi32(anyOut, zero)) & valid;
        const int seen = RsLanes(_mm256_cmpeq_epi32(allOut, zero)) & valid;
        // Many triangles far off have one sample in their box and miss it: they draw nothing,
        // which the set-up would find by the fill rule after all the rest was worked out for
        // them (rsTriSetupShapeBoxed). Found here, by the same rule, wound as the set-up winds
        // them; the edge values are exact in double, as the area is.
        const int single = inside & ~empty &
                           RsLanes(_mm256_and_si256(_mm256_cmpeq_epi32(bx0, bx1), _mm256_cmpeq_epi32(by0, by1)));
        int missed = 0;
        if (!quads && single != 0) {
            const __m256d sub = _mm256_set1_pd(256.0);
            for (int h = 0; h < 2; ++h) {
                const __m256d swap = _mm256_cmp_pd(area[h], dzero, _CMP_LT_OQ);
                const __m256d x1d = RsWide(X[1], h), x2d = RsWide(X[2], h), y1d = RsWide(Y[1], h), y2d = RsWide(Y[2], h);
                const __m256d px[3] = {RsWide(X[0], h), _mm256_blendv_pd(x1d, x2d, swap), _mm256_blendv_pd(x2d, x1d, swap)};
                const __m256d py[3] = {RsWide(Y[0], h), _mm256_blendv_pd(y1d, y2d, swap), _mm256_blendv_pd(y2d, y1d, swap)};
                const __m256d sx = _mm256_mul_pd(RsWide(bx0, h), sub), sy = _mm256_mul_pd(RsWide(by0, h), sub);
                const __m256d covered = RsCornerEdges(px, py).Covers(sx, sy);
                missed |= (~_mm256_movemask_pd(covered) & 15) << 4 * h;
            }
            missed &= single;
        }
        const int turnedAway = opaque ? inside & ~empty & backs & ~missed : 0;
        int draw = seen & ~(inside & empty) & ~turnedAway & ~missed;
        if ((draw | turnedAway) == 0)
            continue;
        alignas(32) int32_t outs[8], box[4][8];
        alignas(32) double areas[8];
        _mm256_store_si256((__m256i*)outs, anyOut);
        _mm256_store_si256((__m256i*)box[0], bx0);
        _mm256_store_si256((__m256i*)box[1], by0);
        _mm256_store_si256((__m256i*)box[2], bx1);
        _mm256_store_si256((__m256i*)box[3], by1);
        _mm256_store_pd(areas, area[0]);
        _mm256_store_pd(areas + 4, area[1]);
        auto put = [&](RLook& l, int j) {
            l.i = first + j;
            l.anyOut = (uint32_t)outs[j];
            l.area = (int64_t)areas[j];
            for (int c = 0; c < 4; ++c)
                l.box[c] = box[c][j];
        };
        for (int m = draw; m != 0; m &= m - 1)
            put(picks[picked++], __builtin_ctz(m));
        for (int m = turnedAway; m != 0; m &= m - 1)
            put(away[back++], __builtin_ctz(m));
    }
    *turned = back;
    return picked;
}

int32_t rsAwayUnhiddenAvx2(const RTarget& t, const RPolyDraw* polys, const RVData* base, RLook* away, int32_t count)
{
    if (!t.zmin)
        return count;
    const __m256d sub = _mm256_set1_pd(1.0 / 256), dzero = _mm256_setzero_pd();
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    auto abs = [&](__m256d v) { return _mm256_and_pd(v, absMask); };
    int32_t kept = 0;
    for (int32_t first = 0; first < count; first += 8) {
        const int32_t lanes = std::min(8, count - first);
        const RPolyDraw* p[8];
        alignas(32) double area[8];
        alignas(32) int32_t box[4][8];
        for (int j = 0; j < 8; ++j) {
            const RLook& l = away[lanes == 8 ? first + j : std::min(first + j, count - 1)];
            p[j] = polys + l.i;
            area[j] = (double)l.area;
            for (int c = 0; c < 4; ++c)
                box[c][j] = l.box[c];
        }
        // The next eight's corners are asked for ahead: by the time a clump's turned-away
        // triangles are tested, the pixels filled since have pushed its vertices out of the cache.
        for (int32_t j = first + 8; j < std::min(first + 16, count); ++j)
            for (int k = 0; k < 3; ++k)
                _mm_prefetch((const char*)(base + polys[away[j].i].idx[k]) + 12, _MM_HINT_T0);
        __m256i o, X[3], Y[3], D[3];
        for (int k = 0; k < 3; ++k)
            RsLookCorner(p, k, base, o, X[k], Y[k], &D[k]);
        // rsTriSurelyHidden's bound, in the same operations, four lanes at a time.
        alignas(32) double bound[8];
        int usable = 0;
        for (int h = 0; h < 2; ++h) {
            auto depth = [h](__m256i v) {
                return _mm256_cvtps_pd(h ? _mm256_extractf128_ps(_mm256_castsi256_ps(v), 1)
                                         : _mm256_castps256_ps128(_mm256_castsi256_ps(v)));
            };
            const __m256d d0 = depth(D[0]), d1 = depth(D[1]), d2 = depth(D[2]);
            const __m256d sum = _mm256_add_pd(_mm256_add_pd(d0, d1), d2);
            const __m256d a = _mm256_load_pd(area + 4 * h);
            // Finite depths (their sum less itself is 0) and an area.
            const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(sum, sum), dzero, _CMP_EQ_OQ),
                                             _mm256_cmp_pd(a, dzero, _CMP_NEQ_OQ));
            usable |= _mm256_movemask_pd(ok) << 4 * h;
            const __m256d dmax = _mm256_max_pd(_mm256_max_pd(d0, d1), d2);
            const __m256d dmin = _mm256_min_pd(_mm256_min_pd(d0, d1), d2);
            const __m256d x0 = _mm256_mul_pd(RsWide(X[0], h), sub), y0 = _mm256_mul_pd(RsWide(Y[0], h), sub);
            const __m256d x10 = abs(_mm256_sub_pd(_mm256_mul_pd(RsWide(X[1], h), sub), x0));
            const __m256d x20 = abs(_mm256_sub_pd(_mm256_mul_pd(RsWide(X[2], h), sub), x0));
            const __m256d y10 = abs(_mm256_sub_pd(_mm256_mul_pd(RsWide(Y[1], h), sub), y0));
            const __m256d y20 = abs(_mm256_sub_pd(_mm256_mul_pd(RsWide(Y[2], h), sub), y0));
            auto boxAt = [&](int c) { return RsWide(_mm256_load_si256((const __m256i*)box[c]), h); };
            const __m256d fx = _mm256_max_pd(abs(_mm256_sub_pd(boxAt(0), x0)), abs(_mm256_sub_pd(boxAt(2), x0)));
            const __m256d fy = _mm256_max_pd(abs(_mm256_sub_pd(boxAt(1), y0)), abs(_mm256_sub_pd(boxAt(3), y0)));
            const __m256d det = _mm256_div_pd(abs(a), _mm256_set1_pd(65536.0));
            const __m256d reach = _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(y10, y20), fx),
                                                _mm256_mul_pd(_mm256_add_pd(x10, x20), fy));
            const __m256d terms = _mm256_add_pd(abs(d0), _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(dmax, dmin), reach), det));
            _mm256_store_pd(bound + 4 * h, _mm256_add_pd(dmax, _mm256_mul_pd(_mm256_set1_pd(0x1p-18),
                                                                             _mm256_add_pd(terms, abs(dmax)))));
        }
        for (int j = 0; j < lanes; ++j) {
            const RLook& l = away[first + j];   // not yet overwritten: kept <= first + j
            if (!(p[j]->sides == 3 && (usable >> j & 1) && rsBlocksBehind(t, l.box, bound[j])))
                away[kept++] = l;
        }
    }
    return kept;
}

namespace {

// The unit vector of (x, y, z) as normalize gives it, lane by lane; false lanes in the answer
// (which are all ones where it is unit) keep their values.
inline __m256 RsNormalize(__m256& x, __m256& y, __m256& z)
{
    const __m256 len = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)),
                                                    _mm256_mul_ps(z, z)));
    const __m256 unit = _mm256_and_ps(_mm256_cmp_ps(len, _mm256_setzero_ps(), _CMP_GT_OQ),
                                      _mm256_cmp_ps(len, _mm256_set1_ps(INFINITY), _CMP_LT_OQ));
    const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), len);
    x = _mm256_blendv_ps(x, _mm256_mul_ps(x, inv), unit);
    y = _mm256_blendv_ps(y, _mm256_mul_ps(y, inv), unit);
    z = _mm256_blendv_ps(z, _mm256_mul_ps(z, inv), unit);
    return unit;
}

inline __m256 RsNeg(__m256 v)
{
    return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f));
}

}  // namespace

void rsTriBatchAvx2(const RPolyDraw* polys, const RVData* base, const RLook* const looks[8], int32_t count,
                    float faceSign, bool persp, RTriBatch& out)
{
    static_assert(offsetof(RVData, q) == 0, "the position opens a vertex");
    // Lanes past the end repeat the last triangle and are left out below.
    const RPolyDraw* p[8];
    __m128i boxRow[8];
    uint32_t negative = 0, flat = 0;
    for (int j = 0; j < 8; ++j) {
        const RLook& l = *looks[std::min(j, count - 1)];
        p[j] = polys + l.i;
        boxRow[j] = _mm_loadu_si128((const __m128i*)l.box);
        negative |= (uint32_t)(l.area < 0) << j;
        flat |= (uint32_t)(l.area == 0) << j;
    }
    const uint32_t lanes = (1u << count) - 1;
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);

    // The face: its normal from the corners in camera space (each edge's terms added in turn to
    // zero), unit, and turned towards the viewer seen from its centre.
    __m256 q[3][3];
    for (int k = 0; k < 3; ++k) {
        __m256i r[4];
        RsCornerRows(p, k, base, 0, r);
        for (int c = 0; c < 3; ++c)
            q[k][c] = _mm256_castsi256_ps(r[c]);
    }
    const __m256 zero = _mm256_setzero_ps();
    __m256 nx = zero, ny = zero, nz = zero, cx = zero, cy = zero, cz = zero;
    for (int i = 0; i < 3; ++i) {
        const __m256* a = q[i];
        const __m256* b = q[i + 1 < 3 ? i + 1 : 0];
        nx = _mm256_add_ps(nx, _mm256_mul_ps(_mm256_sub_ps(a[1], b[1]), _mm256_add_ps(a[2], b[2])));
        ny = _mm256_add_ps(ny, _mm256_mul_ps(_mm256_sub_ps(a[2], b[2]), _mm256_add_ps(a[0], b[0])));
        nz = _mm256_add_ps(nz, _mm256_mul_ps(_mm256_sub_ps(a[0], b[0]), _mm256_add_ps(a[1], b[1])));
    }
    const __m256 sign = _mm256_set1_ps(faceSign);
    nx = _mm256_mul_ps(nx, sign);
    ny = _mm256_mul_ps(ny, sign);
    nz = _mm256_mul_ps(nz, sign);
    const __m256 unit = RsNormalize(nx, ny, nz);
    for (int i = 0; i < 3; ++i) {
        cx = _mm256_add_ps(cx, q[i][0]);
        cy = _mm256_add_ps(cy, q[i][1]);
        cz = _mm256_add_ps(cz, q[i][2]);
    }
    const __m256 third = _mm256_set1_ps(1.0f / 3.0f);
    cx = _mm256_mul_ps(cx, third);
    cy = _mm256_mul_ps(cy, third);
    cz = _mm256_mul_ps(cz, third);
    __m256 vx = zero, vy = zero, vz = _mm256_set1_ps(-1.0f);
    if (persp) {
        __m256 ux = RsNeg(cx), uy = RsNeg(cy), uz = RsNeg(cz);
        const __m256 seen = RsNormalize(ux, uy, uz);
        vx = _mm256_blendv_ps(vx, ux, seen);
        vy = _mm256_blendv_ps(vy, uy, seen);
        vz = _mm256_blendv_ps(vz, uz, seen);
    }
    const __m256 toward = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, vx), _mm256_mul_ps(ny, vy)),
                                        _mm256_mul_ps(nz, vz));
    const __m256 flip = _mm256_and_ps(unit, _mm256_cmp_ps(toward, zero, _CMP_LT_OQ));
    nx = _mm256_blendv_ps(nx, RsNeg(nx), flip);
    ny = _mm256_blendv_ps(ny, RsNeg(ny), flip);
    nz = _mm256_blendv_ps(nz, RsNeg(nz), flip);
    _mm256_storeu_ps(out.fn[0], nx);
    _mm256_storeu_ps(out.fn[1], ny);
    _mm256_storeu_ps(out.fn[2], nz);
    _mm256_storeu_ps(out.cen[0], cx);
    _mm256_storeu_ps(out.cen[1], cy);
    _mm256_storeu_ps(out.cen[2], cz);
    out.degenerate = (uint32_t)~_mm256_movemask_ps(unit) & lanes;
    out.flipped = (uint32_t)_mm256_movemask_ps(flip) & lanes;

    // The shape: corners wound with a positive area (where it is negative the second and third
    // swap places), then the set-up's arithmetic in the same order, four lanes at a time (x / 256
    // is x times 2^-8 exactly).
    __m256i o, X[3], Y[3], D[3];
    for (int k = 0; k < 3; ++k)
        RsLookCorner(p, k, base, o, X[k], Y[k], &D[k]);
    const __m256i swap = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32((int32_t)negative), bit), bit);
    auto wind = [&](__m256i (&v)[3]) {
        const __m256i v1 = v[1];
        v[1] = _mm256_blendv_epi8(v[1], v[2], swap);
        v[2] = _mm256_blendv_epi8(v[2], v1, swap);
    };
    wind(X);
    wind(Y);
    wind(D);
    for (int k = 0; k < 3; ++k) {
        _mm256_storeu_si256((__m256i*)out.X[k], X[k]);
        _mm256_storeu_si256((__m256i*)out.Y[k], Y[k]);
    }
    _mm256_storeu_si256((__m256i*)out.d0, D[0]);
    out.swapped = (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(swap)) & lanes;
    const __m256d sub = _mm256_set1_pd(1.0 / 256), one = _mm256_set1_pd(1.0);
    for (int h = 0; h < 2; ++h) {
        auto depth = [h](__m256i v) {
            return _mm256_cvtps_pd(h ? _mm256_extractf128_ps(_mm256_castsi256_ps(v), 1)
                                     : _mm256_castps256_ps128(_mm256_castsi256_ps(v)));
        };
        const __m256d x0 = _mm256_mul_pd(RsWide(X[0], h), sub), y0 = _mm256_mul_pd(RsWide(Y[0], h), sub);
        const __m256d x10 = _mm256_sub_pd(_mm256_mul_pd(RsWide(X[1], h), sub), x0);
        const __m256d y10 = _mm256_sub_pd(_mm256_mul_pd(RsWide(Y[1], h), sub), y0);
        const __m256d x20 = _mm256_sub_pd(_mm256_mul_pd(RsWide(X[2], h), sub), x0);
        const __m256d y20 = _mm256_sub_pd(_mm256_mul_pd(RsWide(Y[2], h), sub), y0);
        const __m256d inv = _mm256_div_pd(one, _mm256_sub_pd(_mm256_mul_pd(x10, y20), _mm256_mul_pd(y10, x20)));
        const __m256d d0 = depth(D[0]);
        const __m256d df1 = _mm256_sub_pd(depth(D[1]), d0), df2 = _mm256_sub_pd(depth(D[2]), d0);
        const __m256d dx = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(df1, y20), _mm256_mul_pd(df2, y10)), inv);
        const __m256d dy = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(df2, x10), _mm256_mul_pd(df1, x20)), inv);
        _mm256_storeu_pd(out.x10 + 4 * h, x10);
        _mm256_storeu_pd(out.y10 + 4 * h, y10);
        _mm256_storeu_pd(out.x20 + 4 * h, x20);
        _mm256_storeu_pd(out.y20 + 4 * h, y20);
        _mm256_storeu_pd(out.inv + 4 * h, inv);
        _mm_storeu_ps(out.x0 + 4 * h, _mm256_cvtpd_ps(x0));
        _mm_storeu_ps(out.y0 + 4 * h, _mm256_cvtpd_ps(y0));
        _mm_storeu_ps(out.ddx + 4 * h, _mm256_cvtpd_ps(dx));
        _mm_storeu_ps(out.ddy + 4 * h, _mm256_cvtpd_ps(dy));
    }
    // Refused: no area, or a box of up to four pixels whose samples it misses by the fill rule,
    // tested by the set-up's rule with the edge values exact in double (as the area is). Each
    // lane tries four samples: those of its box row by row, the last ones repeated where it holds
    // fewer.
    __m256i box[4];
    RsTurn(boxRow, box);
    const __m256i w = _mm256_add_epi32(_mm256_sub_epi32(box[2], box[0]), _mm256_set1_epi32(1));
    const __m256i h = _mm256_add_epi32(_mm256_sub_epi32(box[3], box[1]), _mm256_set1_epi32(1));
    const __m256i four = _mm256_set1_epi32(4);
    const __m256i smallBox = _mm256_andnot_si256(
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(w, four), _mm256_cmpgt_epi32(h, four)),
                        _mm256_cmpgt_epi32(_mm256_mullo_epi32(w, h), _mm256_set1_epi32((int32_t)kRsSampleTestMost))),
        _mm256_set1_epi32(-1));
    const uint32_t small = (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(smallBox)) & lanes & ~flat;
    uint32_t missed = 0;
    if (small != 0) {
        const __m256i one1 = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2);
        const __m256i single = _mm256_cmpeq_epi32(w, one1), pair = _mm256_cmpeq_epi32(w, two);
        __m256i sx[4], sy[4];
        for (int t = 0; t < 4; ++t) {
            const __m256i st = _mm256_set1_epi32(t);
            // Across a row of one: down the column; of two: two rows of two; else along the row.
            const __m256i dx = _mm256_blendv_epi8(_mm256_blendv_epi8(st, _mm256_set1_epi32(t & 1), pair),
                                                  _mm256_setzero_si256(), single);
            const __m256i dy = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_setzero_si256(), _mm256_set1_epi32(t >> 1), pair),
                                                  st, single);
            sx[t] = _mm256_min_epi32(_mm256_add_epi32(box[0], dx), box[2]);
            sy[t] = _mm256_min_epi32(_mm256_add_epi32(box[1], dy), box[3]);
        }
        const __m256d dzero = _mm256_setzero_pd(), sub256 = _mm256_set1_pd(256.0);
        for (int hh = 0; hh < 2; ++hh) {
            if ((small >> 4 * hh & 15) == 0)
                continue;
            const __m256d px[3] = {RsWide(X[0], hh), RsWide(X[1], hh), RsWide(X[2], hh)};
            const __m256d py[3] = {RsWide(Y[0], hh), RsWide(Y[1], hh), RsWide(Y[2], hh)};
            const RsCornerEdges edges(px, py);
            __m256d any = dzero;
            for (int t = 0; t < 4; ++t)
                any = _mm256_or_pd(any, edges.Covers(_mm256_mul_pd(RsWide(sx[t], hh), sub256),
                                                     _mm256_mul_pd(RsWide(sy[t], hh), sub256)));
            missed |= (uint32_t)(~_mm256_movemask_pd(any) & 15) << 4 * hh;
        }
    }
    out.refused = (flat | (missed & small)) & lanes;
}

bool rsHaveAvx2()
{
    static const bool have = [] {
        __builtin_cpu_init();   // also when called before the library's constructors ran
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#else
int32_t rsLookAvx2(const RPolyDraw*, int32_t, const RVData*, const int32_t[4], float, bool, bool, RLook*, RLook*,
                   int32_t* turned)
{
    *turned = 0;
    return 0;   // never called: rsHaveAvx2 answers false
}

int32_t rsAwayUnhiddenAvx2(const RTarget&, const RPolyDraw*, const RVData*, RLook*, int32_t count)
{
    return count;   // never called: rsHaveAvx2 answers false
}

void rsVertsAvx2(const RVertFrame& f, const float* pos, const float* nrm, int32_t count, RVData* out)
{
    rsVertsSse(f, pos, nrm, count, out);
}

void rsFillAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    rsFillSse(t, tri, x0, y0, x1, y1);
}

void rsFillOpaqueAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    rsFillOpaqueSse(t, tri, x0, y0, x1, y1);
}

bool rsFillSmallAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return rsFillSmallSse(t, tri, x0, y0, x1, y1);
}

bool rsFillTinyAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return rsFillTinySse(t, tri, x0, y0, x1, y1);
}

void rsTriBatchAvx2(const RPolyDraw*, const RVData*, const RLook* const[8], int32_t, float, bool, RTriBatch&)
{
    // never called: rsHaveAvx2 answers false
}

bool rsHaveAvx2()
{
    return false;
}
#endif
