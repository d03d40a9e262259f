// The tests' stand-ins for rendering views, picking and finding the sample parts.
#pragma once
#include <vector>
#include "render.h"

// The cameras drawn through the stand-in of ECameraRender, oldest first.
extern std::vector<RCam*> gCamerasRendered;
