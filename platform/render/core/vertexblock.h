// The vertex kernel: eight vertices at a time to camera space, tested against the clip planes,
// projected to fixed-point pixels, their normals turned and made unit. Written once with the
// compiler's vector extensions and built twice, for the baseline processor (draw.cpp) and for
// AVX2 (rasterize_avx2.cpp). Include after defining RS_VERTS, the kernel's name.
//
// Each lane does the arithmetic of the one-vertex code in the same order (no fused
// multiply-add), so every vertex gets the values it got one at a time, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <immintrin.h>
#include "vertices.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef float RVVf __attribute__((vector_size(32)));
typedef int32_t RVVi __attribute__((vector_size(32)));

inline RVVf RvSqrt(const RVVf& v)
{
#if defined(__AVX__) || defined(RS_AVX2_BUILD)
    return (RVVf)_mm256_sqrt_ps((__m256)v);
#else
    __m128 lo, hi;
    std::memcpy(&lo, &v, 16);
    std::memcpy(&hi, (const char*)&v + 16, 16);
    lo = _mm_sqrt_ps(lo);
    hi = _mm_sqrt_ps(hi);
    RVVf r;
    std::memcpy(&r, &lo, 16);
    std::memcpy((char*)&r + 16, &hi, 16);
    return r;
#endif
}

// Fixed point of eight pixel coordinates: 1/256 pixel, rounded half away from zero, as rsFixed.
// v * 256 is exact in float; so are its whole part (below 2^24 it fits the mantissa, above it is
// the value) and what is left of it, so the rounding needs no wider type. Within the guard band
// the whole part fits 32 bits.
inline RVVi RvFixed8(const RVVf& v)
{
    const RVVf zero = {};
    const RVVf a = v * 256.0f;
    const RVVi negative = a < zero;
    const RVVf m = negative ? -a : a;
    RVVi whole = __builtin_convertvector(m, RVVi);   // truncates
    const RVVf rest = m - __builtin_convertvector(whole, RVVf);
    whole -= rest >= zero + 0.5f;   // true is -1
    return negative ? -whole : whole;
}

// x, y and z of eight points stored one after the other (24 floats from p).
inline void RvDeinterleave(const float* p, RVVf& x, RVVf& y, RVVf& z)
{
    RVVf a, b, c;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 8, sizeof b);
    std::memcpy(&c, p + 16, sizeof c);
    x = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 3, 6, 9, 12, 15, 0, 0), c, 0, 1, 2, 3, 4, 5, 10, 13);
    y = __builtin_shufflevector(__builtin_shufflevector(a, b, 1, 4, 7, 10, 13, 0, 0, 0), c, 0, 1, 2, 3, 4, 8, 11, 14);
    z = __builtin_shufflevector(__builtin_shufflevector(a, b, 2, 5, 8, 11, 14, 0, 0, 0), c, 0, 1, 2, 3, 4, 9, 12, 15);
}

// Turns an 8 x 8 block round: afterwards r[k][j] is what r[j][k] was.
inline void RvTranspose(RVVi (&r)[8])
{
    RVVi t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4)
        for (int h = 0; h < 2; ++h) {
            u[i + 2 * h] = __builtin_shufflevector(t[i + h], t[i + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 2 * h + 1] = __builtin_shufflevector(t[i + h], t[i + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int k = 0; k < 4; ++k) {
        r[k] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

}  // namespace

void RS_VERTS(const RVertFrame& f, const float* pos, const float* nrm, int32_t count, RVData* out)
{
    const float(*m)[4] = f.mv;
    const float(*nm)[3] = f.nm;
    const RVVf zero = {}, one = zero + 1.0f;
    for (int32_t first = 0; first < count; first += 8) {
        int32_t lanes = count - first < 8 ? count - first : 8;
        RVVf px = zero, py = zero, pz = zero, nx = zero, ny = zero, nz = zero;
        if (lanes == 8) {
            RvDeinterleave(pos + 3 * (size_t)first, px, py, pz);
            RvDeinterleave(nrm + 3 * (size_t)first, nx, ny, nz);
        }
        for (int32_t k = 0; k < lanes && lanes < 8; ++k) {
            const float* p = pos + 3 * (size_t)(first + k);
            const float* n = nrm + 3 * (size_t)(first + k);
            px[k] = p[0];
            py[k] = p[1];
            pz[k] = p[2];
            nx[k] = n[0];
            ny[k] = n[1];
            nz[k] = n[2];
        }
        RVVf qx = px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0];
        RVVf qy = px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1];
        RVVf qz = px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2];

        // Distances to the planes: near, then the guard band's left, right, bottom and top.
        RVVf dist[5];
        dist[0] = qz - kRNearClip;
        if (f.persp) {
            dist[1] = qx + f.gw * qz;
            dist[2] = f.gw * qz - qx;
            dist[3] = qy + f.gh * qz;
            dist[4] = f.gh * qz - qy;
        } else {
            dist[1] = qx + f.gw;
            dist[2] = f.gw - qx;
            dist[3] = qy + f.gh;
            dist[4] = f.gh - qy;
        }
        RVVi outBits = {};
        for (int k = 0; k < 5; ++k)
            outBits |= ((dist[k] >= zero) + 1) << k;   // true is -1; NaN is outside

        RVVf iz = f.persp ? one / qz : one;
        RVVf sx = qx * iz * f.kx + f.cx;
        RVVf sy = f.cy - qy * iz * f.ky;
        // Lanes outside a plane are not projected; zero keeps their conversion defined.
        RVVi inside = outBits == 0;
        sx = inside ? sx : zero;
        sy = inside ? sy : zero;
        const RVVi X = RvFixed8(sx), Y = RvFixed8(sy);
        RVVf dk = f.persp ? iz : -qz;

        RVVf tx = nx * nm[0][0] + ny * nm[1][0] + nz * nm[2][0];
        RVVf ty = nx * nm[0][1] + ny * nm[1][1] + nz * nm[2][1];
        RVVf tz = nx * nm[0][2] + ny * nm[1][2] + nz * nm[2][2];
        RVVf len = RvSqrt(tx * tx + ty * ty + tz * tz);
        const RVVf inf = zero + INFINITY;
        RVVi unit = (len > zero) & (len < inf);   // a zero or non-finite normal stays zero
        RVVf inv = one / len;
        tx = unit ? tx * inv : zero;
        ty = unit ? ty * inv : zero;
        tz = unit ? tz * inv : zero;

        if (lanes == 8) {
            // Each vertex's first eight values are one row of the block turned round.
            static_assert(offsetof(RVData, n) == 32, "the first eight values fill 32 bytes");
            RVVi rows[8] = {(RVVi)qx, (RVVi)qy, (RVVi)qz, outBits, X, Y, (RVVi)dk, (RVVi)iz};
            RvTranspose(rows);
            for (int32_t k = 0; k < 8; ++k) {
                RVData& v = out[first + k];
                std::memcpy((void*)&v, &rows[k], 32);
                v.n = V3{tx[k], ty[k], tz[k]};
            }
            continue;
        }
        for (int32_t k = 0; k < lanes; ++k) {
            RVData& v = out[first + k];
            v.q = V3{qx[k], qy[k], qz[k]};
            v.out = (uint32_t)outBits[k];
            v.X = X[k];
            v.Y = Y[k];
            v.d = dk[k];
            v.iz = iz[k];
            v.n = V3{tx[k], ty[k], tz[k]};
        }
    }
}
