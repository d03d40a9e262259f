// The frame window: start-up failures, layout and splitter, menus and private messages, the
// command line handed over, closing and the first start-up offer.
#include "apptest.h"

#include <shlobj.h>
#include <string.h>

namespace {

// GetWindowRect gives screen coordinates. They are mapped to the frame's client area, the system
// in which the layout is expected.
RECT ChildRect(HWND frame, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The texts keep the order in which the boxes appeared, so comparing the list also checks which
// failure was reported first.
std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const Box& b : gBoxes)
        texts.push_back(b.text);
    return texts;
}

// ---- Start-up failures ------------------------------------------------------------------

class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        gBoxes.clear();
        seams::Reset();
    }
    void TearDown() override
    {
        // A test may have loaded strings from another module, so the program's own strings are
        // loaded again before the next one.
        ProgramStringsLoad(GetModuleHandleA(nullptr));
        Pump();
        seams::Reset();
    }
};

// A missing title is only a warning: the load still returns true and the title stays empty. When
// the text of that warning cannot be found either, the load fails with the fixed message that
// needs no resource.
TEST_F(StartUp, MissingTitleShowsTheStringMessageOrEndsWhenThatIsMissingToo)
{
    // Only strings 84 and 92: the title is missing, its message is there.
    HMODULE strings = LoadLibraryExA("app_fixture_strings.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(strings, nullptr);
    EXPECT_TRUE(ProgramStringsLoad(reinterpret_cast<HINSTANCE>(strings)));
    EXPECT_STREQ(gApp.title, "");
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Could not load string from resource file.");
    // No window exists at this point, so the box has no owner.
    EXPECT_EQ(gBoxes[0].owner, nullptr);
    EXPECT_EQ(gBoxes[0].caption, "");
    EXPECT_EQ(gBoxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));

    // No strings at all.
    gBoxes.clear();
    // GetModuleHandleA takes no reference, so only strings has to be freed at the end.
    HMODULE none = GetModuleHandleA("baselib.dll");
    EXPECT_FALSE(ProgramStringsLoad(reinterpret_cast<HINSTANCE>(none)));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not load program resources!"});
    FreeLibrary(strings);
}

// Registering a class name a second time fails. All four boxes must appear, which shows that one
// failure does not stop the classes after it.
TEST_F(StartUp, EachClassThatCannotBeRegisteredIsReportedAndStartGoesOn)
{
    ProgramClassesRegister();       // every class is already there
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not register the Frame window class.",
                                                    "Could not register the Client window class.",
                                                    "Could not register the View window class.",
                                                    "Could not register the Object Viewer window class."}));
}

// Two points of failure are tried: the shell refusing to start, and the client window that cannot
// be made. Each gives its own message followed by the general one, and ProgramFrameCreate returns
// null.
TEST_F(StartUp, FailingShellOrViewClientFailsTheFrameAndTheShellIsNotStopped)
{
    seams::Answer("SAppInitialize", 1);
    EXPECT_EQ(ProgramFrameCreate("Domvra3D.exe", SW_SHOWNORMAL), nullptr);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not initialize the corvane rendering engine.",
                                                    "Could not create Domvira3D application window."}));
    EXPECT_NE(gBoxes[0].owner, nullptr);     // owned by the frame being made
    EXPECT_EQ(gBoxes[1].owner, nullptr);     // the frame is gone
    // A shell that did not start must not be told to stop, even though the half-made frame is
    // being destroyed.
    EXPECT_EQ(seams::Count("SFrameDestroy"), 0);
    EXPECT_EQ(seams::Count("SAppTerminate"), 0);
    EXPECT_EQ(seams::Count("SAppCommandLine"), 0);
    ASSERT_EQ(seams::Count("SAppInitialize"), 1);
    const Call start = seams::CallsOf("SAppInitialize")[0];
    EXPECT_EQ(start.texts, (std::vector<std::string>{"CorvaneViewClass", "CorvaneWorldClass"}));
    EXPECT_EQ(start.Arg(7), 0);

    gBoxes.clear();
    // Drops the failing answer, so that only the unknown class can cause the second failure.
    seams::Reset();
    strcpy(gApp.clientClass, "NoSuchClientClass");
    EXPECT_EQ(ProgramFrameCreate("Domvra3D.exe", SW_SHOWNORMAL), nullptr);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not create Client window.",
                                                    "Could not create Domvira3D application window."}));
    // The client window is made before the shell is started, so its failure leaves the shell
    // uncalled.
    EXPECT_EQ(seams::Count("SAppInitialize"), 0);
}

