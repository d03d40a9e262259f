// The scene grid: line positions per plane, the limit on steps, subdivisions, spacing in
// other units, and what it looks like rendered.
#include <gtest/gtest.h>
#include <math.h>
#include <algorithm>
#include <set>
#include <vector>
#include "../../kvengine/core/scenebuild.h"
#include "scene_kit.h"

namespace {

class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int32_t capture[2] = {RDEVINFO_DC_CAPTURE, 16};
        ASSERT_NE(RenderOpenWithOptions("MSWindows", 0, 1, capture), 0);
    }
    void TearDown() override { RenderClose(); }
};

struct Line {
    RVec a, b;
};

// The lines of one clump: each polygon is (start, start, end).
std::vector<Line> LinesOf(RClump* c)
{
    std::vector<Line> lines;
    struct Walk {
        RClump* clump;
        std::vector<Line>* lines;
    } walk = {c, &lines};
    RenderClumpForAllPolygons(
        c,
        [](RPoly* p, void* arg) {
            Walk* w = static_cast<Walk*>(arg);
            int32_t idx[4] = {};
            EXPECT_EQ(RenderPolygonVerticesGet(p, idx, 4), 3);
            RVec v[3];
            for (int i = 0; i < 3; ++i)
                RenderClumpVertexGet(w->clump, idx[i], &v[i]);
            EXPECT_TRUE(v[0].x == v[1].x && v[0].y == v[1].y && v[0].z == v[1].z);
            w->lines->push_back({v[0], v[2]});
            return p;
        },
        &walk);
    return lines;
}

std::vector<RClump*> Children(RClump* parent)
{
    std::vector<RClump*> all;
    RenderClumpForAllInHierarchy(
        parent, [](RClump* c, void* arg) { static_cast<std::vector<RClump*>*>(arg)->push_back(c); return c; }, &all);
    all.erase(all.begin());
    return all;
}

float Get(const RVec& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Where the lines that run along `along` lie on axis `across`, and the span they all run.
struct Family {
    std::set<float> at;
    float from = 1e30f, to = -1e30f;
};

Family LinesAlong(const std::vector<Line>& lines, int along, int across)
{
    Family f;
    for (const Line& l : lines)
        if (Get(l.a, along) != Get(l.b, along)) {
            f.at.insert(Get(l.a, across));
            f.from = std::min(f.from, Get(l.a, along));
            f.to = std::max(f.to, Get(l.b, along));
        }
    return f;
}

std::set<float> Steps(int from, int to, float spacing)
{
    std::set<float> s;
    for (int k = from; k <= to; ++k)
        s.insert(float(k) * spacing);
    return s;
}

RClump* Build(float x0, float y0, float z0, float x1, float y1, float z1, float spacing, int32_t subdivisions = 0)
{
    float box[6] = {x0, y0, z0, x1, y1, z1};
    const float step[3] = {spacing, spacing, spacing};
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    RClump* grid = nullptr;
    EXPECT_EQ(EGridBuild(&grid, box, step, subdivisions, grey), RC_OK);
    return grid;
}

} // namespace

