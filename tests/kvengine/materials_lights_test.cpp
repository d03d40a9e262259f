// Materials, lights and their markers, and display quality, built into the real renderer; the
// settings it has no getter for are read from the calls on their way there (render.wrap).
#include <gtest/gtest.h>
#include <math.h>
#include <algorithm>
#include <vector>
#include "../../kvengine/core/scenebuild.h"
#include "render_calls.h"
#include "editseams.h"
#include "scene_kit.h"

namespace {

// Builds materials, lights and light markers from property records and checks what reaches the
// renderer. Each test opens the renderer, fills a record with Material or Light, passes it to a
// build function, and then reads the result through a getter or from the arguments recorded in
// calls. Marker placement is checked by comparing LocalPoints with WorldPoints, which list the
// vertices in the same order. Renderer objects can only be made between RenderOpen and
// RenderClose, so a test that closes the renderer itself must open it again before it ends.
class Builders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(RenderOpen("MSWindows", 0), 0); }
    void TearDown() override { RenderClose(); }
    RenderCalls calls;
};

// A white material with the given dark levels. The other fields are zero, so flags and texture
// settings are off unless a test sets them.
EPropMaterial Material(float dark0, float dark1, float dark2)
{
    EPropMaterial m{};
    m.darkLight[0] = dark0;
    m.darkLight[1] = dark1;
    m.darkLight[2] = dark2;
    m.color[0] = m.color[1] = m.color[2] = m.color[3] = 1.0f;
    return m;
}

// A light at the origin pointing down the Y axis, with a marker asked for. The second cone angle
// stays 0, which counts as not given. The three colour parts differ, so a mix-up between channels
// would show.
EPropLight Light(int32_t type, float brightness = 1.0f)
{
    EPropLight l{};
    l.type = type;
    l.color[0] = 0.5f;
    l.color[1] = 0.25f;
    l.color[2] = 1.0f;
    l.brightness = brightness;
    l.direction[1] = -1.0f;
    l.cone = 30.0f;
    l.marker = 1;
    return l;
}

// Every vertex of the clump in world coordinates.
std::vector<RVec> WorldPoints(RClump* c)
{
    RMtx* m = RenderMatrixCreate();
    RenderClumpWorldMatrixGet(c, m);
    std::vector<RVec> points;
    // The renderer numbers vertices from 1, so the loop includes the count itself.
    for (int32_t n = 1; n <= RenderClumpVertexCount(c); ++n) {
        RVec v = {};
        RenderClumpVertexGet(c, n, &v);
        RenderPointTransform(&v, m);
        points.push_back(v);
    }
    RenderMatrixDestroy(m);
    return points;
}

// The same vertices before the clump's placement. Index i here and in WorldPoints is the same
// vertex, which the marker tests rely on.
std::vector<RVec> LocalPoints(RClump* c)
{
    std::vector<RVec> points;
    for (int32_t n = 1; n <= RenderClumpVertexCount(c); ++n) {
        RVec v = {};
        RenderClumpVertexGet(c, n, &v);
        points.push_back(v);
    }
    return points;
}

} // namespace

TEST_F(Builders, AmbientFollowsTheMaterialAdjustment)
{
    // The ambient colour is each dark level times the percentage. At 200 a level of 0.75 gives
    // 1.5, which is capped at 1; in the row that also holds -0.25 the same 1.5 is kept. The levels
    // are chosen to have exact products, since the results are compared without a tolerance.
    const struct {
        const char* percent;
        float dark[3];
        float ambient[3];
    } cases[] = {
        {"200", {0.25f, 0.5f, 0.75f}, {0.5f, 1.0f, 1.0f}},          // doubled, capped at 1
        {"200.00%", {0.25f, 0.5f, 0.75f}, {0.5f, 1.0f, 1.0f}},      // as the shell writes it
        {"0", {0.25f, 0.5f, 0.75f}, {0.0f, 0.0f, 0.0f}},            // black
        {"100", {0.25f, 0.5f, 0.75f}, {0.25f, 0.5f, 0.75f}},
        {"200", {-0.25f, 0.75f, 0.5f}, {-0.5f, 1.5f, 1.0f}},        // a negative: plain products
        {"-50", {0.25f, 0.5f, 1.0f}, {-0.125f, -0.25f, -0.5f}},     // hand-edited
        {"1000", {0.25f, 0.0f, 0.5f}, {1.0f, 0.0f, 1.0f}},
    };
    IniOption option("MaterialAmbientAdjustment", "100");
    RMat* mat = RenderMaterialCreate();
    for (const auto& c : cases) {
        // The option changes between builds on the same material, so each build has to use the
        // value set just before it.
        option.Set(c.percent);
        EPropMaterial record = Material(c.dark[0], c.dark[1], c.dark[2]);
        ASSERT_EQ(EBuildMaterial(mat, nullptr, &record), RC_OK) << c.percent;
        EXPECT_EQ(calls.Last("RenderMaterialAmbientColorSet", mat),
                  std::vector<float>(c.ambient, c.ambient + 3))
            << c.percent << " on " << c.dark[0];
    }
    EPropMaterial record = Material(0, 0, 0);
    // The material and the record are both required, while the texture may be null, as in the loop
    // above.
    EXPECT_EQ(EBuildMaterial(nullptr, nullptr, &record), RC_FAIL);
    EXPECT_EQ(EBuildMaterial(mat, nullptr, nullptr), RC_FAIL);
}

