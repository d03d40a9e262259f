// The built-in 5 x 8 pixel font of the drawing scripts' text, so that pictures with text look
// the same wherever they are made (no system font). Letters, digits, the blank and . , - : ! ' ( ) /
#pragma once

#include <stdint.h>

namespace cg {

const int kFontWidth = 5;
const int kFontHeight = 8;

// The glyph's eight rows (bit 4 the leftmost column), or null for a character it lacks.
const uint8_t* FontGlyph(char c);

} // namespace cg
