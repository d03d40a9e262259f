// Engine functions whose behaviour is not built yet: exports that the runtime calls back, and
// calls of the engine's own code into its unbuilt parts (scene editing, the editors and
// reports). Each does nothing and answers failure (or that nothing was done); the issue that
// builds the behaviour removes it from here.
#include "kvengine_private.h"
#include "core/scenebuild.h"










// ---- What the event dispatch calls -------------------------------------------------------









// The catalog browser.
extern "C" ResultCode ESCatalogView(HWND, RPartInst*, int32_t)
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










// The catalog browser on the selection.
extern "C" ResultCode EdCatalogShow(HWND, RPartInst*, RFile*)
{
    return RC_NOT_IMPLEMENTED;
}
