// Cameras of views: lens and drawing-scale view windows, placing cameras from view records.
#include <gtest/gtest.h>
#include <math.h>
#include <vector>
#include "../../kvengine/core/scenebuild.h"
#include "render_calls.h"

namespace {

// Sizes and places one renderer camera through the engine's camera calls and reads the result back
// from the renderer. The screen density is fixed at 96 pixels per inch, so drawing-scale results
// do not depend on the desktop, and goes back to 0 afterwards, the value that makes the engine ask
// the desktop. calls notes renderer calls, so a test can see which up vector was handed over.
class Cameras : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
        cam = RenderCameraCreate(640, 480);
        gEScreenPixelsPerInch = 96;
    }
    void TearDown() override
    {
        gEScreenPixelsPerInch = 0;
        RenderClose();
    }
    std::vector<float> Window()
    {
        float w = 0, h = 0;
        RenderCameraViewWindowGet(cam, &w, &h);
        return {w, h};
    }
    RCam* cam = nullptr;
    RenderCalls calls;
};

// A parallel view at 1 metre to 1 inch.
EPropView Parallel()
{
    // The camera's up stays zero in this record, so an up vector of (0, 1, 0) seen later does not
    // come from it.
    EPropView v{};
    v.projection = 0;
    v.paperUnit = UNIT_INCHES;
    v.worldUnit = UNIT_METERS;
    v.paperLength = 1;
    v.worldLength = 1;
    v.camera.lens = 44;
    v.camera.zoom = 1;
    v.camera.position[2] = 10;
    return v;
}

void ExpectWindow(const std::vector<float>& got, float w, float h, const char* what)
{
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0], w, 1e-4f) << what;
    EXPECT_NEAR(got[1], h, 1e-4f) << what;
}

} // namespace

