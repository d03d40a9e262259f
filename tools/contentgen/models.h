// Parametric models (".model" sources): one shape per statement, in clump coordinates.
//   cone        name= segments= radius= length= axis=+y|-y     apex at the origin, closed base
//   arrow       name= shaft= shaftlength= head= length= axis=+y|-y
//                                                              square shaft from the origin, pyramid head
//   octahedron  name= radius=                                  around the origin
//   cylinder    name= segments= radius= height= uv=planar|none base on y = 0, rising along +y
//   box         name= size=w,h,d origin=base|min|centre uv=face|none
#pragma once

#include <string>
#include <vector>
#include "mesh.h"

namespace cg {

std::vector<Mesh> ReadModel(const std::string& path);

} // namespace cg
