// Object viewers: popup windows that show one catalog item in a preview scene of its own,
// spun with the left mouse button, listed so that closing a catalog closes the viewers of its
// items; and the world window's commands on catalog items.
#include "shell.h"

#include <stdlib.h>

namespace {

// Hung on the viewer window's first word; the engine fills the preview.
struct SObjView {
    int32_t unused[2];
    // The table of viewers points at this member inside the record, so its slot must be emptied
    // before the record is freed.
    ESObjView view;
};

// Null until the first viewer is opened; SObjViewNew makes the table then.
HTable* gViewers = nullptr;
const int32_t kViewerSlots = 8;

// One spin at a time for all viewers.
bool gSpinning = false;
// Where the last successful spin step ended, in the viewer's client coordinates.
POINT gLast = {};

SObjView* RecordOf(HWND window)
{
    // Null for a window whose record isn't attached yet or is already destroyed; the handlers
    // below return RC_FAIL then.
    return window ? reinterpret_cast<SObjView*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

HTable* SObjViewTableNew(void)
{
    return HTableNew(kViewerSlots);
}

int32_t SObjViewTableAdd(HTable* table, ESObjView* view)
{
    return HTableAdd(table, view);
}

// An emptied slot stays empty: removing it again changes nothing.
void SObjViewTableRemove(HTable* table, int32_t slot)
{
    HTableSub(table, slot);
}

} // namespace

ResultCode SObjViewTableDel(HTable* table)
{
    if (!table)
        return RC_FAIL;
    HTableDel(table);
    // The shared pointer is cleared with its table, so that SObjViewNew makes a new one and
    // SObjViewDestroy doesn't search freed memory.
    if (table == gViewers)
        gViewers = nullptr;
    return RC_OK;
}

extern "C" HTable* SObjViewTableGet(void)
{
    return gViewers;
}

extern "C" ResultCode SObjViewNew(RPartInst* inst, int32_t owner)
{
    // SendMessageA returns only when the frame has handled the request, and its answer is the new
    // window. Without a frame there is no window and the call fails.
    HWND window = gShell.frame ? reinterpret_cast<HWND>(SendMessageA(gShell.frame, SWM_CREATEOBJVIEWER, 0, 0))
                               : nullptr;
    SObjView* record = RecordOf(window);
    if (!record) {
        if (window)
            DestroyWindow(window);
        SErrorMessageShow(RC_FAIL, nullptr);
        return RC_FAIL;
    }
    // The preview is filled and listed before the window is shown, so the first painting already
    // finds its scene.
    ResultCode result = ESObjViewNew(inst, owner, &record->view, window);
    if (result != RC_OK) {
        DestroyWindow(window);
        SErrorMessageShow(result, nullptr);
        return result;
    }
    if (!gViewers)
        gViewers = SObjViewTableNew();
    if (!gViewers || SObjViewTableAdd(gViewers, &record->view) < 0) {
        SErrorMessageShow(RC_FAIL, nullptr);
        return RC_FAIL;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return RC_OK;
}

extern "C" ResultCode SObjViewCreate(HWND window)
{
    SObjView* record = static_cast<SObjView*>(calloc(1, sizeof(SObjView)));
    if (!record)
        return RC_NOMEM;
    // SetWindowLongPtrA answers with the previous value, which is 0 on the first call even when it
    // succeeds. Only the last error, cleared beforehand, tells a failure apart. The window class
    // must reserve extra bytes for the pointer.
    SetLastError(0);
    if (!SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record)) && GetLastError() != 0) {
        free(record);
        return RC_FAIL;
    }
    return RC_OK;
}

