// The command walk: a Windows program that starts Domvra3D.exe under the same Wine and chooses
// every item of the frame's menu, the view menu and the view's context popups from the real
// menus with the keyboard, in each selection state where the item applies, and presses every
// accelerator and frame key over a view and over the world window. A table says what each
// command does; the walk checks it happened, answers each dialog Cancel once (nothing changes:
// the saved file stays byte for byte) and OK once, gives each dialog one bad value per kind of
// field it has, then saves, closes and opens the project again and checks what the walk
// changed, field by field.
//   e2ecommands run BIN OUT FIXTURES       the walk; on a failure the window list and the
//                                          screen (OUT\fail.bmp)
//   e2ecommands browsed FILE ADDRESS       stands in for the web browser: writes ADDRESS to FILE
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <winternl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "../../resources/Domvra3D/ids.h"
#include "../filebytes.h"
#include "program.h"
#include "session.h"

namespace {

const char kNotImplemented[] = "This functionality has not yet been implemented";
const char kCatalogMade[] = "Creating a new one now.";
const char kCloseQuestion[] = "The file associated with this view is not saved, do you wish to save it now?";
const char kPopupClass[] = "#32768";
const int kButtonSave = CMD_FILE_SAVE, kButtonDelete = CMD_EDIT_DELETE, kButtonUndo = CMD_EDIT_UNDO;

// ---- The table ------------------------------------------------------------------------------

// What choosing a command does in one selection state.
enum class Does {
    Skip,           // not walked in this state: the command does not depend on the selection
    Greyed,         // greyed: chosen, nothing happens
    Nothing,        // enabled, with nothing to show here (Arrange Icons with no icon)
    Dialog,         // a dialog titled `what` (a prefix): Cancel once, then the row's OK step
    FileDialog,     // a file dialog: Cancel once, then the row's OK step
    Box,            // one message box whose text holds `what`, answered OK
    Window,         // a top-level window of the class `what`, closed again
    Helper,         // a window of another process (the help viewer), closed again
    Browser,        // the default web browser started with an address holding `what`
    Picture,        // the active view's picture changes; chosen again it comes back
    Bar,            // the frame's child of the class `what` shows or hides; chosen again, back
    Status,         // the status bar's alignment text changes; chosen again, back
    Own,            // the row's own step checks it
};

enum State { kNone, kPart, kLight, kStates };
const char* const kStateNames[kStates] = {"nothing selected", "a 3D part selected", "a light selected"};

// Where a command is chosen: the frame's menu with no view open, the view menu, the context
// popups of a view (over a part or light, over the empty scene, over its caption).
enum class Menu { Frame, View, Part, Scene, Caption };

struct Walk;
using StepFn = void (*)(Walk&, HWND dialog);

struct Row {
    int id;
    Menu menu;
    Does does[kStates];
    const char* what;
    StepFn ok;                  // the OK step of a dialog, or the row's own step
    // Built on other branches: until then the command answers with the not-implemented box.
    bool pendingOnMain = false;
};

void NewOk(Walk&, HWND);
void OpenOk(Walk&, HWND);
void CatalogOk(Walk&, HWND);
void SaveAsOk(Walk&, HWND);
void PropertiesOk(Walk&, HWND);
void ItemPropertiesOk(Walk&, HWND);
void PlainOk(Walk&, HWND);
void PartEditorOk(Walk&, HWND);
void LightEditorOk(Walk&, HWND);
void ScaleGridOk(Walk&, HWND);
void OptionsOk(Walk&, HWND);
void WindowsOk(Walk&, HWND);
void CloseButton(Walk&, HWND);
void SaveOwn(Walk&, HWND);
void UndoOwn(Walk&, HWND);
void CutPasteOwn(Walk&, HWND);
void CopyOwn(Walk&, HWND);
void DeleteOwn(Walk&, HWND);
void SelectAllOwn(Walk&, HWND);
void ArrangeOwn(Walk&, HWND);
void WindowItemOwn(Walk&, HWND);
void LockOwn(Walk&, HWND);
void GoToOwn(Walk&, HWND);
void CirclePathOwn(Walk&, HWND);
void CameraPathOwn(Walk&, HWND);
void InsertOk(Walk&, HWND);
void ImportOk(Walk&, HWND);
void SceneOk(Walk&, HWND);

using D = Does;
const D S = D::Skip, G = D::Greyed;

// Every command of the menus, in the order walked (per state). Menu::View rows with the same
// effect in every state are walked once, with nothing selected.
const Row kRows[] = {
    // The frame's menu, no view open.
    {CMD_FILE_NEW, Menu::Frame, {D::Dialog, S, S}, "Project Templates", NewOk},
    {CMD_FILE_OPEN, Menu::Frame, {D::FileDialog, S, S}, "Open", OpenOk},
    {CMD_FILE_OPENCATALOG, Menu::Frame, {D::FileDialog, S, S}, "Open", CatalogOk},
    {CMD_FILE_CLOSE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_FILE_SAVE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_FILE_SAVEAS, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_FILE_PROPERTIES, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_FILE_IMPORTIMAGE, Menu::Frame, {D::Dialog, S, S}, "Import Image", ImportOk},
    {CMD_FILE_PAGESETUP, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_FILE_PRINT, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_FILE_EXIT, Menu::Frame, {D::Own, S, S}, "", nullptr},      // the walk's last step
    {CMD_EDIT_UNDO, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_EDIT_CUT, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_EDIT_COPY, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_EDIT_PASTE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_EDIT_DELETE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_EDIT_SELECTALL, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_EDIT_SCENE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_EDIT_VIEW, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_VIEW_TOOLBAR, Menu::Frame, {D::Bar, S, S}, "ToolbarWindow32", nullptr},
    {CMD_VIEW_STATUSBAR, Menu::Frame, {D::Bar, S, S}, "msctls_statusbar32", nullptr},
    {CMD_VIEW_GRID, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_VIEW_OBJECT, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_VIEW_CATALOG, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_VIEW_CIRCLEPATH, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_INSERT_SCENE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_INSERT_VIEW, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_TOOLS_OPTIONS, Menu::Frame, {D::Dialog, S, S}, "Options", OptionsOk},
    {CMD_WINDOW_CASCADE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_WINDOW_TILE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_WINDOW_ARRANGE, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_WINDOW_CLOSEALL, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_WINDOW_WINDOWS, Menu::Frame, {G, S, S}, "", nullptr},
    {CMD_HELP_TOPICS, Menu::Frame, {D::Box, S, S}, "does not include Online Help", nullptr},
    {CMD_HELP_CATALOG, Menu::Frame, {D::Dialog, S, S}, "Catalog Help", PlainOk},
    {CMD_HELP_WEB, Menu::Frame, {D::Browser, S, S}, "/help/Domvira3D.htm", nullptr},
    {CMD_HELP_TOUR, Menu::Frame, {D::Box, S, S}, "does not include the Guided Tour", nullptr},
    {CMD_HELP_STARTUP, Menu::Frame, {D::Dialog, S, S}, "Domvira3D - Getting Started", CloseButton},
    {CMD_HELP_ABOUT, Menu::Frame, {D::Dialog, S, S}, "About Vexmar Domvira3D", PlainOk},

    // The view menu, the project open.
    {CMD_FILE_SAVE, Menu::View, {S, D::Own, S}, "", SaveOwn},
    {CMD_FILE_NEW, Menu::View, {D::Dialog, S, S}, "Project Templates", NewOk},
    {CMD_FILE_OPEN, Menu::View, {D::FileDialog, S, S}, "Open", OpenOk},
    {CMD_FILE_OPENCATALOG, Menu::View, {D::FileDialog, S, S}, "Open", nullptr},
    {CMD_FILE_PROPERTIES, Menu::View, {D::Dialog, S, S}, "Project Properties", PropertiesOk},
    {CMD_FILE_IMPORTIMAGE, Menu::View, {D::Dialog, S, S}, "Import Image", nullptr},  // OK from the frame menu
    // Wine's prefix has no printer: its page and print dialogs say so.
    {CMD_FILE_PAGESETUP, Menu::View, {D::Box, S, S}, "No default printer defined", nullptr},
    {CMD_FILE_PRINT, Menu::View, {D::Box, S, S}, "you need to install a printer", nullptr},
    {CMD_EDIT_UNDO, Menu::View, {G, D::Own, S}, "", UndoOwn},
    {CMD_EDIT_COPY, Menu::View, {G, D::Own, S}, "", CopyOwn},
    {CMD_EDIT_CUT, Menu::View, {G, D::Own, S}, "", CutPasteOwn},
    // Walked with nothing selected before anything is copied; with the part, after Copy and Cut.
    {CMD_EDIT_PASTE, Menu::View, {G, D::Own, S}, "", CutPasteOwn},
    {CMD_EDIT_DELETE, Menu::View, {G, D::Own, D::Own}, "", DeleteOwn},
    {CMD_EDIT_SELECTALL, Menu::View, {D::Own, S, S}, "", SelectAllOwn},
    {CMD_EDIT_SCENE, Menu::View, {D::Dialog, S, S}, "Scene Editor", SceneOk},
    {CMD_EDIT_VIEW, Menu::View, {D::Dialog, S, S}, "View Editor", PlainOk},
    {213, Menu::View, {S, D::Dialog, S}, "3D Part Editor", PartEditorOk},
    {214, Menu::View, {S, S, D::Dialog}, "Light Editor", LightEditorOk},
    {CMD_VIEW_TOOLBAR, Menu::View, {D::Bar, S, S}, "ToolbarWindow32", nullptr},
    {CMD_VIEW_STATUSBAR, Menu::View, {D::Bar, S, S}, "msctls_statusbar32", nullptr},
    {CMD_VIEW_LIGHTS, Menu::View, {D::Picture, S, S}, "", nullptr},
    {CMD_VIEW_GRID, Menu::View, {D::Picture, S, S}, "", nullptr},
    {CMD_VIEW_RESET, Menu::View, {D::Own, S, S}, "", GoToOwn},
    {CMD_VIEW_OBJECT, Menu::View, {G, D::Window, G}, "CorvaneObjectViewerClass", nullptr},
    {CMD_VIEW_CATALOG, Menu::View, {G, D::Dialog, G}, "Catalog - ", CloseButton},
    {CMD_VIEW_CIRCLEPATH, Menu::View, {D::Own, S, S}, "", CirclePathOwn},
    {CMD_PATH_FIRST, Menu::View, {D::Own, S, S}, "", CameraPathOwn},
    {CMD_INSERT_SCENE, Menu::View, {D::Dialog, S, S}, "Scene Editor", InsertOk},
    {CMD_INSERT_VIEW, Menu::View, {D::Dialog, S, S}, "View Editor", InsertOk},
    {CMD_TOOLS_GRID, Menu::View, {D::Dialog, S, S}, "Scale and Grid Options", ScaleGridOk},
    {CMD_TOOLS_ALIGN_GRID, Menu::View, {D::Status, S, S}, "", nullptr},
    {CMD_TOOLS_ALIGN_PART, Menu::View, {D::Status, S, S}, "", nullptr},
    {CMD_TOOLS_ALIGN_SMART, Menu::View, {D::Status, S, S}, "", nullptr},
    {CMD_TOOLS_CAMERA, Menu::View, {D::Dialog, S, S}, "Camera Control", CloseButton},
    {CMD_VIEW_REPORT, Menu::View, {D::Window, S, S}, "VexmarReportViewerControlClass", nullptr},
    {CMD_TOOLS_OPTIONS, Menu::View, {D::Dialog, S, S}, "Options", OptionsOk},
    {CMD_TOOLS_FLOORPLAN, Menu::View, {D::Dialog, S, S}, "Floor Plan Wizard", nullptr},
    {CMD_WINDOW_TILE, Menu::View, {D::Own, S, S}, "", ArrangeOwn},
    {CMD_WINDOW_CASCADE, Menu::View, {D::Own, S, S}, "", ArrangeOwn},
    {CMD_WINDOW_ARRANGE, Menu::View, {D::Nothing, S, S}, "", nullptr},
    {CMD_WINDOW_WINDOWS, Menu::View, {D::Dialog, S, S}, "Windows", WindowsOk},
    {CMD_WINDOW_FIRST, Menu::View, {D::Own, S, S}, "", WindowItemOwn},
    {CMD_HELP_TOPICS, Menu::View, {D::Box, S, S}, "does not include Online Help", nullptr},
    {CMD_HELP_CATALOG, Menu::View, {D::Dialog, S, S}, "Catalog Help", PlainOk},
    {CMD_HELP_WEB, Menu::View, {D::Browser, S, S}, "/help/Domvira3D.htm", nullptr},
    {CMD_HELP_TOUR, Menu::View, {D::Box, S, S}, "does not include the Guided Tour", nullptr},
    {CMD_HELP_STARTUP, Menu::View, {D::Dialog, S, S}, "Domvira3D - Getting Started", CloseButton},
    {CMD_HELP_ABOUT, Menu::View, {D::Dialog, S, S}, "About Vexmar Domvira3D", PlainOk},
    // Walked after the rest: they close the views.
    {CMD_WINDOW_CLOSEALL, Menu::View, {D::Own, S, S}, "", nullptr},
    {CMD_FILE_CLOSE, Menu::View, {D::Own, S, S}, "", nullptr},
    {CMD_FILE_SAVEAS, Menu::View, {D::FileDialog, S, S}, "Save As", SaveAsOk},
    {CMD_FILE_EXIT, Menu::View, {D::Own, S, S}, "", nullptr},
    {CMD_FILE_HISTORY_FIRST, Menu::View, {D::Own, S, S}, "", nullptr},

    // The context popups. The Part popup is asked for on the selected part or light; a light
    // has no lock, no object view and no catalog.
    {CMD_EDIT_LOCK, Menu::Part, {S, D::Own, G}, "", LockOwn},
    {CMD_EDIT_GOTO, Menu::Part, {S, D::Own, D::Own}, "", GoToOwn},
    {CMD_VIEW_OBJECT, Menu::Part, {S, D::Window, G}, "CorvaneObjectViewerClass", nullptr},
    {CMD_EDIT_PROPERTIES, Menu::Part, {S, D::Dialog, D::Dialog}, "Properties", ItemPropertiesOk},
    {CMD_VIEW_CATALOG, Menu::Part, {S, D::Dialog, G}, "Catalog - ", CloseButton},
    {213, Menu::Part, {S, D::Dialog, S}, "3D Part Editor", nullptr},     // OK from the view menu
    {214, Menu::Part, {S, S, D::Dialog}, "Light Editor", nullptr},
    {CMD_EDIT_COPY, Menu::Part, {S, D::Own, S}, "", CopyOwn},
    {CMD_EDIT_PASTE, Menu::Part, {S, D::Own, S}, "", CutPasteOwn},
    {CMD_EDIT_CUT, Menu::Part, {S, D::Own, S}, "", CutPasteOwn},
    // Walked before anything is copied: the clipboard is empty.
    {CMD_EDIT_PASTE, Menu::Scene, {G, S, S}, "", nullptr},
    {CMD_EDIT_SCENE, Menu::Scene, {D::Dialog, S, S}, "Scene Editor", PlainOk},
    {CMD_EDIT_VIEW, Menu::Scene, {D::Dialog, S, S}, "View Editor", PlainOk},
    {CMD_EDIT_SCENE, Menu::Caption, {D::Dialog, S, S}, "Scene Editor", PlainOk},
    {CMD_EDIT_VIEW, Menu::Caption, {D::Dialog, S, S}, "View Editor", PlainOk},
};

// Items the shell adds at run time, named by their first command: the history, the view
// items of the Window menu, the camera paths.
int RangeFirst(int id)
{
    if (id >= CMD_FILE_HISTORY_FIRST && id <= CMD_FILE_HISTORY_LAST)
        return CMD_FILE_HISTORY_FIRST;
    if (id >= CMD_WINDOW_FIRST && id <= CMD_WINDOW_LAST)
        return CMD_WINDOW_FIRST;
    if (id >= CMD_PATH_FIRST && id <= CMD_PATH_LAST)
        return CMD_PATH_FIRST;
    return id;
}

// The accelerators and the frame's own keys, each with the command it stands for.
struct Key {
    std::vector<WORD> chord;
    int command;
    const char* name;
};

const Key kKeys[] = {
    {{VK_CONTROL, 'N'}, CMD_FILE_NEW, "Ctrl+N"},
    {{VK_CONTROL, 'O'}, CMD_FILE_OPEN, "Ctrl+O"},
    {{VK_CONTROL, 'P'}, CMD_FILE_PRINT, "Ctrl+P"},
    {{VK_CONTROL, 'R'}, CMD_TOOLS_CAMERA, "Ctrl+R"},
    {{VK_CONTROL, 'S'}, CMD_FILE_SAVE, "Ctrl+S"},
    {{VK_SHIFT, VK_F4}, CMD_WINDOW_TILE, "Shift+F4"},
    {{VK_SHIFT, VK_F5}, CMD_WINDOW_CASCADE, "Shift+F5"},
    {{VK_CONTROL, 'A'}, CMD_EDIT_SELECTALL, "Ctrl+A"},
    {{VK_CONTROL, 'C'}, CMD_EDIT_COPY, "Ctrl+C"},
    {{VK_CONTROL, VK_INSERT}, CMD_EDIT_COPY, "Ctrl+Insert"},
    {{VK_CONTROL, 'V'}, CMD_EDIT_PASTE, "Ctrl+V"},
    {{VK_SHIFT, VK_INSERT}, CMD_EDIT_PASTE, "Shift+Insert"},
    {{VK_CONTROL, 'X'}, CMD_EDIT_CUT, "Ctrl+X"},
    {{VK_SHIFT, VK_DELETE}, CMD_EDIT_CUT, "Shift+Del"},
    {{VK_DELETE}, CMD_EDIT_DELETE, "Del"},
    {{VK_CONTROL, 'Z'}, CMD_EDIT_UNDO, "Ctrl+Z"},
    {{VK_CONTROL, 'Q'}, CMD_VIEW_CIRCLEPATH, "Ctrl+Q"},
    {{VK_F1}, CMD_HELP_TOPICS, "F1"},
    {{VK_CONTROL, 'W'}, CMD_FILE_CLOSE, "Ctrl+W"},
    {{VK_CONTROL, VK_F4}, CMD_FILE_CLOSE, "Ctrl+F4"},
};

// ---- The program as the walk holds it --------------------------------------------------------

struct Walk {
    std::string bin, out, fixtures;
    Program program;
    HWND frame = nullptr;
    HMODULE exe = nullptr;          // the program's resources, for its menus and accelerators
    State state = kNone;
    std::string project;            // the walk's copy of the project
    std::string step;
    std::function<void()> choose;   // how the row being checked is chosen
    DWORD started = 0;              // the walk's start, for the log