// A missing world window costs one box and nothing more. The frame goes on to start the shell, and
// on destruction the shell still gets its two closing calls in order.
TEST_F(StartUp, AFrameStartsWithoutAWorldWindowAndStopsTheShellInOrder)
{
    strcpy(gApp.worldClass, "NoSuchWorldClass");     // the library's class cannot be found
    seams::Answer("SAppInitialize", 0);
    HWND frame = ProgramFrameCreate("Domvra3D.exe arg", SW_SHOWNORMAL);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not create World window."});
    EXPECT_EQ(gApp.worldWindow, nullptr);
    const std::vector<std::string> startCalls = {"SToolBarZoomComboInit", "SToolBarViewComboInit", "SAppInitialize",
                                                 "SProgressBarInit"};
    std::vector<std::string> names = seams::Names();
    // Only the first four calls have a fixed order here. If fewer were recorded, resize fills up
    // with empty strings, and the comparison fails without reading past the end.
    names.resize(4);
    EXPECT_EQ(names, startCalls);
    ASSERT_EQ(seams::Count("SAppCommandLine"), 1);
    EXPECT_EQ(seams::CallsOf("SAppCommandLine")[0].texts[0], "Domvra3D.exe arg");
    EXPECT_EQ(seams::CallsOf("SProgressBarInit")[0].Handle<HWND>(0), gApp.progressBar);
    EXPECT_EQ(GetParent(gApp.progressBar), gApp.statusBar);
    EXPECT_EQ(GetDlgCtrlID(gApp.viewClient), 4);
    EXPECT_EQ(GetDlgCtrlID(gApp.toolBar), 1);
    EXPECT_EQ(GetDlgCtrlID(gApp.statusBar), 2);

    seams::Clear();
    DestroyWindow(frame);
    EXPECT_EQ(seams::Names(), (std::vector<std::string>{"SFrameDestroy", "SAppTerminate"}));
    // Destroying the frame posts a quit message. It is taken out of the queue here, so that no
    // later message loop of the test run meets it.
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// ---- Layout and splitter ----------------------------------------------------------------

class Layout : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_NE(gApp.worldWindow, nullptr);
        // The views' client area reaches this many pixels over the splitter, so that its sunken
        // edge lies on the bar.
        edge = GetSystemMetrics(SM_CXEDGE);
    }

    // Gives the frame a client area of w x h.
    void Size(int w, int h)
    {
        RECT outer = {0, 0, w, h};
        // TRUE makes room for a menu of one line. The menu wrapping to a second line is not
        // allowed for, which is why the client size is checked again below.
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrA(frame, GWL_STYLE)), TRUE,
                           static_cast<DWORD>(GetWindowLongPtrA(frame, GWL_EXSTYLE)));
        SetWindowPos(frame, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        RECT client;
        GetClientRect(frame, &client);
        ASSERT_EQ(client.right, w);
        ASSERT_EQ(client.bottom, h);
        SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));     // also when the size stayed
        width = w;
        height = h;
        // The heights of the bars are measured and not assumed. A hidden bar gives its space away,
        // so top becomes 0 or bottom becomes h.
        top = IsWindowVisible(gApp.toolBar) ? ChildRect(frame, gApp.toolBar).bottom : 0;
        bottom = IsWindowVisible(gApp.statusBar) ? ChildRect(frame, gApp.statusBar).top : h;
    }

    void Resize()
    {
        // Keeps the current client size but goes through Size, which forces a new layout and
        // refreshes width, height, top and bottom.
        RECT c;
        GetClientRect(frame, &c);
        Size(c.right, c.bottom);
    }

    RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

    void ExpectRect(HWND child, RECT expected)
    {
        RECT r = ChildRect(frame, child);
        EXPECT_EQ(r.left, expected.left);
        EXPECT_EQ(r.top, expected.top);
        EXPECT_EQ(r.right, expected.right);
        EXPECT_EQ(r.bottom, expected.bottom);
    }

    void ExpectSplitter(RECT expected)
    {
        // gApp.splitter is already in the frame's client coordinates and needs no mapping.
        EXPECT_TRUE(EqualRect(&gApp.splitter, &expected)) << gApp.splitter.left << "," << gApp.splitter.top << ","
                                                          << gApp.splitter.right << "," << gApp.splitter.bottom;
    }

    // Performs a whole drag from a press on the splitter to the release, and checks the drag bar
    // halfway, since it exists only while the button is held.
    void Drag(int from, int to)
    {
        int y = gApp.splitter.top + 5;
        SendMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, y));
        // A mouse message holds 16 bits for each coordinate. The cast keeps the low word, so -40
        // travels as 0xFFD8 and is read back as -40.
        SendMessageA(frame, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(to), y));
        // The bar follows the mouse, never leaving the frame.
        RECT bar = {}, client;
        GetWindowRect(gApp.dragBar, &bar);
        GetClientRect(frame, &client);
        // The pointer's position is limited to 0 up to client.right - 5. In a client area 800
        // wide, a drag to 900 leaves the bar at 795.
        POINT at = {to < 0 ? 0 : (to < client.right - 5 ? to : client.right - 5), gApp.splitter.top};
        ClientToScreen(frame, &at);
        // The bar is 5 pixels wide and starts 2 to the left of the limited position, so the
        // pointer is over its middle.
        EXPECT_EQ(bar.left, at.x - 2);
        EXPECT_EQ(bar.right - bar.left, 5);
        EXPECT_EQ(bar.top, at.y);
        SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(to), y));
        EXPECT_EQ(gApp.dragBar, nullptr);
        Pump();
    }
    // The client size and the space between the bars, as measured by the last call of Size. The
    // expected rectangles are built from these.
    int edge = 0, width = 0, height = 0, top = 0, bottom = 0;
};

