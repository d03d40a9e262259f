// Building the plan into the design: slabs over the plan's box and every wall cut around its
// doors and windows, each piece a box part of the catalog "Building_Elements.kvc" made in the
// run's scene, then one rebuild of every open file. A trace of the pieces goes to standard
// output.
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "floorplan.h"

namespace {

// Turns the run's level into box parts. FloorPlanBuild makes the slabs first, then
// FloorPlanCutWall splits each wall into runs, windows and doors, and WallPieces turns every piece
// into one to three boxes. Builder::Part scales and prints each box and passes it to
// FloorPlanAddPart, which puts it into the scene and adds it to the builder's list. Finish has to
// come last, because the rebuild takes the whole list. Plan x and y become scene x and z, and
// heights run along scene y.
const char kCatalogName[] = "Building_Elements.kvc";
constexpr SummaryID kCatalogID = {{0, planwiz::kCatalogWord, 0}};
constexpr SummaryID kBoxLow = {{0, 0x033B9D9C, 0x1000}};
constexpr SummaryID kBoxNormal = {{0, planwiz::kCatalogWord, 0x1000}};
constexpr SummaryID kBoxHigh = {{0, 0x034912EC, 0x1000}};
constexpr SummaryID kGlass = {{0, planwiz::kCatalogWord, 0x0F00}};
// Position, orientation and size all locked.
constexpr uint32_t kPieceLock = 0x7FC0;

bool IsNone(const SummaryID& id)
{
    return id.w[0] == 0 && id.w[1] == 0 && id.w[2] == 0;
}

// Every value other than 1036 and 1038 gets the normal box, so an unexpected detail still gives a
// usable part.
const SummaryID& BoxOfDetail(int32_t detail)
{
    return detail == 1036 ? kBoxLow : detail == 1038 ? kBoxHigh : kBoxNormal;
}

// The trace and the making of one part; the first failure's code is kept.
class Builder {
public:
    explicit Builder(float factor) : factor_(factor) {}
    // Only the array is freed; the instances it points to are in the scene.
    ~Builder() { free(made_); }

    // Traces the part and makes it unless make is false (a slab of "(none)").
    void Part(const char* name, float turn, const float at[3], const float size[3], const SummaryID& material,
              bool make = true)
    {
        // Pieces turn only about the vertical axis. The turn is an angle, so the factor applies to
        // position and size alone.
        const float r[3] = {0, turn, 0};
        const float p[3] = {at[0] * factor_, at[1] * factor_, at[2] * factor_};
        const float s[3] = {size[0] * factor_, size[1] * factor_, size[2] * factor_};
        // The trace is printed before the size is checked, so a skipped box still shows in the
        // output. The top above a door as high as the ceiling, for example, is printed with a
        // height of 0 and not made.
        printf("\tspina: %f, %f, %f\n", r[0], r[1], r[2]);
        printf("\tmovea: %f, %f, %f\n", p[0], p[1], p[2]);
        printf("\tsizea: %f, %f, %f\n", s[0], s[1], s[2]);
        // A size of 0 would keep the box model's own extent, a negative one turn it inside out.
        if (!make || !(s[0] > 0 && s[1] > 0 && s[2] > 0))
            return;
        // A failure does not stop the build: the parts after it are still tried.
        ResultCode rc = FloorPlanAddPart(r, p, s, &material, name, &made_, &count_);
        if (rc != RC_OK && failure_ == RC_OK)
            failure_ = rc;
    }

