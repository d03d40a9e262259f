// The mouse in view windows: one state machine for the process turns presses, moves and
// releases into the engine's mouse events (clicks, drags of the selection, walks and pans),
// shows hover tips after the pointer rests, and ends every gesture when a menu opens.
#include "shell.h"

#include <stdlib.h>
#include "worldwin.h"

// The state names the gesture in progress and the window is the view it belongs to. Handlers
// change both, so a gesture has to be ended completely before another begins.
MouseState gMouse;

namespace {

const int kHoverThreshold = 1;
const int kDragThreshold = 3;
const int kPanCursor = 127;

const ESPickInfo kNoPick = {-1, -1, nullptr, -1};

// The distance must exceed the threshold on at least one axis. With a threshold of 3, going from
// (100,100) to (103,103) is still a click, and reaching 104 on either axis is a drag.
bool MovedBeyond(POINT from, int32_t x, int32_t y, int threshold)
{
    return abs(x - from.x) > threshold || abs(y - from.y) > threshold;
}

// What a move or release hands the engine: the press's pick when it named an instance.
ESPickInfo PickCopy(void)
{
    // Kinds 2 and 5 are the instances that SMouse1Down accepts. The kind 3 pick of a background
    // drag points to a POINT, so it must not reach the engine as an instance.
    return gMouse.pick.object && (gMouse.pick.kind == 2 || gMouse.pick.kind == 5) ? gMouse.pick : kNoPick;
}

void PickClear(void)
{
    gMouse.pick = kNoPick;
}

// One event may be sent several times with different actions, so each sending stamps a fresh time.
ResultCode Send(ESEvent* event, int32_t action, ESPickInfo* pick)
{
    event->time = SEventTime();
    event->action = action;
    return ESMouse(event, pick);
}

// True when the viewport under the cursor is this view's own and the cursor lies inside it.
bool CursorOverOwnViewport(const SView* view, bool* ownWindow)
{
    POINT cursor = {};
    *ownWindow = false;
    if (!CursorPosGet(&cursor))
        return false;
    HWND under = SViewWindowFromPoint(cursor.x, cursor.y);
    if (!under || under != view->viewport)
        return false;
    *ownWindow = true;
    // A false result with ownWindow true means that the cursor is over this viewport's window but
    // outside the area accepted here. ObjectMove treats that differently from being over another
    // window.
    return CursorInViewport(view->viewport, 0, nullptr);
}

// With the capture, moves and the release still arrive after the pointer has left the viewport.
void CaptureTo(const SView* view)
{
    if (view->viewport)
        SetCapture(view->viewport);
}

// A hover holds no capture (the frame's shortcut keys are not translated while a window holds
// one): the system tells the viewport instead when the pointer leaves it.
void LeaveTrack(const SView* view)
{
    if (!view->viewport)
        return;
    // The request is used up when the leave message is delivered, so each new hover has to make it
    // again.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, view->viewport, 0};
    TrackMouseEvent(&track);
}

void AutoScrollTimerStart(HWND window)
{
    // The flag keeps further moves from restarting the 50 ms interval. It is set only when
    // SetTimer succeeds, so a failed start is tried again on the next move.
    if (!gMouse.autoScrollTimer && SetTimer(window, TIMER_AUTOSCROLL, 50, SMouseAutoScrollProc))
        gMouse.autoScrollTimer = true;
}

// A drag that went out of the view: the no-entry cursor, and the engine told once.
void DragOutside(ESEvent* event, ESPickInfo* pick)
{
    gMouse.inside = false;
    SetCursor(gShell.noCursor);
    // A 1024 goes out only if a 256 went before it. Clearing the flag makes a drag that returns to
    // the view begin again with a new 256.
    if (gMouse.dragBeginSent) {
        gMouse.dragBeginSent = false;
        Send(event, 1024, pick);
    }
}

// Once past the threshold a press stays a drag, even if the pointer goes back. Inside the view the
// engine gets 256 once, at the point of the press, and then 512 for every move, the first
// included. Outside it gets a single 1024.
ResultCode ObjectMove(HWND window, SView* view, ESEvent* event, ESPickInfo* pick)
{
    if (!gMouse.objectDragStarted && MovedBeyond(gMouse.objectPress, event->x, event->y, kDragThreshold))
        gMouse.objectDragStarted = true;
    if (!gMouse.objectDragStarted)
        return RC_OK;
    bool own = false;
    if (CursorOverOwnViewport(view, &own)) {
        gMouse.inside = true;
        if (!gMouse.dragBeginSent) {
            // The drag takes the part where it was pressed, also when it comes back into the
            // view: the part keeps its place under the pointer.
            POINT at = {event->x, event->y};
            event->x = gMouse.objectPress.x;
            event->y = gMouse.objectPress.y;
            ResultCode result = Send(event, 256, pick);
            event->x = at.x;
            event->y = at.y;
            // If the engine refuses the drag, the whole gesture is undone here. The later release
            // then finds MOUSE_IDLE and sends no drop.
            if (result != RC_OK) {
                gMouse.state = MOUSE_IDLE;
                ReleaseCapture();
                AutoScrollTimerStop(window);
                PickClear();
                gMouse.inside = false;
                gMouse.objectDragStarted = false;
                return result;
            }
            gMouse.dragBeginSent = true;
        }
        // The timer runs only while the cursor is in the strip of kEdgeMargin along the viewport's
        // edge.
        if (CursorInViewport(view->viewport, kEdgeMargin, nullptr))
            AutoScrollTimerStop(window);
        else
            AutoScrollTimerStart(window);
        return Send(event, 512, pick);
    }
    // Over another window, a scroll that is already running goes on.
    if (own)
        AutoScrollTimerStop(window);
    DragOutside(event, pick);
    return RC_OK;
}

// A parallel view pans by the step from the previous position to this one. In other views the move
// only starts the walk timer, and SMouseWalkProc is called from then on.
ResultCode BackgroundMove(HWND window, SView* view, ESEvent* event)
{
    if (!gMouse.backgroundDragStarted &&
        MovedBeyond(gMouse.backgroundPress, event->x, event->y, kDragThreshold))
        gMouse.backgroundDragStarted = true;
    if (!gMouse.backgroundDragStarted)
        return RC_OK;
    // The pick points into gMouse itself, so the pointer remains valid after this call.
    gMouse.pick = {3, -1, &gMouse.backgroundPress, -1};
    if (ESViewIsParallel(view->view) == 1)
        return SMousePanStep(window, gMouse.previous, POINT{event->x, event->y});
    if (!gMouse.walkTimer && SetTimer(window, TIMER_WALK, 50, SMouseWalkProc))
        gMouse.walkTimer = true;
    return RC_OK;
}

// Hover is dealt with before the gesture, so a move that starts tracking also sends its first 48
// below. The event made here belongs to this function and is freed at the end.
ResultCode MoveHandle(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    ESEvent* event = nullptr;
    SView* view = nullptr;
    ResultCode made = SViewEventNew(window, 0, x, y, keys, &event, &view);
    if (made != RC_OK)
        return made;
    ESPickInfo pick = PickCopy();

    // SMouseTimer sets the reference point when the pointer rests, and a jitter of one pixel does
    // not count as moving.
    if (MovedBeyond(gMouse.hoverRef, x, y, kHoverThreshold)) {
        if (gMouse.state == MOUSE_TIP)
            SMouseHoverEnd(window);
        if (gMouse.state == MOUSE_IDLE && !gMouse.menuLoop) {
            gMouse.state = MOUSE_TRACKING;
            gMouse.window = window;
            LeaveTrack(view);
            // Without a callback the timer sends WM_TIMER to the window; SMouseTimer answers to
            // this id.
            SetTimer(window, TIMER_HOVER, 400, nullptr);
        }
    }

    ResultCode result = RC_OK;
    if (gMouse.state == MOUSE_OBJECT)
        result = ObjectMove(window, view, event, &pick);
    else if (gMouse.state == MOUSE_BACKGROUND)
        result = BackgroundMove(window, view, event);
    else if (gMouse.state == MOUSE_TRACKING) {
        bool own = false;
        if (CursorOverOwnViewport(view, &own))
            result = Send(event, 48, &pick);
        else
            SMouseHoverEnd(window);
    }
    free(event);
    return result;
}

// Ends the press according to its state. A press that never became a drag sends 16. An object drag
// ends with 768 inside the view or 1024 outside it, and a background drag sends nothing and only
// stops the walk.
ResultCode ReleaseHandle(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    ESEvent* event = nullptr;
    SView* view = nullptr;
    ResultCode made = SViewEventNew(window, 0, x, y, keys, &event, &view);
    if (made != RC_OK)
        return made;
    event->detail = 1;
    ESPickInfo pick = PickCopy();
    ResultCode result = RC_OK;
    ResultCode gotoResult = RC_OK;

    // With this flag the release is sent first, whatever the state. If it fails, its result takes
    // precedence over that of the gesture.
    if (SMouseEditModeFlagGet() & 64)
        gotoResult = Send(event, 16, &pick);

    if (gMouse.state == MOUSE_OBJECT) {
        // The state changes before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so code
        // running on that message already finds the gesture over.
        gMouse.state = MOUSE_IDLE;
        ReleaseCapture();
        AutoScrollTimerStop(window);
        if (gMouse.objectDragStarted) {
            gMouse.objectDragStarted = false;
            gMouse.dragBeginSent = false;
            // When inside is false, either DragOutside has already ended the drag for the engine
            // or the drag never began there, so nothing more is sent.
            if (gMouse.inside) {
                gMouse.inside = false;
                bool own = false;
                POINT at = {};
                // The cursor is read afresh, and the drop uses that position instead of the one in
                // the message.
                if (CursorOverOwnViewport(view, &own) && CursorInViewport(view->viewport, 0, &at)) {
                    event->x = at.x;
                    event->y = at.y;
                    result = Send(event, 768, &pick);
                } else {
                    // A drag that ends outside is reported at the point where it was pressed.
                    event->x = gMouse.objectPress.x;
                    event->y = gMouse.objectPress.y;
                    result = Send(event, 1024, &pick);
                }
            }
        } else {
            result = Send(event, 16, &pick);
        }
    } else if (gMouse.state == MOUSE_BACKGROUND) {
        gMouse.state = MOUSE_IDLE;
        ReleaseCapture();
        SetCursor(gShell.arrowCursor);
        if (gMouse.backgroundDragStarted) {
            gMouse.backgroundDragStarted = false;
            WalkTimerStop(window);
            InvalidateRect(window, nullptr, FALSE);
        } else {
            result = Send(event, 16, &pick);
        }
    }
    // An instance pick lasts only for its press; otherwise later hover moves would hand it to the
    // engine through PickCopy.
    if (gMouse.pick.kind == 2 || gMouse.pick.kind == 5)
        PickClear();
    free(event);
    return gotoResult != RC_OK ? gotoResult : result;
}

// The right and middle buttons; nothing while a selection is being dragged.
ResultCode OtherButton(HWND window, int32_t x, int32_t y, uint32_t keys, int32_t button, int32_t action)
{
    if (gMouse.state == MOUSE_OBJECT && gMouse.objectDragStarted)
        return RC_OK;
    ESEvent* event = nullptr;
    ResultCode made = SViewEventNew(window, 0, x, y, keys, &event);
    if (made != RC_OK)
        return made;
    event->detail = button;
    ESPickInfo pick = kNoPick;
    // A double click goes without a pick, while a release carries an empty one.
    ResultCode result = Send(event, action, action == 32 ? nullptr : &pick);
    free(event);
    return result;
}

} // namespace

