// Scale and Grid Options: the standard scales, what the dialog opens on, and the scale written
// into every view of the scene with the grid following its world side.
#include <windows.h>
#include <math.h>
#include "view_project.h"
#include "bitmap_kit.h"
#include "helpcalls.h"
#include "../anyfile/dialogscript.h"
#include "editors/scenedialogs.h"
#include "core/scenebuild.h"

namespace {

// The world length is cut to its whole part before it is compared, so 10.5 counts as 10 and
// matches scale 3, and 25.9 counts as 25 and matches scale 2. The paper length has to be 1, and
// for scales 0 to 3 the two units must agree.
TEST(ScalePresets, StandardScalesAreRecognisedByTheWholeWorldLength)
{
    struct {
        EUnit worldUnit;
        float worldLength;
        EUnit paperUnit;
        float paperLength;
        int32_t number;     // -1: none
    } cases[] = {
        {1, 100.0f, 1, 1.0f, 0}, {5, 10.5f, 5, 1.0f, 3}, {0, 25.9f, 0, 1.0f, 2}, {3, 50.0f, 3, 1.0f, 1},
        {1, 100.0f, 0, 1.0f, -1},   // the units differ
        {1, 100.0f, 1, 2.0f, -1},   // paper length other than 1
        {1, 20.0f, 1, 1.0f, -1},    {1, 0.0f, 1, 1.0f, -1}, {1, -10.0f, 1, 1.0f, -1},
        {11, 1.0f, 8, 1.0f, 4},     {11, 1.0f, 7, 1.0f, 5}, {11, 1.0f, 6, 1.0f, 6}, {11, 1.0f, 5, 1.0f, 7},
        {11, 1.5f, 7, 1.0f, -1},    {11, 1.0f, 9, 1.0f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.worldLength << " " << c.worldUnit << " = " << c.paperLength << " "
                                        << c.paperUnit);
        // 99 is neither a scale nor -1, so the check below shows that the match writes the number
        // on failure too.
        int32_t number = 99;
        EXPECT_EQ(EdScalePresetMatch(&number, c.worldUnit, c.worldLength, c.paperUnit, c.paperLength),
                  c.number >= 0 ? RC_OK : RC_FAIL);
        EXPECT_EQ(number, c.number);
        // Without a scale number there is nothing to read back.
        if (c.number < 0)
            continue;
        // The standard scale's own values match it again.
        EUnit worldUnit = -1, paperUnit = c.paperUnit;
        float worldLength = 0, paperLength = 0;
        ASSERT_EQ(EdScalePresetGet(c.number, &worldUnit, &worldLength, &paperUnit, &paperLength), RC_OK);
        EXPECT_EQ(EdScalePresetMatch(&number, worldUnit, worldLength, paperUnit, paperLength), RC_OK);
        EXPECT_EQ(number, c.number);
    }
    // 8 is the first number past the standard scales. The call fails, yet it has already replaced
    // the -1 in worldUnit with the paper unit.
    EUnit worldUnit = -1, paperUnit = 1;
    float worldLength = 0, paperLength = 0;
    EXPECT_EQ(EdScalePresetGet(8, &worldUnit, &worldLength, &paperUnit, &paperLength), RC_FAIL);
    EXPECT_EQ(worldUnit, 1) << "the world unit is the paper unit first";
}

// Gives the scene two views, since the tests have to tell a scale written into one view from a
// scale written into both.
class ScaleGrid : public ViewProjectTest {
protected:
    void SetUp() override
    {
        ViewProjectTest::SetUp();
        ASSERT_NE(ref.scene, nullptr);
        // A second view of the scene, looking from the top.
        RPartDef* top = nullptr;
        ASSERT_EQ(EdViewTemplateFind(2, &top), RC_OK);
        // A copy, so that the new view is made from a record of the test's own and not from the
        // template's data.
        EPropView record = *reinterpret_cast<const EPropView*>(top->data);
        EdPropEdit edit{};
        edit.kind = PART_VIEW;
        edit.name = Str("Plan");
        edit.view = &ref;
        edit.record = &record;
        edit.changed = 0x1FFF;
        ASSERT_EQ(EdViewCreate(&ref, &edit), RC_OK);
        UStrDel(edit.name);
        // The tests that follow rely on this count; the grid drawing test takes the plan view by
        // index 1.
        ASSERT_EQ(ViewsOf(ref.file).size(), 2u);
        // Drops the help calls noted so far, so the help test sees its own alone.
        HelpCallsTake();
    }

