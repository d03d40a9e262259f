// The Material Editor run as a user reaches it: Edit > Material on a selected chair of a
// fixture project, its real modal dialog driven by posted messages.
#include <string.h>
#include <string>
#include <vector>
#include "project_kit.h"
#include "rcore.h"
#include "../anyfile/dialogscript.h"
#include <commctrl.h>

namespace {

// Drives the material dialog from the menu command through to the material records it leaves
// behind. A test fills a DialogScript with steps, and Run selects the chairs and issues the
// command; the steps then work the open dialog, each finding its window afresh and returning false
// when it is not there. What a step sees goes into locals captured by reference, which must
// outlive Run. The checks after Run compare those locals and the chairs' materials, looked up
// again because an edit can give a part a different one.
class MaterialEditor : public EditorsTest {
protected:
    // Edit > Material on the red chair, or on the items given.
    ResultCode Run(DialogScript& script) { return Run(script, {Chair(2)}); }
    ResultCode Run(DialogScript& script, std::initializer_list<RPartInst*> items)
    {
        // The command acts on the current selection, so the selection has to come first.
        Select(items);
        return Menu(script, 0x8000);
    }

    static HWND Editor() { return Dialog("Material Editor", 1000); }

    static std::string Finish(HWND d)
    {
        // With no finish selected CB_GETCURSEL gives CB_ERR, which is negative, so the text stays
        // empty. CB_GETLBTEXT takes no buffer size, so a finish name must fit in 63 characters.
        LRESULT at = SendDlgItemMessageA(d, 1000, CB_GETCURSEL, 0, 0);
        char text[64] = "";
        if (at >= 0)
            SendDlgItemMessageA(d, 1000, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }

    // The ids used here are 1034 for dark, 1035 for flat, 1004 for rough and 1005 for opacity. A
    // level's position is a whole percentage: 30 on slider 1035 is written as a flatGlossy of 0.3.
    static int Slider(HWND d, int id) { return static_cast<int>(SendDlgItemMessageA(d, id, TBM_GETPOS, 0, 0)); }

    // The slider dragged to pos and let go.
    static void SliderMove(HWND d, int id, int pos)
    {
        // TBM_SETPOS moves the thumb without notifying the parent, so the WM_HSCROLL of a released
        // drag is sent by hand; without it the dialog would not learn of the move.
        SendDlgItemMessageA(d, id, TBM_SETPOS, TRUE, pos);
        SendMessageA(d, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }

    // A script step: the slider moved in the editor, then OK.
    static DialogScript::Step SliderMovedThenOk(int id, int pos)
    {
        // Captured by value, because id and pos are gone by the time the script runs the step.
        return [=] {
            HWND d = Editor();
            if (!d)
                return false;
            SliderMove(d, id, pos);
            DialogScript::Click(d, IDOK);
            return true;
        };
    }

    // The part's material in use (its last live one), whether the part declares it, and its
    // picture.
    static RPartInst* MaterialOf(RPartInst* part, int32_t* declared = nullptr, RPartInst** picture = nullptr)
    {
        RPartInst* m = nullptr;
        int32_t own = 0;
        // A part without a material still has to give RC_OK, with m left null, so callers must
        // check the result before using it.
        EXPECT_EQ(RPartLTInstFindLastLTInst(part, PART_MATERIAL, &m, &own), RC_OK);
        if (declared)
            *declared = own;
        if (picture) {
            *picture = nullptr;
            // A material's picture is looked up among its own contents. Reusing own does no harm,
            // since declared was stored before this. Without a material the lookup is skipped and
            // the picture stays null.
            EXPECT_EQ(m ? RPartLTInstFindLastLTInst(m, PART_PICTURE, picture, &own) : RC_OK, RC_OK);
        }
        return m;
    }

    static const EPropMaterial* Levels(RPartInst* part)
    {
        // The pointer leads into the material's live record, so a later run can make it stale or
        // change what it shows. Fetch it again after each run.
        RPartInst* m = MaterialOf(part);
        return m ? static_cast<const EPropMaterial*>(EInstProps(m)) : nullptr;
    }

    const EPropMaterial* OwnMaterial() { return Levels(Chair(2)); }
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
        // A start index of -1 makes the search cover the whole list.
        LRESULT shiny = SendDlgItemMessageA(d, 1000, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>("Shiny"));
        SendDlgItemMessageA(d, 1000, CB_SETCURSEL, static_cast<WPARAM>(shiny), 0);
        // CB_SETCURSEL raises no CBN_SELCHANGE of its own. It is sent here so that the dialog
        // moves its sliders before they are read below.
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
    // The levels are arrays of three, and elements other than the first are checked here. Slider
    // 70 becomes 0.7 and slider 80 becomes 0.8.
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
        // The first run makes the preview material and keeps it; the second makes none.
        EXPECT_EQ(liveChange, run == 0 ? 1 : 0);
    }
    // Counted just before the release, so the drop of one can only be the preview material kept
    // since the first run.
    const int32_t live = rcLiveObjectCount();
    EdMaterialPreviewRelease();
    EXPECT_EQ(rcLiveObjectCount(), live - 1);
}

TEST_F(MaterialEditor, OpensOnTheFirstFinishWithinAHundredthAndTheOpacityNeverChangesIt)
{
    // In the first row a flat level of 0.505 is 0.005 away from 0.5, so it still opens as Medium
    // with its slider at 50. Levels of 0 match no finish and give Custom. The last row leaves
    // chair 5 as the fixture has it.
    const struct {
        const char* what;
        int chair;
        float dark, flat, rough;    // the levels given first; dark < 0 keeps the part's own
        const char* finish;
        int sliders[3];             // dark, flat, rough
    } cases[] = {
        {"medium within a hundredth", 2, 0.5f, 0.505f, 0.5f, "Medium", {50, 50, 50}},
        {"all levels 0", 2, 0.0f, 0.0f, 0.0f, "Custom", {0, 0, 0}},
        {"a file material before the fixed finishes", 5, -1.0f, 0, 0, "Blue", {50, 70, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dark >= 0) {
            // This writes straight into the material in use, which for chair 2 is the one
            // inherited from its definition. The change lasts into the next case, but that does
            // not matter because each case that writes sets all three levels.
            auto* own = static_cast<EPropMaterial*>(EInstProps(MaterialOf(Chair(c.chair))));
            for (int i = 0; i < 3; ++i) {
                own->darkLight[i] = c.dark;
                own->flatGlossy[i] = c.flat;
                own->roughSmooth[i] = c.rough;
            }
        }
        std::string opened, afterOpacity;
        int sliders[3] = {-1, -1, -1};
        DialogScript script;
        script.Then([&] {
            HWND d = Editor();
            if (!d)
                return false;
            opened = Finish(d);
            sliders[0] = Slider(d, 1034);
            sliders[1] = Slider(d, 1035);
            sliders[2] = Slider(d, 1004);
            // Only the opacity moves between the two readings of the finish, so a changed name
            // could come from nothing else. Cancel then keeps the move out of the next case.
            SliderMove(d, 1005, 30);
            afterOpacity = Finish(d);
            DialogScript::Click(d, IDCANCEL);
            return true;
        });
        EXPECT_EQ(Run(script, {Chair(c.chair)}), RC_OK);
        EXPECT_EQ(opened, c.finish);
        EXPECT_EQ(afterOpacity, c.finish);
        EXPECT_EQ(std::vector<int>(sliders, sliders + 3), std::vector<int>(c.sliders, c.sliders + 3));
    }
}

TEST_F(MaterialEditor, ColourOnATexturedPartGivesANewMaterialWithoutPictureAndGreysTheTexture)
{
    RPartInst* picture = nullptr;
    RPartInst* before = MaterialOf(Chair(3), nullptr, &picture);
    ASSERT_NE(picture, nullptr);
    std::string texture;
    // The starting values are the opposite of what is expected, so a step that never ran cannot
    // pass the checks.
    bool textureOn = false, settingsOn = false, textureAfter = true, settingsAfter = true;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        texture = DialogScript::ItemText(d, 1026);
        textureOn = IsDlgButtonChecked(d, 1062) == BST_CHECKED && IsWindowEnabled(GetDlgItem(d, 1062));
        settingsOn = IsWindowEnabled(GetDlgItem(d, 1043));
        // CheckRadioButton only sets the marks and sends no click, so the click on 1061 follows to
        // make the dialog switch from texture to colour.
        CheckRadioButton(d, 1061, 1062, 1061);
        DialogScript::Click(d, 1061);
        // Apply (1018) writes the change and leaves the dialog open, so the next step can read the
        // greyed controls and then cancel.
        DialogScript::Click(d, 1018);
        return true;
    }).Then([&] {
        HWND d = Editor();
        textureAfter = IsWindowEnabled(GetDlgItem(d, 1062));
        settingsAfter = IsWindowEnabled(GetDlgItem(d, 1043));
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Run(script, {Chair(3)}), RC_OK);
    EXPECT_EQ(texture, "oak.bmp");
    EXPECT_TRUE(textureOn);
    EXPECT_TRUE(settingsOn);
    EXPECT_FALSE(textureAfter);
    EXPECT_FALSE(settingsAfter);
    // Cancel after the Apply keeps it: a new material of the part's own, with no picture.
    int32_t declared = 0;
    // MaterialOf clears picture before looking, so the pointer found at the start of the test
    // cannot linger here.
    RPartInst* after = MaterialOf(Chair(3), &declared, &picture);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_TRUE(declared);
    EXPECT_EQ(picture, nullptr);
    EXPECT_FLOAT_EQ(Levels(Chair(3))->color[0], 0.6f);
    EXPECT_NE(file->modified, FILEMARK_CLEAN);
}

TEST_F(MaterialEditor, ThreePartsWithMixedGlossShowNoFinishAndACyanThumbAndAColourKeepsEachLevel)
{
    // The last blue chair first gets a gloss of its own that no finish has.
    DialogScript own;
    own.Then(SliderMovedThenOk(1035, 30));
    ASSERT_EQ(Run(own, {Chair(6)}), RC_OK);
    ASSERT_FLOAT_EQ(Levels(Chair(6))->flatGlossy[0], 0.3f);

    // The gloss each chair must still have at the end: 0.1 on the red one, 0.7 on the blue one and
    // the 0.3 just given to chair 6.
    const float glossy[3] = {0.1f, 0.7f, 0.3f};
    std::string name;
    bool nameReadOnly = false;
    LRESULT finish = 0;
    int flat = -1;
    uint32_t thumb = 0, plainThumb = 0;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        name = DialogScript::ItemText(d, 1027);
        nameReadOnly = (GetWindowLongA(GetDlgItem(d, 1027), GWL_STYLE) & ES_READONLY) != 0;
        finish = SendDlgItemMessageA(d, 1000, CB_GETCURSEL, 0, 0);
        flat = Slider(d, 1035);
        // The thumbs as the dialog paints them: the mixed one cyan, the agreed one not.
        thumb = ThumbColour(d, 1035);
        plainThumb = ThumbColour(d, 1034);
        DialogScript::Click(d, 1016);
        return true;
    }).Then(ColourChosen(0, 255, 0)).Then([&] {
        // While the editor still owns an open dialog the step returns false, so OK is clicked only
        // once the colour dialog has gone.
        HWND d = Editor();
        if (!d || DialogScript::FindOwned(d))
            return false;
        DialogScript::Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(Run(script, {Chair(2), Chair(5), Chair(6)}), RC_OK);
    EXPECT_EQ(name, "3 items selected");
    EXPECT_TRUE(nameReadOnly);
    EXPECT_EQ(finish, CB_ERR);
    // A mixed slider rests at 50, which is none of the three positions 10, 70 and 30. OK must not
    // write it back, as the gloss checks below show.
    EXPECT_EQ(flat, 50);
    // The value is in red, green, blue order; as a COLORREF cyan would be 0xFFFF00.
    EXPECT_EQ(thumb, 0x00FFFFu);
    EXPECT_NE(plainThumb, 0x00FFFFu);
    const RPartInst* parts[3] = {Chair(2), Chair(5), Chair(6)};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const EPropMaterial* m = Levels(const_cast<RPartInst*>(parts[n]));
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->flatGlossy[0], glossy[n]);
        EXPECT_EQ(m->color[0], 0.0f);
        EXPECT_EQ(m->color[1], 1.0f);
    }
}

