// The frame window: its children, layout and splitter, menus, private messages, the first
// start-up offer, closing and shutdown.
#include "app.h"

#include <string.h>
#include <windowsx.h>
#include "uishell.h"

namespace {

// A copied command line holds at most this many bytes before its terminator.
const DWORD kCommandLineMax = 260;

// Tests the window's own style bit, not IsWindowVisible, which is also false while a parent is
// hidden. FrameSize can thus reserve room for a bar before the frame itself is on screen. A null
// handle counts as not shown.
bool IsShown(HWND window)
{
    return window && (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE);
}

// The two-pixel raised frame around the splitter, in the system's button colours.
void SplitterFrameDraw(HDC dc, const RECT& r)
{
    // Two one-pixel rings need four pixels each way: a splitter 3 pixels wide would leave an inner
    // ring of one pixel. The return comes before the pens exist, so nothing has to be freed.
    if (r.right - r.left < 4 || r.bottom - r.top < 4)
        return;
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    // The outer ring follows r itself and the inner one lies a pixel further in on every side, so
    // together they fill exactly the two pixels that splitterFace leaves free.
    EdgeLinesDraw(dc, r, face, dark);
    RECT inner = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    EdgeLinesDraw(dc, inner, highlight, shadow);
    // The pens can go now because EdgeLinesDraw put the previous pen back; GDI does not delete a
    // pen properly while a device context still has it selected.
    DeleteObject(highlight);
    DeleteObject(shadow);
    DeleteObject(face);
    DeleteObject(dark);
}

// The splitter's drag bar: a checkered bar 5 pixels wide from the splitter's top to its
// bottom that follows the mouse. It is a small popup of its own, so that it shows over the
// frame's children too, which drawing into the frame does not reach on every display.
const char kDragBarClass[] = "DomvraSplitterDragBar";

HBRUSH CheckerBrushCreate(void)
{
    // Rows of a monochrome bitmap are aligned to a word, so each of the eight rows takes one WORD,
    // of which only the first byte in memory holds pixels.
    static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
    HBRUSH brush = CreatePatternBrush(pattern);
    // The pattern brush keeps its own copy of the pattern, so the bitmap is freed here. The brush
    // belongs to the caller, and DragBarProc deletes it after each paint.
    DeleteObject(pattern);
    return brush;
}

LRESULT CALLBACK DragBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST:
        // The bar lies under the cursor during a drag, so it declares itself transparent to hit
        // tests and leaves the mouse to the window beneath it.
        return HTTRANSPARENT;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        RECT r;
        GetClientRect(bar, &r);
        HBRUSH brush = CheckerBrushCreate();
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(bar, &ps);
        return 0;
    }
    }
    return DefWindowProcA(bar, message, wParam, lParam);
}

// Creates the bar on the first call of a drag and only moves it on later ones. The x is the middle
// of the bar in the frame's client coordinates; top and height come from the splitter's present
// rectangle.
void DragBarPlace(HWND frame, int x)
{
    // With x = 200 the bar starts at 198 and covers 198 to 202, so its middle pixel is under the
    // mouse. A popup is placed in screen coordinates, hence the conversion.
    POINT at = {x - 2, gApp.splitter.top};
    ClientToScreen(frame, &at);
    int height = gApp.splitter.bottom - gApp.splitter.top;
    if (gApp.dragBar) {
        SetWindowPos(gApp.dragBar, HWND_TOP, at.x, at.y, 5, height, SWP_NOACTIVATE);
        return;
    }
    WNDCLASSA known;
    // The window class outlives the bar, which is destroyed after each drag, so it is registered
    // only when it is not known yet.
    if (!GetClassInfoA(gApp.instance, kDragBarClass, &known)) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DragBarProc;
        wc.hInstance = gApp.instance;
        wc.lpszClassName = kDragBarClass;
        RegisterClassA(&wc);
    }
    // The frame is the owner of this popup, which keeps the bar above it. The styles keep the bar
    // from taking activation or input. If creation fails the handle stays null and the next move
    // tries again, while the drag itself goes on, since it depends on dragX alone.
    gApp.dragBar = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kDragBarClass, "", WS_POPUP | WS_DISABLED,
                                   at.x, at.y, 5, height, frame, nullptr, gApp.instance, nullptr);
    if (gApp.dragBar)
        ShowWindow(gApp.dragBar, SW_SHOWNOACTIVATE);
}

