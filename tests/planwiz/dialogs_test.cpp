// The window, door and wall dialogs of the editor, run by script: their checks in order with
// their bounds, what they store, and the end by deactivation.
#include "../anyfile/dialogscript.h"
#include "planfixture.h"
#include "planwiz/ids.h"

namespace {

// Feeds typed values to three modal dialogs and compares their result code, the message box they
// raise and the fields left in the wall or opening. A dialog call does not return until the dialog
// ends, so the steps are put on a DialogScript that is started just before the call and stopped
// just after it. Enter does this for entries confirmed with OK and leaves the box's texts in the
// fixture; the deactivation test runs a one-step script of its own, as it presses no button.
// Lengths are in feet until PlanMake(2) changes the plan to metres.
const char kWindowTitle[] = "Floor Plan--Window Properties";
const char kDoorTitle[] = "Floor Plan--Door Properties";
const char kWallTitle[] = "Floor Plan--Wall Properties";

class DialogTest : public PlanTest {
protected:
    // Types the entries into the dialog and presses OK; the message box that answers, if any,
    // is recorded and closed, and the dialog then cancelled.
    INT_PTR Enter(const char* title, std::vector<std::pair<int, std::string>> entries, INT_PTR (*run)(FloorPlanWall*, FloorPlanOpening*),
                  FloorPlanWall* wall, FloorPlanOpening* opening)
    {
        // Emptied on each call, so an empty message afterwards means that no box came up. The box
        // title is not emptied and counts only together with a message.
        message.clear();
        DialogScript script;
        // Shared by reference between the three steps: the first one finds the window, the later
        // two test whether it still exists.
        HWND dialog = nullptr;
        script
            .Then([&] {
                dialog = DialogScript::FindUnowned(title);
                if (!dialog)
                    return false;
                for (const auto& e : entries)
                    SetDlgItemTextA(dialog, e.first, e.second.c_str());
                DialogScript::Click(dialog, IDOK);
                return true;
            })
            .Then([&] {
                // An accepted entry has already closed the dialog, so there is no box to wait for.
                if (!IsWindow(dialog))
                    return true;
                HWND box = DialogScript::FindOwned(dialog);
                if (!box)
                    return false;
                message = DialogScript::MessageText(box);
                boxTitle = DialogScript::Text(box);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return true;
            })
            .Then([&] {
                // Reached with the dialog still open only after a refusal; cancelling it then lets
                // run return IDCANCEL.
                if (IsWindow(dialog) && !DialogScript::FindOwned(dialog))
                    DialogScript::Click(dialog, IDCANCEL);
                return true;
            });
        script.Start();
        INT_PTR result = run(wall, opening);
        script.Stop();
        EXPECT_FALSE(script.TimedOut());
        return result;
    }

    static std::string String(int id) { return PlanString(id); }

