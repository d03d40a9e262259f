// The world window library as the program meets it: worldwin.dll loaded by name, with the
// real shell and engine behind it. Its calls into the shell pass through recording seams put
// into the library's import table (by default they go on to the real shell), and so does the
// screen surface that drags draw on (a bitmap of the screen's size here, since the null
// display driver keeps no screen) and the pointer's place on the screen. Its timers are
// recorded too ("SetTimer" with the id and the period, "KillTimer" with the id).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "baselib.h"
#include "kvdr.h"
#include "worldwin.h"
#include "../../resources/worldwin/ids.h"
#include "../anyfile/dialogscript.h"
#include "../calllog.h"
#include "../messages.h"

// ---- The library ------------------------------------------------------------------------

struct WorldExports {
    decltype(&WSWorldAdd) WSWorldAdd;
    decltype(&WSWorldDel) WSWorldDel;
    decltype(&WSWorldNoteBookRedraw) WSWorldNoteBookRedraw;
    decltype(&TreeViewRootNodeGet) TreeViewRootNodeGet;
    decltype(&TreeViewHighlightGet) TreeViewHighlightGet;
    decltype(&TreeViewHighlightSet) TreeViewHighlightSet;
    decltype(&TreeViewIconGet) TreeViewIconGet;
    decltype(&TabPageDragOff) TabPageDragOff;
    decltype(&Draw3DFrame) Draw3DFrame;
    decltype(&WorldFontCreate) WorldFontCreate;
};

HMODULE WorldLibrary();
const WorldExports& Ww();

// ---- Seams ------------------------------------------------------------------------------

namespace seams {
// Forgets calls and answers; every seam goes on to the real shell again.
void Reset();
// name answers what answer gives for each call instead of reaching the shell.
void Handle(const char* name, std::function<intptr_t(const Call&)> answer);
void Answer(const char* name, intptr_t value);
std::vector<Call> CallsOf(const std::string& name);
int Count(const std::string& name);
// The names of the calls so far, in order, leaving out those in skip.
std::vector<std::string> Names(const std::vector<std::string>& skip = {});
void Clear();
} // namespace seams

// The screen that the library draws drags on: a white bitmap of the screen's size.
namespace screen {
void Clear();
COLORREF Pixel(int x, int y);
// The bounding box of every pixel that is not white; empty when there is none.
RECT Drawn();
bool Nothing();
// The pointer's place that the library reads.
void CursorSet(POINT p);
} // namespace screen

// The GDI objects the library makes (bitmaps, device contexts, fonts, pens, brushes, regions,
// and an icon's bitmaps that it asks for) and deletes.
namespace gdi {
void Forget();
size_t Live();                      // made and not deleted since Forget
int DoubleDeletes();                // deleted again after being deleted
std::vector<HGDIOBJ> Foreign();     // deleted by the library but made by someone else
} // namespace gdi

// ---- Pixels -------------------------------------------------------------------------------

// A window's client area read from its device context.
class Pixels {
public:
    explicit Pixels(HWND window);
    int Width() const { return width_; }
    int Height() const { return height_; }
    COLORREF At(int x, int y) const;
    // How many pixels of the rectangle have the colour.
    int Count(const RECT& r, COLORREF colour) const;
    // Places (top-left) where the picture appears exactly.
    std::vector<POINT> Find(const Pixels& picture) const;
    // A picture of width x height drawn by draw onto a background of the colour.
    static Pixels Drawn(int width, int height, COLORREF background, const std::function<void(HDC)>& draw);

private:
    Pixels() = default;
    int width_ = 0, height_ = 0;
    std::vector<COLORREF> rgb_;
};

COLORREF Sys(int index);
// A bitmap of the screen's kind in one colour, the caller's to delete.
HBITMAP SolidBitmap(int width, int height, COLORREF colour);

// ---- Windows ------------------------------------------------------------------------------

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
};
// Runs act while every message box that comes up is recorded and answered with the button.
std::vector<Box> WithBoxes(const std::function<void()>& act, int button = IDOK);

// Runs act, during which a popup menu comes up: its items are recorded, then the item with the
// command (0: none, the menu closes) is chosen. The calls' WM_COMMAND is dispatched before the
// answer comes back.
std::string WithMenu(const std::function<void()>& act, int command);

// Records the library's private messages (WWM_...) that reach a window, and still hands them on.
class Spy {
public:
    explicit Spy(HWND window);
    ~Spy();
    std::vector<LPARAM> Of(UINT message) const;
    void Clear() { seen_.clear(); }

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND window_;
    WNDPROC old_;
    std::vector<std::pair<UINT, LPARAM>> seen_;
};

// ---- Trees --------------------------------------------------------------------------------

// A node: kind, name (a plain typed string), flags, instance, owner; no image.
WorldTreeNode* Node(int kind, const char* name, uint32_t flags = 0, RPartInst* inst = nullptr, uint32_t owner = 0);
WorldTreeNode* Add(WorldTreeNode* parent, WorldTreeNode* child);

// Catalog records that a tree's items stand for: a file with its summary flags and part
// instances of that file.
class Catalog {
public:
    explicit Catalog(uint32_t summaryFlags = 0, int32_t openFileIndex = 3);
    RPartInst* Part(PartKind kind);
    RFile* File() { return &file_; }

private:
    RSummary summary_ = {};
    RFile file_ = {};
    std::vector<std::unique_ptr<RPartInst>> parts_;
};

// ---- The world window in a frame -------------------------------------------------------

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A frame of its own (800 x 600 client) with the world window as child 5 at the left,
    // 228 wide and height high.
    void WorldCreate(int height = 560, int width = 228);
    HWND Child(int id) const { return GetDlgItem(world, id); }
    RECT ChildRect(int id) const;
    // Paints the frame and everything in it again.
    void Paint();
    // Sends a mouse message with client coordinates (and the key flags).
    static void Mouse(HWND w, UINT message, int x, int y, WPARAM keys = 0);
    // Puts the system's pointer at a client point, for the moves the system makes up itself.
    static void PointerAt(HWND w, int x, int y);
    // The SWM_DOCKWORLD sides the frame was sent.
    std::vector<LPARAM> docks;

    HWND frame = nullptr;
    HWND world = nullptr;

private:
    static LRESULT CALLBACK FrameProc(HWND, UINT, WPARAM, LPARAM);
};
