// Building files and parts from instance trees made by hand: the file's documents and what
// building reports, a 3D part's matrix and its material, a view without a record, a light
// without a marker, and a view added to a live scene.
#include <gtest/gtest.h>
#include <math.h>
#include "../../kvengine/core/scenebuild.h"
#include "../shared/fakeshell.h"
#include "rcore.h"
#include "scene_kit.h"

namespace {

// Builds instance trees in memory and checks what the building calls leave behind: return codes,
// printed reports, matrices, materials, cameras and windows. A SceneKit makes the parts and gives
// access to their records and render data, while the fake shell notes the progress bar and can be
// told to refuse a window. A test's kit is a local, so it is destroyed while the renderer is still
// open. gFakeShell is global and is reset in SetUp, so the bar values of one test do not reach the
// next.
class Build : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
        gFakeShell = FakeShell();
    }
    void TearDown() override { RenderClose(); }
};

// A scene record with a mid-grey background and display quality 1; the fields not set here are
// zero, so its flags are off until a test sets them.
EPropScene SceneRecord()
{
    EPropScene s{};
    s.background[0] = s.background[1] = s.background[2] = 0.5f;
    s.displayQuality = 1;
    return s;
}

TEST_F(Build, AFileBuildsItsDocumentsAndReportsWhatItCannotBuild)
{
    SceneKit kit;
    RFile* file = nullptr;
    RPartInst* doc = kit.Document(&file);
    RPartInst* scene = kit.Part(PART_SCENE, doc, SceneRecord());
    // Kind 20 is one the builder does not know. The reports print kinds in hexadecimal: 20 comes
    // out as 14, while PART_SCENE at file level comes out as e.
    kit.Part(20, scene);
    // File-level parts other than documents: a container says nothing, a scene is reported.
    for (PartKind kind : {PART_CONTAINER, PART_SCENE}) {
        RPartInst* p = kit.Part(kind);
        p->file = file;
        LHTableAdd(file->decls, LHT_ANY, p);
    }
    // The order of the reports follows the walk from tail to head: the stray scene in the last
    // slot is reported before the document in slot 0 is announced.
    testing::internal::CaptureStdout();
    EXPECT_EQ(EBuildFile(file, 0), RC_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: unsupported file-level inst type: e\n"
                                                      "EBuildFile: bunny being added...\n"
                                                      "Error: unsupported inst type: 14\n"
                                                      "EBuildFile: bunny added\n");
    // From the tail (slot 2) to the head: 100 / 2 x (2 - slot).
    EXPECT_EQ(gFakeShell.barValues, (std::vector<int32_t>{0, 50, 100}));
    // The bar has to be hidden again once the build is over, though the recorded values end at
    // 100.
    EXPECT_FALSE(gFakeShell.barShown);
    EXPECT_EQ(EBuildFile(file, -1), RC_FAIL);
    EXPECT_EQ(EBuildFile(nullptr, 0), RC_FAIL);
}

TEST_F(Build, AFileIsBuiltWhenOneOfItsDocumentsIsAndOtherwiseGivesTheFirstFailure)
{
    SceneKit kit;
    RFile* file = nullptr;
    RPartInst* good = kit.Document(&file);
    kit.Part(PART_SCENE, good, SceneRecord());
    // A scene without a record has no box to compute.
    RPartInst* bad = kit.Part(PART_DOCUMENT);
    // The failing document is added last and so is met first, which shows that a later success
    // outweighs an earlier failure.
    bad->file = file;
    LHTableAdd(file->decls, LHT_ANY, bad);
    kit.Part(PART_SCENE, bad);
    EXPECT_EQ(EBuildFile(file, 0), RC_OK);
    // Taking the good document out of the table leaves the failing one alone there, so its failure
    // becomes the answer.
    LHTableSubPtr(file->decls, good);
    EXPECT_EQ(EBuildFile(file, 0), RC_FAIL);
    // A file without documents has nothing to build.
    LHTableSubPtr(file->decls, bad);
    EXPECT_EQ(EBuildFile(file, 0), RC_OK);
}

// A 3D part of a scene, in metres, on a unit model.
struct PartOnModel {
    SceneKit kit;
    RPartInst* scene = nullptr;
    RPartInst* part = nullptr;
    EPropPart* record = nullptr;
    RClump* clump = nullptr;

