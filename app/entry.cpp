// Program start: strings, the running instance, window classes, the frame and the loop.
#include "app.h"

#include <mmsystem.h>
#include <stdio.h>
#include <string.h>
#include "uishell.h"

// Starts the program and pumps its messages. ProgramMain loads the strings, passes the command
// line to an instance that is already running or else registers the window classes, creates the
// frame and enters the loop. The order is fixed: the search for a running frame and the
// registration both need the class names from the string table, and the frame needs its class. The
// shared state in gApp is filled along the way, and the option functions read and write one
// section of an ini file.
AppState gApp;
// AppWarning and ProgramStringsLoad show their boxes through this pointer, so assigning another
// function of the same signature redirects them.
int(WINAPI* gAppMessageBox)(HWND, LPCSTR, LPCSTR, UINT) = MessageBoxA;
BOOL(WINAPI* gAppPlaySound)(LPCSTR, HMODULE, DWORD) = PlaySoundA;
char gMainHelpFile[] = "1Domvra3D.hlp";

namespace {

const char kNoResources[] = "Could not load program resources!";
// A name without a folder makes the profile functions use the Windows directory, not the program's
// own.
const char kIniFile[] = "Domvra3D.ini";
const char kOptionsSection[] = "ApplicationOptions";

// The buffer must hold kNameSize characters. A missing string and an empty one both count as
// failure.
bool LoadName(UINT id, char* buffer)
{
    return LoadStringA(gApp.instance, id, buffer, kNameSize) > 0;
}

} // namespace

// The resource text comes first, then the fallback. With neither, nothing is shown, so a null
// fallback makes a missing string silent.
void AppWarning(HWND owner, UINT id, const char* fallback)
{
    char text[512];
    if (LoadStringA(gApp.instance, id, text, sizeof text) > 0)
        gAppMessageBox(owner, text, nullptr, MB_OK | MB_ICONWARNING);
    else if (fallback)
        gAppMessageBox(owner, fallback, nullptr, MB_OK | MB_ICONWARNING);
}

int AppOptionInt(const char* key, int fallback)
{
    // The fallback stands in for a missing key only. A value that is not a number, such as "yes",
    // reads as 0.
    return static_cast<int>(GetPrivateProfileIntA(kOptionsSection, key, fallback, kIniFile));
}

void AppOptionText(const char* key, const char* fallback, char* text, DWORD size)
{
    GetPrivateProfileStringA(kOptionsSection, key, fallback, text, size, kIniFile);
}

void AppOptionWrite(const char* key, const char* value)
{
    WritePrivateProfileStringA(kOptionsSection, key, value, kIniFile);
}

bool ProgramStringsLoad(HINSTANCE instance)
{
    // Must come first, because LoadName reads the strings from this instance.
    gApp.instance = instance;
    if (!LoadName(IDS_TITLE, gApp.title)) {
        char text[kNameSize];
        // A second string tells a missing title from missing resources. If this one loads, the
        // program warns and goes on with an empty title; if not, the start is given up.
        if (!LoadName(IDS_NO_STRING, text)) {
            gAppMessageBox(nullptr, kNoResources, nullptr, MB_OK | MB_ICONWARNING);
            return false;
        }
        gAppMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONWARNING);
        gApp.title[0] = '\0';
    }
    // A missing class name leaves its class unregistered, which is reported there.
    LoadName(IDS_FRAME_CLASS, gApp.frameClass);
    LoadName(IDS_CLIENT_CLASS, gApp.clientClass);
    LoadName(IDS_WORLD_CLASS, gApp.worldClass);
    LoadName(IDS_VIEW_CLASS, gApp.viewClass);
    LoadName(IDS_OBJVIEWER_CLASS, gApp.objectViewerClass);
    return true;
}

// True means another instance took over and this one should end.
bool ProgramHandOver(const char* commandLine)
{
    // With an empty class name the search is skipped and the program starts as the first instance.
    HWND running = gApp.frameClass[0] ? FindWindowA(gApp.frameClass, nullptr) : nullptr;
    if (!running)
        return false;
    if (IsIconic(running))
        ShowWindow(running, SW_RESTORE);
    SetForegroundWindow(running);

    // The running frame resolves names in its own folder: a relative name goes over absolute.
    char folder[MAX_PATH] = "";
    char line[MAX_PATH * 4];
    DWORD got = GetCurrentDirectoryA(sizeof folder, folder);
    const char* text = commandLine ? commandLine : "";
    // For a folder that does not fit, GetCurrentDirectoryA returns the size it needs, which is at
    // least the buffer size. In that case, or when the rewriting fails, the command line goes over
    // unchanged.
    if (got > 0 && got < sizeof folder && CommandLineAbsolute(text, folder, line, sizeof line))
        text = line;
    COPYDATASTRUCT data = {};
    data.dwData = SWM_COMMANDLINE;
    // The terminating zero is counted too, so the receiver gets a complete string: 5 characters
    // make 6 bytes.
    data.cbData = static_cast<DWORD>(strlen(text) + 1);
    data.lpData = const_cast<char*>(text);
    // WM_COPYDATA has to be sent, not posted, because the text lies in this function's memory and
    // is valid only until the call returns.
    SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return true;
}

