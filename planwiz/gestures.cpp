// The editor's left-button gestures for each tool: cursors, status texts, rubber-band feedback
// drawn straight onto the window (not-XOR, so a second drawing removes it; the measuring tape
// XOR with the dotted pen), readouts, and the private message each finished gesture posts.
// The button state comes from the message's key flags, so a replayed gesture behaves as one
// made by hand.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "floorplan.h"
#include "../resources/planwiz/ids.h"

using namespace planwiz;

namespace {

// A gesture runs press, moves, release, and the three share their state through gEditor. The press
// fixes the start point and, for the Selection tool, what is grabbed. Each move removes the shapes
// drawn at gEditor.last, draws them at the new point and then stores that point as last; the
// release removes what is left, fills in the result fields and posts a message. Hit tests called
// with true write gEditor.hit, which the drawing and readouts use. Erasing works only when the
// same points, pens and raster mode come back.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(32, 160, 32);
const COLORREF kGrey = RGB(128, 128, 128);

void Status(HWND window, const char* text)
{
    SetDlgItemTextA(GetParent(window), IDC_STATUS, text);
}

// Without a run state the grid falls back to 1 division, so the function also works when no plan
// is set.
POINT Snapped(POINT p)
{
    const int32_t n = gRun.state ? gRun.state->gridDivisions : 1;
    return POINT{FloorPlanSnap(p.x, n), FloorPlanSnap(p.y, n)};
}

POINT Plus(POINT a, POINT d)
{
    return POINT{a.x + d.x, a.y + d.y};
}

POINT Minus(POINT a, POINT b)
{
    return POINT{a.x - b.x, a.y - b.y};
}

bool Same(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// Pulls the point into the visible client area.
POINT Visible(HWND window, POINT p)
{
    // GetClientRect answers in device units, so both corners go through DPtoLP before they are
    // compared with p; the cast works because a RECT is laid out as two POINTs. The right and
    // bottom edges lie just outside the area, hence the - 1: in an area from 0 to 400, x = 450
    // becomes 399 and x = -5 becomes 0.
    RECT r;
    GetClientRect(window, &r);
    HDC dc = GetDC(window);
    DPtoLP(dc, reinterpret_cast<POINT*>(&r), 2);
    ReleaseDC(window, dc);
    p.x = p.x < r.left ? r.left : p.x > r.right - 1 ? r.right - 1 : p.x;
    p.y = p.y < r.top ? r.top : p.y > r.bottom - 1 ? r.bottom - 1 : p.y;
    return p;
}

// Feedback drawing on the window's own device context.
class Feedback {
public:
    // The device context is held for the object's whole life, so callers keep the object in a
    // small block. The hollow brush stops Square from painting over the plan inside its outline.
    explicit Feedback(HWND window, int rop = R2_NOTXORPEN) : window_(window), dc_(GetDC(window))
    {
        oldRop_ = SetROP2(dc_, rop);
        oldBrush_ = SelectObject(dc_, GetStockObject(HOLLOW_BRUSH));
    }
    ~Feedback()
    {
        // This deselects and deletes the last coloured pen, so it has to run while the device
        // context is still held.
        Pen(nullptr);
        SelectObject(dc_, oldBrush_);
        SetROP2(dc_, oldRop_);
        ReleaseDC(window_, dc_);
    }
    // A copy would release the same device context and delete the same pen a second time.
    Feedback(const Feedback&) = delete;
    Feedback& operator=(const Feedback&) = delete;

    // colour, width; or the dotted pen for a null colour.
    void Pen(const COLORREF* colour, int width = 1)
    {
        // The new pen is selected before the old one is deleted, because GDI does not delete a pen
        // that is still selected. own_ says whether the outgoing pen was created here; the
        // context's first pen and the shared gEditor.dotted are not, and must survive. If
        // CreatePen fails the stock black pen stands in, and deleting a stock object later does no
        // harm.
        HPEN pen = colour ? CreatePen(PS_SOLID, width, *colour) : gEditor.dotted;
        HGDIOBJ old = SelectObject(dc_, pen ? pen : GetStockObject(BLACK_PEN));
        if (own_)
            DeleteObject(old);
        own_ = colour != nullptr;
    }
    void Line(POINT a, POINT b)
    {
        MoveToEx(dc_, a.x, a.y, nullptr);
        LineTo(dc_, b.x, b.y);
    }
    // Rectangle leaves out its right and bottom edges, so the square runs from p - 4 to p + 3 on
    // both axes.
    void Square(POINT p) { Rectangle(dc_, p.x - 4, p.y - 4, p.x + 4, p.y + 4); }
    void Cross(POINT p)
    {
        Line(POINT{p.x, p.y - 4}, POINT{p.x, p.y + 4});
        Line(POINT{p.x + 4, p.y}, POINT{p.x - 4, p.y});
    }

private:
    HWND window_;
    HDC dc_;
    int oldRop_;
    HGDIOBJ oldBrush_;
    bool own_ = false;
};

const char* OpeningWord(const FloorPlanOpening* o, bool capital)
{
    const bool door = o && o->kind == OPENING_DOOR;
    return capital ? (door ? "Door" : "Window") : (door ? "door" : "window");
}

// The first match decides both cursor and text. With the button up the Selection tests record,
// because OpeningWord reads gEditor.hit.opening right after them; the other tools test without
// recording and leave the hit as it was. A branch that sets no text shows an empty status.
void CursorAndStatus(HWND window, POINT p, bool down)
{
    const int32_t tool = gEditor.tool;
    HCURSOR toolCursor = gEditor.toolCursors[tool] ? gEditor.toolCursors[tool] : gEditor.arrow;
    HCURSOR cursor = toolCursor;
    std::string status;
    char text[64];
    if (tool == TOOL_SELECTION && !down) {
        if (FloorPlanOpeningTest(p, true) && FloorPlanOpeningEndTest(gEditor.hit.opening, p, true)) {
            cursor = gEditor.openingEnd;
            snprintf(text, sizeof text, "%s edge", OpeningWord(gEditor.hit.opening, true));
            status = text;
        } else if (FloorPlanOpeningTest(p, true)) {
            cursor = gEditor.opening;
            status = OpeningWord(gEditor.hit.opening, true);
        } else if (FloorPlanCornerTest(p, true)) {
            cursor = gEditor.corner;
            status = "Corner";
        } else if (FloorPlanWallTest(p, true)) {
            cursor = gEditor.wall;
            status = "Wall";
        } else {
            cursor = gEditor.arrow;
            status = "Location";
        }
    } else if (tool == TOOL_SELECTION) {
        // With the button down nothing is tested: the text follows the grab chosen at the press
        // and does not change when the pointer crosses other walls.
        switch (gEditor.grab) {
        case GRAB_END: snprintf(text, sizeof text, "Size %s", OpeningWord(gEditor.hit.opening, false)); break;
        case GRAB_OPENING: snprintf(text, sizeof text, "Move %s", OpeningWord(gEditor.hit.opening, false)); break;
        case GRAB_CORNER: snprintf(text, sizeof text, "Move corner"); break;
        case GRAB_WALL: snprintf(text, sizeof text, "Move wall"); break;
        default: snprintf(text, sizeof text, "Measuring tape"); break;
        }
        status = text;
    } else if (tool == TOOL_WALL) {
        if (FloorPlanCornerTest(p, false)) {
            cursor = gEditor.corner;
            status = "Attach wall to corner";
        } else if (FloorPlanWallTest(p, false)) {
            cursor = gEditor.wall;
            status = "Attach wall to another wall";
        } else {
            status = "Add Wall";
        }
    } else if (tool == TOOL_CORNER) {
        if (FloorPlanCornerTest(p, false))
            cursor = gEditor.notAllowed;
        else if (FloorPlanWallTest(p, false))
            cursor = gEditor.corner, status = "Add corner to wall";
    } else {
        if (FloorPlanCornerTest(p, false) || FloorPlanOpeningTest(p, false)) {
            cursor = gEditor.notAllowed;
        } else if (FloorPlanWallTest(p, false)) {
            cursor = gEditor.opening;
            snprintf(text, sizeof text, "Add %s to wall", tool == TOOL_DOOR ? "door" : "window");
            status = text;
        }
    }
    SetCursor(cursor);
    Status(window, status.c_str());
}

void HoverFeedback(HWND window, POINT p, bool down)
{
    const int32_t tool = gEditor.tool;
    if (tool == TOOL_CORNER) {
        Feedback f(window);
        f.Pen(&kRed);
        if (gEditor.feedback)
            f.Square(gEditor.last);
        // The flag takes the result of the test, so the next move erases a square exactly when
        // this one drew it.
        gEditor.feedback = FloorPlanWallTest(p, true);
        if (gEditor.feedback)
            f.Square(p);
    } else if (tool == TOOL_WINDOW || tool == TOOL_DOOR) {
        const bool hit = FloorPlanWallTest(p, true);
        Feedback f(window);
        if (gEditor.feedback) {
            f.Pen(&kRed);
            f.Cross(gEditor.last);
            if (down) {
                f.Pen(&kGrey, 3);
                f.Line(gEditor.press, gEditor.last);
            }
        }
        // Cleared before the hit is looked at, so a move off the wall leaves no mark and the next
        // move has nothing to erase.
        gEditor.feedback = false;
        if (hit) {
            if (down) {
                f.Pen(&kGrey, 3);
                f.Line(gEditor.press, p);
            }
            f.Pen(&kRed);
            f.Cross(p);
            gEditor.feedback = true;
        }
    }
}

// The pixel ends of the grabbed opening, the grabbed end moved by d (both for a move).
void OpeningEnds(POINT d, POINT* a, POINT* b)
{
    const FloorPlanLine& l = gEditor.hit.opening->line;
    *a = FloorPlanPixel(l.x0, l.y0);
    *b = FloorPlanPixel(l.x1, l.y1);
    // End 1 is x0, y0 and end 2 is x1, y1. With ends at (100, 50) and (160, 50) and d = (20, 0), a
    // grab of end 2 gives (100, 50) and (180, 50), while a move gives (120, 50) and (180, 50). The
    // opening itself is not changed, so d must be the whole distance from the press.
    if (gEditor.grab == GRAB_OPENING || gEditor.hit.end == 1)
        *a = Plus(*a, d);
    if (gEditor.grab == GRAB_OPENING || gEditor.hit.end == 2)
        *b = Plus(*b, d);
}

// Moves with the button down; p is snapped for corner and wall grabs.
void DragFeedback(HWND window, POINT& p)
{
    // On the first move after a press no drag shape has been drawn yet; drawing at last would then
    // add a stray line instead of removing one.
    const bool first = gEditor.firstMove;
    const POINT press = gEditor.press, last = gEditor.last;
    if (gEditor.tool == TOOL_WALL) {
        Feedback f(window);
        f.Pen(&kBlue, 3);
        if (!first)
            f.Line(press, last);
        f.Line(press, p);
        return;
    }
    // The corner, door and window tools get their marks from HoverFeedback.
    if (gEditor.tool != TOOL_SELECTION)
        return;
    switch (gEditor.grab) {
    case GRAB_NONE: {
        Feedback f(window, R2_XORPEN);
        f.Pen(nullptr);
        if (!first)
            f.Line(press, last);
        f.Line(press, p);
        break;
    }
    case GRAB_CORNER: {
        // p is a reference, so the snapped point goes back to FloorPlanGestureMove, which stores
        // it as gEditor.last and shows it in the readouts. The next erase depends on last being
        // the very point drawn here.
        p = Snapped(p);
        Feedback f(window);
        if (!first) {
            f.Pen(&kRed);
            f.Square(last);
            f.Pen(nullptr);
            f.Line(press, last);
        }
        f.Pen(nullptr);
        f.Line(press, p);
        f.Pen(&kRed);
        f.Square(p);
        break;
    }
    case GRAB_WALL: {
        p = Snapped(p);
        const POINT a = gEditor.hit.a, b = gEditor.hit.b;
        // Both offsets start at the press, which was snapped as well, so no rounding adds up from
        // move to move. With press (100, 100), last (120, 100) and p (140, 110), was is (20, 0)
        // and d is (40, 10): the blue line is removed at a + was, b + was and drawn at a + d, b +
        // d.
        const POINT d = Minus(p, press), was = Minus(last, press);
        Feedback f(window);
        if (!first) {
            f.Pen(&kBlue, 3);
            f.Line(Plus(a, was), Plus(b, was));
            f.Pen(nullptr);
            f.Line(a, Plus(a, was));
            f.Line(b, Plus(b, was));
        }
        f.Pen(nullptr);
        f.Line(a, Plus(a, d));
        f.Line(b, Plus(b, d));
        f.Pen(&kBlue, 3);
        f.Line(Plus(a, d), Plus(b, d));
        break;
    }
    case GRAB_OPENING:
    case GRAB_END: {
        Feedback f(window);
        POINT a, b;
        // The flag decides here and not first, since a move off the wall draws nothing although it
        // is not the first.
        if (gEditor.feedback) {
            OpeningEnds(Minus(last, press), &a, &b);
            f.Pen(&kGreen, 3);
            f.Line(a, b);
            f.Pen(nullptr);
            f.Line(press, last);
            gEditor.feedback = false;
        }
        const FloorPlanLine& w = gEditor.hit.wall->line;
        // The new position is drawn only while the pointer is on the line of the opening's own
        // wall, so the opening never appears to leave it.
        if (FloorPlanLineTest(FloorPlanPixel(w.x0, w.y0), FloorPlanPixel(w.x1, w.y1), p)) {
            f.Pen(nullptr);
            f.Line(press, p);
            OpeningEnds(Minus(p, press), &a, &b);
            f.Pen(&kGreen, 3);
            f.Line(a, b);
            gEditor.feedback = true;
        }
        break;
    }
    default:
        break;
    }
}

// Removes what the last move of a Selection grab or the Wall tool drew.
void DragFeedbackErase(HWND window)
{
    // Opening grabs pass even before a move, as their own flag says whether something is drawn.
    // The Wall tool keeps GRAB_NONE from the press, so it stops here when the pointer has not
    // moved.
    if (gEditor.firstMove && gEditor.grab != GRAB_OPENING && gEditor.grab != GRAB_END)
        return;
    // Drawing the last shapes again removes them.
    const POINT last = gEditor.last, press = gEditor.press;
    // The shapes stand where the last move put them, so last is used rather than the release
    // point, which no move need have reported.
    if (gEditor.tool == TOOL_WALL) {
        Feedback f(window);
        f.Pen(&kBlue, 3);
        f.Line(press, last);
        return;
    }
    switch (gEditor.grab) {
    case GRAB_NONE: {
        Feedback f(window, R2_XORPEN);
        f.Pen(nullptr);
        f.Line(press, last);
        break;
    }
    case GRAB_CORNER: {
        Feedback f(window);
        f.Pen(&kRed);
        f.Square(last);
        f.Pen(nullptr);
        f.Line(press, last);
        break;
    }
    case GRAB_WALL: {
        const POINT a = gEditor.hit.a, b = gEditor.hit.b, was = Minus(last, press);
        Feedback f(window);
        f.Pen(&kBlue, 3);
        f.Line(Plus(a, was), Plus(b, was));
        f.Pen(nullptr);
        f.Line(a, Plus(a, was));
        f.Line(b, Plus(b, was));
        break;
    }
    case GRAB_OPENING:
    case GRAB_END:
        if (gEditor.feedback) {
            Feedback f(window);
            POINT a, b;
            OpeningEnds(Minus(last, press), &a, &b);
            f.Pen(&kGreen, 3);
            f.Line(a, b);
            f.Pen(nullptr);
            f.Line(press, last);
            // Cleared so that a later move does not draw again what has just been removed.
            gEditor.feedback = false;
        }
        break;
    default:
        break;
    }
}

} // namespace

// ---- Readouts ---------------------------------------------------------------------------------

namespace {

// The sign comes in separately because truncation loses it for values between -1 and 0: -0.5 has a
// whole part of 0 and must read -0' 6". For -2.75 the whole part is -2 and the rest -0.75 * 12 =
// -9, which labs turns into -2' 9".
std::string FeetInches(float v, bool negative)
{
    char text[48];
    const float whole = truncf(v);
    snprintf(text, sizeof text, "%s%ld' %ld\"", negative ? "-" : "", labs(static_cast<long>(whole)),
             labs(static_cast<long>(truncf((v - whole) * 12))));
    return text;
}

} // namespace

// Dividing by the scale gives plan units, and nothing converts feet to metres here, so the scale
// has to fit the unit in the label. At a scale of 20 the point (50, -10) reads 2' 6", -0' 6" with
// units 0 and 2.50, -0.50 ft with units 1.
std::string FloorPlanReadout(POINT p, int32_t units)
{
    const float x = static_cast<float>(p.x) / gEditor.scale, y = static_cast<float>(p.y) / gEditor.scale;
    char text[64];
    if (units == 0) {
        snprintf(text, sizeof text, " %s, %s", FeetInches(x, p.x < 0).c_str(), FeetInches(y, p.y < 0).c_str());
        return text;
    }
    snprintf(text, sizeof text, " %.2f, %.2f %s", x, y, units == 2 ? "m" : "ft");
    return text;
}

std::string FloorPlanLengthReadout(float length, int32_t units)
{
    char text[64];
    if (units == 0) {
        const float whole = truncf(length);
        snprintf(text, sizeof text, " %ld' %ld\"", static_cast<long>(whole),
                 static_cast<long>(truncf((length - whole) * 12)));
    } else {
        snprintf(text, sizeof text, " %.2f %s", length, units == 2 ? "m" : "ft");
    }
    return text;
}

namespace {

void Readouts(HWND window, POINT p, bool down)
{
    HWND page = GetParent(window);
    const int32_t units = gRun.state ? gRun.state->units : 0;
    SetDlgItemTextA(page, IDC_READ_MOUSE, FloorPlanReadout(p, units).c_str());
    // With the button up there is no start, change or length, so the values of the last gesture
    // are taken away.
    if (!down) {
        for (int32_t id : {IDC_READ_START, IDC_READ_CHANGE, IDC_READ_LENGTH})
            SetDlgItemTextA(page, id, "");
        return;
    }
    const POINT d = Minus(p, gEditor.press);
    SetDlgItemTextA(page, IDC_READ_START, FloorPlanReadout(gEditor.press, units).c_str());
    SetDlgItemTextA(page, IDC_READ_CHANGE, FloorPlanReadout(d, units).c_str());
    float length;
    // While an opening is sized, the length shown is its new width and not the distance dragged.
    // With ends 60 apart, one end pulled out by 20 and a scale of 20, it reads 4 and not 1.
    if (gEditor.grab == GRAB_END && gEditor.hit.opening) {
        POINT a, b;
        OpeningEnds(d, &a, &b);
        const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
        length = sqrtf(dx * dx + dy * dy) / gEditor.scale;
    } else {
        // One factor is cast before each multiplication, so the squares are worked out in float
        // and cannot overflow a LONG.
        length = sqrtf(static_cast<float>(d.x) * d.x + static_cast<float>(d.y) * d.y) / gEditor.scale;
    }
    SetDlgItemTextA(page, IDC_READ_LENGTH, FloorPlanLengthReadout(length, units).c_str());
}

// The selection is emptied first, so a point on nothing deselects. The tests write gEditor.hit, so
// a caller that still needs the old hit must save it. What is stored are pointers into the plan,
// usable only as long as those walls and openings exist.
void Select(POINT p)
{
    FloorPlanSelection& s = gEditor.selection;
    s = FloorPlanSelection{};
    if (FloorPlanCornerTest(p, true)) {
        s.kind = SEL_CORNER;
        s.wall = gEditor.hit.wall;
        s.line = gEditor.hit.line;
        s.cornerX = gEditor.hit.cornerX;
        s.cornerY = gEditor.hit.cornerY;
    } else if (FloorPlanOpeningTest(p, true)) {
        s.kind = gEditor.hit.opening->kind == OPENING_DOOR ? SEL_DOOR : SEL_WINDOW;
        s.wall = gEditor.hit.wall;
        s.opening = gEditor.hit.opening;
        s.line = &gEditor.hit.opening->line;
    } else if (FloorPlanWallTest(p, true)) {
        s.kind = SEL_WALL;
        s.wall = gEditor.hit.wall;
        s.line = gEditor.hit.line;
    }
}

// One end of a Wall tool gesture: on a corner (its pixel point), on a wall, or on nothing.
FloorPlanWallEnd WallEnd(POINT p)
{
    // The result is returned by value because the call for the other end overwrites gEditor.hit.
    // Value initialisation leaves on at 0 for a point on nothing.
    FloorPlanWallEnd end{};
    if (FloorPlanCornerTest(p, true)) {
        end.on = 2;
        end.corner = gEditor.hit.a;
        end.wall = gEditor.hit.wall;
        end.line = gEditor.hit.line;
    } else if (FloorPlanWallTest(p, true)) {
        end.on = 1;
        end.wall = gEditor.hit.wall;
        end.line = gEditor.hit.line;
    }
    return end;
}

} // namespace

// The capture keeps moves and the release coming while the pointer is outside the window. The grab
// is reset before the tool is checked, so tools other than Selection run with GRAB_NONE.
void FloorPlanGesturePress(HWND window, POINT p)
{
    SetFocus(window);
    SetCapture(window);
    gEditor.press = p;
    gEditor.firstMove = true;
    gEditor.grab = GRAB_NONE;
    if (gEditor.tool != TOOL_SELECTION)
        return;
    if (FloorPlanCornerTest(p, true)) {
        gEditor.grab = GRAB_CORNER;
        // Snapped like the release will be, so the two can be compared: if both snap to the same
        // point, the gesture counts as a click.
        gEditor.press = Snapped(p);
    } else if (FloorPlanWallTest(p, true)) {
        gEditor.grab = GRAB_WALL;
        gEditor.press = Snapped(p);
    } else if (FloorPlanOpeningTest(p, true)) {
        // The end test needs the opening that the test just before it recorded.
        gEditor.grab = FloorPlanOpeningEndTest(gEditor.hit.opening, p, true) ? GRAB_END : GRAB_OPENING;
    }
}

void FloorPlanGestureMove(HWND window, POINT p, bool down)
{
    Status(window, "");
    // Capture still held with the button up means the release did not end the gesture, so it is
    // given back here.
    if (!down && GetCapture() == window)
        ReleaseCapture();
    // The Selection tool's tests record only with the button up: a grab keeps its hit.
    CursorAndStatus(window, p, down);
    // Clamped before anything is drawn, so the shapes and the stored last point stay within the
    // client area.
    p = Visible(window, p);
    HoverFeedback(window, p, down);
    if (down) {
        DragFeedback(window, p);
        gEditor.firstMove = false;
    }
    // Stored only after the feedback calls, which need the previous point to erase their old
    // shapes.
    gEditor.last = p;
    Readouts(window, p, down);
}

void FloorPlanGestureRelease(HWND window, POINT p)
{
    ReleaseCapture();
    const int32_t tool = gEditor.tool;
    SetCursor(gEditor.toolCursors[tool] ? gEditor.toolCursors[tool] : gEditor.arrow);
    Status(window, "");
    p = Visible(window, p);
    gEditor.release = p;
    // A copy, since Select rewrites the selection in place and the end of this function compares
    // the two.
    const FloorPlanSelection before = gEditor.selection;
    if (tool == TOOL_SELECTION) {
        switch (gEditor.grab) {
        case GRAB_NONE: DragFeedbackErase(window); break;
        case GRAB_CORNER:
            gEditor.release = Snapped(p);
            DragFeedbackErase(window);
            PostMessageA(window, PWM_MOVECORNER, 0, 0);
            break;
        case GRAB_WALL:
            gEditor.release = Snapped(p);
            DragFeedbackErase(window);
            PostMessageA(window, PWM_MOVEWALL, 0, 0);
            break;
        case GRAB_OPENING:
        case GRAB_END: {
            DragFeedbackErase(window);
            const bool door = gEditor.hit.opening->kind == OPENING_DOOR;
            const bool move = gEditor.grab == GRAB_OPENING;
            // PostMessage does not wait, so the handler runs after the grab has gone back to
            // GRAB_NONE. The message number therefore has to say both door or window and move or
            // size.
            PostMessageA(window, door ? (move ? PWM_MOVEDOOR : PWM_SIZEDOOR) : (move ? PWM_MOVEWINDOW : PWM_SIZEWINDOW),
                         0, 0);
            break;
        }
        default: break;
        }
        // Press and release on the same point are a click, which selects. The move or size message
        // has been posted by then in any case.
        if (Same(gEditor.release, gEditor.press)) {
            // The hit record is the grab's again for the posted message once selected.
            const FloorPlanHit grabbed = gEditor.hit;
            Select(gEditor.release);
            gEditor.hit = grabbed;
        }
    } else if (tool == TOOL_WALL) {
        DragFeedbackErase(window);
        // A click without movement would be a wall of no length, so nothing is posted.
        if (!Same(p, gEditor.press)) {
            gEditor.wallEnd = WallEnd(p);
            gEditor.wallStart = WallEnd(gEditor.press);
            // Bits 1 and 2 say that the start and the end are attached; 0x20 and 0x40 are added
            // when the attachment is to a corner. From a corner to a wall this gives 0x21 | 2 =
            // 0x23, from corner to corner 0x63, and 0 with both ends free.
            WPARAM flags = (gEditor.wallEnd.on == 2 ? 0x42 : gEditor.wallEnd.on == 1 ? 2 : 0) |
                           (gEditor.wallStart.on == 2 ? 0x21 : gEditor.wallStart.on == 1 ? 1 : 0);
            PostMessageA(window, PWM_ADDWALL, flags, 0);
        }
    } else if (tool == TOOL_CORNER) {
        if (FloorPlanWallTest(p, true)) {
            Feedback f(window);
            f.Pen(&kRed);
            f.Square(p);
            PostMessageA(window, PWM_ADDCORNER, 0, 0);
        }
    } else if (FloorPlanWallTest(p, true)) {
        Feedback f(window);
        f.Pen(&kRed);
        f.Cross(p);
        // One pixel of shake on either axis still counts as a click: from (100, 50) to (101, 49)
        // is one, to (102, 50) is a drag. The message carries 1 for a click.
        const bool click = abs(p.x - gEditor.press.x) < 2 && abs(p.y - gEditor.press.y) < 2;
        PostMessageA(window, tool == TOOL_DOOR ? PWM_ADDDOOR : PWM_ADDWINDOW, click ? 1 : 0, 0);
    }
    gEditor.grab = GRAB_NONE;
    if (before.line != gEditor.selection.line || (before.kind != SEL_NONE && gEditor.selection.kind == SEL_NONE))
        InvalidateRect(window, nullptr, TRUE);
}
