// The toolbar with its boxes and tool tips, the status bar's menu help, the drop-down width.
#include "apptest.h"

#include <string>
#include "uishell.h"

namespace {

// The helpers send the frame the messages that Windows or a control would send. SendMessage
// returns only after the frame has handled them, so the result can be read at once.
class Bars : public FrameTest {
protected:
    // The tool tip the frame gives for a button command or a window.
    std::string Tip(UINT_PTR id, bool window)
    {
        NMTTDISPINFOA request = {};
        request.hdr.hwndFrom = gApp.toolTip;
        request.hdr.idFrom = id;
        request.hdr.code = TTN_GETDISPINFOA;
        request.uFlags = window ? TTF_IDISHWND : 0;
        // Shows up in the result if the frame points to this buffer without writing to it. If the
        // frame sets no text at all, the pointer stays null and the result is "(null)".
        strcpy(request.szText, "stale");
        SendMessageA(frame, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
        return request.lpszText ? request.lpszText : "(null)";
    }

    std::string StatusText()
    {
        char text[256] = "";
        SendMessageA(gApp.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }

    // For a popup, item is its position in the menu; otherwise it is a command ID.
    void MenuSelect(UINT item, UINT flags, HMENU menu)
    {
        SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(menu));
    }
};

TEST_F(Bars, ToolbarPositionsImagesAndStates)
{
    HWND bar = gApp.toolBar;
    // 34 positions; the two boxes stand over 11 and 16 separator slots.
    ASSERT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 34 - 2 + 11 + 16);
    struct Expected {
        int command;
        int image;      // -1 a separator
        bool check, checked;
    };
    // The standard images end at 14, so the program's own start at 15. The entries follow the
    // order of the toolbar, and the separators count as buttons too.
    std::vector<Expected> expected = {
        {100, STD_FILENEW, false, false}, {101, STD_FILEOPEN, false, false}, {103, STD_FILESAVE, false, false},
        {1107, STD_PRINT, false, false},  {0, -1, false, false},             {202, STD_CUT, false, false},
        {203, STD_COPY, false, false},    {204, STD_PASTE, false, false},    {0, -1, false, false},
        {206, STD_DELETE, false, false},  {0, -1, false, false},             {200, STD_UNDO, false, false},
        {0, -1, false, false},            {1001, 15, true, false},           {1002, 16, false, false},
        {0, -1, false, false},            {1103, 17, true, false},           {1104, 18, true, false},
        {1105, 19, true, true},           {0, -1, false, false},             {305, 20, true, false},
        {1106, 22, true, false},          {0, -1, false, false},
    };
    for (int i = 0; i < 11; ++i)
        expected.push_back({0, -1, false, false});      // the zoom box
    expected.insert(expected.end(), {{1101, 24, false, false}, {1102, 25, false, false}, {0, -1, false, false}});
    for (int i = 0; i < 16; ++i)
        expected.push_back({0, -1, false, false});      // the view box
    expected.insert(expected.end(), {{314, 26, false, false}, {217, 27, false, false}, {0, -1, false, false},
                                     {903, 28, false, false}, {0, -1, false, false}, {0, -1, false, false}});
    ASSERT_EQ(expected.size(), 59u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        TBBUTTON b = {};
        ASSERT_TRUE(SendMessageA(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b)));
        // For a separator only the style matters; its other fields are not compared.
        if (expected[i].image < 0) {
            EXPECT_TRUE(b.fsStyle & TBSTYLE_SEP);
            continue;
        }
        EXPECT_EQ(b.idCommand, expected[i].command);
        EXPECT_EQ(b.iBitmap, expected[i].image);
        EXPECT_EQ((b.fsStyle & TBSTYLE_CHECK) != 0, expected[i].check);
        EXPECT_EQ((b.fsState & TBSTATE_CHECKED) != 0, expected[i].checked);
        EXPECT_TRUE(b.fsState & TBSTATE_ENABLED);
    }
    EXPECT_EQ(gApp.gridImage, 20);
    EXPECT_EQ(gApp.lockImage, 22);