    ResultCode Finish(RPartDef* scene)
    {
        // With no part made there is nothing to rebuild. A plan that gave no box at all has no
        // failure of its own, so it ends as RC_FAIL.
        if (count_ == 0)
            return failure_ != RC_OK ? failure_ : RC_FAIL;
        // Parts that were made are rebuilt even when others failed. A failed rebuild is reported
        // ahead of a part's failure.
        ResultCode rc = EdRebuildAllOpenFiles(gRun.view.scene, scene, made_, count_);
        return rc != RC_OK ? rc : failure_ == RC_OK ? RC_OK : failure_;
    }

private:
    float factor_;
    RPartInst** made_ = nullptr;
    int32_t count_ = 0;
    ResultCode failure_ = RC_OK;
};

void Slabs(Builder& b, const FloorPlanLevel& level)
{
    // A plan without walls has no box.
    if (!LListHead(level.walls))
        return;
    // The bounds start reversed, so the first wall replaces all four. They cover the wall lines
    // without the wall thickness.
    float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
    FloorPlanEach<FloorPlanWall>(level.walls, [&](FloorPlanWall* w) {
        const float xs[2] = {w->line.x0, w->line.x1}, ys[2] = {w->line.y0, w->line.y1};
        for (int i = 0; i < 2; ++i) {
            lo[0] = xs[i] < lo[0] ? xs[i] : lo[0];
            lo[1] = ys[i] < lo[1] ? ys[i] : lo[1];
            hi[0] = xs[i] > hi[0] ? xs[i] : hi[0];
            hi[1] = ys[i] > hi[1] ? ys[i] : hi[1];
        }
    });
    const float f = level.floorThickness;
    printf("Floor:\n");
    const float floorAt[3] = {lo[0], level.elevation, lo[1]};
    const float floorSize[3] = {hi[0] - lo[0], f, hi[1] - lo[1]};
    b.Part("Floor", 0, floorAt, floorSize, level.floorMaterial, !IsNone(level.floorMaterial));
    printf("\n");
    printf("Ceiling:\n");
    // With elevation 0, floor thickness 0.5 and ceiling height 8, the floor fills 0 to 0.5, the
    // walls 0.5 to 8.5, and the ceiling starts at 8.5 with a thickness of 0.0625.
    const float ceilingAt[3] = {lo[0], level.elevation + f + level.ceilingHeight, lo[1]};
    const float ceilingSize[3] = {hi[0] - lo[0], f / 8, hi[1] - lo[1]};
    b.Part("Ceiling", 0, ceilingAt, ceilingSize, level.ceilingMaterial, !IsNone(level.ceilingMaterial));
    printf("\n");
}

void WallPieces(Builder& b, const FloorPlanLevel& level, FloorPlanWall* wall, int32_t index)
{
    printf("Wall %ld:\n", static_cast<long>(index));
    FloorPlanPiece* pieces = nullptr;
    int32_t count = 0;
    if (FloorPlanCutWall(wall, &pieces, &count) != RC_OK)
        return;
    const float t = wall->thickness, h = level.ceilingHeight;
    const float base = level.elevation + level.floorThickness;
    // Plan y lies along scene z, so an angle in the plan becomes a turn of the opposite sign about
    // scene y.
    const float turn = -wall->line.angle;
    for (int32_t i = 0; i < count; ++i) {
        const FloorPlanPiece& p = pieces[i];
        const float len = p.length;
        if (p.kind == PIECE_WALL || p.kind == PIECE_FILL) {
            printf(p.kind == PIECE_WALL ? "\twall:\n" : "\tfill:\n");
            // The first run carries no start of its own and takes the start of the wall's line; a
            // fill brings the end of the opening before it.
            const float at[3] = {p.kind == PIECE_WALL ? wall->line.x0 : p.start[0], base,
                                 p.kind == PIECE_WALL ? wall->line.y0 : p.start[1]};
            const float size[3] = {len, h, t};
            b.Part("Wall", turn, at, size, wall->material);
        } else if (p.kind == PIECE_WINDOW) {
            const FloorPlanOpening& o = *p.opening;
            printf("\twindow:\n");
            printf("\tsegment: floor to sill\n");
            // Three boxes are stacked, each starting where the one below ends. With a ceiling
            // height of 8, a sill of 3 and a window height of 4, the bottom is 3 high, the pane 4
            // and the top 1.
            const float bottomAt[3] = {o.line.x0, base, o.line.y0};
            const float bottomSize[3] = {len, o.sillHeight, t};
            b.Part("Wall Bottom", turn, bottomAt, bottomSize, wall->material);
            printf("\tsegment: sill to jamb (pane)\n");
            const float paneAt[3] = {o.line.x0, base + o.sillHeight, o.line.y0};
            const float paneSize[3] = {len, o.height, t};
            b.Part("Window Pane", turn, paneAt, paneSize, kGlass);
            printf("\tsegment: jamb to ceiling\n");
            const float topAt[3] = {o.line.x0, base + o.sillHeight + o.height, o.line.y0};
            const float topSize[3] = {len, h - (o.sillHeight + o.height), t};
            b.Part("Wall Top", turn, topAt, topSize, wall->material);
        } else {
            const FloorPlanOpening& o = *p.opening;
            printf("\tdoor:\n");
            printf("\tsegment: jamb to ceiling\n");
            // A door leaves its own space empty and only gets the wall above it.
            const float topAt[3] = {o.line.x0, base + o.height, o.line.y0};
            const float topSize[3] = {len, h - o.height, t};
            b.Part("Wall Top", turn, topAt, topSize, wall->material);
        }
        printf("\n");
    }
    // The array comes from malloc in FloorPlanCutWall and belongs to the caller.
    free(pieces);
}

// The scene's definition, which receives the parts, and the file that holds it.
ResultCode SceneDefinition(RFile** file, RPartDef** def)
{
    void* found = nullptr;
    ResultCode rc = RDefFromInst(gRun.view.file, gRun.view.scene, file, &found);
    // RC_FOUND_BY_ID also counts as found.
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    *def = static_cast<RPartDef*>(found);
    // Both summaries are checked because FloorPlanAddPart reads their ids.
    return *file && *def && (*file)->prop.summary && (*def)->summary ? RC_OK : RC_FAIL;
}

} // namespace

