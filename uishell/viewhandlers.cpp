// What a view window does with its messages: activation, closing, sizing, painting and typed
// characters; the circle path that keeps views turning; the view under a screen point.
#include "shell.h"

#include <commctrl.h>
#include <mmsystem.h>
#include <stdlib.h>
#include <atomic>
#include <string>

// Handlers here look up a window's SView record with SViewGet, then act on the engine view whose
// number it holds; -1 means none is bound yet. Activation pushes that view's menu, title, zoom and
// status into the shared frame, and deactivation puts the frame's own menu and title back. The
// circle path runs beside this: a multimedia timer posts SWM_VIEWTIMER to the frame, and
// SViewTimerMsg then cycles the listed views on the message thread. gActiveView changes only once
// activation has fully succeeded, or on deactivation or destruction.
HWND gActiveView = nullptr;

namespace {

// Caps for SViewPosChanging; a parallel view may exceed them by the size of its scroll bars.
const int kMaxWidth = 640;
const int kMaxHeight = 480;
const int kTrackbarHeight = 100;
// Milliseconds between ticks, so about 30 ticks a second.
const UINT kCirclePeriod = 33;
const int kProgramTitleSize = 520;

// The circle path; the timer thread touches only the posting flag and the tick time.
struct CirclePath {
    // Set last, once the timer, the list and the first view are all in place.
    bool running = false;
    // Nonzero means a timeBeginPeriod call is still owed its timeEndPeriod with the same value.
    UINT period = 0;
    UINT timer = 0;
    LList* list = nullptr;
    int32_t count = 0;
    // Counts handled messages, not timer callbacks, so the divisors follow what the message thread
    // has really processed.
    uint32_t ticks = 0;
    std::atomic<bool> posting{false};
    std::atomic<DWORD> lastTick{0};
};
CirclePath gCircle;

// Only an answer of exactly 1 counts; any other value, an error code included, is treated as not
// parallel.
bool IsParallel(const SView* view)
{
    return ESViewIsParallel(view->view) == 1;
}

void FrameTitleSet(const char* name)
{
    char title[kProgramTitleSize] = "";
    ProgramTitleGet(title, sizeof title);
    std::string text = title;
    if (name) {
        text += " - ";
        text += name;
    }
    SetWindowTextA(gShell.frame, text.c_str());
}

// Brings the frame in line with the view, step by step. The first failure returns at once, so the
// menu and title may already have changed while gActiveView keeps its old value. A window that is
// already gone counts as success.
ResultCode ActivateView(HWND window, int32_t mouse)
{
    if (!IsWindow(window))
        return RC_OK;
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    ResultCode result;
    FileKind kind = ESFileTypeGet(view->view);
    // Only these kinds bring their own menu and part list. The popup of submenu 5 fills the role
    // that gShell.windowPopup has in DeactivateView.
    if (kind == 0 || kind == 1 || kind == 4) {
        SMenuGroupEntry* groups = MenuGroups(view);
        SendMessageA(gShell.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(view->menu),
                     reinterpret_cast<LPARAM>(groups ? groups[5].popup : nullptr));
        if (view->view != -1)
            ESSceneModeSet(view->view);
        if ((result = EdPartListRebuild(view->view)) != RC_OK)
            return result;
    }
    UStr name = ESFileDosNameGet(view->view);
    if (!name)
        return RC_FAIL;
    // The text of a UStr starts at its second byte, hence the + 1.
    FrameTitleSet(name + 1);

    RECT client;
    GetClientRect(window, &client);
    // Sent by hand because activation need not change the size, and the layout must still be
    // brought up to date.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left + 1, client.bottom - client.top + 1));

    if (!IsParallel(view)) {
        float lens = 0;
        SToolBarZoomComboReset(0, 0);
        if (ESViewLensGet(view->view, &lens) == RC_OK)
            SEToolBarZoomComboSelect(lens, 0);
    } else {
        SViewScrollBarReset(window);
        SViewDistAdjustReset(window);
        SToolBarZoomComboReset(0, 1);
        float zoom = 0;
        ESViewZoomGet(view->view, &zoom);
        // Zero or less means no zoom has been fitted yet; the starting 0 leads here too if
        // ESViewZoomGet leaves it unwritten.
        if (zoom <= 0) {
            // The first fit places the scene, the second fits it at that place.
            if ((result = ESViewZoomWindowSize(view->view, &zoom, 3)) != RC_OK)
                return result;
            if ((result = ESViewZoomWindowSize(view->view, &zoom, 3)) != RC_OK)
                return result;
        }
        SEToolBarZoomComboSelect(zoom, 1);
    }
    SCameraStateLoadPost(window);
    if ((result = ESViewToolBarReset(view->view)) != RC_OK)
        return result;
    if ((result = ESToolBarViewComboReset(view->view, gShell.viewCombo)) != RC_OK)
        return result;
    if ((result = SEStatusAlignTextSet()) != RC_OK)
        return result;
    if (!mouse && (result = EdCurrentViewSet(view->view)) != RC_OK)
        return result;
    InvalidateRect(window, nullptr, FALSE);
    SetFocus(window);
    gActiveView = window;
    return RC_OK;
}

void DeactivateView(void)
{
    SendMessageA(gShell.viewClient, SWM_SETMENU, reinterpret_cast<WPARAM>(gShell.frameMenu),
                 reinterpret_cast<LPARAM>(gShell.windowPopup));
    FrameTitleSet(nullptr);
    SEStatusTextSet("", 2);
    gActiveView = nullptr;
}

// Runs outside the message thread, so it leaves the list and the engine alone. PostMessageA hands
// the work over without waiting for SViewTimerMsg to run.
void CALLBACK SCirclePathTimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    // A tick that comes while the last one is still posting is skipped.
    if (gCircle.posting.exchange(true))
        return;
    DWORD now = timeGetTime();
    gCircle.lastTick = now;
    PostMessageA(gShell.frame, SWM_VIEWTIMER, 0, static_cast<LPARAM>(now));
    gCircle.posting = false;
}

