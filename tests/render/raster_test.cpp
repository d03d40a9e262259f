// Rasterization rules: every pixel of a mesh covered exactly once, and clipping at the near
// plane and around the view.
#include <algorithm>
#include <cmath>
#include <random>
#include "render_fixture.h"

namespace {

// Half-transparent white over black shows 128 where a pixel is covered once, 191 where twice.
RMat* HalfWhite()
{
    RMat* m = MakeFlatColour(1, 1, 1);
    RenderMaterialOpacitySet(m, 0.5f);
    return m;
}

// A smooth white clump of triangles (indices from 1) with the vertex normals given, in a new
// scene under a directional light travelling along -z, away from a default camera, drawn
// into a new 64 x 64 camera.
RCam* DrawSmoothTriangles(RScene*& scene, float ambient, float diffuse, const RVec* corner,
                          const RVec* normal, int32_t vertices, const int32_t* idx, int32_t triangles)
{
    scene = RenderSceneCreate();
    RMat* m = RenderMaterialCreate();
    RenderMaterialSurfaceSet(m, ambient, diffuse, 0.0f);
    RenderMaterialShadingSet(m, RSHADE_SMOOTH);
    RClump* c = RenderClumpCreate(vertices, triangles);
    for (int32_t i = 0; i < vertices; ++i) {
        RenderClumpVertexAdd(c, corner[i].x, corner[i].y, corner[i].z);
        RenderClumpVertexNormalSet(c, i + 1, normal[i].x, normal[i].y, normal[i].z);
    }
    for (int32_t t = 0; t < triangles; ++t)
        RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 3, idx + 3 * t), m);
    RenderMaterialRelease(m);
    RenderSceneClumpAdd(scene, c);
    RVec away{0, 0, -1};
    RenderSceneLightAdd(scene, RenderLightCreate(RLIGHT_DIRECTIONAL, &away, 1.0f));
    RCam* cam = RenderCameraCreate(64, 64);
    DrawAll(scene, cam);
    return cam;
}

}  // namespace

TEST_F(RenderTest, TrianglesSharingEdgesCoverEveryPixelOnce)
{
    // A square of jittered cells with both diagonals, plus a fan of thin triangles.
    const int n = 7;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.06f, 0.06f);
    RClump* mesh = RenderClumpCreate((n + 1) * (n + 1), 2 * n * n);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            bool inner = i > 0 && i < n && j > 0 && j < n;
            float x = -1 + 2.0f * i / n + (inner ? jitter(rng) : 0);
            float y = -1 + 2.0f * j / n + (inner ? jitter(rng) : 0);
            RenderClumpVertexAdd(mesh, x, y, 0);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int32_t a = 1 + j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            int32_t t1[3] = {a, b, d}, t2[3] = {a, d, c}, t3[3] = {a, b, c}, t4[3] = {b, d, c};
            bool other = (i + j) % 2 == 1;
            RenderClumpPolygonAdd(mesh, 3, other ? t3 : t1);
            RenderClumpPolygonAdd(mesh, 3, other ? t4 : t2);
        }
    RMat* mat = HalfWhite();
    RenderClumpForAllPolygons(mesh, RenderPolygonMaterialSet, mat);

    RClump* fan = RenderClumpCreate(0, 0);
    int32_t centre = RenderClumpVertexAdd(fan, 2.2f, 0.1f, 0);
    const int spokes = 37;
    for (int k = 0; k < spokes; ++k) {
        float a = 2 * 3.14159265f * k / spokes;
        RenderClumpVertexAdd(fan, 2.2f + 0.7f * std::cos(a), 0.1f + 0.7f * std::sin(a), 0);
    }
    for (int k = 0; k < spokes; ++k) {
        int32_t t[3] = {centre, 2 + k, 2 + (k + 1) % spokes};
        RenderClumpPolygonAdd(fan, 3, t);
    }
    RenderClumpForAllPolygons(fan, RenderPolygonMaterialSet, mat);
    RenderMaterialRelease(mat);

    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, mesh);
    RenderSceneClumpAdd(scene, fan);
    Rotate(mesh, 1, 0.3f, 0, 35, RCOMBINE_REPLACE);   // slanted edges of every slope
    RCam* cam = RenderCameraCreate(120, 80);
    RVec pos{0.6f, 0, 3.2f};
    RenderCameraPositionSet(cam, &pos);
    DrawAll(scene, cam);

    int covered = 0;
    for (uint32_t p : Pixels(cam)) {
        ASSERT_TRUE(p == 0 || p == 0x808080) << std::hex << p;
        covered += p != 0;
    }
    EXPECT_GT(covered, 1500);
    // Inside both shapes, away from their outlines, no pixel is left out.
    float cx, cy;
    ProjectPoint(cam, RVec{2.2f, 0.1f, 0}, &cx, &cy);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx)
            ASSERT_EQ(0x808080u, PixelAt(cam, (int)cx + dx, (int)cy + dy)) << dx << ", " << dy;
    RVec corner[4] = {{-0.8f, -0.8f, 0}, {0.8f, -0.8f, 0}, {0.8f, 0.8f, 0}, {-0.8f, 0.8f, 0}};
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    RMtx* w = Matrix();
    RenderClumpWorldMatrixGet(mesh, w);
    for (RVec c : corner) {
        RenderPointTransform(&c, w);
        float x, y;
        ProjectPoint(cam, c, &x, &y);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // The centre of the inner square's bounding box and a cross through it lie inside.
    int mx = (int)((x0 + x1) / 2), my = (int)((y0 + y1) / 2);
    for (int d = -6; d <= 6; ++d) {
        ASSERT_EQ(0x808080u, PixelAt(cam, mx + d, my));
        ASSERT_EQ(0x808080u, PixelAt(cam, mx, my + d));
    }
}

