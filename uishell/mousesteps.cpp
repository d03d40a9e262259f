// The steps the mouse state machine runs besides single events: panning parallel views,
// walking perspective views on a timer, scrolling near a view's edge, ending presses and hover
// tips; the hover tip window, the viewport child of every view window, and the engine's edit
// modes.
#include "shell.h"

#include <math.h>
#include <stdlib.h>

namespace {

// Resource id of the cursor shown by SMousePanStep. If it can't be loaded, the pan step is skipped
// as well.
const int kPanCursor = 127;
// Pixels between the cursor's position and the top of a tip placed below it, so the pointer
// doesn't cover the text.
const int kTipBelow = 20;

// One direction of SNavCursorSet: the sector's upper bound in degrees and the cursor resource ids
// for no key, Ctrl and Shift. The rows must stay in rising order of upTo, because the search takes
// the first row whose bound isn't below the angle.
struct NavSector {
    float upTo;
    int plain, ctrl, shift;
};
// Counter-clockwise from the right, 45 degrees each; the last closes the circle.
const NavSector kNavSectors[] = {
    {22.5f, 191, 183, 197},  {67.5f, 181, 195, 201},  {112.5f, 180, 178, 188}, {157.5f, 182, 194, 200},
    {202.5f, 190, 179, 196}, {247.5f, 186, 192, 198}, {292.5f, 184, 189, 187}, {337.5f, 185, 193, 199},
    {360.5f, 191, 183, 197},
};

// A timer tick acts only while the user is plainly still dragging in the program.
bool TickActs(HWND window)
{
    // The active window is compared with the window's grandparent. With another window active, or
    // another program in front, a tick does nothing, but the timer keeps running and a later tick
    // can act again.
    return !gMouse.menuLoop && GetActiveWindow() == GetParent(GetParent(window)) && AsyncKeyDown(VK_LBUTTON);
}

// Ends a capture that the view window or one of its children holds; another window's stays.
void CaptureReleaseWithin(HWND window)
{
    HWND capture = GetCapture();
    if (window && capture && (capture == window || IsChild(window, capture)))
        ReleaseCapture();
}

// Clearing the handle makes a second call harmless, and the IsWindow test covers a tip that was
// already destroyed along with its owner.
void TipDestroy(void)
{
    if (gMouse.tip && IsWindow(gMouse.tip))
        DestroyWindow(gMouse.tip);
    gMouse.tip = nullptr;
}

LRESULT HoverPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return 0;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // SHoverWindowPlace measures with this same font, so the two must change together or the text
    // no longer fits its window. A stock font is selected back out but needs no deletion.
    HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    // The window keeps its own text; what it was created with was only lent for the creation.
    char text[kTipTextSize] = "";
    GetWindowTextA(window, text, sizeof text);
    // DT_NOPREFIX shows an ampersand in a name as it is instead of underlining the next letter.
    DrawTextA(dc, text, -1, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, font);
    EndPaint(window, &paint);
    return 0;
}

// These messages make SViewportWndProc move the focus to the view before passing them on. Wheel
// and extra-button messages aren't among them and get only the default handling there.
bool IsButtonMessage(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
        return true;
    }
    return false;
}

} // namespace

// The client position is stored in point before the margin is tested, so a caller gets it even
// when the answer is false because the cursor lies outside. It stays untouched when there is no
// viewport or the cursor can't be read.
bool CursorInViewport(HWND viewport, int margin, POINT* point)
{
    POINT cursor = {};
    if (!viewport || !CursorPosGet(&cursor))
        return false;
    ScreenToClient(viewport, &cursor);
    if (point)
        *point = cursor;
    RECT client;
    GetClientRect(viewport, &client);
    // The right and bottom edges don't count as inside. In a 200 by 100 client area with margin
    // 10, x runs from 10 to 189 and y from 10 to 89. A margin above half the size turns the
    // rectangle inside out and nothing is inside.
    InflateRect(&client, -margin, -margin);
    return PtInRect(&client, cursor) != FALSE;
}

