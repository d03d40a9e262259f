// View > Report: the parts report in a scrolling window of its own, one at a time, and File >
// Print of it. The window's own device context keeps the scroll offset as its window origin
// between paints.
#include <algorithm>
#include "report.h"
#include "core/stringids.h"
#include "uishell.h"

namespace {

// Collects a parts report, lays it out and shows it in one scrolling window, which can also be
// printed. EdReportEdit measures the report first, so gScroll holds the document size when
// CreateWindowExA makes OnCreate set up the scroll bars. The report is then handed over by message
// and belongs to the window until OnDestroy. Scrolling moves the window origin, so OnPaint can
// draw in plain document coordinates. Printing and the font change go through gWindow and do
// nothing while it is null. EdReportClassRegister has to run before the window can be created.
const char kClassName[] = "VexmarReportViewerControlClass";
constexpr UINT WM_REPORT_SET = WM_USER + 1;
constexpr int kIconReport = 139;
constexpr int kWidth = 640, kHeight = 480;
constexpr int32_t kGroupView = 4;
constexpr uint32_t kItemReport = 0x1000;

HWND gWindow = nullptr;             // the report window while it exists
// Extent is written by Measure and by a new layout in OnPaint; page and line are derived from it
// in Steps. Index 0 is horizontal, 1 vertical.
EdReportScroll gScroll = {};
// Client width and height from the latest WM_SIZE.
int32_t gClient[2] = {0, 0};

// The user data holds a heap cell that in turn holds the report pointer. It is null before
// OnCreate and again after OnDestroy.
EdReport** Cell(HWND window)
{
    return reinterpret_cast<EdReport**>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

EdReport* ReportOf(HWND window)
{
    EdReport** cell = Cell(window);
    return cell ? *cell : nullptr;
}

// Page and line steps from the client size; the position kept within the document.
void Steps(HWND window, int axis)
{
    const int bar = axis ? SB_VERT : SB_HORZ;
    // A client 440 high over an extent of 1200 gives a page of 440 and a line of 44; a document
    // shorter than the client gives its own extent as the page.
    gScroll.page[axis] = std::min(gScroll.extent[axis], gClient[axis]);
    gScroll.line[axis] = gScroll.page[axis] / 10;
    // Drawn with FALSE, because SetScrollPos redraws the bar right after.
    SetScrollRange(window, bar, 0, gScroll.extent[axis], FALSE);
    SetScrollPos(window, bar, std::clamp(GetScrollPos(window, bar), 0, gScroll.extent[axis]), TRUE);
}

// Moves the bars to 0 but not the window origin. A caller whose origin may have moved has to set
// it back itself, as OnPaint does, or bar and picture disagree.
void RangesReset(HWND window)
{
    for (int axis = 0; axis < 2; ++axis) {
        SetScrollRange(window, axis ? SB_VERT : SB_HORZ, 0, gScroll.extent[axis], FALSE);
        SetScrollPos(window, axis ? SB_VERT : SB_HORZ, 0, TRUE);
        Steps(window, axis);
    }
}

// The thumb value counts for SB_THUMBPOSITION alone. SB_THUMBTRACK ends in the default case, so
// the picture follows once the thumb is released.
void Scroll(HWND window, int axis, int code, int thumb)
{
    const int bar = axis ? SB_VERT : SB_HORZ;
    const int old = GetScrollPos(window, bar);
    int pos = old;
    switch (code) {
    case SB_LINEUP:
        pos -= gScroll.line[axis];
        break;
    case SB_LINEDOWN:
        pos += gScroll.line[axis];
        break;
    case SB_PAGEUP:
        pos -= gScroll.page[axis];
        break;
    case SB_PAGEDOWN:
        pos += gScroll.page[axis];
        break;
    case SB_THUMBPOSITION:
        pos = thumb;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        pos = gScroll.extent[axis];
        break;
    default:
        return;
    }
    pos = std::clamp(pos, 0, gScroll.extent[axis]);
    SetScrollPos(window, bar, pos, TRUE);
    // With CS_OWNDC this is the context that BeginPaint returns later, so the origin set here
    // outlives ReleaseDC. The origin moves by the clamped difference: from 100 a line of 44 gives
    // position 144 and adds 44, while at the end of the range it adds 0.
    HDC dc = GetDC(window);
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    if (axis)
        origin.y += pos - old;
    else
        origin.x += pos - old;
    SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
    ReleaseDC(window, dc);
    InvalidateRect(window, nullptr, TRUE);
}

// Returning -1 makes CreateWindowExA fail, and EdReportEdit then deletes the report itself. The
// cell starts out null, so a paint before WM_REPORT_SET finds no report.
LRESULT OnCreate(HWND window)
{
    auto** cell = static_cast<EdReport**>(calloc(1, sizeof(EdReport*)));
    if (!cell)
        return -1;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cell));
    HDC dc = GetDC(window);
    EdReportFontsCreate(EdReportFontSet(0), dc);
    ReleaseDC(window, dc);
    gWindow = window;
    RangesReset(window);
    return 0;
}

