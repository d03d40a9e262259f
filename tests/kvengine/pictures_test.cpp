// Packed DIBs and picture files: BMP round trips, refused BMPs, JPEG through the codec,
// conversions to and from bitmaps and rasters, drawing, and camera captures.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "byteorder.h"
#include "../../kvengine/core/dib.h"
#include "kvengine_private.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a little-endian word within the bounds of the buffer. A failed ASSERT leaves this helper
// alone, so the calling test goes on with the bytes unchanged.
void Put16(Bytes& b, size_t at, uint32_t v)
{
    ASSERT_TRUE(LeWrite16(b.data(), b.size(), at, v)) << "no word at " << at;
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    ASSERT_TRUE(LeWrite32(b.data(), b.size(), at, v)) << "no word at " << at;
}

uint32_t Get32(const Bytes& b, size_t at)
{
    // EXPECT is used because ASSERT needs a function that returns void. A read past the end
    // reports a failure and gives 0.
    uint32_t v = 0;
    EXPECT_TRUE(LeRead32(b.data(), b.size(), at, &v)) << "no word at " << at;
    return v;
}

// A BMP file as a careful writer makes it: every field set, a colour table of the depth's
// full size (masks for BI_BITFIELDS), rows of a pattern that differs from byte to byte.
Bytes MakeBmp(int bits, int width, int height, uint32_t compression = BI_RGB)
{
    // A table entry takes 4 bytes, so 8 bits need 256 x 4 = 1024 bytes and 1 bit needs 8.
    // BI_BITFIELDS has three masks of 4 bytes in the same place.
    uint32_t table = bits <= 8 ? (1u << bits) * 4 : (compression == BI_BITFIELDS ? 12 : 0);
    // Rows are padded to a multiple of 4 bytes: 13 pixels of 1 bit take 4 bytes, and 3 pixels of
    // 24 bits take 12, of which 9 hold pixels.
    uint32_t stride = ((width * bits + 31) / 32) * 4;
    uint32_t image = stride * height;
    Bytes b(14 + 40 + table + image, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    // Pixels start after the 14-byte file header, the 40-byte info header and the table.
    Put32(b, 10, 54 + table);
    Put32(b, 14, 40);
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    Put32(b, 34, image);
    Put32(b, 38, 2835);
    Put32(b, 42, 2835);
    if (compression == BI_BITFIELDS) {
        // The masks are in the order red, green, blue: 5, 6 and 5 bits for 16-bit pixels,
        // otherwise one byte for each colour.
        Put32(b, 54, bits == 16 ? 0xF800 : 0xFF0000);
        Put32(b, 58, bits == 16 ? 0x07E0 : 0x00FF00);
        Put32(b, 62, bits == 16 ? 0x001F : 0x0000FF);
    } else {
        // The fourth byte of an entry is reserved and stays 0.
        for (uint32_t i = 0; i < table; ++i)
            b[54 + i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : i * 7 + 1);
    }
    // The pattern covers just the bytes that hold pixels, and the padding stays 0. For 13 pixels
    // of 1 bit that is (13 + 7) / 8 = 2 bytes of the row's 4.
    for (uint32_t i = 0; i < image; ++i)
        if (i % stride < (static_cast<uint32_t>(width) * bits + 7) / 8)
            b[54 + table + i] = static_cast<uint8_t>(i * 37 + 11);
    return b;
}

// A folder of the test's own under the Windows temporary folder, removed afterwards.
class Scratch {
public:
    // CreateDirectoryA fails for a name that exists, so the counter goes up until the folder is a
    // new one. The process number keeps test programs running at the same time apart.
    Scratch()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        do
            path_ = std::string(temp) + "pictures-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        while (!CreateDirectoryA(path_.c_str(), nullptr));
    }
    ~Scratch()
    {
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &d);
        if (h != INVALID_HANDLE_VALUE) {
            // A folder has to be empty before it can be removed, so its files go first. The search
            // also returns "." and "..", for which the delete merely fails.
            do
                DeleteFileA((path_ + "\\" + d.cFileName).c_str());
            while (FindNextFileA(h, &d));
            // An open search handle would keep the folder in use, so it is closed before the
            // removal.
            FindClose(h);
        }
        RemoveDirectoryA(path_.c_str());
    }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

    void Write(const std::string& name, const Bytes& bytes) const
    {
        // CREATE_ALWAYS replaces an existing file, which lets a test write the same name in each
        // round.
        HANDLE h = CreateFileA((*this / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        CloseHandle(h);
    }

    // The file's bytes; empty when it does not exist.
    Bytes Read(const std::string& name) const
    {
        Bytes b;
        HANDLE h = CreateFileA((*this / name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return b;
        b.resize(GetFileSize(h, nullptr));
        DWORD got = 0;
        ReadFile(h, b.data(), static_cast<DWORD>(b.size()), &got, nullptr);
        CloseHandle(h);
        return b;
    }

    // True for a folder as well as for a file, since both have attributes.
    bool Exists(const std::string& name) const { return GetFileAttributesA((*this / name).c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::string path_;
};

// A typed name, freed at the end of the scope.
struct Name {
    // Owned by this object. Keep a Name as a local and pass on s, because a copy of the object
    // would delete the same string a second time.
    UStr s;
    explicit Name(const std::string& text) : s(UStrBuildCpy(nullptr, '1', text.c_str())) {}
    ~Name() { UStrDel(s); }
};

// A DIB handle, destroyed at the end of the scope.
struct Dib {
    // Filled either by address, as by EDIBLoadFromFile, or by assignment. It stays null when a
    // load fails, and the destructor then passes null to EDIBDestroy.
    HGLOBAL h = nullptr;
    ~Dib() { EDIBDestroy(h); }
    // The pointer holds until Unlock, so header, table and rows are read between the two calls.
    BITMAPINFOHEADER* Lock() { return static_cast<BITMAPINFOHEADER*>(GlobalLock(h)); }
    void Unlock() { GlobalUnlock(h); }
};

HGLOBAL LoadFromBytes(const Bytes& bytes, const char* extension, ResultCode* rc)
{
    // An empty vector may give a null data pointer, so an empty string takes its place with the
    // length 0.
    FileT* f = MemInputFileTNew(bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()), 0);
    // Starts as null, so a load that fails without setting it returns null. A DIB that is returned
    // belongs to the caller.
    HGLOBAL dib = nullptr;
    *rc = EDIBLoad(&dib, f, extension);
    FileTDel(f);
    return dib;
}

// What EDIBSave writes into a memory output block.
Bytes SaveToBytes(HGLOBAL dib, const char* extension, ResultCode* rc)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
    FileT* f = MemOutputFileTNew(block, 0, 4096, 1);
    FileOpen(f);
    *rc = EDIBSave(dib, f, extension);
    // The position after the save is the number of bytes written, and it has to be taken while the
    // file is still open.
    Bytes out(static_cast<size_t>(FileGetCurPos(f)));
    FileClose(f);
    FileTDel(f);
    // The block belongs to this function and not to the file object, so it can be read after
    // FileTDel and is freed here.
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    if (!out.empty())
        memcpy(out.data(), p, out.size());
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

// A DIB section of the depth with a pattern of colours, selected into no context.
HBITMAP MakeBitmap(int bits, int width, int height, const RGBQUAD* palette = nullptr, int colours = 0)
{
    // BITMAPINFO declares room for one colour, so this structure adds a full table of 256 behind
    // the header.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[256];
    } bmi = {};
    bmi.h.biSize = sizeof(bmi.h);
    bmi.h.biWidth = width;
    // A positive height makes the rows run from the bottom up, as they do in the DIBs compared
    // with this bitmap.
    bmi.h.biHeight = height;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = static_cast<WORD>(bits);
    bmi.h.biCompression = BI_RGB;
    for (int i = 0; i < colours; ++i)
        bmi.table[i] = palette[i];
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap) {
        uint8_t* p = static_cast<uint8_t*>(pixels);
        // The pattern fills whole rows, padding included. The factor 29 makes neighbouring bytes
        // differ, so swapped colours or shifted rows show up.
        size_t size = static_cast<size_t>(((width * bits + 31) / 32) * 4) * height;
        for (size_t i = 0; i < size; ++i)
            p[i] = static_cast<uint8_t>(i * 29 + 3);
        GdiFlush();
    }
    return bitmap;
}

// The colour GDI reads at (x, y) of a bitmap, as 0x00RRGGBB.
uint32_t PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one device context at a time, so the caller must not have it
    // selected elsewhere. The old object goes back before the context is deleted.
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A COLORREF keeps red in its low byte, so the bytes are turned round: RGB(255, 0, 0) comes
    // out as 0xFF0000.
    return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

// The DIB made into a bitmap reads as the bitmap does, pixel by pixel.
void ExpectSamePixels(HGLOBAL dib, HBITMAP bitmap, int width, int height, const char* what)
{
    // Comparing through GDI and not byte by byte lets the two differ in depth, as when a 16-bit
    // bitmap has become a 24-bit DIB.
    HDC dc = GetDC(nullptr);
    HBITMAP back = nullptr;
    ASSERT_EQ(EBitmapCreateFromDIB(&back, dib, dc), RC_OK) << what;
    ReleaseDC(nullptr, dc);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(PixelOf(back, x, y), PixelOf(bitmap, x, y)) << what << " at " << x << "," << y;
    DeleteObject(back);
}

// A 24-bit DIB of a smooth picture, for JPEG.
HGLOBAL MakeGradientDib(int width, int height)
{
    HGLOBAL dib = EDIBAlloc(width, height, 24);
    BITMAPINFOHEADER* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    uint8_t* rows = EDIBBits(h);
    uint32_t stride = ((width * 24 + 31) / 32) * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = rows + y * stride + 3 * x;
            // Bytes run blue, green, red. Blue rises with x, green with y, and red stays at 128,
            // so neighbouring pixels are close and JPEG loses little: at width 40 the last column
            // has 39 x 255 / 40 = 248.
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>(128);
        }
    GlobalUnlock(dib);
    return dib;
}

} // namespace

