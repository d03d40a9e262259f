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
//   e2edriver report BIN FILE                 time from View > Report on FILE's view to the
//                                             report window painted
//   e2edriver height BIN FILE                 time from the 3D Part Editor's OK, one height
//                                             for every part of FILE's view, to the view settled
//   e2edriver plan BIN FILE                   time of the floor plan wizard's build of a large
//                                             H-shaped plan into FILE's design
//   e2edriver import BIN JPEG                 time from OK in File > Import Image (JPEG as
//                                             Material; a 4000 x 3000 picture is written there
//                                             first when JPEG does not exist) to the Imported
//                                             Images catalog saved and the program idle
// BIN is the program's folder, OUT and GOLDEN folders, all as Windows paths. Times are
// printed as "time NAME MILLISECONDS"; the moment the frame is idle as "idle-at EPOCHMS".
#include "../anyfile/net/netserver.h"
#include "../filebytes.h"
#include <windows.h>
#include <commctrl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include "kvtypes.h"
#include "program.h"
#include "session.h"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

const int kBlankLabel = 1014;       // "Blank DesignTemplate" of Getting Started
const int kOpenCatalog = 40035;     // File > Open Catalog
const int kOpen = 101;              // File > Open
const int kHistoryFirst = 111;      // File > the newest history item
const int kWindowFirst = 511;       // Window > the first view
const int kViewReport = 313;        // View > Report
const int kImportImage = 40034;     // File > Import Image
const char kReportClass[] = "VexmarReportViewerControlClass";
const int kWindowLast = 519;
// Toolbar buttons: the engine enables them by what is selected, modified and undoable.
const int kEditScene = 211, kEditPart = 213, kEditLight = 214, kSaveAs = 104, kResetView = 314, kShowLights = 303;
const int kInsertView = 801;        // Insert > View...
const int kZoomUp = 1101, kZoomDown = 1102;     // the toolbar's Zoom Up and Zoom Down
const int kButtonSave = 103, kButtonDelete = 206, kButtonUndo = 200, kButtonRotate90 = 1002, kButtonGoTo = 217;
const char kCloseQuestion[] = "The file associated with this view is not saved, do you wish to save it now?";

// The program as the scenario holds it.
struct Run {
    std::string bin, out, golden, fixtures;
    bool update = false;
    Program program;
    HWND frame = nullptr;
    Picture blank;                  // the new project's view
    Picture placed;                 // the view with the dropped part placed, nothing selected
    std::atomic<int> step{0};

    // Message boxes seen by the watcher while none was expected.
    std::atomic<bool> boxExpected{false};
    std::atomic<bool> watching{false};
    std::mutex boxesLock;
    std::vector<std::string> boxes;
    std::thread watcher;

    ~Run() { WatchStop(); }

    std::string Exe() const { return bin + "\\Domvra3D.exe"; }
    DWORD Pid() const { return program.pi.dwProcessId; }

    void Step(int n, const char* what)
    {
        step = n;
        Log("step %d: %s", n, what);
    }

    // Every 50 ms, any message box of the program that no step waits for is noted.
    void WatchStart()
    {
        watching = true;
        watcher = std::thread([this] {
            std::vector<HWND> seen;
            while (watching) {
                HWND box = MessageBoxOf(Pid());
                if (box && !boxExpected && std::find(seen.begin(), seen.end(), box) == seen.end()) {
                    seen.push_back(box);
                    char line[1200];
                    snprintf(line, sizeof line, "step %d: \"%s\": \"%s\"", step.load(), TextOf(box).c_str(),
                             TextOf(GetDlgItem(box, 0xFFFF)).c_str());
                    std::lock_guard<std::mutex> hold(boxesLock);
                    boxes.push_back(line);
                }
                Sleep(50);
            }
        });
    }

    void WatchStop()
    {
        watching = false;
        if (watcher.joinable())
            watcher.join();
    }

    void NoBox()
    {
        if (HWND box = MessageBoxOf(Pid()))
            Fail("an unexpected message box \"%s\": \"%s\"", TextOf(box).c_str(), TextOf(GetDlgItem(box, 0xFFFF)).c_str());
        std::lock_guard<std::mutex> hold(boxesLock);
        if (!boxes.empty())
            Fail("an unexpected message box came and went: %s", boxes.front().c_str());
    }

    // The view on top, which the frame's commands act on.
    HWND ActiveView() { return ActiveViewOf(frame); }

    // The picture of the viewport once the program is idle, with the pointer on the status bar
    // so that no tip of a view covers it.
    Picture Shot(HWND view)
    {
        HWND status = ChildFind(frame, "msctls_statusbar32");
        RECT s = status ? ScreenRect(status) : ScreenRect(frame);
        PointerTo((s.left + s.right) / 2, (s.top + s.bottom) / 2);
        WaitFor(
            [&] {
                for (HWND w : TopWindows(Pid()))
                    if (ClassOf(w) == "tooltips_class32")
                        return false;
                return true;
            },
            3000);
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
            CreateDirectoryA(golden.c_str(), nullptr);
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
            Keep(p, name);
            Fail("the picture does not match %s: %s", name, why.c_str());
        }
    }

    // The picture against one kept earlier in the run.
    void Same(const Picture& p, const Picture& want, const char* name, const char* what)
    {
        std::string why;
        if (!Matches(p, want, &why)) {
            Keep(p, (std::string(name) + "-got.bmp").c_str());
            Keep(want, (std::string(name) + "-want.bmp").c_str());
            Fail("%s: the picture is not the %s one (%s)", what, name, why.c_str());
        }
    }

    // A picture of the failing step, for whoever reads the log.
    void Keep(const Picture& p, const char* name) { PictureSave(p, out + "\\" + name); }

    bool Enabled(int button) { return ToolbarButtonIs(frame, TB_ISBUTTONENABLED, button); }

    bool Selected() { return Enabled(kButtonDelete); }

    HWND DialogAfter(const std::function<void()>& action, const char* what, DWORD ms = 10000)
    {
        return ::DialogAfter(program, action, what, ms);
    }

    void FileDialogAnswer(HWND dialog, const std::string& name, DWORD ms = 20000)
    {
        ::FileDialogAnswer(program, dialog, name, ms);
    }
};

// The part moved right: the centre of its pixels is further right, or, where the view cuts
// the part off so that its centre tells little, its pixels laid over the new picture fit it
// best shifted to the right. (A move may change the part's depth too, so its pixels can
// also move up or down and change in size.)
void MovedRight(Run& r, const Picture& kept, const Picture& moved, uint32_t colour, int atLeast, const char* what)
{
    Blob before = PartOf(kept, r.blank, &colour), after = PartOf(moved, r.blank, &colour);
    Log("  %s: the part's centre %.1f,%.1f -> %.1f,%.1f, %d -> %d pixels", what, before.x, before.y, after.x, after.y,
        before.count, after.count);
    if (after.count && after.x - before.x >= atLeast)
        return;
    Shift s = ChangedShift(kept, moved, r.blank);
    Log("  %s: the changed pixels fit best shifted by %d,%d (%.0f %%)", what, s.dx, s.dy, s.overlap * 100);
    if (s.dx >= atLeast && abs(s.dy) < s.dx && s.overlap >= 0.5)
        return;
    r.Keep(kept, "kept.bmp");
    r.Keep(moved, "moved.bmp");
    Fail("%s did not move the part right (centre %.1f to %.1f, best shift %d,%d)", what, before.x, after.x, s.dx, s.dy);
}

