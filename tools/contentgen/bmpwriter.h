// Indexed pictures and their BMP files (BITMAPFILEHEADER, 40-byte header, colour table,
// rows bottom-up padded to 4 bytes).
#pragma once

#include <stdint.h>
#include <vector>

namespace cg {

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bits = 4;                       // 1, 4 or 8
    std::vector<uint32_t> palette;      // 0x00RRGGBB, at most 2^bits entries
    std::vector<uint8_t> pixels;        // palette indices, rows top-down

    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::vector<uint8_t> WriteBmp(const IndexedImage& image);

} // namespace cg