TEST_F(Grid, MainLinesCoverTheBoxWithASpacingToSpare)
{
    // Box (0, 0, 0)-(2.5, 1, 0) at 1 m: x from -1 to 3, y from -1 to 2, z from -1 to 1.
    RClump* grid = Build(0, 0, 0, 2.5f, 1, 0, 1);
    std::vector<RClump*> planes = Children(grid);
    ASSERT_EQ(planes.size(), 3u);
    const struct {
        int along, across;
        std::set<float> at;
        float from, to;
    } xy[] = {{1, 0, Steps(-1, 3, 1), -1, 2}, {0, 1, Steps(-1, 2, 1), -1, 3}},
      xz[] = {{2, 0, Steps(-1, 3, 1), -1, 1}, {0, 2, Steps(-1, 1, 1), -1, 3}},
      yz[] = {{1, 2, Steps(-1, 1, 1), -1, 2}, {2, 1, Steps(-1, 2, 1), -1, 1}};
    const decltype(xy)* expected[3] = {&xy, &xz, &yz};
    const int fixed[3] = {2, 1, 0};   // the plane's own axis stays 0
    for (int p = 0; p < 3; ++p) {
        std::vector<Line> lines = LinesOf(planes[size_t(p)]);
        for (const Line& l : lines)
            EXPECT_EQ(Get(l.a, fixed[p]) + Get(l.b, fixed[p]), 0.0f) << "plane " << p;
        for (const auto& e : *expected[p]) {
            Family f = LinesAlong(lines, e.along, e.across);
            EXPECT_EQ(f.at, e.at) << "plane " << p << " along " << e.along;
            EXPECT_EQ(f.from, e.from) << "plane " << p << " along " << e.along;
            EXPECT_EQ(f.to, e.to) << "plane " << p << " along " << e.along;
        }
    }

    // A box left of the origin: three steps below in x, one above.
    Family left = LinesAlong(LinesOf(Children(Build(-2, 0, 0, 0, 0, 0, 1))[0]), 1, 0);
    EXPECT_EQ(left.at, Steps(-3, 1, 1));
    // A huge box on a tiny spacing stops at 100 steps on each side.
    Family huge = LinesAlong(LinesOf(Children(Build(-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f, 0.01f))[0]), 1, 0);
    EXPECT_EQ(huge.at.size(), 201u);
    EXPECT_FLOAT_EQ(*huge.at.begin(), -1.0f);
    EXPECT_FLOAT_EQ(*huge.at.rbegin(), 1.0f);
    // An inverted box has its corners swapped whole: (1, 2, 3)-(5, 0, 0) reaches x = 5, and on
    // y it is no box at all, so y keeps a single step each way.
    std::vector<Line> swapped = LinesOf(Children(Build(5, 0, 0, 1, 2, 3, 1))[0]);
    EXPECT_EQ(LinesAlong(swapped, 1, 0).at, Steps(-1, 6, 1));
    EXPECT_EQ(LinesAlong(swapped, 0, 1).at, Steps(-1, 1, 1));
}

TEST_F(Grid, SubdivisionsAddGreyLinesBetweenMainLines)
{
    EXPECT_EQ(Children(Build(0, 0, 0, 1, 1, 1, 1, 1)).size(), 3u);
    RClump* grid = Build(0, 0, 0, 1, 1, 1, 1, 4);
    std::vector<RClump*> planes = Children(grid);
    ASSERT_EQ(planes.size(), 6u);
    // x from -1 to 2 in quarters, without the main positions.
    Family minor = LinesAlong(LinesOf(planes[3]), 1, 0);
    std::set<float> quarters;
    for (int k = -4; k <= 8; ++k)
        if (k % 4 != 0)
            quarters.insert(float(k) * 0.25f);
    EXPECT_EQ(minor.at, quarters);
    EXPECT_EQ(minor.from, -1.0f);
    EXPECT_EQ(minor.to, 2.0f);
    // Files that ask for absurd subdivisions get a bounded grid.
    std::vector<RClump*> many = Children(Build(0, 0, 0, 1, 1, 1, 1, 1 << 30));
    ASSERT_EQ(many.size(), 6u);
    EXPECT_EQ(LinesAlong(LinesOf(many[3]), 1, 0).at.size(), 3u * 9u);
}

TEST_F(Grid, RefusedSpacingsAndCounts)
{
    float box[6] = {0, 0, 0, 1, 1, 1};
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    for (float bad : {0.0f, -1.0f, NAN}) {
        const float spacing[3] = {1, bad, 1};
        RClump* grid = nullptr;
        EXPECT_EQ(EGridBuild(&grid, box, spacing, 0, grey), RC_FAIL) << bad;
        EXPECT_EQ(grid, nullptr);
    }
    const int32_t zero[3] = {1, 0, 1}, one[3] = {1, 1, 1};
    const float spacing[3] = {1, 1, 1};
    RClump* grid = nullptr;
    EXPECT_EQ(EGridMajorBuild(&grid, zero, one, spacing), RC_FAIL);
    EXPECT_EQ(grid, nullptr);
    const RVec a[2] = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(EGridLinesClump(1, 2, a, a, a, a), nullptr);
}