// Edges that run exactly through pixel centres (a parallel view of one unit per pixel): each
// such pixel belongs to exactly one of the triangles that share the edge, and a square of
// 20 x 20 units covers exactly 400 pixels.
TEST_F(RenderTest, EdgesThroughPixelCentresFollowTheTopLeftRule)
{
    RClump* mesh = RenderClumpCreate(0, 0);
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            RenderClumpVertexAdd(mesh, -10.0f + 5 * i, -10.0f + 5 * j, 0);
    int32_t centre = RenderClumpVertexAdd(mesh, 0, 0, 0.5f);   // the middle, for a fan
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            int32_t a = 1 + j * 5 + i, b = a + 1, c = a + 5, d = c + 1;
            if ((i == 1 || i == 2) && (j == 1 || j == 2)) {   // the middle cells: a fan
                int32_t ring[4] = {a, b, d, c};
                for (int k = 0; k < 4; ++k) {
                    int32_t t[3] = {centre, ring[k], ring[(k + 1) % 4]};
                    RenderClumpPolygonAdd(mesh, 3, t);
                }
                continue;
            }
            int32_t quad[4] = {a, b, d, c};
            int32_t t1[3] = {a, b, c}, t2[3] = {b, d, c};
            if ((i + j) % 2)
                RenderClumpPolygonAdd(mesh, 4, quad);
            else {
                RenderClumpPolygonAdd(mesh, 3, t1);
                RenderClumpPolygonAdd(mesh, 3, t2);
            }
        }
    RMat* mat = HalfWhite();
    RenderClumpForAllPolygons(mesh, RenderPolygonMaterialSet, mat);
    RenderMaterialRelease(mat);
    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, mesh);
    RCam* cam = RenderCameraCreate(40, 40);
    RVec pos{0.25f, 0, 5};   // a quarter pixel off, then whole pixels
    RenderCameraPositionSet(cam, &pos);
    RenderCameraProjectionSet(cam, RPROJ_PARALLEL);
    RenderCameraViewWindowSet(cam, 20, 20);
    for (float shift : {0.0f, -0.25f}) {
        RVec move{shift, 0, 0};
        RenderCameraTranslate(cam, &move);
        DrawAll(scene, cam);
        int covered = 0;
        for (uint32_t p : Pixels(cam)) {
            ASSERT_TRUE(p == 0 || p == 0x808080) << std::hex << p;
            covered += p != 0;
        }
        EXPECT_EQ(400, covered) << shift;
    }
}

