// Packed DIBs: their layout, conversions to and from Windows bitmaps and renderer rasters,
// palettes, drawing, and the shared DrawDib handle.
#include "dib.h"

#include <string.h>
#include <vfw.h>
#include "kvengine_private.h"

namespace {

// Larger pictures are refused: their rows would not fit in any block we can hand to GDI.
constexpr uint64_t kMaxDibBytes = 256u * 1024 * 1024;

// The handle is open exactly while the use count is above 0, and null otherwise.
HDRAWDIB gDrawDib = nullptr;
int32_t gDrawDibUses = 0;

bool IsDepth(int32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// Takes the extension without its dot and ignores case; null or an unlisted one gives
// PICTURE_NONE.
int32_t EPictureFormatFind(const char* extension)
{
    static const struct {
        const char* extension;
        int32_t format;
    } kFormats[] = {{"bmp", PICTURE_BMP}, {"gif", PICTURE_GIF}, {"jpg", PICTURE_JPEG}, {"jpeg", PICTURE_JPEG}};
    if (!extension)
        return PICTURE_NONE;
    for (const auto& f : kFormats)
        if (lstrcmpiA(extension, f.extension) == 0)
            return f.format;
    return PICTURE_NONE;
}

// Only names that begin with '1' are looked at, and the text starts after that character:
// "1photo.gif" gives "gif", "1photo" gives "bmp". The result may point into the name, so it must
// not outlive it.
const char* ENameExtension(UStr name)
{
    if (!name || name[0] != '1')
        return nullptr;
    const char* dot = strrchr(name + 1, '.');
    return dot ? dot + 1 : "bmp";
}

uint32_t EDIBColorCount(const void* header)
{
    if (!header)
        return 0;
    uint32_t size;
    // Both header kinds begin with their own size in four bytes, so it can be read before the
    // structure is chosen.
    memcpy(&size, header, sizeof(size));
    uint16_t bits;
    if (size == sizeof(BITMAPCOREHEADER)) {
        bits = static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
    } else {
        const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(header);
        // A stated count wins over the depth and is returned unchecked; EDIBValid is what bounds
        // it.
        if (h->biClrUsed)
            return h->biClrUsed;
        bits = h->biBitCount;
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint32_t EDIBColorTableSize(const void* header)
{
    if (!header)
        return 0;
    uint32_t size;
    memcpy(&size, header, sizeof(size));
    // The old core header has three-byte colour entries, the newer one four-byte entries.
    if (size == sizeof(BITMAPCOREHEADER))
        return EDIBColorCount(header) * 3;
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(header);
    // BI_BITFIELDS puts three four-byte channel masks between the header and the colours.
    uint32_t masks = h->biCompression == BI_BITFIELDS ? 12 : 0;
    return EDIBColorCount(header) * 4 + masks;
}

// Where the pixels start, for the 40-byte header only. With 8 bits and no stated count that is 40
// + 256 * 4 = 1064.
uint32_t EDIBHeaderSize(const BITMAPINFOHEADER* header)
{
    return sizeof(BITMAPINFOHEADER) + EDIBColorTableSize(header);
}

uint8_t* EDIBBits(BITMAPINFOHEADER* header)
{
    return header ? reinterpret_cast<uint8_t*>(header) + EDIBHeaderSize(header) : nullptr;
}

// Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
// bytes. The sum is done in 64 bits so that a huge width cannot wrap.
uint64_t EDIBRowSize(int64_t width, int32_t bits)
{
    return width <= 0 || bits <= 0 ? 0 : ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
}

// An uncompressed DIB may leave biSizeImage at 0, and the size is then worked out from the rows. A
// negative height counts as 0.
uint64_t EDIBImageSize(const BITMAPINFOHEADER* header)
{
    if (header->biSizeImage)
        return header->biSizeImage;
    return EDIBRowSize(header->biWidth, header->biBitCount) * static_cast<uint64_t>(header->biHeight < 0 ? 0 : header->biHeight);
}

// The gate that EDIBLock puts every block through. Code that reaches a DIB through a lock relies
// on these checks for its row, palette and pixel arithmetic.
bool EDIBValid(const void* block, size_t blockSize)
{
    if (!block || blockSize < sizeof(BITMAPINFOHEADER))
        return false;
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(block);
    // Only bottom-up pictures pass, since the height must be positive.
    if (h->biSize != sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight <= 0 || h->biPlanes != 1 ||
        !IsDepth(h->biBitCount))
        return false;
    // Run-length compression is refused because the row arithmetic holds only for uncompressed
    // pixels.
    if (h->biCompression != BI_RGB && !(h->biCompression == BI_BITFIELDS && (h->biBitCount == 16 || h->biBitCount == 32)))
        return false;
    uint32_t colours = EDIBColorCount(h);
    // The limit of 256 also keeps the table within the fixed array of EDIBCreatePalette.
    if (colours > 256 || (h->biBitCount <= 8 && colours > (1u << h->biBitCount)))
        return false;
    // The larger of computed and stated size counts. A 100 by 100 picture of 24 bits needs 30000
    // bytes even if its header says 100. Width and height are positive 32-bit values here, so the
    // product fits in 64 bits.
    uint64_t rows = EDIBRowSize(h->biWidth, h->biBitCount) * static_cast<uint64_t>(h->biHeight);
    uint64_t image = rows > EDIBImageSize(h) ? rows : EDIBImageSize(h);
    uint64_t need = EDIBHeaderSize(h) + image;
    return need <= kMaxDibBytes && need <= blockSize;
}

// The caller owns the block. Pixels and colour table start as zeros, so any table entry not filled
// later is black.
HGLOBAL EDIBAlloc(int32_t width, int32_t height, int32_t bits)
{
    if (width <= 0 || height <= 0 || !IsDepth(bits))
        return nullptr;
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    uint64_t image = EDIBRowSize(width, bits) * static_cast<uint64_t>(height);
    uint64_t total = EDIBHeaderSize(&h) + image;
    if (total > kMaxDibBytes)
        return nullptr;
    h.biSizeImage = static_cast<DWORD>(image);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(total));
    if (!dib)
        return nullptr;
    void* p = GlobalLock(dib);
    if (!p) {
        GlobalFree(dib);
        return nullptr;
    }
    memcpy(p, &h, sizeof(h));
    GlobalUnlock(dib);
    return dib;
}

EDIBLock::EDIBLock(HGLOBAL dib) : dib_(dib)
{
    if (!dib)
        return;
    void* p = GlobalLock(dib);
    if (!p)
        return;
    // GlobalSize may exceed what was asked for, so the check is for enough room, not an exact
    // match.
    if (!EDIBValid(p, GlobalSize(dib))) {
        // Unlocked here because the destructor acts only when header_ was set; callers see the
        // failure as a null Header().
        GlobalUnlock(dib);
        return;
    }
    header_ = static_cast<BITMAPINFOHEADER*>(p);
}

EDIBLock::~EDIBLock()
{
    if (header_)
        GlobalUnlock(dib_);
}

// For "bmp" every depth above 8 becomes 24; for other extensions 16 stays 16 and only 32 becomes
// 24. The 0 returned for a bad bitmap is then refused by EDIBAlloc.
int32_t EDIBFromBitmapDepth(HBITMAP bitmap, const char* extension)
{
    BITMAP bm;
    if (!bitmap || GetObjectA(bitmap, sizeof(bm), &bm) != sizeof(bm))
        return 0;
    int32_t depth = bm.bmPlanes * bm.bmBitsPixel;
    if (extension && lstrcmpiA(extension, "bmp") == 0 && depth > 8)
        depth = 24;
    if (depth == 32)
        depth = 24;
    return depth;
}

// The source is little-endian, red in the top five bits. The low bits freed by widening stay 0, so
// white, 0xFFFF, becomes 248, 252, 248.
void EDIBRowFrom565(const uint8_t* source, uint8_t* target, int32_t width, bool bgr)
{
    for (int32_t x = 0; x < width; ++x) {
        uint32_t p = source[2 * x] | source[2 * x + 1] << 8;
        uint8_t r = static_cast<uint8_t>((p >> 8) & 0xF8);
        uint8_t g = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
        uint8_t b = static_cast<uint8_t>((p & 0x1F) << 3);
        target[3 * x] = bgr ? b : r;
        target[3 * x + 1] = g;
        target[3 * x + 2] = bgr ? r : b;
    }
}

// ---- Exports ----------------------------------------------------------------------------

extern "C" ResultCode EDIBCreateFromBitmap(HGLOBAL* out, HBITMAP bitmap, const char* extension)
{
    if (!out)
        return RC_FAIL;
    *out = nullptr;
    BITMAP bm;
    if (!bitmap || GetObjectA(bitmap, sizeof(bm), &bm) != sizeof(bm))
        return RC_FAIL;
    int32_t height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    HGLOBAL dib = EDIBAlloc(bm.bmWidth, height, EDIBFromBitmapDepth(bitmap, extension));
    if (!dib)
        return RC_FAIL;
    int lines = 0;
    {
        // The lock lives in its own block, so it is released before the DIB is freed or handed
        // out.
        EDIBLock lock(dib);
        HDC dc = GetDC(GetDesktopWindow());
        if (lock.Header() && dc) {
            HPALETTE old = SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
            RealizePalette(dc);
            // For depths up to 8 this fills the colour table as well as the pixels. The bitmap
            // must not be selected into a device context at the time.
            lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), lock.Bits(), lock.Info(), DIB_RGB_COLORS);
            if (old)
                SelectPalette(dc, old, FALSE);
        }
        if (dc)
            ReleaseDC(GetDesktopWindow(), dc);
    }
    if (lines <= 0) {
        GlobalFree(dib);
        return RC_FAIL;
    }
    *out = dib;
    return RC_OK;
}

extern "C" ResultCode EBitmapCreateFromDIB(HBITMAP* out, HGLOBAL dib, HDC dc)
{
    if (!out || !dib || !dc)
        return RC_FAIL;
    EDIBLock lock(dib);
    if (!lock.Header())
        return RC_FAIL;
    // The new bitmap suits the given device context and belongs to the caller; the DIB stays as it
    // was.
    HBITMAP bitmap = CreateDIBitmap(dc, lock.Header(), CBM_INIT, lock.Bits(), lock.Info(), DIB_RGB_COLORS);
    if (!bitmap)
        return RC_FAIL;
    *out = bitmap;
    return RC_OK;
}

namespace {

// Fills a new DIB from the raster's pixels (locked for the call). False when the raster
// cannot be locked.
bool FillFromRaster(const EDIBLock& lock, RRas* raster, int32_t depth, int32_t stride, const char* extension)
{
    BITMAPINFOHEADER* h = lock.Header();
    int32_t width = h->biWidth, height = h->biHeight, bits = h->biBitCount;
    h->biXPelsPerMeter = 72;
    h->biYPelsPerMeter = 72;
    if (bits < 16) {
        // The device palette, when it has one, becomes the colour table.
        int32_t count = 0;
        uint8_t entries[1024] = {};
        if (RenderDeviceInfoGet(RDEVINFO_PALETTE_COUNT, &count, sizeof(count)) && count >= 1 && count <= 256 &&
            RenderDeviceInfoGet(RDEVINFO_PALETTE, entries, sizeof(entries))) {
            RGBQUAD* table = lock.Info()->bmiColors;
            // The smaller count bounds the copy: a 4-bit DIB takes 16 entries from a palette of
            // 256.
            uint32_t n = EDIBColorCount(h) < static_cast<uint32_t>(count) ? EDIBColorCount(h) : static_cast<uint32_t>(count);
            for (uint32_t i = 0; i < n; ++i) {
                // Copied by field because the device entries start with red while RGBQUAD starts
                // with blue.
                table[i].rgbRed = entries[4 * i];
                table[i].rgbGreen = entries[4 * i + 1];
                table[i].rgbBlue = entries[4 * i + 2];
            }
        }
    }
    const uint8_t* source = RenderRasterLock(raster);
    if (!source)
        return false;
    uint8_t* target = lock.Bits();
    size_t row = static_cast<size_t>(EDIBRowSize(width, bits));
    if (depth == 8 || depth == 24) {
        // The raster's rows are laid out as the DIB's; each is copied within both strides.
        size_t n = row < static_cast<size_t>(stride) ? row : static_cast<size_t>(stride);
        for (int32_t y = 0; y < height; ++y)
            memcpy(target + y * row, source + static_cast<size_t>(y) * stride, n);
    } else if (depth == 16 && (stride & ~1) >= 2 * width) {
        // Files with the "bmp" extension get blue first, others red first, also when there is no
        // extension.
        bool bgr = extension && lstrcmpiA(extension, "bmp") == 0;
        for (int32_t y = 0; y < height; ++y)
            EDIBRowFrom565(source + static_cast<size_t>(y) * (stride & ~1), target + y * row, width, bgr);
    }
    RenderRasterUnlock(raster);
    return true;
}

} // namespace

extern "C" ResultCode EDIBCreateFromRaster(HGLOBAL* out, RRas* raster, const char* extension)
{
    if (!out || !raster)
        return RC_FAIL;
    int32_t width = RenderRasterWidthGet(raster), height = RenderRasterHeightGet(raster);
    int32_t depth = RenderRasterDepthGet(raster), stride = RenderRasterStrideGet(raster);
    if (width <= 0 || height <= 0 || depth <= 0 || stride <= 0)
        return RC_FAIL;
    // Depths under 16 are kept and the rest become 24, so a 16-bit raster is widened as it is
    // copied.
    HGLOBAL dib = EDIBAlloc(width, height, depth < 16 ? depth : 24);
    if (!dib)
        return RC_FAIL;
    bool ok;
    {
        EDIBLock lock(dib);
        ok = lock.Header() && FillFromRaster(lock, raster, depth, stride, extension);
    }
    if (!ok) {
        GlobalFree(dib);
        return RC_FAIL;
    }
    *out = dib;
    return RC_OK;
}

extern "C" ResultCode EDIBCreatePalette(HGLOBAL dib, HPALETTE* out)
{
    if (!out)
        return RC_FAIL;
    EDIBLock lock(dib);
    if (!lock.Header())
        return RC_FAIL;
    uint32_t count = EDIBColorCount(lock.Header());
    *out = nullptr;
    // A DIB without a colour table is a success with a null palette, so callers must look at the
    // handle as well as the result.
    if (!count)
        return RC_OK;
    // Same layout as LOGPALETTE, whose own array has room for one entry only.
    struct {
        WORD version;
        WORD entries;
        PALETTEENTRY colours[256];
    } memory;
    memory.version = 0x300;
    memory.entries = static_cast<WORD>(count);
    const RGBQUAD* table = lock.Info()->bmiColors;
    for (uint32_t i = 0; i < count; ++i) {
        memory.colours[i].peRed = table[i].rgbRed;
        memory.colours[i].peGreen = table[i].rgbGreen;
        memory.colours[i].peBlue = table[i].rgbBlue;
        memory.colours[i].peFlags = 0;
    }
    *out = CreatePalette(reinterpret_cast<LOGPALETTE*>(&memory));
    return *out ? RC_OK : RC_FAIL;
}

// The window and the last three numbers are ignored. The rectangles come as edges and are turned
// into sizes here.
extern "C" ResultCode EDIBDraw(HGLOBAL dib, HWND, HDC dc, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                               int32_t srcBottom, int32_t dstLeft, int32_t dstTop, int32_t dstRight,
                               int32_t dstBottom, int32_t, int32_t, int32_t)
{
    EDIBLock lock(dib);
    if (!lock.Header() || !dc)
        return RC_FAIL;
    // Shrinking drops rows and columns instead of blending them; the caller's mode is put back
    // afterwards.
    int previous = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, dstLeft, dstTop, dstRight - dstLeft, dstBottom - dstTop, srcLeft, srcTop, srcRight - srcLeft,
                  srcBottom - srcTop, lock.Bits(), lock.Info(), DIB_RGB_COLORS, SRCCOPY);
    if (previous)
        SetStretchBltMode(dc, previous);
    return RC_OK;
}

