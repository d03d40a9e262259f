// The view client, which holds the view windows and knows the active one; the view windows,
// whose messages all go to the shell; and the object viewer popups.
#include "app.h"

#include <stdio.h>
#include <string.h>
#include <windowsx.h>
#include "anyfile.h"
#include "uishell.h"

namespace {

// Compares class names without regard to case, as Windows itself does. A null handle, or a window
// whose class name cannot be read, is not a view.
bool IsViewWindow(HWND w)
{
    char name[kNameSize] = "";
    return w && GetClassNameA(w, name, sizeof name) && _stricmp(name, gApp.viewClass) == 0;
}

HWND TopViewWindow(HWND client)
{
    // Only the topmost child is examined. When another kind of window lies on top the answer is
    // null, even if there are views beneath it.
    HWND top = GetWindow(client, GW_CHILD);
    return IsViewWindow(top) ? top : nullptr;
}

HWND ViewCreate(HWND client, const MDICREATESTRUCTA* request)
{
    if (!request)
        return nullptr;
    // WS_CHILD is added whatever the request says. SViewCreate runs inside this call, through
    // WM_CREATE, so the view is not in the list yet at that time; if it fails, the result is null
    // and nothing is listed.
    HWND view = CreateWindowExA(0, request->szClass, request->szTitle, request->style | WS_CHILD, request->x,
                                request->y, request->cx, request->cy, client, nullptr,
                                reinterpret_cast<HINSTANCE>(request->hOwner), nullptr);
    if (view && gApp.viewList && !LListItemAdd(gApp.viewList, nullptr, view)) {
        DestroyWindow(view);    // a view the client cannot list would never be found again
        view = nullptr;
    }
    return view;
}

// Destroys the view, takes it off the list and then activates whatever view is on top now. After
// DestroyWindow the handle serves only as a value to compare with the list's entries.
void ViewDestroy(HWND client, HWND view)
{
    if (view)
        DestroyWindow(view);
    if (gApp.viewList) {
        for (LListItem* i = LListHead(gApp.viewList); i; i = LListItemNext(i)) {
            if (i->data == view) {
                LListItemSub(gApp.viewList, i);
                // The search ends here because the item just removed can no longer lead to the
                // next one.
                break;
            }
        }
    }
    // With no child left this activates null, which resets the tool bar. If the topmost child is
    // not a view, the active view is left unchanged.
    HWND top = GetWindow(client, GW_CHILD);
    if (!top || IsViewWindow(top))
        ClientViewActivate(top, 0);
}

void ClientDestroy(void)
{
    if (gApp.viewList) {
        // Each pass removes the last item, until the list is empty and can itself be deleted. The
        // view windows are not touched here.
        while (LListItem* tail = LListTail(gApp.viewList))
            LListItemSub(gApp.viewList, tail);
        LListDel(gApp.viewList);
    }
    gApp.viewList = nullptr;
    gApp.activeView = nullptr;
    // Forgetting the entries and their menu keeps a later WindowMenuBuild from deleting items on
    // the strength of an old count.
    gApp.windowItems = 0;
    gApp.windowItemsMenu = nullptr;
}

// Scroll codes to the shell's actions; 0 for codes nobody hears.
int ScrollAction(int code)
{
    switch (code) {
    case SB_LINEUP: return 1;
    case SB_LINEDOWN: return 2;
    case SB_PAGEUP: return 3;
    case SB_PAGEDOWN: return 4;
    case SB_THUMBPOSITION: return 5;
    case SB_THUMBTRACK: return 6;
    }
    // SB_TOP, SB_BOTTOM and SB_ENDSCROLL end up here, and ViewScroll then does not call the shell.
    return 0;
}

void ViewScroll(HWND view, WPARAM wParam, LPARAM lParam, int bar)
{
    int action = ScrollAction(LOWORD(wParam));
    if (action)
        SViewScroll(view, reinterpret_cast<HWND>(lParam), bar, action, HIWORD(wParam));
}

void ViewActivateByMouse(HWND view, int mouse)
{
    // Sent and not posted, so the view is already active when the caller hands the click to the
    // shell. The mouse value is 1 for a press inside the view and 0 for one on its caption.
    SendMessageA(GetParent(view), SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(view), mouse);
}

// A right click on the caption offers the scene and view editors of that view; the commands go
// to the active view, so it becomes active first.
void CaptionPopup(HWND view, LPARAM at)
{
    ViewActivateByMouse(view, 0);
    POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // The message gives screen coordinates. A point on the caption lies above the client area, so
    // its y becomes negative here.
    ScreenToClient(view, &point);
    SEViewPopupDisplay(view, point.x, point.y, SVIEWPOPUP_VIEWNC);
}

} // namespace

