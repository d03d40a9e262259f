// What window tests share: dispatching the messages that wait, waiting for a condition while
// they are dispatched, and a menu written out as text. Header-only.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

// Dispatches what is waiting; a quit message (a frame's end) is taken away.
inline void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps for up to ms milliseconds or until done() holds.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 3000)
{
    DWORD end = GetTickCount() + ms;
    for (;;) {
        Pump();
        if (done())
            return true;
        if (static_cast<LONG>(GetTickCount() - end) > 0)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A menu as text: one entry per item: its id, then "~" when greyed, "*" when checked, then its
// label and "|"; "-|" for a separator; a popup is its label followed by its items in braces.
inline std::string MenuText(HMENU menu)
{
    std::string out;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char label[128] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = label;
        info.cch = sizeof label;
        GetMenuItemInfoA(menu, i, TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            out += "-|";
            continue;
        }
        if (info.hSubMenu) {
            out += std::string(label) + "{" + MenuText(info.hSubMenu) + "}";
            continue;
        }
        out += std::to_string(info.wID) + ((info.fState & MFS_GRAYED) ? "~" : "") +
               ((info.fState & MFS_CHECKED) ? "*" : "") + " " + label + "|";
    }
    return out;
}

// The window's pixels as 0x00RRGGBB, row by row, read back through a DIB section; from: the
// logical point of the window's device context that shows at its top left (a window with a
// device context of its own may keep a window origin).
inline std::vector<uint32_t> WindowPixels(HWND window, int width, int height, POINT from = {0, 0})
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    HDC dc = GetDC(window);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, dc, from.x, from.y, SRCCOPY)) {
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = p[i] & 0xFFFFFFu;
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(window, dc);
    return pixels;
}
