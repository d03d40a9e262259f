#include "bitmap_kit.h"
#include "kvengine.h"

Pixels Read(HBITMAP bitmap)
{
    Pixels p;
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return p;
    p.width = info.bmWidth;
    p.height = info.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, p.height, p.rgb.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    for (uint32_t& v : p.rgb)
        v &= 0xFFFFFF;
    return p;
}

Pixels PreviewPixels(RPartInst* item)
{
    HBITMAP bitmap = EPreviewNew(item);
    if (bitmap == reinterpret_cast<HBITMAP>(KV_BAD_HANDLE))
        return {};
    Pixels p = Read(bitmap);
    DeleteObject(bitmap);
    return p;
}

uint32_t WindowColour()
{
    COLORREF c = GetSysColor(COLOR_WINDOW);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
