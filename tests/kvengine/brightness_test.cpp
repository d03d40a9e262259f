// The brightness update over open files, and the material of a 3D part that it rebuilds.
#include <gtest/gtest.h>
#include <vector>
#include "../../kvengine/core/scenebuild.h"
#include "render_calls.h"
#include "scene_kit.h"

namespace {

// A white, opaque material with the same level in all of darkLight. The tests read that level back
// as the ambient colour, scaled by MaterialAmbientAdjustment in percent: 0.25 at 200 gives 0.5.
EPropMaterial Material(float level)
{
    EPropMaterial m{};
    for (float& d : m.darkLight)
        d = level;
    m.color[0] = m.color[1] = m.color[2] = m.color[3] = 1.0f;
    return m;
}

// White at half brightness, so the colour sent to the renderer is 0.5 times LightAdjustment in
// percent: 150 gives 0.75, 50 gives 0.25.
EPropLight Light()
{
    EPropLight l{};
    l.type = 0;
    l.color[0] = l.color[1] = l.color[2] = 1.0f;
    l.brightness = 0.5f;
    return l;
}

// Each polygon visited overwrites the result, so this is the material of the last one, or null for
// a clump without polygons. It stands for the whole clump only where all polygons share one
// material.
RMat* PolygonMaterial(RClump* c)
{
    RMat* m = nullptr;
    RenderClumpForAllPolygons(c, [](RPoly* p, void* out) { *static_cast<RMat**>(out) = RenderPolygonMaterialGet(p); return p; }, &m);
    return m;
}

// Fixture with an open renderer and helpers that build lights, materials and 3D parts from
// records, so that an update finds both the record to read and the render object to change. The
// tests alter an option after building and look in calls for the new values.
class Brightness : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(RenderOpen("MSWindows", 0), 0); }
    void TearDown() override { RenderClose(); }

    // A scene with its record (display quality 1: each part its own) in the document.
    RPartInst* Scene(RPartInst* doc, int32_t quality = 1, uint32_t flags = 0)
    {
        EPropScene record{};
        record.displayQuality = quality;
        record.flags = flags;
        return kit.Part(PART_SCENE, doc, record);
    }
    // The render light is built from the record right away; the update is expected to recolour
    // this object, not to make the first one.
    RPartInst* LightIn(RPartInst* scene)
    {
        RPartInst* l = kit.Part(PART_LIGHT, scene, Light());
        EXPECT_EQ(EBuildLight(&SceneKit::Render<RLightRender>(l)->light, SceneKit::Props<EPropLight>(l)), RC_OK);
        return l;
    }
    // The material object has to exist before EBuildMaterial, which fills it from the record. The
    // parent may be a scene or a 3D part.
    RPartInst* MaterialIn(RPartInst* parent, float level)
    {
        RPartInst* m = kit.Part(PART_MATERIAL, parent, Material(level));
        RMaterialRender* r = SceneKit::Render<RMaterialRender>(m);
        r->material = RenderMaterialCreate();
        EXPECT_EQ(EBuildMaterial(r->material, nullptr, SceneKit::Props<EPropMaterial>(m)), RC_OK);
        return m;
    }
    RPartInst* PartIn(RPartInst* scene, float level, int32_t quality = 9)
    {
        EPropPart record{};
        record.displayQuality = quality;
        record.material = Material(level);
        RPartInst* p = kit.Part(PART_3D, scene, record);
        SceneKit::Render<RPart3dRender>(p)->clump = BoxClump(1, 1, 1);
        return p;
    }
    static RLight* LightOf(RPartInst* l) { return SceneKit::Render<RLightRender>(l)->light; }
    static RMat* MaterialOf(RPartInst* m) { return SceneKit::Render<RMaterialRender>(m)->material; }
    static RClump* ClumpOf(RPartInst* p) { return SceneKit::Render<RPart3dRender>(p)->clump; }

    SceneKit kit;
    RenderCalls calls;
};

} // namespace