// A floor running from behind the camera to far ahead fills exactly the rows below the
// horizon, however much of it the near plane cuts away.
TEST_F(RenderTest, NearPlaneClipsGeometryBehindTheCamera)
{
    RScene* scene = RenderSceneCreate();
    RVec floor[4] = {{-50, 0, 20}, {50, 0, 20}, {50, 0, -200}, {-50, 0, -200}};
    RenderSceneClumpAdd(scene, MakeQuad(floor, nullptr, MakeFlatColour(0, 1, 0)));
    const int32_t w = 40, h = 30;
    for (int32_t proj : {RPROJ_PERSPECTIVE, RPROJ_PARALLEL}) {
        RCam* cam = RenderCameraCreate(w, h);
        RVec pos{0, proj == RPROJ_PERSPECTIVE ? 1.0f : 0.0f, 0};
        RenderCameraPositionSet(cam, &pos);
        RenderCameraProjectionSet(cam, proj);
        if (proj == RPROJ_PARALLEL) {   // straight down onto the floor, from 1 m above it
            RVec p{0, 1, 0}, down{0, -1, 0}, north{0, 0, -1};
            RenderCameraPositionSet(cam, &p);
            RenderCameraAtSet(cam, &down);
            RenderCameraUpSet(cam, &north);
        }
        DrawAll(scene, cam);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t p = PixelAt(cam, x, y);
                if (proj == RPROJ_PARALLEL || y >= h / 2) {
                    ASSERT_EQ(0x00FF00u, p) << proj << ": " << x << ", " << y;
                } else if (y < h / 2 - 1) {
                    ASSERT_EQ(0u, p) << x << ", " << y;
                }
            }
        // Nearer than the near plane, the floor is gone.
        if (proj == RPROJ_PARALLEL) {
            RVec low{0, 0.005f, 0};
            RenderCameraPositionSet(cam, &low);
            DrawAll(scene, cam);
            for (uint32_t p : Pixels(cam))
                ASSERT_EQ(0u, p);
        }
        RenderCameraDestroy(cam);
    }
}

