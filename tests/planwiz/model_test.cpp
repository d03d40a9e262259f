// The plan model and the cut of a wall into pieces: plain code, no window.
#include <set>
#include "planfixture.h"

// ---- Heap records made and freed by the model (calloc and free wrapped) -----------------------

namespace {

// On only while the list test runs its counted part. The wrappers clear it around their own use of
// the set and turn it on again afterwards, so the set's bookkeeping cannot re-enter them and be
// recorded as a model record.
bool gCounting = false;
// Points to a set that is local to the counting test. The wrappers use it without a null check, so
// it must be set before gCounting goes on and cleared only after gCounting is off.
std::set<void*>* gLive = nullptr;

} // namespace

// The linker's wrap option sends calls to calloc to __wrap_calloc and binds __real_calloc to the C
// library's own function. Without that option for both calloc and free, this name does not resolve
// at link time.
extern "C" void* __real_calloc(size_t n, size_t size);
extern "C" void* __wrap_calloc(size_t n, size_t size)
{
    void* p = __real_calloc(n, size);
    if (gCounting && p) {
        gCounting = false;          // the set's own allocations are not counted
        gLive->insert(p);
        gCounting = true;
    }
    return p;
}

extern "C" void __real_free(void* p);
extern "C" void __wrap_free(void* p)
{
    if (gCounting && p) {
        gCounting = false;
        // Erasing an address that is not in the set does nothing, so blocks from malloc, or from
        // before counting began, pass through unharmed. It happens before the real free, after
        // which the same address may be handed out again.
        gLive->erase(p);
        gCounting = true;
    }
    __real_free(p);
}