TEST(Pictures, FormatsGoByExtensionWithoutCase)
{
    EXPECT_EQ(EPictureFormatFind("bmp"), PICTURE_BMP);
    EXPECT_EQ(EPictureFormatFind("BMP"), PICTURE_BMP);
    EXPECT_EQ(EPictureFormatFind("gif"), PICTURE_GIF);
    EXPECT_EQ(EPictureFormatFind("jpg"), PICTURE_JPEG);
    EXPECT_EQ(EPictureFormatFind("JPEG"), PICTURE_JPEG);
    EXPECT_EQ(EPictureFormatFind("png"), PICTURE_NONE);
    EXPECT_EQ(EPictureFormatFind(nullptr), PICTURE_NONE);
    // The extension starts after the last dot of the whole name, wherever that dot is. A dot in a
    // folder's name therefore gives "pictures\picture", which is no known format, while a name
    // without a dot counts as "bmp".
    Name noDot("c:\\folder\\picture"), dotInFolder("c:\\my.pictures\\picture"), twoDots("a.b.JPG");
    EXPECT_STREQ(ENameExtension(noDot.s), "bmp");
    EXPECT_STREQ(ENameExtension(dotInFolder.s), "pictures\\picture");
    EXPECT_EQ(EPictureFormatFind(ENameExtension(dotInFolder.s)), PICTURE_NONE);
    EXPECT_STREQ(ENameExtension(twoDots.s), "JPG");
}

