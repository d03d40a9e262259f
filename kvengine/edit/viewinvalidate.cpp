// The repaint request of a view: the next WM_PAINT renders it.
#include "../core/scenebuild.h"

extern "C" ResultCode EdViewInvalidate(RScene*, RCam*, HWND window)
{
    // The whole window, without erasing: the render covers every pixel.
    InvalidateRect(window, nullptr, FALSE);
    return RC_OK;
}
