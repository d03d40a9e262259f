// Triangles set up eight at a time get, bit for bit, what the set-up gives them one at a time:
// the wound corners, the box, the first corner, the depth plane and the shape, and the same
// refusals.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "rasterize.h"
#include "vertices.h"

namespace {

struct Case {
    const char* kind;
    int32_t X[3], Y[3];
    float d[3];
};

// Corners (fixed point) of a 1024 x 768 target's triangles, each kind many times over: tiny ones
// on a 1/16-pixel grid (edges through samples, boxes of one to four pixels that hit or miss),
// huge ones out to the guard band, thin slivers, both windings, and some without area.
std::vector<Case> Cases()
{
    std::mt19937 rng(8);
    auto in = [&](int32_t lo, int32_t hi) { return lo + (int32_t)(rng() % (uint32_t)(hi - lo + 1)); };
    auto depth = [&] { return 0.05f + (float)(rng() % 10000) / 9000.0f; };
    std::vector<Case> out;
    for (int n = 0; n < 3000; ++n) {
        Case c{"tiny", {}, {}, {depth(), depth(), depth()}};
        const int32_t x = 256 * in(1, 1020), y = 256 * in(1, 765);
        for (int k = 0; k < 3; ++k) {
            c.X[k] = x + 16 * in(-24, 24);
            c.Y[k] = y + 16 * in(-24, 24);
        }
        out.push_back(c);
    }
    for (int n = 0; n < 300; ++n) {
        Case c{"huge", {}, {}, {depth(), depth(), depth()}};
        for (int k = 0; k < 3; ++k) {
            c.X[k] = in(-1024 * 256, 2048 * 256);
            c.Y[k] = in(-768 * 256, 1536 * 256);
        }
        out.push_back(c);
    }
    for (int n = 0; n < 300; ++n) {
        Case c{"thin", {}, {}, {depth(), depth(), depth()}};
        const int32_t x = in(0, 1023 * 256), y = in(0, 767 * 256), dx = in(-90000, 90000), dy = in(-60000, 60000);
        c.X[0] = x;
        c.Y[0] = y;
        c.X[1] = x + dx;
        c.Y[1] = y + dy;
        c.X[2] = x + dx / 2 + in(-40, 40);
        c.Y[2] = y + dy / 2 + in(-40, 40);
        out.push_back(c);
    }
    for (int n = 0; n < 100; ++n) {
        Case c{"no area", {}, {}, {depth(), depth(), depth()}};
        const int32_t x = in(0, 1023 * 256), y = in(0, 767 * 256), dx = in(-2000, 2000), dy = in(-2000, 2000);
        for (int k = 0; k < 3; ++k) {
            c.X[k] = x + k * dx;
            c.Y[k] = y + k * dy;
        }
        out.push_back(c);
    }
    return out;
}

TEST(TriangleBatch, SetsUpAsOneAtATimeBitForBit)
{
    if (!rsHaveAvx2())
        GTEST_SKIP() << "no AVX2: triangles are set up one at a time only";
    const RTarget t{nullptr, nullptr, 1024, 0, 0, 1024, 768, true, nullptr, 768};
    const std::vector<Case> cases = Cases();
    // The first look passes on only triangles with a sample box, as it finds it.
    std::vector<RVData> verts;
    std::vector<RPolyDraw> polys;
    std::vector<RLook> looks;
    std::vector<const Case*> of;
    for (const Case& c : cases) {
        RLook l{(int32_t)polys.size(), 0, 0, {}};
        if (!rsSampleBox<int32_t>(t, std::min({c.X[0], c.X[1], c.X[2]}), std::min({c.Y[0], c.Y[1], c.Y[2]}),
                                  std::max({c.X[0], c.X[1], c.X[2]}), std::max({c.Y[0], c.Y[1], c.Y[2]}), l.box))
            continue;
        l.area = (int64_t)(c.X[1] - c.X[0]) * (c.Y[2] - c.Y[0]) - (int64_t)(c.Y[1] - c.Y[0]) * (c.X[2] - c.X[0]);
        const int32_t first = (int32_t)verts.size();
        for (int k = 0; k < 3; ++k) {
            RVData v{};
            v.X = c.X[k];
            v.Y = c.Y[k];
            v.d = c.d[k];
            verts.push_back(v);
        }
        polys.push_back(RPolyDraw{{first, first + 1, first + 2, first + 2}, nullptr, 3, l.i});
        looks.push_back(l);
        of.push_back(&c);
    }
    int refused = 0, smallDrawn = 0;
    // Batches of every size from one to eight.
    for (size_t first = 0, size = 1; first < looks.size(); first += size, size = size % 8 + 1) {
        const int32_t count = (int32_t)std::min(size, looks.size() - first);
        const RLook* lanes[8];
        for (int32_t j = 0; j < count; ++j)
            lanes[j] = &looks[first + (size_t)j];
        RTriBatch b;
        rsTriBatchAvx2(polys.data(), verts.data(), lanes, count, 1.0f, true, b);
        for (int32_t j = 0; j < count; ++j) {
            const RLook& l = *lanes[j];
            const Case& c = *of[(size_t)l.i];
            RTri tri;
            RTriShape shape;
            const bool drawn = l.area != 0 && rsTriSetupShapeBoxed(c.X, c.Y, c.d, l.area, l.box, tri, shape);
            const std::string what = std::string(c.kind) + " triangle " + std::to_string(l.i);
            ASSERT_EQ(!drawn, (b.refused >> j & 1) != 0) << what;
            refused += !drawn;
            if (!drawn)
                continue;
            smallDrawn += (l.box[2] - l.box[0] + 1) * (l.box[3] - l.box[1] + 1) <= kRsSampleTestMost;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(tri.X[k], b.X[k][j]) << what;
                EXPECT_EQ(tri.Y[k], b.Y[k][j]) << what;
            }
            const int32_t box[4] = {tri.bx0, tri.by0, tri.bx1, tri.by1};
            EXPECT_EQ(0, std::memcmp(box, l.box, sizeof box)) << what;
            const float plane[5] = {tri.x0, tri.y0, tri.d.base, tri.d.dx, tri.d.dy};
            const float batched[5] = {b.x0[j], b.y0[j], b.d0[j], b.ddx[j], b.ddy[j]};
            EXPECT_EQ(0, std::memcmp(plane, batched, sizeof plane)) << what;
            const double dims[5] = {shape.x10, shape.y10, shape.x20, shape.y20, shape.inv};
            const double dimsBatched[5] = {b.x10[j], b.y10[j], b.x20[j], b.y20[j], b.inv[j]};
            EXPECT_EQ(0, std::memcmp(dims, dimsBatched, sizeof dims)) << what;
            EXPECT_EQ(shape.swapped, (b.swapped >> j & 1) != 0) << what;
        }
    }
    // The table reaches every road: refusals, and small boxes that do cover a sample.
    EXPECT_GT(refused, 500);
    EXPECT_GT(smallDrawn, 500);
}

}  // namespace