    ~Walk()
    {
        if (exe)
            FreeLibrary(exe);
    }

    DWORD Pid() const { return program.pi.dwProcessId; }

    HWND ActiveView() { return ActiveViewOf(frame); }

    bool Enabled(int button) { return ToolbarButtonIs(frame, TB_ISBUTTONENABLED, button); }

    bool Checked(int button) { return ToolbarButtonIs(frame, TB_ISBUTTONCHECKED, button); }

    bool Selected() { return Enabled(kButtonDelete); }
    bool Modified() { return Enabled(kButtonSave); }

    // The pointer on the status bar, where no tip covers a view.
    void PointerAside()
    {
        HWND status = ChildFind(frame, "msctls_statusbar32");
        RECT s = status && IsWindowVisible(status) ? ScreenRect(status) : ScreenRect(frame);
        PointerTo((s.left + s.right) / 2, s.bottom - 4);
    }

    Picture Shot(HWND view)
    {
        PointerAside();
        Idle(program.pi.hProcess);
        RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Idle(program.pi.hProcess);
        // The screen as the display has it: two readings 60 ms apart agree (bounded).
        const RECT at = Viewport(view);
        Picture last = Capture(at);
        for (int i = 0; i < 25; ++i) {
            Sleep(60);
            Picture now = Capture(at);
            if (now.px == last.px)
                return now;
            last = std::move(now);
        }
        return last;
    }

    void NoBox(const char* what)
    {
        if (HWND box = MessageBoxOf(Pid()))
            Fail("%s: an unexpected message box \"%s\"", what, TextOf(GetDlgItem(box, 0xFFFF)).c_str());
    }
};

// ---- The menus, read from the program's resources -------------------------------------------

struct Item {
    int id;
    int popup;              // its popup's position
    std::string text;
};

std::vector<Item> MenuItems(HMODULE exe, int menuId)
{
    std::vector<Item> items;
    HMENU menu = LoadMenuA(exe, MAKEINTRESOURCEA(menuId));
    if (!menu)
        Fail("the program has no menu %d", menuId);
    for (int p = 0; p < GetMenuItemCount(menu); ++p) {
        HMENU popup = GetSubMenu(menu, p);
        for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
            char text[256] = "";
            GetMenuStringA(popup, i, text, sizeof text, MF_BYPOSITION);
            int id = static_cast<int>(GetMenuItemID(popup, i));
            if (id > 0)
                items.push_back({id, p, text});
        }
    }
    DestroyMenu(menu);
    return items;
}