TEST_F(MaterialEditor, ACatalogMaterialIsCopiedForThePartAndTheDefinitionKeepsIt)
{
    int32_t declared = 1;
    RPartInst* inherited = MaterialOf(Chair(2), &declared);
    ASSERT_NE(inherited, nullptr);
    ASSERT_FALSE(declared);
    // Copied by value before the edit, because the pointer would show any change made to the
    // definition's own record.
    const EPropMaterial definition = *static_cast<const EPropMaterial*>(EInstProps(inherited));
    DialogScript script;
    script.Then(SliderMovedThenOk(1004, 90));
    EXPECT_EQ(Run(script), RC_OK);
    RPartInst* own = MaterialOf(Chair(2), &declared);
    EXPECT_TRUE(declared);
    EXPECT_NE(own, inherited);
    EXPECT_FLOAT_EQ(Levels(Chair(2))->roughSmooth[0], 0.9f);
    // The definition's material, which every other red chair wears, is as it was.
    EXPECT_EQ(memcmp(EInstProps(inherited), &definition, sizeof definition), 0);
}

TEST_F(MaterialEditor, AnUntouchedMixedCentringKeepsEachPartsOwnAfterTheTextureEditor)
{
    UINT centring = 0;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        // The settings button 1043 must be enabled before it is clicked, so the step returns false
        // until then.
        if (!d || !IsWindowEnabled(GetDlgItem(d, 1043)))
            return false;
        DialogScript::Click(d, 1043);
        return true;
    }).Then([&] {
        HWND t = TextureSettingsFind();
        if (!t)
            return false;
        // Read before anything is changed: the two chairs disagree, so the check box must show its
        // third state. Only the tile width is then edited, which leaves the centring undecided
        // when OK is clicked.
        centring = IsDlgButtonChecked(t, 1023);
        SetDlgItemTextA(t, 1028, "2");
        DialogScript::Click(t, IDOK);
        return true;
    }).Then([&] {
        HWND d = Editor();
        if (!d || DialogScript::FindOwned(d))
            return false;
        DialogScript::Click(d, IDOK);
        return true;
    });
    EXPECT_EQ(Run(script, {Chair(3), Chair(4)}), RC_OK);
    EXPECT_EQ(centring, static_cast<UINT>(BST_INDETERMINATE));
    EXPECT_FLOAT_EQ(Levels(Chair(3))->texture.tileWidth, 2.0f);
    EXPECT_FLOAT_EQ(Levels(Chair(4))->texture.tileWidth, 2.0f);
    // Flag 0x10 is the centring: it stays clear on chair 3 and set on chair 4, though both took
    // the new tile width of 2.
    EXPECT_EQ(Levels(Chair(3))->texture.flags & 0x10, 0u);
    EXPECT_EQ(Levels(Chair(4))->texture.flags & 0x10, 0x10u);
}
