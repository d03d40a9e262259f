// Views on real windows: painting, showing and closing, lens and zoom, picking and extents,
// camera tools, light markers, grid and view combo, the turntable and the toolbar state.
#include "view_kit.h"
#include <algorithm>
#include <string>
#include "rcore.h"
#include "editseams.h"
#include "render_calls.h"

namespace {

// Written as float, so kPi / 2 in the camera tool cases stays single precision like the angle it
// is passed as.
constexpr float kPi = 3.14159265f;

int32_t Visibility(RClump* clump)
{
    return clump->visibility;
}

// Adds to ViewKit something to look at and two ready-made views. Both cameras stand on the +z axis
// and look at the origin, so a square facing +z fills the middle of the picture and depths can be
// worked out by hand.
class Views : public ViewKit {
protected:
    // A red square of 2 x 2 units centred on the origin, facing +z, in the scene.
    RClump* Square(RPartInst* s)
    {
        RClump* c = RenderClumpCreate(4, 2);
        const float points[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        // Triangle corners count from 1, not 0. The two triangles share the diagonal from (-1, -1)
        // to (1, 1) and both run counter-clockwise seen from +z, so they face the same way.
        const int32_t triangles[6] = {1, 2, 3, 1, 3, 4};
        EClumpGeometryAdd(c, 4, points, nullptr, nullptr, 3, 2, triangles);
        RMat* m = RenderMaterialCreate();
        RenderMaterialColorSet(m, 1.0f, 0.0f, 0.0f);
        EClumpPolygonMatSet(c, m);
        RenderMaterialRelease(m);
        RenderSceneClumpAdd(SceneKit::Render<RSceneRender>(s)->scene, c);
        return c;
    }

    // Returns the view's index, which the ES functions take. With open false the view has an entry
    // and a record but no window, the state that showing starts from and that most window
    // functions refuse.
    int32_t Perspective(bool open = true) { return View(doc, scene, true, {0, 0, 10}, {0, 0, 0}, open); }
    int32_t Parallel(bool open = true) { return View(doc, scene, false, {0, 0, 20}, {0, 0, 0}, open); }
};

// Takes the engine's own bitmap of the same camera as the reference for a full paint, then uses a
// green fill to see which pixels a partial paint touches.
TEST_F(Views, PaintingRedrawsOnlyTheInvalidRectangleFromTheCamera)
{
    int32_t view = Perspective();
    Square(scene);
    // The background must be a colour that neither the red square nor the later green fill can
    // produce. WindowPixels gives pixels as 0xRRGGBB, so blue reads 0x0000FF.
    RenderCameraBackColorSet(Camera(view), 0.0f, 0.0f, 1.0f);
    HWND viewport = Entry(view)->viewport;

    // A full paint shows what the camera renders.
    InvalidateRect(viewport, nullptr, FALSE);
    // UpdateWindow has the pending paint handled before it returns, so the pixels can be read
    // straight away. The paint must also validate the window, or Windows would go on asking for
    // it.
    UpdateWindow(viewport);
    EXPECT_FALSE(Invalid(viewport));
    std::vector<uint32_t> shown = WindowPixels(viewport, 640, 480);
    HBITMAP bitmap = ECameraRenderBitmap(Camera(view), SceneKit::Render<RSceneRender>(scene)->scene, 640, 480, nullptr);
    // The failure value is KV_BAD_HANDLE, not null, so a null check would miss it. The last line
    // of this test provokes it with no scene and a size of 0 x 0.
    ASSERT_NE(bitmap, reinterpret_cast<HBITMAP>(KV_BAD_HANDLE));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // A pixel is found at y * 640 + x. The centre (320, 240) lies on the square, while (10, 10)
    // lies outside it and keeps the background.
    EXPECT_NE(shown[240 * 640 + 320], 0x0000FFu);
    EXPECT_EQ(shown[10 * 640 + 10], 0x0000FFu);
    int differing = 0;
    // Every seventh pixel each way gives 69 rows of 92 samples, 6348 GetPixel calls instead of
    // 307200.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) {
            COLORREF c = GetPixel(dc, x, y);
            // A COLORREF holds red in its lowest byte, the reverse of WindowPixels. Blue is
            // 0xFF0000 in dc and becomes 0x0000FF here.
            uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            differing += rgb != shown[y * 640 + x];
        }
    EXPECT_EQ(differing, 0);
    // A bitmap cannot be deleted while it is selected into a device context, so the old object
    // goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    // Only (5, 5, 10 x 10) is redrawn; what was painted around it stays.
    WindowFill(viewport, RGB(0, 255, 0));
    // Right and bottom of a RECT are exclusive: pixels 5 to 14 are redrawn, which is why the check
    // below uses x < 15. The square does not reach this corner, so a redrawn pixel is plain
    // background blue.
    RECT rect = {5, 5, 15, 15};
    InvalidateRect(viewport, &rect, FALSE);
    UpdateWindow(viewport);
    std::vector<uint32_t> after = WindowPixels(viewport, 640, 480);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            ASSERT_EQ(after[y * 640 + x], inside ? 0x0000FFu : 0x00FF00u) << x << "," << y;
        }

