// The end-to-end driver: a Windows program that starts Domvra3D.exe under the same Wine and
// drives it as a user would. Modes:
//   e2edriver probe                           makes and destroys a top-level window
//   e2edriver run BIN OUT GOLDEN FIXTURES     the scenario; on a failure the window list and
//                                             the screen (OUT\fail-N.bmp)
//   e2edriver shot BIN BMP [FILE]             the program with FILE: its screen once painted
//   e2edriver start BIN                       the frame idle after its first paint: the time
//   e2edriver open BIN FILE                   time from opening FILE to its views painted
//   e2edriver tab BIN                         time of the first showing of the catalog's
//                                             scene (its first tab, "3D Items"), the catalog
//                                             being the program's second start-up file
// BIN is the program's folder, OUT and GOLDEN folders, all as Windows paths. Times are
// printed as "time NAME MILLISECONDS"; the moment the frame is idle as "idle-at EPOCHMS".
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include "kvtypes.h"
#include "session.h"

namespace {

const char kFrameClass[] = "CorvaneFrameClass";
const char kViewClass[] = "CorvaneViewClass";
const char kStartupCaption[] = "Domvira3D - Getting Started";
const int kBlankLabel = 1014;       // "Blank DesignTemplate" of Getting Started
const int kOpenCatalog = 40035;     // File > Open Catalog

int64_t EpochMs()
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    int64_t t = static_cast<int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    return (t - 116444736000000000LL) / 10000;
}

std::string IniPath()
{
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\Domvra3D.ini";
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A message box of the process: a dialog with the static text a box has (Getting Started
// has one too).
HWND MessageBoxOf(DWORD process)
{
    for (HWND w : TopWindows(process))
        if (ClassOf(w) == "#32770" && GetDlgItem(w, 0xFFFF) && TextOf(w) != kStartupCaption)
            return w;
    return nullptr;
}

// The view windows of the frame, in z order.
std::vector<HWND> Views(HWND frame)
{
    std::vector<HWND> views;
    EnumChildWindows(
        frame,
        [](HWND w, LPARAM data) -> BOOL {
            if (ClassOf(w) == kViewClass && IsWindowVisible(w))
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&views));
    return views;
}

// Where a view shows its scene: its client area.
RECT Viewport(HWND view)
{
    return ClientScreenRect(view);
}

// The window's thread has handled what came before (bounded).
bool Answers(HWND w, DWORD ms)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) != 0;
}

// Waits until the screen rectangle has kept its pixels for quiet ms and the window's thread
// answers. Answers the moment of the rectangle's last change since `since` (when it looked
// like `before`), or -1 when it did not settle within ms.
int64_t SettledAt(HWND w, const RECT& screen, Picture before, int64_t since, DWORD quiet, DWORD ms)
{
    int64_t last = since;
    DWORD begin = GetTickCount();
    while (GetTickCount() - begin < ms) {
        Picture now = Capture(screen);
        int64_t at = EpochMs();
        if (DifferentPixels(before, now, 0) > 0) {
            before = std::move(now);
            last = at;
        } else if (at - last >= quiet && Answers(w, ms)) {
            if (DifferentPixels(before, Capture(screen), 0) == 0)
                return last;
        }
        Sleep(25);
    }
    return -1;
}

// ---- The world window ----------------------------------------------------------------------

const char kWorldClass[] = "CorvaneWorldClass";
const int kTreeId = 100, kTabPageId = 120;
const int kIndent = 21;         // a tree row's indent per level

// The tree's row height: the text height of "Arial" 8 points on this display, + 2, at least 16.
int TreeRowHeight(HWND tree)
{
    HDC dc = GetDC(tree);
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS,
                             "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(tree, dc);
    return std::max<int>(tm.tmHeight + tm.tmExternalLeading + 2, 16);
}