void OnPaint(HWND window)
{
    EdReport* report = ReportOf(window);
    if (!report) {
        // Without BeginPaint the window would stay invalid and WM_PAINT would keep coming.
        ValidateRect(window, nullptr);
        return;
    }
    HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    EdReportFonts* fonts = EdReportFontSet(0);
    // Read before the fonts are rebuilt: this is the size the present layout was made with, and
    // the comparison below needs it.
    const int32_t points = fonts->points;
    EdReportFontsDel(fonts);
    EdReportFontsCreate(fonts, dc);
    // Another interface font: the report is laid out again and shown from its top left.
    if (fonts->points != points && EdReportPageSetup(dc, &report->page, 0) == RC_OK &&
        EdReportLayout(dc, report) == RC_OK) {
        gScroll.extent[0] = report->page.width;
        gScroll.extent[1] = report->page.y;
        // Must go with RangesReset, which puts the bars at 0 without touching the origin.
        SetWindowOrgEx(dc, 0, 0, nullptr);
        RangesReset(window);
    }
    SetBkMode(dc, TRANSPARENT);
    EdReportDraw(report, dc, 0);
    EndPaint(window, &ps);
    SetCursor(cursor);
}

void OnSize(HWND window, LPARAM size)
{
    gClient[0] = LOWORD(size);
    gClient[1] = HIWORD(size);
    Steps(window, 1);
    Steps(window, 0);
}

// Up and Down move by a line, Left and Right by a whole page; Home and End act on the vertical
// axis. Other keys match no entry and are ignored.
void OnKey(HWND window, WPARAM key)
{
    static const struct {
        WPARAM key;
        int axis, code;
    } keys[] = {{VK_PRIOR, 1, SB_PAGEUP}, {VK_NEXT, 1, SB_PAGEDOWN}, {VK_HOME, 1, SB_TOP},     {VK_END, 1, SB_BOTTOM},
                {VK_LEFT, 0, SB_PAGEUP},  {VK_RIGHT, 0, SB_PAGEDOWN}, {VK_UP, 1, SB_LINEUP}, {VK_DOWN, 1, SB_LINEDOWN}};
    for (const auto& k : keys)
        if (k.key == key)
            Scroll(window, k.axis, k.code, 0);
}

void OnDestroy(HWND window)
{
    if (EdReport** cell = Cell(window)) {
        // The report goes before the cell that holds its address.
        EdReportDel(*cell);
        free(cell);
    }
    // Cell returns null from here on, so a late message cannot reach the freed memory.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    EdReportFontsDel(EdReportFontSet(0));
    // Lets EdReportEdit open a new window.
    gWindow = nullptr;
    SEMenuEnable(kGroupView, kItemReport, 0);
}

