// The tab page: items and their pictures, rows, scrolling, selection, opening, context menus
// and their commands.
#include "worldtest.h"

#include <algorithm>
#include <set>

namespace {

class Page : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldCreate(560, 228);
        page = Child(120);
        bar = Child(110);
        seams::Handle("SEPreviewNew", [this](const Call&) {
            HBITMAP b = SolidBitmap(64, 64, RGB(200, 40, static_cast<int>(previews.size()) * 20));
            previews.push_back(b);
            return reinterpret_cast<intptr_t>(b);
        });
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        for (WorldTreeNode* n : owned)
            TreeNodeDel(n);
    }

    // A scene of the catalog with the category "Items" (and a second one, "More") under a
    // file node in the tree; the notebook shows the scene.
    WorldTreeNode* Show(const std::vector<WorldTreeNode*>& items, Catalog& catalog)
    {
        file = Node(WNODE_FILE, "Catalog", WNODE_LISTED, nullptr, 3);
        scene = Add(file, Node(PART_SCENE, "Scene", WNODE_LISTED, catalog.Part(PART_SCENE), 3));
        category = Add(scene, Node(WNODE_CATEGORY, "Items", 0, nullptr, 3));
        Add(scene, Node(WNODE_CATEGORY, "More", 0, nullptr, 3));
        for (WorldTreeNode* it : items)
            Add(category, it);
        EXPECT_EQ(Ww().WSWorldAdd(file), 0);
        EXPECT_EQ(Ww().WSWorldNoteBookRedraw(scene), 0);
        Paint();
        return category;
    }
    WorldTreeNode* Item(Catalog& c, PartKind kind, const char* name, uint32_t flags = WNODE_HAS_PREVIEW)
    {
        WorldTreeNode* n = Node(kind, name, flags, c.Part(kind), 3);
        if (!(flags & WNODE_HAS_PREVIEW))
            n->image = Ww().TreeViewIconGet(PART_3D, 0);     // icon 143, found on the page by its pixels
        return n;
    }
    static Pixels Icon143()
    {
        HICON icon = LoadIconA(WorldLibrary(), MAKEINTRESOURCEA(IDI_ITEM));
        return Pixels::Drawn(32, 32, Sys(COLOR_WINDOW), [&](HDC dc) { DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL); });
    }
    std::vector<POINT> Icons() { return Pixels(page).Find(Icon143()); }
    // Presses and lets go at a point of the page.
    void Click(int x, int y, UINT down = WM_LBUTTONDOWN)
    {
        Mouse(page, down, x, y, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON);
        Mouse(page, down == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, x, y);
    }
    RECT Client()
    {
        RECT r;
        GetClientRect(page, &r);
        return r;
    }
    void DownArrow(bool releaseOnIt = true)
    {
        RECT c = Client();
        Mouse(page, WM_LBUTTONDOWN, c.right - 10, c.bottom - 5, MK_LBUTTON);
        if (!releaseOnIt)
            Mouse(page, WM_MOUSEMOVE, c.right - 60, c.bottom - 60, MK_LBUTTON);
        Mouse(page, WM_LBUTTONUP, releaseOnIt ? c.right - 10 : c.right - 60, releaseOnIt ? c.bottom - 5 : c.bottom - 60);
        Paint();
    }

    HWND page = nullptr, bar = nullptr;
    WorldTreeNode *file = nullptr, *scene = nullptr, *category = nullptr;
    std::vector<HBITMAP> previews;
    std::vector<WorldTreeNode*> owned;
};