struct Tree {
    HWND window = nullptr;
    int rowHeight = 16;
    // The screen point of a row's expand box, and of its text.
    POINT Box(int row, int depth) const { return At(depth * kIndent - kIndent / 2, row); }
    POINT Text(int row, int depth) const { return At(depth * kIndent + 4, row); }
    POINT At(int x, int row) const
    {
        POINT p = {x, row * rowHeight + rowHeight / 2};
        ClientToScreen(window, &p);
        return p;
    }
};

Tree TreeOf(HWND frame)
{
    HWND world = ChildFind(frame, kWorldClass);
    Tree t;
    t.window = world ? GetDlgItem(world, kTreeId) : nullptr;
    if (!t.window)
        Fail("no world window with its tree");
    t.rowHeight = TreeRowHeight(t.window);
    return t;
}

// The catalog's rows opened down to its scene (root, file, document, scene), the scene
// clicked: the notebook shows it. The time from the click to the page painted and the
// program idle.
int64_t CatalogSceneShow(Program& program, HWND frame)
{
    Tree tree = TreeOf(frame);
    HWND page = GetDlgItem(GetParent(tree.window), kTabPageId);
    POINT p = tree.Box(1, 1);
    Click(p.x, p.y);
    Idle(program.pi.hProcess);
    p = tree.Box(2, 2);
    Click(p.x, p.y);
    Idle(program.pi.hProcess);
    Picture before = Capture(ClientScreenRect(page));
    p = tree.Text(3, 3);
    int64_t start = EpochMs();
    Click(p.x, p.y);
    Idle(program.pi.hProcess, 20000);
    if (!WaitFor([&] { return DifferentPixels(before, Capture(ClientScreenRect(page)), 0) > 0; }, 10000))
        Fail("the tab page shows nothing after the scene was clicked");
    // Previews may come one after the other: the page is done when it stops changing.
    int64_t done = SettledAt(frame, ClientScreenRect(page), before, start, 300, 20000);
    if (done < 0)
        Fail("the tab page keeps changing");
    return done - start;
}

// The program as the scenario holds it.
struct Run {
    std::string bin, out, golden, fixtures;
    bool update = false;
    Program program;
    HWND frame = nullptr;
    Picture blank;                  // the new project's view
    int step = 0;

    std::string Exe() const { return bin + "\\Domvra3D.exe"; }
    DWORD Pid() const { return program.pi.dwProcessId; }

    void Step(int n, const char* what)
    {
        step = n;
        Log("step %d: %s", n, what);
    }

    void NoBox()
    {
        if (HWND box = MessageBoxOf(Pid()))
            Fail("an unexpected message box \"%s\": \"%s\"", TextOf(box).c_str(), TextOf(GetDlgItem(box, 0xFFFF)).c_str());
    }

    // The picture of the viewport once the program is idle.
    Picture Shot(HWND view)
    {
        Idle(program.pi.hProcess);
        RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Idle(program.pi.hProcess);
        Sleep(200);
        return Capture(Viewport(view));
    }

    // The picture against the golden of that name (written instead when asked to).
    void Golden(const Picture& p, const char* name)
    {
        std::string path = golden + "\\" + name;
        if (update) {
            if (!PictureSave(p, path))
                Fail("cannot write %s", path.c_str());
            Log("  wrote %s", path.c_str());
            return;
        }
        Picture want;
        if (!PictureLoad(path, want))
            Fail("cannot read %s", path.c_str());
        std::string why;
        if (!Matches(p, want, &why)) {
            PictureSave(p, out + "\\" + name);
            Fail("the picture does not match %s: %s", name, why.c_str());
        }
    }
};

