// Snap faces from a part's face word, grid snapping of a box's face centres, snapping to the
// faces of the Align to Part targets, and those snaps through a move and a place.
#include <math.h>
#include <string>
#include <vector>
#include "ghost_kit.h"
#include "scene_kit.h"

namespace {

// Seven face points that tell each other apart: centre, then faces x0, x1, y0, y1, z0, z1.
const float kPoints[21] = {5, 5, 5, 1, 5, 5, 9, 5, 5, 5, 1, 5, 5, 9, 5, 5, 5, 1, 5, 5, 9};

std::vector<EdFaceCode> Codes(LList* faces)
{
    std::vector<EdFaceCode> codes;
    for (LListItem* it = LListHead(faces); it; it = LListItemNext(it))
        codes.push_back(static_cast<EdFace*>(it->data)->code);
    return codes;
}

TEST(SnapFaces, ComeFromTheFourBitCodesOfTheFaceWord)
{
    const struct {
        uint32_t word;
        std::vector<EdFaceCode> codes;
    } cases[] = {
        {0x98, {8, 9}},                 // bottom, then top
        {0x908, {8}},                   // the 0 nibble ends the list
        {0xF78, {8}},                   // 7 and 15 are no faces
        {0x898, {9, 8}},                // a repeated code moves to the later place
        {0xEA6C54, {4, 5, 12, 6, 10, 14}},
        {0, {}},
    };
    for (const auto& c : cases) {
        LList* faces = EdFaceListNew();
        ASSERT_EQ(EdFaceListBuild(faces, c.word, kPoints), RC_OK);
        EXPECT_EQ(Codes(faces), c.codes) << std::hex << c.word;
        EdFaceListDel(faces);
    }
    // Each code's point and inward direction.
    const struct {
        EdFaceCode code;
        int point;
        float direction[3];
    } faces[] = {{4, 1, {1, 0, 0}},  {5, 2, {-1, 0, 0}}, {6, 0, {1, 0, 0}},  {8, 3, {0, 1, 0}},  {9, 4, {0, -1, 0}},
                 {10, 0, {0, 1, 0}}, {12, 5, {0, 0, 1}}, {13, 6, {0, 0, -1}}, {14, 0, {0, 0, 1}}};
    for (const auto& f : faces) {
        LList* list = EdFaceListNew();
        ASSERT_EQ(EdFaceListBuild(list, static_cast<uint32_t>(f.code), kPoints), RC_OK);
        const EdFace* face = EdFaceFirst(list);
        ASSERT_NE(face, nullptr);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(face->point[a], kPoints[3 * f.point + a]) << f.code;
            EXPECT_EQ(face->direction[a], f.direction[a]) << f.code;
        }
        EdFaceListDel(list);
    }
    EXPECT_EQ(EdFaceListBuild(nullptr, 0x8, kPoints), RC_FAIL);
    EXPECT_EQ(EdFaceFirst(nullptr), nullptr);
}

TEST(SnapFaces, AddingACodeAgainMovesItToTheEnd)
{
    LList* faces = EdFaceListNew();
    ASSERT_EQ(EdFaceListBuild(faces, 0xC98, kPoints), RC_OK);
    ASSERT_EQ(EdFaceAdd(faces, 8, kPoints, kPoints), RC_OK);
    EXPECT_EQ(Codes(faces), (std::vector<EdFaceCode>{9, 12, 8}));
    ASSERT_EQ(EdFaceRemove(faces, 12), RC_OK);
    ASSERT_EQ(EdFaceRemove(faces, 4), RC_OK);
    EXPECT_EQ(Codes(faces), (std::vector<EdFaceCode>{9, 8}));
    EdFaceListDel(faces);
    EXPECT_EQ(EdFaceRemove(nullptr, 8), RC_FAIL);
}

// Overlap counts touching intervals; the nearest offset keeps the earlier of equal magnitudes.
TEST(SnapIntervals, OverlapAndNearestOffset)
{
    EXPECT_EQ(EdSnapOverlap(0, 1, 1, 2), 1);
    EXPECT_EQ(EdSnapOverlap(0, 1, 1.01f, 2), 0);
    EXPECT_EQ(EdSnapOverlap(1.01f, 2, 0, 1), 0);
    EXPECT_EQ(EdSnapOverlap(0, 3, 1, 2), 1);
    const struct {
        float a1, a2, b1, b2, best, want;
    } cases[] = {
        {0, 1, -3, 1.2f, 1, 0.2f},      // high faces flush
        {0, 1, -3, 0.5f, 1, 0.5f},      // low face onto high face, before the equal -0.5
        {0, 1, 1.1f, 2, 1, 0.1f},       // high face against low face
        {0, 1, 0.05f, 3, 1, 0.05f},     // low faces flush
        {0, 1, 5, 6, 1, 1},             // nothing nearer than the best so far
    };
    for (const auto& c : cases) {
        float best = c.best;
        EXPECT_EQ(EdSnapNearest(c.a1, c.a2, c.b1, c.b2, &best), RC_OK);
        EXPECT_FLOAT_EQ(best, c.want) << c.b1 << " " << c.b2;
    }
}