// 1. A fresh prefix: the frame comes, the splash goes, Getting Started shows after the first
//    paint.
void StartFresh(Run& r)
{
    r.Step(1, "start on the fresh prefix");
    if (Exists(IniPath()))
        Fail("the prefix already holds %s", IniPath().c_str());
    if (!r.program.Start(r.Exe(), "", r.bin))
        Fail("cannot start %s (error %lu)", r.Exe().c_str(), GetLastError());
    r.WatchStart();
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
    // The Normal template's room holds two lights with their markers hidden and a floor: its
    // view shows the scene's background colour (0.70, 0.80, 0.90) along the top and the floor
    // along the bottom, which no window shows unless the renderer painted it.
    Picture p = r.Shot(views[0]);
    if (p.width < 64 || p.height < 64)
        Fail("the view is only %dx%d", p.width, p.height);
    int sky = 0, floor = 0;
    for (int x = 0; x < p.width; ++x) {
        sky += Near(p.px[x], 0xB3CCE6, 1);
        floor += !Near(p.px[static_cast<size_t>(p.height - 1) * p.width + x], 0xB3CCE6, 1);
    }
    if (sky != p.width || floor != p.width)
        Fail("the view's top row is not the background colour (%d of %d) or its bottom row not the floor (%d)", sky,
             p.width, floor);
    r.Golden(p, "normal.bmp");
    r.blank = p;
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
    HWND dialog = r.DialogAfter([&] { PostMessageA(r.frame, WM_COMMAND, kOpenCatalog, 0); }, "Open Catalog");
    r.FileDialogAnswer(dialog, "Furniture.kvc");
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

// A shortcut of the frame, typed as a user types it: with the pointer resting over the active
// view (at its centre unless given), which holds no capture for that (no shortcut is translated
// while a window holds one).
void Shortcut(Run& r, std::initializer_list<WORD> chord, POINT at = {-1, -1})
{
    RECT v = Viewport(r.ActiveView());
    if (at.x < 0)
        at = {(v.left + v.right) / 2, (v.top + v.bottom) / 2};
    PointerTo(at.x, at.y);
    // Long enough for the hover timer (400 ms) to find the pointer at rest.
    Sleep(1000);
    Idle(r.program.pi.hProcess);
    GUITHREADINFO gi = {};
    gi.cbSize = sizeof gi;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(r.frame, nullptr), &gi) && gi.hwndCapture)
        Fail("a window of the program holds the mouse captured while the pointer rests over the view");
    Foreground(r.frame);
    Keys(chord);
}

// Selects the part under the point (a double-click: a single click with nothing selected
// selects nothing) unless something is selected already.
void SelectAt(Run& r, HWND view, POINT inView)
{
    if (r.Selected())
        return;
    POINT p = ScreenOf(view, inView);
    DoubleClick(p.x, p.y);
    Idle(r.program.pi.hProcess);
    if (!WaitFor([&] { return r.Selected(); }, 5000))
        Fail("the part at (%ld, %ld) is not selected after a double-click", inView.x, inView.y);
}

// Ctrl+Z as keys, the frame having the keyboard.
void Undo(Run& r)
{
    Foreground(r.frame);
    Keys({VK_CONTROL, 'Z'});
    Idle(r.program.pi.hProcess);
}

// 5. The dropped part selected, dragged 40 px right, the move undone; the selection cleared
//    by a click on the empty floor.
void MoveUndo(Run& r)
{
    r.Step(5, "select the part, drag it 40 px right, Ctrl+Z");
    HWND view = r.ActiveView();
    Blob part = PartOf(r.Shot(view), r.blank);
    if (part.on.x < 0)
        Fail("no pixel of the dropped part to press on");
    if (!r.Selected())
        Log("  the drop left nothing selected: double-click");
    SelectAt(r, view, part.on);
    Picture kept = r.Shot(view);
    part = PartOf(kept, r.blank, &part.colour);
    POINT from = ScreenOf(view, part.on);
    DragTo(from, {from.x + 40, from.y}, 10);
    Picture moved = r.Shot(view);
    Log("  part %06X pressed at %ld,%ld", part.colour, part.on.x, part.on.y);
    MovedRight(r, kept, moved, part.colour, 15, "the drag 40 px right");
    if (!r.Enabled(kButtonUndo))
        Fail("nothing to undo after the move");
    Undo(r);
    r.Same(r.Shot(view), kept, "kept", "Ctrl+Z after the move");
    // The floor far from the part: the view's bottom-left corner region.
    POINT floor = ScreenOf(view, {part.on.x > 120 ? 40 : part.on.x + 120, static_cast<LONG>(kept.height - 40)});
    Click(floor.x, floor.y);
    Idle(r.program.pi.hProcess);
    if (!WaitFor([&] { return !r.Selected(); }, 5000))
        Fail("a click on the floor left the part selected");
    r.placed = r.Shot(view);
    if (DifferentPixels(r.placed, kept, 3) == 0)
        Fail("the picture shows the part selected still");
    r.NoBox();
}

// Ctrl+W: the active view's file closed with no question.
void CloseQuietly(Run& r)
{
    size_t before = Views(r.frame).size();
    Shortcut(r, {VK_CONTROL, 'W'});
    if (!WaitFor([&] { return Views(r.frame).size() == before - 1; }, 10000))
        Fail("Ctrl+W did not close the view (%zu views)", Views(r.frame).size());
    Idle(r.program.pi.hProcess);
    r.NoBox();
}

std::string RoomPath(const Run& r)
{
    return r.out + "\\out\\room.kvp";
}