void DragBarRemove(void)
{
    if (gApp.dragBar)
        DestroyWindow(gApp.dragBar);
    // The handle must be null for the next drag, or DragBarPlace would move a destroyed window
    // instead of creating a new one.
    gApp.dragBar = nullptr;
}

// Asks for a new layout at the present size. Because the message is posted, FrameSize runs after
// the current handler has returned. The client rectangle starts at 0,0, so its right and bottom
// are the width and height.
void SizePost(HWND frame)
{
    RECT client;
    GetClientRect(frame, &client);
    PostMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// Creates the children in the order in which they need each other: the progress bar lives in the
// status bar, and the shell is handed the finished view client, status bar and tool bar. A missing
// cursor or world window only gives a warning; without the view client or the shell the result is
// -1, which makes the creation of the frame fail.
LRESULT FrameCreate(HWND frame, const CREATESTRUCTA* create)
{
    gApp.frame = frame;
    gApp.worldWidth = kWorldWidth;
    gApp.dockSide = DOCK_LEFT;
    gApp.firstPaint = true;
    gApp.dragging = false;
    gApp.shellStarted = false;

    gApp.splash = CreateDialogParamA(gApp.instance, MAKEINTRESOURCEA(IDD_SPLASH), frame, SplashDlgProc, 0);
    if (gApp.splash)
        ShowWindow(gApp.splash, SW_SHOW);

    gApp.splitterCursor = LoadCursorA(gApp.instance, MAKEINTRESOURCEA(IDC_SPLITTER));
    if (!gApp.splitterCursor)
        AppWarning(frame, IDS_NO_CURSOR, "Could not load program resources!");

    // A bar that the options switch off is still created and merely hidden. FrameSize then gives
    // it no height, and showing it later needs no more than a new layout.
    gApp.toolBar = ToolBarCreate(frame);
    if (gApp.toolBar && AppOptionInt("ShowToolbar", 1) == 0)
        ShowWindow(gApp.toolBar, SW_HIDE);
    gApp.statusBar = StatusBarCreate(frame);
    if (gApp.statusBar && AppOptionInt("ShowStatusbar", 1) == 0)
        ShowWindow(gApp.statusBar, SW_HIDE);
    gApp.progressBar = gApp.statusBar ? ProgressBarCreate(gApp.statusBar) : nullptr;

    // Without the world window library or its class the frame goes on without a world window.
    gApp.worldLibrary = LoadLibraryA("worldwin");
    // A first height only: the window's height less two borders, caption and menu. With borders of
    // 3, a caption of 19 and a menu of 19, a frame 600 high gives 600 - 44 = 556. FrameSize sets
    // the real height at the next WM_SIZE.
    int worldHeight = create->cy - (2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                                    GetSystemMetrics(SM_CYMENU));
    // The library's module is passed as the instance, since a window class is looked up under the
    // module that registered it. That is why the library is loaded first.
    gApp.worldWindow =
        gApp.worldLibrary
            ? CreateWindowExA(0, gApp.worldClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              0, 0, gApp.worldWidth, worldHeight, frame, reinterpret_cast<HMENU>(CHILD_WORLD),
                              gApp.worldLibrary, nullptr)
            : nullptr;
    if (!gApp.worldWindow)
        AppWarning(frame, IDS_NO_WORLD, nullptr);

    // Created with no size at all; FrameSize gives it its place once the frame receives WM_SIZE.
    gApp.viewClient = CreateWindowExA(WS_EX_CLIENTEDGE, gApp.clientClass, nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, frame,
                                      reinterpret_cast<HMENU>(CHILD_VIEWCLIENT), gApp.instance, nullptr);
    if (!gApp.viewClient) {
        AppWarning(frame, IDS_NO_CLIENT, nullptr);
        return -1;
    }
    if (SAppInitialize(frame, gApp.viewClient, gApp.statusBar, gApp.toolBar, gApp.instance, gApp.viewClass,
                       gApp.worldClass, 0) != RC_OK) {
        AppWarning(frame, IDS_NO_ENGINE, nullptr);
        return -1;
    }
    // Set only after SAppInitialize has succeeded, so that FrameDestroy does not stop a shell that
    // never started.
    gApp.shellStarted = true;
    SProgressBarInit(gApp.progressBar);
    return 0;
}

// The shell is stopped only when it was started; the engine still calls into the world
// window while it closes files, so the world window and its library go last.
void FrameDestroy(HWND frame)
{
    // A window gets WM_DESTROY before its children are destroyed, so the shell is stopped here
    // while the view windows still exist.
    if (gApp.shellStarted) {
        SFrameDestroy(frame);
        SAppTerminate(frame);
        gApp.shellStarted = false;
    }
    // Left to the system, the world window would be destroyed only after this handler returns,
    // when FreeLibrary may already have unloaded the code of its window procedure. IsWindow covers
    // the case that it has gone earlier.
    if (gApp.worldWindow && IsWindow(gApp.worldWindow))
        DestroyWindow(gApp.worldWindow);
    gApp.worldWindow = nullptr;
    if (gApp.worldLibrary)
        FreeLibrary(gApp.worldLibrary);
    gApp.worldLibrary = nullptr;
    // These handles are only forgotten here. The system destroys the frame's child windows after
    // this handler returns, and ClientDestroy then works from viewList, which is still set.
    gApp.toolBar = gApp.statusBar = gApp.progressBar = gApp.viewClient = gApp.splash = gApp.dragBar = nullptr;
    gApp.dragging = false;
    gApp.zoomBox = gApp.viewBox = gApp.toolTip = nullptr;
    gApp.frame = nullptr;
    PostQuitMessage(0);
}

void FramePaint(HWND frame)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(frame, &ps);
    // The face is the splitter less two pixels on each side, so this fill and the frame drawn next
    // do not overlap. The brush belongs to the system and must not be deleted.
    FillRect(dc, &gApp.splitterFace, GetSysColorBrush(COLOR_BTNFACE));
    SplitterFrameDraw(dc, gApp.splitter);
    EndPaint(frame, &ps);
    // The start-up offer waits for the first paint, so that the frame is visible behind it, and is
    // posted so that it runs outside painting. The flag is cleared first, which keeps later paints
    // from posting it again.
    if (gApp.firstPaint) {
        gApp.firstPaint = false;
        PostMessageA(frame, SWM_STARTUP, 0, 0);
    }
}

