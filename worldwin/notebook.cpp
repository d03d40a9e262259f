// The notebook below the world window's splitter: the caption strip with the name of the node
// shown, and the vertical tab bar with one slanted tab per child of that node, scrolled by two
// arrow buttons when the tabs do not fit. The arrow buttons are shared with the tab page.
#include <windows.h>
#include <windowsx.h>
#include <algorithm>
#include <new>
#include <vector>
#include "textcopy.h"
#include "worldwin_private.h"

namespace {

// ---- Notebook caption ---------------------------------------------------------------------

struct NoteBookState {
    // A copy of the node's text, taken when the node is shown, so painting the caption doesn't
    // need to go back to the node.
    char text[kClassNameSize] = "";
    WorldTreeNode* node = nullptr;
    // Derived from the window size in NoteBookSize and read by NoteBookPaint, so a WM_SIZE has to
    // come before the first useful paint.
    RECT client = {}, frame = {}, textRect = {};
};
NoteBookState gBook;

// Nests three rectangles: the client area, the sunken frame 2 pixels inside it and the text field
// 4 pixels inside it. A client area of 200 by 24 gives a frame from (2, 2) to (198, 22) and a
// field from (4, 4) to (196, 20).
void NoteBookSize(HWND noteBook)
{
    GetClientRect(noteBook, &gBook.client);
    gBook.frame = gBook.client;
    InflateRect(&gBook.frame, -2, -2);
    gBook.textRect = gBook.client;
    InflateRect(&gBook.textRect, -4, -4);
}

void NoteBookPaint(HDC dc, const RECT& c)
{
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    Draw3DFrame(dc, c.left, c.top, c.right, c.bottom, 0);
    Draw3DFrame(dc, gBook.frame.left, gBook.frame.top, gBook.frame.right, gBook.frame.bottom, 1);
    FillRect(dc, &gBook.textRect, GetSysColorBrush(COLOR_WINDOW));
    TextFont font(dc, 0);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The name is centred in the frame rather than in the text field. Both have the same centre,
    // but a long name gets 2 more pixels on each side before it is cut. DT_NOPREFIX keeps an
    // ampersand in a name from turning into an underline.
    RECT r = gBook.frame;
    DrawTextA(dc, gBook.text, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

// Passes a node down the whole notebook with one call: the caption is repainted here, then the tab
// bar gets the node through SendMessageA and in turn sends the chosen child to the page. The sends
// are synchronous, so all three agree when this returns. A null node empties the caption and is
// passed on as well.
void NoteBookShowNode(HWND noteBook, WorldTreeNode* node)
{
    gBook.node = node;
    if (node) {
        char text[kNodeTextSize];
        NodeTextGet(node, text);
        TextCopy(gBook.text, sizeof gBook.text, text);
    } else {
        gBook.text[0] = '\0';
    }
    InvalidateRect(noteBook, &gBook.textRect, FALSE);
    UpdateWindow(noteBook);
    if (gLib.tabBar)
        SendMessageA(gLib.tabBar, WWM_TABBARSETNODE, 0, reinterpret_cast<LPARAM>(node));
}

// ---- Tab bar ------------------------------------------------------------------------------

const int kScrollStep = 10;
// Two ids, one per arrow, so that the timer procedure knows the direction and a release stops the
// timer of the arrow that was held.
const UINT_PTR kTimerUp = 300;
const UINT_PTR kTimerDown = 301;
// A held arrow waits half a second before it repeats, then moves kScrollStep pixels every 100 ms,
// about 100 pixels a second.
const UINT kFirstRepeatMs = 500;
const UINT kRepeatMs = 100;

// Which arrow the left button went down on. It stays set while the pointer is dragged off the
// arrow, whereas gBar.up and gBar.down hold the look at that moment.
enum PressState { PRESS_IDLE = 1, PRESS_UP = 2, PRESS_DOWN = 4 };

struct TabBarItem {
    // Owned by the item, but there is no destructor: RegionsDelete must run before the vector is
    // cleared or assigned anew, or the region handles leak.
    HRGN region = nullptr;
    char name[kNodeTextSize] = "";
    // Mirrors WNODE_SELECTED in the node's flags; the two are changed together.
    uint32_t selected = 0;
    int32_t extent = 0;         // along the bar: text width + 8
    // Null in the placeholder tab that TabBarCreate makes before a node has been set, hence the
    // null tests in TabBarButtonDown.
    WorldTreeNode* node = nullptr;
};

struct TabBarState {
    std::vector<TabBarItem> tabs;
    WorldTreeNode* node = nullptr;
    int offset = 0;             // 0 or negative
    // Stays 0, the offset at which the first tab touches the top of the area. Scrolling keeps the
    // offset between bottomLimit and this.
    int topLimit = 0;
    int bottomLimit = 0;        // 0 or negative
    int total = 0;              // every tab's extent + 8, + 8
    int up = ARROW_NORMAL;
    int down = ARROW_NORMAL;
    int press = PRESS_IDLE;
    // True until the first timer tick of a press, which swaps the long delay for the short one.
    bool firstRepeat = true;
    // The height given by the previous WM_SIZE, from which TabBarSize works out how much the bar
    // has grown.
    int lastHeight = 0;
    RECT client = {}, upRect = {}, downRect = {}, area = {};
};
TabBarState gBar;

void RegionsDelete(void)
{
    for (TabBarItem& t : gBar.tabs) {
        if (t.region)
            DeleteObject(t.region);
        t.region = nullptr;
    }
}

void TabBarMeasure(HWND bar)
{
    // Each tab starts extent + 8 below the one before, and the last one's slanted end reaches 8
    // further. Extents of 52 and 72 give 8 + 60 + 80 = 148, exactly where the last outline ends.
    gBar.total = 8;
    HDC dc = GetDC(bar);
    if (!dc)
        return;
    {
        // The inner block ends the font's life before the DC is released. The text extent is
        // computed as if the text ran horizontally, so cx is the length along the bar in spite of
        // the rotation.
        TextFont font(dc, 270);
        for (TabBarItem& t : gBar.tabs) {
            SIZE size = {};
            GetTextExtentPoint32A(dc, t.name, static_cast<int>(strlen(t.name)), &size);
            t.extent = size.cx + 8;
            gBar.total += t.extent + 8;
        }
    }
    ReleaseDC(bar, dc);
}

void ArrowRepaint(HWND bar, const RECT& r)
{
    InvalidateRect(bar, &r, FALSE);
    UpdateWindow(bar);
}

// While an arrow is held, it keeps looking pressed until it cannot scroll any more.
void ArrowStatesUpdate(HWND bar)
{
    // Works out both states from the offset alone, then lets a held arrow keep its pressed look.
    // An arrow that has reached its limit becomes disabled even while held, and TabBarMouseMove
    // then leaves it alone.
    int down = DownArrowStateFor(gBar.offset, gBar.bottomLimit);
    int up = UpArrowStateFor(gBar.offset, gBar.topLimit);
    if (gBar.press == PRESS_DOWN && gBar.down == ARROW_PRESSED && down == ARROW_NORMAL)
        down = ARROW_PRESSED;
    if (gBar.press == PRESS_UP && gBar.up == ARROW_PRESSED && up == ARROW_NORMAL)
        up = ARROW_PRESSED;
    // Repaints just the arrow that changed, since this runs after every scroll step.
    if (down != gBar.down) {
        gBar.down = down;
        ArrowRepaint(bar, gBar.downRect);
    }
    if (up != gBar.up) {
        gBar.up = up;
        ArrowRepaint(bar, gBar.upRect);
    }
}

void BottomLimitSet(void)
{
    // The lowest offset allowed, at which the last tab ends at the bottom of the area. An area of
    // 200 with a total of 320 gives -120; with a total of 148 the 52 left over is cut to 0, so
    // tabs that fit cannot be scrolled.
    gBar.bottomLimit = std::min<int>((gBar.area.bottom - gBar.area.top) - gBar.total, 0);
}

// Moves the tabs by dy (down when positive) and shows what is uncovered.
void TabsScroll(HWND bar, int dy)
{
    if (!dy)
        return;
    // The offset has to change before UpdateWindow, because the paint it triggers places the tabs
    // by the new offset. The limits are not checked here: callers pass a dy that is already
    // clamped.
    gBar.offset += dy;
    // The area serves as both scroll and clip rectangle, so the arrow buttons stay where they are
    // while the tabs' pixels move.
    ScrollWindowEx(bar, 0, dy, &gBar.area, &gBar.area, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    UpdateWindow(bar);
}

// The tab's top along the bar (client y), from the offset.
int TabTop(size_t index)
{
    // With the area's top at 20, an offset of -30 and a first extent of 52, tab 1 starts at 20 -
    // 30 + 60 = 50.
    int y = gBar.area.top + gBar.offset;
    for (size_t i = 0; i < index; ++i)
        y += gBar.tabs[i].extent + 8;
    return y;
}

// Each tab's outline; where neighbours overlap, a selected earlier tab keeps the overlap,
// otherwise the later one does.
void RegionsBuild(void)
{
    RegionsDelete();
    const int left = gBar.area.left, right = gBar.area.right;
    int y = gBar.area.top + gBar.offset;
    for (TabBarItem& t : gBar.tabs) {
        // Both ends slant by 8 pixels. With y = 20 and an extent of 52, the right edge runs from
        // 28 to 80 and the left one from 20 to 88, while the next tab starts at 80, so neighbours
        // share a strip 8 pixels high.
        POINT p[4] = {{left + 1, y}, {right - 1, y + 8}, {right - 1, y + t.extent + 8}, {left, y + t.extent + 16}};
        t.region = CreatePolygonRgn(p, 4, WINDING);
        y += t.extent + 8;
    }
    for (size_t i = 1; i < gBar.tabs.size(); ++i) {
        TabBarItem& earlier = gBar.tabs[i - 1];
        TabBarItem& later = gBar.tabs[i];
        if (!earlier.region || !later.region)
            continue;
        // A selected tab comes out whole on both sides: against the tab before it, it is the later
        // one, and against the tab after it, the selected earlier one. The regions end up
        // disjoint, so a click hits one tab at most.
        if (earlier.selected)
            CombineRgn(later.region, later.region, earlier.region, RGN_DIFF);
        else
            CombineRgn(earlier.region, earlier.region, later.region, RGN_DIFF);
    }
}

void Line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1)
{
    // The former pen goes back into the DC so that the caller can delete its pens afterwards; a
    // pen still selected cannot be deleted.
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
}

void TabBarPaint(HWND bar, HDC dc, const RECT& c)
{
    const RECT& a = gBar.area;
    // The regions hold client positions, so they are built again for the current offset on each
    // paint.
    RegionsBuild();
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));

    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    // What the tabs leave free of the area is filled on its own. The leftmost column is kept out
    // for the dark line that divides the bar from the page.
    HRGN rest = CreateRectRgn(a.left + 1, a.top, a.right, a.bottom);
    if (rest) {
        for (const TabBarItem& t : gBar.tabs)
            if (t.region)
                CombineRgn(rest, rest, t.region, RGN_DIFF);
        FillRgn(dc, rest, GetSysColorBrush(COLOR_SCROLLBAR));
        DeleteObject(rest);
    }
    Line(dc, dark, c.left, c.top, c.left, a.top);
    Line(dc, dark, c.left, a.bottom, c.left, c.bottom);

    ArrowButtonDraw(dc, gBar.upRect, gBar.up, true, false);
    ArrowButtonDraw(dc, gBar.downRect, gBar.down, false, false);
    // The arrows are drawn first and then cut out of the clip region, so a tab scrolled partly out
    // of the area cannot paint over them.
    ExcludeClipRect(dc, gBar.upRect.left, gBar.upRect.top, gBar.upRect.right, gBar.upRect.bottom);
    ExcludeClipRect(dc, gBar.downRect.left, gBar.downRect.top, gBar.downRect.right, gBar.downRect.bottom);

    TextFont font(dc, 270);
    if (!font.Made())
        WorldMessage(bar, IDS_NO_FONT);
    else if (!font.Selected())
        WorldMessage(bar, IDS_NO_SELECT_FONT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));

