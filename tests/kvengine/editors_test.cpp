// What the four editors share, as tables across them: help, and the refusal of bad input.
// Each is reached as a user reaches it (Edit > 3D Part, Light or Material; the Texture Editor
// through the Material Editor's "Texture Settings...") and driven by posted messages.
#include <string>
#include "project_kit.h"
#include "helpcalls.h"
#include "../anyfile/dialogscript.h"

namespace {

constexpr int kHelpButton = 57670;
constexpr int kTextureSettings = 1043;
constexpr UINT kKeyF1 = 0x004D;     // WM_KEYF1, which the mingw headers leave out

struct Editor {
    const char* name;
    int32_t item;           // Edit menu item
    const char* caption;    // null: the Texture Editor, titled by its texture
    int32_t probe;          // a control only that editor has
    int32_t apply;          // its Apply button, 0 for none
};
const Editor kLight = {"light", 0x4000, "Light Editor", 1010, 1012};
const Editor kPart = {"3D part", 0x2000, "3D Part Editor", 1011, 1014};
const Editor kMaterial = {"material", 0x8000, "Material Editor", 1000, 1018};
const Editor kTexture = {"texture", 0x8000, nullptr, 1039, 0};

class Editors : public EditorsTest {
protected:
    void TearDown() override
    {
        HelpCallsPassOn(false);
        HelpCallsTake();
        EditorsTest::TearDown();
    }

    HWND Find(const Editor& e) const
    {
        if (e.caption)
            return Dialog(e.caption, e.probe);
        for (HWND w : DialogScript::Dialogs())
            if (GetDlgItem(w, e.probe) && GetDlgItem(w, 1028))
                return w;
        return nullptr;
    }

    // The script's first steps: the editor open (through the Material Editor for textures).
    void Reach(DialogScript& script, const Editor& e)
    {
        if (e.caption)
            return;
        script.Then([this] {
            HWND m = Dialog("Material Editor", 1000);
            if (!m)
                return false;
            DialogScript::Click(m, kTextureSettings);
            return true;
        });
    }

    // The last steps: the editor cancelled (and the Material Editor under the Texture Editor).
    void Leave(DialogScript& script, const Editor& e)
    {
        script.Then([this, &e] {
            HWND d = Find(e);
            if (!d || DialogScript::FindOwned(d))
                return false;
            DialogScript::Click(d, IDCANCEL);
            return true;
        });
        if (!e.caption)
            script.Then([this] {
                HWND m = Dialog("Material Editor", 1000);
                if (!m || DialogScript::FindOwned(m))
                    return false;
                DialogScript::Click(m, IDCANCEL);
                return true;
            });
    }

    // The items an editor is opened on: two lamps or chairs (one when single), the wood chair.
    void SelectFor(const Editor& e, bool single = false)
    {
        if (&e == &kLight)
            single ? Select({Lamp(0)}) : Select({Lamp(0), Lamp(1)});
        else if (&e == &kPart)
            single ? Select({Chair(0)}) : Select({Chair(0), Chair(1)});
        else
            Select({Chair(3)});
    }

    // The records the rows may touch: the first lamp and chair, the wood chair's material.
    std::string Records()
    {
        std::string bytes;
        auto add = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
        add(EInstProps(Lamp(0)), sizeof(EPropLight));
        add(EInstProps(Chair(0)), sizeof(EPropPart));
        RPartInst* m = nullptr;
        int32_t declared = 0;
        EXPECT_EQ(RPartLTInstFindLastLTInst(Chair(3), PART_MATERIAL, &m, &declared), RC_OK);
        add(m ? EInstProps(m) : nullptr, m ? sizeof(EPropMaterial) : 0);
        return bytes;
    }
};

} // namespace

TEST_F(Editors, HelpAndF1AskForTheEditorsTopicAndTheMissingHelpBoxIsOwnedByTheDialog)
{
    const struct {
        const Editor& editor;
        ULONG_PTR topic;
        bool button;
    } cases[] = {{kLight, 10500, true}, {kPart, 10600, true}, {kMaterial, 10800, true}, {kTexture, 10900, false}};
    HelpCallsPassOn(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor.name);
        std::vector<std::string> told;
        DialogScript script;
        Reach(script, c.editor);
        auto answer = [&] {
            HWND d = Find(c.editor);
            HWND box = d ? DialogScript::FindOwned(d) : nullptr;
            if (!box)
                return false;
            told.push_back(DialogScript::MessageText(box));
            DialogScript::Click(box, IDOK);
            return true;
        };
        if (c.button) {
            script.Then([&] {
                HWND d = Find(c.editor);
                if (!d)
                    return false;
                DialogScript::Click(d, kHelpButton);
                return true;
            }).Then(answer);
        }
        script.Then([&] {
            HWND d = Find(c.editor);
            if (!d || DialogScript::FindOwned(d))
                return false;
            // F1 as the system hands it to the window: its default handling asks for help.
            PostMessageA(d, kKeyF1, 0, 0);
            return true;
        }).Then(answer);
        Leave(script, c.editor);
        SelectFor(c.editor);
        EdMaterialPreviewRelease();
        EXPECT_EQ(Menu(script, c.editor.item), RC_OK);
        // Each dialog frees what it made but the Material Editor's kept preview material.
        EXPECT_EQ(liveChange, c.editor.item == 0x8000 ? 1 : 0);
        using Calls = std::vector<std::pair<std::string, ULONG_PTR>>;
        Calls expected(c.button ? 2 : 1, {"1Domvra3D.hlp#1", c.topic});
        EXPECT_EQ(HelpCallsTake(), expected);
        ASSERT_EQ(told.size(), c.button ? 2u : 1u);
        for (const std::string& text : told)
            EXPECT_NE(text.find("does not include Online Help"), std::string::npos) << text;
    }
    EXPECT_EQ(file->modified, FILEMARK_CLEAN);
}

