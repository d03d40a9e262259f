// JPEG through stb_image and stb_image_write, converted to and from packed DIBs.
#include <windows.h>
#include <string.h>
#include <vector>
#include "byteorder.h"
#include "imgcodec.h"

#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// Assertions inside the library are switched off, so they cannot end the program. The definition
// must stand before the include to have effect.
#define STBI_ASSERT(x) ((void)0)
// The decoder itself refuses a picture wider or higher than this.
#define STBI_MAX_DIMENSIONS 32768
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "stb_image.h"
#define STBI_WRITE_NO_STDIO
#define STBIW_ASSERT(x) ((void)0)
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace {

// Pictures larger than this many pixels, or coded in more bytes than this, are refused.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;
// The limit also keeps the coded length within the int that the decoder takes.
constexpr size_t kMaxCodedBytes = 64u * 1024 * 1024;

// More asks for further bytes, and Bad means that no further bytes can help.
enum class Walk { More, Done, Bad };

// Walks the markers of a JPEG stream held in buf[0, len) and finds the end of its picture
// (just past the EOI marker), so that a truncated picture is refused instead of decoded with
// made-up data, and nothing behind the picture is read as part of it.
Walk WalkJpeg(const uint8_t* buf, size_t len, size_t* end)
{
    // Each call starts again at the first byte and keeps no state, so the caller just passes the
    // longer buffer. The first call comes with no data at all and ends here before buf is read.
    if (len < 2)
        return Walk::More;
    if (buf[0] != 0xFF || buf[1] != 0xD8)
        return Walk::Bad;
    size_t pos = 2;
    for (;;) {
        if (pos + 2 > len)
            return Walk::More;
        if (buf[pos] != 0xFF)
            return Walk::Bad;
        // Any number of 0xFF bytes may precede a marker's code. pos stops on the last of them, so
        // FF FF D9 is read as FF D9.
        while (pos + 2 <= len && buf[pos + 1] == 0xFF)   // fill bytes
            ++pos;
        if (pos + 2 > len)
            return Walk::More;
        uint8_t marker = buf[pos + 1];
        pos += 2;
        if (marker == 0xD9) {
            *end = pos;
            return Walk::Done;
        }
        if (marker == 0x00 || marker == 0xD8)
            return Walk::Bad;
        // These markers stand alone without a length, so the next marker follows directly.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (pos + 2 > len)
            return Walk::More;
        // The length is big-endian and counts its own two bytes: 00 10 means 16, of which 14 are
        // content. Skipping segments whole also skips the end marker of a thumbnail embedded in
        // one.
        size_t segment = (size_t(buf[pos]) << 8) | buf[pos + 1];
        if (segment < 2)
            return Walk::Bad;
        if (pos + segment > len)
            return Walk::More;
        pos += segment;
        // Only the start-of-scan segment is followed by coded data, which has no length and must
        // be searched for its end.
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: 0xFF is followed by a stuffed 0, a restart marker or fill;
        // anything else is the next marker.
        for (;;) {
            if (pos + 2 > len)
                return Walk::More;
            if (buf[pos] != 0xFF) {
                ++pos;
                continue;
            }
            uint8_t next = buf[pos + 1];
            // Any other code leaves pos on the 0xFF, and the outer loop reads it as a marker. That
            // is how a progressive picture with several scans goes on to its next one.
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                pos += 2;
            else if (next == 0xFF)
                ++pos;
            else
                break;
        }
    }
}

// Reads the stream until the picture's end is found. 0, or a JC_ code.
int32_t ReadPicture(EImageStream* stream, std::vector<uint8_t>& data, size_t* end)
{
    // Reading in chunks can take the stream past the picture's end; the surplus stays in data,
    // behind *end.
    constexpr size_t kChunk = 64 * 1024;
    size_t scanned = 0;
    for (;;) {
        Walk w = WalkJpeg(data.data(), data.size(), end);
        if (w == Walk::Done)
            return 0;
        if (w == Walk::Bad)
            return JC_BAD_DATA;
        // Tested before each read, so data can exceed the limit by less than one chunk.
        if (data.size() >= kMaxCodedBytes)
            return JC_BAD_DATA;
        scanned = data.size();
        data.resize(scanned + kChunk);
        int32_t n = stream->read(stream->file, data.data() + scanned, static_cast<int32_t>(kChunk));
        // The count comes from the caller's function, so one larger than the chunk is refused
        // before it is used as a size.
        if (n <= 0 || static_cast<size_t>(n) > kChunk) {
            data.resize(scanned);
            return JC_BAD_DATA;   // the stream ended inside the picture
        }
        data.resize(scanned + static_cast<size_t>(n));
    }
}

// The encoder's callback cannot return an error, so a failed write is remembered here and
// JCSaveToStream looks at it afterwards.
struct WriteState {
    EImageStream* stream;
    bool failed;
};

void StreamWrite(void* context, void* data, int size)
{
    WriteState* ws = static_cast<WriteState*>(context);
    if (ws->failed || size <= 0)
        return;
    // A short write counts as failed, and the later pieces are then dropped so that nothing
    // follows the gap.
    if (ws->stream->write(ws->stream->file, data, size) != size)
        ws->failed = true;
}

uint32_t RowBytes(int64_t width, int bits)
{
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes, and (120 +
    // 31) / 32 * 4 gives 16.
    return static_cast<uint32_t>(((width * bits + 31) / 32) * 4);
}

// Position of the lowest set bit and the width of a 16/32-bit channel mask.
void MaskShape(uint32_t mask, int* shift, int* width)
{
    *shift = 0;
    *width = 0;
    // Without this test the first loop would never end for an empty mask. For 0x03E0 the loops
    // give shift 5 and width 5.
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*width;
    }
}

uint8_t Channel(uint32_t pixel, uint32_t mask, int shift, int width)
{
    if (!width)
        return 0;
    uint32_t v = (pixel & mask) >> shift;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for a full mask.
    uint32_t max = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1);
    // Scales to 0..255 with rounding: for a 5-bit channel 31 gives 255 and 16 gives (4080 + 15) /
    // 31 = 132. The product is taken in 64 bits because a wide channel times 255 overflows 32.
    return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

// Converts a locked packed DIB of `size` bytes into top-down RGB. 0 or a JC_ code.
int32_t DibToRgb(const uint8_t* dib, SIZE_T size, std::vector<uint8_t>& rgb, int* outW, int* outH)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return JC_BAD_DATA;
    BITMAPINFOHEADER bh;
    memcpy(&bh, dib, sizeof bh);
    if (bh.biSize < sizeof(BITMAPINFOHEADER) || bh.biSize > size || bh.biPlanes != 1)
        return JC_BAD_DATA;
    // The 64-bit copies let the smallest biHeight be negated without overflow. A negative height
    // marks a picture whose first stored row is the top one.
    int64_t w = bh.biWidth, h = bh.biHeight;
    bool topDown = h < 0;
    if (topDown)
        h = -h;
    if (w <= 0 || h <= 0 || w > 65500 || h > 65500 || w * h > kMaxPixels)
        return JC_BAD_DATA;
    int bits = bh.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return JC_BAD_DATA;
    if (bh.biCompression != BI_RGB && !(bh.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)))
        return JC_BAD_DATA;

    uint64_t offset = bh.biSize;
    uint32_t masks[3] = {0, 0, 0};
    if (bh.biCompression == BI_BITFIELDS) {
        if (offset + 12 > size)
            return JC_BAD_DATA;
        memcpy(masks, dib + offset, 12);
        // A 40-byte header keeps its masks behind it; larger headers hold them inside.
        if (bh.biSize == sizeof(BITMAPINFOHEADER))
            offset += 12;
    } else if (bits == 16) {
        // Uncompressed 16-bit pixels hold 5 bits per channel, with the top bit unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    const RGBQUAD* palette = nullptr;
    uint32_t colours = 0;
    if (bits <= 8) {
        // A count of 0 means the full table, 256 colours for 8 bits. A shorter table is allowed,
        // and the indexes are checked against it later.
        colours = bh.biClrUsed ? bh.biClrUsed : (1u << bits);
        if (colours > (1u << bits))
            return JC_BAD_DATA;
        if (offset + uint64_t(colours) * 4 > size)
            return JC_BAD_DATA;
        palette = reinterpret_cast<const RGBQUAD*>(dib + offset);
        offset += uint64_t(colours) * 4;
    } else if (bh.biClrUsed) {
        // Optional colour table of a true-colour picture: skipped.
        if (bh.biClrUsed > 256)
            return JC_BAD_DATA;
        offset += uint64_t(bh.biClrUsed) * 4;
    }
    uint32_t stride = RowBytes(w, bits);
    // This check covers the whole pixel area, so the loops below need no bounds test for rows.
    // offset is 64-bit so that the sum cannot wrap.
    if (offset + uint64_t(stride) * h > size)
        return JC_BAD_DATA;
    const uint8_t* pixels = dib + offset;

    int rs[3], rw[3];
    for (int i = 0; i < 3; ++i)
        MaskShape(masks[i], &rs[i], &rw[i]);

    rgb.assign(static_cast<size_t>(w * h * 3), 0);
    for (int64_t y = 0; y < h; ++y) {
        // In a bottom-up picture of 3 rows, output row 0 comes from stored row 2.
        const uint8_t* row = pixels + (topDown ? y : (h - 1 - y)) * stride;
        uint8_t* out = rgb.data() + y * w * 3;
        for (int64_t x = 0; x < w; ++x, out += 3) {
            if (bits <= 8) {
                uint32_t idx;
                // Packed pixels start at the high end of the byte: 0xA3 holds index 10 for an even
                // x and 3 for the next.
                if (bits == 8)
                    idx = row[x];
                else if (bits == 4)
                    idx = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
                else
                    idx = (row[x / 8] >> (7 - (x & 7))) & 1;
                // An index beyond a shortened table takes the first colour instead of reading past
                // the table.
                if (idx >= colours)
                    idx = 0;
                out[0] = palette[idx].rgbRed;
                out[1] = palette[idx].rgbGreen;
                out[2] = palette[idx].rgbBlue;
            } else if (bits == 24) {
                out[0] = row[x * 3 + 2];
                out[1] = row[x * 3 + 1];
                out[2] = row[x * 3];
            } else {
                uint32_t p;
                if (bits == 16)
                    p = LeGet16(row + x * 2);
                else
                    p = LeGet32(row + x * 4);
                for (int c = 0; c < 3; ++c)
                    out[c] = Channel(p, masks[c], rs[c], rw[c]);
            }
        }
    }
    *outW = static_cast<int>(w);
    *outH = static_cast<int>(h);
    return 0;
}

} // namespace

