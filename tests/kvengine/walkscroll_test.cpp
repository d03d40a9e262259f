// Walk-through steps with their rubber line, and the scroll bars, auto-scroll and distance
// slider of parallel views, on real view windows.
#include "view_kit.h"
#include <string>

namespace {

// Runs a single walk step without a real mouse: the event carries where the mouse is, the pick
// info where the button went down.
class Walking : public ViewKit {
protected:
    // One step from the press point to the mouse with the key flags.
    ResultCode Step(int32_t view, POINT press, POINT mouse, uint32_t flags)
    {
        ESEvent event{};
        event.view = view;
        event.x = mouse.x;
        event.y = mouse.y;
        event.flags = flags;
        int32_t point[2] = {press.x, press.y};
        // Kind 3 is the one that a walk step accepts, and its data is the press point. The pick
        // holds only a pointer, so the array has to live until the call returns.
        ESPickInfo pick = {3, -1, point, -1};
        EViewRef ref = Ref(view);
        // Clears earlier paint requests, so an invalid viewport afterwards can only come from this
        // step.
        ValidateRect(ref.viewport, nullptr);
        return EWalkStep(&event, &ref, &pick);
    }
};

TEST_F(Walking, StepsFollowTheGestureFromThePressPoint)
{
    // Each value includes the left button's 1: Shift is 4 + 1 and Ctrl is 8 + 1.
    enum : uint32_t { kLeft = 1, kShift = 5, kCtrl = 9 };
    struct Case {
        const char* what;
        int width;                  // of the viewport (height 480)
        POINT press, mouse;
        uint32_t flags;
        float ahead;                // how far the camera moved along its level direction
        float turned;               // degrees the viewing direction turned (sign: to the right)
        bool repainted;
    } const cases[] = {
        {"at the press point", 640, {320, 240}, {320, 240}, kLeft, 0.0f, 0.0f, true},
        {"half a height above", 640, {320, 240}, {320, 0}, kLeft, 31.0f / 102.3f, 0.0f, true},
        {"half a height below", 640, {320, 240}, {320, 480}, kLeft, -31.0f / 102.3f, 0.0f, true},
        {"300 pixels right in 400", 400, {0, 240}, {300, 240}, kLeft, 0.0f, 15.0f, true},
        {"look 15 percent up", 640, {320, 240}, {320, 168}, kShift, 0.0f, 1.0f, true},
        {"look 9 percent up", 640, {320, 240}, {320, 197}, kShift, 0.0f, 0.0f, true},
        {"all three keys", 640, {320, 240}, {320, 0}, kLeft | kShift | kCtrl, 0.0f, 0.0f, true},
        {"a one-pixel viewport", 1, {0, 0}, {0, 0}, kLeft, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        // A new view for each case, so no movement carries over into the next.
        int32_t view = View(doc, scene, true, {0, 1, 10}, {0, 1, 0});
        HWND viewport = Entry(view)->viewport;
        MoveWindow(viewport, 0, 0, c.width, c.width == 1 ? 1 : 480, FALSE);
        RCam* camera = Camera(view);
        RVec before = Position(camera), at = At(camera);
        POINT mouse = c.mouse;
        if (c.width == 1)
            mouse.y = 400;
        ASSERT_EQ(Step(view, c.press, mouse, c.flags), RC_OK) << c.what;
        RVec after = Position(camera), now = At(camera);
        // The camera looks down -z, so going ahead lowers z and the difference is positive.
        EXPECT_NEAR(before.z - after.z, c.ahead, 1e-4f) << c.what;
        EXPECT_NEAR(after.y, before.y, 1e-5f) << c.what;
        EXPECT_NEAR(AngleBetween(at, now), fabsf(c.turned), 0.01f) << c.what;
        // The direction starts with x at 0, so a positive x means a turn to the right. Looking up
        // with Shift leaves x alone and is therefore not checked.
        if (c.turned != 0.0f && c.flags == kLeft) {
            EXPECT_GT(now.x, 0.0f) << c.what;
        }
        EXPECT_EQ(Invalid(viewport), c.repainted) << c.what;
    }
}

TEST_F(Walking, LookingStraightDownNothingMovesAndParallelViewsPanOnlyWithCtrl)
{
    int32_t down = View(doc, scene, true, {0, 10, 0}, {0, 0, 0});
    RCam* camera = Camera(down);
    // Both axes are replaced together so that they stay perpendicular. Looking straight down, the
    // direction has no level part, so there is no way ahead to walk along.
    const RVec at = {0, -1, 0}, up = {0, 0, -1};
    RenderCameraAtSet(camera, &at);
    RenderCameraUpSet(camera, &up);
    RVec before = Position(camera);
    EXPECT_EQ(Step(down, {320, 240}, {320, 0}, 1), RC_OK);
    EXPECT_EQ(Distance(Position(camera), before), 0.0f);
    // Here the step ends early and asks for no repaint, unlike the parallel view below, which
    // stays put but is repainted.
    EXPECT_FALSE(Invalid(Entry(down)->viewport));

    int32_t flat = View(doc, scene, false, {0, 0, 20}, {0, 0, 0});
    camera = Camera(flat);
    before = Position(camera);
    EXPECT_EQ(Step(flat, {320, 240}, {0, 240}, 1), RC_OK);
    EXPECT_EQ(Distance(Position(camera), before), 0.0f);
    EXPECT_TRUE(Invalid(Entry(flat)->viewport));
    // Ctrl pans by the mouse's way across the view window (4 units over 640 pixels).
    EXPECT_EQ(Step(flat, {320, 240}, {160, 240}, 9), RC_OK);
    // 160 of 640 pixels is a quarter of the width, and a quarter of 4 units is 1.
    EXPECT_NEAR(Distance(Position(camera), before), 1.0f, 1e-5f);

    ESPickInfo wrong = {4, -1, nullptr, -1};
    ESEvent event{};
    EViewRef ref = Ref(flat);
    EXPECT_EQ(EWalkStep(&event, &ref, &wrong), RC_FAIL);
    EXPECT_EQ(EWalkStep(nullptr, &ref, &wrong), RC_FAIL);
}

TEST_F(Walking, TheRubberLineShowsTheGestureInItsColour)
{
    int32_t view = View(doc, scene, true, {0, 1, 10}, {0, 1, 0});
    HWND viewport = Entry(view)->viewport;
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 0x000000}, {9, 0x00FF00}, {5, 0xFF0000}};
    for (const auto& c : cases) {
        WindowFill(viewport, RGB(255, 255, 255));
        ASSERT_EQ(Step(view, {100, 100}, {200, 100}, c.first), RC_OK);
        // (150, 100) is the middle of the line from (100, 100) to (200, 100). On the white fill,
        // black, green and red can each be told apart.
        EXPECT_EQ(WindowPixels(viewport, 640, 480)[100 * 640 + 150], c.second) << c.first;
    }
    EXPECT_EQ(EViewRubberLineDraw(nullptr, 0, 0, 1, 1, 0), RC_FAIL);
}