    // Without a camera nothing is painted, and a view without window is refused.
    RViewRender* r = SceneKit::Render<RViewRender>(ViewPart(view));
    // The pointer is kept so that the view can be given its camera back below, once the failing
    // render has been tried.
    RCam* camera = r->camera;
    r->camera = nullptr;
    WindowFill(viewport, RGB(0, 255, 0));
    InvalidateRect(viewport, nullptr, FALSE);
    EXPECT_EQ(ESViewRender(view), RC_FAIL);
    EXPECT_EQ(WindowPixels(viewport, 640, 480)[240 * 640 + 320], 0x00FF00u);
    // Drops the update request made above, so no late paint is pending when the camera returns.
    ValidateRect(viewport, nullptr);
    r->camera = camera;
    EXPECT_EQ(ESViewRender(Perspective(false)), RC_FAIL);
    EXPECT_EQ(ESViewRender(-1), RC_FAIL);
    // A picture that cannot be taken.
    EXPECT_EQ(ECameraRenderBitmap(camera, nullptr, 0, 0, nullptr), reinterpret_cast<HBITMAP>(KV_BAD_HANDLE));
}

// The limit is read from the scene of the view being shown, but the windows counted against it
// include those of the other file. Each step builds on the windows left open by the one before.
TEST_F(Views, ShowingCountsOpenViewsOfAllFilesAgainstTheLimit)
{
    SceneRecord(scene)->windowLimit = 4;
    RFile* other = nullptr;
    RPartInst* otherDoc = kit.Document(&other);
    RPartInst* otherScene = Scene(otherDoc);
    // Two open views here and one in the other file make three. The last two have no window yet
    // and are the ones to be shown.
    int32_t a0 = Perspective();
    int32_t a1 = Perspective();
    View(otherDoc, otherScene, true, {0, 0, 10}, {0, 0, 0});
    int32_t a2 = Perspective(false);
    int32_t a3 = Perspective(false);

    // Three open: the fourth opens at once.
    EXPECT_EQ(ESWindowViewShow(a2), RC_OK);
    EXPECT_EQ(gFakeShell.windowsNew, std::vector<int32_t>{a2});
    EXPECT_TRUE(gFakeShell.replaceQueries.empty());
    ASSERT_NE(Entry(a2)->window, nullptr);

    // Four open: the fifth asks; No opens nothing and refreshes the toolbar.
    gFakeShell.toolbar.clear();
    EXPECT_EQ(ESWindowViewShow(a3), RC_OK);
    // Each query holds the view asked for and the number 4, which at this point is both the limit
    // and the count of open windows.
    EXPECT_EQ(gFakeShell.replaceQueries, (std::vector<std::pair<int32_t, int32_t>>{{a3, 4}}));
    EXPECT_EQ(Entry(a3)->window, nullptr);
    // One toolbar refresh adds two entries, the buttons to enable and the buttons to grey, so 2
    // means exactly one refresh.
    EXPECT_EQ(gFakeShell.toolbar.size(), 2u);

    // Yes: the active view keeps its camera in its record, then gives way; its entry stays.
    ViewRecord(a1)->flags |= VIEWFLAG_KEEP_CAMERA;
    // The view to give way is found through the shell's active window, so the test has to name one
    // before answering yes.
    gFakeShell.active = Entry(a1)->window;
    gFakeShell.replaceAnswer = 1;
    EXPECT_EQ(ESWindowViewShow(a3), RC_OK);
    // The store happens once, and for the view that leaves, not for the one that arrives.
    EXPECT_EQ(gViewStores, std::vector<RPartInst*>{ViewPart(a1)});
    EXPECT_EQ(gFakeShell.replaced, (std::vector<std::pair<int32_t, int32_t>>{{a1, a3}}));
    ASSERT_NE(Entry(a1), nullptr);
    EXPECT_EQ(Entry(a1)->window, nullptr);
    EXPECT_NE(Entry(a3)->window, nullptr);
    // A view without the bit stores nothing; the replaced view shows again.
    gFakeShell.active = Entry(a0)->window;
    // The answer is still yes from the step above, and four windows are open again, so showing a1
    // asks and then takes the place of a0.
    EXPECT_EQ(ESWindowViewShow(a1), RC_OK);
    EXPECT_EQ(gViewStores.size(), 1u);
    EXPECT_NE(Entry(a1)->window, nullptr);
    EXPECT_EQ(Entry(a0)->window, nullptr);

    // An open view only has its toolbar state brought up to date.
    size_t asked = gFakeShell.replaceQueries.size();
    EXPECT_EQ(ESWindowViewShow(a1), RC_OK);
    EXPECT_EQ(gFakeShell.replaceQueries.size(), asked);
    // A failing shell service is passed back.
    gFakeShell.windowNewResult = 7;
    // With four windows open, a limit of 8 keeps the question out of the way, so the call reaches
    // the shell's window creation. Its result, 7, must come back unchanged and not be turned into
    // RC_FAIL.
    SceneRecord(scene)->windowLimit = 8;
    EXPECT_EQ(ESWindowViewShow(a0), 7);
    EXPECT_EQ(ESWindowViewShow(99), RC_FAIL);
}

