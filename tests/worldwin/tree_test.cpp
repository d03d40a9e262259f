// The tree view and the exports that change the tree.
#include "worldtest.h"

#include <algorithm>

namespace {

class Tree : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldCreate(560, 228);
        tree = Child(100);
        root = Ww().TreeViewRootNodeGet();
        ASSERT_NE(root, nullptr);
        HDC dc = GetDC(tree);
        HFONT font = Ww().WorldFontCreate(dc, "Arial", 8, 0);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        rh = std::max<int>(tm.tmHeight + tm.tmExternalLeading + 2, 16);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(tree, dc);
    }

    WorldTreeNode* File(const char* name, uint32_t owner = 1)
    {
        WorldTreeNode* f = Node(WNODE_FILE, name, WNODE_LISTED, nullptr, owner);
        EXPECT_EQ(Ww().WSWorldAdd(f), 0);
        Paint();
        return f;
    }
    // A click on the row's name (rows counted on the screen from 0) or on its expand box.
    void Click(UINT message, int row, int depth = 0) { Mouse(tree, message, depth * 21 + 25, row * rh + rh / 2); }
    void BoxClick(int row, int depth) { Mouse(tree, WM_LBUTTONDOWN, depth * 21 - 12, row * rh + rh / 2); }
    int FirstRow()
    {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_POS;
        GetScrollInfo(tree, SB_VERT, &si);
        return si.nPos;
    }
    // A 16 x 16 cell of the glyph strip as the tree draws it on its background.
    static Pixels Glyph(int column, int row)
    {
        HBITMAP glyphs = LoadBitmapA(WorldLibrary(), MAKEINTRESOURCEA(IDB_GLYPHS));
        HBITMAP mask = LoadBitmapA(WorldLibrary(), MAKEINTRESOURCEA(IDB_GLYPHS_MASK));
        Pixels p = Pixels::Drawn(16, 16, Sys(COLOR_WINDOW), [&](HDC dc) {
            HDC g = CreateCompatibleDC(dc), m = CreateCompatibleDC(dc);
            HGDIOBJ og = SelectObject(g, glyphs), om = SelectObject(m, mask);
            BitBlt(dc, 0, 0, 16, 16, g, column * 16, row * 16, SRCINVERT);
            BitBlt(dc, 0, 0, 16, 16, m, column * 16, row * 16, SRCAND);
            BitBlt(dc, 0, 0, 16, 16, g, column * 16, row * 16, SRCINVERT);
            SelectObject(g, og);
            SelectObject(m, om);
            DeleteDC(g);
            DeleteDC(m);
        });
        DeleteObject(glyphs);
        DeleteObject(mask);
        return p;
    }
    static bool Has(const Pixels& in, const Pixels& picture, POINT at)
    {
        for (POINT p : in.Find(picture))
            if (p.x == at.x && p.y == at.y)
                return true;
        return false;
    }
    // The expand box of the row whose node starts at left: the 9 x 9 box of the glyph cell.
    static bool BoxAt(const Pixels& in, int left, int top, bool expanded)
    {
        Pixels cell = Glyph(expanded ? 0 : 1, 1);
        for (int y = 3; y < 12; ++y)
            for (int x = 3; x < 12; ++x)
                if (in.At(left - 20 + x, top + 1 + y) != cell.At(x, y))
                    return false;
        return true;
    }

    HWND tree = nullptr;
    WorldTreeNode* root = nullptr;
    int rh = 16;
};

TEST_F(Tree, AFreshTreeShowsTheRootAloneWithoutExpandBox)
{
    EXPECT_EQ(root->kind, WNODE_ROOT);
    EXPECT_STREQ(root->name, "1Catalogs...");
    EXPECT_EQ(root->flags, static_cast<uint32_t>(WNODE_LISTED | WNODE_DRAWN));
    EXPECT_EQ(root->keep, 0u);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), nullptr);
    Pixels p(tree);
    EXPECT_TRUE(Has(p, Glyph(0, 3), {0, 0}));
    // Text on the first row only; nothing below it.
    EXPECT_LT(p.Count({19, 0, p.Width(), rh}, Sys(COLOR_WINDOW)), (p.Width() - 19) * rh);
    EXPECT_EQ(p.Count({0, rh, p.Width(), p.Height()}, Sys(COLOR_WINDOW)), p.Width() * (p.Height() - rh));
}