std::string PopupText(HMODULE exe, int menuId, int popup)
{
    HMENU menu = LoadMenuA(exe, MAKEINTRESOURCEA(menuId));
    char text[256] = "";
    if (menu) {
        GetMenuStringA(menu, popup, text, sizeof text, MF_BYPOSITION);
        DestroyMenu(menu);
    }
    return text;
}

// The letter after the '&' of a menu text, 0 for none.
char Mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

int MenuIdOf(Menu m)
{
    return m == Menu::Frame ? IDM_FRAME : m == Menu::View ? IDM_VIEW : IDM_CONTEXT;
}

const char* MenuName(Menu m)
{
    switch (m) {
    case Menu::Frame: return "frame menu";
    case Menu::View: return "view menu";
    case Menu::Part: return "Part popup";
    case Menu::Scene: return "View popup";
    case Menu::Caption: return "ViewNC popup";
    }
    return "";
}

int ContextPopup(Menu m)
{
    return m == Menu::Part ? 0 : m == Menu::Scene ? 1 : 2;
}

// Every item of the program's menus is named by the table, and every row names an item that
// is there (or one the shell adds at run time).
void TableCoversMenus(Walk& w)
{
    w.step = "the table against the program's menus";
    Log("%s", w.step.c_str());
    std::set<int> dynamic = {CMD_FILE_HISTORY_FIRST, CMD_WINDOW_FIRST, CMD_PATH_FIRST, 213, 214};
    for (Menu m : {Menu::Frame, Menu::View, Menu::Part, Menu::Scene, Menu::Caption}) {
        std::vector<Item> items = MenuItems(w.exe, MenuIdOf(m));
        for (const Item& i : items) {
            if (MenuIdOf(m) == IDM_CONTEXT && i.popup != ContextPopup(m))
                continue;
            bool named = std::any_of(std::begin(kRows), std::end(kRows),
                                     [&](const Row& r) { return r.menu == m && r.id == i.id; });
            if (!named)
                Fail("the %s holds \"%s\" (%d), which the walk's table does not name", MenuName(m), i.text.c_str(),
                     i.id);
        }
        for (const Row& r : kRows) {
            if (r.menu != m || (dynamic.count(r.id) && m != Menu::Frame))
                continue;
            bool there = std::any_of(items.begin(), items.end(), [&](const Item& i) {
                return i.id == r.id && (MenuIdOf(m) != IDM_CONTEXT || i.popup == ContextPopup(m));
            });
            if (!there)
                Fail("the table names %d in the %s, which has no such item", r.id, MenuName(m));
        }
    }
    // The accelerators: each is one the walk presses.
    HACCEL table = LoadAcceleratorsA(w.exe, MAKEINTRESOURCEA(IDA_FRAME));
    ACCEL accels[64];
    int n = table ? CopyAcceleratorTableA(table, accels, 64) : 0;
    if (n == 0)
        Fail("the program has no accelerator table");
    for (int i = 0; i < n; ++i) {
        const ACCEL& a = accels[i];
        // An ASCII entry (^N is 14) is typed as Ctrl with its letter.
        WORD key = (a.fVirt & FVIRTKEY) ? a.key : static_cast<WORD>(a.key + 'A' - 1);
        WORD modifier = (a.fVirt & FSHIFT) ? VK_SHIFT : (a.fVirt & FCONTROL) || !(a.fVirt & FVIRTKEY) ? VK_CONTROL : 0;
        bool pressed = std::any_of(std::begin(kKeys), std::end(kKeys), [&](const Key& k) {
            return k.command == a.cmd && k.chord.back() == key && (modifier ? k.chord.front() == modifier : k.chord.size() == 1);
        });
        if (!pressed)
            Fail("the accelerator %d (key %u, flags %u) is not pressed by the walk", a.cmd, a.key, a.fVirt);
    }
    Log("  %zu rows, %d accelerators, %zu keys", std::size(kRows), n, std::size(kKeys));
}

// ---- Choosing ---------------------------------------------------------------------------------

HWND PopupShown(Walk& w)
{
    for (HWND h : TopWindows(w.Pid()))
        if (ClassOf(h) == kPopupClass && IsWindowVisible(h))
            return h;
    return nullptr;
}

// Which of the Window menu's view items the walk chooses.
char gWindowKey = '1';

// The key that chooses the row's item in its popup: its mnemonic, or 0 for the last item.
char ItemKey(Walk& w, const Row& r, int* popup)
{
    switch (RangeFirst(r.id)) {
    case CMD_FILE_HISTORY_FIRST: *popup = 0; return '1';
    case CMD_WINDOW_FIRST: *popup = 5; return gWindowKey;
    case CMD_PATH_FIRST: *popup = 2; return 0;
    default: break;
    }
    if (r.id == 213 || r.id == 214) {
        *popup = r.menu == Menu::View ? 1 : 0;
        return r.id == 213 ? '3' : 'I';
    }
    for (const Item& i : MenuItems(w.exe, MenuIdOf(r.menu)))
        if (i.id == r.id && (MenuIdOf(r.menu) != IDM_CONTEXT || i.popup == ContextPopup(r.menu))) {
            *popup = i.popup;
            return Mnemonic(i.text);
        }
    Fail("no item %d in the %s", r.id, MenuName(r.menu));
}

// Where the context popups are asked for: the selected part or light, the empty scene, the
// view's caption.
struct Places {
    POINT part = {-1, -1}, light = {-1, -1}, empty = {-1, -1};
};
Places gAt;

void OpenContext(Walk& w, Menu m)
{
    HWND view = w.ActiveView();
    POINT at;
    if (m == Menu::Caption) {
        RECT r = ScreenRect(view);
        at = {(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2};
    } else {
        POINT in = m == Menu::Scene ? gAt.empty : w.state == kLight ? gAt.light : gAt.part;
        at = ScreenOf(view, in);
    }
    Click(at.x, at.y, true);
}

// Opens the row's popup and presses its item's key; the popup is gone after.
void Choose(Walk& w, const Row& r)
{
    int popup = 0;
    char key = ItemKey(w, r, &popup);
    auto open = [&] {
        // The keyboard to the program as a user gives it: a click on the frame's title (a box
        // or window closed just before may have left the keyboard nowhere).
        RECT f = ScreenRect(w.frame);
        Click(f.left + (f.right - f.left) / 3, f.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2);
        Idle(w.program.pi.hProcess);
        Foreground(w.frame);
        if (r.menu == Menu::Frame || r.menu == Menu::View) {
            w.PointerAside();
            char top = Mnemonic(PopupText(w.exe, MenuIdOf(r.menu), popup));
            Keys({VK_MENU, static_cast<WORD>(top)});
        } else {
            OpenContext(w, r.menu);
        }
    };
    open();
    // A window that appears or goes away as the keys arrive may take them from the frame: asked
    // for once more, out of whatever menu mode the first keys left the frame in.
    if (!WaitFor([&] { return PopupShown(w) != nullptr; }, 5000)) {
        w.NoBox("before the popup");
        Log("    the popup of %d did not open: asked for again", r.id);
        GUITHREADINFO gi = {};
        gi.cbSize = sizeof gi;
        for (int i = 0; i < 2 && GetGUIThreadInfo(GetWindowThreadProcessId(w.frame, nullptr), &gi) &&
                        (gi.flags & GUI_INMENUMODE);
             ++i) {
            Keys({VK_ESCAPE});
            Idle(w.program.pi.hProcess);
        }
        open();
        if (!WaitFor([&] { return PopupShown(w) != nullptr; }, 5000))
            Fail("the popup of %d did not open", r.id);
    }
    Idle(w.program.pi.hProcess);
    Sleep(100);
    if (key) {
        Keys({static_cast<WORD>(key)});
        // A key that came before the menu took the keyboard is pressed again.
        if (!WaitFor([&] { return PopupShown(w) == nullptr; }, 1500)) {
            Log("    the popup stays after '%c': pressed again", key);
            Keys({static_cast<WORD>(key)});
        }
    } else {
        Keys({VK_UP});
        Keys({VK_RETURN});
    }
    if (!WaitFor([&] { return PopupShown(w) == nullptr; }, 5000)) {
        Keys({VK_ESCAPE});
        Keys({VK_ESCAPE});
        Fail("the popup stays open after its key '%c'", key ? key : '^');
    }
}

// ---- What a command did ---------------------------------------------------------------------

// What the program shows before a command, to tell what the command changed.
struct Before {
    std::vector<HWND> windows;          // the program's top-level windows
    std::vector<HWND> others;           // other processes' top-level windows
    size_t views = 0;
    Picture picture;                    // the active view
    bool modified = false;
};

std::vector<HWND> OtherWindows(Walk& w)
{
    std::vector<HWND> all;
    std::pair<DWORD, std::vector<HWND>*> data(w.Pid(), &all);
    EnumWindows(
        [](HWND h, LPARAM data) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            auto* p = reinterpret_cast<std::pair<DWORD, std::vector<HWND>*>*>(data);
            if (IsWindowVisible(h) && pid != p->first && pid != GetCurrentProcessId())
                p->second->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&data));
    return all;
}

Before Take(Walk& w)
{
    Before b;
    b.windows = TopWindows(w.Pid());
    b.others = OtherWindows(w);
    b.views = Views(w.frame).size();
    if (b.views)
        b.picture = w.Shot(w.ActiveView());
    b.modified = b.views && w.Modified();
    return b;
}

bool Is(const std::vector<HWND>& list, HWND h)
{
    return std::find(list.begin(), list.end(), h) != list.end();
}

// A window of the program that was not there before.
HWND NewWindow(Walk& w, const Before& b, const std::function<bool(HWND)>& what, DWORD ms)
{
    HWND found = nullptr;
    WaitFor(
        [&] {
            for (HWND h : TopWindows(w.Pid()))
                if (!Is(b.windows, h) && IsWindowVisible(h) && what(h))
                    return (found = h) != nullptr;
            return false;
        },
        ms);
    return found;
}

HWND NewBox(Walk& w, const Before& b, DWORD ms)
{
    return NewWindow(w, b, [&](HWND h) { return h == MessageBoxOf(w.Pid()); }, ms);
}

std::string BoxText(HWND box)
{
    return TextOf(GetDlgItem(box, 0xFFFF));
}

void BoxAnswer(Walk& w, HWND box, int button = IDOK)
{
    ClickItem(box, GetDlgItem(box, button) ? button : IDCANCEL);
    if (!WaitFor([&] { return !IsWindow(box); }, 5000))
        Fail("the message box \"%s\" stays after it was answered", BoxText(box).c_str());
    Idle(w.program.pi.hProcess);
}

