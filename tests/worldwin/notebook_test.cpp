// The notebook: its caption, and the tab bar with one slanted tab per child of the node shown.
#include "worldtest.h"

#include <algorithm>
#include <numeric>

namespace {

class NoteBook : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldCreate(560, 228);
        caption = Child(130);
        bar = Child(110);
        page = Child(120);
        RECT c;
        GetClientRect(bar, &c);
        // Arrows 15 high at both ends of the bar; the tabs between them.
        area = {0, 15, c.right, c.bottom - 15};
    }

    // The extent of a tab along the bar: the name's width in the bar's font, + 8.
    int Extent(const char* name)
    {
        HDC dc = GetDC(bar);
        HFONT font = Ww().WorldFontCreate(dc, "Arial", 8, 270);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size;
        GetTextExtentPoint32A(dc, name, static_cast<int>(strlen(name)), &size);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(bar, dc);
        return size.cx + 8;
    }

    // The chosen tab is filled with the window colour (the others with the button face) and
    // outlined in dark shadow. Along x = 13, clear of the names, it is the first stretch of the
    // window colour that an outline closes below, longer than the slivers of background that
    // the tabs' slanted ends leave: its first and last row, or {-1, -1}.
    std::pair<int, int> SelectedRun()
    {
        Paint();
        Pixels p(bar);
        const COLORREF dark = Sys(COLOR_3DDKSHADOW);
        int y = area.top;
        while (y < area.bottom) {
            int first = y;
            bool window = true;
            while (y < area.bottom && p.At(13, y) != dark) {
                window = window && p.At(13, y) == Sys(COLOR_WINDOW);
                ++y;
            }
            if (window && y < area.bottom && y - first >= 12)
                return {first, y - 1};
            while (y < area.bottom && p.At(13, y) == dark)
                ++y;
        }
        return {-1, -1};
    }
    // Whether any tab is outlined in the tab area.
    bool NoTabs()
    {
        Paint();
        Pixels p(bar);
        return p.Count({13, area.top, 14, area.bottom}, Sys(COLOR_3DDKSHADOW)) == 0;
    }

    // Clicks the middle of tab number index, the tabs starting at offset.
    void TabClick(const std::vector<std::string>& names, size_t index, int offset = 0)
    {
        int y = area.top + offset;
        for (size_t i = 0; i < index; ++i)
            y += Extent(names[i].c_str()) + 8;
        Mouse(bar, WM_LBUTTONDOWN, 8, y + (Extent(names[index].c_str()) + 16) / 2);
        Mouse(bar, WM_LBUTTONUP, 8, y + (Extent(names[index].c_str()) + 16) / 2);
    }

    WorldTreeNode* Scene(const char* name, const std::vector<std::string>& categories)
    {
        WorldTreeNode* scene = Node(PART_SCENE, name, WNODE_LISTED);
        for (const std::string& c : categories)
            Add(scene, Node(WNODE_CATEGORY, c.c_str()));
        owned.push_back(scene);
        return scene;
    }
    WorldTreeNode* ChildAt(WorldTreeNode* n, int i)
    {
        WorldTreeNode* c = TreeChildFirstGet(n);
        while (i-- > 0)
            c = TreeSiblingNextGet(c);
        return c;
    }
    // The colour of an arrow's glyph: the middle of its triangle.
    COLORREF UpGlyph() { return Pixels(bar).At(8, 7); }
    COLORREF DownGlyph()
    {
        Pixels p(bar);
        return p.At(8, p.Height() - 8);
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        for (WorldTreeNode* n : owned)
            TreeNodeDel(n);
    }

    HWND caption = nullptr, bar = nullptr, page = nullptr;
    RECT area = {};
    std::vector<WorldTreeNode*> owned;
};

TEST_F(NoteBook, BeforeAnyNodeOneTabOfTheMakerAndAnEmptyCaption)
{
    Pixels text(caption);
    RECT inside = {4, 4, text.Width() - 4, text.Height() - 4};
    EXPECT_EQ(text.Count(inside, Sys(COLOR_WINDOW)), (inside.right - inside.left) * (inside.bottom - inside.top));
    // The tab's slanted ends cross x = 13 about 8 below its top and 8 above its bottom.
    auto run = SelectedRun();
    EXPECT_NEAR(run.first, area.top + 8, 2);
    EXPECT_NEAR(run.second - run.first, Extent("Vexmar Software"), 2);
}