TEST_F(Tree, FilesHangFromTheRootByLAndTConnectors)
{
    const COLORREF line = Sys(COLOR_BTNSHADOW), back = Sys(COLOR_WINDOW);
    WorldTreeNode* first = File("First");
    EXPECT_TRUE(root->flags & WNODE_EXPANDED);
    Pixels one(tree);
    EXPECT_TRUE(Has(one, Glyph(0, 4), {21, rh}));     // the catalog file's glyph
    // "L": down from the row's top to its middle, then across to the glyph.
    EXPECT_EQ(one.At(8, rh), line);
    EXPECT_EQ(one.At(8, rh + rh / 2), line);
    EXPECT_EQ(one.At(15, rh + rh / 2), line);
    EXPECT_EQ(one.At(8, 2 * rh - 1), back);
    EXPECT_EQ(first->depth, 1);

    File("Second");
    Pixels two(tree);
    EXPECT_EQ(two.At(8, 2 * rh - 1), line);             // "T": on to the row's bottom
    EXPECT_EQ(two.At(8, 3 * rh - 1), back);             // the last one is an "L"
    EXPECT_EQ(two.At(8, 2 * rh + rh / 2), line);
}

TEST_F(Tree, TheRootNeverCollapsesOnADoubleClickButItsBoxCollapsesIt)
{
    WorldTreeNode* file = File("File");
    WorldTreeNode* scene = Add(file, Node(PART_SCENE, "Scene", WNODE_LISTED));
    Paint();
    // The file shows an expand box (collapsed) because it has a listed child.
    Pixels closed(tree);
    EXPECT_TRUE(BoxAt(closed, 21, rh, false));

    Click(WM_LBUTTONDOWN, 0);
    Click(WM_LBUTTONDBLCLK, 0);
    EXPECT_TRUE(root->flags & WNODE_EXPANDED);
    Click(WM_LBUTTONDOWN, 0);
    Click(WM_LBUTTONDBLCLK, 0);
    EXPECT_TRUE(root->flags & WNODE_EXPANDED);

    // A double click opens and then closes another node; its box does the same.
    Click(WM_LBUTTONDOWN, 1, 1);
    Click(WM_LBUTTONDBLCLK, 1, 1);
    EXPECT_TRUE(file->flags & WNODE_EXPANDED);
    Paint();
    EXPECT_TRUE(scene->flags & WNODE_DRAWN);
    EXPECT_TRUE(BoxAt(Pixels(tree), 21, rh, true));
    Click(WM_LBUTTONDOWN, 1, 1);
    Click(WM_LBUTTONDBLCLK, 1, 1);
    EXPECT_FALSE(file->flags & WNODE_EXPANDED);
    BoxClick(1, 1);
    EXPECT_TRUE(file->flags & WNODE_EXPANDED);

    // The root's box lies left of the client area, where the glyph column starts.
    BoxClick(0, 0);
    EXPECT_FALSE(root->flags & WNODE_EXPANDED);
    Paint();
    Pixels p(tree);
    EXPECT_EQ(p.Count({0, rh, p.Width(), p.Height()}, Sys(COLOR_WINDOW)), p.Width() * (p.Height() - rh));
}

TEST_F(Tree, MoreThan513RowsLeaveTheTreeEmpty)
{
    // Rows side by side (files under the root) and one under another (a branch as deep as the
    // rows allow): 513 rows show, 514 leave the tree empty.
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep);
        if (deep) {
            DestroyWindow(world);
            WorldCreate(560, 228);
            tree = Child(100);
            root = Ww().TreeViewRootNodeGet();
        }
        WorldTreeNode* last = nullptr;
        auto more = [&](const char* name) {
            int kind = deep && last ? static_cast<int>(PART_CONTAINER) : static_cast<int>(WNODE_FILE);
            WorldTreeNode* n = Node(kind, name, WNODE_LISTED | WNODE_EXPANDED);
            if (deep && last) {
                Add(last, n);
            } else {
                Ww().WSWorldAdd(n);
            }
            last = n;
        };
        for (int i = 0; i < 512; ++i)
            more("Row");
        Ww().WSWorldDel(Add(root, Node(WNODE_FILE, "Gone", WNODE_LISTED)));     // the count is taken again
        Paint();
        Pixels full(tree);
        EXPECT_TRUE(Has(full, Glyph(0, 3), {0, 0}));
        EXPECT_EQ(FirstRow(), 0);

        more("One too many");
        Ww().WSWorldDel(Add(root, Node(WNODE_FILE, "Gone", WNODE_LISTED)));
        Paint();
        Pixels empty(tree);
        EXPECT_EQ(empty.Count({0, 0, empty.Width(), empty.Height()}, Sys(COLOR_WINDOW)), empty.Width() * empty.Height());
        Click(WM_LBUTTONDOWN, 0);
        EXPECT_EQ(Ww().TreeViewHighlightGet(), nullptr);     // no row to hit
    }
}