    const int left = a.left, right = a.right;
    if (gBar.tabs.empty()) {
        Line(dc, dark, left, a.top, left, a.bottom);
    } else {
        int y = a.top + gBar.offset;
        const TabBarItem* selected = nullptr;
        int selectedY = 0;
        for (const TabBarItem& t : gBar.tabs) {
            // The selected tab is put off until the others are done. The edge lines of its
            // neighbours are not clipped to their regions and run into the shared strips, and its
            // fill must cover them. Its y is remembered because the loop moves on.
            if (t.selected) {
                selected = &t;
                selectedY = y;
            } else if (t.region) {
                FillRgn(dc, t.region, GetSysColorBrush(COLOR_BTNFACE));
                HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW));
                if (edge) {
                    FrameRgn(dc, t.region, edge, 1, 1);
                    DeleteObject(edge);
                }
                Line(dc, light, left + 1, y + 2, right - 2, y + 8);
                Line(dc, shadow, right - 2, y + 8, right - 2, y + t.extent + 8);
                Line(dc, shadow, right - 2, y + t.extent + 8, left, y + t.extent + 15);
                Line(dc, dark, left, y + t.extent + 16, left, y);
                TextOutA(dc, left + 4, y + 12, t.name, static_cast<int>(strlen(t.name)));
            }
            y += t.extent + 8;
        }
        // After the loop y is where a further tab would start, so y + 8 is the tip of the last
        // one. The line goes on from there to the bottom of the area.
        Line(dc, dark, left, y + 8, left, a.bottom);
        if (selected && selected->region) {
            FillRgn(dc, selected->region, GetSysColorBrush(COLOR_WINDOW));
            HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW));
            if (edge) {
                FrameRgn(dc, selected->region, edge, 1, 1);
                DeleteObject(edge);
            }
            TextOutA(dc, left + 4, selectedY + 12, selected->name, static_cast<int>(strlen(selected->name)));
        }
    }
    for (HPEN pen : {dark, shadow, light})
        if (pen)
            DeleteObject(pen);
}