// From the left, the world window takes 228 pixels, the splitter the next 7, and the views the
// rest, overlapping the splitter by edge. Docked right, the same widths are counted from the other
// side: 800 - 228 = 572 and 572 - 7 = 565.
TEST_F(Layout, WorldLeftOrRightWithTheSplitterBetween)
{
    Size(800, 600);
    ASSERT_GT(top, 0);
    ASSERT_LT(bottom, 600);
    ExpectRect(gApp.worldWindow, Rect(0, top, 228, bottom));
    ExpectSplitter(Rect(228, top, 235, bottom));
    ExpectRect(gApp.viewClient, Rect(235 - edge, top, 800, bottom));

    // The status bar's parts: b = 784 / 3 = 261; the progress bar sits over the third.
    int parts[3];
    ASSERT_EQ(SendMessageA(gApp.statusBar, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(parts)), 3);
    // With b = 261 the three right ends are 391, 587 and 783, which are one and a half, two and a
    // quarter, and three times b, rounded down.
    EXPECT_EQ(parts[0], 391);
    EXPECT_EQ(parts[1], 587);
    EXPECT_EQ(parts[2], 783);
    RECT progress;
    GetWindowRect(gApp.progressBar, &progress);
    MapWindowPoints(nullptr, gApp.statusBar, reinterpret_cast<POINT*>(&progress), 2);
    // 2 pixels inside the third part: 587 + 2 = 589, which leaves a width of 783 - 587 - 2 = 194.
    EXPECT_EQ(progress.left, 589);
    EXPECT_EQ(progress.top, 2);
    EXPECT_EQ(progress.right - progress.left, 783 - 587 - 2);
    EXPECT_EQ(progress.bottom - progress.top, (600 - bottom) - 2);
    EXPECT_FALSE(IsWindowVisible(gApp.progressBar));

    // The lParam is the side: 1 docks the world window left and 2 docks it right.
    SendMessageA(frame, SWM_DOCKWORLD, 0, 2);
    Pump();
    Size(800, 600);
    ExpectRect(gApp.worldWindow, Rect(572, top, 800, bottom));
    ExpectSplitter(Rect(565, top, 572, bottom));
    ExpectRect(gApp.viewClient, Rect(0, top, 565 + edge, bottom));
}

