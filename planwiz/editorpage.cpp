// The wizard's editor page: the five tools, the editor window over the workspace frame, the
// walls laid out from the chosen shape, and the layout that follows the page's size.
#include "floorplan.h"
#include "../resources/planwiz/ids.h"

using namespace planwiz;

namespace {

// The page may not be smaller than this, outside.
constexpr LONG kMinWidth = 620;
constexpr LONG kMinHeight = 450;
// Where Next sits: its left edge this far from the client's right edge, its top from the bottom.
constexpr LONG kNextFromRight = 78;
constexpr LONG kNextFromBottom = 26;

// These keep their distance from the left and bottom edges, so Resized shifts them by dy alone.
const int32_t kMovedDown[] = {IDC_STATUS, IDC_LABEL_START, IDC_READ_START, IDC_LABEL_MOUSE, IDC_READ_MOUSE};
// These keep their distance from the right and bottom edges. IDC_NEXT must stay in this list:
// Resized measures from it, and moving it is what brings the next dx and dy back to zero.
const int32_t kMovedRightDown[] = {IDC_LABEL_CHANGE, IDC_READ_CHANGE, IDC_LABEL_LENGTH, IDC_READ_LENGTH,
                                   IDCANCEL,         IDC_PREV,        IDC_NEXT};

// Leaves the buttons' check marks alone; Open sets them at the start. The position indexes kTools
// unchecked, so it must lie in 0 to kToolCount - 1.
void ToolChosen(HWND page, int32_t position)
{
    SetDlgItemTextA(page, IDC_STATUS, kTools[position].status);
    gEditor.tool = position;
}

// Screen corners are mapped to the page's client coordinates, the ones MoveWindow expects for a
// child.
RECT ChildRect(HWND page, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The tool and the walls are set before the editor window is created, so its first paint already
// finds them.
void Open(HWND page)
{
    HINSTANCE self = PlanInstance();
    for (int32_t i = 0; i < kToolCount; ++i) {
        gEditor.toolCursors[i] = kTools[i].cursor ? LoadCursorA(self, MAKEINTRESOURCEA(kTools[i].cursor))
                                                  : LoadCursorA(nullptr, IDC_ARROW);
        HICON icon = LoadIconA(self, MAKEINTRESOURCEA(kTools[i].icon));
        SendDlgItemMessageA(page, kTools[i].button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    HANDLE small = LoadImageA(self, MAKEINTRESOURCEA(IDI_EDITOR_SMALL), IMAGE_ICON, 16, 16, 0);
    SendMessageA(page, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    for (int32_t i = 0; i < kToolCount; ++i)
        SendDlgItemMessageA(page, kTools[i].button, BM_SETCHECK, i == TOOL_SELECTION ? BST_CHECKED : BST_UNCHECKED, 0);
    ToolChosen(page, TOOL_SELECTION);
    const SizeRow& size = kSizes[gKept.size];
    const float* wd = gRun.state->units == 2 ? size.metres : size.feet;
    // While the flag is set the layout is skipped, so coming back to the page keeps the walls as
    // they were edited.
    if (!gKept.laidOut) {
        FloorPlanLayOut(gRun.level, kShapes[gKept.shape].variant[gKept.variant], wd[0], wd[1]);
        gKept.laidOut = true;
    }
    HWND frame = GetDlgItem(page, IDC_WORKSPACE);
    RECT client;
    GetClientRect(frame, &client);
    // The editor is a child of the page, not of the frame, so the frame's client corner goes
    // through screen to page coordinates.
    POINT origin = {0, 0};
    ClientToScreen(frame, &origin);
    ScreenToClient(page, &origin);
    CreateWindowExA(0, kFloorPlanEditorClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, origin.x,
                    origin.y, client.right, client.bottom, page, nullptr, self, nullptr);
}

void Resized(HWND page)
{
    RECT outer;
    GetWindowRect(page, &outer);
    const LONG w = outer.right - outer.left + 1, h = outer.bottom - outer.top + 1;
    // MoveWindow brings another WM_SIZE with the enlarged page, and that call does the layout;
    // hence the return.
    if (w < kMinWidth || h < kMinHeight) {
        MoveWindow(page, outer.left, outer.top, w < kMinWidth ? kMinWidth : outer.right - outer.left,
                   h < kMinHeight ? kMinHeight : outer.bottom - outer.top, TRUE);
        return;
    }
    HWND next = GetDlgItem(page, IDC_NEXT);
    if (!next)
        return;
    RECT client;
    GetClientRect(page, &client);
    const RECT at = ChildRect(page, next);
    // With a client width of 700 and Next at 600, dx is 700 - 78 - 600 = 22. A shrinking page
    // gives negative values, and the same moves then run backwards.
    const LONG dx = client.right - kNextFromRight - at.left, dy = client.bottom - kNextFromBottom - at.top;
    if (dx == 0 && dy == 0)
        return;
    // Shifts a child by mx, my and grows it by gx, gy. Nothing is repainted here; the one
    // InvalidateRect at the end covers all the moves. A null child is skipped, such as the editor
    // window before Open creates it.
    auto move = [page](HWND child, LONG mx, LONG my, LONG gx, LONG gy) {
        if (!child)
            return;
        const RECT r = ChildRect(page, child);
        MoveWindow(child, r.left + mx, r.top + my, r.right - r.left + gx, r.bottom - r.top + gy, FALSE);
    };
    move(GetDlgItem(page, IDC_WORKSPACE), 0, 0, dx, dy);
    move(gEditor.window, 0, 0, dx, dy);
    for (int32_t id : kMovedDown)
        move(GetDlgItem(page, id), 0, dy, 0, 0);
    for (int32_t id : kMovedRightDown)
        move(GetDlgItem(page, id), dx, dy, 0, 0);
    InvalidateRect(page, nullptr, TRUE);
}

void Command(HWND page, int32_t id, int32_t code)
{
    for (int32_t i = 0; i < kToolCount; ++i)
        if (id == kTools[i].button && code == BN_CLICKED) {
            ToolChosen(page, i);
            return;
        }
    // The button's id becomes the dialog's result, which tells the caller which way to go.
    if (id == IDC_NEXT || id == IDC_PREV)
        EndDialog(page, id);
    else if (id == IDCANCEL)
        FloorPlanPageCancel(page);
}

} // namespace

INT_PTR CALLBACK EditorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        Open(page);
        return FloorPlanPageOpened(page, IDC_NEXT);
    case WM_COMMAND:
        Command(page, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SIZE:
        Resized(page);
        return TRUE;
    case WM_LBUTTONDOWN:
        SetCapture(page);
        return TRUE;
    case WM_LBUTTONUP:
        ReleaseCapture();
        return TRUE;
    default:
        return FALSE;
    }
}
