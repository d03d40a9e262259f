// Whole wizard runs on a real project's view, driven by script: the page row, Cancel, the
// choices kept from one run to the next, the pages' rules, the build and its failure; the
// shapes laid out; the editor page's size rule; and the library's resources.
#include <functional>
#include "../anyfile/dialogscript.h"
#include "buildfixture.h"
#include "editorfixture.h"
#include "planwiz.h"

namespace {

// The steps find a page by its window title, taken from here with the page numbers below as index.
// The two lists must keep the same order, and a changed caption leaves a step waiting until the
// script times out.
const char* const kTitles[] = {"Floor Plan Wizard",
                               "Floor Plan Wizard--Type",
                               "Floor Plan Wizard--Units",
                               "Floor Plan Wizard--General Size",
                               "Floor Plan Wizard--Shape Selection",
                               "Floor Plan Wizard--Height Information",
                               "Floor Plan Wizard--Material Selection",
                               "Floor Plan Wizard--Editor",
                               "Floor Plan Wizard--Detail",
                               "Floor Plan Wizard--Ready to Build",
                               "Floor Plan Wizard--Completed"};
enum { WELCOME, TYPE, UNITS, SIZE, SHAPE, HEIGHTS, MATERIALS, EDITOR, DETAIL, READY, COMPLETED };

// A test first queues its steps with At, Through and Answer, then calls Run, which starts the
// script and enters the wizard. The steps act on the wizard's windows while WizardRun is still
// running. A step that returns false has not found its window yet and is tried again, so the
// queued order is the order in which the pages must show.
class WizardTest : public PlanBuildTest {
protected:
    void SetUp() override
    {
        PlanBuildTest::SetUp();
        PlanFree();                     // the run makes its own
        // The view reference is carried over the reset, since the wizard is run on it. Every other
        // field of the run data goes back to its initial value.
        const EViewRef ref = gRun.view;
        gRun = WizardRunData{};
        gRun.view = ref;
    }

    using Action = std::function<void(HWND page)>;

    // At the page, once it shows: the action (which may press a button itself).
    void At(int page, Action action)
    {
        // The page number and the action are captured by value, because the step runs long after
        // At has returned.
        script.Then([this, page, action] {
            HWND w = DialogScript::FindDialog(kTitles[page]);
            // Waits while the page is missing, and also while it is still the window the last step
            // acted on. Without the second test, two steps in a row for one page would both act on
            // the same window before the first press had taken effect. The fresh flag lifts that
            // for a page that stays open after a message box.
            if (!w || (current && IsWindow(current) && w == current && !fresh))
                return false;
            current = w;
            fresh = false;
            // The visit and the focus are recorded before the action runs, as the action may close
            // the page or move the focus. The default button is 1003 on the pages up to the last
            // and 1007 on the completed page.
            seen.push_back(page);
            focusOnDefault.push_back(GetFocus() == GetDlgItem(w, page == COMPLETED ? 1007 : 1003));
            action(w);
            return true;
        });
    }

    // The page's button pressed.
    static Action Press(int id)
    {
        return [id](HWND w) { DialogScript::Click(w, id); };
    }

