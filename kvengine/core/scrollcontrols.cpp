// The scroll bars, distance slider and auto-scroll of parallel views. Everything is measured
// against the scene box seen from the camera (its extents along the camera's right, up and
// viewing axes, the camera at 0 on each) and recomputed at every call: the camera is the
// only state that changes, and none of these moves is written into the view record.
#include <stdio.h>
#include "scenebuild.h"
#include "uishell.h"

namespace {

// The offset and position functions compare only with kVertical; a control with another value is
// worked out as the horizontal bar.
enum { kHorizontal = 0x4001, kVertical = 0x4002, kSlider = 0x4004 };
enum { kLineUp = 1, kLineDown = 2, kPageUp = 3, kPageDown = 4, kThumbTrack = 6 };
// Upper limit on nMax for both scroll bars and the distance slider.
constexpr int32_t kLargestMaximum = 32716;
constexpr int32_t kScrollInfoSize = 28;

// Takes 64 bits so that a caller can add 1 to a large 32-bit result before the cut without
// overflow. Needs lo <= hi.
int32_t Within(int64_t v, int32_t lo, int32_t hi)
{
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// Positions count from 1, so the 0 put in nPos here is only a placeholder outside the range: the
// caller must set nPos afterwards, as both reset functions do.
void Fill(SCROLLINFO* info, int32_t page, int32_t maximum)
{
    info->cbSize = kScrollInfoSize;
    info->fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info->nMin = 1;
    info->nPage = static_cast<UINT>(page);
    info->nMax = maximum;
    info->nPos = 0;
    info->nTrackPos = 0;
}

// The scene box's extents for a parallel camera: 0 with them, 2 for a perspective camera,
// else a failure code.
enum { kParallel = 0, kPerspective = 2 };
// The projection is tested before the box is read, so a perspective view gets kPerspective even
// when its scene has no box. Callers must test for that value before treating a non-zero result as
// a failure; mn and mx are not filled in then.
ResultCode Extents(EViewRef* ref, RCam* camera, float mn[3], float mx[3])
{
    if (!camera)
        return RC_FAIL;
    if (RenderCameraProjectionGet(camera) != RPROJ_PARALLEL)
        return kPerspective;
    float box[6];
    if (ESceneBoxGet(ref->scene, box) != RC_OK)
        return RC_FAIL;
    return EViewExtentsGet(ref, box, mn, mx);
}

// Returns the scroll data only when the pick is of kind 4 and its SCROLLINFO pointer is set, so
// callers may use the info field without a further test.
SScrollEventInfo* ScrollEvent(ESPickInfo* pick)
{
    SScrollEventInfo* e = pick && pick->kind == 4 ? static_cast<SScrollEventInfo*>(pick->object) : nullptr;
    return e && e->info ? e : nullptr;
}

// Where the camera stands before and behind the scene along its viewing axis.
void NearFar(const float mn[3], const float mx[3], float* nearZ, float* farZ)
{
    *nearZ = mn[2] - 5.0f;
    *farZ = mx[2] + 1.0f;
}

// The distance tip in the view's model length unit, cut to its 80 characters.
void DistanceTipShow(EViewRef* ref, float metres)
{
    const EPropView* record = static_cast<const EPropView*>(EInstProps(ref->view));
    float value = metres;
    UStr abbrev = nullptr;
    if (record && EUnitsConvert(UNIT_METERS, record->worldUnit, &metres, &value) == RC_OK) {
        abbrev = EUnitAbbrevNameGet(record->worldUnit);
    } else {
        // Back to metres, whatever the failed conversion may have left in value, so that number
        // and unit agree.
        value = metres;
        abbrev = EUnitAbbrevNameGet(UNIT_METERS);
    }
    char number[40], text[80];
    // Without a unit name the reader could not tell a converted number from metres, so the tip
    // then shows the plain metres.
    if (EFormatedFloat(number, sizeof number, abbrev ? value : metres) != RC_OK)
        number[0] = '\0';
    // The first character of a UStr is its type mark, not text, hence abbrev + 1.
    if (abbrev)
        snprintf(text, sizeof text, "Distance: %s %s", number, abbrev + 1);
    else
        snprintf(text, sizeof text, "Distance: %s", number);
    UStrDel(abbrev);
    SEViewDistAdjustTipTextSet(text);
}

// One bar of an auto-scroll step: its position moved by steps, the camera offset it gives.
ResultCode BarStep(HWND bar, int32_t control, int32_t steps, const float mn[3], const float mx[3], float* offset)
{
    SCROLLINFO info{};
    info.cbSize = kScrollInfoSize;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!bar || !GetScrollInfo(bar, SB_CTL, &info))
        return RC_FAIL;
    info.nPos += steps;
    // This call also cuts info.nPos to the bar's valid positions, so steps may overshoot either
    // end. It has to come before SetScrollInfo, which then stores the corrected position and, with
    // SIF_POS alone, leaves range and page as they were.
    EScrollOffsetFromPos(mn, mx, control, &info, offset);
    info.fMask = SIF_POS;
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    return RC_OK;
}

} // namespace

