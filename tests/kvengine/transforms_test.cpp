// The drag transforms on ghosts of an opened project: moving, lifting, placing, turning and
// resizing the group, each refused per ghost by its lock word, and the orientation read back
// into the working record so that the builder makes the ghost's matrix again.
#include <math.h>
#include <functional>
#include <string>
#include "ghost_kit.h"

namespace {

constexpr float kTight = 1e-4f;

std::array<float, 3> PositionOf(RClump* clump)
{
    RVec v{};
    RenderClumpPositionGet(clump, &v);
    return {v.x, v.y, v.z};
}

// A world direction of the box's own frame (row r of its world matrix), normalised.
std::array<float, 3> AxisOf(RClump* clump, int r)
{
    Matrix16 m = World(clump);
    float n = sqrtf(m[4 * r] * m[4 * r] + m[4 * r + 1] * m[4 * r + 1] + m[4 * r + 2] * m[4 * r + 2]);
    return {m[4 * r] / n, m[4 * r + 1] / n, m[4 * r + 2] / n};
}

class Transforms : public GhostDrag {
protected:
    RPartInst* chair() const { return Child(PART_3D, 0); }        // at the origin
    RPartInst* tall() const { return Child(PART_3D, 1); }         // at (2, 0, 0), resizes in y only
    RPartInst* red() const { return Child(PART_3D, 3); }          // at (0, 0, -2)
};

TEST_F(Transforms, NoDragDoesNothingAndAListWithoutLeadFails)
{
    float p[3] = {1, 2, 3};
    float amount = 1.0f;
    EXPECT_EQ(EdDragMove(p, 0, ref.scene), RC_OK);
    EXPECT_EQ(EdDragRotate(reinterpret_cast<const int32_t*>(intptr_t{-1}), 90.0f), RC_OK);
    EXPECT_EQ(EdDragResize(&amount, 2), RC_OK);
    EXPECT_EQ(EdDragFaceCycle(), RC_OK);
    list = LListNew();
    EXPECT_EQ(EdDragMove(p, 0, ref.scene), RC_FAIL);
    EXPECT_EQ(EdDragHandleTurn(10.0f, p), RC_FAIL);
}

// The lead's box reaches the target and the others keep their distance; only the axes that
// moved are marked.
TEST_F(Transforms, MoveTakesTheLeadToTheTargetAndTheGroupAlong)
{
    EdDragItem* other = Add(red());
    EdDragItem* lead = Add(chair());
    float target[3] = {0.5f, 0.0f, 1.25f};
    ASSERT_EQ(EdDragMove(target, 0, ref.scene), RC_OK);
    auto at = PositionOf(lead->box);
    EXPECT_NEAR(at[0], 0.5f, kTight);
    EXPECT_NEAR(at[2], 1.25f, kTight);
    auto ghost = PositionOf(lead->ghostClump);
    EXPECT_NEAR(ghost[0], 0.5f, kTight);
    EXPECT_NEAR(ghost[2], 1.25f, kTight);
    auto o = PositionOf(other->box);
    EXPECT_NEAR(o[0], 0.5f, kTight);
    EXPECT_NEAR(o[2], -0.75f, kTight);
    EXPECT_EQ(lead->changed, 0x2u | 0x8u);
    EXPECT_NEAR(Part(lead)->position[0], 0.5f, kTight);
    EXPECT_NEAR(Part(other)->position[2], -0.75f, kTight);
    // The source stays where it was.
    EXPECT_NEAR(PositionOf(lead->sourceClump)[0], 0.0f, kTight);
    ExpectNear(Rebuilt(lead), World(lead->box), kTight);
}

TEST_F(Transforms, MoveToAndLightsMarkTheirPosition)
{
    RPartInst* bulb = Child(PART_LIGHT, 0);
    ASSERT_NE(bulb, nullptr);
    EdDragItem* g = Add(bulb);
    auto start = PositionOf(g->box);
    ASSERT_EQ(EdDragItemMoveTo(g, start.data()), RC_OK);
    EXPECT_EQ(g->changed, 0u);
    const float to[3] = {1.0f, 2.5f, 0.0f};
    ASSERT_EQ(EdDragItemMoveTo(g, to), RC_OK);
    EXPECT_EQ(g->changed, 0x8u);
    auto* record = static_cast<EPropLight*>(g->record);
    EXPECT_NEAR(record->position[0], 1.0f, kTight);
    EXPECT_NEAR(record->position[1], 2.5f, kTight);
    EdDragItem none{};
    EXPECT_EQ(EdDragItemTranslate(&none, to), RC_FAIL);
}

// Lifting by upward mouse travel moves the group along the camera's line of sight.
TEST_F(Transforms, LiftMovesAlongTheViewSeventyFivePixelsAMetre)
{
    EdDragItem* g = Add(chair());
    RVec at{};
    ASSERT_NE(RenderCameraAtGet(static_cast<RViewRender*>(ref.view->render)->camera, &at), nullptr);
    float point[3] = {0, 0, 0};
    const POINT last = {100, 300}, up = {100, 150}, down = {100, 450};
    ASSERT_EQ(EdDragLift(point, &last, &up, 0, ref.scene, ref.view), RC_OK);
    auto p = PositionOf(g->box);
    const float want[3] = {2 * at.x, 2 * at.y, 2 * at.z};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(point[a], want[a], kTight);
        EXPECT_NEAR(p[a], want[a], kTight);
    }
    // Downward travel comes back towards the camera.
    ASSERT_EQ(EdDragLift(point, &last, &down, 0, ref.scene, ref.view), RC_OK);
    p = PositionOf(g->box);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(p[a], 0.0f, kTight);
}