    // A combo box's row chosen as a user chooses it.
    static void Choose(HWND w, int id, int row)
    {
        SendDlgItemMessageA(w, id, CB_SETCURSEL, row, 0);
        // CB_SETCURSEL does not make the combo box notify its parent, so the change is announced
        // by hand; without it the page would never react to the new row. The message is sent, not
        // posted, so its effects can be checked on the next line.
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(w, id)));
    }

    // Next through the pages from first to last (exclusive).
    void Through(int first, int last)
    {
        for (int p = first; p < last; ++p)
            At(p, Press(1003));
    }

    // The message box the page shows: its text kept, answered with the button.
    void Answer(int answer)
    {
        script.Then([this, answer] {
            // The box is looked for among the windows owned by the page last acted on, so an
            // Answer has to follow an At in the same run.
            HWND box = current ? DialogScript::FindOwned(current) : nullptr;
            if (!box)
                return false;
            messages.push_back(DialogScript::MessageText(box));
            // Posted, so that this step is finished before the box handles the button and closes.
            PostMessageA(box, WM_COMMAND, answer, 0);
            fresh = true;           // the same page may show again
            return true;
        });
    }

    // Plays the queued steps through one wizard run and gives back the wizard's code. The script
    // is emptied and the current page forgotten afterwards, so a test can queue and run again,
    // even if a new window gets an old handle. The seen pages and the messages are not cleared and
    // add up over several runs.
    int32_t Run()
    {
        script.Start(20000);
        int32_t rc = WizardRun(&gRun.view);
        script.Stop();
        EXPECT_FALSE(script.TimedOut()) << "steps done: " << script.StepsDone();
        EXPECT_TRUE(script.Finished());
        script.Reset();
        current = nullptr;
        return rc;
    }

    // Walks the used slots of the scene's contents until the table gives a negative index, and
    // counts the instances that the wizard made. It reads the view from the run data, so the tests
    // write their saved reference back after a run before they call it.
    int32_t PartsMade() const
    {
        int32_t n = 0;
        for (int32_t s = LHTableHead(view.scene->contents); s >= 0; s = LHTableItemNext(view.scene->contents, s))
            n += WizardMade(view, EPartInstAt(view.scene->contents, s));
        return n;
    }

    DialogScript script;
    // The page window the last step acted on, and the owner by which Answer finds its message box.
    // It is null before the first step of a run.
    HWND current = nullptr;
    // Lets the next At accept the same window once more; Answer sets it and the next At uses it
    // up.
    bool fresh = false;
    std::vector<int> seen;
    std::vector<bool> focusOnDefault;
    std::vector<std::string> messages;
    // A reference to the global run data's view, not a copy: assigning to it changes what the next
    // run and PartsMade use.
    EViewRef& view = gRun.view;
};

TEST_F(WizardTest, NextAndPrevThroughEveryPageBuildOnceAndEnd)
{
    // Kept as a copy, because the tests do not rely on the run data's view after a run.
    EViewRef ref = gRun.view;
    At(WELCOME, [](HWND w) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 1004)));
        DialogScript::Click(w, 1003);
    });
    At(TYPE, Press(1004));
    Through(WELCOME, READY);
    At(READY, Press(1004));
    At(DETAIL, Press(1003));
    At(READY, Press(1003));
    At(COMPLETED, [](HWND w) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, 1004)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 1004)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, IDCANCEL)));
        DialogScript::Click(w, 1007);
    });
    gRun.view = ref;
    EXPECT_EQ(Run(), 0);
    // Prev from the type page shows the welcome page a second time, and Prev from the ready page
    // shows the detail page again. The expected list therefore has both pages twice.
    std::vector<int> want = {WELCOME, TYPE, WELCOME};
    for (int p = TYPE; p <= READY; ++p)
        want.push_back(p);
    want.insert(want.end(), {DETAIL, READY, COMPLETED});
    EXPECT_EQ(seen, want);
    for (size_t i = 0; i < focusOnDefault.size(); ++i)
        EXPECT_TRUE(focusOnDefault[i]) << "page " << seen[i];
    view = ref;
    // The ready page was reached twice but left forwards only once, so a second set of parts here
    // would mean that reaching the page builds, and not leaving it.
    EXPECT_EQ(PartsMade(), 6) << "floor, ceiling and the four walls, once";
    EXPECT_TRUE(FakeShellReportsTake().empty());
    // The run's class is gone with it, and a second run registers it again.
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(PlanInstance(), "FloorPlanEditorClass", &wc));
    Through(WELCOME, EDITOR);
    At(EDITOR, [](HWND w) {
        EXPECT_NE(FindWindowExA(w, nullptr, "FloorPlanEditorClass", nullptr), nullptr);
        DialogScript::Click(w, IDCANCEL);
    });
    Answer(IDYES);
    gRun.view = ref;
    EXPECT_EQ(Run(), 0);
}

TEST_F(WizardTest, CancelAsksNoStaysYesEndsAndNothingIsBuilt)
{
    EViewRef ref = gRun.view;
    Through(WELCOME, SIZE);
    At(SIZE, Press(IDCANCEL));
    // No leaves the same page window open. The next step for that page can act on it only because
    // Answer has marked it as fresh.
    Answer(IDNO);
    At(SIZE, Press(IDCANCEL));
    Answer(IDYES);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(messages, std::vector<std::string>(2, "Are you sure you want to exit the Floor Plan Wizard?"));
    EXPECT_EQ(seen.back(), SIZE);
    view = ref;
    // The view is the project's own, so a count of zero shows that a cancelled run leaves nothing
    // in the scene.
    EXPECT_EQ(PartsMade(), 0);
}