bool TabsAllocate(HWND bar, size_t count)
{
    // The old regions must go first, as assign overwrites the items that hold their handles. On
    // failure the list is left empty, never half filled.
    RegionsDelete();
    try {
        gBar.tabs.assign(count, TabBarItem());
        return true;
    } catch (const std::bad_alloc&) {
        gBar.tabs.clear();
        WorldMessage(bar, IDS_NO_MEMORY);
        return false;
    }
}

LRESULT TabBarCreate(HWND bar)
{
    // The state is global and outlives a window, so a bar created later must not start with the
    // old one's offset or press.
    gBar = TabBarState();
    // Answering -1 to WM_CREATE makes the creation of the window fail.
    if (!TabsAllocate(bar, 1))
        return -1;
    WorldStringLoad(IDS_FIRST_TAB, gBar.tabs[0].name, kNodeTextSize);
    gBar.tabs[0].selected = 1;
    TabBarMeasure(bar);
    return 0;
}

void TabBarDestroy(HWND bar)
{
    KillTimer(bar, kTimerUp);
    KillTimer(bar, kTimerDown);
    RegionsDelete();
    gBar.tabs.clear();
    gBar.node = nullptr;
    if (gLib.tabBar == bar)
        gLib.tabBar = nullptr;
}

void TabBarSize(HWND bar, int cy)
{
    GetClientRect(bar, &gBar.client);
    const RECT& c = gBar.client;
    // The arrows are squares as wide as the bar less 1, but neither crosses the middle. A bar 21
    // wide and 200 high gets arrows at 0 to 20 and 180 to 200 and an area of 160; at a height of
    // 30 they meet at 15 and the area is empty.
    int middle = (c.top + c.bottom) / 2;
    int side = c.right - c.left - 1;
    SetRect(&gBar.upRect, c.left + 1, c.top, c.right, std::min<int>(c.top + side, middle));
    SetRect(&gBar.downRect, c.left + 1, std::max<int>(c.bottom - side, middle), c.right, c.bottom);
    SetRect(&gBar.area, c.left, gBar.upRect.bottom, c.right, gBar.downRect.top);
    BottomLimitSet();
    ArrowStatesUpdate(bar);
    // When the bar grows while scrolled, the tabs follow downwards so that no gap opens below the
    // last one. From an offset of -50, growing by 30 gives -20, and growing by 80 stops at 0. The
    // arrows then need a second update for the new offset.
    if (cy > gBar.lastHeight && gBar.offset < gBar.topLimit) {
        TabsScroll(bar, std::min(cy - gBar.lastHeight, gBar.topLimit - gBar.offset));
        ArrowStatesUpdate(bar);
    }
    gBar.lastHeight = cy;
}