    // Points at the scene's live record. Tests set the grid through it and read the dialog's
    // result from it, and a test that needs the old values has to copy them first.
    EPropScene* Scene() { return static_cast<EPropScene*>(EInstProps(ref.scene)); }

    // Writes straight into the record of the active view. The other view and the grid keep their
    // values, so a change found there later came from the dialog.
    void Scale(EUnit worldUnit, float worldLength, EUnit paperUnit, float paperLength)
    {
        EPropView* r = Record(view);
        r->worldUnit = worldUnit;
        r->worldLength = worldLength;
        r->paperUnit = paperUnit;
        r->paperLength = paperLength;
    }

    // CB_SETCURSEL sends no notification, so the dialog is told of the change by hand, as it would
    // be after a user's choice.
    static void Choose(HWND dialog, int id, int index)
    {
        SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // Sends the notification alone. The button's check mark does not move, so callers set it
    // before they call this.
    static void Press(HWND dialog, int id)
    {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // Gives CB_ERR, which is -1, when nothing is selected.
    static int Selected(HWND dialog, int id)
    {
        return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
    }
    static std::string SelectedText(HWND dialog, int id)
    {
        // Stays empty if nothing is selected, as the message then fails and copies no text.
        char text[64] = "";
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(Selected(dialog, id)),
                            reinterpret_cast<LPARAM>(text));
        return text;
    }

    // Tools > Scale and Grid on the view.
    ResultCode Menu()
    {
        // The call returns once the dialog has closed, so whatever works the dialog must be
        // started before it.
        ESEvent event{};
        event.view = view;
        event.kind = 5;
        event.action = 16;
        event.detail = 0x4;
        return ESMenuSelect(&event);
    }

    // Tools > Scale and Grid through the menu, with the steps on the dialog, then OK or Cancel.
    ResultCode Run(std::function<void(HWND)> steps, int button = IDOK)
    {
        DialogScript script;
        // The step returns false until the dialog is on screen, which has it tried again. Once
        // found, the caller's steps run first and the button is pressed last, which closes the
        // dialog and lets Menu return.
        script.Then([&] {
            HWND d = DialogScript::FindDialog("Scale and Grid Options");
            if (!d)
                return false;
            steps(d);
            DialogScript::Click(d, button);
            return true;
        });
        // Started before Menu, because the test's own code does not go on while the dialog is
        // open.
        script.Start();
        ResultCode rc = Menu();
        script.Stop();
        // Catches a dialog that never appeared, where the checks inside steps would have been
        // passed over in silence.
        EXPECT_TRUE(script.Finished());
        return rc;
    }
};

TEST_F(ScaleGrid, TheDialogOpensOnTheStandardScaleTheViewShows)
{
    // The last case stores a world length of 0: the dialog shows "1" in its place, while the
    // record still holds 0 after Cancel.
    struct {
        EUnit worldUnit;
        float worldLength;
        EUnit paperUnit;
        const char* standard;   // null: custom
        const char* world;
    } cases[] = {
        {1, 100.0f, 1, "1:100", "100"}, {5, 10.5f, 5, "1:10", "10.5"}, {11, 1.0f, 7, "1/4\" = 1'0\"", "1"},
        {1, 20.0f, 1, nullptr, "20"},   {3, 0.0f, 3, nullptr, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        Scale(c.worldUnit, c.worldLength, c.paperUnit, 1.0f);
        bool standard = false, listEnabled = false, customEnabled = true;
        std::string preset, world, worldUnit;
        EXPECT_EQ(Run(
                      [&](HWND d) {
                          standard = IsDlgButtonChecked(d, IDC_SCALE_STANDARD) == BST_CHECKED;
                          // One of the two buttons must be checked, and never both.
                          EXPECT_NE(IsDlgButtonChecked(d, IDC_SCALE_CUSTOM) == BST_CHECKED, standard);
                          listEnabled = IsWindowEnabled(GetDlgItem(d, IDC_SCALE_PRESETS));
                          customEnabled = IsWindowEnabled(GetDlgItem(d, IDC_SCALE_WORLD_LENGTH));
                          // The list is read for a standard scale only, so preset stays empty for
                          // a custom one and is compared with "".
                          if (standard)
                              preset = SelectedText(d, IDC_SCALE_PRESETS);
                          world = DialogScript::ItemText(d, IDC_SCALE_WORLD_LENGTH);
                      },
                      IDCANCEL),
                  RC_OK);
        EXPECT_EQ(standard, c.standard != nullptr);
        EXPECT_EQ(listEnabled, standard);
        EXPECT_EQ(customEnabled, !standard);
        EXPECT_EQ(preset, c.standard ? c.standard : "");
        EXPECT_EQ(world, c.world);
        EXPECT_EQ(Record(view)->worldLength, c.worldLength) << "Cancel changes nothing";
    }
}

TEST_F(ScaleGrid, AResemblingStandardScaleIsStoredWhole)
{
    // 10.5 is recognised as "1:10". OK without touching anything then stores that scale's own 10
    // in both views and in the grid spacing, not the 10.5 the view came with.
    Scale(5, 10.5f, 5, 1.0f);
    EXPECT_EQ(Run([](HWND) {}), RC_OK);
    for (int32_t v : ViewsOf(ref.file)) {
        EXPECT_EQ(Record(v)->worldLength, 10.0f);
        EXPECT_EQ(Record(v)->worldUnit, 5);
        EXPECT_EQ(Record(v)->paperUnit, 5);
    }
    EXPECT_EQ(Scene()->grid.spacing[0], 10.0f);
    EXPECT_EQ(Scene()->grid.unit, 5);
}

TEST_F(ScaleGrid, AStandardScaleGoesIntoEveryViewKeepingEachCameraAndZoom)
{
    Scale(1, 100.0f, 1, 1.0f);
    std::vector<int32_t> views = ViewsOf(ref.file);
    std::vector<EPropCamera> cameras;
    for (int32_t v : views) {
        EViewRef r = Resolve(v);
        // Brings the record up to date with the camera on screen first. Otherwise the values kept
        // here could be stale and differ from those found after the dialog for a reason other than
        // the scale.
        ASSERT_EQ(EdViewCameraStore(&r), RC_OK);
        cameras.push_back(Record(v)->camera);
    }
    // Emptied so that the entries found below come from this dialog, and the file is marked clean
    // so that the change of mark can be seen.
    gFakeShell.zoomResets.clear();
    ref.file->modified = FILEMARK_CLEAN;
    // Index 5 is the quarter-inch scale, one unit 7 on paper for one unit 11 in the world. It
    // changes both units at once, so a unit that was not written would show.
    EXPECT_EQ(Run([](HWND d) { Choose(d, IDC_SCALE_PRESETS, 5); }), RC_OK);
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i]);
        const EPropView* r = Record(views[i]);
        EXPECT_EQ(r->paperLength, 1.0f);
        EXPECT_EQ(r->paperUnit, 7);
        EXPECT_EQ(r->worldLength, 1.0f);
        EXPECT_EQ(r->worldUnit, 11);
        EXPECT_EQ(memcmp(r->camera.position, cameras[i].position, sizeof cameras[i].position), 0);
        EXPECT_EQ(r->camera.zoom, cameras[i].zoom);
        EXPECT_EQ(r->camera.lens, cameras[i].lens);
    }
    // The grid takes the world side of the scale: its unit becomes 11 and its spacing the world
    // length of 1.
    EXPECT_EQ(Scene()->grid.unit, 11);
    EXPECT_EQ(Scene()->grid.spacing[0], 1.0f);
    EXPECT_EQ(Scene()->grid.spacing[2], 1.0f);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
    // The active view is a perspective one: its lens ends in the zoom box.
    ASSERT_FALSE(gFakeShell.zoomResets.empty());
    EXPECT_EQ(gFakeShell.zoomResets.back(), (std::pair<int32_t, int32_t>{0, 0}));
    // cameras[0] belongs to the first view, the active one, so its lens is the one the zoom box
    // should show last.
    EXPECT_EQ(gFakeShell.zoomSelects.back().first, cameras[0].lens);