TEST_F(Builders, MaterialFlagsTextureAndSettings)
{
    RMat* mat = RenderMaterialCreate();
    // The pixels are left unset, because only the identity of the texture matters here.
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    RBitmapPair pair = {nullptr, bitmap};
    RTex* tex = RenderTextureCreate(RenderRasterFromBitmap(&pair, 5));
    DeleteObject(bitmap);
    ASSERT_NE(tex, nullptr);

    EPropMaterial record = Material(0.5f, 0.5f, 0.5f);
    record.flags = 0x01;
    // 7 lies outside 0 to 3, so the mode sent has to be 3.
    record.texture.libraryMode = 7;
    // 0x05 is bits 1 and 4. Each set bit goes to the renderer in a call of its own, lowest first,
    // hence the two calls checked below.
    record.texture.modeBits = 0x05;
    // With this flag the global option is 2; without it the option is 1, as the loop at the end of
    // the test shows.
    record.texture.flags = TEXFLAG_OPTION2;
    ASSERT_EQ(EBuildMaterial(mat, tex, &record), RC_OK);
    EXPECT_EQ(calls.Last("RenderMaterialFlagsSet", mat), std::vector<float>{0});
    // Record flag 0x01 is not passed on as it stands but becomes the renderer's material flag 128.
    EXPECT_EQ(calls.Last("RenderMaterialFlagsAdd", mat), std::vector<float>{128});
    EXPECT_EQ(calls.Last("RenderTextureGlobalModeSet"), std::vector<float>{3});
    EXPECT_EQ(calls.Last("RenderTextureGlobalOptionSet"), std::vector<float>{2});
    std::vector<RenderCall> bits = calls.Of("RenderMaterialTextureModeAdd", mat);
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0].values, std::vector<float>{1});
    EXPECT_EQ(bits[1].values, std::vector<float>{4});
    EXPECT_EQ(RenderMaterialTextureGet(mat), tex);

    // Without flag 0x01 no material flag; a texture of 0 takes the texture away.
    calls.Clear();
    record.flags = 0;
    ASSERT_EQ(EBuildMaterial(mat, nullptr, &record), RC_OK);
    EXPECT_TRUE(calls.Of("RenderMaterialFlagsAdd", mat).empty());
    EXPECT_EQ(RenderMaterialTextureGet(mat), nullptr);

    // The library-wide mode: 0..3 as written, anything else 3.
    for (int32_t word : {0, 2, 3, 4, -1, 7}) {
        EPropTexture t{};
        t.libraryMode = word;
        // Unlike EBuildMaterial, this call accepts a null material and still sets the library-wide
        // mode and option.
        ASSERT_EQ(EBuildTextureOptions(nullptr, nullptr, &t), RC_OK);
        EXPECT_EQ(calls.Last("RenderTextureGlobalModeSet"), std::vector<float>{word >= 0 && word <= 3 ? float(word) : 3.0f})
            << word;
        EXPECT_EQ(calls.Last("RenderTextureGlobalOptionSet"), std::vector<float>{1});
    }
    EXPECT_EQ(EBuildTextureOptions(mat, tex, nullptr), RC_FAIL);
}