void PageShow(WorldTreeNode* node)
{
    if (gLib.tabPage)
        SendMessageA(gLib.tabPage, WWM_TABPAGESETNODE, 0, reinterpret_cast<LPARAM>(node));
}

LRESULT TabBarSetNode(HWND bar, WorldTreeNode* node)
{
    // Setting the same node again rebuilds its tabs, for instance after its children changed, but
    // keeps the scroll position.
    if (node != gBar.node) {
        gBar.node = node;
        gBar.offset = 0;
    }
    size_t count = 0;
    for (WorldTreeNode* c = TreeChildFirstGet(node); c; c = TreeSiblingNextGet(c))
        ++count;
    if (count == 0) {
        RegionsDelete();
        gBar.tabs.clear();
        gBar.total = 0;
        BottomLimitSet();
        // An empty bar has a limit of 0; after this the page is told to show nothing, or it would
        // keep the items of the former tab.
        ArrowStatesUpdate(bar);
        PageShow(nullptr);
        InvalidateRect(bar, nullptr, FALSE);
        UpdateWindow(bar);
        return RC_OK;
    }
    if (!TabsAllocate(bar, count)) {
        gBar.total = 0;
        BottomLimitSet();
        ArrowStatesUpdate(bar);
        PageShow(nullptr);
        InvalidateRect(bar, nullptr, FALSE);
        return RC_NOMEM;
    }
    bool anySelected = false;
    size_t i = 0;
    for (WorldTreeNode* c = TreeChildFirstGet(node); c && i < count; c = TreeSiblingNextGet(c), ++i) {
        TabBarItem& t = gBar.tabs[i];
        t.node = c;
        NodeTextGet(c, t.name);
        // The choice lives in the child's flags, so a node shown again comes back with the same
        // tab in front.
        t.selected = (c->flags & WNODE_SELECTED) ? 1 : 0;
        if (t.selected) {
            anySelected = true;
            PageShow(c);
        }
    }
    // With children there must be a chosen tab. The first one is taken and its node flagged, so
    // the next visit finds it chosen.
    if (!anySelected) {
        gBar.tabs[0].selected = 1;
        gBar.tabs[0].node->flags |= WNODE_SELECTED;
        PageShow(gBar.tabs[0].node);
    }
    // The order matters: measuring gives the total, the total gives the limit, and the arrow
    // states depend on the limit.
    TabBarMeasure(bar);
    BottomLimitSet();
    ArrowStatesUpdate(bar);
    InvalidateRect(bar, &gBar.area, FALSE);
    UpdateWindow(bar);
    return RC_OK;
}