// Zero open windows already reach a limit of zero, so even the first view asks. With no active
// window there is nothing to replace, and a yes must then open a new window instead of failing.
TEST_F(Views, ALimitOfNoneAsksForTheFirstAndYesWithoutActiveViewOpens)
{
    SceneRecord(scene)->windowLimit = 0;
    int32_t view = Perspective(false);
    gFakeShell.replaceAnswer = 1;
    EXPECT_EQ(ESWindowViewShow(view), RC_OK);
    EXPECT_EQ(gFakeShell.replaceQueries.size(), 1u);
    EXPECT_TRUE(gFakeShell.replaced.empty());
    EXPECT_EQ(gFakeShell.windowsNew, std::vector<int32_t>{view});
    EXPECT_NE(Entry(view)->window, nullptr);
}

// The view in the other file stays open throughout, yet a is still the last one: this count stops
// at the file, unlike the count against the window limit.
TEST_F(Views, ClosingKeepsTheEntryAndTheLastViewIsCountedPerFile)
{
    RFile* other = nullptr;
    RPartInst* otherDoc = kit.Document(&other);
    RPartInst* otherScene = Scene(otherDoc);
    int32_t a = Perspective();
    int32_t b = Perspective(false);
    View(otherDoc, otherScene, true, {0, 0, 10}, {0, 0, 0});
    EXPECT_EQ(ESViewIsLast(a), 1);
    ASSERT_EQ(ESWindowViewShow(b), RC_OK);
    EXPECT_EQ(ESViewIsLast(a), 0);
    EXPECT_EQ(ESViewClose(b), RC_OK);
    ASSERT_NE(Entry(b), nullptr);
    EXPECT_EQ(Entry(b)->window, nullptr);
    EXPECT_EQ(ESViewIsLast(a), 1);
    // The entry is still there but its window is gone, so a second close is refused.
    EXPECT_EQ(ESViewClose(b), RC_FAIL);
    EXPECT_EQ(ESViewIsLast(77), 0);

    EXPECT_EQ(ESViewIsParallel(a), 0);
    // This parallel view stays open and is counted again at the end of the test.
    EXPECT_EQ(ESViewIsParallel(Parallel()), 1);
    RECT rect = {0, 0, 10, 10};
    EXPECT_EQ(ESViewSizeSet(a, &rect), RC_OK);
    EXPECT_EQ(ESViewSizeSet(a, nullptr), RC_FAIL);
    EXPECT_EQ(ESViewSizeSet(b, &rect), RC_FAIL);
    // Fails even for an open view and a usable rectangle, while setting the size with the same two
    // succeeds.
    EXPECT_EQ(ESViewSizeGet(a, &rect), RC_FAIL);

    // Repainting every open view: view windows invalidated, scroll controls refreshed on request.
    ValidateRect(Entry(a)->window, nullptr);
    EXPECT_EQ(ESViewRenderAllOpenViews(1), RC_OK);
    EXPECT_TRUE(Invalid(Entry(a)->window));
    // Three windows are open: a, the parallel view and the one in the other file. The closed b
    // gets no reset. An argument of 1 is what requests the scroll controls.
    EXPECT_EQ(gFakeShell.scrollBarResets.size(), 3u);
    EXPECT_EQ(gFakeShell.distAdjustResets.size(), 3u);
}

// One call serves both kinds of view. A perspective view takes the value as its lens, a parallel
// view takes it as a percentage, so 50 is stored as a zoom of 0.5. The reported change mask
// differs too: 0x78 against 0xF0.
TEST_F(Views, ZoomAndLensGoThroughTheViewRecord)
{
    int32_t perspective = Perspective();
    int32_t parallel = Parallel();

    EXPECT_EQ(ESViewZoom(perspective, 35.0f), RC_OK);
    ASSERT_EQ(gApplied.size(), 1u);
    EXPECT_EQ(gApplied[0].kind, PART_VIEW);
    EXPECT_EQ(gApplied[0].changed, 0x78u);
    EXPECT_EQ(gApplied[0].refresh, 1);
    EXPECT_EQ(gApplied[0].record.camera.lens, 35.0f);
    float value = 0.0f;
    EXPECT_EQ(ESViewLensGet(perspective, &value), RC_OK);
    EXPECT_EQ(value, 35.0f);

    // The camera is stored first: where it was moved to is in the record handed over.
    RVec moved = {3.0f, 4.0f, 20.0f};
    RenderCameraPositionSet(Camera(parallel), &moved);
    EXPECT_EQ(ESViewZoom(parallel, 50.0f), RC_OK);
    ASSERT_EQ(gApplied.size(), 2u);
    EXPECT_EQ(gApplied[1].changed, 0xF0u);
    EXPECT_EQ(gApplied[1].record.camera.zoom, 0.5f);
    EXPECT_EQ(gApplied[1].record.camera.position[0], 3.0f);
    // The target is one unit ahead of the camera, not the point it was first aimed at: from z 20,
    // looking down -z, it lies at 19.
    EXPECT_EQ(gApplied[1].record.camera.target[2], 19.0f);
    EXPECT_EQ(ESViewZoomGet(parallel, &value), RC_OK);
    EXPECT_EQ(value, 50.0f);

    // Below 1 is refused before anything; the apply's failure is returned.
    EXPECT_EQ(ESViewZoom(parallel, 0.5f), RC_FAIL);
    // NaN compares false with everything, so a plain "less than 1" test would let it through. The
    // limit must be checked in a form that NaN fails as well.
    EXPECT_EQ(ESViewZoom(parallel, NAN), RC_FAIL);
    EXPECT_EQ(gApplied.size(), 2u);
    gApplyResult = RC_NOT_IMPLEMENTED;
    EXPECT_EQ(ESViewZoom(parallel, 100.0f), RC_NOT_IMPLEMENTED);
    EXPECT_EQ(ESViewZoom(Parallel(false), 100.0f), RC_FAIL);
}

