// The program's own dialogs: About, the splash picture, Windows and Getting Started.
#include "app.h"

#include <mmsystem.h>
#include <stdio.h>
#include <windowsx.h>
#include "anyfile.h"
#include "uishell.h"

namespace {

// Runs four modal dialogs, each with a dialog procedure that passes its messages to small helpers.
// The Windows dialog lists the open views and keeps each view's handle as item data, so
// activating, saving and closing work from the selected row. Getting Started draws its own hot
// frames around picture and label pairs; one index from 0 to 5 ties together picture, label,
// rectangle, description text and result. Its state is a single global that StartupInit fills and
// WM_DESTROY clears of pens, so two such dialogs cannot run at once.
const UINT_PTR kSplashTimer = 200;

void CentreOn(HWND dialog, HWND owner)
{
    RECT outer, inner;
    // Without an owner, or if its rectangle cannot be read, the dialog is centred in the work
    // area, which leaves out the taskbar.
    if (!owner || !GetWindowRect(owner, &outer))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &outer, 0);
    GetWindowRect(dialog, &inner);
    int w = inner.right - inner.left, h = inner.bottom - inner.top;
    // Half the spare room goes on each side: an owner from 100 to 900 and a dialog 300 wide give
    // 100 + (800 - 300) / 2 = 350. A dialog larger than its owner sticks out equally on both
    // sides.
    SetWindowPos(dialog, nullptr, outer.left + (outer.right - outer.left - w) / 2,
                 outer.top + (outer.bottom - outer.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Windows dialog ----------------------------------------------------------------------

HWND WindowsSelected(HWND dialog, int* index)
{
    HWND list = GetDlgItem(dialog, IDC_WINDOWS_LIST);
    int selected = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    // The index is handed out even without a selection, and is then LB_ERR.
    if (index)
        *index = selected;
    if (selected == LB_ERR)
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(list, LB_GETITEMDATA, selected, 0));
}

void WindowsInit(HWND dialog, const WindowsDialogData* data)
{
    // WindowsActivate fetches this pointer later. The data still belongs to the caller and must
    // outlive the dialog.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
    CentreOn(dialog, GetWindow(dialog, GW_OWNER));
    HWND list = GetDlgItem(dialog, IDC_WINDOWS_LIST);
    HWND active = data && data->client
                      ? reinterpret_cast<HWND>(SendMessageA(data->client, SWM_GETACTIVEVIEW, 0, 0))
                      : nullptr;
    for (LListItem* i = data && data->list ? LListHead(data->list) : nullptr; i; i = LListItemNext(i)) {
        HWND view = static_cast<HWND>(i->data);
        char title[kTitleSize] = "";
        GetWindowTextA(view, title, sizeof title);
        // The answer is the row where the title landed, which in a sorted list need not be the
        // last one. The handle must go to exactly that row. A negative answer means the row was
        // not added.
        int entry = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title)));
        if (entry < 0)
            continue;
        SendMessageA(list, LB_SETITEMDATA, entry, reinterpret_cast<LPARAM>(view));
        // The dialog opens with the active view selected. If no client is given, active is null
        // and no listed view is preselected by this test.
        if (view == active)
            SendMessageA(list, LB_SETCURSEL, entry, 0);
    }
    SetFocus(list);
}

void WindowsActivate(HWND dialog)
{
    auto* data = reinterpret_cast<const WindowsDialogData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    HWND view = WindowsSelected(dialog, nullptr);
    if (!view || !data)
        return;
    // A minimised view is restored first, so that activating it brings up a usable window and not
    // an icon.
    if (IsIconic(view))
        ShowWindow(view, SW_RESTORE);
    SendMessageA(data->client, SWM_ACTIVATEVIEW, reinterpret_cast<WPARAM>(view), 0);
    EndDialog(dialog, 1);
}

void WindowsClose(HWND dialog)
{
    int index;
    HWND view = WindowsSelected(dialog, &index);
    // A view that does not close keeps its row and the dialog stays open. The row number was taken
    // beforehand and still fits, because rows are removed only below.
    if (!view || SViewClose(view) != RC_OK)
        return;
    HWND list = GetDlgItem(dialog, IDC_WINDOWS_LIST);
    SendMessageA(list, LB_DELETESTRING, index, 0);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    if (count <= 0) {
        EndDialog(dialog, 2);
        return;
    }
    // After the deletion the same number points at the following row. With three rows, closing row
    // 0 selects the new row 0; closing row 2 leaves a count of 2, so row 1 is selected.
    SendMessageA(list, LB_SETCURSEL, index < count ? index : count - 1, 0);
}

// ---- Getting Started ---------------------------------------------------------------------
// One dialog of the kind runs at a time; its state lives here.

const int kChoices = 6;
// The order matters: entry n must belong to picture IDC_STARTUP_PICTURE_FIRST + n, to description
// string IDS_STARTUP_FIRST + n and to result STARTUP_TEMPLATE + n.
const int kLabels[kChoices] = {IDC_STARTUP_LABEL_TEMPLATE, IDC_STARTUP_LABEL_BLANK, IDC_STARTUP_LABEL_PLAN,
                               IDC_STARTUP_LABEL_OPEN, IDC_STARTUP_LABEL_TOUR, IDC_STARTUP_LABEL_HELP};

