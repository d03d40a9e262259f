// The Edit, View, Insert and Tools commands of a view, which reach the engine as menu events,
// the display switches of lights, grid and circle path, Reset View, and Window > Cascade and
// Window > Tile inside the view client.
#include "shell.h"

#include <string.h>
#include <vector>

namespace {

enum : SMenuGroup { kGroupEdit = 2, kGroupView = 4, kGroupInsert = 8, kGroupTools = 16 };

const int32_t kCommandCirclePath = 315;

// File kinds whose views take no editing commands: catalogs and kind 8.
bool RefusedKind(int32_t view)
{
    FileKind kind = ESFileTypeGet(view);
    return kind == 2 || kind == 8;
}

bool ViewClass(HWND window)
{
    char name[64];
    return GetClassNameA(window, name, sizeof name) && strcmp(name, gShell.viewClass) == 0;
}

// Steps shared by Cascade and Tile: minimised windows to the bottom, maximised ones restored;
// the view windows to arrange, top of the z-order first, and the height the icons take.
std::vector<HWND> ArrangedViews(int* reserve)
{
    *reserve = ArrangeIconicWindows(gShell.viewClient) ? GetSystemMetrics(SM_CYMINSPACING) : 0;
    std::vector<HWND> views;
    for (HWND w = GetWindow(gShell.viewClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (IsZoomed(w))
            ShowWindow(w, SW_RESTORE);
        if (ViewClass(w) && !IsIconic(w))
            views.push_back(w);
    }
    return views;
}

struct Placement {
    HWND window;
    RECT rect;
};

// Every window moves at once, keeping z-order and activation.
void PlaceAll(const std::vector<Placement>& places)
{
    HDWP defer = BeginDeferWindowPos(static_cast<int>(places.size()));
    for (const Placement& p : places) {
        if (!defer)
            break;
        defer = DeferWindowPos(defer, p.window, nullptr, p.rect.left, p.rect.top, p.rect.right - p.rect.left,
                               p.rect.bottom - p.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (defer)
        EndDeferWindowPos(defer);
}

} // namespace

ResultCode MenuEventSend(HWND window, SMenuGroup group, uint32_t item, bool catalogsToo)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    if (!catalogsToo && RefusedKind(view->view))
        return RC_FAIL;
    ESEvent event;
    SMenuEventFill(&event, view->view, group, item);
    // The engine hands a command's failure back to be shown here, once.
    return ResultReported(ESMenuSelect(&event));
}

extern "C" ResultCode SMenuEditUndo(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x1, false);
}

extern "C" ResultCode SMenuEditCut(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x4, false);
}

extern "C" ResultCode SMenuEditCopy(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x8, false);
}

extern "C" ResultCode SMenuEditPaste(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x10, false);
}

extern "C" ResultCode SMenuEditDelete(HWND window, int32_t, HWND, int32_t)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    if (RefusedKind(view->view))
        return RC_FAIL;
    // A shown tip names what is under the pointer, which may be what goes.
    if (SMouseStateGet() == 8)
        SMouseHoverEnd(window);
    return MenuEventSend(window, kGroupEdit, 0x40, false);
}

extern "C" ResultCode SMenuEditSelectAll(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x80, false);
}

extern "C" ResultCode SMenuEditObject(HWND window, int32_t command, HWND, int32_t)
{
    uint32_t item;
    switch (command) {
    case 210: item = 0x400; break;
    case 211: item = 0x800; break;
    case 212: item = 0x1000; break;
    case 213: item = 0x2000; break;
    case 215: item = 0x8000; break;
    default: item = 0x4000; break;
    }
    return MenuEventSend(window, kGroupEdit, item, false);
}

extern "C" ResultCode SMenuEditLock(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x80000, false);
}

extern "C" ResultCode SMenuEditGoto(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x40000, false);
}

extern "C" ResultCode SMenuEditProperties(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupEdit, 0x10000, false);
}

extern "C" ResultCode SMenuViewObject(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupView, 0x400, false);
}

extern "C" ResultCode SMenuViewCatalog(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupView, 0x800, false);
}

extern "C" ResultCode SMenuViewReport(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupView, 0x1000, false);
}

extern "C" ResultCode SMenuViewResetView(HWND window, int32_t, HWND, int32_t)
{
    ResultCode result = MenuEventSend(window, kGroupView, 0x2000, false);
    if (result != RC_OK)
        return result;
    SView* view = SViewGet(window);
    InvalidateRect(window, nullptr, FALSE);
    // The combo and bars follow the reset camera; their failures leave the reset done.
    float value = 0;
    if (ESViewIsParallel(view->view) == 1) {
        SViewScrollBarReset(window);
        SViewDistAdjustReset(window);
        SToolBarZoomComboReset(0, 1);
        if (ESViewZoomGet(view->view, &value) == RC_OK)
            SEToolBarZoomComboSelect(value, 1);
    } else {
        SToolBarZoomComboReset(0, 0);
        if (ESViewLensGet(view->view, &value) == RC_OK)
            SEToolBarZoomComboSelect(value, 0);
    }
    SCameraStateReset(view);
    ESToolBarViewComboReset(view->view, gShell.viewCombo);
    SCameraStateLoadPost(window);
    return RC_OK;
}