// The world window's body dragged across the middle of the frame docks it on that side.
TEST_F(Layout, DraggingTheWorldWindowDocksItOnTheOtherSide)
{
    Size(800, 600);
    ExpectRect(gApp.worldWindow, Rect(0, top, 228, bottom));
    const struct {
        int to;             // where the pointer goes, in the world window's client coordinates
        // Only left and right are used. The vertical ends are put in from top and bottom, which
        // are known only at run time.
        RECT world;
    } drags[] = {{600, {572, 0, 800, 0}}, {-500, {0, 0, 228, 0}}, {2, {0, 0, 228, 0}}};
    // The pointer is relative to the world window, wherever that is by then. First 600 lies right
    // of the middle at 400, so the window docks right, at 572. From there -500 comes to about 72
    // and docks it left again. The last drag does not move and changes nothing.
    for (const auto& d : drags) {
        SCOPED_TRACE(d.to);
        SendMessageA(gApp.worldWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 100));
        SendMessageA(gApp.worldWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(d.to), 100));
        SendMessageA(gApp.worldWindow, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(d.to), 100));
        Pump();
        ExpectRect(gApp.worldWindow, Rect(d.world.left, top, d.world.right, bottom));
    }
}

// The world window keeps its width of 228 and the splitter its place. Only the vertical limits
// change: first the bottom reaches 480, then the top reaches 0 as well.
TEST_F(Layout, HiddenBarsGiveTheirSpaceToTheViews)
{
    ShowWindow(gApp.statusBar, SW_HIDE);
    Size(640, 480);
    ExpectRect(gApp.viewClient, Rect(235 - edge, top, 640, 480));
    ShowWindow(gApp.toolBar, SW_HIDE);
    Size(640, 480);
    ExpectRect(gApp.viewClient, Rect(235 - edge, 0, 640, 480));
    ExpectRect(gApp.worldWindow, Rect(0, 0, 228, 480));
}

// Docked left, the new width is the pointer less 2: 300 gives 298. Docked right at w - 300, it is
// w - (w - 300 + 4) = 296. The width is kept between 0 and w - 7, so that the splitter itself
// still fits: a drag to 2 would give w - 6 and is cut to w - 7.
TEST_F(Layout, SplitterRelease)
{
    Resize();
    int w = width;
    struct Case {
        int dock;
        int to;
        int world;
    } cases[] = {
        {1, -40, 0},             // past the left edge
        {1, 300, 298},
        {1, w + 100, w - 7},     // past the right edge
        {2, w - 300, 296},       // docked right: w - (x + 4)
        {2, 2, w - 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Each case sets its own side, but the width left by the case before stays, so the drag
        // starts wherever the splitter now is.
        SendMessageA(frame, SWM_DOCKWORLD, 0, c.dock);
        Pump();
        Drag((gApp.splitter.left + gApp.splitter.right) / 2, c.to);
        EXPECT_EQ(gApp.worldWidth, c.world);
        EXPECT_FALSE(gApp.dragging);
        // The mouse must be released, or the frame would go on receiving every mouse message after
        // the drag.
        EXPECT_NE(GetCapture(), frame);
        // Checks that the stored width survives a new layout and is really given to the window.
        Resize();
        EXPECT_EQ(ChildRect(frame, gApp.worldWindow).right - ChildRect(frame, gApp.worldWindow).left, c.world);
    }
    // A press beside the splitter starts nothing.
    SendMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(gApp.splitter.left - 20, gApp.splitter.top + 5));
    EXPECT_FALSE(gApp.dragging);
}

// ---- Menus and messages -----------------------------------------------------------------

class FrameMessages : public FrameTest {};

// A submenu's position, 2, and the view that is open must reach SMenuPopupInit together with the
// menu handle. The menu loop messages must reach the same view.
TEST_F(FrameMessages, MenuInitialisationReachesTheShell)
{
    HWND view = ViewNew("View 1");
    // The tick on 301 is expected to follow this setting, since nothing here hides the toolbar
    // itself.
    IniSet("ApplicationOptions", "ShowToolbar", "0");
    HMENU menu = GetMenu(frame);
    SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(GetMenuState(menu, 301, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, 302, MF_BYCOMMAND) & MF_CHECKED);
    ASSERT_EQ(seams::Count("SMenuInit"), 1);
    EXPECT_EQ(seams::CallsOf("SMenuInit")[0].Handle<HMENU>(1), menu);

    HMENU popup = GetSubMenu(menu, 2);
    SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(2, 0));
    ASSERT_EQ(seams::Count("SMenuPopupInit"), 1);
    const Call c = seams::CallsOf("SMenuPopupInit")[0];
    EXPECT_EQ(c.args, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(view), reinterpret_cast<intptr_t>(popup), 2, 0}));

    seams::Clear();
    SendMessageA(frame, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(frame, WM_EXITMENULOOP, FALSE, 0);
    EXPECT_EQ(seams::Names({"SViewActivate"}), (std::vector<std::string>{"SMenuLoopEnter", "SMenuLoopExit"}));
    EXPECT_EQ(seams::CallsOf("SMenuLoopEnter")[0].Handle<HWND>(0), view);
}

