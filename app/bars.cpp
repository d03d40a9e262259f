// The toolbar with its zoom and view boxes, the status bar with its menu help, and the
// progress bar inside the status bar.
#include "app.h"

#include <stdio.h>
#include <string.h>
#include <string>
#include "uishell.h"

namespace {

// The status bar's idle text is the shell's string.
const UINT kShellReady = 104;

// GetModuleHandleA finds a library that is already loaded and adds no reference, so there is
// nothing to release. The text goes into part 0, the first of the three made by StatusBarCreate.
void ReadyShow(HWND bar)
{
    char ready[64] = "";
    LoadStringA(GetModuleHandleA("uishell.dll"), kShellReady, ready, sizeof ready);
    SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(ready));
}

// A button of the table; image numbers count within the button's own bitmap.
TBBUTTON Button(int image, int command, BYTE state = TBSTATE_ENABLED, BYTE style = TBSTYLE_BUTTON)
{
    TBBUTTON b = {};
    b.iBitmap = image;
    b.idCommand = command;
    b.fsState = state;
    b.fsStyle = style;
    return b;
}

TBBUTTON Separator()
{
    // For a separator the toolbar reads iBitmap as a width in pixels; 0 leaves the width to the
    // control.
    return Button(0, 0, 0, TBSTYLE_SEP);
}

// images is the number of pictures in the bitmap and count the number of entries used in buttons;
// the two differ, since separators have no picture and Grid and Lock have two each.
struct ButtonGroup {
    int bitmap;
    int images;
    TBBUTTON buttons[4];
    int count;
};

// Tool-tip texts of the buttons, by command.
const struct {
    int command;
    const char* text;
} kButtonTips[] = {
    {CMD_FILE_NEW, "New"},           {CMD_FILE_OPEN, "Open"},
    {CMD_FILE_SAVE, "Save"},         {CMD_PRINT_BUTTON, "Print"},
    {CMD_EDIT_CUT, "Cut"},           {CMD_EDIT_COPY, "Copy"},
    {CMD_EDIT_PASTE, "Paste"},       {CMD_EDIT_DELETE, "Delete"},
    {CMD_EDIT_UNDO, "Undo"},         {CMD_ROTATE, "Rotate"},
    {CMD_ROTATE90, "Rotate 90 Degrees"}, {CMD_ALIGN_GRID, "Align to Grid"},
    {CMD_ALIGN_PART, "Align to Part"}, {CMD_ALIGN_SMART, "Smart Alignment"},
    {CMD_VIEW_GRID, "Grid"},         {CMD_LOCK, "Lock"},
    {CMD_ZOOM_UP, "Zoom Up"},        {CMD_ZOOM_DOWN, "Zoom Down"},
    {CMD_VIEW_RESET, "Reset View"},  {CMD_EDIT_GOTO, "Go to Object"},
    {CMD_TOOLS_CAMERA, "Camera Control"},
};

bool ToolTipsShown(void)
{
    SAppOptionsT* options = SAppOptionsTGet();
    return options && options->showToolTips;
}

bool IsBoxOrChild(HWND tool, HWND box)
{
    // The edit field inside a drop-down box is a window of its own, so a tool may be the box or
    // its child. The null test comes first because GetParent gives null for a window without a
    // parent, which would otherwise match a box that was not made.
    return box && (tool == box || GetParent(tool) == box);
}

} // namespace