// Decides which gesture a press may become, and sends no ESMouse event yet, since only a later
// move or the release tells a drag from a click. An instance that is selected, or whose pick has a
// handle, can be dragged. Anything else, an unselected instance included, starts a background
// gesture.
extern "C" ResultCode SMouse1Down(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    ESEvent* event = nullptr;
    SView* view = nullptr;
    ResultCode made = SViewEventNew(window, 0, x, y, keys, &event, &view);
    if (made != RC_OK)
        return made;
    event->detail = 1;
    event->action = -1;
    // The hover must end first, because the state is overwritten below and the tip would no longer
    // be recognised.
    SMouseHoverEnd(window);
    gMouse.window = window;
    ESPickScene(event, &gMouse.pick);
    bool instance = (gMouse.pick.kind == 2 || gMouse.pick.kind == 5) && gMouse.pick.object;
    if (instance && (gMouse.pick.handle != -1 || EdSelListItem(static_cast<RPartInst*>(gMouse.pick.object)))) {
        gMouse.state = MOUSE_OBJECT;
        CaptureTo(view);
        gMouse.objectPress = {x, y};
    } else {
        gMouse.state = MOUSE_BACKGROUND;
        CaptureTo(view);
        gMouse.backgroundPress = {x, y};
        if (ESViewIsParallel(view->view) == 1 && AsyncKeyDown(VK_CONTROL)) {
            if (HCURSOR pan = LoadCursorA(ShellInstance(), MAKEINTRESOURCEA(kPanCursor)))
                SetCursor(pan);
        }
    }
    free(event);
    return RC_OK;
}

