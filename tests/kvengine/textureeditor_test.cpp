// The Texture Editor on a texture-settings record, its real modal dialog driven by posted
// messages over a view window of a fixture project.
#include <string.h>
#include <string>
#include "project_kit.h"
#include "../anyfile/dialogscript.h"

namespace {

// Runs the real modal texture settings dialog and answers it from a DialogScript. A test fills the
// texture record and queues lambdas that find the dialog, type, click and capture what it shows.
// Run then starts the script, blocks in EdTextureEdit until the dialog closes, and stops the
// script. The captured values and the record are checked after that.
class TextureEditor : public EditorsTest {
protected:
    void SetUp() override
    {
        EditorsTest::SetUp();
        edit = EdPropEditNew(PART_PICTURE);
        ASSERT_NE(edit, nullptr);
        // The dialog shows this name as its title, which the first test checks.
        edit->name = UStrBuildCpy(nullptr, '1', "Oak");
    }

    void TearDown() override
    {
        // The edit goes before the base fixture, the reverse of the order in SetUp.
        EdPropEditDel(edit);
        EditorsTest::TearDown();
    }

    EPropTexture& Record() { return *static_cast<EPropTexture*>(edit->record); }

    // The script must be running before EdTextureEdit is called, because a modal call gives
    // control back only once the dialog is closed. The Finished check catches a dialog that closed
    // before all steps were done.
    ResultCode Run(DialogScript& script)
    {
        script.Start(15000);
        ResultCode rc = EdTextureEdit(ref.window, edit);
        script.Stop();
        EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
        return rc;
    }

    static HWND Editor() { return TextureSettingsFind(); }

    EdPropEdit* edit = nullptr;
};

} // namespace

// A 2 x 1 tile has the ratio 2, so typing a width of 4 must give a height of 4 / 2 = 2.
TEST_F(TextureEditor, AKeptAspectMakesTheHeightFollowTheWidth)
{
    Record().tileWidth = 2.0f;
    Record().tileHeight = 1.0f;
    Record().flags = 0x04;
    std::string title, height;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        title = DialogScript::Text(d);
        SetDlgItemTextA(d, 1028, "4");
        // SendMessage returns after the dialog has handled the message, so the new height can be
        // read on the next line.
        SendMessageA(d, EDM_VALIDATE, 1028, 0);
        height = DialogScript::ItemText(d, 1029);
        DialogScript::Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(title, "Oak");
    EXPECT_EQ(height, "2");
    EXPECT_FLOAT_EQ(Record().tileWidth, 4.0f);
    EXPECT_FLOAT_EQ(Record().tileHeight, 2.0f);
    // Both size bits must be set: 0x800 and 0x1000 make 0x1800. Other bits are masked out and not
    // judged.
    EXPECT_EQ(edit->changed & (0x800 | 0x1000), 0x1800u);
}

TEST_F(TextureEditor, TileGreysClippingAndStretchWithoutAspectGreysCentreAndClipping)
{
    // These start as true so that a step that never ran cannot satisfy the EXPECT_FALSE checks.
    bool tileClip = true, stretchCentre = true, stretchClip = true;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        tileClip = IsWindowEnabled(GetDlgItem(d, 1022));
        // The range is button 1039 alone and the button to check is 0, so this call just clears
        // 1039.
        CheckRadioButton(d, 1039, 1039, 0);
        CheckDlgButton(d, 1005, BST_CHECKED);
        DialogScript::Click(d, 1005);
        return true;
    }).Then([&] {
        HWND d = Editor();
        stretchCentre = IsWindowEnabled(GetDlgItem(d, 1023));
        stretchClip = IsWindowEnabled(GetDlgItem(d, 1022));
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    edit->changed = 0x1 | 0x10;
    EXPECT_EQ(Run(script), RC_CANCELLED);
    EXPECT_FALSE(tileClip);
    EXPECT_FALSE(stretchCentre);
    EXPECT_FALSE(stretchClip);
    // Cancel drops only the editor's own bits.
    EXPECT_EQ(edit->changed, 0x11u);
}

TEST_F(TextureEditor, TileSizesOutsideTheLimitsAreRefused)
{
    // One value lies below 0.001 and the other above 1000. The refused OK must leave the editor
    // open, since the later steps still look for it.
    for (const char* typed : {"0.0005", "1001"}) {
        SCOPED_TRACE(typed);
        std::string told;
        DialogScript script;
        script.Then([&] {
            HWND d = Editor();
            if (!d)
                return false;
            SetDlgItemTextA(d, 1028, typed);
            DialogScript::Click(d, IDOK);
            return true;
        }).Then([&] {
            HWND d = Editor();
            return d && DialogScript::OwnedBoxClose(d, &told);
        }).Then([&] {
            HWND d = Editor();
            // The message box has to be gone before Cancel is clicked on the window that owns it.
            if (!d || DialogScript::FindOwned(d))
                return false;
            DialogScript::Click(d, IDCANCEL);
            return true;
        });
        EXPECT_EQ(Run(script), RC_CANCELLED);
        EXPECT_EQ(told, "Please enter a number between 0.001 and 1000.");
    }
}

// Opening and cancelling is enough to store the ratio, so it outlives the dialog. It cannot come
// from the record, which holds 3 x 0 by the second run; the width 4 still gives 4 / 2 = 2.
TEST_F(TextureEditor, AHeightOfZeroAtOpeningKeepsTheLastRatio)
{
    // A 2 x 1 texture sets the ratio 2; the next one, 3 x 0, has none to give.
    Record().tileWidth = 2.0f;
    Record().tileHeight = 1.0f;
    DialogScript first;
    first.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Run(first), RC_CANCELLED);
    Record().tileWidth = 3.0f;
    Record().tileHeight = 0.0f;
    Record().flags = 0x04;
    std::string height;
    DialogScript second;
    second.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        SetDlgItemTextA(d, 1028, "4");
        SendMessageA(d, EDM_VALIDATE, 1028, 0);
        height = DialogScript::ItemText(d, 1029);
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Run(second), RC_CANCELLED);
    EXPECT_EQ(height, "2");
}
