// The floor plan wizard's shape icons (".shapes" sources), drawn from the wizard's own table of
// shape variants so that an icon always shows the outline the editor lays out.
//   size N          the icon's width and height in pixels (default 32)
//   margin M        blank pixels around the outline (default 2)
// The output's name picks the variant by its icon number: "shape104.ico".
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace cg {

std::vector<uint8_t> MakeShapeIcon(const std::string& input, const std::string& output);

} // namespace cg
