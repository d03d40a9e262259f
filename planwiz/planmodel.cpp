// The plan model: records on the heap in the utility library's lists, each freed by its Del
// with everything it owns; and the geometry of lines and openings.
#include <math.h>
#include <stdlib.h>
#include "floorplan.h"

namespace {

// Keeps a plan as a tree that owns its parts: a state holds levels, a level holds walls and a wall
// holds openings, while an opening only points back at its wall. The New functions return zeroed
// records that belong to the caller until an AddTo call succeeds; from then on deleting the parent
// deletes them too. The geometry works in steps that need their order: FloorPlanLineUpdate derives
// a line's length and directions, FloorPlanOpeningMeasure turns an opening's end points into
// offsets, and FloorPlanOpeningPlace turns offsets back into points. The functions that return a
// ResultCode answer a null record with RC_FAIL.
constexpr double kDegrees = 57.29574;

// Appends data; 0, or 3 when the list item cannot be made.
ResultCode Append(LList* list, void* data)
{
    return LListItemAdd(list, nullptr, data) ? RC_OK : RC_NOMEM;
}

// Takes data out of the list; 1 when it is not there.
ResultCode Remove(LList* list, void* data)
{
    // The loop returns straight after the item is taken out, so it never steps on from a removed
    // item. Only the first match goes, and the record behind it is not freed.
    for (LListItem* i = LListHead(list); i; i = LListItemNext(i))
        if (i->data == data) {
            LListItemSub(list, i);
            return RC_OK;
        }
    return RC_FAIL;
}

// Makes a zeroed record, and its child list when list is not null. The list comes back through the
// pointer because the record types name their list fields differently; the caller must store it in
// the record, or nothing will free it.
template <typename T>
T* RecordNew(LList** list)
{
    T* record = static_cast<T*>(calloc(1, sizeof(T)));
    if (!record)
        return nullptr;
    // A record without its list is useless to the callers, so it is freed here and they see only a
    // complete record or null.
    if (list && !(*list = LListNew())) {
        free(record);
        return nullptr;
    }
    return record;
}

float Distance(float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    return sqrtf(dx * dx + dy * dy);
}

} // namespace

FloorPlanState* FloorPlanStateNew(void)
{
    FloorPlanState* state = nullptr;
    LList* levels = nullptr;
    if (!(state = RecordNew<FloorPlanState>(&levels)))
        return nullptr;
    state->planType = 1;
    state->units = 0;
    state->gridDivisions = 1;
    state->levels = levels;
    return state;
}

ResultCode FloorPlanStateDel(FloorPlanState* state)
{
    if (!state)
        return RC_FAIL;
    // The levels go first, while the list can still be walked; the list itself follows, and the
    // state that points to it comes last.
    FloorPlanEach<FloorPlanLevel>(state->levels, [](FloorPlanLevel* l) { FloorPlanLevelDel(l); });
    LListDel(state->levels);
    free(state);
    return RC_OK;
}

FloorPlanLevel* FloorPlanLevelNew(void)
{
    LList* walls = nullptr;
    FloorPlanLevel* level = RecordNew<FloorPlanLevel>(&walls);
    if (level)
        level->walls = walls;
    return level;
}

ResultCode FloorPlanLevelDel(FloorPlanLevel* level)
{
    if (!level)
        return RC_FAIL;
    FloorPlanLevelWallsDel(level);
    LListDel(level->walls);
    free(level);
    return RC_OK;
}

ResultCode FloorPlanLevelAddToState(FloorPlanState* state, FloorPlanLevel* level)
{
    return state && level ? Append(state->levels, level) : RC_FAIL;
}

ResultCode FloorPlanLevelWallsDel(FloorPlanLevel* level)
{
    if (!level)
        return RC_FAIL;
    // Takes the head out on each round before deleting the wall, so the loop holds no pointer to a
    // list item across the deletion. The emptied list stays valid, and the level can take new
    // walls afterwards.
    while (LListItem* i = LListHead(level->walls))
        FloorPlanWallDel(static_cast<FloorPlanWall*>(LListItemSub(level->walls, i)));
    return RC_OK;
}

