// Small operations on clumps shared by the builders: one material for every polygon,
// material opacity, geometry from plain arrays, and the texture coordinates of vertices.
#include <float.h>
#include "kvengine_private.h"

extern "C" ResultCode EClumpPolygonMatSet(RClump* clump, RMat* material)
{
    // The renderer's own per-polygon setter is the walk's callback.
    return RenderClumpForAllPolygons(clump, RenderPolygonMaterialSet, material) ? RC_OK : RC_RENDER;
}

extern "C" RPoly* SetPolygonMatOpacity(RPoly* polygon, float opacity)
{
    // The opacity belongs to the material, not the polygon, so everything else that uses the same
    // material changes with it.
    RenderMaterialOpacitySet(RenderPolygonMaterialGet(polygon), opacity);
    return polygon;   // the walk goes on whatever the material did
}

extern "C" RClump* SetMaterialOpacity(RClump* clump, float opacity)
{
    RenderClumpForAllPolygonsFloat(clump, SetPolygonMatOpacity, opacity);
    return clump;
}

// Points and normals hold three floats a vertex, uvs two, indices `sides` numbers a polygon.
// Normals and uvs may be null. A failure midway leaves the vertices added so far in the clump.
extern "C" ResultCode EClumpGeometryAdd(RClump* clump, int32_t vertexCount, const float* points, const float* normals,
                                        const float* uvs, int32_t sides, int32_t polygonCount, const int32_t* indices)
{
    // Vertices without polygons are accepted, and so is the reverse, which then refers to vertices
    // the clump already has.
    if (!clump || vertexCount < 0 || (vertexCount && !points) || polygonCount < 0 || (polygonCount && (!indices || sides < 1)))
        return RC_FAIL;
    for (int32_t i = 0; i < vertexCount; ++i) {
        const float* p = points + 3 * static_cast<size_t>(i);
        int32_t n = RenderClumpVertexAdd(clump, p[0], p[1], p[2]);
        if (!n)
            return RC_FAIL;
        if (normals) {
            const float* v = normals + 3 * static_cast<size_t>(i);
            // A zero normal leaves the renderer's own, averaged from the polygons.
            if (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f)
                RenderClumpVertexNormalSet(clump, n, v[0], v[1], v[2]);
        }
        if (uvs)
            RenderClumpVertexUVSet(clump, n, uvs[2 * static_cast<size_t>(i)], uvs[2 * static_cast<size_t>(i) + 1]);
    }
    // Indices go to the renderer unchanged, so they must be in the clump's own numbering, which
    // starts at 1, not offsets into points. With four sides, polygon j = 2 starts at index 8.
    for (int32_t j = 0; j < polygonCount; ++j)
        RenderClumpPolygonAdd(clump, sides, indices + static_cast<size_t>(j) * sides);
    return RC_OK;
}

extern "C" ResultCode EClumpUVBoundsGet(RClump* clump, float* minU, float* minV, float* maxU, float* maxV)
{
    // The maxima start below zero, so a clump that yields no coordinates fails the test after the
    // loop.
    float lowU = FLT_MAX, lowV = FLT_MAX, highU = -1.0f, highV = -1.0f;
    int32_t count = RenderClumpVertexCount(clump);
    for (int32_t n = 1; n <= count; ++n) {
        float u, v;
        if (!RenderClumpVertexUVGet(clump, n, &u, &v))
            continue;
        lowU = u < lowU ? u : lowU;
        lowV = v < lowV ? v : lowV;
        highU = u > highU ? u : highU;
        highV = v > highV ? v : highV;
    }
    // Coordinates that are all zero or negative in either direction also count as none; the
    // outputs are then left untouched.
    if (!(highU > 0.0f && highV > 0.0f))
        return RC_FAIL;
    if (minU)
        *minU = lowU;
    if (minV)
        *minV = lowV;
    if (maxU)
        *maxU = highU;
    if (maxV)
        *maxV = highV;
    return RC_OK;
}

extern "C" ResultCode EClumpUVTransform(RClump* target, RClump* source, float scaleU, float scaleV, float offsetU,
                                        float offsetV)
{
    if (!target || !source)
        return RC_FAIL;
    int32_t count = RenderClumpVertexCount(target);
    for (int32_t n = 1; n <= count; ++n) {
        float u = 0.0f, v = 0.0f;
        // Vertices are paired by number. Each is read before it is written, so target and source
        // may be the same clump. Scale 2 and offset 0.5 take u = 0.25 to 1.0.
        RenderClumpVertexUVGet(source, n, &u, &v);
        RenderClumpVertexUVSet(target, n, scaleU * u + offsetU, scaleV * v + offsetV);
    }
    return RC_OK;
}
