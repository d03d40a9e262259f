// File > Import Image in the program's frame: the catalog written from the template, the
// dialog answered as a user answers it, and the new material shown in the world window.
#include "shelltest.h"

#include <functional>
#include "anyfile.h"
#include "worldwin.h"
#include "../anyfile/scratchfolder.h"
#include "../shared/picturewrite.h"

namespace {

WorldTreeNode* Below(WorldTreeNode* node, const std::function<bool(WorldTreeNode*)>& wanted)
{
    for (LListItem* item = node ? LListHead(node->children) : nullptr; item; item = LListItemNext(item)) {
        auto* child = static_cast<WorldTreeNode*>(item->data);
        if (wanted(child))
            return child;
        if (WorldTreeNode* found = Below(child, wanted))
            return found;
    }
    return nullptr;
}

bool Named(WorldTreeNode* node, const char* name)
{
    return node->name[0] == '1' && strcmp(node->name + 1, name) == 0;
}

class ImportImage : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
        if (gApp.splash)
            SendMessageA(gApp.splash, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        // A program folder of the test's own, so the catalog and its folder are made there.
        UStr was = FilePathSystemGet(UStrNew('*'));
        ASSERT_NE(was, nullptr);
        shipped = std::string(was + 1);
        UStrDel(was);
        program = scratch.MakeFolder("Program");
        std::string typed = "1" + program;
        ASSERT_EQ(FilePathSystemSet(typed.data()), RC_OK);
    }
    void TearDown() override
    {
        FrameEnd();
        std::string typed = "1" + shipped;
        FilePathSystemSet(typed.data());
        ShellTest::TearDown();
    }

    ScratchFolder scratch;
    std::string program, shipped;
    IniSections images{{"Images"}};
};

} // namespace

TEST_F(ImportImage, APictureImportedAsMaterialShowsInTheCatalogsMaterialsTab)
{
    const std::string picture = scratch / "Oak Boards.bmp";
    ASSERT_TRUE(PictureWrite(picture, 24, 12, RGB(150, 100, 40)));
    std::vector<std::string> told;
    DialogScript script;
    script.Then([&] {
        // The catalog is new: the user is told so.
        HWND box = nullptr;
        for (HWND w : DialogScript::Dialogs())
            if (GetDlgItem(w, 0xFFFF) && !GetDlgItem(w, 1010))
                box = w;
        if (!box)
            return false;
        told.push_back(DialogScript::MessageText(box));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    script.Then([&] {
        HWND d = DialogScript::FindDialog("Import Image");
        if (!d || !GetDlgItem(d, 1010))
            return false;
        SetDlgItemTextA(d, 1010, picture.c_str());
        DialogScript::Click(d, IDOK);
        return true;
    });
    script.Start(20000);
    const ResultCode rc = SMenuFileImportImage(frame, 0, nullptr, 0);
    script.Stop();
    Pump();
    EXPECT_TRUE(script.Finished()) << script.StepsDone();
    EXPECT_EQ(rc, RC_OK);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Cannot find the Imported Image catalog in the Catalog directory.  \nCreating a new one now.");
    EXPECT_TRUE(FileExist((program + "\\Catalog\\Imported_Images.kvc").c_str(), nullptr));

    auto root = reinterpret_cast<decltype(&TreeViewRootNodeGet)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("worldwin.dll"), "TreeViewRootNodeGet")));
    ASSERT_NE(root, nullptr);
    WorldTreeNode* catalog = Below(root(), [](WorldTreeNode* n) {
        return n->kind == WNODE_FILE && Named(n, "Imported Images");
    });
    ASSERT_NE(catalog, nullptr);
    WorldTreeNode* scene = Below(catalog, [](WorldTreeNode* n) { return n->kind == PART_SCENE && Named(n, "Materials"); });
    ASSERT_NE(scene, nullptr);
    WorldTreeNode* tab = Below(scene, [](WorldTreeNode* n) { return n->kind == WNODE_CATEGORY && Named(n, "Materials"); });
    ASSERT_NE(tab, nullptr);
    WorldTreeNode* item = Below(tab, [](WorldTreeNode* n) { return n->kind == PART_MATERIAL; });
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(Named(item, "Oak Boards"));
}
