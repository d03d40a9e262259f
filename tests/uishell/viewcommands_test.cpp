// The Edit, View, Insert and Tools commands of a view as menu events for the engine, the Show
// Lights and Show Grid switches, and Window > Cascade and Window > Tile in the view client.
#include "observed.h"

#include "../../uishell/shell.h"

namespace {

// A RECT lies in memory as two POINTs, top-left then bottom-right, so one MapWindowPoints call
// with a count of 2 converts both corners. The result is relative to the view client's corner,
// which lets the layout tests compare it with plain offsets wherever the frame stands on the
// screen.
RECT InClient(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, gApp.viewClient, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Adds a running frame to ShellTest. Tests switch the capture of menu events on themselves,
// because several of them need different engine answers within one test.
class ViewCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(FrameStart());
    }
    void TearDown() override
    {
        // A failed ASSERT returns from the test body with the capture still on, so it is switched
        // off here, before the base class takes the frame down.
        MenuCapture(false);
        ShellTest::TearDown();
    }
};

using Handler = ResultCode (*)(HWND, int32_t, HWND, int32_t);

// One menu command and the event it must produce: group is compared with the event's action and
// item with its detail. The name only labels failures.
struct EventCase {
    const char* name;
    Handler handler;
    int32_t command;
    int32_t group;
    int32_t item;
    bool catalogs;                      // sent for catalog views too
};

// The Cut row reads: calling SMenuEditCut with command 202 must send action 2 with detail 0x4.
// SMenuEditObject serves several commands and picks the item from the command number, so it has a
// row for each of them. The unknown 299 must fall back to 0x4000, the same item as 214.
const EventCase kEvents[] = {
    {"File Properties", SMenuFileProperties, 105, 1, 0x20, false},
    {"Undo", SMenuEditUndo, 200, 2, 0x1, false},
    {"Cut", SMenuEditCut, 202, 2, 0x4, false},
    {"Copy", SMenuEditCopy, 203, 2, 0x8, false},
    {"Paste", SMenuEditPaste, 204, 2, 0x10, false},
    {"Delete", SMenuEditDelete, 206, 2, 0x40, false},
    {"Select All", SMenuEditSelectAll, 207, 2, 0x80, false},
    {"object 210", SMenuEditObject, 210, 2, 0x400, false},
    {"Scene", SMenuEditObject, 211, 2, 0x800, false},
    {"View", SMenuEditObject, 212, 2, 0x1000, false},
    {"object 213", SMenuEditObject, 213, 2, 0x2000, false},
    {"light 214", SMenuEditObject, 214, 2, 0x4000, false},
    {"material 215", SMenuEditObject, 215, 2, 0x8000, false},
    {"unknown 299", SMenuEditObject, 299, 2, 0x4000, false},
    {"Lock", SMenuEditLock, 216, 2, 0x80000, false},
    {"Go To", SMenuEditGoto, 217, 2, 0x40000, false},
    {"Properties", SMenuEditProperties, 218, 2, 0x10000, false},
    {"View Object", SMenuViewObject, 311, 4, 0x400, false},
    {"View Catalog", SMenuViewCatalog, 312, 4, 0x800, false},
    {"View Report", SMenuViewReport, 313, 4, 0x1000, false},
    {"Insert Scene", SMenuInsertScene, 800, 8, 0x1, true},
    {"Insert View", SMenuInsertView, 801, 8, 0x2, true},
    {"Scale and Grid", SMenuToolsGrid, 902, 16, 0x4, false},
    {"Floor Plan Wizard", SMenuToolsFloorplan, 907, 16, 0x40, false},
};

} // namespace

