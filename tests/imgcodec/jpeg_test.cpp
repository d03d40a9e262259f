/*
 * Drives the JPEG codec through in-memory streams and packed DIBs built by hand, with no file
 * involved. MakeDib lays out a bitmap, Encode turns it into JPEG bytes, Decode turns bytes into a
 * new DIB, and PixelOf and HeaderOf read that back. The stream's position and its write-failure
 * counter live in MemStream, so a fresh one starts at offset 0 and accepts writes without limit.
 * Memory handles are owned by the test, which frees both the DIBs it makes and those the codec
 * returns.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <random>
#include <vector>
#include "imgcodec.h"

namespace {

// A memory stream standing in for an open file: the codec hands the FileT pointer back to the
// callbacks untouched.
struct MemStream {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    // Number of write calls still accepted; 0 refuses them, and a negative value means no limit.
    // With 1, the first write is stored and the second returns 0.
    int failWritesAfter = -1;
};

MemStream* Mem(FileT* f) { return reinterpret_cast<MemStream*>(f); }

int32_t MemWrite(FileT* f, const void* buf, int32_t n)
{
    MemStream* m = Mem(f);
    // Reporting 0 bytes taken is how a full or broken stream is played; nothing is appended then.
    if (m->failWritesAfter == 0)
        return 0;
    if (m->failWritesAfter > 0)
        --m->failWritesAfter;
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    m->bytes.insert(m->bytes.end(), p, p + n);
    return n;
}

int32_t MemRead(FileT* f, void* buf, int32_t n)
{
    MemStream* m = Mem(f);
    size_t avail = m->bytes.size() - m->pos;
    // Near the end a read gives fewer bytes than asked for, and at the end 0. With 10 bytes left
    // and n = 4096, it returns 10.
    size_t k = avail < size_t(n) ? avail : size_t(n);
    memcpy(buf, m->bytes.data() + m->pos, k);
    m->pos += k;
    return int32_t(k);
}

int32_t MemIdle(FileT*) { return 0; }

EImageStream StreamOver(MemStream& m)
{
    // The stream keeps a pointer to m, not a copy, so m has to outlive it.
    return EImageStream{reinterpret_cast<FileT*>(&m), MemWrite, MemRead, MemIdle, 0};
}

struct Rgb { uint8_t r, g, b; };

// A packed DIB of the given depth whose pixel (x, y from the top) has colour f(x, y).
template <class F>
HGLOBAL MakeDib(int w, int h, int bits, F f, const std::vector<RGBQUAD>& palette = {},
                const uint32_t* masks = nullptr)
{
    // DIB rows are padded to a multiple of 4 bytes: 37 pixels at 24 bits are 111 bytes, and (888 +
    // 31) / 32 * 4 gives 112.
    uint32_t stride = ((w * bits + 31) / 32) * 4;
    size_t extra = palette.size() * 4 + (masks ? 12 : 0);
    // The zeroed memory matters for 1 and 4 bits, where pixels are ORed into bytes they share with
    // their neighbours.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + extra + size_t(stride) * h);
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(g));
    BITMAPINFOHEADER bh{};
    bh.biSize = 40;
    bh.biWidth = w;
    bh.biHeight = h;
    bh.biPlanes = 1;
    bh.biBitCount = WORD(bits);
    bh.biCompression = masks ? BI_BITFIELDS : BI_RGB;
    bh.biClrUsed = DWORD(palette.size());
    memcpy(p, &bh, 40);
    uint8_t* q = p + 40;
    // The order is fixed by the format: header, then the three masks, then the palette, then the
    // pixels.
    if (masks) {
        memcpy(q, masks, 12);
        q += 12;
    }
    for (const RGBQUAD& c : palette) {
        memcpy(q, &c, 4);
        q += 4;
    }
    for (int y = 0; y < h; ++y) {
        // A positive biHeight means the bottom row is stored first, so y = 0 lands in the last row
        // of the block.
        uint8_t* row = q + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t v = f(x, y);
            switch (bits) {
            // The leftmost pixel takes the highest bit: x = 0 is shifted by 7, x = 7 by 0. At 4
            // bits, even x likewise takes the high half of the byte.
            case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= uint8_t((v & 15) << ((x & 1) ? 0 : 4)); break;
            case 8: row[x] = uint8_t(v); break;
            case 16: row[2 * x] = uint8_t(v); row[2 * x + 1] = uint8_t(v >> 8); break;
            case 24: row[3 * x] = uint8_t(v); row[3 * x + 1] = uint8_t(v >> 8); row[3 * x + 2] = uint8_t(v >> 16); break;
            case 32: memcpy(row + 4 * x, &v, 4); break;
            }
        }
    }
    GlobalUnlock(g);
    return g;
}

// Reads pixel (x, y from the top) of a 24-bit bottom-up packed DIB.
Rgb PixelOf(HGLOBAL dib, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER bh;
    memcpy(&bh, p, 40);
    uint32_t stride = ((bh.biWidth * 24 + 31) / 32) * 4;
    // Assumes that the pixels follow the 40-byte header directly, with no masks or palette between
    // them, so it suits only 24-bit DIBs.
    const uint8_t* px = p + 40 + size_t(bh.biHeight - 1 - y) * stride + 3 * x;
    // Bytes are stored blue, green, red; they are swapped here into r, g, b.
    Rgb c{px[2], px[1], px[0]};
    GlobalUnlock(dib);
    return c;
}

BITMAPINFOHEADER HeaderOf(HGLOBAL dib)
{
    BITMAPINFOHEADER bh;
    memcpy(&bh, GlobalLock(dib), 40);
    GlobalUnlock(dib);
    return bh;
}

std::vector<uint8_t> Encode(HGLOBAL dib)
{
    MemStream m;
    EImageStream s = StreamOver(m);
    EXPECT_GE(JCSaveToStream(&s, dib, 90), 0);
    return m.bytes;
}

// Returns the codec's own result code, negative on failure, so that tests can check refusals as
// well. On success the caller frees *out.
int32_t Decode(const std::vector<uint8_t>& bytes, HGLOBAL* out)
{
    MemStream m;
    m.bytes = bytes;
    EImageStream s = StreamOver(m);
    return JCLoadFromStream(&s, out);
}

// Colour as 0x00RRGGBB: blue grows with x, green with y, red stays at 128. Blue fits its byte up
// to x = 51 and green up to y = 36.
uint32_t Gradient(int x, int y) { return uint32_t(x * 5) | (uint32_t(y * 7) << 8) | (uint32_t(128) << 16); }

} // namespace

TEST(Jpeg, SavedAndLoadedKeepsSizeAndPixels)
{
    const int w = 37, h = 23;   // odd width: rows are padded
    HGLOBAL dib = MakeDib(w, h, 24, Gradient);
    std::vector<uint8_t> jpg = Encode(dib);
    ASSERT_GT(jpg.size(), 100u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);

    HGLOBAL back = nullptr;
    ASSERT_GE(Decode(jpg, &back), 0);
    BITMAPINFOHEADER bh = HeaderOf(back);
    EXPECT_EQ(bh.biWidth, w);
    EXPECT_EQ(bh.biHeight, h);
    EXPECT_EQ(bh.biBitCount, 24);
    // At least, not exactly, because GlobalSize may round up: here 40 + 112 * 23 = 2616 bytes.
    EXPECT_EQ(GlobalSize(back) >= 40 + size_t(((w * 3 + 3) & ~3) * h), true);
    double total = 0;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = Gradient(x, y);
            Rgb c = PixelOf(back, x, y);
            int d[3] = {abs(int(c.b) - int(v & 255)), abs(int(c.g) - int((v >> 8) & 255)),
                        abs(int(c.r) - int((v >> 16) & 255))};
            for (int k : d) {
                total += k;
                worst = std::max(worst, k);
            }
        }
    // JPEG is lossy, so the colours are only held close: the mean error over the 37 * 23 * 3
    // channel values, and the worst single one.
    EXPECT_LT(total / (w * h * 3), 3.0);
    EXPECT_LT(worst, 24);
    GlobalFree(back);
    GlobalFree(dib);
}

TEST(Jpeg, EveryDibDepthIsAccepted)
{
    // Left half red, right half blue, at every depth the codec takes.
    const int w = 32, h = 16;
    // Index 0 is blue and index 1 red, so the 1 that half returns for x < 16 gives a red left
    // side.
    std::vector<RGBQUAD> pal = {{255, 0, 0, 0}, {0, 0, 255, 0}};   // blue, red (BGR order)
    auto half = [](int x, int) { return uint32_t(x < 16 ? 1 : 0); };
    // Red, green and blue masks, in the order BI_BITFIELDS wants them.
    const uint32_t m565[3] = {0xF800, 0x07E0, 0x001F};
    struct Case { const char* name; HGLOBAL dib; } cases[] = {
        {"1-bit", MakeDib(w, h, 1, half, pal)},
        {"4-bit", MakeDib(w, h, 4, half, pal)},
        {"8-bit", MakeDib(w, h, 8, half, pal)},
        {"16-bit 5-5-5", MakeDib(w, h, 16, [](int x, int) { return uint32_t(x < 16 ? 0x7C00 : 0x001F); })},
        {"16-bit 5-6-5", MakeDib(w, h, 16, [](int x, int) { return uint32_t(x < 16 ? 0xF800 : 0x001F); }, {}, m565)},
        {"24-bit", MakeDib(w, h, 24, [](int x, int) { return uint32_t(x < 16 ? 0xFF0000 : 0x0000FF); })},
        {"32-bit", MakeDib(w, h, 32, [](int x, int) { return uint32_t(x < 16 ? 0xFF0000 : 0x0000FF); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL back = nullptr;
        ASSERT_GE(Decode(Encode(c.dib), &back), 0);
        // Both samples lie well away from the colour edge at x = 16, by 12 and 11 pixels, so that
        // smearing across it does not count.
        Rgb left = PixelOf(back, 4, 8), right = PixelOf(back, 27, 8);
        EXPECT_GT(left.r, 220);
        EXPECT_LT(left.b, 40);
        EXPECT_GT(right.b, 220);
        EXPECT_LT(right.r, 40);
        GlobalFree(back);
        GlobalFree(c.dib);
    }
}

TEST(Jpeg, BadArgumentsAndBadDibs)
{
    MemStream m;
    EImageStream s = StreamOver(m);
    HGLOBAL out = nullptr;
    EXPECT_EQ(JCLoadFromStream(nullptr, &out), JC_BAD_ARGUMENT);
    EXPECT_EQ(JCLoadFromStream(&s, nullptr), JC_BAD_ARGUMENT);
    EXPECT_EQ(JCSaveToStream(&s, nullptr, 90), JC_BAD_ARGUMENT);

    // A header that claims more rows than the block holds.
    HGLOBAL dib = MakeDib(8, 8, 24, Gradient);
    BITMAPINFOHEADER* bh = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // 100000 rows of 24 bytes would need 2.4 million bytes, while the block was made for 8 rows,
    // 192 bytes.
    bh->biHeight = 100000;
    GlobalUnlock(dib);
    EXPECT_EQ(JCSaveToStream(&s, dib, 90), JC_BAD_DATA);
    bh = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // The height is put right again so that the depth of 7 is the only thing wrong.
    bh->biHeight = 8;
    bh->biBitCount = 7;
    GlobalUnlock(dib);
    EXPECT_EQ(JCSaveToStream(&s, dib, 90), JC_BAD_DATA);
    GlobalFree(dib);

    // A stream that stops taking bytes.
    dib = MakeDib(16, 16, 24, Gradient);
    // One write is accepted and the next refused, so this relies on the codec writing more than
    // once for a picture.
    m.failWritesAfter = 1;
    EXPECT_EQ(JCSaveToStream(&s, dib, 90), JC_STREAM);
    GlobalFree(dib);
}

TEST(Jpeg, ReadsOnlyThePictureFromALongerStream)
{
    HGLOBAL dib = MakeDib(20, 10, 24, Gradient);
    std::vector<uint8_t> jpg = Encode(dib);
    GlobalFree(dib);
    // The filler has no 0xFF byte, so it cannot hold a marker that looks like more JPEG data.
    std::vector<uint8_t> tail(300000, 0xAB);
    std::vector<uint8_t> both = jpg;
    both.insert(both.end(), tail.begin(), tail.end());
    HGLOBAL back = nullptr;
    ASSERT_GE(Decode(both, &back), 0);
    EXPECT_EQ(HeaderOf(back).biWidth, 20);
    GlobalFree(back);
}

TEST(Jpeg, MutatedInputIsRefusedWithoutCrashing)
{
    HGLOBAL dib = MakeDib(48, 40, 24, Gradient);
    const std::vector<uint8_t> jpg = Encode(dib);
    GlobalFree(dib);
    // A fixed seed makes the same inputs on each run, so a failure can be repeated.
    std::mt19937 rng(20261217);

    // Every truncation is refused.
    for (size_t n = 0; n < jpg.size(); n += 1 + n / 16) {
        HGLOBAL out = nullptr;
        std::vector<uint8_t> cut(jpg.begin(), jpg.begin() + n);
        EXPECT_LT(Decode(cut, &out), 0) << n;
        EXPECT_EQ(out, nullptr);
    }
    // Random bytes are refused.
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> junk(1 + rng() % 4000);
        for (auto& b : junk)
            b = uint8_t(rng());
        HGLOBAL out = nullptr;
        EXPECT_LT(Decode(junk, &out), 0);
    }
    // Oversized segment lengths and dimensions are refused; flipped bytes never crash.
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bad = jpg;
        // Starting at 2 leaves the opening FF D8 intact, so that the damage reaches the parsing
        // behind it.
        size_t at = 2 + rng() % (bad.size() - 2);
        if (i % 3 == 0) {
            bad[at] = 0xFF;
            if (at + 1 < bad.size())
                bad[at + 1] = 0xFF;
        } else {
            // XOR with 1 to 255, never 0, so the byte really changes.
            bad[at] ^= uint8_t(1 + rng() % 255);
        }
        HGLOBAL out = nullptr;
        int32_t rc = Decode(bad, &out);
        // Damaged data may still decode, so either outcome passes, but result and handle must
        // agree: a picture on success, null on failure.
        if (rc >= 0) {
            ASSERT_NE(out, nullptr);
            BITMAPINFOHEADER bh = HeaderOf(out);
            EXPECT_GT(bh.biWidth, 0);
            GlobalFree(out);
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    // A frame header announcing a 60000 x 60000 picture.
    std::vector<uint8_t> huge = jpg;
    // FF C0 opens a baseline frame header: after the marker come two length bytes and one for
    // precision, then height at i + 5 and width at i + 7, high byte first. EA 60 is 60000.
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xEA; huge[i + 6] = 0x60; huge[i + 7] = 0xEA; huge[i + 8] = 0x60;
            break;
        }
    HGLOBAL out = nullptr;
    // At 24 bits such a picture would take 10.8 billion bytes, more than a 32-bit size can
    // express.
    EXPECT_EQ(Decode(huge, &out), JC_BAD_DATA);
}
