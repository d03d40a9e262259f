// Drawing with worker threads and screen tiles gives the picture one thread gives, bit for bit;
// the worker pool runs every job of a run once; the block kernel covers exactly the pixels the
// fill rule says, whichever instruction set.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include "rasterize.h"
#include "vertices.h"
#include "render_fixture.h"
#include "workers.h"

namespace {

// A scene of every kind of primitive: smooth and flat lit meshes, a textured quad, a
// half-transparent one, wire frame and points, and a floor that runs behind the camera.
RScene* MixedScene()
{
    RScene* scene = RenderSceneCreate();
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int part = 0; part < 12; ++part) {
        RMat* m = RenderMaterialCreate();
        RenderMaterialColorSet(m, 0.5f + 0.4f * u(rng), 0.5f + 0.4f * u(rng), 0.5f + 0.4f * u(rng));
        RenderMaterialSurfaceSet(m, 0.3f, 0.7f, part % 3 == 0 ? 0.4f : 0.0f);
        RenderMaterialShadingSet(m, part % 2 ? RSHADE_SMOOTH : RSHADE_FLAT);
        if (part == 5)
            RenderMaterialGeometrySet(m, RGEOM_WIREFRAME);
        if (part == 7)
            RenderMaterialGeometrySet(m, RGEOM_POINTS);
        if (part == 9)
            RenderMaterialOpacitySet(m, 0.5f);
        // A bumpy sheet of 20 x 20 quads; the first of 40 x 40, more than one run of work.
        const int n = part == 0 ? 40 : 20;
        RClump* c = RenderClumpCreate((n + 1) * (n + 1), n * n);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                RenderClumpVertexAdd(c, -0.6f + 1.2f * i / n, -0.6f + 1.2f * j / n, 0.15f * u(rng));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                int32_t a = 1 + j * (n + 1) + i, idx[4] = {a, a + 1, a + n + 2, a + n + 1};
                RenderClumpPolygonAdd(c, (i + j) % 3 ? 4 : 3, idx);
            }
        RenderClumpForAllPolygons(c, RenderPolygonMaterialSet, m);
        RenderMaterialRelease(m);
        Rotate(c, u(rng), u(rng), u(rng), 180 * u(rng), RCOMBINE_REPLACE);
        Translate(c, 1.5f * u(rng), 1.0f * u(rng), -1.0f * std::fabs(u(rng)), RCOMBINE_AFTER);
        RenderSceneClumpAdd(scene, c);
    }
    RRas* checker = rcRasterNew(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k)
                RenderRasterLock(checker)[y * RenderRasterStrideGet(checker) + 3 * x + k] =
                    (uint8_t)(((x + y) % 2) ? 220 : 40 + 60 * k);
    RTex* tex = RenderTextureCreate(checker);
    RMat* floor = MakeFlatColour(1, 1, 1);
    RenderMaterialTextureSet(floor, tex);
    RenderMaterialTextureModeAdd(floor, RTEXMODE_BILINEAR);
    RenderTextureDestroy(tex);
    RVec corners[4] = {{-4, -1, 4}, {4, -1, 4}, {4, -1, -6}, {-4, -1, -6}};
    const float uv[8] = {0, 0, 6, 0, 6, 8, 0, 8};
    RenderSceneClumpAdd(scene, MakeQuad(corners, uv, floor));
    RenderMaterialRelease(floor);
    RVec dir{0.3f, -0.8f, -0.5f}, pos{1.0f, 1.5f, 1.0f};
    RenderSceneLightAdd(scene, RenderLightCreate(RLIGHT_DIRECTIONAL, &dir, 0.7f));
    RenderSceneLightAdd(scene, RenderLightCreate(RLIGHT_POINT, &pos, 0.6f));
    return scene;
}

// A camera whose size is no multiple of the tile or of the kernel's blocks.
RCam* MixedCamera(int32_t w = 301, int32_t h = 203)
{
    RCam* cam = RenderCameraCreate(w, h);
    RVec pos{0.2f, 0.4f, 2.2f}, target{0, -0.2f, 0}, up{0, 1, 0};
    RenderCameraPositionSet(cam, &pos);
    RenderCameraLookAt(cam, &target);
    RenderCameraUpSet(cam, &up);
    RenderCameraViewWindowSet(cam, 0.8f, 0.54f);
    RenderCameraBackColorSet(cam, 0.1f, 0.2f, 0.3f);
    return cam;
}

// Draws through one invalid rectangle, or the whole viewport when w is 0.
std::vector<uint32_t> Draw(RScene* scene, RCam* cam, int32_t threads, int32_t x = 0, int32_t y = 0,
                           int32_t w = 0, int32_t h = 0)
{
    rcThreadCountSet(threads);
    RenderCameraBegin(cam, nullptr);
    if (w > 0)
        RenderCameraRectInvalidate(cam, x, y, w, h);
    else
        RenderCameraViewportInvalidate(cam);
    RenderCameraViewportClear(cam);
    RenderSceneDraw(scene);
    RenderCameraEnd(cam);
    std::vector<uint32_t> out = Pixels(cam);
    out.insert(out.end(), reinterpret_cast<const uint32_t*>(cam->depth.data()),
               reinterpret_cast<const uint32_t*>(cam->depth.data() + cam->depth.size()));
    return out;
}

class RenderThreads : public RenderTest {
protected:
    void TearDown() override
    {
        rcThreadCountSet(0);
        RenderTest::TearDown();
    }
};

}  // namespace

