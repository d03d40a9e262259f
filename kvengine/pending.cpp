// Engine functions whose behaviour is not built yet: exports that the runtime calls back, and
// calls of the engine's own code into its unbuilt parts (scene editing, the editors and
// reports). Each does nothing and answers failure (or that nothing was done); the issue that
// builds the behaviour removes it from here.
#include "kvengine_private.h"
#include "core/scenebuild.h"

// Saving files, which the start-up files use.
extern "C" ResultCode EFileSave(RFile*, UStr, int32_t*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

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