// 1. A fresh prefix: the frame comes, the splash goes, Getting Started shows after the first
//    paint.
void StartFresh(Run& r)
{
    r.Step(1, "start on the fresh prefix");
    if (Exists(IniPath()))
        Fail("the prefix already holds %s", IniPath().c_str());
    if (!r.program.Start(r.Exe(), "", r.bin))
        Fail("cannot start %s (error %lu)", r.Exe().c_str(), GetLastError());
    if (!WaitFor([&] { return (r.frame = TopFind(kFrameClass)) != nullptr; }, 60000))
        Fail("no frame within 60 s");
    HWND startup = nullptr;
    if (!WaitFor([&] { return (startup = TopFind("#32770", kStartupCaption)) != nullptr; }, 30000))
        Fail("no Getting Started within 30 s");
    if (GetWindow(startup, GW_OWNER) != r.frame || !IsWindowVisible(r.frame))
        Fail("Getting Started is not the shown frame's");
    // The splash: the frame's dialog without a caption, gone after its 5 s.
    auto splash = [&] {
        for (HWND w : TopWindows(r.Pid()))
            if (w != startup && ClassOf(w) == "#32770" && GetWindow(w, GW_OWNER) == r.frame && TextOf(w).empty())
                return true;
        return false;
    };
    if (!WaitFor([&] { return !splash(); }, 10000))
        Fail("the splash is still there after 10 s");
    r.NoBox();
}

// 2. Blank Design Template: one view of the Normal template, the frame's title naming the
//    new project.
void BlankDesign(Run& r)
{
    r.Step(2, "Blank Design Template");
    HWND startup = TopFind("#32770", kStartupCaption);
    HWND label = startup ? GetDlgItem(startup, kBlankLabel) : nullptr;
    if (!label)
        Fail("Getting Started has no Blank Design Template");
    std::string before = TextOf(r.frame);
    RECT l = ScreenRect(label);
    Click((l.left + l.right) / 2, (l.top + l.bottom) / 2);
    std::vector<HWND> views;
    if (!WaitFor([&] { return !TopFind("#32770", kStartupCaption) && (views = Views(r.frame)).size() == 1; }, 30000))
        Fail("Getting Started still shown or no single view window within 30 s (%zu views)", views.size());
    r.NoBox();
    // "<program> - <project file>"
    std::string title = TextOf(r.frame);
    if (title.rfind(before + " - ", 0) != 0 || title.size() < before.size() + 7 ||
        _stricmp(title.substr(title.size() - 4).c_str(), ".kvp") != 0)
        Fail("the frame's title \"%s\" does not name the new project", title.c_str());
    Picture p = r.Shot(views[0]);
    if (p.width < 64 || p.height < 64 || p.SingleColour())
        Fail("the view shows no scene (%dx%d, single colour %d)", p.width, p.height, p.SingleColour());
    r.Golden(p, "normal.bmp");
    r.blank = p;
}

// The first item of the tab page: its picture's centre (a 64 x 64 preview in a cell of 72,
// its image band starting 8 pixels down).
POINT FirstItem(HWND page)
{
    POINT p = {36, 40};
    ClientToScreen(page, &p);
    return p;
}

// 3. File > Open Catalog, "Furniture.kvc" typed into the dialog (which starts in the catalog
//    folder): the catalog's node in the tree; its rows opened down to its scene, the scene
//    clicked: the tab page shows the items.
void OpenCatalog(Run& r)
{
    r.Step(3, "Open Catalog");
    Foreground(r.frame);
    Tree tree = TreeOf(r.frame);
    Picture rows = Capture(ClientScreenRect(tree.window));
    std::vector<HWND> before = TopWindows(r.Pid());
    PostMessageA(r.frame, WM_COMMAND, kOpenCatalog, 0);
    HWND dialog = nullptr;
    auto opened = [&] {
        for (HWND w : TopWindows(r.Pid()))
            if (ClassOf(w) == "#32770" && std::find(before.begin(), before.end(), w) == before.end())
                return (dialog = w) != nullptr;
        return false;
    };
    if (!WaitFor(opened, 10000))
        Fail("no Open Catalog dialog within 10 s");
    Foreground(dialog);
    Idle(r.program.pi.hProcess);
    TypeText("Furniture.kvc");
    Keys({VK_RETURN});
    if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 20000))
        Fail("the Open Catalog dialog is still there after 20 s");
    Idle(r.program.pi.hProcess);
    r.NoBox();
    if (!WaitFor([&] { return DifferentPixels(rows, Capture(ClientScreenRect(tree.window)), 0) > 0; }, 10000))
        Fail("the tree shows no new row");
    Log("  scene shown in %lld ms", static_cast<long long>(CatalogSceneShow(r.program, r.frame)));
    r.NoBox();
}