namespace {

TEST(PlanModel, LinesDeriveLengthDirectionsAndAngles)
{
    // Each row gives the two points and then the values derived from them. For (0,0) to (-3,-4)
    // the length is 5, cos is -3/5 and sin is -4/5, the angle is -126.87 degrees, and the reverse
    // direction has both signs flipped and an angle of 53.13. Angle 0 reverses to +180, not -180.
    struct Case {
        float x0, y0, x1, y1;
        float length, cos, sin, angle, reverseCos, reverseSin, reverseAngle;
    } cases[] = {
        {0, 0, 0, 5, 5, 0, 1, 90, 0, -1, -90},
        {1, 1, 4, 1, 3, 1, 0, 0, -1, 0, 180},
        {0, 0, -3, -4, 5, -0.6f, -0.8f, -126.8699f, 0.6f, 0.8f, 53.1301f},
        {2, 2, 2, 2, 0, 1, 0, 0, 1, 0, 0},          // zero length: no NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        // Zeroed afresh for each case, so that the length check after FloorPlanLineSet sees what
        // that call left and not the previous row's result.
        FloorPlanLine l{};
        ASSERT_EQ(FloorPlanLineSet(&l, c.x0, c.y0, c.x1, c.y1), RC_OK);
        EXPECT_EQ(l.length, 0.0f) << "setting derives nothing";
        ASSERT_EQ(FloorPlanLineUpdate(&l), RC_OK);
        EXPECT_FLOAT_EQ(l.length, c.length);
        EXPECT_NEAR(l.cos, c.cos, 1e-6);
        EXPECT_NEAR(l.sin, c.sin, 1e-6);
        EXPECT_NEAR(l.angle, c.angle, 1e-3);
        EXPECT_NEAR(l.reverseCos, c.reverseCos, 1e-6);
        EXPECT_NEAR(l.reverseSin, c.reverseSin, 1e-6);
        EXPECT_NEAR(l.reverseAngle, c.reverseAngle, 1e-3);
    }
    EXPECT_EQ(FloorPlanLineSet(nullptr, 0, 0, 1, 1), RC_FAIL);
    EXPECT_EQ(FloorPlanLineUpdate(nullptr), RC_FAIL);
}

class PlanOpenings : public PlanTest {};

// The start offset is the distance from the wall's start to the nearer end of the opening, the
// width is the distance between the opening's ends, and the end offset is the wall's length less
// both. For the tie, both ends lie 5 from the start and 6 apart, so the end offset is 10 - 5 - 6 =
// -1: a negative rest is kept, not clamped.
TEST_F(PlanOpenings, MeasureUsesStraightDistancesFromTheWallsStart)
{
    FloorPlanWall* w = Wall(0, 0, 10, 0);
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        float start, width, end;
    } cases[] = {
        {"on the line", 2, 0, 5, 0, 2, 3, 5},
        {"reversed: the nearer point starts", 5, 0, 2, 0, 2, 3, 5},
        {"a tie takes d0", -3, 4, 3, 4, 5, 6, -1},
        {"off the line: distances, not projections", 3, 4, 6, 4, 5, 3, 2},
        {"wider than the rest of the wall", 8, 0, 14, 0, 8, 6, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloorPlanOpening o{};
        // Only the end points are set; the caller does no FloorPlanLineUpdate. Nor is the opening
        // ever added to the wall, so the wall pointer checked below comes from the measuring
        // itself.
        FloorPlanLineSet(&o.line, c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(FloorPlanOpeningMeasure(w, &o), RC_OK);
        EXPECT_FLOAT_EQ(o.startOffset, c.start);
        EXPECT_FLOAT_EQ(o.width, c.width);
        EXPECT_FLOAT_EQ(o.endOffset, c.end);
        EXPECT_EQ(o.wall, w);
    }
}

TEST_F(PlanOpenings, PlaceFromEitherEndAndRefuseOtherSides)
{
    FloorPlanWall* w = Wall(0, 0, 10, 0);
    FloorPlanOpening* o = Opening(w, OPENING_WINDOW, 2, 5);
    EXPECT_FLOAT_EQ(o->line.x0, 2);
    EXPECT_FLOAT_EQ(o->line.x1, 5);
    // The wall's start moves: from the end the opening keeps its distance from the end.
    FloorPlanLineSet(&w->line, -4, 0, 10, 0);
    // FloorPlanLineSet derives nothing, so without this call the wall would keep its old length of
    // 10 instead of 14.
    FloorPlanLineUpdate(&w->line);
    ASSERT_EQ(FloorPlanOpeningPlace(w, o, PLACE_FROM_END), RC_OK);
    // The opening from 2 to 5 on a wall of 10 has 5 units left behind it. Placed from the end at x
    // = 10, it therefore begins at 10 - 5 = 5 and runs back 3 units to 2: its first point is the
    // one nearer the end it is placed from.
    EXPECT_FLOAT_EQ(o->line.x0, 5);
    EXPECT_FLOAT_EQ(o->line.x1, 2);
    EXPECT_NEAR(o->line.y0, 0, 1e-6);
    // From the start it keeps its distance from the start.
    ASSERT_EQ(FloorPlanOpeningPlace(w, o, PLACE_FROM_START), RC_OK);
    EXPECT_FLOAT_EQ(o->line.x0, -2);
    EXPECT_FLOAT_EQ(o->line.x1, 1);
    // A copy by value, since the refused calls below must leave the opening's line exactly as it
    // was.
    const FloorPlanLine before = o->line;
    for (int32_t side : {0, 3, -1}) {
        EXPECT_EQ(FloorPlanOpeningPlace(w, o, side), RC_FAIL);
        EXPECT_EQ(FloorPlanWallPlaceOpenings(w, side), RC_FAIL);
    }
    EXPECT_EQ(o->line.x0, before.x0);
    EXPECT_EQ(o->line.x1, before.x1);
    EXPECT_EQ(FloorPlanOpeningPlace(nullptr, o, 1), RC_FAIL);
    EXPECT_EQ(FloorPlanOpeningMeasure(w, nullptr), RC_FAIL);
}

TEST(PlanModel, LevelDefaultsByTypeAndUnits)
{
    // Type 1 gets a ceiling of 8 feet and the other types tried get 9; units 2 turns the feet into
    // metres, so 8 becomes 8 * 0.3048 = 2.4384. Unknown values are not refused: type 7 with units
    // 5 gives the same figures as type 2 in feet.
    struct Case {
        int32_t type, units;
        float ceiling, floor, wall;
    } cases[] = {
        {1, 0, 8, 1, 0.25f},     {1, 1, 8, 1, 0.25f},      {1, 2, 2.4384f, 0.3048f, 0.0762f},
        {2, 0, 9, 1, 0.25f},     {2, 2, 2.7432f, 0.3048f, 0.0762f}, {7, 5, 9, 1, 0.25f},
    };
    FloorPlanLevel* level = FloorPlanLevelNew();
    ASSERT_NE(level, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " units " << c.units);
        // Spoilt before each call, so the zero expected below has to be written by the defaults
        // and cannot be left over.
        level->elevation = 5;
        ASSERT_EQ(FloorPlanLevelDefaults(level, c.type, c.units), RC_OK);
        EXPECT_EQ(level->elevation, 0);
        EXPECT_FLOAT_EQ(level->ceilingHeight, c.ceiling);
        EXPECT_FLOAT_EQ(level->floorThickness, c.floor);
        EXPECT_FLOAT_EQ(level->wallThickness, c.wall);
    }
    EXPECT_EQ(FloorPlanLevelDefaults(nullptr, 1, 0), RC_FAIL);
    FloorPlanLevelDel(level);
}

TEST(PlanModel, ListsKeepOrderRefuseStrangersAndFreeEverythingOwned)
{
    std::set<void*> live;
    gLive = &live;
    // Switched on before the state is made, so that its own record and those of its lists are
    // counted too.
    gCounting = true;
    FloorPlanState* state = FloorPlanStateNew();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->planType, 1);
    EXPECT_EQ(state->units, 0);
    EXPECT_EQ(state->gridDivisions, 1);
    FloorPlanLevel* level = FloorPlanLevelNew();
    ASSERT_EQ(FloorPlanLevelAddToState(state, level), RC_OK);
    FloorPlanWall* walls[3];
    for (FloorPlanWall*& w : walls) {
        w = FloorPlanWallNew();
        ASSERT_EQ(FloorPlanWallAddToLevel(level, w), RC_OK);
        for (int i = 0; i < 2; ++i) {
            FloorPlanOpening* o = FloorPlanOpeningNew();
            EXPECT_EQ(o->kind, OPENING_NEW);
            ASSERT_EQ(FloorPlanOpeningAddToWall(w, o), RC_OK);
            EXPECT_EQ(o->wall, w);
        }
    }
    EXPECT_EQ(level->walls->count, 3);
    EXPECT_EQ(LListHead(level->walls)->data, walls[0]);
    // Taking out frees nothing; a record not in the list is refused.
    ASSERT_EQ(FloorPlanWallSubFromLevel(level, walls[1]), RC_OK);
    EXPECT_EQ(FloorPlanWallSubFromLevel(level, walls[1]), RC_FAIL);
    FloorPlanOpening* first = static_cast<FloorPlanOpening*>(LListHead(walls[0]->openings)->data);
    EXPECT_EQ(FloorPlanOpeningSubFromWall(walls[2], first), RC_FAIL);
    ASSERT_EQ(FloorPlanOpeningSubFromWall(walls[0], first), RC_OK);
    // Taking the opening out of the first wall left it without an owner, and only a wall's list
    // gets it freed again with the state. It joins at the tail, behind the two openings already
    // there.
    ASSERT_EQ(FloorPlanOpeningAddToWall(walls[2], first), RC_OK);
    EXPECT_EQ(LListTail(walls[2]->openings)->data, first);
    // This wall was taken out of the level, so deleting the state will not reach it. Its own
    // delete has to release its two openings as well, or they stay in the set.
    EXPECT_EQ(FloorPlanWallDel(walls[1]), RC_OK);
    // The state frees its level, the walls left and their openings.
    EXPECT_EQ(FloorPlanStateDel(state), RC_OK);
    // Counting goes off before the pointer is cleared, because the wrappers would otherwise follow
    // a null pointer at the next calloc or free.
    gCounting = false;
    gLive = nullptr;
    EXPECT_TRUE(live.empty()) << live.size() << " records left";
    // Missing records.
    EXPECT_EQ(FloorPlanStateDel(nullptr), RC_FAIL);
    EXPECT_EQ(FloorPlanLevelDel(nullptr), RC_FAIL);
    EXPECT_EQ(FloorPlanWallDel(nullptr), RC_FAIL);
    EXPECT_EQ(FloorPlanOpeningDel(nullptr), RC_FAIL);
    EXPECT_EQ(FloorPlanLevelAddToState(nullptr, nullptr), RC_FAIL);
    EXPECT_EQ(FloorPlanWallAddToLevel(nullptr, nullptr), RC_FAIL);
    EXPECT_EQ(FloorPlanOpeningAddToWall(nullptr, nullptr), RC_FAIL);
    EXPECT_EQ(FloorPlanLevelWallsDel(nullptr), RC_FAIL);
}