TEST_F(WizardTest, ASecondRunKeepsItsChoicesButNotUnitsGridOrName)
{
    EViewRef ref = gRun.view;
    At(WELCOME, Press(1003));
    At(TYPE, [](HWND w) {
        // This only moves the mark in the radio group and tells the page nothing; the type is
        // checked as 2 on the editor page, after Next.
        CheckRadioButton(w, 1000, 1001, 1001);
        SetDlgItemTextA(w, 1034, "Den");
        DialogScript::Click(w, 1003);
    });
    At(UNITS, [](HWND w) {
        Choose(w, 1006, 1);
        EXPECT_EQ(gRun.state->gridDivisions, 2);
        Choose(w, 1008, 2);
        // A change of units gives the grid list other texts and picks the row again: after metres
        // are chosen the box reads 50 centimetres, with two divisions.
        EXPECT_EQ(DialogScript::ItemText(w, 1006), "50 Centimeters");
        EXPECT_EQ(gRun.state->units, 2);
        EXPECT_EQ(gRun.state->gridDivisions, 2);
        DialogScript::Click(w, 1003);
    });
    At(SIZE, [](HWND w) {
        EXPECT_EQ(DialogScript::ItemText(w, 1010), "Meters");
        // Row 2 is the large room. It gives 7.0 by 5.0 here in metres and a first size of 20.0 in
        // the second run, which is in feet: the row is what is kept, and the numbers follow the
        // units.
        Choose(w, 1011, 2);
        EXPECT_EQ(DialogScript::ItemText(w, 1005), "7.0");
        EXPECT_EQ(DialogScript::ItemText(w, 1009), "5.0");
        DialogScript::Click(w, 1003);
    });
    At(SHAPE, [](HWND w) {
        Choose(w, 1002, 1);
        SendDlgItemMessageA(w, 1005, BM_CLICK, 0, 0);
        DialogScript::Click(w, 1003);
    });
    At(HEIGHTS, Press(1003));
    At(MATERIALS, [](HWND w) {
        Choose(w, 1022, 1);
        DialogScript::Click(w, 1003);
    });
    At(EDITOR, [](HWND w) {
        // Name, type and walls are read from the run data some pages after they were chosen, which
        // shows that the pages between have not disturbed them.
        EXPECT_STREQ(gRun.name, "Den");
        EXPECT_EQ(gRun.state->planType, 2);
        EXPECT_EQ(gRun.level->walls->count, 6) << "the L shape";
        DialogScript::Click(w, 1003);
    });
    At(DETAIL, [](HWND w) {
        CheckRadioButton(w, 1036, 1038, 1038);
        DialogScript::Click(w, 1003);
    });
    // The first run is cancelled before the build, so the choices are kept whether or not anything
    // gets built.
    At(READY, Press(IDCANCEL));
    Answer(IDYES);
    EXPECT_EQ(Run(), 0);

    At(WELCOME, Press(1003));
    At(TYPE, [](HWND w) {
        EXPECT_EQ(IsDlgButtonChecked(w, 1001), BST_CHECKED);
        EXPECT_EQ(DialogScript::ItemText(w, 1034), "");
        DialogScript::Click(w, 1003);
    });
    At(UNITS, [](HWND w) {
        // Units and grid start again at feet and one foot although the first run ended in metres.
        // The empty name above is the third thing that is not kept.
        EXPECT_EQ(DialogScript::ItemText(w, 1008), "Feet/Inches");
        EXPECT_EQ(DialogScript::ItemText(w, 1006), "One Foot");
        DialogScript::Click(w, 1003);
    });
    At(SIZE, [](HWND w) {
        EXPECT_EQ(DialogScript::ItemText(w, 1011), "Large Room");
        EXPECT_EQ(DialogScript::ItemText(w, 1005), "20.0");
        DialogScript::Click(w, 1003);
    });
    At(SHAPE, [](HWND w) {
        EXPECT_EQ(DialogScript::ItemText(w, 1002), "L-Shaped");
        EXPECT_EQ(IsDlgButtonChecked(w, 1005), BST_CHECKED);
        // A shape of one variant shows one button, and its variant becomes 0.
        Choose(w, 1002, 7);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, 1000)));
        // The four variant buttons do not have consecutive ids, so they are listed one by one.
        // Button 1005 was the one marked when the page opened, and it is now among the hidden
        // ones.
        for (int id : {1001, 1005, 1006})
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, id))) << id;
        // The variant kept from the L shape would point past the only variant of this shape, so it
        // has to fall back to 0 as soon as the shape changes.
        EXPECT_EQ(gKept.variant, 0);
        EXPECT_EQ(IsDlgButtonChecked(w, 1000), BST_CHECKED);
        DialogScript::Click(w, 1003);
    });
    At(HEIGHTS, Press(1003));
    At(MATERIALS, [](HWND w) {
        EXPECT_EQ(DialogScript::ItemText(w, 1022), "Carpet");
        DialogScript::Click(w, 1003);
    });
    At(EDITOR, [](HWND w) {
        // Three walls show that the change of shape reached the layout, and that the six of the L
        // shape were not used again.
        EXPECT_EQ(gRun.level->walls->count, 3) << "the triangle";
        DialogScript::Click(w, 1003);
    });
    At(DETAIL, [](HWND w) {
        EXPECT_EQ(IsDlgButtonChecked(w, 1038), BST_CHECKED);
        DialogScript::Click(w, IDCANCEL);
    });
    Answer(IDYES);
    gRun.view = ref;
    EXPECT_EQ(Run(), 0);
}