// Finds the thumb position that stands for the camera's place over the scene. The camera is at 0,
// so its share of the extent is -mn / extent horizontally and mx / extent vertically, where the
// bar's top is the scene's top. With mn -2, mx 6, nMax 124 and page 24 the span is 100:
// horizontally p is 25 and nPos 26, vertically p is 75 and nPos 76. nMax is raised to the page
// when it is smaller.
extern "C" ResultCode EScrollPosFromExtents(const float mn[3], const float mx[3], int32_t control, SCROLLINFO* info)
{
    if (!mn || !mx || !info)
        return RC_FAIL;
    int32_t page = static_cast<int32_t>(info->nPage);
    if (info->nMax < page)
        info->nMax = page;
    int32_t span = info->nMax - page;
    if (span < 1)
        span = 1;
    float fspan = static_cast<float>(span);
    int32_t p;
    // A scene of no extent along the axis puts the thumb at its start.
    if (control == kVertical) {
        float extent = mx[1] - mn[1];
        // A product of zero or less means the camera lies within the extent or on its edge.
        // Otherwise it is wholly to one side, and the thumb goes to that end of the bar.
        if (mn[1] * mx[1] <= 0.0f)
            p = extent > 0.0f ? EFloatTruncate(mx[1] * fspan / extent) : 0;
        else
            p = mn[1] < 0.0f ? 1 : span;
    } else {
        float extent = mx[0] - mn[0];
        if (mn[0] * mx[0] <= 0.0f)
            p = extent > 0.0f ? EFloatTruncate(-(fspan * mn[0]) / extent) : 0;
        else
            p = mx[0] < 0.0f ? span : 1;
    }
    // Widened first, since p + 1 could overflow 32 bits when a very small extent gives a huge
    // quotient.
    int64_t position = static_cast<int64_t>(p) + 1;
    if (position < 1)
        position = 1;
    int64_t last = static_cast<int64_t>(info->nMax) - page + 1;
    info->nPos = static_cast<int32_t>(position < last ? position : last);
    return RC_OK;
}

// The reverse of EScrollPosFromExtents: gives the camera move, relative to where it stands, that
// matches nPos. It writes the cut position back into info, which BarStep relies on. With mn -2, mx
// 6, nMax 124, page 24 and nPos 26 the range is 101 and the offset -2 + 25.5 * 8 / 101, about
// 0.02, so a position just computed for the camera hardly moves it.
extern "C" ResultCode EScrollOffsetFromPos(const float mn[3], const float mx[3], int32_t control, SCROLLINFO* info,
                                           float* offset)
{
    if (!mn || !mx || !info || !offset)
        return RC_FAIL;
    int32_t page = static_cast<int32_t>(info->nPage);
    if (info->nPos < 1)
        info->nPos = 1;
    if (static_cast<int64_t>(info->nPos) + page > info->nMax)
        info->nPos = info->nMax - page + 1;
    int32_t range = info->nMax - page + 1;
    if (range < 1)
        range = 1;
    // Half a step back aims at the middle of the position's slot, so the end positions stop just
    // inside the scene's edges.
    float at = static_cast<float>(info->nPos) - 0.5f;
    if (control == kVertical)
        *offset = mx[1] - at * (mx[1] - mn[1]) / static_cast<float>(range);
    else
        *offset = mn[0] + at * (mx[0] - mn[0]) / static_cast<float>(range);
    return RC_OK;
}

// Sizes a scroll bar so that one page stands for one view window width of scene, then places the
// thumb. A horizontal extent of 8 in a window 4 wide gives 8 / 4 * 24 + 1 = 49. For a perspective
// camera it returns RC_OK with info untouched.
extern "C" ResultCode ESViewScrollBarReset(int32_t view, SCROLLINFO* info, int32_t control)
{
    EViewRef ref{};
    ResultCode rc = info ? EViewGet(view, &ref, nullptr) : RC_FAIL;
    if (rc != RC_OK)
        return rc;
    RCam* camera = EViewCamera(&ref);
    float mn[3], mx[3];
    rc = Extents(&ref, camera, mn, mx);
    if (rc == kPerspective)
        return RC_OK;
    if (rc != RC_OK)
        return rc;
    float vw = 0.0f, vh = 0.0f;
    if (!RenderCameraViewWindowGet(camera, &vw, &vh) || !(vw > 0.0f))
        return RC_FAIL;
    bool vertical = control == kVertical;
    int32_t page = vertical ? 32 : 24;
    float extent = vertical ? mx[1] - mn[1] : mx[0] - mn[0];
    int64_t maximum = static_cast<int64_t>(EFloatTruncate(extent / vw * static_cast<float>(page))) + 1;
    // Only the upper limit bites here; a maximum below the page is raised by
    // EScrollPosFromExtents.
    Fill(info, page, Within(maximum, INT32_MIN, kLargestMaximum));
    return EScrollPosFromExtents(mn, mx, control, info);
}

