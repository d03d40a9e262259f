// Text-art pictures (".art" sources): icons, cursors, toolbar strips and small bitmaps, each
// pixel one character.
//   image W H          starts a block of H rows of W pixels
//   |....kkW....|      one row between bars (the bars are not pixels)
//   strip              the blocks are cells of one picture, placed left to right
//   hotspot X Y        a cursor's hot spot
//   transparent COLOUR the colour '.' pixels get in a colour bitmap (default silver, the
//                      button face that toolbars replace)
// Pixel characters are the 16 standard colours: k black, r maroon, g green, y olive, b navy,
// m purple, c teal, s silver, d gray, R red, G lime, Y yellow, B blue, M fuchsia, C aqua,
// W white; '.' is transparent. What one source becomes depends on the output's name:
//   NAME.bmp       4-bit colour bitmap (one block, or the strip)
//   NAME.mask.bmp  1-bit mask of the same picture: white where transparent, black elsewhere
//   NAME.ico       icon, one image per block (16 colours and an AND mask)
//   NAME.cur       monochrome cursor (one block of k, W and '.'), with its hot spot
// Image and mask come from the same rows, so they cannot disagree.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace cg {

std::vector<uint8_t> MakeArt(const std::string& input, const std::string& output);

struct IndexedImage;
// An icon (or, with cursor, a cursor with its hot spot) of colour images, each with its 1-bit
// AND mask of the same size (white = transparent).
std::vector<uint8_t> IconFile(const std::vector<IndexedImage>& colours, const std::vector<IndexedImage>& masks,
                              bool cursor, int hotX, int hotY);

} // namespace cg