    PartOnModel()
    {
        RPartInst* doc = kit.Document(nullptr);
        scene = kit.Part(PART_SCENE, doc, SceneRecord());
        EPropPart p{};
        p.unit = UNIT_METERS;
        p.sizeFactor = 1.0f;
        p.displayQuality = 9;
        // A size of 2 along X on a model of extent 1 gives a scale of 2. The angles are in
        // degrees, and two right angles make the order of the turns visible: with Y before X the
        // model's (0, 1, 0) would end at (1, 2, 4) instead of (2, 2, 3).
        const float size[3] = {2, 1, 1}, angles[3] = {90, 90, 0}, at[3] = {1, 2, 3};
        memcpy(p.size, size, sizeof size);
        memcpy(p.orientation, angles, sizeof angles);
        memcpy(p.position, at, sizeof at);
        // Blue, so that the material test can tell this record from the red of the child
        // materials.
        p.material.color[2] = p.material.color[3] = 1.0f;
        part = kit.Part(PART_3D, scene, p);
        // Fetched from the part, because the local p is gone once the constructor returns.
        record = SceneKit::Props<EPropPart>(part);
        clump = BoxClump(1, 1, 1);
        // The model is put into the part's render data by hand; builds work on this clump, and the
        // tests read the matrix and the material back from it.
        SceneKit::Render<RPart3dRender>(part)->clump = clump;
    }
};

TEST_F(Build, APartIsScaledTurnedAboutXThenYThenZAndMovedTheSameOnEveryBuild)
{
    PartOnModel m;
    float before[16];
    // The second round catches a build that multiplies onto the matrix already in the clump: the
    // move by (1, 2, 3) would be applied again. The elements are compared by bytes, so not even
    // rounding may drift.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(EBuildPart(m.part), RC_OK);
        RMtx* mtx = RenderMatrixCreate();
        RenderClumpMatrixGet(m.clump, mtx);
        float e[16];
        RenderMatrixElementsGet(mtx, e);
        // The model's (1, 0, 0), scaled to (2, 0, 0): X leaves it, 90 about Y takes it to
        // (0, 0, -2), then moved by (1, 2, 3).
        RVec p = {1, 0, 0};
        RenderPointTransform(&p, mtx);
        EXPECT_NEAR(p.x, 1.0f, 1e-4f);
        EXPECT_NEAR(p.y, 2.0f, 1e-4f);
        EXPECT_NEAR(p.z, 1.0f, 1e-4f);
        // (0, 1, 0): 90 about X gives (0, 0, 1), 90 about Y (1, 0, 0).
        RVec q = {0, 1, 0};
        RenderPointTransform(&q, mtx);
        EXPECT_NEAR(q.x, 2.0f, 1e-4f);
        EXPECT_NEAR(q.y, 2.0f, 1e-4f);
        EXPECT_NEAR(q.z, 3.0f, 1e-4f);
        RenderMatrixDestroy(mtx);
        if (round == 1) {
            EXPECT_EQ(memcmp(before, e, sizeof e), 0);
        }
        memcpy(before, e, sizeof e);
    }
    EXPECT_EQ(EBuildPartTransform(nullptr, m.record), RC_FAIL);
    EXPECT_EQ(EBuildPartTransform(m.clump, nullptr), RC_FAIL);
}

TEST_F(Build, APartTakesItsLastLiveMaterialAndItsOwnRecordDecides)
{
    PartOnModel m;
    EPropMaterial red{};
    red.color[0] = red.color[3] = 1.0f;
    RPartInst* first = m.kit.Part(PART_MATERIAL, m.part, red);
    RPartInst* second = m.kit.Part(PART_MATERIAL, m.part, red);
    RPartInst* deleted = m.kit.Part(PART_MATERIAL, m.part, red);
    // The deleted child comes last in the part's contents, so simply taking the last material
    // would pick it; the build has to settle on second, and deleted gets no renderer material.
    deleted->state = PARTSTATE_DELETED;
    ASSERT_EQ(EBuildPart(m.part), RC_OK);
    RMat* used = RenderPolygonMaterialGet(&m.clump->polys.front());
    EXPECT_EQ(used, SceneKit::Render<RMaterialRender>(second)->material);
    EXPECT_NE(used, SceneKit::Render<RMaterialRender>(first)->material);
    EXPECT_EQ(SceneKit::Render<RMaterialRender>(deleted)->material, nullptr);
    // The part's own material record is written over the child's: blue, not red.
    EXPECT_GT(used->color[2], used->color[0]);
}

TEST_F(Build, TextureSmoothingOfTheSceneReachesItsMaterials)
{
    // Scene flag 0x01 decides bit 0x04 of the material's texture mode. The record starts with the
    // opposite of the expected bit, so the build must set it in the first round and clear it in
    // the second. The material alone is built, so the flag has to be found through its parent
    // scene.
    for (uint32_t flags : {0x01u, 0x00u}) {
        SceneKit kit;
        EPropScene s = SceneRecord();
        s.flags = flags;
        RPartInst* scene = kit.Part(PART_SCENE, kit.Document(nullptr), s);
        EPropMaterial record{};
        record.texture.modeBits = flags ? 0 : 0x04;
        RPartInst* material = kit.Part(PART_MATERIAL, scene, record);
        ASSERT_EQ(EBuildPart(material), RC_OK);
        EXPECT_EQ(SceneKit::Props<EPropMaterial>(material)->texture.modeBits & 0x04, flags ? 0x04 : 0);
    }
}

