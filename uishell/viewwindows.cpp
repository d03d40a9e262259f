// The windows of engine views: made, bound, closed, activated, shown, replaced and titled for
// the engine, with their scroll bars and distance trackbar.
#include "shell.h"

#include <commctrl.h>
#include <stdio.h>
#include <string>
#include "worldwin.h"

namespace {

// Carries out the engine's requests about view windows by sending messages to the view client,
// which creates, activates and destroys them. SEWindowNew makes a window, and ViewBind then links
// its record to the engine view, adds the viewport and any scroll controls, and sets the titles.
// The engine's EViewMap entry holds the same window handles, so the code here that destroys a
// window also clears them there. The cascade position carries over from one new window to the
// next.
const int kViewWidth = 640;
const int kViewHeight = 480;
const int kTitleSize = 260;

// Where the next view window goes inside the view client.
int gCascadeX = 0;
int gCascadeY = 0;

// Without a view client the answer is null, which callers read as no window.
HWND ViewClientSend(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!gShell.viewClient)
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(gShell.viewClient, message, wParam, lParam));
}

void ViewDestroy(HWND window)
{
    if (window && IsWindow(window))
        ViewClientSend(SWM_DESTROYVIEW, reinterpret_cast<WPARAM>(window), 0);
}

// Children start with zero size; SViewSize places them later.
HWND ChildCreate(HWND parent, const char* className, DWORD style)
{
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent, nullptr,
                           gShell.program, nullptr);
}

// Clears the handle even when the window is already gone, so a later reset can create the child
// afresh.
void ChildDestroy(HWND* child)
{
    if (*child && IsWindow(*child))
        DestroyWindow(*child);
    *child = nullptr;
}

// Binds a new view window to its engine view; 0, or the failure after which it is destroyed.
ResultCode ViewBind(HWND window, int32_t view, FileKind kind)
{
    SView* record = SViewGet(window);
    if (!record)
        return RC_FAIL;
    // Must come before the reset and title calls below, which read the view number back from the
    // record.
    record->view = view;
    // SEViewWindowReset creates only controls whose handle is null, so they must start out null.
    record->viewport = record->vScroll = record->hScroll = record->distance = nullptr;
    record->viewport = ChildCreate(window, gShell.viewportClass, WS_CLIPSIBLINGS);
    if (!record->viewport)
        return RC_FAIL;
    ResultCode result = ESViewMapWndSet(window, record->viewport, view);
    if (result != RC_OK)
        return result;
    SCameraStateReset(record);
    result = SEViewWindowReset(window, 0);
    if (result != RC_OK)
        return result;
    result = SEViewWindowTitleSet(window, kind);
    if (result != RC_OK)
        return result;
    return SFrameTitleSet(ESFileDosNameGet(view));
}

} // namespace

// Puts the program title, a dash and the file name in the frame; the first byte of the name is
// skipped because the text follows it.
ResultCode SFrameTitleSet(UStr name)
{
    if (!name)
        return RC_FAIL;
    char title[kTitleSize];
    ProgramTitleGet(title, sizeof title);
    std::string frameTitle = std::string(title) + " - " + (name + 1);
    SetWindowTextA(gShell.frame, frameTitle.c_str());
    return RC_OK;
}

