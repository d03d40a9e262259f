// Pictures pinned by golden images, each with checks of what the picture must show.
#include <algorithm>
#include <cmath>
#include "render_fixture.h"

namespace {

constexpr int32_t kSize = 64;

RCam* MakeCamera(int32_t projection = RPROJ_PERSPECTIVE)
{
    RCam* cam = RenderCameraCreate(kSize, kSize);
    RVec pos{0, 0, 3.5f};
    RenderCameraPositionSet(cam, &pos);
    RenderCameraProjectionSet(cam, projection);
    if (projection == RPROJ_PERSPECTIVE)
        RenderCameraViewWindowSet(cam, 0.33f, 0.33f);
    else
        RenderCameraViewWindowSet(cam, 1.15f, 1.15f);
    RenderCameraBackColorSet(cam, 0.1f, 0.1f, 0.15f);
    return cam;
}

// The cube of the lighting pictures: glossy orange, turned to show three faces.
RClump* MakeLitCube(RScene* scene, int32_t shading)
{
    RMat* mat = RenderMaterialCreate();
    RenderMaterialColorSet(mat, 0.9f, 0.6f, 0.2f);
    RenderMaterialSurfaceSet(mat, 0.2f, 0.8f, 0.5f);
    RenderMaterialSmoothColorSet(mat, 0.3f, 0.3f, 0.3f);
    RenderMaterialShadingSet(mat, shading);
    RClump* cube = MakeCube(mat);
    RenderMaterialRelease(mat);
    Rotate(cube, 0, 1, 0, -35, RCOMBINE_REPLACE);
    Rotate(cube, 1, 0, 0, 25, RCOMBINE_AFTER);
    RenderSceneClumpAdd(scene, cube);
    return cube;
}

RLight* MakeLight(int32_t kind)
{
    RLight* l = nullptr;
    if (kind == RLIGHT_DIRECTIONAL) {
        RVec d{0.5f, -0.6f, -0.8f};
        l = RenderLightCreate(kind, &d, 1.0f);
    } else if (kind == RLIGHT_POINT) {
        RVec p{-1.5f, 2.0f, 2.5f};
        l = RenderLightCreate(kind, &p, 1.0f);
    } else {
        RVec p{0.6f, 0.4f, 2.0f}, d{-0.3f, -0.2f, -1.0f};
        l = RenderLightCreate(kind, &p, 1.0f);
        RenderLightDirectionSet(l, &d);
        RenderLightConeAngleSet(l, 30);
    }
    RenderLightColorSet(l, 1.0f, 0.95f, 0.9f);
    return l;
}

struct LitCase {
    const char* golden;
    int32_t kind;
    int32_t shading;
};

class LitCube : public RenderTest, public ::testing::WithParamInterface<LitCase> {};

}  // namespace

TEST_P(LitCube, MatchesGolden)
{
    const LitCase& c = GetParam();
    RScene* scene = RenderSceneCreate();
    MakeLitCube(scene, c.shading);
    RenderSceneLightAdd(scene, MakeLight(c.kind));
    RCam* cam = MakeCamera();
    DrawAll(scene, cam);
    EXPECT_TRUE(MatchesGolden(cam, c.golden));

    // The corners of the picture are background; the centre is the cube.
    EXPECT_EQ(0x1A1A26u, PixelAt(cam, 0, 0));
    EXPECT_NE(0x1A1A26u, PixelAt(cam, kSize / 2, kSize / 2));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LitCube,
    ::testing::Values(LitCase{"cube_flat_directional", RLIGHT_DIRECTIONAL, RSHADE_FLAT},
                      LitCase{"cube_flat_point", RLIGHT_POINT, RSHADE_FLAT},
                      LitCase{"cube_flat_spot", RLIGHT_SPOT, RSHADE_FLAT},
                      LitCase{"cube_smooth_directional", RLIGHT_DIRECTIONAL, RSHADE_SMOOTH},
                      LitCase{"cube_smooth_point", RLIGHT_POINT, RSHADE_SMOOTH},
                      LitCase{"cube_smooth_spot", RLIGHT_SPOT, RSHADE_SMOOTH}),
    [](const ::testing::TestParamInfo<LitCase>& info) { return std::string(info.param.golden); });