// Each lock group against each operation: the locked ghost (the lead) stays with its record
// untouched, the unlocked one changes.
TEST_F(Transforms, LockGroupsRefuseTheirKindOfChange)
{
    using Op = std::function<ResultCode()>;
    float target[3] = {0.3f, 0.2f, 0.1f};
    float floor[3] = {0.3f, 0.0f, 0.1f};
    const float up[3] = {0, 1, 0};
    const struct {
        const char* name;
        Op op;
        uint32_t refusing;          // the lock group that stops it
    } ops[] = {
        {"move", [&] { return EdDragMove(target, 0, ref.scene); }, LOCK_POSITION},
        {"lift",
         [&] {
             float p[3] = {0, 0, 0};
             const POINT a = {10, 100}, b = {10, 40};
             return EdDragLift(p, &a, &b, 0, ref.scene, ref.view);
         },
         LOCK_POSITION},
        {"place", [&] { return EdDragPlace(floor, up, EDITMODE_SMART_ALIGN, nullptr); }, LOCK_POSITION},
        {"turn",
         [&] {
             const int32_t travel = 40;
             return EdDragRotate(&travel, 0.0f);
         },
         LOCK_ORIENTATION},
        {"resize",
         [&] {
             float amount = 0.1f;
             return EdDragResize(&amount, 8);
         },
         LOCK_SIZE},
    };
    const uint32_t locks[] = {LOCK_POS_X, LOCK_ROT_Y, LOCK_SIZE_Z};
    for (const auto& o : ops)
        for (uint32_t lock : locks) {
            SCOPED_TRACE(std::string(o.name) + " lock " + std::to_string(lock));
            EdDragItem* free = Add(tall());
            EdDragItem* locked = Add(chair());
            Part(locked)->lock = lock;
            const EPropPart before = *Part(locked);
            const Matrix16 box = World(locked->box), ghost = World(locked->ghostClump);
            const Matrix16 freeBox = World(free->box);
            ASSERT_EQ(o.op(), RC_OK);
            const bool refused = (lock & o.refusing) != 0;
            if (refused) {
                EXPECT_EQ(locked->changed, 0u);
                EXPECT_EQ(memcmp(Part(locked), &before, sizeof before), 0);
                ExpectNear(World(locked->box), box, 0.0f);
                ExpectNear(World(locked->ghostClump), ghost, 0.0f);
            } else {
                EXPECT_NE(locked->changed, 0u);
            }
            EXPECT_NE(free->changed, 0u);
            EXPECT_NE(World(free->box), freeBox);
            Clear();
        }
}