// Sets the slider's range from the depth between the near and far stops, 20 positions to the unit,
// and its position from the camera's place between them. Position 1 is the far stop, the maximum
// the near one. With near -10 and far 15 the depth is 25, the maximum 500 and the position 499 *
// 15 / 25 + 1, cut to 300. Unlike the scroll bar reset, this may move the camera.
extern "C" ResultCode ESViewDistAdjustReset(int32_t view, SCROLLINFO* info)
{
    EViewRef ref{};
    ResultCode rc = info ? EViewGet(view, &ref, nullptr) : RC_FAIL;
    if (rc != RC_OK)
        return rc;
    RCam* camera = EViewCamera(&ref);
    if (!camera)
        return RC_FAIL;
    if (RenderCameraProjectionGet(camera) != RPROJ_PARALLEL)
        return RC_OK;
    float box[6];
    if (ESceneBoxGet(ref.scene, box) != RC_OK)
        return RC_FAIL;
    // A box still at the origin may only not have been computed yet.
    if (EVectorLength(box) == 0.0f && EVectorLength(box + 3) == 0.0f) {
        // RC_OK here leaves info unfilled, as it does for a perspective camera.
        if (ESceneBoxCompute(ref.scene) != RC_OK)
            return RC_OK;
        if (ESceneBoxGet(ref.scene, box) != RC_OK)
            return RC_FAIL;
    }
    float mn[3], mx[3], nearZ, farZ;
    if ((rc = EViewExtentsGet(&ref, box, mn, mx)) != RC_OK)
        return rc;
    NearFar(mn, mx, &nearZ, &farZ);
    // A camera far before the scene is first brought up to 5 units before it.
    if (nearZ > 0.0f) {
        if (!RenderCameraMove(camera, 0.0f, 0.0f, nearZ))
            return RC_FAIL;
        // The extents were measured before the move, so both stops are shifted by hand to stay
        // relative to the camera.
        farZ -= nearZ;
        nearZ = 0.0f;
    }
    float depth = farZ - nearZ;
    int32_t maximum = Within(EFloatTruncate(depth * 20.0f), 100, kLargestMaximum);
    Fill(info, 20, maximum);
    float range = static_cast<float>(maximum - 1);
    int32_t position = depth > 0.0f ? EFloatTruncate(range * farZ / depth + 1.0f) : 1;
    info->nPos = Within(position, 1, maximum);
    return RC_OK;
}

// Turns a scroll bar event into a camera move. Line and page codes change nPos first; with other
// codes nPos is taken as it arrived. EScrollOffsetFromPos then cuts it to the valid range in the
// caller's own SCROLLINFO.
extern "C" ResultCode EViewScrollEvent(ESEvent* event, EViewRef* ref, ESPickInfo* pick)
{
    SScrollEventInfo* scroll = ScrollEvent(pick);
    if (!event || !ref || !pick || pick->kind != 4 || !scroll)
        return RC_FAIL;
    RCam* camera = EViewCamera(ref);
    float box[6];
    if (ESceneBoxGet(ref->scene, box) != RC_OK)
        return RC_FAIL;
    float mn[3], mx[3];
    ResultCode rc = Extents(ref, camera, mn, mx);
    if (rc == kPerspective)
        return RC_OK;
    if (rc != RC_OK)
        return rc;
    float vw = 0.0f, vh = 0.0f;
    if (!RenderCameraViewWindowGet(camera, &vw, &vh))
        return RC_OK;
    SCROLLINFO* info = scroll->info;
    int32_t page = static_cast<int32_t>(info->nPage);
    switch (scroll->code) {
    case kLineUp: info->nPos -= 1; break;
    case kLineDown: info->nPos += 1; break;
    case kPageUp: info->nPos -= page; break;
    case kPageDown: info->nPos += page; break;
    default: break;
    }
    float right = 0.0f, up = 0.0f;
    EScrollOffsetFromPos(mn, mx, scroll->control, info, scroll->control == kVertical ? &up : &right);
    return RenderCameraMove(camera, right, up, 0.0f) ? RC_OK : RC_FAIL;
}

