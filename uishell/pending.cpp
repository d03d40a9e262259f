// Shell services that the runtime calls but whose behaviour is not built yet. Each does
// nothing and answers failure; the issue that builds the behaviour removes it from here.
#include "shell.h"

// Object viewers: none can exist yet.
extern "C" HTable* SObjViewTableGet(void)
{
    return nullptr;
}

extern "C" ResultCode SObjViewTableCloseViews(HTable*, RFile*)
{
    return RC_FAIL;
}

// ---- What start-up and shutdown call of the camera paths and the object viewers (replaced
// when those are built). No camera-path list or viewer table can exist to free. ------------

ResultCode SViewPathListInit(void)
{
    return RC_FAIL;
}

ResultCode SViewPathListTerm(void)
{
    return RC_OK;
}

ResultCode SObjViewTableDel(HTable*)
{
    return RC_OK;
}

// The camera-path items of a view's View popup: no camera-path list exists to list.
ResultCode SViewPathListMenuFill(HMENU)
{
    return RC_OK;
}

// ---- End of the start-up block ------------------------------------------------------------

// ---- View windows, mouse, keys, combos, drag and drop, scroll bars, menu commands, camera
// paths and object viewers (replaced when the shell's view windows and commands are built).
// Commands a user gives answer RC_NOT_IMPLEMENTED. ----------------------------------------

extern "C" ResultCode SMenuEditUndo(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditCut(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditCopy(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditPaste(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditDelete(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditSelectAll(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditObject(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditProperties(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditLock(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuEditGoto(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuViewShowLights(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuViewObject(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuViewCatalog(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuViewReport(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuViewResetView(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuViewSimulate(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuInsertScene(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuInsertView(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuToolsGrid(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuToolsCamera(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuToolsFloorplan(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuWindowCascade(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SMenuWindowTile(HWND, int32_t, HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

// Show Grid's failure value is 0.
extern "C" ResultCode SMenuViewShowGrid(HWND, int32_t, HWND, int32_t)
{
    return 0;
}

extern "C" ResultCode SViewPathListActivate(HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SViewPathListTimerMsg(void*)
{
    return RC_FAIL;
}

extern "C" ResultCode SObjViewCreate(HWND)
{
    return RC_FAIL;
}

extern "C" ResultCode SObjViewDestroy(HWND)
{
    return RC_FAIL;
}

extern "C" ResultCode SObjViewPaint(HWND)
{
    return RC_FAIL;
}

extern "C" ResultCode SObjViewMouseMove(HWND, int32_t, int32_t, uint32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SObjViewLButtonDown(HWND, int32_t, int32_t, int32_t, uint32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode SObjViewLButtonUp(HWND, int32_t, int32_t, uint32_t)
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

extern "C" ResultCode SObjViewNew(RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SObjPropNew(RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SObjFilePropNew(RFile*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SObjCopy(RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode SObjDelete(RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

// ---- End of the world window's block -------------------------------------------------------


// The Camera Control dialog, which a view's activation tells its state: no dialog can be
// open yet.
ResultCode SCameraStateLoadPost(HWND)
{
    return RC_OK;
}