TEST(Pictures, BmpFilesRoundTripByteForByte)
{
    Scratch dir;
    // The odd widths leave padding in the rows of the smaller depths, and the list takes in depths
    // with a colour table, with masks and with neither.
    struct Case {
        int bits, width, height;
        uint32_t compression;
    } cases[] = {{1, 13, 5, BI_RGB}, {4, 7, 3, BI_RGB}, {8, 5, 4, BI_RGB}, {24, 3, 5, BI_RGB},
                 {16, 5, 3, BI_RGB}, {32, 2, 3, BI_RGB}, {16, 3, 2, BI_BITFIELDS}};
    for (const Case& c : cases) {
        Bytes original = MakeBmp(c.bits, c.width, c.height, c.compression);
        dir.Write("in.bmp", original);
        Name in(dir / "in.bmp"), out(dir / "out.bmp");
        // Declared inside the loop so that one round's DIB is destroyed before the next is loaded.
        Dib dib;
        ASSERT_EQ(EDIBLoadFromFile(&dib.h, in.s), RC_OK) << c.bits;
        int32_t w = 0, h = 0;
        EXPECT_EQ(EDIBSizeGet(dib.h, &w, &h), RC_OK);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        ASSERT_EQ(EDIBSaveToFile(dib.h, out.s), RC_OK) << c.bits;
        // The comparison takes in headers, table or masks and padding, so a field that the load
        // drops or the save fills in differently fails here.
        EXPECT_EQ(dir.Read("out.bmp"), original) << c.bits << " bits";
        // A name with .tmp added must not be left behind after a save that succeeded.
        EXPECT_FALSE(dir.Exists("out.bmp.tmp"));
    }
}

TEST(Pictures, ImageSizeZeroLoadsWithEmptyRows)
{
    Bytes bmp = MakeBmp(8, 6, 4);
    // Offset 34 is the image size. The pixels remain in the file, so the load has something that
    // it could wrongly copy.
    Put32(bmp, 34, 0);
    ResultCode rc;
    Dib dib;
    dib.h = LoadFromBytes(bmp, "bmp", &rc);
    ASSERT_EQ(rc, RC_OK);
    BITMAPINFOHEADER* h = dib.Lock();
    ASSERT_TRUE(EDIBValid(h, GlobalSize(dib.h)));
    const uint8_t* rows = EDIBBits(h);
    EXPECT_EQ(memcmp(reinterpret_cast<uint8_t*>(h) + 40, &bmp[54], 1024), 0);   // the table is read
    // Six 8-bit pixels pad to rows of 8 bytes, and there are 4 rows. The file's first pixel byte
    // is 11, so zeros here mean that the rows were not read.
    for (int i = 0; i < 8 * 4; ++i)
        EXPECT_EQ(rows[i], 0) << i;
    dib.Unlock();
}