// The pointer resting on the placed part: its tip shows, with its name drawn on the box.
POINT TipOverPart(Run& r)
{
    Blob part = PartOf(r.placed, r.blank);
    if (part.on.x < 0)
        Fail("no pixel of the placed part to rest on");
    POINT on = ScreenOf(r.ActiveView(), part.on);
    PointerTo(on.x, on.y);
    HWND tip = nullptr;
    auto shown = [&] {
        for (HWND w : TopWindows(r.Pid()))
            if (ClassOf(w) == "CorvaneHoverClass" && IsWindowVisible(w))
                return (tip = w) != nullptr;
        return false;
    };
    if (!WaitFor(shown, 5000))
        Fail("no tip shows with the pointer resting on the part");
    Idle(r.program.pi.hProcess);
    Sleep(200);
    Picture p = Capture(ScreenRect(tip));
    // Dark pixels inside the border.
    int inked = 0;
    for (int y = 1; y + 1 < p.height; ++y)
        for (int x = 1; x + 1 < p.width; ++x) {
            uint32_t c = p.At(x, y);
            if ((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 3 * 96)
                ++inked;
        }
    if (inked < 20)
        Fail("the tip over the part shows no text (its title \"%s\")", TextOf(tip).c_str());
    Log("  tip \"%s\"", TextOf(tip).c_str());
    return on;
}

// 6. Ctrl+S on the never-saved project, typed while the part's tip shows: Save As, the file
//    written, the title naming it.
void SaveAs(Run& r)
{
    r.Step(6, "Ctrl+S: Save As room.kvp, Ctrl+W");
    CreateDirectoryA((r.out + "\\out").c_str(), nullptr);
    std::string path = RoomPath(r);
    Foreground(r.frame);
    POINT part = TipOverPart(r);
    HWND dialog = r.DialogAfter([&] { Shortcut(r, {VK_CONTROL, 'S'}, part); }, "Save As");
    r.FileDialogAnswer(dialog, path);
    if (!WaitFor([&] { return Exists(path); }, 10000))
        Fail("%s was not written", path.c_str());
    char head[6] = "";
    if (FILE* f = fopen(path.c_str(), "rb")) {
        fread(head, 1, 5, f);
        fclose(f);
    }
    if (strcmp(head, "#KVML") != 0)
        Fail("%s begins with \"%s\", not \"#KVML\"", path.c_str(), head);
    if (!WaitFor([&] { return Contains(TextOf(r.frame), "room.kvp"); }, 5000))
        Fail("the frame's title \"%s\" does not name room.kvp", TextOf(r.frame).c_str());
    if (r.Enabled(kButtonSave))
        Fail("the saved project is still modified");
    r.NoBox();
    CloseQuietly(r);
}

// Waits for a view of a file to show and be painted.
HWND ViewOpened(Run& r, size_t views, const char* what)
{
    if (!WaitFor([&] { return Views(r.frame).size() == views; }, 30000))
        Fail("%s: %zu views, not %zu", what, Views(r.frame).size(), views);
    Idle(r.program.pi.hProcess);
    r.NoBox();
    return r.ActiveView();
}

// 7. File history item 1 opens room.kvp again, the part where it was.
void FromHistory(Run& r)
{
    r.Step(7, "File > history item 1");
    size_t before = Views(r.frame).size();
    PostMessageA(r.frame, WM_COMMAND, kHistoryFirst, 0);
    HWND view = ViewOpened(r, before + 1, "history item 1");
    if (!Contains(TextOf(r.frame), "room.kvp"))
        Fail("the frame's title \"%s\" does not name room.kvp", TextOf(r.frame).c_str());
    r.Same(r.Shot(view), r.placed, "placed", "room.kvp opened again");
}

// 8. room.kvp opened from a loopback HTTP server (an http name is fetched twice).
void OpenHttp(Run& r)
{
    r.Step(8, "File > Open http://127.0.0.1/e2e/room.kvp");
    CloseQuietly(r);
    std::string bytes = FileBytes(RoomPath(r));
    if (bytes.empty())
        Fail("cannot read %s", RoomPath(r).c_str());
    nettest::HttpServer server;
    server.chunks = {{"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          std::to_string(bytes.size()) + "\r\n\r\n" + bytes,
                      0}};
    server.exchanges = 4;
    server.acceptMs = 20000;
    server.Start();
    struct Stop {
        nettest::HttpServer& s;
        ~Stop() { s.stop = true; }
    } stop{server};
    std::string url = "http://127.0.0.1:" + std::to_string(server.listener.port) + "/e2e/room.kvp";
    size_t before = Views(r.frame).size();
    HWND dialog = r.DialogAfter([&] { PostMessageA(r.frame, WM_COMMAND, kOpen, 0); }, "Open");
    r.FileDialogAnswer(dialog, url, 30000);
    HWND view = ViewOpened(r, before + 1, "the project over HTTP");
    Log("  %d GETs served", server.served.load());
    // The request names the whole URL or only its path.
    std::string line = server.request.substr(0, server.request.find('\r'));
    if (server.served < 1 || (line != "GET /e2e/room.kvp HTTP/1.0" && line != "GET " + url + " HTTP/1.0"))
        Fail("the server was not asked for /e2e/room.kvp (\"%s\")", line.c_str());
    r.Same(r.Shot(view), r.placed, "placed", "room.kvp over HTTP");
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

// The Window menu's item of a view of the file, which the frame's title then names. Another
// process cannot read the menu here, so the items are chosen in turn until that view is the
// active one.
void WindowMenuActivate(Run& r, const char* file)
{
    std::string seen;
    for (int id = kWindowFirst; id <= kWindowLast; ++id) {
        PostMessageA(r.frame, WM_COMMAND, id, 0);
        Idle(r.program.pi.hProcess);
        if (WaitFor([&] { return EndsWith(TextOf(r.frame), file); }, 1000)) {
            Log("  Window item %d: \"%s\"", id - kWindowFirst + 1, TextOf(r.frame).c_str());
            return;
        }
        seen += " \"" + TextOf(r.frame) + "\"";
    }
    Fail("no Window menu item activates a view of %s:%s", file, seen.c_str());
}

// 10. Keyboard editing in room.kvp's view: the Right arrow held, one Ctrl+Z; Rotate 90 and
//     Ctrl+Z; Go To.
void KeyEditing(Run& r)
{
    r.Step(10, "keys: Right arrow held, Ctrl+Z, Rotate 90, Ctrl+Z, Go To");
    WindowMenuActivate(r, "/e2e/room.kvp");
    HWND view = r.ActiveView();
    Picture now = r.Shot(view);
    r.Same(now, r.placed, "placed", "room.kvp's view");
    Blob part = PartOf(now, r.blank);
    if (part.on.x < 0)
        Fail("no pixel of the part to press on");
    SelectAt(r, view, part.on);
    Picture kept = r.Shot(view);
    part = PartOf(kept, r.blank, &part.colour);

    Foreground(r.frame);
    KeyDown(VK_RIGHT);
    for (int i = 0; i < 3; ++i) {
        Sleep(40);
        KeyDown(VK_RIGHT);      // what the keyboard's auto-repeat sends
    }
    KeyUp(VK_RIGHT);
    MovedRight(r, kept, r.Shot(view), part.colour, 4, "the Right arrow held");
    Undo(r);
    r.Same(r.Shot(view), kept, "kept", "one Ctrl+Z after the held arrow");

    if (!r.Enabled(kButtonRotate90))
        Fail("Rotate 90 is not enabled with the part selected");
    PostMessageA(r.frame, WM_COMMAND, kButtonRotate90, 0);
    Picture turned = r.Shot(view);
    if (DifferentPixels(turned, kept, 3) < 50) {
        r.Keep(turned, "turned.bmp");
        Fail("Rotate 90 did not change the picture");
    }
    Undo(r);
    // Rotate 90 leaves the rotation handles shown: the part itself is compared.
    r.Same(PartOnly(r.Shot(view), r.blank, part.colour), PartOnly(kept, r.blank, part.colour), "kept-part",
           "Ctrl+Z after Rotate 90");

    PostMessageA(r.frame, WM_COMMAND, kButtonGoTo, 0);
    Picture framed = r.Shot(view);
    int covered = PartOf(framed, r.blank, &part.colour).count;
    Log("  Go To: the part covers %d pixels, before %d", covered, part.count);
    if (covered <= part.count) {
        r.Keep(framed, "framed.bmp");
        Fail("Go To did not frame the part (%d pixels, before %d)", covered, part.count);
    }
    r.NoBox();
}

// A click on the empty floor (a locked part, which a click does not select) far from the
// part at `part`: nothing stays selected.
void FloorClick(Run& r, HWND view, POINT part, int height)
{
    POINT floor = ScreenOf(view, {part.x > 120 ? 40 : part.x + 120, static_cast<LONG>(height - 40)});
    Click(floor.x, floor.y);
    Idle(r.program.pi.hProcess);
    if (!WaitFor([&] { return !r.Selected(); }, 5000))
        Fail("a click on the floor left something selected");
}

std::string EditedPath(const Run& r)
{
    return r.out + "\\out\\edited.kvp";
}

void Gone(Run& r, HWND dialog, const char* what)
{
    if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000))
        Fail("%s is still there after 10 s", what);
    Idle(r.program.pi.hProcess);
}