// Leaving and returning to the application uses the same two shell calls as a menu opening and
// closing, so no calls of its own are expected.
TEST_F(FrameMessages, LosingTheApplicationEndsAViewsGesture)
{
    HWND view = ViewNew("View 1");
    // Opening the view makes calls of its own, which must not be counted.
    seams::Clear();
    SendMessageA(frame, WM_ACTIVATEAPP, FALSE, 0);
    SendMessageA(frame, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(seams::Names({"SViewActivate"}), (std::vector<std::string>{"SMenuLoopEnter", "SMenuLoopExit"}));
    EXPECT_EQ(seams::CallsOf("SMenuLoopEnter")[0].Handle<HWND>(0), view);
}

TEST_F(FrameMessages, TimersAndPrivateMessagesGoToTheShell)
{
    // The value travels in lParam and becomes the handler's first argument.
    SendMessageA(frame, SWM_VIEWTIMER, 0, 1234);
    SendMessageA(frame, SWM_PATHLISTTIMER, 0, 5678);
    ASSERT_EQ(seams::Count("SViewTimerMsg"), 1);
    EXPECT_EQ(seams::CallsOf("SViewTimerMsg")[0].Arg(0), 1234);
    EXPECT_EQ(seams::CallsOf("SViewPathListTimerMsg")[0].Arg(0), 5678);

    // A frame timer reaches the view under the cursor.
    HWND view = ViewNew("View 1");
    RECT r;
    GetWindowRect(view, &r);
    // Moves the real pointer, because the frame timer looks for the view beneath it. The view must
    // not be covered there when the message arrives.
    SetCursorPos(r.left + 20, r.top + 40);
    SendMessageA(frame, WM_TIMER, 102, 0);
    ASSERT_EQ(seams::Count("SMouseTimer"), 1);
    EXPECT_EQ(seams::CallsOf("SMouseTimer")[0].args, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(view), 102}));
}

