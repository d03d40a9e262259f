// View windows in the program's frame with the real engine: opening, activation, sizes and
// painting; the mouse state machine, walks, pans, hover tips and auto-scroll as the engine
// hears them; the toolbar's boxes, keys, dropped files, scroll bars, zoom and the circle path.
#include "shelltest.h"
#include <commctrl.h>
#include <shlobj.h>
#include <algorithm>
#include "../anyfile/scratchfolder.h"
#include "../filebytes.h"
#include "render.h"
#include "observed.h"
#include "viewseams.h"

namespace {

// The exports are looked up once, on the first call, and kept for the rest of the process.
// GetModuleHandleA does not load the library, so it must already be in the process by then. An
// export that is missing leaves a null pointer; the fixture checks one of them before using any.
const ViewSeamCalls& VSeams()
{
    static const ViewSeamCalls calls = [] {
        HMODULE shell = GetModuleHandleA("uishell.dll");
        // The detour through void* lets each line below cast to its own function type. Those casts
        // must match the exported signatures, because the compiler cannot compare them.
        auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(shell, name)); };
        ViewSeamCalls c = {};
        c.keysSet = reinterpret_cast<void (*)(int, uint32_t)>(get("SeamKeysSet"));
        c.cursorSet = reinterpret_cast<void (*)(int, int32_t, int32_t)>(get("SeamCursorSet"));
        c.engineSet = reinterpret_cast<void (*)(int, ResultCode, int32_t)>(get("SeamEngineSet"));
        c.pickSet = reinterpret_cast<void (*)(int, const ESPickInfo*, int)>(get("SeamPickSet"));
        c.eventsTake = reinterpret_cast<int (*)(SeamEvent*, int)>(get("SeamEventsTake"));
        c.cyclesTake = reinterpret_cast<int (*)(uint32_t, int*)>(get("SeamCyclesTake"));
        c.hoverTextSet = reinterpret_cast<void (*)(const char*)>(get("SeamHoverTextSet"));
        c.circlePath = reinterpret_cast<ResultCode (*)(SView*, int)>(get("SeamCirclePath"));
        c.zoomStepNext = reinterpret_cast<float (*)(float, int32_t, int32_t)>(get("SeamZoomStepNext"));
        return c;
    }();
    return calls;
}

// Takes up to 512 recorded events and trims the vector to the number delivered. Taking them
// empties the record, which is why many tests call this just to forget what a preparation step
// sent.
std::vector<SeamEvent> Events()
{
    std::vector<SeamEvent> events(512);
    events.resize(VSeams().eventsTake(events.data(), static_cast<int>(events.size())));
    return events;
}

// Reduces events to their actions in the order sent, so one comparison covers which events came,
// how many and in what sequence.
std::vector<int> Actions(const std::vector<SeamEvent>& events)
{
    std::vector<int> actions;
    for (const SeamEvent& e : events)
        actions.push_back(e.action);
    return actions;
}

// This form empties the record too. A test that also needs the fields must take Events() once and
// pass the result to the other form.
std::vector<int> Actions()
{
    return Actions(Events());
}

// Puts the overrides into a known state: no keys held, the cursor far outside any window, the real
// engine answering, no invented pick and no hover text. The last call throws away what was
// recorded until then.
void SeamsReset()
{
    VSeams().keysSet(1, 0);
    VSeams().cursorSet(1, -10000, -10000);
    VSeams().engineSet(1, RC_OK, 0);
    VSeams().pickSet(0, nullptr, 0);
    VSeams().hoverTextSet("");
    Events();
}

// The view keeps a pointer to its record in the window's extra bytes at offset 0. An empty slot
// gives null here, so a window without a record yields no viewport.
HWND ViewportOf(HWND view)
{
    SView* record = reinterpret_cast<SView*>(GetWindowLongPtrA(view, 0));
    return record ? record->viewport : nullptr;
}

// The hover class's window shown now (hover or distance tip), or none.
HWND ShownTip()
{
    std::vector<HWND> shown = ThreadWindowsOfClass("CorvaneHoverClass", true);
    // If several are visible, the last one in the list stands for the tip.
    return shown.empty() ? nullptr : shown.back();
}

// Reads the edit field, which can differ from the selected list entry: the zoom box may show "33%"
// while "Fit in Window" is selected. ComboSelected reads the entry.
std::string ComboText(HWND combo)
{
    char text[64] = "";
    GetWindowTextA(combo, text, sizeof text);
    return text;
}

// The text of the selected list entry, or an empty string when nothing is selected, whatever the
// edit field shows.
std::string ComboSelected(HWND combo)
{
    LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR)
        return "";
    char text[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
}

// Opens a project that has both a parallel and a perspective view and keeps one handle of each.
// Keys, cursor and picks come from the overrides, so results do not depend on the real mouse and
// keyboard, and the record of events is empty when a test body starts.
class ViewsTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The tests move the real cursor, so its place is noted before anything else happens and
        // restored as the last step of TearDown.
        GetCursorPos(&systemCursor);
        ShellTest::SetUp();
        ASSERT_NE(VSeams().eventsTake, nullptr) << "the test's own shell library is not the one loaded";
        // The overrides are set before the frame exists, so its windows meet the fixed keys and
        // cursor from their first message on.
        SeamsReset();
        ASSERT_TRUE(FrameStart());
        // The splash picture lies over the views' middle until its time is up; a key sends it.
        if (gApp.splash && IsWindowVisible(gApp.splash))
            SendMessageA(gApp.splash, WM_KEYDOWN, VK_SPACE, 0);
        // An earlier frame of this process may have ended while the program was inactive.
        SMenuLoopExit();
        std::string name = ProjectPath();
        // ESFileOpen is given the path with a '1' in front of it. The prefix goes into a local
        // copy, which also supplies the writable buffer the call takes.
        name.insert(name.begin(), '1');
        ASSERT_EQ(Answering(IDOK, [&] { return ESFileOpen(&name[0]); }), RC_OK);
        // The text of the first box is read only when the assertion fails, which is when the list
        // has an entry.
        ASSERT_TRUE(boxes.empty()) << boxes[0].text;
        Pump();
        for (HWND w : ViewWindows()) {
            if (ESViewIsParallel(ViewIndexOf(w)) == 1)
                parallel = w;
            else
                perspective = w;
        }
        ASSERT_NE(parallel, nullptr);
        ASSERT_NE(perspective, nullptr);
        // At the view client's corner, which no other window of the frame covers (the points the
        // tests use lie near the viewports' top-left).
        for (HWND w : {perspective, parallel})
            SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Opening, activating and moving the views may have sent events, and they must not count
        // towards a test's first check.
        Events();
    }

    void TearDown() override
    {
        // This comes before the views are closed because a test may have left the real engine
        // switched off or a made-up pick in place, and closing depends on the real engine to clear
        // its selection.
        SeamsReset();
        // Closing the project clears the engine's selection, which would outlive the frame.
        for (HWND w : ViewWindows())
            Answering(IDNO, [&] { return SViewClose(w); });
        // A first argument of 0 ends the override, so the system's own keys and cursor apply again
        // once the views are gone.
        VSeams().keysSet(0, 0);
        VSeams().cursorSet(0, 0, 0);
        ShellTest::TearDown();
        SetCursorPos(systemCursor.x, systemCursor.y);
    }

    // The project the views show.
    virtual std::string ProjectPath() { return ProgramFolder() + "Views.kvp"; }

    // The cursor at a point of the view's viewport (client coordinates). The system's cursor
    // goes there too: the moves the system sends of itself (after a capture ends, a window
    // under the cursor changes, ...) then come from where the test's pointer is.
    void CursorAt(HWND view, int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(ViewportOf(view), &p);
        VSeams().cursorSet(1, p.x, p.y);
        SetCursorPos(p.x, p.y);
    }

    // A mouse message at a point of the viewport, with the cursor there.
    void Mouse(HWND view, UINT message, int x, int y, WPARAM keys = 0)
    {
        // The cursor is placed before the message goes out, because a view may ask for the
        // cursor's position while it handles the message, and the two must agree.
        CursorAt(view, x, y);
        // Points outside the viewport have negative coordinates. MAKELPARAM keeps the low 16 bits,
        // so -60 travels as 0xFFC4 and means -60 again when read as a signed value. SendMessage
        // returns after the message is handled, so the events can be taken at once.
        SendMessageA(ViewportOf(view), message, keys, MAKELPARAM(x, y));
    }

    // The pointer comes to rest over the view near (32, 20), where the engine names name: the
    // view tracks it, its tip still to come.
    void PointerRests(HWND view, const char* name)
    {
        VSeams().engineSet(0, RC_OK, 0);
        VSeams().hoverTextSet(name);
        // Activate ends by emptying the record, so after this helper it holds just the two hover
        // moves sent below.
        Activate(view);
        SetActiveWindow(frame);
        Mouse(view, WM_MOUSEMOVE, 30, 20);
        Mouse(view, WM_MOUSEMOVE, 32, 20);
    }

    // The view made active by a click on its caption.
    void Activate(HWND view)
    {
        // The message is sent, and the pump then runs what it posted. The events of the activation
        // are dropped so that a test sees only its own.
        SendMessageA(gApp.viewClient, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(view), 0);
        Pump();
        Events();
    }

    // Both handles are set by SetUp, which stops the test if the project lacks either kind of
    // view.
    HWND perspective = nullptr;
    HWND parallel = nullptr;
    POINT systemCursor = {};
};

} // namespace