// Moves the camera while the cursor is inside a band along the viewport's edge, faster the nearer
// it is to the edge. Parallel views go through their scroll bars, so the thumbs follow;
// perspective views move directly.
extern "C" ResultCode EViewAutoScroll(ESEvent* event, EViewRef* ref, ESPickInfo* pick)
{
    if (!event || !ref || !pick)
        return RC_FAIL;
    // The event carries the widths of the edge bands.
    int32_t w = event->x, h = event->y;
    // Also keeps the divisions by w and h below from dividing by zero.
    if (w == 0 || h == 0)
        return RC_OK;
    if (!ref->window || !ref->viewport)
        return RC_FAIL;
    const SView* shell = reinterpret_cast<const SView*>(GetWindowLongPtrA(ref->window, 0));
    float box[6];
    if (!shell || ESceneBoxGet(ref->scene, box) != RC_OK)
        return RC_FAIL;
    RCam* camera = EViewCamera(ref);
    if (!camera)
        return RC_FAIL;
    POINT cursor;
    RECT client;
    if (!GetCursorPos(&cursor) || !ScreenToClient(ref->viewport, &cursor) || !GetClientRect(ref->viewport, &client))
        return RC_FAIL;
    if (!PtInRect(&client, cursor))
        return RC_OK;
    int32_t cx = cursor.x, cy = cursor.y, r = client.right, b = client.bottom;
    // Horizontal: +1 right, -1 left; vertical: +1 bottom, -1 top.
    int32_t across = cx > r - w ? 1 : cx < w ? -1 : 0;
    bool bottom = cy > b - h, top = cy < h;
    // The order matters only where the top and bottom bands overlap in a low viewport: top wins if
    // the cursor is also in a side band, otherwise bottom.
    int32_t down = across != 0 ? (top ? -1 : bottom ? 1 : 0) : (bottom ? 1 : top ? -1 : 0);
    // How far the cursor has gone into the band. With r 100, w 10 and cx 95 it is 5, which makes 5
    // * 10 / 10 = 5 scroll steps, or 0.35 of the view window's width in perspective.
    int32_t acrossDepth = across > 0 ? w + cx - r : w - cx;
    int32_t downDepth = down > 0 ? h + cy - b : h - cy;

    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    if (RenderCameraProjectionGet(camera) == RPROJ_PARALLEL) {
        float mn[3], mx[3];
        ResultCode rc;
        if (across != 0) {
            if ((rc = EViewExtentsGet(ref, box, mn, mx)) != RC_OK ||
                (rc = BarStep(shell->hScroll, kHorizontal, across * (acrossDepth * 10 / w), mn, mx, &dx)) != RC_OK)
                return rc;
        }
        if (down != 0) {
            if ((rc = EViewExtentsGet(ref, box, mn, mx)) != RC_OK ||
                (rc = BarStep(shell->vScroll, kVertical, down * (downDepth * 10 / h), mn, mx, &dy)) != RC_OK)
                return rc;
        }
    } else {
        float vw = 0.0f, vh = 0.0f;
        if (!RenderCameraViewWindowGet(camera, &vw, &vh))
            return RC_OK;
        if (across != 0)
            dx = static_cast<float>(across) * (static_cast<float>(acrossDepth) * 0.7f / static_cast<float>(w)) * vw;
        // The top band drives the camera forward along its viewing axis, the bottom band back.
        if (down != 0)
            dz = -static_cast<float>(down) * (static_cast<float>(downDepth) * 0.7f / static_cast<float>(h)) * vh;
    }
    if (!RenderCameraMove(camera, dx, dy, dz))
        return RC_FAIL;
    InvalidateRect(ref->viewport, nullptr, FALSE);
    return RC_OK;
}

// Moves the camera to the slider's place between the far and near stops, the reverse of
// ESViewDistAdjustReset. With near -10, far 15 and position 300 of 1 to 500, the fraction is 299 /
// 499 and d about 0.02, so an unmoved slider leaves the camera almost still.
extern "C" ResultCode EViewDistAdjust(ESEvent*, EViewRef* ref, ESPickInfo* pick)
{
    SScrollEventInfo* scroll = ScrollEvent(pick);
    if (!ref || !scroll)
        return RC_FAIL;
    RCam* camera = EViewCamera(ref);
    float mn[3], mx[3], nearZ, farZ;
    ResultCode rc = Extents(ref, camera, mn, mx);
    if (rc == kPerspective)
        return RC_OK;
    if (rc != RC_OK)
        return rc;
    NearFar(mn, mx, &nearZ, &farZ);
    const SCROLLINFO* info = scroll->info;
    int32_t span = info->nMax - info->nMin;
    float fraction = span > 0 ? static_cast<float>(info->nPos - info->nMin) / static_cast<float>(span) : 0.0f;
    float d = farZ - (farZ - nearZ) * fraction;
    if (!RenderCameraMove(camera, 0.0f, 0.0f, d))
        return RC_FAIL;
    // The stops were measured before the move, so farZ - d is the distance left to the far stop,
    // which lies 1 unit beyond the scene.
    if (scroll->code == kThumbTrack)
        DistanceTipShow(ref, farZ - d);
    return RC_OK;
}
