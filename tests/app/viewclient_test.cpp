// The view client, the view windows and the object viewer cascade.
#include "apptest.h"

#include <string>

namespace {

// Fixture for tests that send window messages and then check both sides of the result: the state
// of the windows and of gApp, and the calls that the seams recorded. Since the log keeps growing,
// a test calls seams::Clear before a step whose calls it wants to see alone.
class ViewClient : public FrameTest {
protected:
    // Changes the stacking order only. SWP_NOACTIVATE and the direct call leave SWM_ACTIVATEVIEW
    // out of it, so a test can have one view on top while another was activated last.
    void Raise(HWND view) { SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }
    // The mouse flag travels in lParam and comes back as the last argument of SViewActivate.
    void Activate(HWND view, int mouse = 0)
    {
        SendMessageA(gApp.viewClient, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(view), mouse);
    }
    HWND Active() { return reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_GETACTIVEVIEW, 0, 0)); }

    // (view, active flag, new, old, mouse) of each SViewActivate since the last Clear.
    std::vector<std::vector<intptr_t>> Activations()
    {
        // Whole argument lists are kept, so one comparison checks the number of calls, their order
        // and every argument.
        std::vector<std::vector<intptr_t>> list;
        for (const Call& c : CallsOf("SViewActivate"))
            list.push_back(c.args);
        return list;
    }
    // Gives a window handle the integer form in which the log holds it.
    static intptr_t H(HWND w) { return reinterpret_cast<intptr_t>(w); }
};

