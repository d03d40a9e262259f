// A triangle mesh in clump coordinates (y up, right-handed), faces counter-clockwise seen
// from outside, with optional texture coordinates (v = 0 at the picture's top).
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace cg {

struct Vec3 {
    float x, y, z;
};

struct Vec2 {
    float u, v;
};

struct Mesh {
    std::string name;               // object name in the model file
    std::vector<Vec3> points;
    std::vector<Vec2> uvs;          // empty, or one per point
    std::vector<uint32_t> faces;    // three point indices per face, from 0
};

} // namespace cg
