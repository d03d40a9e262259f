// Starting and stopping the shell for the program's frame, and the file a command line names.
#include "shell.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "anyfile.h"
#include "commandline.h"
#include "textcopy.h"
#include "thismodule.h"

// Brings the shell up around a frame window, takes it down again, and opens a file named on a
// command line. SAppInitialize fills gShell, the state shared by the shell's other code, in a
// fixed order: program and windows, engine, options, strings, cursors and menus, window classes,
// then the start-up files. SAppTerminate runs against that same state, saving the options before
// it frees them and stopping the engine last. The small string and message box helpers take the
// title from gShell.program and other texts from the shell's own module, so boxes have an empty
// title until the program is set.
ShellState gShell;

namespace {

// Also the size of the buffers for message texts, not only for titles.
const int kTitleSize = 260;
// Room for 260 characters and the terminator.
const int kCommandLineSize = 261;

// The name a command line asked for, kept for the engine and the error box.
char gCommandFile[kCommandLineSize];

} // namespace

HINSTANCE ShellInstance(void)
{
    return ThisModule();
}

bool ProgramTitleGet(char* text, int size)
{
    // Set first so that a failed load leaves an empty string, not stray bytes; size must therefore
    // be at least 1.
    text[0] = '\0';
    return gShell.program && LoadStringA(gShell.program, IDS_PROGRAM_TITLE, text, size) > 0;
}

bool ShellStringGet(UINT id, char* text, int size)
{
    text[0] = '\0';
    return LoadStringA(ShellInstance(), id, text, size) > 0;
}

int ShellMessageBox(HWND owner, const char* text, UINT type)
{
    char title[kTitleSize];
    ProgramTitleGet(title, sizeof title);
    return MessageBoxA(owner, text, title, type);
}

bool ShellStringBox(HWND owner, UINT id, UINT type)
{
    // A longer string is cut by LoadStringA to 259 characters and still shown.
    char text[kTitleSize];
    if (!ShellStringGet(id, text, sizeof text))
        return false;
    ShellMessageBox(owner, text, type);
    return true;
}

