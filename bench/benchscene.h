// The benchmark's scene: a room with seeded furniture-like parts, the same for every renderer
// measured, and the camera path through it.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t kBenchWidth = 1024;
constexpr int32_t kBenchHeight = 768;
// Half extents of the view window: a 90 degree field across.
constexpr float kBenchViewW = 1.0f;
constexpr float kBenchViewH = 0.75f;
constexpr int32_t kBenchPathFrames = 24;

struct BenchPart {
    float world[16] = {};            // row vectors: p' = p.M, [r][c] at 4r + c
    std::vector<float> pos;          // 3 per vertex
    std::vector<float> nrm;          // 3 per vertex, unit
    std::vector<uint32_t> tri;       // 3 per triangle
    float color[3] = {};             // lit colour
    uint32_t flat = 0;               // the part's own unlit colour, 0x00RRGGBB
};

struct BenchScene {
    std::vector<BenchPart> parts;
    int64_t triangles = 0;
};

struct BenchLights {
    float dir[3];        // the directional light's direction of travel, unit
    float dirColor[3];
    float pointPos[3];
    float pointColor[3];
    float ambient;       // material ambient coefficient
    float diffuse;       // material diffuse coefficient
};

// Furniture parts of the full scene, and of the variant with less overdraw.
constexpr int32_t kBenchPartsFull = 80;
constexpr int32_t kBenchPartsFew = 20;

// The scene for about `triangles` triangles with `parts` furniture parts in the room (the
// room's floor and walls are five parts more); the same numbers give the same scene.
void BenchSceneMake(int64_t triangles, int32_t parts, BenchScene& out);
const BenchLights& BenchLightsGet();

// The camera of frame k of the path: eye, the point looked at, and up (0, 1, 0).
void BenchCameraGet(int32_t frame, float eye[3], float target[3]);