TEST_F(Build, AViewWithoutRecordLooksAtTheOriginAndALightMayHaveNoMarker)
{
    SceneKit kit;
    RPartInst* scene = kit.Part(PART_SCENE, kit.Document(nullptr), SceneRecord());
    RPartInst* view = kit.Part(PART_VIEW, scene);
    ASSERT_EQ(EBuildPart(view), RC_OK);
    RCam* camera = SceneKit::Render<RViewRender>(view)->camera;
    RVec pos{}, at{};
    RenderCameraPositionGet(camera, &pos);
    RenderCameraAtGet(camera, &at);
    // The camera's at is a direction, not a point: from (0, 0, 1) toward the origin it is (0, 0,
    // -1).
    EXPECT_NEAR(pos.z, 1.0f, 1e-5f);
    EXPECT_NEAR(at.z, -1.0f, 1e-5f);
    EXPECT_EQ(RenderCameraProjectionGet(camera), RPROJ_PERSPECTIVE);

    EPropLight dark{};
    dark.brightness = 1.0f;
    dark.direction[1] = -1.0f;
    RPartInst* light = kit.Part(PART_LIGHT, scene, dark);
    ASSERT_EQ(EBuildDeclLight(scene, light), RC_OK);
    EXPECT_NE(SceneKit::Render<RLightRender>(light)->light, nullptr);
    EXPECT_EQ(SceneKit::Render<RLightRender>(light)->marker, nullptr);
    // Deleted and gone parts are passed over.
    RPartInst* gone = kit.Part(PART_LIGHT, scene, dark);
    gone->state = PARTSTATE_GONE;
    EXPECT_EQ(EBuildPart(gone), RC_OK);
    EXPECT_EQ(SceneKit::Render<RLightRender>(gone)->light, nullptr);
    EXPECT_EQ(EBuildPart(nullptr), RC_FAIL);
    EXPECT_EQ(EBuildDeclLight(nullptr, light), RC_FAIL);
}

TEST_F(Build, AViewAddedToALiveSceneGetsItsEntryAndWindow)
{
    SceneKit kit;
    Engine* engine = kit.StartEngine();
    RFile* file = nullptr;
    RPartInst* doc = kit.Document(&file);
    // This empty first scene and the light below push the scene and the view to slot 1, so the
    // paths expected later cannot be mistaken for zeros in a fresh entry.
    kit.Part(PART_SCENE, doc, SceneRecord());
    RPartInst* scene = kit.Part(PART_SCENE, doc, SceneRecord());
    kit.Part(PART_LIGHT, scene);
    EPropView record{};
    record.projection = 1;
    record.viewType = 1;
    record.camera.position[2] = 5.0f;
    record.camera.up[1] = 1.0f;
    record.camera.lens = 50.0f;
    record.camera.zoom = 1.0f;
    RPartInst* view = kit.Part(PART_VIEW, scene, record);

    ASSERT_EQ(EBuildInsertedView(file, scene, view), RC_OK);
    ASSERT_EQ(engine->viewMap->usedCount, 1);
    EViewMap* entry = ESViewMapPtr(engine, 0);
    EXPECT_EQ(entry->openFileIndex, file->openFileIndex);
    EXPECT_EQ(entry->documentSlot, 0);
    ASSERT_EQ(entry->scenePathLength, 1);
    EXPECT_EQ(entry->scenePath[0], 1);
    ASSERT_EQ(entry->viewPathLength, 1);
    EXPECT_EQ(entry->viewPath[0], 1);
    EXPECT_TRUE(IsWindow(entry->window));
    const EPropView* copy = SceneKit::Render<RViewRender>(view)->view;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, &record, sizeof record), 0);

    // A view the scene does not hold, and a window the shell cannot open.
    RPartInst* stray = kit.Part(PART_VIEW, kit.Part(PART_SCENE, doc, SceneRecord()), record);
    EXPECT_EQ(EBuildInsertedView(file, scene, stray), RC_FAIL);
    // The shell's own code has to be handed back unchanged, and the failed insertion must leave
    // the view map with its one entry.
    gFakeShell.showResult = RC_NOT_IMPLEMENTED;
    EXPECT_EQ(EBuildInsertedView(file, scene, view), RC_NOT_IMPLEMENTED);
    EXPECT_EQ(engine->viewMap->usedCount, 1);

    // The window is read from the entry, so it goes first; EViewMapSub then takes the entry out of
    // the map and EViewMapDel frees it.
    DestroyWindow(entry->window);
    EPropViewDel(SceneKit::Render<RViewRender>(view)->view);
    EViewMapDel(EViewMapSub(engine, 0));
}

} // namespace
