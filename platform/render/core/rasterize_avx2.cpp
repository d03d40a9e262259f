// The kernels built for processors with AVX2: eight pixels or vertices in one register. Chosen
// at run time; the results are those of the baseline build, bit for bit (no fused multiply-add).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#pragma GCC target("avx2")
#define RS_HAVE_AVX2_BUILD 1
#endif

#include "rasterize.h"
#include "vertices.h"

#ifdef RS_HAVE_AVX2_BUILD
#define RS_FILL_OPAQUE rsFillOpaqueAvx2
#define RS_FILL_SMALL rsFillSmallAvx2
#define RS_AVX2_BUILD 1
#include "rasterblock.h"
#define RS_VERTS rsVertsAvx2
#include "vertexblock.h"

bool rsHaveAvx2()
{
    static const bool have = [] {
        __builtin_cpu_init();   // also when called before the library's constructors ran
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#else
void rsVertsAvx2(const RVertFrame& f, const float* pos, const float* nrm, int32_t count, RVData* out)
{
    rsVertsSse(f, pos, nrm, count, out);
}

void rsFillOpaqueAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    rsFillOpaqueSse(t, tri, x0, y0, x1, y1);
}

bool rsFillSmallAvx2(const RTarget& t, const RTri& tri, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return rsFillSmallSse(t, tri, x0, y0, x1, y1);
}

bool rsHaveAvx2()
{
    return false;
}
#endif
