// The renderer's side towards GDI: showing a camera's picture in a device context, the
// picture as a memory DC for captures, and rasters made from GDI bitmaps.
#include <windows.h>
#include <cstring>
#include <new>
#include "../core/rcore.h"

namespace {

// A camera's capture DC: a 32-bit top-down DIB section of the buffer's size.
struct Capture {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    void* bits;
};

void CaptureFree(RCam* cam)
{
    Capture* c = static_cast<Capture*>(cam->platform);
    if (c) {
        SelectObject(c->dc, c->previous);
        DeleteObject(c->bitmap);
        DeleteDC(c->dc);
        delete c;
    }
    cam->platform = nullptr;
    cam->platformFree = nullptr;
}

BITMAPINFO TopDown32(int32_t w, int32_t h)
{
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

Capture* CaptureMake(RCam* cam)
{
    Capture* c = new (std::nothrow) Capture{};
    if (!c)
        return nullptr;
    c->dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi = TopDown32(cam->w, cam->h);
    if (c->dc)
        c->bitmap = CreateDIBSection(c->dc, &bmi, DIB_RGB_COLORS, &c->bits, nullptr, 0);
    if (!c->dc || !c->bitmap || !c->bits) {
        if (c->bitmap)
            DeleteObject(c->bitmap);
        if (c->dc)
            DeleteDC(c->dc);
        delete c;
        return nullptr;
    }
    c->previous = SelectObject(c->dc, c->bitmap);
    cam->platform = c;
    cam->platformFree = CaptureFree;
    return c;
}

}  // namespace

extern "C" HDC RenderCameraBufferGet(RCam* cam)
{
    // Only a library opened for captures through a DC hands one out.
    if (!rcOk(cam) || rcOpenOption(RDEVINFO_DC_CAPTURE, 0) == 0)
        return nullptr;
    Capture* c = static_cast<Capture*>(cam->platform);
    if (!c && !(c = CaptureMake(cam)))
        return nullptr;
    GdiFlush();
    std::memcpy(c->bits, cam->color.data(), cam->color.size() * sizeof(uint32_t));
    return c->dc;
}

extern "C" RCam* RenderCameraImageShow(RCam* cam, HDC dc)
{
    if (!rcOk(cam) || !dc)
        return nullptr;
    if (cam->invalidEmpty())
        return cam;
    int32_t rw = cam->invX1 - cam->invX0, rh = cam->invY1 - cam->invY0;
    // The rows of the invalid area alone, as a top-down DIB of the buffer's width.
    BITMAPINFO bmi = TopDown32(cam->w, rh);
    const uint32_t* rows = cam->color.data() + (size_t)cam->invY0 * cam->w;
    int lines = SetDIBitsToDevice(dc, cam->vx + cam->invX0, cam->vy + cam->invY0, (DWORD)rw,
                                  (DWORD)rh, cam->invX0, 0, 0, (UINT)rh, rows, &bmi,
                                  DIB_RGB_COLORS);
    return lines > 0 ? cam : nullptr;
}

extern "C" RRas* RenderRasterFromBitmap(const RBitmapPair* pair, int32_t option)
{
    if (!rcIsOpen() || !pair || !pair->bitmap)
        return nullptr;
    BITMAP bm;
    if (GetObjectA(pair->bitmap, sizeof(bm), &bm) != sizeof(bm))
        return nullptr;
    int32_t w = bm.bmWidth, h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    RRas* ras = rcRasterNew(w, h);
    if (!ras)
        return nullptr;
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = h;   // bottom-up: row 0 is the bitmap's bottom row
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    HDC dc = pair->dc ? pair->dc : GetDC(nullptr);
    int lines = dc ? GetDIBits(dc, pair->bitmap, 0, (UINT)h, ras->pixels.data(), &bmi, DIB_RGB_COLORS) : 0;
    if (!pair->dc && dc)
        ReleaseDC(nullptr, dc);
    if (lines != h) {
        RenderRasterDestroy(ras);
        return nullptr;
    }
    ras->option = option;
    return ras;
}
