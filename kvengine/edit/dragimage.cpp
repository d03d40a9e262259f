// The picture of a catalog item that follows the mouse while it is dragged over the views,
// made like its preview: a scene and camera of its own, rendered once into a bitmap.
#include "../core/scenebuild.h"

extern "C" HBITMAP EdDragViewBitmap(RPartInst* inst, int32_t width, int32_t height, COLORREF back)
{
    const HBITMAP none = reinterpret_cast<HBITMAP>(KV_BAD_HANDLE);
    ESObjView view = {};
    HBITMAP bitmap = none;
    if (EPreviewBuild(inst, width, height, back, &view) == RC_OK && view.camera)
        bitmap = ECameraRenderBitmap(view.camera, view.scene, width, height, nullptr);
    if (view.scene)
        RenderSceneDestroy(view.scene);
    if (view.camera)
        RenderCameraDestroy(view.camera);
    return bitmap ? bitmap : none;
}

extern "C" HBITMAP ESDragViewNew(void* object, int32_t width, int32_t height, int32_t background)
{
    if (EDeclCode(object) != DECL_PART_INST)
        return reinterpret_cast<HBITMAP>(KV_BAD_HANDLE);
    return EdDragViewBitmap(static_cast<RPartInst*>(object), width, height, static_cast<COLORREF>(background));
}