struct StartupState {
    // Created by StartupInit from the system colours of that moment, and deleted on WM_DESTROY.
    HPEN highlight = nullptr, dark = nullptr, face = nullptr;
    int choice = STARTUP_TEMPLATE;
    // In client coordinates of the dialog, so they stay right when the dialog moves.
    RECT hot[kChoices] = {};
    // The entry that has a visible frame, or -1 for none. It stops the same frame from being
    // redrawn, and its sound replayed, on each mouse move.
    int hovered = -1;
};
StartupState gStartup;

enum FrameLook { LOOK_CLEAR, LOOK_RAISED, LOOK_SUNKEN };

void HotFrameDraw(HWND dialog, int n, FrameLook look)
{
    const RECT& r = gStartup.hot[n];
    HDC dc = GetDC(dialog);
    // Light from the top left makes a frame look raised, and swapping the two pens makes it look
    // pressed in. Clearing paints both edges in the face colour, which hides the frame against the
    // dialog.
    HPEN topLeft = look == LOOK_CLEAR ? gStartup.face : look == LOOK_RAISED ? gStartup.highlight : gStartup.dark;
    HPEN bottomRight = look == LOOK_CLEAR ? gStartup.face : look == LOOK_RAISED ? gStartup.dark : gStartup.highlight;
    EdgeLinesDraw(dc, r, topLeft, bottomRight);
    ReleaseDC(dialog, dc);
}

// Where rectangles overlap, the lower index wins. PtInRect leaves out the right and bottom edges.
int HotFind(int x, int y)
{
    POINT p = {x, y};
    for (int n = 0; n < kChoices; ++n)
        if (PtInRect(&gStartup.hot[n], p))
            return n;
    return -1;
}

void DescriptionShow(HWND dialog, int n)
{
    // The text starts empty, so -1 or a missing string clears the description instead of leaving
    // the previous one.
    char text[256] = "";
    if (n >= 0)
        LoadStringA(gApp.instance, IDS_STARTUP_FIRST + n, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_STARTUP_DESCRIPTION, text);
}

void StartupInit(HWND dialog)
{
    gStartup.highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    gStartup.dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    gStartup.face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    gStartup.choice = STARTUP_TEMPLATE;
    gStartup.hovered = -1;
    DescriptionShow(dialog, -1);
    // A hot rectangle reaches from a picture to its label's right edge, with 4 pixels around.
    for (int n = 0; n < kChoices; ++n) {
        RECT picture = {}, label = {};
        GetWindowRect(GetDlgItem(dialog, IDC_STARTUP_PICTURE_FIRST + n), &picture);
        GetWindowRect(GetDlgItem(dialog, kLabels[n]), &label);
        // Both rectangles are still in screen coordinates here, so the edges can be combined
        // before the mapping. If a picture then spans 20 to 52 and its label ends at 200, the hot
        // rectangle runs from 16 to 204.
        picture.right = label.right;
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&picture), 2);
        InflateRect(&picture, 4, 4);
        gStartup.hot[n] = picture;
    }
    CentreOn(dialog, GetWindow(dialog, GW_OWNER));
    SetFocus(dialog);
}