// Flat shading gives each face one colour; smooth shading varies across a face.
TEST_F(RenderTest, FlatFacesAreUniformAndSmoothFacesAreNot)
{
    int distinct[2];
    for (int s = 0; s < 2; ++s) {
        RScene* scene = RenderSceneCreate();
        MakeLitCube(scene, s == 0 ? RSHADE_FLAT : RSHADE_SMOOTH);
        RenderSceneLightAdd(scene, MakeLight(RLIGHT_POINT));
        RCam* cam = MakeCamera();
        DrawAll(scene, cam);
        // A small block inside the front face.
        std::vector<uint32_t> seen;
        for (int y = 36; y < 40; ++y)
            for (int x = 30; x < 34; ++x)
                if (std::find(seen.begin(), seen.end(), PixelAt(cam, x, y)) == seen.end())
                    seen.push_back(PixelAt(cam, x, y));
        distinct[s] = (int)seen.size();
        RenderSceneDestroy(scene);
        RenderCameraDestroy(cam);
    }
    EXPECT_EQ(1, distinct[0]);
    EXPECT_GT(distinct[1], 1);
}

// A light that is off, or not in the drawn scene, leaves only the ambient term.
TEST_F(RenderTest, OnlyLightsOnAndInTheSceneCount)
{
    RScene* scene = RenderSceneCreate();
    MakeLitCube(scene, RSHADE_FLAT);
    RCam* cam = MakeCamera();
    DrawAll(scene, cam);
    std::vector<uint32_t> dark = Pixels(cam);

    RLight* light = MakeLight(RLIGHT_DIRECTIONAL);   // in no scene
    DrawAll(scene, cam);
    EXPECT_EQ(dark, Pixels(cam));
    RenderSceneLightAdd(scene, light);
    RenderLightStateSet(light, RLIGHT_OFF);
    DrawAll(scene, cam);
    EXPECT_EQ(dark, Pixels(cam));
    RenderLightStateSet(light, RLIGHT_ON);
    DrawAll(scene, cam);
    EXPECT_NE(dark, Pixels(cam));
}

TEST_F(RenderTest, ParallelCubeMatchesGolden)
{
    RScene* scene = RenderSceneCreate();
    MakeLitCube(scene, RSHADE_FLAT);
    RenderSceneLightAdd(scene, MakeLight(RLIGHT_DIRECTIONAL));
    RCam* cam = MakeCamera(RPROJ_PARALLEL);
    DrawAll(scene, cam);
    EXPECT_TRUE(MatchesGolden(cam, "cube_parallel"));

    // In parallel, a cube's silhouette does not depend on its distance.
    std::vector<uint32_t> near = Pixels(cam);
    RVec pos{0, 0, 30};
    RenderCameraPositionSet(cam, &pos);
    DrawAll(scene, cam);
    EXPECT_EQ(near, Pixels(cam));
}