TEST_F(Page, PreviewsAreMadeOnceAndGoWithTheirNodes)
{
    Catalog catalog;
    std::vector<WorldTreeNode*> items = {Item(catalog, PART_3D, "Chair"), Item(catalog, PART_3D, "Table"),
                                         Item(catalog, PART_MATERIAL, "Oak")};
    Show(items, catalog);
    ASSERT_EQ(seams::Count("SEPreviewNew"), 3);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(seams::CallsOf("SEPreviewNew")[i].Handle<RPartInst*>(0), items[i]->instance);
        EXPECT_TRUE(items[i]->flags & WNODE_PREVIEW_MADE);
        EXPECT_EQ(items[i]->image, previews[i]);
    }
    // Each preview shows whole on the page.
    Pixels p(page);
    EXPECT_EQ(p.Count(Client(), RGB(200, 40, 0)), 64 * 64);
    EXPECT_EQ(p.Count(Client(), RGB(200, 40, 40)), 64 * 64);

    // Shown again, through the tabs and the notebook: no new preview.
    Mouse(bar, WM_LBUTTONDOWN, 8, 15 + 60);     // the second tab, "More"
    Mouse(bar, WM_LBUTTONDOWN, 8, 15 + 10);     // and the first again
    Ww().WSWorldNoteBookRedraw(scene);
    Ww().WSWorldNoteBookRedraw(scene);
    EXPECT_EQ(seams::Count("SEPreviewNew"), 3);

    // Deleting the file deletes every preview made for its items.
    for (HBITMAP b : previews)
        EXPECT_EQ(GetObjectType(b), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(Ww().WSWorldDel(file), 0);
    for (HBITMAP b : previews)
        EXPECT_EQ(GetObjectType(b), 0u);
}

TEST_F(Page, PreviewsOfATreeGoWithTheWorldWindow)
{
    Catalog catalog;
    Show({Item(catalog, PART_3D, "Chair"), Item(catalog, PART_LIGHT, "Lamp")}, catalog);
    ASSERT_EQ(previews.size(), 2u);
    DestroyWindow(world);
    for (HBITMAP b : previews)
        EXPECT_EQ(GetObjectType(b), 0u);
}