void SplitterDown(HWND frame, int x, int y)
{
    POINT p = {x, y};
    if (!PtInRect(&gApp.splitter, p))
        return;
    // With the capture the frame keeps receiving moves and the button's release even when the
    // cursor is over a child or outside the window. Without it a drag could miss its end.
    SetCapture(frame);
    SetCursor(gApp.splitterCursor);
    gApp.dragging = true;
    DragBarPlace(frame, x);
    gApp.dragX = x;
}

void SplitterMove(HWND frame, int x, int y)
{
    if (!gApp.dragging) {
        POINT p = {x, y};
        if (PtInRect(&gApp.splitter, p) && gApp.splitterCursor)
            SetCursor(gApp.splitterCursor);
        return;
    }
    RECT client;
    GetClientRect(frame, &client);
    // Keeps the bar within the client area. In a client 800 wide, x = -20 becomes 0 and x = 900
    // becomes 795.
    gApp.dragX = x < 0 ? 0 : (x < client.right - 5 ? x : client.right - 5);
    DragBarPlace(frame, gApp.dragX);
}

void SplitterUp(HWND frame, int x, int y)
{
    if (!gApp.dragging)
        return;
    SplitterMove(frame, x, y);      // the release point is the last place the bar reached
    ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // Cleared only after the SplitterMove above, which would otherwise take the release for plain
    // hovering and leave dragX where it was.
    gApp.dragging = false;
    DragBarRemove();
    RECT client;
    GetClientRect(frame, &client);
    // Turns the bar's place into the width of the world window. With dragX = 300 in a client 1000
    // wide, docking left gives 298, the bar's left edge, and docking right gives 1000 - 304 = 696.
    int width = gApp.dockSide == DOCK_RIGHT ? client.right - (gApp.dragX + 4) : gApp.dragX - 2;
    // The upper limit keeps the whole splitter inside the frame. The test against 0 must come
    // second: in a client narrower than the splitter the limit itself is negative. It also catches
    // dragX = 0 when docked left, which gives -2.
    if (width > client.right - kSplitterWidth)
        width = client.right - kSplitterWidth;
    gApp.worldWidth = width < 0 ? 0 : width;
    SizePost(frame);
}