TEST_F(Builders, DisplayQualityPicksGeometryAndShading)
{
    // Codes the function does not know, such as 42 and -1, give solid and smooth. Flat shading
    // therefore has to be chosen by a code of its own, as 0, 1, 5 and 8 do.
    const struct {
        int32_t code;
        int32_t geometry, shading;
    } cases[] = {
        {0, RGEOM_SOLID, RSHADE_FLAT},      {1, RGEOM_SOLID, RSHADE_FLAT},      {2, RGEOM_POINTS, RSHADE_FLAT},
        {3, RGEOM_WIREFRAME, RSHADE_FLAT},  {4, RGEOM_WIREFRAME, RSHADE_FLAT},  {5, RGEOM_SOLID, RSHADE_FLAT},
        {6, RGEOM_SOLID, RSHADE_SMOOTH},    {8, RGEOM_SOLID, RSHADE_FLAT},      {9, RGEOM_SOLID, RSHADE_SMOOTH},
        {10, RGEOM_SOLID, RSHADE_SMOOTH},   {42, RGEOM_SOLID, RSHADE_SMOOTH},   {-1, RGEOM_SOLID, RSHADE_SMOOTH},
    };
    RClump* clump = BoxClump(1, 1, 1);
    RMat* mat = nullptr;
    // The callback overwrites mat for each polygon visited, so it ends as the material of the last
    // one. The recorded calls are then looked up by that material.
    RenderClumpForAllPolygons(clump, [](RPoly* p, void* out) { *static_cast<RMat**>(out) = RenderPolygonMaterialGet(p); return p; },
                              &mat);
    for (const auto& c : cases) {
        EXPECT_EQ(EClumpRenderModeSet(clump, c.code), clump);
        EXPECT_EQ(calls.Last("RenderMaterialGeometrySet", mat), std::vector<float>{float(c.geometry)}) << c.code;
        EXPECT_EQ(calls.Last("RenderMaterialShadingSet", mat), std::vector<float>{float(c.shading)}) << c.code;
    }
}

TEST_F(Builders, LightBrightnessKindsAndCones)
{
    IniOption option("LightAdjustment", "150");
    // 150 percent of 0.8 is capped at 1: the colour as it is.
    EPropLight record = Light(1, 0.8f);
    // A null pointer asks for a new light; later builds through the same pointer update the light
    // it holds.
    RLight* light = nullptr;
    ASSERT_EQ(EBuildLight(&light, &record), RC_OK);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(RenderLightKindGet(light), RLIGHT_SPOT);
    EXPECT_EQ(calls.Last("RenderLightColorSet", light), (std::vector<float>{0.5f, 0.25f, 1.0f}));
    // Half of 0.8 is 0.4, so the colour (0.5, 0.25, 1) becomes (0.2, 0.1, 0.4).
    option.Set("50");
    ASSERT_EQ(EBuildLight(&light, &record), RC_OK);
    EXPECT_EQ(calls.Last("RenderLightColorSet", light), (std::vector<float>{0.2f, 0.1f, 0.4f}));
    // -50 percent of 0.8 would be -0.4; the brightness stops at 0 instead and the light goes
    // black.
    option.Set("-50");
    RLight* same = light;
    ASSERT_EQ(EBuildLight(&light, &record), RC_OK);
    EXPECT_EQ(light, same);   // updated, not made again
    EXPECT_EQ(calls.Last("RenderLightColorSet", light), (std::vector<float>{0, 0, 0}));

    // The cone: the first angle, or the mean of two that differ; a half turn or more is 179.
    const struct {
        float first, second, cone;
    } cones[] = {{30, 0, 30}, {30, 50, 40}, {30, 30, 30}, {200, 0, 179}, {170, 200, 179}};
    for (const auto& c : cones) {
        record.cone = c.first;
        record.cone2 = c.second;
        ASSERT_EQ(EBuildLight(&light, &record), RC_OK);
        EXPECT_EQ(calls.Last("RenderLightConeAngleSet", light), std::vector<float>{c.cone}) << c.first << ", " << c.second;
    }

    const struct {
        int32_t type;
        int32_t kind;
    } kinds[] = {{0, RLIGHT_POINT}, {1, RLIGHT_SPOT}, {2, RLIGHT_DIRECTIONAL}};
    for (const auto& k : kinds) {
        EPropLight r = Light(k.type);
        // Starts null for each type, so every kind comes from a newly made light and not from an
        // update.
        RLight* made = nullptr;
        ASSERT_EQ(EBuildLight(&made, &r), RC_OK);
        EXPECT_EQ(RenderLightKindGet(made), k.kind) << k.type;
        RenderLightDestroy(made);
    }
    EPropLight unknown = Light(3);
    RLight* none = nullptr;
    EXPECT_EQ(EBuildLight(&none, &unknown), RC_FAIL);
    EXPECT_EQ(none, nullptr);
    // Destroyed while the renderer is still open, because the next step closes it.
    RenderLightDestroy(light);
    // The renderer refusing the light gives 6.
    RenderClose();
    // none is still null, so the build has to ask the closed renderer for a new light and gets
    // none.
    EXPECT_EQ(EBuildLight(&none, &record), RC_RENDER);
    // Opened again so that TearDown has a renderer to close.
    ASSERT_NE(RenderOpen("MSWindows", 0), 0);
}