extern "C" ResultCode EBitmapDraw(HDC dc, HBITMAP bitmap, HBITMAP mask, const RECT* source, int32_t x, int32_t y)
{
    if (!dc || !bitmap || !source)
        return RC_FAIL;
    int32_t w = source->right - source->left, h = source->bottom - source->top;
    HDC image = CreateCompatibleDC(dc);
    HDC masks = mask ? CreateCompatibleDC(dc) : nullptr;
    HGDIOBJ oldImage = nullptr, oldMask = nullptr;
    bool ok = image && (!mask || masks);
    if (ok) {
        oldImage = SelectObject(image, bitmap);
        // The memory context takes the target's mapping mode, so that one width and height mean
        // the same in both.
        SetMapMode(image, GetMapMode(dc));
        ok = oldImage != nullptr;
    }
    if (ok && mask) {
        oldMask = SelectObject(masks, mask);
        SetMapMode(masks, GetMapMode(dc));
        ok = oldMask != nullptr;
    }
    if (ok && !mask) {
        ok = BitBlt(dc, x, y, w, h, image, source->left, source->top, SRCCOPY) != 0;
    } else if (ok) {
        // Image XOR, mask AND, image XOR: where the mask is white the target shows through.
        ok = BitBlt(dc, x, y, w, h, image, source->left, source->top, SRCINVERT) &&
             BitBlt(dc, x, y, w, h, masks, source->left, source->top, SRCAND) &&
             BitBlt(dc, x, y, w, h, image, source->left, source->top, SRCINVERT);
    }
    // The caller's bitmaps are selected out before the contexts go, so that they can be selected
    // elsewhere again.
    if (oldMask)
        SelectObject(masks, oldMask);
    if (oldImage)
        SelectObject(image, oldImage);
    if (masks)
        DeleteDC(masks);
    if (image)
        DeleteDC(image);
    return ok ? RC_OK : RC_FAIL;
}

