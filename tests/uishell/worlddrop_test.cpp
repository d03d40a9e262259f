// A catalog item dragged from the world window's tab page onto a project's view, with the
// program's own world window, shell and engine: the pointer is moved and the page told of it
// as the system does for a user.
#include "observed.h"

#include <functional>
#include "worldwin.h"

namespace {

WorldTreeNode* Find(WorldTreeNode* node, const std::function<bool(WorldTreeNode*)>& wanted)
{
    if (!node)
        return nullptr;
    if (wanted(node))
        return node;
    for (LListItem* item = LListHead(node->children); item; item = LListItemNext(item))
        if (WorldTreeNode* found = Find(static_cast<WorldTreeNode*>(item->data), wanted))
            return found;
    return nullptr;
}

std::vector<RPartInst*> PartsIn(RPartInst* parent)
{
    std::vector<RPartInst*> parts;
    LHTable* contents = parent ? parent->contents : nullptr;
    for (int32_t slot = contents ? LHTableHead(contents) : -1; slot >= 0; slot = LHTableItemNext(contents, slot)) {
        auto* inst = static_cast<RPartInst*>(LHTableItemGet(contents, slot));
        if (inst && inst->code == DECL_PART_INST && inst->kind == PART_3D)
            parts.push_back(inst);
    }
    return parts;
}

class WorldDrop : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
        // The splash picture goes with a click, as a user's would: it lies over the views.
        if (gApp.splash)
            SendMessageA(gApp.splash, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }
    // The pointer to a point of the screen, and the page told of it in its client coordinates.
    void PageMouse(HWND page, UINT message, POINT screen, WPARAM keys)
    {
        SetCursorPos(screen.x, screen.y);
        POINT c = screen;
        ScreenToClient(page, &c);
        SendMessageA(page, message, keys, MAKELPARAM(c.x, c.y));
    }
    static POINT OnScreen(HWND w, POINT p)
    {
        ClientToScreen(w, &p);
        return p;
    }
};

} // namespace

TEST_F(WorldDrop, AFurnitureItemDroppedOnAViewAddsOnePartToItsScene)
{
    // A project with one scene holding a light and its view, and no part.
    std::string room(1, '1');
    room += ProgramFolder() + "Room.kvp";
    ASSERT_EQ(ESFileOpen(room.data()), RC_OK);
    Pump();
    HWND view = ActiveView();
    ASSERT_NE(view, nullptr);
    SetWindowPos(view, nullptr, 0, 0, 400, 300, SWP_NOZORDER);
    RFile* project = FileOfView(ViewIndexOf(view));
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->modified, 0);

    // The catalog's scene in the notebook, on its tab of 3D items.
    std::string furniture(1, '1');
    furniture += ProgramFolder() + "Catalog\\Furniture.kvc";
    ASSERT_EQ(ESFileOpen(furniture.data()), RC_OK);
    Pump();
    WorldTreeNode* scene = Find(WorldNode(), [](WorldTreeNode* n) { return n->kind == PART_SCENE; });
    ASSERT_NE(scene, nullptr);
    WorldTreeNode* items = nullptr;
    for (LListItem* i = LListHead(scene->children); i; i = LListItemNext(i)) {
        auto* category = static_cast<WorldTreeNode*>(i->data);
        category->flags &= ~static_cast<uint32_t>(WNODE_SELECTED);
        if (Find(category, [](WorldTreeNode* n) { return n->kind == PART_3D; }))
            items = category;
    }
    ASSERT_NE(items, nullptr);
    items->flags |= WNODE_SELECTED;
    auto redraw = reinterpret_cast<decltype(&WSWorldNoteBookRedraw)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("worldwin.dll"), "WSWorldNoteBookRedraw")));
    ASSERT_NE(redraw, nullptr);
    redraw(scene);
    HWND page = GetDlgItem(gApp.worldWindow, 120);
    ASSERT_NE(page, nullptr);
    UpdateWindow(page);
    Pump();

    // The first item's picture sits at the page's top left: press it, go past the threshold,
    // over the view, and let go there.
    HWND port = RecordOf(view)->viewport;
    POINT press = OnScreen(page, {36, 40});
    POINT drop = OnScreen(port, {120, 90});
    ASSERT_EQ(SViewWindowFromPoint(drop.x, drop.y), port);
    PageMouse(page, WM_LBUTTONDOWN, press, MK_LBUTTON);
    PageMouse(page, WM_MOUSEMOVE, {press.x + 10, press.y}, MK_LBUTTON);
    PageMouse(page, WM_MOUSEMOVE, {drop.x - 10, drop.y}, MK_LBUTTON);
    PageMouse(page, WM_MOUSEMOVE, drop, MK_LBUTTON);
    PageMouse(page, WM_LBUTTONUP, drop, 0);
    Pump();
    EXPECT_NE(GetCapture(), page);

    // Exactly one part, in the view's scene, which now needs saving.
    LList* selection = EdSelListGet();
    ASSERT_NE(selection, nullptr);
    ASSERT_NE(LListHead(selection), nullptr);
    EXPECT_EQ(LListItemNext(LListHead(selection)), nullptr);
    auto* entry = static_cast<EdSelListEntry*>(LListHead(selection)->data);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->inst, nullptr);
    EXPECT_EQ(entry->inst->kind, PART_3D);
    EXPECT_EQ(entry->file, project);
    ASSERT_NE(entry->scene, nullptr);
    EXPECT_EQ(PartsIn(entry->scene), std::vector<RPartInst*>{entry->inst});
    EXPECT_LT(project->modified, 0);
}