// Each resource is tested before release, so this also cleans up a start that failed halfway. A
// timer message still queued afterwards finds no list and does nothing.
void CircleReset(void)
{
    if (gCircle.list) {
        while (LListItem* tail = LListTail(gCircle.list))
            LListItemSub(gCircle.list, tail);
        LListDel(gCircle.list);
    }
    gCircle.list = nullptr;
    if (gCircle.timer)
        timeKillEvent(gCircle.timer);
    gCircle.timer = 0;
    if (gCircle.period)
        timeEndPeriod(gCircle.period);
    gCircle.period = 0;
    gCircle.running = false;
    gCircle.count = 0;
    gCircle.ticks = 0;
}

LListItem* CircleItemFind(SView* view)
{
    for (LListItem* item = gCircle.list ? LListHead(gCircle.list) : nullptr; item; item = LListItemNext(item))
        if (item->data == view)
            return item;
    return nullptr;
}

// Appends the view and starts its scene turning; 0 or the failure (the view is then not listed).
ResultCode CircleAdd(SView* view)
{
    // Listed before the scene starts, so that a failed start is undone by just removing the item.
    LListItem* item = LListItemAdd(gCircle.list, nullptr, view);
    if (!item)
        return RC_FAIL;
    ResultCode result = ESSceneLoopStart(view->view);
    if (result != RC_OK) {
        LListItemSub(gCircle.list, item);
        return result;
    }
    ++gCircle.count;
    return RC_OK;
}

} // namespace

// The caller owns the event and releases it with free. Fields not set here are zero.
ESEvent* SEventNew(int32_t view, int32_t kind)
{
    ESEvent* event = static_cast<ESEvent*>(calloc(1, sizeof(ESEvent)));
    if (!event)
        return nullptr;
    event->view = view;
    event->kind = kind;
    event->time = SEventTime();
    return event;
}