TEST_F(NoteBook, AScenesCategoriesBecomeTabsAndTheChosenOneIsRemembered)
{
    Spy tabs(bar), items(page);
    const std::vector<std::string> names = {"Materials", "Lights", "3D Items"};
    WorldTreeNode* scene = Scene("Room", names);
    WorldTreeNode* other = Scene("Hall", {"Materials"});
    EXPECT_EQ(Ww().WSWorldNoteBookRedraw(scene), 0);
    EXPECT_EQ(tabs.Of(WWM_TABBARSETNODE), std::vector<LPARAM>{reinterpret_cast<LPARAM>(scene)});
    EXPECT_EQ(items.Of(WWM_TABPAGESETNODE), std::vector<LPARAM>{reinterpret_cast<LPARAM>(ChildAt(scene, 0))});
    EXPECT_TRUE(ChildAt(scene, 0)->flags & WNODE_SELECTED);
    Pixels text(caption);
    EXPECT_LT(text.Count({4, 4, text.Width() - 4, text.Height() - 4}, Sys(COLOR_WINDOW)),
              (text.Width() - 8) * (text.Height() - 8));
    auto run = SelectedRun();
    EXPECT_NEAR(run.second - run.first, Extent("Materials"), 2);

    // Each tab where its extents put it; a click on the chosen tab changes nothing.
    for (size_t i : {1, 2, 2, 0, 1}) {
        SCOPED_TRACE(i);
        items.Clear();
        bool already = ChildAt(scene, static_cast<int>(i))->flags & WNODE_SELECTED;
        TabClick(names, i);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((ChildAt(scene, k)->flags & WNODE_SELECTED) != 0, k == static_cast<int>(i));
        EXPECT_EQ(items.Of(WWM_TABPAGESETNODE).size(), already ? 0u : 1u);
    }
    // "Lights" is chosen again when the scene comes back.
    Ww().WSWorldNoteBookRedraw(other);
    items.Clear();
    Ww().WSWorldNoteBookRedraw(scene);
    EXPECT_EQ(items.Of(WWM_TABPAGESETNODE), std::vector<LPARAM>{reinterpret_cast<LPARAM>(ChildAt(scene, 1))});

    // None clears the caption, the tabs and the page.
    tabs.Clear();
    items.Clear();
    SendMessageA(caption, WWM_NOTEBOOKSHOWNODE, 0, 0);
    EXPECT_EQ(tabs.Of(WWM_TABBARSETNODE), std::vector<LPARAM>{0});
    EXPECT_EQ(items.Of(WWM_TABPAGESETNODE), std::vector<LPARAM>{0});
    EXPECT_TRUE(NoTabs());
    Pixels empty(caption);
    EXPECT_EQ(empty.Count({4, 4, empty.Width() - 4, empty.Height() - 4}, Sys(COLOR_WINDOW)),
              (empty.Width() - 8) * (empty.Height() - 8));
}

// A name that fills its whole field without terminator is taken as its 255 characters: the
// copies into the tab, the caption and the page's item stay in their 256 bytes (a write past a
// buffer on the stack would stop the program).
TEST_F(NoteBook, ANameWithoutTerminatorIsCutToItsField)
{
    WorldTreeNode* scene = Scene("Room", {"x"});
    WorldTreeNode* full = TreeChildFirstGet(scene);
    memset(full->name + 1, 'x', sizeof full->name - 1);
    memset(scene->name + 1, 'y', sizeof scene->name - 1);
    Add(full, Node(PART_3D, "Item"));
    memset(TreeChildFirstGet(full)->name + 1, 'z', sizeof full->name - 1);
    Ww().WSWorldNoteBookRedraw(scene);
    Paint();
    // One chosen tab longer than the bar: the window colour down to the bar's end.
    Pixels p(bar);
    EXPECT_EQ(p.Count({13, area.top + 10, 14, area.bottom}, Sys(COLOR_WINDOW)), area.bottom - area.top - 10);
}

class LongTabs : public NoteBook {
protected:
    void SetUp() override
    {
        NoteBook::SetUp();
        for (int i = 1; i <= 3; ++i)
            names.push_back("Category number " + std::to_string(i));
        total = 8;
        for (const std::string& n : names)
            total += Extent(n.c_str()) + 8;
        // The tab area 45 pixels shorter than the tabs: the notebook is the area + 61 high (the
        // splitter and the caption 29, the arrows 30, the frame 2).
        int noteBook = total - 45 + 61;
        int middle = ChildRect(100).bottom + 3;
        Mouse(world, WM_LBUTTONDOWN, 100, middle, MK_LBUTTON);
        Mouse(world, WM_LBUTTONUP, 100, 560 - noteBook + 2);
        Paint();
        RECT c;
        GetClientRect(bar, &c);
        area = {0, 15, c.right, c.bottom - 15};
        ASSERT_EQ(total - (area.bottom - area.top), 45);
        scene = Scene("Room", names);
        Ww().WSWorldNoteBookRedraw(scene);
        Paint();
    }
    std::vector<std::string> names;
    int total = 0;
    WorldTreeNode* scene = nullptr;
};

