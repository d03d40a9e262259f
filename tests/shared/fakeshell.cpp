/*
 * Implements the shell functions that the engine calls, so that engine code can run and its calls
 * can be checked afterwards. Most functions append their arguments to a log in gFakeShell and
 * return RC_OK, while a few return a result or answer that the caller has set there beforehand.
 * The view functions go further: they create real windows, register them in the engine's view map
 * and keep gFakeShell.active on the current one. Painting then runs the other way, from the window
 * procedure back into the engine. World tree calls build a real tree under one lazily created
 * root.
 */
#include "fakeshell.h"
#include "kvengine.h"
#include "uishell.h"
#include "worldwin.h"
#include <stdlib.h>

// Only the error reports are cleared by code here, in FakeShellReportsTake. The other logs keep
// growing across calls, so a reader has to allow for earlier entries.
FakeShell gFakeShell;

namespace {

// Drops a leading '1' or '*' and returns the rest, so "1abc" gives "abc". A null string, or one
// starting with any other character, gives an empty string.
std::string Text(UStr s)
{
    return s && (s[0] == '1' || s[0] == '*') ? std::string(s + 1) : std::string();
}

const char kViewClass[] = "FakeShellView";
int32_t gWindows = 0;

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Top-level windows and viewports share one class, so the style bit tells them apart.
    // Returning here keeps viewports out of the window count and leaves them without a record.
    if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) {
        // A bound viewport paints through the engine; what the engine refuses is left as it is.
        LONG_PTR bound = GetWindowLongPtrA(window, GWLP_USERDATA);
        if (message == WM_PAINT && bound) {
            // The stored number is the view plus one, so 1 means view 0 and 0 means not bound.
            // When the engine refuses, the area must still be validated, or Windows would keep
            // sending WM_PAINT.
            if (ESViewRender(static_cast<int32_t>(bound - 1)) != RC_OK)
                ValidateRect(window, nullptr);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // View windows are counted, not their viewports, and carry the shell's record.
    if (message == WM_NCCREATE) {
        ++gWindows;
        SView* record = static_cast<SView*>(calloc(1, sizeof(SView)));
        // Zeroed memory would read as view 0, so -1 marks a window that has no view yet.
        if (record)
            record->view = -1;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
    } else if (message == WM_NCDESTROY) {
        --gWindows;
        // The record lives exactly as long as its window, so pointers from FakeShellViewRecord
        // must not be kept past DestroyWindow.
        free(reinterpret_cast<SView*>(GetWindowLongPtrA(window, 0)));
        SetWindowLongPtrA(window, 0, 0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level view window of 640 x 480 client pixels with a viewport child filling it.
bool ViewWindowNew(HWND* window, HWND* viewport)
{
    // Registered once per process. A failed registration leaves 0 here, so the next call tries
    // again.
    static ATOM registered = 0;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ViewProc;
        // Reserves one pointer-sized slot at offset 0, where ViewProc keeps the record.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kViewClass;
        registered = RegisterClassA(&wc);
    }
    *window = CreateWindowA(kViewClass, "view", WS_OVERLAPPEDWINDOW, 0, 0, 660, 520, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    *viewport = *window ? CreateWindowA(kViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, *window, nullptr,
                                        GetModuleHandleA(nullptr), nullptr)
                        : nullptr;
    // Destroying the parent also runs WM_NCDESTROY, which takes back the count and frees the
    // record.
    if (*window && !*viewport)
        DestroyWindow(*window);
    return *viewport != nullptr;
}

} // namespace

std::vector<std::string> FakeShellReportsTake()
{
    std::vector<std::string> taken;
    for (const auto& r : gFakeShell.reports)
        taken.push_back("error " + std::to_string(r.first) + ": " + r.second);
    gFakeShell.reports.clear();
    return taken;
}

extern "C" ResultCode SEProgressBarDisplay(void)
{
    gFakeShell.barShown = true;
    return RC_OK;
}

extern "C" ResultCode SEProgressBarHide(void)
{
    gFakeShell.barShown = false;
    return RC_OK;
}

extern "C" ResultCode SEProgressBarTextSet(const char* text1, const char* text2)
{
    gFakeShell.barTexts.push_back(std::string(text1 ? text1 : "") + " " + (text2 ? text2 : ""));
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueSet(uint16_t value)
{
    // Values are capped at 100 before they are logged, so an increment of 10 from 95 records 100.
    gFakeShell.barValue = value > 100 ? 100 : value;
    gFakeShell.barValues.push_back(gFakeShell.barValue);
    return RC_OK;
}

extern "C" ResultCode SEProgressBarValueIncr(uint16_t step)
{
    return SEProgressBarValueSet(static_cast<uint16_t>(gFakeShell.barValue + step));
}

extern "C" int32_t SEProgressBarValueGet(void)
{
    return gFakeShell.barValue;
}

extern "C" ResultCode SEProgressBarValueReset(void)
{
    // Unlike a set to 0, a reset adds nothing to barValues.
    gFakeShell.barValue = 0;
    return RC_OK;
}

extern "C" ResultCode SEReportError(ResultCode code, UStr fileName)
{
    gFakeShell.reports.emplace_back(code, Text(fileName));
    return RC_OK;
}

extern "C" ResultCode SEToolbarEnable(uint32_t mask, int32_t enable)
{
    gFakeShell.toolbar.emplace_back(mask, enable);
    return RC_OK;
}

// The view window and toolbar boxes after a view record changed: nothing to show here.
extern "C" ResultCode SEViewWindowReset(HWND window, int32_t resize)
{
    gFakeShell.windowResets.emplace_back(window, resize);
    return RC_OK;
}

extern "C" ResultCode SEViewWindowTitleSet(HWND window, int32_t)
{
    gFakeShell.titles.push_back(window);
    return RC_OK;
}

extern "C" ResultCode SEToolBarViewComboReset(HWND)
{
    return RC_OK;
}

extern "C" ResultCode SEToolBarZoomComboReset(int32_t disable, int32_t parallel)
{
    gFakeShell.zoomResets.emplace_back(disable, parallel);
    return RC_OK;
}

extern "C" ResultCode SEToolBarZoomComboSelect(float value, int32_t parallel)
{
    gFakeShell.zoomSelects.emplace_back(value, parallel);
    return RC_OK;
}

extern "C" ResultCode SEEditUndo(int32_t op)
{
    gFakeShell.editUndo.push_back(op);
    return gFakeShell.editUndoResult;
}

int32_t FakeShellWindowCount()
{
    return gWindows;
}

extern "C" ResultCode SEWindowViewShow(int32_t view, EViewMap* entry)
{
    // Taken before the push, so showFailAt counts from zero: 0 fails the first call, 2 the third.
    // Calls that fail are logged too.
    int32_t call = static_cast<int32_t>(gFakeShell.viewsShown.size());
    gFakeShell.viewsShown.push_back(view);
    if (!entry || call == gFakeShell.showFailAt)
        return RC_FAIL;
    if (gFakeShell.showResult != RC_OK)
        return gFakeShell.showResult;
    // A view that already has both windows is only made active; no second pair is created.
    if (entry->window && entry->viewport) {
        gFakeShell.active = entry->window;
        return RC_OK;
    }
    HWND window = nullptr, viewport = nullptr;
    if (!FakeShellViewWindowNew(view, &window, &viewport))
        return RC_FAIL;
    gFakeShell.active = window;
    return RC_OK;
}

bool FakeShellViewWindowNew(int32_t view, HWND* window, HWND* viewport)
{
    if (!ViewWindowNew(window, viewport))
        return false;
    // If the map refuses the windows, destroying the top-level one takes its viewport with it, so
    // nothing is left behind.
    if (ESViewMapWndSet(*window, *viewport, view) != RC_OK) {
        DestroyWindow(*window);
        return false;
    }
    // Adding one keeps view 0 distinct from the zero of an unbound viewport. Until this is set,
    // paints go to the default procedure.
    SetWindowLongPtrA(*viewport, GWLP_USERDATA, static_cast<LONG_PTR>(view) + 1);
    if (SView* record = FakeShellViewRecord(*window)) {
        record->view = view;
        record->viewport = *viewport;
    }
    return true;
}

SView* FakeShellViewRecord(HWND window)
{
    // Gives null for a null window, for a viewport, and when the record could not be allocated.
    return window ? reinterpret_cast<SView*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

extern "C" ResultCode SEWindowNew(int32_t view, FileKind)
{
    gFakeShell.windowsNew.push_back(view);
    if (gFakeShell.windowNewResult != RC_OK)
        return gFakeShell.windowNewResult;
    HWND window = nullptr, viewport = nullptr;
    if (!FakeShellViewWindowNew(view, &window, &viewport))
        return RC_FAIL;
    gFakeShell.active = window;
    return RC_OK;
}

extern "C" ResultCode SEWindowReplaceViewQuery(int32_t view, int32_t maximum, int32_t* answer)
{
    gFakeShell.replaceQueries.emplace_back(view, maximum);
    *answer = gFakeShell.replaceAnswer;
    return RC_OK;
}

extern "C" ResultCode SEWindowReplaceView(int32_t oldView, EViewMap*, int32_t newView, EViewMap* newEntry)
{
    gFakeShell.replaced.emplace_back(oldView, newView);
    // A failed close ends the replacement before the new view is shown. Both steps also leave
    // their own entries in viewsClosed and viewsShown.
    ResultCode rc = SEWindowClose(oldView);
    return rc != RC_OK ? rc : SEWindowViewShow(newView, newEntry);
}

extern "C" ResultCode SEToolbarStateSet(uint32_t mask, int32_t state)
{
    gFakeShell.toolbarStates.emplace_back(mask, state);
    return gFakeShell.toolbarStateResult;
}

extern "C" ResultCode SEViewDistAdjustTipTextSet(const char* text)
{
    gFakeShell.tips.push_back(text ? text : "");
    return RC_OK;
}

extern "C" ResultCode SEWindowActivate(HWND window)
{
    gFakeShell.activated.push_back(window);
    gFakeShell.active = window;
    return RC_OK;
}

extern "C" ResultCode SEWindowActiveViewGet(int32_t* view, HWND* window)
{
    *view = -1;
    *window = nullptr;
    Engine* engine = EngineGet();
    // The active view is looked up in the engine's map by window handle. With no engine, no active
    // window or no matching slot, the answers stay -1 and null.
    for (int32_t i = 0; engine && gFakeShell.active && i < engine->viewMap->slotCount; ++i) {
        EViewMap* entry = ESViewMapPtr(engine, i);
        if (entry && entry->window == gFakeShell.active) {
            *view = i;
            *window = entry->window;
        }
    }
    return RC_OK;
}

extern "C" ResultCode SEWindowClose(int32_t view)
{
    EViewMap* entry = ESViewMapPtr(EngineGet(), view);
    if (!entry)
        return RC_FAIL;
    gFakeShell.viewsClosed.push_back(view);
    if (entry->window) {
        if (gFakeShell.active == entry->window)
            gFakeShell.active = nullptr;
        DestroyWindow(entry->window);
    }
    // Cleared so that a later SEWindowViewShow creates new windows instead of activating destroyed
    // ones.
    entry->window = nullptr;
    entry->viewport = nullptr;
    return RC_OK;
}

extern "C" WorldTreeNode* TreeViewRootNodeGet(void)
{
    static WorldTreeNode* root = nullptr;
    // The root is kept for the life of the process; if creation fails, the next call tries again.
    if (!root && (root = TreeNodeNew()) != nullptr)
        root->kind = WNODE_ROOT;
    return root;
}

extern "C" ResultCode SEWorldAdd(WorldTreeNode* node)
{
    // Attempts are counted even when refused, and any preset result other than RC_OK comes back as
    // RC_FAIL.
    ++gFakeShell.worldAdds;
    if (!node || gFakeShell.worldAddResult != RC_OK)
        return RC_FAIL;
    return TreeChildAdd(TreeViewRootNodeGet(), node) == 0 ? RC_OK : RC_FAIL;
}

extern "C" ResultCode SEWorldDel(WorldTreeNode* node)
{
    ++gFakeShell.worldDels;
    return node && TreeNodeDel(node) == 0 ? RC_OK : RC_FAIL;
}

extern "C" HTable* SObjViewTableGet(void)
{
    static HTable* table = HTableNew(8);
    // The same table is returned each time while viewerTable is set; otherwise the caller gets
    // null.
    return gFakeShell.viewerTable ? table : nullptr;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable*, RFile* file)
{
    gFakeShell.viewersClosed.push_back(file);
    return RC_OK;
}

extern "C" ResultCode SEMenuEnable(int32_t group, uint32_t mask, int32_t flag)
{
    gFakeShell.menus.emplace_back(group, mask, flag);
    return RC_OK;
}

extern "C" ResultCode SECursorSet(int32_t code)
{
    gFakeShell.cursors.push_back(code);
    return RC_OK;
}

extern "C" ResultCode SEStatusTextSet(const char* text, int32_t part)
{
    // A null text is logged as "(null)" to keep it apart from an empty one, whereas the tip log
    // stores both as empty.
    gFakeShell.statusTexts.emplace_back(text ? text : "(null)", part);
    return RC_OK;
}

extern "C" ResultCode SEViewPopupDisplay(HWND view, int32_t x, int32_t y, int32_t popup)
{
    gFakeShell.popups.emplace_back(view, x, y, popup);
    return RC_OK;
}

extern "C" ResultCode SViewScrollBarReset(HWND view)
{
    gFakeShell.scrollBarResets.push_back(view);
    return RC_OK;
}

extern "C" ResultCode SViewDistAdjustReset(HWND view)
{
    gFakeShell.distAdjustResets.push_back(view);
    return RC_OK;
}
