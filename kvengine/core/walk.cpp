// Walk-through steps: each tick of the shell's walk timer is one step computed afresh from the
// press point and the mouse, so the speed follows the distance between them. A line from the
// press point to the mouse shows the gesture until the repaint removes it. Also the cursor
// model that can be shown in front of a walking camera.
#include <math.h>
#include <string.h>
#include "scenebuild.h"

namespace {

// The tests below mask out a pair of bits and compare, so the third bit does not matter to them;
// EWalkStep therefore rules out all three together before it looks at the pairs.
enum : uint32_t { kLeft = 1, kShift = 4, kCtrl = 8 };
// A COLORREF keeps red in its lowest byte, so these are black, green and red.
constexpr COLORREF kWalkColour = 0x000000, kSlideColour = 0x00FF00, kLookColour = 0x0000FF;

// 2^|t| overflows a float past this; the speed then stays finite however far the mouse goes.
constexpr float kLargestExponent = 100.0f;

// The walk proper: level in the direction the camera faces, keeping its pitch, then a turn
// about the world's vertical. Done is false when the camera looks straight up or down.
ResultCode WalkLevel(RCam* camera, float fy, int32_t turn, bool* done)
{
    *done = false;
    // The speed grows exponentially with the drag and takes its sign from it. An fy of 0.5 gives t
    // = 5 and (32 - 1) / 102.3, about 0.3 units; an fy of 1 gives 1023 / 102.3 = 10. Subtracting 1
    // makes the speed start from 0 at the press point.
    float t = fy * 10.0f;
    float exponent = fabsf(t) < kLargestExponent ? fabsf(t) : kLargestExponent;
    float speed = (t >= 0.0f ? 1.0f : -1.0f) * (powf(2.0f, exponent) - 1.0f) / 102.3f;
    RVec at, up;
    if (!RenderCameraAtGet(camera, &at) || !RenderCameraUpGet(camera, &up))
        return RC_FAIL;
    RVec level = {at.x, 0.0f, at.z};
    float length = sqrtf(level.x * level.x + level.z * level.z);
    // Without a horizontal part there is no direction to walk in and the division below would be
    // by zero. RC_OK with done still false tells EWalkStep to stop quietly.
    if (length == 0.0f)
        return RC_OK;
    level.x /= length;
    level.z /= length;
    static const RVec kY = {0.0f, 1.0f, 0.0f};
    // The move goes along the camera's own axes, so the camera is levelled for its duration and
    // then given back its old axes. Moving with the pitch left in would make the walker climb or
    // sink when looking up or down.
    if (!RenderCameraAtSet(camera, &level) || !RenderCameraUpSet(camera, &kY) ||
        !RenderCameraMove(camera, 0.0f, 0.0f, speed) || !RenderCameraAtSet(camera, &at) ||
        !RenderCameraUpSet(camera, &up))
        return RC_FAIL;
    RMtx* matrix = RenderMatrixCreate();
    if (!matrix)
        return RC_RENDER;
    // The turn comes after the old axes are back and goes about the world's vertical, so it
    // changes the heading and leaves the pitch alone.
    ResultCode rc = RenderMatrixRotate(matrix, &kY, static_cast<float>(turn), RCOMBINE_REPLACE) &&
                            RenderCameraOrientationTransform(camera, matrix)
                        ? RC_OK
                        : RC_FAIL;
    RenderMatrixDestroy(matrix);
    *done = true;
    return rc;
}

// Moves the clump to one unit in front of the camera.
ResultCode InFront(RCam* camera, RClump* clump)
{
    RVec position, at;
    if (!RenderCameraPositionGet(camera, &position) || !RenderCameraAtGet(camera, &at))
        return RC_FAIL;
    RMtx* matrix = RenderMatrixCreate();
    if (!matrix)
        return RC_RENDER;
    float world[16] = {};
    RMtx* own = RenderMatrixCreate();
    // The three calls are joined so that read is true only when world was really filled. The
    // matrix can then be destroyed at once, and a failed read stops the transform below.
    bool read = own && RenderClumpWorldMatrixGet(clump, own) && RenderMatrixElementsGet(own, world);
    if (own)
        RenderMatrixDestroy(own);
    // Row 3 of a matrix is its translation.
    const RVec delta = {position.x + at.x - world[12], position.y + at.y - world[13], position.z + at.z - world[14]};
    ResultCode rc = read && RenderMatrixTranslate(matrix, &delta, RCOMBINE_REPLACE) &&
                            RenderClumpTransform(clump, matrix, RCOMBINE_AFTER)
                        ? RC_OK
                        : RC_FAIL;
    RenderMatrixDestroy(matrix);
    return rc;
}

} // namespace