extern "C" ResultCode SMouse1Double(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    ESEvent* event = nullptr;
    ResultCode made = SViewEventNew(window, 0, x, y, keys, &event);
    if (made != RC_OK)
        return made;
    event->detail = 1;
    // Picks again, since the release of the first click has cleared an instance pick.
    ESPickScene(event, &gMouse.pick);
    ResultCode result = Send(event, 32, &gMouse.pick);
    free(event);
    return result;
}

extern "C" ResultCode SMouseMove(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    gMouse.last = {x, y};
    ResultCode result = MoveHandle(window, x, y, keys);
    // Set only after the move is handled, because a pan needs the former position. The last
    // position is set before it and is what SMouseTimer reads.
    gMouse.previous = {x, y};
    return result;
}

extern "C" ResultCode SMouse1Up(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    ResultCode result = ReleaseHandle(window, x, y, keys);
    // ReleaseHandle can fail before it reaches its own stop, and the walk would then go on without
    // a button held.
    if (result != RC_OK)
        WalkTimerStop(window);
    return result;
}

extern "C" ResultCode SMouse2Down(HWND, int32_t, int32_t, uint32_t)
{
    return RC_OK;
}

extern "C" ResultCode SMouse3Down(HWND, int32_t, int32_t, uint32_t)
{
    return RC_OK;
}

