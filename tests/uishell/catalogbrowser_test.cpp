// The catalog browser in the program: opened from a world-window item through the shell and
// from View > Catalog on the selection, positioned on the item, paged, switched between
// catalogs and types, with a preview that shows the item and turns under the mouse.
#include "observed.h"
#include "../comboentries.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Control ids of the browser dialog. They serve both to read its controls and to send its
// commands, so they must match the dialog's own.
enum {
    kCatalogs = 1001, kFirst = 1002, kLast = 1003, kPrevious = 1004, kNext = 1005, kInfo = 1006, kData = 1007,
    kTypes = 1010, kItems = 1011, kPosition = 1052
};
const char kViewerClass[] = "CorvaneObjectViewerClass";

// Searches depth first, a node before its children, and returns the first match or null. Nodes
// without an instance are passed over, though their children are still searched, so callers can
// use the instance of the result.
WorldTreeNode* FindNode(WorldTreeNode* node, PartKind kind, const std::string& name)
{
    if (!node)
        return nullptr;
    // The stored name has one character in front of the visible one, so "Wood" is compared from
    // the second character on.
    if (node->kind == kind && node->instance && name == node->name + 1)
        return node;
    for (LListItem* item = LListHead(node->children); item; item = LListItemNext(item))
        if (WorldTreeNode* found = FindNode(static_cast<WorldTreeNode*>(item->data), kind, name))
            return found;
    return nullptr;
}

// What the dialog shows at one moment.
struct Shown {
    // Copies of the texts, so that the tests can check them after the dialog has closed.
    std::string title, type, catalog, item, position, info, data;
    int selected = -1, count = 0;
    bool back = false, forth = false;
};

Shown ShownBy(HWND dialog)
{
    Shown s;
    s.title = DialogScript::Text(dialog);
    s.type = ComboChosen(GetDlgItem(dialog, kTypes));
    s.catalog = ComboChosen(GetDlgItem(dialog, kCatalogs));
    s.item = ComboChosen(GetDlgItem(dialog, kItems));
    s.position = DialogScript::ItemText(dialog, kPosition);
    s.info = DialogScript::ItemText(dialog, kInfo);
    s.data = DialogScript::ItemText(dialog, kData);
    // CB_GETCURSEL gives -1 when nothing is selected, the same value the field starts with.
    s.selected = static_cast<int>(SendDlgItemMessageA(dialog, kItems, CB_GETCURSEL, 0, 0));
    s.count = static_cast<int>(SendDlgItemMessageA(dialog, kItems, CB_GETCOUNT, 0, 0));
    // True only when both buttons of the pair are enabled, so false means that at least one of
    // them is off.
    s.back = IsWindowEnabled(GetDlgItem(dialog, kFirst)) && IsWindowEnabled(GetDlgItem(dialog, kPrevious));
    s.forth = IsWindowEnabled(GetDlgItem(dialog, kNext)) && IsWindowEnabled(GetDlgItem(dialog, kLast));
    return s;
}

// Sends the dialog the message a control would send its parent: id in the low word, event in the
// high word, and the control's handle. It is sent rather than posted, so the dialog has handled it
// when this returns.
void Command(HWND dialog, int id, int event = BN_CLICKED)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, event), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// CB_SETCURSEL does not notify the parent, so without the CBN_SELCHANGE sent by hand the dialog
// would not learn of the choice.
void Choose(HWND dialog, int id, int index)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0);
    Command(dialog, id, CBN_SELCHANGE);
}

HWND PreviewOf(HWND dialog)
{
    return FindWindowExA(dialog, nullptr, kViewerClass, nullptr);
}

// The preview's pixels as its window shows them.
std::vector<COLORREF> Pixels(HWND preview)
{
    // Samples every second pixel both ways, which cuts the slow GetPixel calls to a quarter: a
    // client area of 100 by 80 gives 50 * 40 = 2000 samples. Two results can be compared directly
    // as long as the preview keeps its size.
    RECT r;
    GetClientRect(preview, &r);
    HDC dc = GetDC(preview);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; y += 2)
        for (int x = 0; x < r.right; x += 2)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(preview, dc);
    return pixels;
}

// The pixels of an item: none of the colours of the empty preview and the dialog around it.
int ItemPixels(const std::vector<COLORREF>& pixels)
{
    const COLORREF plain[] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW),
                              GetSysColor(COLOR_BTNHIGHLIGHT)};
    int n = 0;
    // The comparison adds 1 for each sample whose colour is not in the plain list, so 0 means that
    // no item is visible.
    for (COLORREF c : pixels)
        n += std::find(std::begin(plain), std::end(plain), c) == std::end(plain);
    return n;
}