// The system's colour dialog opened by the dialog's button, the three components typed into
// its boxes, OK; the dialog that opened it back in front.
void ColourDialogAnswer(Run& r, HWND dialog, int button, const char* red, const char* green, const char* blue)
{
    HWND colours = r.DialogAfter([&] { ButtonClick(dialog, button); }, "colour");
    const int boxes[] = {706, 707, 708};
    if (!GetDlgItem(colours, boxes[0]) || !GetDlgItem(colours, boxes[2]))
        Fail("the dialog \"%s\" is not the colour dialog", TextOf(colours).c_str());
    SetDlgItemTextA(colours, boxes[0], red);
    SetDlgItemTextA(colours, boxes[1], green);
    SetDlgItemTextA(colours, boxes[2], blue);
    ButtonClick(colours, IDOK);
    Gone(r, colours, "the colour dialog");
    Foreground(dialog);
}

// 10. (continued) View > Reset View; the selected part's height doubled in the 3D Part Editor:
//     it stands taller. (A table seen from about its height covers fewer pixels when taller:
//     its top is seen edge-on.)
void PartEdit(Run& r)
{
    r.Step(10, "Edit > 3D Part...: the height doubled");
    HWND view = r.ActiveView();
    if (!r.Selected())
        Fail("the part is not selected after Go To");
    PostMessageA(r.frame, WM_COMMAND, kResetView, 0);
    // The part with its box and handles against the empty room: how tall they stand.
    RECT was, now;
    if (DifferentPixels(r.blank, r.Shot(view), 3, &was) == 0)
        Fail("Reset View shows the empty room");
    HWND dialog = r.DialogAfter([&] { PostMessageA(r.frame, WM_COMMAND, kEditPart, 0); }, "3D Part Editor");
    if (TextOf(dialog) != "3D Part Editor")
        Fail("the dialog is \"%s\", not the 3D Part Editor", TextOf(dialog).c_str());
    std::string height = TextOf(GetDlgItem(dialog, 1008));
    double h = atof(height.c_str());
    if (!(h > 0))
        Fail("the Height box shows \"%s\"", height.c_str());
    char twice[32];
    snprintf(twice, sizeof twice, "%g", 2 * h);
    Log("  height %s -> %s", height.c_str(), twice);
    RECT box = ScreenRect(GetDlgItem(dialog, 1008));
    Click((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    Idle(r.program.pi.hProcess);
    // Typed over the box's text, Enter for OK.
    r.FileDialogAnswer(dialog, twice);
    r.NoBox();
    Picture after = r.Shot(view);
    DifferentPixels(r.blank, after, 3, &now);
    Log("  the part stands %ld pixels tall, before %ld", now.bottom - now.top, was.bottom - was.top);
    if (now.bottom - now.top <= was.bottom - was.top) {
        r.Keep(after, "taller.bmp");
        Fail("the doubled height did not make the part taller (%ld pixels, before %ld)", now.bottom - now.top,
             was.bottom - was.top);
    }
    if (!r.Enabled(kButtonSave))
        Fail("the file is not modified after the 3D Part Editor's OK");
}

// 10. (continued) The ceiling light made red in the Light Editor; the project saved as
//     edited.kvp, closed and opened again from the history shows what was kept.
void LightEdit(Run& r)
{
    r.Step(10, "Show Lights, Edit > Light...: red; Save As edited.kvp, history item 1");
    HWND view = r.ActiveView();
    Picture hidden = r.Shot(view);
    PostMessageA(r.frame, WM_COMMAND, kShowLights, 0);
    Picture shown = r.Shot(view);
    Blob part = PartOf(hidden, r.blank);
    FloorClick(r, view, part.on, shown.height);
    Picture plain = r.Shot(view);
    // The markers: what Show Lights changed; the ceiling light's is the one highest up.
    std::vector<Region> markers = ChangedRegions(hidden, shown);
    const Region* ceiling = nullptr;
    for (const Region& g : markers) {
        if (g.count < 20)
            continue;
        Log("  marker of %d pixels at %.0f,%.0f", g.count, g.x, g.y);
        if (!ceiling || g.y < ceiling->y)
            ceiling = &g;
    }
    if (!ceiling) {
        r.Keep(shown, "lights.bmp");
        Fail("Show Lights showed no marker");
    }
    POINT on = ScreenOf(view, ceiling->at);
    DoubleClick(on.x, on.y);
    Idle(r.program.pi.hProcess);
    if (!WaitFor([&] { return r.Selected(); }, 5000))
        Fail("the light's marker at %ld,%ld is not selected after a double-click", ceiling->at.x, ceiling->at.y);
    Picture selected = r.Shot(view);

    HWND dialog = r.DialogAfter([&] { PostMessageA(r.frame, WM_COMMAND, kEditLight, 0); }, "Light Editor");
    if (TextOf(dialog) != "Light Editor")
        Fail("the dialog is \"%s\", not the Light Editor", TextOf(dialog).c_str());
    ColourDialogAnswer(r, dialog, 1016, "255", "64", "64");
    ButtonClick(dialog, IDOK);
    Gone(r, dialog, "the Light Editor");
    r.NoBox();
    Picture red1 = r.Shot(view);
    int changed = DifferentPixels(selected, red1, 3);
    Log("  the red light changed %d pixels", changed);
    if (changed < 50) {
        r.Keep(red1, "red.bmp");
        Fail("the red light did not change the picture (%d pixels)", changed);
    }
    if (!r.Enabled(kButtonSave))
        Fail("the file is not modified after the Light Editor's OK");

    FloorClick(r, view, part.on, shown.height);
    Picture kept = r.Shot(view);
    if (DifferentPixels(kept, plain, 3) < 50) {
        r.Keep(kept, "red.bmp");
        Fail("the picture without selection is the one before the light was red");
    }
    std::string path = EditedPath(r);
    HWND save = r.DialogAfter([&] { PostMessageA(r.frame, WM_COMMAND, kSaveAs, 0); }, "Save As");
    r.FileDialogAnswer(save, path);
    if (!WaitFor([&] { return Exists(path); }, 10000))
        Fail("%s was not written", path.c_str());
    if (!WaitFor([&] { return Contains(TextOf(r.frame), "edited.kvp"); }, 5000))
        Fail("the frame's title \"%s\" does not name edited.kvp", TextOf(r.frame).c_str());
    CloseQuietly(r);
    size_t before = Views(r.frame).size();
    PostMessageA(r.frame, WM_COMMAND, kHistoryFirst, 0);
    view = ViewOpened(r, before + 1, "history item 1");
    if (!Contains(TextOf(r.frame), "edited.kvp"))
        Fail("the frame's title \"%s\" does not name edited.kvp", TextOf(r.frame).c_str());
    r.Same(r.Shot(view), kept, "edited", "edited.kvp opened again");
}

// 10. (continued) Insert > View... on the reopened edited.kvp, "Top" chosen from the list with
//     the keyboard, OK: a second view window of the scene, named after the type, looking down
//     on the room.
void InsertTopView(Run& r)
{
    r.Step(10, "Insert > View...: Top, OK");
    std::vector<HWND> before = Views(r.frame);
    HWND dialog = r.DialogAfter([&] { PostMessageA(r.frame, WM_COMMAND, kInsertView, 0); }, "View Editor");
    if (TextOf(dialog) != "View Editor")
        Fail("the dialog is \"%s\", not the View Editor", TextOf(dialog).c_str());
    // The list's label "&View:" gives it the focus; a typed letter chooses the entry.
    Keys({VK_MENU, 'V'});
    Idle(r.program.pi.hProcess);
    TypeText("T");
    Idle(r.program.pi.hProcess);
    std::string name = TextOf(GetDlgItem(dialog, 1026));
    if (name != "Top View 1")
        Fail("choosing Top named the view \"%s\"", name.c_str());
    ButtonClick(dialog, IDOK);
    Gone(r, dialog, "the View Editor");
    ViewOpened(r, before.size() + 1, "Insert View");
    HWND view = nullptr;
    for (HWND w : Views(r.frame))
        if (std::find(before.begin(), before.end(), w) == before.end())
            view = w;
    if (!view || !EndsWith(TextOf(view), "Top View 1"))
        Fail("the new view's title is \"%s\"", view ? TextOf(view).c_str() : "");
    if (!WaitFor([&] { return r.ActiveView() == view; }, 5000))
        Fail("the new view is not the active one");
    Idle(r.program.pi.hProcess);
    r.Golden(r.Shot(view), "topview.bmp");
}

// A point of the picture showing that colour (within 1), or {-1, -1}.
POINT PointOf(const Picture& p, uint32_t colour)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Near(p.At(x, y), colour, 1))
                return {x, y};
    return {-1, -1};
}