    // "1:50" in centimetres: the world unit follows the paper unit.
    Scale(1, 100.0f, 1, 1.0f);
    EXPECT_EQ(Run([](HWND d) { Choose(d, IDC_SCALE_PRESETS, 1); }), RC_OK);
    EXPECT_EQ(Record(view)->worldLength, 50.0f);
    EXPECT_EQ(Record(view)->worldUnit, 1);
}

TEST_F(ScaleGrid, ClickingStandardPicksTheMatchingScaleAndStoresIt)
{
    // 20 matches no standard scale, so the dialog opens on the custom side. The typed 25.5 is then
    // cut to 25, which picks "1:25", and OK stores 25 and not 25.5.
    Scale(1, 20.0f, 1, 1.0f);
    std::string chosen;
    EXPECT_EQ(Run([&](HWND d) {
                  SetDlgItemTextA(d, IDC_SCALE_WORLD_LENGTH, "25.5");
                  // The mark is moved first, as Press only sends the click.
                  CheckRadioButton(d, IDC_SCALE_STANDARD, IDC_SCALE_CUSTOM, IDC_SCALE_STANDARD);
                  Press(d, IDC_SCALE_STANDARD);
                  chosen = SelectedText(d, IDC_SCALE_PRESETS);
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_SCALE_PRESETS)));
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SCALE_WORLD_LENGTH)));
              }),
              RC_OK);
    EXPECT_EQ(chosen, "1:25");
    EXPECT_EQ(Record(view)->worldLength, 25.0f);
}