// Timers of the views reach the view client's child under the cursor.
void FrameTimer(WPARAM id)
{
    if (!gApp.viewClient)
        return;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(gApp.viewClient, &p);
    // The result is null outside the view client and the view client itself where no child lies;
    // in both cases the tick is dropped.
    HWND child = ChildWindowFromPoint(gApp.viewClient, p);
    if (child && child != gApp.viewClient && GetParent(child) == gApp.viewClient)
        SendMessageA(child, WM_TIMER, id, 0);
}

void FrameInitMenu(HWND frame, HMENU menu)
{
    // The marks are set from the stored options each time the menu opens, so changing an option
    // needs no menu update. The default of 1 must match the one in FrameCreate, or a missing
    // option would show a bar without its mark.
    CheckMenuItem(menu, CMD_VIEW_TOOLBAR,
                  MF_BYCOMMAND | (AppOptionInt("ShowToolbar", 1) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, CMD_VIEW_STATUSBAR,
                  MF_BYCOMMAND | (AppOptionInt("ShowStatusbar", 1) ? MF_CHECKED : MF_UNCHECKED));
    SMenuInit(frame, menu);
    if (gApp.viewClient)
        WindowMenuBuild(gApp.viewClient, menu);
}

void FrameActivateApp(bool active)
{
    HWND top = gApp.viewClient ? GetWindow(gApp.viewClient, GW_CHILD) : nullptr;
    if (!top)
        return;
    // The system sends activation messages to top-level windows only, so the top view's caption is
    // switched by hand. The shell gets the same calls as for a menu loop: entered when the program
    // loses activation, left when it regains it.
    SendMessageA(top, WM_NCACTIVATE, active, 0);
    if (active)
        SMenuLoopExit();
    else
        SMenuLoopEnter(top);
}

// Another start of the program handed over its command line. Only the command-line
// identifier is taken, and at most kCommandLineMax bytes of it.
LRESULT FrameCopyData(HWND frame, WPARAM wParam, const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != SWM_COMMANDLINE)
        return DefWindowProcA(frame, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(data));
    char text[kCommandLineMax + 1] = "";
    // Without data the size counts as 0, and the shell receives an empty command line.
    DWORD size = data->lpData ? data->cbData : 0;
    if (size > kCommandLineMax)
        size = kCommandLineMax;
    if (size)
        memcpy(text, data->lpData, size);
    // The sender's bytes need not end in a terminator. A line of 300 bytes is cut to 260, and
    // text[260] is the last element of the array.
    text[size] = '\0';
    SAppCommandLine(text);
    return 1;
}

void MenuBarEnable(HMENU menu, UINT state)
{
    // A null menu gives a count of 0 and a failed query gives -1; the loop runs for neither. Items
    // are addressed by position because entries that open a submenu have no command identifier.
    int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i)
        EnableMenuItem(menu, i, MF_BYPOSITION | state);
}

void FrameStartup(HWND frame)
{
    HMENU menu = GetMenu(frame);
    // The menu bar and tool bar stay disabled until the start-up choice has been carried out, so
    // no command can be given through them meanwhile. DrawMenuBar is needed because a changed bar
    // is not redrawn by itself.
    MenuBarEnable(menu, MF_GRAYED);
    DrawMenuBar(frame);
    if (gApp.toolBar)
        EnableWindow(gApp.toolBar, FALSE);

    if (gApp.noArgument) {
        char answer[8];
        // A missing option counts as yes, so the offer appears unless the option holds something
        // else; case does not matter.
        AppOptionText("StartupDialog", "yes", answer, sizeof answer);
        if (_stricmp(answer, "yes") == 0)
            SStartupProcess(frame, StartupDialogRun(frame));
    }

    // The start-up choice may have installed a view's menu: the frame's own comes back when
    // the last view goes, so it is enabled again as well as what the frame shows now.
    MenuBarEnable(menu, MF_ENABLED);
    if (GetMenu(frame) != menu)
        MenuBarEnable(GetMenu(frame), MF_ENABLED);
    DrawMenuBar(frame);
    if (gApp.toolBar)
        EnableWindow(gApp.toolBar, TRUE);
}

