// The floor plan editor window: snapping, the line and hit tests, scrolling, painting, and the
// gestures as real mouse messages with the edit operations they post.
#include <math.h>
#include "editorfixture.h"

namespace {

TEST_F(EditorTest, SnapGoesToTheNearestStepAndHalfwayTowardZero)
{
    struct Case {
        int32_t scale, c, divisions, snapped;
    } cases[] = {
        {12, 3, 2, 0},      // 0.25 unit, halfway: toward zero
        {12, 4, 2, 6},      // 0.33 -> 0.5
        {20, -6, 2, -10},   // -0.3 -> -0.5
        {12, -3, 2, 0},
        {12, 6, 1, 0},      // 0.5 with whole units
        {12, 7, 1, 12},
        {12, -7, 1, -12},
        {12, 17, 4, 18},    // 1.42 -> 1.5
        {12, 29, 3, 29},    // other divisions leave it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << " px at " << c.scale << ", N " << c.divisions);
        gEditor.scale = c.scale;
        EXPECT_EQ(FloorPlanSnap(c.c, c.divisions), c.snapped);
    }
    gEditor.scale = 20;
    for (int32_t c = -100; c <= 100; ++c)
        EXPECT_EQ(FloorPlanSnap(c, 4) % 5, 0) << c;
    gEditor.scale = 12;
}

TEST(EditorLines, PadBoxAndAreaRule)
{
    struct Case {
        POINT a, b, p;
        bool hit;
    } cases[] = {
        {{0, 0}, {100, 0}, {50, 2}, true},      // the 4-pixel box, though the area allows 8
        {{0, 0}, {100, 0}, {50, -2}, true},
        {{0, 0}, {100, 0}, {50, 3}, false},
        {{0, 0}, {100, 0}, {-1, 0}, false},     // no pad along a long line
        {{0, 0}, {100, 0}, {100, 0}, true},
        {{0, 0}, {800, 0}, {400, 1}, true},     // area 800: still accepted
        {{0, 0}, {800, 0}, {400, -2}, false},
        {{0, 0}, {0, 100}, {2, 50}, true},
        {{0, 0}, {100, 100}, {50, 55}, true},   // area 500
        {{0, 0}, {100, 100}, {50, 60}, false},  // area 1000
        {{5, 5}, {5, 5}, {7, 7}, true},         // a point: the 4-pixel box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ") to " << c.b.x << ", " << c.b.y);
        EXPECT_EQ(FloorPlanLineTest(c.a, c.b, c.p), c.hit);
    }
}

TEST_F(EditorTest, HitTestsTakeCornersFirstAndTheFirstWallDecides)
{
    std::vector<FloorPlanWall*> walls = Walls();
    ASSERT_EQ(walls.size(), 4u);
    EXPECT_EQ(walls[0]->line.x0, -6);
    EXPECT_EQ(walls[0]->line.y0, -5);
    // A window on the top wall, and a later wall crossing it.
    FloorPlanOpening* window = Opening(walls[0], OPENING_WINDOW, 4, 8);
    FloorPlanWall* crossing = Wall(0, -8, 0, 0);
    const POINT onWindow = {0, -60};
    EXPECT_FALSE(FloorPlanWallTest(onWindow, true));
    EXPECT_TRUE(FloorPlanOpeningTest(onWindow, true));
    EXPECT_EQ(gEditor.hit.opening, window);
    EXPECT_EQ(gEditor.hit.wall, walls[0]);
    // The later wall alone.
    EXPECT_TRUE(FloorPlanWallTest(POINT{0, -30}, true));
    EXPECT_EQ(gEditor.hit.wall, crossing);
    // A corner square: left and top included, right and bottom not.
    EXPECT_TRUE(FloorPlanCornerTest(POINT{-75, -63}, true));
    EXPECT_EQ(gEditor.hit.wall, walls[0]);
    EXPECT_EQ(gEditor.hit.a.x, -72);
    EXPECT_FLOAT_EQ(gEditor.hit.cornerX, -6);
    EXPECT_FALSE(FloorPlanCornerTest(POINT{-69, -60}, false));
    // The end of an opening: its start first.
    EXPECT_TRUE(FloorPlanOpeningEndTest(window, POINT{-24, -60}, true));
    EXPECT_EQ(gEditor.hit.end, 1);
    EXPECT_TRUE(FloorPlanOpeningEndTest(window, POINT{24, -59}, true));
    EXPECT_EQ(gEditor.hit.end, 2);
    EXPECT_FALSE(FloorPlanOpeningEndTest(window, POINT{0, -60}, false));
}

TEST_F(EditorTest, ScrollingByLinesPagesAndTheThumb)
{
    const int32_t h = GetScrollPos(editor, SB_HORZ);
    SendMessageA(editor, WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(GetScrollPos(editor, SB_HORZ), h + 96);
    SendMessageA(editor, WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(GetScrollPos(editor, SB_HORZ), h + 84);
    // The window origin follows: the logical left edge is the position.
    HDC dc = GetDC(editor);
    POINT org;
    GetWindowOrgEx(dc, &org);
    EXPECT_EQ(org.x, h + 84);
    ReleaseDC(editor, dc);
    for (int i = 0; i < 40; ++i)
        SendMessageA(editor, WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(GetScrollPos(editor, SB_HORZ), 1200);
    SendMessageA(editor, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(-500)), 0);
    EXPECT_EQ(GetScrollPos(editor, SB_VERT), -500);
    dc = GetDC(editor);
    GetWindowOrgEx(dc, &org);
    EXPECT_EQ(org.y, -500);
    ReleaseDC(editor, dc);
    // Tracking does nothing.
    SendMessageA(editor, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 20), 0);
    EXPECT_EQ(GetScrollPos(editor, SB_VERT), -500);
}

COLORREF Pixel(HWND w, int x, int y)
{
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
}

TEST_F(EditorTest, PaintsGridWallsDoorsAndASelectionThatASecondDrawingRemoves)
{
    std::vector<FloorPlanWall*> walls = Walls();
    Opening(walls[0], OPENING_DOOR, 4, 8);
    InvalidateRect(editor, nullptr, TRUE);
    UpdateWindow(editor);
    const COLORREF grid = RGB(192, 255, 255), white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    EXPECT_EQ(Pixel(editor, 12 * 3, 12 * 2 + 5), grid);
    EXPECT_EQ(Pixel(editor, 12 * 3 + 5, 12 * 2 + 5), white);
    // The top wall's outline 1.5 px above and below its centre line (cut toward zero), the door
    // band white over it.
    EXPECT_EQ(Pixel(editor, -60, -61), black);
    EXPECT_EQ(Pixel(editor, -60, -58), black);
    EXPECT_EQ(Pixel(editor, -55, -59), white);
    EXPECT_EQ(Pixel(editor, 0, -60 - 1), white);
    EXPECT_EQ(Pixel(editor, 0, -60), white);
    // A corner square.
    EXPECT_EQ(Pixel(editor, -76, -64), black);
    // The selected wall in not-XOR: drawn once it shows, drawn again it is gone.
    gEditor.selection = FloorPlanSelection{SEL_WALL, walls[1], &walls[1]->line, nullptr, 0, 0};
    InvalidateRect(editor, nullptr, TRUE);
    UpdateWindow(editor);
    const COLORREF before = Pixel(editor, 73, 30);
    HDC dc = GetDC(editor);
    FloorPlanSelectionDraw(dc);
    ReleaseDC(editor, dc);
    EXPECT_NE(Pixel(editor, 73, 30), before);
    dc = GetDC(editor);
    FloorPlanSelectionDraw(dc);
    ReleaseDC(editor, dc);
    EXPECT_EQ(Pixel(editor, 73, 30), before);
    gEditor.selection = FloorPlanSelection{};
}

TEST_F(EditorTest, ReadoutsInFeetAndInchesDecimalAndMetres)
{
    gEditor.scale = 12;
    EXPECT_EQ(FloorPlanReadout(POINT{-18, 30}, 0), " -1' 6\", 2' 6\"");
    EXPECT_EQ(FloorPlanReadout(POINT{-6, 0}, 0), " -0' 6\", 0' 0\"");
    EXPECT_EQ(FloorPlanLengthReadout(2.25f, 0), " 2' 3\"");
    EXPECT_EQ(FloorPlanReadout(POINT{-18, 30}, 1), " -1.50, 2.50 ft");
    EXPECT_EQ(FloorPlanLengthReadout(2.25f, 1), " 2.25 ft");
    gEditor.scale = 20;
    EXPECT_EQ(FloorPlanReadout(POINT{10, -5}, 2), " 0.50, -0.25 m");
    EXPECT_EQ(FloorPlanLengthReadout(1.5f, 2), " 1.50 m");
    gEditor.scale = 12;
}

// ---- Gestures -----------------------------------------------------------------------------------

struct Row {
    const char* what;
    int32_t tool;
    POINT press;
    std::vector<POINT> moves;
    POINT release;
    UINT message;           // posted, 0 for none
    WPARAM wParam;
};

TEST_F(EditorTest, GesturesPostTheirOperations)
{
    const Row rows[] = {
        {"wall from a corner to the middle of a wall", 1, {-72, -60}, {{0, -30}, {70, 0}}, {72, 0}, WM_USER + 4, 0x23},
        {"wall released where pressed", 1, {10, 10}, {}, {10, 10}, 0, 0},
        {"window click 1 ft before the end of a 10-ft wall", 3, {72, 48}, {}, {72, 48}, WM_USER + 8, 1},
        {"door drag from 2 to 5 ft", 4, {-48, -60}, {{-30, -60}}, {-12, -60}, WM_USER + 12, 0},
        {"corner tool on a wall", 2, {-72, 0}, {}, {-72, 0}, WM_USER + 5, 0},
        {"selection click on a wall", 0, {0, 60}, {}, {0, 60}, WM_USER + 3, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PlanMake(0);
        gKept.laidOut = false;
        DestroyWindow(page);
        page = CreateDialogParamA(PlanInstance(), MAKEINTRESOURCEA(IDD_EDITOR), nullptr, EditorPageProc, 0);
        editor = gEditor.window;
        Tool(r.tool);
        std::pair<UINT, WPARAM> posted = Gesture(r.press, r.moves, r.release);
        EXPECT_EQ(posted.first, r.message);
        EXPECT_EQ(posted.second, r.wParam);
    }
}

TEST_F(EditorTest, AWallFromACornerSplitsTheWallItEndsOn)
{
    Tool(1);
    Gesture({-72, -60}, {{0, -30}, {72, 1}}, {72, 1});
    std::vector<FloorPlanWall*> walls = Walls();
    ASSERT_EQ(walls.size(), 6u);
    // The right wall ends at the release point, the new half goes on from there.
    EXPECT_FLOAT_EQ(walls[1]->line.y1, 1.0f / 12);
    EXPECT_FLOAT_EQ(walls[4]->line.y0, 1.0f / 12);
    EXPECT_FLOAT_EQ(walls[4]->line.y1, 5);
    // The new wall starts at the corner's pixel point.
    EXPECT_FLOAT_EQ(walls[5]->line.x0, -6);
    EXPECT_FLOAT_EQ(walls[5]->line.y0, -5);
    EXPECT_FLOAT_EQ(walls[5]->line.x1, 6);
    EXPECT_EQ(Text(IDC_STATUS), "");
}

TEST_F(EditorTest, WindowAndDoorToolsMakeOpeningsOnTheWall)
{
    std::vector<FloorPlanWall*> walls = Walls();
    Tool(3);
    Mouse(WM_MOUSEMOVE, {72, 48}, 0);
    EXPECT_EQ(Text(IDC_STATUS), "Add window to wall");
    EXPECT_EQ(GetCursor(), gEditor.opening);
    Gesture({72, 48}, {}, {72, 48});
    std::vector<FloorPlanOpening*> right = Openings(walls[1]);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0]->kind, OPENING_WINDOW);
    EXPECT_FLOAT_EQ(right[0]->width, 1);
    EXPECT_FLOAT_EQ(right[0]->startOffset, 9);
    EXPECT_FLOAT_EQ(right[0]->height, 4.5f);
    EXPECT_NEAR(right[0]->sillHeight, 20.0f / 3 - 4.5f, 1e-6);
    Tool(4);
    Gesture({-48, -60}, {{-30, -60}}, {-12, -60});
    std::vector<FloorPlanOpening*> top = Openings(walls[0]);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->kind, OPENING_DOOR);
    EXPECT_FLOAT_EQ(top[0]->width, 3);
    EXPECT_FLOAT_EQ(top[0]->startOffset, 2);
    EXPECT_NEAR(top[0]->height, 20.0f / 3, 1e-6);
    EXPECT_EQ(top[0]->sillHeight, 0);
    // Over an opening the tools are not allowed.
    Mouse(WM_MOUSEMOVE, {-30, -60}, 0);
    EXPECT_EQ(GetCursor(), gEditor.notAllowed);
}