// 10. (continued) Edit > Scene...: the scene named "Living Room" with its own background
//     colour (64, 96, 128): the title of every window of the scene names it, and each shows
//     the colour where it shows the background.
void SceneEdit(Run& r)
{
    r.Step(10, "Edit > Scene...: \"Living Room\", background colour 64, 96, 128");
    const uint32_t colour = 0x406080;
    // The windows of the active view's scene: titled "file - scene - view" alike up to the view.
    HWND active = r.ActiveView();
    const std::string title = TextOf(active);
    const std::string scene = title.substr(0, title.rfind(" - ") + 3);
    std::vector<HWND> views;
    for (HWND v : Views(r.frame))
        if (TextOf(v).compare(0, scene.size(), scene) == 0)
            views.push_back(v);
    Log("  %zu windows of \"%s\"", views.size(), scene.c_str());
    // A plan that fills its window shows no background: zoomed out as the toolbar's Zoom Down
    // does until its corner shows something else, and zoomed in again at the end.
    const uint32_t corner = r.Shot(active).At(2, 2);
    int downs = 0;
    while (downs < 4 && Near(r.Shot(active).At(2, 2), corner, 1)) {
        PostMessageA(r.frame, WM_COMMAND, kZoomDown, 0);
        ++downs;
    }
    Log("  the active view zoomed out %d steps", downs);
    for (HWND v : views)
        if (PointOf(r.Shot(v), colour).x >= 0)
            Fail("the view \"%s\" shows 64, 96, 128 before the edit", TextOf(v).c_str());
    HWND dialog = r.DialogAfter([&] { PostMessageA(r.frame, WM_COMMAND, kEditScene, 0); }, "Scene Editor");
    if (TextOf(dialog) != "Scene Editor")
        Fail("the dialog is \"%s\", not the Scene Editor", TextOf(dialog).c_str());
    ButtonClick(dialog, 1030);
    Idle(r.program.pi.hProcess);
    Keys({VK_HOME});
    KeyDown(VK_SHIFT);
    Keys({VK_END});
    KeyUp(VK_SHIFT);
    TypeText("Living Room");
    if (IsDlgButtonChecked(dialog, 1016) != BST_CHECKED)
        ButtonClick(dialog, 1016);
    Idle(r.program.pi.hProcess);
    ColourDialogAnswer(r, dialog, 5, "64", "96", "128");
    ButtonClick(dialog, IDOK);
    Gone(r, dialog, "the Scene Editor");
    r.NoBox();
    for (HWND v : views) {
        if (!Contains(TextOf(v), "Living Room"))
            Fail("the view's title \"%s\" does not name \"Living Room\"", TextOf(v).c_str());
        Picture p = r.Shot(v);
        POINT at = PointOf(p, colour);
        if (at.x < 0) {
            r.Keep(p, "scene.bmp");
            Fail("the view \"%s\" shows no background of 64, 96, 128", TextOf(v).c_str());
        }
        Log("  \"%s\": 64, 96, 128 at %ld,%ld", TextOf(v).c_str(), at.x, at.y);
    }
    for (int i = 0; i < downs; ++i)
        PostMessageA(r.frame, WM_COMMAND, kZoomUp, 0);
    Idle(r.program.pi.hProcess);
    if (!r.Enabled(kButtonSave))
        Fail("the file is not modified after the Scene Editor's OK");
}

// 11. One more item dropped into the active view; closing the frame asks about saving it:
//     Cancel keeps the program, No ends it with 0.
void CloseAsked(Run& r)
{
    r.Step(11, "drop one more item, close: Cancel, then No");
    HWND view = r.ActiveView();
    HWND page = GetDlgItem(GetParent(TreeOf(r.frame).window), kTabPageId);
    Picture before = r.Shot(view);
    RECT v = Viewport(view);
    DragTo(FirstItem(page), {v.left + (v.right - v.left) / 4, (v.top + v.bottom) / 2}, 12);
    Idle(r.program.pi.hProcess);
    if (DifferentPixels(r.Shot(view), before, 3) == 0)
        Fail("the second drop changed nothing");
    if (!r.Enabled(kButtonSave))
        Fail("the file is not modified after the drop");
    r.NoBox();

    // The frame closes its views from the top: the active file's other views go without a
    // question before its last one asks.
    auto fileOf = [](HWND w) {
        std::string title = TextOf(w);
        return title.substr(0, title.find(" - "));
    };
    std::vector<HWND> all = Views(r.frame);
    size_t views = all.size() + 1;
    for (HWND w : all)
        if (fileOf(w) == fileOf(view))
            --views;
    r.boxExpected = true;
    auto question = [&] {
        HWND box = MessageBoxOf(r.Pid());
        return box && TextOf(GetDlgItem(box, 0xFFFF)) == kCloseQuestion ? box : nullptr;
    };
    auto answer = [&](HWND box, int button) {
        Foreground(box);
        HWND b = GetDlgItem(box, button);
        if (!b)
            Fail("the question has no button %d", button);
        RECT br = ScreenRect(b);
        Click((br.left + br.right) / 2, (br.top + br.bottom) / 2);
    };
    PostMessageA(r.frame, WM_CLOSE, 0, 0);
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = question()) != nullptr; }, 10000))
        Fail("no save question after closing the frame");
    answer(box, IDCANCEL);
    if (!WaitFor([&] { return !IsWindow(box); }, 5000))
        Fail("the question stays after Cancel");
    Sleep(500);
    if (r.program.Wait(0) >= 0 || !IsWindow(r.frame) || Views(r.frame).size() != views || question())
        Fail("Cancel did not keep the program and its %zu views", views);

    PostMessageA(r.frame, WM_CLOSE, 0, 0);
    int asked = 0;
    DWORD start = GetTickCount();
    while (r.program.Wait(50) < 0) {
        if (GetTickCount() - start > 30000)
            Fail("the program did not end within 30 s of the close (%d questions answered)", asked);
        if (HWND q = question()) {
            answer(q, IDNO);
            WaitFor([&] { return !IsWindow(q); }, 5000);
            ++asked;
        } else if (HWND other = MessageBoxOf(r.Pid())) {
            // A box just made may not show its text yet.
            if (WaitFor([&] { return question() != nullptr || !IsWindow(other); }, 1000))
                continue;
            Fail("an unexpected message box while closing: \"%s\"", TextOf(GetDlgItem(other, 0xFFFF)).c_str());
        }
    }
    r.boxExpected = false;
    int code = r.program.Wait(0);
    Log("  %d save questions answered No", asked);
    if (code != 0)
        Fail("the program ended with %d", code);
}