class CatalogBrowser : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
    }
    // A shipped catalog opened as the user would; its tree.
    WorldTreeNode* CatalogOpen(const char* file)
    {
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. Callers notice a failed open through the node they then look for.
        EXPECT_EQ(FileOpen((std::string("Catalog\\") + file).c_str()), RC_OK) << file;
        return WorldNode();
    }
    // A fixture file of the program folder, opened as the user would.
    ResultCode FileOpen(const char* file)
    {
        // The file routine takes a writable string with a '1' in front of the path, so the name is
        // built in a local buffer.
        std::string name(1, '1');
        name += ProgramFolder() + file;
        ResultCode rc = ESFileOpen(&name[0]);
        Pump();
        return rc;
    }
    // Runs call while inside sees the browser, then closes it with Close; whether the browser
    // was seen.
    template <typename F>
    ResultCode Browse(F call, const std::function<void(HWND)>& inside, bool* seen)
    {
        *seen = false;
        // The script is started before the call because the call does not return while the browser
        // is open. Its step returns false until the browser is found, so it is tried again, and
        // true once the browser has been dealt with.
        DialogScript script;
        script.Then([&] {
            // The browser is recognised by having both the position text and the item box, so
            // another open dialog is not mistaken for it.
            for (HWND w : DialogScript::Dialogs())
                if (GetDlgItem(w, kPosition) && GetDlgItem(w, kItems)) {
                    *seen = true;
                    // A failed ASSERT within inside returns from inside alone, so the closing
                    // command below is still posted and the call can end.
                    inside(w);
                    // Posted, not sent, so that this step has finished before the dialog starts to
                    // close.
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                    return true;
                }
            return false;
        });
        script.Start(20000);
        ResultCode rc = call();
        script.Stop();
        Pump();
        return rc;
    }
    // Edit and View menu commands of the active view.
    ResultCode MenuCommand(int32_t group, uint32_t command)
    {
        // Fields not set here stay zero. The group goes in as the action and the command as the
        // detail, and the view is passed by its index.
        ESEvent event = {};
        event.view = ViewIndexOf(ActiveView());
        event.kind = 5;
        event.action = group;
        event.detail = command;
        return ESMenuSelect(&event);
    }
    ResultCode ProjectSelectAll(const char* project)
    {
        ResultCode rc = FileOpen(project);
        // Nothing is selected when the project fails to open; the caller gets the code of the
        // failed open instead.
        return rc == RC_OK ? MenuCommand(2, 0x80) : rc;
    }
};

} // namespace

TEST_F(CatalogBrowser, OpensOnTheItemPagesAndTurnsItsPreview)
{
    // Building Elements is opened first and Furniture after it, so the browser has two catalogs to
    // offer and must take the one the item belongs to, not the one opened last.
    WorldTreeNode* elements = CatalogOpen("Building_Elements.kvc");
    WorldTreeNode* wood = FindNode(elements, PART_MATERIAL, "Wood");
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(FindNode(CatalogOpen("Furniture.kvc"), PART_3D, "Sofa"), nullptr);

    Shown start, next;
    std::vector<std::string> catalogs, types;
    std::vector<COLORREF> first, second, turned;
    bool seen = false;
    // The dialog's state is gathered while it is open and nearly all of it is checked after it has
    // closed.
    ResultCode rc = Browse([&] { return SCatalogView(frame, wood->instance, wood->owner); },
        [&](HWND dialog) {
            start = ShownBy(dialog);
            catalogs = ComboEntries(GetDlgItem(dialog, kCatalogs));
            types = ComboEntries(GetDlgItem(dialog, kTypes));
            HWND preview = PreviewOf(dialog);
            ASSERT_NE(preview, nullptr);
            first = Pixels(preview);
            Command(dialog, kNext);
            next = ShownBy(dialog);
            second = Pixels(preview);

            // A drag from a point on the item turns it.
            auto* record = reinterpret_cast<char*>(GetWindowLongPtrA(preview, 0));
            ASSERT_NE(record, nullptr);
            // The preview window keeps a pointer to its record at offset 0 of its extra bytes, and
            // the view used for picking lies behind two 32-bit fields. A change to the front of
            // that record must be followed here.
            auto* view = reinterpret_cast<ESObjView*>(record + 2 * sizeof(int32_t));
            RECT r;
            GetClientRect(preview, &r);
            POINT on = {-1, -1};
            // Probes a grid of 4 pixels until the pick reports 1. Setting on.x ends both loops,
            // and if it is still -1 the assertion below stops the drag.
            for (int y = 4; y < r.bottom && on.x < 0; y += 4)
                for (int x = 4; x < r.right && on.x < 0; x += 4)
                    if (ESObjViewPick(view, POINT{x, y}) == 1)
                        on = {x, y};
            ASSERT_GE(on.x, 0);
            // Press, move and release go straight to the preview, with a move of 25 across and 10
            // down from the point found.
            SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
            SendMessageA(preview, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(on.x + 25, on.y + 10));
            SendMessageA(preview, WM_LBUTTONUP, 0, MAKELPARAM(on.x + 25, on.y + 10));
            turned = Pixels(preview);
        },
        &seen);
    EXPECT_EQ(rc, RC_OK);
    ASSERT_TRUE(seen);

    EXPECT_EQ(catalogs, (std::vector<std::string>{"Building Elements", "Furniture"}));
    EXPECT_EQ(types, (std::vector<std::string>{"3D Part", "Material"}));
    EXPECT_EQ(start.title, "Catalog - Building Elements");
    EXPECT_EQ(start.catalog, "Building Elements");
    EXPECT_EQ(start.type, "Material");
    EXPECT_EQ(start.item, "Wood");
    EXPECT_EQ(start.count, 8);
    // The list index counts from 0 and the text from 1, so index 3 would read "4 of 8".
    EXPECT_EQ(start.position, std::to_string(start.selected + 1) + " of 8");
    // Both directions being open means that the start item has neighbours on both sides, so the
    // next command had somewhere to go.
    EXPECT_TRUE(start.back);
    EXPECT_TRUE(start.forth);
    EXPECT_EQ(start.data, "Material: Wood\r\n ");

    EXPECT_EQ(next.selected, start.selected + 1);
    EXPECT_EQ(next.position, std::to_string(next.selected + 1) + " of 8");
    EXPECT_NE(next.item, start.item);
    EXPECT_EQ(next.data, "Material: " + next.item + "\r\n ");

    EXPECT_GT(ItemPixels(first), 0);
    // The samples are compared as a whole, so a single differing one is enough.
    EXPECT_NE(second, first) << "the next item shows";
    EXPECT_NE(turned, second) << "the drag turns it";
}

