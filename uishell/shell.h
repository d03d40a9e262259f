// What the shell's sources share: the module state that start-up fills, the record of a view
// window, and the shell's own functions that are not exported.
#pragma once

#include <windows.h>
#include <stdint.h>
#include "uishell.h"
#include "kvengine.h"

// Resource ids of the shell's own string table, dialog and cursors.
enum {
    IDS_VIEW_TITLE = 66,
    IDS_HOVER_CLASS = 71,
    IDS_ERROR_FILE_NOT_FOUND = 72,
    IDS_ERROR_BAD_PATH = 73,
    IDS_ERROR_TOO_MANY_OPEN = 74,
    IDS_ERROR_ACCESS_DENIED = 75,
    IDS_ERROR_HARDWARE = 77,
    IDS_ERROR_FILE = 87,
    IDS_ERROR_MEMORY = 88,
    IDS_ERROR_RENDER = 90,
    IDS_ERROR_STRING = 91,
    IDS_ERROR_UNIDENTIFIED = 92,
    IDS_CIRCLE_PATH = 97,
    IDS_CIRCLE_PATH_STOP = 98,
    IDS_IMPORT_PATCHED = 103,
    IDS_NOT_IMPLEMENTED = 105,
    IDS_VIEWPORT_CLASS = 78,
    IDS_VIEWPORT_REGISTER = 79,
    IDS_LOADCURSOR = 84,
    IDS_NO_MENU = 85,
    IDS_SAVE_QUERY = 86,
    IDS_UNDO = 99,
    IDS_UNDO_KEY = 100,
    IDS_REDO = 101,
    IDS_REDO_KEY = 102,
    IDS_READY = 104,
    IDS_UNDO_ADD = 131,
    IDS_UNDO_MOVE = 132,
    IDS_UNDO_DELETE = 133,
    IDS_UNDO_RESIZE = 134,
    IDS_UNDO_ROTATE = 135,
    IDS_ALIGN_GRID = 136,
    IDS_ALIGN_PART = 137,
    IDS_ALIGN_SMART = 138,
    IDS_COLOR_DEPTH = 139,
    IDS_STARTUP_CAPTION = 140,
    IDS_NO_NORMAL = 141,
    IDS_NO_FLOORPLAN = 142,
    IDS_UNABLE_TO_OPEN = 143,
    IDS_REPLACE_CAPTION = 144,
    IDS_REPLACE_QUERY = 145,
    IDS_NO_TEMPLATES = 93,
    IDS_TEMPLATE_NO_NAME = 94,
    IDS_TEMPLATE_DIALOG_FAILED = 95,
    IDS_TEMPLATE_DIALOG_UNKNOWN = 96,
    IDS_EDIT_PART = 113,
    IDS_EDIT_LIGHT = 114,
    IDS_EDIT_MATERIAL = 115,
    IDS_POPUP_PART = 119,
    IDS_POPUP_LIGHT = 120,
    IDS_POPUP_MATERIAL = 121,
    IDS_LOCK = 128,
    IDS_UNLOCK = 129,
    IDS_LOCK_MIXED = 130,
    IDS_BRIGHTNESS_CHANGED = 148,
    IDD_TEMPLATES = 137,
    IDD_OPTIONS = 149,
    IDD_ADVANCED = 202,
    IDD_CATALOG_HELP = 150
};

// Resources of the program that the shell reads with the program's instance.
enum { IDS_PROGRAM_TITLE = 65, IDM_PROGRAM_VIEW = 65, IDM_PROGRAM_CONTEXT = 68 };

struct SMenuGroupEntry {
    HMENU popup;
    SMenuGroup group;
};
const int kMenuGroups = 9;

// A view record's menu group table (kMenuGroups entries), or null.
inline SMenuGroupEntry* MenuGroups(SView* view)
{
    return view ? static_cast<SMenuGroupEntry*>(view->menuGroups) : nullptr;
}

// The record of a view window, or null for a window without one.
SView* SViewGet(HWND window);

