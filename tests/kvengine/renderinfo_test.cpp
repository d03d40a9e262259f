// Render statistics: root clumps, clumps and polygons of a view's scene.
#include <gtest/gtest.h>
#include <vector>
#include "kvengine.h"
#include "scene_kit.h"

namespace {

class Statistics : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(RenderOpen("MSWindows", 0), 0); }
    void TearDown() override { RenderClose(); }
};

// A part's clump of no polygons of its own and two children of 10 polygons each.
RClump* PartOfTwoTens()
{
    // The part adds one clump but no polygons, so with its two children a walk must find 3 clumps
    // and 2 x 10 = 20 polygons. Both tests rely on these sums.
    RClump* part = RenderClumpCreate(0, 0);
    for (int k = 0; k < 2; ++k) {
        RClump* child = RenderClumpCreate(3, 10);
        const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        std::vector<int32_t> indices;
        // The ten polygons are the same triangle over and over. With three points given, the
        // indices 1, 2, 3 count from 1, not 0.
        for (int i = 0; i < 10; ++i)
            indices.insert(indices.end(), {1, 2, 3});
        EXPECT_EQ(EClumpGeometryAdd(child, 3, points, nullptr, nullptr, 3, 10, indices.data()), RC_OK);
        RenderClumpChildAdd(part, child);
    }
    return part;
}

} // namespace

TEST_F(Statistics, AViewsSceneIsCounted)
{
    SceneKit kit;
    kit.StartEngine();
    RFile* file = nullptr;
    RPartInst* doc = kit.Document(&file);
    EPropScene record{};
    RPartInst* scene = kit.Part(PART_SCENE, doc, record);
    RenderSceneClumpAdd(SceneKit::Render<RSceneRender>(scene)->scene, PartOfTwoTens());
    int32_t view = kit.ViewMapAdd(doc, scene, kit.Part(PART_VIEW, scene), nullptr);
    ERwInfo info = {};
    ASSERT_EQ(RwInfoGet(view, &info), RC_OK);
    EXPECT_EQ(info.rootClumps, 1u);
    EXPECT_EQ(info.polygons, 20u);
    // The part itself and its two children; the part counts although it has no polygons.
    EXPECT_EQ(info.clumps, 3u);
    // The root clump count is set, the rest added to what the record holds.
    ASSERT_EQ(RwInfoGet(view, &info), RC_OK);
    EXPECT_EQ(info.rootClumps, 1u);
    // 20 from the first call plus 20 from this one, because the record was not cleared in between.
    EXPECT_EQ(info.polygons, 40u);
    EXPECT_EQ(info.clumps, 6u);
    EXPECT_EQ(RwInfoGet(view, nullptr), RC_FAIL);
    EXPECT_EQ(RwInfoGet(view + 1, &info), RC_FAIL);
    EXPECT_EQ(RwInfoGet(-1, &info), RC_FAIL);
    // Still 6 after the refused calls: a failed lookup of the view leaves the caller's record as
    // it was.
    EXPECT_EQ(info.clumps, 6u);
}

TEST_F(Statistics, CallbacksStopOnNothing)
{
    RClump* part = PartOfTwoTens();
    ERwInfo info = {};
    EXPECT_EQ(ForAllClumpsInScenePtr(part, &info), part);
    EXPECT_EQ(info.polygons, 20u);
    EXPECT_EQ(ForAllClumpsInHierarchyPtr(nullptr, &info), nullptr);
    EXPECT_EQ(ForAllClumpsInScenePtr(part, nullptr), nullptr);
    // The two calls that returned null added nothing to the 3 clumps of the first walk.
    EXPECT_EQ(info.clumps, 3u);
    // This part was not put into a scene, so the test destroys it itself.
    RenderClumpDestroy(part);
}