TEST_F(ViewCommands, EachHandlerSendsItsGroupAndItemAndCatalogViewsOnlyTakeInsert)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    int32_t index = ViewIndexOf(view);
    // While the capture is on, a handler receives the code given here as the engine's answer, and
    // the event it sent is kept for MenuEventsTake.
    MenuCapture(true, RC_OK);
    for (const EventCase& c : kEvents) {
        EXPECT_EQ(c.handler(view, c.command, nullptr, 0), RC_OK) << c.name;
        // Taking the events also empties the record, so the count of one below belongs to this row
        // and not to an earlier one.
        std::vector<ESEvent> events = MenuEventsTake();
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].view, index) << c.name;
        EXPECT_EQ(events[0].kind, 5) << c.name;
        EXPECT_EQ(events[0].action, c.group) << c.name;
        EXPECT_EQ(events[0].detail, c.item) << c.name;
        EXPECT_EQ(events[0].x, 0) << c.name;
        EXPECT_EQ(events[0].flags, 0u) << c.name;
        // A window without a view record sends nothing.
        EXPECT_EQ(c.handler(frame, c.command, nullptr, 0), RC_FAIL) << c.name;
        EXPECT_TRUE(MenuEventsTake().empty()) << c.name;
    }

    // The engine's answer comes back unchanged.
    MenuCapture(true, 7);
    // 7 is an arbitrary answer that shows the handler passes on codes it has no case for. The call
    // runs inside Answering because an answer other than success may raise a message box, which
    // would otherwise wait for a user.
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuEditCopy(view, 203, nullptr, 0); }), 7);

    RFile* file = FileOfView(index);
    ASSERT_NE(file, nullptr);
    // The kind is overwritten in the open file's record instead of opening a real catalog. Up to
    // the line that puts it back the test uses EXPECT alone: an ASSERT would return early and
    // leave the project marked as a catalog.
    FileKind kept = file->prop.kind;
    for (FileKind kind : {2, 8}) {
        file->prop.kind = kind;
        MenuCapture(true, RC_OK);
        for (const EventCase& c : kEvents) {
            // With the kind at 2 or 8 the two Insert rows still answer RC_OK and send one event.
            // The other rows answer RC_FAIL and must leave the record empty, so the refusal
            // happens before anything is sent.
            EXPECT_EQ(c.handler(view, c.command, nullptr, 0), c.catalogs ? RC_OK : RC_FAIL) << c.name << " " << kind;
            EXPECT_EQ(MenuEventsTake().size(), c.catalogs ? 1u : 0u) << c.name << " " << kind;
        }
        // Reset View has no row in the table, so its refusal for catalogs is checked separately.
        EXPECT_EQ(SMenuViewResetView(view, 314, nullptr, 0), RC_FAIL) << kind;
        EXPECT_TRUE(MenuEventsTake().empty());
    }
    file->prop.kind = kept;
}

TEST_F(ViewCommands, AFailureOfTheEngineIsShownOnceAndCancelOrARefusalShowNothing)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    for (const EventCase& c : kEvents) {
        // The code returned must equal the engine's answer in all three cases. What differs is the
        // box: RC_NOT_IMPLEMENTED brings up exactly one, success and cancel none.
        for (ResultCode answer : {RC_NOT_IMPLEMENTED, RC_OK, RC_CANCELLED}) {
            MenuCapture(true, answer);
            // The list of boxes grows from call to call, so it is emptied first to make the count
            // that of a single call.
            boxes.clear();
            EXPECT_EQ(Answering(IDOK, [&] { return c.handler(view, c.command, nullptr, 0); }), answer) << c.name;
            EXPECT_EQ(MenuEventsTake().size(), 1u) << c.name;
            if (answer != RC_NOT_IMPLEMENTED) {
                EXPECT_TRUE(boxes.empty()) << c.name << " " << answer;
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes[0].text, "This functionality has not yet been implemented\n[error 10]") << c.name;
            // The handler was given the view, yet the box must belong to the frame, so that the
            // whole program window is disabled while it is open.
            EXPECT_EQ(boxes[0].owner, frame) << c.name;
        }
    }
    MenuCapture(true, RC_NOT_IMPLEMENTED);
    boxes.clear();
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuViewResetView(view, 314, nullptr, 0); }), RC_NOT_IMPLEMENTED);
    EXPECT_EQ(boxes.size(), 1u) << "Reset View";
    EXPECT_EQ(MenuEventsTake().size(), 1u);

    // A catalog's view is refused before the engine: nothing is sent, nothing shown.
    RFile* file = FileOfView(ViewIndexOf(view));
    ASSERT_NE(file, nullptr);
    FileKind kept = file->prop.kind;
    file->prop.kind = 2;
    boxes.clear();
    // The capture still answers RC_NOT_IMPLEMENTED, which would raise a box if the event went out.
    // Getting RC_FAIL without a box therefore proves that the refusal came first.
    EXPECT_EQ(Answering(IDOK, [&] { return SMenuToolsFloorplan(view, 907, nullptr, 0); }), RC_FAIL);
    file->prop.kind = kept;
    EXPECT_TRUE(MenuEventsTake().empty());
    EXPECT_TRUE(boxes.empty());
}

