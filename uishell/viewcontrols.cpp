// Catalog items dragged from the world window into a view; the scroll bars and distance
// trackbar of parallel views; zoom from the zoom box and its buttons, the view box, rotating
// the selection and the grid state.
#include "shell.h"

#include <commctrl.h>
#include <stdlib.h>
#include "textcopy.h"

namespace {

// Carries user input on a view's controls to the engine and sets the controls from what the engine
// answers. Catalog drags and scroll actions become an event plus a pick record handed to ESMouse,
// while zoom, rotation and view changes call the engine directly. Most functions find their view
// with SViewGet and give RC_FAIL without one. Views that are not parallel skip the resets of
// scroll bars and trackbar, and they take their zoom another way. The auto-scroll window in gMouse
// and the distance tip in gShell are kept between calls.
const int kZoomTextSize = 40;
const int kDistTipWidth = 150;
const int kDistTipHeight = 16;

bool IsParallel(const SView* view)
{
    // Any answer other than 1, an error included, counts as not parallel.
    return ESViewIsParallel(view->view) == 1;
}

// One catalog drag event on the view that holds the viewport.
ResultCode CatalogDragSend(HWND viewport, int32_t x, int32_t y, RPartInst* inst, int32_t owner, int32_t action,
                           uint32_t keys)
{
    if (!viewport || !inst)
        return RC_FAIL;
    ESEvent* event = nullptr;
    // The view is the parent of the viewport, and the event made for it must be freed here.
    ResultCode made = SViewEventNew(GetParent(viewport), 0, x, y, keys, &event);
    if (made != RC_OK)
        return made;
    event->action = action;
    // The pick lives on the stack, so it is valid just for the length of the ESMouse call.
    ESPickInfo pick = {2, -1, inst, owner};
    ResultCode result = ESMouse(event, &pick);
    free(event);
    return result;
}

void CatalogScrollStop(void)
{
    if (!gMouse.catalogScroll)
        return;
    // The window may have been destroyed during the drag; the record is cleared either way so that
    // a later drag can start a timer again.
    if (IsWindow(gMouse.catalogScroll))
        KillTimer(gMouse.catalogScroll, TIMER_AUTOSCROLL);
    gMouse.catalogScroll = nullptr;
}

SCROLLINFO ScrollInfoAll(void)
{
    SCROLLINFO info = {};
    // The scroll functions reject a record whose size is not filled in.
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    return info;
}

// A scroll or distance action for the engine; the record is the control's state.
ResultCode ScrollSend(SView* view, int32_t control, int32_t code, SCROLLINFO* info)
{
    ESEvent* event = SEventNew(view->view, 0);
    if (!event)
        return RC_NOMEM;
    event->action = control;
    // The engine gets a pointer to the caller's record, so a position it changes there is seen by
    // the caller; SViewScroll relies on this.
    SScrollEventInfo scroll = {control, code, info};
    ESPickInfo pick = {4, -1, &scroll, 0};
    ResultCode result = ESMouse(event, &pick);
    free(event);
    return result;
}

ResultCode FitToWindow(SView* view, float* value)
{
    ResultCode result = ESViewZoomWindowSize(view->view, value, 3);
    if (result != RC_OK)
        return result;
    return ESViewZoomWindowSize(view->view, value, 3);
}

} // namespace

extern "C" ResultCode SViewDragEnter(HWND viewport, int32_t x, int32_t y, RPartInst* inst, int32_t owner)
{
    // The stages of a drag differ in their action code: 0x1000 enter, 0x2000 move, 0x3000 drop,
    // 0x4000 exit. Only a move passes the keys on.
    return CatalogDragSend(viewport, x, y, inst, owner, 0x1000, 0);
}

extern "C" ResultCode SViewDrag(HWND viewport, int32_t x, int32_t y, RPartInst* inst, int32_t owner, uint32_t keys)
{
    ResultCode result = CatalogDragSend(viewport, x, y, inst, owner, 0x2000, keys);
    if (result != RC_OK)
        return result;
    RECT inner;
    GetClientRect(viewport, &inner);
    // Negative amounts shrink the rectangle, leaving a border of kEdgeMargin pixels where
    // auto-scroll starts.
    InflateRect(&inner, -kEdgeMargin, -kEdgeMargin);
    POINT point = {x, y};
    HWND window = GetParent(viewport);
    if (PtInRect(&inner, point)) {
        if (gMouse.catalogScroll == window)
            CatalogScrollStop();
    } else if (!gMouse.catalogScroll) {
        // The window is remembered only if the timer was really set, so after a failure the next
        // move in the border tries again.
        if (SetTimer(window, TIMER_AUTOSCROLL, 50, SMouseAutoScrollProc))
            gMouse.catalogScroll = window;
    }
    return RC_OK;
}

extern "C" ResultCode SViewDragExit(HWND viewport, int32_t x, int32_t y, RPartInst* inst, int32_t owner)
{
    // The timer stops before the engine hears of the exit, and stops even if that call fails.
    CatalogScrollStop();
    return CatalogDragSend(viewport, x, y, inst, owner, 0x4000, 0);
}

