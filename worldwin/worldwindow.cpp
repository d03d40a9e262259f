// The world window library: its start, its window classes, the exports the shell and the
// engine call, the drawing helpers the other windows share, and the world window itself
// (its four children and their layout, the painted frame with the notebook's binding rings,
// the splitter between tree and notebook, and dragging the window to the frame's other side).
#include <windows.h>
#include <windowsx.h>
#include <algorithm>
#include <vector>
#include "textcopy.h"
#include "uishell.h"
#include "worldwin_private.h"

// Registers the window classes when the DLL loads and runs the world window, which holds a tree
// view above a notebook strip, a tab page and a tab bar. WM_CREATE makes the children without a
// size, WM_SIZE computes the rectangles in gWin and places the children, and painting and mouse
// handling then read those rectangles. Drags mark their progress by inverting screen pixels, so a
// mark must be drawn again at the same place before it moves or ends. The exports that add, delete
// and show tree nodes reach the other windows through the handles in gLib.
WorldLibrary gLib;

namespace {

const int kMinNoteBookHeight = 248;
const int kSplitterHeight = 7;
const int kCaptionHeight = 22;
const int kTabBarWidth = 16;
const int kDragBarHeight = 5;

enum MouseState { MOUSE_IDLE = 1, MOUSE_SPLITTER = 2, MOUSE_BODY = 4 };

// There is a single instance, gWin, which WorldCreate resets. The rectangles stay empty until the
// first WM_SIZE runs WorldLayout.
struct WorldWindowState {
    HBITMAP ring = nullptr;
    HBITMAP ringMask = nullptr;
    int ringWidth = 0;
    int ringHeight = 0;
    HCURSOR splitCursor = nullptr;
    // Measured from the splitter's top edge to the bottom of the client area, so it covers the
    // splitter, the caption strip, the page and the lower border.
    int noteBookHeight = kMinNoteBookHeight;
    // Layout, in client coordinates.
    RECT frame = {}, inner = {}, splitter = {}, tree = {}, caption = {}, tabBar = {}, binding = {}, page = {};
    int mouse = MOUSE_IDLE;
    int dragY = 0;              // the splitter's drag bar: its middle, client y
    int pressOffset = 0;        // body drag: press x from the window's left edge
    RECT outline = {};          // body drag: the outline last drawn, screen coordinates
};
WorldWindowState gWin;

// ---- Drawing helpers ----------------------------------------------------------------------

void FillSolid(HDC dc, const RECT& r, int colour)
{
    // GetSysColorBrush takes a COLOR_ index, not an RGB value, and its brush belongs to the
    // system, so it is not deleted.
    FillRect(dc, &r, GetSysColorBrush(colour));
}

// The splitter's drag bar: as wide as the splitter, 5 pixels high from y - 2, inverted on the
// screen with a checker pattern (drawing it again erases it).
void DragBarInvert(HWND world, int y)
{
    // One WORD per row, because CreateBitmap wants its rows aligned to 16 bits; the alternating
    // rows set every other pixel.
    static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    POINT at = {gWin.splitter.left, y - 2};
    ClientToScreen(world, &at);
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
    HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
    HDC screen = ScreenSurfaceGet();
    if (screen && brush) {
        HGDIOBJ old = SelectObject(screen, brush);
        // PATINVERT XORs the pattern into the screen, so a second call with the same y restores
        // the pixels exactly.
        PatBlt(screen, at.x, at.y, gWin.splitter.right - gWin.splitter.left, kDragBarHeight, PATINVERT);
        SelectObject(screen, old);
    }
    ScreenSurfaceRelease(screen);
    if (brush)
        DeleteObject(brush);
    if (pattern)
        DeleteObject(pattern);
}

// The body's outline on the screen, drawn by inverting (drawing it again erases it).
void OutlineInvert(const RECT& r)
{
    HDC screen = ScreenSurfaceGet();
    if (!screen)
        return;
    int oldRop = SetROP2(screen, R2_NOT);
    // Without the null brush Rectangle would invert the whole interior and not just the border
    // line.
    HGDIOBJ oldBrush = SelectObject(screen, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(screen, GetStockObject(BLACK_PEN));
    Rectangle(screen, r.left, r.top, r.right, r.bottom);
    SelectObject(screen, oldPen);
    SelectObject(screen, oldBrush);
    SetROP2(screen, oldRop);
    ScreenSurfaceRelease(screen);
}

// ---- World window -------------------------------------------------------------------------

HWND ChildCreate(HWND world, const char* cls, int id, DWORD extraStyle, int failureId)
{
    // The size is zero here because the layout is not known yet; WorldSize gives the child its
    // place. A failure is reported but only yields null, which ChildPlace skips.
    HWND child = CreateWindowExA(0, cls, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | extraStyle, 0, 0, 0, 0,
                                 world, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), gLib.instance, nullptr);
    if (!child)
        WorldMessage(world, failureId);
    return child;
}

LRESULT WorldCreate(HWND world, const CREATESTRUCTA* create)
{
    gLib.world = world;
    // Clears what an earlier world window left behind, including its mouse state and layout.
    gWin = WorldWindowState();
    gWin.ring = LoadBitmapA(gLib.instance, MAKEINTRESOURCEA(IDB_RING));
    gWin.ringMask = LoadBitmapA(gLib.instance, MAKEINTRESOURCEA(IDB_RING_MASK));
    BITMAP info = {};
    if (gWin.ring && GetObjectA(gWin.ring, sizeof info, &info)) {
        gWin.ringWidth = info.bmWidth;
        gWin.ringHeight = info.bmHeight;
    }
    gWin.splitCursor = LoadCursorA(gLib.instance, MAKEINTRESOURCEA(IDC_SPLIT));

    gLib.noteBook = ChildCreate(world, gLib.noteBookClass, CHILD_NOTEBOOK, 0, IDS_NO_NOTEBOOK);
    gLib.tabBar = ChildCreate(world, gLib.tabBarClass, CHILD_TABBAR, 0, IDS_NO_TABBAR);
    gLib.tabPage = ChildCreate(world, gLib.tabPageClass, CHILD_TABPAGE, 0, IDS_NO_TABPAGE);
    gLib.treeView = ChildCreate(world, gLib.treeViewClass, CHILD_TREEVIEW, WS_VSCROLL, IDS_NO_TREEVIEW);

    // The notebook starts with half the window's height but not less than 248: a height of 600
    // gives 300, while 400 gives 200 and is raised to 248. The first WM_SIZE arrives after
    // WM_CREATE, so the first layout already uses this value.
    int half = static_cast<int>(create->cy * 0.5);
    gWin.noteBookHeight = half > kMinNoteBookHeight ? half : kMinNoteBookHeight;
    return 0;
}

void WorldDestroy(HWND world)
{
    if (gWin.ring)
        DeleteObject(gWin.ring);
    if (gWin.ringMask)
        DeleteObject(gWin.ringMask);
    gWin.ring = gWin.ringMask = nullptr;
    // The handle is cleared only if it is still this window's.
    if (gLib.world == world)
        gLib.world = nullptr;
}

// Splits the client area from top to bottom into tree, splitter, caption strip and the row with
// binding, page and tab bar. With w = 300, h = 600 and a notebook height of 248, inner is (8, 2,
// 295, 598), the tree ends at y = 352, the splitter at 359 and the caption at 381, and the tab bar
// starts at x = 279. The min and max calls keep the edges within inner when the window is too low
// or too narrow for the fixed sizes.
void WorldLayout(int w, int h)
{
    SetRect(&gWin.frame, 6, 0, w - 3, h);
    SetRect(&gWin.inner, 8, 2, w - 5, h - 2);
    const RECT& in = gWin.inner;
    int splitTop = std::max<int>(h - gWin.noteBookHeight, in.top);
    int splitBottom = std::min<int>(splitTop + kSplitterHeight, in.bottom);
    SetRect(&gWin.splitter, in.left, splitTop, in.right, splitBottom);
    SetRect(&gWin.tree, in.left, in.top, in.right, splitTop);
    int captionBottom = std::min<int>(splitBottom + kCaptionHeight, in.bottom);
    SetRect(&gWin.caption, in.left, splitBottom, in.right, captionBottom);
    int barLeft = std::max<int>(in.right - kTabBarWidth, in.left);
    SetRect(&gWin.tabBar, barLeft, captionBottom, in.right, in.bottom);
    // The right edge is ringWidth itself, not inner.left + ringWidth, because RingsDraw puts the
    // rings at x = 0, across the frame's left edge.
    SetRect(&gWin.binding, in.left, captionBottom, std::min(gWin.ringWidth, barLeft), in.bottom);
    SetRect(&gWin.page, gWin.binding.right, captionBottom, barLeft, in.bottom);
}

void ChildPlace(HWND child, const RECT& r)
{
    if (!child)
        return;
    MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    // Repaints the child at once, even when the move left its size unchanged.
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
}

// The layout has to be computed first, since the placing reads it. The notebook window gets only
// the caption strip; the page and the tab bar below it are separate children of the world window.
void WorldSize(int w, int h)
{
    WorldLayout(w, h);
    ChildPlace(gLib.noteBook, gWin.caption);
    ChildPlace(gLib.tabBar, gWin.tabBar);
    ChildPlace(gLib.tabPage, gWin.page);
    ChildPlace(gLib.treeView, gWin.tree);
}

void RingsDraw(HDC dc)
{
    HDC ring = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    if (ring && mask) {
        HGDIOBJ oldRing = SelectObject(ring, gWin.ring);
        HGDIOBJ oldMask = SelectObject(mask, gWin.ringMask);
        // Draws whole rings only. With the caption ending at 381, the page at 598 and a ring 20
        // high, the limit is 578, so rings start at 381, 401 and so on up to 561. The step is the
        // ring height, so the caller must rule out zero or the loop would not end.
        for (int y = gWin.caption.bottom; y < gWin.page.bottom - gWin.ringHeight; y += gWin.ringHeight)
            MaskedCopy(dc, 0, y, gWin.ringWidth, gWin.ringHeight, ring, mask, 0, 0);
        SelectObject(ring, oldRing);
        SelectObject(mask, oldMask);
    }
    if (ring)
        DeleteDC(ring);
    if (mask)
        DeleteDC(mask);
}

// Paints only what the children do not cover: the margin outside the frame, the frame, the binding
// strip and the splitter. The rectangles come from the last WM_SIZE, not from client.
void WorldPaint(HDC dc, const RECT& client)
{
    HRGN face = CreateRectRgnIndirect(&client);
    HRGN cut = CreateRectRgnIndirect(&gWin.frame);
    if (face && cut) {
        // Cutting out the frame leaves just the margin to fill: 6 pixels on the left and 3 on the
        // right.
        CombineRgn(face, face, cut, RGN_DIFF);
        SetRectRgn(cut, gWin.splitter.left, gWin.splitter.top, gWin.splitter.right, gWin.splitter.bottom);
        CombineRgn(face, face, cut, RGN_DIFF);
        FillRgn(dc, face, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (face)
        DeleteObject(face);
    if (cut)
        DeleteObject(cut);
    Draw3DFrame(dc, gWin.frame.left, gWin.frame.top, gWin.frame.right, gWin.frame.bottom, 1);
    FillSolid(dc, gWin.binding, COLOR_WINDOW);
    FillSolid(dc, gWin.splitter, COLOR_BTNFACE);
    Draw3DFrame(dc, gWin.splitter.left, gWin.splitter.top, gWin.splitter.right, gWin.splitter.bottom, 0);
    // In a window so narrow that the tab bar begins left of the ring's width, the rings would run
    // into the page, so they are left out.
    if (gWin.ring && gWin.ringMask && gWin.ringWidth > 0 && gWin.ringHeight > 0 && gWin.page.left >= gWin.ringWidth)
        RingsDraw(dc);
}

void WorldButtonDown(HWND world, int x, int y)
{
    POINT p = {x, y};
    // With the capture, moves and the release still arrive when the pointer leaves the window,
    // which both drags need to finish.
    SetCapture(world);
    if (PtInRect(&gWin.splitter, p)) {
        SetCursor(gWin.splitCursor);
        gWin.mouse = MOUSE_SPLITTER;
        gWin.dragY = y;
        DragBarInvert(world, y);
        return;
    }
    gWin.mouse = MOUSE_BODY;
    GetClientRect(world, &gWin.outline);
    // Two points are passed so that both corners of the rectangle are converted to screen
    // coordinates.
    MapWindowPoints(world, nullptr, reinterpret_cast<POINT*>(&gWin.outline), 2);
    OutlineInvert(gWin.outline);
    gWin.pressOffset = x;
}

void WorldMouseMove(HWND world, int x, int y)
{
    switch (gWin.mouse) {
    case MOUSE_IDLE: {
        POINT p = {x, y};
        // The world window's class has no cursor of its own, so the shape is set on each idle
        // move.
        SetCursor(PtInRect(&gWin.splitter, p) && gWin.splitCursor ? gWin.splitCursor : LoadCursorA(nullptr, IDC_ARROW));
        break;
    }
    case MOUSE_SPLITTER:
        // Erase at the old position, move, draw at the new one. Changing dragY before the first
        // call would leave the old bar on the screen.
        DragBarInvert(world, gWin.dragY);
        // Keeps the bar's middle at least 2 pixels from inner's top and bottom edges, which
        // matches the 2 pixels the bar reaches above its middle.
        gWin.dragY = std::min<int>(std::max<int>(y, gWin.inner.top + 2), gWin.inner.bottom - 2);
        DragBarInvert(world, gWin.dragY);
        break;
    case MOUSE_BODY: {
        OutlineInvert(gWin.outline);
        POINT p = {x, y};
        ClientToScreen(world, &p);
        // Only the x position follows the pointer. If the press was at client x 40 and the pointer
        // is now at screen x 700, the outline's left edge goes to 660.
        OffsetRect(&gWin.outline, (p.x - gWin.pressOffset) - gWin.outline.left, 0);
        OutlineInvert(gWin.outline);
        break;
    }
    }
}

void WorldButtonUp(HWND world, int x, int y)
{
    if (gWin.mouse == MOUSE_SPLITTER) {
        WorldMouseMove(world, x, y);     // the release point is where the bar ends
        ReleaseCapture();
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        gWin.mouse = MOUSE_IDLE;
        // The move above left the bar drawn, so this call erases it. It must come before anything
        // repaints the pixels under the bar.
        DragBarInvert(world, gWin.dragY);
        RECT client;
        GetClientRect(world, &client);
        // The bar's top edge becomes the splitter's top: with a client height of 600 and dragY 300
        // the height is 302, and WorldLayout puts the splitter at 298.
        int height = client.bottom - (gWin.dragY - 2);
        // The lower limit of 9 is the splitter's 7 pixels plus the 2 below inner; the upper limit
        // keeps the splitter's top from rising above inner's top at 2.
        gWin.noteBookHeight = std::max(9, std::min<int>(height, client.bottom - 2));
        InvalidateRect(world, nullptr, FALSE);
        // A posted WM_SIZE with the unchanged client size runs the new layout. Windows delivers
        // WM_PAINT only once no posted messages wait, so the repaint requested above already sees
        // the new rectangles.
        PostMessageA(world, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        return;
    }
    if (gWin.mouse == MOUSE_BODY) {
        WorldMouseMove(world, x, y);
        ReleaseCapture();
        gWin.mouse = MOUSE_IDLE;
        // The outline is erased before the parent is told, because the parent may move or repaint
        // windows under it.
        OutlineInvert(gWin.outline);
        HWND frame = GetParent(world);
        if (!frame)
            return;
        POINT centre = {(gWin.outline.left + gWin.outline.right) / 2, (gWin.outline.top + gWin.outline.bottom) / 2};
        ScreenToClient(frame, &centre);
        RECT client;
        GetClientRect(frame, &client);
        // The outline's centre decides the side: 1 for the left half of the parent, 2 for the
        // right. In a parent 1000 wide a centre at 500 counts as right. A click without movement
        // sends the message too, with the window's present position.
        SendMessageA(frame, SWM_DOCKWORLD, 0, centre.x >= client.right / 2 ? 2 : 1);
    }
}

// ---- Library start ------------------------------------------------------------------------

bool ClassRegister(const char* name, WNDPROC proc, UINT style, bool arrow)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = gLib.instance;
    // A null class cursor keeps Windows from resetting the shape on each mouse move, so the window
    // can choose it itself, as WorldMouseMove does.
    wc.hCursor = arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    wc.lpszClassName = name;
    wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    return RegisterClassExA(&wc) != 0;
}

// name points at the buffer in gLib and is no copy, so a string loaded through one table is seen
// by each later call of Classes().
struct ClassEntry {
    char* name;
    int nameId;
    WNDPROC proc;
    UINT style;
    bool arrow;
    int failureId;
};

// In the order they are registered.
std::vector<ClassEntry> Classes()
{
    return {
        {gLib.worldClass, IDS_WORLD_CLASS, WorldWndProc, CS_HREDRAW | CS_VREDRAW, false, IDS_NO_WORLD_CLASS},
        {gLib.noteBookClass, IDS_NOTEBOOK_CLASS, NoteBookWndProc, 0, true, IDS_NO_NOTEBOOK_CLASS},
        {gLib.tabBarClass, IDS_TABBAR_CLASS, TabBarWndProc, 0, true, IDS_NO_TABBAR_CLASS},
        {gLib.treeViewClass, IDS_TREEVIEW_CLASS, TreeViewWndProc, CS_DBLCLKS, true, IDS_NO_TREEVIEW_CLASS},
        {gLib.tabPageClass, IDS_TABPAGE_CLASS, TabPageWndProc, CS_DBLCLKS, false, IDS_NO_TABPAGE_CLASS},
    };
}

// Loading the first class name doubles as a test that the string resources can be read. If the
// message for that failure cannot be loaded either, a built-in text is shown and FALSE makes the
// load of the DLL fail. A class that cannot be registered is only reported, and the load still
// succeeds.
BOOL LibraryAttach(HINSTANCE instance)
{
    gLib.instance = instance;
    if (!WorldStringLoad(IDS_WORLD_CLASS, gLib.worldClass, kClassNameSize)) {
        char text[kClassNameSize];
        if (!WorldStringLoad(IDS_NO_STRING, text, sizeof text)) {
            MessageBoxA(nullptr, "Could not load world window resources!", nullptr, MB_OK | MB_ICONWARNING);
            return FALSE;
        }
        MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONWARNING);
    }
    // The world class name was already loaded by the test above.
    for (const ClassEntry& c : Classes())
        if (c.nameId != IDS_WORLD_CLASS)
            WorldStringLoad(c.nameId, c.name, kClassNameSize);
    for (const ClassEntry& c : Classes())
        if (!ClassRegister(c.name, c.proc, c.style, c.arrow))
            WorldMessage(nullptr, c.failureId);
    return TRUE;
}

// A library that is unloaded takes its classes with it, so that no class is left pointing at
// code that is gone and a later load registers them again.
void LibraryDetach(void)
{
    for (const ClassEntry& c : Classes())
        if (c.name[0])
            UnregisterClassA(c.name, gLib.instance);
}

} // namespace

// ---- Shared helpers ---------------------------------------------------------------------

bool WorldStringLoad(int id, char* buf, int size)
{
    // Leaves a valid empty string on failure, so size must be at least 1. A string of length zero
    // counts as missing.
    buf[0] = '\0';
    return LoadStringA(gLib.instance, id, buf, size) > 0;
}

int WorldMessage(HWND owner, int id, UINT type, int captionId)
{
    char text[512], caption[kClassNameSize];
    if (!WorldStringLoad(id, text, sizeof text))
        return 0;
    // caption is filled only if an id was given and its string exists; otherwise it stays
    // uninitialised and must not be used. MessageBox shows its default title for null.
    bool titled = captionId && WorldStringLoad(captionId, caption, sizeof caption);
    return MessageBoxA(owner, text, titled ? caption : nullptr, type);
}

void WorldCommandReport(ResultCode result)
{
    if (result != RC_OK && result != RC_CANCELLED)
        SErrorMessageShow(result, nullptr);
}

TextFont::TextFont(HDC dc, int angle) : dc_(dc), font_(WorldFontCreate(dc, "Arial", 8, angle))
{
    if (font_)
        old_ = SelectObject(dc, font_);
}

TextFont::~TextFont()
{
    // The old font goes back first, since GDI cannot properly delete a font that is still
    // selected. The device context must therefore outlive this object.
    if (old_)
        SelectObject(dc_, old_);
    if (font_)
        DeleteObject(font_);
}

// A leading '2' marks UTF-16 text, low byte first: the bytes 0x41 0x00 after it become "A". Other
// names are copied as bytes from the second character on. A null node gives an empty string.
void NodeTextGet(const WorldTreeNode* node, char* out)
{
    out[0] = '\0';
    if (!node)
        return;
    const char* name = node->name;
    if (name[0] == '2') {
        // UTF-16 text, unaligned: at most 127 characters fit in the 255 bytes after the type.
        WCHAR wide[128];
        int n = 0;
        while (n < 127) {
            WCHAR c = static_cast<WCHAR>(static_cast<unsigned char>(name[1 + 2 * n]) |
                                         static_cast<unsigned char>(name[2 + 2 * n]) << 8);
            if (!c)
                break;
            wide[n++] = c;
        }
        // The length is passed explicitly because wide is not terminated. An empty name, or one
        // whose converted form does not fit, makes the call return 0, and out becomes empty.
        int made = WideCharToMultiByte(CP_ACP, 0, wide, n, out, kNodeTextSize - 1, nullptr, nullptr);
        out[made > 0 ? made : 0] = '\0';
        return;
    }
    TextCopyPart(out, kNodeTextSize, name + 1, kNodeTextSize - 1);
}

bool NodeImageValid(const void* image)
{
    intptr_t v = reinterpret_cast<intptr_t>(image);
    return v != 0 && v != -1 && v != -2;
}

// Climbs from node through its parents, so the cost depends on the depth and not on the size of
// the subtree. If either argument is null the result is false.
bool NodeInSubtree(const WorldTreeNode* node, const WorldTreeNode* top)
{
    for (WorldTreeNode* n = const_cast<WorldTreeNode*>(node); n; n = TreeParentGet(n))
        if (n == top)
            return true;
    return false;
}

int32_t WorldNodeDelete(WorldTreeNode* node)
{
    if (!node)
        return 1;
    // An explicit stack visits the whole subtree without recursion, so a deep tree does not use up
    // the call stack.
    std::vector<WorldTreeNode*> stack = {node};
    while (!stack.empty()) {
        WorldTreeNode* n = stack.back();
        stack.pop_back();
        // The flag marks the bitmaps made as previews; images without it are left alone, as they
        // are not this function's to delete.
        if ((n->flags & WNODE_PREVIEW_MADE) && NodeImageValid(n->image)) {
            DeleteObject(static_cast<HGDIOBJ>(n->image));
            // The handle and flag are reset so that no node keeps a deleted bitmap if TreeNodeDel
            // fails afterwards.
            n->image = reinterpret_cast<void*>(KV_BAD_HANDLE);
            n->flags &= ~WNODE_PREVIEW_MADE;
        }
        for (WorldTreeNode* c = TreeChildFirstGet(n); c; c = TreeSiblingNextGet(c))
            stack.push_back(c);
    }
    return TreeNodeDel(node);
}

HDC ScreenSurfaceGet(void)
{
    return GetDC(nullptr);
}

void ScreenSurfaceRelease(HDC dc)
{
    if (dc)
        ReleaseDC(nullptr, dc);
}

POINT CursorScreenGet(void)
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    return p;
}