TEST_F(Editors, BadInputIsRefusedWithTheDialogOpenTheFocusInTheBoxAndNothingChanged)
{
    constexpr EUnit kUnchanged = static_cast<EUnit>(-1);
    const struct Case {
        const char* what;
        const Editor& editor;
        int32_t first;          // a control clicked before typing, 0 for none
        int32_t box;
        const char* typed;
        const char* told;       // null: accepted
        EUnit unit = kUnchanged;    // the view's unit, for positions
    } cases[] = {
        {"intensity 120", kLight, 0, 1002, "120", "Please enter a number between 0 and 100."},
        {"intensity -1", kLight, 0, 1002, "-1", "Please enter a number between 0 and 100."},
        {"intensity abc", kLight, 0, 1002, "abc", "Please enter a number between 0 and 100."},
        {"cone 91", kLight, 1009, 1003, "91", "Please enter a number between 0 and 90."},
        {"light name blank", kLight, 0, 1015, "", "Please enter a name"},
        {"tile 0.0005", kTexture, 0, 1028, "0.0005", "Please enter a number between 0.001 and 1000."},
        {"tile 1001", kTexture, 0, 1029, "1001", "Please enter a number between 0.001 and 1000."},
        {"tile 0", kTexture, 0, 1028, "0", "Please enter a number between 0.001 and 1000."},
        {"x 500 mm within 100 m", kPart, 0, 1001, "500", nullptr, UNIT_MILLIMETERS},
        {"x 0.2 km beyond 100 m", kPart, 0, 1001, "0.2", "Please enter a number between -0.1 and 0.1.",
         UNIT_KILOMETERS},
        {"height below its least", kPart, 0, 1008, "0.05", "Please enter a number between 0.1 and 5."},
        {"height blank", kPart, 0, 1008, "", "Please enter a number between 0.1 and 5."},
        {"material name blank", kMaterial, 0, 1027, "", "Please enter a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unit != kUnchanged)
            Props<EPropView>(ref.view)->worldUnit = c.unit;
        const std::string before = Records();
        const int32_t mark = file->modified;
        std::string told;
        bool focused = false, applyOn = false;
        DialogScript script;
        Reach(script, c.editor);
        script.Then([&] {
            HWND d = Find(c.editor);
            if (!d)
                return false;
            if (c.first) {
                CheckRadioButton(d, 1007, 1009, c.first);
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(c.first, BN_CLICKED), 0);
            }
            SetFocus(GetDlgItem(d, c.box));
            SetDlgItemTextA(d, c.box, c.typed);
            DialogScript::Click(d, IDOK);
            return true;
        });
        if (c.told) {
            script.Then([&] {
                HWND d = Find(c.editor);
                return d && DialogScript::OwnedBoxClose(d, &told);
            }).Then([&] {
                HWND d = Find(c.editor);
                if (!d || DialogScript::FindOwned(d))
                    return false;
                focused = GetFocus() == GetDlgItem(d, c.box);
                applyOn = !c.editor.apply || IsWindowEnabled(GetDlgItem(d, c.editor.apply));
                return true;
            });
            Leave(script, c.editor);
        } else if (!c.editor.caption) {
            Leave(script, kMaterial);
        }
        SelectFor(c.editor, true);
        EdMaterialPreviewRelease();
        EXPECT_EQ(Menu(script, c.editor.item), RC_OK);
        // Each dialog frees what it made but the Material Editor's kept preview material.
        EXPECT_EQ(liveChange, c.editor.item == 0x8000 ? 1 : 0);
        if (!c.told) {
            EXPECT_NEAR(Props<EPropPart>(Chair(0))->position[0], 0.5f, 1e-6f);
            continue;
        }
        EXPECT_EQ(told, c.told);
        EXPECT_TRUE(focused);
        EXPECT_TRUE(applyOn);
        EXPECT_EQ(Records(), before);
        EXPECT_EQ(file->modified, mark);
    }
}
