// Filling triangles, lines and points into a camera's colour and depth buffers.
#pragma once

#include <cstdint>
#include "rcore.h"

// A vertex in pixel coordinates (samples sit at whole pixel positions) with its attributes:
// untextured, a[0..2] is the colour; textured, a[0..2] the light factor, a[3..5] the gloss
// added on top, a[6..7] the texture coordinates (times iz in perspective).
struct RSVert {
    float x, y;
    float d;    // depth key, larger is nearer: 1/z in perspective, -z in parallel
    float iz;   // 1/z in perspective, 1 in parallel
    float a[8];
};

struct RTarget {
    uint32_t* color;
    float* depth;
    int32_t w;
    int32_t x0, y0, x1, y1;   // scissor, buffer pixels, end exclusive
    bool persp;
};

struct RShade {
    const RRas* tex;    // 0: the colour attributes
    bool bilinear;
    float opacity;      // below 1 blends without writing depth
};

void rsTriangle(const RTarget& t, const RSVert& a, const RSVert& b, const RSVert& c, const RShade& s);
void rsLine(const RTarget& t, const RSVert& a, const RSVert& b, const RShade& s);
void rsPoint(const RTarget& t, const RSVert& a, const RShade& s);