class GridSnap : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(RenderOpen("MSWindows", 0), 0); }
    void TearDown() override { RenderClose(); }
};

// Spacing 1 m in 4 subdivisions (cells of 0.25 m): a box whose bottom, middle and top share
// one fraction on y, and whose x and z faces lie well between grid lines.
TEST_F(GridSnap, FaceCentresWithinTheToleranceOfALineSnapToIt)
{
    const float nan = nanf("");
    const struct {
        const char* name;
        float height, bottom, spacing, tolerance;
        int32_t subdivisions;
        ResultCode rc;
        float y;
        int32_t snapped;
    } cases[] = {
        {"f 0.16 goes down", 0.5f, 1.04f, 1, 0.2f, 4, RC_OK, 1.0f, 1},
        {"f 0.84 goes up", 0.5f, 0.96f, 1, 0.2f, 4, RC_OK, 1.0f, 1},
        {"f 0.4 stays", 0.5f, 1.10f, 1, 0.2f, 4, RC_OK, 1.10f, 0},
        {"lo wins a tie", 0.125f, 1.0625f, 1, 0.3f, 4, RC_OK, 1.0f, 1},
        {"no subdivisions", 0.5f, 1.04f, 1, 0.2f, 0, RC_OK, 1.04f, 0},
        {"spacing 0", 0.5f, 1.04f, 0, 0.2f, 4, RC_FAIL, 1.04f, 0},
        {"spacing not a number", 0.5f, 1.04f, nan, 0.2f, 4, RC_OK, 1.04f, 0},
        {"tolerance not a number", 0.5f, 1.04f, 1, nan, 4, RC_OK, 1.04f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RClump* box = BoxClump(0.05f, c.height, 0.05f);
        // The box stands elsewhere: only where it would be at the target counts.
        const RVec away = {5.3f, 7.7f, -3.1f};
        RMtx* m = RenderMatrixCreate();
        RenderMatrixTranslate(m, &away, RCOMBINE_REPLACE);
        RenderClumpTransform(box, m, RCOMBINE_REPLACE);
        RenderMatrixDestroy(m);
        EPropGrid grid{};
        grid.unit = 3;
        grid.tolerance = c.tolerance;
        grid.spacing[0] = grid.spacing[1] = grid.spacing[2] = c.spacing;
        grid.subdivisions = c.subdivisions;
        float target[3] = {0.1f, c.bottom, 0.1f};
        int32_t snapped = 0;
        EXPECT_EQ(EdSnapToGrid(box, target, &grid, &snapped), c.rc);
        EXPECT_NEAR(target[1], c.y, 1e-5f);
        EXPECT_EQ(target[0], 0.1f);
        EXPECT_EQ(target[2], 0.1f);
        EXPECT_EQ(snapped, c.snapped);
        RenderClumpDestroy(box);
    }
}

class PartSnap : public GhostDrag {
protected:
    // A target of the part list whose world box is given (min x, y, z, max x, y, z).
    void Target(RPartInst* inst, const float* box)
    {
        ASSERT_EQ(EdPartListItemAdd(inst, ref.scene, ref.view, file), RC_OK);
        auto* item = static_cast<EdPartListItem*>(LListTail(EdPartListGet())->data);
        if (box)
            EdBoxCorners(box, item->corners);
    }
    // The top of the part at (2, 0, 0), a target.
    float TallTop() const
    {
        return static_cast<EdPartListItem*>(LListHead(EdPartListGet())->data)->corners[13];
    }
};

// Distance 0.1 m: a ghost over a target drops onto it from 0.05 m, not from 0.15 m.
TEST_F(PartSnap, AGhostWithinTheDistanceMeetsTheTargetsFace)
{
    EdDragItem* g = Add(Child(PART_3D, 0));
    const EPropAlign align = {3, 0.1f, 1, 0};
    int32_t snapped = 0;
    float target[3] = {2, 1, 0};
    EXPECT_EQ(EdSnapToParts(g, target, nullptr, &align, &snapped), RC_OK);
    EXPECT_EQ(snapped, 0) << "no part list, no targets";
    Target(Child(PART_3D, 1), nullptr);
    const float top = TallTop();
    const struct {
        float above, y;
        int32_t snapped;
    } cases[] = {{0.05f, top, 1}, {0.15f, top + 0.15f, 0}};
    for (const auto& c : cases) {
        float at[3] = {2, top + c.above, 0};
        snapped = 0;
        EXPECT_EQ(EdSnapToParts(g, at, nullptr, &align, &snapped), RC_OK);
        EXPECT_NEAR(at[1], c.y, 1e-5f) << c.above;
        EXPECT_EQ(snapped, c.snapped) << c.above;
    }
    // A distance that is not a number snaps nothing.
    const EPropAlign broken = {3, nanf(""), 1, 0};
    float at[3] = {2, top + 0.05f, 0};
    snapped = 0;
    EXPECT_EQ(EdSnapToParts(g, at, nullptr, &broken, &snapped), RC_OK);
    EXPECT_EQ(snapped, 0);
    EXPECT_EQ(at[1], top + 0.05f);
}

// Two targets offer the same magnitude, one below the ghost and one above: the earlier wins.
TEST_F(PartSnap, TheEarlierOfEqualTargetsWins)
{
    EdDragItem* g = Add(Child(PART_3D, 0));
    float box[6];
    RenderClumpBoxGet(g->box, box);
    // The ghost's box at the target (0, 1, 0); offsets of 1/16 m are exact in floats.
    const float low = box[1] + 1.0f, high = box[4] + 1.0f;
    const float below[6] = {box[0], low - 2.0f, box[2], box[3], low - 0.0625f, box[5]};
    const float above[6] = {box[0], high + 0.0625f, box[2], box[3], high + 2.0f, box[5]};
    const EPropAlign align = {3, 0.1f, 1, 0};
    const struct {
        const float* first;
        const float* second;
        float y;
    } cases[] = {{below, above, 0.9375f}, {above, below, 1.0625f}};
    for (const auto& c : cases) {
        Target(Child(PART_3D, 1), c.first);
        Target(Child(PART_3D, 3), c.second);
        float target[3] = {0, 1, 0};
        int32_t snapped = 0;
        EXPECT_EQ(EdSnapToParts(g, target, nullptr, &align, &snapped), RC_OK);
        EXPECT_EQ(target[1], c.y);
        EdPartListDestroy();
    }
}

// Under Align to Part a place snaps the lead's first face, and a move the lead's box, by the
// scene's distance (0.15 m); the point given is snapped in place.
TEST_F(PartSnap, PlaceAndMoveSnapByTheScenesSettings)
{
    EdDragItem* g = Add(Child(PART_3D, 0));
    Target(Child(PART_3D, 1), nullptr);
    const float top = TallTop();
    float hit[3] = {2.05f, top + 0.12f, 0};
    const float up[3] = {0, 1, 0};
    ASSERT_EQ(EdDragPlace(hit, up, EDITMODE_ALIGN_PART, ref.scene), RC_OK);
    RVec at{};
    RenderClumpPositionGet(g->box, &at);
    EXPECT_NEAR(at.x, 2.0f, 1e-5f) << "flush with the target's sides";
    EXPECT_NEAR(at.y, top, 1e-5f) << "the bottom face on the target's top";
    EXPECT_NEAR(hit[1], top, 1e-5f);
    EXPECT_EQ(g->changed, 0x76u) << "z did not move";
    ExpectNear(Rebuilt(g), World(g->box), 1e-4f);

    float away[3] = {-0.5f, 0.25f, 3.0f};
    ASSERT_EQ(EdDragMove(away, EDITMODE_ALIGN_PART, ref.scene), RC_OK);
    RenderClumpPositionGet(g->box, &at);
    EXPECT_NEAR(at.y, 0.25f, 1e-5f) << "nothing near";
    float target[3] = {2, top + 0.1f, 0};
    ASSERT_EQ(EdDragMove(target, EDITMODE_ALIGN_PART, ref.scene), RC_OK);
    RenderClumpPositionGet(g->box, &at);
    EXPECT_NEAR(at.y, top, 1e-5f);
    EXPECT_NEAR(target[1], top, 1e-5f);
}

} // namespace
