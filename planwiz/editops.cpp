// The edit operations behind the editor's private messages and the Delete key: split, add a
// corner, a wall, a window or a door, move openings, their ends, corners and walls, and delete
// the selection. Each works on what the gesture left in the editor state and repaints.
#include <math.h>
#include "floorplan.h"

using namespace planwiz;

namespace {

// Opening defaults in feet; metric plans take the same lengths in metres.
constexpr float kWindowClickWidth = 4.0f;
constexpr float kDoorClickWidth = 3.0f;
constexpr float kWindowHeight = 4.5f;
constexpr float kDoorHeight = 20.0f / 3.0f;     // 6 feet 8 inches, also a window's head
// Openings placed through float cosines land a few 1e-7 off the wall's row.
constexpr float kSplitTolerance = 0.001f;

// Takes a length in feet and gives it in the plan's own units: with units 2, 3 feet become about
// 0.914; with other units, or with no state yet, the value passes unchanged.
float Length(float feet)
{
    return gRun.state && gRun.state->units == 2 ? feet * kFootInMetres : feet;
}

// Turns pixels into plan units; 120 pixels at scale 10 give 12. It applies no offset, so it serves
// for pixel differences as well as positions. The scale must not be zero.
float Plan(LONG pixel)
{
    return static_cast<float>(pixel) / gEditor.scale;
}

// Compares on the screen grid, so ends whose floats differ slightly still count as one corner when
// they land on the same pixel.
bool SamePixel(POINT a, float x, float y)
{
    POINT p = FloorPlanPixel(x, y);
    return p.x == a.x && p.y == a.y;
}

// Marks the whole client area, background included, for repainting; the drawing itself comes with
// a later WM_PAINT.
void Repaint(HWND window)
{
    InvalidateRect(window, nullptr, TRUE);
}

// Builds a wall with the level's thickness and material. Once added, the wall belongs to the
// level; if adding fails it is deleted here and the caller gets null. gRun.level must be set.
FloorPlanWall* WallAdd(float x0, float y0, float x1, float y1)
{
    FloorPlanWall* w = FloorPlanWallNew();
    if (!w)
        return nullptr;
    w->thickness = gRun.level->wallThickness;
    w->material = gRun.level->wallMaterial;
    FloorPlanLineSet(&w->line, x0, y0, x1, y1);
    FloorPlanLineUpdate(&w->line);
    if (FloorPlanWallAddToLevel(gRun.level, w) != RC_OK) {
        FloorPlanWallDel(w);
        return nullptr;
    }
    return w;
}

struct Box {
    float lo[2], hi[2];
    // Bounds count as inside, which matters because the box of a horizontal or vertical line has
    // no extent in one direction.
    bool Holds(float x, float y) const { return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1]; }
};

// Sorts the ends, so a line drawn right to left still gives lo below hi, then widens the box by
// grow on each side.
Box BoxOf(const FloorPlanLine& l, float grow)
{
    return Box{{fminf(l.x0, l.x1) - grow, fminf(l.y0, l.y1) - grow}, {fmaxf(l.x0, l.x1) + grow, fmaxf(l.y0, l.y1) + grow}};
}

