// The Material Editor run as a user reaches it: Edit > Material on a selected chair of a
// fixture project, its real modal dialog driven by posted messages.
#include <string.h>
#include <string>
#include "project_kit.h"
#include "rcore.h"
#include "../anyfile/dialogscript.h"
#include <commctrl.h>

namespace {

class MaterialEditor : public EditorsTest {
protected:
    // Edit > Material on the red chair.
    ResultCode Run(DialogScript& script)
    {
        Select({Chair(2)});
        return Menu(script, 0x8000);
    }

    static HWND Editor() { return Dialog("Material Editor", 1000); }

    static std::string Finish(HWND d)
    {
        LRESULT at = SendDlgItemMessageA(d, 1000, CB_GETCURSEL, 0, 0);
        char text[64] = "";
        if (at >= 0)
            SendDlgItemMessageA(d, 1000, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }

    static int Slider(HWND d, int id) { return static_cast<int>(SendDlgItemMessageA(d, id, TBM_GETPOS, 0, 0)); }

    const EPropMaterial* OwnMaterial()
    {
        RPartInst* m = nullptr;
        int32_t declared = 0;
        EXPECT_EQ(RPartLTInstFindLastLTInst(Chair(2), PART_MATERIAL, &m, &declared), RC_OK);
        return m ? static_cast<const EPropMaterial*>(EInstProps(m)) : nullptr;
    }
};

} // namespace

TEST_F(MaterialEditor, OpensOnTheMatchingFinishAndAChosenFinishMovesTheSlidersAndIsWritten)
{
    std::string opened, chosen;
    int flat = -1, glossy = -1, dark = -1, rough = -1;
    bool applyOn = false;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        opened = Finish(d);
        flat = Slider(d, 1035);
        LRESULT shiny = SendDlgItemMessageA(d, 1000, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>("Shiny"));
        SendDlgItemMessageA(d, 1000, CB_SETCURSEL, static_cast<WPARAM>(shiny), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(1000, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, 1000)));
        chosen = Finish(d);
        glossy = Slider(d, 1035);
        dark = Slider(d, 1034);
        rough = Slider(d, 1004);
        applyOn = IsWindowEnabled(GetDlgItem(d, 1018));
        DialogScript::Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(Run(script), RC_OK);
    // The red chair's levels (0.5, 0.1, 0.1) are those of "Gray Dull".
    EXPECT_EQ(opened, "Gray Dull");
    EXPECT_EQ(flat, 10);
    EXPECT_EQ(chosen, "Shiny");
    EXPECT_EQ(glossy, 70);
    EXPECT_EQ(dark, 50);
    EXPECT_EQ(rough, 80);
    EXPECT_TRUE(applyOn);
    const EPropMaterial* own = OwnMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(own->flatGlossy[1], 0.7f);
    EXPECT_FLOAT_EQ(own->roughSmooth[2], 0.8f);
    // The colour was not touched and is not written over.
    EXPECT_EQ(own->color[0], 1.0f);
}

TEST_F(MaterialEditor, OkWithNothingChangedWritesNothingAndThePreviewMaterialServesTheNextRun)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        DialogScript script;
        script.Then([&] {
            HWND d = Editor();
            if (!d)
                return false;
            DialogScript::Click(d, IDOK);
            return true;
        });
        EXPECT_EQ(Run(script), RC_OK);
        EXPECT_EQ(file->modified, FILEMARK_CLEAN);
    }
}
