// The Material Editor run as a user reaches it: Edit > Material on a selected chair of a
// fixture project, its real modal dialog driven by posted messages.
#include <string.h>
#include <string>
#include "project_kit.h"
#include "rcore.h"
#include "../anyfile/dialogscript.h"
#include <commctrl.h>

namespace {

class MaterialEditor : public ProjectTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
        Load(kEditorsProject, "editors.kvp");
        INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
        InitCommonControlsEx(&classes);
    }

    void TearDown() override
    {
        EdSelListClear(&ref);
        // The editor's preview material is kept for its next run; the engine's stop frees it.
        EdMaterialPreviewRelease();
        EngineTest::TearDown();
    }

    RPartInst* Chair(int n) { return Child(ref.scene, PART_3D, n); }

    ResultCode Run(DialogScript& script)
    {
        EXPECT_EQ(EdSelListClear(&ref), RC_OK);
        EXPECT_EQ(EdSelListAdd(Chair(2), ref.scene, ref.view, ref.file), RC_OK);
        script.Start(15000);
        ESEvent e{};
        e.view = view;
        e.kind = 5;
        e.action = MENUGROUP_EDIT;
        e.detail = 0x8000;
        ResultCode rc = ESMenuSelect(&e);
        script.Stop();
        EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
        return rc;
    }

    static HWND Editor()
    {
        for (HWND w : DialogScript::Dialogs())
            if (DialogScript::Text(w) == "Material Editor" && GetDlgItem(w, 1000))
                return w;
        return nullptr;
    }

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