// Cuts a wall at a pixel: the wall keeps the part from its start to the cut, and a new wall takes
// the rest along with the openings that lie there.
void Split(FloorPlanWall* wall, POINT at)
{
    if (!wall || !gRun.level)
        return;
    FloorPlanLine& l = wall->line;
    const float ex = l.x1, ey = l.y1;
    // Made before the old wall is shortened, so a failure here leaves that wall as it was.
    FloorPlanWall* second = WallAdd(Plan(at.x), Plan(at.y), ex, ey);
    if (!second)
        return;
    l.x1 = Plan(at.x);
    l.y1 = Plan(at.y);
    FloorPlanLineUpdate(&l);
    const Box kept = BoxOf(l, kSplitTolerance);
    FloorPlanEach<FloorPlanOpening>(wall->openings, [&](FloorPlanOpening* o) {
        const Box b = BoxOf(o->line, 0);
        // One corner inside the kept part is enough to stay. With a wall from 0 to 10 cut at 4, an
        // opening from 3 to 5 stays and one from 6 to 8 moves to the new wall.
        if (kept.Holds(b.lo[0], b.lo[1]) || kept.Holds(b.hi[0], b.lo[1]) || kept.Holds(b.lo[0], b.hi[1]) ||
            kept.Holds(b.hi[0], b.hi[1]))
            return;
        FloorPlanWallPlaceOpenings(wall, PLACE_FROM_START);
        // Taken off the old wall before joining the second, then measured again because its place
        // is now relative to another wall.
        FloorPlanOpeningSubFromWall(wall, o);
        FloorPlanOpeningAddToWall(second, o);
        FloorPlanOpeningMeasure(second, o);
        FloorPlanWallPlaceOpenings(second, PLACE_FROM_END);
        FloorPlanWallPlaceOpenings(wall, PLACE_FROM_START);
    });
}

// Bits 0x01 and 0x02 ask for a split of the wall under the start or the end; 0x20 and 0x40 say
// that end sits on an existing corner, which rules out the split and replaces the mouse point with
// the corner. Flags 0x41 split at the press and finish on a corner.
void AddWall(WPARAM flags)
{
    if ((flags & 0x01) && !(flags & 0x20))
        Split(gEditor.wallStart.wall, gEditor.press);
    if ((flags & 0x02) && !(flags & 0x40))
        Split(gEditor.wallEnd.wall, gEditor.release);
    const POINT from = (flags & 0x20) ? gEditor.wallStart.corner : gEditor.press;
    const POINT to = (flags & 0x40) ? gEditor.wallEnd.corner : gEditor.release;
    WallAdd(Plan(from.x), Plan(from.y), Plan(to.x), Plan(to.y));
}

// A drag gives the opening both ends; a click gives only the start, and the default width is laid
// off along the wall. Without a wall under the press nothing is allocated.
void AddOpening(int32_t kind, bool click)
{
    FloorPlanWall* w = gEditor.hit.wall;
    FloorPlanOpening* o = w ? FloorPlanOpeningNew() : nullptr;
    if (!o)
        return;
    if (FloorPlanOpeningAddToWall(w, o) != RC_OK) {
        FloorPlanOpeningDel(o);
        return;
    }
    FloorPlanLine& l = o->line;
    l.x0 = Plan(gEditor.press.x);
    l.y0 = Plan(gEditor.press.y);
    if (!click) {
        l.x1 = Plan(gEditor.release.x);
        l.y1 = Plan(gEditor.release.y);
    } else {
        const float width = Length(kind == OPENING_DOOR ? kDoorClickWidth : kWindowClickWidth);
        l.x1 = l.x0 + w->line.cos * width;
        l.y1 = l.y0 + w->line.sin * width;
        // Not beyond the wall's end.
        const float toEnd = hypotf(w->line.x1 - l.x0, w->line.y1 - l.y0);
        // A window clicked 2 feet before the wall's end would reach 2 feet past it, so it stops at
        // the end and is 2 feet wide.
        if (toEnd < hypotf(l.x1 - l.x0, l.y1 - l.y0)) {
            l.x1 = w->line.x1;
            l.y1 = w->line.y1;
        }
    }
    o->kind = kind;
    o->height = Length(kind == OPENING_DOOR ? kDoorHeight : kWindowHeight);
    // Window heads line up with door heads: 6.67 less 4.5 feet puts the sill about 2.17 feet up.
    o->sillHeight = kind == OPENING_DOOR ? 0 : Length(kDoorHeight) - o->height;
    FloorPlanOpeningMeasure(w, o);
    FloorPlanOpeningPlace(w, o, PLACE_FROM_START);
}