// Grid lines are degenerate triangles (a, a, b) in wire frame; solid, they draw nothing.
TEST_F(RenderTest, WireFrameGridOfDegenerateTrianglesMatchesGolden)
{
    RScene* scene = RenderSceneCreate();
    RClump* parent = RenderClumpCreate(0, 0);
    struct Plane {
        float r, g, b;
        int axis;   // 0: the XZ plane, 1: the XY plane
    } planes[2] = {{0.5f, 0.5f, 1.0f, 0}, {1.0f, 0.5f, 0.5f, 1}};
    RMat* mats[2];
    for (int k = 0; k < 2; ++k) {
        RClump* c = RenderClumpCreate(0, 0);
        RMat* m = RenderMaterialCreate();
        RenderMaterialSurfaceSet(m, 0.7f, 0, 0);
        RenderMaterialColorSet(m, planes[k].r, planes[k].g, planes[k].b);
        RenderMaterialFlagsSet(m, 128);
        RenderMaterialGeometrySet(m, RGEOM_WIREFRAME);
        mats[k] = m;
        for (int i = -4; i <= 4; ++i) {
            float s = i * 0.5f;
            RVec ends[4];
            if (planes[k].axis == 0) {
                ends[0] = {s, 0, -2};
                ends[1] = {s, 0, 2};
                ends[2] = {-2, 0, s};
                ends[3] = {2, 0, s};
            } else {
                float h = (float)(i + 4) * 0.25f;
                ends[0] = {s, 0, 0};
                ends[1] = {s, 2, 0};
                ends[2] = {-2, h, 0};
                ends[3] = {2, h, 0};
            }
            for (int line = 0; line < 2; ++line) {
                int32_t a = RenderClumpVertexAdd(c, ends[2 * line].x, ends[2 * line].y, ends[2 * line].z);
                int32_t b = RenderClumpVertexAdd(c, ends[2 * line + 1].x, ends[2 * line + 1].y,
                                                 ends[2 * line + 1].z);
                int32_t idx[3] = {a, a, b};
                RenderClumpPolygonAdd(c, 3, idx);
            }
        }
        RenderClumpForAllPolygons(c, RenderPolygonMaterialSet, m);
        RenderMaterialRelease(m);
        RenderClumpFlagsSet(c, 4);
        ASSERT_EQ(parent, RenderClumpChildAdd(parent, c));
    }
    RenderSceneClumpAdd(scene, parent);

    RCam* cam = RenderCameraCreate(kSize, kSize);
    RVec pos{3.0f, 2.5f, 4.5f}, target{0, 0.3f, 0};
    RenderCameraPositionSet(cam, &pos);
    RenderCameraLookAt(cam, &target);
    RVec up{0, 1, 0};
    RenderCameraUpSet(cam, &up);
    RenderCameraViewWindowSet(cam, 0.6f, 0.6f);
    DrawAll(scene, cam);
    EXPECT_TRUE(MatchesGolden(cam, "grid_wireframe"));

    // The lines show 0.7 x their colour: (1, 0, 1) lies on two blue lines only.
    float x, y;
    ProjectPoint(cam, RVec{1.0f, 0, 1.0f}, &x, &y);
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            uint32_t p = PixelAt(cam, (int)std::floor(x + 0.5f) + dx, (int)std::floor(y + 0.5f) + dy);
            found = found || (std::abs((int)(p >> 16) - 89) <= 1 &&
                              std::abs((int)((p >> 8) & 255) - 89) <= 1 &&
                              std::abs((int)(p & 255) - 178) <= 1);
        }
    EXPECT_TRUE(found);

    // Solid, the same triangles leave the picture empty.
    for (RMat* m : mats)
        RenderMaterialGeometrySet(m, RGEOM_SOLID);
    DrawAll(scene, cam);
    for (uint32_t p : Pixels(cam))
        ASSERT_EQ(0u, p);
}