// Seconds since the system started: 1500 ticks give 1.5. The tick count wraps to zero after about
// 49.7 days.
float SEventTime(void)
{
    return static_cast<float>(static_cast<double>(GetTickCount()) / 1000.0);
}

// On success the caller must free *event; on failure it is null. The view argument may be null
// when the record is not wanted.
ResultCode SViewEventNew(HWND window, int32_t kind, int32_t x, int32_t y, uint32_t keys, ESEvent** event,
                         SView** view)
{
    *event = SEventNew(-1, kind);
    if (!*event)
        return RC_NOMEM;
    SView* record = SViewGet(window);
    if (!record) {
        free(*event);
        *event = nullptr;
        return RC_FAIL;
    }
    (*event)->view = record->view;
    (*event)->x = x;
    (*event)->y = y;
    (*event)->flags = keys;
    if (view)
        *view = record;
    return RC_OK;
}

extern "C" ResultCode SViewActivate(HWND window, int32_t, HWND activated, HWND, int32_t mouse)
{
    ResultCode result = RC_OK;
    // Both the window losing activation and the one gaining it can get the message, so the handle
    // tells which side this is.
    if (activated == window)
        result = ActivateView(window, mouse);
    else
        DeactivateView();
    if (gShell.frame)
        DrawMenuBar(gShell.frame);
    return result;
}

extern "C" ResultCode SViewClose(HWND window)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    ResultCode result = ESViewIsLast(view->view) != 1 ? ESViewClose(view->view) : SFileCloseQuery(window, view->view);
    if (result != RC_OK)
        return result;
    // Only the handle is used from here on, since closing may have destroyed the window and freed
    // its record.
    SMouseHoverEnd(window);
    return RC_OK;
}

extern "C" ResultCode SViewSize(HWND window, int32_t, int32_t width, int32_t height)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    if (view->view == -1)
        return RC_OK;
    bool parallel = IsParallel(view);
    int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // With 17-pixel bars, a parallel client of 657 by 497 leaves a viewport of 640 by 480. The
    // right column then holds the trackbar from 0 to 100 and the vertical scroll bar for the
    // remaining 380.
    int w = parallel ? width - barWidth : width;
    int h = parallel ? height - barHeight : height;
    MoveWindow(view->viewport, 0, 0, w, h, TRUE);
    RECT area = {0, 0, w, h};
    ResultCode result = ESViewSizeSet(view->view, &area);
    if (result != RC_OK || !parallel)
        return result;

    // No child window covers the square where the two bars meet, so it is filled here.
    if (HDC dc = GetDC(window)) {
        RECT corner = {w, h, w + barWidth, h + barHeight};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        ReleaseDC(window, dc);
    }
    SendMessageA(view->distance, TBM_SETTHUMBLENGTH, barWidth + 2, 0);
    MoveWindow(view->hScroll, 0, h, w, barHeight, TRUE);
    MoveWindow(view->distance, w, 0, barWidth, kTrackbarHeight, TRUE);
    MoveWindow(view->vScroll, w, kTrackbarHeight, barWidth, h - kTrackbarHeight, TRUE);
    SViewScrollBarReset(window);
    return RC_OK;
}

// Shrinks the proposed size in place before Windows applies it. With 17-pixel bars, a parallel
// view dragged to 800 wide stops at 657.
extern "C" ResultCode SViewPosChanging(HWND window, WINDOWPOS* position)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    if (view->view == -1 || !position)
        return RC_OK;
    int maxWidth = kMaxWidth;
    int maxHeight = kMaxHeight;
    if (IsParallel(view)) {
        maxWidth += GetSystemMetrics(SM_CXVSCROLL);
        maxHeight += GetSystemMetrics(SM_CYHSCROLL);
    }
    if (position->cx > maxWidth)
        position->cx = maxWidth;
    if (position->cy > maxHeight)
        position->cy = maxHeight;
    return RC_OK;
}