// Smooth colours run linearly across the screen, also where the triangle reaches past the
// guard band and is cut there: the band must not show in the picture.
TEST_F(RenderTest, SmoothColoursIgnoreTheGuardBand)
{
    // B lies four guard bands off to the right, nearer than A and C.
    const RVec corner[3] = {{-1, -1, -1.5f}, {8, -1, -1}, {-1, 1, -3}};
    const RVec normal[3] = {{0, 0, 1}, {1, 0, 0}, {0, 0.6f, 0.8f}};
    const float light[3] = {1.0f, 0.0f, 0.8f};   // N . (0, 0, 1)
    const int32_t idx[3] = {1, 2, 3};
    RScene* scene;
    RCam* cam = DrawSmoothTriangles(scene, 0.0f, 1.0f, corner, normal, 3, idx, 1);

    float x[3], y[3];
    for (int i = 0; i < 3; ++i)
        ProjectPoint(cam, corner[i], &x[i], &y[i]);
    float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    int checked = 0;
    for (int32_t py = 0; py < 64; ++py)
        for (int32_t px = 0; px < 64; ++px) {
            float l1 = ((px - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (py - y[0])) / area;
            float l2 = ((x[1] - x[0]) * (py - y[0]) - (px - x[0]) * (y[1] - y[0])) / area;
            float l0 = 1.0f - l1 - l2;
            if (std::min({l0, l1, l2}) < 0.01f)
                continue;
            float want = 255.0f * (l0 * light[0] + l1 * light[1] + l2 * light[2]);
            ASSERT_NEAR(want, (float)(PixelAt(cam, px, py) & 0xFF), 1.0f) << px << ", " << py;
            ++checked;
        }
    EXPECT_GT(checked, 1000);
    RenderCameraDestroy(cam);
    RenderSceneDestroy(scene);
}

// Two smooth triangles share an edge, one facing the camera and one facing away: each side
// is lit with the normal turned towards the viewer, so the shared vertices light twice.
TEST_F(RenderTest, AVertexSharedByFrontAndBackFacesIsLitForEachSide)
{
    const RVec corner[4] = {{-1, -0.5f, -2}, {0, -0.5f, -2}, {0, 0.5f, -2}, {1, -0.5f, -2}};
    const RVec normal[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const int32_t idx[6] = {1, 2, 3, 2, 3, 4};   // the second clockwise from the camera
    RScene* scene;
    RCam* cam = DrawSmoothTriangles(scene, 0.2f, 0.8f, corner, normal, 4, idx, 2);
    // Facing the camera: ambient and the whole diffuse; facing away, the normal turned round
    // faces the light's way: ambient alone.
    struct {
        int a, b, c;
        uint32_t want;
    } sides[2] = {{0, 1, 2, 255}, {1, 2, 3, 51}};
    for (const auto& s : sides) {
        float x = 0, y = 0;
        for (int i : {s.a, s.b, s.c}) {
            float px, py;
            ProjectPoint(cam, corner[i], &px, &py);
            x += px / 3;
            y += py / 3;
        }
        uint32_t p = PixelAt(cam, (int32_t)std::lround(x), (int32_t)std::lround(y));
        EXPECT_NEAR((float)s.want, (float)(p & 0xFF), 1.0f) << x << ", " << y;
        EXPECT_EQ(p & 0xFF, p >> 16) << "grey";
    }
    RenderCameraDestroy(cam);
    RenderSceneDestroy(scene);
}

// Points mode draws each vertex as one pixel where it projects.
TEST_F(RenderTest, PointsModeDrawsTheVertices)
{
    RMat* m = MakeFlatColour(1, 1, 0);
    RenderMaterialGeometrySet(m, RGEOM_POINTS);
    RVec q[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, MakeQuad(q, nullptr, m));
    RenderMaterialRelease(m);
    RCam* cam = RenderCameraCreate(32, 32);
    RVec pos{0, 0, 2};
    RenderCameraPositionSet(cam, &pos);
    DrawAll(scene, cam);
    int lit = 0;
    for (uint32_t p : Pixels(cam))
        lit += p == 0xFFFF00;
    EXPECT_EQ(4, lit);
    for (const RVec& v : q) {
        float x, y;
        ProjectPoint(cam, v, &x, &y);
        EXPECT_EQ(0xFFFF00u, PixelAt(cam, (int)std::floor(x + 0.5f), (int)std::floor(y + 0.5f)));
    }
}

// A parallel camera of one unit per pixel, looking down -z from z = 5.
static RCam* PixelCamera(int32_t w, int32_t h)
{
    RCam* cam = RenderCameraCreate(w, h);
    RVec pos{0, 0, 5};
    RenderCameraPositionSet(cam, &pos);
    RenderCameraProjectionSet(cam, RPROJ_PARALLEL);
    RenderCameraViewWindowSet(cam, w / 2.0f, h / 2.0f);
    return cam;
}

TEST_F(RenderTest, WireFrameDrawsTheEdgesOnly)
{
    RMat* m = MakeFlatColour(0, 1, 1);
    RenderMaterialGeometrySet(m, RGEOM_WIREFRAME);
    RVec q[4] = {{-10, -6, 0}, {10, -6, 0}, {10, 6, 0}, {-10, 6, 0}};
    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, MakeQuad(q, nullptr, m));
    RenderMaterialRelease(m);
    RCam* cam = PixelCamera(32, 24);
    DrawAll(scene, cam);
    // Corners at pixels (6, 17) .. (26, 5).
    EXPECT_EQ(0x00FFFFu, PixelAt(cam, 16, 5));
    EXPECT_EQ(0x00FFFFu, PixelAt(cam, 16, 17));
    EXPECT_EQ(0x00FFFFu, PixelAt(cam, 6, 11));
    EXPECT_EQ(0x00FFFFu, PixelAt(cam, 26, 11));
    EXPECT_EQ(0u, PixelAt(cam, 16, 11));
    int lit = 0;
    for (uint32_t p : Pixels(cam))
        lit += p != 0;
    EXPECT_EQ(2 * 21 + 2 * 11, lit);
}

// A degenerate triangle (a, a, b) is the line a-b once in wire frame, and nothing when solid.
TEST_F(RenderTest, DegenerateTriangleIsOneLineInWireFrameAndNothingSolid)
{
    for (int32_t geometry : {RGEOM_WIREFRAME, RGEOM_SOLID}) {
        RMat* m = MakeFlatColour(1, 0, 1);
        RenderMaterialGeometrySet(m, geometry);
        RClump* c = RenderClumpCreate(2, 1);
        RenderClumpVertexAdd(c, -10, 2, 0);
        RenderClumpVertexAdd(c, 10, 2, 0);
        const int32_t idx[3] = {1, 1, 2};
        RenderPolygonMaterialSet(RenderClumpPolygonAdd(c, 3, idx), m);
        RenderMaterialRelease(m);
        RScene* scene = RenderSceneCreate();
        RenderSceneClumpAdd(scene, c);
        RCam* cam = PixelCamera(32, 24);
        DrawAll(scene, cam);
        int lit = 0;
        for (uint32_t p : Pixels(cam))
            lit += p == 0xFF00FF;
        if (geometry == RGEOM_WIREFRAME) {
            EXPECT_EQ(21, lit);   // pixels (6, 9) .. (26, 9)
            EXPECT_EQ(0xFF00FFu, PixelAt(cam, 6, 9));
            EXPECT_EQ(0xFF00FFu, PixelAt(cam, 26, 9));
        } else {
            EXPECT_EQ(0, lit);
        }
        RenderCameraDestroy(cam);
        RenderSceneDestroy(scene);
    }
}

// Texture sampling: nearest by default, bilinear with mode bit 0x04; both directions repeat.
TEST_F(RenderTest, TextureSamplingNearestBilinearAndRepeat)
{
    RRas* ras = rcRasterNew(2, 1);
    uint8_t* px = RenderRasterLock(ras);
    px[3] = px[4] = px[5] = 255;   // texel 0 black, texel 1 white
    RTex* tex = RenderTextureCreate(ras);
    RMat* m = MakeFlatColour(1, 1, 1);
    RenderMaterialTextureSet(m, tex);
    RenderTextureDestroy(tex);
    RVec q[4] = {{-20, -2, 0}, {20, -2, 0}, {20, 2, 0}, {-20, 2, 0}};
    const float uv[8] = {0, 0, 2, 0, 2, 3, 0, 3};   // twice across, three times down
    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, MakeQuad(q, uv, m));
    RCam* cam = PixelCamera(40, 8);

    DrawAll(scene, cam);
    for (int x = 0; x < 40; ++x) {
        uint32_t want = (x / 10) % 2 ? 0xFFFFFFu : 0u;
        ASSERT_EQ(want, PixelAt(cam, x, 4)) << x;
        ASSERT_EQ(want, PixelAt(cam, x, 2)) << x;
    }

    RenderMaterialTextureModeAdd(m, RTEXMODE_BILINEAR);
    DrawAll(scene, cam);
    std::vector<uint32_t> grey;
    for (int x = 0; x < 40; ++x) {
        uint32_t p = PixelAt(cam, x, 4);
        int again = (int)(PixelAt(cam, (x + 20) % 40, 4) & 255);
        EXPECT_NEAR((int)(p & 255), again, 1) << "repeats every 20 pixels";
        if (std::find(grey.begin(), grey.end(), p) == grey.end())
            grey.push_back(p);
    }
    EXPECT_GT(grey.size(), 5u) << "a ramp between the texels";
    RenderMaterialRelease(m);
}

