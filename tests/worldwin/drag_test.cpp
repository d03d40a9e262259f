// Dragging an item from the tab page onto a view. The view under the pointer comes from the
// shell; here a window of the frame stands for a view's viewport, the one the shell answers
// for the points over it.
#include "worldtest.h"

#include <algorithm>

namespace {

const COLORREF kRendered = RGB(0, 128, 255);

class Drag : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldCreate(560, 228);
        page = Child(120);
        // The view: bordered, so that its client area lies inside its window.
        view = CreateWindowExA(WS_EX_CLIENTEDGE, "Static", nullptr, WS_CHILD | WS_VISIBLE, 400, 100, 300, 300, frame,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(view, nullptr);
        seams::Handle("SViewWindowFromPoint", [this](const Call& c) {
            RECT r;
            POINT p = {static_cast<LONG>(c.Arg(0)), static_cast<LONG>(c.Arg(1))};
            return IsWindow(view) && GetWindowRect(view, &r) && PtInRect(&r, p) ? reinterpret_cast<intptr_t>(view)
                                                                                 : 0;
        });
        seams::Handle("SEPreviewNew", [](const Call&) {
            return reinterpret_cast<intptr_t>(SolidBitmap(64, 64, RGB(250, 10, 10)));
        });
        seams::Handle("SDragViewNew", [this](const Call& c) {
            HBITMAP b = SolidBitmap(static_cast<int>(c.Arg(1)), static_cast<int>(c.Arg(2)), kRendered);
            rendered.push_back(b);
            return reinterpret_cast<intptr_t>(b);
        });
    }

    // One item on the page, with its picture at the page's top left (the centre of a 64 x 64
    // preview or a 32 x 32 icon in a one-item row).
    WorldTreeNode* Show(PartKind kind, bool preview, bool instance = true)
    {
        WorldTreeNode* file = Node(WNODE_FILE, "Catalog", WNODE_LISTED, nullptr, 7);
        WorldTreeNode* scene = Add(file, Node(PART_SCENE, "Scene", WNODE_LISTED, nullptr, 7));
        WorldTreeNode* category = Add(scene, Node(WNODE_CATEGORY, "Items", 0, nullptr, 7));
        item = Add(category, Node(kind, "It", preview ? WNODE_HAS_PREVIEW : 0, instance ? catalog.Part(kind) : nullptr, 7));
        if (!preview)
            item->image = Ww().TreeViewIconGet(PART_3D, 0);
        Ww().WSWorldAdd(file);
        Ww().WSWorldNoteBookRedraw(scene);
        Paint();
        // A preview: cell 72, image from (4, 8); an icon: cell 40, image from (4, 8).
        press = preview ? POINT{36, 40} : POINT{20, 24};
        return item;
    }

    POINT Screen(POINT client, HWND w) const
    {
        ClientToScreen(w, &client);
        return client;
    }
    void Press()
    {
        screen::CursorSet(Screen(press, page));
        Mouse(page, WM_LBUTTONDOWN, press.x, press.y, MK_LBUTTON);
    }
    // The pointer to a point on the screen, the page told of the move.
    void MoveTo(POINT s, WPARAM keys = MK_LBUTTON)
    {
        screen::CursorSet(s);
        POINT c = s;
        ScreenToClient(page, &c);
        Mouse(page, WM_MOUSEMOVE, c.x, c.y, keys);
    }
    void Release(POINT s)
    {
        screen::CursorSet(s);
        POINT c = s;
        ScreenToClient(page, &c);
        Mouse(page, WM_LBUTTONUP, c.x, c.y);
    }
    POINT InView(int x, int y) const { return Screen({x, y}, view); }     // view client → screen
    POINT Outside() const { return Screen({300, 520}, frame); }

    std::vector<std::string> ViewCalls()
    {
        return seams::Names({"SEPreviewNew", "SDragViewNew", "SViewWindowFromPoint", "SObjViewTableGet"});
    }

    HWND page = nullptr, view = nullptr;
    Catalog catalog;
    WorldTreeNode* item = nullptr;
    POINT press = {};
    std::vector<HBITMAP> rendered;
};