// 4. The first item of "3D Items" dragged onto the view's centre.
void DropItem(Run& r)
{
    r.Step(4, "drag the first item of \"3D Items\" onto the view");
    HWND view = Views(r.frame).at(0);
    HWND page = GetDlgItem(GetParent(TreeOf(r.frame).window), kTabPageId);
    RECT v = Viewport(view);
    POINT centre = {(v.left + v.right) / 2, (v.top + v.bottom) / 2};
    DragTo(FirstItem(page), centre, 12);
    Idle(r.program.pi.hProcess);
    r.NoBox();
    Picture p = r.Shot(view);
    RECT changed;
    if (DifferentPixels(r.blank, p, 3, &changed) == 0)
        Fail("the view did not change after the drop");
    POINT mid = {(v.right - v.left) / 2, (v.bottom - v.top) / 2};
    if (!PtInRect(&changed, mid))
        Fail("the view changed away from the drop point (%ld, %ld, %ld, %ld)", changed.left, changed.top,
             changed.right, changed.bottom);
    r.Golden(p, "dropped.bmp");
}

// 9. A second start with a relative file name hands the file to the running program and
//    ends with 0; there is never a second frame.
void SecondStart(Run& r)
{
    r.Step(9, "a second start with a project of its own");
    size_t before = Views(r.frame).size();
    Program second;
    if (!second.Start(r.Exe(), "Sample.kvp", r.fixtures))
        Fail("cannot start the second program (error %lu)", GetLastError());
    int frames = 0;
    int code = -1;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 20000) {
        int n = 0;
        EnumWindows(
            [](HWND w, LPARAM data) -> BOOL {
                if (ClassOf(w) == kFrameClass)
                    ++*reinterpret_cast<int*>(data);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&n));
        frames = std::max(frames, n);
        if ((code = second.Wait(25)) >= 0)
            break;
    }
    if (code != 0)
        Fail("the second start did not end with 0 within 20 s (%d)", code);
    if (frames != 1)
        Fail("%d frames existed at once", frames);
    std::vector<HWND> views;
    auto shown = [&] {
        views = Views(r.frame);
        int sample = 0;
        for (HWND v : views)
            sample += TextOf(v).rfind("Sample Room", 0) == 0;
        return views.size() == before + 2 && sample == 2;
    };
    if (!WaitFor(shown, 20000))
        Fail("the running program does not show the project's two views (%zu views)", views.size());
    r.NoBox();
}

// The end: the frame closed, the process ended with 0.
void Close(Run& r)
{
    r.Step(11, "close the program");
    PostMessageA(r.frame, WM_CLOSE, 0, 0);
    int code = r.program.Wait(20000);
    if (code != 0)
        Fail("the program did not end with 0 within 20 s (%d)", code);
}

// 12. What the program left in its settings.
void Settings(Run& r)
{
    r.Step(12, "the settings");
    std::string ini = IniPath();
    char text[MAX_PATH] = "";
    auto read = [&](const char* section, const char* key) {
        GetPrivateProfileStringA(section, key, "", text, sizeof text, ini.c_str());
        return std::string(text);
    };
    if (read("ApplicationOptions", "NumFiles") != "1" || read("ApplicationOptions", "Load0") != "resource.kvm")
        Fail("the start-up files are not NumFiles=1, Load0=resource.kvm");
    std::string last = read("FileHistory", "File1");
    const char* want = "\\Sample.kvp";
    if (last.size() < strlen(want) || _stricmp(last.substr(last.size() - strlen(want)).c_str(), want) != 0)
        Fail("the history's first entry is \"%s\", not the project opened last", last.c_str());
}