TEST_F(ViewsTest, ProjectOpensWithBothViewsActivatedLastAndPainted)
{
    EXPECT_EQ(ActiveView(), parallel);
    char title[260];
    GetWindowTextA(frame, title, sizeof title);
    std::string text = title;
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind("Vexmar Domvira3D - ", 0), 0u) << text;
    // Nine is the length of "Views.kvp", so the title must end with the file name.
    EXPECT_EQ(text.substr(text.size() - 9), "Views.kvp") << text;
    // Each of the two views has a menu of its own, and the frame wears the one of the active view.
    // The same check is made again after switching to the other view.
    EXPECT_EQ(GetMenu(frame), RecordOf(parallel)->menu);
    EXPECT_EQ(SendMessageA(gApp.zoomBox, CB_GETCOUNT, 0, 0), 9);
    float zoom = 0;
    ASSERT_EQ(ESViewZoomGet(ViewIndexOf(parallel), &zoom), RC_OK);
    EXPECT_GT(zoom, 0) << "a zero zoom is fitted on activation";

    Activate(perspective);
    EXPECT_EQ(ActiveView(), perspective);
    EXPECT_EQ(GetMenu(frame), RecordOf(perspective)->menu);
    EXPECT_EQ(ComboSelected(gApp.zoomBox), "Wide Angle");
    // Activation fills the zoom box anew for the projection: nine entries for the parallel view
    // above, six for the perspective one.
    EXPECT_EQ(SendMessageA(gApp.zoomBox, CB_GETCOUNT, 0, 0), 6);

    // A second activation of the active view changes nothing.
    SetWindowTextA(frame, "unchanged");
    Activate(perspective);
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_EQ(std::string(title), "unchanged");

    // The last view going leaves the frame's own menu and bare title.
    for (HWND w : {perspective, parallel})
        EXPECT_EQ(Answering(IDNO, [&] { return SViewClose(w); }), RC_OK);
    Pump();
    EXPECT_TRUE(ViewWindows().empty());
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_EQ(std::string(title), "Vexmar Domvira3D");
    EXPECT_NE(GetMenu(frame), nullptr);
    // With no view active there is no projection to offer values for, so the zoom box is emptied.
    EXPECT_EQ(SendMessageA(gApp.zoomBox, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(ViewsTest, SizesLimitsAndTheCornerOfBothProjections)
{
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    for (HWND view : {perspective, parallel}) {
        bool isParallel = view == parallel;
        // Asking for far more than the limit makes the outer size show the limit itself. The
        // parallel view may be larger by its scroll bars, which leaves both projections the same
        // room for the picture.
        SetWindowPos(view, nullptr, 0, 0, 2000, 2000, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT outer;
        GetWindowRect(view, &outer);
        EXPECT_EQ(outer.right - outer.left, isParallel ? 640 + bar : 640);
        EXPECT_EQ(outer.bottom - outer.top, isParallel ? 480 + barHeight : 480);

        RECT client;
        GetClientRect(view, &client);
        // The size message is sent by hand, so the children are laid out for exactly 400 by 300
        // whatever borders the real window has.
        SendMessageA(view, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
        RECT port;
        GetWindowRect(ViewportOf(view), &port);
        EXPECT_EQ(port.right - port.left, isParallel ? 400 - bar : 400);
        EXPECT_EQ(port.bottom - port.top, isParallel ? 300 - barHeight : 300);
        if (!isParallel)
            continue;
        SView* record = RecordOf(view);
        POINT origin = {0, 0};
        ClientToScreen(view, &origin);
        // GetWindowRect answers in screen coordinates. Subtracting the view's client origin gives
        // the place inside the view, followed by the width and height.
        auto placed = [&](HWND child) {
            RECT r;
            GetWindowRect(child, &r);
            return std::vector<LONG>{r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top};
        };
        EXPECT_EQ(placed(record->hScroll), (std::vector<LONG>{0, 300 - barHeight, 400 - bar, barHeight}));
        // The right-hand column is shared: the distance trackbar takes the top 100 pixels and the
        // vertical bar the rest, down to the horizontal bar. With bars 17 pixels wide the column
        // starts at 383 and the vertical bar is 300 - 17 - 100 = 183 high.
        EXPECT_EQ(placed(record->distance), (std::vector<LONG>{400 - bar, 0, bar, 100}));
        EXPECT_EQ(placed(record->vScroll), (std::vector<LONG>{400 - bar, 100, bar, 300 - barHeight - 100}));
        EXPECT_EQ(SendMessageA(record->distance, TBM_GETTHUMBLENGTH, 0, 0), bar + 2);
    }

    // The corner under the vertical bar is painted light grey.
    SetWindowPos(parallel, nullptr, 0, 0, 300, 250, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT client;
    GetClientRect(parallel, &client);
    InvalidateRect(parallel, nullptr, FALSE);
    // UpdateWindow paints before it returns, so the pixel read below shows the new picture.
    UpdateWindow(parallel);
    HDC dc = GetDC(parallel);
    // Two pixels in from the bottom right lies in the square where the two scroll bars would meet.
    // No child covers it, so the view itself has to paint it.
    COLORREF corner = GetPixel(dc, client.right - 2, client.bottom - 2);
    ReleaseDC(parallel, dc);
    EXPECT_EQ(corner, RGB(192, 192, 192));
}

// Every press of the table: what each step sends, in both projections, with and without Ctrl.
TEST_F(ViewsTest, MouseStateMachine)
{
    // Only the address matters: the pick hands it to the view, and the click event must carry the
    // same pointer.
    static RPartInst part;
    // What lies under the pointer and whether it counts as selected. The object flag says whether
    // a press there can begin a drag; the expected events are derived from it.
    struct Press {
        const char* name;
        ESPickInfo pick;
        int selected;
        bool object;
    };
    // The last row repeats the pick of the first without the selection. The part then behaves like
    // empty space: nothing is dragged, and in the parallel view a press with Ctrl pans.
    const Press presses[] = {
        {"selected part", {2, -1, &part, 0}, 1, true},
        {"handle", {5, 3, &part, 0}, 0, true},
        {"empty", {-1, -1, nullptr, 0}, 0, false},
        {"unselected part", {2, -1, &part, 0}, 0, false},
    };
    // The real engine is bypassed and the answer is RC_OK, so the made-up part is not handed to it
    // and the checks see the view's own decisions.
    VSeams().engineSet(0, RC_OK, 0);
    for (const Press& p : presses) {
        for (HWND view : {perspective, parallel}) {
            for (bool ctrl : {false, true}) {
                std::string row = std::string(p.name) + (view == parallel ? " parallel" : " perspective") +
                                  (ctrl ? " ctrl" : "");
                // A pan needs three things together: no object to drag, the parallel view and
                // Ctrl. An object under the pointer wins over Ctrl.
                bool pans = !p.object && view == parallel && ctrl;
                // The first move of a drag sends two events, 256 to begin it and 512 for the move
                // itself. A pan sends one 80. Any other press sends nothing while it moves.
                std::vector<int> moved = p.object ? std::vector<int>{256, 512} : pans ? std::vector<int>{80}
                                                                                      : std::vector<int>{};
                VSeams().pickSet(1, &p.pick, p.selected);
                // Ctrl is given both through the override and in the message's key flags, so the
                // two sources agree whichever one the view reads.
                VSeams().keysSet(1, ctrl ? SEAM_CTRL : 0);
                WPARAM keys = MK_LBUTTON | (ctrl ? MK_CONTROL : 0);

                // Release without moving.
                Mouse(view, WM_MOUSEMOVE, 30, 30);
                Events();
                Mouse(view, WM_LBUTTONDOWN, 30, 30, keys);
                // The press alone sends nothing, since it may still turn into a drag or a pan.
                // What it was is settled by the first real move or by the release.
                EXPECT_EQ(Actions(), std::vector<int>{}) << row;
                Mouse(view, WM_LBUTTONUP, 30, 30, keys);
                auto events = Events();
                ASSERT_EQ(Actions(events), std::vector<int>{16}) << row;
                // The detail names the button: 1 for the left one here, while the right and middle
                // clicks in the next test give 2 and 4.
                EXPECT_EQ(events[0].detail, 1) << row;
                EXPECT_EQ(events[0].pick.object, p.pick.object) << row;

                // A move of 4 pixels, then the release inside.
                Mouse(view, WM_MOUSEMOVE, 30, 30);
                Events();
                Mouse(view, WM_LBUTTONDOWN, 30, 30, keys);
                // Four pixels are enough to count as a move. The 2-pixel move in the menu test
                // below is not.
                Mouse(view, WM_MOUSEMOVE, 34, 30, keys);
                events = Events();
                EXPECT_EQ(Actions(events), moved) << row;
                if (pans) {
                    EXPECT_EQ(events[0].flags, 9u) << row;
                    EXPECT_EQ(events[0].anchor.x, 30) << row;
                    EXPECT_EQ(events[0].x, 34) << row;
                    EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA("uishell.dll"), MAKEINTRESOURCEA(127)))
                        << row;
                    Mouse(view, WM_MOUSEMOVE, 40, 33, keys);
                    events = Events();
                    ASSERT_EQ(Actions(events), std::vector<int>{80}) << row;
                    // A pan is sent as steps between neighbouring points: 30 to 34, then 34 to 40.
                    // A walk differs in that its anchor stays at the press point.
                    EXPECT_EQ(events[0].anchor.x, 34) << "the previous point anchors a pan step";
                }
                // The release comes at a point that no move has reported, so the 768 event must
                // take its coordinates from the release and not from the last move.
                Mouse(view, WM_LBUTTONUP, 37, 32, keys);
                events = Events();
                EXPECT_EQ(Actions(events), p.object ? std::vector<int>{768} : std::vector<int>{}) << row;
                if (p.object && !events.empty()) {
                    EXPECT_EQ(events[0].x, 37) << row;
                    EXPECT_EQ(events[0].y, 32) << row;
                }

                // Out of the view and back, twice out, then the release outside.
                Mouse(view, WM_MOUSEMOVE, 30, 30);
                Events();
                Mouse(view, WM_LBUTTONDOWN, 30, 30, keys);
                Mouse(view, WM_MOUSEMOVE, 34, 30, keys);
                EXPECT_EQ(Actions(), moved) << row;
                // Leaving the viewport ends an object drag with one 1024, and further moves
                // outside add nothing. A pan goes on outside and sends a step for each move.
                Mouse(view, WM_MOUSEMOVE, -60, -60, keys);
                EXPECT_EQ(Actions(), p.object ? std::vector<int>{1024} : pans ? std::vector<int>{80}
                                                                              : std::vector<int>{})
                    << row;
                Mouse(view, WM_MOUSEMOVE, -70, -60, keys);
                EXPECT_EQ(Actions(), pans ? std::vector<int>{80} : std::vector<int>{}) << row;
                // Coming back with the button still down begins the drag afresh: 256 carries the
                // press point, 30, and 512 the present one, 50.
                Mouse(view, WM_MOUSEMOVE, 50, 40, keys);
                events = Events();
                EXPECT_EQ(Actions(events), moved) << row;
                // EXPECT does not stop the test after a mismatch, so the size is checked again
                // before the two entries are read.
                if (p.object && events.size() == 2) {
                    EXPECT_EQ(events[0].x, 30) << "the drag begins again from the press: " << row;
                    EXPECT_EQ(events[1].x, 50) << row;
                }
                Mouse(view, WM_MOUSEMOVE, -60, -60, keys);
                Events();
                // The drag was ended on the way out, so a release outside has nothing left to
                // finish. A 768 here would end the same drag twice.
                Mouse(view, WM_LBUTTONUP, -60, -60, keys);
                EXPECT_EQ(Actions(), std::vector<int>{}) << row;
            }
        }
    }
}

TEST_F(ViewsTest, GoToRightClicksMenusAndAFailedDragBegin)
{
    static RPartInst part;
    ESPickInfo selected = {2, -1, &part, 0};
    ESPickInfo empty = {-1, -1, nullptr, 0};
    VSeams().engineSet(0, RC_OK, 0);
    Activate(perspective);

    // Go To: the click goes first as Go To, then as the click.
    Seams().modeSet(1, 64);
    VSeams().pickSet(1, &empty, 0);
    Mouse(perspective, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    Mouse(perspective, WM_LBUTTONUP, 50, 50);
    EXPECT_EQ(Actions(), (std::vector<int>{16, 16}));
    Seams().modeSet(0, 0);

    // A right click during a drag does nothing; a menu then ends the drag from the press point.
    VSeams().pickSet(1, &selected, 1);
    Mouse(perspective, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    Mouse(perspective, WM_MOUSEMOVE, 60, 50, MK_LBUTTON);
    EXPECT_EQ(Actions(), (std::vector<int>{256, 512}));
    // The left button is still down and the drag goes on. Neither half of the right click may send
    // a click or end the drag.
    Mouse(perspective, WM_RBUTTONDOWN, 60, 50, MK_LBUTTON | MK_RBUTTON);
    Mouse(perspective, WM_RBUTTONUP, 60, 50, MK_LBUTTON);
    EXPECT_EQ(Actions(), std::vector<int>{});
    // The drag stands at 60, yet the 1024 sent for the menu must carry 50, the point where the
    // button went down.
    SendMessageA(perspective, WM_ENTERMENULOOP, FALSE, 0);
    auto events = Events();
    ASSERT_EQ(Actions(events), std::vector<int>{1024});
    EXPECT_EQ(events[0].x, 50);
    EXPECT_EQ(events[0].y, 50);
    SendMessageA(perspective, WM_EXITMENULOOP, FALSE, 0);
    Mouse(perspective, WM_LBUTTONUP, 60, 50);
    EXPECT_EQ(Actions(), std::vector<int>{}) << "the menu left the views idle";

    // A menu before the drag began sends nothing and leaves the views idle.
    Mouse(perspective, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    // Two pixels are too few to begin a drag, so there is nothing for the menu to end.
    Mouse(perspective, WM_MOUSEMOVE, 52, 50, MK_LBUTTON);
    SendMessageA(perspective, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(perspective, WM_EXITMENULOOP, FALSE, 0);
    Mouse(perspective, WM_LBUTTONUP, 52, 50);
    EXPECT_EQ(Actions(), std::vector<int>{});

    // Right and middle clicks outside a drag: a click with the button and no pick.
    VSeams().pickSet(1, &empty, 0);
    // The release alone makes a right click; no right press has to come first.
    Mouse(perspective, WM_RBUTTONUP, 70, 70);
    Mouse(perspective, WM_MBUTTONDBLCLK, 70, 70);
    events = Events();
    ASSERT_EQ(Actions(events), (std::vector<int>{16, 32}));
    EXPECT_EQ(events[0].detail, 2);
    EXPECT_EQ(events[0].pick.kind, -1);
    EXPECT_EQ(events[1].detail, 4);
    EXPECT_EQ(events[1].pickGiven, 0);

    // A failed drag begin ends the press: the release sends nothing.
    VSeams().pickSet(1, &selected, 1);
    VSeams().engineSet(0, RC_OK, 256);
    Mouse(perspective, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    Mouse(perspective, WM_MOUSEMOVE, 60, 50, MK_LBUTTON);
    EXPECT_EQ(Actions(), std::vector<int>{256});
    EXPECT_EQ(GetCapture(), nullptr);
    Mouse(perspective, WM_LBUTTONUP, 60, 50);
    EXPECT_EQ(Actions(), std::vector<int>{});
}

// The real engine behind the view's messages: the box of the fixture clicked, double-clicked,
// dragged 40 pixels in the top view and the drag undone.
TEST_F(ViewsTest, RealEngineSelectsDragsAndUndoesThePart)
{
    Activate(parallel);
    int32_t top = ViewIndexOf(parallel);
    // The three edit mode flags are cleared so that the result of the drag does not depend on what
    // was set before.
    ASSERT_EQ(SMouseEditModeFlagSet(parallel, 8 | 16 | 32, 0), RC_OK);
    ASSERT_EQ(EdSelListGet(), nullptr);

    // The points of the viewport that pick the box itself (not one of its handles), and the
    // middle of them.
    RECT port;
    GetClientRect(ViewportOf(parallel), &port);
    // Asks the real engine for its pick at every fourth pixel in both directions and keeps the
    // points that hit the body of a part, kind 2. It is a lambda because the set changes: once the
    // box is selected, its handles cover some of these points.
    auto bodyPoints = [&] {
        std::vector<POINT> points;
        for (int y = 4; y < port.bottom; y += 4)
            for (int x = 4; x < port.right; x += 4) {
                ESEvent probe = {};
                probe.view = top;
                probe.x = x;
                probe.y = y;
                // The pick starts out as nothing found, so a call that fills in nothing cannot
                // count as a hit.
                ESPickInfo pick = {-1, -1, nullptr, -1};
                if (ESPickScene(&probe, &pick) == RC_OK && pick.kind == 2 && pick.object)
                    points.push_back({x, y});
            }
        return points;
    };
    std::vector<POINT> body = bodyPoints();
    ASSERT_GT(body.size(), 4u) << "the box is in the top view";
    long sumX = 0, sumY = 0;
    for (POINT p : body) {
        sumX += p.x;
        sumY += p.y;
    }
    // The average of the sampled points lies near the middle of the box. The count is cast to long
    // so that negative values could not turn the division into an unsigned one.
    const int px = sumX / static_cast<long>(body.size()), py = sumY / static_cast<long>(body.size());
    POINT screen = {px, py};
    ClientToScreen(ViewportOf(parallel), &screen);
    // The view looks for the window under the pointer, so another window lying over this point
    // would change the outcome.
    ASSERT_EQ(SViewWindowFromPoint(screen.x, screen.y), ViewportOf(parallel)) << "nothing covers the top view";

    // A click with nothing selected selects nothing; a double click selects the box.
    Mouse(parallel, WM_LBUTTONDOWN, px, py, MK_LBUTTON);
    Mouse(parallel, WM_LBUTTONUP, px, py);
    EXPECT_EQ(EdSelListGet(), nullptr);
    // A real double click arrives as press, release, double-click message, release, and the test
    // keeps that order.
    Mouse(parallel, WM_LBUTTONDOWN, px, py, MK_LBUTTON);
    Mouse(parallel, WM_LBUTTONUP, px, py);
    Mouse(parallel, WM_LBUTTONDBLCLK, px, py, MK_LBUTTON);
    Mouse(parallel, WM_LBUTTONUP, px, py);
    LList* selection = EdSelListGet();
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->count, 1);
    const EdSelListEntry* entry = static_cast<const EdSelListEntry*>(LListHead(selection)->data);
    RPartInst* box = entry->inst;
    RPartInst* scene = entry->scene;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(scene, nullptr);
    // The three floats are copied out of the part's property record, so the values noted before
    // the drag stay as they were while the record changes.
    auto position = [&] {
        const EPropPart* record = reinterpret_cast<const EPropPart*>(box->propLoc);
        return std::vector<float>(record->position, record->position + 3);
    };
    // A scene may have no undo list yet, which counts as zero steps.
    auto steps = [&] { return scene->undo ? scene->undo->count : 0; };
    const std::vector<float> before = position();
    const int32_t stepsBefore = steps();

    // The selection shows its handles: the drag takes the box by its body, off them.
    body = bodyPoints();
    ASSERT_FALSE(body.empty());
    // With the selection shown, a handle may cover the middle point found earlier. The body point
    // nearest to it is taken instead, measured by horizontal plus vertical distance.
    POINT grab = *std::min_element(body.begin(), body.end(), [&](POINT a, POINT b) {
        return abs(a.x - px) + abs(a.y - py) < abs(b.x - px) + abs(b.y - py);
    });
    // The drag goes 40 pixels to the right and must stay inside the viewport, because leaving
    // would end it.
    ASSERT_LT(grab.x + 40, port.right);
    screen = {grab.x + 40, grab.y};
    ClientToScreen(ViewportOf(parallel), &screen);
    ASSERT_EQ(SViewWindowFromPoint(screen.x, screen.y), ViewportOf(parallel));

    // The view's scale: the camera's view window is the half extent of the viewport.
    RCam* camera = static_cast<RViewRender*>(entry->view->render)->camera;
    float halfWidth = 0, halfHeight = 0;
    int32_t vx = 0, vy = 0, width = 0, height = 0;
    RVec right = {};
    ASSERT_NE(RenderCameraViewWindowGet(camera, &halfWidth, &halfHeight), nullptr);
    ASSERT_NE(RenderCameraViewportGet(camera, &vx, &vy, &width, &height), nullptr);
    ASSERT_NE(RenderCameraRightGet(camera, &right), nullptr);
    ASSERT_GT(width, 0);
    // The view window holds half the visible width, so twice that over the pixel width is the
    // scale. With a half width of 5 and 400 pixels it is 0.025, and a drag of 40 pixels covers 1
    // unit.
    const float metresPerPixel = 2 * halfWidth / width;

    // A drag of 40 pixels to the right: one undo step moves the box as far along the view.
    Mouse(parallel, WM_LBUTTONDOWN, grab.x, grab.y, MK_LBUTTON);
    // The first move, of 4 pixels, begins the drag and also counts as a move; the other two are
    // moves alone. That gives one 256 and three 512 events.
    for (int dx : {4, 20, 40})
        Mouse(parallel, WM_MOUSEMOVE, grab.x + dx, grab.y, MK_LBUTTON);
    Mouse(parallel, WM_LBUTTONUP, grab.x + 40, grab.y);
    auto events = Events();
    // Nothing has been taken since the view was activated, so the list covers the whole test: the
    // two clicks, the double click, then the drag.
    EXPECT_EQ(Actions(events), (std::vector<int>{16, 16, 32, 256, 512, 512, 512, 768}));
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[3].x, grab.x) << "the drag begins where the box was taken";
    const std::vector<float> after = position();
    // The three moves belong to one drag and must leave one undo step, or a single Undo would take
    // back only part of it.
    EXPECT_EQ(steps(), stepsBefore + 1);
    const float along[3] = {right.x, right.y, right.z};
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(after[axis] - before[axis], 40 * metresPerPixel * along[axis], 1.5f * metresPerPixel)
            << "axis " << axis;

    // Undo, from the frame's command, puts it back where it was.
    SendMessageA(frame, WM_COMMAND, CMD_EDIT_UNDO, 0);
    Pump();
    // Compared exactly, without a tolerance: Undo has to bring back the very same floats, so a
    // position that is merely close is not enough.
    EXPECT_EQ(position(), before);
    EXPECT_EQ(steps(), stepsBefore);
}

TEST_F(ViewsTest, WalkStepsKeyStatesCursorsAndTheirEnd)
{
    ESPickInfo empty = {-1, -1, nullptr, 0};
    // A press on empty space in the perspective view, followed by a move, starts a walk, which a
    // timer then continues.
    VSeams().pickSet(1, &empty, 0);
    VSeams().engineSet(0, RC_OK, 0);
    Activate(perspective);
    SetActiveWindow(frame);
    HMODULE shell = GetModuleHandleA("uishell.dll");
    // Pumps messages for the given time so that the walk's timer can run, then returns the walk
    // events and drops the rest. The difference of tick counts is read as a signed number, which
    // stays right when the counter wraps to 0. The extra 100 ms keep the pump's own limit from
    // ending the wait first.
    auto ticks = [&](DWORD ms) {
        DWORD end = GetTickCount() + ms;
        PumpUntil([&] { return static_cast<LONG>(GetTickCount() - end) > 0; }, ms + 100);
        std::vector<SeamEvent> walk;
        for (const SeamEvent& e : Events())
            if (e.action == 80)
                walk.push_back(e);
        return walk;
    };

    Mouse(perspective, WM_MOUSEMOVE, 60, 45);
    // A tick checks whether the button is held, so the override must report it as down as well as
    // the message.
    VSeams().keysSet(1, SEAM_LBUTTON);
    Mouse(perspective, WM_LBUTTONDOWN, 60, 45, MK_LBUTTON);
    Mouse(perspective, WM_MOUSEMOVE, 80, 45, MK_LBUTTON);
    Events();

    // An offset from the press point and the cursor resource expected there with no key, with Ctrl
    // and with Shift. Screen y grows downwards, so a dy of -40 lies above the press.
    struct Direction {
        int dx, dy;
        int plain, ctrl, shift;
    } directions[] = {
        {40, 0, 191, 183, 197},  {40, -40, 181, 195, 201}, {0, -40, 180, 178, 188}, {-40, -40, 182, 194, 200},
        {-40, 0, 190, 179, 196}, {-40, 40, 186, 192, 198}, {0, 40, 184, 189, 187},  {40, 40, 185, 193, 199},
    };
    // The held keys and the flags the walk event must carry. Without keys the flags are 0; with
    // both keys they are 13, the bits of 9 and 5 together.
    struct Keys {
        uint32_t held;
        uint32_t state;
    } keyRows[] = {{0, 0}, {SEAM_CTRL, 9}, {SEAM_SHIFT, 5}, {SEAM_SHIFT | SEAM_CTRL, 13}};
    for (const Direction& d : directions) {
        // Each row is measured from the press point, not from the row before. The smallest
        // coordinates are 20 and 5, so the pointer stays inside the viewport throughout.
        Mouse(perspective, WM_MOUSEMOVE, 60 + d.dx, 45 + d.dy, MK_LBUTTON);
        for (const Keys& k : keyRows) {
            VSeams().keysSet(1, SEAM_LBUTTON | k.held);
            auto walk = ticks(120);
            ASSERT_FALSE(walk.empty()) << d.dx << "," << d.dy;
            // The last event is checked because the move above may have recorded one before the
            // keys were set.
            EXPECT_EQ(walk.back().flags, k.state);
            EXPECT_EQ(walk.back().anchor.x, 60);
            EXPECT_EQ(walk.back().anchor.y, 45);
            EXPECT_EQ(walk.back().x, 60 + d.dx);
            EXPECT_EQ(walk.back().pick.kind, 3);
            // Shift decides the cursor when both keys are held, although the flags still report
            // both. The first row with both keys expects 197, not 183.
            int id = (k.held & SEAM_SHIFT) ? d.shift : (k.held & SEAM_CTRL) ? d.ctrl : d.plain;
            EXPECT_EQ(GetCursor(), LoadCursorA(shell, MAKEINTRESOURCEA(id))) << id;
        }
    }

    // The system repeats a move where the pointer rests: the walk goes on from the press point.
    VSeams().keysSet(1, SEAM_LBUTTON);
    // This is the point of the last row, 60 + 40 and 45 + 40, so the message reports a move
    // without any movement. It is sent directly because the cursor is already there.
    SendMessageA(ViewportOf(perspective), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 85));
    auto rested = ticks(120);
    ASSERT_FALSE(rested.empty());
    EXPECT_EQ(rested.back().x, 100);
    EXPECT_EQ(rested.back().y, 85);
    EXPECT_EQ(rested.back().anchor.x, 60);
    EXPECT_EQ(rested.back().anchor.y, 45);

    // Ticks are ignored with the button up or another window active.
    VSeams().keysSet(1, 0);
    EXPECT_TRUE(ticks(150).empty());
    VSeams().keysSet(1, SEAM_LBUTTON);
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    SetActiveWindow(other);
    EXPECT_TRUE(ticks(150).empty());
    DestroyWindow(other);
    SetActiveWindow(frame);
    // The walk resumes without a new press, so the other window only suspended it.
    EXPECT_FALSE(ticks(150).empty());

    // The release repaints and sends nothing; the walk is over.
    Mouse(perspective, WM_LBUTTONUP, 80, 45);
    EXPECT_EQ(Actions(), std::vector<int>{});
    // The override still reports the button as held, so the silence comes from the release having
    // ended the walk and not from the key check.
    EXPECT_TRUE(ticks(150).empty());

    // A menu loop ends a walk too.
    Mouse(perspective, WM_LBUTTONDOWN, 60, 45, MK_LBUTTON);
    Mouse(perspective, WM_MOUSEMOVE, 80, 45, MK_LBUTTON);
    EXPECT_FALSE(ticks(150).empty());
    SendMessageA(perspective, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(perspective, WM_EXITMENULOOP, FALSE, 0);
    // The button is held according to the override and the frame is active, so nothing but the
    // menu loop can have stopped the ticks.
    EXPECT_TRUE(ticks(150).empty());
}

TEST_F(ViewsTest, HoverTipAtRestAndItsEnd)
{
    PointerRests(perspective, "Box at rest");
    EXPECT_EQ(Actions(), (std::vector<int>{48, 48})) << "hover moves inside the viewport";
    // The tip comes from a real timer, so the wait allows 2 seconds and ends as soon as the tip is
    // there.
    ASSERT_TRUE(PumpUntil([&] { return ShownTip() != nullptr; }, 2000));
    HWND shown = ShownTip();
    char text[64] = "";
    GetWindowTextA(shown, text, sizeof text);
    EXPECT_STREQ(text, "Box at rest");
    EXPECT_EQ(GetWindow(shown, GW_OWNER), frame) << "owned by the view window's top-level window";
    HDC dc = GetDC(shown);
    // The text is measured with the font the tip is expected to use, in the tip's own device
    // context. The box must exceed that by 7 pixels across and 4 down. The old font is selected
    // again before the context is released.
    HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    RECT extent = {};
    DrawTextA(dc, "Box at rest", -1, &extent, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, font);
    ReleaseDC(shown, dc);
    RECT placed;
    GetWindowRect(shown, &placed);
    POINT cursor = {32, 20};
    ClientToScreen(ViewportOf(perspective), &cursor);
    EXPECT_EQ(placed.right - placed.left, extent.right + 7);
    EXPECT_EQ(placed.bottom - placed.top, extent.bottom + 4);
    EXPECT_EQ(placed.left, cursor.x);
    // The tip starts 20 pixels below the pointer's position, so that the cursor does not cover the
    // name.
    EXPECT_EQ(placed.top, cursor.y + 20);
    EXPECT_NE(GetActiveWindow(), shown);

    // The name is painted: dark text pixels across about its width on the light box.
    RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    int width = placed.right - placed.left, height = placed.bottom - placed.top;
    std::vector<uint32_t> pixels = WindowPixels(shown, width, height);
    // The bounds start crossed over, left at the width and right at -1, so the first dark pixel
    // sets both. With none at all the difference is negative and the width check fails.
    int inked = 0, left = width, right = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            // A pixel counts as ink when its three colour channels add up to less than 288, an
            // average below 96. The top byte is left out, as it is no colour.
            if ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) < 3 * 96) {
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_GT(inked, 20) << "an empty box";
    // Three quarters of the measured width is enough, since glyphs leave space at both ends. A
    // text measured at 60 pixels needs ink across at least 45.
    EXPECT_GE(right - left, extent.right * 3 / 4) << "the text spans the box";

    // A move that does not move (the system repeats them) leaves the tip up.
    Events();
    SendMessageA(ViewportOf(perspective), WM_MOUSEMOVE, 0, MAKELPARAM(32, 20));
    EXPECT_EQ(ShownTip(), shown);
    EXPECT_EQ(Actions(), std::vector<int>{});

    // Delete (through the state the menu command reads) and a menu loop take it down.
    SendMessageA(perspective, WM_ENTERMENULOOP, FALSE, 0);
    EXPECT_EQ(ShownTip(), nullptr);
    SendMessageA(perspective, WM_EXITMENULOOP, FALSE, 0);

    // With the tips switched off none comes, and the pointer stays tracked.
    SAppOptionsTGet()->showToolTips = 0;
    Mouse(perspective, WM_MOUSEMOVE, 40, 30);
    // The condition never comes true, so this is a fixed wait with messages running. To show that
    // no tip comes, the time in which one could appear has to pass.
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(ShownTip(), nullptr);
    Events();
    // One pixel is enough for a hover move, because the threshold of a drag does not apply without
    // a press.
    Mouse(perspective, WM_MOUSEMOVE, 40, 31);
    EXPECT_EQ(Actions(), std::vector<int>{48});
    SAppOptionsTGet()->showToolTips = 1;
}

TEST_F(ViewsTest, HoverTipNeedsANameAndEndsWhenThePointerLeaves)
{
    // The engine names nothing under the pointer: no tip, not an empty box.
    PointerRests(perspective, "");
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(ShownTip(), nullptr);
    EXPECT_NE(Actions(), std::vector<int>{}) << "the name was asked for";

    // Named: the tip comes, and goes once the pointer is over another window.
    VSeams().hoverTextSet("Chair");
    Mouse(perspective, WM_MOUSEMOVE, 40, 30);
    ASSERT_TRUE(PumpUntil([&] { return ShownTip() != nullptr; }, 2000));
    EXPECT_EQ(GetCapture(), nullptr) << "a resting pointer holds no capture";
    RECT status;
    GetWindowRect(gApp.statusBar, &status);
    // The cursor is placed over the status bar, but the view gets no message about it. It has to
    // notice by itself that the pointer has gone.
    VSeams().cursorSet(1, status.left + 5, status.top + 5);
    SetCursorPos(status.left + 5, status.top + 5);
    EXPECT_TRUE(PumpUntil([&] { return ShownTip() == nullptr; }, 2000));
}

// The frame's shortcut keys through the program's own loop, the pointer resting over a view
// (tracked, then with its tip shown): Ctrl+S saves and Ctrl+O opens the Open dialog; a press
// in progress holds them back.
class ShortcutsOverAView : public ViewsTest {
protected:
    std::string ProjectPath() override
    {
        // The project is copied first because the test saves it, and the file in the program's
        // folder must stay as it is. The copy is checked with EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        copy = scratch / "Views.kvp";
        EXPECT_TRUE(CopyFileA((ProgramFolder() + "Views.kvp").c_str(), copy.c_str(), FALSE));
        return copy;
    }

    // The character a key chord makes, typed to the frame.
    void Typed(WPARAM character)
    {
        // A control character is the letter's place in the alphabet: Ctrl+S arrives as 19 and
        // Ctrl+O as 15. It is posted and then goes through the program's own dispatch, where the
        // shortcut handling can see it before the window does.
        PostMessageA(frame, WM_CHAR, character, 1);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ProgramMessageDispatch(&msg);
    }

    // The project changed and the copy on disk stale: true when Ctrl+S saved it.
    bool CtrlSSaves()
    {
        { std::ofstream(copy, std::ios::binary | std::ios::trunc) << "stale"; }
        // The stream above was a temporary and has closed the file by now, so the save finds
        // nothing holding it open.
        RFile* file = FileOfView(ViewIndexOf(ActiveView()));
        if (!file)
            return false;
        // A value other than 0 marks the project as changed, and a save that went through sets it
        // back to 0.
        file->modified = -1;
        Typed(19);
        std::string written = FileBytes(copy);
        // Three signs together: the marker is gone, the file is longer than its five characters,
        // and the project counts as unchanged again.
        return written != "stale" && written.size() > 5 && file->modified == 0;
    }

    // True when Ctrl+O brought up the Open dialog (cancelled here).
    bool CtrlOOpens()
    {
        bool opened = false;
        DialogScript script;
        // The step answers false until the dialog exists, so that it is tried again, and then
        // cancels it. A dialog that does not come leaves opened at false.
        script.Then([&] {
            HWND dialog = DialogScript::FindDialog("Open");
            if (!dialog)
                return false;
            opened = true;
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        });
        // The script must run before the key is typed: the Open dialog is modal, and Typed does
        // not return until something closes it.
        script.Start(10000);
        Typed(15);
        script.Stop();
        return opened;
    }

    ScratchFolder scratch;
    std::string copy;
};

TEST_F(ShortcutsOverAView, ReachTheirCommandsWhileThePointerRestsAndWaitForAPress)
{
    PointerRests(perspective, "Chair");
    EXPECT_EQ(Actions(), (std::vector<int>{48, 48})) << "tracked";
    // The tip must still be on its way here, or the next two checks would not try the tracked
    // state.
    ASSERT_EQ(ShownTip(), nullptr);
    EXPECT_TRUE(CtrlSSaves()) << "tracked";
    EXPECT_TRUE(CtrlOOpens()) << "tracked";

    ASSERT_TRUE(PumpUntil([&] { return ShownTip() != nullptr; }, 2000));
    EXPECT_TRUE(CtrlSSaves()) << "tip shown";
    EXPECT_TRUE(CtrlOOpens()) << "tip shown";

    // A press on a selected part holds the keys back; its release gives them back.
    static RPartInst part;
    ESPickInfo selected = {2, -1, &part, 0};
    VSeams().pickSet(1, &selected, 1);
    Mouse(perspective, WM_LBUTTONDOWN, 32, 20, MK_LBUTTON);
    EXPECT_FALSE(CtrlSSaves()) << "pressed";
    // The marker text is still on disk, so the key did nothing at all while the button was down.
    EXPECT_EQ(FileBytes(copy), "stale");
    Mouse(perspective, WM_LBUTTONUP, 32, 20);
    EXPECT_TRUE(CtrlSSaves()) << "released";
}

TEST_F(ViewsTest, AutoScrollNearTheEdgeAndCatalogDrags)
{
    static RPartInst part;
    ESPickInfo selected = {2, -1, &part, 0};
    VSeams().pickSet(1, &selected, 1);
    VSeams().engineSet(0, RC_OK, 0);
    Activate(parallel);
    SetActiveWindow(frame);
    VSeams().keysSet(1, SEAM_LBUTTON);
    // Works like the walk test's helper: pump for a while, then keep only the auto-scroll events.
    auto scrolls = [&](DWORD ms) {
        DWORD end = GetTickCount() + ms;
        PumpUntil([&] { return static_cast<LONG>(GetTickCount() - end) > 0; }, ms + 100);
        std::vector<SeamEvent> out;
        for (const SeamEvent& e : Events())
            if (e.action == 0x4003)
                out.push_back(e);
        return out;
    };

    Mouse(parallel, WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
    Mouse(parallel, WM_MOUSEMOVE, 50, 40, MK_LBUTTON);
    EXPECT_TRUE(scrolls(120).empty());
    // Five pixels from the left edge is near enough to scroll, while 40 is not, as the moves
    // before and after show. The scrolling must start and stop with the pointer's position while
    // the drag itself goes on.
    Mouse(parallel, WM_MOUSEMOVE, 5, 40, MK_LBUTTON);
    auto ticks = scrolls(150);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks[0].x, 12);
    EXPECT_EQ(ticks[0].y, 12);
    Mouse(parallel, WM_MOUSEMOVE, 40, 40, MK_LBUTTON);
    EXPECT_TRUE(scrolls(120).empty());
    Mouse(parallel, WM_LBUTTONUP, 40, 40);
    Events();

    // A catalog item dragged in: its own events, its own timer.
    HWND port = ViewportOf(parallel);
    EXPECT_EQ(SViewDragEnter(port, 40, 40, &part, 3), RC_OK);
    // The item is dragged to the same distance from the edge, so the auto-scroll must start for it
    // too, without any mouse press in the view.
    EXPECT_EQ(SViewDrag(port, 5, 40, &part, 3, MK_LBUTTON), RC_OK);
    auto events = Events();
    ASSERT_EQ(Actions(events), (std::vector<int>{0x1000, 0x2000}));
    EXPECT_EQ(events[1].pick.kind, 2);
    EXPECT_EQ(events[1].pick.object, &part);
    // The part and the file number given by the caller must reach the engine unchanged in the
    // event's pick.
    EXPECT_EQ(events[1].pick.openFile, 3);
    EXPECT_EQ(events[1].flags, static_cast<uint32_t>(MK_LBUTTON));
    EXPECT_FALSE(scrolls(150).empty());
    EXPECT_EQ(SViewDragExit(port, 5, 40, &part, 3), RC_OK);
    EXPECT_EQ(Actions(), std::vector<int>{0x4000});
    EXPECT_TRUE(scrolls(150).empty());
    // The drop is accepted after the exit, without a new enter, so each of these calls stands on
    // its own.
    EXPECT_EQ(SViewDrop(port, 50, 50, &part, 3), RC_OK);
    EXPECT_EQ(Actions(), std::vector<int>{0x3000});
    EXPECT_EQ(SViewDragEnter(nullptr, 1, 1, &part, 3), RC_FAIL);
    EXPECT_EQ(SViewDrop(port, 1, 1, nullptr, 3), RC_FAIL);
    // The failure value is a handle equal to -2, not null, so a caller that tests for null alone
    // would take it for a window.
    EXPECT_EQ(reinterpret_cast<intptr_t>(SDragViewNew(nullptr, 64, 64, 0)), -2);

    // The viewport under a point, and nothing elsewhere.
    POINT inside = {20, 20};
    ClientToScreen(port, &inside);
    EXPECT_EQ(SViewWindowFromPoint(inside.x, inside.y), port);
    RECT frameRect;
    GetWindowRect(frame, &frameRect);
    // A point in the frame's own border belongs to no viewport, and the answer must be null rather
    // than the nearest view.
    EXPECT_EQ(SViewWindowFromPoint(frameRect.left + 5, frameRect.top + 5), nullptr);
}

TEST_F(ViewsTest, CirclePathTurnsOnTheUserInterfaceThread)
{
    SView* one = RecordOf(perspective);
    SView* two = RecordOf(parallel);
    // The menu command is not used here, so the test fills in the fields of both records itself
    // before it puts the views on the path.
    for (SView* v : {one, two}) {
        v->circling = 1;
        v->circleDivisor = 1;
    }
    ASSERT_EQ(VSeams().circlePath(one, 1), RC_OK);
    ASSERT_EQ(VSeams().circlePath(two, 1), RC_OK);
    int other = 0;
    // Forgets the turns made so far. The result counts turns made on the given thread, and the
    // second argument receives those made on other threads, which must stay at 0.
    VSeams().cyclesTake(GetCurrentThreadId(), &other);
    PumpUntil([] { return false; }, 300);
    int turned = VSeams().cyclesTake(GetCurrentThreadId(), &other);
    // Eight turns from two views mean at least four ticks within the 300 ms.
    EXPECT_GE(turned, 8) << "both views turn on every tick";
    EXPECT_EQ(other, 0);

    EXPECT_EQ(VSeams().circlePath(one, 0), RC_OK);
    one->circling = 0;
    PumpUntil([] { return false; }, 200);
    EXPECT_GT(VSeams().cyclesTake(GetCurrentThreadId(), &other), 0) << "the second view keeps the timer";
    EXPECT_EQ(VSeams().circlePath(two, 0), RC_OK);
    two->circling = 0;
    Pump();
    // Turns made before the last view left the path are dropped, so that the next count covers
    // only the time afterwards.
    VSeams().cyclesTake(GetCurrentThreadId(), &other);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(VSeams().cyclesTake(GetCurrentThreadId(), &other), 0);
    EXPECT_EQ(SViewTimerMsg(0), RC_FAIL) << "no list is left";

    // A view closed while circling takes itself off the path.
    two->circling = 1;
    // Nothing takes this view off the path by hand; closing it has to. A timer message afterwards
    // must find nothing to turn.
    ASSERT_EQ(VSeams().circlePath(two, 1), RC_OK);
    Answering(IDNO, [&] { return SViewClose(parallel); });
    Pump();
    EXPECT_EQ(SViewTimerMsg(0), RC_FAIL);
}

TEST_F(ViewsTest, ZoomBoxEntriesStepsAndTip)
{
    HWND combo = gApp.zoomBox;
    ASSERT_EQ(SToolBarZoomComboReset(0, 0), RC_OK);
    EXPECT_EQ(ComboSelected(combo), "Normal");
    // The box holds two things that part company here: the list selection stays at "Normal" while
    // the edit field reads "Custom ...". That is why both helpers are used.
    EXPECT_EQ(SEToolBarZoomComboSelect(36.5f, 0), RC_OK);
    EXPECT_EQ(ComboSelected(combo), "Normal");
    EXPECT_EQ(ComboText(combo), "Custom ...");
    EXPECT_EQ(SEToolBarZoomComboSelect(125, 0), RC_OK);
    EXPECT_EQ(ComboSelected(combo), "Telephoto");

    ASSERT_EQ(SToolBarZoomComboReset(0, 1), RC_OK);
    EXPECT_EQ(ComboSelected(combo), "100%");
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(SEToolBarZoomComboSelect(33.3f, 1), RC_OK);
    // 33.3 has no entry of its own, so the selection goes to "Fit in Window" and the edit field
    // shows the number without its decimals.
    EXPECT_EQ(ComboSelected(combo), "Fit in Window");
    EXPECT_EQ(ComboText(combo), "33%");
    // A negative zoom is refused and the text from the call before stays.
    EXPECT_EQ(SEToolBarZoomComboSelect(-2, 1), RC_FAIL);
    EXPECT_EQ(ComboText(combo), "33%");
    // With a first argument of 1 the call reports failure and leaves the box empty, the state it
    // has when no view is open.
    EXPECT_EQ(SToolBarZoomComboReset(1, 1), RC_FAIL);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);

    char tip[32];
    // The tip follows the projection: "Zoom" for the parallel view, "Lens" for the perspective one
    // and both words when there is no view.
    SToolTipZoomComboGet(nullptr, tip);
    EXPECT_STREQ(tip, "Zoom/Lens");
    SToolTipZoomComboGet(parallel, tip);
    EXPECT_STREQ(tip, "Zoom");
    SToolTipZoomComboGet(perspective, tip);
    EXPECT_STREQ(tip, "Lens");
}

TEST_F(ViewsTest, ZoomFromTheBoxAndItsButtons)
{
    HWND combo = gApp.zoomBox;
    int32_t top = ViewIndexOf(parallel);
    Activate(parallel);
    auto zoom = [&] {
        float z = 0;
        ESViewZoomGet(top, &z);
        return z;
    };
    // A text typed into the box and what must come of it. 1000 is still accepted and 1500 is not;
    // text that is no number fails in the same way as a number out of range.
    struct Typed {
        const char* text;
        ResultCode result;
        float zoom;     // 0: unchanged
    } typed[] = {{"250", RC_OK, 250}, {"1000", RC_OK, 1000}, {"1500", RC_FAIL, 0}, {"0.5", RC_FAIL, 0},
                 {"abc", RC_FAIL, 0}, {"0", RC_FAIL, 0}};
    for (const Typed& t : typed) {
        SToolBarZoomComboReset(0, 1);
        float before = zoom();
        SetWindowTextA(combo, t.text);
        EXPECT_EQ(SViewZoom(parallel, combo), t.result) << t.text;
        // A zoom of 0 in the table stands for no change, so the value read before the call is
        // expected in its place.
        EXPECT_FLOAT_EQ(zoom(), t.zoom ? t.zoom : before) << t.text;
    }
    // Up from 1000 does nothing; down goes one step.
    EXPECT_EQ(SViewZoomUpDown(parallel, combo, 1), RC_OK);
    EXPECT_FLOAT_EQ(zoom(), 1000);
    EXPECT_EQ(SViewZoomUpDown(parallel, combo, 0), RC_OK);
    EXPECT_FLOAT_EQ(zoom(), 900);

    // "Fit in Window" fits, whatever the text says.
    SendMessageA(combo, CB_SETCURSEL, 8, 0);
    SetWindowTextA(combo, "Fit in Window");
    EXPECT_EQ(SViewZoom(parallel, combo), RC_OK);
    EXPECT_NE(zoom(), 900);

    // "Custom ..." of a perspective view asks for the view's editor and leaves the lens.
    Activate(perspective);
    int32_t look = ViewIndexOf(perspective);
    float lens = 0;
    ESViewLensGet(look, &lens);
    SendMessageA(combo, CB_SETCURSEL, 5, 0);
    EXPECT_EQ(SViewZoom(perspective, combo), RC_OK);
    MSG posted;
    // The request for the editor is posted, not sent, so it waits in the frame's queue. Taking it
    // out proves that it came and also keeps the editor from opening when messages are next
    // pumped.
    ASSERT_TRUE(PeekMessageA(&posted, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(posted.wParam), 212);
    float after = 0;
    ESViewLensGet(look, &after);
    EXPECT_FLOAT_EQ(after, lens);
    // The second entry sets a lens of 125, the value under which the box selects "Telephoto" in
    // the test above.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(SViewZoom(perspective, combo), RC_OK);
    ESViewLensGet(look, &after);
    EXPECT_FLOAT_EQ(after, 125);

    // A value that lies between two steps goes to the next one in the wanted direction: a lens of
    // 37 goes up to 50, and 36.5 goes down to 25. The result is -1 where no step is left, as above
    // 1000 for a zoom or below 5 for a lens.
    struct Step {
        float from;
        int up, parallel;
        float to;
    } steps[] = {{100, 0, 1, 75}, {100, 1, 1, 150}, {1000, 1, 1, -1}, {60, 0, 0, 50}, {37, 1, 0, 50},
                 {5, 0, 0, -1},   {36.5f, 0, 0, 25}};
    for (const Step& s : steps) {
        EXPECT_EQ(VSeams().zoomStepNext(s.from, s.up, s.parallel), s.to) << s.from;
    }
}

TEST_F(ViewsTest, KeysOfAView)
{
    ESPickInfo none = {-1, -1, nullptr, 0};
    VSeams().engineSet(0, RC_OK, 0);
    // The action depends on the selection, the projection and the held keys. With a selection both
    // projections send the same. Without one the perspective view has an action for each row,
    // while the parallel view sends nothing once Ctrl or Shift is held. Ctrl wins when both keys
    // are down.
    struct Case {
        bool selection;
        bool isParallel;
        uint32_t held;
        int action;     // 0: nothing sent
        int detail;
    } cases[] = {
        {true, false, 0, 20, 0},        {true, false, SEAM_SHIFT, 21, 4},  {true, true, 0, 20, 0},
        {true, true, SEAM_SHIFT, 21, 4}, {false, false, 0, 17, 0},         {false, false, SEAM_CTRL, 18, 8},
        {false, false, SEAM_SHIFT, 19, 4}, {false, false, SEAM_CTRL | SEAM_SHIFT, 18, 8},
        {false, true, 0, 18, 0},        {false, true, SEAM_CTRL, 0, 0},    {false, true, SEAM_SHIFT, 0, 0},
    };
    for (const Case& c : cases) {
        HWND view = c.isParallel ? parallel : perspective;
        VSeams().pickSet(1, &none, c.selection);
        VSeams().keysSet(1, c.held);
        // The four arrows share one expected action, and the event's vkey tells them apart.
        for (int key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
            SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
            if (c.isParallel) {
                // A position the engine's refresh puts right again.
                SCROLLINFO off = {sizeof off, SIF_RANGE | SIF_POS, 0, 1000, 0, 999, 0};
                // 999 is planted as a false position. If it is gone afterwards, the key press
                // refreshed the scroll bars, even in the rows where no event is sent.
                SetScrollInfo(RecordOf(view)->hScroll, SB_CTL, &off, FALSE);
            }
            // The last two arguments come back in the event as flags and keyData, so distinct
            // values are used to show that they are not swapped.
            EXPECT_EQ(SKeyProcess(view, key, 1, 0x1234), RC_OK);
            auto events = Events();
            std::string row = std::to_string(c.selection) + std::to_string(c.isParallel) + std::to_string(c.held);
            if (!c.action) {
                EXPECT_TRUE(events.empty()) << row;
            } else {
                ASSERT_EQ(events.size(), 1u) << row;
                EXPECT_EQ(events[0].kind, 1);
                EXPECT_EQ(events[0].action, c.action) << row;
                EXPECT_EQ(events[0].detail, c.detail) << row;
                EXPECT_EQ(events[0].vkey, static_cast<uint32_t>(key));
                EXPECT_EQ(events[0].keyData, 0x1234u);
                EXPECT_EQ(events[0].flags, 1u);
            }
            if (c.isParallel) {
                GetScrollInfo(RecordOf(view)->hScroll, SB_CTL, &info);
                EXPECT_NE(info.nPos, 999) << "the scroll bars are refreshed: " << row;
            }
        }
    }
    // Tab turns or cycles, selection or not; other keys send nothing.
    VSeams().pickSet(1, &none, 0);
    VSeams().keysSet(1, 0);
    EXPECT_EQ(SKeyProcess(perspective, VK_TAB, 1, 0), RC_OK);
    VSeams().keysSet(1, SEAM_SHIFT);
    EXPECT_EQ(SKeyProcess(perspective, VK_TAB, 1, 0), RC_OK);
    EXPECT_EQ(SKeyProcess(perspective, 'A', 1, 0), RC_OK);
    auto events = Events();
    // Plain Tab gives 23 and Shift with Tab gives 22. The letter key in between the checks added
    // nothing, although its call answered RC_OK.
    ASSERT_EQ(Actions(events), (std::vector<int>{23, 22}));
    EXPECT_EQ(events[1].detail, 4);
    // Both a null window and a window without a view record are refused, so the caller need not
    // check first.
    EXPECT_EQ(SKeyProcess(nullptr, VK_LEFT, 1, 0), RC_FAIL);
    EXPECT_EQ(SKeyProcess(frame, VK_LEFT, 1, 0), RC_FAIL);

    // A typed character.
    SendMessageA(perspective, WM_CHAR, 'q', 3);
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, 16);
    EXPECT_STREQ(events[0].character, "q");
    // For a character the event's flags hold the message's lParam, 3 here.
    EXPECT_EQ(events[0].flags, 3u);
}

namespace {

// A drop of the given paths, as the shell hands it to a window.
HDROP DropMake(const std::vector<std::string>& paths)
{
    // Room for the header, each path with its own ending zero, and one more zero that closes the
    // list. Paths of 3 and 5 characters need 4 + 6 + 1 = 11 bytes after the header.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths)
        size += p.size() + 1;
    // GHND clears the memory. That supplies the closing zero and leaves the wide-character flag at
    // 0, so the paths are read as single-byte text.
    HGLOBAL memory = GlobalAlloc(GHND, size);
    DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset from the start of the block to the first path. The list must therefore begin
    // directly behind the header, which is where the copying below starts.
    drop->pFiles = sizeof(DROPFILES);
    char* at = reinterpret_cast<char*>(drop + 1);
    for (const std::string& p : paths) {
        memcpy(at, p.c_str(), p.size() + 1);
        at += p.size() + 1;
    }
    GlobalUnlock(memory);
    // The block belongs to the caller, and the tests free it after the drop has been handled.
    return static_cast<HDROP>(memory);
}

} // namespace

TEST_F(ViewsTest, DroppedFilesOpenUntilTheFirstFailure)
{
    // The fixture's own views are closed first, so that the number of views afterwards tells how
    // many of the dropped files were opened.
    for (HWND w : ViewWindows())
        Answering(IDNO, [&] { return SViewClose(w); });
    Pump();
    std::string room = ProgramFolder() + "Room.kvp";
    std::string missing = ProgramFolder() + "missing.kvp";
    std::string views = ProgramFolder() + "Views.kvp";
    // The missing file stands between two good ones. That shows both halves of the rule: what came
    // before the failure stays open, and what comes after is not tried.
    HDROP drop = DropMake({room, missing, views});
    ResultCode result = Answering(IDOK, [&] { return SFrameDropFiles(frame, drop); });
    // The memory is freed before any check, so a failing ASSERT cannot leave it behind.
    GlobalFree(drop);
    EXPECT_EQ(result, RC_FILE_NOT_FOUND);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("missing.kvp"), std::string::npos) << boxes[0].text;
    ASSERT_EQ(ViewWindows().size(), 1u) << "the first opened, the third not";
    char title[260];
    GetWindowTextA(ViewWindows()[0], title, sizeof title);
    EXPECT_EQ(std::string(title), "Room Project - Room - Front");

    // A path too long to hold is refused whole.
    boxes.clear();
    // The 300 letters alone exceed MAX_PATH, 260, whatever the program's folder is.
    std::string longPath = ProgramFolder() + std::string(300, 'a') + ".kvp";
    drop = DropMake({longPath});
    result = Answering(IDOK, [&] { return SFrameDropFiles(frame, drop); });
    GlobalFree(drop);
    EXPECT_EQ(result, RC_FILE_BAD_PATH);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ViewsTest, ScrollBarsAndTheDistanceTrackbar)
{
    SView* record = RecordOf(parallel);
    Activate(perspective);
    // A scroll of an inactive view activates it first.
    SendMessageA(parallel, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(record->hScroll));
    EXPECT_EQ(ActiveView(), parallel);
    auto events = Events();
    ASSERT_EQ(Actions(events), std::vector<int>{0x4001});
    EXPECT_EQ(events[0].pick.kind, 4);
    EXPECT_EQ(events[0].scrollControl, 0x4001);
    // The event's code is one more than the Windows code in both scrolls tested here: SB_LINEDOWN
    // is 1 and gives 2, and SB_THUMBPOSITION is 4 and gives 5 below.
    EXPECT_EQ(events[0].scrollCode, 2);

    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(record->vScroll, SB_CTL, &info);
    // A third of the way along the range, so that the position differs from both ends. It travels
    // in the high 16 bits of the message parameter.
    int position = info.nMin + (info.nMax - info.nMin) / 3;
    SendMessageA(parallel, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(record->vScroll));
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].scrollControl, 0x4002);
    EXPECT_EQ(events[0].scrollCode, 5);
    EXPECT_EQ(events[0].scrollPos, position);

    // The distance tip: shown at the first thumb track, gone at the thumb position only.
    VSeams().cursorSet(1, 400, 300);
    // The codes run in order, and each row depends on those before it. Line and page steps leave
    // the tip as they find it: hidden at first, but still shown for the SB_LINEDOWN that follows
    // the thumb tracks.
    struct Step {
        WORD code;
        bool shown;
    } steps[] = {{SB_LINEUP, false}, {SB_PAGEDOWN, false}, {SB_THUMBTRACK, true}, {SB_THUMBTRACK, true},
                 {SB_LINEDOWN, true}, {SB_THUMBPOSITION, false}, {SB_PAGEUP, false}};
    for (const Step& s : steps) {
        SendMessageA(parallel, WM_VSCROLL, MAKEWPARAM(s.code, 0), reinterpret_cast<LPARAM>(record->distance));
        EXPECT_EQ(ShownTip() != nullptr, s.shown) << s.code;
        events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].action, 0x4004);
        EXPECT_EQ(events[0].scrollControl, 0x4004);
    }
    SendMessageA(parallel, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(record->distance));
    RECT tip;
    GetWindowRect(ShownTip(), &tip);
    // With the cursor at (400, 300) the tip spans 234 to 384 across and 292 to 308 down. It ends
    // 16 pixels to the left of the cursor and is centred on its height.
    EXPECT_EQ(tip.left, 400 - 166);
    EXPECT_EQ(tip.top, 300 - 8);
    EXPECT_EQ(tip.right - tip.left, 150);
    EXPECT_EQ(tip.bottom - tip.top, 16);
    SendMessageA(parallel, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(record->distance));
    EXPECT_EQ(ShownTip(), nullptr);
}

