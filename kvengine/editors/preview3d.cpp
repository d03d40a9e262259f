// The 3D preview control of the Light and Material Editors, and the preview scene it shows: the
// sample sphere drawn with the edited material, or lit by the edited light alone.
#include <string.h>
#include "kvengine_private.h"
#include "core/scenebuild.h"

namespace {

// Draws an object view inside a dialog through a window class of its own, and builds that view's
// scene from a property record. Each window keeps one heap cell, reached through its user data:
// made at WM_CREATE, filled by EDM_SETOBJVIEW and read at WM_PAINT. The class must be registered
// before a control is made. The view is only borrowed: the control frees its cell, not the view,
// and painting rereads the view's record, so a later rebuild shows at the next paint.
const char kPreviewClass[] = "VexmarPreview3DControlClass";

// Null before WM_CREATE has run, after WM_DESTROY and when the cell could not be allocated, so
// users test it before reading through it.
ESObjView** CellOf(HWND window)
{
    return reinterpret_cast<ESObjView**>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// A failed allocation stores null and still returns 0, so the window is made and paints only its
// empty frame.
LRESULT PreviewCreate(HWND window)
{
    auto** cell = static_cast<ESObjView**>(calloc(1, sizeof(ESObjView*)));
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cell));
    return 0;
}

LRESULT PreviewDestroy(HWND window)
{
    // The user data is cleared after the free, so a message that comes later finds null and not a
    // freed cell.
    free(CellOf(window));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    return 0;
}

LRESULT PreviewObjViewSet(HWND window, LPARAM view)
{
    // Nothing is invalidated here: a control that has already painted shows the new view only at
    // its next WM_PAINT.
    if (ESObjView** cell = CellOf(window))
        *cell = reinterpret_cast<ESObjView*>(view);
    return 0;
}

LRESULT PreviewPaint(HWND window)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint must enclose both branches: they clear the update region, and
    // without that WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    EdFrameDraw(dc, r.left, r.top, r.right, r.bottom);
    ESObjView** cell = CellOf(window);
    ESObjView* view = cell ? *cell : nullptr;
    // A destroyed object view keeps its record but has no camera or scene: nothing to show.
    if (view && view->camera && view->scene) {
        ESObjViewRender(window, dc, view);
    } else {
        // Shrunk by one pixel on each side, so the fill leaves the outermost line of the frame.
        InflateRect(&r, -1, -1);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    EndPaint(window, &ps);
    return 0;
}

RLight* LightRemoveAndDestroy(RLight* light, void*)
{
    RenderLightRemove(light);
    RenderLightDestroy(light);
    return light;
}

} // namespace

extern "C" int32_t EdPreview3DClassRegister(HINSTANCE module)
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = EdPreview3DWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = module;
    wc.lpszClassName = kPreviewClass;
    return RegisterClassA(&wc) ? 1 : 0;
}

extern "C" LRESULT CALLBACK EdPreview3DWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return PreviewCreate(window);
    case WM_DESTROY:
        return PreviewDestroy(window);
    case EDM_SETOBJVIEW:
        return PreviewObjViewSet(window, lParam);
    case WM_PAINT:
        return PreviewPaint(window);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

extern "C" HWND EdPreview3DCreate(HWND dialog, int32_t placeholder, ESObjView* view)
{
    RECT r;
    HWND frame = GetDlgItem(dialog, placeholder);
    if (!frame || !GetWindowRect(frame, &r))
        return nullptr;
    // A child is placed in its parent's client coordinates, while GetWindowRect gives screen ones;
    // the rectangle is mapped as its two corner points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    HWND control = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(EDPREVIEW_ID)), EngineModule(), nullptr);
    if (control) {
        // Above the placeholder, which would otherwise paint over it.
        SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageA(control, EDM_SETOBJVIEW, 0, reinterpret_cast<LPARAM>(view));
    }
    return control;
}

extern "C" RLight* EdLightPreviewLightMake(const EPropLight* record)
{
    if (!record)
        return nullptr;
    // Works on a copy, so the edited record keeps its own position and direction. From (1, 1, 1)
    // the direction (-1, -1, -1) leads straight through the origin.
    EPropLight light = *record;
    light.position[0] = light.position[1] = light.position[2] = 1.0f;
    if (light.type == 1 || light.type == 2)
        light.direction[0] = light.direction[1] = light.direction[2] = -1.0f;
    RLight* made = nullptr;
    return EBuildLight(&made, &light) == RC_OK ? made : nullptr;
}

extern "C" ResultCode EdPreviewBuild(EdPropEdit* context, RLight** light, RMat** material, ESObjView* view,
                                     int32_t width, int32_t height)
{
    if (!context || !view || !context->record)
        return RC_FAIL;
    static const SummaryID resourceID = ESAMPLE_LIBRARY_ID;
    char text[16];
    RPartInst* sphere = ESamplePartFind(&resourceID, UStrMake(text, sizeof text, '1', "Sphere"));
    if (!sphere)
        return RC_OK;
    // Clears the record without destroying what it held, so a view still in use must be destroyed
    // by the caller first.
    memset(view, 0, sizeof *view);
    if (context->kind != PART_MATERIAL && context->kind != PART_LIGHT)
        return RC_OK;
    ResultCode rc = EPreviewBuild(sphere, width, height, GetSysColor(COLOR_WINDOW), view);
    if (rc != RC_OK)
        return rc;
    if (context->kind == PART_MATERIAL) {
        if (!material)
            rc = RC_FAIL;
        else if ((rc = EdPreviewMaterialSet(static_cast<const EPropMaterial*>(context->record), material)) == RC_OK)
            rc = EClumpMaterialSet(view->object, *material) ? RC_OK : RC_RENDER;
    } else {
        // The scene's existing lights go first; otherwise they would add to the edited one.
        RenderSceneForAllLights(view->scene, LightRemoveAndDestroy, nullptr);
        RLight* made = EdLightPreviewLightMake(static_cast<const EPropLight*>(context->record));
        if (!made || !light) {
            if (made)
                RenderLightDestroy(made);
            rc = RC_FAIL;
        } else if (!RenderSceneLightAdd(view->scene, made)) {
            // Until the scene has accepted the light it belongs to this function, which must
            // destroy it on failure.
            RenderLightDestroy(made);
            rc = RC_RENDER;
        } else {
            *light = made;
        }
    }
    if (rc == RC_OK)
        rc = ESObjViewCenter(view);
    if (rc != RC_OK) {
        // Nothing half built is left: the control then shows its empty frame.
        ESObjViewDestroy(view);
        memset(view, 0, sizeof *view);
        if (light)
            *light = nullptr;
    }
    return rc;
}
