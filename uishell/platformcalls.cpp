// The system calls whose outcome depends on the machine or the user (the programs that open web
// pages, the display's colour depth, the clock, the keys held and the cursor), each in one place.
#include "shell.h"

#include <shellapi.h>

extern "C" INT_PTR ShellOpen(HWND owner, const char* file, const char* parameters)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", file, parameters, nullptr, SW_SHOWNORMAL));
}

extern "C" int32_t DisplayBitsPerPixel(HWND window)
{
    HDC dc = GetDC(window);
    if (!dc)
        return -1;
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(window, dc);
    return bits;
}

extern "C" DWORD ShellTickCount(void)
{
    return GetTickCount();
}

extern "C" int32_t AsyncKeyDown(int32_t key)
{
    return (GetAsyncKeyState(key) & 0x8000) ? 1 : 0;
}

extern "C" BOOL CursorPosGet(POINT* point)
{
    return GetCursorPos(point);
}