TEST_F(RenderThreads, ThreadedDrawEqualsOneThreadBitForBit)
{
    RScene* scene = MixedScene();
    RCam* cam = MixedCamera();
    std::vector<uint32_t> one = Draw(scene, cam, 1);
    // The picture is not trivial: many colours, and the background still shows somewhere.
    std::vector<uint32_t> colours(one.begin(), one.begin() + 301 * 203);
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 500);
    for (int32_t threads : {2, 3, 8})
        EXPECT_EQ(one, Draw(scene, cam, threads)) << threads << " threads";
    // A picture large enough for a few threads to take larger tiles.
    RCam* large = MixedCamera(603, 407);
    std::vector<uint32_t> largeOne = Draw(scene, large, 1);
    for (int32_t threads : {2, 8})
        EXPECT_EQ(largeOne, Draw(scene, large, threads)) << threads << " threads, large";

    // And through an invalid area that cuts tiles and blocks, over an empty picture.
    RScene* empty = RenderSceneCreate();
    Draw(empty, cam, 1);
    std::vector<uint32_t> partOne = Draw(scene, cam, 1, 37, 21, 190, 150);
    Draw(empty, cam, 1);
    EXPECT_EQ(partOne, Draw(scene, cam, 5, 37, 21, 190, 150));
    EXPECT_NE(one, partOne);
}

// A clump's polygons turned away from the viewer are drawn after all its others, even those in
// a later run of work: where a polygon and its reverse lie on the same spot, the one facing
// the viewer shows, with one thread or many.
TEST_F(RenderThreads, TurnedAwayPolygonsComeAfterTheirClumpsOthers)
{
    RMat* red = MakeFlatColour(1, 0, 0);
    RMat* blue = MakeFlatColour(0, 0, 1);
    const int32_t fillers = 1500;   // more than a run of polygons
    RClump* c = RenderClumpCreate(5, fillers + 2);
    // Counter-clockwise seen from the camera, in front of it.
    RenderClumpVertexAdd(c, -0.3f, -0.3f, 0);
    RenderClumpVertexAdd(c, 0.3f, -0.3f, 0);
    RenderClumpVertexAdd(c, 0.3f, 0.3f, 0);
    RenderClumpVertexAdd(c, -0.3f, 0.3f, 0);
    RenderClumpVertexAdd(c, 0, 0, 50);   // behind the camera
    const int32_t away[4] = {1, 4, 3, 2}, facing[4] = {1, 2, 3, 4}, none[3] = {5, 5, 5};
    RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 4, away), blue);
    for (int32_t i = 0; i < fillers; ++i)
        RenderClumpPolygonAdd(c, 3, none);
    RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 4, facing), red);
    RenderMaterialRelease(red);
    RenderMaterialRelease(blue);
    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, c);
    RCam* cam = MixedCamera();
    float x, y;
    ProjectPoint(cam, RVec{0, 0, 0}, &x, &y);
    std::vector<uint32_t> one = Draw(scene, cam, 1);
    EXPECT_EQ(0xff0000u, PixelAt(cam, (int32_t)x, (int32_t)y) & 0xff00ffu);
    EXPECT_EQ(one, Draw(scene, cam, 4));
    EXPECT_EQ(0xff0000u, PixelAt(cam, (int32_t)x, (int32_t)y) & 0xff00ffu);
}

// The first look takes the polygons of a clump of one material eight at a time, and those of a
// clump of several one at a time: the same polygons under two materials of equal settings give
// the same picture, bit for bit. A crumpled sheet in waves, its polygons down to a pixel or less
// far off, part of it beyond the guard band and behind the camera, much of it seen from below,
// with and without quads.
TEST_F(RenderThreads, PolygonsLookedAtInBatchesDrawAsOneAtATime)
{
    auto sheet = [](bool quads, bool twoMats) {
        RMat* mats[2];
        for (RMat*& m : mats) {
            m = RenderMaterialCreate();
            RenderMaterialColorSet(m, 0.8f, 0.6f, 0.3f);
            RenderMaterialSurfaceSet(m, 0.3f, 0.7f, 0.0f);
            RenderMaterialShadingSet(m, RSHADE_SMOOTH);
        }
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        const int n = 150;
        RClump* c = RenderClumpCreate((n + 1) * (n + 1), 2 * n * n);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                // In waves that rise above the eye: it sees some from below.
                float x = -4.0f + 8.0f * i / n;
                RenderClumpVertexAdd(c, x, 0.5f * std::sin(2.0f * x) + 0.06f * u(rng), -4.0f + 8.0f * j / n);
            }
        int32_t k = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                int32_t a = 1 + j * (n + 1) + i, quad[4] = {a, a + 1, a + n + 2, a + n + 1};
                int32_t t0[3] = {a, a + 1, a + n + 2}, t1[3] = {a, a + n + 2, a + n + 1};
                if (quads && (i + j) % 2) {
                    RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 4, quad), mats[twoMats && k++ % 2]);
                } else {
                    RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 3, t0), mats[twoMats && k++ % 2]);
                    RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 3, t1), mats[twoMats && k++ % 2]);
                }
            }
        for (RMat* m : mats)
            RenderMaterialRelease(m);
        RScene* scene = RenderSceneCreate();
        RenderSceneClumpAdd(scene, c);
        RVec down{0.3f, -0.8f, -0.5f}, up{-0.4f, 0.8f, 0.2f};
        RenderSceneLightAdd(scene, RenderLightCreate(RLIGHT_DIRECTIONAL, &down, 0.7f));
        RenderSceneLightAdd(scene, RenderLightCreate(RLIGHT_DIRECTIONAL, &up, 0.5f));
        return scene;
    };
    RCam* cam = MixedCamera(301, 203);
    RVec pos{0.3f, 0.1f, 2.0f}, target{0.3f, -0.2f, 0};
    RenderCameraPositionSet(cam, &pos);
    RenderCameraLookAt(cam, &target);
    for (bool quads : {false, true}) {
        RScene* one = sheet(quads, false);
        RScene* two = sheet(quads, true);
        std::vector<uint32_t> want = Draw(two, cam, 1);
        std::vector<uint32_t> colours(want.begin(), want.begin() + 301 * 203);
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 100) << quads;
        for (int32_t threads : {1, 3})
            EXPECT_EQ(want, Draw(one, cam, threads)) << "quads " << quads << ", " << threads << " threads";
        RenderSceneDestroy(one);
        RenderSceneDestroy(two);
    }
}