class Scrolling : public ViewKit {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the box and the view below need its document and
        // scene.
        ViewKit::SetUp();
        SetBox(-10, -10, -10, 10, 10, 0);
        view = View(doc, scene, false, {0, 0, 20}, {0, 0, 0});
        camera = Camera(view);
    }
    void SetBox(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        EPropScene* r = SceneRecord(scene);
        r->boxMin[0] = x0, r->boxMin[1] = y0, r->boxMin[2] = z0;
        r->boxMax[0] = x1, r->boxMax[1] = y1, r->boxMax[2] = z1;
    }
    void Place(float x, float y, float z)
    {
        const RVec p = {x, y, z};
        RenderCameraPositionSet(camera, &p);
    }
    int32_t view = -1;
    RCam* camera = nullptr;
};

TEST_F(Scrolling, BarsFollowTheCameraOverTheScene)
{
    RVec right{};
    RenderCameraRightGet(camera, &right);
    float r = right.x;   // the camera's right along world x: +1 or -1
    struct Case {
        const char* what;
        float box[6];
        RVec camera;
        int32_t control;
        int32_t maximum, position;
    } const cases[] = {
        // 20 units across a view window of 4: trunc(20 / 4 x 24) + 1 = 121, span 97.
        {"centred", {-10, -10, -10, 10, 10, 0}, {0, 0, 20}, 0x4001, 121, 97 / 2 + 1},
        {"left of the scene", {-10, -10, -10, 10, 10, 0}, {-20 * r, 0, 20}, 0x4001, 121, 2},
        {"right of the scene", {-10, -10, -10, 10, 10, 0}, {20 * r, 0, 20}, 0x4001, 121, 98},
        {"above the scene", {-10, -10, -10, 10, 10, 0}, {0, 20, 20}, 0x4002, 161, 2},
        {"below the scene", {-10, -10, -10, 10, 10, 0}, {0, -20, 20}, 0x4002, 161, 130},
        {"narrower than the view", {-1, -1, -1, 1, 1, 0}, {0, 0, 20}, 0x4001, 24, 1},
        {"no extent", {0, 0, 0, 0, 0, 0}, {0, 0, 20}, 0x4002, 32, 1},
    };
    for (const Case& c : cases) {
        SetBox(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
        Place(c.camera.x, c.camera.y, c.camera.z);
        SCROLLINFO info{};
        ASSERT_EQ(ESViewScrollBarReset(view, &info, c.control), RC_OK) << c.what;
        EXPECT_EQ(info.cbSize, 28u) << c.what;
        // 7 is SIF_RANGE, SIF_PAGE and SIF_POS together, so all the fields checked below are
        // marked as valid.
        EXPECT_EQ(info.fMask, 7u) << c.what;
        EXPECT_EQ(info.nMin, 1) << c.what;
        EXPECT_EQ(info.nPage, c.control == 0x4002 ? 32u : 24u) << c.what;
        EXPECT_EQ(info.nMax, c.maximum) << c.what;
        EXPECT_EQ(info.nPos, c.position) << c.what;
    }
    // A perspective view fills nothing.
    SCROLLINFO untouched{};
    // The call succeeds, so callers have to look at cbSize to learn whether anything was filled
    // in.
    EXPECT_EQ(ESViewScrollBarReset(View(doc, scene, true, {0, 0, 20}, {0, 0, 0}), &untouched, 0x4001), RC_OK);
    EXPECT_EQ(untouched.cbSize, 0u);
    EXPECT_EQ(ESViewScrollBarReset(view, nullptr, 0x4001), RC_FAIL);
    EXPECT_EQ(ESViewScrollBarReset(-1, &untouched, 0x4001), RC_FAIL);
}

TEST_F(Scrolling, AScrollActionMovesTheCameraToTheThumb)
{
    SCROLLINFO info{};
    ASSERT_EQ(ESViewScrollBarReset(view, &info, 0x4001), RC_OK);
    ASSERT_EQ(info.nPos, 49);
    SScrollEventInfo scroll = {0x4001, 4, &info};   // page down
    ESPickInfo pick = {4, -1, &scroll, -1};
    ESEvent event{};
    event.view = view;
    EViewRef ref = Ref(view);
    RVec before = Position(camera);
    ASSERT_EQ(EViewScrollEvent(&event, &ref, &pick), RC_OK);
    // One page on: 49 + 24 = 73. The new position is written back into the caller's info.
    EXPECT_EQ(info.nPos, 73);
    // The camera goes to the middle of position 73 of 98 over the 20 units.
    EXPECT_NEAR(Distance(Position(camera), before), fabsf(-10.0f + 72.5f * 20.0f / 98.0f), 1e-3f);
    EXPECT_NEAR(Position(camera).y, before.y, 1e-6f);
    // Past the end the position is held at the last one.
    info.nPos = 500;
    scroll.code = 5;
    ASSERT_EQ(EViewScrollEvent(&event, &ref, &pick), RC_OK);
    // 121 - 24 + 1 = 98 is the last position at which a whole page still fits.
    EXPECT_EQ(info.nPos, 98);
    pick.kind = 3;
    EXPECT_EQ(EViewScrollEvent(&event, &ref, &pick), RC_FAIL);
}

TEST_F(Scrolling, AutoScrollStepsByTheDepthIntoTheBand)
{
    HWND window = Entry(view)->window, viewport = Entry(view)->viewport;
    SView* record = FakeShellViewRecord(window);
    ASSERT_NE(record, nullptr);
    // The current thumb position is read from a real scroll bar, so the view's shell record needs
    // one with its range set before the first step.
    record->hScroll = CreateWindowA("SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, 480, 640, 16, window, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    SCROLLINFO info{};
    ASSERT_EQ(ESViewScrollBarReset(view, &info, 0x4001), RC_OK);
    SetScrollInfo(record->hScroll, SB_CTL, &info, FALSE);
    ESEvent event{};
    event.view = view;
    // In auto-scroll the event's x and y are the widths of the bands along the edges, not a mouse
    // position. The mouse is taken from the real cursor, which is why the test moves it.
    event.x = event.y = 12;
    ESPickInfo pick = {-1, -1, nullptr, -1};
    EViewRef ref = Ref(view);
    // Both pairs fit trunc(10 x depth / 12): 6 gives 5, and 11 gives 9 from 9.17.
    const std::pair<int, int> cases[] = {{6, 5}, {11, 9}};   // depth into a 12-pixel right band, steps
    for (const auto& c : cases) {
        POINT cursor = {640 - 12 + c.first, 240};
        ClientToScreen(viewport, &cursor);
        SetCursorPos(cursor.x, cursor.y);
        SCROLLINFO now{};
        now.cbSize = sizeof now;
        now.fMask = SIF_POS;
        GetScrollInfo(record->hScroll, SB_CTL, &now);
        int before = now.nPos;
        ValidateRect(viewport, nullptr);
        ASSERT_EQ(EViewAutoScroll(&event, &ref, &pick), RC_OK);
        GetScrollInfo(record->hScroll, SB_CTL, &now);
        EXPECT_EQ(now.nPos - before, c.second) << c.first;
        EXPECT_TRUE(Invalid(viewport));
    }

    // In a perspective view the top band drives the camera forward, never up.
    int32_t walking = View(doc, scene, true, {0, 0, 20}, {0, 0, 0});
    EViewRef wref = Ref(walking);
    // Three pixels from the top edge, inside the 12-pixel band.
    POINT cursor = {320, 3};
    ClientToScreen(Entry(walking)->viewport, &cursor);
    SetCursorPos(cursor.x, cursor.y);
    RVec before = Position(Camera(walking));
    ASSERT_EQ(EViewAutoScroll(&event, &wref, &pick), RC_OK);
    RVec after = Position(Camera(walking));
    EXPECT_LT(after.z, before.z);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.x, before.x);
    // With a band width of 0 auto-scroll does nothing, although the cursor has not left the top
    // edge.
    event.x = 0;
    EXPECT_EQ(EViewAutoScroll(&event, &wref, &pick), RC_OK);
    EXPECT_EQ(Distance(Position(Camera(walking)), after), 0.0f);
}

// The slider has 20 positions to a unit and covers the depth plus 6 units: (100 + 6) x 20 = 2120
// and (0.5 + 6) x 20 = 130. The camera may stand at most 5 units in front of the scene, so one at
// 20 is brought back to 5.
TEST_F(Scrolling, TheDistanceSliderSpansTheSceneDepth)
{
    struct Case {
        const char* what;
        float deep;
        float cameraZ;
        int32_t maximum;
        float movedTo;              // where the reset leaves the camera
    } const cases[] = {
        {"100 deep", 100.0f, 5.0f, 2120, 5.0f},
        {"half a unit deep", 0.5f, 5.0f, 130, 5.0f},
        {"20 before the scene", 100.0f, 20.0f, 2120, 5.0f},
    };
    for (const Case& c : cases) {
        SetBox(-1, -1, -c.deep, 1, 1, 0);
        Place(0, 0, c.cameraZ);
        SCROLLINFO info{};
        ASSERT_EQ(ESViewDistAdjustReset(view, &info), RC_OK) << c.what;
        EXPECT_EQ(info.nMax, c.maximum) << c.what;
        EXPECT_EQ(info.nPage, 20u) << c.what;
        EXPECT_NEAR(Position(camera).z, c.movedTo, 1e-4f) << c.what;
        EXPECT_GE(info.nPos, 1) << c.what;
        EXPECT_LE(info.nPos, c.maximum) << c.what;
    }
}

TEST_F(Scrolling, TheDistanceTipShowsOnlyWhileTheThumbIsDragged)
{
    ViewRecord(view)->worldUnit = UNIT_CENTIMETERS;
    SetBox(-1, -1, -100, 1, 1, 0);
    Place(0, 0, 5);
    // Range 1 to 2120 with a page of 20, as the reset gives for a scene 100 deep, and the thumb at
    // 1.
    SCROLLINFO info = {28, 7, 1, 2120, 20, 1, 0};
    SScrollEventInfo scroll = {0x4004, 2, &info};
    ESPickInfo pick = {4, -1, &scroll, -1};
    EViewRef ref = Ref(view);
    ASSERT_EQ(EViewDistAdjust(nullptr, &ref, &pick), RC_OK);
    EXPECT_TRUE(gFakeShell.tips.empty());
    // The slider's minimum puts the camera at the far end plus one unit.
    EXPECT_NEAR(Position(camera).z, 5.0f - 106.0f, 1e-3f);
    Place(0, 0, 5);
    info.nPos = 2120;
    // Code 6 brings up the tip, code 2 above does not.
    scroll.code = 6;
    ASSERT_EQ(EViewDistAdjust(nullptr, &ref, &pick), RC_OK);
    ASSERT_EQ(gFakeShell.tips.size(), 1u);
    EXPECT_EQ(gFakeShell.tips[0].rfind("Distance: ", 0), 0u);
    // The far end lies at -101 and the camera at 5, which is 106 units or 10600 centimetres.
    EXPECT_NE(gFakeShell.tips[0].find("10600"), std::string::npos) << gFakeShell.tips[0];
    EXPECT_EQ(gFakeShell.tips[0].substr(gFakeShell.tips[0].size() - 3), " cm");

    // A huge scene: the text keeps to its buffer.
    SetBox(-1, -1, -1e36f, 1, 1, 0);
    Place(0, 0, 5);
    ASSERT_EQ(EViewDistAdjust(nullptr, &ref, &pick), RC_OK);
    ASSERT_EQ(gFakeShell.tips.size(), 2u);
    EXPECT_LE(gFakeShell.tips[1].size(), 79u);
    EXPECT_EQ(gFakeShell.tips[1].rfind("Distance: ", 0), 0u);
    pick.kind = 3;
    EXPECT_EQ(EViewDistAdjust(nullptr, &ref, &pick), RC_FAIL);
}

} // namespace
