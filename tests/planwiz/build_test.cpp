// Building plans into a real project: the engine started on a program folder of the test's own
// with the shipped "Building_Elements.kvc", a new project from the Normal template, its view
// resolved as the wizard gets it.
#include <io.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <map>
#include "buildfixture.h"

namespace {

// Checks what the wizard leaves in a project after a build: the parts in their order with
// position, turn, size and world box, or the result code and file mark when nothing is made. A
// test sets up walls, openings and materials in gRun, calls FloorPlanBuild and reads the scene
// back through Parts, which fills one of these records per wizard-made part. Plans in feet are
// expected in metres, 0.3048 to the foot. The last test instead compares the trace written to
// standard output.
struct Built {
    std::string name;
    EPropPart props;
    float box[6];
};

// The 3D parts the wizard made in the scene, in the order made: names from the scene's
// definition, records and world boxes from the live instances.
std::vector<Built> Parts(const EViewRef& ref)
{
    std::vector<Built> out;
    RFile* defFile = nullptr;
    void* def = nullptr;
    RDefFromInst(ref.file, ref.scene, &defFile, &def);
    LHTable* decls = def ? static_cast<RPartDef*>(def)->contents : nullptr;
    // Names are paired with the live instances by position among the 3D parts, so both loops have
    // to skip the same entries.
    std::vector<std::string> names;
    for (int32_t s = decls ? LHTableHead(decls) : -1; s >= 0; s = LHTableItemNext(decls, s)) {
        RPartInst* p = EPartInstAt(decls, s);
        if (p && p->kind == PART_3D)
            names.push_back(p->summary ? TextOf(EFileStringGet(defFile, p->summary->nameIndex)) : "");
    }
    size_t i = 0;
    for (int32_t s = LHTableHead(ref.scene->contents); s >= 0; s = LHTableItemNext(ref.scene->contents, s)) {
        RPartInst* p = EPartInstAt(ref.scene->contents, s);
        if (!p || p->kind != PART_3D)
            continue;
        std::string name = i < names.size() ? names[i] : "";
        // Counted before the wizard filter, because names also has entries for 3D parts the wizard
        // did not make; counting later would shift the names that follow.
        ++i;
        if (!WizardMade(ref, p))
            continue;
        Built b{};
        b.name = name;
        b.props = *static_cast<const EPropPart*>(EInstProps(p));
        const RPart3dRender* r = static_cast<const RPart3dRender*>(p->render);
        EXPECT_TRUE(r && r->clump) << b.name << " is not built";
        if (r && r->clump)
            RenderClumpBoxGet(r->clump, b.box);
        out.push_back(b);
    }
    return out;
}

std::vector<std::string> Names(const std::vector<Built>& parts)
{
    std::vector<std::string> out;
    for (const Built& b : parts)
        out.push_back(b.name);
    return out;
}

void ExpectVec(const float* got, std::initializer_list<float> want, float tolerance = 1e-4f)
{
    // Only the listed components are compared: three for a position, six for a box.
    int i = 0;
    for (float w : want) {
        EXPECT_NEAR(got[i], w, tolerance) << "component " << i;
        ++i;
    }
}

using V = std::vector<std::string>;

// In metres the room is 3.6576 by 3.048 around the origin, so its low corner is (-1.8288, -1.524).
// Walls 2.4384 high stand on the 0.3048 floor slab, which puts the ceiling at 2.7432. The plan's
// name becomes the prefix of the part names.
TEST_F(PlanBuildTest, ADenOfTwelveByTenFeet)
{
    strcpy(gRun.name, "Den");
    Rectangle(12, 10);
    gRun.view.file->modified = FILEMARK_CLEAN;      // as a saved design
    ASSERT_EQ(FloorPlanBuild(), RC_OK);
    EXPECT_TRUE(FakeShellReportsTake().empty());
    EXPECT_EQ(gRun.view.file->modified, FILEMARK_MODIFIED);
    std::vector<Built> parts = Parts(gRun.view);
    ASSERT_EQ(Names(parts), V({"Den-Floor", "Den-Ceiling", "Den-Wall", "Den-Wall", "Den-Wall", "Den-Wall"}));
    for (const Built& b : parts)
        EXPECT_EQ(b.props.lock, 0x7FC0u) << b.name;
    const Built& floor = parts[0];
    ExpectVec(floor.props.position, {-1.8288f, 0, -1.524f});
    ExpectVec(floor.props.size, {3.6576f, 0.3048f, 3.048f});
    ExpectVec(floor.box, {-1.8288f, 0, -1.524f, 1.8288f, 0.3048f, 1.524f});
    const Built& ceiling = parts[1];
    ExpectVec(ceiling.props.position, {-1.8288f, 2.7432f, -1.524f});
    ExpectVec(ceiling.props.size, {3.6576f, 0.0381f, 3.048f});
    ExpectVec(ceiling.box, {-1.8288f, 2.7432f, -1.524f, 1.8288f, 2.7813f, 1.524f});
    // The walls run round the box from its top left corner, each turned by minus its angle and
    // placed by its start corner.
    const float turns[4] = {0, -90, -180, 90};
    // Start corners in feet. The turns go on in steps of -90, the fourth being -270 written as 90.
    const float starts[4][2] = {{-6, -5}, {6, -5}, {6, 5}, {-6, 5}};
    const float lengths[4] = {12, 10, 12, 10};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Built& w = parts[2 + i];
        ExpectVec(w.props.orientation, {0, turns[i], 0}, 1e-3f);
        ExpectVec(w.props.position, {starts[i][0] * 0.3048f, 0.3048f, starts[i][1] * 0.3048f});
        ExpectVec(w.props.size, {lengths[i] * 0.3048f, 2.4384f, 0.0762f});
        // The world box: along the wall its length, up the height, across the thickness.
        const float dx = w.box[3] - w.box[0], dz = w.box[5] - w.box[2];
        // With turns in multiples of 90 degrees the world box stays square to the wall, so the
        // larger extent is the length: along x for the first wall, along z for the second.
        EXPECT_NEAR(std::max(dx, dz), lengths[i] * 0.3048f, 1e-3f);
        EXPECT_NEAR(std::min(dx, dz), 0.0762f, 1e-3f);
        EXPECT_NEAR(w.box[1], 0.3048f, 1e-4f);
        EXPECT_NEAR(w.box[4], 0.3048f + 2.4384f, 1e-4f);
    }
}