extern "C" ResultCode SObjViewDestroy(HWND window)
{
    SObjView* record = RecordOf(window);
    if (!record)
        return RC_FAIL;
    // Takes every slot that points into this record out of the table before the record is freed
    // below.
    if (gViewers)
        for (int32_t slot = 0; slot < gViewers->slotCount; ++slot) {
            auto* view = static_cast<ESObjView*>(HTableItemGet(gViewers, slot));
            if (view && view->window == window)
                SObjViewTableRemove(gViewers, slot);
        }
    // The spin flag is shared, so it is cleared only if this viewer holds the capture; a spin in
    // another viewer goes on.
    if (gSpinning && GetCapture() == window) {
        gSpinning = false;
        ReleaseCapture();
    }
    ResultCode result = ESObjViewDestroy(&record->view);
    // Detached before it is freed, so messages still arriving during the window's destruction find
    // no record.
    SetWindowLongPtrA(window, 0, 0);
    free(record);
    return result;
}

extern "C" ResultCode SObjViewPaint(HWND window)
{
    SObjView* record = RecordOf(window);
    if (!record)
        return RC_FAIL;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    ResultCode result = ESObjViewRender(window, dc, &record->view);
    // Runs even when rendering fails. Otherwise the area would stay invalid and WM_PAINT would
    // come back without end.
    EndPaint(window, &paint);
    return result;
}

extern "C" ResultCode SObjViewLButtonDown(HWND window, int32_t, int32_t x, int32_t y, uint32_t)
{
    SObjView* record = RecordOf(window);
    if (!record)
        return RC_FAIL;
    // Only an answer of 1 from the pick starts a spin; any other press is accepted and ignored.
    // The capture keeps the moves coming when the cursor leaves the window.
    if (ESObjViewPick(&record->view, POINT{x, y}) == 1) {
        gSpinning = true;
        SetCapture(window);
        gLast = {x, y};
    }
    return RC_OK;
}

extern "C" ResultCode SObjViewLButtonUp(HWND, int32_t, int32_t, uint32_t)
{
    gSpinning = false;
    ReleaseCapture();
    return RC_OK;
}

extern "C" ResultCode SObjViewMouseMove(HWND window, int32_t x, int32_t y, uint32_t)
{
    SObjView* record = RecordOf(window);
    if (!record)
        return RC_FAIL;
    if (!gSpinning)
        return RC_OK;
    // The engine gets the distance since the last step, not a position: from (100, 80) to (104,
    // 77) it is (4, -3).
    ResultCode result = ESObjViewSpin(&record->view, POINT{x - gLast.x, y - gLast.y});
    if (result != RC_OK)
        return result;
    // SObjViewPaint draws through BeginPaint, which clips to the invalid area, so without this
    // line the direct call below would show nothing new.
    InvalidateRect(window, nullptr, FALSE);
    SObjViewPaint(window);
    // Moved on only after a successful spin; after a failed one the next move covers the missed
    // distance as well.
    gLast = {x, y};
    return RC_OK;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable* table, RFile* file)
{
    if (!table || !file)
        return RC_FAIL;
    for (int32_t slot = 0; slot < table->slotCount; ++slot) {
        auto* view = static_cast<ESObjView*>(HTableItemGet(table, slot));
        // Slots emptied earlier and viewers of other files are passed over.
        if (!view || !view->instance || view->instance->file != file)
            continue;
        // Closing destroys the viewer, whose record (and this view) goes with it.
        SendMessageA(view->window, WM_CLOSE, 0, 0);
        // Uses the slot alone, since view may point to freed memory by now. SObjViewDestroy
        // empties slots only in the shared table, so this also covers a different table passed in.
        SObjViewTableRemove(table, slot);
    }
    return RC_OK;
}

extern "C" ResultCode SObjDelete(RPartInst* inst, int32_t owner)
{
    // This and the two property calls below hand the engine the shell's frame window; copying
    // needs no window.
    return ESObjDelete(inst, owner, gShell.frame);
}

extern "C" ResultCode SObjPropNew(RPartInst* inst, int32_t owner)
{
    return ESObjPropNew(inst, owner, gShell.frame);
}

extern "C" ResultCode SObjFilePropNew(RFile* file, int32_t owner)
{
    return ESObjFilePropNew(file, owner, gShell.frame);
}

extern "C" ResultCode SObjCopy(RPartInst* inst, int32_t owner)
{
    return ESObjCopy(inst, owner);
}