FloorPlanWall* FloorPlanWallNew(void)
{
    LList* openings = nullptr;
    FloorPlanWall* wall = RecordNew<FloorPlanWall>(&openings);
    if (wall)
        wall->openings = openings;
    return wall;
}

ResultCode FloorPlanWallDel(FloorPlanWall* wall)
{
    if (!wall)
        return RC_FAIL;
    while (LListItem* i = LListHead(wall->openings))
        FloorPlanOpeningDel(static_cast<FloorPlanOpening*>(LListItemSub(wall->openings, i)));
    LListDel(wall->openings);
    free(wall);
    return RC_OK;
}

ResultCode FloorPlanWallAddToLevel(FloorPlanLevel* level, FloorPlanWall* wall)
{
    return level && wall ? Append(level->walls, wall) : RC_FAIL;
}

ResultCode FloorPlanWallSubFromLevel(FloorPlanLevel* level, FloorPlanWall* wall)
{
    return level && wall ? Remove(level->walls, wall) : RC_FAIL;
}

FloorPlanOpening* FloorPlanOpeningNew(void)
{
    FloorPlanOpening* opening = RecordNew<FloorPlanOpening>(nullptr);
    if (opening)
        opening->kind = OPENING_NEW;
    return opening;
}

ResultCode FloorPlanOpeningDel(FloorPlanOpening* opening)
{
    if (!opening)
        return RC_FAIL;
    free(opening);
    return RC_OK;
}

ResultCode FloorPlanOpeningAddToWall(FloorPlanWall* wall, FloorPlanOpening* opening)
{
    if (!wall || !opening)
        return RC_FAIL;
    ResultCode rc = Append(wall->openings, opening);
    // The back pointer is set only once the list holds the opening. After a failure the opening
    // still belongs to the caller, who must free it.
    if (rc == RC_OK)
        opening->wall = wall;
    return rc;
}

ResultCode FloorPlanOpeningSubFromWall(FloorPlanWall* wall, FloorPlanOpening* opening)
{
    // Hands the opening back to the caller without freeing it. Its wall field keeps its old value
    // until the opening is added or measured again.
    return wall && opening ? Remove(wall->openings, opening) : RC_FAIL;
}

ResultCode FloorPlanLineSet(FloorPlanLine* line, float x0, float y0, float x1, float y1)
{
    if (!line)
        return RC_FAIL;
    line->x0 = x0;
    line->y0 = y0;
    line->x1 = x1;
    line->y1 = y1;
    return RC_OK;
}

ResultCode FloorPlanLineUpdate(FloorPlanLine* line)
{
    if (!line)
        return RC_FAIL;
    // Must run again after the end points change, because measuring reads the stored length and
    // placing reads the stored cosines and sines. A line of no length gets length 0 and angle 0 in
    // both directions.
    const float dx = line->x1 - line->x0, dy = line->y1 - line->y0;
    line->length = sqrtf(dx * dx + dy * dy);
    const double a = atan2(dy, dx);
    line->angle = static_cast<float>(a * kDegrees);
    const float af = static_cast<float>(a);
    line->cos = static_cast<float>(cos(af));
    line->sin = static_cast<float>(sin(af));
    // The same direction seen from the far end. A line from (0, 0) to (0, 10) has angle 90 and
    // reverseAngle -90, so reverseSin is -1 and leads back to the start.
    const double b = atan2(static_cast<float>(line->y0 - line->y1), static_cast<float>(line->x0 - line->x1));
    line->reverseAngle = static_cast<float>(b * kDegrees);
    const float bf = static_cast<float>(b);
    line->reverseCos = static_cast<float>(cos(bf));
    line->reverseSin = static_cast<float>(sin(bf));
    return RC_OK;
}

