// Part scale from the model's extents and the wanted size, the scale a clump's matrix
// carries, and texture tiling: tiles in inches, stretching, centring and the aspect table.
#include <gtest/gtest.h>
#include <math.h>
#include <vector>
#include "../../kvengine/core/scenebuild.h"
#include "scene_kit.h"

namespace {

class Scaling : public ::testing::Test {
protected:
    // The clumps and matrices of these tests are made through the render library, so it has to be
    // open before a test body runs.
    void SetUp() override { ASSERT_NE(RenderOpen("MSWindows", 0), 0); }
    void TearDown() override { RenderClose(); }
};

// Scales first, then turns, then moves. In this order the scale acts along the model's own axes
// and can be read back after the turn; scaling after the turn would skew the box.
void Place(RClump* c, RVec scale, float degrees, RVec move)
{
    RMtx* m = RenderMatrixCreate();
    const RVec up = {0.3f, 1, 0.2f};
    RenderMatrixScale(m, &scale, RCOMBINE_REPLACE);
    RenderMatrixRotate(m, &up, degrees, RCOMBINE_AFTER);
    RenderMatrixTranslate(m, &move, RCOMBINE_AFTER);
    RenderClumpTransform(c, m, RCOMBINE_REPLACE);
    RenderMatrixDestroy(m);
}

EPropTexture Texture(uint32_t flags, float width, float height, EUnit unit = UNIT_INCHES)
{
    // Fields not set here start at zero, so a case depends on the unit, the tile size and the
    // flags alone.
    EPropTexture t{};
    t.unit = unit;
    t.tileWidth = width;
    t.tileHeight = height;
    t.flags = flags;
    return t;
}

} // namespace

TEST_F(Scaling, SizesScalesAndUnits)
{
    // A model of 0.5 x 1 x 2 metres.
    RClump* model = BoxClump(0.5f, 1, 2);
    // With no size set, the factor gives the scale and the sizes are filled in: 0.5 x 2 = 1 m.
    // Once one axis is set, scale is size over extent, and an unset axis gets 1 and not the
    // factor: {1, 0, 3} on 0.5 x 1 x 2 gives {2, 1, 1.5}, with the missing size filled in as 1.
    const struct {
        const char* what;
        EUnit unit;
        float size[3];
        float factor;
        float scale[3];
        float sizeAfter[3];
    } cases[] = {
        {"no size: the factor", UNIT_METERS, {0, 0, 0}, 2, {2, 2, 2}, {1, 2, 4}},
        {"one axis unset", UNIT_METERS, {1, 0, 3}, 2, {2, 1, 1.5f}, {1, 1, 3}},
        {"centimetres", UNIT_CENTIMETERS, {50, 100, 200}, 1, {1, 1, 1}, {50, 100, 200}},
        {"negative means unset", UNIT_CENTIMETERS, {-1, 200, -5}, 1, {1, 2, 1}, {50, 200, 200}},
    };
    for (const auto& c : cases) {
        // Copied because EPartScaleCompute writes the missing sizes back into the array, while the
        // table is const.
        float size[3] = {c.size[0], c.size[1], c.size[2]}, scale[3] = {};
        ASSERT_EQ(EPartScaleCompute(model, c.unit, size, c.factor, scale), RC_OK) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(scale[i], c.scale[i]) << c.what << " axis " << i;
            EXPECT_FLOAT_EQ(size[i], c.sizeAfter[i]) << c.what << " axis " << i;
        }
    }
    // The nines show that a refused call leaves the scale as it was. The factor 0 is refused here,
    // where no axis has a size to take its place.
    float size[3] = {0, 0, 0}, scale[3] = {9, 9, 9};
    EXPECT_EQ(EPartScaleCompute(model, UNIT_METERS, size, 0, scale), RC_FAIL);
    EXPECT_EQ(EPartScaleCompute(model, 42, size, 1, scale), RC_FAIL);
    EXPECT_EQ(EPartScaleCompute(nullptr, UNIT_METERS, size, 1, scale), RC_FAIL);
    EXPECT_EQ(scale[0], 9.0f);

    // Filling a missing size from the model: only when no axis is set.
    float fit[3] = {0, 0, 0};
    // The model is 50 x 100 x 200 cm, and the factor 2 doubles it.
    ASSERT_EQ(EPartSizeFit(model, UNIT_CENTIMETERS, fit, 2), RC_OK);
    EXPECT_FLOAT_EQ(fit[0], 100);
    EXPECT_FLOAT_EQ(fit[1], 200);
    EXPECT_FLOAT_EQ(fit[2], 400);
    float given[3] = {0, 7, 0};
    // One given axis is enough for the call to succeed and leave the zeros beside it alone.
    ASSERT_EQ(EPartSizeFit(model, UNIT_CENTIMETERS, given, 2), RC_OK);
    EXPECT_EQ(given[0], 0.0f);
    float none[3] = {0, 0, 0};
    EXPECT_EQ(EPartSizeFit(model, UNIT_METERS, none, 0), RC_FAIL);
    EXPECT_EQ(EPartSizeFit(model, -3, none, 1), RC_FAIL);

    float k = 0;
    ASSERT_EQ(EUnitFactorGet(UNIT_FEET, UNIT_INCHES, &k), RC_OK);
    EXPECT_FLOAT_EQ(k, 12.0f);
    EXPECT_EQ(EUnitFactorGet(UNIT_FEET, 15, &k), RC_FAIL);
}