// Runs of every size, back to back and after pauses long enough for the workers and the
// caller to fall asleep, with the workers stopped and started again on the way: every job of
// a run runs once, within its run, on a thread the pool has.
TEST(Workers, EveryJobRunsOnceInItsRun)
{
    struct Run {
        std::vector<std::atomic<int32_t>> hits;
        std::atomic<int32_t> badWorker{0};
        int32_t threads = 1;
        bool slow = false;
    };
    auto job = [](void* ctx, int32_t index, int32_t worker) {
        Run& r = *static_cast<Run*>(ctx);
        if (worker < 0 || worker >= r.threads)
            r.badWorker.fetch_add(1);
        if (r.slow)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        r.hits[(size_t)index].fetch_add(1);
    };
    for (int32_t threads : {8, 3, 1}) {
        rcThreadCountSet(threads);
        for (int32_t n = 0; n < 200; ++n) {
            if (n == 100)
                rcWorkersStop();
            if (n % 40 == 39)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Run r;
            int32_t count = n % 23;
            r.hits = std::vector<std::atomic<int32_t>>((size_t)count);
            r.threads = rcThreadCount();
            r.slow = n % 17 == 5;
            rcParallel(count, job, &r);
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(1, r.hits[(size_t)i].load()) << threads << " threads, run " << n << ", job " << i;
            ASSERT_EQ(0, r.badWorker.load()) << threads << " threads, run " << n;
        }
    }
    rcThreadCountSet(0);
    rcWorkersStop();
}

// Random triangles, many of them thin or larger than a tile, some reaching past the target.
class KernelTest : public ::testing::Test {
protected:
    static constexpr int32_t kW = 203, kH = 141;
    std::vector<uint32_t> color = std::vector<uint32_t>((size_t)kW * kH);
    std::vector<float> depth = std::vector<float>((size_t)kW * kH);
    std::vector<float> zmin = std::vector<float>((size_t)((kW + 7) / 8) * ((kH + 7) / 8));

    // Through the blocks' farthest depths when hiZ is set.
    RTarget Target(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool hiZ = false)
    {
        return RTarget{color.data(), depth.data(), kW, x0, y0, x1, y1, true, hiZ ? zmin.data() : nullptr, kH};
    }
    // The region rsTriDraw fills of a triangle in t, inclusive; false when there is none.
    static bool Region(const RTarget& t, const RTri& tri, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
    {
        x0 = std::max(tri.bx0, t.x0);
        x1 = std::min(tri.bx1, t.x1 - 1);
        y0 = std::max(tri.by0, t.y0);
        y1 = std::min(tri.by1, t.y1 - 1);
        return x0 <= x1 && y0 <= y1;
    }
    void Clear()
    {
        std::fill(color.begin(), color.end(), 0u);
        std::fill(depth.begin(), depth.end(), -FLT_MAX);
        std::fill(zmin.begin(), zmin.end(), -FLT_MAX);
    }
    // Clears, then fills the whole target at depth d, keeping the blocks' depths.
    void FillFlat(float d)
    {
        Clear();
        const RTarget whole = Target(0, 0, kW, kH, true);
        RSVert q[4] = {};
        const float qx[4] = {-1, kW + 1, kW + 1, -1}, qy[4] = {-1, -1, kH + 1, kH + 1};
        for (int i = 0; i < 4; ++i) {
            q[i].x = qx[i];
            q[i].y = qy[i];
            q[i].d = q[i].iz = d;
        }
        for (int i = 1; i < 3; ++i) {
            RTri tri;
            RTriTex tex;
            ASSERT_TRUE(rsTriSetup(whole, q[0], q[i], q[i + 1], RShade{nullptr, false, 1.0f}, tri, &tex));
            rsTriDraw(whole, tri);
        }
    }
    static void Random(std::mt19937& rng, RSVert v[3])
    {
        std::uniform_real_distribution<float> px(-40.0f, kW + 40.0f), py(-40.0f, kH + 40.0f);
        std::uniform_real_distribution<float> near(-6.0f, 6.0f), unit(0.0f, 1.0f);
        bool thin = rng() % 3 == 0, small = rng() % 3 == 1;
        for (int i = 0; i < 3; ++i) {
            v[i] = RSVert{};
            v[i].x = px(rng);
            v[i].y = py(rng);
            if ((small || thin) && i > 0) {
                v[i].x = v[0].x + near(rng) * (thin && i == 2 ? 0.1f : 1.0f) + (thin ? 60 * unit(rng) : 0);
                v[i].y = v[0].y + near(rng);
            }
            v[i].d = 0.2f + unit(rng);
            v[i].iz = v[i].d;
            for (int k = 0; k < 3; ++k)
                v[i].a[k] = -0.2f + 1.4f * unit(rng);
        }
    }
};

// The pixels the fill rule gives a triangle: an edge function in 1/256 pixel, pixels on an
// edge belonging to the triangle on its top or left side only.
std::vector<bool> RuleCoverage(const RSVert v[3], int32_t w, int32_t h)
{
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = std::llround((double)v[i].x * 256);
        Y[i] = std::llround((double)v[i].y * 256);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    std::vector<bool> in((size_t)w * h, false);
    if (area == 0)
        return in;
    if (area < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                int i = (k + 1) % 3, j = (k + 2) % 3;
                int64_t a = Y[i] - Y[j], b = X[j] - X[i];
                bool topLeft = a > 0 || (a == 0 && b > 0);
                int64_t e = b * (y * 256 - Y[i]) + a * (x * 256 - X[i]) - (topLeft ? 0 : 1);
                inside = inside && e >= 0;
            }
            in[(size_t)y * w + x] = inside;
        }
    return in;
}