// A checker floor seen at a grazing angle; the boundary between two texture halves must sit
// where the 3D half-way line projects, on both triangles of the quad (no affine swimming).
TEST_F(RenderTest, TexturedQuadInPerspectiveMatchesGolden)
{
    RRas* checker = rcRasterNew(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = RenderRasterLock(checker) + y * RenderRasterStrideGet(checker) + 3 * x;
            bool light = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = light ? 230 : 40;    // blue
            p[1] = light ? 230 : 90;    // green
            p[2] = light ? 230 : 160;   // red
        }
    RTex* tex = RenderTextureCreate(checker);
    RMat* mat = MakeFlatColour(1, 1, 1);
    RenderMaterialTextureSet(mat, tex);
    RenderTextureDestroy(tex);

    RVec floor[4] = {{-1, 0, 0}, {1, 0, 0}, {1, 0, -8}, {-1, 0, -8}};
    const float uv[8] = {0, 0, 1, 0, 1, 4, 0, 4};
    RScene* scene = RenderSceneCreate();
    RClump* quad = MakeQuad(floor, uv, mat);
    RenderSceneClumpAdd(scene, quad);
    RenderMaterialRelease(mat);

    RCam* cam = RenderCameraCreate(kSize, kSize);
    RVec pos{0, 0.6f, 0.8f}, target{0, 0, -3};
    RenderCameraPositionSet(cam, &pos);
    RenderCameraLookAt(cam, &target);
    RVec up{0, 1, 0};
    RenderCameraUpSet(cam, &up);
    DrawAll(scene, cam);
    EXPECT_TRUE(MatchesGolden(cam, "textured_quad_perspective"));

    // Now a texture dark in its top half (v < 0.5) and light below, once over the quad: the
    // change of colour down each column is at the projection of z = -4.
    RRas* halves = rcRasterNew(2, 2);
    uint8_t* px = RenderRasterLock(halves);
    int32_t stride = RenderRasterStrideGet(halves);
    for (int x = 0; x < 2; ++x) {
        for (int k = 0; k < 3; ++k) {
            px[3 * x + k] = 0;                // row 0, v in [0, 0.5)
            px[stride + 3 * x + k] = 255;     // row 1
        }
    }
    RTex* tex2 = RenderTextureCreate(halves);
    RenderMaterialTextureSet(RenderPolygonMaterialGet(&quad->polys[0]), tex2);
    RenderTextureDestroy(tex2);
    const float once[8] = {0, 1, 1, 1, 1, 0, 0, 0};   // v = 0 far, 1 near
    for (int i = 0; i < 4; ++i)
        RenderClumpVertexUVSet(quad, i + 1, once[2 * i], once[2 * i + 1]);
    DrawAll(scene, cam);
    float hx, hy, nx, ny, fx, fy;
    ProjectPoint(cam, RVec{0, 0, -4}, &hx, &hy);
    ProjectPoint(cam, RVec{0, 0, 0}, &nx, &ny);
    ProjectPoint(cam, RVec{0, 0, -8}, &fx, &fy);
    ASSERT_GT(std::fabs((ny + fy) / 2 - hy), 4.0f) << "the test needs a steep floor";
    for (int x : {28, 32, 36}) {   // both sides of the quad's diagonal
        int change = -1;
        for (int y = kSize - 1; y > 0; --y)
            if ((PixelAt(cam, x, y) & 0xFF) > 128 && (PixelAt(cam, x, y - 1) & 0xFF) < 128) {
                change = y;
                break;
            }
        EXPECT_NEAR(hy, (float)change, 1.0f) << "column " << x;
    }
}

// An opaque red quad behind a half-transparent blue one: the blue blends over the red even
// though it was added to the scene first.
TEST_F(RenderTest, HalfTransparentPartMatchesGolden)
{
    RScene* scene = RenderSceneCreate();
    RMat* blue = MakeFlatColour(0, 0, 1);
    RenderMaterialOpacitySet(blue, 0.5f);
    RMat* red = MakeFlatColour(1, 0, 0);
    RVec front[4] = {{-0.9f, -0.9f, 0}, {0.3f, -0.9f, 0}, {0.3f, 0.3f, 0}, {-0.9f, 0.3f, 0}};
    RVec back[4] = {{-0.3f, -0.3f, -1}, {0.9f, -0.3f, -1}, {0.9f, 0.9f, -1}, {-0.3f, 0.9f, -1}};
    RenderSceneClumpAdd(scene, MakeQuad(front, nullptr, blue));
    RenderSceneClumpAdd(scene, MakeQuad(back, nullptr, red));
    RenderMaterialRelease(blue);
    RenderMaterialRelease(red);
    RCam* cam = RenderCameraCreate(kSize, kSize);
    RVec pos{0, 0, 3};
    RenderCameraPositionSet(cam, &pos);
    RenderCameraViewWindowSet(cam, 0.4f, 0.4f);
    DrawAll(scene, cam);
    EXPECT_TRUE(MatchesGolden(cam, "half_transparent"));

    float x, y;
    ProjectPoint(cam, RVec{0, 0, 0}, &x, &y);         // blue over red
    EXPECT_EQ(0x800080u, PixelAt(cam, (int)x, (int)y));
    ProjectPoint(cam, RVec{-0.6f, -0.6f, 0}, &x, &y);   // blue over the black background
    EXPECT_EQ(0x000080u, PixelAt(cam, (int)x, (int)y));
    ProjectPoint(cam, RVec{0.6f, 0.6f, -1}, &x, &y);    // red alone
    EXPECT_EQ(0xFF0000u, PixelAt(cam, (int)x, (int)y));

    // Opacity 0 draws nothing at all.
    RenderMaterialOpacitySet(RenderPolygonMaterialGet(&scene->roots[0]->polys[0]), 0.0f);
    DrawAll(scene, cam);
    ProjectPoint(cam, RVec{-0.6f, -0.6f, 0}, &x, &y);
    EXPECT_EQ(0u, PixelAt(cam, (int)x, (int)y));
}