void Gone(Walk& w, HWND dialog, const char* what)
{
    if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000))
        Fail("%s is still there after 10 s", what);
    Idle(w.program.pi.hProcess);
}

// Nothing happened: no window or box came, the views and the picture are as they were.
void NothingHappened(Walk& w, const Before& b, const char* what)
{
    Sleep(400);
    Idle(w.program.pi.hProcess);
    if (HWND h = NewWindow(w, b, [](HWND) { return true; }, 300))
        Fail("%s: a window \"%s\" (%s) came", what, TextOf(h).c_str(), ClassOf(h).c_str());
    if (Views(w.frame).size() != b.views)
        Fail("%s: %zu views, before %zu", what, Views(w.frame).size(), b.views);
    if (b.views) {
        Picture now = w.Shot(w.ActiveView());
        if (DifferentPixels(now, b.picture, 3) > 20)
            Fail("%s: the view's picture changed (%d pixels)", what, DifferentPixels(now, b.picture, 3));
        if (w.Modified() != b.modified)
            Fail("%s: the file's modified state changed", what);
    }
}

// The project as saved: a save first when it is modified; its bytes.
std::string Saved(Walk& w)
{
    if (Views(w.frame).empty())
        return "";
    if (w.Modified()) {
        PostMessageA(w.frame, WM_COMMAND, CMD_FILE_SAVE, 0);
        if (!WaitFor([&] { return !w.Modified(); }, 10000))
            Fail("the project stays modified after a save");
        Idle(w.program.pi.hProcess);
    }
    std::string bytes = FileBytes(w.project);
    if (bytes.empty())
        Fail("cannot read %s", w.project.c_str());
    return bytes;
}

// After a Cancel: the project unmodified and its file byte for byte as it was.
void Unchanged(Walk& w, const std::string& saved, const char* what)
{
    if (saved.empty())
        return;
    if (w.Modified())
        Fail("%s: Cancel left the project modified", what);
    if (FileBytes(w.project) != saved)
        Fail("%s: the saved project changed", what);
}

// Cancel, or Escape where there is no Cancel button; a tool window without either is closed
// from its title's close box.
void Cancel(Walk& w, HWND dialog, const char* what)
{
    Foreground(dialog);
    if (GetDlgItem(dialog, IDCANCEL)) {
        ClickItem(dialog, IDCANCEL);
    } else {
        Keys({VK_ESCAPE});
        if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 1000))
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // A dialog that asks whether to leave (the wizard) is answered Yes.
    WaitFor([&] { return !IsWindow(dialog) || MessageBoxOf(w.Pid()); }, 2000);
    if (HWND box = MessageBoxOf(w.Pid())) {
        Log("    asked \"%s\": Yes", BoxText(box).c_str());
        if (!GetDlgItem(box, IDYES))
            Fail("%s: Cancel gave the message \"%s\"", what, BoxText(box).c_str());
        BoxAnswer(w, box, IDYES);
    }
    Gone(w, dialog, what);
}

HWND DialogTitled(Walk& w, const Before& b, const std::string& title, DWORD ms = 15000)
{
    return NewWindow(
        w, b,
        [&](HWND h) {
            // Titled from the start ("Scene Editor") or, for an item's Properties, from the end
            // ("3D Part Properties").
            std::string text = TextOf(h);
            return ClassOf(h) == "#32770" && h != MessageBoxOf(w.Pid()) &&
                   (text.rfind(title, 0) == 0 || EndsWith(text, title));
        },
        ms);
}

// One row in the walk's state, chosen by choose (the menu or a key).
void Check(Walk& w, const Row& r, Does does, const std::function<void()>& choose, const char* how)
{
    char what[200];
    snprintf(what, sizeof what, "%d by %s, %s", r.id, how, kStateNames[w.state]);
    w.step = what;
    Log("  %s (at %.1f s)", what, (GetTickCount() - w.started) / 1000.0);
    if (r.pendingOnMain && (does == Does::Dialog || does == Does::FileDialog)) {
        // Until the command is merged: the not-implemented box.
        Before b = Take(w);
        choose();
        HWND box = NewBox(w, b, 10000);
        if (!box || BoxText(box).find(kNotImplemented) == std::string::npos)
            Fail("%s: no \"%s\" box", what, kNotImplemented);
        BoxAnswer(w, box);
        NothingHappened(w, Take(w), what);
        return;
    }
    switch (does) {
    case Does::Skip:
        return;
    case Does::Greyed:
    case Does::Nothing: {
        Before b = Take(w);
        choose();
        NothingHappened(w, b, what);
        return;
    }
    case Does::Dialog:
    case Does::FileDialog: {
        std::string saved = Saved(w);
        Before b = Take(w);
        choose();
        HWND d = DialogTitled(w, b, r.what, 4000);
        // The first Import Image makes the Imported Images catalog and says so before its dialog.
        if (HWND made = d ? nullptr : MessageBoxOf(w.Pid());
            made && BoxText(made).find(kCatalogMade) != std::string::npos) {
            BoxAnswer(w, made);
            d = DialogTitled(w, b, r.what);
        } else if (!d) {
            d = DialogTitled(w, b, r.what, 11000);
        }
        if (!d) {
            HWND box = MessageBoxOf(w.Pid());
            Fail("%s: no dialog \"%s\"%s%s", what, r.what, box ? "; a box: " : "", box ? BoxText(box).c_str() : "");
        }
        Cancel(w, d, what);
        w.NoBox(what);
        Unchanged(w, saved, what);
        if (!r.ok)
            return;
        b = Take(w);
        choose();
        d = DialogTitled(w, b, r.what);
        if (!d)
            Fail("%s: no dialog \"%s\" the second time", what, r.what);
        Foreground(d);
        w.choose = choose;
        r.ok(w, d);
        w.NoBox(what);
        return;
    }
    case Does::Box: {
        Before b = Take(w);
        choose();
        HWND box = NewBox(w, b, 10000);
        if (!box || BoxText(box).find(r.what) == std::string::npos)
            Fail("%s: no box saying \"%s\"", what, r.what);
        BoxAnswer(w, box);
        // One message, not one more after it.
        Sleep(700);
        w.NoBox(what);
        return;
    }
    case Does::Window: {
        Before b = Take(w);
        choose();
        HWND h = NewWindow(w, b, [&](HWND x) { return ClassOf(x) == r.what; }, 15000);
        if (!h)
            Fail("%s: no window of the class %s", what, r.what);
        Idle(w.program.pi.hProcess);
        w.NoBox(what);
        PostMessageA(h, WM_CLOSE, 0, 0);
        Gone(w, h, r.what);
        return;
    }
    case Does::Helper: {
        Before b = Take(w);
        choose();
        HWND h = nullptr;
        WaitFor(
            [&] {
                for (HWND x : OtherWindows(w))
                    if (!Is(b.others, x))
                        return (h = x) != nullptr;
                return false;
            },
            15000);
        if (!h)
            Fail("%s: no help window came", what);
        w.NoBox(what);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        Log("    help window \"%s\" (%s)", TextOf(h).c_str(), ClassOf(h).c_str());
        // The help viewer: its windows closed, and it ended by its id if it stays.
        for (HWND x : OtherWindows(w)) {
            DWORD p = 0;
            GetWindowThreadProcessId(x, &p);
            if (p == pid)
                PostMessageA(x, WM_CLOSE, 0, 0);
        }
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (process) {
            if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process, 0);
            CloseHandle(process);
        }
        return;
    }
    case Does::Browser: {
        std::string file = w.out + "\\browsed.txt";
        DeleteFileA(file.c_str());
        Before b = Take(w);
        choose();
        if (!WaitFor([&] { return !FileBytes(file).empty(); }, 15000))
            Fail("%s: the web browser was not started", what);
        std::string address = FileBytes(file);
        if (address.find(r.what) == std::string::npos)
            Fail("%s: the browser was given \"%s\"", what, address.c_str());
        w.NoBox(what);
        // The keyboard back to the program, as a user clicks its title after the browser.
        Sleep(1000);
        RECT f = ScreenRect(w.frame);
        Click((f.left + f.right) / 2, f.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2);
        Idle(w.program.pi.hProcess);
        return;
    }
    case Does::Picture: {
        Before b = Take(w);
        choose();
        Idle(w.program.pi.hProcess);
        Picture now = w.Shot(w.ActiveView());
        if (DifferentPixels(now, b.picture, 3) < 20)
            Fail("%s: the view's picture did not change", what);
        choose();
        std::string why;
        if (!Matches(w.Shot(w.ActiveView()), b.picture, &why))
            Fail("%s: chosen again, the picture is not back (%s)", what, why.c_str());
        return;
    }
    case Does::Bar: {
        HWND bar = ChildFind(w.frame, r.what);
        if (!bar)
            Fail("%s: the frame has no %s", what, r.what);
        bool shown = IsWindowVisible(bar);
        choose();
        if (!WaitFor([&] { return IsWindowVisible(bar) != shown; }, 5000))
            Fail("%s: the %s did not %s", what, r.what, shown ? "hide" : "show");
        choose();
        if (!WaitFor([&] { return IsWindowVisible(bar) == shown; }, 5000))
            Fail("%s: chosen again, the %s is not back", what, r.what);
        return;
    }
    case Does::Status: {
        HWND bar = ChildFind(w.frame, "msctls_statusbar32");
        w.PointerAside();
        RECT s = ScreenRect(bar);
        s.right = s.left + (s.right - s.left) * 3 / 4;     // not the part under the pointer
        Idle(w.program.pi.hProcess);
        // The alignment text shows from the first change on: on, off, on again.
        Picture before = Capture(s);
        choose();
        if (!WaitFor([&] { return DifferentPixels(before, Capture(s), 3) > 0; }, 5000))
            Fail("%s: the status bar's alignment text did not change", what);
        Idle(w.program.pi.hProcess);
        Picture once = Capture(s);
        choose();
        if (!WaitFor([&] { return DifferentPixels(once, Capture(s), 3) > 0; }, 5000))
            Fail("%s: chosen again, the status bar did not change", what);
        Idle(w.program.pi.hProcess);
        Picture twice = Capture(s);
        choose();
        if (!WaitFor([&] { return DifferentPixels(once, Capture(s), 3) == 0; }, 5000))
            Fail("%s: chosen a third time, the status bar is not as after the first", what);
        // Back as the walk found it.
        choose();
        if (!WaitFor([&] { return DifferentPixels(twice, Capture(s), 3) == 0; }, 5000))
            Fail("%s: chosen a fourth time, the status bar is not as after the second", what);
        return;
    }
    case Does::Own:
        if (!r.ok)
            Fail("%s: the row has no step of its own", what);
        w.choose = choose;
        r.ok(w, nullptr);
        return;
    }
}

// ---- Where things are in the active view ------------------------------------------------------