TEST(Pictures, CoreHeaderBmpBecomesAnInfoHeaderDib)
{
    // 8 bits, 3 x 2, two colours in three-byte entries, rows of 4 bytes.
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 8, 0,
               0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 1, 0, 1, 0, 0, 1, 0, 0};
    // The list leaves the size field at 0. The core header has no colour count; the pixels start
    // at 32, so 32 - 14 - 12 = 6 bytes are left for two entries of 3.
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    ResultCode rc;
    Dib dib;
    dib.h = LoadFromBytes(b, "bmp", &rc);
    ASSERT_EQ(rc, RC_OK);
    BITMAPINFOHEADER* h = dib.Lock();
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biBitCount, 8);
    // Two rows of 3 pixels, padded to 4 bytes each. The core header has no such field, so the
    // value has to be computed.
    EXPECT_EQ(h->biSizeImage, 8u);
    const RGBQUAD* table = reinterpret_cast<BITMAPINFO*>(h)->bmiColors;
    EXPECT_EQ(table[1].rgbBlue, 0x40);
    EXPECT_EQ(table[1].rgbGreen, 0x50);
    EXPECT_EQ(table[1].rgbRed, 0x60);
    EXPECT_EQ(table[2].rgbBlue, 0);   // the file holds two entries; the rest stay zero
    const uint8_t* rows = EDIBBits(h);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[4], 0);
    EXPECT_EQ(rows[5], 1);
    dib.Unlock();
}

TEST(Pictures, CorruptBmpsFailWithOne)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes good = MakeBmp(8, 5, 4);
    // Changes one field in a fresh copy of the good file, so a refusal can be put down to that
    // field.
    auto with32 = [&](const char* what, size_t at, uint32_t v) {
        Bytes b = good;
        Put32(b, at, v);
        cases.push_back({what, b});
    };
    auto with16 = [&](const char* what, size_t at, uint32_t v) {
        Bytes b = good;
        Put16(b, at, v);
        cases.push_back({what, b});
    };
    // Words are little-endian, so 0x4D43 puts the letters "CM" at the start.
    with16("not BM", 0, 0x4D43);
    with32("header size 64", 14, 64);
    with32("width 0", 18, 0);
    // A negative height means rows from the top down. Windows allows this, but the loader refuses
    // it.
    with32("height upside down", 22, static_cast<uint32_t>(-4));
    with16("two planes", 26, 2);
    with16("3 bits", 28, 3);
    with32("run-length coded", 30, BI_RLE8);
    // Offset 46 is the number of colours used, which 8-bit pixels limit to 256.
    with32("300 colours at 8 bits", 46, 300);
    with32("image size past the file", 34, 10000);
    // Rows at 20 would begin inside the headers, which end at 54.
    with32("rows inside the header", 10, 20);
    // Adding the 32 bytes of the image to this offset passes the largest signed 32-bit number, so
    // a check that adds before it compares could be fooled.
    with32("rows past the file", 10, 0x7FFFFFF0);
    // Here the row size overflows: the width times 8 bits does not fit in 32 bits.
    with32("huge picture", 18, 0x7FFFFFFF);
    Bytes truncated = good;
    // Rows are 8 bytes for 5 pixels, so the 3 bytes cut off are padding alone. The file is refused
    // even though no pixel is lost.
    truncated.resize(good.size() - 3);
    cases.push_back({"rows cut short", truncated});
    cases.push_back({"header cut short", Bytes(good.begin(), good.begin() + 30)});
    cases.push_back({"empty", Bytes()});
    for (const Case& c : cases) {
        ResultCode rc;
        HGLOBAL dib = LoadFromBytes(c.bytes, "bmp", &rc);
        EXPECT_EQ(rc, RC_FAIL) << c.what;
        EXPECT_EQ(dib, nullptr) << c.what;
        EDIBDestroy(dib);
    }
}

// Seeded mutations of a good BMP: truncated, random bytes, huge values in the header fields.
// Each load either fails with 1 or gives a DIB whose layout fits its block, which GDI then
// reads whole.
TEST(Pictures, MutatedBmpsNeverCrash)
{
    const Bytes good = MakeBmp(8, 9, 5);
    // Offsets of header fields. Put32 writes 4 bytes even where the field is a word, so 26 changes
    // the planes and the depth together, and 28 the depth and half of the compression.
    const size_t fields[] = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46};
    // The seed is fixed and mt19937 gives the same numbers everywhere, so a failing round comes
    // back on the next run.
    std::mt19937 random(77031);
    HDC dc = GetDC(nullptr);
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes b = good;
        switch (round % 3) {
        case 0:
            // The remainder is below the size, so the file loses at least one byte and may become
            // empty.
            b.resize(random() % b.size());
            break;
        case 1:
            // One to six bytes change, within the 54 bytes of headers and the first 6 of the
            // colour table.
            for (int k = 0, n = 1 + static_cast<int>(random() % 6); k < n; ++k)
                b[random() % 60] = static_cast<uint8_t>(random());
            break;
        default: {
            static const uint32_t huge[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x10000, 0xFFFF, 1};
            Put32(b, fields[random() % 10], huge[random() % 6]);
            break;
        }
        }
        ResultCode rc;
        HGLOBAL dib = LoadFromBytes(b, "bmp", &rc);
        ASSERT_TRUE(rc == RC_OK || rc == RC_FAIL);
        // Code and handle have to agree: a DIB with RC_FAIL would leak, and RC_OK without one
        // would mislead the caller.
        ASSERT_EQ(rc == RC_OK, dib != nullptr);
        if (!dib)
            continue;
        ++loaded;
        void* p = GlobalLock(dib);
        // The layout is checked against the size of the block before GDI reads from it.
        ASSERT_TRUE(EDIBValid(p, GlobalSize(dib))) << "round " << round;
        GlobalUnlock(dib);
        // Bigger blocks are left out of the conversion, which would otherwise make a bitmap of
        // that size. GDI may refuse a valid DIB, so a failure here is accepted.
        if (GlobalSize(dib) < 4u * 1024 * 1024) {
            HBITMAP bitmap = nullptr;
            if (EBitmapCreateFromDIB(&bitmap, dib, dc) == RC_OK)
                DeleteObject(bitmap);
        }
        EDIBDestroy(dib);
    }
    ReleaseDC(nullptr, dc);
    // If no mutated file had loaded, the layout and GDI checks above would have been skipped in
    // every round.
    EXPECT_GT(loaded, 0);
}