// The one place where the active view changes. The old view is told first, then the new one, and
// both calls to the shell carry the same pair of new and old. A null view means that none is
// active any more.
void ClientViewActivate(HWND view, int mouse)
{
    // Each left press asks for activation, so without this test the shell would be told again at
    // every click.
    if (view == gApp.activeView)
        return;
    HWND old = gApp.activeView;
    if (old) {
        // When called from ViewDestroy the old window is already gone. It then gets no message,
        // but the shell still hears of the change.
        if (IsWindow(old))
            SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SViewActivate(old, 0, view, old, mouse);
    }
    if (view) {
        SendMessageA(view, WM_NCACTIVATE, TRUE, 0);
        SViewActivate(view, 1, view, old, mouse);
        // Raising the view keeps the child order in step with activeView. TopViewWindow, and
        // through it FrameActiveView, go by that order.
        SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        SToolBarZoomComboReset(1, 1);
        SToolBarViewComboReset(1);
        SToolBarEnableInit();
    }
    // Set last, so code that runs during the calls above still finds the previous view here.
    gApp.activeView = view;
}

// Counts from 0 in list order, the order in which WindowMenuBuild numbers the views: index 2 is
// the entry numbered 3. An index past the end does nothing.
void ClientViewActivateByNumber(int index)
{
    if (!gApp.viewList)
        return;
    LListItem* item = LListHead(gApp.viewList);
    for (int i = 0; item && i < index; ++i)
        item = LListItemNext(item);
    HWND view = item ? static_cast<HWND>(item->data) : nullptr;
    if (!view)
        return;
    if (IsIconic(view))
        ShowWindow(view, SW_RESTORE);
    ClientViewActivate(view, 0);
}

void WindowMenuBuild(HWND client, HMENU menu)
{
    // WM_INITMENU may come for other menus too; only the menu bar the frame shows now receives the
    // list.
    if (!gApp.frame || IsIconic(gApp.frame) || menu != GetMenu(gApp.frame))
        return;
    // The previous entries may be in a different menu, since views can install their own, and that
    // menu may have been destroyed meanwhile, hence IsMenu.
    if (gApp.windowItemsMenu && IsMenu(gApp.windowItemsMenu))
        for (int i = 0; i < gApp.windowItems; ++i)
            DeleteMenu(gApp.windowItemsMenu, CMD_WINDOW_FIRST + i, MF_BYCOMMAND);
    gApp.windowItems = 0;
    gApp.windowItemsMenu = menu;

    HWND top = TopViewWindow(client);
    int n = 0;
    // Stops at nine views, so that each entry's number is a single digit and can be its access
    // key.
    for (LListItem* i = gApp.viewList ? LListHead(gApp.viewList) : nullptr; i && n < 9; i = LListItemNext(i)) {
        HWND view = static_cast<HWND>(i->data);
        if (!view)
            break;
        char title[kTitleSize] = "";
        GetWindowTextA(view, title, sizeof title);
        char text[kTitleSize + 16];
        snprintf(text, sizeof text, "&%d %s", n + 1, title);
        ++n;
        // Each entry goes in just before the CMD_WINDOW_WINDOWS item, hence after the one added
        // before it, which keeps list order. As n has already been raised, the first view gets
        // CMD_WINDOW_WINDOWS + 1 and the ninth + 9. The top view is checked.
        InsertMenuA(menu, CMD_WINDOW_WINDOWS, MF_BYCOMMAND | MF_STRING | (view == top ? MF_CHECKED : 0),
                    CMD_WINDOW_WINDOWS + n, text);
    }
    gApp.windowItems = n;
}

