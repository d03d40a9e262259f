// The program's frame: module state and the functions its sources share. There is one frame
// per process, so its state lives in one record.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <stdint.h>
#include "baselib.h"
#include "commandline.h"
#include "kvtypes.h"
#include "../resources/Domvra3D/ids.h"

// Every class name and the title are read into buffers of this size; a view's title into
// one of kTitleSize (at most 257 characters).
const int kNameSize = 260;
const int kTitleSize = 258;

// The program's help file as the help entry takes it (type '1' and the file name).
extern char gMainHelpFile[];

// Where the world window is docked (WorldDockSide).
enum { DOCK_LEFT = 1, DOCK_RIGHT = 2 };

// The Getting Started result (StartupChoice): 1001 to 1006 a choice, Close or Cancel.
enum { STARTUP_TEMPLATE = 1001, STARTUP_CLOSE = 1020 };

// Child ids of the frame.
enum { CHILD_TOOLBAR = 1, CHILD_STATUSBAR = 2, CHILD_VIEWCLIENT = 4, CHILD_WORLD = 5 };

const int kWorldWidth = 228;
const int kSplitterWidth = 7;

struct AppState {
    HINSTANCE instance = nullptr;
    HWND frame = nullptr;
    HMENU frameMenu = nullptr;
    HACCEL accelerators = nullptr;
    char title[kNameSize] = "";
    char frameClass[kNameSize] = "";
    char clientClass[kNameSize] = "";
    char viewClass[kNameSize] = "";
    char objectViewerClass[kNameSize] = "";
    char worldClass[kNameSize] = "";
    bool noArgument = false;

    // Children.
    HWND toolBar = nullptr;
    HWND statusBar = nullptr;
    HWND progressBar = nullptr;
    HWND worldWindow = nullptr;
    HWND viewClient = nullptr;
    HWND splash = nullptr;
    HMODULE worldLibrary = nullptr;
    bool shellStarted = false;      // SAppInitialize answered 0: the shell is stopped at the end

    // Layout and splitter.
    int worldWidth = kWorldWidth;
    int dockSide = DOCK_LEFT;
    RECT splitter = {};
    RECT splitterFace = {};
    HCURSOR splitterCursor = nullptr;
    bool dragging = false;
    int dragX = 0;
    HWND dragBar = nullptr;
    bool firstPaint = true;

    // Toolbar. The Grid and Lock buttons show their "off" image, or the one after it for "on".
    HWND toolTip = nullptr;
    int gridImage = 0;
    int lockImage = 0;
    HWND zoomBox = nullptr;
    HWND viewBox = nullptr;
    WNDPROC zoomEditDefault = nullptr;
    char zoomSaved[kNameSize] = "";

    // Status-bar menu help: the frame's own menu, whose popups have help texts.
    HMENU helpMenu = nullptr;

    // View client.
    LList* viewList = nullptr;
    HWND activeView = nullptr;
    int windowItems = 0;
    HMENU windowItemsMenu = nullptr;

    // Object viewer cascade (frame client coordinates).
    int cascadeX = 0, cascadeY = 0, cascadeShift = 0, cascadeCount = 0, cascadeColumns = 0;
};

extern AppState gApp;

// Message boxes and the hover sound go through these pointers so that tests can answer and
// hear them.
extern int(WINAPI* gAppMessageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
extern BOOL(WINAPI* gAppPlaySound)(LPCSTR sound, HMODULE module, DWORD flags);

// ---- Program entry (entry.cpp) --------------------------------------------------------------
int ProgramMain(HINSTANCE instance, const char* argumentText, int show);
// Loads the title and class names; false when the program must end (nothing could be loaded).
bool ProgramStringsLoad(HINSTANCE instance);
// A running frame gets this command line; true when one was found and the line handed over.
bool ProgramHandOver(const char* commandLine);
void ProgramClassesRegister(void);
// Creates, shows and starts the frame; null (after the message) when it could not be made.
HWND ProgramFrameCreate(const char* commandLine, int show);
// One message of the loop: the frame's shortcut keys become its commands, the rest is
// dispatched.
void ProgramMessageDispatch(MSG* msg);
int ProgramLoop(void);
// A warning box with the system's caption; the text is string id, else the fallback.
void AppWarning(HWND owner, UINT id, const char* fallback);
// The settings of the program in "Domvra3D.ini", section ApplicationOptions.
int AppOptionInt(const char* key, int fallback);
void AppOptionText(const char* key, const char* fallback, char* text, DWORD size);
void AppOptionWrite(const char* key, const char* value);

// ---- Command line (commandline.cpp, commandline.h) -----------------------------------------
// The line with a relative file argument made absolute against folder; false when the result
// would not fit.
bool CommandLineAbsolute(const char* line, const char* folder, char* out, size_t size);

// ---- Frame window (frame.cpp) -----------------------------------------------------------------
LRESULT CALLBACK FrameWndProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
void FrameSize(int width, int height);
HWND FrameActiveView(void);
// One-pixel lines along a rectangle's edges: top and left with one pen, bottom and right
// with the other.
void EdgeLinesDraw(HDC dc, const RECT& r, HPEN topLeft, HPEN bottomRight);
// Close All; true when the view client has no child window left.
bool FrameViewsClose(void);

// ---- Commands and keys (commands.cpp) ---------------------------------------------------------
void FrameCommand(HWND frame, int id, HWND control, int code);
void FrameKeyDown(HWND frame, int key, int down, int repeat, int keyData);

// ---- View client, view windows, object viewers (viewclient.cpp) -----------------------------
LRESULT CALLBACK SDIClientWndProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ViewWndProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ObjectViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ClientViewActivate(HWND view, int mouse);
void ClientViewActivateByNumber(int index);
void WindowMenuBuild(HWND client, HMENU menu);
HWND ObjectViewerCreate(const char* className);

// ---- Toolbar, status bar, progress bar (bars.cpp) -------------------------------------------
HWND ToolBarCreate(HWND frame);
HWND ToolBarComboCreate(HWND toolBar, int id, DWORD style, int position, int slots);
LRESULT CALLBACK ZoomEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
HWND StatusBarCreate(HWND frame);
HWND ProgressBarCreate(HWND statusBar);
void ProgressBarPlace(HWND bar, int secondEdge, int thirdEdge, int statusHeight);
void ProgressBarShow(HWND bar, int show);
void ComboToolTipText(HWND frame, HWND tool, char* text, size_t size);
void ButtonToolTipText(NMTTDISPINFOA* request);
LRESULT FrameNotify(HWND frame, NMHDR* header);
void MenuHelpShow(HWND frame, HMENU menu, UINT item, HMENU popup, UINT flags);
void ComboDropWidth(HWND box, int limit);
// The toolbar button's image moves to its "on" or "off" picture.
void ToolBarImageStep(int command, bool on);

// ---- Dialogs (dialogs.cpp) -------------------------------------------------------------------
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SplashDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WindowsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StartupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// What the Windows dialog is opened with.
struct WindowsDialogData {
    HWND client;
    LList* list;
};
// Getting Started, modal over owner; its StartupChoice.
int StartupDialogRun(HWND owner);