TEST_F(PlanBuildTest, MetricPlansTakeNoFactorAndNoneLeavesASlabOut)
{
    PlanMake(2);
    gRun.level->ceilingMaterial = SummaryID{{0, 0, 0}};
    Rectangle(3, 2);
    ASSERT_EQ(FloorPlanBuild(), RC_OK);
    std::vector<Built> parts = Parts(gRun.view);
    ASSERT_EQ(Names(parts), V({"Floor", "Wall", "Wall", "Wall", "Wall"}));
    // The 3 by 2 plan is taken as metres, so the low corner is (-1.5, -1). Slab height, wall
    // height and thickness are the same metres as in the plan drawn in feet.
    ExpectVec(parts[0].props.position, {-1.5f, 0, -1});
    ExpectVec(parts[0].props.size, {3, 0.3048f, 2});
    ExpectVec(parts[1].props.size, {3, 2.4384f, 0.0762f});
}

TEST_F(PlanBuildTest, ALowCeilingMakesNoNegativeWallTopAndOpeningsAtTheStartNoEmptyWall)
{
    gRun.level->floorMaterial = gRun.level->ceilingMaterial = SummaryID{{0, 0, 0}};
    gRun.level->ceilingHeight = 6;
    // The door covers 0 to 3 and the window 5 to 7 of 10 feet, which leaves plain wall from 3 to 5
    // and from 7 to 10, and none before the door.
    FloorPlanWall* w = Wall(0, 0, 10, 0);
    Opening(w, OPENING_DOOR, 0, 3);
    Opening(w, OPENING_WINDOW, 5, 7);
    ASSERT_EQ(FloorPlanBuild(), RC_OK);
    std::vector<Built> parts = Parts(gRun.view);
    // The door's top would be 2/3 foot below its own top; the window's top 2/3 foot too.
    ASSERT_EQ(Names(parts), V({"Wall", "Wall Bottom", "Window Pane", "Wall"}));
    for (const Built& b : parts)
        for (float s : b.props.size)
            EXPECT_GT(s, 0) << b.name;
}

TEST_F(PlanBuildTest, APlanWithoutWallsMakesNothingAndSaysSo)
{
    // Set before the build, so a mark left by the failed build would show.
    gRun.view.file->modified = FILEMARK_CLEAN;
    EXPECT_EQ(FloorPlanBuild(), RC_FAIL);
    EXPECT_TRUE(Parts(gRun.view).empty());
    EXPECT_EQ(gRun.view.file->modified, FILEMARK_CLEAN);
}

