// The floor plan editor window: the plan from above on a grid, in logical pixels whose origin
// is the plan's origin (the class owns its device context, which keeps the window origin);
// hit tests, snapping, the selection, keys and scrolling. Gestures are in gestures.cpp, the
// edit operations they post in editops.cpp.
#include <windowsx.h>
#include <math.h>
#include "floorplan.h"
#include "../resources/planwiz/ids.h"

const char kFloorPlanEditorClass[] = "FloorPlanEditorClass";
// Starts zeroed. The scale is a divisor in Grid and FloorPlanSnap, so neither may run before
// Create has set it.
FloorPlanEditor gEditor;

namespace {

const COLORREF kGridColour = RGB(192, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

int32_t Trunc(float v)
{
    return static_cast<int32_t>(v);     // toward zero
}

// ---- Painting -------------------------------------------------------------------------------

void Grid(HDC dc, const RECT& visible, int32_t step)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kGridColour);
    HGDIOBJ old = SelectObject(dc, pen);
    // Rounds outward to a multiple of the step, then one step more, so the lines overrun the
    // visible edges. With step 20, -50 gives -60 and then -80, and 50 gives 60 and then 80. The
    // division is done in double because integer division would round negative values toward zero.
    auto below = [step](LONG v) { return static_cast<LONG>(floor(static_cast<double>(v) / step)) * step - step; };
    auto above = [step](LONG v) { return static_cast<LONG>(ceil(static_cast<double>(v) / step)) * step + step; };
    const LONG left = below(visible.left), right = above(visible.right);
    const LONG top = below(visible.top), bottom = above(visible.bottom);
    for (LONG x = left; x <= right; x += step) {
        MoveToEx(dc, x, top, nullptr);
        LineTo(dc, x, bottom);
    }
    for (LONG y = top; y <= bottom; y += step) {
        MoveToEx(dc, left, y, nullptr);
        LineTo(dc, right, y);
    }
    // The pen must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A point beside the wall's line: along + n * across, n = (sin, -cos).
POINT Beside(const FloorPlanLine& wall, float x, float y, float across)
{
    // For a wall with cos 1 and sin 0, a positive across gives a smaller y, which is the upper
    // side on screen.
    return FloorPlanPixel(x + wall.sin * across, y - wall.cos * across);
}

// Outlines come first and corner squares second, so the squares lie over the outlines of all the
// walls. The hollow brush lets the lines show through.
void Walls(HDC dc, const FloorPlanLevel& level)
{
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    FloorPlanEach<FloorPlanWall>(level.walls, [dc](FloorPlanWall* w) {
        const FloorPlanLine& l = w->line;
        const float h = w->thickness / 2;
        // Polyline does not close a figure, so the first point is repeated as the fifth.
        POINT p[5] = {Beside(l, l.x0, l.y0, h), Beside(l, l.x1, l.y1, h), Beside(l, l.x1, l.y1, -h),
                      Beside(l, l.x0, l.y0, -h), Beside(l, l.x0, l.y0, h)};
        Polyline(dc, p, 5);
    });
    FloorPlanEach<FloorPlanWall>(level.walls, [dc](FloorPlanWall* w) {
        for (POINT c : {FloorPlanPixel(w->line.x0, w->line.y0), FloorPlanPixel(w->line.x1, w->line.y1)})
            Rectangle(dc, c.x - 4, c.y - 4, c.x + 4, c.y + 4);
    });
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// Draws a short stroke across the wall at both ends of the opening, 0.125 units past each face: a
// thickness of 0.5 reaches 0.375 from the centre line. The direction is taken from the wall
// because only the end points of an opening's line are kept current.
void Jambs(HDC dc, const FloorPlanLine& wall, const FloorPlanLine& o, float t)
{
    const float j = t / 2 + 0.125f;
    for (int end = 0; end < 2; ++end) {
        const float x = end ? o.x1 : o.x0, y = end ? o.y1 : o.y0;
        POINT a = Beside(wall, x, y, j), b = Beside(wall, x, y, -j);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
}

// Must run after Walls, since a door is shown by painting white over the wall's outline.
void Openings(HDC dc, const FloorPlanLevel& level)
{
    FloorPlanEach<FloorPlanWall>(level.walls, [dc](FloorPlanWall* w) {
        const float t = w->thickness;
        FloorPlanEach<FloorPlanOpening>(w->openings, [&](FloorPlanOpening* o) {
            const FloorPlanLine& l = o->line;
            if (o->kind == OPENING_DOOR) {
                // A quarter wider than the wall, so that both face lines are covered: a thickness
                // of 0.4 gives 0.25 on each side, where the faces lie at 0.2.
                const float band = 1.25f * t / 2;
                POINT p[4] = {Beside(w->line, l.x0, l.y0, band), Beside(w->line, l.x1, l.y1, band),
                              Beside(w->line, l.x1, l.y1, -band), Beside(w->line, l.x0, l.y0, -band)};
                HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
                HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
                Polygon(dc, p, 4);
                SelectObject(dc, oldBrush);
                SelectObject(dc, oldPen);
            } else {
                POINT a = FloorPlanPixel(l.x0, l.y0), b = FloorPlanPixel(l.x1, l.y1);
                MoveToEx(dc, a.x, a.y, nullptr);
                LineTo(dc, b.x, b.y);
            }
            Jambs(dc, w->line, l, t);
        });
    });
}

void Paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The units may have changed since Create, so the scale is taken afresh before anything is
    // converted to pixels.
    if (gRun.state)
        gEditor.scale = FloorPlanScale(gRun.state->units);
    RECT visible;
    GetClientRect(window, &visible);
    // The window origin kept in the device context turns the client rectangle into plan pixels, so
    // the grid follows the scrolling.
    DPtoLP(dc, reinterpret_cast<POINT*>(&visible), 2);
    // The device context keeps its settings between paints, so a raster mode left by other drawing
    // is reset here.
    SetROP2(dc, R2_COPYPEN);
    Grid(dc, visible, gEditor.scale);
    if (gRun.level) {
        Walls(dc, *gRun.level);
        Openings(dc, *gRun.level);
    }
    // Comes last because it inverts what is already drawn; anything painted over it later would
    // spoil its removal by a second drawing.
    FloorPlanSelectionDraw(dc);
    gEditor.feedback = false;
    EndPaint(window, &ps);
}

// ---- Scrolling ------------------------------------------------------------------------------

// The thumb position comes signed: the range runs below zero.
void Scroll(HWND window, int32_t bar, int32_t code, int16_t thumb)
{
    // The view may run 100 plan units either way: 1200 pixels at scale 12, 2000 at scale 20. Both
    // fit the 16 bits of the thumb position.
    const int32_t scale = gEditor.scale, limit = 100 * scale;
    const int32_t old = GetScrollPos(window, bar);
    int32_t pos = old;
    switch (code) {
    case SB_LINEUP: pos -= scale; break;
    case SB_LINEDOWN: pos += scale; break;
    case SB_PAGEUP: pos -= 8 * scale; break;
    case SB_PAGEDOWN: pos += 8 * scale; break;
    case SB_THUMBPOSITION: pos = thumb; break;
    // SB_THUMBTRACK ends here too, so the view moves when the thumb is let go and not during the
    // drag.
    default: return;
    }
    // The clamp comes before the difference is taken, so a step at the edge is shortened: at scale
    // 12, a line down from 1195 stops at 1200 and d is 5.
    pos = pos < -limit ? -limit : pos > limit ? limit : pos;
    const int32_t d = pos - old;
    if (d == 0)
        return;
    SetScrollPos(window, bar, pos, TRUE);
    // The class owns its device context, so the moved origin outlasts ReleaseDC. Scroll bar and
    // origin must change by the same d, or hit tests and drawing would part from the bar.
    HDC dc = GetDC(window);
    if (bar == SB_HORZ) {
        ScrollWindow(window, -d, 0, nullptr, nullptr);
        OffsetWindowOrgEx(dc, d, 0, nullptr);
    } else {
        ScrollWindow(window, 0, -d, nullptr, nullptr);
        OffsetWindowOrgEx(dc, 0, d, nullptr);
    }
    ReleaseDC(window, dc);
    InvalidateRect(window, nullptr, TRUE);
}

// ---- Messages -------------------------------------------------------------------------------

void Create(HWND window)
{
    HINSTANCE self = PlanInstance();
    gEditor.window = window;
    gEditor.notAllowed = LoadCursorA(nullptr, IDC_NO);
    gEditor.arrow = LoadCursorA(nullptr, IDC_ARROW);
    gEditor.corner = LoadCursorA(self, MAKEINTRESOURCEA(IDC_CUR_ON_CORNER));
    gEditor.wall = LoadCursorA(self, MAKEINTRESOURCEA(IDC_CUR_ON_WALL));
    gEditor.openingEnd = LoadCursorA(self, MAKEINTRESOURCEA(IDC_CUR_ON_END));
    gEditor.opening = LoadCursorA(self, MAKEINTRESOURCEA(IDC_CUR_ON_OPENING));
    SetCursor(gEditor.arrow);
    gEditor.dotted = CreatePen(PS_DOT, 1, kBlack);
    gEditor.scale = FloorPlanScale(gRun.state ? gRun.state->units : 0);
    RECT client;
    GetClientRect(window, &client);
    const int32_t w = client.right, h = client.bottom;
    HDC dc = GetDC(window);
    // Puts the plan's origin in the middle of the window: in a client 600 wide, device x 0 becomes
    // -300 and device x 300 becomes 0.
    SetWindowOrgEx(dc, -w / 2, -h / 2, nullptr);
    ReleaseDC(window, dc);
    const int32_t limit = 100 * gEditor.scale;
    // The range is set before the position because SetScrollPos keeps to the current range, and
    // the starting positions are negative. They equal the window origin, which Scroll relies on
    // when it moves both by a difference.
    SetScrollRange(window, SB_HORZ, -limit, limit, FALSE);
    SetScrollRange(window, SB_VERT, -limit, limit, FALSE);
    SetScrollPos(window, SB_HORZ, -w / 2, TRUE);
    SetScrollPos(window, SB_VERT, -h / 2, TRUE);
}

void Destroy(HWND window)
{
    HDC dc = GetDC(window);
    // The owned device context may still hold the dotted pen, and a selected pen cannot be
    // deleted, so a stock pen takes its place first.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    ReleaseDC(window, dc);
    if (gEditor.dotted)
        DeleteObject(gEditor.dotted);
    gEditor.dotted = nullptr;
    if (gEditor.window == window)
        gEditor.window = nullptr;
}

// A mouse message's point in logical pixels (signed: under capture it may be negative).
POINT Logical(HWND window, LPARAM lParam)
{
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HDC dc = GetDC(window);
    DPtoLP(dc, &p, 1);
    ReleaseDC(window, dc);
    return p;
}

// The hit tests run in recording mode because the dialogs get their wall and opening from
// gEditor.hit. A point on an opening edits the opening, not the wall around it.
void DoubleClick(HWND window, POINT p)
{
    gEditor.release = p;
    INT_PTR result = 0;
    if (FloorPlanOpeningTest(p, true)) {
        FloorPlanOpening* o = gEditor.hit.opening;
        result = o->kind == OPENING_DOOR ? FloorPlanDoorDialog(gEditor.hit.wall, o)
                                         : FloorPlanWindowDialog(gEditor.hit.wall, o);
    } else if (FloorPlanWallTest(p, true)) {
        result = FloorPlanWallDialog(gEditor.hit.wall);
    }
    // IDOK is 1, the value the dialogs return once they have stored the entries; otherwise nothing
    // changed and no repaint is needed.
    if (result == IDOK)
        InvalidateRect(window, nullptr, TRUE);
}

} // namespace

// Cuts toward zero on both sides of the origin: at scale 12, 3.3 gives 39 and -3.3 gives -39.
POINT FloorPlanPixel(float x, float y)
{
    return POINT{Trunc(x * gEditor.scale), Trunc(y * gEditor.scale)};
}

int32_t FloorPlanScale(int32_t units)
{
    return units == 2 ? 20 : 12;
}

// Splits the coordinate into whole units and a fraction of the same sign, then snaps the fraction.
// At scale 20 with 2 divisions, 33 is 1.65 units and snaps to 1.5, or 30 pixels; 36 is 1.8 and
// goes to 40. Other division counts than 1, 2 and 4 do no snapping.
int32_t FloorPlanSnap(int32_t c, int32_t divisions)
{
    const float scale = static_cast<float>(gEditor.scale);
    float u = c / scale;
    const float i = static_cast<float>(Trunc(u)), f = u - i;
    if (divisions == 1 || divisions == 2 || divisions == 4) {
        // Steps of 1/N: the nearest one, halfway toward zero.
        const float step = 1.0f / divisions, a = fabsf(f);
        float k = 0;
        // The strict comparison leaves a halfway value at the lower step: 35 at scale 20 with 2
        // divisions has the fraction 0.75 and stays at 30. The first condition stops k at the next
        // whole unit.
        while (k + step <= 1.0f && a > k + step / 2)
            k += step;
        u = f >= 0 ? i + k : i - k;
    }
    return Trunc(u * scale);
}

// Two tests must both pass: the point lies in the line's bounding box, and the triangle it forms
// with the two ends is small enough.
bool FloorPlanLineTest(POINT a, POINT b, POINT p)
{
    for (int axis = 0; axis < 2; ++axis) {
        const LONG av = axis ? a.y : a.x, bv = axis ? b.y : b.x, pv = axis ? p.y : p.x;
        const LONG lo = av < bv ? av : bv, hi = av < bv ? bv : av;
        // A box thinner than 4 pixels is widened, or a level or upright line could hardly be hit:
        // an extent of 0 gets 2 pixels on each side, an extent of 4 or more gets none.
        LONG pad = (4 - (hi - lo)) / 2;
        pad = pad > 0 ? pad : 0;
        if (pv < lo - pad || pv > hi + pad)
            return false;
    }
    const float area = fabsf(static_cast<float>(p.x) * a.y + static_cast<float>(p.y) * b.x +
                             static_cast<float>(a.x) * b.y - static_cast<float>(p.y) * a.x -
                             static_cast<float>(b.x) * a.y - static_cast<float>(p.x) * b.y);
    return area <= 800;
}

namespace {

// Six pixels each way, with the right and bottom edges left out: around 10 it accepts 7 to 12.
bool InSquare(POINT c, POINT p)
{
    return p.x >= c.x - 3 && p.x < c.x + 3 && p.y >= c.y - 3 && p.y < c.y + 3;
}

// Does not touch hit.opening, so the caller must set or clear it, or one from an earlier hit would
// remain.
void HitWall(FloorPlanWall* w)
{
    gEditor.hit.wall = w;
    gEditor.hit.line = &w->line;
    gEditor.hit.a = FloorPlanPixel(w->line.x0, w->line.y0);
    gEditor.hit.b = FloorPlanPixel(w->line.x1, w->line.y1);
}

// The first wall whose centre line passes the line test, and the opening of it that the point
// lies on, if any.
FloorPlanWall* WallNear(POINT p, FloorPlanOpening** on)
{
    *on = nullptr;
    if (!gRun.level)
        return nullptr;
    for (LListItem* i = LListHead(gRun.level->walls); i; i = LListItemNext(i)) {
        FloorPlanWall* w = static_cast<FloorPlanWall*>(i->data);
        if (!FloorPlanLineTest(FloorPlanPixel(w->line.x0, w->line.y0), FloorPlanPixel(w->line.x1, w->line.y1), p))
            continue;
        for (LListItem* j = LListHead(w->openings); j; j = LListItemNext(j)) {
            FloorPlanOpening* o = static_cast<FloorPlanOpening*>(j->data);
            if (FloorPlanLineTest(FloorPlanPixel(o->line.x0, o->line.y0), FloorPlanPixel(o->line.x1, o->line.y1), p)) {
                *on = o;
                break;
            }
        }
        // The search ends at the first wall that passes, even where another crosses it, so an
        // opening of a later wall is not found at such a point.
        return w;
    }
    return nullptr;
}

} // namespace

// Where walls share a corner, the one added first wins, and its start is tried before its end.
// Recording fills only hit.a; hit.b keeps its former value.
bool FloorPlanCornerTest(POINT p, bool record)
{
    if (!gRun.level)
        return false;
    for (LListItem* i = LListHead(gRun.level->walls); i; i = LListItemNext(i)) {
        FloorPlanWall* w = static_cast<FloorPlanWall*>(i->data);
        for (int end = 0; end < 2; ++end) {
            const float x = end ? w->line.x1 : w->line.x0, y = end ? w->line.y1 : w->line.y0;
            const POINT c = FloorPlanPixel(x, y);
            if (!InSquare(c, p))
                continue;
            if (record) {
                gEditor.hit.wall = w;
                gEditor.hit.line = &w->line;
                gEditor.hit.opening = nullptr;
                gEditor.hit.cornerX = x;
                gEditor.hit.cornerY = y;
                gEditor.hit.a = c;
            }
            return true;
        }
    }
    return false;
}

// Fails on an opening, so for the same point this test and FloorPlanOpeningTest cannot both
// succeed.
bool FloorPlanWallTest(POINT p, bool record)
{
    FloorPlanOpening* on = nullptr;
    FloorPlanWall* w = WallNear(p, &on);
    if (!w || on)
        return false;
    if (record) {
        HitWall(w);
        gEditor.hit.opening = nullptr;
    }
    return true;
}

bool FloorPlanOpeningTest(POINT p, bool record)
{
    FloorPlanOpening* on = nullptr;
    FloorPlanWall* w = WallNear(p, &on);
    if (!w || !on)
        return false;
    if (record) {
        HitWall(w);
        gEditor.hit.opening = on;
    }
    return true;
}

// Looks only at the opening it is given, and recording leaves hit.wall and hit.opening as they
// were. Those must already be right from an earlier test if the caller goes on to use them.
bool FloorPlanOpeningEndTest(FloorPlanOpening* opening, POINT p, bool record)
{
    if (!opening)
        return false;
    for (int end = 0; end < 2; ++end) {
        const float x = end ? opening->line.x1 : opening->line.x0, y = end ? opening->line.y1 : opening->line.y0;
        const POINT c = FloorPlanPixel(x, y);
        if (!InSquare(c, p))
            continue;
        if (record) {
            gEditor.hit.cornerX = x;
            gEditor.hit.cornerY = y;
            gEditor.hit.line = &opening->line;
            gEditor.hit.a = c;
            gEditor.hit.end = end + 1;
        }
        return true;
    }
    return false;
}

// To remove the drawing, call it again before the selection, its line or the scale changes;
// otherwise the second drawing lands elsewhere and both stay visible.
void FloorPlanSelectionDraw(HDC dc)
{
    const FloorPlanSelection& s = gEditor.selection;
    const int oldRop = SetROP2(dc, R2_NOTXORPEN);
    if ((s.kind == SEL_WALL || s.kind == SEL_WINDOW || s.kind == SEL_DOOR) && s.wall && s.line) {
        // The stroke is as wide as the wall, for openings too: a thickness of 0.5 at scale 12
        // gives 6 pixels.
        HPEN pen = CreatePen(PS_SOLID, Trunc(s.wall->thickness * gEditor.scale), kBlack);
        HGDIOBJ old = SelectObject(dc, pen);
        POINT a = FloorPlanPixel(s.line->x0, s.line->y0), b = FloorPlanPixel(s.line->x1, s.line->y1);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
        SelectObject(dc, old);
        DeleteObject(pen);
    } else if (s.kind == SEL_CORNER) {
        POINT c = FloorPlanPixel(s.cornerX, s.cornerY);
        // The right and bottom edges are exclusive, so +6 makes a square of 11 pixels centred on
        // the corner. InvertRect also undoes itself when repeated.
        RECT r = {c.x - 5, c.y - 5, c.x + 6, c.y + 6};
        InvertRect(dc, &r);
    }
    SetROP2(dc, oldRop);
}

ResultCode FloorPlanEditorClassRegister(void)
{
    WNDCLASSA wc{};
    // CS_OWNDC is what lets the window origin set in Create and Scroll persist; without it each
    // GetDC would start again at zero. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = FloorPlanEditorProc;
    wc.hInstance = PlanInstance();
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kFloorPlanEditorClass;
    return RegisterClassA(&wc) ? RC_OK : RC_FAIL;
}

// Windows refuses this while a window of the class still exists, so the editor must be destroyed
// first.
void FloorPlanEditorClassUnregister(void)
{
    UnregisterClassA(kFloorPlanEditorClass, PlanInstance());
}

LRESULT CALLBACK FloorPlanEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        Create(window);
        return 0;
    case WM_DESTROY:
        Destroy(window);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_HSCROLL:
        // HIWORD is unsigned: a thumb at -300 arrives as 65236, and the cast turns it back into
        // -300.
        Scroll(window, SB_HORZ, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
        return 0;
    case WM_VSCROLL:
        Scroll(window, SB_VERT, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
        return 0;
    case WM_KEYDOWN:
        if ((wParam == VK_BACK || wParam == VK_DELETE) && gEditor.tool == planwiz::TOOL_SELECTION)
            FloorPlanSelectionDelete(window);
        return 0;
    case WM_MOUSEMOVE:
        FloorPlanGestureMove(window, Logical(window, lParam), (wParam & MK_LBUTTON) != 0);
        return 0;
    case WM_LBUTTONDOWN:
        FloorPlanGesturePress(window, Logical(window, lParam));
        return 0;
    case WM_LBUTTONUP:
        FloorPlanGestureRelease(window, Logical(window, lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        DoubleClick(window, Logical(window, lParam));
        return 0;
    default:
        // The range spans the PWM_ messages, which end at WM_USER + 15; a new one beyond that
        // would go to DefWindowProcA unless the bound is raised.
        if (message >= WM_USER && message <= WM_USER + 15) {
            FloorPlanEditMessage(window, message, wParam);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