TEST_F(KernelTest, CoversExactlyThePixelsOfTheFillRule)
{
    std::mt19937 rng(5);
    RShade shade{nullptr, false, 1.0f};
    int covered = 0;
    for (int n = 0; n < 300; ++n) {
        RSVert v[3];
        Random(rng, v);
        // A scissor that cuts some triangles.
        int32_t sx0 = (int32_t)(rng() % 20), sy0 = (int32_t)(rng() % 20);
        RTarget t = Target(sx0, sy0, kW - (int32_t)(rng() % 20), kH - (int32_t)(rng() % 20));
        Clear();
        RTri tri;
        RTriTex tex;
        if (rsTriSetup(t, v[0], v[1], v[2], shade, tri, &tex))
            rsTriDraw(t, tri);
        std::vector<bool> rule = RuleCoverage(v, kW, kH);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                size_t i = (size_t)y * kW + x;
                bool expect = rule[i] && x >= t.x0 && x < t.x1 && y >= t.y0 && y < t.y1;
                ASSERT_EQ(expect, depth[i] != -FLT_MAX) << "triangle " << n << " pixel " << x << ", " << y;
                covered += expect;
            }
    }
    EXPECT_GT(covered, 100000);
}

// Triangles up to a pixel and a half across (a box of up to 2 x 2 pixels) near a sample,
// corners on quarter pixels so that edges often run through samples: set-up refuses exactly
// those that cover no sample, and the rest draw the rule's.
TEST_F(KernelTest, TinyTrianglesAreRefusedExactlyWhenTheyCoverNoPixel)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> whole(8, 32), step(-3, 3);
    RShade shade{nullptr, false, 1.0f};
    RTarget t = Target(10, 10, 30, 30);
    int refused = 0, drawn = 0;
    for (int n = 0; n < 3000; ++n) {
        RSVert v[3] = {};
        v[0].x = (float)whole(rng) + step(rng) / 4.0f;
        v[0].y = (float)whole(rng) + step(rng) / 4.0f;
        for (int i = 1; i < 3; ++i) {
            v[i].x = v[0].x + step(rng) / 4.0f;
            v[i].y = v[0].y + step(rng) / 4.0f;
        }
        for (RSVert& c : v)
            c.d = c.iz = 0.5f;
        std::vector<bool> rule = RuleCoverage(v, kW, kH);
        int expect = 0;
        for (int32_t y = t.y0; y < t.y1; ++y)
            for (int32_t x = t.x0; x < t.x1; ++x)
                expect += rule[(size_t)y * kW + x];
        Clear();
        RTri tri;
        RTriTex tex;
        bool setUp = rsTriSetup(t, v[0], v[1], v[2], shade, tri, &tex);
        ASSERT_EQ(expect > 0, setUp) << "triangle " << n;
        if (!setUp) {
            ++refused;
            continue;
        }
        ++drawn;
        rsTriDraw(t, tri);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                size_t i = (size_t)y * kW + x;
                bool in = rule[i] && x >= t.x0 && x < t.x1 && y >= t.y0 && y < t.y1;
                ASSERT_EQ(in, depth[i] != -FLT_MAX) << "triangle " << n << " pixel " << x << ", " << y;
            }
    }
    EXPECT_GT(refused, 300);
    EXPECT_GT(drawn, 150);
}

TEST_F(KernelTest, TilesAndInstructionSetsGiveTheSamePixels)
{
    std::mt19937 rng(9);
    RShade shade{nullptr, false, 1.0f};
    std::vector<RTri> tris(400);
    std::vector<RTriTex> texs(tris.size());
    RTarget whole = Target(0, 0, kW, kH);
    size_t n = 0;
    while (n < tris.size()) {
        RSVert v[3];
        Random(rng, v);
        n += rsTriSetup(whole, v[0], v[1], v[2], shade, tris[n], &texs[n]) ? 1 : 0;
    }

    // All at once through the whole target, every block tried.
    Clear();
    for (const RTri& tri : tris)
        rsTriDraw(whole, tri);
    std::vector<uint32_t> onceColor = color;
    std::vector<float> onceDepth = depth;

    // Tile by tile, 64 pixels and 24 pixels (not a multiple of the blocks), skipping the blocks
    // a triangle cannot come nearer in, or not.
    for (int32_t tile : {64, 24})
        for (bool hiZ : {false, true}) {
            Clear();
            for (int32_t ty = 0; ty < kH; ty += tile)
                for (int32_t tx = 0; tx < kW; tx += tile) {
                    RTarget t = Target(tx, ty, std::min(tx + tile, kW), std::min(ty + tile, kH), hiZ);
                    for (const RTri& tri : tris)
                        rsTriDraw(t, tri);
                }
            EXPECT_EQ(onceColor, color) << "tiles of " << tile << (hiZ ? ", blocks skipped" : "");
            EXPECT_EQ(0, std::memcmp(onceDepth.data(), depth.data(), depth.size() * sizeof(float)));
        }
    // The blocks' depths were kept: every one is a bound no pixel of its block is farther than.
    int kept = 0;
    for (int32_t by = 0; by < (kH + 7) / 8; ++by)
        for (int32_t bx = 0; bx < kW / 8; ++bx) {
            float z = zmin[(size_t)by * ((kW + 7) / 8) + bx];
            kept += z > -FLT_MAX;
            for (int32_t y = by * 8; y < std::min(by * 8 + 8, kH); ++y)
                for (int32_t x = bx * 8; x < bx * 8 + 8; ++x)
                    ASSERT_LE(z, depth[(size_t)y * kW + x]);
        }
    EXPECT_GT(kept, 50);

    // The kernels built for the baseline processor and for AVX2 agree.
    for (int kernel = 0; kernel < (rsHaveAvx2() ? 2 : 1); ++kernel) {
        Clear();
        for (const RTri& tri : tris) {
            int32_t x0 = std::max(tri.bx0, 0), x1 = std::min(tri.bx1, kW - 1);
            int32_t y0 = std::max(tri.by0, 0), y1 = std::min(tri.by1, kH - 1);
            if (kernel == 0)
                rsFillOpaqueSse(whole, tri, x0, y0, x1, y1);
            else
                rsFillOpaqueAvx2(whole, tri, x0, y0, x1, y1);
        }
        EXPECT_EQ(onceColor, color) << (kernel ? "AVX2" : "baseline");
    }
    int drawn = 0;
    for (uint32_t c : onceColor)
        drawn += c != 0;
    EXPECT_GT(drawn, kW * kH / 2);
}