extern "C" ResultCode SViewDrop(HWND viewport, int32_t x, int32_t y, RPartInst* inst, int32_t owner)
{
    CatalogScrollStop();
    return CatalogDragSend(viewport, x, y, inst, owner, 0x3000, 0);
}

extern "C" HBITMAP SDragViewNew(RPartInst* inst, int32_t width, int32_t height, int32_t flags)
{
    return ESDragViewNew(inst, width, height, flags);
}

extern "C" ResultCode SViewScrollBarReset(HWND window)
{
    SView* view = window ? SViewGet(window) : nullptr;
    if (!view)
        return RC_FAIL;
    // Nothing to set in such a view, which is a success and not a failure.
    if (!IsParallel(view))
        return RC_OK;
    const struct {
        int32_t control;
        HWND bar;
    } bars[] = {{0x4001, view->hScroll}, {0x4002, view->vScroll}};
    for (const auto& b : bars) {
        SCROLLINFO info = ScrollInfoAll();
        // The engine fills the record, which then goes to the bar as a whole. The horizontal bar
        // is handled first, so it may already be updated when the vertical one fails.
        if (ESViewScrollBarReset(view->view, &info, b.control) == RC_FAIL)
            return RC_FAIL;
        if (!b.bar)
            return RC_FAIL;
        SetScrollInfo(b.bar, SB_CTL, &info, TRUE);
    }
    return RC_OK;
}

extern "C" ResultCode SViewDistAdjustReset(HWND window)
{
    SView* view = window ? SViewGet(window) : nullptr;
    if (!view)
        return RC_FAIL;
    if (!IsParallel(view))
        return RC_OK;
    SCROLLINFO info = ScrollInfoAll();
    if (ESViewDistAdjustReset(view->view, &info) == RC_FAIL)
        return RC_FAIL;
    // The range goes in before the position, because a trackbar clips a position to its current
    // range. Redrawing is left to the last message, so the control is painted once.
    SendMessageA(view->distance, TBM_SETRANGEMIN, FALSE, info.nMin);
    SendMessageA(view->distance, TBM_SETRANGEMAX, FALSE, info.nMax);
    SendMessageA(view->distance, TBM_SETPAGESIZE, 0, static_cast<LPARAM>(info.nPage));
    SendMessageA(view->distance, TBM_SETPOS, TRUE, info.nPos);
    return RC_OK;
}

extern "C" ResultCode SViewScroll(HWND window, HWND control, int32_t code, int32_t action, int32_t position)
{
    if (!window)
        return RC_FAIL;
    // The view is made active first, and by a sent message, so this is finished before the engine
    // gets the action.
    if (window != gActiveView && gShell.viewClient)
        SendMessageA(gShell.viewClient, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(window), 0);
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    // The test for a null control keeps it from matching a view that has no trackbar.
    if (control && control == view->distance)
        return SViewDistAdjust(window, action, position);
    HWND bar = code == 0x4002 ? view->vScroll : view->hScroll;
    SCROLLINFO info = ScrollInfoAll();
    if (!bar || !GetScrollInfo(bar, SB_CTL, &info))
        return RC_FAIL;
    // For these two actions the position comes from the caller; for others the bar's own position
    // is used.
    if (action == 5 || action == 6)
        info.nPos = position;
    ResultCode result = ScrollSend(view, code, action, &info);
    if (result != RC_OK)
        return result;
    SCROLLINFO back = {};
    back.cbSize = sizeof back;
    // Only the position is written back; range and page size stay as they are.
    back.fMask = SIF_POS;
    back.nPos = info.nPos;
    SetScrollInfo(bar, SB_CTL, &back, TRUE);
    InvalidateRect(view->viewport, nullptr, FALSE);
    return RC_OK;
}

// The position argument has no name because the value is read from the trackbar itself.
ResultCode SViewDistAdjust(HWND window, int32_t code, int32_t)
{
    SView* view = window ? SViewGet(window) : nullptr;
    if (!view)
        return RC_FAIL;
    // Code 6 opens the distance tip if there is none, and code 5 closes it.
    if (code == 6 && !gShell.distanceTip)
        SDistTipShow(window);
    else if (code == 5 && gShell.distanceTip)
        SDistTipHide();
    // A trackbar has no scroll record of its own, so its range, page and position are collected by
    // message into the form ScrollSend takes.
    SCROLLINFO info = ScrollInfoAll();
    info.nMin = static_cast<int>(SendMessageA(view->distance, TBM_GETRANGEMIN, 0, 0));
    info.nMax = static_cast<int>(SendMessageA(view->distance, TBM_GETRANGEMAX, 0, 0));
    info.nPage = static_cast<UINT>(SendMessageA(view->distance, TBM_GETPAGESIZE, 0, 0));
    info.nPos = static_cast<int>(SendMessageA(view->distance, TBM_GETPOS, 0, 0));
    ResultCode result = ScrollSend(view, 0x4004, code, &info);
    if (result != RC_OK)
        return result;
    InvalidateRect(view->viewport, nullptr, FALSE);
    return RC_OK;
}