extern "C" ResultCode SViewRedraw(HWND window)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    if (view->view == -1)
        return RC_OK;
    if (IsParallel(view)) {
        RECT client;
        GetClientRect(window, &client);
        RECT corner = {client.right - GetSystemMetrics(SM_CXVSCROLL) + 1,
                       client.bottom - GetSystemMetrics(SM_CYHSCROLL) + 1, client.right, client.bottom};
        PAINTSTRUCT paint;
        // BeginPaint also clears the update region, without which WM_PAINT would keep coming.
        if (HDC dc = BeginPaint(window, &paint)) {
            FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            EndPaint(window, &paint);
        }
    }
    return ESViewRender(view->view);
}

extern "C" ResultCode SViewKey(HWND window, int32_t character, int32_t repeat)
{
    ESEvent* event = nullptr;
    ResultCode made = SViewEventNew(window, 1, 0, 0, static_cast<uint32_t>(repeat), &event);
    if (made != RC_OK)
        return made;
    char text[2] = {static_cast<char>(character), '\0'};
    event->action = 16;
    // Points into this stack frame, so it holds only until ESKey returns; the event is freed right
    // after.
    event->character = text;
    ResultCode result = ESKey(event);
    free(event);
    return result;
}

// Takes screen coordinates. The window must be of the viewport class and sit two levels below the
// view client, with the view window between them; otherwise the result is null.
extern "C" HWND SViewWindowFromPoint(int32_t x, int32_t y)
{
    POINT point = {x, y};
    HWND window = WindowFromPoint(point);
    if (!window || !gShell.viewClient)
        return nullptr;
    char name[64] = "";
    if (!GetClassNameA(window, name, sizeof name) || lstrcmpiA(name, gShell.viewportClass) != 0)
        return nullptr;
    HWND parent = GetParent(window);
    return parent && GetParent(parent) == gShell.viewClient ? window : nullptr;
}

ResultCode SCirclePathStart(SView* view)
{
    if (!view)
        return RC_FAIL;
    // Later views share the running timer and list; only the first one sets them up.
    if (gCircle.running)
        return CircleAdd(view);
    ResultCode result = RC_FAIL;
    gCircle.period = kCirclePeriod;
    timeBeginPeriod(gCircle.period);
    gCircle.timer = timeSetEvent(kCirclePeriod, 0, SCirclePathTimerProc, 0, TIME_PERIODIC);
    if (gCircle.timer) {
        gCircle.list = LListNew();
        result = gCircle.list ? CircleAdd(view) : RC_NOMEM;
    }
    if (result != RC_OK) {
        CircleReset();
        return result;
    }
    gCircle.running = true;
    return RC_OK;
}

// Stopping while nothing runs succeeds, but a view missing from a running path is a failure.
// Removing the last view also ends the timer.
ResultCode SCirclePathStop(SView* view)
{
    if (!view)
        return RC_FAIL;
    if (!gCircle.running)
        return RC_OK;
    LListItem* item = CircleItemFind(view);
    if (!item)
        return RC_FAIL;
    LListItemSub(gCircle.list, item);
    if (--gCircle.count <= 0)
        CircleReset();
    return ESSceneLoopStop(view->view);
}

extern "C" ResultCode SViewTimerMsg(LPARAM)
{
    if (!gCircle.list)
        return RC_FAIL;
    ++gCircle.ticks;
    for (LListItem* item = LListHead(gCircle.list); item; item = LListItemNext(item)) {
        SView* view = static_cast<SView*>(item->data);
        // A divisor of 3 cycles the view on ticks 3, 6 and 9, about every 99 ms. Zero means it
        // does not turn, and the test also prevents a division by zero.
        if (view->circleDivisor && gCircle.ticks % view->circleDivisor == 0) {
            ResultCode result = ESSceneCycle(view->view, 1);
            // A failure ends the pass, so views further down the list miss this tick.
            if (result != RC_OK)
                return result;
        }
    }
    return RC_OK;
}