// A view that stays open stops the closing. For WM_QUERYENDSESSION the 0 also refuses the end of
// the session and the 1 agrees to it; for WM_CLOSE the result is ignored.
LRESULT FrameClose(HWND frame, bool endSession)
{
    if (!FrameViewsClose())
        return 0;
    DestroyWindow(frame);
    return endSession ? 1 : 0;
}

} // namespace

// LineTo does not paint its end point, and the coordinates rely on that. For r = {0, 0, 10, 6} the
// first pen paints (0,5) up to (0,0) and on to (8,0); the second paints (9,0) down to (9,5) and
// back to (0,5). The second pen thus has the top right and bottom left corners, and the end at
// r.left - 1 is what includes the last pixel.
void EdgeLinesDraw(HDC dc, const RECT& r, HPEN topLeft, HPEN bottomRight)
{
    HGDIOBJ old = SelectObject(dc, topLeft);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, bottomRight);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left - 1, r.bottom - 1);
    SelectObject(dc, old);
}

// The view client answers with the view that is topmost among its children, not with
// gApp.activeView. The result is null when there is no client or its topmost child is not a view.
HWND FrameActiveView(void)
{
    if (!gApp.viewClient)
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(gApp.viewClient, SWM_GETACTIVEVIEW, 0, 0));
}