void CALLBACK TabBarTimerProc(HWND bar, UINT, UINT_PTR id, DWORD)
{
    if (gBar.firstRepeat) {
        gBar.firstRepeat = false;
        // Setting a timer with the same window and id replaces the running one, so the interval
        // drops from 500 to 100 ms without a second timer.
        SetTimer(bar, id, kRepeatMs, TabBarTimerProc);
    }
    // Ticks scroll just while the arrow looks pressed and there is room left. The step is cut to
    // the remainder, so from an offset of -7 the last move is 7 and ends exactly at 0.
    if (id == kTimerUp && gBar.up == ARROW_PRESSED && gBar.offset < gBar.topLimit) {
        TabsScroll(bar, std::min(gBar.topLimit - gBar.offset, kScrollStep));
        ArrowStatesUpdate(bar);
    } else if (id == kTimerDown && gBar.down == ARROW_PRESSED && gBar.offset > gBar.bottomLimit) {
        TabsScroll(bar, -std::min(gBar.offset - gBar.bottomLimit, kScrollStep));
        ArrowStatesUpdate(bar);
    }
}

void TabBarButtonDown(HWND bar, int x, int y)
{
    POINT p = {x, y};
    if (PtInRect(&gBar.upRect, p)) {
        if (gBar.offset >= gBar.topLimit)
            return;
        // With the capture, the bar receives the moves and the release even when the pointer
        // leaves the window, so the press is brought to an end.
        SetCapture(bar);
        gBar.press = PRESS_UP;
        gBar.up = ARROW_PRESSED;
        ArrowRepaint(bar, gBar.upRect);
        TabsScroll(bar, std::min(gBar.topLimit - gBar.offset, kScrollStep));
        // The step just made may have given the other arrow room to scroll. It is enabled
        // directly, which leaves the pressed arrow's look untouched even if this step reached the
        // limit.
        if (gBar.offset > gBar.bottomLimit && gBar.down == ARROW_DISABLED) {
            gBar.down = ARROW_NORMAL;
            ArrowRepaint(bar, gBar.downRect);
        }
        SetTimer(bar, kTimerUp, kFirstRepeatMs, TabBarTimerProc);
        return;
    }
    if (PtInRect(&gBar.downRect, p)) {
        if (gBar.offset <= gBar.bottomLimit)
            return;
        SetCapture(bar);
        gBar.press = PRESS_DOWN;
        gBar.down = ARROW_PRESSED;
        ArrowRepaint(bar, gBar.downRect);
        TabsScroll(bar, -std::min(gBar.offset - gBar.bottomLimit, kScrollStep));
        if (gBar.offset < gBar.topLimit && gBar.up == ARROW_DISABLED) {
            gBar.up = ARROW_NORMAL;
            ArrowRepaint(bar, gBar.upRect);
        }
        SetTimer(bar, kTimerDown, kFirstRepeatMs, TabBarTimerProc);
        return;
    }
    if (!PtInRect(&gBar.area, p))
        return;
    RegionsBuild();     // the outlines of the tabs where they are now
    size_t hit = gBar.tabs.size();
    for (size_t i = 0; i < gBar.tabs.size(); ++i)
        if (gBar.tabs[i].region && PtInRegion(gBar.tabs[i].region, x, y)) {
            hit = i;
            break;
        }
    if (hit == gBar.tabs.size())
        return;
    TabBarItem& tab = gBar.tabs[hit];
    if (!tab.selected) {
        // The old tab loses its mark in the item and in the node alike, otherwise both nodes would
        // come back as selected from the tree.
        for (TabBarItem& t : gBar.tabs)
            if (t.selected) {
                t.selected = 0;
                if (t.node)
                    t.node->flags &= ~WNODE_SELECTED;
            }
        tab.selected = 1;
        if (tab.node)
            tab.node->flags |= WNODE_SELECTED;
        InvalidateRect(bar, &gBar.area, FALSE);
        UpdateWindow(bar);
        PageShow(tab.node);
    }
    // Brings a partly hidden tab fully into view. In an area from 20 to 180, a tab at 150 with an
    // extent of 52 ends at 218 and moves up by 38. The limits hold, since they are drawn from the
    // first tab's top and the last tab's end.
    int top = TabTop(hit);
    int bottom = top + tab.extent + 16;
    if (top < gBar.area.top)
        TabsScroll(bar, gBar.area.top - top);
    else if (bottom > gBar.area.bottom)
        TabsScroll(bar, -(bottom - gBar.area.bottom));
    ArrowStatesUpdate(bar);
}

