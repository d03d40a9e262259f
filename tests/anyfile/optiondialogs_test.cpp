#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "anyfile.h"
#include "../../anyfile/fileservices.h"
#include "../../anyfile/saveoptions.h"
#include "../../anyfile/dialogres.h"
#include "dialogscript.h"
#include "scratchfolder.h"

namespace {

const char kVrml[] = "VRMLSaveOptions";
const char kHtml[] = "HTMLSaveOptions";

struct HelpCall {
    std::string file;
    UINT command;
    ULONG_PTR context;
};
std::vector<HelpCall> gHelpCalls;

BOOL WINAPI RecordWinHelp(HWND, LPCSTR file, UINT command, ULONG_PTR data)
{
    gHelpCalls.push_back({file, command, data});
    return TRUE;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Runs one of the option dialogs with a script; the program folder holds a help file.
class OptionDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        gHelpCalls.clear();
        gFileHelpWinHelp = RecordWinHelp;
        dir.MakeFile("Domvra3D.hlp");
        OwnedUStr folder(UStrBuildCpy(nullptr, '1', dir.Path().c_str()));
        ASSERT_EQ(FilePathSystemSet(folder.s), 0);
        type = FileSaveTypeNew();
        ASSERT_NE(type, nullptr);
    }
    void TearDown() override
    {
        FileSaveTypeDel(type);
        gFileHelpWinHelp = WinHelpA;
    }

    // Runs the VRML or HTML dialog of the save dialog's options button under the script.
    void RunVrml()
    {
        script.Start();
        EXPECT_EQ(VRMLOptionsDlgForSave(FileModuleInstance(), nullptr, type), 0);
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsDone();
        EXPECT_TRUE(script.Finished()) << "ended after step " << script.StepsDone();
        script.Stop();
    }
    void RunHtml()
    {
        script.Start();
        EXPECT_EQ(HTMLOptionsDlgForSave(FileModuleInstance(), nullptr, type), 0);
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsDone();
        EXPECT_TRUE(script.Finished()) << "ended after step " << script.StepsDone();
        script.Stop();
    }

    // Steps: wait for the dialog with this caption and keep it in *dialog.
    DialogScript::Step Opened(const char* caption, HWND* dialog)
    {
        return [caption, dialog] { return (*dialog = DialogScript::FindDialog(caption)) != nullptr; };
    }
    DialogScript::Step Closed(const HWND* dialog)
    {
        return [dialog] { return !IsWindow(*dialog) || !IsWindowVisible(*dialog); };
    }
    // Waits for the complaint over dialog, keeps its text and closes it.
    DialogScript::Step Complaint(const HWND* dialog, std::string* text)
    {
        return [dialog, text] {
            HWND box = DialogScript::FindOwned(*dialog);
            if (!box)
                return false;
            *text = DialogScript::MessageText(box);
            DialogScript::Click(box, IDOK);
            return true;
        };
    }

    IniSections ini{{kVrml, kHtml}};
    ScratchFolder dir;
    FileSaveType* type = nullptr;
    DialogScript script;
    HWND dialog = nullptr;
};

} // namespace

TEST_F(OptionDialogs, VrmlWithoutSelectionOffersOnlyTheEntireScene)
{
    type->code = SAVETYPE_VRML1;
    type->nothingSelected = 1;
    bool textures = false, mapping = true, normals = true, entire = false, selectedEnabled = true;
    std::string light, ambient;
    script.Then(Opened("VRML Options", &dialog))
        .Then([&] {
            textures = Checked(dialog, IDC_VRML_TEXTURES);
            mapping = Checked(dialog, IDC_VRML_MAPPING);
            normals = Checked(dialog, IDC_VRML_NORMALS);
            entire = Checked(dialog, IDC_VRML_ENTIRE);
            selectedEnabled = Enabled(dialog, IDC_VRML_SELECTED);
            light = DialogScript::ItemText(dialog, IDC_VRML_LIGHT);
            ambient = DialogScript::ItemText(dialog, IDC_VRML_AMBIENT);
            DialogScript::Click(dialog, IDOK);
            return true;
        });
    RunVrml();
    // A fresh INI: textures and mapping on, normals off, both adjustments 100.
    EXPECT_TRUE(textures);
    EXPECT_TRUE(mapping);
    EXPECT_FALSE(normals);
    EXPECT_TRUE(entire);
    EXPECT_FALSE(selectedEnabled);
    EXPECT_EQ(light, "100");
    EXPECT_EQ(ambient, "100");
    ASSERT_NE(type->vrml, nullptr);
    EXPECT_EQ(type->vrml->entireScene, 1);
    EXPECT_EQ(IniGet(kVrml, "SaveEntireScene"), "1");
    EXPECT_EQ(IniGet(kVrml, "SaveTexture"), "1");
    EXPECT_EQ(IniGet(kVrml, "SaveVertexNormal"), "0");
    EXPECT_EQ(IniGet(kVrml, "LightAdjustment"), "100.00%");
    EXPECT_EQ(IniGet(kVrml, "MaterialAmbientAdjustment"), "100.00%");
}

