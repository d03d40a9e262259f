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
extern "C" ResultCode EdSelListClear(EViewRef*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdSelListAdd(RPartInst*, RPartInst*, RPartInst*, RFile*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdSelListRemove(RPartInst*)
{
    return RC_FAIL;
}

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

extern "C" LList* EdSelListGet(void)
{
    return nullptr;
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

// Scene editing, called by the scene builders. Nothing can be selected yet.
extern "C" struct EdSelListEntry* EdSelListItem(RPartInst*)
{
    return nullptr;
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

// Scene editing's queries of the selection, the drag and the boxes. Nothing can be selected
// or dragged yet, so there are no boxes to take out and no lock flags to follow.
extern "C" ResultCode EdSelListItemTypes(uint32_t* flags, uint32_t* count)
{
    if (!flags)
        return RC_FAIL;
    *flags = 0;
    if (count)
        *count = 0;
    return RC_OK;
}

extern "C" int32_t EdSelListIsPartType(PartKind)
{
    return 0;
}

extern "C" struct EdSelListEntry* EdSelListItemByClump(RClump*)
{
    return nullptr;
}

extern "C" ResultCode EdSelHandleFind(RClump*, RPartInst**, int32_t*)
{
    return RC_OK;
}

extern "C" ResultCode EdSelListBoxesRemove(void)
{
    return RC_OK;
}

extern "C" ResultCode EdSelListBoxesAdd(void)
{
    return RC_OK;
}

extern "C" ResultCode EdPartListBoxesRemove(void)
{
    return RC_OK;
}

extern "C" ResultCode EdPartListBoxesAdd(void)
{
    return RC_OK;
}

extern "C" ResultCode EdModeLockSync(void)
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

// Commands of the Edit, View, Insert and Tools menus: selection commands, the property
// editors, the Scene and View editors, inserting scenes and views, the report, Scale & Grid.
extern "C" ResultCode EdSelCut(void)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelCopy(void)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelDelete(void)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdClipBoardPaste(int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelectAll(EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelPropsEdit(ESEvent*, EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelPropertiesShow(ESEvent*, EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelGoTo(ESEvent*, EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelLock(ESEvent*, EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelObjViewsOpen(void)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode EdSelCatalogShow(ESEvent*, EViewRef*)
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

// Scene editing's mouse and key handlers: picking, selecting, dragging, Go To, the position
// text, camera and selection keys.
extern "C" ResultCode EdPickObject(ESEvent*, EViewRef*, RPartInst**, int32_t*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdPickNameGet(ESEvent*, EViewRef*, ESPickInfo*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdGoToPicked(ESEvent*, EViewRef*, EdDragTarget*)
{
    return RC_FAIL;
}

extern "C" ResultCode EdViewPickSelect(ESEvent*, EViewRef*, EdDragTarget*)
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

// ---- What previews, the object viewer, camera paths and printing call ---------------------

// Scene editing's handles, taken out around an export or a print: nothing can be selected
// yet, so there are none to take out or put back.
extern "C" ResultCode EdSelListHandlesRemove(void)
{
    return RC_OK;
}

extern "C" ResultCode EdSelListHandlesAdd(void)
{
    return RC_OK;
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
