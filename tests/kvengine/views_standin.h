// The cameras the engine draws, as the tests see them.
#pragma once
#include <vector>
#include "render.h"

// The cameras drawn through ECameraRender, oldest first.
extern std::vector<RCam*> gCamerasRendered;
