// Drawing scripts (".draw" sources) rendered into an indexed picture. Coordinates are pixels
// from the top-left corner; rectangles and ellipse boxes exclude their right and bottom
// edges; shapes are filled where a pixel's centre lies inside. Colours are palette indices
// or the names of the 16 standard colours (black, maroon, green, olive, navy, purple, teal,
// silver, gray, red, lime, yellow, blue, fuchsia, aqua, white).
//   size W H                      required first
//   bits 1|4|8                    default 4, the 16 standard colours
//   fill COLOUR
//   rect L T R B COLOUR
//   ellipse L T R B COLOUR
//   line X0 Y0 X1 Y1 COLOUR       both ends included
//   polygon COLOUR X0 Y0 X1 Y1 ...
//   text X Y SCALE COLOUR "TEXT"  the built-in 5 x 8 font (font.h), each font pixel SCALE
//                                 pixels square, characters 6 font pixels apart
#pragma once

#include <stdint.h>
#include <string>
#include <vector>
#include "bmpwriter.h"

namespace cg {

IndexedImage ReadDrawing(const std::string& path);

// The script's line (both ends included) and even-odd polygon (x, y pairs) on a picture.
void DrawLine(IndexedImage& image, int x0, int y0, int x1, int y1, uint8_t colour);
void DrawPolygon(IndexedImage& image, const std::vector<double>& xy, uint8_t colour);

} // namespace cg