void FrameSize(int width, int height)
{
    int top = 0;
    if (IsShown(gApp.toolBar)) {
        // The tool bar must adapt to the new width before it is measured, since its height sets
        // the top of everything below.
        SendMessageA(gApp.toolBar, TB_AUTOSIZE, 0, 0);
        RECT r;
        GetWindowRect(gApp.toolBar, &r);
        top = r.bottom - r.top;
    }
    int status = 0;
    if (IsShown(gApp.statusBar)) {
        RECT r;
        GetWindowRect(gApp.statusBar, &r);
        status = r.bottom - r.top;
        // Right edges of the three parts. A width of 916 gives b = 300 and edges at 450, 675 and
        // 900; the progress bar gets the last part, 675 to 900.
        int b = (width - 16) / 3;
        int edges[3] = {static_cast<int>(b * 1.5), static_cast<int>(b * 2.25), 3 * b};
        MoveWindow(gApp.statusBar, 0, height - status, width, status, TRUE);
        SendMessageA(gApp.statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
        if (gApp.progressBar)
            ProgressBarPlace(gApp.progressBar, edges[1], edges[2], status);
    }

    // Kept before the rectangle is changed, so that the old place can be repainted below.
    RECT previous = gApp.splitter;
    int space = height - top - status;
    int world = gApp.worldWidth;
    int edge = GetSystemMetrics(SM_CXEDGE);
    // The view client has a sunken edge and is pushed over the splitter by that edge's thickness.
    // When docked left its width grows by the same amount, so it still ends exactly at the frame's
    // right side. Any other dockSide leaves the world window, splitter and view client in place.
    if (gApp.dockSide == DOCK_LEFT) {
        if (gApp.worldWindow)
            MoveWindow(gApp.worldWindow, 0, top, world, space, TRUE);
        SetRect(&gApp.splitter, world, top, world + kSplitterWidth, top + space);
        if (gApp.viewClient)
            MoveWindow(gApp.viewClient, world + kSplitterWidth - edge, top, width - (world + kSplitterWidth) + edge,
                       space, TRUE);
    } else if (gApp.dockSide == DOCK_RIGHT) {
        if (gApp.worldWindow)
            MoveWindow(gApp.worldWindow, width - world, top, world, space, TRUE);
        SetRect(&gApp.splitter, width - world - kSplitterWidth, top, width - world, top + space);
        if (gApp.viewClient)
            MoveWindow(gApp.viewClient, 0, top, width - world - kSplitterWidth + edge, space, TRUE);
    }
    gApp.splitterFace = gApp.splitter;
    InflateRect(&gApp.splitterFace, -2, -2);
    if (gApp.viewClient)
        ArrangeIconicWindows(gApp.viewClient);
    if (gApp.frame) {
        // Where the splitter was, the frame's face shows again.
        if (!EqualRect(&previous, &gApp.splitter))
            InvalidateRect(gApp.frame, &previous, TRUE);
        // Not erased first, because FramePaint covers the face and the frame around it anyway;
        // erasing would only add flicker.
        InvalidateRect(gApp.frame, &gApp.splitter, FALSE);
    }
}

bool FrameViewsClose(void)
{
    if (!gApp.viewClient)
        return true;
    // Sent, not posted, so the command has been handled on return. Success is judged by what is
    // left: a view that refused to close is still a child of the client.
    SendMessageA(gApp.frame, WM_COMMAND, MAKEWPARAM(CMD_WINDOW_CLOSEALL, 0), 0);
    return GetWindow(gApp.viewClient, GW_CHILD) == nullptr;
}

LRESULT CALLBACK FrameWndProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return FrameCreate(frame, reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        FrameDestroy(frame);
        return 0;
    case WM_SIZE:
        FrameSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        return 0;   // the frame's activation leaves the keyboard focus where it is
    case WM_PAINT:
        FramePaint(frame);
        return 0;
    case WM_CLOSE:
        FrameClose(frame, false);
        return 0;
    case WM_QUERYENDSESSION:
        return FrameClose(frame, true);
    case WM_SYSCOLORCHANGE:
        // Common controls do not receive this message from the system; their parent has to pass it
        // on.
        if (gApp.toolBar)
            SendMessageA(gApp.toolBar, WM_SYSCOLORCHANGE, wParam, lParam);
        break;
    case WM_ACTIVATEAPP:
        FrameActivateApp(wParam != 0);
        break;
    case WM_NOTIFY:
        return FrameNotify(frame, reinterpret_cast<NMHDR*>(lParam));
    case WM_KEYDOWN:
    case WM_KEYUP:
        FrameKeyDown(frame, static_cast<int>(wParam), message == WM_KEYDOWN, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_COMMAND:
        FrameCommand(frame, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            if (HWND view = FrameActiveView())
                SMenuLoopEnter(view);
        }
        break;
    case WM_TIMER:
        FrameTimer(wParam);
        return 0;
    case WM_INITMENU:
        FrameInitMenu(frame, reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        SMenuPopupInit(FrameActiveView(), reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MENUSELECT: {
        HMENU menu = reinterpret_cast<HMENU>(lParam);
        UINT item = LOWORD(wParam), flags = HIWORD(wParam);
        // For an entry that opens a submenu the low word is its position and not a command, so the
        // submenu is fetched by it. When a menu closes, the message comes with a null menu, which
        // the test keeps away from GetSubMenu.
        MenuHelpShow(frame, menu, item, (flags & MF_POPUP) && menu ? GetSubMenu(menu, item) : nullptr, flags);
        return 0;
    }
    case WM_MOUSEMOVE:
        // During a drag the mouse may be left of or above the frame. The signed macros give -20
        // there, where LOWORD would give 65516.
        SplitterMove(frame, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        SplitterDown(frame, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        SplitterUp(frame, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_ENTERMENULOOP:
        if (HWND view = FrameActiveView())
            SMenuLoopEnter(view);
        return 0;
    case WM_EXITMENULOOP:
        SMenuLoopExit();
        return 0;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        SFrameDropFiles(frame, drop);
        // Frees the memory of the drop, so it must follow the shell's reading of it.
        DragFinish(drop);
        return 0;
    }
    case WM_COPYDATA:
        return FrameCopyData(frame, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case SWM_VIEWTIMER:
        SViewTimerMsg(lParam);
        return 0;
    case SWM_CREATEOBJVIEWER:
        return reinterpret_cast<LRESULT>(ObjectViewerCreate(gApp.objectViewerClass));
    case SWM_DOCKWORLD:
        gApp.dockSide = static_cast<int>(lParam);
        SizePost(frame);
        return 0;
    case SWM_PATHLISTTIMER:
        SViewPathListTimerMsg(reinterpret_cast<void*>(lParam));
        return 0;
    case SWM_STARTUP:
        FrameStartup(frame);
        return 0;
    }
    return DefWindowProcA(frame, message, wParam, lParam);
}