TEST_F(Drag, StartsOnceThePointerIsMoreThanFourPixelsAway)
{
    const struct {
        int dx, dy;
        bool starts;
    } cases[] = {{4, 0, false}, {-4, 4, false}, {5, 0, true}, {0, -5, true}, {-3, 5, true}};
    Show(PART_3D, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx * 100 + c.dy);
        seams::Clear();
        Press();
        MoveTo(Screen({press.x + c.dx, press.y + c.dy}, page));
        EXPECT_EQ(seams::Count("SViewWindowFromPoint"), c.starts ? 1 : 0);
        EXPECT_EQ(seams::Count("SDragViewNew"), c.starts ? 1 : 0);
        Release(Screen({press.x + c.dx, press.y + c.dy}, page));
        EXPECT_NE(GetCapture(), page);
        EXPECT_TRUE(screen::Nothing());
    }
}

TEST_F(Drag, EnterOnceMoveEachTimeLeaveOnceAndDropInside)
{
    Show(PART_3D, true);
    const intptr_t inst = reinterpret_cast<intptr_t>(item->instance);
    const intptr_t v = reinterpret_cast<intptr_t>(view);
    Press();
    MoveTo(Screen({press.x + 10, press.y}, page));
    EXPECT_TRUE(ViewCalls().empty());
    for (int x : {10, 50, 90})
        MoveTo(InView(x, 20), MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"SViewDragEnter", "SViewDrag", "SViewDrag", "SViewDrag"}));
    EXPECT_EQ(seams::CallsOf("SViewDragEnter")[0].args, (std::vector<intptr_t>{v, 10, 20, inst, 7}));
    EXPECT_EQ(seams::CallsOf("SViewDrag")[2].args, (std::vector<intptr_t>{v, 90, 20, inst, 7, MK_LBUTTON | MK_SHIFT}));
    // Out of the view (also onto its border, outside its client area) and in again.
    seams::Clear();
    MoveTo(Screen({-1, 20}, view));
    MoveTo(Outside());
    MoveTo(InView(30, 40));
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"SViewDragExit", "SViewDragEnter", "SViewDrag"}));
    EXPECT_EQ(seams::CallsOf("SViewDragExit")[0].args, (std::vector<intptr_t>{v, -1, 20, inst, 7}));
    // Let go over the view: dropped there, in its client coordinates, and no exit.
    seams::Clear();
    Release(InView(33, 44));
    EXPECT_EQ(ViewCalls(), std::vector<std::string>{"SViewDrop"});
    EXPECT_EQ(seams::CallsOf("SViewDrop")[0].args, (std::vector<intptr_t>{v, 33, 44, inst, 7}));
    EXPECT_NE(GetCapture(), page);

    // Let go outside every view: no drop.
    seams::Clear();
    Press();
    MoveTo(InView(10, 10));
    MoveTo(Outside());
    Release(Outside());
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"SViewDragEnter", "SViewDrag", "SViewDragExit"}));
    EXPECT_TRUE(screen::Nothing());
}

TEST_F(Drag, TabPageDragOffEndsADragOverAView)
{
    Show(PART_3D, true);
    Press();
    MoveTo(InView(60, 70));
    seams::Clear();
    EXPECT_EQ(Ww().TabPageDragOff(), 0);
    EXPECT_EQ(ViewCalls(), std::vector<std::string>{"SViewDragExit"});
    EXPECT_EQ(seams::CallsOf("SViewDragExit")[0].Arg(1), 60);
    EXPECT_NE(GetCapture(), page);
    // Idle afterwards: moves and the release do nothing.
    seams::Clear();
    MoveTo(InView(70, 70));
    Release(InView(70, 70));
    EXPECT_TRUE(seams::Names().empty());
    EXPECT_EQ(Ww().TabPageDragOff(), 0);
    for (HBITMAP b : rendered)
        EXPECT_EQ(GetObjectType(b), 0u);
}