void TabBarMouseMove(HWND bar, int x, int y)
{
    if (gBar.press == PRESS_IDLE)
        return;
    bool upHeld = gBar.press == PRESS_UP;
    const RECT& r = upHeld ? gBar.upRect : gBar.downRect;
    int& state = upHeld ? gBar.up : gBar.down;
    UINT_PTR timer = upHeld ? kTimerUp : kTimerDown;
    POINT p = {x, y};
    bool over = PtInRect(&r, p) != 0;
    // Sliding off the held arrow pauses the scrolling and sliding back resumes it at the short
    // interval at once. A disabled arrow matches neither branch.
    if (!over && state == ARROW_PRESSED) {
        state = ARROW_NORMAL;
        ArrowRepaint(bar, r);
        KillTimer(bar, timer);
    } else if (over && state == ARROW_NORMAL) {
        state = ARROW_PRESSED;
        ArrowRepaint(bar, r);
        SetTimer(bar, timer, kRepeatMs, TabBarTimerProc);
    }
}

void TabBarButtonUp(HWND bar)
{
    if (gBar.press == PRESS_IDLE)
        return;
    bool upHeld = gBar.press == PRESS_UP;
    // Must be idle before ArrowStatesUpdate runs, which would otherwise keep the pressed look of
    // an arrow that can still scroll.
    gBar.press = PRESS_IDLE;
    ReleaseCapture();
    gBar.firstRepeat = true;
    // Also when the arrow was disabled under the pointer: no timer outlives the press.
    if ((upHeld ? gBar.up : gBar.down) != ARROW_NORMAL)
        KillTimer(bar, upHeld ? kTimerUp : kTimerDown);
    ArrowStatesUpdate(bar);
}

} // namespace

