// Object viewers: one window per opening, listed until it is destroyed, closed with its
// catalog, spun only from a press on the object; exactly one error box when one cannot open.
#include "observed.h"

namespace {

const char kViewerClass[] = "CorvaneObjectViewerClass";

// The first 3D part of a catalog tree.
WorldTreeNode* FirstPart(WorldTreeNode* node)
{
    if (!node)
        return nullptr;
    if (node->kind == PART_3D && node->instance)
        return node;
    for (LListItem* item = LListHead(node->children); item; item = LListItemNext(item))
        if (WorldTreeNode* found = FirstPart(static_cast<WorldTreeNode*>(item->data)))
            return found;
    return nullptr;
}

std::vector<HWND> Viewers()
{
    return ThreadWindowsOfClass(kViewerClass, true);
}

int32_t OpenViewers()
{
    HTable* table = SObjViewTableGet();
    return table ? table->usedCount : 0;
}

class ObjectViewers : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
    }
    // The first 3D part of a shipped catalog, opened as the user would.
    WorldTreeNode* CatalogPart(const char* file)
    {
        // A typed name: '1' before the path.
        std::string name(1, '1');
        name += ProgramFolder();
        name += "Catalog\\";
        name += file;
        EXPECT_EQ(ESFileOpen(&name[0]), RC_OK) << file;
        Pump();
        return FirstPart(WorldNode());
    }
};

} // namespace

TEST_F(ObjectViewers, EachOpeningIsAViewerAndClosingACatalogClosesOnlyItsOwn)
{
    WorldTreeNode* chair = CatalogPart("Furniture.kvc");
    ASSERT_NE(chair, nullptr);
    WorldTreeNode* element = CatalogPart("Building_Elements.kvc");
    ASSERT_NE(element, nullptr);
    ASSERT_NE(chair->instance->file, element->instance->file);

    EXPECT_EQ(SObjViewNew(chair->instance, chair->owner), RC_OK);
    EXPECT_EQ(SObjViewNew(chair->instance, chair->owner), RC_OK);
    EXPECT_EQ(SObjViewNew(element->instance, element->owner), RC_OK);
    Pump();
    std::vector<HWND> viewers = Viewers();
    EXPECT_EQ(viewers.size(), 3u);
    EXPECT_EQ(OpenViewers(), 3);
    for (HWND w : viewers)
        EXPECT_EQ(GetWindow(w, GW_OWNER), frame);

    EXPECT_EQ(SObjViewTableCloseViews(SObjViewTableGet(), chair->instance->file), RC_OK);
    Pump();
    viewers = Viewers();
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(OpenViewers(), 1);

    // Destroyed, it leaves the table: closing its catalog then finds nothing.
    DestroyWindow(viewers[0]);
    EXPECT_EQ(OpenViewers(), 0);
    EXPECT_EQ(SObjViewTableCloseViews(SObjViewTableGet(), element->instance->file), RC_OK);
    EXPECT_EQ(SObjViewTableCloseViews(SObjViewTableGet(), nullptr), RC_FAIL);
    EXPECT_EQ(SObjViewTableCloseViews(nullptr, element->instance->file), RC_FAIL);
}

TEST_F(ObjectViewers, OnlyAPressOnTheObjectSpinsIt)
{
    WorldTreeNode* part = CatalogPart("Building_Elements.kvc");
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(SObjViewNew(part->instance, part->owner), RC_OK);
    Pump();
    std::vector<HWND> viewers = Viewers();
    ASSERT_EQ(viewers.size(), 1u);
    HWND viewer = viewers[0];
    RECT client;
    GetClientRect(viewer, &client);
    EXPECT_EQ(client.right, 256);
    EXPECT_EQ(client.bottom, 256);

    // A point on the object and one beside it, as the engine's pick sees them: the preview
    // follows the viewer's two leading words.
    auto* record = reinterpret_cast<char*>(GetWindowLongPtrA(viewer, 0));
    ASSERT_NE(record, nullptr);
    auto* preview = reinterpret_cast<ESObjView*>(record + 2 * sizeof(int32_t));
    ASSERT_EQ(preview->window, viewer);
    POINT on = {-1, -1}, beside = {-1, -1};
    for (int y = 8; y < 256; y += 8)
        for (int x = 8; x < 256; x += 8) {
            if (ESObjViewPick(preview, POINT{x, y}) == 1) {
                if (on.x < 0)
                    on = {x, y};
            } else if (beside.x < 0) {
                beside = {x, y};
            }
        }
    ASSERT_GE(on.x, 0);
    ASSERT_GE(beside.x, 0);

    SendMessageA(viewer, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(beside.x, beside.y));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageA(viewer, WM_LBUTTONUP, 0, MAKELPARAM(beside.x, beside.y));

    SendMessageA(viewer, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
    EXPECT_EQ(GetCapture(), viewer);
    SendMessageA(viewer, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(on.x + 20, on.y - 5));
    SendMessageA(viewer, WM_LBUTTONUP, 0, MAKELPARAM(on.x + 20, on.y - 5));
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(viewer);
    EXPECT_EQ(OpenViewers(), 0);
}

TEST_F(ObjectViewers, ViewerThatCannotBeMadeShowsOneErrorBoxAndLeavesNoWindow)
{
    WorldTreeNode* part = CatalogPart("Furniture.kvc");
    ASSERT_NE(part, nullptr);
    // No open file has that index.
    ResultCode result = Answering(IDOK, [&] { return SObjViewNew(part->instance, 77); });
    EXPECT_EQ(result, RC_FAIL);
    EXPECT_EQ(boxes.size(), 1u);
    Pump();
    EXPECT_TRUE(Viewers().empty());
    EXPECT_EQ(OpenViewers(), 0);
}
