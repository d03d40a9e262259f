// The notebook's page: the children of the chosen tab's node as a grid of items (a picture
// with the name below). Items are selected, opened, looked up, edited, copied, deleted and,
// above all, dragged out onto a view, where the shell and the engine place them in the scene.
// The page scrolls page-wise with two arrow buttons or by grabbing its background.
#include <windows.h>
#include <windowsx.h>
#include <stdlib.h>
#include <algorithm>
#include <new>
#include <vector>
#include "uishell.h"
#include "worldwin_private.h"

namespace {

const int kDragThreshold = 4;       // pixels along x or y before a press becomes a drag
// Names wrap at the picture's width or at this, whichever is larger, so a small icon does not
// force its name into a narrow column.
const int kMinLabelWidth = 64;
// Just a starting value: the measuring call replaces it with the height the wrapped name really
// needs.
const int kFirstLabelHeight = 32;
const int kArrowSize = 15;
// Space under a row's labels, well more than between a picture and its label, so that each
// label reads as the caption of the picture above it rather than of the one below.
const int kRowGap = 18;

// Tells what the untyped image handle is, and with it which GDI calls may be used on it.
enum ImageKind { ITEM_ICON = 1, ITEM_BITMAP = 2 };
// Also settles ownership: a rendered image is deleted with the drag, while an icon or an item's
// bitmap is borrowed. The two bitmap types own a mask besides.
enum DragType { DRAG_NONE = 0, DRAG_ICON = 1, DRAG_ITEM_BITMAP = 2, DRAG_RENDERED = 4 };
// What the left button is doing, one state at a time. Every state but MOUSE_IDLE is entered
// together with the mouse capture and has to release it when it ends.
enum MouseState { MOUSE_IDLE = 1, MOUSE_UP_ARROW = 2, MOUSE_DOWN_ARROW = 4, MOUSE_GRAB = 8, MOUSE_ITEM = 16 };

struct TabPageItem {
    WorldTreeNode* node = nullptr;
    uint32_t selected = 0;
    uint32_t imageKind = ITEM_ICON;
    // Borrowed from the node or from gPage.placeholder, so clearing the items deletes no image.
    HANDLE image = nullptr;
    char name[kNodeTextSize] = "";
    int32_t cellWidth = 0;
    int32_t imageHeight = 0, imageWidth = 0;
    int32_t labelHeight = 0, labelWidth = 0;
    // Client positions for the offset at the last Arrange. Painting and hit testing both rely on
    // them.
    RECT imageRect = {};
    RECT labelRect = {};
};

struct TabPageDragImage {
    int type = DRAG_NONE;
    HANDLE image = nullptr;
    HBITMAP mask = nullptr;
    int width = 0, height = 0;
    // The point of the image that stays under the pointer; it is subtracted from the cursor
    // position to find where to draw.
    int hotX = 0, hotY = 0;
    COLORREF transparent = 0;
};

// One patch of the screen, kept so that the drag image can be wiped off again. It is the size of
// the drag image and belongs to the position where that image was drawn.
struct TabPageSavedBackground {
    int x = 0, y = 0;
    HBITMAP bitmap = nullptr;       // the screen under the drag image; null when nothing is saved
    int width = 0, height = 0;
};

struct PageState {
    std::vector<TabPageItem> items;
    WorldTreeNode* node = nullptr;
    int offset = 0;                 // 0 or negative
    int topLimit = 0;
    int bottomLimit = 0;            // 0 or negative
    int contentHeight = 0;
    int pageHeight = 0;
    int up = ARROW_NORMAL;
    int down = ARROW_NORMAL;
    int mouse = MOUSE_IDLE;
    // The pointer's y at the last move of a grab, from which the next move gets its distance.
    int lastY = 0;
    POINT press = {};
    // Index of the item the button went down on, or -1. It refers to the current items, so a drag
    // must end before they are replaced.
    int pressed = -1;
    // Index of the item the context menu was opened for, or -1. The menu's command reaches
    // PageCommand as a separate message, which reads it from here.
    int context = -1;
    bool dragStarted = false;
    bool overView = false;
    // The view that has been sent SViewDragEnter and is still owed an exit or a drop; null
    // otherwise.
    HWND entered = nullptr;
    POINT backgroundClick = {};
    bool backgroundSet = false;
    // Says that the menu holds the added Delete entry, so that it is neither added twice nor
    // removed when it isn't there.
    bool deleteAdded = false;
    HICON placeholder = nullptr;
    HCURSOR grab = nullptr;
    HCURSOR grabbing = nullptr;
    HMENU menu = nullptr;
    TabPageDragImage* drag = nullptr;
    TabPageSavedBackground* saved = nullptr;
    RECT client = {}, upRect = {}, downRect = {};
};
PageState gPage;

// ---- Items --------------------------------------------------------------------------------

bool ImageSize(const TabPageItem& item, int& width, int& height)
{
    // On failure the size is 0 by 0, which the layout can use as it is: the item then shows just
    // its label.
    width = height = 0;
    if (!item.image)
        return false;
    if (item.imageKind == ITEM_BITMAP) {
        BITMAP bm = {};
        if (!GetObjectA(item.image, sizeof bm, &bm))
            return false;
        width = bm.bmWidth;
        height = bm.bmHeight;
        return true;
    }
    ICONINFO info = {};
    // GetIconInfo hands out new bitmaps for the colour image and the mask, which is why both are
    // deleted below on every path.
    if (!GetIconInfo(static_cast<HICON>(item.image), &info))
        return false;
    BITMAP bm = {};
    bool ok = false;
    if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight;
        ok = true;
    } else if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm)) {
        width = bm.bmWidth;
        // A mask bitmap of 32 by 64 therefore means an icon 32 pixels high.
        height = bm.bmHeight / 2;       // a monochrome icon: AND and XOR halves
        ok = true;
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return ok;
}