// A triangle found hidden behind the blocks' farthest depths would change no pixel; and many
// are found so once the target is full.
TEST_F(KernelTest, AHiddenTriangleWouldChangeNothing)
{
    std::mt19937 rng(31);
    RShade shade{nullptr, false, 1.0f};
    RTarget t = Target(3, 5, kW - 2, kH - 1, true);
    Clear();
    int hidden = 0, drawn = 0;
    for (int n = 0; n < 3000; ++n) {
        RSVert v[3];
        Random(rng, v);
        RTri tri;
        RTriTex tex;
        if (!rsTriSetup(t, v[0], v[1], v[2], shade, tri, &tex))
            continue;
        if (!rsTriHidden(t, tri)) {
            rsTriDraw(t, tri);
            ++drawn;
            continue;
        }
        ++hidden;
        std::vector<uint32_t> c0 = color;
        std::vector<float> d0 = depth;
        rsTriDraw(t, tri);
        ASSERT_EQ(c0, color) << "triangle " << n;
        ASSERT_EQ(0, std::memcmp(d0.data(), depth.data(), depth.size() * sizeof(float)));
    }
    EXPECT_GT(hidden, 150);
    EXPECT_GT(drawn, 300);
    // Behind a target filled whole, a triangle is found hidden, but only through the blocks'
    // depths, and not when it comes in front.
    RTarget whole = Target(0, 0, kW, kH, true);
    FillFlat(0.5f);
    RTri tri;
    RTriTex tex;
    for (float d : {0.4f, 0.6f}) {
        RSVert v[3] = {};
        const float vx[3] = {20, 60, 30}, vy[3] = {20, 25, 70};
        for (int i = 0; i < 3; ++i) {
            v[i].x = vx[i];
            v[i].y = vy[i];
            v[i].d = v[i].iz = d;
        }
        ASSERT_TRUE(rsTriSetup(whole, v[0], v[1], v[2], shade, tri, &tex));
        EXPECT_EQ(d < 0.5f, rsTriHidden(whole, tri)) << d;
        EXPECT_FALSE(rsTriHidden(Target(0, 0, kW, kH), tri)) << d;
    }
}

// A triangle dropped from its corners alone, before set-up, would change no pixel, and one that
// would change a pixel is never dropped. The edge: behind a flat surface, triangles whose nearest
// corner lies exactly at its depth, where the rounded depth plane comes a little nearer than that
// corner at some pixels; and triangles just behind it, which are dropped.
TEST_F(KernelTest, ATriangleDroppedFromItsCornersWouldChangeNothing)
{
    RShade shade{nullptr, false, 1.0f};
    enum Fate { kRefused, kDropped, kChanged, kUnchanged };
    // Drops the triangle if it is surely hidden (checking that drawing it would change nothing),
    // else draws it.
    auto tryTriangle = [&](const RTarget& t, const RSVert v[3]) {
        int32_t X[3], Y[3];
        float d[3];
        for (int i = 0; i < 3; ++i) {
            X[i] = rsFixed(v[i].x);
            Y[i] = rsFixed(v[i].y);
            d[i] = v[i].d;
        }
        const int64_t area =
            (int64_t)(X[1] - X[0]) * (Y[2] - Y[0]) - (int64_t)(Y[1] - Y[0]) * (X[2] - X[0]);
        int32_t box[4];
        RTri tri;
        RTriTex tex;
        if (area == 0 || !rsSampleBox<int32_t>(t, std::min({X[0], X[1], X[2]}), std::min({Y[0], Y[1], Y[2]}),
                                               std::max({X[0], X[1], X[2]}), std::max({Y[0], Y[1], Y[2]}), box) ||
            !rsTriSetup(t, v[0], v[1], v[2], shade, tri, &tex))
            return kRefused;
        const bool dropped = rsTriSurelyHidden(t, X, Y, d, area, box);
        if (rsHaveAvx2()) {   // the test of a list eight at a time answers alike
            RVData vd[3] = {};
            for (int i = 0; i < 3; ++i) {
                vd[i].X = X[i];
                vd[i].Y = Y[i];
                vd[i].d = d[i];
            }
            const RPolyDraw poly{{0, 1, 2, 2}, nullptr, 3, 0};
            RLook look{0, 0, area, {box[0], box[1], box[2], box[3]}};
            EXPECT_EQ(dropped ? 0 : 1, rsAwayUnhiddenAvx2(t, &poly, vd, &look, 1));
        }
        const std::vector<uint32_t> c0 = color;
        const std::vector<float> d0 = depth;
        rsTriDraw(t, tri);
        const bool changed = c0 != color || std::memcmp(d0.data(), depth.data(), depth.size() * sizeof(float)) != 0;
        EXPECT_FALSE(dropped && changed) << "a dropped triangle shows";
        return dropped ? kDropped : changed ? kChanged : kUnchanged;
    };

    // Random triangles into a target that fills up.
    std::mt19937 rng(37);
    RTarget t = Target(3, 5, kW - 2, kH - 1, true);
    Clear();
    int fates[4] = {};
    for (int n = 0; n < 3000; ++n) {
        RSVert v[3];
        Random(rng, v);
        ++fates[tryTriangle(t, v)];
    }
    EXPECT_GT(fates[kDropped], 100);
    EXPECT_GT(fates[kChanged], 300);
    const int32_t fx[3] = {0, 2560, 0}, fy[3] = {0, 0, 2560}, fbox[4] = {3, 5, 9, 9};
    const float far[3] = {-1e30f, -1e30f, -1e30f};
    EXPECT_FALSE(rsTriSurelyHidden(Target(3, 5, kW - 2, kH - 1), fx, fy, far, 2560 * 2560, fbox))
        << "no block depths, nothing is dropped";

    // Behind a flat surface at depth kD over the whole target, sloped triangles with their
    // nearest corner at kD, or a little behind it.
    constexpr float kD = 0.5f;
    RTarget whole = Target(0, 0, kW, kH, true);
    FillFlat(kD);
    const std::vector<uint32_t> flatColor = color;
    const std::vector<float> flatDepth = depth, flatZmin = zmin;
    std::uniform_real_distribution<float> px(0.0f, kW), py(0.0f, kH), size(2.0f, 40.0f), unit(0.0f, 1.0f);
    for (float behind : {0.0f, 1e-4f}) {
        int edge[4] = {};
        for (int n = 0; n < 4000; ++n) {
            RSVert v[3] = {};
            const float x = px(rng), y = py(rng), s = size(rng);
            const int nearest = (int)(rng() % 3);
            for (int i = 0; i < 3; ++i) {
                v[i].x = std::round(x + s * (unit(rng) - 0.5f));
                v[i].y = std::round(y + s * (unit(rng) - 0.5f));
                v[i].d = i == nearest ? kD * (1.0f - behind) : kD * (1.0f - behind - 0.5f * unit(rng));
                v[i].iz = v[i].d;
            }
            ++edge[tryTriangle(whole, v)];
            color = flatColor;
            depth = flatDepth;
            zmin = flatZmin;
        }
        if (behind == 0.0f) {
            EXPECT_GE(edge[kChanged], 3) << "the fixture shows no triangle nearer than its corners";
        } else {
            EXPECT_EQ(0, edge[kChanged]);
            EXPECT_GT(edge[kDropped], (edge[kDropped] + edge[kUnchanged]) * 9 / 10);
        }
    }
}