TEST_F(FrameMessages, DroppedFilesGoToTheShellAndAreReleased)
{
    // Zeroed memory leaves the flag for wide characters off, so the path is read as ANSI. The 16
    // extra bytes hold the list of file names.
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + 16);
    auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
    files->pFiles = sizeof(DROPFILES);
    // The path has 8 characters. The written \0 and the one that ends the literal make 10 bytes,
    // which gives the double zero that closes a drop list.
    memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), "C:\\a.kvm\0", 10);
    GlobalUnlock(drop);
    SendMessageA(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    ASSERT_EQ(seams::Count("SFrameDropFiles"), 1);
    EXPECT_EQ(seams::CallsOf("SFrameDropFiles")[0].args,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(frame), reinterpret_cast<intptr_t>(drop)}));
    // A freed handle is reported as invalid. The frame releases the memory after the shell call,
    // so the test must not free it.
    EXPECT_EQ(GlobalFlags(drop), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

// The identifier decides whether the data is taken as a command line, and the given size, not a
// terminator, decides how much may be read. The copy stops at 260 characters.
TEST_F(FrameMessages, CommandLineCopiesAreBoundedAndOnlyTheirIdentifierCounts)
{
    const char line[] = "Domvra3D.exe C:\\rooms\\a.kvm";
    // sizeof counts the terminator, so the copied text ends where line does.
    COPYDATASTRUCT data = {SWM_COMMANDLINE, sizeof line, const_cast<char*>(line)};
    EXPECT_EQ(SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    ASSERT_EQ(seams::Count("SAppCommandLine"), 1);
    EXPECT_EQ(seams::CallsOf("SAppCommandLine")[0].texts[0], line);

    // Another identifier is not a command line.
    seams::Clear();
    data.dwData = WM_USER + 106;
    EXPECT_EQ(SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    EXPECT_EQ(seams::Count("SAppCommandLine"), 0);

    // 10 000 bytes without a terminator: 260 of them arrive.
    std::vector<char> big(10000, 'x');
    // Nothing in the buffer ends the text, so a reader that looked for a terminator would run past
    // the 10 000 bytes.
    data = {SWM_COMMANDLINE, static_cast<DWORD>(big.size()), big.data()};
    EXPECT_EQ(SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    ASSERT_EQ(seams::Count("SAppCommandLine"), 1);
    EXPECT_EQ(seams::CallsOf("SAppCommandLine")[0].texts[0], std::string(260, 'x'));

    seams::Clear();
    // No data at all is still a valid copy: it is answered with 1 and reaches the shell as an
    // empty text.
    data = {SWM_COMMANDLINE, 0, nullptr};
    EXPECT_EQ(SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    EXPECT_EQ(seams::CallsOf("SAppCommandLine")[0].texts[0], "");
}

// ---- Closing ----------------------------------------------------------------------------

class Closing : public FrameTest {};

TEST_F(Closing, ARefusedCloseKeepsTheRemainingViewsAndTheFrame)
{
    HWND a = ViewNew("A"), b = ViewNew("B"), c = ViewNew("C");
    // Raising b and then c gives the order c, b, a from the top, the order in which the views must
    // be asked.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The shell closes a view by having the client destroy it; the second one refuses.
    seams::Hook("SViewClose", [&](const Call& call) {
        HWND v = call.Handle<HWND>(0);
        // The answer is set from inside the call it belongs to, so it can depend on which view is
        // asked: 2 refuses for b, and 0 accepts for the others.
        seams::Answer("SViewClose", v == b ? 2 : 0);
        if (v != b)
            SendMessageA(gApp.viewClient, SWM_DESTROYVIEW, reinterpret_cast<WPARAM>(v), 0);
    });
    // A window inside a view goes with its view and is not asked.
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, c, nullptr, nullptr, nullptr);
    SendMessageA(frame, WM_CLOSE, 0, 0);
    std::vector<HWND> asked;
    for (const Call& call : seams::CallsOf("SViewClose"))
        asked.push_back(call.Handle<HWND>(0));
    EXPECT_EQ(asked, (std::vector<HWND>{c, b}));    // top first; stops at the refusal
    EXPECT_TRUE(IsWindow(frame));
    // This view was not asked: the refusal by b came first.
    EXPECT_TRUE(IsWindow(a));
    EXPECT_TRUE(IsWindow(b));
    EXPECT_FALSE(IsWindow(c));
    // The end of the session goes through the same question. The hook is still in place, so b
    // refuses again and the result is 0.
    EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, 0), 0);

    seams::Hook("SViewClose", [&](const Call& call) {
        seams::Answer("SViewClose", 0);
        SendMessageA(gApp.viewClient, SWM_DESTROYVIEW, call.Arg(0), 0);
    });
    // With every view agreeing, the frame is already gone when the answer 1 comes back.
    EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_FALSE(IsWindow(frame));
}

// ---- The first start-up offer -----------------------------------------------------------

class StartupOffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        gBoxes.clear();
        seams::Reset();
        // 0 is the answer with which the shell starts, as a frame is needed in every test here.
        seams::Answer("SAppInitialize", 0);
    }
    void TearDown() override
    {
        // Offered destroys its frame but leaves the handle in the member, so the handle has to be
        // tested before use.
        if (frame && IsWindow(frame))
            DestroyWindow(frame);
        Pump();
        // gApp is shared by the whole test run, so the flag must not reach later tests.
        gApp.noArgument = false;
        seams::Reset();
    }

    // Starts a frame and lets it paint; true when Getting Started showed (it is cancelled).
    bool Offered(bool noArgument, const char* value)
    {
        gApp.noArgument = noArgument;
        // Null removes the entry from the file, which is a different case from an empty value.
        if (value)
            IniSet("ApplicationOptions", "StartupDialog", value);
        else
            WritePrivateProfileStringA("ApplicationOptions", "StartupDialog", nullptr, "Domvra3D.ini");
        bool shown = false, greyed = false;
        DialogScript script;
        script.Then([&] {
            HWND d = DialogScript::FindDialog("Domvira3D - Getting Started");
            // The step gives false until the dialog is there, as it opens only after the first
            // paint.
            if (!d)
                return false;
            shown = true;
            HMENU menu = GetMenu(frame);
            // While the dialog is up, the frame's first menu is greyed and the toolbar is
            // disabled, so no other command can be started beside it.
            greyed = (GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED) && !IsWindowEnabled(gApp.toolBar);
            EndDialog(d, IDCANCEL);
            return true;
        });
        script.Start(3000);
        frame = ProgramFrameCreate("Domvra3D.exe", SW_SHOWNORMAL);
        EXPECT_NE(frame, nullptr);
        // The first paint posts the offer; it runs when that message is handled.
        EXPECT_TRUE(PumpUntil([] { return !gApp.firstPaint; }));
        Pump();
        // Whether the script finished is not checked, because in several cases no dialog may
        // appear and its only step cannot complete.
        script.Stop();
        if (shown) {
            EXPECT_TRUE(greyed);
            EXPECT_EQ(seams::CallsOf("SStartupProcess").size(), 1u);
            // Cancelling still reaches the shell, with the choice IDCANCEL, which is 2.
            EXPECT_EQ(seams::CallsOf("SStartupProcess")[0].Arg(1), 2);
            EXPECT_FALSE(GetMenuState(GetMenu(frame), 0, MF_BYPOSITION) & MF_GRAYED);
            EXPECT_TRUE(IsWindowEnabled(gApp.toolBar));
        } else {
            EXPECT_EQ(seams::Count("SStartupProcess"), 0);
        }
        // Later paints offer nothing.
        seams::Clear();
        // Forces another paint on the same frame, to show that the offer is tied to the first one.
        InvalidateRect(frame, nullptr, TRUE);
        UpdateWindow(frame);
        Pump();
        EXPECT_EQ(seams::Count("SStartupProcess"), 0);
        DestroyWindow(frame);
        Pump();
        return shown;
    }

    HWND frame = nullptr;
    IniSections ini{{"ApplicationOptions"}};
};