    // The boxes lie over their slots, inside the toolbar, and were handed to the shell.
    RECT slot, box;
    // 23 buttons come before the zoom box, so its first slot has index 23.
    SendMessageA(bar, TB_GETITEMRECT, 23, reinterpret_cast<LPARAM>(&slot));
    GetWindowRect(gApp.zoomBox, &box);
    // The window rectangle is in screen coordinates and the slot in those of the toolbar, so the
    // two corners are converted before the comparison.
    MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(GetParent(gApp.zoomBox), bar);
    EXPECT_EQ(box.left, slot.left);
    EXPECT_EQ(box.right - box.left, 11 * (slot.right - slot.left));
    EXPECT_EQ(GetDlgCtrlID(gApp.zoomBox), 1100);
    EXPECT_EQ(GetDlgCtrlID(gApp.viewBox), 1200);
    EXPECT_TRUE(GetWindowLongPtrA(gApp.viewBox, GWL_STYLE) & CBS_SORT);
    // The kind of combo box is a number in the two lowest bits, 2 for CBS_DROPDOWN and 3 for
    // CBS_DROPDOWNLIST. Testing a single bit would take one for the other, so the whole value is
    // compared.
    EXPECT_EQ(GetWindowLongPtrA(gApp.viewBox, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(GetWindowLongPtrA(gApp.zoomBox, GWL_STYLE) & 3, CBS_DROPDOWN);
}

TEST_F(Bars, ToolTipsOnlyWhileTheOptionsShowThem)
{
    SAppOptionsT options = {};
    options.showToolTips = 1;
    // The frame gets the address of this local, so changing showToolTips later takes effect
    // without a new answer.
    seams::Answer("SAppOptionsTGet", reinterpret_cast<intptr_t>(&options));
    // The tip of the zoom box is asked for with the active view, so there has to be one.
    HWND view = ViewNew("A");
    struct Case {
        UINT_PTR id;
        bool window;
        const char* text;
    } cases[] = {
        {100, false, "New"},
        {1107, false, "Print"},
        {1002, false, "Rotate 90 Degrees"},
        {305, false, "Grid"},
        {217, false, "Go to Object"},
        {903, false, "Camera Control"},
        {4242, false, "Invalid Button Index"},
        {reinterpret_cast<UINT_PTR>(gApp.viewBox), true, "View"},
        {reinterpret_cast<UINT_PTR>(GetWindow(gApp.zoomBox, GW_CHILD)), true, "Lens"},   // the shell writes it
        {reinterpret_cast<UINT_PTR>(frame), true, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tip(c.id, c.window), c.text) << c.id;
    // Of the ten cases only the edit field of the zoom box goes to the shell. The tip is requested
    // for that child because it covers the box and is the window under the mouse.
    ASSERT_EQ(seams::Count("SToolTipZoomComboGet"), 1);
    EXPECT_EQ(CallsOf("SToolTipZoomComboGet")[0].Handle<HWND>(0), view);

    // With tips off the frame must still give a text, an empty one: neither "stale" nor "(null)"
    // would pass.
    options.showToolTips = 0;
    for (const Case& c : cases)
        EXPECT_EQ(Tip(c.id, c.window), "") << c.id;
    // Without options the tips count as off.
    seams::Answer("SAppOptionsTGet", 0);
    EXPECT_EQ(Tip(100, false), "");
}

TEST_F(Bars, MenuHelpInTheStatusBar)
{
    HMENU menu = GetMenu(frame);
    MenuSelect(2, MF_POPUP, menu);
    EXPECT_EQ(StatusText(), "Show or hide toolbar, status bar, and manipulate view windows");
    EXPECT_TRUE(SendMessageA(gApp.statusBar, SB_ISSIMPLE, 0, 0));
    MenuSelect(40035, 0, GetSubMenu(menu, 0));
    EXPECT_EQ(StatusText(), "Opens an existing catalog");
    MenuSelect(6, MF_POPUP, menu);
    EXPECT_EQ(StatusText(), "Get help on using Domvira3D");

    // No text for popups of other menus or of the system menu.
    HMENU other = LoadMenuA(gApp.instance, MAKEINTRESOURCEA(IDM_VIEW));
    // The position is the same 2 that had a help text in the frame's menu, so the frame must look
    // at the menu handle as well as the position.
    MenuSelect(2, MF_POPUP, other);
    EXPECT_EQ(StatusText(), "");
    MenuSelect(1, MF_POPUP | MF_SYSMENU, menu);
    EXPECT_EQ(StatusText(), "");
    MenuSelect(314, 0, GetSubMenu(other, 2));       // an item of any menu has its command's text
    EXPECT_EQ(StatusText(), "Resets view to the initial view");
    DestroyMenu(other);

    // Flags of 0xFFFF with no menu are how Windows reports that the menu was closed. The bar then
    // leaves its simple mode and shows its normal parts again.
    MenuSelect(0, 0xFFFF, nullptr);
    EXPECT_FALSE(SendMessageA(gApp.statusBar, SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(StatusText(), "Ready");
}

TEST_F(Bars, DropDownListOfTheViewBoxWidensUpTo300Pixels)
{
    HWND box = gApp.viewBox;
    RECT r;
    GetWindowRect(box, &r);
    int width = r.right - r.left;
    // If the box were already 300 wide, the two width checks below could not tell widening from
    // doing nothing.
    ASSERT_LT(width, 300);
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    // Only the notification is sent; the list itself does not open. "a" is narrower than the box,
    // so the list keeps the width of the box.
    Command(1200, CBN_DROPDOWN, box);
    EXPECT_EQ(SendMessageA(box, CB_GETDROPPEDWIDTH, 0, 0), width);

    // 120 wide letters need far more than 300 pixels, so the limit decides the width.
    std::string wide(120, 'W');
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    Command(1200, CBN_DROPDOWN, box);
    EXPECT_EQ(SendMessageA(box, CB_GETDROPPEDWIDTH, 0, 0), 300);

    // A choice in the view box goes to the active view.
    HWND view = ViewNew("A");
    Command(1200, CBN_SELCHANGE, box);
    // One call in all: the drop-down notifications before it do not reach this seam.
    ASSERT_EQ(seams::Count("SViewViewChange"), 1);
    EXPECT_EQ(CallsOf("SViewViewChange")[0].args,
              (std::vector<intptr_t>{reinterpret_cast<intptr_t>(view), reinterpret_cast<intptr_t>(box)}));
}

TEST_F(Bars, EnterAndTabInTheZoomBoxGiveTheFocusToTheFrame)
{
    HWND edit = GetWindow(gApp.zoomBox, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    for (WPARAM key : {VK_RETURN, VK_TAB}) {
        // The round before left the focus on the frame, so it is set again for each key.
        SetFocus(edit);
        ASSERT_EQ(GetFocus(), edit);
        SetWindowTextA(edit, "");
        SendMessageA(edit, WM_KEYDOWN, key, 1);
        EXPECT_EQ(GetFocus(), frame);
        // In a real message loop the character follows the key press. It is sent to the edit field
        // although the focus has moved, and it must be swallowed there, so that the text stays
        // empty.
        SendMessageA(edit, WM_CHAR, key == VK_RETURN ? '\r' : '\t', 1);
        // The two top bits say that the key was down and is now released; the 1 is the repeat
        // count.
        SendMessageA(edit, WM_KEYUP, key, 0xC0000001);
        char text[16] = "x";
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, "");
    }
    SendMessageA(edit, WM_CHAR, '7', 1);        // other keys reach the edit field
    char text[16] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "7");
}

} // namespace