extern "C" ResultCode SMouse2Up(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    return OtherButton(window, x, y, keys, 2, 16);
}

extern "C" ResultCode SMouse3Up(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    // Each button has its own bit in the event's detail: 1, 2 and 4 for buttons 1, 2 and 3.
    return OtherButton(window, x, y, keys, 4, 16);
}

extern "C" ResultCode SMouse2Double(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    return OtherButton(window, x, y, keys, 2, 32);
}

extern "C" ResultCode SMouse3Double(HWND window, int32_t x, int32_t y, uint32_t keys)
{
    return OtherButton(window, x, y, keys, 4, 32);
}

// Shows the tip on the second quiet tick. After a move from (10,10) to (50,10), one tick only
// takes (50,10) as the reference, and the next shows the tip if the pointer has stayed within one
// pixel.
extern "C" ResultCode SMouseTimer(HWND window, UINT_PTR id)
{
    if (id != TIMER_HOVER)
        return RC_OK;
    RECT client;
    POINT cursor = {};
    GetClientRect(window, &client);
    CursorPosGet(&cursor);
    ScreenToClient(window, &cursor);
    // The view window lies two levels below the frame, and tips appear only while that frame is
    // the active window.
    HWND frame = GetParent(GetParent(window));
    if (gMouse.menuLoop || !gShell.options || gShell.options->showToolTips != 1 || GetActiveWindow() != frame ||
        !PtInRect(&client, cursor) || AsyncKeyDown(VK_LBUTTON) || AsyncKeyDown(VK_RBUTTON))
        return RC_OK;
    if (MovedBeyond(gMouse.hoverRef, gMouse.last.x, gMouse.last.y, kHoverThreshold)) {
        gMouse.hoverRef = gMouse.last;
        return RC_OK;
    }
    // During a press of either kind there is no tip.
    if (gMouse.state != MOUSE_IDLE && gMouse.state != MOUSE_TRACKING)
        return RC_OK;
    SView* view = SViewGet(window);
    // Tracking has already asked for the leave message; a tip that starts from idle has not.
    if (gMouse.state == MOUSE_IDLE && view)
        LeaveTrack(view);
    gMouse.state = MOUSE_TIP;
    gMouse.window = window;

    ESEvent* event = nullptr;
    ResultCode made = SViewEventNew(window, 0, gMouse.last.x, gMouse.last.y, 0, &event);
    if (made != RC_OK)
        return made;
    // The engine writes the name through the pick's object pointer. The buffer is emptied first,
    // so a name left unwritten reads as none, and its last byte is set afterwards to bound the
    // text.
    gMouse.tipText[0] = '\0';
    ESPickInfo pick = {0, -1, gMouse.tipText, -1};
    ResultCode result = Send(event, 64, &pick);
    free(event);
    if (result != RC_OK)
        return result;
    gMouse.tipText[kTipTextSize - 1] = '\0';
    if (gMouse.tip && IsWindow(gMouse.tip))
        DestroyWindow(gMouse.tip);
    gMouse.tip = nullptr;
    // A part without a name gets no tip, rather than an empty box.
    if (!gMouse.tipText[0])
        return RC_OK;
    // Created with no size and not visible; SHoverWindowPlace receives it together with its text.
    gMouse.tip = CreateWindowExA(0, gShell.hoverClass, gMouse.tipText, WS_POPUP | WS_BORDER, 0, 0, 0, 0, window,
                                 nullptr, gShell.program, nullptr);
    if (gMouse.tip)
        SHoverWindowPlace(gMouse.tip, gMouse.tipText);
    return RC_OK;
}

