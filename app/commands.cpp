// Every command of the frame (menus, accelerators, toolbar, combo boxes) and the keyboard
// shortcuts the accelerator table does not cover.
#include "app.h"

#include <vector>
#include "anyfile.h"
#include "uishell.h"

namespace {

// Turns WM_COMMAND ids and raw key presses into calls on the shell, the active view or the frame
// itself. FrameCommand tries an id against the route table first, then against three id ranges,
// then in a switch whose default goes to DefWindowProcA. FrameKeyDown sends its Insert, Delete and
// letter shortcuts back to the frame as WM_COMMAND, so a key and a menu item end in the same code;
// keys it does not claim go to the active view. On and off states are read back from toolbar
// buttons, menu check marks or the shell, because no copy is kept here.
char kTourHelp[] = "1GTour.hlp";

using MenuHandler = ResultCode (*)(HWND target, int32_t id, HWND control, int32_t code);
// Decides which window a handler receives as its first argument, and whether the command needs an
// active view at all.
enum Target { FRAME, VIEW };

// Commands that only hand over to the shell: a view command does nothing without a view.
struct Route {
    // Both ends count. A single command repeats its id, while a span such as the CMD_EDIT_OBJECT
    // one shares a handler that still receives the actual id.
    int first, last;
    MenuHandler handler;
    Target target;
};

// The first matching row wins and ends the dispatch, even when a VIEW row finds no view. An id
// listed here therefore never reaches the ranges or the switch in FrameCommand, so a command that
// needs extra work there must not have a row.
const Route kRoutes[] = {
    {CMD_FILE_NEW, CMD_FILE_NEW, SMenuFileNew, FRAME},
    {CMD_FILE_OPEN, CMD_FILE_OPEN, SMenuFileOpen, FRAME},
    {CMD_FILE_OPENCATALOG, CMD_FILE_OPENCATALOG, SMenuFileOpenCatalog, FRAME},
    {CMD_FILE_CLOSE, CMD_FILE_CLOSE, SMenuFileClose, VIEW},
    {CMD_FILE_SAVE, CMD_FILE_SAVE, SMenuFileSave, VIEW},
    {CMD_FILE_SAVEAS, CMD_FILE_SAVEAS, SMenuFileSaveAs, VIEW},
    {CMD_FILE_PROPERTIES, CMD_FILE_PROPERTIES, SMenuFileProperties, VIEW},
    {CMD_FILE_IMPORTIMAGE, CMD_FILE_IMPORTIMAGE, SMenuFileImportImage, FRAME},
    {CMD_FILE_PAGESETUP, CMD_FILE_PAGESETUP, SMenuFilePrintSetup, FRAME},
    {CMD_FILE_PRINT, CMD_FILE_PRINT, SMenuFilePrint, FRAME},
    {CMD_PRINT_BUTTON, CMD_PRINT_BUTTON, SMenuFilePrint, FRAME},
    {CMD_EDIT_UNDO, CMD_EDIT_UNDO, SMenuEditUndo, VIEW},
    {CMD_EDIT_CUT, CMD_EDIT_CUT, SMenuEditCut, VIEW},
    {CMD_EDIT_COPY, CMD_EDIT_COPY, SMenuEditCopy, VIEW},
    {CMD_EDIT_PASTE, CMD_EDIT_PASTE, SMenuEditPaste, VIEW},
    {CMD_EDIT_DELETE, CMD_EDIT_DELETE, SMenuEditDelete, VIEW},
    {CMD_EDIT_SELECTALL, CMD_EDIT_SELECTALL, SMenuEditSelectAll, VIEW},
    {CMD_EDIT_OBJECT_FIRST, CMD_EDIT_OBJECT_LAST, SMenuEditObject, VIEW},
    {CMD_EDIT_PROPERTIES, CMD_EDIT_PROPERTIES, SMenuEditProperties, VIEW},
    {CMD_VIEW_OBJECT, CMD_VIEW_OBJECT, SMenuViewObject, VIEW},
    {CMD_VIEW_CATALOG, CMD_VIEW_CATALOG, SMenuViewCatalog, VIEW},
    {CMD_VIEW_REPORT, CMD_VIEW_REPORT, SMenuViewReport, VIEW},
    {CMD_VIEW_RESET, CMD_VIEW_RESET, SMenuViewResetView, VIEW},
    {CMD_VIEW_CIRCLEPATH, CMD_VIEW_CIRCLEPATH, SMenuViewSimulate, VIEW},
    {CMD_INSERT_SCENE, CMD_INSERT_SCENE, SMenuInsertScene, VIEW},
    {CMD_INSERT_VIEW, CMD_INSERT_VIEW, SMenuInsertView, VIEW},
    {CMD_TOOLS_OPTIONS, CMD_TOOLS_OPTIONS, SMenuToolsOptions, FRAME},
    {CMD_TOOLS_GRID, CMD_TOOLS_GRID, SMenuToolsGrid, VIEW},
    {CMD_TOOLS_CAMERA, CMD_TOOLS_CAMERA, SMenuToolsCamera, VIEW},
    {CMD_TOOLS_FLOORPLAN, CMD_TOOLS_FLOORPLAN, SMenuToolsFloorplan, VIEW},
    {CMD_WINDOW_CASCADE, CMD_WINDOW_CASCADE, SMenuWindowCascade, FRAME},
    {CMD_WINDOW_TILE, CMD_WINDOW_TILE, SMenuWindowTile, FRAME},
    {CMD_HELP_WEB, CMD_HELP_WEB, SMenuHelpWeb, FRAME},
    {CMD_HELP_CATALOG, CMD_HELP_CATALOG, SMenuHelpWorld, FRAME},
};

// Without a toolbar every button reads as unchecked, so callers need no test of their own.
bool ButtonChecked(int command)
{
    return gApp.toolBar && SendMessageA(gApp.toolBar, TB_ISBUTTONCHECKED, command, 0);
}

// A greyed button counts as off even while it still looks pressed.
bool ButtonCheckedAndEnabled(int command)
{
    return ButtonChecked(command) && SendMessageA(gApp.toolBar, TB_ISBUTTONENABLED, command, 0);
}

void ButtonCheck(int command, bool on)
{
    if (gApp.toolBar)
        SendMessageA(gApp.toolBar, TB_CHECKBUTTON, command, MAKELPARAM(on, 0));
}

bool MenuChecked(HWND frame, int command)
{
    HMENU menu = GetMenu(frame);
    // GetMenuState answers -1 for an unknown item. That value has every bit set, so without the
    // separate test a missing item, or a frame with no menu, would read as checked.
    UINT state = menu ? GetMenuState(menu, command, MF_BYCOMMAND) : static_cast<UINT>(-1);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

// Shows or hides the toolbar or the status bar and remembers it.
void BarToggle(HWND frame, HWND bar, const char* key)
{
    // With no bar nothing is written, so the stored option keeps its last value.
    if (!bar)
        return;
    // This is the bar's own style bit. IsWindowVisible would also depend on the parent windows.
    bool shown = GetWindowLongPtrA(bar, GWL_STYLE) & WS_VISIBLE;
    ShowWindow(bar, shown ? SW_HIDE : SW_SHOW);
    AppOptionWrite(key, shown ? "0" : "1");
    RECT client;
    GetClientRect(frame, &client);
    // The frame is told its unchanged size again so that it lays out its children around the bar
    // that came or went. A client rectangle starts at 0,0, so right and bottom are the width and
    // height. Posting lets the current command finish first.
    PostMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

void ShowGrid(HWND view, HWND control)
{
    // With a view, its grid state decides and gets inverted: state 1 gives on = 0. Without one,
    // the toolbar button decides: a checked button gives state 0 and so on = 1, which keeps the
    // button as it is.
    int state = view ? SViewGridStateGet(view) : (ButtonCheckedAndEnabled(CMD_VIEW_GRID) ? 0 : 1);
    int on = state ? 0 : 1;
    bool wasChecked = ButtonChecked(CMD_VIEW_GRID);
    // The image has to be read before ToolBarImageStep changes it, because the undo below puts
    // back exactly this one.
    int wasImage = gApp.toolBar ? static_cast<int>(SendMessageA(gApp.toolBar, TB_GETBITMAP, CMD_VIEW_GRID, 0)) : 0;
    ToolBarImageStep(CMD_VIEW_GRID, on);
    ButtonCheck(CMD_VIEW_GRID, on);
    // The button is changed before the view is asked. A result of 0 means the view did not follow,
    // so image and check mark both go back.
    if (view && SMenuViewShowGrid(view, CMD_VIEW_GRID, control, on) == 0) {
        if (gApp.toolBar)
            SendMessageA(gApp.toolBar, TB_CHANGEBITMAP, CMD_VIEW_GRID, wasImage);
        ButtonCheck(CMD_VIEW_GRID, wasChecked);
    }
}

// Serves both the toolbar button and the menu item; the caller works out the new state. The mode
// flags are set even without a view, and only the last step needs one. If either flag call fails,
// the steps after it are skipped.
void Lock(HWND view, int id, HWND control, int code, int on)
{
    if (SMouseEditModeFlagSet(view, EDITMODE_ALL_LOCKED, on) != RC_OK)
        return;
    // A plain locked or unlocked choice replaces the mixed state, so that flag goes off whichever
    // way the lock went.
    if (SMouseEditModeFlagSet(view, EDITMODE_LOCK_MIXED, 0) != RC_OK)
        return;
    if (view)
        SMenuEditLock(view, id, control, code);
}

void GoTo(HWND view, HWND control, int code)
{
    // The button stands for the mode: pressed means Go To is running, and the same command then
    // ends it.
    if (ButtonChecked(CMD_EDIT_GOTO)) {
        ButtonCheck(CMD_EDIT_GOTO, false);
        SMouseEditModeFlagSet(view, EDITMODE_GOTO, 0);
        return;
    }
    ButtonCheck(CMD_EDIT_GOTO, true);
    if (SMouseEditModeFlagSet(view, EDITMODE_GOTO, 1) != RC_OK)
        return;
    if (view)
        SMenuEditGoto(view, CMD_EDIT_GOTO, control, code);
    // SMenuEditGoto may have ended the mode again by the time it returns. The flag is read afresh
    // so that the button does not stay pressed for a mode that is off.
    if (!(SMouseEditModeFlagGet() & EDITMODE_GOTO))
        ButtonCheck(CMD_EDIT_GOTO, false);
}

void RotateHandles(HWND view)
{
    bool rotate = ButtonChecked(CMD_ROTATE);
    // The handle kind being left is cleared before the other is set, so the two flags are not on
    // together in between. If the clearing fails, the new kind is not set. A checked button
    // selects rotate handles, an unchecked one size handles.
    if (SMouseEditModeFlagSet(view, rotate ? EDITMODE_SIZE_HANDLES : EDITMODE_ROTATE_HANDLES, 0) != RC_OK)
        return;
    SMouseEditModeFlagSet(view, rotate ? EDITMODE_ROTATE_HANDLES : EDITMODE_SIZE_HANDLES, 1);
}

// Align to Grid and Smart Alignment switched on leave Align to Part first.
void Align(HWND view, uint32_t bit, bool on)
{
    // Only switching on needs this step. Align to Part itself skips it, and so does switching any
    // of the three off.
    if (on && bit != EDITMODE_ALIGN_PART && SMouseEditModeFlagSet(view, EDITMODE_ALIGN_PART, 0) != RC_OK)
        return;
    if (SMouseEditModeFlagSet(view, bit, on) == RC_OK)
        SEStatusAlignTextSet();
}

void ZoomBoxNotify(HWND view, int code)
{
    if (!gApp.zoomBox)
        return;
    switch (code) {
    case CBN_SELCHANGE:
        if (view) {
            LRESULT chosen = SendMessageA(gApp.zoomBox, CB_GETCURSEL, 0, 0);
            // At this notification the edit field can still hold the old text. Selecting the same
            // entry again writes its text there before the focus moves and the zoom is taken from
            // the box.
            SendMessageA(gApp.zoomBox, CB_SETCURSEL, chosen, 0);
            SetFocus(view);     // the view hands the focus on, and losing it applies the zoom
        }
        break;
    case CBN_SETFOCUS:
        // Kept so that the kill-focus case can put the old text back when SViewZoom rejects what
        // was typed.
        GetWindowTextA(gApp.zoomBox, gApp.zoomSaved, sizeof gApp.zoomSaved);
        break;
    case CBN_KILLFOCUS:
        if (view && SViewZoom(view, gApp.zoomBox) != RC_OK)
            SetWindowTextA(gApp.zoomBox, gApp.zoomSaved);
        break;
    }
}

void ViewBoxNotify(HWND view, int code)
{
    if (code == CBN_SELCHANGE && view)
        SViewViewChange(view, gApp.viewBox);
    else if (code == CBN_DROPDOWN && gApp.viewBox)
        ComboDropWidth(gApp.viewBox, 300);
}

void WindowsDialogRun(HWND frame)
{
    // The dialog keeps only a pointer to this local. That works because DialogBoxParamA does not
    // return until the dialog has ended.
    WindowsDialogData data = {gApp.viewClient, gApp.viewList};
    DialogBoxParamA(gApp.instance, MAKEINTRESOURCEA(IDD_WINDOWS), frame, WindowsDlgProc,
                    reinterpret_cast<LPARAM>(&data));
}

void CloseAll(void)
{
    if (!gApp.viewClient)
        return;
    // Every window inside the view client, asked in window order; the list is taken first
    // because each close destroys windows.
    struct Collector {
        static BOOL CALLBACK Add(HWND w, LPARAM list)
        {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
            return TRUE;
        }
    };
    std::vector<HWND> windows;
    // EnumChildWindows also walks nested children, so the list can hold windows that disappear
    // together with a view closed earlier in the loop. The IsWindow test drops those.
    EnumChildWindows(gApp.viewClient, Collector::Add, reinterpret_cast<LPARAM>(&windows));
    for (HWND w : windows) {
        if (!IsWindow(w) || GetWindow(w, GW_OWNER))
            continue;
        // One window that does not close stops the whole run, and the ones after it stay open.
        if (SViewClose(w) != RC_OK)
            return;
    }
}

void Command(int id, int code)
{
    // Sent, not posted: the command has finished when this returns. The control handle is null, as
    // it is for a menu item.
    SendMessageA(gApp.frame, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

bool Held(int key)
{
    // GetKeyState gives the state that belongs to the message being handled, not the state at this
    // instant. Its high bit means down.
    return GetKeyState(key) & 0x8000;
}

// Key-down data whose previous-state bit says the key was already down.
const int kKeyWasDown = 0x4000;

} // namespace

void FrameCommand(HWND frame, int id, HWND control, int code)
{
    HWND view = FrameActiveView();
    for (const Route& r : kRoutes) {
        if (id >= r.first && id <= r.last) {
            if (r.target == FRAME)
                r.handler(frame, id, control, code);
            else if (view)
                r.handler(view, id, control, code);
            return;
        }
    }
    if (id >= CMD_FILE_HISTORY_FIRST && id <= CMD_FILE_HISTORY_LAST) {
        // The shell counts history entries from 0, so the first id of the range becomes entry 0
        // and the third becomes entry 2. The path and window ranges below work the same way.
        SFileHistoryListActivate(id - CMD_FILE_HISTORY_FIRST);
        return;
    }
    if (id >= CMD_PATH_FIRST && id <= CMD_PATH_LAST) {
        if (view)
            SViewPathListActivate(view, id - CMD_PATH_FIRST);
        return;
    }
    if (id >= CMD_WINDOW_FIRST && id <= CMD_WINDOW_LAST) {
        ClientViewActivateByNumber(id - CMD_WINDOW_FIRST);
        return;
    }
    switch (id) {
    case CMD_FILE_EXIT:
        // Exit goes through WM_CLOSE, so it takes the same path as the frame's close box.
        SendMessageA(frame, WM_CLOSE, 0, 0);
        break;
    case CMD_VIEW_TOOLBAR:
        BarToggle(frame, gApp.toolBar, "ShowToolbar");
        break;
    case CMD_VIEW_STATUSBAR:
        BarToggle(frame, gApp.statusBar, "ShowStatusbar");
        break;
    case CMD_VIEW_LIGHTS:
        // The menu check mark shows the present state, so the wanted state is its opposite.
        if (view)
            SMenuViewShowLights(view, id, control, MenuChecked(frame, CMD_VIEW_LIGHTS) ? 0 : 1);
        break;
    case CMD_VIEW_GRID:
        ShowGrid(view, control);
        break;
    case CMD_LOCK: {
        // The toolbar has already turned the check button over.
        int on = ButtonCheckedAndEnabled(CMD_LOCK) ? 1 : 0;
        ToolBarImageStep(CMD_LOCK, on);
        ButtonCheck(CMD_LOCK, on);
        Lock(view, id, control, code, on);
        break;
    }
    case CMD_EDIT_LOCK:
        // The menu item has not touched the button, so the new state is the opposite of what the
        // button shows. CMD_LOCK above takes the button's state as it stands.
        Lock(view, id, control, code, ButtonCheckedAndEnabled(CMD_LOCK) ? 0 : 1);
        break;
    case CMD_EDIT_GOTO:
        GoTo(view, control, code);
        break;
    case CMD_ROTATE:
        RotateHandles(view);
        break;
    case CMD_ROTATE90:
        if (view)
            SViewRotate(view, 90.0f);
        break;
    case CMD_ZOOM_UP:
    case CMD_ZOOM_DOWN:
        if (view)
            SViewZoomUpDown(view, gApp.zoomBox, id == CMD_ZOOM_UP);
        break;
    case CMD_ALIGN_GRID:
    case CMD_ALIGN_PART:
    case CMD_ALIGN_SMART:
        // The distance from the grid command shifts the grid bit: 0 gives the grid bit itself, 1
        // the next higher bit, 2 the one after. Command ids and mode bits must therefore run in
        // the same order without gaps. The toolbar button already shows the wanted state.
        Align(view, EDITMODE_ALIGN_GRID << (id - CMD_ALIGN_GRID), ButtonChecked(id));
        break;
    case CMD_TOOLS_ALIGN_GRID:
    case CMD_TOOLS_ALIGN_PART:
    case CMD_TOOLS_ALIGN_SMART:
        // The same shift with the menu ids, but a menu check mark still shows the old state and is
        // inverted.
        Align(view, EDITMODE_ALIGN_GRID << (id - CMD_TOOLS_ALIGN_GRID), !MenuChecked(frame, id));
        break;
    case CMD_ZOOM_BOX:
        ZoomBoxNotify(view, code);
        break;
    case CMD_VIEW_BOX:
        ViewBoxNotify(view, code);
        break;
    case CMD_WINDOW_ARRANGE:
        if (gApp.viewClient)
            ArrangeIconicWindows(gApp.viewClient);
        break;
    case CMD_WINDOW_CLOSEALL:
        CloseAll();
        break;
    case CMD_WINDOW_WINDOWS:
        WindowsDialogRun(frame);
        break;
    case CMD_HELP_INDEX:
    case CMD_HELP_TOPICS:
        MainHelp(frame, gMainHelpFile, HELP_FINDER, 0);
        break;
    case CMD_HELP_ABOUT:
        DialogBoxParamA(gApp.instance, "ABOUTBOX", frame, AboutDlgProc, 0);
        break;
    case CMD_HELP_TOUR:
        GuidedTour(frame, kTourHelp, HELP_CONTENTS, 0);
        break;
    case CMD_HELP_STARTUP:
        // The dialog's result goes straight on to the shell, including the value it gives for
        // Cancel.
        SStartupProcess(frame, StartupDialogRun(frame));
        break;
    case CMD_INSERT_LIGHT:
    case CMD_INSERT_MATERIAL:
        break;      // no menu holds them; they do nothing
    default:
        DefWindowProcA(frame, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
        break;
    }
}

void FrameKeyDown(HWND frame, int key, int down, int repeat, int keyData)
{
    // Key releases are dropped, and so are messages that bundle several repeats.
    if (!down || repeat != 1)
        return;
    bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT);
    bool autoRepeat = keyData & kKeyWasDown;
    // Each key named here ends in this function even when its modifier is missing, so a plain A or
    // an Insert without Ctrl or Shift does not reach SKeyProcess. Holding such a key down acts
    // once.
    switch (key) {
    case VK_INSERT:
        if (!autoRepeat && (ctrl || shift))
            Command(ctrl ? CMD_EDIT_COPY : CMD_EDIT_PASTE, 0);
        return;
    case VK_DELETE:
        if (!autoRepeat)
            Command(shift ? CMD_EDIT_CUT : CMD_EDIT_DELETE, 0);
        return;
    case 'A':
    case 'C':
    case 'Q':
    case 'V':
    case 'X':
    case 'Z':
        if (!autoRepeat && ctrl) {
            static const struct {
                int key, command;
            } kLetters[] = {{'A', CMD_EDIT_SELECTALL}, {'C', CMD_EDIT_COPY}, {'Q', CMD_VIEW_CIRCLEPATH},
                            {'V', CMD_EDIT_PASTE},     {'X', CMD_EDIT_CUT},  {'Z', CMD_EDIT_UNDO}};
            // The case labels above and this table must list the same letters. One that is only a
            // label would be swallowed without running a command.
            for (const auto& l : kLetters)
                if (l.key == key)
                    Command(l.command, 0);
        }
        return;
    case VK_F1:
        if (!autoRepeat)
            MainHelp(frame, gMainHelpFile, HELP_FINDER, 0);
        return;
    case VK_F4:
        if (!autoRepeat && ctrl) {
            if (HWND view = FrameActiveView())
                SendMessageA(view, WM_CLOSE, 0, 0);
        }
        return;
    }
    // Auto-repeated presses do get through here, so a held key keeps acting in the view.
    if (HWND view = FrameActiveView())
        SKeyProcess(view, key, repeat, keyData);
}