// The commonest colour of the picture: the scene's background.
uint32_t Commonest(const Picture& p)
{
    std::map<uint32_t, int> n;
    for (uint32_t c : p.px)
        ++n[c];
    return std::max_element(n.begin(), n.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

const Row& RowOf(Menu m, int id);
void Choose(Walk& w, const Row& r);

// Show Lights chosen from the view menu: the command turns the lights the other way from the
// menu's check mark, which the program sets as the menu opens.
void LightsToggle(Walk& w)
{
    Choose(w, RowOf(Menu::View, CMD_VIEW_LIGHTS));
    Idle(w.program.pi.hProcess);
}

// The part to select (the largest of one colour), the light's marker (what Show Lights adds)
// and a point of the empty scene, in the active view as it is now.
void Locate(Walk& w)
{
    HWND view = w.ActiveView();
    Picture p = w.Shot(view);
    Picture empty = p;
    uint32_t back = Commonest(p);
    std::fill(empty.px.begin(), empty.px.end(), back);
    // The view's scroll bars and distance slider along the right and bottom edges are no part.
    const int kBars = 40;
    auto mask = [&](Picture& q) {
        for (int y = 0; y < q.height; ++y)
            for (int x = 0; x < q.width; ++x)
                if (x >= q.width - kBars || y >= q.height - kBars)
                    q.px[static_cast<size_t>(y) * q.width + x] = back;
    };
    mask(p);
    Blob part = PartOf(p, empty);
    if (part.on.x < 0)
        Fail("no part to select in the view");
    gAt.part = part.on;
    gAt.empty = {-1, -1};
    for (int y = p.height - kBars - 12; y > 8 && gAt.empty.x < 0; y -= 6)
        for (int x = 8; x < p.width - kBars - 8 && gAt.empty.x < 0; x += 6) {
            bool clear = true;
            for (int dy = -6; clear && dy <= 6; ++dy)
                for (int dx = -6; clear && dx <= 6; ++dx)
                    clear = p.At(x + dx, y + dy) == back;
            if (clear)
                gAt.empty = {x, y};
        }
    if (gAt.empty.x < 0)
        Fail("no empty place in the view");
    LightsToggle(w);
    Picture shown = w.Shot(view);
    mask(shown);
    LightsToggle(w);
    const Region* marker = nullptr;
    std::vector<Region> regions = ChangedRegions(p, shown);
    for (const Region& g : regions)
        if (g.count >= 20 && (!marker || g.count > marker->count))
            marker = &g;
    gAt.light = marker ? marker->at : POINT{-1, -1};
    Idle(w.program.pi.hProcess);
}

void Deselect(Walk& w)
{
    if (!w.Selected())
        return;
    POINT at = ScreenOf(w.ActiveView(), gAt.empty);
    Click(at.x, at.y);
    Idle(w.program.pi.hProcess);
    if (!WaitFor([&] { return !w.Selected(); }, 5000))
        Fail("a click on the empty scene left something selected");
}

void SelectAt(Walk& w, POINT in, const char* what)
{
    Deselect(w);
    POINT at = ScreenOf(w.ActiveView(), in);
    DoubleClick(at.x, at.y);
    Idle(w.program.pi.hProcess);
    if (!WaitFor([&] { return w.Selected(); }, 5000))
        Fail("the %s at %ld,%ld is not selected after a double-click", what, in.x, in.y);
}

bool gLightsShown = false;

void LightsShow(Walk& w, bool on)
{
    if (gLightsShown == on)
        return;
    LightsToggle(w);
    gLightsShown = on;
}

// The walk's state made so again: what the last command may have taken away (a selection, the
// marker shown) put back.
void StateEnsure(Walk& w)
{
    switch (w.state) {
    case kNone:
        Deselect(w);
        break;
    case kPart:
        if (!w.Selected())
            SelectAt(w, gAt.part, "part");
        break;
    case kLight:
        if (gAt.light.x < 0)
            Fail("Show Lights shows no light's marker");
        LightsShow(w, true);
        if (!w.Selected())
            SelectAt(w, gAt.light, "light's marker");
        break;
    default:
        break;
    }
}

void StateSet(Walk& w, State s)
{
    LightsShow(w, false);
    Deselect(w);
    Locate(w);
    w.state = s;
    StateEnsure(w);
}

// ---- Dialog steps ----------------------------------------------------------------------------

// The text of a dialog's field, typed over as a user types it.
void TypeInto(HWND dialog, int id, const std::string& text)
{
    ClickItem(dialog, id);
    HWND box = GetDlgItem(dialog, id);
    Keys({VK_HOME});
    KeyDown(VK_SHIFT);
    Keys({VK_END});
    KeyUp(VK_SHIFT);
    if (text.empty())
        Keys({VK_DELETE});
    else
        TypeText(text);
    if (!WaitFor([&] { return TextOf(box) == text; }, 3000))
        Fail("field %d shows \"%s\", not \"%s\"", id, TextOf(box).c_str(), text.c_str());
}

void PressOk(Walk& w, HWND dialog)
{
    std::string title = TextOf(dialog);
    ClickItem(dialog, IDOK);
    Gone(w, dialog, title.c_str());
}

// One bad value in a field: OK keeps the dialog with a message, nothing is written; the
// field then gets its value back.
void BadValue(Walk& w, HWND dialog, int id, const std::string& value, const char* kind)
{
    std::string was = TextOf(GetDlgItem(dialog, id));
    bool modified = w.Modified();
    TypeInto(dialog, id, value);
    Before b = Take(w);
    ClickItem(dialog, IDOK);
    HWND box = NewBox(w, b, 5000);
    if (!box)
        Fail("\"%s\": %s \"%s\" in field %d gave no message", TextOf(dialog).c_str(), kind, value.c_str(), id);
    Log("    %s \"%s\": \"%s\"", kind, value.c_str(), BoxText(box).c_str());
    if (BoxText(box).empty())
        Fail("the message about %s is empty", kind);
    BoxAnswer(w, box);
    if (!IsWindow(dialog) || !IsWindowVisible(dialog))
        Fail("\"%s\" closed after %s \"%s\"", TextOf(dialog).c_str(), kind, value.c_str());
    if (w.Modified() != modified)
        Fail("%s \"%s\" changed the project", kind, value.c_str());
    TypeInto(dialog, id, was);
}

// What the walk changed, to be found again after the project is saved, closed and reopened:
// the dialog's fields as OK left them.
struct Fields {
    std::string dialog;
    std::vector<std::pair<int, std::string>> values;
};
std::vector<Fields> gEdits;

Fields FieldsOf(HWND dialog, std::initializer_list<int> ids)
{
    Fields f;
    f.dialog = TextOf(dialog);
    for (int id : ids)
        f.values.push_back({id, TextOf(GetDlgItem(dialog, id))});
    return f;
}

void PlainOk(Walk& w, HWND dialog)
{
    PressOk(w, dialog);
}

// The dialog's Close button (Getting Started's, or the one with the OK id), else its title's
// close box.
void CloseButton(Walk& w, HWND dialog)
{
    std::string title = TextOf(dialog);
    HWND ok = GetDlgItem(dialog, IDOK);
    if (GetDlgItem(dialog, 1020))
        ClickItem(dialog, 1020);
    else if (ok && IsWindowVisible(ok))
        ClickItem(dialog, IDOK);
    else
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    Gone(w, dialog, title.c_str());
}

// Closes the newest views until there are n, answering No to saving.
void ViewsBackTo(Walk& w, size_t n)
{
    DWORD start = GetTickCount();
    while (Views(w.frame).size() > n) {
        if (GetTickCount() - start > 30000)
            Fail("the views did not close (%zu, want %zu)", Views(w.frame).size(), n);
        size_t now = Views(w.frame).size();
        PostMessageA(w.frame, WM_COMMAND, CMD_FILE_CLOSE, 0);
        WaitFor([&] { return Views(w.frame).size() < now || MessageBoxOf(w.Pid()); }, 5000);
        if (HWND box = MessageBoxOf(w.Pid()))
            BoxAnswer(w, box, IDNO);
        Idle(w.program.pi.hProcess);
    }
}

void NewOk(Walk& w, HWND dialog)
{
    size_t views = Views(w.frame).size();
    PressOk(w, dialog);
    if (!WaitFor([&] { return Views(w.frame).size() == views + 1; }, 20000))
        Fail("New made no view of a new project");
    ViewsBackTo(w, views);
}

void OpenOk(Walk& w, HWND dialog)
{
    size_t views = Views(w.frame).size();
    FileDialogAnswer(w.program, dialog, w.fixtures + "\\Parts300.kvp");
    if (!WaitFor([&] { return Views(w.frame).size() == views + 1; }, 30000))
        Fail("Open did not show the project's view (%zu views)", Views(w.frame).size());
    ViewsBackTo(w, views);
}

void CatalogOk(Walk& w, HWND dialog)
{
    FileDialogAnswer(w.program, dialog, "Furniture.kvc");
}

void SaveAsOk(Walk& w, HWND dialog)
{
    std::string path = w.out + "\\walked.kvp";
    FileDialogAnswer(w.program, dialog, path);
    if (!WaitFor([&] { return Exists(path) && Contains(TextOf(w.frame), "walked.kvp"); }, 10000))
        Fail("Save As did not write walked.kvp (the title \"%s\")", TextOf(w.frame).c_str());
    w.project = path;
}

// The name: empty is refused; then a name of the walk's, kept.
void PropertiesOk(Walk& w, HWND dialog)
{
    const int kName = 1026;
    BadValue(w, dialog, kName, "", "an empty name");
    std::string name = TextOf(GetDlgItem(dialog, kName)) + " W";
    TypeInto(dialog, kName, name);
    gEdits.push_back(FieldsOf(dialog, {kName}));
    PressOk(w, dialog);
    if (!w.Modified())
        Fail("the new name left the project unmodified");
}

// An item's Properties: an empty name is refused; then the item renamed, which its editor
// shows from then on (after the project is opened again too).
void ItemPropertiesOk(Walk& w, HWND dialog)
{
    const int kName = 1026;
    const bool light = w.state == kLight;
    const char* editor = light ? "Light Editor" : "3D Part Editor";
    const int editorName = light ? 1015 : 1010;
    BadValue(w, dialog, kName, "", "an empty name");
    std::string name = TextOf(GetDlgItem(dialog, kName)) + " W";
    TypeInto(dialog, kName, name);
    PressOk(w, dialog);
    if (!w.Modified())
        Fail("the new name left the project unmodified");
    auto recorded = std::find_if(gEdits.begin(), gEdits.end(), [&](const Fields& f) { return f.dialog == editor; });
    if (recorded == gEdits.end())
        recorded = gEdits.insert(gEdits.end(), Fields{editor, {{editorName, ""}}});
    for (auto& [id, value] : recorded->values)
        if (id == editorName)
            value = name;
}

// The part made a little wider (its place is not the walk's to keep: Save's row nudges it
// later), so that it stays the one the walk finds and selects in the view.
void PartEditorOk(Walk& w, HWND dialog)
{
    const int kName = 1010, kWidth = 1007;
    BadValue(w, dialog, kName, "", "an empty name");
    BadValue(w, dialog, kWidth, "-5", "a negative width");
    char wider[32];
    snprintf(wider, sizeof wider, "%g", atof(TextOf(GetDlgItem(dialog, kWidth)).c_str()) + 0.25);
    TypeInto(dialog, kWidth, wider);
    gEdits.push_back(FieldsOf(dialog, {kName, 1004, 1005, 1006, 1007, 1008, 1009}));
    Picture before = w.Shot(w.ActiveView());
    PressOk(w, dialog);
    if (!w.Modified())
        Fail("the part's new width left the project unmodified");
    if (DifferentPixels(before, w.Shot(w.ActiveView()), 3) < 20)
        Fail("the part's new width did not change the picture");
}

void LightEditorOk(Walk& w, HWND dialog)
{
    const int kName = 1015, kIntensity = 1002;
    BadValue(w, dialog, kName, "", "an empty name");
    BadValue(w, dialog, kIntensity, "500", "an intensity out of range");
    TypeInto(dialog, kIntensity, "40");
    gEdits.push_back(FieldsOf(dialog, {kName, kIntensity}));
    PressOk(w, dialog);
    if (!w.Modified())
        Fail("the light's new intensity left the project unmodified");
}

void ScaleGridOk(Walk& w, HWND dialog)
{
    PressOk(w, dialog);
}

void OptionsOk(Walk& w, HWND dialog)
{
    PressOk(w, dialog);
}

void WindowsOk(Walk& w, HWND dialog)
{
    ClickItem(dialog, 1001);
    Gone(w, dialog, "Windows");
}

// Import Image: a missing picture file is refused with a message and nothing is written; then
// a picture of the walk's own goes in as a material and, chosen again, another as a background.
const char kImportedMaterial[] = "WalkBrick", kImportedBackground[] = "WalkSky";

std::string ImportedCatalog(Walk& w)
{
    return w.bin + "\\Catalog\\Imported_Images.kvc";
}

// A small picture of one colour in the walk's folder, imported under its file name as the
// radio button `as` says; the catalog is saved with it.
void ImportOne(Walk& w, HWND dialog, const char* name, int as, uint32_t colour)
{
    const int kFile = 1010;
    Picture p;
    p.width = 24;
    p.height = 16;
    p.px.assign(static_cast<size_t>(p.width) * p.height, colour);
    const std::string picture = w.out + "\\" + name + ".bmp";
    if (!PictureSave(p, picture))
        Fail("cannot write %s", picture.c_str());
    ClickItem(dialog, as);
    TypeInto(dialog, kFile, picture);
    const std::string before = FileBytes(ImportedCatalog(w));
    PressOk(w, dialog);
    // The catalog may be written more than once on the way: until it names the picture.
    std::string after;
    if (!WaitFor([&] { return (after = FileBytes(ImportedCatalog(w))).find(std::string("1") + name) != std::string::npos; },
                 15000))
        Fail("the Imported Images catalog was %s, without %s", after == before ? "not saved" : "saved", name);
    Idle(w.program.pi.hProcess);
}

void ImportOk(Walk& w, HWND dialog)
{
    const int kFile = 1010, kMaterial = 1002, kBackground = 1001;
    const std::string catalog = FileBytes(ImportedCatalog(w));
    if (catalog.empty())
        Fail("no Imported Images catalog in the program's folder");
    BadValue(w, dialog, kFile, w.out + "\\missing.bmp", "a missing picture file");
    if (FileBytes(ImportedCatalog(w)) != catalog)
        Fail("a missing picture file changed the Imported Images catalog");
    ImportOne(w, dialog, kImportedMaterial, kMaterial, 0xB04020);
    dialog = DialogAfter(w.program, w.choose, "Import Image");
    ImportOne(w, dialog, kImportedBackground, kBackground, 0x4080D0);
    // A background's picture is copied into the program's "Images", where scenes find it.
    const std::string copy = w.bin + "\\Images\\" + kImportedBackground + ".bmp";
    if (FileBytes(copy) != FileBytes(w.out + "\\" + kImportedBackground + ".bmp"))
        Fail("the background's picture is not in %s", copy.c_str());
}

// The Scene Editor offers the background the walk imported; OK.
void SceneOk(Walk& w, HWND dialog)
{
    const int kImages = 1037;
    HWND list = GetDlgItem(dialog, kImages);
    bool offered = false;
    std::string entries;
    const int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // Wide: Wine hands another process's CB_GETLBTEXT over as UTF-16 even to the A call.
        wchar_t wide[128] = L"";
        char text[128] = "";
        if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(std::size(wide)))
            SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        offered = offered || strcmp(text, kImportedBackground) == 0;
        entries.append(" \"").append(text).append("\"");
    }
    if (!offered)
        Fail("the Scene Editor does not offer the imported background %s:%s", kImportedBackground, entries.c_str());
    PressOk(w, dialog);
}

