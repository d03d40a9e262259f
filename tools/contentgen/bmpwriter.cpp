/*
 * Lays an indexed picture out as the bytes of an uncompressed bitmap. WriteBmp builds the pixel
 * rows first, because their size goes into both headers, then appends file header, picture header,
 * colour table and rows in that order. The Put functions only append to the caller's buffer, so
 * the order of calls is the order of the bytes.
 */
#include "bmpwriter.h"

#include "bytes.h"

namespace cg {

void PutDibHeader(std::vector<uint8_t>& out, const IndexedImage& image, int32_t height, uint32_t imageSize)
{
    LeAppend32(out, 40);
    LeAppend32(out, static_cast<uint32_t>(image.width));
    LeAppend32(out, static_cast<uint32_t>(height));
    LeAppend16(out, 1);
    LeAppend16(out, static_cast<uint32_t>(image.bits));
    LeAppend32(out, 0);              // BI_RGB
    LeAppend32(out, imageSize);
    LeAppend32(out, 2835);           // 72 dots per inch
    LeAppend32(out, 2835);
    LeAppend32(out, 1u << image.bits);
    LeAppend32(out, 0);
}

void PutDibColours(std::vector<uint8_t>& out, const IndexedImage& image)
{
    uint32_t colours = 1u << image.bits;
    // A short palette is filled up with black, since the header announces 2^bits entries.
    for (uint32_t i = 0; i < colours; ++i) {
        uint32_t c = i < image.palette.size() ? image.palette[i] : 0;
        LeAppend32(out, c & 0xFFFFFFu);     // blue, green, red, 0
    }
}

std::vector<uint8_t> DibRows(const IndexedImage& image)
{
    // Rounds the row's bits up to whole 32-bit words: 10 pixels of 4 bits are 40 bits, (40 + 31) /
    // 32 = 2 words, 8 bytes.
    uint32_t stride = ((static_cast<uint32_t>(image.width) * image.bits + 31) / 32) * 4;
    std::vector<uint8_t> out;
    out.reserve(stride * static_cast<uint32_t>(image.height));
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            uint32_t index = image.pixels[static_cast<size_t>(y) * image.width + x];
            uint32_t bit = static_cast<uint32_t>(x) * image.bits;
            // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0. An index of 2^bits or more could spill into the pixel to its left.
            row[bit / 8] |= static_cast<uint8_t>(index << (8 - image.bits - bit % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> WriteBmp(const IndexedImage& image)
{
    std::vector<uint8_t> rows = DibRows(image);
    uint32_t imageSize = static_cast<uint32_t>(rows.size());
    // Must match what is appended below: at 4 bits, 14 + 40 + 64 = 118.
    uint32_t offset = 14 + 40 + (1u << image.bits) * 4;
    std::vector<uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    LeAppend32(out, offset + imageSize);
    LeAppend32(out, 0);
    LeAppend32(out, offset);
    PutDibHeader(out, image, image.height, imageSize);
    PutDibColours(out, image);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

} // namespace cg
