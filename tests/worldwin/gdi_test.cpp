// Every GDI object the library makes is deleted once; of those it was handed, it deletes the
// previews of the items it lets go and the pictures rendered for a drag, each once.
#include "worldtest.h"

#include <algorithm>

namespace {

// Runs one long session through the world window, with two catalog files, drags, splitter,
// docking, tabs and tree rows, then tears it down and compares the recorded deletions with the
// bitmaps handed in.
class Gdi : public WorldTest {};

TEST_F(Gdi, EveryObjectMadeIsDeletedExactlyOnce)
{
    // Holds each bitmap the two handlers below give the library. The final comparison rests on
    // this list, so a handler that returns a bitmap must also record it here.
    std::vector<HGDIOBJ> handed;
    seams::Handle("SEPreviewNew", [&](const Call&) {
        handed.push_back(SolidBitmap(64, 64, RGB(200, 0, 0)));
        return reinterpret_cast<intptr_t>(handed.back());
    });
    seams::Handle("SDragViewNew", [&](const Call& c) {
        handed.push_back(SolidBitmap(static_cast<int>(c.Arg(1)), static_cast<int>(c.Arg(2)), RGB(0, 200, 0)));
        return reinterpret_cast<intptr_t>(handed.back());
    });
    HWND view = CreateWindowExA(0, "Static", nullptr, WS_CHILD | WS_VISIBLE, 400, 100, 300, 300, frame, nullptr, nullptr,
                                nullptr);
    seams::Answer("SViewWindowFromPoint", reinterpret_cast<intptr_t>(view));
    // Starts the record afresh just before the world window is made, so that what the library
    // makes from its creation on is counted.
    gdi::Forget();

    WorldCreate(560, 228);
    Catalog catalog;
    auto file = [&](const char* name) {
        WorldTreeNode* f = Node(WNODE_FILE, name, WNODE_LISTED | WNODE_EXPANDED, nullptr, 2);
        WorldTreeNode* scene = Add(f, Node(PART_SCENE, "Scene", WNODE_LISTED, catalog.Part(PART_SCENE), 2));
        WorldTreeNode* items = Add(scene, Node(WNODE_CATEGORY, "Items", 0, nullptr, 2));
        Add(items, Node(PART_3D, "Chair", WNODE_HAS_PREVIEW, catalog.Part(PART_3D), 2));
        Add(items, Node(PART_MATERIAL, "Oak", WNODE_HAS_PREVIEW, catalog.Part(PART_MATERIAL), 2));
        Add(items, Node(PART_MATERIAL, "No instance", WNODE_HAS_PREVIEW, nullptr, 2));
        WorldTreeNode* icon = Add(items, Node(PART_LIGHT, "Lamp", 0, catalog.Part(PART_LIGHT), 2));
        // This icon comes from the library itself, so it is not in handed, unlike the previews.
        icon->image = Ww().TreeViewIconGet(PART_LIGHT, 0);
        Add(scene, Node(WNODE_CATEGORY, "Empty", 0, nullptr, 2));
        Ww().WSWorldAdd(f);
        Ww().WSWorldNoteBookRedraw(scene);
        return f;
    };
    WorldTreeNode* first = file("First");
    file("Second");
    Paint();

    // Every picture of the page dragged out and over the view.
    HWND page = Child(120);
    for (POINT at : {POINT{36, 40}, POINT{108, 40}, POINT{180, 40}, POINT{36, 120}}) {
        screen::CursorSet({500, 500});
        Mouse(page, WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
        // 20 pixels is past the drag threshold of four, so this move starts the drag.
        Mouse(page, WM_MOUSEMOVE, at.x + 20, at.y, MK_LBUTTON);
        screen::CursorSet({500, 200});
        Mouse(page, WM_MOUSEMOVE, at.x + 30, at.y, MK_LBUTTON);
        Mouse(page, WM_LBUTTONUP, at.x + 30, at.y);
    }
    // A drag cut short, the splitter, the window body, the tabs, the tree's rows.
    Mouse(page, WM_LBUTTONDOWN, 36, 40, MK_LBUTTON);
    Mouse(page, WM_MOUSEMOVE, 60, 40, MK_LBUTTON);
    Ww().TabPageDragOff();
    // The splitter is 7 pixels high and starts at the tree's bottom, so 3 further down is its
    // middle: 280 + 3 = 283 at this height.
    int splitter = ChildRect(100).bottom + 3;
    Mouse(world, WM_LBUTTONDOWN, 100, splitter, MK_LBUTTON);
    Mouse(world, WM_MOUSEMOVE, 100, splitter - 40, MK_LBUTTON);
    Mouse(world, WM_LBUTTONUP, 100, splitter - 40);
    Mouse(world, WM_LBUTTONDOWN, 2, 100, MK_LBUTTON);
    Mouse(world, WM_MOUSEMOVE, 300, 100, MK_LBUTTON);
    Mouse(world, WM_LBUTTONUP, 300, 100);
    Mouse(Child(110), WM_LBUTTONDOWN, 8, 120);
    Mouse(Child(110), WM_LBUTTONUP, 8, 120);
    // Rows are 16 high and pressed at mid-height: y = 8, 24, up to 88.
    for (int row = 0; row < 6; ++row)
        Mouse(Child(100), WM_LBUTTONDOWN, 60, row * 16 + 8);
    Paint();

    // Three items with WNODE_HAS_PREVIEW in each of two files: one preview each, however often
    // they are painted or dragged.
    ASSERT_EQ(seams::Count("SEPreviewNew"), 6);
    ASSERT_GE(seams::Count("SDragViewNew"), 3);
    // Only the first file is let go by call; the second is still in the window when it is
    // destroyed, so both ways of release are covered.
    EXPECT_EQ(Ww().WSWorldDel(first), 0);
    DestroyWindow(world);
    Pump();

    EXPECT_EQ(gdi::Live(), 0u);
    EXPECT_EQ(gdi::DoubleDeletes(), 0);
    std::vector<HGDIOBJ> foreign = gdi::Foreign();
    // Deletion order differs from creation order, so both lists are sorted; duplicates stay, so a
    // missing or repeated deletion makes them differ.
    std::sort(foreign.begin(), foreign.end());
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(foreign, handed);
    DestroyWindow(view);
}

} // namespace