// Triangles up to a few blocks across, as detailed meshes give: the small kernel gives the block
// kernel's pixels and depths bit for bit, over blocks' edges, at the scissor's edges and at the
// buffer's right and bottom edges (which do not fall on whole blocks), for slivers, and with
// blocks skipped by their farthest depths or not.
TEST_F(KernelTest, SmallKernelGivesTheBlockKernelsPixels)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> px(-3.0f, kW + 3.0f), py(-3.0f, kH + 3.0f), size(0.3f, 9.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    RShade shade{nullptr, false, 1.0f};
    RTarget whole = Target(0, 0, kW, kH);
    std::vector<RTri> tris;
    RTriTex tex;
    while (tris.size() < 20000) {
        RSVert v[3];
        // Half of them crowd the right and bottom edges; some are slivers along an edge.
        float x = tris.size() % 2 ? px(rng) : kW - 12.0f * unit(rng);
        float y = tris.size() % 4 < 2 ? py(rng) : kH - 10.0f * unit(rng);
        float s = rng() % 4 ? size(rng) : 3.0f * size(rng);   // a few over several blocks
        for (int i = 0; i < 3; ++i) {
            v[i] = RSVert{};
            v[i].x = x + s * (unit(rng) - 0.5f);
            v[i].y = y + s * (unit(rng) - 0.5f);
            v[i].d = 0.2f + unit(rng);
            v[i].iz = v[i].d;
            for (int k = 0; k < 3; ++k)
                v[i].a[k] = -0.2f + 1.4f * unit(rng);
        }
        if (rng() % 5 == 0) {
            float t = unit(rng);
            v[2].x = v[0].x + (v[1].x - v[0].x) * t + 0.02f;
            v[2].y = v[0].y + (v[1].y - v[0].y) * t;
        }
        tris.emplace_back();
        if (!rsTriSetup(whole, v[0], v[1], v[2], shade, tris.back(), &tex))
            tris.pop_back();
    }
    // Through the small kernel of the given build where it takes the triangle, else the block
    // kernel; the number the small kernel took.
    auto draw = [&](const RTarget& t, int kernel, bool small) {
        int taken = 0;
        for (const RTri& tri : tris) {
            int32_t x0, y0, x1, y1;
            if (!Region(t, tri, x0, y0, x1, y1))
                continue;
            if (small && (kernel == 0 ? rsFillSmallSse(t, tri, x0, y0, x1, y1)
                                      : rsFillSmallAvx2(t, tri, x0, y0, x1, y1)))
                ++taken;
            else if (kernel == 0)
                rsFillOpaqueSse(t, tri, x0, y0, x1, y1);
            else
                rsFillOpaqueAvx2(t, tri, x0, y0, x1, y1);
        }
        return taken;
    };
    for (const RTarget& cut : {Target(0, 0, kW, kH), Target(13, 6, 195, 133)}) {
        Clear();
        draw(cut, 0, false);
        std::vector<uint32_t> blockColor = color;
        std::vector<float> blockDepth = depth;
        int drawn = 0;
        for (uint32_t c : blockColor)
            drawn += c != 0;
        EXPECT_GT(drawn, (cut.x1 - cut.x0) * (cut.y1 - cut.y0) / 4);
        for (int kernel = 0; kernel < (rsHaveAvx2() ? 2 : 1); ++kernel)
            for (bool hiZ : {false, true}) {
                Clear();
                RTarget t = Target(cut.x0, cut.y0, cut.x1, cut.y1, hiZ);
                EXPECT_GT(draw(t, kernel, true), (int)tris.size() / 4);
                EXPECT_EQ(blockColor, color) << (kernel ? "AVX2" : "baseline")
                                             << (hiZ ? ", blocks skipped" : "");
                EXPECT_EQ(0, std::memcmp(blockDepth.data(), depth.data(), depth.size() * sizeof(float)));
                for (int32_t by = 0; hiZ && by < (kH + 7) / 8; ++by)
                    for (int32_t bx = 0; bx < kW / 8; ++bx)
                        for (int32_t y = by * 8; y < std::min(by * 8 + 8, kH); ++y)
                            for (int32_t x = bx * 8; x < bx * 8 + 8; ++x)
                                ASSERT_LE(zmin[(size_t)by * ((kW + 7) / 8) + bx], depth[(size_t)y * kW + x]);
            }
    }
}