// The lighting model, two-sided: colour x (ambient + diffuse x N.L) + gloss x (N.H)^(1 + 63 s).
TEST_F(RenderTest, LightingModelValues)
{
    RMat* m = RenderMaterialCreate();
    RenderMaterialSurfaceSet(m, 0.25f, 0.5f, 0);
    RVec q[4] = {{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}};
    RScene* scene = RenderSceneCreate();
    RClump* quad = MakeQuad(q, nullptr, m);
    RenderSceneClumpAdd(scene, quad);
    RCam* cam = PixelCamera(16, 16);
    RVec ahead{0, 0, -1};
    RLight* sun = RenderLightCreate(RLIGHT_DIRECTIONAL, &ahead, 1);
    RenderSceneLightAdd(scene, sun);
    DrawAll(scene, cam);
    EXPECT_EQ(0xBFBFBFu, PixelAt(cam, 8, 8));   // 0.25 + 0.5

    // Seen from behind, the quad is lit on the side the viewer sees; a light behind it
    // leaves the ambient term.
    Rotate(quad, 0, 1, 0, 180, RCOMBINE_REPLACE);
    DrawAll(scene, cam);
    EXPECT_EQ(0xBFBFBFu, PixelAt(cam, 8, 8));
    RVec behind{0, 0, 1};
    RenderLightDirectionSet(sun, &behind);
    DrawAll(scene, cam);
    EXPECT_EQ(0x404040u, PixelAt(cam, 8, 8));   // 0.25

    // A spot light lights only inside half its cone; point and spot lights do not fade.
    RenderLightRemove(sun);
    RVec above{0, 0, 100};
    RLight* spot = RenderLightCreate(RLIGHT_SPOT, &above, 1);
    RenderLightDirectionSet(spot, &ahead);
    RenderLightConeAngleSet(spot, 2);
    RenderSceneLightAdd(scene, spot);
    DrawAll(scene, cam);
    EXPECT_EQ(0xBFBFBFu, PixelAt(cam, 8, 8));
    RVec aside{0.1f, 0, -1};
    RenderLightDirectionSet(spot, &aside);   // about 5.7 degrees off: outside
    DrawAll(scene, cam);
    EXPECT_EQ(0x404040u, PixelAt(cam, 8, 8));

    // Gloss: with the light along the view, N.H = 1.
    RenderLightRemove(spot);
    RenderLightDirectionSet(sun, &ahead);
    RenderSceneLightAdd(scene, sun);
    RenderMaterialSurfaceSet(m, 0, 1, 0.5f);
    RenderMaterialColorSet(m, 0.3f, 0.3f, 0.3f);
    RenderMaterialSmoothColorSet(m, 0, 0, 0);
    DrawAll(scene, cam);
    EXPECT_EQ(0xCCCCCCu, PixelAt(cam, 8, 8));   // 0.3 + 0.5
    RenderMaterialRelease(m);
}