TEST_F(Builders, MarkersComeFromTheEngineResources)
{
    // The resources are looked up in the running test program, so they must be linked into it.
    HMODULE self = GetModuleHandleA(nullptr);
    for (int32_t type : {0, 1, 2}) {
        // The low brightness of 0.1 would show if it were applied to the marker: the colour
        // expected below is the record's own, unscaled.
        EPropLight record = Light(type, 0.1f);
        RClump* marker = nullptr;
        ASSERT_EQ(EBuildLightMarker(&marker, &record), RC_OK) << type;
        ASSERT_NE(marker, nullptr);
        // The same model as the resource the type names.
        const int id[] = {122, 120, 121};
        HRSRC r = FindResourceA(self, MAKEINTRESOURCEA(id[type]), "IDR_3DS");
        DWORD size = SizeofResource(self, r);
        FileT* f = MemInputFileTNew(LockResource(LoadResource(self, r)), size, 0);
        RClump* model = nullptr;
        // The resource is converted here independently of the marker builder, and the two models
        // are compared by their vertex and polygon counts.
        ASSERT_EQ(ConvertFromFile(f, &model, 6, 1, 0, size), RC_OK);
        FileTDel(f);
        EXPECT_EQ(RenderClumpVertexCount(marker), RenderClumpVertexCount(model)) << type;
        EXPECT_EQ(RenderClumpPolygonCount(marker), RenderClumpPolygonCount(model)) << type;
        RenderClumpDestroy(model);
        // A wire frame in the light's colour, whatever its brightness.
        RMat* mat = nullptr;
        RenderClumpForAllPolygons(marker, [](RPoly* p, void* out) { *static_cast<RMat**>(out) = RenderPolygonMaterialGet(p); return p; },
                                  &mat);
        EXPECT_EQ(calls.Last("RenderMaterialGeometrySet", mat), std::vector<float>{RGEOM_WIREFRAME});
        EXPECT_EQ(calls.Last("RenderMaterialColorSet", mat), (std::vector<float>{0.5f, 0.25f, 1.0f}));
        RenderClumpDestroy(marker);
    }
    // No marker asked for: none made; an unknown type has none to make.
    EPropLight plain = Light(1);
    plain.marker = 0;
    // Null at the start and never filled by either call below, so the same variable serves both
    // checks.
    RClump* marker = nullptr;
    EXPECT_EQ(EBuildLightMarker(&marker, &plain), RC_OK);
    EXPECT_EQ(marker, nullptr);
    EPropLight unknown = Light(7);
    EXPECT_EQ(EBuildLightMarker(&marker, &unknown), RC_FAIL);
    EXPECT_EQ(marker, nullptr);
}