// A wall of length 12 with a window at 3, width 2, and a door at 8, width 3, gives five pieces:
// wall 3, window 2, fill 3, door 3, fill 1. The caller frees the array.
ResultCode FloorPlanCutWall(FloorPlanWall* wall, FloorPlanPiece** pieces, int32_t* count)
{
    if (!wall || !pieces || !count)
        return RC_FAIL;
    *pieces = nullptr;
    *count = 0;
    // Placed first, since the offsets and line ends of the openings are read from here on.
    FloorPlanWallPlaceOpenings(wall, PLACE_FROM_START);
    // Stable insertion sort by start offset.
    std::vector<FloorPlanOpening*> sorted;
    FloorPlanEach<FloorPlanOpening>(wall->openings, [&](FloorPlanOpening* o) {
        // The <= moves past openings with the same offset, so equal ones keep their list order.
        auto at = sorted.begin();
        while (at != sorted.end() && (*at)->startOffset <= o->startOffset)
            ++at;
        sorted.insert(at, o);
    });
    std::vector<FloorPlanPiece> out;
    // The most there can be: the first run, plus each opening with a fill after it.
    out.reserve(2 * sorted.size() + 1);
    FloorPlanPiece first{};
    first.kind = PIECE_WALL;
    first.wall = wall;
    out.push_back(first);
    float end = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        FloorPlanOpening* o = sorted[i];
        // A run's length is known only once the next opening starts. When two openings touch, the
        // last piece is an opening and keeps its own width.
        if (out.back().kind == PIECE_WALL || out.back().kind == PIECE_FILL)
            out.back().length = o->startOffset - end;
        end = o->startOffset + o->width;
        FloorPlanPiece p{};
        p.kind = o->kind == OPENING_DOOR ? PIECE_DOOR : PIECE_WINDOW;
        p.opening = o;
        p.length = o->width;
        out.push_back(p);
        // A fill is added only for a real gap; its length is set on the next pass of the loop.
        if (i + 1 < sorted.size() && end < sorted[i + 1]->startOffset) {
            FloorPlanPiece fill{};
            fill.kind = PIECE_FILL;
            fill.start[0] = o->line.x1;
            fill.start[1] = o->line.y1;
            fill.material = wall->material;
            out.push_back(fill);
        }
    }
    if (sorted.empty()) {
        out.back().length = wall->line.length;
    } else if (end < wall->line.length) {
        FloorPlanPiece fill{};
        fill.kind = PIECE_FILL;
        fill.start[0] = sorted.back()->line.x1;
        fill.start[1] = sorted.back()->line.y1;
        fill.material = wall->material;
        fill.length = wall->line.length - end;
        out.push_back(fill);
    }
    // A wall piece of no length would still be a part (a box keeps its own extent at size 0).
    std::vector<FloorPlanPiece> kept;
    for (const FloorPlanPiece& p : out)
        if (!((p.kind == PIECE_WALL || p.kind == PIECE_FILL) && !(p.length > 0)))
            kept.push_back(p);
    // A wall of no length without openings is no error: the caller gets null and a count of 0.
    if (kept.empty())
        return RC_OK;
    *pieces = static_cast<FloorPlanPiece*>(malloc(kept.size() * sizeof(FloorPlanPiece)));
    if (!*pieces)
        return RC_NOMEM;
    memcpy(*pieces, kept.data(), kept.size() * sizeof(FloorPlanPiece));
    *count = static_cast<int32_t>(kept.size());
    return RC_OK;
}

