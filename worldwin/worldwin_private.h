// What the parts of the world window library share: the library's instance and class names,
// the world window's children, text, node names and images, the screen surface used while
// dragging, the arrow buttons of the tab bar and the tab page, and off-screen painting.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <functional>
#include "baselib.h"
#include "worldwin.h"
#include "../resources/worldwin/ids.h"

// Child ids of the world window.
enum { CHILD_TREEVIEW = 100, CHILD_TABBAR = 110, CHILD_TABPAGE = 120, CHILD_NOTEBOOK = 130 };

const int kClassNameSize = 260;
const int kNodeTextSize = 256;      // a node's name without its type character, terminated

struct WorldLibrary {
    HINSTANCE instance = nullptr;
    char worldClass[kClassNameSize] = "";
    char noteBookClass[kClassNameSize] = "";
    char tabBarClass[kClassNameSize] = "";
    char tabPageClass[kClassNameSize] = "";
    char treeViewClass[kClassNameSize] = "";
    // The one world window and its children while they exist.
    HWND world = nullptr;
    HWND noteBook = nullptr;
    HWND tabBar = nullptr;
    HWND tabPage = nullptr;
    HWND treeView = nullptr;
};
extern WorldLibrary gLib;

// The library's string id into buf; false (buf empty) when it is missing.
bool WorldStringLoad(int id, char* buf, int size);
// A warning box with the string (none when the string is missing); the answer.
int WorldMessage(HWND owner, int id, UINT type = MB_OK | MB_ICONWARNING, int captionId = 0);
// The result of a command the world window started: shown in the shell's error box unless it is
// 0 or 2 (cancelled); for commands that show no failure of their own.
void WorldCommandReport(ResultCode result);

// The library's text font, "Arial" at 8 points turned by angle degrees, selected into a
// device context while it lives.
class TextFont {
public:
    TextFont(HDC dc, int angle);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;
    bool Made() const { return font_ != nullptr; }
    bool Selected() const { return old_ != nullptr; }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_ = nullptr;
};

// The node's name without its type character, at most 255 bytes, into out (kNodeTextSize).
void NodeTextGet(const WorldTreeNode* node, char* out);
// An image handle that stands for a picture: neither 0, -1 nor -2.
bool NodeImageValid(const void* image);
// Deletes the node with its subtree; the preview bitmaps the tab page made for the subtree go
// with it. 0, or 1 when the tree could not delete it.
int32_t WorldNodeDelete(WorldTreeNode* node);
// True when node lies in the subtree of top (top itself included).
bool NodeInSubtree(const WorldTreeNode* node, const WorldTreeNode* top);

// The screen surface that drags draw on, over every window, and the pointer on the screen.
HDC ScreenSurfaceGet(void);
void ScreenSurfaceRelease(HDC dc);
POINT CursorScreenGet(void);

// Window procedures.
LRESULT CALLBACK WorldWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK NoteBookWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabBarWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabPageWndProc(HWND, UINT, WPARAM, LPARAM);

// The tree's root and what the exports do to the tree view.
WorldTreeNode* TreeViewRoot(void);
void TreeViewRowCountDrop(void);
bool TreeViewRedraw(void);

// The node the notebook shows, or null.
WorldTreeNode* NoteBookNodeGet(void);

// Arrow buttons of the tab bar and the tab page.
enum ArrowState { ARROW_NORMAL = 1, ARROW_PRESSED = 2, ARROW_DISABLED = 4 };
// A button with its state and a triangle (two, one under the other, when doubled).
void ArrowButtonDraw(HDC dc, const RECT& r, int state, bool up, bool doubled);
// The states that a scroll offset gives the two arrows (limits: top 0, bottom <= 0).
int UpArrowStateFor(int offset, int topLimit);
int DownArrowStateFor(int offset, int bottomLimit);

// Copies a picture made transparent by its monochrome mask (white where transparent): inverted
// in, masked, inverted again.
void MaskedCopy(HDC dc, int x, int y, int width, int height, HDC image, HDC mask, int sx, int sy);

// Paints the window: paint draws into a bitmap of the client size (client: (0, 0, w, h)),
// which is then copied to the window.
void PaintOffScreen(HWND window, const std::function<void(HDC dc, const RECT& client)>& paint);
