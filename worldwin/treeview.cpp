// The tree view in the world window's upper part: the world tree from its root "Catalogs...",
// with the open catalog files, their containers, scenes and documents as rows. A click
// highlights a row and shows a container or scene in the notebook; the expand boxes and
// double clicks open and close branches.
#include <windows.h>
#include <windowsx.h>
#include <algorithm>
#include "uishell.h"
#include "worldwin_private.h"

namespace {

// Pixels per tree level: a row at depth 2 starts at x = 42. The root starts at 0, so its connector
// and expand box lie left of the client area and only a double click can open it.
const int kIndent = 21;
const int kMinRowHeight = 16;
const int kMaxRows = 513;       // a tree with more rows is not drawn
const int kMaxLevel = 512;      // drawing ends at a deeper branch

enum HitCode { HIT_NONE = 0, HIT_EXPAND = 100, HIT_ROW = 101 };

// The order must match kIconIds, because TreeCreate loads the icon for slot i from kIconIds[i].
enum IconSlot { ICON_CATALOG, ICON_VIEW, ICON_LIGHT, ICON_SPOT, ICON_POINT, ICON_DIRECTIONAL, ICON_ITEM, ICON_COUNT };
const int kIconIds[ICON_COUNT] = {IDI_CATALOG, IDI_VIEW, IDI_LIGHT, IDI_SPOTLIGHT, IDI_POINTLIGHT,
                                  IDI_DIRECTIONALLIGHT, IDI_ITEM};

// Cells of the glyph strip (column, row), 16 x 16 pixels each.
struct Cell {
    int column, row;
};
const Cell kCellRoot = {0, 3};
const Cell kCellFile = {0, 4};
const Cell kCellScene = {1, 3};
const Cell kCellDocument = {1, 4};
const Cell kCellExpanded = {0, 1};
const Cell kCellCollapsed = {1, 1};
const int kCellSize = 16;

struct TreeState {
    WorldTreeNode* root = nullptr;
    // Borrowed pointer. Highlight writes to the old node's flags, so a node must not be deleted
    // while it is still held here.
    WorldTreeNode* highlight = nullptr;
    int firstRow = 0;
    int rowHeight = kMinRowHeight;
    // Whole rows only: a client height of 100 with 16-pixel rows gives 6.
    int rowsPerPage = 0;
    int rowCount = 0;
    bool countValid = false;
    bool empty = false;         // the last paint left the tree empty: no row can be hit
    RECT client = {};
    // LoadIcon returns shared icons, so TreeDestroy leaves them alone and deletes only the
    // bitmaps.
    HICON icons[ICON_COUNT] = {};
    HBITMAP glyphs = nullptr;
    HBITMAP glyphMask = nullptr;
};
TreeState gTree;

// ---- Rows ---------------------------------------------------------------------------------

bool Listed(const WorldTreeNode* n)
{
    return (n->flags & WNODE_LISTED) != 0;
}

// Whether the walk goes down into the node's children.
bool Open(const WorldTreeNode* n)
{
    // An unlisted node is closed even when its expanded flag is set, so its whole branch takes no
    // rows. Counting, drawing and hit testing all use this test and so agree on which rows exist.
    return Listed(n) && (n->flags & WNODE_EXPANDED) && TreeChildFirstGet(const_cast<WorldTreeNode*>(n));
}

// The next sibling in display order; the root has none.
WorldTreeNode* Next(WorldTreeNode* n)
{
    return n == gTree.root ? nullptr : TreeSiblingNextGet(n);
}

bool LaterListedSibling(WorldTreeNode* n)
{
    for (WorldTreeNode* s = Next(n); s; s = TreeSiblingNextGet(s))
        if (Listed(s))
            return true;
    return false;
}

// Decides whether a row gets an expand box. It ignores the expanded flag, since a collapsed branch
// needs the box too, and it wants a listed child where Open accepts any child.
bool ListedChild(WorldTreeNode* n)
{
    for (WorldTreeNode* c = TreeChildFirstGet(n); c; c = TreeSiblingNextGet(c))
        if (Listed(c))
            return true;
    return false;
}

// Walks siblings in the loop and children by recursion, adding to one shared count. On false the
// count is only partial and must not be used.
bool CountFrom(WorldTreeNode* first, int& count)
{
    for (WorldTreeNode* n = first; n; n = Next(n)) {
        // Tested before the node is looked at: exactly 513 rows pass if the walk ends there, but
        // one more visited node fails the count, even an unlisted one.
        if (count >= kMaxRows)
            return false;
        if (Listed(n))
            ++count;
        if (Open(n) && !CountFrom(TreeChildFirstGet(n), count))
            return false;
    }
    return true;
}

// The number of listed rows, counted again when the cache was dropped; false when the tree has
// more rows than it can show.
bool RowCountGet(int& count)
{
    // Only a successful count is cached. With no root or too many rows, each call walks again and
    // leaves the caller's count unchanged.
    if (!gTree.countValid) {
        int n = 0;
        if (!gTree.root || !CountFrom(gTree.root, n))
            return false;
        gTree.rowCount = n;
        gTree.countValid = true;
    }
    count = gTree.rowCount;
    return true;
}

// ---- Paint --------------------------------------------------------------------------------

struct DrawContext {
    HDC dc;
    HDC glyphs;
    HDC mask;
    HPEN pen;
    int firstRow;
    // Inclusive. It is firstRow + rowsPerPage, one row more than a full page, so that a partly
    // visible row at the bottom is drawn too.
    int lastRow;
    // Number of the next listed row, counted from the top of the tree and not from the top of the
    // window.
    int row = 0;
    // Shared by all recursion levels: once it is set, every loop of DrawFrom ends.
    bool stop = false;
    int clientWidth;
};

// LineTo leaves out the end point, so a line from top to top + rh fills exactly one row and meets
// the line of the row below.
void VLine(HDC dc, int x, int y0, int y1)
{
    MoveToEx(dc, x, y0, nullptr);
    LineTo(dc, x, y1);
}

void CellDraw(const DrawContext& c, Cell cell, int x, int y)
{
    if (!c.glyphs || !c.mask)
        return;
    // Column and row become pixels in the strip: cell {1, 4} is read from (16, 64).
    MaskedCopy(c.dc, x, y, kCellSize, kCellSize, c.glyphs, c.mask, cell.column * kCellSize, cell.row * kCellSize);
}

bool GlyphOf(int kind, Cell& cell)
{
    switch (kind) {
    case WNODE_ROOT:
        cell = kCellRoot;
        return true;
    case WNODE_FILE:
        cell = kCellFile;
        return true;
    case PART_CONTAINER:
    case PART_SCENE:
        cell = kCellScene;
        return true;
    case PART_DOCUMENT:
        cell = kCellDocument;
        return true;
    }
    return false;
}

void RowDraw(DrawContext& c, WorldTreeNode* n, const char* text)
{
    // Node rectangles count from the top of the tree. With firstRow 3 and 16-pixel rows the shift
    // is 48, so row 5, stored at 80, is drawn at y = 32.
    const int shift = c.firstRow * gTree.rowHeight;
    const int top = n->rect[1] - shift, bottom = n->rect[3] - shift;
    const int left = n->rect[0], right = n->rect[2];
    const int rh = gTree.rowHeight;

    // The label starts after the 16-pixel glyph and a 3-pixel gap. As the row's right edge is left
    // + text width + 21, the label is 3 pixels wider than its text.
    RECT label = {left + 19, top, right + 1, bottom};
    if (n->flags & WNODE_HIGHLIGHTED) {
        FillRect(c.dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(c.dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(c.dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextA(c.dc, text, -1, &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);

    // Connector: "T" when a listed sibling follows, else "L"; and the lines of the ancestors
    // whose own listed siblings follow further down.
    HGDIOBJ oldPen = SelectObject(c.dc, c.pen);
    // Same formula as for the ancestors below, since left is depth * kIndent: a row at depth 2 has
    // its line at x = 29, and its parent's line passes at x = 8. The ancestors' depth is valid
    // because DrawFrom sets it before going down.
    int x = left - 13, middle = top + rh / 2;
    VLine(c.dc, x, top, LaterListedSibling(n) ? top + rh : middle);
    MoveToEx(c.dc, x, middle, nullptr);
    LineTo(c.dc, left, middle);
    for (WorldTreeNode* a = TreeParentGet(n); a; a = TreeParentGet(a))
        if (LaterListedSibling(a))
            VLine(c.dc, a->depth * kIndent - 13, top, top + rh);
    SelectObject(c.dc, oldPen);

    Cell cell;
    if (GlyphOf(n->kind, cell))
        CellDraw(c, cell, left, top);
    if (ListedChild(n)) {
        // A 9 x 9 patch centred on the connector at left - 13. It wipes the line behind the box,
        // so it has to come after the connectors and before the glyph.
        RECT box = {left - 17, top + 4, left - 8, top + 13};
        FillRect(c.dc, &box, GetSysColorBrush(COLOR_WINDOW));
        CellDraw(c, (n->flags & WNODE_EXPANDED) ? kCellExpanded : kCellCollapsed, left - 20, top + 1);
    }
}

// Numbers, measures and draws the rows depth first. Rows above firstRow are not painted, but they
// are still visited, because the rows below take their numbers from them.
void DrawFrom(DrawContext& c, WorldTreeNode* first, int depth)
{
    for (WorldTreeNode* n = first; n && !c.stop; n = Next(n)) {
        if (depth > kMaxLevel || c.row > kMaxLevel) {
            c.stop = true;
            return;
        }
        // Cleared before the listed test, so an unlisted node keeps no old rectangle that a click
        // could hit. The cast needs rect to hold left, top, right and bottom laid out as in RECT.
        SetRect(reinterpret_cast<RECT*>(n->rect), 0, 0, 0, 0);
        if (c.row > c.lastRow) {
            c.stop = true;
            return;
        }
        if (!Listed(n))
            continue;
        n->flags &= ~WNODE_DRAWN;
        n->depth = depth;
        char text[kNodeTextSize];
        NodeTextGet(n, text);
        int top = c.row * gTree.rowHeight;
        int left = depth * kIndent;
        SIZE size;
        // The extra kIndent makes room for the glyph and margins: at depth 2 with text 60 pixels
        // wide, the row runs from 42 to 123. If measuring fails, the row ends at the client width.
        int right = GetTextExtentPoint32A(c.dc, text, static_cast<int>(strlen(text)), &size) ? left + size.cx + kIndent
                                                                                             : c.clientWidth;
        n->rect[0] = left;
        n->rect[1] = top;
        n->rect[2] = right;
        n->rect[3] = top + std::max(gTree.rowHeight, kMinRowHeight);
        if (c.row >= c.firstRow) {
            n->flags |= WNODE_DRAWN;
            RowDraw(c, n, text);
        }
        // Counted before going down, so that the first child takes the row right below its parent.
        ++c.row;
        if (Open(n))
            DrawFrom(c, TreeChildFirstGet(n), depth + 1);
    }
}

void TreePaint(HWND tree, HDC dc, const RECT& client)
{
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    // The font must be selected before the metrics are read, because the row height and text
    // widths depend on it.
    TextFont font(dc, 0);
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // A font 13 pixels high without leading gives 15, which is raised to 16 so that the 16-pixel
    // glyphs fit.
    gTree.rowHeight = std::max<int>(tm.tmHeight + tm.tmExternalLeading + 2, kMinRowHeight);
    gTree.rowsPerPage = client.bottom / gTree.rowHeight;
    int count = 0;
    // Also true for a tree with too many rows: only the background is painted, and TreeViewHitTest
    // rejects clicks until a later paint succeeds.
    gTree.empty = !RowCountGet(count);
    if (gTree.empty)
        return;
    // Pulls the view back when the tree has shrunk. With 20 rows, 6 per page and firstRow 16, it
    // becomes 14; with 4 rows it becomes 0. This comes before the scroll bar and DrawContext are
    // set up, as both take firstRow.
    if (gTree.firstRow + gTree.rowsPerPage >= count && gTree.firstRow >= 1)
        gTree.firstRow = std::max(count - gTree.rowsPerPage, 0);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range is inclusive. Windows limits the position to nMax - nPage + 1, so 20 rows at 6 per
    // page scroll to 14 at most, the same limit as above.
    si.nMax = count - 1;
    si.nPage = static_cast<UINT>(gTree.rowsPerPage);
    si.nPos = gTree.firstRow;
    SetScrollInfo(tree, SB_VERT, &si, TRUE);

    // The values follow the field order of DrawContext. Two memory DCs are needed because the
    // strip and its mask are read together and a DC holds one bitmap at a time.
    DrawContext c = {dc, CreateCompatibleDC(dc), CreateCompatibleDC(dc),
                     CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)), gTree.firstRow,
                     gTree.firstRow + gTree.rowsPerPage, 0, false, static_cast<int>(client.right)};
    HGDIOBJ oldGlyphs = c.glyphs ? SelectObject(c.glyphs, gTree.glyphs) : nullptr;
    HGDIOBJ oldMask = c.mask ? SelectObject(c.mask, gTree.glyphMask) : nullptr;
    DrawFrom(c, gTree.root, 0);
    // The bitmaps belong to gTree and are used again by the next paint, so they are taken out of
    // the DCs before these are deleted.
    if (oldGlyphs)
        SelectObject(c.glyphs, oldGlyphs);
    if (oldMask)
        SelectObject(c.mask, oldMask);
    if (c.glyphs)
        DeleteDC(c.glyphs);
    if (c.mask)
        DeleteDC(c.mask);
    if (c.pen)
        DeleteObject(c.pen);
}

// ---- Hit test and mouse -------------------------------------------------------------------

int HitFrom(WorldTreeNode* first, POINT p, int depth, WorldTreeNode*& hit)
{
    for (WorldTreeNode* n = first; n && depth <= kMaxLevel; n = Next(n)) {
        if (n->flags & WNODE_DRAWN) {
            RECT row = {n->rect[0], n->rect[1], n->rect[2], n->rect[3]};
            // The whole indent cell left of the row counts as the expand area, not just the small
            // box, and it is tested whether or not a box was drawn.
            RECT glyph = {n->rect[0] - kIndent, n->rect[1], n->rect[0], n->rect[3]};
            if (PtInRect(&row, p)) {
                hit = n;
                return HIT_ROW;
            }
            if (PtInRect(&glyph, p)) {
                hit = n;
                return HIT_EXPAND;
            }
        }
        // Nodes in a collapsed branch may still carry WNODE_DRAWN from an earlier paint; not going
        // down there keeps them from being hit.
        if (Open(n)) {
            int code = HitFrom(TreeChildFirstGet(n), p, depth + 1, hit);
            if (code != HIT_NONE)
                return code;
        }
    }
    return HIT_NONE;
}

// Row rectangles are in tree coordinates: the client point moves down by the rows scrolled off.
int TreeViewHitTest(int x, int y, WorldTreeNode*& hit)
{
    hit = nullptr;
    if (!gTree.root || gTree.empty)
        return HIT_NONE;
    // With firstRow 3 and 16-pixel rows, a click at y = 20 becomes 68, which lies in row 4 (64 to
    // 79).
    POINT p = {x, y + gTree.firstRow * gTree.rowHeight};
    return HitFrom(gTree.root, p, 0, hit);
}

void NoteBookShow(WorldTreeNode* node)
{
    if (gLib.noteBook)
        SendMessageA(gLib.noteBook, WWM_NOTEBOOKSHOWNODE, 0, reinterpret_cast<LPARAM>(node));
}

// Takes a non-null node. The notebook is told to drop the old node first; SendMessage returns only
// after that is handled. The tree is then repainted before the notebook gets the new node. Kinds
// other than container and scene leave it at the null message.
void Highlight(WorldTreeNode* n)
{
    if (gTree.highlight) {
        NoteBookShow(nullptr);
        gTree.highlight->flags &= ~WNODE_HIGHLIGHTED;
    }
    gTree.highlight = n;
    n->flags |= WNODE_HIGHLIGHTED;
    TreeViewRedraw();
    if (n->kind == PART_CONTAINER || n->kind == PART_SCENE)
        NoteBookShow(n);
}

void ShapeChanged(void)
{
    // Must come before the redraw, which paints at once and would otherwise use the old row count
    // for the scroll bar.
    gTree.countValid = false;
    TreeViewRedraw();
}

void LeftDown(int x, int y)
{
    WorldTreeNode* n;
    int hit = TreeViewHitTest(x, y, n);
    if (hit == HIT_EXPAND) {
        n->flags ^= WNODE_EXPANDED;
        ShapeChanged();
    } else if (hit == HIT_ROW) {
        Highlight(n);
    }
}

void LeftDouble(int x, int y)
{
    // Windows sends the second press as a double click instead of a button down, so the normal
    // press is done here first. On an expand box this toggles the branch again, and the test below
    // then returns.
    LeftDown(x, y);
    WorldTreeNode* n;
    if (TreeViewHitTest(x, y, n) != HIT_ROW)
        return;
    // The root is only ever opened by a double click; other rows toggle.
    if (n != gTree.root && (n->flags & WNODE_EXPANDED))
        n->flags &= ~WNODE_EXPANDED;
    else
        n->flags |= WNODE_EXPANDED;
    ShapeChanged();
}

void RightDown(int x, int y)
{
    WorldTreeNode* n;
    if (TreeViewHitTest(x, y, n) != HIT_NONE)
        Highlight(n);
}

void RightUp(HWND tree, int x, int y)
{
    WorldTreeNode* n;
    // The menu opens only if the button is released on the row highlighted by the press, because
    // TreeCommand later acts on gTree.highlight and not on the row under the mouse.
    if (TreeViewHitTest(x, y, n) == HIT_NONE || n != gTree.highlight)
        return;
    int popup;
    if (n->kind == WNODE_FILE)
        popup = POPUP_NOTEBOOK;
    else if (n->kind == PART_CONTAINER || n->kind == PART_SCENE || n->kind == PART_DOCUMENT)
        popup = POPUP_TREELIST;
    else
        return;
    HMENU menu = LoadMenuA(gLib.instance, MAKEINTRESOURCEA(IDM_CONTEXT));
    if (!menu)
        return;
    POINT at = {x, y};
    ClientToScreen(tree, &at);
    // The chosen command comes back to the tree window as WM_COMMAND and ends in TreeCommand.
    if (HMENU sub = GetSubMenu(menu, popup))
        TrackPopupMenu(sub, TPM_RIGHTBUTTON, at.x, at.y, 0, tree, nullptr);
    // The loaded menu belongs to no window, so it must be destroyed here; its submenus go with it.
    DestroyMenu(menu);
}

LRESULT TreeCommand(HWND tree, WPARAM wParam, LPARAM lParam)
{
    WorldTreeNode* n = gTree.highlight;
    switch (LOWORD(wParam)) {
    case CMD_FILE_PROPERTIES:
        if (n)
            WorldCommandReport(SObjFilePropNew(nullptr, static_cast<int32_t>(n->owner)));
        return 0;
    case CMD_OBJECT_PROPERTIES:
        if (n)
            WorldCommandReport(SObjPropNew(n->instance, static_cast<int32_t>(n->owner)));
        return 0;
    }
    return DefWindowProcA(tree, WM_COMMAND, wParam, lParam);
}

// Turns a scroll code into a row distance, moves the existing pixels and repaints the uncovered
// strip. The scroll box itself is placed by the next TreePaint.
void Scroll(HWND tree, int code, int thumb)
{
    int count = 0;
    if (!RowCountGet(count))
        return;
    int rows = 0;       // positive: the rows move down (the first row goes up)
    switch (code) {
    case SB_LINEUP:
        if (gTree.firstRow > 0)
            rows = 1;
        break;
    case SB_LINEDOWN:
        if (gTree.firstRow + gTree.rowsPerPage < count)
            rows = -1;
        break;
    case SB_PAGEUP:
        if (gTree.firstRow > 0)
            rows = std::min(gTree.rowsPerPage - 1, gTree.firstRow);
        break;
    case SB_PAGEDOWN:
        if (gTree.firstRow + gTree.rowsPerPage < count)
            rows = -std::min(count - gTree.rowsPerPage - gTree.firstRow, gTree.rowsPerPage - 1);
        break;
    case SB_THUMBTRACK:
        // The thumb gives the wanted first row: from 10 to 4 makes rows 6, and the subtraction
        // below sets firstRow to 4.
        rows = gTree.firstRow - thumb;
        break;
    default:
        return;
    }
    if (!rows)
        return;
    // Set before UpdateWindow, because the paint it triggers reads firstRow.
    gTree.firstRow -= rows;
    ScrollWindowEx(tree, 0, rows * gTree.rowHeight, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(tree);
}

// ---- Creation -----------------------------------------------------------------------------

LRESULT TreeCreate(HWND tree)
{
    gTree = TreeState();
    gLib.treeView = tree;
    WorldTreeNode* root = TreeNodeNew();
    if (!root)
        return -1;
    root->kind = WNODE_ROOT;
    UStrMake(root->name, sizeof root->name, '1', "Catalogs...");
    // Zero lets TreeDestroy delete the root. The flags below leave out WNODE_EXPANDED, so the tree
    // starts collapsed.
    root->keep = 0;
    root->flags = WNODE_LISTED;
    gTree.root = root;
    for (int i = 0; i < ICON_COUNT; ++i) {
        gTree.icons[i] = LoadIconA(gLib.instance, MAKEINTRESOURCEA(kIconIds[i]));
        if (!gTree.icons[i])
            return -1;
    }
    gTree.glyphs = LoadBitmapA(gLib.instance, MAKEINTRESOURCEA(IDB_GLYPHS));
    gTree.glyphMask = LoadBitmapA(gLib.instance, MAKEINTRESOURCEA(IDB_GLYPHS_MASK));
    if (!gTree.glyphs || !gTree.glyphMask)
        return -1;
    return 0;
}

void TreeDestroy(HWND tree)
{
    if (gTree.glyphs)
        DeleteObject(gTree.glyphs);
    if (gTree.glyphMask)
        DeleteObject(gTree.glyphMask);
    if (gTree.root && !gTree.root->keep)
        WorldNodeDelete(gTree.root);
    // Clears the root and highlight too, so the getters return null once the window is gone.
    gTree = TreeState();
    if (gLib.treeView == tree)
        gLib.treeView = nullptr;
}

} // namespace

WorldTreeNode* TreeViewRoot(void)
{
    return gTree.root;
}

// Needed after any change to the listed or expanded flags or to the nodes themselves. It does not
// repaint; that takes a call to TreeViewRedraw.
void TreeViewRowCountDrop(void)
{
    gTree.countValid = false;
}

bool TreeViewRedraw(void)
{
    // No background erase is asked for, since TreePaint fills the whole client area itself.
    if (!gLib.treeView || !InvalidateRect(gLib.treeView, nullptr, FALSE))
        return false;
    // Paints before returning, so the row rectangles are up to date for a hit test that follows,
    // as in LeftDouble.
    UpdateWindow(gLib.treeView);
    return true;
}

extern "C" WorldTreeNode* TreeViewRootNodeGet(void)
{
    return gTree.root;
}

extern "C" WorldTreeNode* TreeViewHighlightGet(void)
{
    return gTree.highlight;
}

// Only stores the pointer: highlight flags, the display and the notebook stay as they are. Null is
// allowed and turns the property commands into no-ops.
extern "C" ResultCode TreeViewHighlightSet(WorldTreeNode* node)
{
    gTree.highlight = node;
    return RC_OK;
}

// lightType matters only for lights: 0 is point, 1 spot, 2 directional, and other values give the
// general light icon. The icons are shared, so the caller must not destroy them.
extern "C" HICON TreeViewIconGet(int32_t kind, int32_t lightType)
{
    int slot = ICON_ITEM;
    if (kind == WNODE_FILE)
        slot = ICON_CATALOG;
    else if (kind == PART_VIEW)
        slot = ICON_VIEW;
    else if (kind == PART_LIGHT)
        slot = lightType == 0 ? ICON_POINT : lightType == 1 ? ICON_SPOT : lightType == 2 ? ICON_DIRECTIONAL : ICON_LIGHT;
    // The slots are empty before the window is created and after it is destroyed; callers then get
    // KV_BAD_HANDLE instead of null.
    return gTree.icons[slot] ? gTree.icons[slot] : reinterpret_cast<HICON>(KV_BAD_HANDLE);
}

LRESULT CALLBACK TreeViewWndProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return TreeCreate(tree);
    case WM_DESTROY:
        TreeDestroy(tree);
        return 0;
    case WM_SIZE:
        GetClientRect(tree, &gTree.client);
        return 0;
    case WM_PAINT:
        PaintOffScreen(tree, [tree](HDC dc, const RECT& client) { TreePaint(tree, dc, client); });
        return 0;
    case WM_VSCROLL:
        // The thumb position arrives in 16 bits, which is enough because Scroll works only with
        // trees of at most 513 rows.
        Scroll(tree, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_LBUTTONDOWN:
        LeftDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        LeftDouble(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONDOWN:
    // A quick second right press arrives as a double click; handling it the same way sets the
    // highlight that RightUp expects.
    case WM_RBUTTONDBLCLK:
        RightDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONUP:
        RightUp(tree, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_COMMAND:
        return TreeCommand(tree, wParam, lParam);
    case WM_HSCROLL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return 0;
    }
    return DefWindowProcA(tree, message, wParam, lParam);
}
