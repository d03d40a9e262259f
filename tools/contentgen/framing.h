// A perspective camera that frames a model whole: seen from a given direction, aimed so that
// the model's picture sits in the middle of a square view and fills the given share of its
// longer side. What a catalog part's own view holds, so that its preview shows all of it.
#pragma once

#include <vector>
#include "mesh.h"

namespace cg {

struct Framing {
    Vec3 position;
    Vec3 target;
};

// from: the direction from the model towards the camera (need not be unit length, not
// straight up or down); halfExtent: the view window's half width at unit distance; fill: the
// share (0..1] of the view the model's wider side takes. False for a model without points or
// a direction it cannot be seen from.
bool FrameModel(const std::vector<Mesh>& meshes, Vec3 from, double halfExtent, double fill, Framing* out);

} // namespace cg