// 12. What the program left in its settings, and no message box on the way.
void Settings(Run& r)
{
    r.Step(12, "the settings");
    r.WatchStop();
    r.NoBox();
    std::string ini = IniPath();
    char text[MAX_PATH] = "";
    auto read = [&](const char* section, const char* key) {
        GetPrivateProfileStringA(section, key, "", text, sizeof text, ini.c_str());
        return std::string(text);
    };
    // The start-up file is written as it was found at exit: by its bare name, or, when a file
    // dialog left another current folder, by the full name the engine located it under.
    std::string load = read("ApplicationOptions", "Load0");
    Log("  NumFiles=%s Load0=%s", read("ApplicationOptions", "NumFiles").c_str(), load.c_str());
    if (read("ApplicationOptions", "NumFiles") != "1" ||
        (load != "resource.kvm" && _stricmp(load.c_str(), (r.bin + "\\resource.kvm").c_str()) != 0))
        Fail("the start-up files are not NumFiles=1, Load0=resource.kvm");
    std::vector<std::string> history;
    for (int i = 1; i <= 5; ++i) {
        history.push_back(read("FileHistory", ("File" + std::to_string(i)).c_str()));
        Log("  File%d=%s", i, history.back().c_str());
    }
    // Newest first: edited.kvp, then the URL, room.kvp and the catalog.
    if (_stricmp(history[0].c_str(), EditedPath(r).c_str()) != 0)
        Fail("the newest history item is not edited.kvp");
    auto at = [&](const std::function<bool(const std::string&)>& is) {
        for (size_t i = 0; i < history.size(); ++i)
            if (is(history[i]))
                return static_cast<int>(i);
        return -1;
    };
    int url = at([](const std::string& e) { return e.rfind("http://127.0.0.1:", 0) == 0 && EndsWith(e, "/e2e/room.kvp"); });
    int room = at([&](const std::string& e) { return _stricmp(e.c_str(), RoomPath(r).c_str()) == 0; });
    int catalog = at([](const std::string& e) { return EndsWith(e, "\\Furniture.kvc"); });
    if (url < 0 || room < 0 || catalog < 0 || !(url < room && room < catalog))
        Fail("the history does not hold the URL, room.kvp and the catalog in that order (%d, %d, %d)", url, room,
             catalog);
}

// The wizard's page of that name ("" for the first), shown: its pages are modal dialogs of
// the frame, told apart by their titles.
HWND WizardPage(Program& program, const char* name)
{
    std::string title = std::string("Floor Plan Wizard") + (*name ? "--" : "") + name;
    HWND w = nullptr;
    if (!WaitFor([&] { return (w = TopFind("#32770", title.c_str())) != nullptr && IsWindowVisible(w); }, 20000))
        Fail("no page \"%s\" within 20 s", title.c_str());
    Idle(program.pi.hProcess);
    return w;
}