TEST_F(ScaleGrid, APaperUnitAloneLeavesTheGridRecord)
{
    Scale(1, 100.0f, 1, 1.0f);
    // The grid is set to the world side of the scale beforehand, so the test begins with the two
    // in agreement.
    Scene()->grid.unit = 1;
    Scene()->grid.spacing[0] = Scene()->grid.spacing[1] = Scene()->grid.spacing[2] = 100.0f;
    // A copy by value, because Scene() points at the record the dialog may write to.
    const EPropGrid before = Scene()->grid;
    EXPECT_EQ(Run([](HWND d) {
                  CheckRadioButton(d, IDC_SCALE_STANDARD, IDC_SCALE_CUSTOM, IDC_SCALE_CUSTOM);
                  Press(d, IDC_SCALE_CUSTOM);
                  // The list has an order of its own: entry 2 stands for unit 5, as the check
                  // below shows.
                  Choose(d, IDC_SCALE_PAPER_UNIT, 2);     // inches
              }),
              RC_OK);
    for (int32_t v : ViewsOf(ref.file)) {
        EXPECT_EQ(Record(v)->paperUnit, 5);
        EXPECT_EQ(Record(v)->paperLength, 1.0f);
    }
    // Compares the record as a whole. The world side did not change, so no byte of the grid may
    // change either.
    EXPECT_EQ(memcmp(&Scene()->grid, &before, sizeof before), 0);
}

