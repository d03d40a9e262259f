// The 3D Part Editor run as a user reaches it: Edit > 3D Part on the selected chairs of a
// fixture project, its real modal dialog driven by posted messages.
#include <string.h>
#include <functional>
#include "project_kit.h"
#include "../anyfile/dialogscript.h"

namespace {

constexpr EUnit kFeet = 11;

// Gives the tests one way to set up a part, to run the menu command and to find the dialog. A test
// writes its starting values, selects chairs and then calls Run, whose script steps act on the
// open dialog.
class PartEditor : public EditorsTest {
protected:
    // Works on a copy of the part's properties and hands it to EdInstPropsApply with a mask, so
    // the mask passed has to fit the field that the callback changes: 0x2 goes with position and
    // 0x400 with lock in the tests below.
    void Write(RPartInst* part, uint32_t mask, const std::function<void(EPropPart&)>& change)
    {
        EPropPart r = *Props<EPropPart>(part);
        change(r);
        ASSERT_EQ(EdInstPropsApply(part, file, ref.scene, &r, mask, 1), RC_OK);
    }

    ResultCode Run(DialogScript& script) { return Menu(script, 0x2000); }

    // Steps look the window up afresh instead of keeping a handle from an earlier step. 1011 is
    // the lock check box that two tests read.
    static HWND Editor() { return Dialog("3D Part Editor", 1011); }
};

} // namespace

TEST_F(PartEditor, APositionShowsInTheViewsFeetAndIsStoredInMetres)
{
    // 0.3048 m is exactly one foot, so the box must show "1". Typing 2 must then store 2 x 0.3048
    // = 0.6096 m.
    Write(Chair(0), 0x2, [](EPropPart& r) { r.position[0] = 0.3048f; });
    Props<EPropView>(ref.view)->worldUnit = kFeet;
    std::string x, unit;
    float applied = 0.0f;
    DialogScript script;
    // Clicking Apply and reading its result are separate steps, because the dialog is driven by
    // posted messages. Returning false without a dialog keeps the step from using a null window.
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        x = DialogScript::ItemText(d, 1001);
        unit = DialogScript::ItemText(d, 1040);
        SetDlgItemTextA(d, 1001, "2");
        DialogScript::Click(d, 1014);
        return true;
    }).Then([&] {
        // Read while the dialog is still open, so this value can come from Apply alone and not
        // from the OK that follows.
        applied = Props<EPropPart>(Chair(0))->position[0];
        DialogScript::Click(Editor(), IDOK);
        return true;
    });
    Select({Chair(0)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(x, "1");
    EXPECT_EQ(unit, "feet");
    EXPECT_NEAR(applied, 0.6096f, 1e-5f);
    EXPECT_NEAR(Props<EPropPart>(Chair(0))->position[0], 0.6096f, 1e-5f);
    // One initialiser holds the position's x, replacing the one written before the dialog.
    std::vector<float> stored;
    for (const RInstInit* init : Inits(Chair(0)->twin)) {
        const int32_t n = init->target.length;
        // The length test comes first because n - 2 would index before the array on a path of one
        // step. A path ending in 11, 0 is counted as the position's x, whatever steps lead to it.
        if (n >= 2 && init->target.steps[n - 2] == 11 && init->target.steps[n - 1] == 0) {
            float v = 0.0f;
            memcpy(&v, init->source.value.bytes, sizeof v);
            stored.push_back(v);
        }
    }
    // A second match would mean that the new value was added beside the old one. The assertion
    // also stops the test before stored[0] is read from an empty vector.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(stored[0], 0.6096f, 1e-5f);
}

TEST_F(PartEditor, AHeightForALockedAndAFreePartKeepsEachLockWord)
{
    UINT lockShown = 0;
    std::string name;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        // The boxes are read before anything is typed, so they show what the dialog made of two
        // parts that differ.
        lockShown = IsDlgButtonChecked(d, 1011);
        name = DialogScript::ItemText(d, 1010);
        SetDlgItemTextA(d, 1008, "1.5");
        DialogScript::Click(d, IDOK);
        return true;
    });
    Select({Chair(1), Chair(0)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(lockShown, static_cast<UINT>(BST_INDETERMINATE));
    EXPECT_EQ(name, "2 items selected");
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(0))->size[1], 1.5f);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(1))->size[1], 1.5f);
    // The height is the one field typed. Had either chair's lock word been copied to both, one of
    // these two lines would fail, since one chair holds 0 and the other 0x7FC0.
    EXPECT_EQ(Props<EPropPart>(Chair(0))->lock, 0u);
    EXPECT_EQ(Props<EPropPart>(Chair(1))->lock, 0x7FC0u);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(1))->position[0], 2.0f);
}

