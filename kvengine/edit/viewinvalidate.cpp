// The repaint request of a view: the next WM_PAINT renders it.
#include "../core/scenebuild.h"

extern "C" ResultCode EdViewInvalidate(RScene*, RCam*, HWND window)
{
    // A view whose window is closed has nothing to repaint; a null window would ask every
    // window on the desktop to repaint.
    if (!window)
        return RC_OK;
    // The whole window, without erasing: the render covers every pixel.
    InvalidateRect(window, nullptr, FALSE);
    return RC_OK;
}