// Takes one step from a pick of kind 3, whose object must point to the x and y of the press point
// in viewport pixels. The flags choose the movement: a parallel camera only pans, with left and
// ctrl; a perspective one slides with left and ctrl, looks around with left and shift, and
// otherwise walks.
extern "C" ResultCode EWalkStep(ESEvent* event, EViewRef* ref, ESPickInfo* pick)
{
    if (!event || !ref || !pick || pick->kind != 3 || !pick->object || !ref->viewport)
        return RC_FAIL;
    const int32_t* press = static_cast<const int32_t*>(pick->object);
    int32_t ax = press[0], ay = press[1], x = event->x, y = event->y;
    RCam* camera = EViewCamera(ref);
    int32_t projection = camera ? RenderCameraProjectionGet(camera) : 0;
    if (projection == 0)
        return RC_FAIL;
    RECT client{};
    bool sized = GetClientRect(ref->viewport, &client) != 0;
    int32_t w = client.right - client.left, h = client.bottom - client.top;
    // A viewport too small to measure a gesture in takes no step.
    bool tiny = w < 2 || h < 2;

    if (projection == RPROJ_PARALLEL) {
        if ((event->flags & (kLeft | kCtrl)) == (kLeft | kCtrl) && !tiny) {
            if (!sized)
                return RC_FAIL;
            float vw = 0.0f, vh = 0.0f;
            // Pixels are scaled to view window units: 100 pixels in a viewport 400 wide, with vw
            // at 2, move the camera by 0.5. Both signs are the reverse of those in the perspective
            // slide below.
            if (!RenderCameraViewWindowGet(camera, &vw, &vh) ||
                !RenderCameraMove(camera, static_cast<float>(ax - x) * vw / static_cast<float>(w),
                                  -(static_cast<float>(ay - y) * vh / static_cast<float>(h)), 0.0f))
                return RC_FAIL;
        }
    } else if (projection == RPROJ_PERSPECTIVE) {
        if (!sized)
            return RC_FAIL;
        if (!tiny && (event->flags & (kLeft | kShift | kCtrl)) != (kLeft | kShift | kCtrl)) {
            // Offsets as fractions of the viewport, so a gesture has the same effect at any window
            // size. Window y grows downwards, so fy is positive when the mouse is above the press
            // point.
            float fx = static_cast<float>(ax - x) / static_cast<float>(w);
            float fy = static_cast<float>(ay - y) / static_cast<float>(h);
            COLORREF colour;
            if ((event->flags & (kLeft | kCtrl)) == (kLeft | kCtrl)) {
                if (!RenderCameraMove(camera, -fx, fy, 0.0f))
                    return RC_FAIL;
                colour = kSlideColour;
            } else if ((event->flags & (kLeft | kShift)) == (kLeft | kShift)) {
                if (!RenderCameraTilt(camera, static_cast<float>(-EFloatTruncate(fy * 10.0f))) ||
                    !RenderCameraTurn(camera, static_cast<float>(EFloatTruncate(fx * 10.0f))))
                    return RC_FAIL;
                colour = kLookColour;
            } else {
                // Measured against half the width: 160 pixels in a viewport 640 wide give 10 * 160
                // / 320 = 5. The tiny test has made sure that w / 2 is at least 1.
                int32_t turn = EFloatTruncate(10.0f * static_cast<float>(ax - x) / static_cast<float>(w / 2));
                bool done = false;
                ResultCode rc = WalkLevel(camera, fy, turn, &done);
                // A camera looking straight up or down leaves here with RC_OK, before the line is
                // drawn and without a repaint.
                if (rc != RC_OK || !done)
                    return rc;
                colour = kWalkColour;
            }
            // Drawn straight onto the viewport and before the invalidation below, so that the next
            // paint wipes it.
            ResultCode rc = EViewRubberLineDraw(ref->viewport, ax, ay, x, y, colour);
            if (rc != RC_OK)
                return rc;
            // Follows the camera's new position; a failure here does not fail the step.
            ETrackBackdrop(camera);
        }
    }
    InvalidateRect(ref->viewport, nullptr, FALSE);
    return RC_OK;
}