void WalkTimerStop(HWND window)
{
    // The flag stands for a running timer, so calling this without one does nothing. The window
    // must be the one the timer was set on, since KillTimer finds it by window and id together.
    if (!gMouse.walkTimer)
        return;
    KillTimer(window, TIMER_WALK);
    gMouse.walkTimer = false;
}

void AutoScrollTimerStop(HWND window)
{
    if (!gMouse.autoScrollTimer)
        return;
    KillTimer(window, TIMER_AUTOSCROLL);
    gMouse.autoScrollTimer = false;
}

// Pans only while Ctrl is down; otherwise it returns RC_OK with nothing changed. A successful step
// also resets the scroll bars and the view distance adjustment, which a failed one leaves alone.
ResultCode SMousePanStep(HWND window, POINT previous, POINT current)
{
    if (!AsyncKeyDown(VK_CONTROL))
        return RC_OK;
    HCURSOR pan = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(kPanCursor));
    if (!pan)
        return RC_OK;
    SetCursor(pan);
    ESEvent* event = nullptr;
    ResultCode made = SViewEventNew(window, 0, current.x, current.y, MK_LBUTTON | MK_CONTROL, &event);
    if (made != RC_OK)
        return made;
    event->action = 80;
    // The anchor moves along with every pan step, so each event covers only the way from previous
    // to current. SMouseWalkProc, in contrast, leaves the anchor where it is.
    gMouse.backgroundPress = previous;
    ESPickInfo pick = {3, -1, &gMouse.backgroundPress, -1};
    ResultCode result = ESMouse(event, &pick);
    // Freed before the result is looked at, so the failure return doesn't leak the event.
    free(event);
    if (result != RC_OK)
        return result;
    SViewScrollBarReset(window);
    SViewDistAdjustReset(window);
    return RC_OK;
}

// The step is built from the remembered gMouse.last, since a timer tick brings no mouse position.
// Walking therefore goes on while the mouse rests with the button held.
void CALLBACK SMouseWalkProc(HWND window, UINT, UINT_PTR id, DWORD)
{
    if (id != TIMER_WALK || !TickActs(window))
        return;
    ESEvent* event = nullptr;
    if (SViewEventNew(window, 0, gMouse.last.x, gMouse.last.y, 0, &event) != RC_OK)
        return;
    event->action = 80;
    // The keys are read anew on each tick, so pressing or letting go of one changes the walk
    // without a mouse move. With both down the flags hold the button, Shift and Ctrl; with neither
    // they stay as the event was made.
    if (AsyncKeyDown(VK_SHIFT))
        event->flags = MK_LBUTTON | MK_SHIFT;
    if (AsyncKeyDown(VK_CONTROL))
        event->flags |= MK_LBUTTON | MK_CONTROL;
    ESPickInfo pick = {3, -1, &gMouse.backgroundPress, -1};
    ResultCode result = ESMouse(event, &pick);
    free(event);
    if (result == RC_OK)
        SNavCursorSet(0, gMouse.backgroundPress, gMouse.last);
}

void CALLBACK SMouseAutoScrollProc(HWND window, UINT, UINT_PTR id, DWORD)
{
    if (id != TIMER_AUTOSCROLL || !TickActs(window))
        return;
    ESEvent* event = nullptr;
    // The event carries a fixed point, kEdgeMargin in both directions, and the pick names no
    // object. The result isn't used: the next tick simply sends another step.
    if (SViewEventNew(window, 0, kEdgeMargin, kEdgeMargin, 0, &event) != RC_OK)
        return;
    event->action = 0x4003;
    ESPickInfo pick = {-1, -1, nullptr, -1};
    ESMouse(event, &pick);
    free(event);
}

