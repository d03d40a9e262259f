// The library's start and the world window: classes, children, layout, painting, the
// splitter, docking, and the two drawing helpers.
#include "worldtest.h"

#include <algorithm>

namespace {

// The classes the library registered with its own instance, each with its window procedure.
TEST(Library, LoadingRegistersTheFiveClasses)
{
    const struct {
        const char* name;
        UINT style;
        bool arrow;
    } classes[] = {
        {"CorvaneWorldClass", CS_HREDRAW | CS_VREDRAW, false}, {"CorvaneNoteBookClass", 0, true},
        {"CorvaneTabBarClass", 0, true},                       {"CorvaneTreeViewClass", CS_DBLCLKS, true},
        {"CorvaneTabPageClass", CS_DBLCLKS, false},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        ASSERT_TRUE(GetClassInfoExA(WorldLibrary(), c.name, &wc));
        EXPECT_EQ(wc.style, c.style);
        EXPECT_EQ(wc.hCursor, c.arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
        EXPECT_EQ(wc.hbrBackground, nullptr);
        EXPECT_EQ(wc.hIcon, nullptr);
        EXPECT_NE(wc.hIconSm, nullptr);
        EXPECT_NE(wc.lpfnWndProc, nullptr);
    }
    // Nothing of the library is there before its world window: no root, no icons, no notebook.
    EXPECT_EQ(Ww().TreeViewRootNodeGet(), nullptr);
    EXPECT_EQ(Ww().TreeViewIconGet(-2, 0), reinterpret_cast<HICON>(KV_BAD_HANDLE));
    WorldTreeNode* file = Node(WNODE_FILE, "Loose");
    EXPECT_EQ(Ww().WSWorldAdd(file), 1);
    EXPECT_EQ(Ww().WSWorldNoteBookRedraw(file), 0);
    EXPECT_EQ(Ww().WSWorldNoteBookRedraw(nullptr), 1);
    EXPECT_EQ(Ww().WSWorldDel(nullptr), 1);
    TreeNodeDel(file);
}

std::vector<std::string> Texts(const std::vector<Box>& boxes)
{
    std::vector<std::string> out;
    for (const Box& b : boxes)
        out.push_back(b.text);
    return out;
}

TEST(Library, WithoutItsStringsTheLibraryRefusesToLoad)
{
    HMODULE bare = nullptr;
    std::vector<Box> boxes = WithBoxes([&] { bare = LoadLibraryA("worldwin_bare.dll"); });
    EXPECT_EQ(bare, nullptr);
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Could not load world window resources!"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    if (bare)
        FreeLibrary(bare);

    // With the missing-string message but no class names: told once, and the load goes on (the
    // nameless classes fail without a message, their messages being missing too).
    HMODULE only92 = nullptr;
    boxes = WithBoxes([&] { only92 = LoadLibraryA("worldwin_92.dll"); });
    EXPECT_NE(only92, nullptr);
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Could not load string from resource file."});
    if (only92)
        FreeLibrary(only92);
}

class WorldWindow : public WorldTest {};

TEST_F(WorldWindow, AChildThatCannotBeMadeIsReportedAndTheWindowGoesOn)
{
    // Strings only: the tree view cannot load its icons.
    HMODULE strings = LoadLibraryA("worldwin_strings.dll");
    ASSERT_NE(strings, nullptr);
    HWND made = nullptr;
    std::vector<Box> boxes = WithBoxes([&] {
        made = CreateWindowExA(0, "CorvaneWorldClass", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 228, 500, frame, nullptr,
                               strings, nullptr);
    });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Could not create Tree View window."});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, frame);      // owned by the world window: by its top-level frame
    EXPECT_NE(GetDlgItem(made, 130), nullptr);
    EXPECT_NE(GetDlgItem(made, 110), nullptr);
    EXPECT_NE(GetDlgItem(made, 120), nullptr);
    EXPECT_EQ(GetDlgItem(made, 100), nullptr);
    // Its icons never loaded: the icon of any kind is missing.
    auto iconGet = reinterpret_cast<decltype(&TreeViewIconGet)>(
        reinterpret_cast<void*>(GetProcAddress(strings, "TreeViewIconGet")));
    ASSERT_NE(iconGet, nullptr);
    EXPECT_EQ(iconGet(PART_LIGHT, 1), reinterpret_cast<HICON>(KV_BAD_HANDLE));
    DestroyWindow(made);
    FreeLibrary(strings);
}

std::vector<std::string> gCreated;
std::vector<LONG> gStyles;
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        char cls[64] = "";
        GetClassNameA(reinterpret_cast<HWND>(wParam), cls, sizeof cls);
        gCreated.push_back(cls);
        gStyles.push_back(reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs->style);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(WorldWindow, ChildrenInOrderWithTheirIdsAndStyles)
{
    gCreated.clear();
    gStyles.clear();
    HHOOK hook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    WorldCreate();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(gCreated, (std::vector<std::string>{"CorvaneWorldClass", "CorvaneNoteBookClass", "CorvaneTabBarClass",
                                                   "CorvaneTabPageClass", "CorvaneTreeViewClass"}));
    ASSERT_EQ(gStyles.size(), 5u);
    const struct {
        int id;
        const char* cls;
    } children[] = {{130, "CorvaneNoteBookClass"}, {110, "CorvaneTabBarClass"}, {120, "CorvaneTabPageClass"},
                    {100, "CorvaneTreeViewClass"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(children[i].id);
        HWND child = Child(children[i].id);
        ASSERT_NE(child, nullptr);
        char cls[64] = "";
        GetClassNameA(child, cls, sizeof cls);
        EXPECT_STREQ(cls, children[i].cls);
        const LONG made = gStyles[i + 1];
        EXPECT_EQ(made & (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
        EXPECT_EQ((made & WS_VSCROLL) != 0, children[i].id == 100);
    }
}

TEST_F(WorldWindow, NoteBookHeightIsHalfTheCreationHeightButAtLeast248)
{
    const struct {
        int height, noteBook;
    } cases[] = {{400, 248}, {600, 300}, {601, 300}, {200, 248}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        WorldCreate(c.height);
        // The splitter's top lies the notebook's height above the bottom (never above the
        // inner top, 2): the tree view ends there.
        RECT tree = ChildRect(100);
        EXPECT_EQ(tree.bottom, std::max(c.height - c.noteBook, 2));
        DestroyWindow(world);
    }
}

TEST_F(WorldWindow, LayoutOfTheChildren)
{
    WorldCreate(560, 228);     // notebook 280
    const struct {
        int id;
        RECT r;
    } expected[] = {
        {100, {8, 2, 223, 280}},      // tree: inner top to the splitter
        {130, {8, 287, 223, 309}},    // caption: 22 below the 7-pixel splitter
        {110, {207, 309, 223, 558}},  // tab bar: 16 wide at the inner right
        {120, {15, 309, 207, 558}},   // tab page: from the ring's width to the tab bar
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        RECT r = ChildRect(e.id);
        EXPECT_EQ(r.left, e.r.left);
        EXPECT_EQ(r.top, e.r.top);
        EXPECT_EQ(r.right, e.r.right);
        EXPECT_EQ(r.bottom, e.r.bottom);
    }
    // The painted frame: the splitter raised, the binding strip in the window colour, the panel
    // frame sunken, the rest in the button face.
    Pixels p(world);
    EXPECT_EQ(p.At(2, 100), Sys(COLOR_BTNFACE));
    EXPECT_EQ(p.At(6, 100), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(p.At(7, 100), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(p.At(100, 281), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(p.At(100, 283), Sys(COLOR_BTNFACE));
    EXPECT_EQ(p.At(100, 285), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(p.At(100, 286), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(p.At(12, 550), Sys(COLOR_WINDOW));
}

TEST_F(WorldWindow, BindingRingsOnlyWhenThePageStartsARingWidthFromTheLeft)
{
    // One ring (15 x 16) every 16 pixels from the caption's bottom: its wire is black at (1, 4)
    // and white at (4, 4) of each ring.
    WorldCreate(560, 228);
    Pixels wide(world);
    for (int ring = 0; ring < 3; ++ring) {
        SCOPED_TRACE(ring);
        int top = 309 + 16 * ring;
        EXPECT_EQ(wide.At(1, top + 4), RGB(0, 0, 0));
        EXPECT_EQ(wide.At(4, top + 4), RGB(255, 255, 255));
        EXPECT_EQ(wide.At(1, top + 1), Sys(COLOR_BTNFACE));     // outside the wire
    }
    // The last ring starts above the page's bottom less one ring: 309 + 14 x 16 = 533.
    EXPECT_EQ(wide.At(1, 533 + 4), RGB(0, 0, 0));
    EXPECT_EQ(wide.At(1, 549 + 4), Sys(COLOR_BTNFACE));
    DestroyWindow(world);

    // 30 wide: the tab bar starts at 9, so the page starts 9 from the left.
    WorldCreate(560, 30);
    EXPECT_EQ(ChildRect(120).left, 9);
    Pixels narrow(world);
    for (int ring = 0; ring < 3; ++ring) {
        int top = 309 + 16 * ring;
        EXPECT_EQ(narrow.At(1, top + 4), Sys(COLOR_BTNFACE));
        EXPECT_EQ(narrow.At(4, top + 4), Sys(COLOR_BTNFACE));
    }
}

// ---- Splitter and docking -----------------------------------------------------------------

class Splitter : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldCreate(560, 228);
    }
    // Presses the splitter, drags it to y and lets go; the world window lays itself out again.
    void Drag(int y)
    {
        int middle = ChildRect(100).bottom + 3;
        Mouse(world, WM_LBUTTONDOWN, 100, middle, MK_LBUTTON);
        // The drag bar on the screen: the splitter's width, 5 high around the pointer.
        POINT at = {8, middle - 2};
        ClientToScreen(world, &at);
        EXPECT_EQ(screen::Drawn().left, at.x);
        EXPECT_EQ(screen::Drawn().top, at.y);
        EXPECT_EQ(screen::Drawn().right, at.x + 215);
        EXPECT_EQ(screen::Drawn().bottom, at.y + 5);
        Mouse(world, WM_MOUSEMOVE, 100, y, MK_LBUTTON);
        Mouse(world, WM_LBUTTONUP, 100, y);
        EXPECT_TRUE(screen::Nothing());     // the bar is gone from the screen
        EXPECT_NE(GetCapture(), world);
        Paint();
    }
};

TEST_F(Splitter, ToTheTopLeavesNoTreeAndToTheBottomANoteBookOfNine)
{
    Drag(-50);
    RECT tree = ChildRect(100);
    EXPECT_EQ(tree.top, 2);
    EXPECT_EQ(tree.bottom, 2);
    EXPECT_EQ(ChildRect(130).top, 9);

    Drag(2000);
    EXPECT_EQ(ChildRect(100).bottom, 560 - 9);
    EXPECT_EQ(ChildRect(130).top, 558);     // the caption is squeezed to the inner bottom
}

TEST_F(Splitter, ABodyDragDocksByTheOutlinesCentre)
{
    // The frame's client is 800 wide; the world window's outline (228 wide) follows the pointer,
    // pressed 2 from its left edge: its centre passes 400 when the pointer passes 288.
    const struct {
        int to;
        LPARAM side;
    } cases[] = {{400, 2}, {200, 1}, {2, 1}, {287, 1}, {288, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        docks.clear();
        Mouse(world, WM_LBUTTONDOWN, 2, 100, MK_LBUTTON);
        // The outline of the client area, inverted on the white screen.
        RECT drawn = screen::Drawn();
        EXPECT_EQ(drawn.right - drawn.left, 228);
        Mouse(world, WM_MOUSEMOVE, c.to, 120, MK_LBUTTON);
        drawn = screen::Drawn();
        POINT left = {c.to - 2, 0};
        ClientToScreen(world, &left);
        EXPECT_EQ(drawn.left, left.x);
        Mouse(world, WM_LBUTTONUP, c.to, 120);
        EXPECT_TRUE(screen::Nothing());
        EXPECT_EQ(docks, std::vector<LPARAM>{c.side});
    }
}

// ---- Drawing helpers ----------------------------------------------------------------------

TEST(Helpers, Draw3DFrameRaisedAndSunken)
{
    const struct {
        int sunken;
        COLORREF topLeft, bottomRight, innerTopLeft, innerBottomRight;
    } cases[] = {
        {1, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNFACE)},
        {0, Sys(COLOR_BTNFACE), Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW)},
    };
    const COLORREF kBack = RGB(1, 2, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sunken);
        int result = -1;
        Pixels p = Pixels::Drawn(20, 20, kBack, [&](HDC dc) { result = Ww().Draw3DFrame(dc, 2, 3, 12, 13, c.sunken); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(p.At(2, 8), c.topLeft);
        EXPECT_EQ(p.At(7, 3), c.topLeft);
        EXPECT_EQ(p.At(11, 8), c.bottomRight);
        EXPECT_EQ(p.At(7, 12), c.bottomRight);
        EXPECT_EQ(p.At(3, 8), c.innerTopLeft);
        EXPECT_EQ(p.At(7, 4), c.innerTopLeft);
        EXPECT_EQ(p.At(10, 8), c.innerBottomRight);
        EXPECT_EQ(p.At(7, 11), c.innerBottomRight);
        EXPECT_EQ(p.At(7, 8), kBack);
        EXPECT_EQ(p.At(12, 8), kBack);
    }
    // Less than 4 pixels either way: nothing drawn.
    for (RECT r : {RECT{0, 0, 3, 10}, RECT{0, 0, 10, 3}}) {
        int result = -1;
        Pixels p = Pixels::Drawn(10, 10, kBack, [&](HDC dc) { result = Ww().Draw3DFrame(dc, r.left, r.top, r.right, r.bottom, 1); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(p.Count({0, 0, 10, 10}, kBack), 100);
    }
}

TEST(Helpers, WorldFontCreateGivesAnArialOfThePointSizeTurnedByTheAngle)
{
    HDC dc = GetDC(nullptr);
    HFONT font = Ww().WorldFontCreate(dc, "Arial", 8, 270);
    ASSERT_NE(font, nullptr);
    LOGFONTA lf = {};
    ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
    EXPECT_EQ(lf.lfHeight, -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72));
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfEscapement, 2700);
    EXPECT_EQ(lf.lfOrientation, 2700);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}

} // namespace