TEST_F(Builders, MarkerTransformPlacesAndTurnsTheModel)
{
    // Local vertex -> expected world vertex.
    const float t15 = tanf(15.0f * 3.1415927f / 180.0f), t5 = tanf(5.0f * 3.1415927f / 180.0f);
    // A spot model is scaled in X and Z by the tangent of half its cone: 30 degrees gives tan 15,
    // about 0.268. Cones below 10 count as 10, so 4 degrees gives tan 5. The direction's length
    // plays no part, as (0, -2, 0) shows. The spot model points down when unturned and the
    // directional one up, so the half turn falls to opposite directions.
    const struct {
        const char* what;
        int32_t type;
        float cone;
        RVec direction;
        RVec position;
        float sx, sy, sz;   // the local vertex scaled so (a half turn about X negates y and z)
    } cases[] = {
        {"spot pointing down", 1, 30, {0, -1, 0}, {1, 2, 3}, t15, 1, t15},
        {"4-degree spot, as wide as 10", 1, 4, {0, -2, 0}, {0, 0, 0}, t5, 1, t5},
        {"spot pointing up: half a turn", 1, 30, {0, 3, 0}, {0, 1, 0}, t15, -1, -t15},
        {"directional pointing up", 2, 0, {0, 1, 0}, {4, 0, 0}, 1, 1, 1},
        {"directional pointing down: half a turn", 2, 0, {0, -1, 0}, {0, 0, 0}, 1, -1, -1},
        {"point light", 0, 0, {0, 0, 0}, {-1, 5, 2}, 1, 1, 1},
    };
    for (const auto& c : cases) {
        EPropLight record = Light(c.type);
        record.cone = c.cone;
        record.direction[0] = c.direction.x;
        record.direction[1] = c.direction.y;
        record.direction[2] = c.direction.z;
        record.position[0] = c.position.x;
        record.position[1] = c.position.y;
        record.position[2] = c.position.z;
        RClump* marker = nullptr;
        ASSERT_EQ(EBuildLightMarker(&marker, &record), RC_OK) << c.what;
        // Any earlier placement is undone first.
        const RVec away = {9, 9, 9};
        RMtx* m = RenderMatrixCreate();
        // Puts the marker at (9, 9, 9) beforehand. If the placement were added to this one and did
        // not replace it, every vertex would be off by 9.
        RenderMatrixTranslate(m, &away, RCOMBINE_REPLACE);
        RenderClumpTransform(marker, m, RCOMBINE_REPLACE);
        RenderMatrixDestroy(m);
        ASSERT_EQ(ELightMarkerTransform(marker, &record), RC_OK) << c.what;
        std::vector<RVec> local = LocalPoints(marker), world = WorldPoints(marker);
        // Each world vertex must be its local one scaled or turned by the row's factors and then
        // moved to the light's position.
        for (size_t i = 0; i < local.size(); ++i) {
            EXPECT_NEAR(world[i].x, local[i].x * c.sx + c.position.x, 1e-4f) << c.what << " vertex " << i;
            EXPECT_NEAR(world[i].y, local[i].y * c.sy + c.position.y, 1e-4f) << c.what << " vertex " << i;
            EXPECT_NEAR(world[i].z, local[i].z * c.sz + c.position.z, 1e-4f) << c.what << " vertex " << i;
        }
        RenderClumpDestroy(marker);
    }
}

TEST_F(Builders, MarkerOfAZeroDirectionPointsAlongMinusOnes)
{
    EPropLight record = Light(1);
    record.cone = 90.0f;   // the model's own width: the open end's radius equals its length
    // Light sets only the Y part of the direction, so clearing it leaves a zero vector, which has
    // no direction to normalise.
    record.direction[1] = 0.0f;
    record.position[0] = 1.0f;
    RClump* marker = nullptr;
    ASSERT_EQ(EBuildLightMarker(&marker, &record), RC_OK);
    ASSERT_EQ(ELightMarkerTransform(marker, &record), RC_OK);
    // The direction (-1, -1, -1) brought to unit length: each part is -1 / sqrt(3), about -0.577.
    const float k = -1.0f / sqrtf(3.0f);
    // The substituted direction is written back into the caller's record, not just used for the
    // transform.
    EXPECT_NEAR(record.direction[0], k, 1e-6f);
    EXPECT_NEAR(record.direction[1], k, 1e-6f);
    EXPECT_NEAR(record.direction[2], k, 1e-6f);
    // The apex stays on the light; the open end's centre lies a length along the direction.
    std::vector<RVec> local = LocalPoints(marker), world = WorldPoints(marker);
    // The model's apex is at its origin and it opens towards negative Y, so the lowest Y marks the
    // open end and its size is the model's length.
    float bottom = 0;
    for (const RVec& v : local)
        bottom = std::min(bottom, v.y);
    RVec centre = {0, 0, 0};
    int n = 0;
    for (size_t i = 0; i < local.size(); ++i) {
        if (local[i].x == 0 && local[i].y == 0 && local[i].z == 0) {
            EXPECT_NEAR(world[i].x, 1.0f, 1e-5f);
            EXPECT_NEAR(world[i].y, 0.0f, 1e-5f);
        }
        // Summing the vertices of the open end and dividing by their number gives its centre,
        // whichever way the marker is turned about its axis.
        if (fabsf(local[i].y - bottom) < 1e-6f) {
            centre.x += world[i].x;
            centre.y += world[i].y;
            centre.z += world[i].z;
            ++n;
        }
    }
    // Guards the divisions by n below.
    ASSERT_GT(n, 0);
    float length = -bottom;
    // The light stands at x = 1, so the centre's x is 1 plus the direction part times the length;
    // the other two start from 0. No scale enters, because half of 90 degrees has a tangent of 1.
    EXPECT_NEAR(centre.x / n, 1.0f + k * length, 1e-4f);
    EXPECT_NEAR(centre.y / n, k * length, 1e-4f);
    EXPECT_NEAR(centre.z / n, k * length, 1e-4f);
    RenderClumpDestroy(marker);
    EXPECT_EQ(ELightMarkerTransform(nullptr, &record), RC_FAIL);
}