// The function moves the camera, puts a new zoom in the record and reports it through the pointer.
// The record holds a fraction and the pointer receives a percentage: 1 / 1.05 is about 0.952 in
// one and 95.2 in the other.
TEST_F(Views, FittingAParallelViewCentresAndScalesToTheScene)
{
    int32_t view = Parallel();
    MoveWindow(Entry(view)->viewport, 0, 0, 639, 479, FALSE);
    // Twice the view window's width across, less high.
    SceneRecord(scene)->boxMin[0] = -4.0f;
    SceneRecord(scene)->boxMax[0] = 4.0f;
    float zoom = 0.0f;
    EXPECT_EQ(ESViewZoomWindowSize(view, &zoom, 3), RC_OK);
    ASSERT_EQ(gApplied.size(), 1u);
    EXPECT_EQ(gApplied[0].changed, 0xF0u);
    EXPECT_NEAR(gApplied[0].record.camera.zoom, 1.0f / 1.05f, 1e-6f);
    EXPECT_NEAR(zoom, 100.0f / 1.05f, 1e-4f);

    // A scene of no extent: the camera is centred on it, the zoom stays.
    ViewRecord(view)->camera.zoom = 0.0f;
    for (int i = 0; i < 3; ++i)
        SceneRecord(scene)->boxMin[i] = SceneRecord(scene)->boxMax[i] = i == 0 ? 2.0f : i == 1 ? 3.0f : 0.0f;
    EXPECT_EQ(ESViewZoomWindowSize(view, &zoom, 3), RC_OK);
    EXPECT_NEAR(Position(Camera(view)).x, 2.0f, 1e-5f);
    EXPECT_NEAR(Position(Camera(view)).y, 3.0f, 1e-5f);
    EXPECT_EQ(gApplied.back().record.camera.zoom, 0.0f);
    EXPECT_EQ(zoom, 100.0f);

    // A perspective view is turned away before anything is applied, so the count stays at 2.
    EXPECT_EQ(ESViewZoomWindowSize(Perspective(), &zoom, 3), RC_FAIL);
    EXPECT_EQ(gApplied.size(), 2u);
}

// Types 1 and 6 share a name, so a type cannot be recovered from its name. Numbers outside 0 to 6
// give null.
TEST_F(Views, ViewTypesAreNamed)
{
    const std::pair<int32_t, const char*> names[] = {{0, "Custom Parallel"}, {1, "Perspective"}, {2, "Top"},
                                                     {3, "Side"}, {4, "Front"}, {5, "Isometric"},
                                                     {6, "Perspective"}, {7, nullptr}, {-1, nullptr}};
    for (const auto& n : names) {
        UStr name = EViewTypeNameGet(n.first);
        if (!n.second) {
            EXPECT_EQ(name, nullptr) << n.first;
            continue;
        }
        ASSERT_NE(name, nullptr) << n.first;
        // The text begins at the second character of a UStr, after a one-character prefix. The
        // string belongs to the caller, who frees it with UStrDel.
        EXPECT_STREQ(name + 1, n.second);
        UStrDel(name);
    }
}

// A hit and a miss return the same scene pointer, so callers must look at kind: 1 for a clump, 0
// for nothing.
TEST_F(Views, PickingFindsThePartUnderAPoint)
{
    int32_t view = Perspective();
    RClump* square = Square(scene);
    RScene* s = SceneKit::Render<RSceneRender>(scene)->scene;
    EPickResult hit{};
    EXPECT_EQ(EPickAtPoint(s, 320, 240, Camera(view), &hit), s);
    EXPECT_EQ(hit.kind, 1);
    // The object found may be a part of a larger clump, so it is compared through its root.
    EXPECT_EQ(RenderClumpRootGet(static_cast<RClump*>(hit.object)), square);
    EXPECT_NEAR(hit.point[2], 0.0f, 1e-5f);
    EXPECT_LE(fabsf(hit.point[0]), 1.0f);
    // The normal is compared without its sign, so either direction along z is accepted.
    EXPECT_NEAR(fabsf(hit.normal[2]), 1.0f, 1e-5f);
    EPickResult none{};
    EXPECT_EQ(EPickAtPoint(s, 5, 5, Camera(view), &none), s);
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.object, nullptr);
}