// Makes, binds, shows and activates one view window. A view of -1 gives a window without an engine
// view, while -2 is refused.
extern "C" ResultCode SEWindowNew(int32_t view, FileKind kind)
{
    if (view == -2)
        return RC_FAIL;
    RECT client = {};
    if (gShell.viewClient)
        GetClientRect(gShell.viewClient, &client);
    int width = client.right - client.left + 1;
    int height = client.bottom - client.top + 1;
    // Both offsets restart together when a full-size view would no longer fit. In a client 1024
    // wide, an offset of 400 needs 1040 and so goes back to 0.
    if (gCascadeX + kViewWidth > width || gCascadeY + kViewHeight > height)
        gCascadeX = gCascadeY = 0;
    // These kinds get no window, yet the request counts as done.
    if (kind == 2 || kind == 8)
        return RC_OK;

    bool parallel = ESViewIsParallel(view) == 1;
    int wantWidth = parallel ? kViewWidth + GetSystemMetrics(SM_CXVSCROLL) : kViewWidth;
    int wantHeight = parallel ? kViewHeight + GetSystemMetrics(SM_CYHSCROLL) : kViewHeight;
    MDICREATESTRUCTA create = {};
    create.szClass = gShell.viewClass;
    create.szTitle = gShell.viewTitle;
    create.hOwner = gShell.program;
    create.x = gCascadeX;
    create.y = gCascadeY;
    create.cx = wantWidth < width ? wantWidth : width;
    create.cy = wantHeight < height ? wantHeight : height;
    create.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    HWND window = ViewClientSend(SWM_CREATEVIEW, 0, reinterpret_cast<LPARAM>(&create));
    if (!window)
        return RC_FAIL;

    if (view != -1) {
        ResultCode result = ViewBind(window, view, kind);
        if (result != RC_OK) {
            // The engine must never keep a window that no longer exists.
            ViewDestroy(window);
            if (EViewMap* entry = ESViewMapPtr(EngineGet(), view)) {
                // Cleared only if the entry still names this window, so a handle to another one
                // survives.
                if (entry->window == window) {
                    entry->window = nullptr;
                    entry->viewport = nullptr;
                }
            }
            return result;
        }
    }

    HMENU system = GetSystemMenu(window, FALSE);
    if (system) {
        // Changes only the text of the item at position 6, which is Close in the standard system
        // menu; its command stays the same.
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING;
        item.dwTypeData = const_cast<char*>("&Close\tCtrl+F4");
        SetMenuItemInfoA(system, 6, TRUE, &item);
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // Comes after binding and showing, so the activation handler finds a complete record.
    ViewClientSend(SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(window), 0);

    // The step is about one title bar high, so the caption of the window beneath stays visible. A
    // failed creation does not advance it.
    int step = GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME);
    gCascadeX += step;
    gCascadeY += step;
    return RC_OK;
}

extern "C" ResultCode SEWindowClose(int32_t view)
{
    EViewMap* entry = ESViewMapPtr(EngineGet(), view);
    if (!entry)
        return RC_FAIL;
    ViewDestroy(entry->window);
    entry->window = nullptr;
    entry->viewport = nullptr;
    return RC_OK;
}

extern "C" ResultCode SEWindowActivate(HWND window)
{
    ViewClientSend(SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(window), 0);
    return RC_OK;
}

// Having no active view is a success that gives -1 and null. An active window without a record
// fails and leaves both outputs untouched.
extern "C" ResultCode SEWindowActiveViewGet(int32_t* view, HWND* window)
{
    if (!view || !window)
        return RC_FAIL;
    HWND active = ViewClientSend(SWM_GETACTIVEVIEW, 0, 0);
    if (!active) {
        *view = -1;
        *window = nullptr;
        return RC_OK;
    }
    SView* record = SViewGet(active);
    if (!record)
        return RC_FAIL;
    *view = record->view;
    *window = active;
    return RC_OK;
}

