// Shell services that the runtime calls but whose behaviour is not built yet. Each does
// nothing and answers failure; the issue that builds the behaviour removes it from here.
#include "shell.h"

// The scroll bars and distance slider of parallel views, which the engine's event dispatch
// calls.
extern "C" ResultCode SViewScrollBarReset(HWND)
{
    return RC_FAIL;
}

extern "C" ResultCode SViewDistAdjustReset(HWND)
{
    return RC_FAIL;
}

// ---- What start-up and shutdown call of the view windows' mouse handling, the camera paths
// and the object viewers (replaced when those are built). The two classes registered at start
// behave as plain windows; no camera-path list or viewer table can exist to free. --------

LRESULT CALLBACK SHoverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK SViewportWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}


// ---- End of the start-up block ------------------------------------------------------------

// ---- View windows, mouse, keys, combos, drag and drop, scroll bars, menu commands, camera
// paths and object viewers (replaced when the shell's view windows and commands are built).
// Commands a user gives answer RC_NOT_IMPLEMENTED. ----------------------------------------

extern "C" ResultCode SFrameDropFiles(HWND, HDROP)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuLoopEnter(HWND)
{
    return RC_FAIL;
}

extern "C" ResultCode SMenuLoopExit(void)
{
    return RC_FAIL;
}

extern "C" ResultCode SViewTimerMsg(LPARAM)
{
    return RC_FAIL;
}

extern "C" ResultCode SMouseEditModeFlagSet(HWND, uint32_t, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" uint32_t SMouseEditModeFlagGet(void)
{
    return 0;
}

extern "C" ResultCode SKeyProcess(HWND, int32_t, int32_t, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SToolBarZoomComboReset(int32_t, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SToolBarViewComboReset(int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SToolTipZoomComboGet(HWND, char*)
{
    return RC_FAIL;
}

extern "C" ResultCode SViewActivate(HWND, int32_t, HWND, HWND, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SViewClose(HWND)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewSize(HWND, int32_t, int32_t, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SViewPosChanging(HWND, WINDOWPOS*)
{
    return RC_FAIL;
}

extern "C" ResultCode SViewRedraw(HWND)
{
    return RC_FAIL;
}

extern "C" ResultCode SViewKey(HWND, int32_t, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewScroll(HWND, HWND, int32_t, int32_t, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewRotate(HWND, float)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewZoom(HWND, HWND)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewZoomUpDown(HWND, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewViewChange(HWND, HWND)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" int32_t SViewGridStateGet(HWND)
{
    return 0;
}

extern "C" ResultCode SMouse1Down(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse1Double(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse1Up(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse2Down(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse2Double(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse2Up(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse3Down(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse3Double(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouse3Up(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouseMove(HWND, int32_t, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMouseTimer(HWND, UINT_PTR)
{
    return RC_FAIL;
}

// ---- End of the view-window and command block ---------------------------------------------

// ---- The world window's calls: catalog item previews, object viewers, the catalog browser,
// Properties, copy and delete, and dragging items into views (replaced when the shell's
// views, commands and the engine's previews are built). Commands a user gives answer
// RC_NOT_IMPLEMENTED; no view lies under any point and no picture is made. ------------------

extern "C" HBITMAP SEPreviewNew(RPartInst*)
{
    return reinterpret_cast<HBITMAP>(KV_BAD_HANDLE);
}

extern "C" HWND SViewWindowFromPoint(int32_t, int32_t)
{
    return nullptr;
}

extern "C" ResultCode SViewDragEnter(HWND, int32_t, int32_t, RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewDrag(HWND, int32_t, int32_t, RPartInst*, int32_t, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewDragExit(HWND, int32_t, int32_t, RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewDrop(HWND, int32_t, int32_t, RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" HBITMAP SDragViewNew(RPartInst*, int32_t, int32_t, int32_t)
{
    return reinterpret_cast<HBITMAP>(KV_BAD_HANDLE);
}

// ---- End of the world window's block -------------------------------------------------------

// The toolbar's zoom box after a view record changed.
extern "C" ResultCode SEToolBarZoomComboReset(int32_t, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SEToolBarZoomComboSelect(float, int32_t)
{
    return RC_FAIL;
}

// ---- What the Edit, View and Window commands need of the views' mouse handling, circle path
// and repainting (replaced when the view windows are built): the mouse is idle, no view can
// circle, and every window is left as it is. ------------------------------------------------

int32_t SMouseStateGet(void)
{
    return 1;
}

void SMouseHoverEnd(HWND)
{
}

ResultCode SCirclePathStart(SView*)
{
    return RC_NOT_IMPLEMENTED;
}

ResultCode SCirclePathStop(SView*)
{
    return RC_FAIL;
}

BOOL CALLBACK SViewInvalidateProc(HWND, LPARAM)
{
    return TRUE;
}

// ---- End of the commands' block ------------------------------------------------------------