namespace {

// Tells the file services where the program lives: its folder and its file name.
ResultCode ProgramPathsSet(HINSTANCE program)
{
    char path[MAX_PATH + 1];
    DWORD got = GetModuleFileNameA(program, path, MAX_PATH);
    // A path that does not fit comes back with the full buffer size as its length, so a count of
    // MAX_PATH means a truncated name and is refused. The spare byte in path keeps the terminator
    // below in bounds.
    if (got == 0 || got >= MAX_PATH)
        return RC_FAIL;
    path[got] = '\0';
    // Splits at the last backslash: "C:\Apps\Draw\draw.exe" becomes the folder "C:\Apps\Draw" and,
    // at cut + 1, the file name "draw.exe".
    char* cut = strrchr(path, '\\');
    if (!cut)
        return RC_FAIL;
    *cut = '\0';
    TextCopy(gShell.programFolder, sizeof gShell.programFolder, path);
    UStr module = UStrBuildCpy(nullptr, '1', cut + 1);
    UStr folder = UStrBuildCpy(nullptr, '1', path);
    if (module)
        FileModuleNameSet(module);
    if (folder)
        FilePathSystemSet(folder);
    // Both strings are made and released here, once the two setters have run.
    UStrDel(module);
    UStrDel(folder);
    return RC_OK;
}

// The engine's start takes an event that carries only the time.
ResultCode EngineStart(void)
{
    // calloc leaves each field other than time at zero.
    ESEvent* event = static_cast<ESEvent*>(calloc(1, sizeof(ESEvent)));
    if (!event)
        return RC_NOMEM;
    // The division is done on integers, so the time is in whole seconds: 12999 ms gives 12.0.
    event->time = static_cast<float>(GetTickCount() / 1000);
    ResultCode result = ESInitialize(event);
    // The event stays ours whether or not the engine started, so it is freed before the result is
    // looked at.
    free(event);
    if (result != RC_OK)
        SErrorMessageShow(result, nullptr);
    return result;
}

// Needs gShell.hoverClass and gShell.arrowCursor already loaded. A viewport class that cannot be
// registered brings a message, but the result is still RC_OK and start-up goes on.
ResultCode ClassesRegister(void)
{
    WNDCLASSA hover = {};
    hover.style = CS_HREDRAW | CS_VREDRAW;
    hover.lpfnWndProc = SHoverWndProc;
    hover.hInstance = gShell.program;
    hover.hCursor = gShell.arrowCursor;
    // A system colour stands in for a brush as its index plus one, because index 0 would otherwise
    // look like no brush.
    hover.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    hover.lpszClassName = gShell.hoverClass;
    RegisterClassA(&hover);

    ShellStringGet(IDS_VIEWPORT_CLASS, gShell.viewportClass, sizeof gShell.viewportClass);
    WNDCLASSA viewport = {};
    // Without CS_DBLCLKS Windows would send a second single click in place of a double-click
    // message. The class names no cursor or background brush, so Windows supplies neither for the
    // viewport.
    viewport.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    viewport.lpfnWndProc = SViewportWndProc;
    viewport.hInstance = gShell.program;
    viewport.lpszClassName = gShell.viewportClass;
    // A class this program registered before (a shell started again) serves as it is.
    if (!RegisterClassA(&viewport) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        char text[kTitleSize];
        if (ShellStringGet(IDS_VIEWPORT_REGISTER, text, sizeof text))
            ShellMessageBox(nullptr, text, MB_OK | MB_ICONEXCLAMATION);
    }
    return RC_OK;
}

// The colour warning below 16-bit colour; false when its text is missing.
bool ColorDepthCheck(HWND frame)
{
    int32_t bits = DisplayBitsPerPixel(frame);
    char text[kTitleSize];
    // 8 bits brings the warning and 16 does not; a negative depth is passed over without one.
    if (bits >= 0 && bits < 9) {
        if (!ShellStringGet(IDS_COLOR_DEPTH, text, sizeof text))
            return false;
        ShellMessageBox(frame, text, MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}

} // namespace

extern "C" ResultCode SAppInitialize(HWND frame, HWND viewClient, HWND statusBar, HWND toolBar, HINSTANCE program,
                                     const char* viewClass, const char*, int32_t clientMode)
{
    char title[kTitleSize];
    // The title is loaded just to prove that the program has its resources; the text itself is not
    // used here.
    if (!program || LoadStringA(program, IDS_PROGRAM_TITLE, title, sizeof title) <= 0)
        return RC_FAIL;
    // Done before the engine starts. The result is not looked at, so a path that cannot be found
    // does not stop the start.
    ProgramPathsSet(program);

    // Set before the steps that can show a box, since ProgramTitleGet needs it for the caption.
    gShell.program = program;
    gShell.frame = frame;
    gShell.viewClient = viewClient;
    gShell.statusBar = statusBar;
    gShell.toolBar = toolBar;
    gShell.clientMode = clientMode;
    TextCopyPart(gShell.viewClass, sizeof gShell.viewClass, viewClass, sizeof gShell.viewClass - 1);

    ResultCode result = EngineStart();
    if (result != RC_OK)
        return result;

    SAppOptionsT* options = SAppOptionsTNew();
    if (!options)
        return RC_NOMEM;
    result = SAppOptionsTRead(options);
    if (result != RC_OK) {
        // Until the record is stored in gShell it belongs to this function, so a failed read has
        // to free it here.
        SAppOptionsTDel(options);
        return result;
    }
    FileInternetSetProxy(options->proxyAddress, options->proxyPort);
    // From here on gShell holds the record, and SAppTerminate writes and frees it; the later
    // failures below therefore leave it alone.
    gShell.options = options;

    if (!ShellStringGet(IDS_VIEW_TITLE, gShell.viewTitle, sizeof gShell.viewTitle))
        return RC_FAIL;
    ShellStringGet(IDS_HOVER_CLASS, gShell.hoverClass, sizeof gShell.hoverClass);

    gShell.noCursor = LoadCursorA(nullptr, IDC_NO);
    gShell.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (!gShell.noCursor || !gShell.arrowCursor) {
        ShellStringBox(frame, IDS_LOADCURSOR, MB_OK | MB_ICONEXCLAMATION);
        return RC_FAIL;
    }
    gShell.frameMenu = GetMenu(frame);
    // Menu positions count from 0, so this is the sixth entry of the menu bar. GetSubMenu gives
    // null if that entry opens no submenu.
    gShell.windowPopup = gShell.frameMenu ? GetSubMenu(gShell.frameMenu, 5) : nullptr;
    if (!gShell.frameMenu || !gShell.windowPopup) {
        ShellStringBox(frame, IDS_NO_MENU, MB_OK | MB_ICONEXCLAMATION);
        return RC_FAIL;
    }
    gShell.contextMenu = LoadMenuA(program, MAKEINTRESOURCEA(IDM_PROGRAM_CONTEXT));
    // Comes after the hover class name and the arrow cursor are loaded, as the hover class is
    // built from both.
    ClassesRegister();

    SFileHistoryListInit();
    SViewPathListInit();

    // A right or bottom edge of 0 or less counts as no saved position, and the frame stays where
    // it is. Edges are turned into a size: left 100 and right 900 give a width of 800.
    if (options->right > 0 && options->bottom > 0)
        MoveWindow(frame, options->left, options->top, options->right - options->left,
                   options->bottom - options->top, TRUE);
    SToolBarEnableInit();
    // The start-up files open once the view title, the viewport class and the toolbar are
    // ready, so their view windows come up whole and keep what their activation set.
    SAppFilesLoad(options);

    if (!ColorDepthCheck(frame))
        return RC_FAIL;
    // The seventh entry of the menu bar. Unlike the window popup it may be absent, and then
    // nothing is greyed.
    HMENU help = GetSubMenu(gShell.frameMenu, 6);
    if (help)
        EnableMenuItem(help, 603, MF_BYCOMMAND | MF_GRAYED);
    return RC_OK;
}

// Pointers and handles are tested before release and cleared after it, so this can follow a start
// that stopped halfway.
extern "C" ResultCode SAppTerminate(HWND frame)
{
    if (gShell.printOptions)
        PrintOptionsDel(gShell.printOptions);
    gShell.printOptions = nullptr;
    if (gShell.options) {
        // Runs while the options still exist and before they are written.
        SAppFilesUnload(gShell.options);
        RECT rect;
        // The frame must still be a live window for its place to be saved; otherwise the edges
        // already in the options are written back. These are screen edges, which SAppInitialize
        // turns into a size at the next start.
        if (frame && GetWindowRect(frame, &rect)) {
            gShell.options->left = rect.left;
            gShell.options->top = rect.top;
            gShell.options->right = rect.right;
            gShell.options->bottom = rect.bottom;
        }
        SAppOptionsTWrite(gShell.options);
        SAppOptionsTDel(gShell.options);
        gShell.options = nullptr;
    }
    // Windows frees a menu along with the window it is attached to. This one was loaded on its own
    // and has to be destroyed here, while the frame's menu is left to the frame.
    if (gShell.contextMenu)
        DestroyMenu(gShell.contextMenu);
    gShell.contextMenu = nullptr;
    SFileHistoryListTerm();
    SViewPathListTerm();
    if (HTable* viewers = SObjViewTableGet())
        SObjViewTableDel(viewers);
    // Last, after the files, lists and viewer table have been let go.
    ESTerminate();
    return RC_OK;
}

extern "C" ResultCode SFrameDestroy(HWND)
{
    return RC_OK;
}

// Kept for callers of the interface; the program has no idle work.
extern "C" ResultCode SAppIdle(void)
{
    return RC_OK;
}

extern "C" ResultCode SAppCommandLine(const char* commandLine)
{
    // No command line, or one without an argument, is a normal start and not an error.
    if (!commandLine)
        return RC_OK;
    char line[kCommandLineSize];
    // At most 260 characters are taken; the rest of a longer line is dropped.
    TextCopyPart(line, sizeof line, commandLine, sizeof line - 1);
    const char* argument = CommandLineArgument(line);
    if (!argument)
        return RC_OK;
    // The engine takes the name with any quotes it has and strips them itself.
    char* name = UStrMake(gCommandFile, sizeof gCommandFile, '1', argument);
    if (!name)
        return RC_STRING;
    ResultCode result = ESFileOpen(name);
    if (result == RC_OK)
        return RC_OK;
    SErrorMessageShow(result, name);
    return result;
}
