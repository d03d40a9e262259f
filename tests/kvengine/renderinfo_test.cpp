// Render statistics: root clumps, clumps and polygons of a view's scene.
#include <gtest/gtest.h>
#include <vector>
#include "kvengine.h"

namespace {

class Statistics : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(RenderOpen("MSWindows", 0), 0); }
    void TearDown() override { RenderClose(); }
};

} // namespace

TEST_F(Statistics, CallbacksCountEveryClumpAndPolygon)
{
    // One part of two 10-polygon children and no polygons of its own.
    RScene* scene = RenderSceneCreate();
    RClump* part = RenderClumpCreate(0, 0);
    for (int k = 0; k < 2; ++k) {
        RClump* child = RenderClumpCreate(3, 10);
        const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        std::vector<int32_t> indices;
        for (int i = 0; i < 10; ++i)
            indices.insert(indices.end(), {1, 2, 3});
        ASSERT_EQ(EClumpGeometryAdd(child, 3, points, nullptr, nullptr, 3, 10, indices.data()), RC_OK);
        RenderClumpChildAdd(part, child);
    }
    RenderSceneClumpAdd(scene, part);
    ERwInfo info = {};
    EXPECT_EQ(RenderSceneForAllClumps(scene, ForAllClumpsInScenePtr, &info), scene);
    EXPECT_EQ(info.polygons, 20u);
    EXPECT_EQ(info.clumps, 3u);
    // Counts add to what the record holds.
    EXPECT_EQ(ForAllClumpsInScenePtr(part, &info), part);
    EXPECT_EQ(info.polygons, 40u);
    EXPECT_EQ(info.clumps, 6u);
    // A missing clump or record stops the walk.
    EXPECT_EQ(ForAllClumpsInHierarchyPtr(nullptr, &info), nullptr);
    EXPECT_EQ(ForAllClumpsInScenePtr(part, nullptr), nullptr);
    EXPECT_EQ(info.clumps, 6u);
}