HWND ObjectViewerCreate(const char* className)
{
    if (!gApp.frame)
        return nullptr;
    int step = GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME);
    // The window is made larger by its borders and caption, so that about 256 by 256 pixels remain
    // for the preview.
    int width = 256 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int height = 256 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    RECT client;
    GetClientRect(gApp.frame, &client);
    auto centre = [&] {
        gApp.cascadeX = client.right / 2 - width / 2;
        gApp.cascadeY = client.bottom / 2 - height / 2;
    };
    // Both values at 0 stand for no place chosen yet, as before the first viewer.
    if (gApp.cascadeX == 0 && gApp.cascadeY == 0)
        centre();
    POINT at = {gApp.cascadeShift + gApp.cascadeX, gApp.cascadeY};
    ClientToScreen(gApp.frame, &at);
    HWND window = CreateWindowExA(0, className, "Object Viewer", WS_POPUP | WS_BORDER | WS_SYSMENU | WS_DLGFRAME |
                                  WS_CLIPSIBLINGS, at.x, at.y, width, height, gApp.frame, nullptr, gApp.instance,
                                  nullptr);
    // Four windows go down one diagonal, then the next diagonal starts a step further right. With
    // a step of 27 the first four are 0, 27, 54 and 81 from the centre both ways, and the fifth is
    // 27 to the right at the centre's height. After four diagonals, 16 windows, the places repeat.
    if (++gApp.cascadeCount < 4) {
        gApp.cascadeX += step;
        gApp.cascadeY += step;
    } else {
        centre();
        gApp.cascadeCount = 0;
        if (++gApp.cascadeColumns < 4) {
            gApp.cascadeShift += step;
        } else {
            gApp.cascadeColumns = 0;
            gApp.cascadeShift = 0;
        }
    }
    return window;
}

LRESULT CALLBACK SDIClientWndProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        gApp.viewList = LListNew();
        gApp.activeView = nullptr;
        // Without a list the creation fails, and FrameCreate then gives up as well.
        return gApp.viewList ? 0 : -1;
    case WM_DESTROY:
        ClientDestroy();
        return 0;
    case SWM_GETACTIVEVIEW:
        return reinterpret_cast<LRESULT>(TopViewWindow(client));
    case SWM_CREATEVIEW:
        return reinterpret_cast<LRESULT>(ViewCreate(client, reinterpret_cast<const MDICREATESTRUCTA*>(lParam)));
    case SWM_DESTROYVIEW:
        ViewDestroy(client, reinterpret_cast<HWND>(wParam));
        return 0;
    case SWM_SETMENU:
        // SetMenu does not destroy the menu it replaces, so the earlier one can be installed again
        // later.
        SetMenu(GetParent(client), reinterpret_cast<HMENU>(wParam));
        return 0;
    case SWM_ACTIVATEVIEW:
        ClientViewActivate(reinterpret_cast<HWND>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return DefWindowProcA(client, message, wParam, lParam);
}