HWND ToolBarCreate(HWND frame)
{
    // The list ends in two separators on purpose: the groups below go in between them, so the last
    // one stays at the end of the bar.
    TBBUTTON standard[14] = {
        Button(STD_FILENEW, CMD_FILE_NEW),  Button(STD_FILEOPEN, CMD_FILE_OPEN),
        Button(STD_FILESAVE, CMD_FILE_SAVE), Button(STD_PRINT, CMD_PRINT_BUTTON),
        Separator(),                        Button(STD_CUT, CMD_EDIT_CUT),
        Button(STD_COPY, CMD_EDIT_COPY),    Button(STD_PASTE, CMD_EDIT_PASTE),
        Separator(),                        Button(STD_DELETE, CMD_EDIT_DELETE),
        Separator(),                        Button(STD_UNDO, CMD_EDIT_UNDO),
        Separator(),                        Separator(),
    };
    HWND bar = CreateToolbarEx(frame, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_TOOLTIPS | CCS_TOP,
                               CHILD_TOOLBAR, 15, HINST_COMMCTRL, IDB_STD_SMALL_COLOR, standard, 14, 0, 0, 16, 16,
                               sizeof(TBBUTTON));
    if (!bar)
        return nullptr;
    gApp.toolBar = bar;

    const BYTE check = TBSTYLE_CHECK, on = TBSTATE_ENABLED | TBSTATE_CHECKED;
    const ButtonGroup groups[] = {
        {IDB_ROTATE, 2, {Button(0, CMD_ROTATE, TBSTATE_ENABLED, check), Button(1, CMD_ROTATE90), Separator()}, 3},
        {IDB_ALIGN, 3, {Button(0, CMD_ALIGN_GRID, TBSTATE_ENABLED, check),
                        Button(1, CMD_ALIGN_PART, TBSTATE_ENABLED, check),
                        Button(2, CMD_ALIGN_SMART, on, check), Separator()}, 4},
        {IDB_GRIDLOCK, 4, {Button(0, CMD_VIEW_GRID, TBSTATE_ENABLED, check),
                           Button(2, CMD_LOCK, TBSTATE_ENABLED, check), Separator()}, 3},
        {IDB_ZOOM, 2, {Button(0, CMD_ZOOM_UP), Button(1, CMD_ZOOM_DOWN), Separator()}, 3},
        {IDB_RESETGOTO, 2, {Button(0, CMD_VIEW_RESET), Button(1, CMD_EDIT_GOTO), Separator()}, 3},
        {IDB_CAMERA, 1, {Button(0, CMD_TOOLS_CAMERA), Separator()}, 2},
    };
    // Each group goes in just before the toolbar's last button, its images after the ones
    // already there.
    for (const ButtonGroup& g : groups) {
        TBADDBITMAP add = {gApp.instance, static_cast<UINT_PTR>(g.bitmap)};
        // The answer is the index of the bitmap's first picture in the toolbar's whole image list,
        // which turns the group's own numbers into toolbar numbers.
        int first = static_cast<int>(SendMessageA(bar, TB_ADDBITMAP, g.images, reinterpret_cast<LPARAM>(&add)));
        for (int i = 0; i < g.count; ++i) {
            TBBUTTON b = g.buttons[i];
            // A separator's iBitmap is its width, so adding the image offset would widen it.
            if (!(b.fsStyle & TBSTYLE_SEP))
                b.iBitmap += first;
            // The count is taken again for each button because every insertion moves the last
            // separator one place on; that keeps the buttons of a group in table order.
            int last = static_cast<int>(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)) - 1;
            SendMessageA(bar, TB_INSERTBUTTONA, last, reinterpret_cast<LPARAM>(&b));
        }
        // The bitmap holds an off and an on picture for Grid, then the same for Lock. If first is
        // 20, Grid uses 20 and 21 and Lock uses 22 and 23; ToolBarImageStep relies on this layout.
        if (g.bitmap == IDB_GRIDLOCK) {
            gApp.gridImage = first;
            gApp.lockImage = first + 2;
        }
    }
    // Must be fetched before the boxes are made, because ToolBarComboCreate registers them with
    // this tool tip and skips that step while it is null.
    gApp.toolTip = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));

    int count = static_cast<int>(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    // The position counts back from the end. With the 14 standard entries and the 18 of the
    // groups, count is 32 and 32 - 9 = 23, the place of Zoom Up, so the box lands just before it.
    // Changing a table above means changing this number and the one for the view box.
    gApp.zoomBox = ToolBarComboCreate(bar, CMD_ZOOM_BOX, CBS_DROPDOWN | WS_VSCROLL | CBS_NOINTEGRALHEIGHT, count - 9, 11);
    if (gApp.zoomBox) {
        SToolBarZoomComboInit(gApp.zoomBox);
        POINT inside = {3, 3};
        // The edit field is found by a point just inside the box. The call returns the box itself
        // when no child lies there, and the box must not be given ZoomEditProc.
        HWND edit = ChildWindowFromPoint(gApp.zoomBox, inside);
        if (edit && edit != gApp.zoomBox)
            gApp.zoomEditDefault = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ZoomEditProc)));
    }
    // Counted again, since the zoom box has added its 11 slots: 43 - 6 = 37, which is now the
    // place of Reset View.
    count = static_cast<int>(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    gApp.viewBox = ToolBarComboCreate(bar, CMD_VIEW_BOX, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | CBS_NOINTEGRALHEIGHT,
                                      count - 6, 16);
    if (gApp.viewBox)
        SToolBarViewComboInit(gApp.viewBox);
    return bar;
}