extern "C" ResultCode EBitmapUpSideDown(HBITMAP* bitmap, HDC dc)
{
    BITMAP bm;
    if (!bitmap || !*bitmap || !dc || GetObjectA(*bitmap, sizeof(bm), &bm) != sizeof(bm))
        return RC_FAIL;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return RC_FAIL;
    SetMapMode(memory, GetMapMode(dc));
    HGDIOBJ old = SelectObject(memory, *bitmap);
    // The source starts at the last row with a negative height, so it is read upwards: three rows
    // start at row 2 with height -3. The pixels change in place and the handle stays the same.
    bool ok = old && StretchBlt(memory, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, bm.bmHeight - 1, bm.bmWidth,
                                -bm.bmHeight, SRCCOPY);
    if (old)
        SelectObject(memory, old);
    DeleteDC(memory);
    return ok ? RC_OK : RC_FAIL;
}

// Either output may be null when only one side is wanted.
extern "C" ResultCode EDIBSizeGet(HGLOBAL dib, int32_t* width, int32_t* height)
{
    EDIBLock lock(dib);
    if (!lock.Header())
        return RC_FAIL;
    if (width)
        *width = lock.Header()->biWidth;
    if (height)
        *height = lock.Header()->biHeight;
    return RC_OK;
}

extern "C" ResultCode EDIBDestroy(HGLOBAL dib)
{
    if (dib)
        GlobalFree(dib);
    return RC_OK;
}

extern "C" ResultCode EDIBSystemInit(void)
{
    if (gDrawDibUses == 0) {
        gDrawDib = DrawDibOpen();
        if (gDrawDib)
            gDrawDibUses = 1;
    }
    return RC_OK;
}

extern "C" ResultCode EDIBSystemRelease(void)
{
    // Calls beyond the last use do nothing, so the handle is closed once.
    if (gDrawDibUses > 0 && --gDrawDibUses == 0) {
        DrawDibClose(gDrawDib);
        gDrawDib = nullptr;
    }
    return RC_OK;
}
