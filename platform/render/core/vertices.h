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

// What the first look at a polygon found: its place in the run, the planes its corners lie
// outside of and, when it lies inside every plane, the doubled area of its first three corners on
// the screen (fixed point) and its box of pixel samples (first and last column, then row).
struct RLook {
    int32_t i;
    uint32_t anyOut;
    int64_t area;
    int32_t box[4];
};

// The first look at count polygons of one solid, visible material, eight at a time: those that
// draw nothing are left out (wholly outside one plane, or inside every plane with no pixel sample
// of scissor x0, y0 to x1, y1 inclusive in their box); those inside every plane that are opaque and
// turned away (their area's sign against faceSign) go to away; the rest, in order, to picks. Both
// lists need room for count. quads: some polygon has four sides (else the fourth corners go
// unread). Returns the picks; turned receives the count of away. Built for AVX2 only: the caller
// looks one polygon at a time without it.
int32_t rsLookAvx2(const RPolyDraw* polys, int32_t count, const RVData* base, const int32_t scissor[4],
                   float faceSign, bool opaque, bool quads, RLook* picks, RLook* away, int32_t* turned);

// Leaves out of the count turned-away polygons in away (of the run polys, inside every plane)
// the triangles rsTriSurelyHidden finds behind what the target holds, eight at a time; the rest
// keep their order. Returns how many are left. Built for AVX2 only.
struct RTarget;
int32_t rsAwayUnhiddenAvx2(const RTarget& t, const RPolyDraw* polys, const RVData* base, RLook* away, int32_t count);

// What drawing needs first of up to eight triangles inside every plane, worked out side by side by
// rsTriBatchAvx2 from their first looks (lane j for look j), bit for bit what the one-at-a-time
// code gives: the set-up's shape (rsTriSetupShapeBoxed) and the face the viewer sees.
struct alignas(32) RTriBatch {
    int32_t X[3][8], Y[3][8];   // corners in fixed point, wound so that the area is positive
    double x10[8], y10[8], x20[8], y20[8], inv[8];   // as in RTriShape
    float x0[8], y0[8];         // the first corner in pixels
    float d0[8], ddx[8], ddy[8];   // the depth plane
    float fn[3][8];             // the unit face normal (camera space) turned towards the viewer
    float cen[3][8];            // the centre of the corners (camera space)
    // One bit per lane: the corners were wound round; the set-up refuses the triangle (no area,
    // or no pixel sample covered); the face has no normal; the face was turned round.
    uint32_t swapped, refused, degenerate, flipped;
};
// faceSign: 1, or -1 where the matrix mirrors; persp: the viewer is a point, not a direction.
void rsTriBatchAvx2(const RPolyDraw* polys, const RVData* base, const RLook* const looks[8], int32_t count,
                    float faceSign, bool persp, RTriBatch& out);