// Module state, one shell per process.
struct ShellState {
    HINSTANCE program = nullptr;
    HWND frame = nullptr;
    HWND viewClient = nullptr;
    HWND statusBar = nullptr;
    HWND toolBar = nullptr;
    int32_t clientMode = 0;
    char programFolder[MAX_PATH + 1] = "";
    char viewClass[40] = "";
    char viewTitle[40] = "";
    char hoverClass[40] = "";
    char viewportClass[40] = "";
    HCURSOR noCursor = nullptr;
    HCURSOR arrowCursor = nullptr;
    HMENU frameMenu = nullptr;
    HMENU windowPopup = nullptr;
    HMENU contextMenu = nullptr;
    SAppOptionsT* options = nullptr;
    HWND progressBar = nullptr;
    HWND zoomCombo = nullptr;
    HWND viewCombo = nullptr;
    HWND distanceTip = nullptr;
    WNDPROC trackbarProc = nullptr;
    // Made by the first Print, kept until the shell stops.
    PrintOptions* printOptions = nullptr;
};
extern ShellState gShell;

// The shell library's own instance.
HINSTANCE ShellInstance(void);
// The program's title (its string 65) into text; false when it cannot be read.
bool ProgramTitleGet(char* text, int size);
// A shell string into text; false when it is missing.
bool ShellStringGet(UINT id, char* text, int size);
// A message box with the program's title as caption.
int ShellMessageBox(HWND owner, const char* text, UINT type);
// The shell's string id formatted with one argument, in a box; false when the string is missing.
bool ShellStringBox(HWND owner, UINT id, UINT type);

// The frame's title: the program's title, " - " and the file's name (viewwindows.cpp).
ResultCode SFrameTitleSet(UStr name);

// Error box (errorbox.cpp).
// The same box with another owner (none: no owner).
ResultCode ErrorBoxShow(HWND owner, ResultCode code, UStr fileName);
// A command's result: shown in the frame's error box (with the file name when given) unless it
// is 0 or 2 (cancelled), and handed back.
ResultCode ResultReported(ResultCode result, UStr fileName = nullptr);

// Options and start-up files (options.cpp).
SAppOptionsT* SAppOptionsTNew(void);
ResultCode SAppOptionsTRead(SAppOptionsT* options);
ResultCode SAppOptionsTWrite(SAppOptionsT* options);
ResultCode SAppOptionsTDel(SAppOptionsT* options);
ResultCode SAppProxyRead(UStr* address, UStr* port);
ResultCode SAppProxyWrite(UStr address, UStr port);
ResultCode SAppToolTipsRead(SAppOptionsT* options);
ResultCode SAppToolTipsWrite(SAppOptionsT* options);
ResultCode SAppFilesLoad(SAppOptionsT* options);
ResultCode SAppFilesUnload(SAppOptionsT* options);

// File history (history.cpp).
ResultCode SFileHistoryListInit(void);
ResultCode SFileHistoryListRead(void);
ResultCode SFileHistoryListWrite(void);
ResultCode SFileHistoryListTerm(void);

// Web pages and the Catalog Help dialog (webhelp.cpp).
INT_PTR CALLBACK SCatalogHelpDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Trackbar painting (toolbar.cpp).
LRESULT CALLBACK STrackbarPaintProc(HWND trackbar, UINT message, WPARAM wParam, LPARAM lParam);

// Windows of the shell's own classes, built with the views' mouse handling; registered at
// start-up.
LRESULT CALLBACK SHoverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SViewportWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The lists of camera paths and the object viewers, built with those windows.
ResultCode SViewPathListInit(void);
ResultCode SViewPathListTerm(void);
ResultCode SObjViewTableDel(HTable* table);

// Runs f under the wait cursor and puts the cursor it replaced back.
template <typename F>
ResultCode WaitCursorRun(F f)
{
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ResultCode result = f();
    SetCursor(previous);
    return result;
}