// Index 0 of the results is the camera's right, 1 its up and 2 the depth ahead of it. From z = 10
// looking down -z, the box face at z = 3 is 7 away and the one at z = -3 is 13 away.
TEST_F(Views, ExtentsAreMeasuredAlongTheCameraAxes)
{
    int32_t view = Perspective();   // at (0, 0, 10) looking down -z
    EViewRef ref = Ref(view);
    float mn[3], mx[3];
    const float box[6] = {-1, -2, -3, 1, 2, 3};
    ASSERT_EQ(EViewExtentsGet(&ref, box, mn, mx), RC_OK);
    EXPECT_NEAR(mn[1], -2.0f, 1e-5f);
    EXPECT_NEAR(mx[1], 2.0f, 1e-5f);
    EXPECT_NEAR(mn[2], 7.0f, 1e-5f);
    EXPECT_NEAR(mx[2], 13.0f, 1e-5f);
    EXPECT_NEAR(mx[0] - mn[0], 2.0f, 1e-5f);
    // Beyond 10000 units a minimum stays at 10000, a maximum at -10000.
    RVec right{};
    RenderCameraRightGet(Camera(view), &right);
    // The camera's right may run along +x or -x, so the box is put on the side where its
    // coordinate along right is 20000 to 20001 either way. The minimum starts at 10000 and no
    // corner is low enough to replace it.
    float beyond = right.x > 0 ? 20000.0f : -20001.0f;
    const float away[6] = {beyond, 0, 0, beyond + 1.0f, 0, 0};
    ASSERT_EQ(EViewExtentsGet(&ref, away, mn, mx), RC_OK);
    EXPECT_EQ(mn[0], 10000.0f);
    const float point[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(EViewExtentsGet(&ref, point, mn, mx), RC_OK);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(mn[a], mx[a]);
    // The camera is at z 10, so this box lies between 10 and 20 units behind it. A negative
    // maximum depth means that the whole box is behind the camera.
    const float behind[6] = {-1, -1, 20, 1, 1, 30};
    ASSERT_EQ(EViewExtentsGet(&ref, behind, mn, mx), RC_OK);
    EXPECT_LT(mx[2], 0.0f);
}

// The plane number picks two camera axes and the angle turns from the first to the second. Plane 1
// goes from ahead at 0 to right at a quarter turn, and plane 4 from right to up.
TEST_F(Views, CameraToolsMoveAndTurnInTheCameraFrame)
{
    int32_t view = View(doc, scene, true, {0, 0, 0}, {0, 0, -1});
    RCam* camera = Camera(view);
    RVec right{}, up{}, at{};
    RenderCameraRightGet(camera, &right);
    RenderCameraUpGet(camera, &up);
    RenderCameraAtGet(camera, &at);
    struct Case {
        int32_t plane;
        float angle;
        RVec along;
    } const cases[] = {{1, 0.0f, at}, {1, kPi / 2, right}, {4, kPi / 2, up}, {2, kPi / 2, up}, {4, 0.0f, right}};
    for (const Case& c : cases) {
        const RVec origin = {0, 0, 0};
        // Starting each case at the origin makes the new position equal to the displacement, two
        // units along the expected axis.
        RenderCameraPositionSet(camera, &origin);
        ASSERT_EQ(ESToolsCameraMove(view, c.plane, c.angle, 2.0f), RC_OK) << c.plane;
        RVec p = Position(camera);
        EXPECT_NEAR(p.x, 2 * c.along.x, 1e-5f) << c.plane << " " << c.angle;
        EXPECT_NEAR(p.y, 2 * c.along.y, 1e-5f) << c.plane << " " << c.angle;
        EXPECT_NEAR(p.z, 2 * c.along.z, 1e-5f) << c.plane << " " << c.angle;
    }
    // A distance of zero is an error and not a move that does nothing. Plane 3 is refused as well,
    // since planes are single values and do not combine.
    EXPECT_EQ(ESToolsCameraMove(view, 1, 0.0f, 0.0f), RC_FAIL);
    EXPECT_EQ(ESToolsCameraMove(view, 3, 0.0f, 1.0f), RC_FAIL);

    // The tilt goes the other way round from the angle; a backdrop follows every turn.
    HDC screen = GetDC(nullptr);
    RBitmapPair pair = {nullptr, CreateCompatibleBitmap(screen, 64, 32)};
    ReleaseDC(nullptr, screen);
    RRas* raster = RenderRasterFromBitmap(&pair, 0);
    DeleteObject(pair.bitmap);
    ASSERT_NE(raster, nullptr);
    RenderCameraBackdropSet(camera, raster);
    // The twin takes over the camera's present direction and is turned by the render call
    // directly, giving a direction to compare with.
    RCam* twin = RenderCameraCreate(640, 480);
    RVec at2 = At(camera), up2{};
    RenderCameraUpGet(camera, &up2);
    RenderCameraAtSet(twin, &at2);
    RenderCameraUpSet(twin, &up2);
    // The tool takes radians and the render call degrees: 0.25 x 57.29578 is about 14.32 degrees,
    // with the sign reversed.
    RenderCameraTilt(twin, -0.25f * 57.2957763671875f);
    RenderCalls calls;
    ASSERT_EQ(ESToolsCameraRotate(view, 2, 0.25f), RC_OK);
    EXPECT_NEAR(AngleBetween(At(camera), At(twin)), 0.0f, 0.01f);
    // The counts are running totals: one offset update for the turn, a second for the move that
    // follows.
    EXPECT_EQ(calls.Of("RenderCameraBackdropOffsetSet", camera).size(), 1u);
    ASSERT_EQ(ESToolsCameraMove(view, 1, 0.0f, 1.0f), RC_OK);
    EXPECT_EQ(calls.Of("RenderCameraBackdropOffsetSet", camera).size(), 2u);
    EXPECT_EQ(ESToolsCameraRotate(view, 8, 0.25f), RC_FAIL);
    // The camera lets go of the raster before it is destroyed, so it is not left pointing at freed
    // memory.
    RenderCameraBackdropSet(camera, nullptr);
    RenderRasterDestroy(raster);
    RenderCameraDestroy(twin);
}

TEST_F(Views, StepSizeAndSelectionTurns)
{
    int32_t view = Perspective();
    ViewRecord(view)->worldUnit = UNIT_CENTIMETERS;
    ViewRecord(view)->walkStep = 50.0f;
    float step = 0.0f;
    EXPECT_EQ(ESViewStepsizeGet(view, &step), RC_OK);
    // The record keeps the step in the view's own unit and the function returns world units: 50
    // centimetres become 0.5, so one world unit is a metre.
    EXPECT_NEAR(step, 0.5f, 1e-6f);
    // Nothing selected: nothing turns, the view repaints and the toolbar is refreshed.
    ValidateRect(Entry(view)->viewport, nullptr);
    EXPECT_EQ(ESViewRotate(view, 90.0f), RC_OK);
    EXPECT_TRUE(Invalid(Entry(view)->viewport));
    EXPECT_EQ(gFakeShell.toolbar.size(), 2u);
    EXPECT_EQ(ESViewObjReset(view), RC_OK);
    EXPECT_EQ(ESViewRotate(55, 90.0f), RC_FAIL);
}

// An index of -1 means all open views. Two neighbouring views of one scene cost a single scene
// store, yet both of their windows are repainted.
TEST_F(Views, ShowLightsHandlesEachRunOfOneSceneOnce)
{
    int32_t a = Perspective();
    int32_t b = Perspective();
    EPropLight lightRecord{};
    RPartInst* lights[2] = {kit.Part(PART_LIGHT, scene, lightRecord), kit.Part(PART_LIGHT, scene, lightRecord)};
    for (RPartInst* l : lights) {
        // The marker is an empty clump, set visible by hand so that a change to hidden can be told
        // from its starting state.
        SceneKit::Render<RLightRender>(l)->marker = RenderClumpCreate(0, 0);
        RenderClumpVisibilitySet(SceneKit::Render<RLightRender>(l)->marker, RCLUMP_VISIBLE);
    }
    // The second light is reported as selected, and the address of a static int serves as its
    // non-null entry. The lambda refers to the local lights array, so it is taken out again right
    // after the call.
    gEditSeams.selListItem = [&](RPartInst* inst) {
        static int entry;
        return inst == lights[1] ? reinterpret_cast<EdSelListEntry*>(&entry) : nullptr;
    };
    ValidateRect(Entry(a)->viewport, nullptr);
    ValidateRect(Entry(b)->viewport, nullptr);
    EXPECT_EQ(ESViewShowLights(-1, 0), RC_OK);
    gEditSeams.selListItem = nullptr;
    EXPECT_EQ(gSceneStores, std::vector<uint32_t>{0x100});
    EXPECT_EQ(SceneRecord(scene)->flags & 0x04, 0u);
    EXPECT_TRUE(Invalid(Entry(a)->viewport));
    EXPECT_TRUE(Invalid(Entry(b)->viewport));
    EXPECT_EQ(Visibility(SceneKit::Render<RLightRender>(lights[0])->marker), RCLUMP_HIDDEN);
    // A selected light keeps its marker even when the markers are switched off.
    EXPECT_EQ(Visibility(SceneKit::Render<RLightRender>(lights[1])->marker), RCLUMP_VISIBLE);

    // A view of another scene between two of one scene: that scene is handled again.
    RPartInst* otherScene = Scene(doc);
    View(doc, otherScene, true, {0, 0, 10}, {0, 0, 0});
    Perspective();
    gSceneStores.clear();
    EXPECT_EQ(ESViewShowLights(-1, 1), RC_OK);
    // The order is now two views of the first scene, one of the other and one of the first again.
    // Only neighbours are compared, so these three runs give three stores, although there are two
    // scenes.
    EXPECT_EQ(gSceneStores.size(), 3u);
    gSceneStores.clear();
    EXPECT_EQ(ESViewShowLights(a, 1), RC_OK);
    EXPECT_EQ(gSceneStores, std::vector<uint32_t>{0x100});
    EXPECT_EQ(SceneRecord(scene)->flags & 0x04, 0x04u);
    // A single view named by its index must be open, otherwise the call fails.
    EXPECT_EQ(ESViewShowLights(Perspective(false), 1), RC_FAIL);
}

// The grid clump is made by the first call that shows it. Hiding only changes its visibility, so a
// later show must find the same pointer and not build a second grid.
TEST_F(Views, TheGridIsBuiltOnceThenHiddenAndShown)
{
    int32_t view = Perspective();
    EPropScene* record = SceneRecord(scene);
    record->grid.unit = UNIT_CENTIMETERS;
    record->grid.spacing[0] = record->grid.spacing[1] = record->grid.spacing[2] = 50;
    RSceneRender* r = SceneKit::Render<RSceneRender>(scene);
    EXPECT_EQ(ESViewGridStateGet(view), 0);
    ASSERT_EQ(ESViewShowGrid(view, 1), RC_OK);
    RClump* grid = r->grid;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(ESViewGridStateGet(view), 2);
    EXPECT_EQ(ESViewShowGrid(view, 0), RC_OK);
    EXPECT_EQ(Visibility(grid), RCLUMP_HIDDEN);
    EXPECT_EQ(ESViewGridStateGet(view), 0);
    EXPECT_EQ(ESViewShowGrid(view, 1), RC_OK);
    EXPECT_EQ(r->grid, grid);
    EXPECT_EQ(Visibility(grid), RCLUMP_VISIBLE);
    // Each of the three calls stores the scene, the one that hides as well as the two that show.
    EXPECT_EQ(gSceneStores, (std::vector<uint32_t>{0x80, 0x80, 0x80}));
    // Three refreshes with two entries each.
    EXPECT_EQ(gFakeShell.toolbar.size(), 6u);

    // The toolbar mirrors the grid, then the edit mode: checked, unchecked and mixed buttons.
    EXPECT_EQ(ESViewToolBarReset(view), RC_OK);
    EXPECT_EQ(gFakeShell.toolbarStates,
              (std::vector<std::pair<uint32_t, int32_t>>{{0x4000, 1}, {0x2000, 1}, {0x209A00, 2}, {0, 3}}));
    EXPECT_EQ(ESViewShowGrid(Perspective(false), 1), RC_FAIL);
}

TEST_F(Views, TheViewComboListsTheScenesViews)
{
    // Named parts need the file's string table.
    file->strings = LListNew();
    RStringTable* table = RStringTableNew();
    ASSERT_EQ(RStringTableAdd(file, table), RC_OK);
    // Gives the part a definition of its own kind first, because the name is attached after that.
    // A null text stops in between and leaves a part with a definition but no name. The caller
    // still owns the string and deletes it.
    auto name = [&](RPartInst* part, const char* text) {
        SceneKit::Refer(part, kit.Definition(part->kind, file));
        if (!text)
            return;
        UStr s = UStrBuildCpy(nullptr, '1', text);
        EXPECT_EQ(ESummaryNameUpdate(file, part, s), RC_OK);
        UStrDel(s);
    };
    name(doc, "Design");
    name(scene, "Room");
    int32_t front = Parallel();
    int32_t closed = Perspective(false);
    RPartInst* otherScene = Scene(doc);
    name(otherScene, "Hall");
    int32_t elsewhere = View(doc, otherScene, true, {0, 0, 10}, {0, 0, 0});
    int32_t corner = Perspective();
    name(ViewPart(front), "Front");
    name(ViewPart(closed), "Walk");
    name(ViewPart(elsewhere), "Door");
    name(ViewPart(corner), "A corner whose name is far longer than any line of the combo box may hold, cut");
    // A deliberately wrong type. The refill works the type out from the camera, so this
    // perspective view must be listed as "Perspective" and its record put back to 1.
    ViewRecord(closed)->viewType = 5;

    HWND combo = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST | WS_CHILD, 0, 0, 200, 200, Entry(front)->window,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    // An old line that the refill has to clear: the count below would be 4 if it stayed.
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale"));
    ASSERT_EQ(ESToolBarViewComboReset(closed, combo), RC_OK);
    // Four views exist, but the one called "Door" belongs to the other scene and is left out. The
    // closed view is listed all the same.
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    std::vector<std::string> lines;
    std::vector<int32_t> data;
    for (int i = 0; i < 3; ++i) {
        char text[128] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        lines.push_back(text);
        data.push_back(static_cast<int32_t>(SendMessageA(combo, CB_GETITEMDATA, i, 0)));
    }
    // Sorting makes the checks independent of the order in which lines were added. The long name
    // starts with "A" and comes first, cut to 79 characters.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0].size(), 79u);
    EXPECT_EQ(lines[1], "Front (Front)");
    EXPECT_EQ(lines[2], "Walk (Perspective)");
    EXPECT_EQ(ViewRecord(closed)->viewType, 1);
    std::sort(data.begin(), data.end());
    // The item data is the view's index, which is how a chosen line leads back to its view.
    EXPECT_EQ(data, (std::vector<int32_t>{front, closed, corner}));
    int32_t selected = static_cast<int32_t>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // The view given to the refill ends up selected.
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, selected, 0), closed);

    // A view without a name: the refill fails with what was added before it kept.
    name(ViewPart(Perspective()), nullptr);
    EXPECT_EQ(ESToolBarViewComboReset(front, combo), RC_FAIL);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ESToolBarViewComboReset(front, nullptr), RC_FAIL);
}