LRESULT CALLBACK EdReportWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_REPORT_SET:
        // Ownership of the report passes to the window here. A report already in the cell is not
        // deleted, so the message is meant to be sent once per window.
        if (EdReport** cell = Cell(window))
            *cell = reinterpret_cast<EdReport*>(lParam);
        return 0;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_SIZE:
        OnSize(window, lParam);
        return 0;
    case WM_KEYDOWN:
        OnKey(window, wParam);
        return 0;
    case WM_VSCROLL:
        Scroll(window, 1, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_HSCROLL:
        Scroll(window, 0, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Measures the report on the view window's device context: the document's size.
ResultCode Measure(HWND view, EdReport* report)
{
    // Runs before the report window exists, hence the view's context. The extents change only if
    // fonts, page setup and layout all succeed, and the fonts are released on either outcome.
    HDC dc = GetDC(view);
    if (!dc)
        return RC_FAIL;
    EdReportFonts* fonts = EdReportFontSet(0);
    ResultCode rc = EdReportFontsCreate(fonts, dc);
    if (rc == RC_OK)
        rc = EdReportPageSetup(dc, &report->page, 0);
    if (rc == RC_OK)
        rc = EdReportLayout(dc, report);
    if (rc == RC_OK) {
        gScroll.extent[0] = report->page.width;
        gScroll.extent[1] = report->page.y;
    }
    EdReportFontsDel(fonts);
    ReleaseDC(view, dc);
    return rc;
}

// Where a window of the view window's size sits centred over the frame, the view's top-level
// ancestor.
POINT Place(HWND view, HWND frame)
{
    RECT v{}, f{};
    GetWindowRect(view, &v);
    GetWindowRect(frame, &f);
    return POINT{f.left + ((f.right - f.left) - (v.right - v.left)) / 2,
                 f.top + ((f.bottom - f.top) - (v.bottom - v.top)) / 2};
}

} // namespace

// Points at the live values, which change with sizing and a new layout; the storage is static and
// outlasts the window.
const EdReportScroll* EdReportScrollGet(void)
{
    return &gScroll;
}

extern "C" int32_t EdReportClassRegister(HINSTANCE module)
{
    WNDCLASSA c{};
    // CS_OWNDC is what keeps the scroll origin between GetDC and BeginPaint; with a shared context
    // each paint would start at the origin 0, 0.
    c.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = EdReportWndProc;
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = module;
    c.hIcon = LoadIconA(module, MAKEINTRESOURCEA(kIconReport));
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    c.lpszClassName = kClassName;
    // A class that is already registered counts as success, so calling this again does no harm.
    return RegisterClassA(&c) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

extern "C" ResultCode EdReportEdit(EViewRef* ref)
{
    if (!ref || !ref->file || !ref->scene || !ref->window)
        return RC_FAIL;
    // An open report is left as it is: nothing is collected anew.
    if (gWindow)
        return RC_OK;
    EdReport* report = EdReportNew();
    if (!report)
        return RC_NOMEM;
    // Until WM_REPORT_SET has been sent the report belongs to this function, so each failure below
    // deletes it.
    ResultCode rc = EdReportCollect(ref->file, ref->scene, report);
    if (rc == RC_OK)
        rc = Measure(ref->window, report);
    if (rc != RC_OK) {
        EdReportDel(report);
        return rc;
    }
    HWND frame = GetAncestor(ref->window, GA_ROOT);
    POINT at = Place(ref->window, frame);
    char title[128] = "";
    LoadStringA(EngineModule(), IDS_REPORT_TITLE, title, sizeof title);
    HWND window = CreateWindowExA(0, kClassName, title, WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, at.x, at.y,
                                  kWidth, kHeight, frame, nullptr, EngineModule(), nullptr);
    if (!window) {
        EdReportDel(report);
        return RC_FAIL;
    }
    // Sent before ShowWindow and UpdateWindow, so that the first paint already has a report to
    // draw.
    SendMessageA(window, WM_REPORT_SET, 0, reinterpret_cast<LPARAM>(report));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SEMenuEnable(kGroupView, kItemReport, 1);
    return RC_OK;
}

extern "C" int32_t SEdReportWindowIsActive(void)
{
    return gWindow ? 1 : 0;
}

// Draws the open window's report on the caller's context, with 1 as the last argument where
// OnPaint passes 0. Without a window there is nothing to print and the result is RC_OK. After a
// failed draw the focus stays where it was.
extern "C" ResultCode SEdReportPrint(HDC dc)
{
    if (!gWindow)
        return RC_OK;
    HWND window = gWindow;
    EdReport* report = ReportOf(window);
    if (!report) {
        SetFocus(window);
        return RC_OK;
    }
    HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ResultCode rc = EdReportDraw(report, dc, 1);
    SetCursor(cursor);
    if (rc != RC_OK)
        return rc;
    SetFocus(window);
    return RC_OK;
}

// Does no layout itself: the repaint makes OnPaint rebuild the fonts and compare their size.
extern "C" ResultCode SEdReportUIFontSet(void)
{
    if (gWindow)
        InvalidateRect(gWindow, nullptr, TRUE);
    return RC_OK;
}