TEST_F(Scaling, ClumpScaleSurvivesTurnsAndMoves)
{
    RClump* c = BoxClump(1, 1, 1);
    // The axis of the turn lies along none of the box's axes, so the turn mixes the matrix
    // entries. The scale has to come from the lengths of the matrix's axes; its diagonal would
    // give other numbers.
    Place(c, {2, 3, 0.5f}, 37, {4, -5, 6});
    float s[3] = {};
    ASSERT_EQ(EClumpScaleGet(c, s), RC_OK);
    EXPECT_NEAR(s[0], 2.0f, 1e-5f);
    EXPECT_NEAR(s[1], 3.0f, 1e-5f);
    EXPECT_NEAR(s[2], 0.5f, 1e-5f);
    // Nothing to read leaves (1, 1, 1).
    EXPECT_EQ(EClumpScaleGet(nullptr, s), RC_FAIL);
    // s still held 2, 3 and 0.5 from the call before, so the ones were written by the failing
    // call.
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[2], 1.0f);
}

TEST_F(Scaling, TilesInInchesAndCentring)
{
    // The scale is 4 inches over the tile size, times the part's scale: a tile of 1 x 0.5 feet
    // gives 4 / 12 x 3 = 1 and 4 / 6 x 3 = 2. The 3 counts for v too, although the part is scaled
    // along x alone. Centring moves the middle of the model to the middle of a tile: 2.5 / 2 +
    // 0.25 = 1.5 and 3.5 / 2 + 0.75 = 2.5. Stretching is 1 over the largest coordinate and ignores
    // both tile size and part scale.
    const struct {
        const char* what;
        float u, v;                 // the model's largest texture coordinates
        float partScale;
        EPropTexture texture;
        float scale[2], offset[2];
    } cases[] = {
        {"4-inch tile", 1, 1, 1, Texture(0, 4, 4), {1, 1}, {0, 0}},
        {"8-inch tile", 1, 1, 1, Texture(0, 8, 8), {0.5f, 0.5f}, {0, 0}},
        {"8-inch tile centred", 1, 1, 1, Texture(TEXFLAG_CENTRE, 8, 8), {0.5f, 0.5f}, {0.25f, 0.25f}},
        {"centred at 2.5 and 3.5 repeats", 2.5f, 3.5f, 1, Texture(TEXFLAG_CENTRE, 4, 4), {1, 1}, {0.25f, 0.75f}},
        {"tile in feet, part scaled by 3", 1, 1, 3, Texture(0, 1, 0.5f, UNIT_FEET), {1, 2}, {0, 0}},
        {"stretched", 2, 4, 3, Texture(TEXFLAG_STRETCH, 0, 0), {0.5f, 0.25f}, {0, 0}},
    };
    for (const auto& c : cases) {
        RClump* def = BoxClump(1, 1, 1, c.u, c.v);
        // The definition supplies the untouched texture coordinates and the instance supplies the
        // part's scale through its matrix.
        RClump* inst = RenderClumpDuplicate(def);
        Place(inst, {c.partScale, 1, 1}, 0, {0, 0, 0});
        float scale[2] = {}, offset[2] = {};
        ASSERT_EQ(ETextureTilingCompute(inst, def, &c.texture, scale, offset), RC_OK) << c.what;
        EXPECT_FLOAT_EQ(scale[0], c.scale[0]) << c.what;
        EXPECT_FLOAT_EQ(scale[1], c.scale[1]) << c.what;
        EXPECT_FLOAT_EQ(offset[0], c.offset[0]) << c.what;
        EXPECT_FLOAT_EQ(offset[1], c.offset[1]) << c.what;
    }
}