int RunScenario(Run& r)
{
    CreateDirectoryA(r.out.c_str(), nullptr);
    LogOpen(r.out + "\\e2e.log");
    const char* update = getenv("DOMVRA_UPDATE_GOLDEN");
    r.update = update && strcmp(update, "1") == 0;
    try {
        StartFresh(r);
        BlankDesign(r);
        OpenCatalog(r);
        DropItem(r);
        SecondStart(r);
        Close(r);
        Settings(r);
    } catch (const StepFailure& e) {
        Log("step %d failed: %s", r.step, e.what());
        Log("windows:\n%s", WindowList().c_str());
        char name[64];
        snprintf(name, sizeof name, "\\fail-%d.bmp", r.step);
        if (!PictureSave(CaptureScreen(), r.out + name))
            Log("could not save the screen");
        if (r.program.pi.hProcess)
            TerminateProcess(r.program.pi.hProcess, 99);
        return 1;
    }
    Log("all steps passed");
    return 0;
}

// ---- Other modes ----------------------------------------------------------------------------

int Probe()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DomvraProbe";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                             nullptr, wc.hInstance, nullptr);
    if (!w) {
        Log("probe: no window (error %lu)", GetLastError());
        return 1;
    }
    MSG m;
    for (int i = 0; i < 20 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageA(&m);
    DestroyWindow(w);
    return 0;
}

// Starts the program with the arguments and waits for its frame, idle, splash gone.
HWND StartIdle(Program& program, const std::string& bin, const std::string& arguments, DWORD ms = 60000)
{
    if (!program.Start(bin + "\\Domvra3D.exe", arguments, bin))
        Fail("cannot start the program (error %lu)", GetLastError());
    HWND frame = nullptr;
    if (!WaitFor([&] { return (frame = TopFind(kFrameClass)) != nullptr; }, ms))
        Fail("no frame");
    Idle(program.pi.hProcess, ms);
    return frame;
}

void CloseProgram(Program& program, HWND frame)
{
    PostMessageA(frame, WM_CLOSE, 0, 0);
    if (program.Wait(20000) < 0) {
        TerminateProcess(program.pi.hProcess, 99);
        Fail("the program did not end within 20 s");
    }
}

// Waits until every view of the frame has painted something that is not one colour.
std::vector<HWND> ViewsPainted(HANDLE process, HWND frame, size_t at_least, DWORD ms)
{
    std::vector<HWND> views;
    bool ok = WaitFor(
        [&] {
            views = Views(frame);
            if (views.size() < at_least)
                return false;
            Idle(process, 1000);
            for (HWND v : views) {
                Picture p = Capture(Viewport(v));
                if (p.width < 16 || p.height < 16 || p.SingleColour())
                    return false;
            }
            return true;
        },
        ms);
    if (!ok)
        Fail("the views are not painted (%zu of at least %zu)", views.size(), at_least);
    return views;
}

// The splash gone (its timer ends it after 5 s) and the frame's thread past hiding it.
void SplashGone(Program& program, HWND frame)
{
    WaitFor([&] { return TopWindows(program.pi.dwProcessId).size() == 1; }, 8000);
    Answers(frame, 20000);
}