TEST_F(WizardTest, TypeNeedsAChoiceAndHeightsAreCheckedInOrder)
{
    // One try at the heights page: the four texts as typed, and the id of the string the page must
    // show in a message, with 0 for none.
    struct Case {
        const char* elevation;
        const char* ceiling;
        const char* floor;
        const char* wall;
        int string;         // 0: passes
    };
    // The limits themselves pass: elevations of -10 and 40 are taken, -10.01 and 40.01 are
    // refused. Text that is not a number raises no message. In the last row all four values are
    // out of range and only the elevation's message is expected, as the checks stop at the first
    // failure.
    const Case feet[] = {
        {"-10", "8", "1", "0.25", 0},      {"40", "8", "1", "1", 0},         {"-10.01", "8", "1", "0.25", 3},
        {"40.01", "8", "1", "0.25", 4},    {"0", "1.99", "1", "0.25", 5},    {"0", "20.01", "1", "0.25", 6},
        {"0", "8", "0.24", "0.25", 7},     {"0", "8", "3.01", "0.25", 8},    {"0", "8", "1", "0.08", 9},
        {"0", "8", "1", "1.01", 10},       {"x", "8", "1", "0.25", 0},       {"-11", "1", "0", "5", 3},
    };
    // The same limits in metres: -3.048 is -10 feet and 12.192 is 40 feet, and both pass. A
    // ceiling of 0.6 is about 1.97 feet and is refused, and a wall of 0.31 is just over the 0.3048
    // that passes.
    const Case metres[] = {
        {"-3.048", "2.4", "0.3", "0.07", 0}, {"12.192", "2.4", "0.3", "0.3048", 0}, {"-3.05", "2.4", "0.3", "0.07", 3},
        {"0", "0.6", "0.3", "0.07", 5},      {"0", "2.4", "0.07", "0.07", 7},       {"0", "2.4", "0.3", "0.31", 10},
    };
    for (bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metres" : "feet");
        // The fixture keeps the messages from run to run, so the metric round would otherwise
        // start with those of the round in feet.
        messages.clear();
        At(WELCOME, Press(1003));
        At(TYPE, [](HWND w) {
            // Neither button: Next does nothing.
            CheckRadioButton(w, 1000, 1001, 0);
            // With 0 as the button to mark, the call above clears both radio buttons. The press is
            // sent directly, so the page has dealt with it by the time its visibility is checked.
            SendMessageA(w, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
            EXPECT_TRUE(IsWindowVisible(w));
            CheckRadioButton(w, 1000, 1001, 1000);
            DialogScript::Click(w, 1003);
        });
        At(UNITS, [metric](HWND w) {
            if (metric)
                Choose(w, 1008, 2);
            DialogScript::Click(w, 1003);
        });
        Through(SIZE, HEIGHTS);
        std::vector<std::string> want;
        // The two arrays differ in length, so both are copied into vectors to give the conditional
        // one type. The vector lives only as long as this loop, while the steps run later; that is
        // why each step captures its case by value.
        for (const Case& c : metric ? std::vector<Case>(std::begin(metres), std::end(metres))
                                    : std::vector<Case>(std::begin(feet), std::end(feet))) {
            At(HEIGHTS, [c](HWND w) {
                SetDlgItemTextA(w, 1019, c.elevation);
                SetDlgItemTextA(w, 1002, c.ceiling);
                SetDlgItemTextA(w, 1006, c.floor);
                SetDlgItemTextA(w, 1007, c.wall);
                DialogScript::Click(w, 1003);
            });
            // A refused value leaves the page open behind its message box, and the next case types
            // into the same window. A case that passes has to come back from the materials page
            // before the next one can start.
            if (c.string) {
                Answer(IDOK);
                want.push_back(PlanString(c.string));
            } else {
                // Passed: the materials page, and back.
                At(MATERIALS, [](HWND w) {
                    // Picks a floor material and leaves by Prev. The shape page's step later
                    // checks what became of this choice.
                    Choose(w, 1022, 2);
                    DialogScript::Click(w, 1004);
                });
            }
        }
        At(HEIGHTS, [](HWND w) {
            // Reset shows the defaults; Prev reads without checks.
            SendMessageA(w, WM_COMMAND, MAKEWPARAM(1020, BN_CLICKED), 0);
            // Far below the lowest elevation that Next accepts, so finding it stored on the shape
            // page proves that Prev takes the value without a check.
            SetDlgItemTextA(w, 1019, "-500");
            DialogScript::Click(w, 1004);
        });
        At(SHAPE, [metric](HWND w) {
            EXPECT_EQ(gRun.level->elevation, -500);
            // The default as shown with two decimals, and read back.
            EXPECT_FLOAT_EQ(gRun.level->ceilingHeight, metric ? 2.44f : 8.0f);
            // The materials page's Prev copied nothing.
            EXPECT_EQ(gRun.level->floorMaterial.w[1], 0u);
            // The choice was put into the kept data when the row was picked, while the level's
            // material is still untouched: going back loses nothing, yet applies nothing.
            EXPECT_EQ(gKept.floorMaterial, 2);
            DialogScript::Click(w, IDCANCEL);
        });
        Answer(IDYES);
        EXPECT_EQ(Run(), 0);
        want.push_back("Are you sure you want to exit the Floor Plan Wizard?");
        // Comparing the whole list checks the order too, and that the cases that pass showed no
        // message at all.
        EXPECT_EQ(messages, want);
    }
}

TEST_F(WizardTest, AFailedBuildEndsTheRunWithItsCodeAndNoCompletedPage)
{
    // The build needs this catalog, and the run reaches the ready page without it. Were the file
    // still there, the build would succeed and the test would prove nothing, hence the assertion.
    ASSERT_TRUE(DeleteFileA((program + "\\Catalog\\Building_Elements.kvc").c_str()));
    EViewRef ref = gRun.view;
    Through(WELCOME, COMPLETED);
    const int32_t rc = Run();
    EXPECT_NE(rc, 0);
    // Next was pressed on the ready page, and no step is queued for the completed page, so the run
    // has to end by itself; otherwise the script check in Run fails.
    EXPECT_EQ(seen.back(), READY);
    view = ref;
    EXPECT_EQ(PartsMade(), 0);
    // Takes out the reports the failed build may have left, so that a later test that expects none
    // does not find them. Their content is not checked.
    FakeShellReportsTake();
}

// ---- Without a run --------------------------------------------------------------------------

TEST(WizardShapes, EveryVariantIsLaidOutCentredWithAWallPerEdge)
{
    FloorPlanLevel* level = FloorPlanLevelNew();
    ASSERT_NE(level, nullptr);
    level->wallThickness = 0.25f;
    int32_t variants = 0;
    for (const planwiz::ShapeRow& shape : planwiz::kShapes) {
        for (int32_t v = 0; v < shape.variants; ++v) {
            SCOPED_TRACE(testing::Message() << shape.text << " " << v + 1);
            ++variants;
            // The same level is used for every variant, so each layout has to replace the walls of
            // the one before; otherwise the count below would grow from variant to variant.
            FloorPlanLayOut(level, shape.variant[v], 12, 10);
            ASSERT_EQ(level->walls->count, shape.variant[v].count);
            // Starts inside out, so the first wall sets both the low and the high bounds.
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            // Beginning with the last wall compares the first wall's start with the last wall's
            // end, so the check covers the closing corner of the outline as well.
            FloorPlanWall* previous = static_cast<FloorPlanWall*>(LListTail(level->walls)->data);
            FloorPlanEach<FloorPlanWall>(level->walls, [&](FloorPlanWall* w) {
                // Each wall starts where the one before ends.
                EXPECT_EQ(w->line.x0, previous->line.x1);
                EXPECT_EQ(w->line.y0, previous->line.y1);
                EXPECT_EQ(w->thickness, 0.25f);
                EXPECT_GT(w->line.length, 0);
                // The starts are enough for the bounds, as each wall's end is the start of the
                // next.
                lo[0] = std::min(lo[0], w->line.x0);
                lo[1] = std::min(lo[1], w->line.y0);
                hi[0] = std::max(hi[0], w->line.x0);
                hi[1] = std::max(hi[1], w->line.y0);
                previous = w;
            });
            // An outline centred on the origin reaches equally far to both sides; one that is 12
            // wide lies from -6 to 6. The small tolerance allows for rounding of the coordinates.
            EXPECT_NEAR(lo[0], -hi[0], 1e-5);
            EXPECT_NEAR(lo[1], -hi[1], 1e-5);
        }
    }
    // Pins the size of the shape table, so that a variant lost from it is noticed even though all
    // the others still lay out well.
    EXPECT_EQ(variants, 26);
    FloorPlanLevelDel(level);
}

TEST_F(EditorTest, ThePageKeepsItsMinimumSizeAndMovesItsControls)
{
    SetWindowPos(page, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
    RECT r;
    GetWindowRect(page, &r);
    // The page was asked to be 300 by 200 and must not go below its minimum. The sum counts the
    // pixels at both edges, so a right less left of 619 already meets the 620.
    EXPECT_GE(r.right - r.left + 1, 620);
    EXPECT_GE(r.bottom - r.top + 1, 450);
    // Gives a control's rectangle in the page's client coordinates. The two points mapped are the
    // rectangle's corners, from the screen to the page, so where the page stands on the screen
    // does not matter.
    auto at = [this](int id) {
        RECT c;
        GetWindowRect(GetDlgItem(page, id), &c);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&c), 2);
        return c;
    };
    // This size and the next are both above the minimum, so the differences measured below come
    // from the growth of 100 by 80 alone.
    SetWindowPos(page, nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOMOVE);
    const RECT frame = at(1006), status = at(1023), change = at(1026);
    RECT editorBefore;
    GetClientRect(editor, &editorBefore);
    SetWindowPos(page, nullptr, 0, 0, 900, 680, SWP_NOZORDER | SWP_NOMOVE);
    RECT client;
    GetClientRect(page, &client);
    const RECT next = at(1003);
    // Next keeps a fixed distance from the bottom right corner of the client area. The other
    // controls are compared with their earlier places: 1006 grows both ways, 1023 moves down but
    // not sideways, and 1026 moves right.
    EXPECT_EQ(next.left, client.right - 78);
    EXPECT_EQ(next.top, client.bottom - 26);
    EXPECT_EQ(at(1006).right - frame.right, 100);
    EXPECT_EQ(at(1006).bottom - frame.bottom, 80);
    EXPECT_EQ(at(1023).left, status.left);
    EXPECT_EQ(at(1023).top - status.top, 80);
    EXPECT_EQ(at(1026).left - change.left, 100);
    RECT editorAfter;
    GetClientRect(editor, &editorAfter);
    // The editor window inside the frame has to grow along with it, not just the frame around it.
    EXPECT_EQ(editorAfter.right - editorBefore.right, 100);
}