TEST_F(Tree, ScrolledToTheEndAndMadeTallerTheFirstRowMovesUp)
{
    for (int i = 0; i < 39; ++i)
        File("File");
    RECT client;
    GetClientRect(tree, &client);
    int perPage = client.bottom / rh;
    ASSERT_LT(perPage, 40);
    for (int i = 0; i < 10; ++i)
        SendMessageA(tree, WM_VSCROLL, SB_PAGEDOWN, 0);
    Paint();
    EXPECT_EQ(FirstRow(), 40 - perPage);

    // The splitter half-way down: more rows fit, and none stays empty below the last.
    MoveWindow(world, 0, 0, 228, 560 + 10 * rh, TRUE);
    Paint();
    GetClientRect(tree, &client);
    int taller = client.bottom / rh;
    ASSERT_GT(taller, perPage);
    EXPECT_EQ(FirstRow(), std::max(40 - taller, 0));
}

TEST_F(Tree, AfterScrollingAClickHitsTheRowUnderThePointer)
{
    std::vector<WorldTreeNode*> files;
    for (int i = 0; i < 39; ++i)
        files.push_back(File("File"));
    const struct {
        int code, firstRow;
    } steps[] = {{SB_LINEDOWN, 1}, {SB_LINEDOWN, 2}, {SB_LINEUP, 1}, {SB_PAGEDOWN, -1}, {SB_LINEUP, -2}};
    RECT client;
    GetClientRect(tree, &client);
    int perPage = client.bottom / rh;
    int expected = 0;
    for (const auto& s : steps) {
        SendMessageA(tree, WM_VSCROLL, static_cast<WPARAM>(s.code), 0);
        expected = s.firstRow >= 0 ? s.firstRow : s.firstRow == -1 ? expected + perPage - 1 : expected - 1;
        Paint();
        ASSERT_EQ(FirstRow(), expected);
        Click(WM_LBUTTONDOWN, 2, 1);
        // Row 2 of the window is row first + 2 of the tree: file number first + 1.
        EXPECT_EQ(Ww().TreeViewHighlightGet(), files[static_cast<size_t>(expected + 1)]);
    }
    SendMessageA(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 20), 0);
    Paint();
    EXPECT_EQ(FirstRow(), 20);
    Click(WM_LBUTTONDOWN, 0, 1);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), files[19]);
}

TEST_F(Tree, ASceneRowFillsTheNoteBookAndAFileRowEmptiesIt)
{
    Spy book(Child(130));
    Catalog catalog;
    WorldTreeNode* file = File("File", 4);
    file->flags |= WNODE_EXPANDED;
    WorldTreeNode* scene = Add(file, Node(PART_SCENE, "Scene", WNODE_LISTED, catalog.Part(PART_SCENE), 4));
    Add(scene, Node(WNODE_CATEGORY, "Lights"));
    Ww().WSWorldDel(Add(file, Node(PART_DOCUMENT, "Gone", WNODE_LISTED)));   // taken out again
    Paint();
    EXPECT_TRUE(Has(Pixels(tree), Glyph(1, 3), {42, 2 * rh}));

    Click(WM_LBUTTONDOWN, 2, 2);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), scene);
    EXPECT_TRUE(scene->flags & WNODE_HIGHLIGHTED);
    EXPECT_EQ(book.Of(WWM_NOTEBOOKSHOWNODE), std::vector<LPARAM>{reinterpret_cast<LPARAM>(scene)});

    book.Clear();
    Click(WM_LBUTTONDOWN, 1, 1);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), file);
    EXPECT_FALSE(scene->flags & WNODE_HIGHLIGHTED);
    EXPECT_TRUE(file->flags & WNODE_HIGHLIGHTED);
    EXPECT_EQ(book.Of(WWM_NOTEBOOKSHOWNODE), std::vector<LPARAM>{0});
    // The highlighted row is filled with the highlight colour behind its name.
    Pixels p(tree);
    EXPECT_GT(p.Count({21 + 19, rh, 21 + 40, 2 * rh}, Sys(COLOR_HIGHLIGHT)), 0);
}