// Moves the recorded opening, or only its recorded end.
void MoveOpening(bool wholly)
{
    FloorPlanOpening* o = gEditor.hit.opening;
    FloorPlanWall* w = gEditor.hit.wall;
    if (!o || !w)
        return;
    const float dx = Plan(gEditor.release.x - gEditor.press.x), dy = Plan(gEditor.release.y - gEditor.press.y);
    // End 1 is the line's start and 2 its finish; when sizing, any other value moves neither.
    if (wholly || gEditor.hit.end == 1) {
        o->line.x0 += dx;
        o->line.y0 += dy;
    }
    if (wholly || gEditor.hit.end == 2) {
        o->line.x1 += dx;
        o->line.y1 += dy;
    }
    FloorPlanOpeningMeasure(w, o);
    FloorPlanOpeningPlace(w, o, PLACE_FROM_START);
}

// Must follow any direct change to a wall's ends, so that the line's derived values and the
// openings catch up with it.
void WallChanged(FloorPlanWall* w)
{
    FloorPlanLineUpdate(&w->line);
    FloorPlanWallPlaceOpenings(w, PLACE_FROM_START);
}

// Moves each wall end on the pressed corner's pixel, so walls that meet there stay joined. The
// ends are set to the release point rather than shifted, which makes them exactly equal
// afterwards.
void MoveCorner()
{
    const POINT k = gEditor.hit.a;
    const float x = Plan(gEditor.release.x), y = Plan(gEditor.release.y);
    FloorPlanEach<FloorPlanWall>(gRun.level->walls, [&](FloorPlanWall* w) {
        bool changed = false;
        if (SamePixel(k, w->line.x0, w->line.y0)) {
            w->line.x0 = x;
            w->line.y0 = y;
            changed = true;
        }
        if (SamePixel(k, w->line.x1, w->line.y1)) {
            w->line.x1 = x;
            w->line.y1 = y;
            changed = true;
        }
        if (changed)
            WallChanged(w);
    });
    // A corner selected by the click that moved it is selected where it went.
    FloorPlanSelection& s = gEditor.selection;
    if (s.kind == SEL_CORNER && SamePixel(k, s.cornerX, s.cornerY)) {
        // The same floats the wall ends received, since deleting a corner looks for exact
        // equality.
        s.cornerX = x;
        s.cornerY = y;
    }
}

// Shifts each wall end found at either end of the dragged wall, so neighbours stretch to follow.
// Moving a wall from (0,0)-(10,0) by 3 in y turns a neighbour (10,0)-(10,8) into (10,3)-(10,8).
void MoveWall()
{
    const POINT a = gEditor.hit.a, b = gEditor.hit.b;
    const float dx = Plan(gEditor.release.x - gEditor.press.x), dy = Plan(gEditor.release.y - gEditor.press.y);
    FloorPlanEach<FloorPlanWall>(gRun.level->walls, [&](FloorPlanWall* w) {
        FloorPlanLine& l = w->line;
        const bool start = SamePixel(a, l.x0, l.y0) || SamePixel(b, l.x0, l.y0);
        const bool end = SamePixel(a, l.x1, l.y1) || SamePixel(b, l.x1, l.y1);
        if (start) {
            l.x0 += dx;
            l.y0 += dy;
        }
        if (end) {
            l.x1 += dx;
            l.y1 += dy;
        }
        if (start || end)
            WallChanged(w);
    });
}

} // namespace

void FloorPlanEditMessage(HWND window, UINT message, WPARAM wParam)
{
    // The move and add helpers use the level without checking it themselves.
    if (!gRun.level)
        return;
    switch (message) {
    case PWM_ADDCORNER: Split(gEditor.hit.wall, gEditor.release); gEditor.feedback = false; break;
    case PWM_ADDWALL: AddWall(wParam); gEditor.feedback = false; break;
    // For windows and doors a wParam of 1 means a click; for walls it carries the flag bits.
    case PWM_ADDWINDOW: AddOpening(OPENING_WINDOW, wParam == 1); gEditor.feedback = false; break;
    case PWM_ADDDOOR: AddOpening(OPENING_DOOR, wParam == 1); gEditor.feedback = false; break;
    case PWM_MOVEWINDOW:
    case PWM_MOVEDOOR: MoveOpening(true); break;
    case PWM_SIZEWINDOW:
    case PWM_SIZEDOOR: MoveOpening(false); break;
    case PWM_MOVECORNER: MoveCorner(); break;
    case PWM_MOVEWALL: MoveWall(); break;
    default: return;        // the other private messages do nothing
    }
    Repaint(window);
}

