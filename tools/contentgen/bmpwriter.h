// Indexed pictures and their BMP files (BITMAPFILEHEADER, 40-byte header, colour table,
// rows bottom-up padded to 4 bytes).
#pragma once

#include <stdint.h>
#include <vector>

namespace cg {

// The 16 standard colours (0x00RRGGBB), the default palette of 4-bit pictures: black, maroon,
// green, olive, navy, purple, teal, silver, gray, red, lime, yellow, blue, fuchsia, aqua, white.
inline constexpr uint32_t kStandardColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                                  0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                  0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bits = 4;                       // 1, 4 or 8
    std::vector<uint32_t> palette;      // 0x00RRGGBB, at most 2^bits entries
    std::vector<uint8_t> pixels;        // palette indices, rows top-down

    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::vector<uint8_t> WriteBmp(const IndexedImage& image);

// The parts of a device-independent bitmap, for formats that embed one (icons, cursors):
// the 40-byte header with the given height (an icon's counts its mask too), the colour table
// of 2^bits entries, and the pixel rows bottom-up, each padded to 4 bytes.
void PutDibHeader(std::vector<uint8_t>& out, const IndexedImage& image, int32_t height, uint32_t imageSize);
void PutDibColours(std::vector<uint8_t>& out, const IndexedImage& image);
std::vector<uint8_t> DibRows(const IndexedImage& image);

} // namespace cg