// The array and the count change only when the whole part succeeds. *made may start as null, and
// the caller frees it.
ResultCode FloorPlanAddPart(const float turn[3], const float position[3], const float size[3],
                            const SummaryID* material, const char* name, RPartInst*** made, int32_t* count)
{
    if (!turn || !position || !size || !material || !name || !made || !count)
        return RC_FAIL;
    RFile* file = nullptr;
    RPartDef* scene = nullptr;
    ResultCode rc = SceneDefinition(&file, &scene);
    if (rc != RC_OK)
        return rc;
    // With a run name of Kitchen the floor is labelled Kitchen-Floor; without one it is just
    // Floor.
    std::string label = gRun.name[0] ? std::string(gRun.name) + "-" + name : std::string(name);
    UStr catalog = UStrBuildCpy(nullptr, '1', kCatalogName);
    RawSummary raw{UStrBuildCpy(nullptr, '1', label.c_str()), UStrBuildCpy(nullptr, '1', "")};
    InstDst* dst = InstDstNew(PART_SCENE);
    InstSrc* materialSrc = InstSrcNew(PART_MATERIAL);
    InstSrc* partSrc = InstSrcNew(PART_3D);
    // All allocations are checked at once. From here each step runs only while rc is RC_OK, so
    // every path reaches the one cleanup at the end.
    rc = catalog && raw.name && raw.info && dst && materialSrc && partSrc ? RC_OK : RC_NOMEM;
    if (rc == RC_OK)
        rc = InstDstInit(dst, file->name ? file->name : file->file ? file->file->name : nullptr,
                         &file->prop.summary->id, &scene->summary->id);
    if (rc == RC_OK)
        rc = InstSrcInit(materialSrc, catalog, &kCatalogID, material, nullptr, nullptr);
    if (rc == RC_OK) {
        // The part source owns the material source from here on.
        InstSrc* nested = materialSrc;
        // Cleared before the call, so the cleanup below does not delete the material source a
        // second time.
        materialSrc = nullptr;
        rc = InstSrcInit(partSrc, catalog, &kCatalogID, &BoxOfDetail(gKept.detail), nested, &raw);
    }
    RPartInst* inst = nullptr;
    if (rc == RC_OK) {
        EPropPart* props = reinterpret_cast<EPropPart*>(partSrc->props);
        // The properties are set after InstSrcInit has prepared the source and before InstMake
        // builds the instance from it.
        props->lock = kPieceLock;
        memcpy(props->position, position, sizeof props->position);
        memcpy(props->orientation, turn, sizeof props->orientation);
        memcpy(props->size, size, sizeof props->size);
        rc = InstMake(dst, partSrc, &inst);
    }
    // Until the scene's definition has accepted the instance it still belongs to this function,
    // which must delete it.
    if (rc == RC_OK && RPartInstAddToDecl(scene, inst) < 0) {
        RPartInstDel(inst);
        rc = RC_FAIL;
    }
    if (rc == RC_OK) {
        // Only a clean file is marked as modified; any other mark is kept.
        if (file->modified == FILEMARK_CLEAN)
            file->modified = FILEMARK_MODIFIED;
        RPartInst* live = nullptr;
        rc = RPartInstsLTCreateAdd(scene, gRun.view.scene, inst, &live);
        RPartInst** grown = rc == RC_OK ? static_cast<RPartInst**>(realloc(*made, (*count + 1) * sizeof(RPartInst*)))
                                        : nullptr;
        if (rc == RC_OK && !grown)
            rc = RC_NOMEM;
        if (rc == RC_OK) {
            // *made is replaced only after realloc has succeeded, so on failure the old array is
            // still valid and the builder can free it.
            grown[*count] = live;
            *made = grown;
            ++*count;
        }
    }
    InstSrcDel(materialSrc);
    InstSrcDel(partSrc);
    if (dst)
        InstDstDel(dst);
    UStrDel(raw.name);
    UStrDel(raw.info);
    UStrDel(catalog);
    return rc;
}

// Without a level or a run state nothing is made and the result is RC_FAIL; the earlier cursor is
// put back either way.
ResultCode FloorPlanBuild(void)
{
    HCURSOR kept = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ResultCode rc = RC_FAIL;
    FloorPlanLevel* level = gRun.level;
    RFile* file = nullptr;
    RPartDef* scene = nullptr;
    if (level && gRun.state) {
        // Parts are sized in metres: a plan in metres (units 2) passes unchanged, and any other is
        // taken as feet.
        Builder b(gRun.state->units == 2 ? 1.0f : planwiz::kFootInMetres);
        Slabs(b, *level);
        int32_t index = 0;
        FloorPlanEach<FloorPlanWall>(level->walls, [&](FloorPlanWall* w) { WallPieces(b, *level, w, index++); });
        // Without the scene's definition no part was made, and Finish gives the parts' failure.
        rc = b.Finish(SceneDefinition(&file, &scene) == RC_OK ? scene : nullptr);
    }
    // Pushes the trace out now, as standard output may be buffered.
    fflush(stdout);
    SetCursor(kept);
    return rc;
}
