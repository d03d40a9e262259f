// Our renderer's side of the benchmark, through its public operations: the scene becomes one
// clump per part, with the vertex normals set, in a lit scene and in a flat one.
#include "benchsides.h"

#include <chrono>
#include <cstring>
#include "rcore.h"
#include "render.h"

namespace {

// Both scenes are drawn through the one camera. The camera is null until BenchOursOpen and the
// scenes until the first BenchOursSceneSet, so both calls have to come before a frame is drawn.
struct Ours {
    RScene* lit = nullptr;
    RScene* flat = nullptr;
    RCam* cam = nullptr;
};

Ours gOurs;

// Needs p.nrm as long as p.pos, since one index walks both. The vertices stay in the part's own
// space and the world matrix goes on the clump.
RClump* PartClump(const BenchPart& p, RMat* mat)
{
    int32_t nv = (int32_t)(p.pos.size() / 3), nt = (int32_t)(p.tri.size() / 3);
    RClump* c = RenderClumpCreate(nv, nt);
    for (int32_t i = 0; i < nv; ++i) {
        RenderClumpVertexAdd(c, p.pos[3 * i], p.pos[3 * i + 1], p.pos[3 * i + 2]);
        // Clump vertices are numbered from 1 in the order they were added, so the one just added
        // is i + 1.
        RenderClumpVertexNormalSet(c, i + 1, p.nrm[3 * i], p.nrm[3 * i + 1], p.nrm[3 * i + 2]);
    }
    for (int32_t t = 0; t < nt; ++t) {
        // The part's indices start at 0 and the clump's at 1: a triangle 0, 14, 1 goes in as 1,
        // 15, 2, with its winding kept.
        int32_t idx[3] = {(int32_t)p.tri[3 * t] + 1, (int32_t)p.tri[3 * t + 1] + 1,
                          (int32_t)p.tri[3 * t + 2] + 1};
        RPoly* poly = RenderClumpPolygonAdd(c, 3, idx);
        RenderPolygonMaterialSet(poly, mat);
    }
    RMtx* m = RenderMatrixCreate();
    float e[16];
    std::memcpy(e, p.world, sizeof e);
    // The part's matrix is a turn about y and a move: rebuild it through the operations.
    RVec y{0, 1, 0};
    // A turn by a leaves cos a in e[0] and -sin a in e[2], so atan2 gives the angle back over the
    // full circle: e[0] = 0 and e[2] = -1 give 90 degrees.
    float degrees = std::atan2(-e[2], e[0]) * 180.0f / 3.14159265358979f;
    RenderMatrixRotate(m, &y, degrees, RCOMBINE_REPLACE);
    RVec t{e[12], e[13], e[14]};
    // Combined after the turn, so the part turns about its own origin and then moves; the other
    // way round, the offset would be turned too.
    RenderMatrixTranslate(m, &t, RCOMBINE_AFTER);
    RenderClumpTransform(c, m, RCOMBINE_REPLACE);
    RenderMatrixDestroy(m);
    return c;
}

void Aim(int32_t frame)
{
    float eye[3], target[3];
    BenchCameraGet(frame, eye, target);
    RVec pos{eye[0], eye[1], eye[2]}, at{target[0], target[1], target[2]}, up{0, 1, 0};
    RenderCameraPositionSet(gOurs.cam, &pos);
    RenderCameraLookAt(gOurs.cam, &at);
    RenderCameraUpSet(gOurs.cam, &up);
}

void Frame(RScene* scene, int32_t frame)
{
    Aim(frame);
    RenderCameraBegin(gOurs.cam, nullptr);
    RenderCameraViewportInvalidate(gOurs.cam);
    RenderCameraViewportClear(gOurs.cam);
    RenderSceneDraw(scene);
    RenderCameraEnd(gOurs.cam);
}

}  // namespace

bool BenchOursOpen()
{
    if (!RenderOpen("MSWindows", 0))
        return false;
    gOurs.cam = RenderCameraCreate(kBenchWidth, kBenchHeight);
    if (!gOurs.cam)
        return false;
    RenderCameraViewWindowSet(gOurs.cam, kBenchViewW, kBenchViewH);
    RenderCameraBackColorSet(gOurs.cam, 0, 0, 0);
    return true;
}

void BenchOursThreadsSet(int32_t threads)
{
    rcThreadCountSet(threads);
}

int64_t BenchOursSceneSet(const BenchScene& scene)
{
    if (gOurs.lit)
        RenderSceneDestroy(gOurs.lit);
    if (gOurs.flat)
        RenderSceneDestroy(gOurs.flat);
    gOurs.lit = RenderSceneCreate();
    gOurs.flat = RenderSceneCreate();
    const BenchLights& L = BenchLightsGet();
    RVec dir{L.dir[0], L.dir[1], L.dir[2]};
    RLight* sun = RenderLightCreate(RLIGHT_DIRECTIONAL, &dir, 1.0f);
    RenderLightColorSet(sun, L.dirColor[0], L.dirColor[1], L.dirColor[2]);
    RVec at{L.pointPos[0], L.pointPos[1], L.pointPos[2]};
    RLight* lamp = RenderLightCreate(RLIGHT_POINT, &at, 1.0f);
    RenderLightColorSet(lamp, L.pointColor[0], L.pointColor[1], L.pointColor[2]);
    RenderSceneLightAdd(gOurs.lit, sun);
    RenderSceneLightAdd(gOurs.lit, lamp);
    int64_t polys = 0;
    for (const BenchPart& p : scene.parts) {
        RMat* lit = RenderMaterialCreate();
        RenderMaterialColorSet(lit, p.color[0], p.color[1], p.color[2]);
        RenderMaterialSurfaceSet(lit, L.ambient, L.diffuse, 0.0f);
        RenderMaterialShadingSet(lit, RSHADE_SMOOTH);
        RClump* c = PartClump(p, lit);
        RenderMaterialRelease(lit);
        RenderSceneClumpAdd(gOurs.lit, c);
        // Counted from the lit clumps only, as the flat scene holds the same triangles again.
        polys += RenderClumpPolygonCount(c);

        // Flat and unlit: the colour times an ambient of 1, exactly.
        RMat* flat = RenderMaterialCreate();
        // Each byte of 0x00RRGGBB becomes a fraction of 1: part 0 has 0x783808, so its red is 120
        // / 255, about 0.47.
        RenderMaterialColorSet(flat, (float)(p.flat >> 16 & 255) / 255.0f,
                               (float)(p.flat >> 8 & 255) / 255.0f, (float)(p.flat & 255) / 255.0f);
        RenderMaterialSurfaceSet(flat, 1.0f, 0.0f, 0.0f);
        RenderMaterialShadingSet(flat, RSHADE_FLAT);
        RClump* f = PartClump(p, flat);
        RenderMaterialRelease(flat);
        RenderSceneClumpAdd(gOurs.flat, f);
    }
    return polys;
}

double BenchOursRun(int32_t first, int32_t count)
{
    auto t0 = std::chrono::steady_clock::now();
    // Path frames wrap at 24: first = 20 with count = 6 draws 20 to 23, then 0 and 1.
    for (int32_t k = 0; k < count; ++k)
        Frame(gOurs.lit, (first + k) % kBenchPathFrames);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BenchOursPicture(bool flat, int32_t frame, std::vector<uint32_t>& rgb)
{
    Frame(flat ? gOurs.flat : gOurs.lit, frame);
    // The camera's buffer holds the frame just drawn, so it is copied out before another Frame
    // clears it.
    rgb.assign(gOurs.cam->color.begin(), gOurs.cam->color.end());
}