TEST_F(Page, NoImageShowsTheItemIcon)
{
    Catalog catalog;
    intptr_t answers[] = {0, -1, -2};
    int next = 0;
    seams::Handle("SEPreviewNew", [&](const Call&) { return answers[next++ % 3]; });
    std::vector<WorldTreeNode*> items = {Item(catalog, PART_3D, "Zero"), Item(catalog, PART_3D, "Minus one"),
                                         Item(catalog, PART_3D, "Minus two"), Item(catalog, PART_PICTURE, "Icon zero", 0)};
    items[3]->image = nullptr;
    Show(items, catalog);
    EXPECT_EQ(Icons().size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(items[i]->flags & WNODE_PREVIEW_MADE);
}

TEST_F(Page, RowsTakeAsManyCellsAsFit)
{
    Catalog catalog;
    // Icons 32 wide with short names: cells 40 wide, four to a row of 192; a name laid out 64
    // wide makes a cell of 72.
    std::vector<WorldTreeNode*> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(Item(catalog, PART_3D, "Box", 0));
    items.push_back(Item(catalog, PART_3D, "A reading lamp with shade", 0));
    items.push_back(Item(catalog, PART_3D, "Box", 0));
    Show(items, catalog);
    ASSERT_EQ(Client().right, 192);
    std::vector<POINT> at = Icons();
    ASSERT_EQ(at.size(), 7u);
    std::sort(at.begin(), at.end(), [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const int xs[] = {4, 44, 84, 124, 4};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(at[i].x, xs[i]) << i;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(at[i].y, 8);      // the image's bottom on its band's bottom: 32 + 8 high
    // The second row: the first row's label band, and 6, below; the wide cell pushes the
    // next one further than 40.
    EXPECT_GT(at[4].y - at[0].y, 40 + 6);
    EXPECT_EQ(at[4].y, at[6].y);
    EXPECT_GT(at[5].x - at[4].x, 40);
    EXPECT_GT(at[6].x - at[5].x, 40);
}

// A label is the caption of the picture above it: the space under it, before the next row's
// pictures, is well more than the space between it and its own picture.
TEST_F(Page, ALabelSitsNearerItsOwnPictureThanTheNextRows)
{
    Catalog catalog;
    std::vector<WorldTreeNode*> items;
    for (const char* name : {"Chair", "Table", "Sofa", "Bed"})
        items.push_back(Item(catalog, PART_3D, name));
    Show(items, catalog);
    ASSERT_EQ(previews.size(), 4u);
    // Two cells of 72 to a row of 192: the third preview starts the second row.
    Pixels p(page);
    auto rowsOf = [&](auto has, int from = 0, int to = -1) {
        int top = -1, bottom = -1;
        for (int y = from; y < (to < 0 ? p.Height() : to); ++y)
            for (int x = 0; x < 72; ++x)
                if (has(p.At(x, y))) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        return std::pair{top, bottom};
    };
    const auto first = rowsOf([](COLORREF c) { return c == RGB(200, 40, 0); });
    const auto third = rowsOf([](COLORREF c) { return c == RGB(200, 40, 40); });
    ASSERT_GE(first.first, 0);
    ASSERT_GT(third.first, first.second);
    const auto label = rowsOf([&](COLORREF c) { return c == Sys(COLOR_BTNTEXT); }, first.second + 1, third.first);
    ASSERT_GT(label.first, first.second) << "the first label between the two rows' pictures";
    const int above = label.first - first.second, below = third.first - label.second;
    EXPECT_GE(below, 3 * above) << above << " pixels to its picture, " << below << " to the next row's";
}

class ScrolledPage : public Page {
protected:
    void SetUp() override
    {
        Page::SetUp();
        for (int i = 0; i < 40; ++i)
            items.push_back(Item(catalog, PART_3D, "Box", 0));
        Show(items, catalog);
        std::vector<POINT> at = Icons();
        ASSERT_EQ(at.size(), 12u);      // three rows of four fit
        rowHeight = at[4].y - at[0].y;
        content = 10 * rowHeight;
    }
    // Every image row that shows lies where the offset (0 or negative) puts the rows.
    bool OffsetIs(int offset)
    {
        std::vector<POINT> at = Icons();
        for (POINT p : at)
            if ((p.y - 8 - offset) % rowHeight != 0)
                return false;
        return !at.empty();
    }
    Catalog catalog;
    std::vector<WorldTreeNode*> items;
    int rowHeight = 0;
    int content = 0;
};

TEST_F(ScrolledPage, AnArrowReleasedScrollsAPageButNeverPastTheLastRow)
{
    const int pageHeight = Client().bottom;
    const int bottomLimit = pageHeight - content;
    ASSERT_LT(bottomLimit, -pageHeight);
    // Released off the arrow: nothing.
    DownArrow(false);
    EXPECT_TRUE(OffsetIs(0));
    EXPECT_EQ(Icons()[0].y, 8);
    DownArrow();
    EXPECT_TRUE(OffsetIs(-pageHeight));
    DownArrow();
    EXPECT_TRUE(OffsetIs(bottomLimit));
    // The last row's label ends at the page's bottom; the down arrow does nothing more.
    int lastTop = Icons().back().y;
    EXPECT_EQ(lastTop - 8 + rowHeight, pageHeight);
    DownArrow();
    EXPECT_EQ(Icons().back().y, lastTop);
    // Up again by one page.
    Mouse(page, WM_LBUTTONDOWN, Client().right - 10, 5, MK_LBUTTON);
    Mouse(page, WM_LBUTTONUP, Client().right - 10, 5);
    Paint();
    EXPECT_TRUE(OffsetIs(bottomLimit + pageHeight));
}

TEST_F(ScrolledPage, GrabbingTheBackgroundScrollsWithinTheLimits)
{
    const int bottomLimit = Client().bottom - content;
    // Beside the second column, clear of the arrows.
    Mouse(page, WM_LBUTTONDOWN, 160, 100, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), page);
    Mouse(page, WM_MOUSEMOVE, 160, 70, MK_LBUTTON);
    Paint();
    EXPECT_TRUE(OffsetIs(-30));
    Mouse(page, WM_MOUSEMOVE, 160, -5000, MK_LBUTTON);
    Paint();
    EXPECT_TRUE(OffsetIs(bottomLimit));      // stopped at the last row
    Mouse(page, WM_MOUSEMOVE, 160, 9000, MK_LBUTTON);
    Paint();
    EXPECT_TRUE(OffsetIs(0));                // and at the first
    EXPECT_EQ(Icons()[0].y, 8);
    Mouse(page, WM_LBUTTONUP, 160, 9000);
    EXPECT_NE(GetCapture(), page);
}

TEST_F(Page, SelectionFollowsTheNodesFlagAndABackgroundClickTakesItAway)
{
    Catalog catalog;
    std::vector<WorldTreeNode*> items = {Item(catalog, PART_3D, "One", 0), Item(catalog, PART_3D, "Two", 0)};
    Show(items, catalog);
    Click(20, 24);
    EXPECT_TRUE(items[0]->flags & WNODE_SELECTED);
    Pixels p(page);
    EXPECT_GT(p.Count({3, 7, 37, 41}, Sys(COLOR_HIGHLIGHT)), 0);
    WithMenu([&] { Click(60, 24, WM_RBUTTONDOWN); }, 0);
    EXPECT_FALSE(items[0]->flags & WNODE_SELECTED);
    EXPECT_TRUE(items[1]->flags & WNODE_SELECTED);
    // A press and release on the background at one point; moved in between, nothing.
    Mouse(page, WM_LBUTTONDOWN, 160, 150, MK_LBUTTON);
    Mouse(page, WM_LBUTTONUP, 161, 150);
    EXPECT_TRUE(items[1]->flags & WNODE_SELECTED);
    Click(160, 150);
    EXPECT_FALSE(items[1]->flags & WNODE_SELECTED);
    // Shown again, the page takes the selection from the nodes.
    items[0]->flags |= WNODE_SELECTED;
    Ww().WSWorldNoteBookRedraw(scene);
    Paint();
    EXPECT_GT(Pixels(page).Count({3, 7, 37, 41}, Sys(COLOR_HIGHLIGHT)), 0);
}

TEST_F(Page, ADoubleClickOpensTheObjectViewerOrSaysThereIsNone)
{
    Catalog catalog;
    std::vector<WorldTreeNode*> items = {Item(catalog, PART_3D, "Viewed"), Item(catalog, PART_3D, "Plain", 0)};
    Show(items, catalog);
    // The shell's viewer is not asked to open this test's made-up item.
    seams::Answer("SObjViewNew", 0);
    std::vector<Box> boxes = WithBoxes([&] {
        Mouse(page, WM_LBUTTONDBLCLK, 36 + 16, 24 + 16, MK_LBUTTON);
        Mouse(page, WM_LBUTTONUP, 36 + 16, 24 + 16);
    });
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(seams::Count("SObjViewNew"), 1);
    EXPECT_EQ(seams::CallsOf("SObjViewNew")[0].args,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(items[0]->instance), 3}));
    std::vector<POINT> at = Icons();
    ASSERT_EQ(at.size(), 1u);
    boxes = WithBoxes([&] {
        Mouse(page, WM_LBUTTONDBLCLK, at[0].x + 16, at[0].y + 16, MK_LBUTTON);
        Mouse(page, WM_LBUTTONUP, at[0].x + 16, at[0].y + 16);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No Object View is available for this item.");
    EXPECT_EQ(boxes[0].caption, "Vexmar Domvira3D");
    EXPECT_EQ(boxes[0].owner, frame);
    EXPECT_EQ(seams::Count("SObjViewNew"), 1);
}

// ---- Context menus ------------------------------------------------------------------------

class Menus : public Page {
protected:
    std::string Popup(int x, int y, int command = 0)
    {
        return WithMenu([&] { Click(x, y, WM_RBUTTONDOWN); }, command);
    }
    // The centre of item i's picture: short names in cells 40 wide, one row.
    static POINT ItemAt(int i) { return {20 + 40 * i, 24}; }
};

const char kObject[] = "40002 &View...|40004 Pr&operties...|40003 C&atalog...|-|40005 &Copy|";

TEST_F(Menus, CopyOnlyForLightsAndPartsCatalogNotForLights)
{
    Catalog catalog;
    Show({Item(catalog, PART_LIGHT, "Lamp", 0), Item(catalog, PART_MATERIAL, "Oak", 0), Item(catalog, PART_3D, "Chair", 0)},
         catalog);
    EXPECT_EQ(Popup(ItemAt(0).x, ItemAt(0).y), "40002 &View...|40004 Pr&operties...|40003~ C&atalog...|-|40005 &Copy|");
    EXPECT_EQ(Popup(ItemAt(1).x, ItemAt(1).y), "40002 &View...|40004 Pr&operties...|40003 C&atalog...|-|40005~ &Copy|");
    EXPECT_EQ(Popup(ItemAt(2).x, ItemAt(2).y), kObject);
    // On the background: the notebook's popup.
    EXPECT_EQ(Popup(170, 200), "40001 Pr&operties...|");
}

TEST_F(Menus, DeleteOnlyInADeletableCatalogAndGreyWhileAnObjectViewerIsOpen)
{
    const struct {
        uint32_t flags;
        int viewers;
        const char* tail;
    } cases[] = {{0x05, 0, "40006 &Delete|"}, {0x05, 1, "40006~ &Delete|"}, {0x01, 0, ""}, {0x04, 2, "40006~ &Delete|"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags * 10 + c.viewers);
        Catalog catalog(c.flags);
        HTable viewers = {};
        viewers.usedCount = c.viewers;
        seams::Answer("SObjViewTableGet", c.viewers ? reinterpret_cast<intptr_t>(&viewers) : 0);
        Show({Item(catalog, PART_3D, "Chair", 0)}, catalog);
        EXPECT_EQ(Popup(ItemAt(0).x, ItemAt(0).y), std::string(kObject) + c.tail);
        Ww().WSWorldDel(file);
    }
    seams::Answer("SObjViewTableGet", 0);
    // The item's definition's file decides when the instance has none.
    Catalog deletable(0x05);
    Catalog other(0x00);
    WorldTreeNode* item = Item(other, PART_3D, "Chair", 0);
    RPartDef def = {};
    def.file = deletable.File();
    item->instance->file = nullptr;
    item->instance->def = &def;
    Show({item}, other);
    EXPECT_EQ(Popup(ItemAt(0).x, ItemAt(0).y), std::string(kObject) + "40006 &Delete|");
    // Taken out again after the popup: a plain catalog's item shows none.
    Catalog plain(0x01);
    Ww().WSWorldDel(file);
    Show({Item(plain, PART_3D, "Chair", 0)}, plain);
    EXPECT_EQ(Popup(ItemAt(0).x, ItemAt(0).y), kObject);
}

TEST_F(Menus, CommandsGoToTheShellWithTheItem)
{
    Catalog catalog;
    WorldTreeNode* lamp = Item(catalog, PART_LIGHT, "Lamp", 0);
    Show({lamp, Item(catalog, PART_3D, "Chair", 0)}, catalog);
    const intptr_t inst = reinterpret_cast<intptr_t>(lamp->instance);
    const struct {
        int command;
        const char* call;
        std::vector<intptr_t> args;
    } cases[] = {
        {CMD_OBJECT_PROPERTIES, "SObjPropNew", {inst, 3}},
        {CMD_OBJECT_COPY, "SObjCopy", {inst, 3}},
        {CMD_OBJECT_VIEW, nullptr, {}},     // no object view: the message instead
    };
    // A command the shell could not carry out is shown once; done or cancelled, nothing is.
    for (const auto& c : cases) {
        for (intptr_t answer : {RC_OK, RC_CANCELLED, RC_NOT_IMPLEMENTED}) {
            SCOPED_TRACE(std::to_string(c.command) + " answered " + std::to_string(answer));
            seams::Clear();
            if (c.call)
                seams::Answer(c.call, answer);
            std::vector<Box> boxes = WithBoxes([&] { Popup(ItemAt(0).x, ItemAt(0).y, c.command); });
            if (c.call) {
                ASSERT_EQ(seams::Count(c.call), 1);
                EXPECT_EQ(seams::CallsOf(c.call)[0].args, c.args);
                ASSERT_EQ(boxes.size(), answer == RC_NOT_IMPLEMENTED ? 1u : 0u);
                if (!boxes.empty()) {
                    EXPECT_EQ(boxes[0].text, "This functionality has not yet been implemented\n[error 10]");
                }
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text, "No Object View is available for this item.");
            }
        }
    }
    // The chair's catalog: the browser, owned by the page.
    seams::Clear();
    seams::Answer("SCatalogView", RC_NOT_IMPLEMENTED);
    std::vector<Box> boxes = WithBoxes([&] { Popup(ItemAt(1).x, ItemAt(1).y, CMD_OBJECT_CATALOG); });
    ASSERT_EQ(seams::Count("SCatalogView"), 1);
    Call browse = seams::CallsOf("SCatalogView")[0];
    EXPECT_EQ(browse.Handle<HWND>(0), page);
    EXPECT_EQ(browse.Arg(2), 3);
    EXPECT_EQ(boxes.size(), 1u) << "the browser is not built";
    // The background's Properties: the file of the first item.
    seams::Clear();
    seams::Answer("SObjFilePropNew", RC_NOT_IMPLEMENTED);
    boxes = WithBoxes([&] { Popup(170, 200, CMD_FILE_PROPERTIES); });
    ASSERT_EQ(seams::Count("SObjFilePropNew"), 1);
    EXPECT_EQ(seams::CallsOf("SObjFilePropNew")[0].args,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(catalog.File()), 3}));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Menus, DeleteRemovesTheItemOnlyWhenTheShellDeletedIt)
{
    Catalog catalog(0x05);
    WorldTreeNode* chair = Item(catalog, PART_3D, "Chair", 0);
    WorldTreeNode* table = Item(catalog, PART_3D, "Table", 0);
    Show({chair, table}, catalog);
    Spy tabs(bar);

    // Refused by the shell: the item stays, and the user is told why once.
    seams::Answer("SObjDelete", 1);
    std::vector<Box> boxes = WithBoxes([&] { Popup(ItemAt(0).x, ItemAt(0).y, CMD_OBJECT_DELETE); }, IDYES);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to delete the object?");
    EXPECT_EQ(boxes[0].caption, "Vexmar Domvira3D");
    EXPECT_NE(boxes[1].text.find("[error 1]"), std::string::npos) << boxes[1].text;
    ASSERT_EQ(seams::Count("SObjDelete"), 1);
    EXPECT_EQ(seams::CallsOf("SObjDelete")[0].args,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(chair->instance), 3}));
    EXPECT_EQ(chair->instance->parent, scene->instance);     // the scene is its parent now
    EXPECT_EQ(TreeParentGet(chair), category);
    EXPECT_TRUE(tabs.Of(WWM_TABBARSETNODE).empty());

    // Not confirmed: nothing.
    seams::Clear();
    WithBoxes([&] { Popup(ItemAt(0).x, ItemAt(0).y, CMD_OBJECT_DELETE); }, IDNO);
    EXPECT_EQ(seams::Count("SObjDelete"), 0);

    // Deleted: out of the tree, and the notebook shows the scene again.
    seams::Answer("SObjDelete", 0);
    WithBoxes([&] { Popup(ItemAt(0).x, ItemAt(0).y, CMD_OBJECT_DELETE); }, IDYES);
    EXPECT_EQ(seams::Count("SObjDelete"), 1);
    EXPECT_EQ(TreeChildFirstGet(category), table);
    EXPECT_EQ(tabs.Of(WWM_TABBARSETNODE), std::vector<LPARAM>{reinterpret_cast<LPARAM>(scene)});
    EXPECT_EQ(Icons().size(), 1u);
}

TEST_F(Menus, DeleteOutsideASceneCategoryAsksAndDoesNothing)
{
    Catalog catalog(0x05);
    WorldTreeNode* chair = Item(catalog, PART_3D, "Chair", 0);
    // Items straight under a category of the catalog file, not of a scene.
    file = Node(WNODE_FILE, "Catalog", WNODE_LISTED, nullptr, 3);
    WorldTreeNode* loose = Add(file, Node(WNODE_CATEGORY, "Loose", 0, nullptr, 3));
    Add(loose, chair);
    Ww().WSWorldAdd(file);
    Ww().WSWorldNoteBookRedraw(file);
    Paint();
    seams::Answer("SObjDelete", 0);
    std::vector<Box> boxes = WithBoxes([&] { Popup(ItemAt(0).x, ItemAt(0).y, CMD_OBJECT_DELETE); }, IDYES);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(seams::Count("SObjDelete"), 0);
    EXPECT_EQ(TreeParentGet(chair), loose);
}

} // namespace
