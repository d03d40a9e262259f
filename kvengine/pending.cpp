// Engine functions whose behaviour is not built yet: exports that the runtime calls back, and
// calls of the engine's own code into its unbuilt parts (scene editing, the editors and
// reports). Each does nothing and answers failure (or that nothing was done); the issue that
// builds the behaviour removes it from here.
#include "kvengine_private.h"
#include "core/scenebuild.h"






// The report window, registered at the start: not registered.
extern "C" int32_t EdReportClassRegister(HINSTANCE)
{
    return 0;
}





// ---- What the event dispatch calls -------------------------------------------------------









// No report window can exist yet: none is active, none is printed or repainted.
extern "C" int32_t SEdReportWindowIsActive(void)
{
    return 0;
}

extern "C" ResultCode SEdReportPrint(HDC)
{
    return RC_OK;
}

extern "C" ResultCode SEdReportUIFontSet(void)
{
    return RC_OK;
}

// The shell's Import Image, the catalog browser and a template's properties.
extern "C" ResultCode EdImportImage(HWND, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode ESCatalogView(HWND, RPartInst*, int32_t)
{
    return RC_NOT_IMPLEMENTED;
}

extern "C" ResultCode ESTemplatePropertiesShow(HWND, EFileSummary*)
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








// The Properties dialog of an item.
extern "C" ResultCode EdObjPropsShow(HWND, RPartInst*)
{
    return RC_NOT_IMPLEMENTED;
}

// The catalog browser on the selection.
extern "C" ResultCode EdCatalogShow(HWND, RPartInst*, RFile*)
{
    return RC_NOT_IMPLEMENTED;
}