// A combo box's row of that text chosen as a user chooses it.
void ChooseText(HWND dialog, int id, const char* text)
{
    HWND box = GetDlgItem(dialog, id);
    LRESULT row = SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (row == CB_ERR)
        Fail("\"%s\" has no \"%s\" to choose", TextOf(dialog).c_str(), text);
    SendMessageA(box, CB_SETCURSEL, row, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    if (TextOf(box) != text)
        Fail("\"%s\" shows \"%s\", not \"%s\"", TextOf(dialog).c_str(), TextOf(box).c_str(), text);
}

// 13. A start on the same prefix: Getting Started again, a blank design, Tools > Floor Plan
//     Wizard with its first choices and a Carpet floor, a door clicked onto the middle of the
//     bottom wall, built; the view shows the plan with the Carpet through the door; closing
//     asks to save the modified design, No ends the program with 0.
void FloorPlanWizard(Run& r)
{
    r.Step(13, "a blank design again, Tools > Floor Plan Wizard with a door, built");
    const int kToolsFloorPlan = 907, kNext = 1003, kContinue = 1007, kFloorMaterial = 1022, kDoorTool = 1002;
    r.program.Forget();
    {
        std::lock_guard<std::mutex> hold(r.boxesLock);
        r.boxes.clear();
    }
    if (!r.program.Start(r.Exe(), "", r.bin))
        Fail("cannot start %s again (error %lu)", r.Exe().c_str(), GetLastError());
    r.WatchStart();
    if (!WaitFor([&] { return (r.frame = TopFind(kFrameClass)) != nullptr; }, 60000))
        Fail("no frame within 60 s");
    HWND startup = nullptr;
    if (!WaitFor([&] { return (startup = TopFind("#32770", kStartupCaption)) != nullptr; }, 30000))
        Fail("no Getting Started on the second start within 30 s");
    WaitFor([&] { return TopWindows(r.Pid()).size() == 2; }, 10000);      // the splash gone
    ClickItem(startup, kBlankLabel);
    std::vector<HWND> views;
    if (!WaitFor([&] { return !TopFind("#32770", kStartupCaption) && (views = Views(r.frame)).size() == 1; }, 30000))
        Fail("no single view of a blank design within 30 s (%zu views)", views.size());
    r.NoBox();

    auto page = [&](const char* name) { return WizardPage(r.program, name); };
    Foreground(r.frame);
    PostMessageA(r.frame, WM_COMMAND, kToolsFloorPlan, 0);
    for (const char* name : {"", "Type", "Units", "General Size", "Shape Selection", "Height Information"})
        ClickItem(page(name), kNext);
    HWND materials = page("Material Selection");
    ChooseText(materials, kFloorMaterial, "Carpet");
    ClickItem(materials, kNext);

    // The editor lays the default 10-ft rectangle out around its client centre at 12 px a
    // foot: the bottom wall's middle is 60 px below the centre.
    HWND editorPage = page("Editor");
    HWND editor = ChildFind(editorPage, "FloorPlanEditorClass");
    if (!editor)
        Fail("the Editor page has no editor window");
    ClickItem(editorPage, kDoorTool);
    RECT e = ClientScreenRect(editor);
    Picture plan = Capture(e);
    Click((e.left + e.right) / 2, (e.top + e.bottom) / 2 + 60);
    Idle(r.program.pi.hProcess);
    if (DifferentPixels(plan, Capture(e), 0) == 0)
        Fail("the door click changed nothing in the editor");
    ClickItem(editorPage, kNext);
    ClickItem(page("Detail"), kNext);
    ClickItem(page("Ready to Build"), kNext);
    ClickItem(page("Completed"), kContinue);
    if (!WaitFor([&] { return !TopFind("#32770", "Floor Plan Wizard--Completed"); }, 20000))
        Fail("the Completed page stays after Continue");
    r.NoBox();

    HWND view = r.ActiveView();
    Picture p = r.Shot(view);
    r.Golden(p, "floorplan.bmp");
    // The template's camera is fixed, so the door's opening lies at one place of this view
    // (264-319 x 187-309): below the back wall's inside, the Carpet is seen through it; the
    // front wall on either side is a grey, never the Carpet's shade.
    auto carpetShade = [](uint32_t c) {
        double red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
        return red > 0 && fabs(green / red - 0.35 / 0.55) < 0.05 && fabs(blue / red - 0.30 / 0.55) < 0.05;
    };
    int inDoor = 0, inWall = 0, door = 0, wall = 0;
    for (int y = 252; y <= 306; ++y) {
        for (int x = 268; x <= 315; ++x, ++door)
            inDoor += carpetShade(p.At(x, y));
        for (int x : {220, 240, 250, 335, 360, 400}) {
            inWall += carpetShade(p.At(x, y));
            ++wall;
        }
    }
    if (inDoor != door || inWall != 0)
        Fail("the door does not show the Carpet (%d of %d) or the wall beside it does (%d of %d)", inDoor, door, inWall,
             wall);
    if (!r.Enabled(kButtonSave))
        Fail("the design is not modified after the build");

    r.boxExpected = true;
    PostMessageA(r.frame, WM_CLOSE, 0, 0);
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = MessageBoxOf(r.Pid())) != nullptr && TextOf(GetDlgItem(box, 0xFFFF)) == kCloseQuestion; },
                 10000))
        Fail("no save question after closing the built design");
    ClickItem(box, IDNO);
    int code = r.program.Wait(30000);
    r.boxExpected = false;
    if (code != 0)
        Fail("the program did not end with 0 after No (%d)", code);
    r.WatchStop();
    r.NoBox();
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
        MoveUndo(r);
        SaveAs(r);
        FromHistory(r);
        OpenHttp(r);
        SecondStart(r);
        KeyEditing(r);
        PartEdit(r);
        LightEdit(r);
        InsertTopView(r);
        SceneEdit(r);
        CloseAsked(r);
        Settings(r);
        FloorPlanWizard(r);
    } catch (const StepFailure& e) {
        r.WatchStop();
        Log("step %d failed: %s", r.step.load(), e.what());
        Log("windows:\n%s", WindowList().c_str());
        char name[64];
        snprintf(name, sizeof name, "\\fail-%d.bmp", r.step.load());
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

// From View > Report on the view of FILE, opened at the start, to the report window shown and
// painted, the screen settled.
int ReportTime(const std::string& bin, const std::string& file)
{
    try {
        Program program;
        HWND frame = StartIdle(program, bin, "\"" + file + "\"");
        ViewsPainted(program.pi.hProcess, frame, 1, 60000);
        SplashGone(program, frame);
        const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (SettledAt(frame, screen, Capture(screen), EpochMs(), 500, 30000) < 0)
            Fail("the program's windows keep changing");
        Picture before = Capture(screen);
        int64_t start = EpochMs();
        PostMessageA(frame, WM_COMMAND, kViewReport, 0);
        HWND report = nullptr;
        if (!WaitFor([&] { return (report = TopFind(kReportClass)) != nullptr; }, 60000))
            Fail("no report window");
        int64_t done = SettledAt(report, screen, before, start, 300, 60000);
        if (done < 0)
            Fail("the report keeps changing");
        Log("time report %lld", static_cast<long long>(done - start));
        CloseProgram(program, frame);
    } catch (const StepFailure& e) {
        Log("report failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        return 1;
    }
    return 0;
}

// Every part of FILE's view selected (Edit > Select All), the 3D Part Editor given one height
// for all: from its OK to the view settled.
int PartHeightTime(const std::string& bin, const std::string& file)
{
    const int kSelectAll = 207;
    try {
        Program program;
        HWND frame = StartIdle(program, bin, "\"" + file + "\"");
        std::vector<HWND> views = ViewsPainted(program.pi.hProcess, frame, 1, 60000);
        SplashGone(program, frame);
        PostMessageA(frame, WM_COMMAND, kSelectAll, 0);
        Idle(program.pi.hProcess, 30000);
        PostMessageA(frame, WM_COMMAND, kEditPart, 0);
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = TopFind("#32770", "3D Part Editor")) != nullptr; }, 60000))
            Fail("no 3D Part Editor");
        Foreground(dialog);
        Idle(program.pi.hProcess);
        HWND box = GetDlgItem(dialog, 1008);
        RECT b = ScreenRect(box);
        Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
        Keys({VK_HOME});
        KeyDown(VK_SHIFT);
        Keys({VK_END});
        KeyUp(VK_SHIFT);
        TypeText("1.234");
        Idle(program.pi.hProcess);
        const RECT screen = Viewport(views.front());
        Picture before = Capture(screen);
        RECT ok = ScreenRect(GetDlgItem(dialog, IDOK));
        int64_t start = EpochMs();
        Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        if (!WaitFor([&] { return !IsWindow(dialog); }, 60000))
            Fail("the 3D Part Editor stays after OK");
        int64_t done = SettledAt(frame, screen, before, start, 300, 60000);
        if (done < 0)
            Fail("the view keeps changing");
        if (done == start)
            Fail("the view did not change after OK");
        Log("time height %lld", static_cast<long long>(done - start));
        // The edited project is not saved: the close asks, and is answered No.
        PostMessageA(frame, WM_CLOSE, 0, 0);
        DWORD begin = GetTickCount();
        while (program.Wait(50) < 0) {
            if (GetTickCount() - begin > 20000) {
                TerminateProcess(program.pi.hProcess, 99);
                Fail("the program did not end within 20 s");
            }
            HWND question = MessageBoxOf(program.pi.dwProcessId);
            if (HWND no = question ? GetDlgItem(question, IDNO) : nullptr) {
                Foreground(question);
                RECT n = ScreenRect(no);
                Click((n.left + n.right) / 2, (n.top + n.bottom) / 2);
                WaitFor([&] { return !IsWindow(question); }, 5000);
            }
        }
    } catch (const StepFailure& e) {
        Log("height failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        return 1;
    }
    return 0;
}