// A Shift turn of 30 pixels: 15 degrees about the lead's up axis through the centre of the
// lead's box and the boxes of ghosts without lock bits.
TEST_F(Transforms, ShiftTurnTurnsAboutTheCentreOfTheUnlockedBoxes)
{
    EdDragItem* stiff = Add(Child(PART_3D, 2));     // at (-2, 0, 0), locked: does not turn
    EdDragItem* pinned = Add(tall());               // position lock only: turns, not counted
    EdDragItem* other = Add(red());
    EdDragItem* spot = Add(Child(PART_LIGHT, 1));   // lights count
    EdDragItem* lead = Add(chair());
    Part(pinned)->lock = LOCK_POS_X;
    float box[6], more[6], light[6];
    RenderClumpBoxGet(lead->box, box);
    RenderClumpBoxGet(other->box, more);
    RenderClumpBoxGet(spot->box, light);
    float centre[3];
    for (int a = 0; a < 3; ++a)
        centre[a] = (fminf(fminf(box[a], more[a]), light[a]) + fmaxf(fmaxf(box[a + 3], more[a + 3]), light[a + 3])) / 2;
    const Matrix16 stiffBox = World(stiff->box);
    auto pinnedAt = PositionOf(pinned->box);
    const int32_t travel = 30;
    ASSERT_EQ(EdDragRotate(&travel, 0.0f), RC_OK);

    ExpectNear(World(stiff->box), stiffBox, 0.0f);
    EXPECT_EQ(stiff->changed, 0u);
    for (EdDragItem* g : {pinned, other, lead}) {
        EXPECT_EQ(g->changed, 0x7Eu);
        EXPECT_NEAR(Part(g)->orientation[1], 15.0f, 1e-3f) << "turned about its own up axis";
        ExpectNear(Rebuilt(g), World(g->box), kTight);
    }
    EXPECT_EQ(spot->changed, 0x18u);
    auto lit = PositionOf(spot->box);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(static_cast<EPropLight*>(spot->record)->position[a], lit[a], kTight);
    // The pinned ghost went round the centre by 15 degrees.
    auto p = PositionOf(pinned->box);
    const double before = atan2(pinnedAt[2] - centre[2], pinnedAt[0] - centre[0]);
    const double after = atan2(p[2] - centre[2], p[0] - centre[0]);
    EXPECT_NEAR(fabs(after - before) * 180.0 / 3.14159265358979, 15.0, 1e-3);
    EXPECT_NEAR(hypotf(p[0] - centre[0], p[2] - centre[2]), hypotf(pinnedAt[0] - centre[0], pinnedAt[2] - centre[2]),
                kTight);
    EXPECT_NEAR(p[1], pinnedAt[1], kTight);
}