// Triangles of a few pixels with corners on quarter pixels, so that edges run through samples,
// many of them flat at one of a few depths, so that depths tie: the tiny kernel, and the fill
// that picks a kernel by size (one or two pixels alone, the tiny kernel within one column of
// blocks or across two, the small kernel), give the block kernel's pixels and depths bit for
// bit, at blocks' edges and the buffer's right and bottom edges, through a scissor or not; and
// each whole block's depth stays exactly the farthest of its pixels, whichever kernel wrote them.
TEST_F(KernelTest, TinyKernelGivesTheBlockKernelsPixels)
{
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> quarter(-6, 6);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    RShade shade{nullptr, false, 1.0f};
    const RTarget whole = Target(0, 0, kW, kH);
    std::vector<RTri> tris;
    RTriTex tex;
    while (tris.size() < 30000) {
        RSVert v[3];
        // A third crowd the right and bottom edges.
        const float x = std::floor(tris.size() % 3 ? unit(rng) * kW : kW - 10.0f * unit(rng));
        const float y = std::floor(tris.size() % 3 == 1 ? unit(rng) * kH : kH - 10.0f * unit(rng));
        const bool flat = rng() % 2 == 0;
        const float level = 0.25f * (float)(1 + rng() % 3);
        const float step = rng() % 4 ? 0.25f : 1.0f;   // some for the small kernel
        for (int i = 0; i < 3; ++i) {
            v[i] = RSVert{};
            v[i].x = x + quarter(rng) * step;
            v[i].y = y + quarter(rng) * step;
            v[i].d = v[i].iz = flat ? level : level + 0.1f * unit(rng);
            for (int k = 0; k < 3; ++k)
                v[i].a[k] = -0.2f + 1.4f * unit(rng);
        }
        tris.emplace_back();
        if (!rsTriSetup(whole, v[0], v[1], v[2], shade, tris.back(), &tex))
            tris.pop_back();
    }
    // Every way of picking a kernel is met many times.
    int few = 0, across = 0, larger = 0;
    for (const RTri& tri : tris) {
        const int32_t w = tri.bx1 - tri.bx0 + 1, h = tri.by1 - tri.by0 + 1;
        few += w + h <= 3;
        across += w <= 4 && h <= 4 && (tri.bx0 >> 3) != (tri.bx1 >> 3);
        larger += w > 4 || h > 4;
    }
    EXPECT_GT(few, 3000);
    EXPECT_GT(across, 2000);
    EXPECT_GT(larger, 3000);
    // way: 0 the block kernel alone, 1 the tiny kernel where it takes the triangle, 2 the fill
    // by size. Answers the number the tiny kernel took.
    auto draw = [&](const RTarget& t, bool avx2, int way) {
        int taken = 0;
        for (const RTri& tri : tris) {
            int32_t x0, y0, x1, y1;
            if (!Region(t, tri, x0, y0, x1, y1))
                continue;
            if (way == 2)
                (avx2 ? rsFillAvx2 : rsFillSse)(t, tri, x0, y0, x1, y1);
            else if (way == 1 && (avx2 ? rsFillTinyAvx2 : rsFillTinySse)(t, tri, x0, y0, x1, y1))
                ++taken;
            else
                (avx2 ? rsFillOpaqueAvx2 : rsFillOpaqueSse)(t, tri, x0, y0, x1, y1);
        }
        return taken;
    };
    const int32_t zRow = (kW + 7) / 8;
    for (const RTarget& cut : {Target(0, 0, kW, kH), Target(13, 6, 195, 133)}) {
        Clear();
        draw(cut, false, 0);
        const std::vector<uint32_t> blockColor = color;
        const std::vector<float> blockDepth = depth;
        int drawn = 0;
        for (uint32_t c : blockColor)
            drawn += c != 0;
        EXPECT_GT(drawn, (cut.x1 - cut.x0) * (cut.y1 - cut.y0) / 4);
        for (bool avx2 : {false, true}) {
            if (avx2 && !rsHaveAvx2())
                continue;
            for (int way : {1, 2})
                for (bool hiZ : {false, true}) {
                    Clear();
                    const RTarget t = Target(cut.x0, cut.y0, cut.x1, cut.y1, hiZ);
                    const int taken = draw(t, avx2, way);
                    const std::string what = std::string(avx2 ? "AVX2" : "baseline") +
                                             (way == 1 ? ", tiny kernel" : ", by size") +
                                             (hiZ ? ", blocks skipped" : "");
                    if (way == 1) {
                        EXPECT_GT(taken, (int)tris.size() / 4) << what;
                    }
                    EXPECT_EQ(blockColor, color) << what;
                    EXPECT_EQ(0, std::memcmp(blockDepth.data(), depth.data(), depth.size() * sizeof(float))) << what;
                    for (int32_t by = 0; hiZ && by < (kH + 7) / 8; ++by)
                        for (int32_t bx = 0; bx < kW / 8; ++bx) {
                            float farthest = FLT_MAX;
                            for (int32_t y = by * 8; y < std::min(by * 8 + 8, kH); ++y)
                                for (int32_t x = bx * 8; x < bx * 8 + 8; ++x)
                                    farthest = std::min(farthest, depth[(size_t)y * kW + x]);
                            ASSERT_EQ(farthest, zmin[(size_t)by * zRow + bx]) << what << ", block " << bx << ", " << by;
                        }
                }
        }
    }
}