// ---- The cut ------------------------------------------------------------------------------

class PlanCut : public PlanTest {
protected:
    // "kind:length" of each piece.
    std::vector<std::string> Cut(FloorPlanWall* w)
    {
        // The values stand for a failed call: with a count of -1 the loop below runs no turn, and
        // free accepts the null pointer, so a failure gives an empty list and not a crash.
        FloorPlanPiece* pieces = nullptr;
        int32_t count = -1;
        EXPECT_EQ(FloorPlanCutWall(w, &pieces, &count), RC_OK);
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i) {
            // Indexed by the piece's kind, so the order of the words must follow the values 0 to 3
            // of the kinds. A new kind needs a word here, or the read runs past the array.
            static const char* const kinds[] = {"fill", "wall", "window", "door"};
            char text[64];
            snprintf(text, sizeof text, "%s:%g", kinds[pieces[i].kind], pieces[i].length);
            out.push_back(text);
        }
        // The caller owns the array of pieces, and one free releases it whole.
        free(pieces);
        return out;
    }
    using V = std::vector<std::string>;
};

TEST_F(PlanCut, PiecesAroundDoorsAndWindows)
{
    FloorPlanWall* plain = Wall(0, 0, 10, 0);
    EXPECT_EQ(Cut(plain), V({"wall:10"}));

    // A door, then a window 2 units on: wall, door, fill of 2, window, closing fill.
    FloorPlanWall* mixed = Wall(0, 0, 20, 0);
    // The window joins the wall before the door, yet the door's piece is expected first: the cut
    // goes by the offsets and not by the order of the list. The stretches are 0-3, 3-6, 6-8, 8-12
    // and 12-20.
    Opening(mixed, OPENING_WINDOW, 8, 12);
    Opening(mixed, OPENING_DOOR, 3, 6);
    EXPECT_EQ(Cut(mixed), V({"wall:3", "door:3", "fill:2", "window:4", "fill:8"}));
    FloorPlanPiece* pieces = nullptr;
    int32_t count = 0;
    ASSERT_EQ(FloorPlanCutWall(mixed, &pieces, &count), RC_OK);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(pieces[0].wall, mixed);
    EXPECT_FLOAT_EQ(pieces[2].start[0], 6);         // a fill starts where the opening before ends
    EXPECT_FLOAT_EQ(pieces[4].start[0], 12);
    EXPECT_EQ(pieces[2].material.w[2], mixed->material.w[2]);
    free(pieces);

    // Touching windows make no fill; an opening at the start no leading part.
    FloorPlanWall* touching = Wall(0, 0, 10, 0);
    Opening(touching, OPENING_WINDOW, 0, 3);
    Opening(touching, OPENING_WINDOW, 3, 7);
    EXPECT_EQ(Cut(touching), V({"window:3", "window:4", "fill:3"}));

    // An opening reaching the end leaves no closing fill.
    FloorPlanWall* full = Wall(0, 0, 10, 0);
    Opening(full, OPENING_DOOR, 6, 10);
    EXPECT_EQ(Cut(full), V({"wall:6", "door:4"}));
    // Equal offsets keep their order.
    FloorPlanWall* same = Wall(0, 0, 10, 0);
    FloorPlanOpening* a = Opening(same, OPENING_DOOR, 6, 8);
    FloorPlanOpening* b = Opening(same, OPENING_WINDOW, 6, 8);
    ASSERT_EQ(FloorPlanCutWall(same, &pieces, &count), RC_OK);
    // Piece 0 is the leading wall up to 6, so the two openings are pieces 1 and 2. What follows
    // them is left open, as both cover the same stretch.
    ASSERT_GE(count, 3);
    EXPECT_EQ(pieces[1].opening, a);
    EXPECT_EQ(pieces[2].opening, b);
    free(pieces);
}

