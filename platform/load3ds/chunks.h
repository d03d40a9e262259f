// The 3D Studio chunk reader: turns a stream held in memory into plain meshes. No windows.h
// and no renderer, so it can be tested on any input by itself.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace tds {

// Chunk identifiers the reader looks at.
enum : uint16_t {
    kMain = 0x4D4D,
    kEditor = 0x3D3D,
    kObject = 0x4000,
    kTriangleMesh = 0x4100,
    kVertexList = 0x4110,
    kFaceList = 0x4120,
    kMappingList = 0x4140
};

// One triangle mesh as stored: 3D Studio coordinates, mapping as written.
struct Mesh {
    std::vector<float> points;      // x, y, z per vertex
    std::vector<float> uvs;         // u, v per vertex, or empty
    std::vector<uint16_t> faces;    // three vertex indices per face, from 0
};

enum class Parse { Ok, NotTds, NoTriangles };

// Reads every triangle mesh of the editor chunks of data[0, size). Every chunk length must
// lie inside its parent, every count inside its chunk, every face index below the mesh's
// vertex count, every mapping list must match the vertex count and every number be finite;
// anything else gives NotTds. Meshes without faces are left out; when none is left the
// result is NoTriangles.
Parse ReadMeshes(const uint8_t* data, size_t size, std::vector<Mesh>& meshes);

} // namespace tds
