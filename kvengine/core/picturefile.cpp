// Picture files: BMP read and written here, JPEG through the codec library over a stream of
// callbacks; saving bitmaps and the picture of a renderer camera.
#include <string.h>
#include "byteorder.h"
#include "dib.h"
#include "imgcodec.h"
#include "kvengine_private.h"

namespace {

constexpr uint16_t kBmpMagic = 0x4D42;   // "BM"

// The stream callbacks handed to the codec.
int32_t StreamWrite(FileT* file, const void* buffer, int32_t count)
{
    return FileWrite(file, buffer, count) == RC_OK ? count : 0;
}

int32_t StreamRead(FileT* file, void* buffer, int32_t count)
{
    int32_t got = 0;
    return FileReadBuffer(file, buffer, count, &got) == RC_OK ? got : 0;
}

int32_t StreamIdle(FileT*)
{
    return 0;
}

EImageStream StreamOver(FileT* file)
{
    return EImageStream{file, StreamWrite, StreamRead, StreamIdle, 0};
}

// Bytes from the file's position to its end; -1 when the file cannot tell.
int64_t BytesLeft(FileT* f)
{
    int32_t start = FileGetCurPos(f);
    if (start < 0 || FileSeek(f, 0, 2) != RC_OK)
        return -1;
    int32_t end = FileGetCurPos(f);
    if (FileSeek(f, start, 0) != RC_OK || end < start)
        return -1;
    return end - start;
}

// The rest of a 40-byte header, already read into header; checks what the block will rely on.
bool InfoHeaderUsable(const BITMAPINFOHEADER& h)
{
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biPlanes != 1)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 24: break;
    case 16: case 32: break;
    default: return false;
    }
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    uint32_t colours = EDIBColorCount(&h);
    return colours <= 256 && (h.biBitCount > 8 || colours <= (1u << h.biBitCount));
}

// Reads a BMP from the file's position into a new packed DIB. Every size in the file is
// checked against the bytes the file really has and against the block: the block always
// holds the header, the full colour table and every row GDI will read, whatever the file
// says. 1 for anything that does not fit.
ResultCode ReadBmp(FileT* f, HGLOBAL* out)
{
    int64_t start = FileGetCurPos(f);
    int64_t available = BytesLeft(f);
    uint8_t fileHeader[14];
    if (start < 0 || available < 14 || FileRead(f, fileHeader, 14) != RC_OK || LeGet16(fileHeader) != kBmpMagic)
        return RC_FAIL;
    uint64_t rowOffset = LeGet32(fileHeader + 10);
    uint8_t raw[40];
    if (FileRead(f, raw, 4) != RC_OK)
        return RC_FAIL;
    uint32_t headerSize = LeGet32(raw);

    BITMAPINFOHEADER h = {};
    uint64_t tableInFile;       // bytes of colour table the file holds before its rows
    uint64_t rowsInFile;        // bytes of rows to read at the row offset
    bool core = headerSize == sizeof(BITMAPCOREHEADER);
    BITMAPCOREHEADER coreHeader = {};
    if (headerSize == sizeof(BITMAPINFOHEADER)) {
        if (FileRead(f, raw + 4, 36) != RC_OK)
            return RC_FAIL;
        memcpy(&h, raw, sizeof(h));
        if (!InfoHeaderUsable(h) || rowOffset < 54)
            return RC_FAIL;
        tableInFile = rowOffset - 54 < EDIBColorTableSize(&h) ? rowOffset - 54 : EDIBColorTableSize(&h);
        rowsInFile = h.biSizeImage;   // 0: no rows are read, they stay zero
    } else if (core) {
        if (FileRead(f, raw + 4, 8) != RC_OK)
            return RC_FAIL;
        memcpy(&coreHeader, raw, sizeof(coreHeader));
        int32_t bits = coreHeader.bcBitCount;
        if (coreHeader.bcWidth == 0 || coreHeader.bcHeight == 0 || coreHeader.bcPlanes != 1 ||
            (bits != 1 && bits != 4 && bits != 8 && bits != 24) || rowOffset < 26)
            return RC_FAIL;
        h.biSize = sizeof(h);
        h.biWidth = coreHeader.bcWidth;
        h.biHeight = coreHeader.bcHeight;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bits);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(EDIBRowSize(h.biWidth, bits) * h.biHeight);
        uint64_t entries = (rowOffset - 26) / 3 < EDIBColorCount(&coreHeader) ? (rowOffset - 26) / 3 : EDIBColorCount(&coreHeader);
        tableInFile = entries * 3;
        rowsInFile = h.biSizeImage;
    } else {
        return RC_FAIL;
    }
    if (rowsInFile && rowOffset + rowsInFile > static_cast<uint64_t>(available))
        return RC_FAIL;

    uint64_t rows = EDIBRowSize(h.biWidth, h.biBitCount) * static_cast<uint64_t>(h.biHeight);
    uint64_t image = rows > rowsInFile ? rows : rowsInFile;
    uint64_t total = EDIBHeaderSize(&h) + image;
    if (total > 256u * 1024 * 1024)
        return RC_FAIL;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(total));
    if (!dib)
        return RC_FAIL;
    uint8_t* block = static_cast<uint8_t*>(GlobalLock(dib));
    bool ok = block != nullptr;
    if (ok) {
        memcpy(block, &h, sizeof(h));
        uint8_t* table = block + sizeof(h);
        if (core) {
            // Three-byte entries become four-byte ones.
            uint8_t entry[3];
            for (uint64_t i = 0; ok && i < tableInFile / 3; ++i) {
                ok = FileRead(f, entry, 3) == RC_OK;
                memcpy(table + 4 * i, entry, 3);
            }
        } else if (tableInFile) {
            ok = FileRead(f, table, static_cast<int32_t>(tableInFile)) == RC_OK;
        }
        if (ok && rowsInFile)
            ok = FileSeek(f, static_cast<int32_t>(start + static_cast<int64_t>(rowOffset)), 0) == RC_OK &&
                 FileRead(f, block + EDIBHeaderSize(&h), static_cast<int32_t>(rowsInFile)) == RC_OK;
        ok = ok && EDIBValid(block, static_cast<size_t>(total));
        GlobalUnlock(dib);
    }
    if (!ok) {
        GlobalFree(dib);
        return RC_FAIL;
    }
    *out = dib;
    return RC_OK;
}

