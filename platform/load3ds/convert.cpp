// The converter's entry points: reads the stream from the file object and builds one clump
// of all its meshes.
#include <new>
#include <vector>
#include "anyfile.h"
#include "chunks.h"
#include "load3ds.h"

namespace {

// Streams larger than this are not ours to read.
constexpr uint32_t kMaxStreamBytes = 64u * 1024 * 1024;

int32_t gStarts = 0;

// Adds the meshes to a new clump, each polygon holding one default material. 0 when the
// renderer refused anything; then nothing is left behind.
RClump* BuildClump(const std::vector<tds::Mesh>& meshes)
{
    size_t vertices = 0, faces = 0;
    for (const tds::Mesh& m : meshes) {
        vertices += m.points.size() / 3;
        faces += m.faces.size() / 3;
    }
    RClump* clump = RenderClumpCreate(static_cast<int32_t>(vertices), static_cast<int32_t>(faces));
    if (!clump)
        return nullptr;
    RMat* material = RenderMaterialCreate();
    bool ok = material != nullptr;
    int32_t base = 0;
    for (const tds::Mesh& m : meshes) {
        if (!ok)
            break;
        int32_t count = static_cast<int32_t>(m.points.size() / 3);
        for (int32_t i = 0; ok && i < count; ++i) {
            const float* p = &m.points[size_t(i) * 3];
            // 3D Studio's z axis is the clump's up axis: a proper rotation, so winding holds.
            int32_t n = RenderClumpVertexAdd(clump, p[0], p[2], -p[1]);
            ok = n == base + i + 1;
            if (ok && !m.uvs.empty())
                ok = RenderClumpVertexUVSet(clump, n, m.uvs[size_t(i) * 2], 1.0f - m.uvs[size_t(i) * 2 + 1]) != nullptr;
        }
        for (size_t f = 0; ok && f + 2 < m.faces.size(); f += 3) {
            int32_t idx[3] = {base + m.faces[f] + 1, base + m.faces[f + 1] + 1, base + m.faces[f + 2] + 1};
            RPoly* poly = RenderClumpPolygonAdd(clump, 3, idx);
            ok = poly && RenderPolygonMaterialSet(poly, material);
        }
        base += count;
    }
    if (material)
        RenderMaterialRelease(material);   // the polygons hold it
    if (!ok) {
        RenderClumpDestroy(clump);
        return nullptr;
    }
    return clump;
}

int32_t Convert(FileT* src, RClump** out, uint32_t size)
{
    if (size > kMaxStreamBytes)
        return L3DS_BAD_ARGUMENT;
    if (size == 0)
        return L3DS_NOT_3DS;   // nothing to read: no main chunk
    std::vector<uint8_t> bytes(size);
    if (FileRead(src, bytes.data(), static_cast<int32_t>(size)) != RC_OK)
        return L3DS_READ;
    std::vector<tds::Mesh> meshes;
    switch (tds::ReadMeshes(bytes.data(), bytes.size(), meshes)) {
    case tds::Parse::Ok: break;
    case tds::Parse::NoTriangles: return L3DS_NO_TRIANGLES;
    default: return L3DS_NOT_3DS;
    }
    RClump* clump = BuildClump(meshes);
    if (!clump)
        return L3DS_RENDER;
    *out = clump;
    return L3DS_OK;
}

} // namespace

extern "C" int32_t Imp3DS_Initialize(int32_t* word)
{
    if (!word || *word != 4)
        return 0;
    ++gStarts;
    return 1;
}

extern "C" int32_t Convert_3DS_RW(FileT* src, RClump** out, uint32_t flags, int32_t mode, uint32_t size)
{
    (void)flags;   // double-sided polygons: the renderer draws both sides of every polygon
    if (gStarts <= 0 || !src || !out || mode != 2)
        return L3DS_BAD_ARGUMENT;
    try {
        return Convert(src, out, size);
    } catch (const std::bad_alloc&) {
        return L3DS_RENDER;
    }
}

extern "C" int32_t Imp3DS_Uninitialize(void)
{
    if (gStarts > 0)
        --gStarts;
    return 0;
}
