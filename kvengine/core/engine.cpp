// Starting and stopping the engine: the libraries it depends on, the renderer, the runtime,
// the engine record and the handle models.
#include <windows.h>
#include "kvengine_private.h"
#include "kvdbr.h"
#include "layers.h"

namespace {

int32_t ScreenDepth(void)
{
    return EDesktopCapsGet(BITSPIXEL);
}

// The last failure of steps that all run.
ResultCode Last(ResultCode sofar, ResultCode r)
{
    return r != RC_OK ? r : sofar;
}

} // namespace

EScreenDepthFn gEScreenDepthGet = ScreenDepth;

extern "C" ResultCode ESInitialize(ESEvent*)
{
    ResultCode rc = BRInitialize();
    if (rc != RC_OK)
        return rc;
    if ((rc = AELayerInit()) != RC_OK)
        return rc;
    if ((rc = EdELayerInit()) != RC_OK)
        return rc;
    // From 16 bits per pixel on, captures of a view go through a device context.
    static const int32_t kCaptureOption[2] = {RDEVINFO_DC_CAPTURE, 16};
    int32_t opened = gEScreenDepthGet() < 16 ? RenderOpen("MSWindows", 0)
                                             : RenderOpenWithOptions("MSWindows", 0, 1, kCaptureOption);
    if (!opened)
        return RC_RENDER;
    RInitBlock block{RINTERFACE_VERSION};
    if ((rc = RInitialize(&block)) != RC_OK)
        return rc;
    Engine* engine = EngineNew();
    if (!engine)
        return RC_NOMEM;
    EngineSet(engine);
    HINSTANCE module = EngineModule();
    EdReportClassRegister(module);
    EdPreview3DClassRegister(module);
    return EdHandleModelsLoad();
}

extern "C" ResultCode ESTerminate(void)
{
    // What editing holds points into the files that the record frees: it goes first.
    ResultCode rc = EdDragListDestroy();
    rc = Last(rc, EdSelListFree());
    rc = Last(rc, EdPartListDestroy());
    EdModeViewsForget();
    rc = Last(rc, EdHandleModelsFree());
    EdMaterialPreviewRelease();
    // Closing the files still uses the record; afterwards the engine is not started.
    rc = Last(rc, EngineDel(EngineGet()));
    EngineSet(nullptr);
    rc = Last(rc, AELayerTerminate());
    rc = Last(rc, EdELayerTerminate());
    rc = Last(rc, BRTerminate());
    rc = Last(rc, RTerminate());
    RenderClose();
    return rc;
}