TEST_F(Scaling, AspectTableCells)
{
    // A model twice as wide as high in texture coordinates (rb = 2) on tiles of aspect 1 (the
    // model is relatively wider) and 4 (it is not).
    const uint32_t fit = TEXFLAG_STRETCH | TEXFLAG_KEEP_ASPECT;
    const uint32_t centre = TEXFLAG_CENTRE, clip = TEXFLAG_ALLOW_CLIP;
    // Take the first cell: u runs to 2 x 0.5 = 1 and fills the tile, v runs to 0.5, and the offset
    // 0.25 centres it. In the second, u runs to 8, and 4 - 3.5 = 0.5 is again a tile's middle. At
    // aspect 4 without clipping, centring changes the v scale as well: 2 with it, 0.125 without.
    const struct {
        uint32_t flags;
        float ra;
        float su, sv, ou, ov;
    } cells[] = {
        {centre | clip, 1, 0.5f, 0.5f, 0, 0.25f},
        {centre | clip, 4, 4, 1, -3.5f, 0},
        {centre, 1, 1, 1, 0.5f, 0},
        {centre, 4, 0.5f, 2, 0, 0.5f},
        {clip, 1, 0.5f, 0.5f, 0, 0},
        {clip, 4, 4, 1, 0, 0},
        {0, 1, 1, 1, 0, 0},
        {0, 4, 0.5f, 0.125f, 0, 0},
    };
    RClump* def = BoxClump(1, 1, 1, 2, 1);
    RClump* inst = RenderClumpDuplicate(def);
    for (const auto& c : cells) {
        // A height of 1 makes the width equal to the aspect, and the shared unit cancels out of
        // the ratio.
        EPropTexture t = Texture(fit | c.flags, c.ra, 1, UNIT_FEET);
        float scale[2] = {}, offset[2] = {};
        ASSERT_EQ(ETextureTilingCompute(inst, def, &t, scale, offset), RC_OK);
        EXPECT_FLOAT_EQ(scale[0], c.su) << "flags " << c.flags << ", aspect " << c.ra;
        EXPECT_FLOAT_EQ(scale[1], c.sv) << "flags " << c.flags << ", aspect " << c.ra;
        EXPECT_FLOAT_EQ(offset[0], c.ou) << "flags " << c.flags << ", aspect " << c.ra;
        EXPECT_FLOAT_EQ(offset[1], c.ov) << "flags " << c.flags << ", aspect " << c.ra;
    }
}

TEST_F(Scaling, TilingRefusalsChangeNothing)
{
    RClump* def = BoxClump(1, 1, 1);
    RClump* inst = RenderClumpDuplicate(def);
    // A stretched texture may have a tile height of 0, as shown above, but keeping the aspect
    // divides by it. NAN compares false with every number, so a plain test for "not above 0"
    // written as <= 0 would let it through.
    const struct {
        const char* what;
        EPropTexture texture;
        RClump* model;
    } refused[] = {
        {"tile width 0", Texture(0, 0, 4), def},
        {"tile height below 0", Texture(0, 4, -1), def},
        {"aspect of a tile height 0", Texture(TEXFLAG_STRETCH | TEXFLAG_KEEP_ASPECT, 4, 0), def},
        {"tile not a number", Texture(0, NAN, 4), def},
        {"invalid unit", Texture(0, 4, 4, 77), def},
        {"no texture coordinates", Texture(0, 4, 4), BoxClump(1, 1, 1, 0, 0)},
        {"no model", Texture(0, 4, 4), nullptr},
    };
    for (const auto& r : refused) {
        // The sevens stand for a caller's earlier values, which a refused call must leave in
        // place.
        float scale[2] = {7, 7}, offset[2] = {7, 7};
        EXPECT_EQ(ETextureTilingCompute(inst, r.model, &r.texture, scale, offset), RC_FAIL) << r.what;
        EXPECT_EQ(scale[0], 7.0f) << r.what;
        EXPECT_EQ(offset[1], 7.0f) << r.what;
    }
}

TEST_F(Scaling, TilingAppliesToInstancesOfADefinition)
{
    SceneKit kit;
    RPartDef* def = kit.Definition(PART_3D);
    RClump* model = BoxClump(1, 1, 1, 1, 1);
    // The tiling is worked out from the clump of the part's definition, so the part needs both
    // this link and its def set before the call.
    static_cast<RPart3dRender*>(def->render)->clump = model;
    RPartInst* part = kit.Part(PART_3D);
    part->def = def;
    RClump* clump = RenderClumpDuplicate(model);
    EPropTexture eight = Texture(TEXFLAG_CENTRE, 8, 8);
    ASSERT_EQ(ETextureTilingApply(part, clump, &eight), RC_OK);
    float u = 0, v = 0;
    RenderClumpVertexUVGet(clump, 3, &u, &v);   // (1, 1) on the model
    // The 8-inch tile halves the coordinate and centring adds a quarter: 1 x 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(u, 0.75f);
    EXPECT_FLOAT_EQ(v, 0.75f);
    // The definition's own clump, or a part without a definition, keeps its coordinates.
    ASSERT_EQ(ETextureTilingApply(part, model, &eight), RC_OK);
    RenderClumpVertexUVGet(model, 3, &u, &v);
    // Had the tiling been applied to the definition's clump, this would read 0.75, and later
    // instances would start from shrunken coordinates.
    EXPECT_EQ(u, 1.0f);
    RPartInst* loose = kit.Part(PART_3D);
    ASSERT_EQ(ETextureTilingApply(loose, clump, &eight), RC_OK);
    EPropTexture zero = Texture(0, 0, 8);
    // A refusal of the tile size is passed on to the caller and not taken for a part without
    // tiling.
    EXPECT_EQ(ETextureTilingApply(part, clump, &zero), RC_FAIL);
    EXPECT_EQ(ETextureTilingApply(part, clump, nullptr), RC_FAIL);
}