void MaskedCopy(HDC dc, int x, int y, int width, int height, HDC image, HDC mask, int sx, int sy)
{
    // A monochrome mask takes the text and background colours: black and white here.
    COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    // For a screen byte 0x55 and an image byte 0x0F the first step gives 0x5A. Where the mask is
    // white, 0x5A stays and the last step returns 0x55, the old screen; where it is black, 0
    // remains and the last step yields 0x0F, the image.
    BitBlt(dc, x, y, width, height, image, sx, sy, SRCINVERT);
    BitBlt(dc, x, y, width, height, mask, sx, sy, SRCAND);
    BitBlt(dc, x, y, width, height, image, sx, sy, SRCINVERT);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

void PaintOffScreen(HWND window, const std::function<void(HDC dc, const RECT& client)>& paint)
{
    PAINTSTRUCT ps;
    HDC target = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // A client area without width or height gets no bitmap, and paint then runs on the window's
    // own context.
    HDC dc = client.right > 0 && client.bottom > 0 ? CreateCompatibleDC(target) : nullptr;
    // The bitmap is made to match target, because a new memory context holds a monochrome bitmap
    // and matching that would lose the colours.
    HBITMAP bitmap = dc ? CreateCompatibleBitmap(target, client.right, client.bottom) : nullptr;
    if (bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        // The bitmap carries nothing over from the window, so paint has to draw each part that
        // should show.
        paint(dc, client);
        BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteObject(bitmap);
    } else {
        paint(target, client);      // without the bitmap, straight onto the window
    }
    if (dc)
        DeleteDC(dc);
    // Runs on both paths: without EndPaint the paint cycle would not be closed.
    EndPaint(window, &ps);
}

// ---- Exports ------------------------------------------------------------------------------

extern "C" int32_t Draw3DFrame(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t sunken)
{
    // The border is two pixels thick on each side, so anything narrower or lower than 4 is refused
    // with 0.
    if (right - left < 4 || bottom - top < 4)
        return 0;
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    HGDIOBJ old = SelectObject(dc, sunken ? shadow : face);
    MoveToEx(dc, left, bottom - 1, nullptr);
    LineTo(dc, left, top);
    // LineTo leaves out its end point. The corner at right - 1 is therefore drawn by the next pen,
    // which continues from there.
    LineTo(dc, right - 1, top);
    SelectObject(dc, sunken ? highlight : dark);
    LineTo(dc, right - 1, bottom - 1);
    // Ending at left - 1 makes the line include the pixel at left, so the lower left corner takes
    // this pen's colour.
    LineTo(dc, left - 1, bottom - 1);
    SelectObject(dc, sunken ? dark : highlight);
    MoveToEx(dc, left + 1, bottom - 2, nullptr);
    LineTo(dc, left + 1, top + 1);
    LineTo(dc, right - 2, top + 1);
    SelectObject(dc, sunken ? face : shadow);
    LineTo(dc, right - 2, bottom - 2);
    LineTo(dc, left, bottom - 2);
    SelectObject(dc, old);
    for (HPEN pen : {highlight, shadow, face, dark})
        if (pen)
            DeleteObject(pen);
    return 1;
}

extern "C" HFONT WorldFontCreate(HDC dc, const char* face, int32_t points, int32_t angle)
{
    if (!dc || !face)
        return nullptr;
    // At 96 dots per inch 8 points give 11 pixels. The minus sign asks for the height of the
    // characters and not of the whole cell.
    int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    // Angles are given in tenths of a degree, so 90 becomes 900. Escapement and orientation are
    // the same, so the letters turn with their line. The caller has to delete the font.
    return CreateFontA(height, 0, angle * 10, angle * 10, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
}

extern "C" ResultCode WSWorldAdd(WorldTreeNode* fileNode)
{
    WorldTreeNode* root = TreeViewRoot();
    if (!root)
        return RC_FAIL;
    if (TreeChildAdd(root, fileNode) != 0)
        return RC_FAIL;
    // The root is marked expanded so that the new child can show below it.
    root->flags |= WNODE_EXPANDED;
    // The row count is dropped because the tree has changed, before the repaint is requested.
    // Without a tree view window the node is still added and the result is RC_OK.
    TreeViewRowCountDrop();
    if (gLib.treeView)
        InvalidateRect(gLib.treeView, nullptr, FALSE);
    return RC_OK;
}

// Detaches the notebook and the highlight from the subtree before deleting it, since both may
// point at nodes that are about to go. If the deletion then fails, they stay cleared. RC_FAIL can
// also come from the final redraw, when the node is already gone.
extern "C" ResultCode WSWorldDel(WorldTreeNode* node)
{
    // The root belongs to the tree view; only what was added under it is taken out.
    if (!node || node == TreeViewRoot())
        return RC_FAIL;
    WorldTreeNode* highlight = TreeViewHighlightGet();
    if (highlight && NodeInSubtree(highlight, node)) {
        if (gLib.noteBook)
            SendMessageA(gLib.noteBook, WWM_NOTEBOOKSHOWNODE, 0, 0);
        highlight->flags &= ~WNODE_HIGHLIGHTED;
        TreeViewHighlightSet(nullptr);
    }
    // A node the notebook shows without its being highlighted goes the same way.
    if (gLib.noteBook && NoteBookNodeGet() && NodeInSubtree(NoteBookNodeGet(), node))
        SendMessageA(gLib.noteBook, WWM_NOTEBOOKSHOWNODE, 0, 0);
    if (WorldNodeDelete(node) != 0)
        return RC_FAIL;
    TreeViewRowCountDrop();
    return TreeViewRedraw() ? RC_OK : RC_FAIL;
}

// Without a notebook window there is nothing to show, which counts as success. A null node is
// refused, so this call cannot be used to empty the notebook.
extern "C" ResultCode WSWorldNoteBookRedraw(WorldTreeNode* node)
{
    if (!node)
        return RC_FAIL;
    if (!gLib.noteBook)
        return RC_OK;
    SendMessageA(gLib.noteBook, WWM_NOTEBOOKSHOWNODE, 0, reinterpret_cast<LPARAM>(node));
    return RC_OK;
}

LRESULT CALLBACK WorldWndProc(HWND world, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return WorldCreate(world, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        WorldDestroy(world);
        return 0;
    case WM_SIZE:
        WorldSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        PaintOffScreen(world, WorldPaint);
        return 0;
    case WM_LBUTTONDOWN:
        // The coordinates are read as signed values: during a captured drag the pointer can be
        // left of or above the window, and -5 read through LOWORD would become 65531.
        WorldButtonDown(world, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        WorldMouseMove(world, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        WorldButtonUp(world, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_COMMAND:
        return 0;
    }
    return DefWindowProcA(world, message, wParam, lParam);
}

// The library's entry: classes registered when it is loaded.
extern "C" BOOL WINAPI WSLibraryMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        return LibraryAttach(instance);
    // reserved is null when the DLL is unloaded by FreeLibrary and non-null when the process ends;
    // in the latter case Windows removes the classes itself.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        LibraryDetach();
    return TRUE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return WSLibraryMain(instance, reason, reserved);
}