TEST_F(OptionDialogs, VrmlWithSelectionChecksSelectedItemsAndClampsStoredPercentages)
{
    type->code = SAVETYPE_VRML2;
    type->nothingSelected = 0;
    IniSet(kVrml, "SaveEntireScene", "1");
    IniSet(kVrml, "LightAdjustment", "250.00%");
    IniSet(kVrml, "MaterialAmbientAdjustment", "-5");
    bool entire = true, selected = false, selectedEnabled = false;
    std::string light, ambient;
    script.Then(Opened("VRML Options", &dialog))
        .Then([&] {
            entire = Checked(dialog, IDC_VRML_ENTIRE);
            selected = Checked(dialog, IDC_VRML_SELECTED);
            selectedEnabled = Enabled(dialog, IDC_VRML_SELECTED);
            light = DialogScript::ItemText(dialog, IDC_VRML_LIGHT);
            ambient = DialogScript::ItemText(dialog, IDC_VRML_AMBIENT);
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        });
    RunVrml();
    EXPECT_FALSE(entire);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(selectedEnabled);
    EXPECT_EQ(light, "200");
    EXPECT_EQ(ambient, "0");
    // The clamped values stay in the record after Cancel; the INI file is not written.
    ASSERT_NE(type->vrml, nullptr);
    EXPECT_EQ(type->vrml->lightAdjustment, 200.0f);
    EXPECT_EQ(type->vrml->ambientAdjustment, 0.0f);
    EXPECT_EQ(IniGet(kVrml, "LightAdjustment"), "250.00%");

    // OK with the selection radio stores "only the selected items".
    script.Reset();
    script.Then(Opened("VRML Options", &dialog))
        .Then([&] {
            DialogScript::Click(dialog, IDOK);
            return true;
        });
    RunVrml();
    EXPECT_EQ(type->vrml->entireScene, 0);
    EXPECT_EQ(IniGet(kVrml, "SaveEntireScene"), "0");
    EXPECT_EQ(IniGet(kVrml, "LightAdjustment"), "200.00%");
}

