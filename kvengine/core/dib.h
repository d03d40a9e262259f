// Layout of packed DIBs and picture formats, shared by the engine's picture code and its
// tests. A packed DIB as the engine makes it: a 40-byte header, the colour table (for
// BI_BITFIELDS the three colour masks), then bottom-up rows padded to 4 bytes.
#pragma once

#include <windows.h>
#include <stdint.h>
#include "anyfile.h"
#include "baselib.h"

// Picture formats by extension, compared without regard to case.
enum { PICTURE_NONE = -1, PICTURE_BMP = 0, PICTURE_GIF = 1, PICTURE_JPEG = 2 };
int32_t EPictureFormatFind(const char* extension);

// The extension of a file name: the text after its last dot, "bmp" when it has none. Null
// for a name that is not 8-bit text (such a name cannot be opened either).
const char* ENameExtension(UStr name);

// Makes a file object on the name, opens it, hands it with the name's extension to
// load(FileT*, const char*), closes and frees it. 1 when the file cannot be made or opened
// or the load fails.
template <typename Load>
ResultCode ELoadNamedFile(UStr name, Load load)
{
    FileT* f = name ? FileTNew(name, OF_READ) : nullptr;
    if (!f)
        return RC_FAIL;
    ResultCode rc = FileOpen(f);
    if (rc == RC_OK) {
        rc = load(f, ENameExtension(name));
        FileClose(f);
    }
    FileTDel(f);
    return rc == RC_OK ? RC_OK : RC_FAIL;
}

// Colours of a 40-byte or 12-byte header: the colours-used field of a 40-byte header when it
// is nonzero, else 2, 16 or 256 for 1, 4 or 8 bits per pixel and 0 for any other depth.
uint32_t EDIBColorCount(const void* header);
// Bytes of the colour table: 4 per colour for a 40-byte header (plus the 12 bytes of masks
// with BI_BITFIELDS), 3 per colour for a 12-byte header.
uint32_t EDIBColorTableSize(const void* header);
// 40 plus the colour table: where the rows of a packed DIB start.
uint32_t EDIBHeaderSize(const BITMAPINFOHEADER* header);
uint8_t* EDIBBits(BITMAPINFOHEADER* header);
// Bytes of one row, padded to a multiple of 4.
uint64_t EDIBRowSize(int64_t width, int32_t bits);
// The header's image size, or rows x height when that field is 0.
uint64_t EDIBImageSize(const BITMAPINFOHEADER* header);

// Whether a block of blockSize bytes is a packed DIB the engine can hand to GDI: a 40-byte
// header of positive width and height, one plane, 1, 4, 8, 16, 24 or 32 bits, BI_RGB (or
// BI_BITFIELDS at 16 and 32 bits), a colour count the depth allows, and the table and rows
// (and the image size) inside the block.
bool EDIBValid(const void* block, size_t blockSize);

// A new zero-filled movable block for a 40-byte header, the colour table of that header's
// depth and rows of that size, with the header written in. 0 when it cannot be had.
HGLOBAL EDIBAlloc(int32_t width, int32_t height, int32_t bits);

// A packed DIB locked for one call, or null when it is no valid DIB.
class EDIBLock {
public:
    explicit EDIBLock(HGLOBAL dib);
    ~EDIBLock();
    EDIBLock(const EDIBLock&) = delete;
    EDIBLock& operator=(const EDIBLock&) = delete;
    BITMAPINFOHEADER* Header() const { return header_; }
    BITMAPINFO* Info() const { return reinterpret_cast<BITMAPINFO*>(header_); }
    uint8_t* Bits() const { return EDIBBits(header_); }

private:
    HGLOBAL dib_;
    BITMAPINFOHEADER* header_ = nullptr;
};

// Bit depth of the DIB made from a bitmap: for "bmp" its planes x bits per pixel raised to
// 24 above 8; for any other extension or none its own; 32 becomes 24.
int32_t EDIBFromBitmapDepth(HBITMAP bitmap, const char* extension);

// One row of 5-6-5 pixels (16-bit words, little-endian) as 3 bytes each, every component
// widened to 8 bits: blue, green, red when bgr is set, else red, green, blue.
void EDIBRowFrom565(const uint8_t* source, uint8_t* target, int32_t width, bool bgr);