TEST_F(PlanBuildTest, WithoutTheCatalogNoPartTheRuntimesCodeAndTheMarkUnchanged)
{
    ASSERT_TRUE(DeleteFileA((program + "\\Catalog\\Building_Elements.kvc").c_str()));
    Rectangle(12, 10);
    gRun.view.file->modified = FILEMARK_CLEAN;
    // The build answers what the runtime answers for the catalog.
    InstSrc* probe = InstSrcNew(PART_MATERIAL);
    OwnedUStr catalog(UStrBuildCpy(nullptr, '1', "Building_Elements.kvc"));
    const SummaryID catalogID = {{0, planwiz::kCatalogWord, 0}}, tile = {{0, planwiz::kCatalogWord, 0x10}};
    const ResultCode runtime = InstSrcInit(probe, catalog.s, &catalogID, &tile, nullptr, nullptr);
    InstSrcDel(probe);
    // Had the probe succeeded, the catalog would still be reachable and the comparison below would
    // prove nothing about a missing one.
    EXPECT_NE(runtime, RC_OK);
    EXPECT_EQ(FloorPlanBuild(), runtime);
    EXPECT_TRUE(Parts(gRun.view).empty());
    EXPECT_EQ(gRun.view.file->modified, FILEMARK_CLEAN);
    FakeShellReportsTake();
}

// Standard output while the build runs.
std::string Traced(ResultCode* rc)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "pwt", 0, path);
    // Text still buffered belongs to the old output and has to leave before the descriptor is
    // switched. The duplicate in saved is the way back.
    fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    FILE* f = fopen(path, "w+");
    _dup2(_fileno(f), _fileno(stdout));
    *rc = FloorPlanBuild();
    // Pushes the build's last buffered text into the file; after the next line it would go to the
    // restored output instead.
    fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    fseek(f, 0, SEEK_SET);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    // Done after fclose, since Windows does not delete a file the C runtime still holds open.
    DeleteFileA(path);
    return text;
}

TEST_F(PlanBuildTest, TheTraceOfAOneDoorWall)
{
    // The wall runs along z only, so floor and ceiling have width 0. The door from 2 to 5 feet
    // splits it into 0.6096 of wall, 0.9144 of door and 1.524 of fill. The piece above the door
    // starts at 2.3368, which is 2.032 above the slab, and its 0.4064 reaches the full 2.4384.
    FloorPlanWall* w = Wall(0, 0, 0, 10);
    Opening(w, OPENING_DOOR, 2, 5);
    ResultCode rc = RC_FAIL;
    std::string text = Traced(&rc);
    EXPECT_EQ(rc, RC_OK);
    // The wizard's lines; the runtime and the engine write theirs too.
    std::vector<std::string> lines;
    // Cuts at each newline and keeps blank lines, since they separate the blocks; text after the
    // last newline is dropped.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = text.substr(at, nl - at);
        if (line.empty() || line[0] == '\t' || line == "Floor:" || line == "Ceiling:" || line.compare(0, 5, "Wall ") == 0)
            lines.push_back(line);
    }
    const V want = {"Floor:", "\tspina: 0 0 0", "\tmovea: 0 0 0", "\tsizea: 0 0.3048 3.048", "",
                    "Ceiling:", "\tspina: 0 0 0", "\tmovea: 0 2.7432 0", "\tsizea: 0 0.0381 3.048", "",
                    "Wall 0:",
                    "\twall:", "\tspina: 0 -90 0", "\tmovea: 0 0.3048 0", "\tsizea: 0.6096 2.4384 0.0762", "",
                    "\tdoor:", "\tsegment: jamb to ceiling", "\tspina: 0 -90 0", "\tmovea: 0 2.3368 0.6096",
                    "\tsizea: 0.9144 0.4064 0.0762", "",
                    "\tfill:", "\tspina: 0 -90 0", "\tmovea: 0 0.3048 1.524", "\tsizea: 1.524 2.4384 0.0762", ""};
    // Stops on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), want.size()) << text;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        float got[3], expected[3];
        char name[16], wantName[16];
        // Lines with three numbers are compared by value within 1e-3, so their printed digits may
        // differ; the real trace puts commas between them, the list above does not. Lines such as
        // "segment: jamb to ceiling" yield no numbers and have to match exactly.
        if (sscanf(want[i].c_str(), "\t%15[a-z]: %f %f %f", wantName, &expected[0], &expected[1], &expected[2]) == 4) {
            ASSERT_EQ(sscanf(lines[i].c_str(), "\t%15[a-z]: %f, %f, %f", name, &got[0], &got[1], &got[2]), 4);
            EXPECT_STREQ(name, wantName);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], expected[k], 1e-3f);
        } else {
            EXPECT_EQ(lines[i], want[i]);
        }
    }
}

} // namespace