int Shot(const std::string& bin, const std::string& bmp, const std::string& file)
{
    try {
        Program program;
        HWND frame = StartIdle(program, bin, file.empty() ? "" : "\"" + file + "\"");
        ViewsPainted(program.pi.hProcess, frame, 1, 60000);
        SplashGone(program, frame);
        if (SettledAt(frame, ScreenRect(frame), Capture(ScreenRect(frame)), EpochMs(), 500, 30000) < 0)
            Fail("the program's windows keep changing");
        if (!PictureSave(CaptureScreen(), bmp))
            Fail("cannot write %s", bmp.c_str());
        CloseProgram(program, frame);
    } catch (const StepFailure& e) {
        Log("shot failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        PictureSave(CaptureScreen(), bmp);
        return 1;
    }
    return 0;
}

// From creating the program's process to its frame idle after the first paint: "time start",
// and that moment as "idle-at".
int StartTime(const std::string& bin)
{
    try {
        Program program;
        int64_t start = EpochMs();
        if (!program.Start(bin + "\\Domvra3D.exe", "", bin))
            Fail("cannot start the program (error %lu)", GetLastError());
        HWND frame = nullptr;
        if (!WaitFor([&] { return (frame = TopFind(kFrameClass)) != nullptr; }, 60000))
            Fail("no frame");
        WaitForInputIdle(program.pi.hProcess, 60000);
        int64_t idle = EpochMs();
        Log("time start %lld", static_cast<long long>(idle - start));
        Log("idle-at %lld", static_cast<long long>(idle));
        CloseProgram(program, frame);
    } catch (const StepFailure& e) {
        Log("start failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        return 1;
    }
    return 0;
}

// From handing the file to the running program (the message a second start sends) to its
// views painted and the frame settled.
int OpenTime(const std::string& bin, const std::string& file)
{
    try {
        Program program;
        HWND frame = StartIdle(program, bin, "");
        SplashGone(program, frame);
        // A whole command line, the program's name first, as a second start sends it.
        std::string line = "\"" + bin + "\\Domvra3D.exe\" \"" + file + "\"";
        COPYDATASTRUCT data = {};
        data.dwData = SWM_COMMANDLINE;
        data.cbData = static_cast<DWORD>(line.size() + 1);
        data.lpData = line.data();
        Picture before = Capture(ScreenRect(frame));
        int64_t start = EpochMs();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000, &result))
            Fail("the frame did not take the file");
        // A view of an empty scene paints a single colour: its views are done when the
        // frame stops changing.
        if (!WaitFor([&] { return !Views(frame).empty(); }, 60000))
            Fail("the file opened no view");
        int64_t done = SettledAt(frame, ScreenRect(frame), before, start, 300, 60000);
        if (done < 0)
            Fail("the views keep changing");
        if (done == start)
            Fail("the frame looks as it did before the file was handed over");
        Log("time open %lld", static_cast<long long>(done - start));
        CloseProgram(program, frame);
    } catch (const StepFailure& e) {
        Log("open failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        return 1;
    }
    return 0;
}

int TabTime(const std::string& bin)
{
    try {
        Program program;
        HWND frame = StartIdle(program, bin, "");
        // The world window shows the catalog, a start-up file.
        SplashGone(program, frame);
        Log("time tab %lld", static_cast<long long>(CatalogSceneShow(program, frame)));
        CloseProgram(program, frame);
    } catch (const StepFailure& e) {
        Log("tab failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        return 1;
    }
    return 0;
}

int Usage()
{
    fprintf(stderr, "usage: e2edriver probe | run BIN OUT GOLDEN FIXTURES | shot BIN BMP [FILE] | start BIN | open BIN FILE | tab BIN\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string mode = argv[1];
    if (mode == "probe")
        return Probe();
    if (mode == "run" && argc == 6) {
        Run r;
        r.bin = argv[2];
        r.out = argv[3];
        r.golden = argv[4];
        r.fixtures = argv[5];
        return RunScenario(r);
    }
    if (mode == "shot" && (argc == 4 || argc == 5))
        return Shot(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (mode == "start" && argc == 3)
        return StartTime(argv[2]);
    if (mode == "tab" && argc == 3)
        return TabTime(argv[2]);
    if (mode == "open" && argc == 4)
        return OpenTime(argv[2], argv[3]);
    return Usage();
}