TEST_F(Grid, SceneGridFollowsItsSettings)
{
    SceneKit kit;
    EPropScene record{};
    record.boxMax[0] = 0.9f;
    record.grid.unit = UNIT_CENTIMETERS;
    record.grid.spacing[0] = record.grid.spacing[1] = record.grid.spacing[2] = 50;
    record.grid.flags = 0x02;
    RPartInst* scene = kit.Part(PART_SCENE, nullptr, record);
    RSceneRender* r = SceneKit::Render<RSceneRender>(scene);
    ASSERT_EQ(ESceneGridBuild(scene), RC_OK);
    ASSERT_NE(r->grid, nullptr);
    EXPECT_EQ(RenderSceneRootClumpCount(r->scene), 1);
    // 50 cm: main lines every half metre, from -0.5 to 1.0 in x.
    EXPECT_EQ(LinesAlong(LinesOf(Children(r->grid)[0]), 1, 0).at, Steps(-1, 2, 0.5f));

    // A refresh builds it again; with the flag clear it only takes it away.
    ASSERT_EQ(EdGridRefresh(scene), RC_OK);
    EXPECT_NE(r->grid, nullptr);
    EXPECT_EQ(RenderSceneRootClumpCount(r->scene), 1);
    SceneKit::Props<EPropScene>(scene)->grid.flags = 0;
    ASSERT_EQ(EdGridRefresh(scene), RC_OK);
    EXPECT_EQ(r->grid, nullptr);
    EXPECT_EQ(RenderSceneRootClumpCount(r->scene), 0);

    // Spacing 0 or an invalid unit: no grid, the code returned.
    SceneKit::Props<EPropScene>(scene)->grid.spacing[2] = 0;
    EXPECT_EQ(ESceneGridBuild(scene), RC_FAIL);
    EXPECT_EQ(r->grid, nullptr);
    SceneKit::Props<EPropScene>(scene)->grid.spacing[2] = 50;
    SceneKit::Props<EPropScene>(scene)->grid.unit = 40;
    EXPECT_EQ(ESceneGridBuild(scene), RC_FAIL);
    EXPECT_EQ(r->grid, nullptr);
    EXPECT_EQ(ESceneGridBuild(kit.Part(PART_SCENE)), RC_FAIL);   // no record, no box
    EXPECT_EQ(EdGridRefresh(nullptr), RC_FAIL);
}

TEST_F(Grid, RenderedGridShowsThePlaneColours)
{
    float box[6] = {0, 0, 0, 1, 1, 0};
    const float spacing[3] = {1, 1, 1};
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    RClump* grid = nullptr;
    ASSERT_EQ(EGridBuild(&grid, box, spacing, 0, grey), RC_OK);
    RScene* scene = RenderSceneCreate();
    RenderSceneClumpAdd(scene, grid);
    // Looking down -z on the XY plane, parallel, 4 m across 100 pixels: x = 1 is 25 pixels
    // right of the middle.
    RCam* cam = RenderCameraCreate(100, 100);
    ASSERT_EQ(ECameraPlace(cam, RPROJ_PARALLEL, 0, 0, 10, 0, 0, 0), RC_OK);
    RenderCameraViewWindowSet(cam, 2, 2);
    RenderCameraBegin(cam, nullptr);
    RenderCameraViewportInvalidate(cam);
    RenderCameraViewportClear(cam);
    RenderSceneDraw(scene);
    RenderCameraEnd(cam);
    HDC dc = RenderCameraBufferGet(cam);
    auto like = [](COLORREF c, int r, int g, int b) {
        return abs(GetRValue(c) - r) <= 2 && abs(GetGValue(c) - g) <= 2 && abs(GetBValue(c) - b) <= 2;
    };
    // The XY plane's lines show 0.7 of (1, 0.5, 0.5); between them the black background.
    COLORREF line = GetPixel(dc, 75, 40), between = GetPixel(dc, 62, 40);
    EXPECT_TRUE(like(line, 178, 89, 89)) << std::hex << line;
    EXPECT_TRUE(like(between, 0, 0, 0)) << std::hex << between;
    RenderCameraDestroy(cam);
}
