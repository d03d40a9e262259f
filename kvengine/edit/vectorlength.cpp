// The length of a vector, for the snapping and turning code and the scene box checks.
#include <math.h>
#include "kvengine_private.h"

extern "C" float EVectorLength(const float v[3])
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