extern "C" ResultCode SEWindowViewShow(int32_t view, EViewMap* entry)
{
    if (!entry)
        return RC_FAIL;
    HWND window = nullptr;
    // Both handles present means the window exists and only needs activating. Otherwise the engine
    // shows the view, and the window is then found by asking which one is active.
    if (entry->window && entry->viewport) {
        window = entry->window;
        SEWindowActivate(window);
    } else {
        ResultCode result = ESWindowViewShow(view);
        if (result != RC_OK)
            return result;
        int32_t active = -1;
        SEWindowActiveViewGet(&active, &window);
    }
    ResultCode result = SEToolBarViewComboReset(window);
    if (result == RC_OK && window && IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    return result;
}

extern "C" ResultCode SEWindowReplaceViewQuery(int32_t, int32_t maximum, int32_t* answer)
{
    char caption[kTitleSize];
    char format[kTitleSize];
    ShellStringGet(IDS_REPLACE_CAPTION, caption, sizeof caption);
    ShellStringGet(IDS_REPLACE_QUERY, format, sizeof format);
    char text[2 * kTitleSize];
    snprintf(text, sizeof text, format, maximum);
    // With no owner window, MB_TASKMODAL is what blocks the thread's other top-level windows.
    int reply = MessageBoxA(nullptr, text, caption, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
    if (answer)
        *answer = reply == IDYES ? 1 : 0;
    return RC_OK;
}

// The old window closes first, so if showing the new view fails, the old one is already gone.
extern "C" ResultCode SEWindowReplaceView(int32_t oldView, EViewMap*, int32_t newView, EViewMap* newEntry)
{
    ResultCode result = SEWindowClose(oldView);
    if (result != RC_OK)
        return result;
    return SEWindowViewShow(newView, newEntry);
}

// Gives a parallel view its scroll bars and trackbar and takes them from any other. Existing
// controls are kept, so repeated calls do no harm.
extern "C" ResultCode SEViewWindowReset(HWND window, int32_t resize)
{
    SView* record = SViewGet(window);
    if (!record)
        return RC_FAIL;
    bool parallel = ESViewIsParallel(record->view) == 1;
    if (parallel) {
        if (!record->hScroll)
            record->hScroll = ChildCreate(window, "SCROLLBAR", SBS_HORZ);
        if (!record->vScroll)
            record->vScroll = ChildCreate(window, "SCROLLBAR", SBS_VERT);
        if (!record->distance) {
            record->distance = ChildCreate(window, TRACKBAR_CLASSA,
                                           WS_DLGFRAME | TBS_VERT | TBS_LEFT | TBS_NOTICKS | TBS_FIXEDLENGTH);
            if (record->distance) {
                WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                    record->distance, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(STrackbarPaintProc)));
                // The earlier procedure is shared by all these trackbars. Storing
                // STrackbarPaintProc itself would make it call itself without end.
                if (previous != STrackbarPaintProc)
                    gShell.trackbarProc = previous;
            }
        }
        if (!record->hScroll || !record->vScroll || !record->distance) {
            // This also frees the record, so nothing may touch it afterwards. ViewBind's caller
            // may destroy the window again, which the IsWindow test turns into a no-op.
            ViewDestroy(window);
            return RC_FAIL;
        }
    } else {
        ChildDestroy(&record->hScroll);
        ChildDestroy(&record->vScroll);
        ChildDestroy(&record->distance);
    }
    // The window grows by the bars when they appear and shrinks when they go, so the picture area
    // keeps its size.
    if (resize) {
        RECT outer;
        GetWindowRect(window, &outer);
        int dx = GetSystemMetrics(SM_CXVSCROLL);
        int dy = GetSystemMetrics(SM_CYHSCROLL);
        if (!parallel) {
            dx = -dx;
            dy = -dy;
        }
        outer.right += dx;
        outer.bottom += dy;
        RECT parent = {};
        HWND owner = GetParent(window);
        if (owner)
            GetWindowRect(owner, &parent);
        // MoveWindow places a child relative to its parent, so the parent's screen origin is taken
        // off.
        MoveWindow(window, outer.left - parent.left - 2, outer.top - parent.top - 2, outer.right - outer.left + 1,
                   outer.bottom - outer.top + 1, TRUE);
    }
    return RC_OK;
}

extern "C" ResultCode SEViewWindowTitleSet(HWND window, FileKind kind)
{
    SView* record = SViewGet(window);
    if (!record)
        return RC_FAIL;
    ESInfo* info = ESWindowInfoGet(record->view);
    if (!info)
        return RC_FAIL;
    ResultCode result = RC_OK;
    // Catching here keeps an exception from crossing the C interface and lets the info below be
    // released in every case.
    try {
        // A null string or a zero first byte gives empty text.
        auto text = [](UStr s) { return std::string(s && s[0] ? s + 1 : ""); };
        std::string title = text(info->file);
        if (kind == 0 || kind == 1 || kind == 4)
            title += " - " + text(info->scene) + " - " + text(info->view);
        SetWindowTextA(window, title.c_str());
    } catch (...) {
        result = RC_STRING;
    }
    ESWindowInfoDel(info);
    return result;
}

extern "C" ResultCode SEWindowTitleGet(HWND window, char* buffer, int32_t size)
{
    GetWindowTextA(window, buffer, size);
    return RC_OK;
}

extern "C" ResultCode SEWindowTitleSet(HWND window, const char* text)
{
    SetWindowTextA(window, text);
    return RC_OK;
}

extern "C" ResultCode SEWindowViewSet(int32_t, HWND)
{
    return RC_OK;
}

extern "C" ResultCode SEWorldAdd(WorldTreeNode* node)
{
    if (!node)
        return RC_FAIL;
    // Any nonzero answer becomes RC_FAIL, so the exact cause is lost to the caller.
    return WSWorldAdd(node) == 0 ? RC_OK : RC_FAIL;
}

extern "C" ResultCode SEWorldDel(WorldTreeNode* node)
{
    if (!node)
        return RC_FAIL;
    return WSWorldDel(node) == 0 ? RC_OK : RC_FAIL;
}

extern "C" ResultCode SERwInfoGet(int32_t view, ERwInfo* info)
{
    return RwInfoGet(view, info);
}