// Both views show one scene from the same place. If the turntable moved the scene instead of the
// view's own camera, or shared its state, b would show it.
TEST_F(Views, TheTurntableTurnsEachViewOnItsOwn)
{
    int32_t a = View(doc, scene, true, {3, 2, 5}, {0, 0, 0});
    int32_t b = View(doc, scene, true, {3, 2, 5}, {0, 0, 0});
    RVec start = Position(Camera(a));
    RVec startAt = At(Camera(a));
    ValidateRect(Entry(a)->window, nullptr);
    ASSERT_EQ(ESSceneCycle(a, 1), RC_OK);
    EXPECT_TRUE(Invalid(Entry(a)->window));
    // Turned about the world's vertical: same height, same distance from the axis.
    RVec p = Position(Camera(a));
    EXPECT_NEAR(p.y, start.y, 1e-5f);
    EXPECT_NEAR(p.x * p.x + p.z * p.z, start.x * start.x + start.z * start.z, 1e-3f);
    // With the height set to zero, the angle between the two positions is the turn about the
    // vertical: 2 degrees a step.
    EXPECT_NEAR(AngleBetween({p.x, 0, p.z}, {start.x, 0, start.z}), 2.0f, 0.01f);
    // One step is already done, so 179 more make 180 x 2 = 360 degrees. The camera must be back
    // where it began, which bounds the rounding error that can build up over a full turn.
    for (int i = 1; i < 180; ++i)
        ASSERT_EQ(ESSceneCycle(a, 1), RC_OK);
    EXPECT_LT(Distance(Position(Camera(a)), start), 1e-4f);
    EXPECT_LT(Distance(At(Camera(a)), startAt), 1e-4f);
    EXPECT_EQ(Distance(Position(Camera(b)), start), 0.0f);

    // A view whose camera is not built answers 1 and is not repainted.
    SceneKit::Render<RViewRender>(ViewPart(b))->camera = nullptr;
    ValidateRect(Entry(b)->window, nullptr);
    EXPECT_EQ(ESSceneCycle(b, 1), RC_FAIL);
    EXPECT_FALSE(Invalid(Entry(b)->window));
    EXPECT_EQ(ESSceneCycle(40, 1), RC_FAIL);
    // These five entry points have the same signature, so they can be tried in one loop.
    for (auto stub : {ESSceneLoopStart, ESSceneLoopStop, ESSceneClose, ESSceneRender, ESDocClose})
        EXPECT_EQ(stub(a), RC_OK);
}