// File header, header with its colour table, rows; every write checked.
ResultCode WriteBmp(HGLOBAL dib, FileT* f)
{
    EDIBLock lock(dib);
    if (!lock.Header())
        return RC_FAIL;
    uint32_t headerSize = EDIBHeaderSize(lock.Header());
    uint32_t imageSize = static_cast<uint32_t>(EDIBImageSize(lock.Header()));
    uint8_t fileHeader[14] = {'B', 'M'};
    LePut32(fileHeader + 2, 14 + headerSize + imageSize);
    LePut32(fileHeader + 10, 14 + headerSize);
    ResultCode rc = FileWrite(f, fileHeader, sizeof(fileHeader));
    if (rc == RC_OK)
        rc = FileWrite(f, lock.Header(), static_cast<int32_t>(headerSize));
    if (rc == RC_OK)
        rc = FileWrite(f, lock.Bits(), static_cast<int32_t>(imageSize));
    return rc;
}

// The picture replaces the file only when it was written whole; a failed write gives its
// file code, which the user is shown.
template <typename Write>
ResultCode SaveThroughTemporary(UStr name, Write write)
{
    FileSaveWriter call = [](FileT* f, void* context) { return (*static_cast<Write*>(context))(f); };
    return FileReplaceSave(name + 1, call, &write);
}

bool Writable(const char* extension)
{
    int32_t format = EPictureFormatFind(extension);
    return format == PICTURE_BMP || format == PICTURE_JPEG;
}

} // namespace

extern "C" ResultCode EDIBLoad(HGLOBAL* out, FileT* file, const char* extension)
{
    if (!out || !file)
        return RC_FAIL;
    *out = nullptr;
    switch (EPictureFormatFind(extension)) {
    case PICTURE_BMP:
        return ReadBmp(file, out);
    case PICTURE_JPEG: {
        EImageStream stream = StreamOver(file);
        HGLOBAL dib = nullptr;
        if (JCLoadFromStream(&stream, &dib) < 0 || !dib)
            return RC_FAIL;
        *out = dib;
        return RC_OK;
    }
    default:
        return RC_FAIL;   // "gif" is known but refused, like any other extension
    }
}