TEST_F(PlanCut, HundredsOfOpeningsOnOneWall)
{
    FloorPlanWall* w = Wall(0, 0, 1000, 0);
    // Opening i covers 4i + 1 to 4i + 3 and is added from the far end first, so the list is in
    // exactly the reverse order of the offsets.
    for (int i = 199; i >= 0; --i)
        Opening(w, i % 2 ? OPENING_DOOR : OPENING_WINDOW, 4.0f * i + 1, 4.0f * i + 3);
    V cut = Cut(w);
    // One leading wall, 200 openings, 199 fills between them and one closing fill make 401.
    // Opening i is piece 2i + 1, so piece 399 is opening 199, a door. It ends at 4 * 199 + 3 =
    // 799, which leaves 201 for the last fill.
    ASSERT_EQ(cut.size(), 401u);
    EXPECT_EQ(cut.front(), "wall:1");
    EXPECT_EQ(cut[1], "window:2");
    EXPECT_EQ(cut[2], "fill:2");
    EXPECT_EQ(cut[399], "door:2");
    EXPECT_EQ(cut.back(), "fill:201");
}

TEST_F(PlanCut, MissingArguments)
{
    FloorPlanPiece* pieces = nullptr;
    int32_t count = 0;
    EXPECT_EQ(FloorPlanCutWall(nullptr, &pieces, &count), RC_FAIL);
    EXPECT_EQ(FloorPlanCutWall(Wall(0, 0, 1, 0), nullptr, &count), RC_FAIL);
}

} // namespace