TEST(Pictures, JpegKeepsSizeAndPixelsAndIsToldByExtension)
{
    Scratch dir;
    Dib original;
    original.h = MakeGradientDib(40, 30);
    Name upper(dir / "photo.JPEG");
    ASSERT_EQ(EDIBSaveToFile(original.h, upper.s), RC_OK);
    Bytes file = dir.Read("photo.JPEG");
    ASSERT_GE(file.size(), 4u);
    // A JPEG file starts with FF D8, so these bytes show that the upper-case extension chose the
    // codec and not the BMP writer.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);

    Dib back;
    ASSERT_EQ(EDIBLoadFromFile(&back.h, upper.s), RC_OK);
    int32_t w = 0, h = 0;
    EDIBSizeGet(back.h, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    BITMAPINFOHEADER* a = original.Lock();
    BITMAPINFOHEADER* b = back.Lock();
    // Checked before the loop, because the loop walks both pictures by the byte count of the
    // first.
    ASSERT_EQ(b->biBitCount, 24);
    const uint8_t *pa = EDIBBits(a), *pb = EDIBBits(b);
    // JPEG loses detail, so the largest difference of a single colour byte is limited. Rows of 40
    // x 3 = 120 bytes have no padding, so the bytes compared are all colours.
    int worst = 0;
    for (uint32_t i = 0; i < a->biSizeImage; ++i)
        worst = std::max(worst, abs(pa[i] - pb[i]));
    EXPECT_LE(worst, 16);
    original.Unlock();
    back.Unlock();

    // Without a dot the name is a BMP; the same bytes read as JPEG are refused.
    Name plain(dir / "plain");
    ASSERT_EQ(EDIBSaveToFile(original.h, plain.s), RC_OK);
    Bytes bmp = dir.Read("plain");
    ASSERT_GE(bmp.size(), 2u);
    EXPECT_EQ(bmp[0], 'B');
    ResultCode rc;
    // The extension given decides how the bytes are read; the "BM" at their start does not turn
    // the load into a BMP one.
    EXPECT_EQ(LoadFromBytes(bmp, "jpg", &rc), nullptr);
    EXPECT_EQ(rc, RC_FAIL);
}

TEST(Pictures, RefusedNamesCreateNoFileAndKeepTheOldOne)
{
    Scratch dir;
    Dib dib;
    dib.h = MakeGradientDib(4, 4);
    // GIF is a format that EPictureFormatFind knows, yet both saving and loading refuse it. The
    // three bytes show whether the refusal came before the old file was opened for writing.
    dir.Write("old.gif", Bytes{1, 2, 3});
    Name gif(dir / "old.gif");
    EXPECT_EQ(EDIBSaveToFile(dib.h, gif.s), RC_FAIL);
    EXPECT_EQ(dir.Read("old.gif"), (Bytes{1, 2, 3}));
    Name unknown(dir / "picture.png");
    EXPECT_EQ(EDIBSaveToFile(dib.h, unknown.s), RC_FAIL);
    EXPECT_FALSE(dir.Exists("picture.png"));
    EXPECT_FALSE(dir.Exists("picture.png.tmp"));
    EXPECT_EQ(EDIBSaveToFile(nullptr, unknown.s), RC_FAIL);

    HGLOBAL out = nullptr;
    EXPECT_EQ(EDIBLoadFromFile(&out, gif.s), RC_FAIL);
    EXPECT_EQ(out, nullptr);
    Name missing(dir / "missing.bmp");
    EXPECT_EQ(EDIBLoadFromFile(&out, missing.s), RC_FAIL);
    ResultCode rc;
    // Starts like a JPEG and then breaks off, so the refusal has to come from the codec and not
    // from the extension.
    EXPECT_EQ(LoadFromBytes(Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x12}, "jpg", &rc), nullptr);
    EXPECT_EQ(rc, RC_FAIL);
    Bytes written = SaveToBytes(dib.h, "gif", &rc);
    EXPECT_EQ(rc, RC_FAIL);
    // The refusal comes before the first byte is written, so a stream given by the caller stays as
    // it was.
    EXPECT_TRUE(written.empty());
}