TEST_F(ScaleGrid, SubdivisionsAndTheirOpening)
{
    // Starting from 4 subdivisions, clearing the box shows "(none)" and disables the list, and OK
    // stores 1, the value for an undivided cell.
    Scale(1, 100.0f, 1, 1.0f);
    Scene()->grid.subdivisions = 4;
    bool checked = false;
    EXPECT_EQ(Run([&](HWND d) {
                  checked = IsDlgButtonChecked(d, IDC_GRID_SUBDIVIDE) == BST_CHECKED;
                  EXPECT_EQ(SelectedText(d, IDC_GRID_SUBDIVISIONS), "4");
                  CheckDlgButton(d, IDC_GRID_SUBDIVIDE, BST_UNCHECKED);
                  Press(d, IDC_GRID_SUBDIVIDE);
                  EXPECT_EQ(SelectedText(d, IDC_GRID_SUBDIVISIONS), "(none)");
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_GRID_SUBDIVISIONS)));
              }),
              RC_OK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(Scene()->grid.subdivisions, 1);

    // A count the list does not hold opens cleared, with the list disabled.
    Scene()->grid.subdivisions = 6;
    // Both start true, the opposite of what is expected, so the checks fail if the steps never
    // run.
    bool enabled = true;
    checked = true;
    EXPECT_EQ(Run([&](HWND d) {
                  checked = IsDlgButtonChecked(d, IDC_GRID_SUBDIVIDE) == BST_CHECKED;
                  enabled = IsWindowEnabled(GetDlgItem(d, IDC_GRID_SUBDIVISIONS));
              },
                  IDCANCEL),
              RC_OK);
    EXPECT_FALSE(checked);
    EXPECT_FALSE(enabled);
}

TEST_F(ScaleGrid, LengthsOutsideTheirBoundsKeepTheDialogOpen)
{
    Scale(1, 20.0f, 1, 1.0f);
    // Both bounds belong to the range: 0.0001 and 1000 are accepted, 0.00009 and 1001 are not.
    // Text that is no number is refused in the same way.
    struct {
        const char* text;
        bool refused;
    } cases[] = {{"0.00009", true}, {"1001", true}, {"abc", true}, {"0.0001", false}, {"1000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message;
        bool stayed = false;
        DialogScript script;
        HWND dialog = nullptr;
        // Run is not used here, because it takes the dialog to be finished once OK is pressed.
        // These steps find the dialog, type the length and press OK, then see whether it is still
        // there.
        script.Then([&] { return (dialog = DialogScript::FindDialog("Scale and Grid Options")) != nullptr; })
            .Then([&] {
                SetDlgItemTextA(dialog, IDC_SCALE_WORLD_LENGTH, c.text);
                DialogScript::Click(dialog, IDOK);
                return true;
            })
            .Then([&] {
                // While a message box is found and closed the step returns false and is tried
                // again. For "1001" the first pass closes the message and a later one, finding no
                // box, looks at the dialog itself.
                if (DialogScript::OwnedBoxClose(dialog, &message))
                    return false;
                stayed = IsWindow(dialog) && IsWindowVisible(dialog);
                if (stayed) {
                    // After a refusal the focus must be back in the field that has to be
                    // corrected.
                    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_SCALE_WORLD_LENGTH));
                    // Needed after a refusal: the dialog is still open, and Menu would not return
                    // without it.
                    DialogScript::Click(dialog, IDCANCEL);
                }
                return true;
            });
        script.Start();
        EXPECT_EQ(Menu(), RC_OK);
        script.Stop();
        EXPECT_EQ(stayed, c.refused);
        EXPECT_EQ(!message.empty(), c.refused);
        // A refused length ends in Cancel and leaves 20. An accepted one is compared as a float,
        // since 0.0001 as a double is not equal to the float in the record.
        EXPECT_EQ(Record(view)->worldLength, c.refused ? 20.0f : static_cast<float>(atof(c.text)));
        // An accepted length stays in the record, so the next case would otherwise start from it.
        Scale(1, 20.0f, 1, 1.0f);
    }
}

