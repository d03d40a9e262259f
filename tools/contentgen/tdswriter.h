// Writes meshes as a 3D Studio stream: main chunk, version, editor with mesh version, and per
// mesh a named object holding a triangle mesh (vertex list, mapping list, face list, local
// axes). Clump points (x, y, z) are stored as 3D Studio points (x, -z, y), mapping (u, v) as
// (u, 1 - v), so a reader that turns (x, y, z) into (x, z, -y) gets the clump back.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>
#include "mesh.h"

namespace cg {

// False (with a reason) when a mesh does not fit the format: more than 65535 points or
// faces, an index out of range, a name that is empty or holds a zero byte.
bool Write3ds(const std::vector<Mesh>& meshes, std::vector<uint8_t>& out, std::string& error);

} // namespace cg