TEST(Pictures, BitmapDepthsAsSaved)
{
    Scratch dir;
    RGBQUAD palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i * 16), static_cast<BYTE>(255 - i * 16), static_cast<BYTE>(i * 5), 0};
    // The extension decides the depth: 16 bits become 24 for a BMP but stay 16 for a JPEG. 32 bits
    // become 24 for both, and a null extension is accepted.
    struct Case {
        int bits;
        const char* extension;
        int expected;
    } cases[] = {{4, "bmp", 4}, {8, "BMP", 8}, {16, "bmp", 24}, {16, "jpg", 16}, {32, "bmp", 24}, {32, "jpg", 24},
                 {24, nullptr, 24}};
    for (const Case& c : cases) {
        // Depths up to 8 bits get the 16 colours, which leaves the other entries of an 8-bit table
        // black. The deeper ones have no table.
        HBITMAP bitmap = MakeBitmap(c.bits, 6, 3, palette, c.bits <= 8 ? 16 : 0);
        ASSERT_NE(bitmap, nullptr);
        Dib dib;
        ASSERT_EQ(EDIBCreateFromBitmap(&dib.h, bitmap, c.extension), RC_OK);
        BITMAPINFOHEADER* h = dib.Lock();
        EXPECT_EQ(h->biBitCount, c.expected) << c.bits << " " << (c.extension ? c.extension : "none");
        // The count follows the depth and not the colours supplied: 8 bits give 256 although 16
        // were set.
        EXPECT_EQ(EDIBColorCount(h), c.expected == 4 ? 16u : c.expected == 8 ? 256u : 0u);
        if (c.expected == 4) {
            const RGBQUAD* table = reinterpret_cast<BITMAPINFO*>(h)->bmiColors;
            EXPECT_EQ(table[3].rgbBlue, palette[3].rgbBlue);
            EXPECT_EQ(table[3].rgbGreen, palette[3].rgbGreen);
        }
        dib.Unlock();
        ExpectSamePixels(dib.h, bitmap, 6, 3, (std::to_string(c.bits) + " bits").c_str());
        DeleteObject(bitmap);
    }

    // A 16-bit bitmap saved to a BMP file is a 24-bit BMP.
    HBITMAP bitmap16 = MakeBitmap(16, 5, 2);
    Name name(dir / "deep.bmp");
    ASSERT_EQ(EBitmapSaveToFile(bitmap16, name.s), RC_OK);
    Bytes file = dir.Read("deep.bmp");
    ASSERT_GE(file.size(), 54u);
    // Offset 28 of the file is the depth, and offset 2 is the file's size.
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(Get32(file, 2), file.size());
    DeleteObject(bitmap16);
}

TEST(Pictures, BitmapFromDibNeedsDibAndContext)
{
    Dib dib;
    dib.h = MakeGradientDib(3, 3);
    HBITMAP bitmap = nullptr;
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(EBitmapCreateFromDIB(&bitmap, nullptr, dc), RC_FAIL);
    EXPECT_EQ(EBitmapCreateFromDIB(&bitmap, dib.h, nullptr), RC_FAIL);
    EXPECT_EQ(bitmap, nullptr);
    // A block too small for the rows its header promises is no DIB.
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 60);
    BITMAPINFOHEADER* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(small));
    *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 100, 100, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    GlobalUnlock(small);
    EXPECT_EQ(EBitmapCreateFromDIB(&bitmap, small, dc), RC_FAIL);
    int32_t w = -1;
    EXPECT_EQ(EDIBSizeGet(small, &w, nullptr), RC_FAIL);
    // A refused call leaves the caller's width as it was, and the null height shows that this
    // argument may be left out.
    EXPECT_EQ(w, -1);
    GlobalFree(small);
    ReleaseDC(nullptr, dc);
}

TEST(Pictures, PaletteOnlyWithAColourTable)
{
    Dib deep;
    deep.h = MakeGradientDib(2, 2);
    // Starts as a value that is not null, so the null below proves that the call wrote it. A DIB
    // without a colour table is a success with no palette.
    HPALETTE palette = reinterpret_cast<HPALETTE>(1);
    EXPECT_EQ(EDIBCreatePalette(deep.h, &palette), RC_OK);
    EXPECT_EQ(palette, nullptr);

    ResultCode rc;
    Dib indexed;
    indexed.h = LoadFromBytes(MakeBmp(4, 3, 3), "bmp", &rc);
    ASSERT_EQ(rc, RC_OK);
    ASSERT_EQ(EDIBCreatePalette(indexed.h, &palette), RC_OK);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[16];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 16, entries), 16u);
    BITMAPINFOHEADER* h = indexed.Lock();
    const RGBQUAD* table = reinterpret_cast<BITMAPINFO*>(h)->bmiColors;
    // A PALETTEENTRY starts with red and an RGBQUAD with blue, so a plain memory copy would swap
    // the two and fail here.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(entries[i].peRed, table[i].rgbRed);
        EXPECT_EQ(entries[i].peGreen, table[i].rgbGreen);
        EXPECT_EQ(entries[i].peBlue, table[i].rgbBlue);
    }
    indexed.Unlock();
    DeleteObject(palette);
}