extern "C" ResultCode SMenuLoopEnter(HWND window)
{
    // Set before the gesture ends, so that a move arriving meanwhile cannot start a new hover.
    gMouse.menuLoop = true;
    // The gesture ends on the window that holds its capture and timers.
    if (gMouse.window && IsWindow(gMouse.window))
        window = gMouse.window;
    switch (gMouse.state) {
    case MOUSE_TIP:
    case MOUSE_TRACKING:
        SMouseHoverEnd(window);
        break;
    case MOUSE_BACKGROUND:
        SMouseBackgroundRelease(window);
        break;
    case MOUSE_OBJECT:
        SMouseDragCancel(window);
        break;
    case MOUSE_IDLE:
        TabPageDragOff();
        break;
    }
    return RC_OK;
}

void SMousePointerLeft(HWND window)
{
    // A late leave message from another view must not end the hover that has since begun in this
    // one.
    if ((gMouse.state == MOUSE_TIP || gMouse.state == MOUSE_TRACKING) && gMouse.window == window)
        SMouseHoverEnd(window);
}

extern "C" ResultCode SMenuLoopExit(void)
{
    // Only the flag is cleared: a gesture ended by the menu is not resumed, and the next move may
    // start a hover again.
    gMouse.menuLoop = false;
    return RC_OK;
}

int32_t SMouseStateGet(void)
{
    return gMouse.state;
}
