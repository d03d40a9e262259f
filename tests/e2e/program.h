// What the end-to-end drivers know of the program: its window classes, how its message boxes,
// views, world window and parts look from outside, and how it is started, waited for and
// ended. A step that does not happen throws StepFailure (session.h).
#pragma once

#include "session.h"

const char kFrameClass[] = "CorvaneFrameClass";
const char kViewClass[] = "CorvaneViewClass";
const char kStartupCaption[] = "Domvira3D - Getting Started";

int64_t EpochMs();
std::string IniPath();
bool Exists(const std::string& path);
bool EndsWith(const std::string& text, const std::string& end);
bool Contains(const std::string& text, const std::string& part);      // any case

// A message box of the process: a dialog with the icon and text controls a box has, and
// neither the edit of a file dialog nor the bar of a transfer.
HWND MessageBoxOf(DWORD process);
// The view windows of the frame, in z order.
std::vector<HWND> Views(HWND frame);
// The view on top, which the frame's commands act on.
HWND ActiveViewOf(HWND frame);
// A toolbar button's state as TB_ISBUTTONENABLED or TB_ISBUTTONCHECKED answers it.
bool ToolbarButtonIs(HWND frame, UINT message, int button);
// Where a view shows its scene: its client area.
RECT Viewport(HWND view);
POINT ScreenOf(HWND view, POINT inView);
// The window's thread has handled what came before (bounded).
bool Answers(HWND w, DWORD ms);
// Waits until the screen rectangle has kept its pixels for quiet ms and the window's thread
// answers. Answers the moment of the rectangle's last change since `since` (when it looked
// like `before`), or -1 when it did not settle within ms.
int64_t SettledAt(HWND w, const RECT& screen, Picture before, int64_t since, DWORD quiet, DWORD ms);

// Does what opens a dialog of the program and returns the dialog, in front.
HWND DialogAfter(Program& program, const std::function<void()>& action, const char* what, DWORD ms = 10000);
// Types a name over the file name a dialog offers and waits until the dialog is gone.
void FileDialogAnswer(Program& program, HWND dialog, const std::string& name, DWORD ms = 20000);
// Clicks a dialog's button where a user would.
void ButtonClick(HWND dialog, int id);
// The button of a dialog of the program pressed with the mouse, the dialog brought to front.
void ClickItem(HWND dialog, int id);

// ---- The world window ----------------------------------------------------------------------

const char kWorldClass[] = "CorvaneWorldClass";
const int kTreeId = 100, kTabPageId = 120;
const int kIndent = 21;         // a tree row's indent per level

// The tree's row height: the text height of "Arial" 8 points on this display, + 2, at least 16.
int TreeRowHeight(HWND tree);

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

Tree TreeOf(HWND frame);
// The catalog's rows opened down to its scene (root, file, document, scene), the scene
// clicked: the notebook shows it. The time from the click to the page painted and the
// program idle.
int64_t CatalogSceneShow(Program& program, HWND frame);
// The first item of the tab page: its picture's centre (a 64 x 64 preview in a cell of 72,
// its image band starting 8 pixels down).
POINT FirstItem(HWND page);

// ---- Parts in pictures ---------------------------------------------------------------------

// The part in a picture: among the pixels that differ from a background of the same size
// (the empty room), those near the commonest colour, counted in steps of 8 per channel (the
// handles and the box drawn around a selected part are smaller and of other colours); how
// many, their centre, and a point inside them (where a press lands on the part itself).
struct Blob {
    int count = 0;
    double x = 0, y = 0;
    POINT on = {-1, -1};
    uint32_t colour = 0;
};

bool Near(uint32_t a, uint32_t b, int tolerance);
// colour: the part's colour found in an earlier picture, else the commonest one here.
Blob PartOf(const Picture& p, const Picture& background, const uint32_t* colour = nullptr);

// The shift that lays most of the pixels changed against the background (the part with its
// handles and box) in one picture on changed pixels in the next: a sample of every third
// pixel, shifts in steps of 2; and the share of the sample it lays there.
struct Shift {
    int dx = 0, dy = 0;
    double overlap = 0;
};

Shift ChangedShift(const Picture& from, const Picture& to, const Picture& background);
// The picture with only the part's pixels, the rest the background's.
Picture PartOnly(const Picture& p, const Picture& background, uint32_t colour);

// The pixels that changed between two pictures, grouped into 4-connected regions: each
// region's size, centre and the changed pixel nearest that centre.
struct Region {
    int count = 0;
    POINT at = {-1, -1};
    double x = 0, y = 0;
};
std::vector<Region> ChangedRegions(const Picture& a, const Picture& b);

// ---- The program's process -----------------------------------------------------------------

// Starts the program with the arguments and waits for its frame, idle, splash gone.
HWND StartIdle(Program& program, const std::string& bin, const std::string& arguments, DWORD ms = 60000);
void CloseProgram(Program& program, HWND frame);
// Waits until every view of the frame has painted something that is not one colour.
std::vector<HWND> ViewsPainted(HANDLE process, HWND frame, size_t at_least, DWORD ms);
// The splash gone (its timer ends it after 5 s) and the frame's thread past hiding it.
void SplashGone(Program& program, HWND frame);