// Insert Scene and Insert View open the new view's window; it is checked and closed again, so
// the walk goes on in the view it was in.
void InsertOk(Walk& w, HWND dialog)
{
    HWND before = w.ActiveView();
    const std::string title = TextOf(dialog);
    PressOk(w, dialog);
    HWND made = nullptr;
    if (!WaitFor([&] { return (made = w.ActiveView()) != nullptr && made != before; }, 10000))
        Fail("%s: no new view window", title.c_str());
    Idle(w.program.pi.hProcess);
    PostMessageA(made, WM_CLOSE, 0, 0);
    if (!WaitFor([&] { return !IsWindow(made); }, 10000))
        Fail("the new view window does not close");
    Idle(w.program.pi.hProcess);
    if (w.ActiveView() != before)
        Fail("the view walked before is not active again");
}

// ---- The rows' own steps ----------------------------------------------------------------------

void Undo(Walk& w)
{
    PostMessageA(w.frame, WM_COMMAND, CMD_EDIT_UNDO, 0);
    Idle(w.program.pi.hProcess);
}

void Same(Walk& w, const Picture& want, const char* what)
{
    std::string why;
    Picture now = w.Shot(w.ActiveView());
    if (!Matches(now, want, &why)) {
        PictureSave(now, w.out + "\\got.bmp");
        PictureSave(want, w.out + "\\want.bmp");
        Fail("%s: the picture is not as it was (%s)", what, why.c_str());
    }
}

// A change to save: the part moved by the Right arrow; Save writes it.
void SaveOwn(Walk& w, HWND)
{
    std::string before = Saved(w);
    Foreground(w.frame);
    Keys({VK_RIGHT});
    if (!WaitFor([&] { return w.Modified(); }, 5000))
        Fail("the Right arrow did not move the part");
    w.choose();
    if (!WaitFor([&] { return !w.Modified(); }, 10000))
        Fail("Save left the project modified");
    if (FileBytes(w.project) == before)
        Fail("Save did not write the moved part");
}

// Delete (a key), then Undo from the menu: the picture as before.
void UndoOwn(Walk& w, HWND)
{
    Picture before = w.Shot(w.ActiveView());
    Foreground(w.frame);
    Keys({VK_DELETE});
    Idle(w.program.pi.hProcess);
    if (DifferentPixels(before, w.Shot(w.ActiveView()), 3) < 20)
        Fail("Del did not take the part away");
    w.choose();
    Same(w, before, "Undo after Del");
}

void DeleteOwn(Walk& w, HWND)
{
    Picture before = w.Shot(w.ActiveView());
    w.choose();
    Idle(w.program.pi.hProcess);
    if (w.Selected() || DifferentPixels(before, w.Shot(w.ActiveView()), 3) < 20)
        Fail("Delete did not take the selection away");
    Undo(w);
    Same(w, before, "Ctrl+Z after Delete");
}

void CopyOwn(Walk& w, HWND)
{
    Saved(w);
    Before b = Take(w);
    w.choose();
    NothingHappened(w, b, "Copy");
}

// Cut takes the part away (Undo puts it back); Paste adds what was cut or copied.
void CutPasteOwn(Walk& w, HWND)
{
    Saved(w);
    Picture before = w.Shot(w.ActiveView());
    w.choose();
    Idle(w.program.pi.hProcess);
    if (!w.Modified())
        Fail("the project is not modified after the command");
    Undo(w);
    Same(w, before, "Ctrl+Z after the command");
}

void SelectAllOwn(Walk& w, HWND)
{
    w.choose();
    if (!WaitFor([&] { return w.Selected(); }, 5000))
        Fail("Select All selected nothing");
    Deselect(w);
}

// Tile lays the views side by side; Cascade lays them over one another, each a step down.
void ArrangeOwn(Walk& w, HWND)
{
    w.choose();
    Idle(w.program.pi.hProcess);
    std::vector<HWND> views = Views(w.frame);
    if (views.size() < 2)
        Fail("%zu views to arrange", views.size());
    RECT a = ScreenRect(views[0]), b = ScreenRect(views[1]), both;
    bool overlap = IntersectRect(&both, &a, &b);
    Log("    views at %ld,%ld and %ld,%ld", a.left, a.top, b.left, b.top);
    bool tile = w.step.find("501") == 0 || Contains(w.step, "F4");
    if (tile == overlap)
        Fail("the views %s", tile ? "overlap after Tile" : "do not overlap after Cascade");
    Locate(w);
}

// The Window menu's first and second view items activate two views.
void WindowItemOwn(Walk& w, HWND)
{
    HWND was = w.ActiveView();
    gWindowKey = '1';
    w.choose();
    Idle(w.program.pi.hProcess);
    HWND first = w.ActiveView();
    gWindowKey = '2';
    w.choose();
    if (!WaitFor([&] { return w.ActiveView() != first; }, 5000))
        Fail("the Window menu's first and second items activate the same view");
    gWindowKey = '1';
    // The first view active again, for the rest of the walk.
    for (int id = CMD_WINDOW_FIRST; id <= CMD_WINDOW_LAST && w.ActiveView() != was; ++id) {
        PostMessageA(w.frame, WM_COMMAND, id, 0);
        Idle(w.program.pi.hProcess);
    }
    Locate(w);
}

