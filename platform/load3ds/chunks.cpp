/*
 * Walks the nested chunks of a 3D Studio stream and collects the triangle meshes found there.
 * Control goes down one level at a time, from the main chunk through editor and object to a
 * triangle mesh, whose lists fill a single Mesh before it joins the shared output vector. At each
 * level NextChunk has already moved the parent on, so a chunk with an unknown identifier is
 * skipped by doing nothing. A false from a nested reader passes straight up to ReadMeshes, which
 * then empties the output, so callers get no partial result.
 */
#include "chunks.h"

#include <math.h>
#include <string.h>
#include "byteorder.h"

namespace tds {
namespace {

// A 32-bit float, which must be finite.
bool ReadFloat(LeReader& r, float* v)
{
    uint32_t bits;
    if (!r.U32(&bits))
        return false;
    memcpy(v, &bits, sizeof(*v));
    return isfinite(*v);
}

// The next chunk of a parent: its identifier and its body (the bytes after the 6-byte head).
// The parent moves past the whole chunk.
bool NextChunk(LeReader& parent, uint16_t* id, LeReader* body)
{
    uint32_t length;
    // The test for 6 comes before the subtraction, which would otherwise wrap to a huge unsigned
    // length. A length of exactly 6 gives an empty body.
    return parent.U16(id) && parent.U32(&length) && length >= 6 && parent.Take(length - 6, body);
}

bool ReadVertices(LeReader body, Mesh& mesh)
{
    uint16_t count;
    // A vertex takes 12 bytes, so a count of 3 needs 36 bytes left. Checking before the resize
    // keeps a false count from reserving memory. A second list is refused once points are filled.
    if (!mesh.points.empty() || !body.U16(&count) || body.Left() / 12 < count)
        return false;
    mesh.points.resize(size_t(count) * 3);
    for (float& v : mesh.points)
        if (!ReadFloat(body, &v))
            return false;
    return true;
}

// The face list: three indices and a flags word per face, then sub-chunks (material groups,
// smoothing) that are only checked for fit.
bool ReadFaces(LeReader body, Mesh& mesh)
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
        LeReader sub;
        if (!NextChunk(body, &id, &sub))
            return false;
    }
    return true;
}

bool ReadMapping(LeReader body, Mesh& mesh)
{
    uint16_t count;
    if (!mesh.uvs.empty() || !body.U16(&count) || body.Left() / 8 < count)
        return false;
    mesh.uvs.resize(size_t(count) * 2);
    for (float& v : mesh.uvs)
        if (!ReadFloat(body, &v))
            return false;
    return true;
}

bool ReadTriangleMesh(LeReader body, std::vector<Mesh>& meshes)
{
    Mesh mesh;
    while (body.Left()) {
        uint16_t id;
        LeReader sub;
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
    // These checks wait until the loop ends because the lists may come in any order within the
    // mesh.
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
bool ReadObject(LeReader body, std::vector<Mesh>& meshes)
{
    const uint8_t* name = body.Here();
    const void* zero = memchr(name, 0, body.Left());
    const uint8_t* skipped;
    // The added 1 takes the terminator too: a name of four letters moves the reader five bytes.
    if (!zero || !body.Bytes(static_cast<size_t>(static_cast<const uint8_t*>(zero) - name) + 1, &skipped))
        return false;
    while (body.Left()) {
        uint16_t id;
        LeReader sub;
        if (!NextChunk(body, &id, &sub))
            return false;
        if (id == kTriangleMesh && !ReadTriangleMesh(sub, meshes))
            return false;
    }
    return true;
}

bool ReadEditor(LeReader body, std::vector<Mesh>& meshes)
{
    while (body.Left()) {
        uint16_t id;
        LeReader sub;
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
    LeReader all(data, 0, size);
    uint16_t id;
    LeReader main;
    // Bytes after the main chunk are not looked at.
    if (!NextChunk(all, &id, &main) || id != kMain)
        return Parse::NotTds;
    while (main.Left()) {
        LeReader sub;
        if (!NextChunk(main, &id, &sub) || (id == kEditor && !ReadEditor(sub, meshes))) {
            // Earlier objects may already have added meshes, so they are dropped here.
            meshes.clear();
            return Parse::NotTds;
        }
    }
    return meshes.empty() ? Parse::NoTriangles : Parse::Ok;
}

} // namespace tds