// The back colour fills the viewport; the backdrop is copied 1:1 into its viewport with its
// left edge at x - offset x, repeated across, its top row at y - offset y, read bottom-up.
TEST_F(RenderTest, BackColourAndBackdropWithOffsetMatchGolden)
{
    const int32_t rw = 40, rh = 20;
    RRas* ras = rcRasterNew(rw, rh);
    // Row r of the picture (top = 0) is memory row rh - 1 - r; colour codes the column and row.
    for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c) {
            uint8_t* p = RenderRasterLock(ras) + (rh - 1 - r) * RenderRasterStrideGet(ras) + 3 * c;
            p[2] = (uint8_t)(c * 6);          // red: column
            p[1] = (uint8_t)(r * 12);         // green: row
            p[0] = r == 0 ? 255 : 60;         // blue: the top row stands out
        }
    RCam* cam = RenderCameraCreate(kSize, 48);
    RenderCameraBackColorSet(cam, 0.2f, 0.3f, 0.4f);
    ASSERT_EQ(cam, RenderCameraBackdropSet(cam, ras));
    RenderRasterDestroy(ras);   // the camera keeps it
    RenderCameraBackdropViewportSet(cam, 0, 10, kSize, 30);
    RenderCameraBackdropOffsetSet(cam, -12, -4);
    RScene* scene = RenderSceneCreate();
    DrawAll(scene, cam);
    EXPECT_TRUE(MatchesGolden(cam, "backdrop_offset"));

    auto expect = [](int col, int row) {
        return (uint32_t)(col * 6) << 16 | (uint32_t)(row * 12) << 8 | (row == 0 ? 255u : 60u);
    };
    const uint32_t back = 0x334D66;
    EXPECT_EQ(back, PixelAt(cam, 5, 5));       // above the backdrop viewport
    EXPECT_EQ(back, PixelAt(cam, 20, 13));     // in it, above the raster's top row (y 14)
    EXPECT_EQ(expect(0, 0), PixelAt(cam, 12, 14));
    EXPECT_EQ(expect(39, 0), PixelAt(cam, 51, 14));
    EXPECT_EQ(expect(0, 5), PixelAt(cam, 52, 19));    // repeated to the right
    EXPECT_EQ(expect(28, 5), PixelAt(cam, 0, 19));    // and to the left
    EXPECT_EQ(expect(3, 19), PixelAt(cam, 15, 33));   // the bottom row
    EXPECT_EQ(back, PixelAt(cam, 15, 34));            // rows below the raster: back colour
    EXPECT_EQ(back, PixelAt(cam, 15, 45));            // and below the backdrop viewport
}

// Redrawing one invalid rectangle changes the picture there and nowhere else.
TEST_F(RenderTest, PartialRedrawOfOneRectangleMatchesGolden)
{
    RScene* scene = RenderSceneCreate();
    RClump* cube = MakeLitCube(scene, RSHADE_FLAT);
    RenderSceneLightAdd(scene, MakeLight(RLIGHT_DIRECTIONAL));
    RCam* cam = MakeCamera();
    DrawAll(scene, cam);
    std::vector<uint32_t> before = Pixels(cam);
    Translate(cube, 0.4f, 0.3f, 0, RCOMBINE_AFTER);
    RCam* full = MakeCamera();
    DrawAll(scene, full);
    std::vector<uint32_t> after = Pixels(full);

    RenderCameraBegin(cam, nullptr);
    RenderCameraRectInvalidate(cam, 20, 10, 24, 30);
    RenderCameraViewportClear(cam);
    RenderSceneDraw(scene);
    RenderCameraEnd(cam);
    EXPECT_TRUE(MatchesGolden(cam, "partial_redraw"));

    int changedInside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            size_t i = (size_t)y * kSize + x;
            bool inside = x >= 20 && x < 44 && y >= 10 && y < 40;
            ASSERT_EQ(inside ? after[i] : before[i], PixelAt(cam, x, y)) << x << ", " << y;
            changedInside += inside && before[i] != after[i];
        }
    EXPECT_GT(changedInside, 50);
}
