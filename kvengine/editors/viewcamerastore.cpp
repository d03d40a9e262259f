// Storing where a view's camera stands and looks into the view's own record, so that what the
// user walked to survives a rebuild of the camera from the record.
#include "kvengine_private.h"

extern "C" ResultCode EdViewCameraStore(EViewRef* ref)
{
    RCam* camera = EViewCamera(ref);
    EPropView* record = ref ? static_cast<EPropView*>(EInstProps(ref->view)) : nullptr;
    if (!camera || !record)
        return RC_FAIL;
    RVec position, at, up;
    if (!RenderCameraPositionGet(camera, &position) || !RenderCameraAtGet(camera, &at) ||
        !RenderCameraUpGet(camera, &up))
        return RC_FAIL;
    EPropCamera& c = record->camera;
    c.position[0] = position.x;
    c.position[1] = position.y;
    c.position[2] = position.z;
    c.target[0] = position.x + at.x;
    c.target[1] = position.y + at.y;
    c.target[2] = position.z + at.z;
    c.up[0] = up.x;
    c.up[1] = up.y;
    c.up[2] = up.z;
    return RC_OK;
}
