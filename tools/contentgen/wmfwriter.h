// Windows metafiles from rectangle lists (".wmfsrc" sources):
//   brush R G B        a solid brush of that colour (0-255 each) for the rectangles after it
//   rect L T R B       a rectangle filled with the current brush
// The file is a plain metafile (no placeable header): the header, then per brush a
// CreateBrushIndirect and SelectObject (and DeleteObject of the brush before), per rectangle
// a Rectangle record, and the end record.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace cg {

std::vector<uint8_t> ReadWmfSource(const std::string& path);

} // namespace cg