TEST_F(EditorTest, SelectionClicksSnapMoveAndSelect)
{
    std::vector<FloorPlanWall*> walls = Walls();
    // An off-grid corner shared by the top and left walls.
    walls[0]->line.x0 = walls[3]->line.x1 = -5.95f;
    FloorPlanLineUpdate(&walls[0]->line);
    FloorPlanLineUpdate(&walls[3]->line);
    Mouse(WM_MOUSEMOVE, {-71, -60}, 0);
    EXPECT_EQ(Text(IDC_STATUS), "Corner");
    EXPECT_EQ(GetCursor(), gEditor.corner);
    std::pair<UINT, WPARAM> posted = Gesture({-71, -60}, {}, {-71, -60});
    EXPECT_EQ(posted.first, static_cast<UINT>(WM_USER + 7));
    EXPECT_FLOAT_EQ(walls[0]->line.x0, -6);
    EXPECT_FLOAT_EQ(walls[3]->line.x1, -6);
    EXPECT_EQ(gEditor.selection.kind, SEL_CORNER);
    EXPECT_FLOAT_EQ(gEditor.selection.cornerX, -6) << "selected where it went";

    // A click on a wall moves it by nothing and selects it.
    const FloorPlanLine before = walls[2]->line;
    posted = Gesture({0, 60}, {}, {0, 60});
    EXPECT_EQ(posted.first, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(walls[2]->line.x0, before.x0);
    EXPECT_EQ(walls[2]->line.y1, before.y1);
    EXPECT_EQ(gEditor.selection.kind, SEL_WALL);
    EXPECT_EQ(gEditor.selection.wall, walls[2]);

    // A shared corner dragged: both walls follow.
    posted = Gesture({72, -60}, {{84, -60}, {96, -60}}, {96, -60});
    EXPECT_EQ(posted.first, static_cast<UINT>(WM_USER + 7));
    EXPECT_FLOAT_EQ(walls[0]->line.x1, 8);
    EXPECT_FLOAT_EQ(walls[1]->line.x0, 8);
    EXPECT_FLOAT_EQ(walls[1]->line.length, sqrtf(4 + 100));
}

TEST_F(EditorTest, AnOpeningDraggedOffItsWallComesBackOntoIt)
{
    std::vector<FloorPlanWall*> walls = Walls();
    FloorPlanOpening* window = Opening(walls[0], OPENING_WINDOW, 4, 8);
    Mouse(WM_MOUSEMOVE, {0, -60}, 0);
    EXPECT_EQ(Text(IDC_STATUS), "Window");
    Mouse(WM_LBUTTONDOWN, {0, -60}, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, {0, -59}, MK_LBUTTON);
    EXPECT_TRUE(gEditor.feedback) << "the green line while on the wall";
    Mouse(WM_MOUSEMOVE, {0, -30}, MK_LBUTTON);
    EXPECT_FALSE(gEditor.feedback) << "no green line off the wall";
    EXPECT_EQ(Text(IDC_STATUS), "Move window");
    EXPECT_EQ(Text(IDC_READ_CHANGE), " 0' 0\", 2' 6\"");
    Mouse(WM_LBUTTONUP, {0, -30}, 0);
    EXPECT_EQ(Pump().first, static_cast<UINT>(WM_USER + 10));
    // Back on the wall at the straight distance of its nearer point from the wall's start.
    EXPECT_FLOAT_EQ(window->line.y0, -5);
    EXPECT_FLOAT_EQ(window->width, 4);
    EXPECT_NEAR(window->startOffset, sqrtf(4 * 4 + 2.5f * 2.5f), 1e-5);
    // Its end dragged a foot further: one foot wider.
    const POINT end = FloorPlanPixel(window->line.x1, window->line.y1);
    Gesture(end, {{end.x + 6, end.y}}, {end.x + 12, end.y});
    EXPECT_NEAR(window->width, 5, 1e-5);
}

TEST_F(EditorTest, DeletingACornerAWindowAndAWall)
{
    std::vector<FloorPlanWall*> walls = Walls();
    FloorPlanOpening* window = Opening(walls[2], OPENING_WINDOW, 8, 10);
    Opening(walls[0], OPENING_DOOR, 2, 4);
    // A window, selected by a click and deleted: the wall stays whole.
    Gesture({-36, 60}, {}, {-36, 60});
    ASSERT_EQ(gEditor.selection.kind, SEL_WINDOW);
    EXPECT_EQ(gEditor.selection.opening, window);
    SendMessageA(editor, WM_KEYDOWN, VK_DELETE, 0);
    Pump();
    EXPECT_TRUE(Openings(walls[2]).empty());
    EXPECT_EQ(Walls().size(), 4u);
    EXPECT_EQ(gEditor.selection.kind, SEL_NONE);
    // The top left corner: both walls that meet there go, with their openings.
    Gesture({-72, -60}, {}, {-72, -60});
    ASSERT_EQ(gEditor.selection.kind, SEL_CORNER);
    SendMessageA(editor, WM_KEYDOWN, VK_BACK, 0);
    Pump();
    EXPECT_EQ(Walls(), (std::vector<FloorPlanWall*>{walls[1], walls[2]}));
    // Other tools do not delete.
    Gesture({72, 0}, {}, {72, 0});
    ASSERT_EQ(gEditor.selection.kind, SEL_WALL);
    Tool(1);
    SendMessageA(editor, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Walls().size(), 2u);
    Tool(0);
    SendMessageA(editor, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Walls(), (std::vector<FloorPlanWall*>{walls[2]}));
}

// The bottom wall runs from (6, 5) to (-6, 5): its cosine -1, its sine a float's -8.7e-8, so
// openings placed along it sit a few 1e-7 off its row.
TEST_F(EditorTest, ASplitKeepsOpeningsOnTheKeptHalfAndMovesThoseBeyond)
{
    for (int32_t below : {0, 1}) {
        SCOPED_TRACE(below ? "one pixel below the row" : "on the row");
        FloorPlanLayOut(gRun.level, planwiz::kShapes[0].variant[0], 12, 10);
        FloorPlanWall* bottom = Walls()[2];
        FloorPlanOpening* straddling = Opening(bottom, OPENING_WINDOW, 4, 8);
        FloorPlanOpening* kept = Opening(bottom, OPENING_WINDOW, 1, 3);
        FloorPlanOpening* beyond = Opening(bottom, OPENING_DOOR, 9, 11);
        gEditor.hit = FloorPlanHit{};
        gEditor.hit.wall = bottom;
        gEditor.hit.line = &bottom->line;
        gEditor.release = POINT{0, 60 + below};
        SendMessageA(editor, WM_USER + 5, 0, 0);
        std::vector<FloorPlanWall*> walls = Walls();
        ASSERT_EQ(walls.size(), 5u);
        EXPECT_EQ(Openings(bottom), (std::vector<FloorPlanOpening*>{straddling, kept}));
        EXPECT_EQ(Openings(walls[4]), (std::vector<FloorPlanOpening*>{beyond}));
        // The moved door keeps its place, placed from the new wall's end.
        EXPECT_EQ(beyond->wall, walls[4]);
        EXPECT_NEAR(beyond->line.x0, -5, 0.01);
        EXPECT_NEAR(beyond->line.x1, -3, 0.01);
        EXPECT_NEAR(beyond->startOffset, 3, 0.01);
        // The new wall takes the level's thickness and material.
        EXPECT_EQ(walls[4]->thickness, gRun.level->wallThickness);
    }
}

} // namespace