void ProgramClassesRegister(void)
{
    // One row per window class. The failure field names the warning shown when that class cannot
    // be registered.
    struct Class {
        const char* name;
        WNDPROC procedure;
        UINT style;
        int extraBytes;
        HICON icon;
        HICON smallIcon;
        HCURSOR cursor;
        HBRUSH background;
        UINT failure;
    };
    HINSTANCE inst = gApp.instance;
    HICON program = LoadIconA(inst, MAKEINTRESOURCEA(IDI_PROGRAM));
    HICON programSmall = static_cast<HICON>(
        LoadImageA(inst, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // The view and object-viewer windows keep the shell's record (a pointer) in their word.
    const Class classes[] = {
        {gApp.frameClass, FrameWndProc, 0, 0, program, programSmall, nullptr,
         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), IDS_NO_FRAME_CLASS},
        {gApp.clientClass, SDIClientWndProc, 0, 0, LoadIconA(nullptr, IDI_APPLICATION), nullptr, arrow,
         reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1), IDS_NO_CLIENT_CLASS},
        {gApp.viewClass, ViewWndProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, sizeof(void*),
         LoadIconA(inst, MAKEINTRESOURCEA(IDI_VIEW)), nullptr, arrow, nullptr, IDS_NO_VIEW_CLASS},
        {gApp.objectViewerClass, ObjectViewerWndProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, sizeof(void*), program,
         programSmall, arrow, nullptr, IDS_NO_OBJVIEWER_CLASS},
    };
    for (const Class& c : classes) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = c.style;
        wc.lpfnWndProc = c.procedure;
        wc.cbWndExtra = c.extraBytes;
        wc.hInstance = inst;
        wc.hIcon = c.icon;
        wc.hIconSm = c.smallIcon;
        wc.hCursor = c.cursor;
        // A system colour passed as a brush is its index plus one, as in the rows above. The null
        // brush of the two view classes means Windows does not erase their background.
        wc.hbrBackground = c.background;
        wc.lpszClassName = c.name;
        // One class that fails is reported and the others are still registered. A missing frame
        // class then shows up when the frame is created.
        if (!c.name[0] || !RegisterClassExA(&wc))
            AppWarning(nullptr, c.failure, nullptr);
    }
}

HWND ProgramFrameCreate(const char* commandLine, int show)
{
    // The frame makes its toolbar, status bar and progress bar while it is created, so the
    // common controls are ready before that.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    HMENU menu = LoadMenuA(gApp.instance, MAKEINTRESOURCEA(IDM_FRAME));
    // Together with the position 25,25 this leaves 25 pixels free on each side: a screen 1920 wide
    // gives a frame of 1870.
    int width = GetSystemMetrics(SM_CXSCREEN) - 50;
    int height = GetSystemMetrics(SM_CYSCREEN) - 50;
    HWND frame = CreateWindowExA(0, gApp.frameClass, gApp.title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 25, 25,
                                 width, height, nullptr, menu, gApp.instance, nullptr);
    if (!frame) {
        if (menu && IsMenu(menu))       // a frame that failed may have taken its menu along
            DestroyMenu(menu);
        AppWarning(nullptr, IDS_NO_FRAME, nullptr);
        return nullptr;
    }
    if (!gApp.accelerators)
        gApp.accelerators = LoadAcceleratorsA(gApp.instance, MAKEINTRESOURCEA(IDA_FRAME));
    ShowWindow(frame, show);
    UpdateWindow(frame);
    DragAcceptFiles(frame, TRUE);
    // Comes last, when the frame is on screen and already accepts dropped files.
    SAppCommandLine(commandLine);
    return frame;
}

void ProgramMessageDispatch(MSG* msg)
{
    // A key that became a command must stop here; dispatching it as well would handle it twice.
    // The command goes to the frame whichever window had the focus.
    if (gApp.accelerators && gApp.frame && TranslateAcceleratorA(gApp.frame, gApp.accelerators, msg))
        return;
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

int ProgramLoop(void)
{
    MSG msg;
    // WM_QUIT gives 0 and an error gives -1, and both end the loop. After WM_QUIT, wParam holds
    // the exit code.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        ProgramMessageDispatch(&msg);
    return static_cast<int>(msg.wParam);
}

int ProgramMain(HINSTANCE instance, const char* argumentText, int show)
{
    // This text includes the program name, unlike argumentText, which serves only to tell whether
    // an argument was given.
    const char* commandLine = GetCommandLineA();
    gApp.noArgument = !argumentText || !argumentText[0];
    if (!ProgramStringsLoad(instance))
        return 0;
    if (ProgramHandOver(commandLine))
        return 0;
    ProgramClassesRegister();
    if (!ProgramFrameCreate(commandLine, show))
        return 0;
    return ProgramLoop();
}
