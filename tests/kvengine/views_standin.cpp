// The cameras drawn through ECameraRender, seen on their way (views_standin.wrap).
#include "kvengine_private.h"
#include "views_standin.h"

std::vector<RCam*> gCamerasRendered;

extern "C" ResultCode __real_ECameraRender(RCam* camera, RScene* scene, HWND window, HDC dc);
extern "C" ResultCode __wrap_ECameraRender(RCam* camera, RScene* scene, HWND window, HDC dc)
{
    gCamerasRendered.push_back(camera);
    return __real_ECameraRender(camera, scene, window, dc);
}
