// The toolbar's zoom and view boxes, the zoom and lens steps of the zoom buttons, the zoom
// box's tip, files dropped on the frame and the arrow and Tab keys of a view.
#include "shell.h"

#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include "textcopy.h"

namespace {

// The text is what the box shows and data is the number SEToolBarZoomComboSelect matches against.
// A data of -1 can't be matched, because that function refuses negative values first.
struct ZoomEntry {
    const char* text;
    int data;
};

const ZoomEntry kZoomEntries[] = {
    {"800%", 800}, {"400%", 400}, {"200%", 200}, {"150%", 150}, {"100%", 100},
    {"75%", 75},   {"50%", 50},   {"25%", 25},   {"Fit in Window", -1},
};
const ZoomEntry kLensEntries[] = {
    {"2x Telephoto", 250}, {"Telephoto", 125}, {"Normal", 70}, {"Wide Angle", 50}, {"Fish Eye", 25}, {"Custom ...", -1},
};
// Both are positions in the tables above, 4 for "100%" and 2 for "Normal", so they must move with
// any entry added or removed before them.
const int kZoomSelected = 4;
const int kLensSelected = 2;

// SZoomStepNext needs both tables in descending order and ended by -1, which is how it finds their
// length.
const float kZoomSteps[] = {1000, 900, 800, 700, 600, 500, 400, 350, 300, 250, 200, 150, 100, 75, 50, 25, 10, 5, 1, -1};
const float kLensSteps[] = {500, 415, 330, 250, 205, 165, 125, 105, 85, 70, 60, 50, 36.5f, 25, 15, 5, -1};

// Room for the leading '1', a path of up to 259 characters and the terminator.
const int kDropNameSize = 261;
char gDropName[kDropNameSize];

// Any answer other than 1, and a window with no view, counts as not parallel.
bool IsParallelView(HWND window)
{
    SView* view = SViewGet(window);
    return view && ESViewIsParallel(view->view) == 1;
}

} // namespace

// With disable set, the box is left empty and the result is RC_FAIL even though the clearing was
// done.
extern "C" ResultCode SToolBarZoomComboReset(int32_t disable, int32_t parallel)
{
    HWND combo = gShell.zoomCombo;
    if (!combo)
        return RC_FAIL;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    if (disable)
        return RC_FAIL;
    EnableWindow(combo, TRUE);
    const ZoomEntry* entries = parallel ? kZoomEntries : kLensEntries;
    size_t count = parallel ? sizeof kZoomEntries / sizeof *kZoomEntries : sizeof kLensEntries / sizeof *kLensEntries;
    for (size_t i = 0; i < count; ++i) {
        LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].text));
        // The data goes to the index that CB_ADDSTRING returned; a negative return means the entry
        // was not added.
        if (at >= 0)
            SendMessageA(combo, CB_SETITEMDATA, at, static_cast<LPARAM>(entries[i].data));
    }
    SendMessageA(combo, CB_SETCURSEL, parallel ? kZoomSelected : kLensSelected, 0);
    return RC_OK;
}

extern "C" ResultCode SEToolBarZoomComboReset(int32_t disable, int32_t parallel)
{
    return SToolBarZoomComboReset(disable, parallel);
}

extern "C" ResultCode SEToolBarZoomComboSelect(float value, int32_t parallel)
{
    HWND combo = gShell.zoomCombo;
    if (!combo || value < 0)
        return RC_FAIL;
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The match is exact: a lens of 125 selects "Telephoto", while 36.5 equals no whole number
        // and falls through to "Custom ...".
        if (static_cast<float>(static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, i, 0))) == value) {
            SendMessageA(combo, CB_SETCURSEL, i, 0);
            return RC_OK;
        }
    }
    char text[40];
    if (parallel) {
        // Selecting an entry rewrites the box's text, so this comes before SetWindowTextA. A zoom
        // of 300 selects "Fit in Window", then shows "300%".
        SendMessageA(combo, CB_SETCURSEL, count - 1, 0);
        snprintf(text, sizeof text, "%d%%", static_cast<int>(value));
    } else {
        snprintf(text, sizeof text, "%s", "Custom ...");
    }
    SetWindowTextA(combo, text);
    return RC_OK;
}

// Gives the nearest step strictly beyond current, which need not be a step itself: a zoom of 120
// goes up to 150 and down to 100. Past either end the result is -1, so callers must check for it.
float SZoomStepNext(float current, int32_t up, int32_t parallel)
{
    const float* steps = parallel ? kZoomSteps : kLensSteps;
    int count = 0;
    while (steps[count] != -1)
        ++count;
    if (!up) {
        for (int i = 0; i < count; ++i)
            if (steps[i] < current)
                return steps[i];
    } else {
        for (int i = count - 1; i >= 0; --i)
            if (steps[i] > current)
                return steps[i];
    }
    return -1;
}