// The program's own frame, shell and engine: the wizard is not built yet.
TEST_F(ViewCommands, ShowGridAnswersOneOnSuccessAndShowLightsZeroWithoutAView)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    int32_t index = ViewIndexOf(view);
    // This handler answers 1 for success, not RC_OK, and its last argument is the wanted state.
    // The engine reports a visible grid as 2 and a hidden one as 0, so the state is not a plain
    // flag.
    EXPECT_EQ(SMenuViewShowGrid(view, 305, nullptr, 1), 1);
    EXPECT_EQ(ESViewGridStateGet(index), 2);
    EXPECT_EQ(SMenuViewShowGrid(view, 305, nullptr, 0), 1);
    EXPECT_EQ(ESViewGridStateGet(index), 0);
    // The frame has no view record. Here that still counts as success, unlike the event handlers
    // above, which answer RC_FAIL for the same window.
    EXPECT_EQ(SMenuViewShowGrid(frame, 305, nullptr, 1), 1);

    // A view the engine does not know: the engine refuses and the handler answers 0.
    SView* record = RecordOf(view);
    // The index in the view's record is what the handler passes to the engine, so a false index is
    // enough to make the engine refuse. It is put back straight after the call, before anything
    // else looks the view up.
    record->view = -1;
    EXPECT_EQ(SMenuViewShowGrid(view, 305, nullptr, 1), 0);
    record->view = index;

    EXPECT_EQ(SMenuViewShowLights(frame, 303, nullptr, 1), RC_OK);
    // The expected value comes from asking the engine directly with the same index and state. The
    // test thus pins that the handler hands the answer on, not what the answer is.
    EXPECT_EQ(SMenuViewShowLights(view, 303, nullptr, 1), ESViewShowLights(index, 1));
}

TEST_F(ViewCommands, ShowGridPaintsEveryViewAgain)
{
    HWND first = ProjectNew("Normal");
    HWND second = ProjectNew("Normal");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // GetUpdateRect without a rectangle only tells whether an update region exists. The FALSE
    // keeps it from sending an erase message, so asking does not disturb the state being tested.
    auto pending = [](HWND w) { return GetUpdateRect(w, nullptr, FALSE) != FALSE; };
    for (bool on : {true, false}) {
        Pump();
        for (HWND w : {first, second}) {
            // UpdateWindow paints at once whatever is still invalid. Without this clean start, a
            // region left from opening the windows would look like the work of the grid command.
            UpdateWindow(w);
            ASSERT_FALSE(pending(w));
        }
        EXPECT_EQ(SMenuViewShowGrid(second, 305, nullptr, on), 1) << on;
        EXPECT_EQ(ESViewGridStateGet(ViewIndexOf(second)), on ? 2 : 0);
        // The other project's view is painted again too, and so are the viewports.
        for (HWND w : {first, second}) {
            EXPECT_TRUE(pending(w)) << on;
            EXPECT_TRUE(pending(RecordOf(w)->viewport)) << on;
        }
        // Pumping lets the paint messages run. A window that failed to validate itself while
        // painting would still be pending afterwards.
        Pump();
        for (HWND w : {first, second})
            EXPECT_FALSE(pending(w)) << "painted " << on;
    }
}

TEST_F(ViewCommands, CirclePathRenamesItsItemInTheViewsOwnMenu)
{
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    // The second view is there to show that a toggle changes the menu in the first view's record
    // and no other.
    HWND other = ProjectNew("Normal");
    ASSERT_NE(other, nullptr);
    // The text is looked up by command number, not by position, so the helper does not depend on
    // the layout of the menu. If the item is missing the result stays empty and the comparison
    // fails.
    auto label = [](HWND w) {
        char text[64] = "";
        GetMenuStringA(RecordOf(w)->menu, 315, text, sizeof text, MF_BYCOMMAND);
        return std::string(text);
    };
    EXPECT_EQ(label(view), "Circle &Path\tCtrl+Q");
    const char* const expected[] = {"Stop Circle &Path\tCtrl+Q", "Cirle &Path\tCtrl+Q", "Stop Circle &Path\tCtrl+Q",
                                    "Cirle &Path\tCtrl+Q"};
    for (const char* text : expected) {
        EXPECT_EQ(SMenuViewSimulate(view, 315, nullptr, 0), RC_OK);
        EXPECT_EQ(label(view), text);
        // The first letter tells the two states apart: an S comes from the "Stop" text, so
        // circling must be 1 exactly while the item offers to stop. The four calls cover two full
        // rounds of on and off.
        EXPECT_EQ(RecordOf(view)->circling, text[0] == 'S' ? 1 : 0);
        EXPECT_EQ(label(other), "Circle &Path\tCtrl+Q") << "another view's menu keeps its text";
    }
    EXPECT_EQ(SMenuViewSimulate(frame, 315, nullptr, 0), RC_FAIL);
}

