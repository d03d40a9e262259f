/*
 * Turns GDI bitmaps into plain pixel arrays that tests can index and compare. The preview and
 * window readers each obtain a temporary bitmap, pass it to Read and delete it, so callers own no
 * handles.
 */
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
    // A negative height asks for top-down rows, as At expects; at 32 bits a row has no padding, so
    // the width is the stride.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, p.height, p.rgb.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // The fourth byte carries no colour and would upset comparisons.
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
    // COLORREF keeps red in the low byte, so red and blue trade places.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

Pixels WindowPixels(HWND window)
{
    RECT r{};
    if (!GetClientRect(window, &r) || r.right <= 0 || r.bottom <= 0)
        return {};
    HDC from = GetDC(window);
    HDC into = CreateCompatibleDC(from);
    HBITMAP bitmap = CreateCompatibleBitmap(from, r.right, r.bottom);
    HGDIOBJ old = SelectObject(into, bitmap);
    BitBlt(into, 0, 0, r.right, r.bottom, from, 0, 0, SRCCOPY);
    SelectObject(into, old);
    DeleteDC(into);
    ReleaseDC(window, from);
    Pixels p = Read(bitmap);
    DeleteObject(bitmap);
    return p;
}