TEST_F(Cameras, LensSizesTheLongerSide)
{
    // The longer side of the view window is 44 / lens and the other follows the viewport's shape:
    // lens 22 at 640 by 480 gives 2 and 2 x 480 / 640 = 1.5. ECameraLensSet takes the height
    // before the width.
    const struct {
        float lens;
        int32_t height, width;
        float w, h;
    } cases[] = {{44, 480, 640, 1.0f, 0.75f}, {22, 480, 640, 2.0f, 1.5f}, {44, 640, 480, 0.75f, 1.0f}, {88, 100, 100, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        ASSERT_EQ(ECameraLensSet(cam, c.lens, c.height, c.width), RC_OK);
        ExpectWindow(Window(), c.w, c.h, "lens");
        int32_t x, y, w, h;
        RenderCameraViewportGet(cam, &x, &y, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    // A lens of 0 or less changes nothing.
    for (float bad : {0.0f, -35.0f, NAN})
        EXPECT_EQ(ECameraLensSet(cam, bad, 480, 640), RC_FAIL) << bad;
    // Still the size from the last case, lens 88 on a square viewport.
    ExpectWindow(Window(), 0.5f, 0.5f, "unchanged");
    EXPECT_EQ(ECameraLensSet(cam, 44, 0, 640), RC_RENDER);
    EXPECT_EQ(ECameraLensSet(nullptr, 44, 480, 640), RC_FAIL);
}

TEST_F(Cameras, ParallelViewsShowTheDrawingScale)
{
    EPropView v = Parallel();
    ASSERT_EQ(ECameraFromView(cam, &v), RC_OK);
    ASSERT_EQ(RenderCameraProjectionGet(cam), RPROJ_PARALLEL);
    // 640 pixels at 96 per inch are 6.667 inches: 6.667 m across, half of it each way.
    ASSERT_EQ(ECameraViewSet(cam, &v, 480, 640), RC_OK);
    // The height likewise: 480 / 96 = 5 inches, shown as 5 m, half of it 2.5.
    ExpectWindow(Window(), 3.3333333f, 2.5f, "1 m : 1 in");
    // Zoom divides the window: 3.333 / 2 = 1.667.
    v.camera.zoom = 2;
    ASSERT_EQ(ECameraViewSet(cam, &v, 480, 640), RC_OK);
    ExpectWindow(Window(), 1.6666666f, 1.25f, "zoom 2");
    v.camera.zoom = 0;
    ASSERT_EQ(ECameraViewSet(cam, &v, 480, 640), RC_OK);
    ExpectWindow(Window(), 3.3333333f, 2.5f, "zoom 0");
    // A zoom of 0 counts as 1 but stays 0 in the record, unlike the scale lengths below, which are
    // written back.
    EXPECT_EQ(v.camera.zoom, 0.0f);
    // 1 foot to half an inch on a tall viewport: 640 px = 13.333 half inches = 13.333 feet.
    v.worldUnit = UNIT_FEET;
    v.paperUnit = UNIT_HALF_INCHES;
    ASSERT_EQ(ECameraViewSet(cam, &v, 640, 480), RC_OK);
    // 13.333 feet are 4.064 m, half of it 2.032 high. Across, 480 pixels are 10 half inches, so 10
    // feet or 3.048 m, half of it 1.524.
    ExpectWindow(Window(), 1.524f, 2.032f, "feet to half inches");

    // Scale lengths of 0 are stored as 1.
    EPropView zero = Parallel();
    zero.paperLength = 0;
    zero.worldLength = -2;
    ASSERT_EQ(ECameraViewSet(cam, &zero, 480, 640), RC_OK);
    EXPECT_EQ(zero.paperLength, 1.0f);
    EXPECT_EQ(zero.worldLength, 1.0f);
    ExpectWindow(Window(), 3.3333333f, 2.5f, "lengths 0");
    // A unit that does not exist falls back to the lens.
    EPropView odd = Parallel();
    odd.paperUnit = 20;
    ASSERT_EQ(ECameraViewSet(cam, &odd, 480, 640), RC_OK);
    // The record's lens of 44 gives 1 by 0.75.
    ExpectWindow(Window(), 1.0f, 0.75f, "invalid unit");
    // Light-years are a unit but never converted.
    odd.paperUnit = UNIT_LIGHT_YEARS;
    EXPECT_EQ(ECameraViewSet(cam, &odd, 480, 640), RC_FAIL);
    // Perspective views take the lens whatever their scale.
    EPropView persp = Parallel();
    persp.projection = 1;
    persp.camera.lens = 22;
    ASSERT_EQ(ECameraFromView(cam, &persp), RC_OK);
    ASSERT_EQ(ECameraViewSet(cam, &persp, 480, 640), RC_OK);
    ExpectWindow(Window(), 2.0f, 1.5f, "perspective");
    EXPECT_EQ(ECameraViewSet(cam, nullptr, 480, 640), RC_FAIL);
}

TEST_F(Cameras, PlacingFromTheViewRecord)
{
    // The camera stands at (0, 5, 0). A target up to a millimetre off the vertical in x and z
    // counts as straight below and gets a fixed direction and up vector; one 0.002 aside does not.
    const struct {
        const char* what;
        float target[3];
        bool fixed;
    } cases[] = {
        {"exactly above", {0, 0, 0}, true},
        {"within a millimetre", {0.001f, 0, -0.001f}, true},
        {"0.002 aside", {0.002f, 0, 0}, false},
        {"level", {0, 0, 5}, false},
    };
    for (const auto& c : cases) {
        EPropView v = Parallel();
        v.projection = 1;
        v.camera.position[0] = 0;
        v.camera.position[1] = 5;
        v.camera.position[2] = 0;
        for (int i = 0; i < 3; ++i)
            v.camera.target[i] = c.target[i];
        // Without this, Last could return a call made for the case before.
        calls.Clear();
        ASSERT_EQ(ECameraFromView(cam, &v), RC_OK) << c.what;
        EXPECT_EQ(RenderCameraProjectionGet(cam), RPROJ_PERSPECTIVE);
        RVec at;
        RenderCameraAtGet(cam, &at);
        // For a view straight down, an up vector along Y would run along the line of sight, so -Z
        // takes its place. Both vectors are tilted by 0.001 and stay at right angles: (0, -1,
        // 0.001) and (0, -0.001, -0.9999995) have a dot product of about 0.
        if (c.fixed) {
            // Straight down with -Z at the top of the picture.
            EXPECT_EQ(calls.Last("RenderCameraUpSet", cam), (std::vector<float>{0, -0.001f, -0.9999995f})) << c.what;
            EXPECT_NEAR(at.y, -1.0f, 1e-5f) << c.what;
            EXPECT_NEAR(at.z, 0.001f, 1e-5f) << c.what;
        } else {
            EXPECT_EQ(calls.Last("RenderCameraUpSet", cam), (std::vector<float>{0, 1, 0})) << c.what;
        }
    }
    RVec pos;
    RenderCameraPositionGet(cam, &pos);
    EXPECT_EQ(pos.y, 5.0f);
    EXPECT_EQ(ECameraFromView(nullptr, nullptr), RC_FAIL);
}

TEST_F(Cameras, PlacingAtAPoint)
{
    // The numbers are the position and then the target; the direction read back is target minus
    // position, at length 1.
    ASSERT_EQ(ECameraPlace(cam, RPROJ_PERSPECTIVE, 0, 0, 1, 0, 0, 0), RC_OK);
    RVec at;
    RenderCameraAtGet(cam, &at);
    EXPECT_NEAR(at.z, -1.0f, 1e-6f);
    EXPECT_EQ(calls.Last("RenderCameraUpSet", cam), (std::vector<float>{0, 1, 0}));
    // A parallel camera straight above its target looks down with -Z up.
    ASSERT_EQ(ECameraPlace(cam, RPROJ_PARALLEL, 1, 8, 2, 1, 0, 2), RC_OK);
    EXPECT_EQ(RenderCameraProjectionGet(cam), RPROJ_PARALLEL);
    RenderCameraAtGet(cam, &at);
    EXPECT_NEAR(at.y, -1.0f, 1e-6f);
    EXPECT_EQ(calls.Last("RenderCameraUpSet", cam), (std::vector<float>{0, 0, -1}));
    // The same in perspective keeps Y up.
    calls.Clear();
    ECameraPlace(cam, RPROJ_PERSPECTIVE, 1, 8, 2, 1, 0, 2);
    EXPECT_EQ(calls.Last("RenderCameraUpSet", cam), (std::vector<float>{0, 1, 0}));
    // Looking at its own position is refused.
    EXPECT_EQ(ECameraPlace(cam, RPROJ_PERSPECTIVE, 1, 1, 1, 1, 1, 1), RC_RENDER);
    EXPECT_EQ(ECameraPlace(nullptr, RPROJ_PERSPECTIVE, 0, 0, 1, 0, 0, 0), RC_FAIL);
}

TEST_F(Cameras, ScreenDensityComesFromTheDesktop)
{
    // With 0 the engine finds the density itself, and its result has to match LOGPIXELSX. At 96
    // the window would be 3.333 by 2.5.
    gEScreenPixelsPerInch = 0;
    HDC dc = GetDC(nullptr);
    int ppi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    EPropView v = Parallel();
    ASSERT_EQ(ECameraFromView(cam, &v), RC_OK);
    ASSERT_EQ(ECameraViewSet(cam, &v, 480, 640), RC_OK);
    ExpectWindow(Window(), 640.0f / float(ppi) / 2.0f, 480.0f / float(ppi) / 2.0f, "desktop");
}
