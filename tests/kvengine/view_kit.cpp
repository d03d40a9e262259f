/*
 * Builds small scenes with views, cameras and windows for the view tests, and intercepts the calls
 * through which views and scenes are written. SetUp arms the interception, opens the renderer and
 * then creates the engine, a document and a first scene, to which tests add more with Scene and
 * View. While armed, the wrapped writers log their arguments in the globals instead of writing,
 * and the selection queries answer from globals that a test sets. TearDown disarms first, then
 * destroys the windows and undo lists before it closes the renderer.
 */
#include "view_kit.h"
#include "editseams.h"
#include <string.h>

std::vector<AppliedEdit> gApplied;
ResultCode gApplyResult = RC_OK;
std::vector<RPartInst*> gViewStores;
std::vector<uint32_t> gSceneStores;
LList* gSelection = nullptr;
int32_t gOnlyLights = 0;
// Only while a view test runs are the record writers recorded; otherwise they write.
static bool gViewKitArmed = false;

// With the linker's wrap option, calls to a wrapped function land in its __wrap_ version and
// __real_ reaches the original. C linkage keeps the names unmangled so that they match.
extern "C" ResultCode __real_EdViewApply(EViewRef* ref, EdPropEdit* edit, int32_t refresh);
extern "C" ResultCode __real_EdScenePropsStore(EViewRef* ref, uint32_t mask);

extern "C" ResultCode __wrap_EdViewApply(EViewRef* ref, EdPropEdit* edit, int32_t refresh)
{
    if (!gViewKitArmed)
        return __real_EdViewApply(ref, edit, refresh);
    AppliedEdit a{};
    a.kind = edit ? edit->kind : -1;
    a.changed = edit ? edit->changed : 0;
    a.refresh = refresh;
    // The record is copied because the caller's may not outlive the call. When the edit names
    // another view or carries no record, the logged one stays all zeros.
    if (ref && edit && edit->record && edit->view == ref)
        memcpy(&a.record, edit->record, sizeof a.record);
    // Logged before the result is returned, so a write that a test makes fail through gApplyResult
    // is recorded too.
    gApplied.push_back(a);
    return gApplyResult;
}

extern "C" ResultCode __wrap_EdScenePropsStore(EViewRef* ref, uint32_t mask)
{
    if (!gViewKitArmed)
        return __real_EdScenePropsStore(ref, mask);
    gSceneStores.push_back(mask);
    return RC_OK;
}


extern "C" int32_t __real_EdSelListIsPartType(PartKind kind);
extern "C" int32_t __wrap_EdSelListIsPartType(PartKind kind)
{
    if (!gViewKitArmed)
        return __real_EdSelListIsPartType(kind);
    return kind == PART_LIGHT ? gOnlyLights : 0;
}

void ViewKit::SetUp()
{
    gViewKitArmed = true;
    const int32_t capture[2] = {RDEVINFO_DC_CAPTURE, 16};
    ASSERT_NE(RenderOpenWithOptions("MSWindows", 0, 1, capture), 0);
    gFakeShell = FakeShell{};
    gApplied.clear();
    gApplyResult = RC_OK;
    gViewStores.clear();
    gSceneStores.clear();
    gSelection = nullptr;
    gOnlyLights = 0;
    gEditSeams = EditSeams{};
    // The lambda reads gSelection at the time of the call, so a test can change the selection
    // after SetUp.
    gEditSeams.selListGet = [] { return gSelection; };
    engine = kit.StartEngine();
    ELClipBoardNew(engine);
    doc = kit.Document(&file);
    scene = Scene(doc);
}

void ViewKit::TearDown()
{
    gViewKitArmed = false;
    // The slots are reached through the engine's view map, and a slot may have no entry or a view
    // without a window.
    for (int32_t i = 0; i < engine->viewMap->slotCount; ++i)
        if (EViewMap* e = Entry(i); e && e->window)
            DestroyWindow(e->window);
    for (RPartInst* s : scenes)
        EUndoListDel(s->undo);
    ELClipBoardDel(engine);
    gEditSeams = EditSeams{};
    RenderClose();
}