// Menu commands (filecommands.cpp). A menu event for the engine: kind 5 on the view, the
// popup's group and the item's bit.
void SMenuEventFill(ESEvent* event, int32_t view, SMenuGroup group, uint32_t item);
// The menu event of a command on the view shown in window, handed to the engine: 1 without a
// view record, or for a catalog's view unless catalogsToo, and nothing shown then; the engine's
// answer otherwise, shown in the error box unless it is 0 or 2.
ResultCode MenuEventSend(HWND window, SMenuGroup group, uint32_t item, bool catalogsToo);
// Commands no menu item reaches: Edit Scene as a menu event; the others do nothing.
extern "C" {
ResultCode SMenuEditScene(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFilePrintPreview(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuItem(HWND target, int32_t id, HWND control, int32_t code);
ResultCode SMenuFileExit(HWND target, int32_t id, HWND control, int32_t code);
}

// Options and Advanced (optionsdialogs.cpp). The Options dialog's record: the shell's
// options and the report font.
struct SOptionsRecord {
    SAppOptionsT* options;
    FontInfo font;
};
ResultCode SOptionsDlgRun(HWND window, SAppOptionsT* options);
INT_PTR CALLBACK SOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ResultCode SOptionsDlgInit(HWND dialog, SOptionsRecord* record);
ResultCode SOptionsDlgApply(HWND dialog, SOptionsRecord* record);
INT_PTR CALLBACK SAdvancedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The program's help file at a context.
void ShellHelpShow(HWND owner, ULONG_PTR context);

// New from a template and the selection's menu items (newfile.cpp, objectitems.cpp).
ResultCode SFileNewTemplateChoose(HWND window);
INT_PTR CALLBACK STemplateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int32_t STemplateListNormalFirst(HWND list);
ResultCode SMenuObjectItemsUpdate(HMENU menu, int32_t popup);
ResultCode SMenuPasteUpdate(HMENU popup, int32_t flag);
int32_t SWindowClassIs(HWND window, ATOM atom);

// The camera-path items of the View popup, built with the camera-path list.
ResultCode SViewPathListMenuFill(HMENU menu);

// The Camera Control state a new view starts with (viewrecord.cpp).
ResultCode SCameraStateReset(SView* view);

// Camera Control (cameracontrol.cpp). The load and save messages carry the view window, whose
// state the dialog looks up when it handles them.
ResultCode SCameraStateLoadPost(HWND view);
ResultCode SCameraStateSavePost(HWND view);
ResultCode SCameraMove(HWND window, uint32_t mode, float amount, float speed);
ResultCode SCameraRotate(HWND window, uint32_t mode, float change);
ResultCode SCameraCompassHit(POINT centre, int32_t straight, int32_t diagonal, int32_t straightSize,
                             int32_t diagonalSize, POINT point, float* angle, int32_t* index);
ResultCode SCameraBitmapDraw(HWND control, HBITMAP bitmap, HBITMAP mask, const RECT* source);
void CALLBACK SCameraRepeatProc(HWND dialog, UINT message, UINT_PTR timer, DWORD time);
INT_PTR CALLBACK SCameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Camera paths (camerapathlist.cpp).
ResultCode SViewPathListRead(void);
ResultCode SViewPathListMenuFill(HMENU menu);
ResultCode SViewPathStop(EPath* path);

// Of the views' mouse handling, circle path and toolbar (built with the view windows).
int32_t SMouseStateGet(void);
void SMouseHoverEnd(HWND window);
ResultCode SCirclePathStart(SView* view);
ResultCode SCirclePathStop(SView* view);
BOOL CALLBACK SViewInvalidateProc(HWND window, LPARAM parameter);

// Calls into the system that tests answer themselves (platformcalls.cpp).
extern "C" {
// ShellExecute "open" of file with parameters (none: null); above 32 is success.
INT_PTR ShellOpen(HWND owner, const char* file, const char* parameters);
// Bits per pixel of the window's device context; -1 when it cannot be had.
int32_t DisplayBitsPerPixel(HWND window);
// The system's tick count in milliseconds.
DWORD ShellTickCount(void);
}

// ---- View windows, the mouse, keys, the toolbar's boxes and the view controls -------------

// A zeroed event for one engine call with its view index, kind and time; null without memory.
ESEvent* SEventNew(int32_t view, int32_t kind);
// The event time: the system tick count in seconds.
float SEventTime(void);
// An event of the view shown in window, of the kind, at (x, y) with the key flags; view, when
// given, gets the window's record. RC_NOMEM without memory, RC_FAIL for a window without a view
// record, and no event then.
ResultCode SViewEventNew(HWND window, int32_t kind, int32_t x, int32_t y, uint32_t keys, ESEvent** event,
                         SView** view = nullptr);

// The async state and the cursor, read where the handlers need them; tests answer them.
extern "C" {
// Nonzero while the key or mouse button (virtual key) is down.
int32_t AsyncKeyDown(int32_t key);
// The cursor's screen position; false when it cannot be had.
BOOL CursorPosGet(POINT* point);
}

// The active view window (none while no view is active).
extern HWND gActiveView;

// Circle path (viewhandlers.cpp).
ResultCode SCirclePathStart(SView* view);
ResultCode SCirclePathStop(SView* view);

// Mouse state machine (mouse.cpp) and its supporting steps (mousesteps.cpp).
enum { MOUSE_IDLE = 1, MOUSE_OBJECT = 2, MOUSE_BACKGROUND = 4, MOUSE_TIP = 8, MOUSE_TRACKING = 16 };
enum { TIMER_HOVER = 100, TIMER_WALK = 101, TIMER_AUTOSCROLL = 102 };
const int kEdgeMargin = 12;
const int kTipTextSize = 260;
struct MouseState {
    int32_t state = MOUSE_IDLE;
    bool menuLoop = false;
    POINT last = {};
    POINT previous = {};
    POINT hoverRef = {};
    POINT objectPress = {};
    bool objectDragStarted = false;
    bool dragBeginSent = false;
    bool inside = false;
    POINT backgroundPress = {};
    bool backgroundDragStarted = false;
    bool walkTimer = false;
    bool autoScrollTimer = false;
    HWND tip = nullptr;
    char tipText[kTipTextSize] = "";
    ESPickInfo pick = {-1, -1, nullptr, -1};
    HWND window = nullptr;      // the view window of the gesture or hover
    HWND catalogScroll = nullptr; // the view window where a catalog drag runs timer 102
};
extern MouseState gMouse;

ResultCode SMousePanStep(HWND window, POINT previous, POINT current);
void CALLBACK SMouseWalkProc(HWND window, UINT message, UINT_PTR id, DWORD time);
void CALLBACK SMouseAutoScrollProc(HWND window, UINT message, UINT_PTR id, DWORD time);
void SMouseHoverEnd(HWND window);
void SMouseBackgroundRelease(HWND window);
ResultCode SMouseDragCancel(HWND window);
void SHoverWindowPlace(HWND tip, const char* text);
int32_t SMouseStateGet(void);
// The pointer left the viewport of the view window: a hover of that window ends.
void SMousePointerLeft(HWND window);
// A view window going away ends whatever gesture, hover or timer of the mouse it holds.
void SMouseWindowGone(HWND window);
// The navigation cursor for the direction from anchor to point (the first word is not read).
ResultCode SNavCursorSet(int32_t unused, POINT anchor, POINT point);
// Timers 101 and 102 of a view window, each with its running flag.
void WalkTimerStop(HWND window);
void AutoScrollTimerStop(HWND window);
// True when the cursor lies in the viewport's client rectangle, shrunk by margin on each side;
// the cursor in the viewport's client coordinates goes to point when given.
bool CursorInViewport(HWND viewport, int margin, POINT* point);

// The toolbar's boxes and keys (combos.cpp).
float SZoomStepNext(float current, int32_t up, int32_t parallel);
BOOL CALLBACK SViewInvalidateProc(HWND window, LPARAM parameter);
BOOL CALLBACK SDocViewFindProc(HWND window, LPARAM parameter);

// The distance tip of a parallel view's trackbar (viewcontrols.cpp).
ResultCode SViewDistAdjust(HWND window, int32_t code, int32_t position);
ResultCode SDistTipShow(HWND window);
ResultCode SDistTipHide(void);

// The Camera Control dialog is told a view's state by its window (built with that dialog).
ResultCode SCameraStateLoadPost(HWND view);