TEST_F(ViewCommands, DeleteEndsAShownHoverTipBeforeTheEventGoesOut)
{
    // The pointer's view must be the window under it: the splash picture goes with a click.
    if (gApp.splash)
        SendMessageA(gApp.splash, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SMenuLoopExit();
    HWND view = ProjectNew("Normal");
    ASSERT_NE(view, nullptr);
    HWND port = RecordOf(view)->viewport;
    auto keys = ObservedSeam<void (*)(int, uint32_t)>("SeamKeysSet");
    auto cursor = ObservedSeam<void (*)(int, int32_t, int32_t)>("SeamCursorSet");
    auto hoverText = ObservedSeam<void (*)(const char*)>("SeamHoverTextSet");
    // Back to the system's keys and cursor and the engine's text however the test ends.
    struct Restore {
        decltype(keys) k;
        decltype(cursor) c;
        decltype(hoverText) h;
        ~Restore()
        {
            k(0, 0);
            c(0, 0, 0);
            h("");
        }
    } restore{keys, cursor, hoverText};
    keys(1, 0);
    hoverText("Chair");
    POINT at = {30, 20};
    ClientToScreen(port, &at);
    // The override takes screen coordinates, hence the conversion from the viewport's own. It has
    // to agree with the point in the mouse message below, since both describe the same pointer.
    cursor(1, at.x, at.y);
    SetActiveWindow(frame);
    auto tips = [] { return ThreadWindowsOfClass("CorvaneHoverClass", false); };

    // The pointer rests over the view: the hover timer's ticks (sent here, not waited for)
    // show the tip.
    SendMessageA(port, WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    SendMessageA(view, WM_TIMER, 100, 0);
    SendMessageA(view, WM_TIMER, 100, 0);
    std::vector<HWND> shown = tips();
    ASSERT_EQ(shown.size(), 1u);

    MenuCapture(true, RC_OK);
    EXPECT_EQ(SMenuEditDelete(view, 206, nullptr, 0), RC_OK);
    // IsWindow asks for more than invisibility: the tip's window must be destroyed by the time the
    // handler returns, not merely hidden.
    EXPECT_FALSE(IsWindow(shown[0]));
    std::vector<ESEvent> events = MenuEventsTake();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, 2);
    EXPECT_EQ(events[0].detail, 0x40);

    // A catalog's view: refused, and a shown tip stays.
    SendMessageA(port, WM_MOUSEMOVE, 0, MAKELPARAM(40, 30));
    at = {40, 30};
    ClientToScreen(port, &at);
    cursor(1, at.x, at.y);
    SendMessageA(view, WM_TIMER, 100, 0);
    SendMessageA(view, WM_TIMER, 100, 0);
    ASSERT_EQ(tips().size(), 1u);
    RFile* file = FileOfView(ViewIndexOf(view));
    ASSERT_NE(file, nullptr);
    FileKind kept = file->prop.kind;
    file->prop.kind = 2;
    EXPECT_EQ(SMenuEditDelete(view, 206, nullptr, 0), RC_FAIL);
    file->prop.kind = kept;
    EXPECT_TRUE(MenuEventsTake().empty());
    EXPECT_EQ(tips().size(), 1u);
    // Entering a menu loop takes the tip down, and the exit message closes the pair so that the
    // views do not stay in the menu state.
    SendMessageA(view, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(view, WM_EXITMENULOOP, FALSE, 0);
    EXPECT_TRUE(tips().empty());
}

TEST_F(ViewCommands, CascadeRunsWindowsByTheCaptionStepInAFourHundredPixelClient)
{
    ClientSize(600, 400);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    // The windows of a run may step down through four tenths of the client height. With a step of
    // 27, for example, 160 / 27 gives runs of 5.
    int run = 400 * 4 / 10 / step;
    ASSERT_GE(run, 1);
    // Two windows more than a run, so that the layout has to wrap: with runs of 5 the sixth window
    // returns to the corner and the seventh lies one step in.
    int count = run + 2;
    for (int i = 0; i < count; ++i)
        ASSERT_NE(ProjectNew("Normal"), nullptr) << i;
    std::vector<HWND> before = ViewWindows();
    ASSERT_EQ(static_cast<int>(before.size()), count);
    // Cascading moves and sizes windows but must keep their stacking order and the active view, so
    // both are noted beforehand.
    HWND active = ActiveView();

    EXPECT_EQ(SMenuWindowCascade(frame, 500, nullptr, 0), RC_OK);
    Pump();
    EXPECT_EQ(ViewWindows(), before);
    EXPECT_EQ(ActiveView(), active);
    // The size is chosen so that the last window of a run ends at the client's far edges. With 5
    // windows and a step of 27 it is 492 by 292, and the fifth, placed at 108, ends at 600 and
    // 400.
    int width = 600 - (run - 1) * step;
    int height = 400 - (run - 1) * step;
    // The bottom window starts the first run.
    for (int k = 0; k < count; ++k) {
        // The list runs from the top window down while the cascade starts at the bottom, so the
        // index is turned round.
        HWND w = before[count - 1 - k];
        int j = k % run;
        RECT r = InClient(w);
        EXPECT_EQ(r.left, j * step) << k;
        EXPECT_EQ(r.top, j * step) << k;
        EXPECT_EQ(r.right - r.left, width) << k;
        EXPECT_EQ(r.bottom - r.top, height) << k;
    }
}

TEST_F(ViewCommands, TileStacksOneToThreeViewsInRowsThenTwoColumns)
{
    // Both sizes divide evenly by the one to three rows and columns used below, so the checks need
    // no allowance for rounding.
    ClientSize(600, 420);
    // Per count, the windows in each row from the top.
    const std::vector<std::vector<int>> rows = {{1}, {1, 1}, {1, 1, 1}, {2, 2}, {2, 3}};
    for (size_t count = 1; count <= rows.size(); ++count) {
        ASSERT_NE(ProjectNew("Normal"), nullptr);
        // Each pass opens one more view, so the list is read again before tiling; it also gives
        // the order in which the cells are filled.
        std::vector<HWND> views = ViewWindows();
        ASSERT_EQ(views.size(), count);
        EXPECT_EQ(SMenuWindowTile(frame, 501, nullptr, 0), RC_OK);
        Pump();
        EXPECT_EQ(ViewWindows(), views);
        const std::vector<int>& layout = rows[count - 1];
        // With five views there are two rows of 210 pixels. The upper holds two cells 300 wide and
        // the lower three cells 200 wide, filled from left to right and then downwards.
        int rowHeight = 420 / static_cast<int>(layout.size());
        size_t next = 0;
        for (size_t y = 0; y < layout.size(); ++y) {
            int cell = 600 / layout[y];
            for (int x = 0; x < layout[y]; ++x, ++next) {
                RECT r = InClient(views[next]);
                EXPECT_EQ(r.left, cell * x) << count << " " << next;
                EXPECT_EQ(r.top, rowHeight * static_cast<int>(y)) << count << " " << next;
                EXPECT_EQ(r.right - r.left, cell) << count << " " << next;
                EXPECT_EQ(r.bottom - r.top, rowHeight) << count << " " << next;
            }
        }
    }
}

TEST_F(ViewCommands, WithoutViewsCascadeAndTileChangeNothing)
{
    // A child of another class stays where it is.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 5, 7, 50, 40, gApp.viewClient, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SMenuWindowCascade(frame, 500, nullptr, 0), RC_OK);
    EXPECT_EQ(SMenuWindowTile(frame, 501, nullptr, 0), RC_OK);
    // The child was created at (5, 7) in the view client, so InClient gives back those same
    // numbers if neither command touched it.
    RECT r = InClient(other);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right - r.left, 50);
    DestroyWindow(other);
}