TEST_F(Builders, ShowingMarkersLeavesSelectedAndDeletedLightsAlone)
{
    SceneKit kit;
    EPropScene sceneRecord{};
    RPartInst* scene = kit.Part(PART_SCENE, nullptr, sceneRecord);
    EPropLight record = Light(0);
    RPartInst* lights[3];
    for (RPartInst*& l : lights) {
        l = kit.Part(PART_LIGHT, scene, record);
        ASSERT_EQ(EBuildLightMarker(&SceneKit::Render<RLightRender>(l)->marker, &record), RC_OK);
    }
    // This light has no marker model. Showing and hiding must pass over it and must not make one.
    RPartInst* markerless = kit.Part(PART_LIGHT, scene, record);
    lights[1]->state = PARTSTATE_DELETED;
    // Stands in for the selection list: only the third light is reported as selected. The address
    // of a static int serves as a non-null answer and must not be read as a real entry.
    gEditSeams.selListItem = [selected = lights[2]](RPartInst* inst) {
        static int entry;
        return inst == selected ? reinterpret_cast<EdSelListEntry*>(&entry) : nullptr;
    };
    auto shown = [](RPartInst* l) {
        // A hidden clump is never picked: a pick straight at it tells whether it shows.
        RClump* m = SceneKit::Render<RLightRender>(l)->marker;
        RScene* s = RenderSceneCreate();
        RenderSceneClumpAdd(s, m);
        // The camera sits half a unit in front of the origin and looks at it, and the pick goes
        // through the middle of the 64 by 64 view, where the marker of a light at the origin lies.
        RCam* cam = RenderCameraCreate(64, 64);
        const RVec pos = {0, 0, 0.5f}, at = {0, 0, 0};
        RenderCameraPositionSet(cam, &pos);
        RenderCameraLookAt(cam, &at);
        RPickRecord hit = {};
        RenderScenePick(s, cam, 32, 32, &hit);
        // Taken out of the temporary scene before that is destroyed, because the marker belongs to
        // its light and is picked again later.
        RenderClumpRemove(m);
        RenderCameraDestroy(cam);
        RenderSceneDestroy(s);
        return hit.kind == RPICK_CLUMP;
    };
    // Shows that the pick finds a visible marker at all; without this, a miss after hiding would
    // prove nothing.
    ASSERT_TRUE(shown(lights[0]));
    ASSERT_EQ(ESceneLightMarkersShow(scene, 0), RC_OK);
    EXPECT_FALSE(shown(lights[0]));
    EXPECT_TRUE(shown(lights[1]));   // deleted: untouched
    EXPECT_TRUE(shown(lights[2]));   // selected: as the selection shows it
    // Flag 0x04 of the scene record holds the shown state, so hiding has to clear it as well as
    // the markers.
    EXPECT_EQ(SceneKit::Props<EPropScene>(scene)->flags & 0x04, 0u);
    ASSERT_EQ(ESceneLightMarkersShow(scene, 1), RC_OK);
    EXPECT_TRUE(shown(lights[0]));
    EXPECT_EQ(SceneKit::Props<EPropScene>(scene)->flags & 0x04, 0x04u);
    // Any other nonzero value shows the markers but does not set the flag.
    ASSERT_EQ(ESceneLightMarkersShow(scene, 0), RC_OK);
    // The flag was cleared just before, so it can only be set below if the value 2 set it.
    ASSERT_EQ(ESceneLightMarkersShow(scene, 2), RC_OK);
    EXPECT_TRUE(shown(lights[0]));
    EXPECT_EQ(SceneKit::Props<EPropScene>(scene)->flags & 0x04, 0u);
    EXPECT_EQ(SceneKit::Render<RLightRender>(markerless)->marker, nullptr);
    EXPECT_EQ(ESceneLightMarkersShow(nullptr, 1), RC_FAIL);
    // The seams are global and the handler above refers to a light of this test, so they are put
    // back to their defaults for the tests that follow.
    gEditSeams = EditSeams{};
}