void SMouseHoverEnd(HWND window)
{
    // The state goes idle before the capture is released, because ReleaseCapture sends
    // WM_CAPTURECHANGED at once and its handling must not find the hover still in progress.
    gMouse.state = MOUSE_IDLE;
    CaptureReleaseWithin(window);
    if (window)
        KillTimer(window, TIMER_HOVER);
    // The hover timer may belong to the window the machine last tracked rather than the one passed
    // in, so it is stopped on both.
    if (gMouse.window && gMouse.window != window && IsWindow(gMouse.window))
        KillTimer(gMouse.window, TIMER_HOVER);
    SEStatusTextSet("", 1);
    TipDestroy();
}

void SMouseBackgroundRelease(HWND window)
{
    gMouse.state = MOUSE_IDLE;
    ReleaseCapture();
    SetCursor(gShell.arrowCursor);
    // A press that never became a drag only gives back the capture and the arrow. After a drag the
    // walk timer must stop too, or its ticks would keep arriving, and the view is repainted.
    if (gMouse.backgroundDragStarted) {
        gMouse.backgroundDragStarted = false;
        WalkTimerStop(window);
        InvalidateRect(window, nullptr, FALSE);
    }
}

ResultCode SMouseDragCancel(HWND window)
{
    ESEvent* event = nullptr;
    // The event is made before any state changes, so running out of memory here leaves the drag as
    // it was.
    ResultCode made = SViewEventNew(window, 0, 0, 0, 0, &event);
    if (made != RC_OK)
        return made;
    event->detail = 1;
    // The remembered pick is used only if it has an object and is of kind 2 or 5; otherwise the
    // event goes out with an empty pick.
    ESPickInfo pick = gMouse.pick.object && (gMouse.pick.kind == 2 || gMouse.pick.kind == 5)
                          ? gMouse.pick
                          : ESPickInfo{-1, -1, nullptr, -1};
    gMouse.state = MOUSE_IDLE;
    ReleaseCapture();
    AutoScrollTimerStop(window);
    ResultCode result = RC_OK;
    if (gMouse.objectDragStarted) {
        gMouse.objectDragStarted = false;
        gMouse.dragBeginSent = false;
        // The engine hears of the cancel only if the drag was inside. The event then carries the
        // point where the object was pressed, not the cursor's present place.
        if (gMouse.inside) {
            gMouse.inside = false;
            event->x = gMouse.objectPress.x;
            event->y = gMouse.objectPress.y;
            event->action = 1024;
            result = ESMouse(event, &pick);
            if (result == RC_OK)
                InvalidateRect(window, nullptr, FALSE);
        }
    }
    free(event);
    return result;
}

void SMouseWindowGone(HWND window)
{
    // Handled before the early return, because the catalog scroll window need not be the window
    // the mouse machine tracks.
    if (gMouse.catalogScroll == window)
        gMouse.catalogScroll = nullptr;
    if (!window || gMouse.window != window)
        return;
    // The timers are stopped without looking at the flags: KillTimer on one that isn't set just
    // fails.
    KillTimer(window, TIMER_HOVER);
    KillTimer(window, TIMER_WALK);
    KillTimer(window, TIMER_AUTOSCROLL);
    gMouse.walkTimer = gMouse.autoScrollTimer = false;
    TipDestroy();
    CaptureReleaseWithin(window);
    gMouse.state = MOUSE_IDLE;
    gMouse.objectDragStarted = gMouse.dragBeginSent = gMouse.inside = false;
    gMouse.backgroundDragStarted = false;
    // The pick is emptied so that no later cancel passes on an object picked in the closed window.
    gMouse.pick = {-1, -1, nullptr, -1};
    gMouse.window = nullptr;
}