void LockOwn(Walk& w, HWND)
{
    const int kLockButton = 1106;
    bool locked = w.Checked(kLockButton);
    w.choose();
    if (!WaitFor([&] { return w.Checked(kLockButton) != locked; }, 5000))
        Fail("Lock did not turn the lock %s", locked ? "off" : "on");
    StateEnsure(w);
    w.choose();
    if (!WaitFor([&] { return w.Checked(kLockButton) == locked; }, 5000))
        Fail("Lock chosen again did not turn the lock back");
}

Picture gOpened;                    // the active view as the project opened

// Go To frames the selection; Reset View then shows the view as it opened. A light has no
// part to frame: Go To gives the rendering error's message and stays on, waiting for a click
// on what to frame, until it is chosen again.
void GoToOwn(Walk& w, HWND)
{
    if (w.state == kLight) {
        Before b = Take(w);
        w.choose();
        HWND box = NewBox(w, b, 10000);
        if (!box || BoxText(box).find("An error occurred in rendering the scene") == std::string::npos)
            Fail("Go To on the light: no box saying the scene could not be rendered");
        BoxAnswer(w, box);
        if (!w.Checked(CMD_EDIT_GOTO))
            Fail("Go To on the light: Go To is not on");
        PostMessageA(w.frame, WM_COMMAND, CMD_EDIT_GOTO, 0);
        if (!WaitFor([&] { return !w.Checked(CMD_EDIT_GOTO); }, 5000))
            Fail("Go To chosen again stays on");
        Idle(w.program.pi.hProcess);
        Same(w, b.picture, "Go To on the light");
        return;
    }
    Picture before = w.Shot(w.ActiveView());
    w.choose();
    if (w.step.rfind(std::to_string(CMD_VIEW_RESET), 0) == 0) {
        Same(w, gOpened, "Reset View");
        return;
    }
    if (DifferentPixels(before, w.Shot(w.ActiveView()), 3) < 20)
        Fail("Go To did not change the view");
    PostMessageA(w.frame, WM_COMMAND, CMD_VIEW_RESET, 0);
    Idle(w.program.pi.hProcess);
    // Go To stays on until it is chosen again.
    if (w.Checked(CMD_EDIT_GOTO))
        PostMessageA(w.frame, WM_COMMAND, CMD_EDIT_GOTO, 0);
    Idle(w.program.pi.hProcess);
    Locate(w);
}

// A path running moves the camera: two pictures apart differ; chosen again it stops.
void Running(Walk& w, bool running, const char* what)
{
    Picture a = w.Shot(w.ActiveView());
    Sleep(600);
    Picture b = w.Shot(w.ActiveView());
    if ((DifferentPixels(a, b, 3) > 20) != running)
        Fail("%s: the view is %s", what, running ? "still" : "still moving");
}

void CirclePathOwn(Walk& w, HWND)
{
    PostMessageA(w.frame, WM_COMMAND, CMD_VIEW_RESET, 0);
    Idle(w.program.pi.hProcess);
    Picture reset = w.Shot(w.ActiveView());
    w.choose();
    Running(w, true, "Circle Path");
    w.choose();
    Idle(w.program.pi.hProcess);
    Running(w, false, "Circle Path chosen again");
    PostMessageA(w.frame, WM_COMMAND, CMD_VIEW_RESET, 0);
    Idle(w.program.pi.hProcess);
    Same(w, reset, "Reset View after the circle path");
}

void CameraPathOwn(Walk& w, HWND)
{
    w.choose();
    Running(w, true, "the camera path");
    w.choose();
    Idle(w.program.pi.hProcess);
    Running(w, false, "the camera path chosen again");
    PostMessageA(w.frame, WM_COMMAND, CMD_VIEW_RESET, 0);
    Idle(w.program.pi.hProcess);
}

// ---- The walk ---------------------------------------------------------------------------------

bool Closing(const Row& r)
{
    return r.menu == Menu::View &&
           (r.id == CMD_WINDOW_CLOSEALL || r.id == CMD_FILE_CLOSE || r.id == CMD_FILE_SAVEAS || r.id == CMD_FILE_EXIT ||
            r.id == CMD_FILE_HISTORY_FIRST);
}

const Row& RowOf(Menu m, int id)
{
    for (const Row& r : kRows)
        if (r.menu == m && r.id == id)
            return r;
    Fail("the table has no row %d in the %s", id, MenuName(m));
}

// ---- What the program holds ------------------------------------------------------------------

// An entry of the GDI handle table that Wine keeps in each process and names in the process's
// PEB (GdiSharedHandleTable, at 0xF8 of a 64-bit PEB): a free entry has type 0.
struct GdiEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;
    uint8_t flags;
    uint64_t user;
};
static_assert(sizeof(GdiEntry) == 24, "the entry as Wine lays it out");
const size_t kGdiEntries = 0x10000, kPebGdiTable = 0xF8;

// The live GDI objects of a process, read from its handle table; -1 when it cannot be read.
int GdiObjects(HANDLE process)
{
    PROCESS_BASIC_INFORMATION info = {};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &info, sizeof info, nullptr) != 0 ||
        !info.PebBaseAddress)
        return -1;
    uint64_t table = 0;
    SIZE_T got = 0;
    if (!ReadProcessMemory(process, reinterpret_cast<const char*>(info.PebBaseAddress) + kPebGdiTable, &table,
                           sizeof table, &got) ||
        !table)
        return -1;
    std::vector<GdiEntry> entries(kGdiEntries);
    if (!ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(),
                           entries.size() * sizeof(GdiEntry), &got))
        return -1;
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const GdiEntry& e) { return e.type != 0; }));
}

// The table read this way follows this process's own objects: one brush more, one entry more.
bool GdiTableFollows()
{
    const int before = GdiObjects(GetCurrentProcess());
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const int with = GdiObjects(GetCurrentProcess());
    DeleteObject(brush);
    return before >= 0 && with == before + 1 && GdiObjects(GetCurrentProcess()) == before;
}