extern "C" ResultCode EViewRubberLineDraw(HWND window, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                          COLORREF colour)
{
    HDC dc = window ? GetDC(window) : nullptr;
    if (!dc)
        return RC_FAIL;
    bool ok = MoveToEx(dc, x1, y1, nullptr) != 0;
    // The stock pen belongs to Windows, while a coloured one is created for this call and must be
    // deleted again. That is why the colour is tested a second time below.
    HPEN pen = colour == 0 ? static_cast<HPEN>(GetStockObject(BLACK_PEN)) : CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ previous = pen ? SelectObject(dc, pen) : nullptr;
    ok = ok && pen && previous && LineTo(dc, x2, y2);
    // The old pen goes back before the deletion, because GDI does not allow a pen to be deleted
    // while it is selected into a device context.
    if (previous)
        SelectObject(dc, previous);
    if (pen && colour != 0)
        DeleteObject(pen);
    ReleaseDC(window, dc);
    return ok ? RC_OK : RC_FAIL;
}

// Puts a clump, such as the copy from ECreateWalkThruCursor, into the scene of the event's view.
// It is hidden until it has been placed, so it does not show at its old position; if placing fails
// it stays in the scene, hidden.
extern "C" ResultCode EDisplayWalkThruCursor(ESEvent* event, RClump* clump)
{
    if (!event || !clump)
        return RC_FAIL;
    EViewRef ref{};
    ResultCode rc = EViewGet(event->view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    if (!RenderSceneClumpAdd(EViewScene(&ref), clump))
        return RC_FAIL;
    RenderClumpVisibilitySet(clump, RCLUMP_HIDDEN);
    RCam* camera = EViewCamera(&ref);
    if (!camera)
        return RC_FAIL;
    if ((rc = InFront(camera, clump)) != RC_OK)
        return rc;
    RenderClumpModeSet(clump, 4);
    RenderClumpVisibilitySet(clump, RCLUMP_VISIBLE);
    return RC_OK;
}

// Puts the cursor back in front of the camera after the camera has moved. When that fails the
// cursor stays hidden.
extern "C" ResultCode ERefreshWalkThruCursor(RCam* camera, RClump* clump)
{
    if (!clump || !camera)
        return RC_FAIL;
    RenderClumpVisibilitySet(clump, RCLUMP_HIDDEN);
    ResultCode rc = InFront(camera, clump);
    if (rc != RC_OK)
        return rc;
    RenderClumpVisibilitySet(clump, RCLUMP_VISIBLE);
    return RC_OK;
}

// The clump is taken out of its scene first, and is not destroyed if that fails. After RC_OK the
// caller's pointer must not be used again.
extern "C" ResultCode EDestroyWalkThruCursor(RClump* clump)
{
    if (!clump || !RenderClumpRemove(clump))
        return RC_FAIL;
    return RenderClumpDestroy(clump) ? RC_OK : RC_FAIL;
}

extern "C" RPartDef* EFilePartDefFind(RFile* file, const char* name)
{
    if (!file || !name)
        return nullptr;
    for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s)) {
        RPartDef* def = static_cast<RPartDef*>(LHTableItemGet(file->decls, s));
        // Case is ignored and the comparison ends at the size of the shortName field, so a longer
        // name matches by the characters that fit. The first match in table order wins.
        if (def && def->code == DECL_PART_DEF && def->kind == PART_3D && def->summary &&
            _strnicmp(def->summary->shortName, name, sizeof def->summary->shortName) == 0)
            return def;
    }
    return nullptr;
}

extern "C" ResultCode ECreateWalkThruCursor(ESEvent* event, RClump** clump)
{
    Engine* engine = EngineGet();
    EViewRef ref{};
    if (!event || !clump || !engine || EViewGet(event->view, &ref, nullptr) != RC_OK)
        return RC_FAIL;
    // Only slot 1 of the open files is searched. An empty slot gives a null file, which
    // EFilePartDefFind answers with null, and the call then fails at the clump test.
    RFile* file = static_cast<RFile*>(LHTableItemGet(engine->openFiles, 1));
    RPartDef* def = EFilePartDefFind(file, "WalkThroughCurs");
    const RPart3dRender* r = def ? static_cast<const RPart3dRender*>(def->render) : nullptr;
    if (!r || !r->clump)
        return RC_FAIL;
    // The cursor is a copy of its own, in no scene, for the other cursor operations to take.
    RClump* copy = RenderClumpDuplicate(r->clump);
    if (!copy)
        return RC_RENDER;
    *clump = copy;
    return RC_OK;
}