// The vertex kernels give each vertex what the one-vertex operations give it, bit for bit, in
// both builds: inside and outside the planes, with zero normals, and for a count that leaves a
// part batch.
// The first look eight at a time leaves out a triangle inside every plane only when it would
// draw nothing: no sample in its box, or the one sample there missed by the fill rule, which
// the set-up would refuse. Corners on a grid of quarter pixels put samples on edges often.
TEST(LookKernel, LeavesOutOnlyWhatTheSetUpRefuses)
{
    if (!rsHaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(3);
    const int32_t n = 4000;
    std::vector<RVData> verts((size_t)(3 * n));
    std::vector<RPolyDraw> polys((size_t)n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t cx = 10 + (int32_t)(rng() % 80), cy = 10 + (int32_t)(rng() % 80);
        for (int32_t k = 0; k < 3; ++k) {
            RVData& v = verts[(size_t)(3 * i + k)];
            v.X = 256 * cx + 64 * ((int32_t)(rng() % 9) - 4);
            v.Y = 256 * cy + 64 * ((int32_t)(rng() % 9) - 4);
            v.d = 0.5f;
        }
        polys[(size_t)i] = RPolyDraw{{3 * i, 3 * i + 1, 3 * i + 2, 3 * i + 2}, nullptr, 3, i};
    }
    const int32_t scissor[4] = {0, 0, 99, 99};
    const RTarget t{nullptr, nullptr, 100, 0, 0, 100, 100, true, nullptr, 100};
    std::vector<RLook> picks((size_t)n), away((size_t)n);
    int32_t turned = 0;
    const int32_t picked =
        rsLookAvx2(polys.data(), n, verts.data(), scissor, 1.0f, true, false, picks.data(), away.data(), &turned);
    std::vector<bool> kept((size_t)n);
    for (int32_t j = 0; j < picked; ++j)
        kept[(size_t)picks[(size_t)j].i] = true;
    for (int32_t j = 0; j < turned; ++j)
        kept[(size_t)away[(size_t)j].i] = true;
    int leftOut = 0, refused = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t X[3], Y[3], box[4];
        const float d[3] = {0.5f, 0.5f, 0.5f};
        for (int k = 0; k < 3; ++k) {
            X[k] = verts[(size_t)(3 * i + k)].X;
            Y[k] = verts[(size_t)(3 * i + k)].Y;
        }
        const int64_t area = (int64_t)(X[1] - X[0]) * (Y[2] - Y[0]) - (int64_t)(Y[1] - Y[0]) * (X[2] - X[0]);
        RTri tri;
        RTriShape shape;
        const bool draws = rsSampleBox<int32_t>(t, std::min({X[0], X[1], X[2]}), std::min({Y[0], Y[1], Y[2]}),
                                                std::max({X[0], X[1], X[2]}), std::max({Y[0], Y[1], Y[2]}), box) &&
                           area != 0 && rsTriSetupShapeBoxed(X, Y, d, area, box, tri, shape);
        EXPECT_TRUE(kept[(size_t)i] || !draws) << i;
        leftOut += !kept[(size_t)i];
        refused += !draws;
    }
    EXPECT_GT(leftOut, 200);
    EXPECT_GT(refused, leftOut);   // the rest the set-up refuses
}

TEST(VertexKernel, BatchesEqualOneVertexAtATime)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    const int32_t count = 203;
    std::vector<float> pos(3 * count), nrm(3 * count);
    for (float& v : pos)
        v = u(rng);
    for (float& v : nrm)
        v = u(rng);
    for (int i = 0; i < 9; ++i)
        nrm[3 * 20 + i] = 0.0f;   // three vertices without a normal
    RMtx mv;
    rcMtxRotation(mv, V3{0.48f, 0.6f, 0.64f}, 37.0f);
    mv.m[3][0] = 0.3f;
    mv.m[3][1] = -0.2f;
    mv.m[3][2] = 2.5f;
    for (bool persp : {true, false}) {
        RVertFrame f{};
        std::memcpy(f.mv, mv.m, sizeof f.mv);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                f.nm[i][j] = mv.m[i][j] * 1.5f;
        f.persp = persp;
        f.gw = 2.0f * 0.8f;
        f.gh = 2.0f * 0.6f;
        f.kx = 200.0f;
        f.ky = 210.0f;
        f.cx = 160.0f;
        f.cy = 119.0f;
        std::vector<RVData> sse(count), avx(count);
        rsVertsSse(f, pos.data(), nrm.data(), count, sse.data());
        rsVertsAvx2(f, pos.data(), nrm.data(), count, avx.data());
        int inside = 0, outside = 0, zero = 0;
        for (int32_t i = 0; i < count; ++i) {
            V3 q = rcPoint(mv, V3{pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]});
            float dist[5] = {q.z - kRNearClip, persp ? q.x + f.gw * q.z : q.x + f.gw,
                             persp ? f.gw * q.z - q.x : f.gw - q.x, persp ? q.y + f.gh * q.z : q.y + f.gh,
                             persp ? f.gh * q.z - q.y : f.gh - q.y};
            uint32_t out = 0;
            for (int k = 0; k < 5; ++k)
                out |= dist[k] >= 0.0f ? 0u : 1u << k;
            const float* n0 = &nrm[3 * i];
            V3 n{n0[0] * f.nm[0][0] + n0[1] * f.nm[1][0] + n0[2] * f.nm[2][0],
                 n0[0] * f.nm[0][1] + n0[1] * f.nm[1][1] + n0[2] * f.nm[2][1],
                 n0[0] * f.nm[0][2] + n0[1] * f.nm[1][2] + n0[2] * f.nm[2][2]};
            if (!normalize(n))
                n = V3{0, 0, 0};
            zero += n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
            for (const RVData* v : {&sse[i], &avx[i]}) {
                ASSERT_EQ(0, std::memcmp(&q, &v->q, sizeof q)) << i;
                ASSERT_EQ(out, v->out) << i;
                ASSERT_EQ(0, std::memcmp(&n, &v->n, sizeof n)) << i;
                if (out != 0)
                    continue;
                float iz = persp ? 1.0f / q.z : 1.0f;
                EXPECT_EQ(rsFixed(q.x * iz * f.kx + f.cx), v->X) << i;
                EXPECT_EQ(rsFixed(f.cy - q.y * iz * f.ky), v->Y) << i;
                EXPECT_EQ(iz, v->iz) << i;
                EXPECT_EQ(persp ? iz : -q.z, v->d) << i;
            }
            (out ? outside : inside) += 1;
        }
        EXPECT_GT(inside, 20) << persp;
        EXPECT_GT(outside, 20) << persp;
        EXPECT_EQ(3, zero);
    }
}
