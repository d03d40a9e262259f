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

// The out bits, X, Y and depth key of corner k of eight polygons, each vertex read as one 16-byte
// row (out, X, Y, d) and the eight rows turned round.
inline void RsLookCorner(const RPolyDraw* const p[8], int k, const RVData* base, __m256i& out, __m256i& x,
                         __m256i& y, __m256i* d = nullptr)
{
    static_assert(offsetof(RVData, out) == 12 && offsetof(RVData, X) == 16 && offsetof(RVData, Y) == 20,
                  "out, X and Y side by side");
    __m128i row[8];
    for (int j = 0; j < 8; ++j)
        row[j] = _mm_loadu_si128((const __m128i*)((const char*)(base + p[j]->idx[k]) + 12));
    const __m256i r0 = _mm256_set_m128i(row[4], row[0]), r1 = _mm256_set_m128i(row[5], row[1]);
    const __m256i r2 = _mm256_set_m128i(row[6], row[2]), r3 = _mm256_set_m128i(row[7], row[3]);
    const __m256i t0 = _mm256_unpacklo_epi32(r0, r1), t1 = _mm256_unpackhi_epi32(r0, r1);
    const __m256i t2 = _mm256_unpacklo_epi32(r2, r3), t3 = _mm256_unpackhi_epi32(r2, r3);
    out = _mm256_unpacklo_epi64(t0, t2);
    x = _mm256_unpackhi_epi64(t0, t2);
    y = _mm256_unpacklo_epi64(t1, t3);
    if (d)
        *d = _mm256_unpackhi_epi64(t1, t3);
}

// Four of the eight 32-bit integers of v, the low (h 0) or high (h 1) half, as doubles.
inline __m256d RsWide(__m256i v, int h)
{
    return _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
}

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
        // Lanes past the end repeat the last polygon and are left out below.
        const RPolyDraw* p[8];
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
                __m256d covered = _mm256_cmp_pd(dzero, dzero, _CMP_EQ_OQ);
                for (int k = 0; k < 3; ++k) {
                    const int i = (k + 1) % 3, j = (k + 2) % 3;
                    const __m256d a = _mm256_sub_pd(py[i], py[j]), b = _mm256_sub_pd(px[j], px[i]);
                    const __m256d e = _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(sx, px[i])),
                                                    _mm256_mul_pd(b, _mm256_sub_pd(sy, py[i])));
                    // Off the top and left edges a sample on the edge is outside.
                    const __m256d topLeft = _mm256_or_pd(_mm256_cmp_pd(a, dzero, _CMP_GT_OQ),
                                                         _mm256_and_pd(_mm256_cmp_pd(a, dzero, _CMP_EQ_OQ),
                                                                       _mm256_cmp_pd(b, dzero, _CMP_GT_OQ)));
                    covered = _mm256_and_pd(covered, _mm256_blendv_pd(_mm256_cmp_pd(e, dzero, _CMP_GT_OQ),
                                                                      _mm256_cmp_pd(e, dzero, _CMP_GE_OQ), topLeft));
                }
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
            const RLook& l = away[std::min(first + j, count - 1)];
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

bool rsHaveAvx2()
{
    return false;
}
#endif