void SHoverWindowPlace(HWND tip, const char* text)
{
    RECT extent = {0, 0, 0, 0};
    if (HDC dc = GetDC(tip)) {
        HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        // DT_CALCRECT only measures: it grows extent to the text and draws nothing.
        DrawTextA(dc, text ? text : "", -1, &extent, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        SelectObject(dc, font);
        ReleaseDC(tip, dc);
    }
    int width = extent.right - extent.left + 7;
    int height = extent.bottom - extent.top + 4;
    POINT cursor = {};
    CursorPosGet(&cursor);
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Near the right edge the tip is pushed left until it fits. With the work area ending at 1920,
    // the cursor at 1900 and a width of 100, only 20 pixels remain, so x becomes 1820.
    int x = work.right - cursor.x < width ? work.right - width : cursor.x;
    // Near the bottom the tip flips above the cursor. With the work area ending at 1040 and a
    // height of 17, a cursor at 1020 gives 1001, while one at 500 gives 520.
    int y = work.bottom - cursor.y < height + kTipBelow ? cursor.y - (height + 2) : cursor.y + kTipBelow;
    SetWindowPos(tip, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT CALLBACK SHoverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        return HoverPaint(window);
    // HoverPaint reads the system colours each time it paints, so a repaint is enough to pick up
    // new ones.
    case WM_SYSCOLORCHANGE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK SViewportWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND view = GetParent(window);
    // The viewport never keeps the focus: it hands it to the view, where the keys are handled. The
    // view gets the message with its parameters unchanged, so coordinates are still the
    // viewport's.
    if (message == WM_SETFOCUS || IsButtonMessage(message)) {
        SetFocus(view);
        SendMessageA(view, message, wParam, lParam);
    } else if (message == WM_PAINT || message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
               message == WM_COMMAND || message == WM_MOUSEMOVE) {
        SendMessageA(view, message, wParam, lParam);
    } else if (message == WM_MOUSELEAVE) {
        SMousePointerLeft(view);
    }
    // Runs for forwarded messages too, and the view's own answer is dropped. For WM_PAINT this
    // default handling validates the viewport's area, which would otherwise be reported for
    // painting again and again.
    return DefWindowProcA(window, message, wParam, lParam);
}

ResultCode SNavCursorSet(int32_t, POINT anchor, POINT point)
{
    // The y difference is reversed because screen y grows downward. From anchor (100, 100), a
    // point at (100, 50) gives 90 degrees, the 112.5 row and plain cursor 180. Equal points give
    // 0, the sector to the right.
    double angle = atan2(static_cast<double>(anchor.y - point.y), static_cast<double>(point.x - anchor.x)) *
                   180.0 / 3.14159265358979323846;
    // atan2 answers between -180 and 180. Straight down is -90, which becomes 270 and falls in the
    // 292.5 row, plain cursor 184.
    if (angle < 0)
        angle += 360.0;
    bool shift = AsyncKeyDown(VK_SHIFT);
    bool ctrl = AsyncKeyDown(VK_CONTROL);
    for (const NavSector& sector : kNavSectors) {
        if (angle > sector.upTo)
            continue;
        // Shift wins when both keys are down.
        int id = shift ? sector.shift : ctrl ? sector.ctrl : sector.plain;
        HCURSOR cursor = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(id));
        if (!cursor)
            return RC_FAIL;
        SetCursor(cursor);
        return RC_OK;
    }
    return RC_OK;
}

extern "C" ResultCode SMouseEditModeFlagSet(HWND window, uint32_t flags, int32_t on)
{
    // Edit modes can't change during an object press or drag.
    if (gMouse.state == MOUSE_OBJECT)
        return RC_FAIL;
    if (!window)
        return RC_OK;
    // -1 goes to the engine when the handle is set but is no longer a live window. A null handle
    // has already returned RC_OK with nothing set, and a live window without a view record fails.
    int32_t view = -1;
    if (IsWindow(window)) {
        SView* record = SViewGet(window);
        if (!record)
            return RC_FAIL;
        view = record->view;
    }
    return ESModeSet(flags, on, view);
}

extern "C" uint32_t SMouseEditModeFlagGet(void)
{
    EditModeFlags flags = 0;
    // The caller can't tell a failure from having no mode set: both give 0.
    if (EdModeGet(&flags) != RC_OK)
        return 0;
    return flags;
}
