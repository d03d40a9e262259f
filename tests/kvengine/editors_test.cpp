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
};
const Editor kLight = {"light", 0x4000, "Light Editor", 1010};
const Editor kPart = {"3D part", 0x2000, "3D Part Editor", 1011};
const Editor kMaterial = {"material", 0x8000, "Material Editor", 1000};
const Editor kTexture = {"texture", 0x8000, nullptr, 1039};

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

    // The items an editor is opened on: two lamps, two chairs, the wood chair.
    void SelectFor(const Editor& e)
    {
        if (&e == &kLight)
            Select({Lamp(0), Lamp(1)});
        else if (&e == &kPart)
            Select({Chair(0), Chair(1)});
        else
            Select({Chair(3)});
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
        Menu(script, c.editor.item);
        using Calls = std::vector<std::pair<std::string, ULONG_PTR>>;
        Calls expected(c.button ? 2 : 1, {"1Domvra3D.hlp#1", c.topic});
        EXPECT_EQ(HelpCallsTake(), expected);
        ASSERT_EQ(told.size(), c.button ? 2u : 1u);
        for (const std::string& text : told)
            EXPECT_NE(text.find("does not include Online Help"), std::string::npos) << text;
    }
    EXPECT_EQ(file->modified, FILEMARK_CLEAN);
}
