// Engine functions whose behaviour is not built yet: exports that the runtime calls back, and
// calls of the engine's own code into its unbuilt parts (scene editing, the editors and
// reports). Each does nothing and answers failure (or that nothing was done); the issue that
// builds the behaviour removes it from here.
#include "kvengine_private.h"
#include "core/scenebuild.h"

extern "C" UStr EdFileSummaryNameGet(RFile*)
{
    return nullptr;
}

// The property editors, called by the runtime while it makes nested instances.
extern "C" ResultCode EdInstInitAssignPropsCreate(RPartInst*, RPartInst*, uint16_t*, int32_t)
{
    return RC_FAIL;
}

// Scene editing, called by the undo replay.
extern "C" ResultCode EdInstRenderRemove(RFile*, RPartInst*, RPartInst*, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode EdInstRenderRestore(RFile*, RPartInst*, RPartInst*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdInstPropsApply(RPartInst*, RFile*, RPartInst*, void*, uint32_t, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode EdModeChange(EditModeFlags, int32_t, EViewRef*)
{
    return RC_FAIL;
}

// Scene editing, called when a file is opened or closed. Nothing can be selected and no
// Align to Part list can be built yet; the alignment a scene keeps is not taken over.
extern "C" ResultCode ESSceneModeSet(int32_t)
{
    return RC_FAIL;
}

extern "C" RPartInst* EdPartListSceneGet(void)
{
    return nullptr;
}

extern "C" ResultCode EdPartListDestroy(void)
{
    return RC_OK;
}

extern "C" ResultCode EdPartListRebuild(int32_t)
{
    return RC_FAIL;
}

// The report window and the 3D preview control, registered at the start: not registered.
extern "C" int32_t EdReportClassRegister(HINSTANCE)
{
    return 0;
}

extern "C" int32_t EdPreview3DClassRegister(HINSTANCE)
{
    return 0;
}

// Bounding boxes over a clump hierarchy: answering 0 ends the walk after the root clump,
// whose box the callers have already read.
extern "C" RClump* EBBoxCalculate(RClump*, void*)
{
    return nullptr;
}

extern "C" RClump* EBBoxCalculateLocal(RClump*, void*)
{
    return nullptr;
}

// ---- What the event dispatch calls -------------------------------------------------------

// Scene editing's queries of the drag and the alignment boxes. Nothing can be dragged or
// aligned to yet, so there are no boxes to take out.
extern "C" ResultCode EdPartListBoxesRemove(void)
{
    return RC_OK;
}

extern "C" ResultCode EdPartListBoxesAdd(void)
{
    return RC_OK;
}

extern "C" LList* EdDragListGet(void)
{
    return nullptr;
}

// No report window can exist yet.
extern "C" int32_t SEdReportWindowIsActive(void)
{
    return 0;
}

// Commands of the Edit, View, Insert and Tools menus: the property editors, the Scene and
// View editors, inserting scenes and views, the report, Scale & Grid.
extern "C" ResultCode EdSelPropsEdit(ESEvent*, EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdFilePropsShow(HWND, RFile*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSceneEdit(ESEvent*, EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdViewEdit(ESEvent*, EViewRef*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSceneInsert(ESEvent*, EViewRef*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdViewInsert(ESEvent*, EViewRef*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdReportEdit(EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EScaleGridEdit(EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

// Scene editing's mouse and key handlers: Go To, dragging, the position text, camera and
// selection keys.
extern "C" ResultCode EdGoToPicked(ESEvent*, EViewRef*, EdDragTarget*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdViewDragBegin(ESEvent*, EViewRef*, EdDragTarget*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdViewDragMove(ESEvent*, EViewRef*, EdDragTarget*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdViewDragEnd(ESEvent*, EViewRef*, EdDragTarget*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdViewDragCancel(ESEvent*, EViewRef*, EdDragTarget*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdDragPlanePoint(const float*, const float*, RCam*, int32_t, int32_t, float*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdPositionTextFormat(EViewRef*, float, float, float, char*, size_t)
{
    return RC_FAIL;
}

extern "C" ResultCode EdKeyCameraWalk(ESEvent*, EViewRef*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdKeyCameraPan(ESEvent*, EViewRef*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdKeyCameraTurn(ESEvent*, EViewRef*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdKeySelMove(ESEvent*, EViewRef*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdKeySelRotate(ESEvent*, EViewRef*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdDragRotate(const int32_t*, float)
{
    return RC_FAIL;
}

extern "C" ResultCode EdSelRotate(float)
{
    return RC_FAIL;
}

extern "C" ResultCode EdDragFaceCycle(void)
{
    return RC_FAIL;
}

// The view record writers and the selection's reset, which the views' commands call. Storing
// records is not built: a zoom, a fit, the stored Show Lights and Show Grid flags and a
// keep-camera store report it.
extern "C" ResultCode EdViewApply(EViewRef*, EdPropEdit*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdViewPropsStore(EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdScenePropsStore(EViewRef*, uint32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelRotationReset(void)
{
    return RC_NOT_IMPLEMENTED;
}

// The edit-mode buttons of the toolbar.
extern "C" ResultCode EdModeToolbarSet(EditModeFlags)
{
    return RC_FAIL;
}

// Deleting a catalog item: marking and settling the users of its definition in other files,
// and the Properties dialog of an item.
extern "C" ResultCode EdDeletedDefUsersMark(RFile*, LHTable*, RPartDef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdDeletedDefUsersSettle(RFile*, LHTable*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdObjPropsShow(HWND, RPartInst*)
{
    return RC_NOT_IMPLEMENTED;
}

// Waits for property writers: the selection's boxes and handles, the Align to Part list, the
// rebuilding of pasted instances, the current view and Go To of one selected item.
extern "C" RClump* EBBoxCreateRotated(RClump*, float, float, float, float, int32_t)
{
    return nullptr;
}

extern "C" LList* EdHandleListNew(void)
{
    return nullptr;
}

extern "C" ResultCode EdHandlesBuild(LList*, RClump*, RPartInst*, RPartInst*, int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode EdHandleListDel(LList*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdHandlesShow(LList*, RScene*, EditModeFlags)
{
    return RC_FAIL;
}

extern "C" ResultCode EdHandlesHide(LList*, EditModeFlags)
{
    return RC_FAIL;
}

extern "C" EdHandle* EdHandleFindByClump(LList*, RClump*)
{
    return nullptr;
}

extern "C" ResultCode EdPartListItemAdd(RPartInst*, RPartInst*, RPartInst*, RFile*)
{
    return RC_FAIL;
}

// No Align to Part list can be built yet, so there is nothing to take a part out of.
extern "C" ResultCode EdPartListItemRemove(RPartInst*)
{
    return RC_OK;
}

extern "C" ResultCode EdRebuildAllOpenFiles(RPartInst*, RPartDef*, RPartInst**, int32_t)
{
    return RC_FAIL;
}

// No view is current yet: a click only asks for its view to become current.
extern "C" RPartInst* EdCurrentViewGet(void)
{
    return nullptr;
}

extern "C" ResultCode EdCurrentViewSet(int32_t)
{
    return RC_FAIL;
}

extern "C" ResultCode EdGoToSelected(EViewRef*, EdSelListEntry*)
{
    return RC_NOT_IMPLEMENTED;
}

// The catalog browser on the selection.
extern "C" ResultCode EdCatalogShow(HWND, RPartInst*, RFile*)
{
    return RC_NOT_IMPLEMENTED;
}