ResultCode SDistTipShow(HWND window)
{
    if (gShell.distanceTip)
        return RC_FAIL;
    // Made hidden and without size, then placed and shown in one step below. The view window owns
    // it, so Windows destroys the tip with that window.
    HWND tip = CreateWindowExA(0, gShell.hoverClass, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, window, nullptr,
                               gShell.program, nullptr);
    if (!tip)
        return RC_FAIL;
    POINT cursor = {};
    CursorPosGet(&cursor);
    // Left of the cursor and centred on its height, moved when that would be off the screen. A
    // cursor at (500, 300) gives (334, 292); one at (100, 5) would give (-66, -3) and gets (116,
    // 5) instead.
    int x = cursor.x - (kDistTipWidth + 16);
    int y = cursor.y - kDistTipHeight / 2;
    if (x < 0)
        x = cursor.x + 16;
    if (y < 0)
        y = cursor.y;
    // SWP_NOACTIVATE leaves the focus where it is while the user works the trackbar.
    SetWindowPos(tip, nullptr, x, y, kDistTipWidth, kDistTipHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    gShell.distanceTip = tip;
    return RC_OK;
}

ResultCode SDistTipHide(void)
{
    if (!gShell.distanceTip)
        return RC_FAIL;
    // The tip may already be gone with its owner; the handle is cleared in both cases so a new one
    // can be shown.
    if (IsWindow(gShell.distanceTip))
        DestroyWindow(gShell.distanceTip);
    gShell.distanceTip = nullptr;
    return RC_OK;
}

extern "C" ResultCode SViewZoom(HWND window, HWND combo)
{
    SView* view = window && combo ? SViewGet(window) : nullptr;
    if (!view)
        return RC_FAIL;
    float value = 0;
    LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (IsParallel(view)) {
        char text[kZoomTextSize + 1] = "";
        GetWindowTextA(combo, text, sizeof text);
        // atof stops at the first character that is not part of a number, so "150%" gives 150 and
        // a text without a leading number gives 0. In that last case a selected entry whose data
        // is -1 asks for a fit to the window.
        value = static_cast<float>(atof(text));
        if (value <= 0 && selected != CB_ERR && SendMessageA(combo, CB_GETITEMDATA, selected, 0) == -1)
            value = -1;
    } else if (selected != CB_ERR) {
        // Views that are not parallel ignore the text and use the number stored with the entry.
        // With nothing selected the value stays 0 and the range check refuses it.
        value = static_cast<float>(static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, selected, 0)));
    }
    if (value >= 0) {
        // Accepted values run from 1 to 1000, both included.
        if (value < 1 || value > 1000)
            return RC_FAIL;
        ResultCode result = ESViewZoom(view->view, value);
        // A new zoom changes what the scroll bars stand for, so they are reset once the engine has
        // accepted it.
        if (result == RC_OK)
            SViewScrollBarReset(window);
        return result;
    }
    if (!IsParallel(view)) {
        PostMessageA(gShell.frame, WM_COMMAND, MAKEWPARAM(212, 0), 0);
        return RC_OK;
    }
    return FitToWindow(view, &value);
}

extern "C" ResultCode SViewZoomUpDown(HWND window, HWND combo, int32_t up)
{
    SView* view = window && combo ? SViewGet(window) : nullptr;
    if (!view)
        return RC_FAIL;
    bool parallel = IsParallel(view);
    float current = 0;
    // The step starts from the zoom in a parallel view and from the lens value in others.
    ResultCode result = parallel ? ESViewZoomGet(view->view, &current) : ESViewLensGet(view->view, &current);
    if (result != RC_OK)
        return result;
    float next = SZoomStepNext(current, up, parallel);
    // -1 means there is no step to take, which is not an error.
    if (next == -1)
        return RC_OK;
    return ESViewZoom(view->view, next);
}

extern "C" ResultCode SViewViewChange(HWND window, HWND combo)
{
    SView* view = window && combo ? SViewGet(window) : nullptr;
    if (!view)
        return RC_FAIL;
    LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return RC_FAIL;
    // The entry's data, not its place in the box, is the index into the engine's view map. -1 is
    // also what the box returns on an error.
    LRESULT data = SendMessageA(combo, CB_GETITEMDATA, selected, 0);
    if (data == -1)
        return RC_FAIL;
    int32_t index = static_cast<int32_t>(data);
    EViewMap* entry = ESViewMapPtr(EngineGet(), index);
    if (!entry)
        return RC_FAIL;
    return SEWindowViewShow(index, entry);
}

extern "C" ResultCode SViewRotate(HWND window, float degrees)
{
    SView* view = window ? SViewGet(window) : nullptr;
    if (!view)
        return RC_FAIL;
    // With Shift held the selection is reset and the degrees are ignored.
    ResultCode result = AsyncKeyDown(VK_SHIFT) ? ESViewObjReset(view->view) : ESViewRotate(view->view, degrees);
    if (result != RC_OK)
        return result;
    return SViewScrollBarReset(window);
}

extern "C" int32_t SViewGridStateGet(HWND window)
{
    SView* view = window ? SViewGet(window) : nullptr;
    // A window without a view reports 0 and not an error code.
    return view ? ESViewGridStateGet(view->view) : 0;
}
