// Shared pieces of the renderer's tests: an opened library per test, small scenes, and the
// golden pictures.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "rcore.h"
#include "render.h"

// Every test runs between an open with captures through a DC and a close.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A unit cube around the origin, faces counter-clockwise from outside, sharing 8 vertices,
// all with the material given (which the cube's polygons then hold).
RClump* MakeCube(RMat* mat);
// A quad from four corners (counter-clockwise seen from the front) with texture coordinates.
RClump* MakeQuad(const RVec corners[4], const float uv[8], RMat* mat);
// A material lit by its ambient term alone, so it shows exactly colour x ambient.
RMat* MakeFlatColour(float r, float g, float b);
RMtx* Matrix();   // a new identity matrix
void Rotate(RClump* c, float x, float y, float z, float degrees, int32_t mode);
void Translate(RClump* c, float x, float y, float z, int32_t mode);

// Draws the whole viewport of cam.
void DrawAll(RScene* scene, RCam* cam);
// A picture of the camera's buffer, 0x00RRGGBB top-down.
std::vector<uint32_t> Pixels(RCam* cam);
uint32_t PixelAt(RCam* cam, int32_t x, int32_t y);
// The pixel a world point projects to, by the documented projection.
void ProjectPoint(RCam* cam, RVec p, float* x, float* y);

// Compares the camera's picture with tests/render/golden/NAME.bmp: every channel of every
// pixel within 2 levels. With DOMVRA_UPDATE_GOLDEN=1 in the environment it writes the picture
// there instead (a new golden is then checked by eye once).
::testing::AssertionResult MatchesGolden(RCam* cam, const char* name);