RPartInst* ViewKit::Scene(RPartInst* document, int32_t limit, float half)
{
    EPropScene record{};
    record.windowLimit = limit;
    for (int i = 0; i < 3; ++i) {
        // The box is a cube centred on the origin: half = 1 spans -1 to 1 on each axis.
        record.boxMin[i] = -half;
        record.boxMax[i] = half;
    }
    RPartInst* s = kit.Part(PART_SCENE, document, record);
    EUndoListNew(&s->undo);
    scenes.push_back(s);
    return s;
}

int32_t ViewKit::View(RPartInst* document, RPartInst* s, bool perspective, RVec position, RVec target, bool open)
{
    EPropView record{};
    record.projection = perspective ? 1 : 0;
    record.viewType = perspective ? 1 : 4;
    record.walkStep = 1.0f;
    record.paperUnit = record.worldUnit = UNIT_METERS;
    record.paperLength = record.worldLength = 1.0f;
    memcpy(record.camera.position, &position, sizeof position);
    memcpy(record.camera.target, &target, sizeof target);
    record.camera.up[1] = 1.0f;
    record.camera.lens = 44.0f;
    record.camera.zoom = 1.0f;
    RPartInst* v = kit.Part(PART_VIEW, s, record);
    RCam* camera = SceneKit::Render<RViewRender>(v)->camera;
    // The camera is filled from the part's own record, not from the local one, so the two agree
    // from the start.
    EXPECT_EQ(ECameraFromView(camera, SceneKit::Props<EPropView>(v)), RC_OK);
    if (perspective) {
        EXPECT_EQ(ECameraLensSet(camera, 44.0f, 480, 640), RC_OK);
    } else {
        RenderCameraViewportSet(camera, 0, 0, 640, 480);
        // The 4 x 3 window has the proportions of the 640 x 480 viewport, so one unit covers 160
        // pixels both ways.
        RenderCameraViewWindowSet(camera, 4.0f, 3.0f);
    }
    // The window is created for a view index, so the view has to be in the map first. If no window
    // can be made, the index is still returned.
    int32_t index = kit.ViewMapAdd(document, s, v, nullptr);
    HWND window = nullptr, viewport = nullptr;
    if (open && FakeShellViewWindowNew(index, &window, &viewport)) {
        // Shows the window without activating it, then has the pending paint handled at once
        // instead of from a message loop.
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
    }
    return index;
}

RPartInst* ViewKit::ViewPart(int32_t view)
{
    EViewRef ref = Ref(view);
    return ref.view;
}

RCam* ViewKit::Camera(int32_t view)
{
    RPartInst* v = ViewPart(view);
    return v ? SceneKit::Render<RViewRender>(v)->camera : nullptr;
}

EViewRef ViewKit::Ref(int32_t view)
{
    EViewRef ref{};
    EViewMapResolve(Entry(view), &ref);
    return ref;
}

RVec Position(RCam* camera)
{
    RVec v{};
    RenderCameraPositionGet(camera, &v);
    return v;
}

RVec At(RCam* camera)
{
    RVec v{};
    RenderCameraAtGet(camera, &v);
    return v;
}

float Distance(RVec a, RVec b)
{
    return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

float AngleBetween(RVec a, RVec b)
{
    // Neither vector may have zero length, as the lengths are the divisor.
    float d = (a.x * b.x + a.y * b.y + a.z * b.z) /
              (sqrtf(a.x * a.x + a.y * a.y + a.z * a.z) * sqrtf(b.x * b.x + b.y * b.y + b.z * b.z));
    // Rounding can push the cosine of parallel vectors just past 1, where acosf gives NaN.
    // Perpendicular vectors give 0, hence 1.5708 x 57.29578 = 90 degrees.
    d = d > 1.0f ? 1.0f : d < -1.0f ? -1.0f : d;
    return acosf(d) * 57.29578f;
}

void WindowFill(HWND window, COLORREF colour)
{
    HDC dc = GetDC(window);
    RECT r;
    GetClientRect(window, &r);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

bool Invalid(HWND window)
{
    // The query neither validates nor erases anything, so asking does not change the answer.
    return GetUpdateRect(window, nullptr, FALSE) != 0;
}
