// A picture file of one colour, written through the engine's own writers (the extension of the
// path, ".bmp" or ".jpg", picks the format), for the tests that import or show pictures.
#pragma once
#include <windows.h>
#include <string>
#include "kvengine.h"

// False when the file could not be written.
inline bool PictureWrite(const std::string& path, int width, int height, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    HGLOBAL dib = nullptr;
    bool written = EDIBCreateFromBitmap(&dib, bitmap, path.substr(path.size() - 3).c_str()) == RC_OK;
    std::string typed = "1" + path;
    written = written && EDIBSaveToFile(dib, typed.data()) == RC_OK;
    EDIBDestroy(dib);
    DeleteObject(bitmap);
    return written;
}