// Everything is built at 100 percent and the options change afterwards, so the new values can only
// come from the update. Each file has three scenes, two with a lamp and one with a material, which
// shows that the walk goes beyond the first scene.
TEST_F(Brightness, EveryLightAndMaterialOfEveryFileFollowsTheOptions)
{
    IniOption lights("LightAdjustment", "100"), materials("MaterialAmbientAdjustment", "100");
    RFile* files[2];
    RPartInst* lamp[2][2];
    RPartInst* paint[2];
    for (int f = 0; f < 2; ++f) {
        RPartInst* doc = kit.Document(&files[f]);
        for (int s = 0; s < 2; ++s)
            lamp[f][s] = LightIn(Scene(doc));
        paint[f] = MaterialIn(Scene(doc), 0.25f);
    }
    lights.Set("150");
    materials.Set("200");
    // Drops the calls made while building, which would otherwise satisfy the checks.
    calls.Clear();
    for (RFile* f : files)
        ASSERT_EQ(EFileBrightnessUpdate(f), RC_OK);
    for (int f = 0; f < 2; ++f) {
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(calls.Last("RenderLightColorSet", LightOf(lamp[f][s])), (std::vector<float>{0.75f, 0.75f, 0.75f}))
                << f << s;
        EXPECT_EQ(calls.Last("RenderMaterialAmbientColorSet", MaterialOf(paint[f])), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    }
    EXPECT_EQ(EFileBrightnessUpdate(nullptr), RC_FAIL);
}

TEST_F(Brightness, PartsKeepOrTakeTheirMaterialChild)
{
    IniOption materials("MaterialAmbientAdjustment", "100");
    RFile* file = nullptr;
    RPartInst* scene = Scene(kit.Document(&file));
    // A part whose only material child is deleted keeps the material it shows.
    RPartInst* keeper = PartIn(scene, 0.25f);
    RMat* shown = PolygonMaterial(ClumpOf(keeper));
    // The deleted child has a level of its own, 0.1, so taking it by mistake would change the
    // material shown.
    MaterialIn(keeper, 0.1f)->state = PARTSTATE_DELETED;
    // A part with a live material child shows that one, in its own record's looks; the last
    // live child decides.
    RPartInst* taker = PartIn(scene, 0.25f);
    MaterialIn(taker, 0.1f);
    // The middle one of three: a live child comes before it and a gone one after it, so neither
    // the first child nor simply the last one would pass.
    RPartInst* child = MaterialIn(taker, 0.1f);
    MaterialIn(taker, 0.1f)->state = PARTSTATE_GONE;

    materials.Set("200");
    calls.Clear();
    ASSERT_EQ(ESceneBrightnessUpdate(scene), RC_OK);
    EXPECT_EQ(PolygonMaterial(ClumpOf(keeper)), shown);
    EXPECT_TRUE(calls.Of("RenderMaterialAmbientColorSet", shown).empty());
    EXPECT_EQ(PolygonMaterial(ClumpOf(taker)), MaterialOf(child));
    // 0.5 is the part's own 0.25 doubled; the child's record would have given 0.1 doubled, 0.2.
    EXPECT_EQ(calls.Last("RenderMaterialAmbientColorSet", MaterialOf(child)), (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

// Only the identity of the textures is compared, so the bitmap's contents do not matter and it is
// created without any. held is what the material starts with, given is what the picture child
// offers.
TEST_F(Brightness, PicturesGiveOrTakeTheTexture)
{
    RFile* file = nullptr;
    RPartInst* scene = Scene(kit.Document(&file));
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    RBitmapPair pair = {nullptr, bitmap};
    RTex* held = RenderTextureCreate(RenderRasterFromBitmap(&pair, 5));
    RTex* given = RenderTextureCreate(RenderRasterFromBitmap(&pair, 5));
    DeleteObject(bitmap);
    RPartInst* part = PartIn(scene, 0.5f);
    RPartInst* mat = MaterialIn(part, 0.5f);
    RenderMaterialTextureSet(MaterialOf(mat), held);
    RPartInst* picture = kit.Part(PART_PICTURE, part);
    SceneKit::Render<RPictureRender>(picture)->texture = given;
    ASSERT_EQ(ESceneBrightnessUpdate(scene), RC_OK);
    EXPECT_EQ(RenderMaterialTextureGet(MaterialOf(mat)), given);
    // The last picture deleted: the material keeps the texture it holds.
    RenderMaterialTextureSet(MaterialOf(mat), held);
    picture->state = PARTSTATE_DELETED;
    ASSERT_EQ(ESceneBrightnessUpdate(scene), RC_OK);
    EXPECT_EQ(RenderMaterialTextureGet(MaterialOf(mat)), held);
}

// The failure is reported at the end, but the walk goes on: past the bad light to the next one in
// the same scene, and on to the next scene. Both get 0.5 at 50 percent, 0.25.
TEST_F(Brightness, AFailingSceneDoesNotStopTheOthers)
{
    IniOption lights("LightAdjustment", "100");
    RFile* file = nullptr;
    RPartInst* doc = kit.Document(&file);
    RPartInst* broken = Scene(doc);
    RPartInst* lost = LightIn(broken);
    lost->propLoc = 0;   // its record is gone
    RPartInst* inBroken = LightIn(broken);
    RPartInst* fine = LightIn(Scene(doc));
    lights.Set("50");
    calls.Clear();
    EXPECT_EQ(EFileBrightnessUpdate(file), RC_FAIL);
    EXPECT_EQ(calls.Of("RenderLightColorSet", LightOf(lost)).size(), 0u);
    EXPECT_EQ(calls.Last("RenderLightColorSet", LightOf(inBroken)), (std::vector<float>{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(calls.Last("RenderLightColorSet", LightOf(fine)), (std::vector<float>{0.25f, 0.25f, 0.25f}));
    // Only the scene's direct contents: a light inside a container keeps its brightness.
    RPartInst* box = kit.Part(PART_CONTAINER, broken);
    RPartInst* inside = LightIn(box);
    calls.Clear();
    // The result is not checked, because the light without a record is still in this scene and
    // makes the update fail.
    ESceneBrightnessUpdate(broken);
    EXPECT_TRUE(calls.Of("RenderLightColorSet", LightOf(inside)).empty());
    EXPECT_EQ(ESceneBrightnessUpdate(nullptr), RC_FAIL);
}

// With scene quality 1 the part's own quality decides and gives solid and smooth; with 3 the scene
// overrules it with wire frame and flat. Smoothing follows the scene's flag in both cases.
TEST_F(Brightness, PartMaterialTakesTheScenesQualityAndSmoothing)
{
    RFile* file = nullptr;
    RPartInst* doc = kit.Document(&file);
    const struct {
        const char* what;
        int32_t sceneQuality;
        uint32_t sceneFlags;
        int32_t geometry, shading;
        bool smoothing;
    } cases[] = {
        {"each part its own", 1, 0x01, RGEOM_SOLID, RSHADE_SMOOTH, true},
        {"the scene's wire frame", 3, 0, RGEOM_WIREFRAME, RSHADE_FLAT, false},
    };
    for (const auto& c : cases) {
        RPartInst* part = PartIn(Scene(doc, c.sceneQuality, c.sceneFlags), 0.5f, 9);
        // Starts the bit at the opposite of what is expected, so the check below passes only if
        // the build writes the scene's choice into the part's record.
        SceneKit::Props<EPropPart>(part)->material.texture.modeBits = c.smoothing ? 0 : 0x04;
        calls.Clear();
        ASSERT_EQ(EBuildPartMaterial(part, ClumpOf(part), nullptr, nullptr, SceneKit::Props<EPropPart>(part)), RC_OK);
        // Read after the build, because the material wanted is the one the build put on the clump.
        RMat* made = PolygonMaterial(ClumpOf(part));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(calls.Last("RenderMaterialGeometrySet", made), std::vector<float>{float(c.geometry)}) << c.what;
        EXPECT_EQ(calls.Last("RenderMaterialShadingSet", made), std::vector<float>{float(c.shading)}) << c.what;
        EXPECT_EQ((SceneKit::Props<EPropPart>(part)->material.texture.modeBits & 0x04) != 0, c.smoothing) << c.what;
        EXPECT_EQ(calls.Of("RenderMaterialTextureModeAdd", made).size(), c.smoothing ? 1u : 0u) << c.what;
    }
    // A part made without a record, and no clump either: both builders refuse it.
    RPartInst* loose = kit.Part(PART_3D);
    EXPECT_EQ(EBuildPartMaterial(loose, nullptr, nullptr, nullptr, nullptr), RC_FAIL);
    EXPECT_EQ(EBuildPartRenderMode(loose, nullptr), RC_FAIL);
}

// Two files, each with a scene, a lamp and a view mapped to its own window, so recolouring and
// repainting can be checked per file. The engine starts first, as the update finds the files by
// itself instead of being given them.
TEST_F(Brightness, OneCallUpdatesEveryOpenFileAndRepaintsEveryView)
{
    IniOption lights("LightAdjustment", "100");
    kit.StartEngine();
    RPartInst* lamps[2];
    HWND windows[2];
    for (int f = 0; f < 2; ++f) {
        RFile* file = nullptr;
        RPartInst* doc = kit.Document(&file);
        RPartInst* scene = Scene(doc);
        lamps[f] = LightIn(scene);
        windows[f] = WindowNew();
        ASSERT_GE(kit.ViewMapAdd(doc, scene, kit.Part(PART_VIEW, scene), windows[f]), 0);
    }
    // The first file's scene fails; the second file is updated all the same.
    RPartInst* broken = LightIn(static_cast<RPartInst*>(lamps[0]->parent));
    // Kept so that the record can be put back and the second update run without a failure.
    intptr_t record = broken->propLoc;
    broken->propLoc = 0;
    lights.Set("150");
    calls.Clear();
    EXPECT_EQ(ESBrightnessUpdate(), RC_FAIL);
    RECT dirty;
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(calls.Last("RenderLightColorSet", LightOf(lamps[f])), (std::vector<float>{0.75f, 0.75f, 0.75f})) << f;
        // FALSE leaves the window's background unerased. The window is then validated, so the
        // later check can only see the repaint of the second update.
        EXPECT_TRUE(GetUpdateRect(windows[f], &dirty, FALSE)) << f;
        ValidateRect(windows[f], nullptr);
    }
    broken->propLoc = record;
    EXPECT_EQ(ESBrightnessUpdate(), RC_OK);
    EXPECT_TRUE(GetUpdateRect(windows[1], &dirty, FALSE));

    // A view without a camera stops the repaint with 1.
    RFile* file = nullptr;
    RPartInst* doc = kit.Document(&file);
    RPartInst* scene = Scene(doc);
    RPartInst* blind = kit.Part(PART_VIEW, scene);
    // The map entry stays valid as a view, but there is no camera to invalidate, and the failure
    // reaches the caller.
    SceneKit::Render<RViewRender>(blind)->camera = nullptr;
    kit.ViewMapAdd(doc, scene, blind, nullptr);
    EXPECT_EQ(EAllViewsInvalidate(), RC_FAIL);
    for (HWND w : windows)
        DestroyWindow(w);
}