    std::string message, boxTitle;
};

// These give the three dialogs the one signature Enter takes; the wall dialog has no use for an
// opening, so its callers pass null.
INT_PTR WindowDialog(FloorPlanWall* w, FloorPlanOpening* o) { return FloorPlanWindowDialog(w, o); }
INT_PTR DoorDialog(FloorPlanWall* w, FloorPlanOpening* o) { return FloorPlanDoorDialog(w, o); }
INT_PTR WallDialog(FloorPlanWall* w, FloorPlanOpening*) { return FloorPlanWallDialog(w); }

TEST_F(DialogTest, WindowAndDoorChecksInOrderWithTheirBounds)
{
    FloorPlanWall* w = Wall(0, 0, 10, 0);
    FloorPlanOpening* window = Opening(w, OPENING_WINDOW, 2, 6);
    FloorPlanOpening* door = Opening(w, OPENING_DOOR, 7, 9);
    // Each refused row has a single value out of bounds, so the string tells which check fired.
    // Limits on height and width are themselves accepted at the lower end (0.5 for a window, 4 by
    // 1.5 for a door), while a width equal to the 10-foot wall is refused.
    struct Case {
        const char* title;
        const char* h;
        const char* wide;
        int string;     // 0: accepted
    } cases[] = {
        {kWindowTitle, "6.67", "2", IDS_WINDOW_TALL},
        {kWindowTitle, "0.49", "2", IDS_WINDOW_SHORT},
        {kWindowTitle, "abc", "2", IDS_WINDOW_SHORT},       // no number reads 0
        {kWindowTitle, "3", "10", IDS_WINDOW_WIDE},
        {kWindowTitle, "3", "0.4", IDS_WINDOW_NARROW},
        {kWindowTitle, "0.5", "0.5", 0},
        {kDoorTitle, "8", "2", IDS_DOOR_TALL},               // as tall as the ceiling
        {kDoorTitle, "3.9", "2", IDS_DOOR_SHORT},
        {kDoorTitle, "4", "10", IDS_DOOR_WIDE},
        {kDoorTitle, "4", "1.4", IDS_DOOR_NARROW},
        {kDoorTitle, "4", "1.5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << " " << c.h << " x " << c.wide);
        // Compares addresses, not text: it works because the rows hold the constant arrays
        // themselves, and an equal string literal in a row would not match.
        const bool isDoor = c.title == kDoorTitle;
        FloorPlanOpening* o = isDoor ? door : window;
        // The same two openings serve all rows, so a refusal is measured against the values just
        // before it.
        const FloorPlanOpening before = *o;
        INT_PTR result = Enter(c.title,
                               {{isDoor ? IDC_DOOR_HEIGHT : IDC_WINDOW_HEIGHT, c.h}, {isDoor ? IDC_DOOR_WIDTH : IDC_WINDOW_WIDTH, c.wide}},
                               isDoor ? DoorDialog : WindowDialog, w, o);
        if (c.string) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(message, String(c.string));
            EXPECT_EQ(boxTitle, "Floor Plan Wizard");
            EXPECT_EQ(o->height, before.height);
            EXPECT_EQ(o->width, before.width);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(message, "");
            EXPECT_FLOAT_EQ(o->height, static_cast<float>(atof(c.h)));
            EXPECT_FLOAT_EQ(o->width, static_cast<float>(atof(c.wide)));
        }
    }
}

TEST_F(DialogTest, AWidthChangeKeepsTheMiddleAndAWindowsHeadStays)
{
    FloorPlanWall* w = Wall(0, 0, 10, 0);
    FloorPlanOpening* window = Opening(w, OPENING_WINDOW, 2, 6);
    ASSERT_EQ(Enter(kWindowTitle, {{IDC_WINDOW_HEIGHT, "3"}, {IDC_WINDOW_WIDTH, "2"}}, WindowDialog, w, window), IDOK);
    // The window from 2 to 6 has its middle at 4, so a width of 2 puts it from 3 to 5. The wall
    // starts at 0, which makes the offset 3 as well.
    EXPECT_FLOAT_EQ(window->line.x0, 3);
    EXPECT_FLOAT_EQ(window->line.x1, 5);
    EXPECT_FLOAT_EQ(window->startOffset, 3);
    // The head stays at 20/3 feet and the sill gives way: a height of 3 leaves it at about 3.67.
    EXPECT_NEAR(window->sillHeight, 20.0f / 3 - 3, 1e-6);
    // Metric: the head at 2.032 m.
    PlanMake(2);
    w = Wall(0, 0, 3, 0);
    window = Opening(w, OPENING_WINDOW, 0.5f, 1.5f);
    // Only the height is typed, so the width field keeps what the dialog put there. The sill
    // becomes 2.032 - 1.2 = 0.832, and the 2.04 tried below would reach past the head.
    ASSERT_EQ(Enter(kWindowTitle, {{IDC_WINDOW_HEIGHT, "1.2"}}, WindowDialog, w, window), IDOK);
    EXPECT_FLOAT_EQ(window->height, 1.2f);
    EXPECT_NEAR(window->sillHeight, 0.832f, 1e-6);
    // A metric window of 0.5 m height passes, 2.04 m does not.
    ASSERT_EQ(Enter(kWindowTitle, {{IDC_WINDOW_HEIGHT, "2.04"}}, WindowDialog, w, window), IDCANCEL);
    EXPECT_EQ(message, String(IDS_WINDOW_TALL));
}

TEST_F(DialogTest, TheWallDialogKeepsItsMaterialAndChecksTheThickness)
{
    FloorPlanWall* w = Wall(0, 0, 10, 0);
    FloorPlanOpening* o = Opening(w, OPENING_DOOR, 2, 5);
    w->material = SummaryID{{0, planwiz::kCatalogWord, 0x40}};
    ASSERT_EQ(Enter(kWallTitle, {{IDC_WALL_WIDTH, "1"}}, WallDialog, w, nullptr), IDOK);
    EXPECT_EQ(w->material.w[2], 0x40u) << "Wood stays Wood";
    // The upper bound of 1 foot is accepted, as is one inch (0.08333334) below; 1.01 and 0.08 fall
    // just outside.
    EXPECT_EQ(w->thickness, 1);
    EXPECT_FLOAT_EQ(o->startOffset, 2);
    ASSERT_EQ(Enter(kWallTitle, {{IDC_WALL_WIDTH, "0.08333334"}}, WallDialog, w, nullptr), IDOK);
    EXPECT_EQ(Enter(kWallTitle, {{IDC_WALL_WIDTH, "1.01"}}, WallDialog, w, nullptr), IDCANCEL);
    EXPECT_EQ(message, String(IDS_WALL_THICK));
    EXPECT_EQ(Enter(kWallTitle, {{IDC_WALL_WIDTH, "0.08"}}, WallDialog, w, nullptr), IDCANCEL);
    EXPECT_EQ(message, String(IDS_WALL_THIN));
    // Still the last accepted value, since neither refusal stored anything.
    EXPECT_FLOAT_EQ(w->thickness, 0.08333334f);
}

TEST_F(DialogTest, ActivatingAnotherWindowCancelsWithoutAChange)
{
    FloorPlanWall* w = Wall(0, 0, 10, 0);
    FloorPlanOpening* window = Opening(w, OPENING_WINDOW, 2, 6);
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    DialogScript script;
    script.Then([&] {
        HWND dialog = DialogScript::FindUnowned(kWindowTitle);
        if (!dialog)
            return false;
        SetDlgItemTextA(dialog, IDC_WINDOW_WIDTH, "1");
        // Takes activation from the dialog with a width typed but not confirmed. No step presses a
        // button, so the call below returns only if the dialog ends itself.
        SetActiveWindow(other);
        return true;
    });
    script.Start();
    EXPECT_EQ(FloorPlanWindowDialog(w, window), IDCANCEL);
    script.Stop();
    EXPECT_FALSE(script.TimedOut());
    // The width from 2 to 6, not the 1 typed.
    EXPECT_FLOAT_EQ(window->width, 4);
    DestroyWindow(other);
}

} // namespace