TEST_F(ScaleGrid, WithTheGridShownAStandardScaleRedrawsTheGrid)
{
    // The plan view looks down on the floor, where the grid lies.
    const int32_t plan = ViewsOf(ref.file)[1];
    EViewMap* entry = ESViewMapPtr(EngineGet(), plan);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->viewport, nullptr);
    // The shell fake's windows start hidden, and a hidden window has nothing to paint.
    for (HWND w = entry->viewport; w; w = GetParent(w))
        ShowWindow(w, SW_SHOWNA);
    // What the plan view shows once the engine has drawn all of it.
    auto shown = [&] {
        // Marks the whole viewport for painting, so that each picture is complete and not just the
        // part that changed.
        InvalidateRect(entry->viewport, nullptr, FALSE);
        EXPECT_EQ(ESViewRender(plan), RC_OK);
        return WindowPixels(entry->viewport);
    };
    // "1:50" in centimetres, the grid every 50 cm.
    Scale(1, 50.0f, 1, 1.0f);
    Scene()->grid.unit = 1;
    Scene()->grid.spacing[0] = Scene()->grid.spacing[1] = Scene()->grid.spacing[2] = 50.0f;
    // The spacing was written straight into the record, so the drawn grid has to be brought up to
    // date by hand. After the dialog no such call is made: there the dialog must do it.
    ASSERT_EQ(EdGridRefresh(ref.scene), RC_OK);
    // Three pictures are compared: without the grid, with it at 50 and with it at 100. The first
    // one proves that a later difference is the grid.
    const Pixels hidden = shown();
    ASSERT_EQ(ESViewShowGrid(plan, 1), RC_OK);
    const Pixels fifty = shown();
    ASSERT_GT(fifty.width, 0);
    ASSERT_NE(fifty.rgb, hidden.rgb) << "the grid shows";
    EXPECT_EQ(Run([](HWND d) {
                  // Finds the entry by its text, starting at -1 to search the whole list, so the
                  // test does not depend on the order of the scales.
                  const LRESULT at = SendDlgItemMessageA(d, IDC_SCALE_PRESETS, CB_FINDSTRINGEXACT,
                                                         static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("1:100"));
                  // A failure here leaves the lambda alone. OK is still pressed, so the dialog
                  // closes and the test can end.
                  ASSERT_NE(at, CB_ERR);
                  Choose(d, IDC_SCALE_PRESETS, static_cast<int>(at));
              }),
              RC_OK);
    ASSERT_EQ(Scene()->grid.spacing[0], 100.0f);
    const Pixels hundred = shown();
    // Equal widths make the pixel comparison below one of content, not of size.
    ASSERT_EQ(hundred.width, fifty.width);
    EXPECT_NE(hundred.rgb, fifty.rgb);
    // The picture must also differ from the one without a grid. A grid that had merely vanished
    // would pass the check above.
    EXPECT_NE(hundred.rgb, hidden.rgb) << "the grid still shows";
}

TEST_F(ScaleGrid, HelpAndF1NameTheDialogsContext)
{
    // Cancel closes the dialog after the help requests, so no scale is stored.
    EXPECT_EQ(Run(HelpAndF1Send, IDCANCEL), RC_OK);
    using Calls = std::vector<std::pair<std::string, ULONG_PTR>>;
    // Two equal entries are expected, one for the help request and one for F1, both with the same
    // file and context number.
    EXPECT_EQ(HelpCallsTake(), (Calls{{"1Domvra3D.hlp#1", 21000}, {"1Domvra3D.hlp#1", 21000}}));
}

} // namespace