// Deletes the selected wall or opening, or, for a corner, the walls that end exactly there. A wall
// or opening selected by itself is freed only once it has been taken off its owner.
void FloorPlanSelectionDelete(HWND window)
{
    FloorPlanSelection& s = gEditor.selection;
    FloorPlanLevel* level = gRun.level;
    if (!level)
        return;
    if (s.kind == SEL_WALL && s.wall) {
        if (FloorPlanWallSubFromLevel(level, s.wall) == RC_OK)
            FloorPlanWallDel(s.wall);
    } else if (s.kind == SEL_CORNER) {
        const float x = s.cornerX, y = s.cornerY;
        FloorPlanEach<FloorPlanWall>(level->walls, [&](FloorPlanWall* w) {
            if ((w->line.x0 == x && w->line.y0 == y) || (w->line.x1 == x && w->line.y1 == y)) {
                FloorPlanWallSubFromLevel(level, w);
                FloorPlanWallDel(w);
            }
        });
    } else if ((s.kind == SEL_WINDOW || s.kind == SEL_DOOR) && s.wall && s.opening) {
        if (FloorPlanOpeningSubFromWall(s.wall, s.opening) == RC_OK)
            FloorPlanOpeningDel(s.opening);
    }
    // Cleared even if nothing was deleted, so no pointer to a freed wall or opening stays
    // selected.
    s = FloorPlanSelection{};
    // What the hit record pointed at may be gone.
    gEditor.hit = FloorPlanHit{};
    Repaint(window);
}

// Replaces the level's walls with a closed outline, scaling the template's points by width and
// depth. It works on the level passed in, not on gRun.level. The shape may have at most 12 points.
void FloorPlanLayOut(FloorPlanLevel* level, const ShapeTemplate& shape, float width, float depth)
{
    if (!level)
        return;
    FloorPlanLevelWallsDel(level);
    float xs[12], ys[12];
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    for (int32_t i = 0; i < shape.count; ++i) {
        xs[i] = shape.points[i].x * width;
        ys[i] = shape.points[i].y * depth;
        // The first point seeds the limits, so an outline that does not touch 0 is still measured
        // by its own extent.
        if (i == 0 || xs[i] < lo[0]) lo[0] = xs[i];
        if (i == 0 || ys[i] < lo[1]) lo[1] = ys[i];
        if (i == 0 || xs[i] > hi[0]) hi[0] = xs[i];
        if (i == 0 || ys[i] > hi[1]) hi[1] = ys[i];
    }
    // Half the outline's size; for one that starts at 0 and is 40 wide, x then runs from -20 to
    // 20.
    const float mx = (hi[0] - lo[0]) / 2, my = (hi[1] - lo[1]) / 2;
    for (int32_t i = 0; i < shape.count; ++i) {
        // The last point joins back to the first: with 4 points the final wall runs from 3 to 0.
        const int32_t j = (i + 1) % shape.count;
        FloorPlanWall* w = FloorPlanWallNew();
        if (!w)
            return;
        w->thickness = level->wallThickness;
        w->material = level->wallMaterial;
        FloorPlanLineSet(&w->line, xs[i] - mx, ys[i] - my, xs[j] - mx, ys[j] - my);
        FloorPlanLineUpdate(&w->line);
        if (FloorPlanWallAddToLevel(level, w) != RC_OK) {
            // The wall that could not be added is freed, while those already added stay on the
            // level.
            FloorPlanWallDel(w);
            return;
        }
    }
}