TEST(Pictures, Rgb565RowsWidenInTheOrderOfTheFormat)
{
    // The words are little-endian: 0xF800, 0x07E0 and 0x001F. Full red or blue is 31 x 8 = 0xF8
    // and full green is 63 x 4 = 0xFC, so the low bits stay zero and 0xFF is not reached.
    const uint8_t row[6] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00};   // red, green, blue
    uint8_t bgr[9], rgb[9];
    EDIBRowFrom565(row, bgr, 3, true);
    EDIBRowFrom565(row, rgb, 3, false);
    const uint8_t expectBgr[9] = {0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0};
    const uint8_t expectRgb[9] = {0xF8, 0, 0, 0, 0xFC, 0, 0, 0, 0xF8};
    EXPECT_EQ(memcmp(bgr, expectBgr, 9), 0);
    EXPECT_EQ(memcmp(rgb, expectRgb, 9), 0);
}

TEST(Pictures, UpSideDownAndMaskedDrawing)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = MakeBitmap(24, 4, 3);
    uint32_t top = PixelOf(bitmap, 1, 0), bottom = PixelOf(bitmap, 1, 2);
    // With equal rows the check after the flip would pass without a flip.
    ASSERT_NE(top, bottom);
    // Takes the handle's address, so the bitmap to use and delete afterwards is whatever the
    // variable holds after the call.
    ASSERT_EQ(EBitmapUpSideDown(&bitmap, screen), RC_OK);
    EXPECT_EQ(PixelOf(bitmap, 1, 0), bottom);
    EXPECT_EQ(PixelOf(bitmap, 1, 2), top);
    EXPECT_EQ(EBitmapUpSideDown(nullptr, screen), RC_FAIL);
    DeleteObject(bitmap);

    // Target grey; image black where the mask is white (see-through), red where it is black.
    HBITMAP target = MakeBitmap(24, 4, 1), image = MakeBitmap(24, 2, 1), mask = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(screen), work = CreateCompatibleDC(screen);
    HGDIOBJ oldTarget = SelectObject(dc, target);
    RECT all = {0, 0, 4, 1};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    HGDIOBJ old = SelectObject(work, image);
    SetPixel(work, 0, 0, RGB(0, 0, 0));
    SetPixel(work, 1, 0, RGB(255, 0, 0));
    SelectObject(work, mask);
    SetPixel(work, 0, 0, RGB(255, 255, 255));
    SetPixel(work, 1, 0, RGB(0, 0, 0));
    // Lets go of the mask, as selecting the mask let go of the image. EBitmapDraw is given both,
    // and a bitmap can be in one device context at a time.
    SelectObject(work, old);
    DeleteDC(work);
    RECT source = {0, 0, 2, 1};
    // Drawn at x = 1, so the image's first pixel falls on 1, where the white mask keeps the grey,
    // and its second on 2, where the black mask lets the red through.
    ASSERT_EQ(EBitmapDraw(dc, image, mask, &source, 1, 0), RC_OK);
    COLORREF grey = GetPixel(dc, 0, 0);
    EXPECT_EQ(GetPixel(dc, 1, 0), grey);
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
    // Without a mask the black pixel is copied too and covers the red that the draw before left at
    // 2.
    ASSERT_EQ(EBitmapDraw(dc, image, nullptr, &source, 2, 0), RC_OK);
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 0));
    EXPECT_EQ(EBitmapDraw(dc, image, nullptr, nullptr, 0, 0), RC_FAIL);
    SelectObject(dc, oldTarget);
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(image);
    DeleteObject(mask);
    ReleaseDC(nullptr, screen);
}