TEST_F(ViewClient, ViewsAreListedMadeAndRefused)
{
    HWND view = ViewNew("View 1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetParent(view), gApp.viewClient);
    EXPECT_EQ(GetMenu(view), nullptr);
    EXPECT_EQ(gApp.viewList->count, 1);
    EXPECT_EQ(Active(), view);
    // One pointer of extra space in each window of the class, 8 bytes in a 64-bit build.
    EXPECT_EQ(GetClassLongPtrA(view, GCL_CBWNDEXTRA), static_cast<LONG_PTR>(sizeof(void*)));

    // A view the shell cannot attach is neither made nor listed.
    seams::Answer("SViewCreate", 1);
    EXPECT_EQ(ViewNew("View 2"), nullptr);
    EXPECT_EQ(gApp.viewList->count, 1);

    // A top child of another class is no active view.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, gApp.viewClient, nullptr, nullptr, nullptr);
    // The other child has to be on top to matter: the first view still exists, yet the query must
    // not fall back to it.
    Raise(other);
    EXPECT_EQ(Active(), nullptr);
    DestroyWindow(other);

    HMENU menu = CreateMenu();
    SendMessageA(gApp.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_EQ(GetMenu(frame), menu);
}

TEST_F(ViewClient, ActivationMovesBetweenViewsAndEndsWithTheToolbarReset)
{
    HWND a = ViewNew("A"), b = ViewNew("B");
    Activate(a, 1);
    // Only one row, as there is no earlier view to deactivate: the old view is 0.
    EXPECT_EQ(Activations(), (std::vector<std::vector<intptr_t>>{{H(a), 1, H(a), 0, 1}}));
    EXPECT_EQ(Active(), a);
    Activate(a);
    EXPECT_EQ(seams::Count("SViewActivate"), 1);    // already active

    seams::Clear();
    Activate(b);
    // A change makes two calls, first to the view that loses (flag 0), then to the one that gains
    // (flag 1). Both name the new view b and the old view a.
    EXPECT_EQ(Activations(), (std::vector<std::vector<intptr_t>>{{H(a), 0, H(b), H(a), 0}, {H(b), 1, H(b), H(a), 0}}));

    // Destroying the active view activates the next top view; the last one resets the bars.
    seams::Clear();
    SendMessageA(gApp.viewClient, SWM_DESTROYVIEW, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(gApp.viewList->count, 1);
    // b is gone by now, but its handle still appears as the old view; here it is compared only as
    // a number.
    EXPECT_EQ(Activations(), (std::vector<std::vector<intptr_t>>{{H(b), 0, H(a), H(b), 0}, {H(a), 1, H(a), H(b), 0}}));
    seams::Clear();
    SendMessageA(gApp.viewClient, SWM_DESTROYVIEW, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(gApp.viewList->count, 0);
    EXPECT_EQ(seams::Names({"SViewDestroy", "SViewActivate", "SViewPosChanging"}),
              (std::vector<std::string>{"SToolBarZoomComboReset", "SToolBarViewComboReset", "SToolBarEnableInit"}));
    EXPECT_EQ(CallsOf("SToolBarZoomComboReset")[0].args, (std::vector<intptr_t>{1, 1}));
    EXPECT_EQ(CallsOf("SToolBarViewComboReset")[0].args, (std::vector<intptr_t>{1}));
}

TEST_F(ViewClient, WindowMenuListsNineViewsWithTheTopOneChecked)
{
    std::vector<HWND> views;
    // Ten views for nine places, so that the last one has to be left out.
    for (int i = 1; i <= 10; ++i)
        views.push_back(ViewNew(("View " + std::to_string(i)).c_str()));
    Raise(views[2]);
    HMENU menu = GetMenu(frame);
    for (int pass = 0; pass < 2; ++pass) {     // built again, the old items go first
        SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        HMENU window = GetSubMenu(menu, 5);
        // Six fixed items and nine views make 15 on both passes. If the old items stayed, the
        // second pass would count 24.
        ASSERT_EQ(GetMenuItemCount(window), 6 + 9);
        for (int i = 0; i < 9; ++i) {
            char text[64] = "";
            GetMenuStringA(menu, 511 + i, text, sizeof text, MF_BYCOMMAND);
            char expected[32];
            // The ampersand makes the digit the item's access key, so the third view reads "&3
            // View 3".
            snprintf(expected, sizeof expected, "&%d View %d", i + 1, i + 1);
            EXPECT_STREQ(text, expected);
            EXPECT_EQ((GetMenuState(menu, 511 + i, MF_BYCOMMAND) & MF_CHECKED) != 0, i == 2) << i;
        }
        // The views fill positions 5 to 13, which leaves position 14, the last, for item 510.
        EXPECT_EQ(GetMenuItemID(window, 5), 511u);      // the list stands before Windows...
        EXPECT_EQ(GetMenuItemID(window, 14), 510u);
    }

    // Activation by number: the fifth of the list.
    seams::Clear();
    // Items are numbered from 511, so 515 is index 4, "View 5", although views[2] was raised
    // before.
    Command(515);
    EXPECT_EQ(Active(), views[4]);
}

TEST_F(ViewClient, ClicksInAViewActivateItOnlyWithTheLeftButton)
{
    HWND a = ViewNew("A"), b = ViewNew("B");
    Activate(b);
    seams::Clear();
    SendMessageA(a, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    SendMessageA(a, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(5, 6));
    EXPECT_EQ(seams::Names(), (std::vector<std::string>{"SMouse2Down", "SMouse3Down"}));
    seams::Clear();
    // The negative x checks the sign: -3 is packed as the 16-bit word 0xFFFD and would arrive as
    // 65533 if read unsigned.
    SendMessageA(a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 7));
    // The order matters: b is deactivated and a activated before the shell sees the button press.
    EXPECT_EQ(seams::Names({"SViewPosChanging"}),
              (std::vector<std::string>{"SViewActivate", "SViewActivate", "SMouse1Down"}));
    EXPECT_EQ(CallsOf("SViewActivate")[1].Arg(4), 1);
    EXPECT_EQ(CallsOf("SMouse1Down")[0].args, (std::vector<intptr_t>{H(a), -3, 7, MK_LBUTTON}));

    // A click on its frame activates with mouse flag 0.
    Activate(b);
    seams::Clear();
    // HTNOWHERE keeps the default handling from starting its move or size loop, which would hold
    // up the test.
    SendMessageA(a, WM_NCLBUTTONDOWN, HTNOWHERE, 0);
    ASSERT_EQ(seams::Count("SViewActivate"), 2);
    EXPECT_EQ(CallsOf("SViewActivate")[1].Arg(4), 0);
}

TEST_F(ViewClient, ARightClickOnTheCaptionActivatesTheViewAndShowsItsCaptionPopup)
{
    HWND a = ViewNew("A"), b = ViewNew("B");
    // Puts a on top, so that b cannot cover the caption point used below.
    SetWindowPos(a, HWND_TOP, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    Activate(b);
    RECT outer;
    GetWindowRect(a, &outer);
    // Skips the sizing border and goes down half the caption: with a top of 100, a border of 4 and
    // a caption of 20, y is 114. The 40 pixels to the right keep clear of the window's icon.
    POINT caption = {outer.left + 40, outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);

    // The press on the caption, then its release, as the system delivers them.
    SetCursorPos(caption.x, caption.y);
    seams::Clear();
    // Posted before the press is sent, because the default handling of the press can wait for the
    // release and SendMessageA would then not return. The cursor is placed even earlier, since a
    // posted message is stamped with the cursor position of that moment.
    PostMessageA(a, WM_RBUTTONUP, 0, 0);
    SendMessageA(a, WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(caption.x, caption.y));
    Pump();
    ASSERT_EQ(seams::Count("SEViewPopupDisplay"), 1);
    // The popup is expected in client coordinates. The caption lies above the client area, so y is
    // negative here.
    POINT client = caption;
    ScreenToClient(a, &client);
    EXPECT_EQ(CallsOf("SEViewPopupDisplay")[0].args, (std::vector<intptr_t>{H(a), client.x, client.y, 2}));
    EXPECT_EQ(Active(), a);
    EXPECT_EQ(seams::Names({"SViewPosChanging"}).front(), "SViewActivate");

    // A context request from inside the view (its viewport, the keyboard) shows nothing here.
    seams::Clear();
    POINT inside = {outer.left + 60, outer.bottom - 20};
    SendMessageA(a, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(a), MAKELPARAM(inside.x, inside.y));
    // An lParam of -1 is how Windows marks a request from the keyboard; it is not a point.
    SendMessageA(a, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(a), -1);
    EXPECT_EQ(seams::Count("SEViewPopupDisplay"), 0);
}

TEST_F(ViewClient, MinimisingAViewActivatesTheTopChild)
{
    HWND a = ViewNew("A"), b = ViewNew("B");
    Activate(a);
    // b is now on top while a is still the activated view, which makes b the one to take over.
    Raise(b);
    seams::Clear();
    SendMessageA(a, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(Activations(), (std::vector<std::vector<intptr_t>>{{H(a), 0, H(b), H(a), 0}, {H(b), 1, H(b), H(a), 0}}));
    // The minimised size must not reach the shell; the restore below does, with width and height
    // unpacked from lParam.
    EXPECT_EQ(seams::Count("SViewSize"), 0);
    SendMessageA(a, WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 90));
    EXPECT_EQ(CallsOf("SViewSize")[0].args, (std::vector<intptr_t>{H(a), SIZE_RESTORED, 120, 90}));
}

TEST_F(ViewClient, ScrollCodesMapToActions)
{
    HWND view = ViewNew("A");
    // A made-up handle: the test only checks that its value arrives.
    HWND bar = reinterpret_cast<HWND>(0x1234);
    // Indexed by scroll code. The zeros stand for SB_TOP, SB_BOTTOM and SB_ENDSCROLL, which must
    // not reach the shell.
    const int expected[] = {1, 2, 3, 4, 5, 6, 0, 0, 0};     // SB_LINEUP .. SB_ENDSCROLL
    for (int code = 0; code <= SB_ENDSCROLL; ++code) {
        SCOPED_TRACE(code);
        seams::Clear();
        // Even codes go out as horizontal and odd ones as vertical, so one loop covers both
        // messages. Code 3, for example, is sent as WM_VSCROLL and must arrive as 0x4002 with
        // action 4 and position 77.
        SendMessageA(view, code % 2 ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 77), reinterpret_cast<LPARAM>(bar));
        if (!expected[code]) {
            EXPECT_EQ(seams::Count("SViewScroll"), 0);
            continue;
        }
        ASSERT_EQ(seams::Count("SViewScroll"), 1);
        EXPECT_EQ(CallsOf("SViewScroll")[0].args,
                  (std::vector<intptr_t>{H(view), H(bar), code % 2 ? 0x4002 : 0x4001, expected[code], 77}));
    }
}

TEST_F(ViewClient, ViewMessagesGoToTheShell)
{
    HWND view = ViewNew("A");
    seams::Clear();
    SendMessageA(view, WM_CHAR, 'k', 3);
    SendMessageA(view, WM_TIMER, 101, 0);
    SendMessageA(view, WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(10, 11));
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(10, 11));
    SendMessageA(view, WM_ENTERMENULOOP, 0, 0);
    SendMessageA(view, WM_EXITMENULOOP, 0, 0);
    SendMessageA(view, WM_CLOSE, 0, 0);
    EXPECT_EQ(seams::Names(), (std::vector<std::string>{"SViewKey", "SMouseTimer", "SMouseMove", "SMouse1Up",
                                                        "SMenuLoopEnter", "SMenuLoopExit", "SViewClose"}));
    EXPECT_EQ(CallsOf("SViewKey")[0].args, (std::vector<intptr_t>{H(view), 'k', 3}));
    // The answer of SViewClose decides the session query: 0 lets the session end, which returns 1,
    // while 2 refuses and returns 0.
    seams::Answer("SViewClose", 0);
    EXPECT_EQ(SendMessageA(view, WM_QUERYENDSESSION, 0, 0), 1);
    seams::Answer("SViewClose", 2);
    EXPECT_EQ(SendMessageA(view, WM_QUERYENDSESSION, 0, 0), 0);

    // The focus goes on to the frame, whose shortcuts see the keys.
    SetFocus(view);
    EXPECT_EQ(GetFocus(), frame);
}

TEST_F(ViewClient, ObjectViewersCascadeFromTheFrameCentre)
{
    seams::Answer("SObjViewCreate", 0);
    // The cascade keeps its place in gApp between viewers, so it is zeroed to make the first
    // viewer start at the centre.
    gApp.cascadeX = gApp.cascadeY = gApp.cascadeShift = gApp.cascadeCount = gApp.cascadeColumns = 0;
    std::vector<RECT> at;
    // Five are needed, as the fifth is the first to leave the first diagonal.
    for (int i = 0; i < 5; ++i) {
        HWND w = reinterpret_cast<HWND>(SendMessageA(frame, SWM_CREATEOBJVIEWER, 0, 0));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(GetWindow(w, GW_OWNER), frame);
        EXPECT_FALSE(IsWindowVisible(w));
        char title[32];
        GetWindowTextA(w, title, sizeof title);
        EXPECT_STREQ(title, "Object Viewer");
        RECT r, inside;
        GetWindowRect(w, &r);
        GetClientRect(w, &inside);
        EXPECT_EQ(inside.right, 256);
        EXPECT_EQ(inside.bottom, 256);
        at.push_back(r);
    }
    RECT client;
    GetClientRect(frame, &client);
    // Half the frame's client size less half the viewer's outer size: for widths of 800 and 270, x
    // is 400 - 135 = 265. The result is still relative to the frame, while GetWindowRect gives
    // screen positions, hence the conversion that follows.
    POINT centre = {client.right / 2 - (at[0].right - at[0].left) / 2, client.bottom / 2 - (at[0].bottom - at[0].top) / 2};
    ClientToScreen(frame, &centre);
    int step = GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME);
    EXPECT_EQ(at[0].left, centre.x);
    EXPECT_EQ(at[0].top, centre.y);
    EXPECT_EQ(at[1].left, centre.x + step);
    EXPECT_EQ(at[1].top, centre.y + step);
    EXPECT_EQ(at[3].left, centre.x + 3 * step);
    EXPECT_EQ(at[4].left, centre.x + step);     // a new diagonal, one step to the right
    EXPECT_EQ(at[4].top, centre.y);

    // A viewer the shell cannot attach is not made.
    seams::Answer("SObjViewCreate", 1);
    EXPECT_EQ(SendMessageA(frame, SWM_CREATEOBJVIEWER, 0, 0), 0);
}

} // namespace
