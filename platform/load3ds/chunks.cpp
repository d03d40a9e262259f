#include "chunks.h"

#include <math.h>
#include <string.h>

namespace tds {
namespace {

// A window [pos, end) of the stream; every read checks that it fits.
struct Span {
    const uint8_t* p;
    size_t pos;
    size_t end;

    size_t Left() const { return end - pos; }

    bool U16(uint16_t* v)
    {
        if (Left() < 2)
            return false;
        *v = static_cast<uint16_t>(p[pos] | p[pos + 1] << 8);
        pos += 2;
        return true;
    }

    bool U32(uint32_t* v)
    {
        if (Left() < 4)
            return false;
        *v = static_cast<uint32_t>(p[pos]) | static_cast<uint32_t>(p[pos + 1]) << 8 |
             static_cast<uint32_t>(p[pos + 2]) << 16 | static_cast<uint32_t>(p[pos + 3]) << 24;
        pos += 4;
        return true;
    }

    bool Float(float* v)
    {
        uint32_t bits;
        if (!U32(&bits))
            return false;
        memcpy(v, &bits, sizeof(*v));
        return isfinite(*v);
    }
};

// The next chunk of a parent: its identifier and its body (the span after the 6-byte head).
// The parent moves past the whole chunk.
bool NextChunk(Span& parent, uint16_t* id, Span* body)
{
    uint32_t length;
    if (!parent.U16(id) || !parent.U32(&length))
        return false;
    if (length < 6 || length - 6 > parent.Left())
        return false;
    *body = Span{parent.p, parent.pos, parent.pos + (length - 6)};
    parent.pos += length - 6;
    return true;
}

bool ReadVertices(Span body, Mesh& mesh)
{
    uint16_t count;
    if (!mesh.points.empty() || !body.U16(&count) || body.Left() / 12 < count)
        return false;
    mesh.points.resize(size_t(count) * 3);
    for (float& v : mesh.points)
        if (!body.Float(&v))
            return false;
    return true;
}

// The face list: three indices and a flags word per face, then sub-chunks (material groups,
// smoothing) that are only checked for fit.
bool ReadFaces(Span body, Mesh& mesh)
{
    uint16_t count;
    if (!mesh.faces.empty() || !body.U16(&count) || body.Left() / 8 < count)
        return false;
    mesh.faces.resize(size_t(count) * 3);
    for (uint16_t f = 0; f < count; ++f) {
        uint16_t flags;
        if (!body.U16(&mesh.faces[f * 3u]) || !body.U16(&mesh.faces[f * 3u + 1]) ||
            !body.U16(&mesh.faces[f * 3u + 2]) || !body.U16(&flags))
            return false;
    }
    while (body.Left()) {
        uint16_t id;
        Span sub;
        if (!NextChunk(body, &id, &sub))
            return false;
    }
    return true;
}

bool ReadMapping(Span body, Mesh& mesh)
{
    uint16_t count;
    if (!mesh.uvs.empty() || !body.U16(&count) || body.Left() / 8 < count)
        return false;
    mesh.uvs.resize(size_t(count) * 2);
    for (float& v : mesh.uvs)
        if (!body.Float(&v))
            return false;
    return true;
}

bool ReadTriangleMesh(Span body, std::vector<Mesh>& meshes)
{
    Mesh mesh;
    while (body.Left()) {
        uint16_t id;
        Span sub;
        if (!NextChunk(body, &id, &sub))
            return false;
        bool ok = true;
        if (id == kVertexList)
            ok = ReadVertices(sub, mesh);
        else if (id == kFaceList)
            ok = ReadFaces(sub, mesh);
        else if (id == kMappingList)
            ok = ReadMapping(sub, mesh);
        if (!ok)
            return false;
    }
    size_t vertices = mesh.points.size() / 3;
    if (!mesh.uvs.empty() && mesh.uvs.size() / 2 != vertices)
        return false;
    for (uint16_t index : mesh.faces)
        if (index >= vertices)
            return false;
    if (!mesh.faces.empty())
        meshes.push_back(std::move(mesh));
    return true;
}

// A named object: its zero-terminated name, then its sub-chunks.
bool ReadObject(Span body, std::vector<Mesh>& meshes)
{
    const void* zero = memchr(body.p + body.pos, 0, body.Left());
    if (!zero)
        return false;
    body.pos = static_cast<size_t>(static_cast<const uint8_t*>(zero) - body.p) + 1;
    while (body.Left()) {
        uint16_t id;
        Span sub;
        if (!NextChunk(body, &id, &sub))
            return false;
        if (id == kTriangleMesh && !ReadTriangleMesh(sub, meshes))
            return false;
    }
    return true;
}

bool ReadEditor(Span body, std::vector<Mesh>& meshes)
{
    while (body.Left()) {
        uint16_t id;
        Span sub;
        if (!NextChunk(body, &id, &sub))
            return false;
        if (id == kObject && !ReadObject(sub, meshes))
            return false;
    }
    return true;
}

} // namespace

Parse ReadMeshes(const uint8_t* data, size_t size, std::vector<Mesh>& meshes)
{
    meshes.clear();
    if (!data)
        return Parse::NotTds;
    Span all{data, 0, size};
    uint16_t id;
    Span main;
    if (!NextChunk(all, &id, &main) || id != kMain)
        return Parse::NotTds;
    while (main.Left()) {
        Span sub;
        if (!NextChunk(main, &id, &sub) || (id == kEditor && !ReadEditor(sub, meshes))) {
            meshes.clear();
            return Parse::NotTds;
        }
    }
    return meshes.empty() ? Parse::NoTriangles : Parse::Ok;
}

} // namespace tds