// Makes room in the toolbar with a run of separators and lays a combo box over them. A toolbar
// button cannot hold a control, so the slots keep the buttons to the right clear of the box. It
// answers null when the slot cannot be measured or the box cannot be made; the separators already
// inserted then stay.
HWND ToolBarComboCreate(HWND toolBar, int id, DWORD style, int position, int slots)
{
    TBBUTTON slot = Separator();
    for (int i = 0; i < slots; ++i)
        SendMessageA(toolBar, TB_INSERTBUTTONA, position, reinterpret_cast<LPARAM>(&slot));
    // The slots are alike, so the first one's rectangle is enough: its width times slots is the
    // width of the box. At 8 pixels a slot, 11 slots give 88.
    RECT r;
    if (!SendMessageA(toolBar, TB_GETITEMRECT, position, reinterpret_cast<LPARAM>(&r)))
        return nullptr;
    // Made as a child of the frame, which so receives its notifications, then moved into the
    // toolbar.
    int width = (r.right - r.left) * slots, height = r.bottom - r.top;
    HWND box = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, width, height,
                               GetParent(toolBar), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               gApp.instance, nullptr);
    if (!box)
        return nullptr;
    SetParent(box, toolBar);

    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The line height is measured with the font the box has just been given; the old font goes
    // back into the device context before it is released.
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    // The height given to a drop-down box includes its opened list, so this asks for the box plus
    // ten lines of text; without it the list would have almost no room.
    SetWindowPos(box, nullptr, 0, 0, width, height + 10 * metrics.tmHeight + 1, SWP_NOMOVE | SWP_NOZORDER);

    if (gApp.toolTip) {
        // Over the typing area the mouse belongs to the edit field, not to the box, so both are
        // registered. A drop-down list has no edit field, and its null entry is skipped.
        HWND tools[2] = {box, GetWindow(box, GW_CHILD)};
        for (HWND tool : tools) {
            if (!tool)
                continue;
            TOOLINFOA info = {};
            // The size without the newest member is accepted by older versions of the common
            // controls too, which refuse the full structure.
            info.cbSize = TTTOOLINFOA_V2_SIZE;
            info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            info.hwnd = GetParent(toolBar);
            info.uId = reinterpret_cast<UINT_PTR>(tool);
            // The callback text makes the tool tip ask info.hwnd, the frame, each time; that
            // request arrives in FrameNotify with TTF_IDISHWND set and the window handle as its
            // id.
            info.lpszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(gApp.toolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
    return box;
}

// Enter and Tab in the zoom box hand the focus to the frame, which applies the typed zoom.
LRESULT CALLBACK ZoomEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool tabOrEnter = wParam == VK_TAB || wParam == VK_RETURN;
    switch (message) {
    case WM_KEYDOWN:
        if (tabOrEnter) {
            SetFocus(gApp.toolBar ? GetParent(gApp.toolBar) : gApp.frame);
            return 0;
        }
        break;
    // The key press has already moved the focus, but its WM_CHAR can still arrive here, and a
    // single-line edit field beeps at Enter.
    case WM_KEYUP:
    case WM_CHAR:
        if (tabOrEnter)
            return 0;
        break;
    }
    // zoomEditDefault is null until SetWindowLongPtrA has returned in ToolBarCreate, so a message
    // in that gap goes to the system's default handling.
    return gApp.zoomEditDefault ? CallWindowProcA(gApp.zoomEditDefault, edit, message, wParam, lParam)
                                : DefWindowProcA(edit, message, wParam, lParam);
}

void ToolBarImageStep(int command, bool on)
{
    if (!gApp.toolBar)
        return;
    // Any command other than CMD_LOCK is taken as Grid, so callers must pass one of these two
    // commands.
    int off = command == CMD_LOCK ? gApp.lockImage : gApp.gridImage;
    SendMessageA(gApp.toolBar, TB_CHANGEBITMAP, command, off + (on ? 1 : 0));
}

HWND StatusBarCreate(HWND frame)
{
    // MenuHelpShow compares against this handle, so the frame must have its menu before the status
    // bar is made.
    gApp.helpMenu = GetMenu(frame);
    HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, 0,
                               0, 0, 0, frame, reinterpret_cast<HMENU>(CHILD_STATUSBAR), gApp.instance, nullptr);
    if (!bar)
        return nullptr;
    // These are right edges in pixels, not widths; -1 extends the last part to the end of the bar.
    int edges[3] = {100, 200, -1};
    SendMessageA(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    ReadyShow(bar);
    SendMessageA(bar, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(""));
    SendMessageA(bar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>(""));
    return bar;
}

// The bar is made with no size and so cannot be seen until ProgressBarPlace gives it one.
// Positions run from 0 to 100.
HWND ProgressBarCreate(HWND statusBar)
{
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, statusBar,
                               nullptr, gApp.instance, nullptr);
    if (!bar)
        return nullptr;
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    return bar;
}

