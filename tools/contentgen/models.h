// Parametric models (".model" sources): one shape per statement, in clump coordinates.
//   cone        name= segments= radius= length= axis=+y|-y     apex at the origin, closed base
//   arrow       name= shaft= shaftlength= head= length= axis=+y|-y
//                                                              square shaft from the origin, pyramid head
//   octahedron  name= radius=                                  around the origin
//   cylinder    name= segments= radius= height= uv=planar|none base on y = 0, rising along +y
//   box         name= size=w,h,d origin=base|min|centre subdiv=n uv=face|inch4|none
//   sphere      name= radius= segments=AxB uv=sphere|none      about the origin
// Every shape takes at=x,y,z, a move of all its points.
#pragma once

#include <string>
#include <vector>
#include "mesh.h"

namespace cg {

std::vector<Mesh> ReadModel(const std::string& path);

} // namespace cg