TEST_F(ViewsTest, RotateGridAndViewBox)
{
    VSeams().engineSet(0, RC_OK, 0);
    EXPECT_EQ(SViewGridStateGet(nullptr), 0);
    EXPECT_EQ(SViewGridStateGet(parallel), ESViewGridStateGet(ViewIndexOf(parallel)));
    EXPECT_EQ(SViewRotate(nullptr, 90), RC_FAIL);
    EXPECT_EQ(SViewViewChange(parallel, nullptr), RC_FAIL);

    // The view box shows the chosen view.
    Activate(parallel);
    int at = -1;
    // The entries carry the view's index as item data, so the wanted one is found by that and not
    // by its text or position.
    for (int i = 0; i < SendMessageA(gApp.viewBox, CB_GETCOUNT, 0, 0); ++i)
        if (static_cast<int32_t>(SendMessageA(gApp.viewBox, CB_GETITEMDATA, i, 0)) == ViewIndexOf(perspective))
            at = i;
    ASSERT_NE(at, -1);
    // Setting the selection from code sends no notification to the parent, so the handler is
    // called directly on the next line.
    SendMessageA(gApp.viewBox, CB_SETCURSEL, at, 0);
    EXPECT_EQ(SViewViewChange(parallel, gApp.viewBox), RC_OK);
    Pump();
    EXPECT_EQ(ActiveView(), perspective);
}