extern "C" ResultCode EDIBSave(HGLOBAL dib, FileT* file, const char* extension)
{
    if (!dib || !file)
        return RC_FAIL;
    switch (EPictureFormatFind(extension)) {
    case PICTURE_BMP:
        return WriteBmp(dib, file);
    case PICTURE_JPEG: {
        {
            EDIBLock lock(dib);
            if (!lock.Header())
                return RC_FAIL;
        }
        EImageStream stream = StreamOver(file);
        return JCSaveToStream(&stream, dib, 90) < 0 ? RC_FAIL : RC_OK;
    }
    default:
        return RC_FAIL;
    }
}

extern "C" ResultCode EDIBLoadFromFile(HGLOBAL* out, UStr name)
{
    if (!out)
        return RC_FAIL;
    *out = nullptr;
    return ELoadNamedFile(name, [&](FileT* f, const char* extension) { return EDIBLoad(out, f, extension); });
}

extern "C" ResultCode EDIBSaveToFile(HGLOBAL dib, UStr name)
{
    const char* extension = ENameExtension(name);
    if (!dib || !Writable(extension))
        return RC_FAIL;
    return SaveThroughTemporary(name, [&](FileT* f) { return EDIBSave(dib, f, extension); });
}

extern "C" ResultCode EBitmapSave(HBITMAP bitmap, FileT* file, const char* extension)
{
    HGLOBAL dib = nullptr;
    if (EDIBCreateFromBitmap(&dib, bitmap, extension) != RC_OK)
        return RC_FAIL;
    ResultCode rc = EDIBSave(dib, file, extension);
    EDIBDestroy(dib);
    return rc;
}

extern "C" ResultCode EBitmapSaveToFile(HBITMAP bitmap, UStr name)
{
    const char* extension = ENameExtension(name);
    if (!bitmap || !Writable(extension))
        return RC_FAIL;
    return SaveThroughTemporary(name, [&](FileT* f) { return EBitmapSave(bitmap, f, extension); });
}

extern "C" HBITMAP ECameraBitmapGet(RCam* camera, int32_t width, int32_t height)
{
    HBITMAP failed = reinterpret_cast<HBITMAP>(KV_BAD_HANDLE);
    int32_t dibOutput = 0, dcCapture = 0, surface = 0;
    if (!camera || width <= 0 || height <= 0 ||
        !RenderDeviceInfoGet(RDEVINFO_DIB_OUTPUT, &dibOutput, sizeof(dibOutput)) ||
        !RenderDeviceInfoGet(RDEVINFO_DC_CAPTURE, &dcCapture, sizeof(dcCapture)) ||
        !RenderDeviceInfoGet(RDEVINFO_SURFACE, &surface, sizeof(surface)))
        return failed;
    // Only a camera whose buffer is a device context can be captured; the renderer offers no
    // drawing surfaces, and a device that draws into DIBs gives no picture.
    if (dibOutput || !dcCapture)
        return failed;
    HDC buffer = RenderCameraBufferGet(camera);
    if (!buffer)
        return failed;
    HDC memory = CreateCompatibleDC(buffer);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(buffer, width, height) : nullptr;
    HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : nullptr;
    bool ok = old && BitBlt(memory, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
    if (old)
        SelectObject(memory, old);
    if (memory)
        DeleteDC(memory);
    if (!ok) {
        if (bitmap)
            DeleteObject(bitmap);
        return failed;
    }
    return bitmap;
}

extern "C" ResultCode EGraphicSave(RCam* camera, UStr name)
{
    int32_t x, y, width, height;
    if (!camera || !name || !RenderCameraViewportGet(camera, &x, &y, &width, &height))
        return RC_FAIL;
    HBITMAP bitmap = ECameraBitmapGet(camera, width, height);
    if (bitmap == reinterpret_cast<HBITMAP>(KV_BAD_HANDLE))
        return RC_FAIL;
    ResultCode rc = EBitmapSaveToFile(bitmap, name);
    DeleteObject(bitmap);
    return rc;
}