TEST(Pictures, DibDrawStretchesAndRestoresTheMode)
{
    // 2 x 2: bottom row blue, red; top row green, white.
    HGLOBAL dib = EDIBAlloc(2, 2, 24);
    BITMAPINFOHEADER* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // Two pixels take 6 bytes, so 2 bytes of padding end each row. Bytes run blue, green, red, and
    // the bottom row comes first.
    const uint8_t rows[16] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    memcpy(EDIBBits(h), rows, 16);
    GlobalUnlock(dib);
    HBITMAP target = MakeBitmap(24, 4, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // Set beforehand to a mode other than a new context's default, so that the check after the
    // draw can tell a restored mode from one left behind.
    SetStretchBltMode(dc, HALFTONE);
    ASSERT_EQ(EDIBDraw(dib, nullptr, dc, 0, 0, 2, 2, 0, 0, 4, 4, 0, 0, 0), RC_OK);
    EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
    // Each source pixel becomes a block of 2 x 2, and the colours must come out exact and unmixed.
    // The top row of the target has to show the second row in memory.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(EDIBDraw(nullptr, nullptr, dc, 0, 0, 2, 2, 0, 0, 4, 4, 0, 0, 0), RC_FAIL);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    EDIBDestroy(dib);
}

TEST(Pictures, RasterBecomesA24BitDib)
{
    // Rasters need an open render library, so the raster is destroyed before RenderClose at the
    // end.
    ASSERT_NE(RenderOpen("MSWindows", 0), 0);
    HBITMAP bitmap = MakeBitmap(24, 5, 3);
    RBitmapPair pair = {nullptr, bitmap};
    RRas* raster = RenderRasterFromBitmap(&pair, 1);
    ASSERT_NE(raster, nullptr);
    Dib dib;
    ASSERT_EQ(EDIBCreateFromRaster(&dib.h, raster, "bmp"), RC_OK);
    BITMAPINFOHEADER* h = dib.Lock();
    EXPECT_EQ(h->biWidth, 5);
    EXPECT_EQ(h->biHeight, 3);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(h->biXPelsPerMeter, 72);
    dib.Unlock();
    // Compared by position, which catches rows turned upside down or red and blue swapped on the
    // way through the raster.
    ExpectSamePixels(dib.h, bitmap, 5, 3, "raster");
    DeleteObject(bitmap);
    HGLOBAL none = nullptr;
    EXPECT_EQ(EDIBCreateFromRaster(&none, nullptr, "bmp"), RC_FAIL);
    RenderRasterDestroy(raster);
    RenderClose();
}

namespace {

// A camera of the given viewport whose last picture is all red.
RCam* RedCamera(int32_t x, int32_t y, int32_t w, int32_t h)
{
    RCam* cam = RenderCameraCreate(w, h);
    RenderCameraViewportSet(cam, x, y, w, h);
    RenderCameraBackColorSet(cam, 1, 0, 0);
    // The clear has to come between begin and end. It fills the viewport with the red set above,
    // and no scene is drawn over it.
    RenderCameraBegin(cam, nullptr);
    RenderCameraViewportInvalidate(cam);
    RenderCameraViewportClear(cam);
    RenderCameraEnd(cam);
    return cam;
}

} // namespace

TEST(Pictures, CameraPicturesAreCapturedAndSaved)
{
    // This option is what the first half of the test depends on. The second half opens the library
    // without it and expects the same calls to fail.
    const int32_t option[2] = {RDEVINFO_DC_CAPTURE, 16};
    ASSERT_NE(RenderOpenWithOptions("MSWindows", 0, 1, option), 0);
    Scratch dir;
    // The viewport sits away from the window's corner; the capture is its own picture.
    RCam* cam = RedCamera(7, 5, 8, 6);
    HBITMAP bitmap = ECameraBitmapGet(cam, 8, 6);
    // Failure is KV_BAD_HANDLE and not null, so a test for null would take it for a bitmap.
    ASSERT_NE(bitmap, reinterpret_cast<HBITMAP>(KV_BAD_HANDLE));
    BITMAP bm;
    GetObjectA(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, 6);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), 0xFF0000u);
    // Opposite corners are checked, because a capture from the window's corner instead of from (7,
    // 5) would miss part of the red.
    EXPECT_EQ(PixelOf(bitmap, 7, 5), 0xFF0000u);
    DeleteObject(bitmap);

    Name bmp(dir / "view.bmp"), jpg(dir / "view.jpg");
    ASSERT_EQ(EGraphicSave(cam, bmp.s), RC_OK);
    Bytes file = dir.Read("view.bmp");
    // Rows of 8 x 3 = 24 bytes need no padding, so the file is 54 + 24 x 6 = 198 bytes.
    ASSERT_EQ(file.size(), 14u + 40 + 24 * 6);
    EXPECT_EQ(Get32(file, 18), 8u);
    EXPECT_EQ(file[28], 24);
    for (size_t i = 54; i < file.size(); i += 3)   // rows of 24 bytes, no padding
        ASSERT_EQ(file[i + 2], 255) << i;        // red in every pixel
    ASSERT_EQ(EGraphicSave(cam, jpg.s), RC_OK);
    // at() throws for an empty file, which fails the test, where [] would read past the end.
    EXPECT_EQ(dir.Read("view.jpg").at(0), 0xFF);
    EXPECT_EQ(EGraphicSave(nullptr, bmp.s), RC_FAIL);
    // The camera goes before the library is closed, and it has to be closed before it can be
    // opened again without the option.
    RenderCameraDestroy(cam);
    RenderClose();

    // Without captures through a device context there is no picture.
    ASSERT_NE(RenderOpen("MSWindows", 0), 0);
    cam = RedCamera(0, 0, 8, 6);
    // The camera is drawn as before, so the missing option is what makes the capture fail, and
    // EGraphicSave passes that failure on.
    EXPECT_EQ(ECameraBitmapGet(cam, 8, 6), reinterpret_cast<HBITMAP>(KV_BAD_HANDLE));
    EXPECT_EQ(EGraphicSave(cam, bmp.s), RC_FAIL);
    RenderCameraDestroy(cam);
    RenderClose();
}