void StartupMouseMove(HWND dialog, int x, int y, WPARAM keys)
{
    int n = HotFind(x, y);
    if (n < 0) {
        // All frames are cleared, not just the hovered one, because the message posted from
        // WM_PAINT relies on this to wipe whatever is left on screen.
        for (int i = 0; i < kChoices; ++i)
            HotFrameDraw(dialog, i, LOOK_CLEAR);
        DescriptionShow(dialog, -1);
        gStartup.hovered = -1;
        return;
    }
    if (n == gStartup.hovered)
        return;
    if (gStartup.hovered >= 0)
        HotFrameDraw(dialog, gStartup.hovered, LOOK_CLEAR);
    // Entering with the button held shows the pressed look at once, as when dragging from one
    // picture to the next.
    HotFrameDraw(dialog, n, (keys & MK_LBUTTON) ? LOOK_SUNKEN : LOOK_RAISED);
    DescriptionShow(dialog, n);
    // SND_ASYNC returns while the sound still plays, so moving the mouse does not stall.
    gAppPlaySound(MAKEINTRESOURCEA(IDW_HOVER), gApp.instance, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
    gStartup.hovered = n;
}

void StartupButtonDown(HWND dialog, int x, int y)
{
    int n = HotFind(x, y);
    if (n < 0) {
        gStartup.hovered = -1;
        return;
    }
    HotFrameDraw(dialog, n, LOOK_SUNKEN);
    // A press can arrive for an entry that no move has announced. The old frame is then cleared
    // and the hover moves along.
    if (n != gStartup.hovered) {
        if (gStartup.hovered >= 0)
            HotFrameDraw(dialog, gStartup.hovered, LOOK_CLEAR);
        gStartup.hovered = n;
    }
}

void StartupButtonUp(HWND dialog, int x, int y)
{
    int n = HotFind(x, y);
    if (n < 0) {
        gStartup.choice = 2;
        return;
    }
    gStartup.choice = STARTUP_TEMPLATE + n;
    // Where the button is released decides the choice. It is stored first, because the posted IDOK
    // makes StartupCommand end the dialog with it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Every ending but Cancel remembers whether the dialog shows at the next start.
void StartupEnd(HWND dialog, int result)
{
    // The box asks for the opposite of what the option says: checked writes "no".
    AppOptionWrite("StartupDialog", IsDlgButtonChecked(dialog, IDC_STARTUP_DONTSHOW) == BST_CHECKED ? "no" : "yes");
    EndDialog(dialog, result);
}

void StartupCommand(HWND dialog, int id)
{
    if (id >= IDC_STARTUP_CHOICE_FIRST && id < IDC_STARTUP_CHOICE_FIRST + kChoices) {
        // Here the control id itself becomes the result, while the mouse uses STARTUP_TEMPLATE +
        // n. The two numberings have to agree.
        gStartup.choice = id;
        DescriptionShow(dialog, id - IDC_STARTUP_CHOICE_FIRST);
        StartupEnd(dialog, gStartup.choice);
    } else if (id == IDOK) {
        StartupEnd(dialog, gStartup.choice);
    } else if (id == IDC_STARTUP_CLOSE) {
        StartupEnd(dialog, STARTUP_CLOSE);
    } else if (id == IDCANCEL) {
        // Bypasses StartupEnd, so a changed check box is forgotten.
        EndDialog(dialog, 2);
    }
}

} // namespace

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        CentreOn(dialog, GetWindow(dialog, GW_OWNER));
        char version[64];
        // The precision pads the second number to two digits, so 1 and 1 give "Version 1.01".
        snprintf(version, sizeof version, "Version %d.%.02d", 1, 1);
        SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, version);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 2);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK SplashDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        // The picture shows at its own size: the dialog takes the picture's size.
        RECT picture;
        GetWindowRect(GetDlgItem(dialog, IDC_SPLASH_PICTURE), &picture);
        RECT outer = {0, 0, picture.right - picture.left, picture.bottom - picture.top};
        // Turns the wanted client size into a window size by adding the borders that the dialog's
        // styles call for. Left and top can become negative, which is why the width below is right
        // minus left.
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
        SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Has to follow the resizing, since centring reads the dialog's current size.
        CentreOn(dialog, nullptr);
        // The splash ends by itself after 5000 ms, or earlier on a key or a click.
        SetTimer(dialog, kSplashTimer, 5000, nullptr);
        return TRUE;
    }
    case WM_TIMER:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
        KillTimer(dialog, kSplashTimer);
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            KillTimer(dialog, kSplashTimer);
            EndDialog(dialog, 0);
        }
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK WindowsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        WindowsInit(dialog, reinterpret_cast<const WindowsDialogData*>(lParam));
        // FALSE tells Windows to leave the focus alone; WindowsInit has already put it on the
        // list.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_WINDOWS_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK)
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_WINDOWS_ACTIVATE, BN_CLICKED), 0);
            break;
        case IDC_WINDOWS_ACTIVATE:
            WindowsActivate(dialog);
            break;
        case IDC_WINDOWS_SAVE:
            SMenuFileSave(WindowsSelected(dialog, nullptr), 0, nullptr, 0);
            break;
        case IDC_WINDOWS_CLOSE:
            WindowsClose(dialog);
            break;
        case IDC_WINDOWS_HELP:
            MainHelp(dialog, gMainHelpFile, HELP_CONTEXT, 20700);
            break;
        case IDCANCEL:
            EndDialog(dialog, 2);
            break;
        }
        return TRUE;
    case WM_HELP:
        MainHelp(dialog, gMainHelpFile, HELP_CONTEXT, 20700);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK StartupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        StartupInit(dialog);
        return FALSE;
    case WM_MOUSEMOVE:
        StartupMouseMove(dialog, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        StartupButtonDown(dialog, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        StartupButtonUp(dialog, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_COMMAND:
        StartupCommand(dialog, LOWORD(wParam));
        return TRUE;
    case WM_PAINT:
        // Frames drawn before the repaint would be stale: clear them after it.
        PostMessageA(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
        return FALSE;
    case WM_HELP:
        MainHelp(dialog, gMainHelpFile, HELP_FINDER, 20100);
        return TRUE;
    case WM_DESTROY:
        DeleteObject(gStartup.highlight);
        DeleteObject(gStartup.dark);
        DeleteObject(gStartup.face);
        // The state outlives the dialog, so no deleted pen may stay in it for the next run.
        gStartup.highlight = gStartup.dark = gStartup.face = nullptr;
        return FALSE;
    }
    return FALSE;
}

int StartupDialogRun(HWND owner)
{
    INT_PTR result = DialogBoxParamA(gApp.instance, MAKEINTRESOURCEA(IDD_STARTUP), owner, StartupDlgProc, 0);
    // A dialog that could not be created counts as 2, the same result as Cancel.
    return result == -1 ? 2 : static_cast<int>(result);
}