ResultCode FloorPlanOpeningMeasure(FloorPlanWall* wall, FloorPlanOpening* opening)
{
    if (!wall || !opening)
        return RC_FAIL;
    const FloorPlanLine& w = wall->line;
    FloorPlanLine& o = opening->line;
    opening->width = Distance(o.x0, o.y0, o.x1, o.y1);
    const float d0 = Distance(w.x0, w.y0, o.x0, o.y0);
    const float d1 = Distance(w.x0, w.y0, o.x1, o.y1);
    // The end point nearer to the wall's start counts, so it does not matter in which order the
    // opening's points are stored.
    opening->startOffset = d1 < d0 ? d1 : d0;
    // What remains of the wall behind the opening: length 10, start offset 2 and width 3 leave 5.
    // The result is negative when the opening reaches beyond the wall's end.
    opening->endOffset = w.length - opening->startOffset - opening->width;
    opening->wall = wall;
    return RC_OK;
}

ResultCode FloorPlanOpeningPlace(FloorPlanWall* wall, FloorPlanOpening* opening, int32_t side)
{
    if (!wall || !opening || (side != PLACE_FROM_START && side != PLACE_FROM_END))
        return RC_FAIL;
    const FloorPlanLine& w = wall->line;
    FloorPlanLine& o = opening->line;
    // Uses only the offset of the chosen side and the width, so a wall that changed its length
    // keeps its openings at a fixed distance from that side.
    if (side == PLACE_FROM_START) {
        o.x0 = w.x0 + w.cos * opening->startOffset;
        o.y0 = w.y0 + w.sin * opening->startOffset;
        o.x1 = o.x0 + w.cos * opening->width;
        o.y1 = o.y0 + w.sin * opening->width;
    } else {
        // Walks back from the wall's end, so the first point is the one nearer to that end. On a
        // wall from x 0 to 10 with end offset 5 and width 3 the points are x 5 and 2, where
        // placing from the start gives 2 and 5.
        o.x0 = w.x1 + w.reverseCos * opening->endOffset;
        o.y0 = w.y1 + w.reverseSin * opening->endOffset;
        o.x1 = o.x0 + w.reverseCos * opening->width;
        o.y1 = o.y0 + w.reverseSin * opening->width;
    }
    return RC_OK;
}

ResultCode FloorPlanWallMeasureOpenings(FloorPlanWall* wall)
{
    if (!wall)
        return RC_FAIL;
    FloorPlanEach<FloorPlanOpening>(wall->openings, [wall](FloorPlanOpening* o) { FloorPlanOpeningMeasure(wall, o); });
    return RC_OK;
}

ResultCode FloorPlanWallPlaceOpenings(FloorPlanWall* wall, int32_t side)
{
    if (!wall || (side != PLACE_FROM_START && side != PLACE_FROM_END))
        return RC_FAIL;
    FloorPlanEach<FloorPlanOpening>(wall->openings,
                                    [wall, side](FloorPlanOpening* o) { FloorPlanOpeningPlace(wall, o, side); });
    return RC_OK;
}

ResultCode FloorPlanLevelDefaults(FloorPlanLevel* level, int32_t planType, int32_t units)
{
    if (!level)
        return RC_FAIL;
    // Only units 2 is metric; 0 and 1 both take the values in feet. The materials of the level are
    // left alone, but heights entered before are overwritten.
    const bool metres = units == 2;
    const float ceiling = planType == 1 ? 8.0f : 9.0f;
    const float factor = metres ? planwiz::kFootInMetres : 1.0f;
    level->elevation = 0;
    // The metric heights are the 8 and 9 feet converted: 8 * 0.3048 = 2.4384 and 9 * 0.3048 =
    // 2.7432.
    level->ceilingHeight = metres ? (planType == 1 ? 2.4384f : 2.7432f) : ceiling;
    level->floorThickness = 1.0f * factor;
    level->wallThickness = metres ? 0.0762f : 0.25f;
    return RC_OK;
}