// Each case swaps the undo list, clipboard and selection that the toolbar code looks at, and
// expects one pair for the enabled buttons and one for the greyed. The original lists are
// remembered so that they can be put back.
TEST_F(Views, TheToolbarGreysWhatTheStateDoesNotAllow)
{
    int32_t view = Perspective();
    EViewRef ref = Ref(view);
    LList* selection = LListNew();
    // The selection only has to be non-empty, so the address of a static int is enough as its
    // item.
    static int entry;
    LListItemAdd(selection, nullptr, &entry);
    EUndoListItem* step = nullptr;
    ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
    ASSERT_EQ(EUndoItemAdd(step, EUndoItemNew(ViewPart(view), ViewPart(view), nullptr, UNDO_ADD)), RC_OK);
    LList* emptyUndo = scene->undo;
    LList* fullUndo = nullptr;
    ASSERT_EQ(EUndoListNew(&fullUndo), RC_OK);
    ASSERT_EQ(EUndoListItemAdd(fullUndo, step), RC_OK);
    ASSERT_EQ(EClipBoardItemAdd(EClipBoardItemNew(PART_3D, nullptr)), RC_OK);
    LList* fullClip = engine->clipBoard;
    LList* emptyClip = LListNew();

    struct Case {
        const char* what;
        bool dirty, clip, undo, selected, lights;
        uint32_t grey;
    } const cases[] = {
        {"clean file", false, true, true, true, false, 0x4},
        {"empty clipboard", true, false, true, true, false, 0x40},
        {"empty undo list", true, true, false, true, false, 0x100},
        {"no selection", true, true, true, false, false, 0x10 | 0x20 | 0x80 | 0x200 | 0x400},
        {"only lights selected", true, true, true, true, true, 0x8000},
        {"nothing at all", false, false, false, false, false, 0x7F4},
    };
    for (const Case& c : cases) {
        file->modified = c.dirty ? -1 : 0;
        engine->clipBoard = c.clip ? fullClip : emptyClip;
        scene->undo = c.undo ? fullUndo : emptyUndo;
        gSelection = c.selected ? selection : nullptr;
        gOnlyLights = c.lights;
        gFakeShell.toolbar.clear();
        EXPECT_EQ(EToolbarStateSet(&ref), RC_OK) << c.what;
        // Both pairs always cover 0x7FFFFF together. For the clean file that is 0x7FFFFB enabled
        // and 0x4 greyed.
        EXPECT_EQ(gFakeShell.toolbar, (std::vector<std::pair<uint32_t, int32_t>>{{0x7FFFFF & ~c.grey, 1}, {c.grey, 0}}))
            << c.what;
    }
    // A scene without an undo list: the failure is returned and the toolbar left alone.
    scene->undo = nullptr;
    gFakeShell.toolbar.clear();
    EXPECT_EQ(EToolbarStateSet(&ref), RC_FAIL);
    EXPECT_TRUE(gFakeShell.toolbar.empty());

    // The scene and the engine get their own lists back before the temporary ones are deleted.
    // fullClip is the engine's and is not deleted here.
    scene->undo = emptyUndo;
    engine->clipBoard = fullClip;
    LListDel(emptyClip);
    EUndoListDel(fullUndo);
    LListDel(selection);
    // The selection is global and would otherwise point at the deleted list when the next test
    // starts.
    gSelection = nullptr;
}

} // namespace