// What the read-back stores rebuilds, through the builder, the ghost's exact matrix.
TEST_F(Transforms, ReadBackRebuildsTheGhostsMatrix)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::array<float, 3>, float>> turns;
    } cases[] = {
        {"x", {{{1, 0, 0}, 35}}},
        {"y", {{{0, 1, 0}, -120}}},
        {"z", {{{0, 0, 1}, 75}}},
        {"mixed", {{{1, 0, 0}, 30}, {{0, 1, 0}, 50}, {{1, 1, 1}, -70}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EdDragItem* g = Add(red());
        for (const auto& [axis, angle] : c.turns)
            ASSERT_EQ(EdDragHandleTurn(angle, axis.data()), RC_OK);
        EXPECT_EQ(g->changed & 0x70u, 0x70u);
        ExpectNear(Rebuilt(g), World(g->box), kTight);
        Clear();
    }
    // The rotate key: 90 degrees about the lead's up axis.
    EdDragItem* keyed = Add(red());
    ASSERT_EQ(EdDragRotate(reinterpret_cast<const int32_t*>(intptr_t{-1}), 90.0f), RC_OK);
    EXPECT_NEAR(Part(keyed)->orientation[1], 90.0f, 1e-3f);
    ExpectNear(Rebuilt(keyed), World(keyed->box), kTight);
    Clear();
    // An unturned box reads back as no turn.
    EdDragItem* g = Add(chair());
    float o[3] = {9, 9, 9};
    ASSERT_EQ(EdOrientationReadBack(g->box, o), RC_OK);
    for (float v : o)
        EXPECT_NEAR(v, 0.0f, kTight);
}

// A resize that reaches the lower size limit stops there, hands the reduced amount on, marks
// only its axis, and keeps the opposite face in place, from either end.
TEST_F(Transforms, ResizeStopsAtTheLimitAndKeepsTheOppositeFace)
{
    for (int32_t handle : {1, 2}) {
        SCOPED_TRACE(handle);
        EdDragItem* g = Add(chair());
        Part(g)->sizeMin[0] = 0.25f;
        float before[6];
        RenderClumpBoxGet(g->box, before);
        float amount = -0.4f;
        ASSERT_EQ(EdDragResize(&amount, handle), RC_OK);
        EXPECT_NEAR(amount, -0.2f, kTight);
        EXPECT_NEAR(Part(g)->size[0], 0.25f, kTight);
        EXPECT_EQ(g->changed & 0x380u, 0x80u);
        EXPECT_EQ(g->changed & 0x0Eu, 0x0Eu);
        float after[6];
        RenderClumpBoxGet(g->box, after);
        if (handle == 1) {
            EXPECT_NEAR(after[3], before[3], kTight) << "the max-x face stays";
            EXPECT_NEAR(after[0], before[0] + 0.2f, kTight);
        } else {
            EXPECT_NEAR(after[0], before[0], kTight) << "the min-x face stays";
            EXPECT_NEAR(after[3], before[3] - 0.2f, kTight);
        }
        EXPECT_NEAR(after[1], before[1], kTight);
        EXPECT_NEAR(after[4], before[4], kTight);
        ExpectNear(Rebuilt(g), World(g->box), kTight);
        Clear();
    }
}

TEST_F(Transforms, ResizePassesOverLightsAndRefusesAMissingHandle)
{
    EdDragItem* light = Add(Child(PART_LIGHT, 0));
    EdDragItem* lead = Add(chair());
    const EPropLight lightBefore = *static_cast<EPropLight*>(light->record);
    float amount = 0.1f;
    ASSERT_EQ(EdDragResize(&amount, 8), RC_OK);
    EXPECT_NEAR(Part(lead)->size[1], 1.03f, kTight);
    EXPECT_EQ(light->changed, 0u);
    EXPECT_EQ(memcmp(light->record, &lightBefore, sizeof lightBefore), 0);
    EXPECT_EQ(EdDragItemResize(lead, &amount, 64), RC_FAIL);
    // A zero size on that axis cannot be scaled.
    const Matrix16 box = World(lead->box);
    Part(lead)->size[2] = 0.0f;
    EXPECT_EQ(EdDragItemResize(lead, &amount, 32), RC_OK);
    ExpectNear(World(lead->box), box, 0.0f);
}

// Tab makes the second snap face the first; with one face nothing changes.
TEST_F(Transforms, FaceCycleBringsTheNextFaceFirst)
{
    EdDragItem* g = Add(chair());
    ASSERT_EQ(EdFaceFirst(g->faces)->code, 8);
    ASSERT_EQ(EdDragFaceCycle(), RC_OK);
    EXPECT_EQ(EdFaceFirst(g->faces)->code, 8);
    EXPECT_EQ(LListHead(g->faces), LListTail(g->faces));
    const float points[21] = {0, 0.5f, 0, 0, 0.5f, 0, 1, 0.5f, 0, 0.5f, 0, 0, 0.5f, 1, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 1};
    ASSERT_EQ(EdFaceListBuild(g->faces, 0x9, points), RC_OK);
    ASSERT_EQ(EdDragFaceCycle(), RC_OK);
    EXPECT_EQ(EdFaceFirst(g->faces)->code, 9);
    EXPECT_EQ(static_cast<EdFace*>(LListTail(g->faces)->data)->code, 8);
}

// Smart Alignment lays the lead's first face (its bottom) onto the surface under the mouse.
TEST_F(Transforms, SmartAlignmentTurnsTheFirstFaceOntoTheSurface)
{
    const struct {
        const char* name;
        std::array<float, 3> normal;
        float degrees;
    } cases[] = {
        {"floor", {0, 1, 0}, 0.0f},
        {"wall facing +x", {1, 0, 0}, 90.0f},
        {"ceiling", {0, -1, 0}, 180.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EdDragItem* g = Add(chair());
        float turn[3];
        float degrees = -1.0f;
        ASSERT_EQ(EdSnapFaceTurn(g, c.normal.data(), turn, &degrees), RC_OK);
        EXPECT_NEAR(degrees, c.degrees, 1e-3f);
        float hit[3] = {1.0f, 0.5f, 0.25f};
        ASSERT_EQ(EdDragPlace(hit, c.normal.data(), EDITMODE_SMART_ALIGN, ref.scene), RC_OK);
        // The bottom's inward direction (the box's own up axis) is the surface normal.
        auto upAxis = AxisOf(g->box, 1);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(upAxis[a], c.normal[a], 1e-3f);
        float axis[3];
        float angle = -1.0f;
        EXPECT_EQ(EdSnapFaceTurn(g, c.normal.data(), axis, &angle), RC_OK);
        EXPECT_NEAR(angle, 0.0f, 0.05f) << "already facing it";
        if (c.degrees == 0.0f) {
            auto p = PositionOf(g->box);
            EXPECT_NEAR(p[0], hit[0], kTight);
            EXPECT_NEAR(p[1], hit[1], kTight);
            EXPECT_NEAR(p[2], hit[2], kTight);
            EXPECT_EQ(g->changed, 0x7Eu);
            for (float o : Part(g)->orientation)
                EXPECT_NEAR(o, 0.0f, kTight);
        }
        ExpectNear(Rebuilt(g), World(g->box), kTight);
        Clear();
    }
}

} // namespace