TEST_F(Drag, ThePictureDraggedByKind)
{
    // Pictures and materials: 32 x 32 from the pointer; other kinds 64 x 64 around it; over a
    // view nothing for lights and 3D parts (the engine shows those).
    const struct {
        PartKind kind;
        int size;
        bool centred;
        bool overView;
    } cases[] = {{PART_MATERIAL, 32, false, true}, {PART_PICTURE, 32, false, true}, {PART_3D, 64, true, false},
                 {PART_LIGHT, 64, true, false},    {PART_SCENE, 64, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Show(c.kind, true);
        rendered.clear();
        seams::Clear();
        Press();
        POINT out = Outside();
        MoveTo(out);
        ASSERT_EQ(seams::Count("SDragViewNew"), 1);
        EXPECT_EQ(seams::CallsOf("SDragViewNew")[0].args,
                  (std::vector<intptr_t>{reinterpret_cast<intptr_t>(item->instance), c.size, c.size, 0}));
        RECT drawn = screen::Drawn();
        int left = c.centred ? out.x - c.size / 2 : out.x, top = c.centred ? out.y - c.size / 2 : out.y;
        EXPECT_EQ(drawn.left, left);
        EXPECT_EQ(drawn.top, top);
        EXPECT_EQ(drawn.right, left + c.size);
        EXPECT_EQ(drawn.bottom, top + c.size);
        EXPECT_EQ(screen::Pixel(left + 1, top + 1), kRendered);
        POINT in = InView(100, 100);
        MoveTo(in);
        drawn = screen::Drawn();
        EXPECT_EQ(!IsRectEmpty(&drawn), c.overView);
        if (c.overView) {
            EXPECT_EQ(drawn.left, c.centred ? in.x - c.size / 2 : in.x);
        }
        Release(Outside());
        EXPECT_TRUE(screen::Nothing());     // the screen under the picture is back
        ASSERT_EQ(rendered.size(), 1u);
        EXPECT_EQ(GetObjectType(rendered[0]), 0u);
        DestroyWindow(world);
        WorldCreate(560, 228);
        page = Child(120);
    }
}

TEST_F(Drag, AnIconOrABitmapWithoutInstanceIsDraggedAsItIs)
{
    // An icon: drawn around the pointer, also over a view.
    Show(PART_MATERIAL, false);
    Press();
    POINT out = Outside();
    MoveTo(out);
    EXPECT_EQ(seams::Count("SDragViewNew"), 0);
    HICON icon = Ww().TreeViewIconGet(PART_3D, 0);
    Pixels expected = Pixels::Drawn(32, 32, RGB(255, 255, 255), [&](HDC dc) { DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL); });
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(screen::Pixel(out.x - 16 + x, out.y - 16 + y), expected.At(x, y)) << x << "," << y;
    Release(out);
    EXPECT_TRUE(screen::Nothing());

    // A preview of an item without instance: its own bitmap around the pointer, the window
    // colour transparent; no view is entered without an instance.
    DestroyWindow(world);
    WorldCreate(560, 228);
    page = Child(120);
    Show(PART_MATERIAL, true, false);
    seams::Clear();
    Press();
    MoveTo(InView(150, 150));
    EXPECT_EQ(ViewCalls(), std::vector<std::string>{});
    RECT drawn = screen::Drawn();
    POINT in = InView(150, 150);
    EXPECT_EQ(drawn.left, in.x - 32);
    EXPECT_EQ(drawn.bottom, in.y + 32);
    EXPECT_EQ(screen::Pixel(in.x, in.y), RGB(250, 10, 10));
    Release(in);
    EXPECT_TRUE(screen::Nothing());
    EXPECT_EQ(GetObjectType(item->image), static_cast<DWORD>(OBJ_BITMAP));     // the node's own
}

TEST_F(Drag, WithoutARenderedPictureTheDragGoesOn)
{
    for (intptr_t failure : {KV_BAD_HANDLE, intptr_t(0)}) {
        SCOPED_TRACE(failure);
        seams::Answer("SDragViewNew", failure);
        Show(PART_MATERIAL, true);
        seams::Clear();
        Press();
        MoveTo(Outside());
        MoveTo(InView(5, 5));
        Release(InView(6, 6));
        EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"SViewDragEnter", "SViewDrag", "SViewDrop"}));
        EXPECT_TRUE(screen::Nothing());
        DestroyWindow(world);
        WorldCreate(560, 228);
        page = Child(120);
    }
}

TEST_F(Drag, AViewThatIsGoneIsToldNothing)
{
    Show(PART_3D, true);
    Press();
    MoveTo(InView(20, 20));
    DestroyWindow(view);
    seams::Clear();
    MoveTo(Outside());
    MoveTo(Screen({press.x + 30, press.y}, page));
    Release(Outside());
    EXPECT_TRUE(ViewCalls().empty());
    EXPECT_TRUE(screen::Nothing());
}

} // namespace
