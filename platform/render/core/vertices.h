// Vertices of a draw to camera space and the screen, many at a time (vertexblock.h).
#pragma once

#include <cstdint>
#include "rcore.h"

// A vertex after the vertex pass.
struct RVData {
    V3 q;            // camera space
    uint32_t out;    // planes it lies outside of, one bit each: near, left, right, bottom, top
    int32_t X, Y;    // fixed-point pixel position, when out is 0
    float d, iz;     // depth key and 1/z, when out is 0
    V3 n;            // unit normal in camera space, or zero
};

// What the vertices of one clump pass through.
struct RVertFrame {
    float mv[4][4];   // model to camera space, row vectors
    float nm[3][3];   // normals: n' = n.nm
    bool persp;
    float gw, gh;     // the guard band: half view window times its size
    float kx, ky, cx, cy;   // pixel x = u' kx + cx, y = cy - v' ky
};

// count vertices (3 floats each in pos and nrm) into out. One build per instruction set,
// chosen at run time; both give the one-vertex arithmetic's results bit for bit.
void rsVertsSse(const RVertFrame& f, const float* pos, const float* nrm, int32_t count, RVData* out);
void rsVertsAvx2(const RVertFrame& f, const float* pos, const float* nrm, int32_t count, RVData* out);