// ---- Shared with the tab page and the exports ----------------------------------------------

WorldTreeNode* NoteBookNodeGet(void)
{
    return gLib.noteBook ? gBook.node : nullptr;
}

int UpArrowStateFor(int offset, int topLimit)
{
    return topLimit > offset ? ARROW_NORMAL : ARROW_DISABLED;
}

int DownArrowStateFor(int offset, int bottomLimit)
{
    return bottomLimit < offset ? ARROW_NORMAL : ARROW_DISABLED;
}

void ArrowButtonDraw(HDC dc, const RECT& r, int state, bool up, bool doubled)
{
    // Too small to hold a frame and a glyph, as when the window is nearly closed.
    if (r.right - r.left < 4 || r.bottom - r.top < 4)
        return;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    bool pressed = state == ARROW_PRESSED;
    if (pressed) {
        HBRUSH outer = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        HBRUSH inner = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        RECT in = r;
        InflateRect(&in, -1, -1);
        if (outer)
            FrameRect(dc, &r, outer);
        if (inner)
            FrameRect(dc, &in, inner);
        if (outer)
            DeleteObject(outer);
        if (inner)
            DeleteObject(inner);
    } else {
        Draw3DFrame(dc, r.left, r.top, r.right, r.bottom, 0);
    }
    HBRUSH glyph = CreateSolidBrush(GetSysColor(state == ARROW_DISABLED ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    if (!glyph)
        return;
    // A pressed button's glyph moves 1 pixel right and down, as if pushed in.
    int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0);
    int cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    // One triangle: rows 1, 3 and 5 pixels wide, its point up or down; a doubled glyph has a
    // second one 3 pixels further along the arrow's direction of travel.
    auto triangle = [&](int top) {
        for (int row = 0; row < 3; ++row) {
            // Pointing up, the rows reach 0, 1 and 2 pixels to each side of the centre; pointing
            // down, 2, 1 and 0. The right edge of a RECT is exclusive, hence the + 1 below.
            int half = up ? row : 2 - row;
            RECT line = {cx - half, top + row, cx + half + 1, top + row + 1};
            FillRect(dc, &line, glyph);
        }
    };
    if (!doubled) {
        triangle(cy - 1);
    } else if (up) {
        triangle(cy - 3);
        triangle(cy);
    } else {
        triangle(cy);
        triangle(cy - 3);
    }
    DeleteObject(glyph);
}

LRESULT CALLBACK NoteBookWndProc(HWND noteBook, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        gBook = NoteBookState();
        return 0;
    case WM_DESTROY:
        gBook.node = nullptr;
        if (gLib.noteBook == noteBook)
            gLib.noteBook = nullptr;
        return 0;
    case WM_SIZE:
        NoteBookSize(noteBook);
        return 0;
    case WM_PAINT:
        PaintOffScreen(noteBook, NoteBookPaint);
        return 0;
    case WWM_NOTEBOOKSHOWNODE:
        NoteBookShowNode(noteBook, reinterpret_cast<WorldTreeNode*>(lParam));
        return 1;
    }
    return DefWindowProcA(noteBook, message, wParam, lParam);
}

LRESULT CALLBACK TabBarWndProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return TabBarCreate(bar);
    case WM_DESTROY:
        TabBarDestroy(bar);
        return 0;
    case WM_SIZE:
        TabBarSize(bar, HIWORD(lParam));
        return 0;
    case WM_PAINT:
        PaintOffScreen(bar, [bar](HDC dc, const RECT& c) { TabBarPaint(bar, dc, c); });
        return 0;
    case WWM_TABBARSETNODE:
        return TabBarSetNode(bar, reinterpret_cast<WorldTreeNode*>(lParam));
    case WM_LBUTTONDOWN:
        // The signed macros matter here: while the mouse is captured, coordinates left of or above
        // the window are negative.
        TabBarButtonDown(bar, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        TabBarMouseMove(bar, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        TabBarButtonUp(bar);
        return 0;
    }
    return DefWindowProcA(bar, message, wParam, lParam);
}
