// The camera paths of "PATHS.INI": listed at the end of a view's View menu and played, one at
// a time in the whole program, by a 100 ms multimedia timer whose ticks the frame turns into
// steps of the engine.
#include "shell.h"

#include <stdio.h>
#include <atomic>

namespace {

const int32_t kMaxPaths = 10;
const UINT kFirstCommand = 32000;
const UINT kPeriod = 100;
const int kViewPopup = 2;

LList* gPaths = nullptr;
EPathPlay gRun = {};
bool gTimerRunning = false;
UINT gTimer = 0;
// Set and cleared on the UI thread around each step; read by the timer thread.
std::atomic<bool> gStepping{false};
EPath* gRunning = nullptr;
HWND gRunningWindow = nullptr;
int32_t gItems = 0;
HMENU gItemsPopup = nullptr;

EPath* PathAt(int32_t position)
{
    if (!gPaths)
        return nullptr;
    LListItem* item = LListHead(gPaths);
    for (int32_t i = 0; item && i < position; ++i)
        item = LListItemNext(item);
    return item ? static_cast<EPath*>(item->data) : nullptr;
}

void CALLBACK SViewPathTimerProc(UINT, UINT, DWORD_PTR run, DWORD_PTR, DWORD_PTR)
{
    // A step still running on the UI thread gets no further tick behind it.
    if (!gStepping.load())
        PostMessageA(gShell.frame, SWM_PATHLISTTIMER, 0, static_cast<LPARAM>(run));
}

ResultCode SViewPathStart(EPathPlay* run)
{
    gTimerRunning = true;
    timeBeginPeriod(kPeriod);
    gTimer = timeSetEvent(kPeriod, kPeriod, SViewPathTimerProc, reinterpret_cast<DWORD_PTR>(run), TIME_PERIODIC);
    if (!gTimer) {
        timeEndPeriod(kPeriod);
        gTimerRunning = false;
        return RC_FAIL;
    }
    return RC_OK;
}

} // namespace

ResultCode SViewPathStop(EPath* path)
{
    if (!gTimerRunning)
        return RC_OK;
    if (path)
        path->active = 0;
    timeKillEvent(gTimer);
    timeEndPeriod(kPeriod);
    gTimerRunning = false;
    gTimer = 0;
    return RC_OK;
}

ResultCode SViewPathListRead(void)
{
    char fileName[] = "1\\PATHS.INI";
    for (int32_t n = 0; n < kMaxPaths; ++n) {
        EPath* path = EPathRead(n, fileName);
        if (!path)
            return RC_OK;
        if (!LListItemAdd(gPaths, nullptr, path)) {
            EPathDel(path);
            return RC_FAIL;
        }
    }
    return RC_OK;
}

ResultCode SViewPathListInit(void)
{
    gPaths = LListNew();
    if (!gPaths)
        return RC_NOMEM;
    SViewPathListRead();
    return RC_OK;
}

ResultCode SViewPathListTerm(void)
{
    if (!gPaths)
        return RC_OK;
    while (LListItem* item = LListTail(gPaths)) {
        EPath* path = static_cast<EPath*>(LListItemSub(gPaths, item));
        if (path && path->active)
            SViewPathStop(path);
        EPathDel(path);
    }
    LListDel(gPaths);
    gPaths = nullptr;
    gRunning = nullptr;
    gRunningWindow = nullptr;
    return RC_OK;
}

ResultCode SViewPathListMenuFill(HMENU menu)
{
    if (!gPaths)
        return RC_OK;
    HMENU popup = GetSubMenu(menu, kViewPopup);
    if (gItemsPopup && IsMenu(gItemsPopup))
        for (int32_t i = 0; i < gItems; ++i)
            DeleteMenu(gItemsPopup, kFirstCommand + i, MF_BYCOMMAND);
    gItems = 0;
    gItemsPopup = popup;
    if (!popup)
        return RC_OK;
    for (int32_t i = 0; i < kMaxPaths; ++i) {
        EPath* path = PathAt(i);
        if (!path)
            break;
        char text[96];
        snprintf(text, sizeof text, "&%d %.*s", i + 1, static_cast<int>(sizeof path->name), path->name);
        AppendMenuA(popup, MF_STRING | (path->active ? MF_CHECKED : MF_UNCHECKED), kFirstCommand + i, text);
        ++gItems;
    }
    return RC_OK;
}

extern "C" ResultCode SViewPathListActivate(HWND window, int32_t position)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    EPath* chosen = position >= 0 && position < kMaxPaths ? PathAt(position) : nullptr;
    if (!chosen)
        return RC_OK;
    EPath* was = nullptr;
    if (gTimerRunning) {
        was = gRunning;
        SViewPathStop(gRunning);
        if (gRunningWindow && IsWindow(gRunningWindow)) {
            SView* playing = SViewGet(gRunningWindow);
            if (!playing)
                return RC_FAIL;
            playing->path = nullptr;
        }
        gRunningWindow = nullptr;
    }
    gRunning = nullptr;
    // Choosing the playing path stops it.
    if (chosen == was)
        return RC_OK;
    gRun = {chosen, view->view, 1};
    ResultCode result = SViewPathStart(&gRun);
    if (result != RC_OK)
        return result;
    chosen->active = 1;
    view->path = chosen;
    gRunning = chosen;
    gRunningWindow = window;
    return RC_OK;
}

extern "C" ResultCode SViewPathListTimerMsg(void* run)
{
    // Only the running path's own record is played: a message is no proof of a path.
    if (run != &gRun || !gTimerRunning)
        return RC_FAIL;
    if (gStepping.load())
        return RC_OK;
    gStepping.store(true);
    ResultCode result = ESPathRun(static_cast<EPathPlay*>(run));
    gStepping.store(false);
    return result;
}