TEST_F(Tree, PopupsOfAFileAndOfAScene)
{
    Catalog catalog;
    WorldTreeNode* file = File("File", 6);
    file->flags |= WNODE_EXPANDED;
    RPartInst* inst = catalog.Part(PART_SCENE);
    Add(file, Node(PART_SCENE, "Scene", WNODE_LISTED, inst, 6));
    Paint();
    auto popup = [&](int row, int depth, int command) {
        return WithMenu([&] {
            Click(WM_RBUTTONDOWN, row, depth);
            Click(WM_RBUTTONUP, row, depth);
        }, command);
    };
    seams::Answer("SObjFilePropNew", RC_OK);
    seams::Answer("SObjPropNew", RC_OK);
    EXPECT_EQ(popup(1, 1, CMD_FILE_PROPERTIES), "40001 Pr&operties...|");
    ASSERT_EQ(seams::Count("SObjFilePropNew"), 1);
    EXPECT_EQ(seams::CallsOf("SObjFilePropNew")[0].args, (std::vector<intptr_t>{0, 6}));
    EXPECT_EQ(popup(2, 2, CMD_OBJECT_PROPERTIES), "40004 Pr&operties...|");
    ASSERT_EQ(seams::Count("SObjPropNew"), 1);
    EXPECT_EQ(seams::CallsOf("SObjPropNew")[0].args, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(inst), 6}));
    // A command the shell could not carry out is shown once; a cancelled one is not.
    for (intptr_t answer : {RC_CANCELLED, RC_NOT_IMPLEMENTED}) {
        seams::Answer("SObjPropNew", answer);
        std::vector<Box> boxes = WithBoxes([&] { popup(2, 2, CMD_OBJECT_PROPERTIES); });
        ASSERT_EQ(boxes.size(), answer == RC_NOT_IMPLEMENTED ? 1u : 0u) << answer;
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, "This functionality has not yet been implemented\n[error 10]");
        }
    }
    // The root has no popup.
    EXPECT_EQ(popup(0, 0, 0), "");
}

TEST_F(Tree, DeletingAFileClearsTheNoteBookOnlyWhenItHeldTheHighlight)
{
    Spy book(Child(130));
    WorldTreeNode* a = File("A");
    WorldTreeNode* b = File("B");
    a->flags |= WNODE_EXPANDED;
    WorldTreeNode* scene = Add(a, Node(PART_SCENE, "Scene", WNODE_LISTED));
    Paint();
    Click(WM_LBUTTONDOWN, 2, 2);
    ASSERT_EQ(Ww().TreeViewHighlightGet(), scene);

    book.Clear();
    EXPECT_EQ(Ww().WSWorldDel(b), 0);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), scene);
    EXPECT_TRUE(book.Of(WWM_NOTEBOOKSHOWNODE).empty());

    EXPECT_EQ(Ww().WSWorldDel(a), 0);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), nullptr);
    EXPECT_EQ(book.Of(WWM_NOTEBOOKSHOWNODE), std::vector<LPARAM>{0});
    EXPECT_EQ(TreeChildFirstGet(root), nullptr);
    // The root itself stays.
    EXPECT_EQ(Ww().WSWorldDel(root), 1);
    EXPECT_EQ(Ww().TreeViewRootNodeGet(), root);

    // TreeViewHighlightSet changes nothing else.
    WorldTreeNode* c = File("C");
    EXPECT_EQ(Ww().TreeViewHighlightSet(c), 0);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), c);
    EXPECT_FALSE(c->flags & WNODE_HIGHLIGHTED);
}

TEST_F(Tree, IconsByKindAndLightType)
{
    const struct {
        int kind, type, icon;
    } cases[] = {{WNODE_FILE, 0, 134}, {PART_LIGHT, 0, 145}, {PART_LIGHT, 1, 144}, {PART_LIGHT, 2, 146},
                 {PART_LIGHT, 9, 135}, {PART_VIEW, 0, 142},  {PART_3D, 0, 143},    {PART_MATERIAL, 1, 143},
                 {PART_SCENE, 0, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.type);
        EXPECT_EQ(Ww().TreeViewIconGet(c.kind, c.type), LoadIconA(WorldLibrary(), MAKEINTRESOURCEA(c.icon)));
    }
}

TEST_F(Tree, TheWorldWindowGoesWithItsTreeAndNoRootIsLeft)
{
    WorldTreeNode* file = File("File");
    DestroyWindow(world);
    EXPECT_EQ(Ww().TreeViewRootNodeGet(), nullptr);
    EXPECT_EQ(Ww().TreeViewHighlightGet(), nullptr);
    WorldTreeNode* late = Node(WNODE_FILE, "Late");
    EXPECT_EQ(Ww().WSWorldAdd(late), 1);
    TreeNodeDel(late);
    (void)file;     // deleted with the tree
}

} // namespace