// The "Large Floor" H-shaped plan with a door and a window on every wall, built by the wizard
// into FILE's open design: from Next on the Ready page to the Completed page shown.
int PlanTime(const std::string& bin, const std::string& file)
{
    try {
        Program program;
        HWND frame = StartIdle(program, bin, "\"" + file + "\"");
        ViewsPainted(program.pi.hProcess, frame, 1, 60000);
        SplashGone(program, frame);
        const int kNext = 1003, kContinue = 1007, kSize = 1011, kShape = 1002, kFirstVariant = 1000;
        const int kWindowTool = 1001, kDoorTool = 1002;
        PostMessageA(frame, WM_COMMAND, 907, 0);
        for (const char* name : {"", "Type", "Units"})
            ClickItem(WizardPage(program, name), kNext);
        HWND size = WizardPage(program, "General Size");
        ChooseText(size, kSize, "Large Floor");
        ClickItem(size, kNext);
        HWND shape = WizardPage(program, "Shape Selection");
        ChooseText(shape, kShape, "H-Shaped");
        SendDlgItemMessageA(shape, kFirstVariant, BM_CLICK, 0, 0);
        ClickItem(shape, kNext);
        for (const char* name : {"Height Information", "Material Selection"})
            ClickItem(WizardPage(program, name), kNext);

        // The 50 x 40 ft H laid out around the editor's client centre at 12 px a foot: on each
        // wall a door a fifth along and a window four fifths along, by clicks as the editor
        // takes them.
        HWND editorPage = WizardPage(program, "Editor");
        HWND editor = ChildFind(editorPage, "FloorPlanEditorClass");
        if (!editor)
            Fail("the Editor page has no editor window");
        RECT c;
        GetClientRect(editor, &c);
        const float t = 1.0f / 3.0f, u = 2.0f / 3.0f;
        const float h[12][2] = {{0, 0}, {t, 0}, {t, t}, {u, t}, {u, 0}, {1, 0},
                                {1, 1}, {u, 1}, {u, u}, {t, u}, {t, 1}, {0, 1}};
        // The plan is taller than the editor: it is scrolled a line (a foot, 12 px) at a time
        // until the point shows, as a user scrolls it; the editor starts unscrolled.
        int scrolled[2] = {0, 0};
        auto shown = [&](int bar, int want, int half) {
            int& pos = scrolled[bar == SB_VERT];
            while (abs(want - pos) >= half - 24) {
                SendMessageA(editor, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, want < pos ? SB_LINEUP : SB_LINEDOWN, 0);
                pos += want < pos ? -12 : 12;
            }
            return want - pos;
        };
        auto click = [&](float ux, float uy) {
            int x = shown(SB_HORZ, static_cast<int>(lroundf((ux * 50 - 25) * 12)), c.right / 2);
            int y = shown(SB_VERT, static_cast<int>(lroundf((uy * 40 - 20) * 12)), c.bottom / 2);
            LPARAM at = MAKELPARAM(c.right / 2 + x, c.bottom / 2 + y);
            SendMessageA(editor, WM_MOUSEMOVE, 0, at);
            SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageA(editor, WM_LBUTTONUP, 0, at);
            Idle(program.pi.hProcess);
        };
        for (int tool : {kDoorTool, kWindowTool}) {
            SendDlgItemMessageA(editorPage, tool, BM_CLICK, 0, 0);
            float along = tool == kDoorTool ? 0.2f : 0.8f;
            for (int i = 0; i < 12; ++i) {
                const float* a = h[i];
                const float* b = h[(i + 1) % 12];
                click(a[0] + (b[0] - a[0]) * along, a[1] + (b[1] - a[1]) * along);
            }
        }
        ClickItem(editorPage, kNext);
        ClickItem(WizardPage(program, "Detail"), kNext);
        HWND ready = WizardPage(program, "Ready to Build");
        int64_t start = EpochMs();
        ClickItem(ready, kNext);
        HWND completed = WizardPage(program, "Completed");
        int64_t done = EpochMs();
        Log("time plan %lld", static_cast<long long>(done - start));
        ClickItem(completed, kContinue);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        // The built design is modified: its save question answered No.
        HWND box = nullptr;
        if (WaitFor([&] { return (box = MessageBoxOf(program.pi.dwProcessId)) != nullptr; }, 10000))
            ClickItem(box, IDNO);
        if (program.Wait(20000) < 0) {
            TerminateProcess(program.pi.hProcess, 99);
            Fail("the program did not end within 20 s");
        }
    } catch (const StepFailure& e) {
        Log("plan failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        return 1;
    }
    return 0;
}

int Usage()
{
    fprintf(stderr, "usage: e2edriver probe | run BIN OUT GOLDEN FIXTURES | shot BIN BMP [FILE] | start BIN | open BIN FILE | tab BIN | report BIN FILE | height BIN FILE | plan BIN FILE\n");
    return 2;
}

} // namespace

// A 4000 x 3000 JPEG of smooth gradients (what a camera gives compresses alike) at path.
bool LargeJpegWrite(const std::string& path)
{
    const int width = 4000, height = 3000;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = static_cast<unsigned char>((x + y) & 0xFF);
        }
    return stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), 90) != 0;
}

// File > Import Image of JPEG as Material, into the program folder's Imported Images catalog
// (made anew for the run, and removed after it): from the dialog's OK to the catalog saved
// (its item is put in the world window before the save) and the program idle.
int ImportTime(const std::string& bin, const std::string& jpeg)
{
    const std::string catalog = bin + "\\Catalog\\Imported_Images.kvc";
    try {
        if (GetFileAttributesA(jpeg.c_str()) == INVALID_FILE_ATTRIBUTES && !LargeJpegWrite(jpeg))
            Fail("cannot write %s", jpeg.c_str());
        DeleteFileA(catalog.c_str());
        Program program;
        HWND frame = StartIdle(program, bin, "");
        SplashGone(program, frame);
        PostMessageA(frame, WM_COMMAND, kImportImage, 0);
        HWND dialog = nullptr;
        // The new catalog's note comes first; it is answered OK.
        if (!WaitFor(
                [&] {
                    if (HWND box = MessageBoxOf(program.pi.dwProcessId))
                        PostMessageA(box, WM_COMMAND, IDOK, 0);
                    return (dialog = TopFind("#32770", "Import Image")) != nullptr && GetDlgItem(dialog, 1010);
                },
                60000))
            Fail("no Import Image dialog");
        SetDlgItemTextA(dialog, 1010, jpeg.c_str());
        Idle(program.pi.hProcess, 60000);
        WIN32_FILE_ATTRIBUTE_DATA before{};
        if (!GetFileAttributesExA(catalog.c_str(), GetFileExInfoStandard, &before))
            Fail("no catalog at %s", catalog.c_str());
        int64_t start = EpochMs();
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        bool saved = WaitFor(
            [&] {
                WIN32_FILE_ATTRIBUTE_DATA now{};
                return GetFileAttributesExA(catalog.c_str(), GetFileExInfoStandard, &now) &&
                       (now.nFileSizeLow != before.nFileSizeLow ||
                        CompareFileTime(&now.ftLastWriteTime, &before.ftLastWriteTime) != 0);
            },
            60000);
        if (!saved)
            Fail("the catalog was not saved");
        Idle(program.pi.hProcess, 60000);
        int64_t done = EpochMs();
        Log("time import %lld", static_cast<long long>(done - start));
        CloseProgram(program, frame);
        DeleteFileA(catalog.c_str());
    } catch (const StepFailure& e) {
        Log("import failed: %s\nwindows:\n%s", e.what(), WindowList().c_str());
        DeleteFileA(catalog.c_str());
        return 1;
    }
    return 0;
}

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
    if (mode == "report" && argc == 4)
        return ReportTime(argv[2], argv[3]);
    if (mode == "height" && argc == 4)
        return PartHeightTime(argv[2], argv[3]);
    if (mode == "plan" && argc == 4)
        return PlanTime(argv[2], argv[3]);
    if (mode == "import" && argc == 4)
        return ImportTime(argv[2], argv[3]);
    return Usage();
}