TEST(WizardResources, StringsIconsCursorsBitmapsAndPages)
{
    // Loaded as data, so the library's resources can be read while none of its code runs.
    HMODULE dll = LoadLibraryExA((BinDir() + "planwiz.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(dll, nullptr);
    char text[256];
    for (int id = 1; id <= 20; ++id) {
        // Ids 11 and 12 are gaps in the string table, for which LoadString returns 0. The test
        // also fails if a string appears there.
        const bool used = id != 11 && id != 12;
        EXPECT_EQ(LoadStringA(dll, id, text, sizeof text) > 0, used) << id;
    }
    LoadStringA(dll, 13, text, sizeof text);
    EXPECT_STREQ(text, "The height of a window cannot be greater than the distance from the floor to the top of a standard door.");
    std::vector<int> icons = {126, 111, 125, 112, 113, 155, 156, 157, 158, 159, 160, 162};
    // The icon numbers of the shapes come from the table the wizard itself uses, so a new variant
    // without its icon in the library fails here.
    for (const planwiz::ShapeRow& s : planwiz::kShapes)
        for (int v = 0; v < s.variants; ++v)
            icons.push_back(s.variant[v].icon);
    for (int id : icons) {
        HICON icon = static_cast<HICON>(LoadImageA(dll, MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
        EXPECT_NE(icon, nullptr) << id;
        ICONINFO info{};
        BITMAP bm{};
        if (icon && GetIconInfo(icon, &info)) {
            GetObjectA(info.hbmMask, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, 32) << id;
            // GetIconInfo makes new bitmaps for the mask and the colours, which belong to the
            // caller and are not released by DestroyIcon.
            DeleteObject(info.hbmMask);
            DeleteObject(info.hbmColor);
        }
        DestroyIcon(icon);
    }
    // The small icon exists at 16 by 16 only.
    HRSRC group = FindResourceA(dll, MAKEINTRESOURCEA(163), MAKEINTRESOURCEA(14));
    ASSERT_NE(group, nullptr);
    const uint8_t* dir = static_cast<const uint8_t*>(LockResource(LoadResource(dll, group)));
    // An icon group starts with a header of six bytes whose count is at offset 4, followed by the
    // entries. Bytes 6 and 7 are thus the width and the height of the first entry, and a count of
    // 1 says that there is no other size.
    EXPECT_EQ(dir[4], 1);
    EXPECT_EQ(dir[6], 16);
    EXPECT_EQ(dir[7], 16);
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 133}) {
        HCURSOR c = static_cast<HCURSOR>(LoadImageA(dll, MAKEINTRESOURCEA(id), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
        ICONINFO info{};
        ASSERT_TRUE(c && GetIconInfo(c, &info)) << id;
        // The hot spot is the centre of a cursor 32 pixels square.
        EXPECT_EQ(info.xHotspot, 16u) << id;
        EXPECT_EQ(info.yHotspot, 16u) << id;
        DeleteObject(info.hbmMask);
        DestroyCursor(c);
    }
    for (int id : {146, 161}) {
        // With zero for both sizes and no default-size flag, the bitmap keeps the size it is
        // stored with, so the check below sees the real measures.
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(dll, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
        BITMAP bm{};
        ASSERT_TRUE(b && GetObjectA(b, sizeof bm, &bm)) << id;
        EXPECT_EQ(bm.bmWidth, 120);
        EXPECT_EQ(bm.bmHeight, 200);
        DeleteObject(b);
    }
    // Resource type 5 is a dialog template. Only the presence of each template is checked here,
    // and the handles found need no release.
    for (int id : {101, 102, 103, 104, 105, 107, 108, 109, 110, 130, 135, 136, 137, 138})
        EXPECT_NE(FindResourceA(dll, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5)), nullptr) << id;
    // Number 106 is a gap between the templates and has to stay one for this test.
    EXPECT_EQ(FindResourceA(dll, MAKEINTRESOURCEA(106), MAKEINTRESOURCEA(5)), nullptr);
    // Comes last, because the resource data read above through the pointer lies in the loaded
    // library and is gone once it is freed.
    FreeLibrary(dll);
}

} // namespace