TEST_F(CatalogBrowser, ACatalogWithoutTheTypeSwitchesItAndOneWithNeitherEmptiesTheBrowser)
{
    WorldTreeNode* box = FindNode(CatalogOpen("Building_Elements.kvc"), PART_3D, "Box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(FileOpen("Paints.kvc"), RC_OK);
    ASSERT_EQ(FileOpen("Lamps.kvc"), RC_OK);

    Shown start, paints, noParts, lamps;
    std::vector<std::string> catalogs;
    bool previewEmptied = false;
    int paintPixels = 0;
    bool seen = false;
    ResultCode rc = Browse([&] { return SCatalogView(frame, box->instance, box->owner); },
        [&](HWND dialog) {
            start = ShownBy(dialog);
            catalogs = ComboEntries(GetDlgItem(dialog, kCatalogs));
            // The box lists the catalogs as Building Elements, Lamps, Paints, so index 2 is Paints
            // and index 1, chosen later, is Lamps. The type at this point is 3D Part, which Paints
            // lacks, so the browser has to change to Material.
            Choose(dialog, kCatalogs, 2);
            paints = ShownBy(dialog);
            paintPixels = ItemPixels(Pixels(PreviewOf(dialog)));
            // Choosing the type does not switch it back.
            Choose(dialog, kTypes, 0);
            noParts = ShownBy(dialog);
            // Goes back to Material, so that the change to Lamps starts from there. Lamps has
            // neither type, and the browser is expected to end on 3D Part, the other one it tried.
            Choose(dialog, kTypes, 1);
            Choose(dialog, kCatalogs, 1);
            lamps = ShownBy(dialog);
            HWND preview = PreviewOf(dialog);
            // Paints the preview at once if a repaint is pending; otherwise the samples could
            // still hold the previous item.
            UpdateWindow(preview);
            previewEmptied = ItemPixels(Pixels(preview)) == 0;
        },
        &seen);
    EXPECT_EQ(rc, RC_OK);
    ASSERT_TRUE(seen);

    EXPECT_EQ(catalogs, (std::vector<std::string>{"Building Elements", "Lamps", "Paints"}));
    EXPECT_EQ(start.type, "3D Part");
    EXPECT_EQ(start.item, "Box");
    EXPECT_EQ(start.count, 3);
    // With a start position of 0 rfind can match only at the front, so this tests the prefix and
    // leaves the dimensions themselves open.
    EXPECT_EQ(start.data.rfind("Dimension: ", 0), 0u) << start.data;

    EXPECT_EQ(paints.title, "Catalog - Paints");
    EXPECT_EQ(paints.type, "Material");
    EXPECT_EQ(paints.item, "Red Paint");
    EXPECT_EQ(paints.position, "1 of 2");
    // On item 1 of 2 only the way forward is open.
    EXPECT_FALSE(paints.back);
    EXPECT_TRUE(paints.forth);
    EXPECT_EQ(paints.info, "A bright red.");
    EXPECT_EQ(paints.data, "Material: Red Paint\r\n ");
    EXPECT_GT(paintPixels, 0);

    // The type chosen by hand stays even though Paints has no 3D part: the list is empty and the
    // position text blank.
    EXPECT_EQ(noParts.type, "3D Part");
    EXPECT_EQ(noParts.count, 0);
    EXPECT_EQ(noParts.position, "");

    // Neither kind: the other type was tried, then the boxes, preview and paging emptied.
    EXPECT_EQ(lamps.title, "Catalog - Lamps");
    EXPECT_EQ(lamps.type, "3D Part");
    EXPECT_EQ(lamps.count, 0);
    EXPECT_EQ(lamps.info, "");
    EXPECT_EQ(lamps.data, "");
    EXPECT_EQ(lamps.position, "");
    EXPECT_FALSE(lamps.back);
    EXPECT_FALSE(lamps.forth);
    EXPECT_TRUE(previewEmptied);
}

// The start item is not in the list when its only instance is out of its scene: nothing is
// selected, and the position counts it as 0.
TEST_F(CatalogBrowser, AStartItemNotListedShowsZeroOfTheCount)
{
    WorldTreeNode* wood = FindNode(CatalogOpen("Building_Elements.kvc"), PART_MATERIAL, "Wood");
    ASSERT_NE(wood, nullptr);
    auto* scene = static_cast<RPartInst*>(wood->instance->parent);
    ASSERT_NE(scene, nullptr);
    LHTable* contents = scene->contents;
    // Walks the scene's table to find the slot that holds this instance, because the item is taken
    // out and put back by slot. A negative slot marks the end of the table.
    int32_t slot = LHTableHead(contents);
    while (slot >= 0 && LHTableItemGet(contents, slot) != wood->instance)
        slot = LHTableItemNext(contents, slot);
    ASSERT_GE(slot, 0);
    // The slot in front is noted before the removal, since that is where the item is added again.
    // The item must therefore not be the first in the table.
    const int32_t before = LHTableItemPrev(contents, slot);
    ASSERT_GE(before, 0);
    ASSERT_EQ(LHTableSub(contents, slot), wood->instance);

    Shown start;
    bool seen = false;
    ResultCode rc = Browse([&] { return SCatalogView(frame, wood->instance, wood->owner); },
                           [&](HWND dialog) { start = ShownBy(dialog); }, &seen);
    // Puts the item back before any result is checked, so that a failed check cannot leave the
    // scene without it. Getting the same slot again shows that the table is as it was.
    ASSERT_EQ(LHTableAdd(contents, before, wood->instance), slot);
    EXPECT_EQ(rc, RC_OK);
    ASSERT_TRUE(seen);
    EXPECT_EQ(start.type, "Material");
    // The catalog lists 8 materials, and one has been taken out.
    EXPECT_EQ(start.count, 7);
    EXPECT_EQ(start.selected, -1);
    // The position is the selected index plus one, so with nothing selected it is -1 + 1 = 0.
    EXPECT_EQ(start.position, "0 of 7");
    EXPECT_FALSE(start.back);
    EXPECT_TRUE(start.forth);
    EXPECT_EQ(start.data, "");
}

// View > Catalog: a part of the project's own opens the browser with no catalog chosen; the
// first and previous buttons are off; a light opens nothing.
TEST_F(CatalogBrowser, ViewCatalogOnTheSelection)
{
    CatalogOpen("Building_Elements.kvc");
    // Selecting everything in this project gives the menu command a part that belongs to no
    // catalog.
    ASSERT_EQ(ProjectSelectAll("Part.kvp"), RC_OK);
    ASSERT_NE(EdSelListGet(), nullptr);
    Shown own;
    bool seen = false;
    EXPECT_EQ(Browse([&] { return MenuCommand(4, 0x800); }, [&](HWND dialog) { own = ShownBy(dialog); }, &seen),
              RC_OK);
    ASSERT_TRUE(seen);
    EXPECT_EQ(own.title, "Catalog - ");
    EXPECT_EQ(own.type, "3D Part");
    EXPECT_EQ(own.catalog, "");
    EXPECT_EQ(own.count, 0);

    ASSERT_EQ(ProjectSelectAll("Room.kvp"), RC_OK);
    LList* selection = EdSelListGet();
    ASSERT_NE(selection, nullptr);
    // Makes sure that the selection starts with a light, as otherwise the missing browser below
    // would prove nothing.
    ASSERT_EQ(static_cast<const EdSelListEntry*>(LListHead(selection)->data)->inst->kind, PART_LIGHT);
    // The command succeeds without opening a browser. Browse clears seen first, so the true from
    // the earlier run does not carry over, and a browser that did open would be closed and
    // reported rather than block the test.
    EXPECT_EQ(Browse([&] { return MenuCommand(4, 0x800); }, [](HWND) {}, &seen), RC_OK);
    EXPECT_FALSE(seen);
}