// A missing setting counts as yes. A present one must be the whole word in either case: "YES"
// offers, while "yess", "yes please" and the empty text do not. An argument on the command line
// rules the offer out whatever the setting says.
TEST_F(StartupOffer, OnlyWithoutAnArgumentAndWhenTheSettingSaysYes)
{
    struct Case {
        bool noArgument;
        const char* value;
        bool shown;
    } cases[] = {
        {true, nullptr, true}, {true, "yes", true},  {true, "YES", true},         {true, "no", false},
        {true, "", false},     {true, "yess", false}, {true, "yes please", false}, {false, "yes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noArgument << " " << (c.value ? c.value : "(none)"));
        EXPECT_EQ(Offered(c.noArgument, c.value), c.shown);
    }
}

// The menu is changed while the choice is being handled, so the menu that was greyed is no longer
// the frame's when the dialog is over. Enabling only the current menu would leave the first one
// greyed for the time it returns.
TEST_F(StartupOffer, AChoiceThatShowsAViewLeavesTheFrameMenuEnabledForLater)
{
    gApp.noArgument = true;
    IniSet("ApplicationOptions", "StartupDialog", "yes");
    // The choice makes a view, whose menu the shell installs in place of the frame's.
    HMENU viewMenu = LoadMenuA(gApp.instance, MAKEINTRESOURCEA(IDM_VIEW));
    HMENU frameMenu = nullptr;
    seams::Answer("SStartupProcess", 0);
    seams::Hook("SStartupProcess", [&](const Call&) {
        // The frame's own menu is remembered before it is replaced. SetMenu does not destroy the
        // old one.
        frameMenu = GetMenu(frame);
        SetMenu(frame, viewMenu);
    });
    DialogScript script;
    script.Then([&] {
        HWND d = DialogScript::FindDialog("Domvira3D - Getting Started");
        if (!d)
            return false;
        // Stands for choosing entry 1002, the number that must arrive as the choice in
        // SStartupProcess.
        PostMessageA(d, WM_COMMAND, 1002, 0);
        return true;
    });
    script.Start(3000);
    frame = ProgramFrameCreate("Domvra3D.exe", SW_SHOWNORMAL);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(PumpUntil([] { return !gApp.firstPaint; }));
    Pump();
    script.Stop();
    ASSERT_EQ(seams::Count("SStartupProcess"), 1);
    EXPECT_EQ(seams::CallsOf("SStartupProcess")[0].Arg(1), 1002);
    ASSERT_NE(frameMenu, nullptr);
    for (HMENU menu : {viewMenu, frameMenu}) {
        // Without this, an empty or invalid menu would pass, as the loop below would check
        // nothing.
        ASSERT_GT(GetMenuItemCount(menu), 0);
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            EXPECT_FALSE(GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) << i;
    }
    // A window destroys the menu it holds at its end. The frame therefore gets its own menu back,
    // and the view's menu, now attached to nothing, is destroyed here.
    SetMenu(frame, frameMenu);
    DestroyMenu(viewMenu);
}

} // namespace