extern "C" ResultCode SToolBarViewComboReset(int32_t empty)
{
    if (!gShell.viewCombo)
        return RC_FAIL;
    if (empty)
        SendMessageA(gShell.viewCombo, CB_RESETCONTENT, 0, 0);
    return RC_OK;
}

// The buffer must hold SZOOM_TIP_SIZE characters. Without a window the tip names both uses of the
// box.
extern "C" ResultCode SToolTipZoomComboGet(HWND window, char* text)
{
    if (!text)
        return RC_OK;
    const char* tip = !window ? "Zoom/Lens" : IsParallelView(window) ? "Zoom" : "Lens";
    TextCopy(text, SZOOM_TIP_SIZE, tip);
    return RC_OK;
}

// Files open in the order of the drop; the first failure is shown and ends the loop, leaving the
// remaining files unopened.
extern "C" ResultCode SFrameDropFiles(HWND, HDROP drop)
{
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH + 1] = "";
        // With no buffer the call returns the path's length without its terminator, so 259 is the
        // longest accepted.
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        gDropName[0] = '1';
        ResultCode result;
        // A longer path would open another file if it were cut; it is refused whole.
        if (length >= MAX_PATH || !DragQueryFileA(drop, i, path, sizeof path) ||
            !TextCopy(gDropName + 1, sizeof gDropName - 1, path)) {
            result = RC_FILE_BAD_PATH;
            char shown[MAX_PATH + 1];
            DragQueryFileA(drop, i, shown, sizeof shown);
            TextCopyPart(gDropName + 1, sizeof gDropName - 1, shown, MAX_PATH - 1);
        } else {
            result = ESFileOpen(gDropName);
        }
        if (result != RC_OK) {
            SErrorMessageShow(result, gDropName);
            return result;
        }
    }
    return RC_OK;
}

// SViewEventNew hands over an event that must be freed on each way out once it has succeeded.
extern "C" ResultCode SKeyProcess(HWND window, int32_t key, int32_t repeat, int32_t keyData)
{
    ESEvent* event = nullptr;
    SView* view = nullptr;
    ResultCode made = SViewEventNew(window, 1, 0, 0, static_cast<uint32_t>(repeat), &event, &view);
    if (made != RC_OK)
        return made;
    event->vkey = static_cast<uint32_t>(key);
    event->keyData = static_cast<uint32_t>(keyData);
    bool shift = AsyncKeyDown(VK_SHIFT);
    bool ctrl = AsyncKeyDown(VK_CONTROL);
    ResultCode result = RC_OK;
    if (key == VK_TAB) {
        event->detail = shift ? 4 : 0;
        event->action = shift ? 22 : 23;
        result = ESKey(event);
        free(event);
        return result;
    }
    // The four arrow codes are consecutive, from VK_LEFT to VK_DOWN. Other keys are dropped with
    // RC_OK.
    if (key < VK_LEFT || key > VK_DOWN) {
        free(event);
        return RC_OK;
    }
    bool parallel = ESViewIsParallel(view->view) == 1;
    bool send = true;
    // A selection takes precedence over Ctrl: with something selected, only Shift changes the
    // action.
    if (EdSelListGet()) {
        event->detail = shift ? 4 : 0;
        event->action = shift ? 21 : 20;
    } else if (ctrl) {
        event->detail = 8;
        event->action = 18;
        // In a parallel view, Ctrl or Shift with an arrow sends nothing, yet the scroll bars are
        // still reset below.
        send = !parallel;
    } else if (shift) {
        event->detail = 4;
        event->action = 19;
        send = !parallel;
    } else {
        event->action = parallel ? 18 : 17;
    }
    if (send)
        result = ESKey(event);
    free(event);
    if (result != RC_OK)
        return result;
    if (parallel) {
        SViewScrollBarReset(window);
        SViewDistAdjustReset(window);
    }
    return RC_OK;
}

// TRUE keeps the enumeration going, so each child window gets repainted, without erasing its
// background.
BOOL CALLBACK SViewInvalidateProc(HWND window, LPARAM)
{
    InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

// FALSE ends the enumeration at the first view whose file is of kind 0, 1 or 4; windows without a
// view are passed over.
BOOL CALLBACK SDocViewFindProc(HWND window, LPARAM)
{
    SView* view = SViewGet(window);
    if (!view)
        return TRUE;
    FileKind kind = ESFileTypeGet(view->view);
    return kind == 0 || kind == 1 || kind == 4 ? FALSE : TRUE;
}