TEST_F(LongTabs, HoldingAnArrowStepsTenAtOnceAfterHalfASecondAndThenEveryTenth)
{
    EXPECT_EQ(UpGlyph(), Sys(COLOR_GRAYTEXT));
    EXPECT_EQ(DownGlyph(), Sys(COLOR_BTNTEXT));
    int end = SelectedRun().second;     // the first tab is chosen
    Pixels p(bar);
    // The pointer really over the arrow: the moves that the system makes up agree with it.
    PointerAt(bar, 8, p.Height() - 5);
    seams::Clear();
    Mouse(bar, WM_LBUTTONDOWN, 8, p.Height() - 5);
    EXPECT_EQ(SelectedRun().second, end - 10);
    EXPECT_EQ(UpGlyph(), Sys(COLOR_BTNTEXT));

    // 45 pixels in steps of 10: four more steps, the last one of 5; the timer first set at
    // 500 ms, then again at 100 ms by its first tick.
    int at = end - 10;
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(PumpUntil([&] { return SelectedRun().second != at; }, 3000)) << step;
        at = SelectedRun().second;
    }
    EXPECT_EQ(at, end - 45);
    std::vector<Call> timers = seams::CallsOf("SetTimer");
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0].args, (std::vector<intptr_t>{301, 500}));
    EXPECT_EQ(timers[1].args, (std::vector<intptr_t>{301, 100}));
    EXPECT_EQ(DownGlyph(), Sys(COLOR_GRAYTEXT));
    Mouse(bar, WM_LBUTTONUP, 8, p.Height() - 5);
    EXPECT_NE(GetCapture(), bar);
    EXPECT_EQ(seams::Names(), (std::vector<std::string>{"SetTimer", "SetTimer", "KillTimer"}));

    // The up arrow, held and left: ten at once, and nothing more once the pointer is off it.
    PointerAt(bar, 8, 5);
    Mouse(bar, WM_LBUTTONDOWN, 8, 5);
    EXPECT_EQ(SelectedRun().second, end - 35);
    seams::Clear();
    PointerAt(bar, 8, 100);
    Mouse(bar, WM_MOUSEMOVE, 8, 100, MK_LBUTTON);
    EXPECT_EQ(seams::Names(), std::vector<std::string>{"KillTimer"});
    EXPECT_FALSE(PumpUntil([&] { return SelectedRun().second != end - 35; }, 600));
    // Back on it: pressed again, repeating at once every 100 ms.
    PointerAt(bar, 8, 5);
    Mouse(bar, WM_MOUSEMOVE, 8, 5, MK_LBUTTON);
    ASSERT_EQ(seams::Count("SetTimer"), 1);
    EXPECT_EQ(seams::CallsOf("SetTimer")[0].args, (std::vector<intptr_t>{300, 100}));
    Mouse(bar, WM_LBUTTONUP, 8, 5);
}

TEST_F(LongTabs, AHalfHiddenTabClickedScrollsFullyIntoView)
{
    // The last tab starts inside the area and ends 45 below it.
    int lastTop = area.top + total - 8 - (Extent(names[2].c_str()) + 8);
    ASSERT_LT(lastTop + 10, area.bottom);
    Mouse(bar, WM_LBUTTONDOWN, 8, area.bottom - 3);
    Mouse(bar, WM_LBUTTONUP, 8, area.bottom - 3);
    EXPECT_TRUE(ChildAt(scene, 2)->flags & WNODE_SELECTED);
    auto run = SelectedRun();
    EXPECT_NEAR(run.second - run.first, Extent(names[2].c_str()), 2);
    EXPECT_NEAR(run.second, area.bottom - 8, 2);
    EXPECT_EQ(DownGlyph(), Sys(COLOR_GRAYTEXT));
    // And the first one back from above.
    TabClick(names, 0, -45);
    EXPECT_TRUE(ChildAt(scene, 0)->flags & WNODE_SELECTED);
    EXPECT_NEAR(SelectedRun().first, area.top + 8, 2);
    EXPECT_EQ(UpGlyph(), Sys(COLOR_GRAYTEXT));
}

} // namespace