TEST_F(OptionDialogs, VrmlOkRefusesAnOutOfRangeLightIntensity)
{
    type->code = SAVETYPE_VRML1;
    std::string complaint;
    bool openAfterComplaint = false;
    script.Then(Opened("VRML Options", &dialog))
        .Then([&] {
            SetDlgItemTextA(dialog, IDC_VRML_LIGHT, "250");
            SetDlgItemTextA(dialog, IDC_VRML_AMBIENT, "50%");
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then(Complaint(&dialog, &complaint))
        .Then([&] {
            if (DialogScript::FindOwned(dialog))
                return false;
            openAfterComplaint = IsWindowVisible(dialog) != FALSE;
            SetDlgItemTextA(dialog, IDC_VRML_LIGHT, "150.5");
            DialogScript::Click(dialog, IDOK);
            return true;
        });
    RunVrml();
    EXPECT_EQ(complaint, "Please enter a number between 0 and 200.");
    EXPECT_TRUE(openAfterComplaint);
    EXPECT_EQ(IniGet(kVrml, "LightAdjustment"), "150.50%");
    EXPECT_EQ(IniGet(kVrml, "MaterialAmbientAdjustment"), "50.00%");
}

TEST_F(OptionDialogs, VrmlValidatesABoxWhenTheFocusLeavesItButNotForResetOrCancel)
{
    type->code = SAVETYPE_VRML1;
    IniSet(kVrml, "LightAdjustment", "80");
    std::string complaint;
    bool complainedForCancel = false, complainedForReset = false;
    int ticks = 0;
    std::string afterReset;
    // Watches for a complaint over a few ticks.
    auto quiet = [&](bool* complained) {
        return [&, complained] {
            if (DialogScript::FindOwned(dialog))
                *complained = true;
            if (++ticks < 10)
                return false;
            ticks = 0;
            return true;
        };
    };
    script.Then(Opened("VRML Options", &dialog))
        .Then([&] {
            // Leaving the light box for the ambience box checks the light box.
            SetFocus(GetDlgItem(dialog, IDC_VRML_LIGHT));
            SetDlgItemTextA(dialog, IDC_VRML_LIGHT, "300");
            SetFocus(GetDlgItem(dialog, IDC_VRML_AMBIENT));
            return true;
        })
        .Then(Complaint(&dialog, &complaint))
        .Then([&] {
            if (DialogScript::FindOwned(dialog))
                return false;
            // The complaint put the focus back in the light box; leave it for Cancel.
            SetFocus(GetDlgItem(dialog, IDCANCEL));
            return true;
        })
        .Then(quiet(&complainedForCancel))
        .Then([&] {
            SetFocus(GetDlgItem(dialog, IDC_VRML_LIGHT));
            SetFocus(GetDlgItem(dialog, IDC_VRML_LIGHT_RESET));
            return true;
        })
        .Then(quiet(&complainedForReset))
        .Then([&] {
            DialogScript::Click(dialog, IDC_VRML_LIGHT_RESET);
            return true;
        })
        .Then([&] {
            afterReset = DialogScript::ItemText(dialog, IDC_VRML_LIGHT);
            DialogScript::Click(dialog, IDOK);
            return true;
        });
    RunVrml();
    EXPECT_EQ(complaint, "Please enter a number between 0 and 200.");
    EXPECT_FALSE(complainedForCancel);
    EXPECT_FALSE(complainedForReset);
    EXPECT_EQ(afterReset, "80");
    EXPECT_EQ(IniGet(kVrml, "LightAdjustment"), "80.00%");
}

TEST_F(OptionDialogs, HelpButtonsAndF1OpenTheDialogsHelpContexts)
{
    type->code = SAVETYPE_HTML;
    HWND html = nullptr, vrml = nullptr;
    script.Then(Opened("HTML Options", &html))
        .Then([&] {
            DialogScript::Click(html, IDC_HTML_HELP);
            SendMessageA(html, WM_HELP, 0, 0);
            DialogScript::Click(html, IDC_HTML_ADVANCED);
            return true;
        })
        .Then(Opened("VRML Options", &vrml))
        .Then([&] {
            DialogScript::Click(vrml, IDC_VRML_HELP);
            DialogScript::Click(vrml, IDCANCEL);
            return true;
        })
        .Then(Closed(&vrml))
        .Then([&] {
            DialogScript::Click(html, IDCANCEL);
            return true;
        });
    RunHtml();
    ASSERT_EQ(gHelpCalls.size(), 3u);
    std::string file = dir / "Domvra3D.hlp";
    ULONG_PTR contexts[] = {21300, 21300, 21200};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(_stricmp(gHelpCalls[i].file.c_str(), file.c_str()), 0) << gHelpCalls[i].file;
        EXPECT_EQ(gHelpCalls[i].command, static_cast<UINT>(HELP_CONTEXT));
        EXPECT_EQ(gHelpCalls[i].context, contexts[i]);
    }
}

TEST_F(OptionDialogs, HtmlShowsTheStoredOptionsAndOkKeepsWhatWasTyped)
{
    type->code = SAVETYPE_HTML;
    bool vrml2 = false, advancedAtStart = false, advancedAfterJpeg = true;
    std::string width, height, title;
    script.Then(Opened("HTML Options", &dialog))
        .Then([&] {
            vrml2 = Checked(dialog, IDC_HTML_VRML2);
            advancedAtStart = Enabled(dialog, IDC_HTML_ADVANCED);
            width = DialogScript::ItemText(dialog, IDC_HTML_WIDTH);
            height = DialogScript::ItemText(dialog, IDC_HTML_HEIGHT);
            title = DialogScript::ItemText(dialog, IDC_HTML_TITLE);
            SetDlgItemTextA(dialog, IDC_HTML_TITLE, "My Room");
            SetDlgItemTextA(dialog, IDC_HTML_HEADING, "Ground floor");
            SetDlgItemTextA(dialog, IDC_HTML_TEXT, "Line one\r\nLine two");
            SetDlgItemTextA(dialog, IDC_HTML_WIDTH, "640");
            SetDlgItemTextA(dialog, IDC_HTML_HEIGHT, "480");
            CheckRadioButton(dialog, IDC_HTML_JPEG, IDC_HTML_VRML2, IDC_HTML_JPEG);
            DialogScript::Click(dialog, IDC_HTML_JPEG);
            return true;
        })
        .Then([&] {
            advancedAfterJpeg = Enabled(dialog, IDC_HTML_ADVANCED);
            DialogScript::Click(dialog, IDOK);
            return true;
        });
    RunHtml();
    EXPECT_TRUE(vrml2);
    EXPECT_TRUE(advancedAtStart);
    EXPECT_FALSE(advancedAfterJpeg);
    EXPECT_EQ(width, "128");
    EXPECT_EQ(height, "96");
    EXPECT_EQ(title, "");
    ASSERT_NE(type->html, nullptr);
    EXPECT_EQ(type->html->vrml->format, SAVETYPE_JPEG);
    EXPECT_EQ(type->html->width, 640);
    EXPECT_EQ(type->html->height, 480);
    EXPECT_STREQ(type->html->title, "1My Room");
    EXPECT_STREQ(type->html->heading, "1Ground floor");
    EXPECT_STREQ(type->html->text, "1Line one\r\nLine two");
    EXPECT_EQ(IniGet(kHtml, "SaveFormatType"), "512");
    EXPECT_EQ(IniGet(kHtml, "SaveBMSizeW"), "640");
    EXPECT_EQ(IniGet(kHtml, "SaveBMSizeH"), "480");
}

TEST_F(OptionDialogs, HtmlFormatWordPicksTheRadioAndTheAdvancedButton)
{
    struct {
        const char* stored;
        int radio;
        bool advanced;
    } cases[] = {{"-1", IDC_HTML_JPEG, false}, {"512", IDC_HTML_JPEG, false}, {"7", IDC_HTML_JPEG, false},
                 {"64", IDC_HTML_VRML1, true}, {"128", IDC_HTML_VRML2, true}};
    type->code = SAVETYPE_HTML;
    for (auto c : cases) {
        IniSet(kHtml, "SaveFormatType", c.stored);
        bool radio = false, advanced = !c.advanced;
        script.Reset();
        script.Then(Opened("HTML Options", &dialog))
            .Then([&] {
                radio = Checked(dialog, c.radio);
                advanced = Enabled(dialog, IDC_HTML_ADVANCED);
                DialogScript::Click(dialog, IDCANCEL);
                return true;
            });
        RunHtml();
        EXPECT_TRUE(radio) << c.stored;
        EXPECT_EQ(advanced, c.advanced) << c.stored;
    }
}

TEST_F(OptionDialogs, HtmlRefusesPreviewSizesOutOfRange)
{
    type->code = SAVETYPE_HTML;
    std::string tooSmall, tooLarge;
    script.Then(Opened("HTML Options", &dialog))
        .Then([&] {
            SetDlgItemTextA(dialog, IDC_HTML_WIDTH, "0");
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then(Complaint(&dialog, &tooSmall))
        .Then([&] {
            if (DialogScript::FindOwned(dialog))
                return false;
            SetDlgItemTextA(dialog, IDC_HTML_WIDTH, "640");
            SetDlgItemTextA(dialog, IDC_HTML_HEIGHT, "5000");
            DialogScript::Click(dialog, IDOK);
            return true;
        })
        .Then(Complaint(&dialog, &tooLarge))
        .Then([&] {
            if (DialogScript::FindOwned(dialog))
                return false;
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        });
    RunHtml();
    EXPECT_EQ(tooSmall, "Please enter a number between 1 and 2048.");
    EXPECT_EQ(tooLarge, "Please enter a number between 1 and 2048.");
    ASSERT_NE(type->html, nullptr);
    EXPECT_EQ(type->html->width, 128);
    EXPECT_EQ(type->html->height, 96);
    EXPECT_EQ(IniGet(kHtml, "SaveBMSizeW"), "<none>");
}

TEST_F(OptionDialogs, HtmlAdvancedEditsTheEmbeddedVrmlOptions)
{
    type->code = SAVETYPE_HTML;
    type->nothingSelected = 1;
    HWND html = nullptr, vrml = nullptr;
    HWND vrmlOwner = nullptr;
    bool selectedEnabled = true;
    script.Then(Opened("HTML Options", &html))
        .Then([&] {
            DialogScript::Click(html, IDC_HTML_ADVANCED);
            return true;
        })
        .Then(Opened("VRML Options", &vrml))
        .Then([&] {
            vrmlOwner = GetWindow(vrml, GW_OWNER);
            selectedEnabled = Enabled(vrml, IDC_VRML_SELECTED);
            CheckDlgButton(vrml, IDC_VRML_NORMALS, BST_CHECKED);
            DialogScript::Click(vrml, IDOK);
            return true;
        })
        .Then(Closed(&vrml))
        .Then([&] {
            DialogScript::Click(html, IDCANCEL);
            return true;
        });
    RunHtml();
    EXPECT_EQ(vrmlOwner, html);
    EXPECT_FALSE(selectedEnabled);
    ASSERT_NE(type->html, nullptr);
    EXPECT_EQ(type->html->vrml->saveNormals, 1);
    // The page's format word is the HTML dialog's, untouched by the VRML options.
    EXPECT_EQ(type->html->vrml->format, SAVETYPE_VRML2);
    EXPECT_EQ(IniGet(kVrml, "SaveVertexNormal"), "1");
}