void ProgressBarPlace(HWND bar, int secondEdge, int thirdEdge, int statusHeight)
{
    if (!GetParent(bar))
        return;
    ProgressBarShow(bar, 0);
    // The bar is set in by 2 pixels at the left and top. With edges 200 and 400 and a height of 20
    // it starts at 202, is 198 wide and 18 high, and so ends exactly at 400 and 20. It is left
    // hidden at position 0, so ProgressBarShow must follow to bring it up.
    MoveWindow(bar, secondEdge + 2, 2, thirdEdge - secondEdge - 2, statusHeight - 2, TRUE);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
}

void ProgressBarShow(HWND bar, int show)
{
    if (!show) {
        ShowWindow(bar, SW_HIDE);
        return;
    }
    HWND status = GetParent(bar);
    // A child cannot be seen inside a hidden parent, so a hidden status bar is shown first. Hiding
    // the progress bar later does not hide the status bar again.
    if (status && !(GetWindowLongPtrA(status, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(status, SW_SHOW);
    ShowWindow(bar, SW_SHOW);
}

void ComboToolTipText(HWND, HWND tool, char* text, size_t size)
{
    text[0] = '\0';
    if (IsBoxOrChild(tool, gApp.zoomBox)) {
        // The shell's text is taken into a buffer of the shell's own size and then cut to the
        // caller's, which may be smaller.
        char tip[SZOOM_TIP_SIZE] = "";
        SToolTipZoomComboGet(FrameActiveView(), tip);
        snprintf(text, size, "%s", tip);
    } else if (IsBoxOrChild(tool, gApp.viewBox)) {
        snprintf(text, size, "View");
    } else {
        snprintf(text, size, "Unknown");
    }
}

void ButtonToolTipText(NMTTDISPINFOA* request)
{
    const char* text = "Invalid Button Index";
    for (const auto& t : kButtonTips)
        if (t.command == static_cast<int>(request->hdr.idFrom))
            text = t.text;
    snprintf(request->szText, sizeof request->szText, "%s", text);
    // The pointer leads into the request itself and holds only as long as that does. FrameNotify
    // passes a local one, so it copies szText and sets a new pointer for the answer.
    request->lpszText = request->szText;
}

// Tool-tip requests of the toolbar's buttons and of the two boxes. No text while the options
// hide tool tips, or before there are options.
LRESULT FrameNotify(HWND frame, NMHDR* header)
{
    if (!header || (header->code != TTN_GETDISPINFOA && header->code != TTN_GETDISPINFOW))
        return 0;
    // The text is built once in an ANSI request and converted at the end, so the helpers need no
    // wide versions.
    NMTTDISPINFOA request = {};
    request.hdr = *header;
    // The flags follow the text buffer, which is twice as large in the wide structure, so they
    // must be read through the type that matches the code.
    request.uFlags = header->code == TTN_GETDISPINFOA ? reinterpret_cast<NMTTDISPINFOA*>(header)->uFlags
                                                      : reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags;
    if (ToolTipsShown()) {
        // With this flag idFrom is a window handle, as registered for the two boxes; without it,
        // it is a button's command.
        if (request.uFlags & TTF_IDISHWND)
            ComboToolTipText(frame, reinterpret_cast<HWND>(header->idFrom), request.szText, sizeof request.szText);
        else
            ButtonToolTipText(&request);
    }
    if (header->code == TTN_GETDISPINFOA) {
        auto* answer = reinterpret_cast<NMTTDISPINFOA*>(header);
        // With tool tips switched off the request's text is still empty, and this copies the empty
        // string, so no tip appears.
        memcpy(answer->szText, request.szText, sizeof answer->szText);
        answer->lpszText = answer->szText;
        answer->hinst = nullptr;
    } else {
        auto* answer = reinterpret_cast<NMTTDISPINFOW*>(header);
        // The length of -1 converts the terminator as well, and the room is given in wide
        // characters, not bytes.
        MultiByteToWideChar(CP_ACP, 0, request.szText, -1, answer->szText, ARRAYSIZE(answer->szText));
        answer->lpszText = answer->szText;
        answer->hinst = nullptr;
    }
    return 0;
}

void MenuHelpShow(HWND, HMENU menu, UINT item, HMENU, UINT flags)
{
    if (!gApp.statusBar)
        return;
    // Windows sends these flags with a null menu when a menu has closed; the three parts and the
    // idle text then come back.
    if (flags == 0xFFFF && !menu) {
        SendMessageA(gApp.statusBar, SB_SIMPLE, FALSE, 0);
        ReadyShow(gApp.statusBar);
        return;
    }
    char text[256] = "";
    if (flags & MF_POPUP) {
        // For a popup, item is its position in the parent menu, not an id, so position 2 loads
        // string IDS_MENUHELP_FIRST + 2. That numbering fits the frame's own menu bar alone; other
        // popups and the system menu give an empty text.
        if (!(flags & MF_SYSMENU) && menu && menu == gApp.helpMenu)
            LoadStringA(gApp.instance, IDS_MENUHELP_FIRST + item, text, sizeof text);
    } else if (item) {
        // A command's help string has the command's own id. A separator has id 0 and leaves the
        // text empty.
        LoadStringA(gApp.instance, item, text, sizeof text);
    }
    // Simple mode shows one text across the whole bar and keeps the texts of the parts for later.
    // An empty text is sent too, so that the last item's help does not linger.
    SendMessageA(gApp.statusBar, SB_SIMPLE, TRUE, 0);
    SendMessageA(gApp.statusBar, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
}

void ComboDropWidth(HWND box, int limit)
{
    RECT r;
    GetWindowRect(box, &r);
    // The box's own width is the least the list gets. A box already at the limit is left alone.
    int width = r.right - r.left;
    if (width >= limit)
        return;
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0)));
    int count = static_cast<int>(SendMessageA(box, CB_GETCOUNT, 0, 0));
    // The search ends once an entry reaches the limit. For a box of 100, a limit of 300 and
    // entries of 80, 150 and 340, width goes 100, 150, 340, and 300 is sent.
    for (int i = 0; i < count && width < limit; ++i) {
        // An error comes back as a negative number and an empty entry as 0; neither can widen the
        // list.
        int length = static_cast<int>(SendMessageA(box, CB_GETLBTEXTLEN, i, 0));
        if (length <= 0)
            continue;
        // The reported length leaves out the terminator that CB_GETLBTEXT writes, hence one more
        // byte; the measurement below uses the length without it.
        std::string entry(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
        SIZE extent = {};
        GetTextExtentPoint32A(dc, entry.c_str(), length, &extent);
        if (extent.cx > width)
            width = extent.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    SendMessageA(box, CB_SETDROPPEDWIDTH, width < limit ? width : limit, 0);
}