extern "C" ResultCode SMenuViewShowLights(HWND window, int32_t, HWND, int32_t on)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_OK;
    return ESViewShowLights(view->view, on);
}

// Answers 1 on success: the frame puts its Grid button back on 0.
extern "C" ResultCode SMenuViewShowGrid(HWND window, int32_t, HWND, int32_t on)
{
    SView* view = SViewGet(window);
    if (!view)
        return 1;
    if (ESViewShowGrid(view->view, on) != RC_OK)
        return 0;
    // Every view of the scene shows its grid; the others are simply painted again.
    return EnumChildWindows(gShell.viewClient, SViewInvalidateProc, 0) ? 1 : 0;
}

extern "C" ResultCode SMenuViewSimulate(HWND window, int32_t command, HWND, int32_t)
{
    SView* view = SViewGet(window);
    if (!view)
        return RC_FAIL;
    ResultCode result;
    if (view->circling) {
        view->circling = 0;
        result = SCirclePathStop(view);
    } else {
        view->circling = 1;
        view->circleDivisor = 1;
        result = SCirclePathStart(view);
    }
    // A path that would not start or stop leaves the view as it was.
    if (result != RC_OK) {
        view->circling = !view->circling;
        return result;
    }
    char text[80];
    if (view->menu && ShellStringGet(view->circling ? IDS_CIRCLE_PATH_STOP : IDS_CIRCLE_PATH, text, sizeof text))
        ModifyMenuA(view->menu, static_cast<UINT>(command), MF_BYCOMMAND | MF_STRING, static_cast<UINT_PTR>(command),
                    text);
    return RC_OK;
}

extern "C" ResultCode SMenuInsertScene(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupInsert, 0x1, true);
}

extern "C" ResultCode SMenuInsertView(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupInsert, 0x2, true);
}

extern "C" ResultCode SMenuToolsGrid(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupTools, 0x4, false);
}

extern "C" ResultCode SMenuToolsFloorplan(HWND window, int32_t, HWND, int32_t)
{
    return MenuEventSend(window, kGroupTools, 0x40, false);
}

extern "C" ResultCode SMenuWindowCascade(HWND, int32_t, HWND, int32_t)
{
    if (!gShell.viewClient)
        return RC_OK;
    int reserve;
    std::vector<HWND> views = ArrangedViews(&reserve);
    if (views.empty())
        return RC_OK;
    RECT client;
    GetClientRect(gShell.viewClient, &client);
    int width = client.right;
    int height = client.bottom - reserve;
    if (height < 1)
        return RC_OK;
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    int count = static_cast<int>(views.size());
    int run = step > 0 ? static_cast<int>(height * 0.4 / step) : count;
    if (run < 1)
        run = 1;
    if (run > count)
        run = count;
    int w = width - (run - 1) * step;
    int h = height - (run - 1) * step;
    if (w < GetSystemMetrics(SM_CXMIN))
        w = GetSystemMetrics(SM_CXMIN);
    if (h < GetSystemMetrics(SM_CYMIN))
        h = GetSystemMetrics(SM_CYMIN);
    std::vector<Placement> places;
    int j = 0;
    // The bottom window starts the first run, so the top one ends up in front where it was.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        places.push_back({*it, {j * step, j * step, j * step + w, j * step + h}});
        if (++j == run)
            j = 0;
    }
    PlaceAll(places);
    return RC_OK;
}

extern "C" ResultCode SMenuWindowTile(HWND, int32_t, HWND, int32_t)
{
    if (!gShell.viewClient)
        return RC_OK;
    int reserve;
    std::vector<HWND> views = ArrangedViews(&reserve);
    if (views.empty())
        return RC_OK;
    int count = static_cast<int>(views.size());
    int k = 2;
    while (k * k <= count)
        ++k;
    int columns = k - 1;
    int rows = count / columns;
    int extra = count % columns;
    RECT client;
    GetClientRect(gShell.viewClient, &client);
    int width = client.right;
    if (width < GetSystemMetrics(SM_CXMIN) * columns)
        width = GetSystemMetrics(SM_CXMIN) * columns;
    int height = client.bottom - reserve;
    if (height < 1)
        return RC_OK;
    if (height < GetSystemMetrics(SM_CYMIN) * rows)
        height = GetSystemMetrics(SM_CYMIN) * rows;
    int rowHeight = height / rows;
    std::vector<Placement> places;
    size_t next = 0;
    for (int y = 0; y < rows; ++y) {
        int inRow = y >= rows - extra ? columns + 1 : columns;
        int cell = width / inRow;
        for (int x = 0; x < inRow && next < views.size(); ++x, ++next)
            places.push_back({views[next], {cell * x, rowHeight * y, cell * x + cell, rowHeight * y + rowHeight}});
    }
    PlaceAll(places);
    return RC_OK;
}
