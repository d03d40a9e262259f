// 24-bit BMP files of pictures held as 0x00RRGGBB pixels, rows top-down: what the tests that
// compare pictures with golden files read and write. Header-only.
#pragma once

#include <stdint.h>
#include <cstdio>
#include <string>
#include <vector>
#include "byteorder.h"

// Builds the whole file in memory, then writes it at once. px must hold at least w * h pixels.
inline bool Bmp24Write(const std::string& path, const std::vector<uint32_t>& px, int32_t w, int32_t h)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16. The
    // padding stays 0 from the vector's fill.
    int32_t stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> b(54 + (size_t)stride * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    LePut32(b.data() + 2, (uint32_t)b.size());
    LePut32(b.data() + 10, 54);
    LePut32(b.data() + 14, 40);
    LePut32(b.data() + 18, (uint32_t)w);
    LePut32(b.data() + 22, (uint32_t)h);
    b[26] = 1;
    b[28] = 24;
    LePut32(b.data() + 34, (uint32_t)(stride * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The file holds the bottom row first, so file row 0 takes picture row h - 1.
            uint32_t c = px[(size_t)(h - 1 - y) * w + x];
            uint8_t* p = &b[54 + (size_t)y * stride + 3 * x];
            p[0] = (uint8_t)c;
            p[1] = (uint8_t)(c >> 8);
            p[2] = (uint8_t)(c >> 16);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first in the condition so that the file is closed even after a short write;
    // buffered bytes may also fail only then.
    return std::fclose(f) == 0 && ok;
}

// px is left alone on failure, but *w and *h may already be set.
inline bool Bmp24Read(const std::string& path, std::vector<uint32_t>& px, int32_t* w, int32_t* h)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> b;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24)
        return false;
    *w = (int32_t)LeGet32(b.data() + 18);
    *h = (int32_t)LeGet32(b.data() + 22);
    int32_t stride = (*w * 3 + 3) & ~3;
    // The pixel offset is taken from the file, so headers longer than 54 bytes are read too.
    size_t off = LeGet32(b.data() + 10);
    if (*w <= 0 || *h <= 0 || b.size() < off + (size_t)stride * *h)
        return false;
    px.assign((size_t)*w * *h, 0);
    for (int32_t y = 0; y < *h; ++y)
        for (int32_t x = 0; x < *w; ++x) {
            const uint8_t* p = &b[off + (size_t)y * stride + 3 * x];
            px[(size_t)(*h - 1 - y) * *w + x] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
        }
    return true;
}