void ItemsMeasure(HWND page)
{
    HDC dc = GetDC(page);
    if (!dc)
        return;
    {
        TextFont font(dc, 0);
        for (TabPageItem& item : gPage.items) {
            ImageSize(item, item.imageWidth, item.imageHeight);
            // DT_CALCRECT draws nothing and writes the needed size back into the box. The text
            // wraps at the given width, and the box grows wider if a single word does not fit.
            RECT box = {0, 0, std::max<int>(item.imageWidth, kMinLabelWidth), kFirstLabelHeight};
            DrawTextA(dc, item.name, -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
            item.labelWidth = box.right - box.left;
            item.labelHeight = box.bottom - box.top;
            // The extra 8 is the space between neighbours: a picture 32 wide with a label 50 wide
            // takes a cell of 58.
            item.cellWidth = std::max(item.imageWidth, item.labelWidth) + 8;
        }
    }
    ReleaseDC(page, dc);
}

// Lays the items out in rows from the current offset; answers the content height.
int Arrange(void)
{
    const int width = gPage.client.right - gPage.client.left;
    const size_t n = gPage.items.size();
    // The offset is worked into every rectangle here, so any change of offset needs a new Arrange
    // before positions are used; PagePaint runs one each time.
    int y = gPage.client.top + gPage.offset;
    int content = 0;
    size_t i = 0;
    while (i < n) {
        size_t end = i;
        int used = 0;
        // The first item of a row is taken without a test, so an item wider than the page still
        // gets a row and the loop moves on. At a width of 200, cells of 72 give two to a row, as
        // 216 would be too much.
        do {
            used += gPage.items[end].cellWidth;
            ++end;
        } while (end < n && used + gPage.items[end].cellWidth <= width);
        // The row's tallest picture and tallest label set its two bands. Pictures stand on the
        // common bottom line of theirs, and labels hang from the top of the other, so names line
        // up across a row.
        int band = 0, labelBand = 0;
        for (size_t k = i; k < end; ++k) {
            band = std::max<int>(band, gPage.items[k].imageHeight);
            labelBand = std::max<int>(labelBand, gPage.items[k].labelHeight);
        }
        band += 8;
        int x = 0;
        for (size_t k = i; k < end; ++k) {
            TabPageItem& it = gPage.items[k];
            int cell = it.cellWidth;
            // The picture is centred in its cell, and its rectangle is 1 pixel larger on each side
            // as a highlight border. A 32-pixel picture in a cell of 72 starts at 20, with its
            // rectangle from 19 to 53.
            int imageLeft = x + (cell - it.imageWidth) / 2;
            SetRect(&it.imageRect, imageLeft - 1, y + band - it.imageHeight - 1, imageLeft + it.imageWidth + 1,
                    y + band + 1);
            int spare = (cell - it.labelWidth) / 2;
            SetRect(&it.labelRect, x + spare - 2, y + band + 4, x + cell - spare + 2, y + band + 4 + it.labelHeight + 2);
            x += cell;
        }
        // Pictures 32 high with labels 26 high make a row of 40 + 26 + 18 = 84. The sum of the
        // rows does not depend on the offset, so it serves as the content height.
        int rowHeight = band + labelBand + kRowGap;
        y += rowHeight;
        content += rowHeight;
        i = end;
    }
    return content;
}

void ArrowStatesUpdate(HWND page)
{
    // Takes the states from the offset alone, so a pressed look is dropped. That is what the
    // release of a button needs.
    int up = UpArrowStateFor(gPage.offset, gPage.topLimit);
    int down = DownArrowStateFor(gPage.offset, gPage.bottomLimit);
    if (up != gPage.up || down != gPage.down) {
        gPage.up = up;
        gPage.down = down;
        InvalidateRect(page, nullptr, FALSE);
    }
}

void LimitsUpdate(HWND page)
{
    // The order counts: the layout gives the height, the height the limit, and the limit the
    // arrows. A page of 200 with a content of 500 may scroll down to -300; content that fits gives
    // 0.
    gPage.contentHeight = Arrange();
    gPage.bottomLimit = std::min(gPage.pageHeight - gPage.contentHeight, 0);
    ArrowStatesUpdate(page);
}

void Repaint(HWND page)
{
    InvalidateRect(page, nullptr, FALSE);
    UpdateWindow(page);
}

int ItemAt(POINT p)
{
    // The search goes on after a hit, so the last match wins. Painting goes in the same order, so
    // this is the item seen on top where rectangles overlap.
    int hit = -1;
    for (size_t i = 0; i < gPage.items.size(); ++i)
        if (PtInRect(&gPage.items[i].imageRect, p) || PtInRect(&gPage.items[i].labelRect, p))
            hit = static_cast<int>(i);
    return hit;
}

int SelectedItem(void)
{
    for (size_t i = 0; i < gPage.items.size(); ++i)
        if (gPage.items[i].selected)
            return static_cast<int>(i);
    return -1;
}

// Makes one item the sole selection, or none when index is -1. The mark is kept in the item and in
// the node's flags, so it survives a change of tab. Any other index must be in range.
void ItemSelect(HWND page, int index)
{
    for (TabPageItem& it : gPage.items)
        if (it.selected) {
            it.selected = 0;
            if (it.node)
                it.node->flags &= ~WNODE_SELECTED;
        }
    if (index >= 0) {
        TabPageItem& it = gPage.items[index];
        it.selected = 1;
        if (it.node)
            it.node->flags |= WNODE_SELECTED;
    }
    Repaint(page);
}

// The guard for the menu and drag code: an index of -1, one past the end, or an item whose node is
// gone all give null, which callers test before they act.
RPartInst* ItemInstance(int index)
{
    if (index < 0 || index >= static_cast<int>(gPage.items.size()) || !gPage.items[index].node)
        return nullptr;
    return gPage.items[index].node->instance;
}

int32_t ItemOwner(int index)
{
    // No checks here: the index must be valid and the item must still have its node, which a
    // non-null ItemInstance for the same index proves.
    return static_cast<int32_t>(gPage.items[index].node->owner);
}

// A double click: the item's object viewer, or the message that it has none.
void ItemOpen(HWND page, int index)
{
    if (index < 0 || index >= static_cast<int>(gPage.items.size()))
        return;
    WorldTreeNode* node = gPage.items[index].node;
    if (node && (node->flags & WNODE_HAS_PREVIEW) && node->instance)
        SObjViewNew(node->instance, static_cast<int32_t>(node->owner));
    else
        WorldMessage(page, IDS_NO_OBJECT_VIEW, MB_OK | MB_ICONWARNING, IDS_TITLE);
}

LRESULT PageSetNode(HWND page, WorldTreeNode* node)
{
    TabPageDragOff();       // the pressed item goes with the old items
    // The same node set again, as after a deletion, keeps its scroll position; another node starts
    // at the top.
    if (node != gPage.node) {
        gPage.node = node;
        gPage.offset = 0;
    }
    gPage.items.clear();
    // Indices into the old items mean nothing for the new ones.
    gPage.context = -1;
    if (!node) {
        LimitsUpdate(page);
        Repaint(page);
        return RC_FAIL;
    }
    size_t count = 0;
    for (WorldTreeNode* c = TreeChildFirstGet(node); c; c = TreeSiblingNextGet(c))
        ++count;
    try {
        gPage.items.assign(count, TabPageItem());
    } catch (const std::bad_alloc&) {
        gPage.items.clear();
        WorldMessage(page, IDS_NO_MEMORY);
        LimitsUpdate(page);
        Repaint(page);
        return RC_FAIL;
    }
    size_t i = 0;
    for (WorldTreeNode* c = TreeChildFirstGet(node); c && i < count; c = TreeSiblingNextGet(c), ++i) {
        TabPageItem& it = gPage.items[i];
        it.node = c;
        NodeTextGet(c, it.name);
        it.selected = (c->flags & WNODE_SELECTED) ? 1 : 0;
        bool bitmap = false;
        if (c->flags & WNODE_HAS_PREVIEW) {
            // Previews are made when a page first shows them and then stay with the node. The flag
            // is set whatever the result, so a preview that could not be made is not tried again
            // on every visit.
            if (!(c->flags & WNODE_PREVIEW_MADE)) {
                HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
                c->image = SEPreviewNew(c->instance);
                c->flags |= WNODE_PREVIEW_MADE;
                SetCursor(previous);
            }
            bitmap = NodeImageValid(c->image);
        }
        if (bitmap) {
            it.imageKind = ITEM_BITMAP;
            it.image = c->image;
        } else {
            it.imageKind = ITEM_ICON;
            // A node that is meant to have a preview but has no valid one gets the placeholder;
            // its image field is not taken for an icon. Other nodes keep their icon if it is
            // valid.
            it.image = (!(c->flags & WNODE_HAS_PREVIEW) && NodeImageValid(c->image)) ? c->image : gPage.placeholder;
        }
    }
    // Sizes must be known before LimitsUpdate lays the items out, and the rectangles must exist
    // before the repaint.
    ItemsMeasure(page);
    LimitsUpdate(page);
    Repaint(page);
    return RC_OK;
}

// ---- Paint --------------------------------------------------------------------------------

void PagePaint(HDC dc, const RECT& client)
{
    // A scroll changes just the offset, so the rectangles are brought up to date here, before
    // anything is drawn or hit.
    Arrange();
    ArrowButtonDraw(dc, gPage.upRect, gPage.up, true, true);
    ArrowButtonDraw(dc, gPage.downRect, gPage.down, false, true);
    // The arrows lie over the items' space. Once drawn they are cut out of the clip region, so
    // neither the background nor an item can cover them.
    ExcludeClipRect(dc, gPage.upRect.left, gPage.upRect.top, gPage.upRect.right, gPage.upRect.bottom);
    ExcludeClipRect(dc, gPage.downRect.left, gPage.downRect.top, gPage.downRect.right, gPage.downRect.bottom);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    TextFont font(dc, 0);
    SetBkMode(dc, TRANSPARENT);
    HDC source = CreateCompatibleDC(dc);
    for (TabPageItem& it : gPage.items) {
        if (it.selected) {
            FillRect(dc, &it.labelRect, GetSysColorBrush(COLOR_HIGHLIGHT));
            FillRect(dc, &it.imageRect, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        }
        RECT label = it.labelRect;
        DrawTextA(dc, it.name, -1, &label, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        if (!it.image)
            continue;
        // Steps back inside the 1-pixel border that Arrange put around the picture.
        int x = it.imageRect.left + 1, y = it.imageRect.top + 1;
        if (it.imageKind == ITEM_BITMAP) {
            if (source) {
                HGDIOBJ old = SelectObject(source, it.image);
                BitBlt(dc, x, y, it.imageWidth, it.imageHeight, source, 0, 0, SRCCOPY);
                SelectObject(source, old);
            }
        } else {
            DrawIconEx(dc, x, y, static_cast<HICON>(it.image), it.imageWidth, it.imageHeight, 0, nullptr, DI_NORMAL);
        }
    }
    if (source)
        DeleteDC(source);
}

// ---- Drag image ---------------------------------------------------------------------------

// A monochrome mask of the image: white where it has the transparent colour.
HBITMAP MaskMake(HBITMAP image, int width, int height, COLORREF transparent)
{
    HDC screen = GetDC(nullptr);
    HDC src = CreateCompatibleDC(screen);
    HDC dst = CreateCompatibleDC(screen);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (src && dst && mask) {
        HGDIOBJ oldSrc = SelectObject(src, image);
        HGDIOBJ oldDst = SelectObject(dst, mask);
        // Copying from colour to monochrome turns pixels of the source's background colour white
        // and all others black, so setting that colour first is what makes the mask.
        SetBkColor(src, transparent);
        BitBlt(dst, 0, 0, width, height, src, 0, 0, SRCCOPY);
        SelectObject(src, oldSrc);
        SelectObject(dst, oldDst);
    }
    if (src)
        DeleteDC(src);
    if (dst)
        DeleteDC(dst);
    if (screen)
        ReleaseDC(nullptr, screen);
    return mask;
}

void DragImageMake(const TabPageItem& item)
{
    TabPageDragImage& d = *gPage.drag;
    // Overwrites the old handles without freeing them, so DragImageRelease must have run since the
    // last drag; DragEnd sees to that.
    d = TabPageDragImage();
    RPartInst* inst = item.node ? item.node->instance : nullptr;
    if (!item.image)
        return;
    // An icon carries its own transparency, so it needs no mask and is simply borrowed from the
    // item.
    if (item.imageKind == ITEM_ICON) {
        d.type = DRAG_ICON;
        d.image = item.image;
        d.width = item.imageWidth;
        d.height = item.imageHeight;
        d.hotX = d.width / 2;
        d.hotY = d.height / 2;
        return;
    }
    if (inst) {
        // Pictures and materials are dragged as small images of 32 pixels with the pointer at
        // their top left corner; other parts are 64 pixels and centred on the pointer.
        bool small = inst->kind == PART_PICTURE || inst->kind == PART_MATERIAL;
        int size = small ? 32 : 64;
        HBITMAP made = SDragViewNew(inst, size, size, 0);
        if (!NodeImageValid(made))
            return;     // no picture: the drag goes on without one
        d.type = DRAG_RENDERED;
        d.image = made;
        d.transparent = RGB(0, 0, 0);
        BITMAP bm = {};
        // The size is read from the bitmap that was made, and the requested one is used if that
        // fails.
        d.width = GetObjectA(made, sizeof bm, &bm) ? bm.bmWidth : size;
        d.height = GetObjectA(made, sizeof bm, &bm) ? bm.bmHeight : size;
        d.hotX = small ? 0 : d.width / 2;
        d.hotY = small ? 0 : d.height / 2;
    } else {
        d.type = DRAG_ITEM_BITMAP;
        d.image = item.image;
        d.width = item.imageWidth;
        d.height = item.imageHeight;
        d.hotX = d.width / 2;
        d.hotY = d.height / 2;
        // Without an instance to render, the item's own bitmap is used, and pixels in the window
        // background colour are left out.
        d.transparent = GetSysColor(COLOR_WINDOW);
    }
    d.mask = MaskMake(static_cast<HBITMAP>(d.image), d.width, d.height, d.transparent);
}

void DragImageRelease(void)
{
    TabPageDragImage& d = *gPage.drag;
    // Deletes only what the type says the drag owns. The reset to DRAG_NONE makes a second call
    // harmless and keeps DragImageDraw from using freed handles.
    if (d.type == DRAG_RENDERED && d.image)
        DeleteObject(d.image);
    if ((d.type == DRAG_RENDERED || d.type == DRAG_ITEM_BITMAP) && d.mask)
        DeleteObject(d.mask);
    d = TabPageDragImage();
}

void ScreenRestore(void)
{
    TabPageSavedBackground& s = *gPage.saved;
    // With nothing saved there is nothing to do, so this may be called at any time, also twice in
    // a row.
    if (!s.bitmap)
        return;
    HDC screen = ScreenSurfaceGet();
    HDC mem = screen ? CreateCompatibleDC(screen) : nullptr;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, s.bitmap);
        BitBlt(screen, s.x, s.y, s.width, s.height, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    ScreenSurfaceRelease(screen);
    DeleteObject(s.bitmap);
    // Forgetting the bitmap is what allows DragImageDraw to save the next patch.
    s = TabPageSavedBackground();
}

void DragImageDraw(int x, int y)
{
    const TabPageDragImage& d = *gPage.drag;
    if (d.type == DRAG_NONE || d.width <= 0 || d.height <= 0)
        return;
    HDC screen = ScreenSurfaceGet();
    if (!screen)
        return;
    HDC mem = CreateCompatibleDC(screen);
    HDC image = CreateCompatibleDC(screen);
    TabPageSavedBackground& s = *gPage.saved;
    // Saves just when no patch is held. The former image must be wiped with ScreenRestore first;
    // otherwise the new image would be drawn without saving what lies under it.
    if (mem && !s.bitmap) {
        s.bitmap = CreateCompatibleBitmap(screen, d.width, d.height);
        if (s.bitmap) {
            s.x = x;
            s.y = y;
            s.width = d.width;
            s.height = d.height;
            HGDIOBJ old = SelectObject(mem, s.bitmap);
            BitBlt(mem, 0, 0, d.width, d.height, screen, x, y, SRCCOPY);
            SelectObject(mem, old);
        }
    }
    if (d.type == DRAG_ICON) {
        DrawIconEx(screen, x, y, static_cast<HICON>(d.image), d.width, d.height, 0, nullptr, DI_NORMAL);
    } else if (mem && image) {
        HGDIOBJ oldImage = SelectObject(image, d.image);
        if (d.type == DRAG_RENDERED) {
            // When a monochrome bitmap is copied to colour, its black takes the text colour and
            // its white the background colour, so both are set to make the mask work with SRCAND.
            SetTextColor(screen, RGB(0, 0, 0));     // the monochrome mask: black stays black
            SetBkColor(screen, RGB(255, 255, 255));
            HGDIOBJ oldMask = SelectObject(mem, d.mask);
            // First the mask blacks out the image's shape and keeps the screen around it; then the
            // image is added with OR. Its transparent pixels are black and change nothing.
            BitBlt(screen, x, y, d.width, d.height, mem, 0, 0, SRCAND);
            SelectObject(mem, oldMask);
            BitBlt(screen, x, y, d.width, d.height, image, 0, 0, SRCPAINT);
        } else {
            // Through a copy of the screen, so that the screen only ever shows the result.
            HBITMAP copy = CreateCompatibleBitmap(screen, d.width, d.height);
            HDC mask = CreateCompatibleDC(screen);
            if (copy && mask) {
                HGDIOBJ oldCopy = SelectObject(mem, copy);
                HGDIOBJ oldMask = SelectObject(mask, d.mask);
                BitBlt(mem, 0, 0, d.width, d.height, screen, x, y, SRCCOPY);
                MaskedCopy(mem, 0, 0, d.width, d.height, image, mask, 0, 0);
                BitBlt(screen, x, y, d.width, d.height, mem, 0, 0, SRCCOPY);
                SelectObject(mask, oldMask);
                SelectObject(mem, oldCopy);
            }
            if (mask)
                DeleteDC(mask);
            if (copy)
                DeleteObject(copy);
        }
        SelectObject(image, oldImage);
    }
    if (image)
        DeleteDC(image);
    if (mem)
        DeleteDC(mem);
    ScreenSurfaceRelease(screen);
}

// ---- Dragging onto views ------------------------------------------------------------------

// The pointer in the client coordinates of the view under it (screen coordinates without one).
POINT PointIn(HWND view, POINT screen)
{
    if (view)
        ScreenToClient(view, &screen);
    return screen;
}

bool InsideClient(HWND view, POINT p)
{
    RECT r;
    // A null view counts as outside. The test against the client area leaves out a view's caption
    // and borders.
    return view && GetClientRect(view, &r) && PtInRect(&r, p);
}

void EnteredLeave(POINT p, RPartInst* inst, int32_t owner)
{
    // The view may have been closed during the drag, hence IsWindow. It is updated at once so that
    // its own repaint comes before the drag image is drawn on the screen again. Without an entered
    // view this does nothing.
    if (gPage.entered && IsWindow(gPage.entered)) {
        SViewDragExit(gPage.entered, p.x, p.y, inst, owner);
        UpdateWindow(gPage.entered);
    }
    gPage.entered = nullptr;
}

void DragMove(int x, int y, uint32_t keys)
{
    if (!gPage.dragStarted) {
        // The drag starts once either axis moves more than 4 pixels: from x = 100, 104 is still a
        // click and 105 is a drag. After that the distance no longer matters, even back at the
        // start.
        if (abs(x - gPage.press.x) <= kDragThreshold && abs(y - gPage.press.y) <= kDragThreshold)
            return;
        gPage.dragStarted = true;
        DragImageMake(gPage.items[gPage.pressed]);
    }
    RPartInst* inst = ItemInstance(gPage.pressed);
    int32_t owner = ItemOwner(gPage.pressed);
    POINT cursor = CursorScreenGet();
    int imageX = cursor.x - gPage.drag->hotX, imageY = cursor.y - gPage.drag->hotY;
    HWND view = SViewWindowFromPoint(cursor.x, cursor.y);
    // The old image has to leave the screen before any view is told of the move. A view that
    // redraws underneath would otherwise be overwritten later by an outdated patch.
    ScreenRestore();
    POINT p = PointIn(view, cursor);
    if (view && InsideClient(view, p) && inst) {
        gPage.overView = true;
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        // When the pointer goes straight from one view to another, the first gets its exit before
        // the second gets its enter. Every view entered is thus left or dropped on.
        if (gPage.entered && gPage.entered != view)
            EnteredLeave(p, inst, owner);
        if (!gPage.entered) {
            gPage.entered = view;
            SViewDragEnter(view, p.x, p.y, inst, owner);
        }
        SViewDrag(view, p.x, p.y, inst, owner, keys);
        // Lights and 3D parts the engine shows in the view itself.
        if (inst->kind != PART_LIGHT && inst->kind != PART_3D)
            DragImageDraw(imageX, imageY);
        return;
    }
    // Outside the views the image still follows the pointer, but with the "no" cursor, and a view
    // that was entered is left.
    gPage.overView = false;
    SetCursor(LoadCursorA(nullptr, IDC_NO));
    EnteredLeave(p, inst, owner);
    DragImageDraw(imageX, imageY);
}

void DragEnd(void)
{
    // Wipes the screen, frees the image and forgets the pressed item. The mouse state and the
    // capture are left to the callers, which reset them beforehand.
    ScreenRestore();
    DragImageRelease();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    gPage.pressed = -1;
    gPage.dragStarted = false;
    gPage.overView = false;
}

void DragRelease(void)
{
    ReleaseCapture();
    // Idle before the drop: a TabPageDragOff that comes in while the view handles it then returns
    // at once instead of ending the drag a second time.
    gPage.mouse = MOUSE_IDLE;
    // The pointer never passed the threshold, so this was a plain click; the selection was already
    // made on the press.
    if (!gPage.dragStarted) {
        gPage.pressed = -1;
        return;
    }
    RPartInst* inst = ItemInstance(gPage.pressed);
    int32_t owner = ItemOwner(gPage.pressed);
    if (gPage.overView) {
        // The view is looked up again at the release, since the pointer or the windows may have
        // moved since the last DragMove.
        POINT cursor = CursorScreenGet();
        HWND view = SViewWindowFromPoint(cursor.x, cursor.y);
        POINT p = PointIn(view, cursor);
        if (view && InsideClient(view, p) && inst) {
            // The drop takes the place of the exit, so the view is no longer owed one.
            gPage.entered = nullptr;
            SViewDrop(view, p.x, p.y, inst, owner);
        } else {
            EnteredLeave(p, inst, owner);
        }
    }
    DragEnd();
}

// ---- Mouse --------------------------------------------------------------------------------

void LeftDown(HWND page, int x, int y, bool doubleClick)
{
    POINT p = {x, y};
    // The arrows are tested before the items because they are painted over them. A disabled arrow
    // still swallows the click, so it does not reach an item underneath.
    if (PtInRect(&gPage.upRect, p)) {
        if (gPage.offset < gPage.topLimit) {
            SetCapture(page);
            gPage.mouse = MOUSE_UP_ARROW;
            gPage.up = ARROW_PRESSED;
            Repaint(page);
        }
        return;
    }
    if (PtInRect(&gPage.downRect, p)) {
        if (gPage.offset > gPage.bottomLimit) {
            SetCapture(page);
            gPage.mouse = MOUSE_DOWN_ARROW;
            gPage.down = ARROW_PRESSED;
            Repaint(page);
        }
        return;
    }
    int hit = ItemAt(p);
    if (hit >= 0) {
        ItemSelect(page, hit);
        // A double click opens the item and starts no press, so no drag can begin from it. An item
        // whose node is gone can be selected but not dragged.
        if (doubleClick) {
            ItemOpen(page, hit);
        } else if (gPage.items[hit].node) {
            gPage.press = p;
            SetCapture(page);
            gPage.mouse = MOUSE_ITEM;
            gPage.pressed = hit;
            gPage.dragStarted = false;
            gPage.overView = false;
        }
        return;
    }
    // Remembered just if there is a selection to take away; LeftUp decides by comparing the
    // release point.
    if (SelectedItem() >= 0) {
        gPage.backgroundClick = p;
        gPage.backgroundSet = true;
    }
    // Grabbing makes sense when the page can scroll at least one way.
    if (gPage.up == ARROW_NORMAL || gPage.down == ARROW_NORMAL) {
        SetCapture(page);
        gPage.mouse = MOUSE_GRAB;
        SetCursor(gPage.grabbing);
        gPage.lastY = y;
    }
}

void PageScroll(HWND page, int dy)
{
    if (!dy)
        return;
    // No limits are applied here; each caller clamps dy first. The whole page is redrawn, since
    // the arrows lie within the scrolled space.
    gPage.offset += dy;
    Repaint(page);
}

void LeftUp(HWND page, int x, int y)
{
    switch (gPage.mouse) {
    case MOUSE_UP_ARROW: {
        ReleaseCapture();
        gPage.mouse = MOUSE_IDLE;
        // Scrolls on release, and just if the pointer is still over the arrow. With a page height
        // of 200, an offset of -250 goes to -50 and then to 0.
        if (gPage.up == ARROW_PRESSED)
            PageScroll(page, std::min(gPage.topLimit - gPage.offset, gPage.pageHeight));
        ArrowStatesUpdate(page);
        Repaint(page);
        return;
    }
    case MOUSE_DOWN_ARROW: {
        ReleaseCapture();
        gPage.mouse = MOUSE_IDLE;
        if (gPage.down == ARROW_PRESSED)
            PageScroll(page, -std::min(gPage.pageHeight, gPage.offset - gPage.bottomLimit));
        ArrowStatesUpdate(page);
        Repaint(page);
        return;
    }
    case MOUSE_ITEM:
        DragRelease();
        return;
    case MOUSE_GRAB:
        ReleaseCapture();
        gPage.mouse = MOUSE_IDLE;
        ArrowStatesUpdate(page);
        Repaint(page);
        // Leaves the switch rather than the function, so that a grab which never moved can still
        // count as a background click.
        break;
    }
    // A click on the background takes the selection away.
    if (gPage.backgroundSet && gPage.backgroundClick.x == x && gPage.backgroundClick.y == y)
        ItemSelect(page, -1);
    // Press and release must be at the same point to clear the selection; scrolling by grabbing
    // keeps it.
    gPage.backgroundSet = false;
}

void MouseMove(HWND page, int x, int y, uint32_t keys)
{
    POINT p = {x, y};
    switch (gPage.mouse) {
    case MOUSE_IDLE: {
        bool background = !PtInRect(&gPage.upRect, p) && !PtInRect(&gPage.downRect, p) && ItemAt(p) < 0;
        bool scrollable = gPage.up != ARROW_DISABLED || gPage.down != ARROW_DISABLED;
        // The open hand shows that the background can be grabbed. If that cursor could not be
        // loaded, the plain arrow is used.
        SetCursor(background && scrollable && gPage.grab ? gPage.grab : LoadCursorA(nullptr, IDC_ARROW));
        return;
    }
    case MOUSE_UP_ARROW:
    case MOUSE_DOWN_ARROW: {
        bool upHeld = gPage.mouse == MOUSE_UP_ARROW;
        int& state = upHeld ? gPage.up : gPage.down;
        // The look follows the pointer on and off the held arrow. There is no repeat timer here,
        // unlike in the tab bar, as one press moves one page.
        int look = PtInRect(upHeld ? &gPage.upRect : &gPage.downRect, p) ? ARROW_PRESSED : ARROW_NORMAL;
        if (look != state) {
            state = look;
            Repaint(page);
        }
        return;
    }
    case MOUSE_GRAB: {
        int dy = y - gPage.lastY;
        // Taken over even when the move is cut short at a limit, so that turning back scrolls at
        // once instead of first making up the lost distance.
        gPage.lastY = y;
        // Cuts the move at the limits: at an offset of -5, a pull of 12 pixels down scrolls by 5.
        if (dy > 0)
            dy = gPage.offset < gPage.topLimit ? std::min(dy, gPage.topLimit - gPage.offset) : 0;
        else if (dy < 0)
            dy = gPage.offset > gPage.bottomLimit ? std::max(dy, gPage.bottomLimit - gPage.offset) : 0;
        PageScroll(page, dy);
        return;
    }
    case MOUSE_ITEM:
        DragMove(x, y, keys);
        return;
    }
}

// ---- Context menus and commands -----------------------------------------------------------

bool ItemsDeletable(RPartInst* inst)
{
    // The instance's own file comes first, then that of its definition. Without a file, or without
    // a summary in it, the item counts as not deletable.
    RFile* file = inst->file ? inst->file : (inst->def ? inst->def->file : nullptr);
    return file && file->prop.summary && (file->prop.summary->flags & RSUMMARY_DELETABLE);
}

void DeleteItemTakeOut(void)
{
    if (!gPage.deleteAdded)
        return;
    if (HMENU object = GetSubMenu(gPage.menu, POPUP_OBJECT))
        DeleteMenu(object, CMD_OBJECT_DELETE, MF_BYCOMMAND);
    gPage.deleteAdded = false;
}

void ObjectPopupPrepare(int index)
{
    HMENU object = gPage.menu ? GetSubMenu(gPage.menu, POPUP_OBJECT) : nullptr;
    RPartInst* inst = ItemInstance(index);
    if (!object || !inst)
        return;
    bool copyable = inst->kind == PART_LIGHT || inst->kind == PART_3D;
    EnableMenuItem(object, CMD_OBJECT_COPY, MF_BYCOMMAND | (copyable ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(object, CMD_OBJECT_CATALOG, MF_BYCOMMAND | (inst->kind == PART_LIGHT ? MF_GRAYED : MF_ENABLED));
    // An entry left from an earlier right press goes first, so the menu holds one Delete at most
    // and its state fits this item.
    DeleteItemTakeOut();
    if (ItemsDeletable(inst)) {
        HTable* viewers = SObjViewTableGet();
        // Delete is greyed while any object viewer is open, whichever item it shows.
        bool viewerOpen = viewers && viewers->usedCount > 0;
        if (AppendMenuA(object, MF_STRING | (viewerOpen ? MF_GRAYED : MF_ENABLED), CMD_OBJECT_DELETE, "&Delete"))
            gPage.deleteAdded = true;
    }
}

void RightDown(HWND page, int x, int y)
{
    POINT p = {x, y};
    int hit = ItemAt(p);
    if (hit < 0)
        return;
    // Selecting and preparing the menu happen on the press; RightUp then shows it.
    ItemSelect(page, hit);
    ObjectPopupPrepare(hit);
}

void PopupShow(HWND page, int popup, int x, int y)
{
    HMENU sub = gPage.menu ? GetSubMenu(gPage.menu, popup) : nullptr;
    if (!sub)
        return;
    POINT at = {x, y};
    ClientToScreen(page, &at);
    // Without TPM_RETURNCMD the choice arrives at the page as a WM_COMMAND message, not as a
    // result here.
    TrackPopupMenu(sub, TPM_RIGHTBUTTON, at.x, at.y, 0, page, nullptr);
}

void RightUp(HWND page, int x, int y)
{
    // No menu opens while the left button holds an item, as a menu would break into the drag.
    if (gPage.mouse == MOUSE_ITEM)
        return;
    POINT p = {x, y};
    int hit = ItemAt(p);
    if (hit >= 0) {
        // Stored before the menu opens, because the command that follows looks up its item by this
        // index.
        gPage.context = hit;
        PopupShow(page, POPUP_OBJECT, x, y);
        DeleteItemTakeOut();
    } else if (gPage.node) {
        PopupShow(page, POPUP_NOTEBOOK, x, y);
    }
}

void ItemDelete(HWND page, int index)
{
    if (WorldMessage(page, IDS_DELETE_QUESTION, MB_YESNO | MB_ICONQUESTION, IDS_TITLE) != IDYES)
        return;
    // Relies on PageCommand having found an instance for this index, which proves that the index
    // and the node are valid.
    WorldTreeNode* node = gPage.items[index].node;
    RPartInst* inst = node->instance;
    // The node must sit under a category that sits under a scene with a scene instance. With any
    // other ancestry nothing is deleted.
    WorldTreeNode* category = TreeParentGet(node);
    WorldTreeNode* scene = category ? TreeParentGet(category) : nullptr;
    if (!category || category->kind != WNODE_CATEGORY || !scene || scene->kind < 1 || !scene->instance ||
        scene->instance->kind != PART_SCENE)
        return;
    if (inst->parent != scene->instance)
        inst->parent = scene->instance;
    // The engine goes first, and the tree is touched just when it succeeds. A refused deletion is
    // reported and leaves the item as it was.
    ResultCode deleted = SObjDelete(inst, static_cast<int32_t>(node->owner));
    WorldCommandReport(deleted);
    if (deleted != RC_OK)
        return;
    // The item lets go of the node before it is taken out of the tree, so a paint or click in
    // between finds null rather than a dead pointer.
    gPage.items[index].node = nullptr;
    WSWorldDel(node);       // out of the tree, with its preview and whatever pointed into it
    WSWorldNoteBookRedraw(scene);
}

LRESULT PageCommand(HWND page, WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    int index = gPage.context;
    RPartInst* inst = ItemInstance(index);
    switch (id) {
    case CMD_FILE_PROPERTIES:
        // The notebook's own menu has no item of its own, so the file is taken from the first item
        // on the page.
        if (gPage.node && !gPage.items.empty() && gPage.items[0].node) {
            RPartInst* first = gPage.items[0].node->instance;
            WorldCommandReport(SObjFilePropNew(first ? first->file : nullptr, ItemOwner(0)));
        }
        return 0;
    case CMD_OBJECT_VIEW:
        ItemOpen(page, index);
        return 0;
    case CMD_OBJECT_CATALOG:
        if (inst)
            WorldCommandReport(SCatalogView(page, inst, ItemOwner(index)));
        return 0;
    case CMD_OBJECT_PROPERTIES:
        if (inst)
            WorldCommandReport(SObjPropNew(inst, ItemOwner(index)));
        return 0;
    case CMD_OBJECT_COPY:
        if (inst)
            WorldCommandReport(SObjCopy(inst, ItemOwner(index)));
        return 0;
    case CMD_OBJECT_DELETE:
        if (inst)
            ItemDelete(page, index);
        return 0;
    }
    return DefWindowProcA(page, WM_COMMAND, wParam, lParam);
}

// ---- Creation and size --------------------------------------------------------------------

LRESULT PageCreate(HWND page)
{
    gPage = PageState();
    gPage.placeholder = LoadIconA(gLib.instance, MAKEINTRESOURCEA(IDI_ITEM));
    gPage.grab = LoadCursorA(gLib.instance, MAKEINTRESOURCEA(IDC_GRAB));
    gPage.grabbing = LoadCursorA(gLib.instance, MAKEINTRESOURCEA(IDC_GRABBING));
    gPage.menu = LoadMenuA(gLib.instance, MAKEINTRESOURCEA(IDM_CONTEXT));
    gPage.drag = new (std::nothrow) TabPageDragImage();
    gPage.saved = new (std::nothrow) TabPageSavedBackground();
    // Both objects are needed by every drag, and the drag code uses them without tests. Lacking
    // either, -1 stops the window from being created.
    if (!gPage.drag || !gPage.saved) {
        WorldMessage(page, IDS_NO_MEMORY);
        return -1;
    }
    return 0;
}

void PageDestroy(HWND page)
{
    // Either pointer can be null if PageCreate failed. Otherwise an image still on the screen is
    // wiped before its objects go.
    if (gPage.drag && gPage.saved) {
        ScreenRestore();
        DragImageRelease();
    }
    if (gPage.menu)
        DestroyMenu(gPage.menu);
    delete gPage.drag;
    delete gPage.saved;
    // Clears the freed pointers and the menu handle. The icon and cursors came from LoadIconA and
    // LoadCursorA, which give shared handles that are not destroyed.
    gPage = PageState();
    if (gLib.tabPage == page)
        gLib.tabPage = nullptr;
}

void PageSize(HWND page)
{
    GetClientRect(page, &gPage.client);
    const RECT& c = gPage.client;
    // Each arrow is 15 by 15 and stands 2 pixels from the right edge, one in the top corner and
    // one in the bottom one. At a width of 300 they run from 283 to 298.
    SetRect(&gPage.upRect, c.right - 17, c.top, c.right - 2, c.top + kArrowSize);
    SetRect(&gPage.downRect, c.right - 17, c.bottom - kArrowSize, c.right - 2, c.bottom);
    gPage.pageHeight = c.bottom - c.top;
    // A new width changes how many items fit in a row, so the layout is redone along with the
    // limits.
    LimitsUpdate(page);
}

} // namespace

extern "C" ResultCode TabPageDragOff(void)
{
    // Ends an item press or drag from outside, without a drop. In any other state it does nothing,
    // so callers need not check first.
    if (gPage.mouse != MOUSE_ITEM)
        return RC_OK;
    ReleaseCapture();
    gPage.mouse = MOUSE_IDLE;
    if (gPage.dragStarted && gPage.overView) {
        RPartInst* inst = ItemInstance(gPage.pressed);
        if (inst) {
            // The exit gets the pointer in the coordinates of the entered view, or in screen
            // coordinates if that window is gone.
            POINT p = PointIn(gPage.entered && IsWindow(gPage.entered) ? gPage.entered : nullptr, CursorScreenGet());
            EnteredLeave(p, inst, ItemOwner(gPage.pressed));
        }
    }
    // Must come after the exit, since it resets the pressed index that the exit's instance and
    // owner are looked up by.
    DragEnd();
    return RC_OK;
}

LRESULT CALLBACK TabPageWndProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return PageCreate(page);
    case WM_DESTROY:
        PageDestroy(page);
        return 0;
    case WM_SIZE:
        PageSize(page);
        return 0;
    case WM_PAINT:
        PaintOffScreen(page, PagePaint);
        return 0;
    case WM_COMMAND:
        return PageCommand(page, wParam, lParam);
    case WWM_TABPAGESETNODE:
        return PageSetNode(page, reinterpret_cast<WorldTreeNode*>(lParam));
    case WM_MOUSEMOVE:
        MouseMove(page, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), static_cast<uint32_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        LeftDown(page, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false);
        return 0;
    case WM_LBUTTONDBLCLK:
        LeftDown(page, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
        return 0;
    case WM_LBUTTONUP:
        LeftUp(page, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONDOWN:
    // The second press of a double right click is treated like the first, so the item is selected
    // and its menu prepared before the release shows it.
    case WM_RBUTTONDBLCLK:
        RightDown(page, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONUP:
        RightUp(page, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    }
    return DefWindowProcA(page, message, wParam, lParam);
}
