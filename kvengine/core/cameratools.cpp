// Camera Control moves and turns of a view's camera, the view's walking step, and turning or
// resetting the selection of a view. None writes the camera into the view record.
#include <math.h>
#include "scenebuild.h"

namespace {

// Both tools share these codes. For a move they pick the plane of travel; for a rotation kTop
// turns, kSide tilts and kFront rolls. A value that is none of the three ends in RC_FAIL with the
// camera unmoved.
enum { kTop = 1, kSide = 2, kFront = 4 };

// A view that resolves but has no camera is RC_FAIL too, so callers may use the camera without a
// null check after RC_OK.
ResultCode CameraOf(int32_t view, EViewRef* ref, RCam** camera)
{
    ResultCode rc = EViewGet(view, ref, nullptr);
    if (rc != RC_OK)
        return rc;
    *camera = EViewCamera(ref);
    return *camera ? RC_OK : RC_FAIL;
}

// After the selection changed: repaint the view and refresh the toolbar.
ResultCode SelectionShown(EViewRef* ref)
{
    EdViewInvalidate(EViewScene(ref), EViewCamera(ref), ref->viewport);
    return EToolbarStateSet(ref);
}

} // namespace

extern "C" ResultCode ESToolsCameraMove(int32_t view, int32_t plane, float angle, float distance)
{
    // Written as a negation so that NaN fails too; the direction comes from the angle alone.
    if (!(distance > 0.0f))
        return RC_FAIL;
    EViewRef ref{};
    RCam* camera = nullptr;
    ResultCode rc = CameraOf(view, &ref, &camera);
    if (rc != RC_OK)
        return rc;
    // The angle is in radians. In the top plane 0 moves the whole distance along the viewing
    // direction and half pi moves it all to the right.
    float s = sinf(angle) * distance, c = cosf(angle) * distance;
    float right, up, at;
    switch (plane) {
    case kTop: right = s, up = 0.0f, at = c; break;
    case kSide: right = 0.0f, up = s, at = c; break;
    case kFront: right = c, up = s, at = 0.0f; break;
    default: return RC_FAIL;
    }
    if (!RenderCameraMove(camera, right, up, at))
        return RC_FAIL;
    return ETrackBackdrop(camera);
}

extern "C" ResultCode ESToolsCameraRotate(int32_t view, int32_t axis, float angle)
{
    EViewRef ref{};
    RCam* camera = nullptr;
    ResultCode rc = CameraOf(view, &ref, &camera);
    if (rc != RC_OK)
        return rc;
    // Radians become the degrees the renderer takes: 1.5708 gives about 90.
    float degrees = angle * 57.2957763671875f;
    RCam* done = nullptr;
    switch (axis) {
    case kTop: done = RenderCameraTurn(camera, degrees); break;
    case kSide: done = RenderCameraTilt(camera, -degrees); break;
    case kFront: done = RenderCameraRoll(camera, -degrees); break;
    default: return RC_FAIL;
    }
    if (!done)
        return RC_FAIL;
    return ETrackBackdrop(camera);
}

extern "C" ResultCode ESViewStepsizeGet(int32_t view, float* metres)
{
    EViewRef ref{};
    // A null result pointer fails before the view is looked up.
    ResultCode rc = metres ? EViewGet(view, &ref, nullptr) : RC_FAIL;
    if (rc != RC_OK)
        return rc;
    const EPropView* record = static_cast<const EPropView*>(EInstProps(ref.view));
    if (!record)
        return RC_FAIL;
    // The step is kept in the view's world unit, so it must be converted here.
    return EUnitsConvert(record->worldUnit, UNIT_METERS, &record->walkStep, metres);
}

extern "C" ResultCode ESViewRotate(int32_t view, float degrees)
{
    EViewRef ref{};
    ResultCode rc = EViewGet(view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    LList* selection = EdSelListGet();
    // With nothing selected the turn is skipped, yet the repaint and toolbar refresh still run.
    if (selection && LListHead(selection) && (rc = EdSelRotate(degrees)) != RC_OK)
        return rc;
    return SelectionShown(&ref);
}

extern "C" ResultCode ESViewObjReset(int32_t view)
{
    EViewRef ref{};
    ResultCode rc = EViewGet(view, &ref, nullptr);
    if (rc != RC_OK)
        return rc;
    LList* selection = EdSelListGet();
    if (selection && LListHead(selection) && (rc = EdSelRotationReset()) != RC_OK)
        return rc;
    return SelectionShown(&ref);
}