// The windows of a process, top-level and child, shown or hidden.
int WindowsOf(DWORD pid)
{
    struct Count {
        DWORD pid;
        int n;
    } count = {pid, 0};
    EnumWindows(
        [](HWND h, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Count*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner != c->pid)
                return TRUE;
            ++c->n;
            EnumChildWindows(
                h,
                [](HWND, LPARAM data) -> BOOL {
                    ++*reinterpret_cast<int*>(data);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&c->n));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// The renderer's live objects, counted inside the program: its render.dll's count export run
// on a thread of the program's process, at the export's offset taken from this driver's own
// load of the same file. -1 when it cannot be run.
int RendererObjects(Walk& w)
{
    static uintptr_t offset = 0;
    if (!offset) {
        HMODULE own = LoadLibraryExA((w.bin + "\\render.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        FARPROC count = own ? GetProcAddress(own, "RenderLiveObjectCount") : nullptr;
        if (!count)
            return -1;
        offset = reinterpret_cast<uintptr_t>(count) - reinterpret_cast<uintptr_t>(own);
    }
    HMODULE modules[512];
    DWORD needed = 0;
    if (!EnumProcessModules(w.program.pi.hProcess, modules, sizeof modules, &needed))
        return -1;
    char* base = nullptr;
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < std::size(modules) && !base; ++i) {
        char name[MAX_PATH] = "";
        if (GetModuleBaseNameA(w.program.pi.hProcess, modules[i], name, sizeof name) && _stricmp(name, "render.dll") == 0)
            base = reinterpret_cast<char*>(modules[i]);
    }
    if (!base)
        return -1;
    HANDLE thread = CreateRemoteThread(w.program.pi.hProcess, nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(base + offset), nullptr, 0, nullptr);
    if (!thread)
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0 || !GetExitCodeThread(thread, &code))
        code = static_cast<DWORD>(-1);
    CloseHandle(thread);
    return static_cast<int>(code);
}

struct Counts {
    int gdi = -1, windows = -1, renderer = -1;
};

// Read with the program idle, so that the renderer is between two of its calls.
Counts CountsTake(Walk& w, const char* when)
{
    Idle(w.program.pi.hProcess);
    Counts c;
    c.gdi = GdiObjects(w.program.pi.hProcess);
    c.windows = WindowsOf(w.Pid());
    c.renderer = RendererObjects(w);
    Log("  %s: GDI objects %d, windows %d, renderer objects %d", when, c.gdi, c.windows, c.renderer);
    return c;
}

void Start(Walk& w)
{
    w.step = "start";
    Log("%s", w.step.c_str());
    CreateDirectoryA(w.out.c_str(), nullptr);
    if (!CopyFileA((w.fixtures + "\\Sample.kvp").c_str(), (w.out + "\\walk.kvp").c_str(), FALSE))
        Fail("cannot copy Sample.kvp");
    w.project = w.out + "\\walk.kvp";
    // No Getting Started at the start; the web browser is this driver, which notes the address.
    WritePrivateProfileStringA("ApplicationOptions", "StartupDialog", "no", IniPath().c_str());
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = "\"";
    command.append(self).append("\" browsed \"").append(w.out).append("\\browsed.txt\" \"%1\"");
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS ||
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1)) != ERROR_SUCCESS)
        Fail("cannot make this driver the web browser");
    RegCloseKey(key);
    w.exe = LoadLibraryExA((w.bin + "\\Domvra3D.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!w.exe)
        Fail("cannot read the program's resources (error %lu)", GetLastError());
    w.frame = StartIdle(w.program, w.bin, "");
    SplashGone(w.program, w.frame);
    w.NoBox("start");
}

void FrameMenu(Walk& w)
{
    Log("the frame menu, no view open");
    for (const Row& r : kRows)
        if (r.menu == Menu::Frame && r.id != CMD_FILE_EXIT)
            Check(w, r, r.does[kNone], [&] { Choose(w, r); }, "the frame menu");
}

// An opening project's views come one after another: as many as a moment before. A key or
// click sent while one still appears may go to it rather than where it was aimed.
void ViewsSettled(Walk& w)
{
    size_t views = 0;
    DWORD same = GetTickCount();
    WaitFor(
        [&] {
            Idle(w.program.pi.hProcess);
            if (Views(w.frame).size() != views) {
                views = Views(w.frame).size();
                same = GetTickCount();
            }
            return GetTickCount() - same > 1500;
        },
        20000);
}

void ProjectOpen(Walk& w)
{
    w.step = "open the project";
    Log("%s", w.step.c_str());
    HWND d = DialogAfter(w.program, [&] { PostMessageA(w.frame, WM_COMMAND, CMD_FILE_OPEN, 0); }, "Open");
    FileDialogAnswer(w.program, d, w.project);
    ViewsPainted(w.program.pi.hProcess, w.frame, 2, 30000);
    ViewsSettled(w);
    w.NoBox(w.step.c_str());
    gOpened = w.Shot(w.ActiveView());
}

void ViewMenus(Walk& w)
{
    for (int s = kNone; s < kStates; ++s) {
        Log("the view menu and popups, %s", kStateNames[s]);
        StateSet(w, static_cast<State>(s));
        for (const Row& r : kRows) {
            if (r.menu == Menu::Frame || Closing(r) || r.does[s] == Does::Skip)
                continue;
            StateEnsure(w);
            Check(w, r, r.does[s], [&] { Choose(w, r); }, MenuName(r.menu));
        }
    }
    LightsShow(w, false);
    StateSet(w, kNone);
}

void KeysPressed(Walk& w)
{
    for (int place = 0; place < 2; ++place) {
        Log("the keys, the pointer over the %s", place ? "world window" : "view");
        for (const Key& k : kKeys) {
            if (k.command == CMD_FILE_CLOSE)
                continue;       // the closing step presses them
            Row r = RowOf(Menu::View, k.command);
            State s = r.does[kPart] != Does::Skip ? kPart : kNone;
            if (r.does[s] == Does::Skip)
                continue;
            if (r.does[s] == Does::Dialog || r.does[s] == Does::FileDialog)
                r.ok = nullptr;             // answered OK from the menu already
            // The places found in the view hold until a command moves the views (which finds
            // them again).
            if (w.state != s)
                StateSet(w, s);
            else
                StateEnsure(w);
            auto press = [&] {
                RECT at = place ? ScreenRect(ChildFind(w.frame, kWorldClass)) : Viewport(w.ActiveView());
                PointerTo((at.left + at.right) / 2, (at.top + at.bottom) / 2);
                Idle(w.program.pi.hProcess);
                Sleep(150);
                Foreground(w.frame);
                std::vector<WORD> chord = k.chord;
                for (WORD c : chord)
                    KeyDown(c);
                for (auto c = chord.rbegin(); c != chord.rend(); ++c)
                    KeyUp(*c);
                Idle(w.program.pi.hProcess);
            };
            Check(w, r, r.does[s], press, k.name);
        }
    }
    StateSet(w, kNone);
}

// What the dialogs show of the project, the part and the light.
struct Shown {
    std::vector<Fields> fields;
};

Fields DialogFields(Walk& w, State s, int command, std::initializer_list<int> ids)
{
    StateSet(w, s);
    HWND d = DialogAfter(w.program, [&] { PostMessageA(w.frame, WM_COMMAND, command, 0); }, "editor");
    Fields f = FieldsOf(d, ids);
    Cancel(w, d, f.dialog.c_str());
    LightsShow(w, false);
    return f;
}

std::vector<Fields> DocumentShown(Walk& w)
{
    return {DialogFields(w, kNone, CMD_FILE_PROPERTIES, {1026, 1027, 1029, 1028, 1030}),
            DialogFields(w, kPart, 213, {1010, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}),
            DialogFields(w, kLight, 214, {1015, 1002})};
}

// The Top view active and shown from its own camera: the light's marker is in sight whatever
// the walk did to the views' places and cameras.
void TopViewShown(Walk& w)
{
    ViewsSettled(w);
    HWND top = nullptr;
    for (HWND v : Views(w.frame))
        if (EndsWith(TextOf(v), " - Top"))
            top = v;
    if (!top)
        Fail("no Top view");
    // A click on its title, as a user brings a view to the front (the left end of a title is
    // clear of the views in front of it however they are laid).
    if (!WaitFor(
            [&] {
                RECT r = ScreenRect(top);
                Click(r.left + 40, r.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2);
                Idle(w.program.pi.hProcess);
                return w.ActiveView() == top;
            },
            5000))
        Fail("the Top view does not become active");
    PostMessageA(w.frame, WM_COMMAND, CMD_VIEW_RESET, 0);
    Idle(w.program.pi.hProcess);
}

void CloseAll(Walk& w);

// Save As, Close, the history, Close All: what the walk changed is there again, field by field.
// The counts of what the program holds with the project closed, into closed.
void NothingLost(Walk& w, Counts* closed)
{
    Log("save, close, open again");
    TopViewShown(w);
    StateSet(w, kNone);
    Saved(w);
    std::vector<Fields> before = DocumentShown(w);
    for (const Fields& f : before)
        for (const auto& [id, value] : f.values)
            Log("    %s %d \"%s\"", f.dialog.c_str(), id, value.c_str());
    // The walk's own edits are among them.
    for (const Fields& e : gEdits)
        for (const Fields& f : before)
            if (f.dialog == e.dialog)
                for (const auto& [id, value] : e.values)
                    for (const auto& [fid, fvalue] : f.values)
                        if (fid == id && fvalue != value)
                            Fail("%s field %d shows \"%s\", the walk left \"%s\"", f.dialog.c_str(), id,
                                 fvalue.c_str(), value.c_str());

    Check(w, RowOf(Menu::View, CMD_FILE_SAVEAS), Does::FileDialog, [&] { Choose(w, RowOf(Menu::View, CMD_FILE_SAVEAS)); },
          "the view menu");
    w.step = "Close";
    Choose(w, RowOf(Menu::View, CMD_FILE_CLOSE));
    if (!WaitFor([&] { return Views(w.frame).empty(); }, 10000))
        Fail("Close left %zu views", Views(w.frame).size());
    w.NoBox("Close");
    *closed = CountsTake(w, "the project closed after the walk");
    const std::string saved = FileBytes(w.project);
    w.step = "the history's first item";
    Choose(w, RowOf(Menu::View, CMD_FILE_HISTORY_FIRST));
    ViewsPainted(w.program.pi.hProcess, w.frame, 2, 30000);
    if (!Contains(TextOf(w.frame), "walked.kvp"))
        Fail("the frame's title \"%s\" does not name walked.kvp", TextOf(w.frame).c_str());
    TopViewShown(w);
    if (w.Modified())
        Fail("the project opened again is modified");
    std::vector<Fields> after = DocumentShown(w);
    for (size_t i = 0; i < before.size(); ++i)
        for (size_t j = 0; j < before[i].values.size(); ++j)
            if (after[i].values[j] != before[i].values[j])
                Fail("opened again, %s field %d shows \"%s\", before \"%s\"", before[i].dialog.c_str(),
                     before[i].values[j].first, after[i].values[j].second.c_str(), before[i].values[j].second.c_str());
    if (FileBytes(w.project) != saved)
        Fail("reading the project again changed its file");
    // Show Lights, which the reading turns on and off, is kept in the scene: saved, so that
    // Close All asks nothing.
    Saved(w);
}

// GDI objects of the program with no project open differ by a few from one moment to the next
// (up and down by 1 or 2 between round trips here): a leak is more than that.
const int kGdiNoise = 8;

// Closed again after the walk, the project has left nothing in the program: the renderer's
// objects are as many as with the project closed before the walk and after it. GDI objects and
// windows may grow at a first use (what the system and the program cache), so the project is
// opened from the history and closed once more: that round trip must leave them as they were.
// What Wine cannot count is said in the log.
void LeftBehind(Walk& w, const Counts& first, const Counts& walked)
{
    w.step = "what the walk left behind";
    Log("%s", w.step.c_str());
    Counts now = CountsTake(w, "the project opened again and closed");
    SetLastError(0);
    const DWORD gui = GetGuiResources(w.program.pi.hProcess, GR_GDIOBJECTS);
    Log("  GetGuiResources answers %lu GDI objects (error %lu)", gui, GetLastError());
    if (now.renderer < 0)
        Fail("the renderer's count cannot be read in the program");
    if (now.renderer != walked.renderer || now.renderer != first.renderer)
        Fail("renderer objects: %d before the walk, %d after it, %d after the project was opened again and closed",
             first.renderer, walked.renderer, now.renderer);
    Choose(w, RowOf(Menu::View, CMD_FILE_HISTORY_FIRST));
    ViewsPainted(w.program.pi.hProcess, w.frame, 2, 30000);
    ViewsSettled(w);
    CloseAll(w);
    Counts again = CountsTake(w, "the project opened and closed once more");
    if (again.renderer != now.renderer)
        Fail("renderer objects: %d, %d after the project was opened and closed once more", now.renderer,
             again.renderer);
    if (!GdiTableFollows())
        Log("  the GDI handle table cannot be read here: GDI objects are not counted");
    else if (again.gdi > now.gdi + kGdiNoise)
        Fail("GDI objects: %d, %d after the project was opened and closed once more", now.gdi, again.gdi);
    if (again.windows != now.windows)
        Fail("windows: %d, %d after the project was opened and closed once more", now.windows, again.windows);
}

void CloseAll(Walk& w)
{
    w.step = "Close All";
    Log("  %s", w.step.c_str());
    Choose(w, RowOf(Menu::View, CMD_WINDOW_CLOSEALL));
    if (!WaitFor([&] { return Views(w.frame).empty(); }, 10000))
        Fail("Close All left %zu views", Views(w.frame).size());
    w.NoBox("Close All");
}

void Exit(Walk& w)
{
    w.step = "Exit";
    Log("  %s", w.step.c_str());
    Choose(w, RowOf(Menu::Frame, CMD_FILE_EXIT));
    int code = w.program.Wait(30000);
    if (code != 0)
        Fail("Exit: the program ended with %d", code);
}

int RunWalk(Walk& w)
{
    LogOpen(w.out + "\\commands.log");
    w.started = GetTickCount();
    try {
        Start(w);
        TableCoversMenus(w);
        FrameMenu(w);
        Counts closed = CountsTake(w, "the project not open yet");
        ProjectOpen(w);
        ViewMenus(w);
        KeysPressed(w);
        Counts walked;
        NothingLost(w, &walked);
        CloseAll(w);
        LeftBehind(w, closed, walked);
        Exit(w);
    } catch (const StepFailure& e) {
        Log("%s: failed: %s", w.step.c_str(), e.what());
        Log("windows:\n%s", WindowList().c_str());
        PictureSave(CaptureScreen(), w.out + "\\fail.bmp");
        if (w.program.pi.hProcess)
            TerminateProcess(w.program.pi.hProcess, 99);
        return 1;
    }
    Log("the walk passed in %lu s", (GetTickCount() - w.started) / 1000);
    return 0;
}

// Stands in for the web browser: the address it was given, into the file.
int Browsed(const char* file, const char* address)
{
    FILE* f = fopen(file, "wb");
    if (!f)
        return 1;
    fputs(address, f);
    fclose(f);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "run") == 0) {
        Walk w;
        w.bin = argv[2];
        w.out = argv[3];
        w.fixtures = argv[4];
        return RunWalk(w);
    }
    if (argc == 4 && strcmp(argv[1], "browsed") == 0)
        return Browsed(argv[2], argv[3]);
    fprintf(stderr, "usage: e2ecommands run BIN OUT FIXTURES | browsed FILE ADDRESS\n");
    return 2;
}