TEST_F(PartEditor, TheLockBoxLocksAllAndUnlocksAPartLockedInOrientationOnly)
{
    // A click on a clear box sets 0x7FC0. The word 0x0E00 holds just some of those bits, yet the
    // box shows checked, and a click clears the whole word to 0.
    struct Case {
        uint32_t before;
        UINT shown;
        uint32_t after;
    } cases[] = {{0, BST_UNCHECKED, 0x7FC0}, {0x0E00, BST_CHECKED, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // The second round needs this write, because the first one leaves the chair at 0x7FC0.
        Write(Chair(0), 0x400, [&](EPropPart& r) { r.lock = c.before; });
        // 99 is no button state, so a script whose step did not run cannot match the expected one.
        UINT shown = 99;
        DialogScript script;
        script.Then([&] {
            HWND d = Editor();
            if (!d)
                return false;
            shown = IsDlgButtonChecked(d, 1011);
            SendDlgItemMessageA(d, 1011, BM_CLICK, 0, 0);
            DialogScript::Click(d, IDOK);
            return true;
        });
        Select({Chair(0)});
        EXPECT_EQ(Run(script), RC_OK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Props<EPropPart>(Chair(0))->lock, c.after);
    }
}

TEST_F(PartEditor, ResetAfterAnApplyShowsTheOpeningValues)
{
    std::string opening, applied, reset;
    bool resetOn = false, applyAfterReset = false;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        opening = DialogScript::ItemText(d, 1008);
        SetDlgItemTextA(d, 1008, "1.5");
        DialogScript::Click(d, 1014);
        return true;
    }).Then([&] {
        HWND d = Editor();
        applied = DialogScript::ItemText(d, 1008);
        resetOn = IsWindowEnabled(GetDlgItem(d, 1013));
        DialogScript::Click(d, 1013);
        return true;
    }).Then([&] {
        HWND d = Editor();
        reset = DialogScript::ItemText(d, 1008);
        // Reset puts 0.93 back in the box but leaves the part at 1.5. The two differ again, so
        // Apply has to be enabled, and Cancel then ends with 1.5 in the part.
        applyAfterReset = IsWindowEnabled(GetDlgItem(d, 1014));
        DialogScript::Click(d, IDCANCEL);
        return true;
    });
    Select({Chair(0)});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(opening, "0.93");
    EXPECT_EQ(applied, "1.5");
    EXPECT_TRUE(resetOn);
    EXPECT_EQ(reset, "0.93");
    EXPECT_TRUE(applyAfterReset);
    // Cancel keeps what the Apply wrote.
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(0))->size[1], 1.5f);
}

TEST_F(PartEditor, ThreePartsShowTheCountInADisabledNameAndKeepTheirNames)
{
    RPartInst* parts[3] = {Chair(0), Chair(1), Chair(5)};
    std::string names[3];
    for (int n = 0; n < 3; ++n)
        names[n] = TextOf(ESummaryNameGet(file, parts[n]));
    // The file's first string table, where an item's new name would be appended.
    auto strings = [&] { return static_cast<RStringTable*>(LListHead(file->strings)->data)->count; };
    // Comparing the count as well as the names catches a name that was stored again with the same
    // text.
    const int32_t before = strings();
    std::string shown;
    // Starts as true so that the later check for a disabled box fails if the step did not run.
    bool nameOn = true;
    DialogScript script;
    script.Then([&] {
        HWND d = Editor();
        if (!d)
            return false;
        shown = DialogScript::ItemText(d, 1010);
        nameOn = IsWindowEnabled(GetDlgItem(d, 1010));
        SetDlgItemTextA(d, 1008, "1.2");
        DialogScript::Click(d, IDOK);
        return true;
    });
    Select({parts[0], parts[1], parts[2]});
    EXPECT_EQ(Run(script), RC_OK);
    EXPECT_EQ(shown, "3 items selected");
    EXPECT_FALSE(nameOn);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FLOAT_EQ(Props<EPropPart>(parts[n])->size[1], 1.2f);
        EXPECT_EQ(TextOf(ESummaryNameGet(file, parts[n])), names[n]);
    }
    EXPECT_EQ(strings(), before);
}
