// Views of hand-made scenes bound to real view windows of the shell fake: an engine record of
// the kit's own, files whose scenes hold views with cameras built from their records, and the
// view record writers and selection observed through views.wrap.
#pragma once
#include <gtest/gtest.h>
#include <math.h>
#include <vector>
#include "../../kvengine/core/scenebuild.h"
#include "../messages.h"
#include "../shared/fakeshell.h"
#include "scene_kit.h"
#include "uishell.h"

// What the view record writers were handed.
struct AppliedEdit {
    int32_t kind;
    uint32_t changed;
    int32_t refresh;
    EPropView record;
};
extern std::vector<AppliedEdit> gApplied;
extern ResultCode gApplyResult;
extern std::vector<RPartInst*> gViewStores;         // views whose record was stored
extern std::vector<uint32_t> gSceneStores;          // masks of the scene record stores
extern LList* gSelection;                           // what EdSelListGet answers
extern int32_t gOnlyLights;                         // what EdSelListIsPartType(3) answers

class ViewKit : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A scene of the document with that open-window limit and scene box.
    RPartInst* Scene(RPartInst* document, int32_t limit = 8, float half = 1.0f);
    // A view of the scene (perspective or parallel) at position looking at target, its camera
    // built from the record: a 44 mm lens, or a view window of 4 x 3 units. Its window and
    // viewport are made when open is set. The view index.
    int32_t View(RPartInst* document, RPartInst* scene, bool perspective, RVec position, RVec target,
                 bool open = true);

    EViewMap* Entry(int32_t view) { return ESViewMapPtr(engine, view); }
    RPartInst* ViewPart(int32_t view);
    RCam* Camera(int32_t view);
    EViewRef Ref(int32_t view);
    EPropView* ViewRecord(int32_t view) { return SceneKit::Props<EPropView>(ViewPart(view)); }
    EPropScene* SceneRecord(RPartInst* s) { return SceneKit::Props<EPropScene>(s); }

    SceneKit kit;
    Engine* engine = nullptr;
    RFile* file = nullptr;
    RPartInst* doc = nullptr;
    RPartInst* scene = nullptr;
    std::vector<RPartInst*> scenes;
};

// The camera's position, viewing direction and up vector.
RVec Position(RCam* camera);
RVec At(RCam* camera);
float Distance(RVec a, RVec b);
// The angle between two directions, in degrees.
float AngleBetween(RVec a, RVec b);

// Fills the window's client area with a colour straight through its device context.
void WindowFill(HWND window, COLORREF colour);
// Whether part of the window waits for a repaint.
bool Invalid(HWND window);