LRESULT CALLBACK ViewWndProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    uint32_t keys = static_cast<uint32_t>(wParam);
    switch (message) {
    case WM_CREATE:
        return SViewCreate(view) == RC_OK ? 0 : -1;
    case WM_DESTROY:
        SViewDestroy(view);
        return 0;
    case WM_SIZE:
        // A minimised view passes activation to the topmost child, and the shell is not told of a
        // new size. If that child is already the active view, ClientViewActivate does nothing.
        if (wParam == SIZE_MINIMIZED) {
            HWND client = GetParent(view);
            SendMessageA(client, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(GetWindow(client, GW_CHILD)), 0);
        } else {
            SViewSize(view, static_cast<int32_t>(wParam), LOWORD(lParam), HIWORD(lParam));
        }
        break;
    case WM_SETFOCUS:
        // Keys go to the frame's shortcuts, which pass the rest to the shell.
        SetFocus(GetParent(GetParent(view)));
        return 0;
    case WM_PAINT:
        SViewRedraw(view);
        // Default handling follows because it validates the window; otherwise WM_PAINT would keep
        // coming back.
        break;
    case WM_CLOSE:
        // The default would destroy the window at once. Here the shell decides, and a view it
        // keeps makes FrameViewsClose report failure.
        SViewClose(view);
        return 0;
    case WM_QUERYENDSESSION:
        return SViewClose(view) == RC_OK ? 1 : 0;
    case WM_WINDOWPOSCHANGING:
        SViewPosChanging(view, reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        // It is the default handling that turns this message into WM_SIZE and WM_MOVE; without it
        // SViewSize would not hear of a changed size.
        DefWindowProcA(view, message, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        ViewActivateByMouse(view, 0);
        break;
    // A request from the keyboard carries -1 instead of a point and goes to the default handling,
    // as does a click away from the caption.
    case WM_CONTEXTMENU:
        // The system asks for it after a right click on the caption.
        if (lParam != -1 && SendMessageA(view, WM_NCHITTEST, 0, lParam) == HTCAPTION) {
            CaptionPopup(view, lParam);
            return 0;
        }
        break;
    case WM_CHAR:
        SViewKey(view, static_cast<int32_t>(wParam), LOWORD(lParam));
        return 0;
    case WM_TIMER:
        SMouseTimer(view, wParam);
        return 0;
    case WM_HSCROLL:
        ViewScroll(view, wParam, lParam, 0x4001);
        return 0;
    case WM_VSCROLL:
        ViewScroll(view, wParam, lParam, 0x4002);
        return 0;
    case WM_MOUSEMOVE:
        SMouseMove(view, x, y, keys);
        return 0;
    case WM_LBUTTONDOWN:
        // Activation comes before the press, so the shell gets the click for a view that is
        // already active. Right and middle presses go to the shell without activating the view.
        ViewActivateByMouse(view, 1);
        SMouse1Down(view, x, y, keys);
        return 0;
    case WM_LBUTTONDBLCLK:
        ViewActivateByMouse(view, 1);
        SMouse1Double(view, x, y, keys);
        return 0;
    case WM_LBUTTONUP:
        SMouse1Up(view, x, y, keys);
        return 0;
    case WM_RBUTTONDOWN:
        SMouse2Down(view, x, y, keys);
        return 0;
    case WM_RBUTTONDBLCLK:
        SMouse2Double(view, x, y, keys);
        return 0;
    case WM_RBUTTONUP:
        SMouse2Up(view, x, y, keys);
        return 0;
    case WM_MBUTTONDOWN:
        SMouse3Down(view, x, y, keys);
        return 0;
    case WM_MBUTTONDBLCLK:
        SMouse3Double(view, x, y, keys);
        return 0;
    case WM_MBUTTONUP:
        SMouse3Up(view, x, y, keys);
        return 0;
    case WM_ENTERMENULOOP:
        SMenuLoopEnter(view);
        return 0;
    case WM_EXITMENULOOP:
        SMenuLoopExit();
        return 0;
    }
    return DefWindowProcA(view, message, wParam, lParam);
}

LRESULT CALLBACK ObjectViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    uint32_t keys = static_cast<uint32_t>(wParam);
    switch (message) {
    case WM_CREATE:
        return SObjViewCreate(window) == RC_OK ? 0 : -1;
    case WM_DESTROY:
        SObjViewDestroy(window);
        return 0;
    case WM_PAINT:
        SObjViewPaint(window);
        ValidateRect(window, nullptr);      // a preview that could not paint is not asked again
        return 0;
    case WM_WINDOWPOSCHANGED:
        DefWindowProcA(window, message, wParam, lParam);
        return 0;
    case WM_HELP:
        MainHelp(window, gMainHelpFile, HELP_CONTEXT, 11000);
        return 0;
    case WM_MOUSEMOVE:
        SObjViewMouseMove(window, x, y, keys);
        return 0;
    case WM_LBUTTONDOWN:
        SObjViewLButtonDown(window, 0, x, y, keys);
        return 0;
    case WM_LBUTTONUP:
        SObjViewLButtonUp(window, x, y, keys);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