TEST_F(ViewsTest, EditModeFlags)
{
    uint32_t before = SMouseEditModeFlagGet();
    // Asks for the opposite of the flag's present state, so that a change made in spite of the
    // missing window would show in the comparison.
    EXPECT_EQ(SMouseEditModeFlagSet(nullptr, 8, (before & 8) ? 0 : 1), RC_OK);
    EXPECT_EQ(SMouseEditModeFlagGet(), before) << "no window changes no flag";
    EXPECT_EQ(SMouseEditModeFlagSet(frame, 8, 1), RC_FAIL);
    EXPECT_EQ(SMouseEditModeFlagSet(perspective, 8, 1), RC_OK);
    EXPECT_EQ(SMouseEditModeFlagGet() & 8, 8u);
    EXPECT_EQ(SMouseEditModeFlagSet(perspective, 8, 0), RC_OK);

    // Refused while an object is pressed.
    static RPartInst part;
    ESPickInfo selected = {2, -1, &part, 0};
    VSeams().pickSet(1, &selected, 1);
    VSeams().engineSet(0, RC_OK, 0);
    Mouse(perspective, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    // The press on a selected part is still waiting to become a drag or a click, and the mode may
    // not change under it. The release afterwards leaves the views idle for the teardown.
    EXPECT_EQ(SMouseEditModeFlagSet(perspective, 8, 1), RC_FAIL);
    Mouse(perspective, WM_LBUTTONUP, 50, 50);
}

