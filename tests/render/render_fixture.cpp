/*
 * Opens the library around a test, builds small clumps and materials, draws a scene through a
 * camera and judges the camera's buffer. A test places its shapes with Rotate and Translate, calls
 * DrawAll, then looks at cam->color through PixelAt, Pixels or MatchesGolden. Those three read
 * what the last draw left there, so DrawAll has to come first. ProjectPoint works from the
 * camera's settings alone and needs no draw.
 */
#include "render_fixture.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "../bmp24.h"

#ifndef RENDER_GOLDEN_DIR
#error RENDER_GOLDEN_DIR names the folder of the golden pictures
#endif

void RenderTest::SetUp()
{
    const int32_t options[2] = {RDEVINFO_DC_CAPTURE, 16};
    ASSERT_NE(0, RenderOpenWithOptions("MSWindows", 0, 1, options));
    // The count has to start at zero, or the zeros expected later would measure an earlier test's
    // leftovers.
    ASSERT_EQ(0, rcLiveObjectCount());
}

void RenderTest::TearDown()
{
    // Closing frees what a test left alive, so a test need not destroy its own objects.
    RenderClose();
    EXPECT_EQ(0, rcLiveObjectCount());
}

RClump* MakeCube(RMat* mat)
{
    RClump* c = RenderClumpCreate(8, 6);
    // The bits of i pick the signs: i = 5 is binary 101, which gives (0.5, -0.5, 0.5) as vertex 6.
    for (int i = 0; i < 8; ++i)
        RenderClumpVertexAdd(c, (i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    // Vertex number = 1 + (x ? 1 : 0) + (y ? 2 : 0) + (z ? 4 : 0).
    static const int32_t faces[6][4] = {
        {5, 6, 8, 7},   // +z
        {1, 3, 4, 2},   // -z
        {2, 4, 8, 6},   // +x
        {1, 5, 7, 3},   // -x
        {3, 7, 8, 4},   // +y
        {1, 2, 6, 5},   // -y
    };
    // The table's order becomes the order of c->polys, so polys[0] is the +z face; the picking
    // test relies on that.
    for (const auto& f : faces) {
        RPoly* p = RenderClumpPolygonAdd(c, 4, f);
        if (mat)
            RenderPolygonMaterialSet(p, mat);
    }
    return c;
}

RClump* MakeQuad(const RVec corners[4], const float uv[8], RMat* mat)
{
    RClump* c = RenderClumpCreate(4, 1);
    for (int i = 0; i < 4; ++i) {
        int32_t n = RenderClumpVertexAdd(c, corners[i].x, corners[i].y, corners[i].z);
        if (uv)
            RenderClumpVertexUVSet(c, n, uv[2 * i], uv[2 * i + 1]);
    }
    const int32_t idx[4] = {1, 2, 3, 4};
    RPoly* p = RenderClumpPolygonAdd(c, 4, idx);
    if (mat)
        RenderPolygonMaterialSet(p, mat);
    return c;
}

RMat* MakeFlatColour(float r, float g, float b)
{
    // The caller gets the creator's reference and releases it; polygons given the material hold
    // references of their own.
    RMat* m = RenderMaterialCreate();
    RenderMaterialSurfaceSet(m, 1, 0, 0);
    RenderMaterialColorSet(m, r, g, b);
    return m;
}

RMtx* Matrix()
{
    return RenderMatrixCreate();
}

void Rotate(RClump* c, float x, float y, float z, float degrees, int32_t mode)
{
    RMtx* m = Matrix();
    RVec axis{x, y, z};
    // REPLACE only fills the scratch matrix; mode decides how the turn joins the clump's own
    // matrix.
    RenderMatrixRotate(m, &axis, degrees, RCOMBINE_REPLACE);
    RenderClumpTransform(c, m, mode);
    RenderMatrixDestroy(m);
}

void Translate(RClump* c, float x, float y, float z, int32_t mode)
{
    RMtx* m = Matrix();
    RVec d{x, y, z};
    RenderMatrixTranslate(m, &d, RCOMBINE_REPLACE);
    RenderClumpTransform(c, m, mode);
    RenderMatrixDestroy(m);
}

void DrawAll(RScene* scene, RCam* cam)
{
    RenderCameraBegin(cam, nullptr);
    RenderCameraViewportInvalidate(cam);
    RenderCameraViewportClear(cam);
    RenderSceneDraw(scene);
    RenderCameraEnd(cam);
}

std::vector<uint32_t> Pixels(RCam* cam)
{
    return {cam->color.begin(), cam->color.end()};
}

uint32_t PixelAt(RCam* cam, int32_t x, int32_t y)
{
    // Rows follow one another from the top. The cast comes before the product so that it is not
    // computed in 32 bits. x and y are not checked.
    return cam->color[(size_t)y * cam->w + x];
}

void ProjectPoint(RCam* cam, RVec p, float* x, float* y)
{
    RVec at, up, right, pos;
    RenderCameraAtGet(cam, &at);
    RenderCameraUpGet(cam, &up);
    RenderCameraRightGet(cam, &right);
    RenderCameraPositionGet(cam, &pos);
    float ww, wh;
    int32_t vx, vy, w, h;
    RenderCameraViewWindowGet(cam, &ww, &wh);
    RenderCameraViewportGet(cam, &vx, &vy, &w, &h);
    RVec d{p.x - pos.x, p.y - pos.y, p.z - pos.z};
    float u = d.x * right.x + d.y * right.y + d.z * right.z;
    float v = d.x * up.x + d.y * up.y + d.z * up.z;
    float z = d.x * at.x + d.y * at.y + d.z * at.z;
    // Perspective needs a depth other than 0. With w = 64, h = 48 and u = v = 0, the result is
    // (32, 23): y counts down from h - 1.
    if (RenderCameraProjectionGet(cam) == RPROJ_PERSPECTIVE) {
        u /= z;
        v /= z;
    }
    *x = (u + ww) * (float)w / (2 * ww);
    *y = (float)(h - 1) - (v + wh) * (float)h / (2 * wh);
}

// ---- Golden pictures: 24-bit BMP files ---------------------------------------------------

namespace {

std::string GoldenPath(const char* name)
{
    const char* dir = std::getenv("DOMVRA_RENDER_GOLDEN_DIR");
    return std::string(dir && *dir ? dir : RENDER_GOLDEN_DIR) + "/" + name + ".bmp";
}

}  // namespace

::testing::AssertionResult MatchesGolden(RCam* cam, const char* name)
{
    std::string path = GoldenPath(name);
    const char* update = std::getenv("DOMVRA_UPDATE_GOLDEN");
    // Just the exact value 1 writes a picture; other values compare as usual.
    if (update && std::strcmp(update, "1") == 0) {
        if (!Bmp24Write(path, Pixels(cam), cam->w, cam->h))
            return ::testing::AssertionFailure() << "cannot write " << path;
        std::printf("wrote %s\n", path.c_str());
        return ::testing::AssertionSuccess();
    }
    std::vector<uint32_t> want;
    int32_t w = 0, h = 0;
    if (!Bmp24Read(path, want, &w, &h))
        return ::testing::AssertionFailure() << "cannot read " << path;
    // One index serves both buffers below, so the sizes must agree first.
    if (w != cam->w || h != cam->h)
        return ::testing::AssertionFailure() << name << ": golden is " << w << "x" << h
                                             << ", picture " << cam->w << "x" << cam->h;
    int bad = 0, firstX = -1, firstY = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t a = want[(size_t)y * w + x], b = cam->color[(size_t)y * w + x];
            // Blue, green, then red. 0x80 against 0x82 passes, against 0x83 fails; the break
            // counts a pixel once however many channels differ.
            for (int s = 0; s <= 16; s += 8) {
                int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
                if (d > 2 || d < -2) {
                    if (bad++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                    break;
                }
            }
        }
    if (bad)
        return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ, first at ("
                                             << firstX << ", " << firstY << ")";
    return ::testing::AssertionSuccess();
}
