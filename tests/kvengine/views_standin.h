// The tests' stand-in for finding the sample parts, and the cameras drawn.
#pragma once
#include <vector>
#include "render.h"

// The cameras drawn through ECameraRender, oldest first.
extern std::vector<RCam*> gCamerasRendered;