// Returns 0 with a movable 24-bit bottom-up DIB that the caller must free with GlobalFree, or a
// JC_ code. After the argument check *outDib stays null on each failure.
extern "C" int32_t JCLoadFromStream(EImageStream* stream, HGLOBAL* outDib)
{
    if (!stream || !stream->read || !outDib)
        return JC_BAD_ARGUMENT;
    *outDib = nullptr;
    std::vector<uint8_t> coded;
    size_t end = 0;
    int32_t rc;
    try {
        rc = ReadPicture(stream, coded, &end);
    } catch (...) {
        rc = JC_NO_MEMORY;
    }
    if (rc != 0)
        return rc;
    int w = 0, h = 0, comp = 0;
    // Reads just the header, so an oversized picture is refused before memory for its pixels is
    // taken. Passing end instead of the full size hides what follows the picture.
    if (!stbi_info_from_memory(coded.data(), static_cast<int>(end), &w, &h, &comp) || w <= 0 || h <= 0 ||
        int64_t(w) * h > kMaxPixels)
        return JC_BAD_DATA;
    // The final 3 asks for RGB whatever the file holds, so a grey picture also comes out with
    // three channels.
    stbi_uc* rgb = stbi_load_from_memory(coded.data(), static_cast<int>(end), &w, &h, &comp, 3);
    if (!rgb) {
        const char* why = stbi_failure_reason();
        return why && strcmp(why, "outofmem") == 0 ? JC_NO_MEMORY : JC_BAD_DATA;
    }
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels) {
        stbi_image_free(rgb);
        return JC_BAD_DATA;
    }
    uint32_t stride = RowBytes(w, 24);
    // A 24-bit DIB needs no colour table, so the rows follow the header directly.
    SIZE_T bytes = sizeof(BITMAPINFOHEADER) + SIZE_T(stride) * h;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) {
        stbi_image_free(rgb);
        return JC_NO_MEMORY;
    }
    uint8_t* dib = static_cast<uint8_t*>(GlobalLock(block));
    if (!dib) {
        GlobalFree(block);
        stbi_image_free(rgb);
        return JC_NO_MEMORY;
    }
    BITMAPINFOHEADER bh{};
    bh.biSize = sizeof bh;
    bh.biWidth = w;
    bh.biHeight = h;
    bh.biPlanes = 1;
    bh.biBitCount = 24;
    bh.biCompression = BI_RGB;
    bh.biSizeImage = stride * h;
    memcpy(dib, &bh, sizeof bh);
    uint8_t* pixels = dib + sizeof bh;
    for (int y = 0; y < h; ++y) {
        const stbi_uc* src = rgb + size_t(y) * w * 3;
        // The decoder delivers the top row first and a positive biHeight stores the bottom row
        // first, so the rows are turned over, and red and blue change places.
        uint8_t* dst = pixels + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    GlobalUnlock(block);
    stbi_image_free(rgb);
    *outDib = block;
    return 0;
}

extern "C" int32_t JCSaveToStream(EImageStream* stream, HGLOBAL dib, int32_t quality)
{
    if (!stream || !stream->write || !dib)
        return JC_BAD_ARGUMENT;
    // The block may be larger than the picture; DibToRgb uses the size only as an upper bound for
    // its reads.
    SIZE_T size = GlobalSize(dib);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!p)
        return JC_BAD_ARGUMENT;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    int32_t rc;
    try {
        rc = DibToRgb(p, size, rgb, &w, &h);
    } catch (...) {
        rc = JC_NO_MEMORY;
    }
    // The pixels have been copied by now, so the block is unlocked before any return, including
    // the failed ones.
    GlobalUnlock(dib);
    if (rc != 0)
        return rc;
    // Out-of-range qualities are clamped, not refused: 0 becomes 1 and 150 becomes 100.
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;
    WriteState ws{stream, false};
    if (!stbi_write_jpg_to_func(StreamWrite, &ws, w, h, 3, rgb.data(), quality))
        return JC_BAD_DATA;
    // The encoder can finish although a write failed, so the flag decides. On JC_STREAM part of
    // the picture may already be in the stream.
    return ws.failed ? JC_STREAM : 0;
}
