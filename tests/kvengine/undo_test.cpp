// Undo lists: five steps at most, replay of the newest step through scene editing (its calls
// are redirected here, see undo.wrap), the Undo command's label.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "kvengine_private.h"
#include "../shared/fakeshell.h"
#include "editseams.h"

namespace {

// Drives the undo lists on parts held in the fixture and logs the scene-editing calls a replay
// makes. While gOn is set, a __wrap_ function turns its arguments into a line of text in gCalls;
// otherwise it passes the call to a seam, if one is set, or to the real function. gNames maps
// addresses to short names, so the expected calls can be written as plain strings. SetUp resets
// this shared state, Commit appends a step, and a test then calls EUndo and compares gCalls, the
// step count and the labels kept in gFakeShell.
bool gOn = false;                // the redirects below record only while an undo test runs
std::vector<std::string> gCalls;
std::map<const void*, std::string> gNames;
// The value -1 matches no call, because the first one logged has index 0.
int gFailAt = -1;               // index in gCalls of the call that fails
ResultCode gFailCode = RC_RENDER;

// A null pointer gives "null" and an address missing from gNames gives "?", so an unexpected
// object shows up in the comparison instead of passing unnoticed. The lookup uses find because
// operator[] would add the unknown address.
std::string N(const void* p)
{
    auto it = gNames.find(p);
    return it != gNames.end() ? it->second : p ? "?" : "null";
}

// The call is logged before the failure test, so size - 1 is its own index and the failing call is
// in the log too. With gFailAt 3 the fourth call fails and gCalls holds four lines.
ResultCode Record(const std::string& call)
{
    gCalls.push_back(call);
    return static_cast<int>(gCalls.size()) - 1 == gFailAt ? gFailCode : RC_OK;
}

// The position x of the record copy that a replay puts back.
std::string PositionX(RPartInst* inst, const void* record)
{
    if (!record)
        return "none";
    // The part kind decides which struct the untyped record is, so a wrong kind would read the
    // position from the wrong layout.
    float x = inst->kind == PART_LIGHT ? static_cast<const EPropLight*>(record)->position[0]
                                       : static_cast<const EPropPart*>(record)->position[0];
    char text[32];
    // %g drops trailing zeros: 5 prints as "5" and 2.5 as "2.5", the form the expected strings
    // use.
    snprintf(text, sizeof text, "%g", x);
    return text;
}

// Logs all six fields of the reference. A replay fills the first four and leaves window and
// viewport null, so the expected lines end in "null null".
ResultCode SelListClear(EViewRef* ref)
{
    return Record("clear " + N(ref->file) + " " + N(ref->document) + " " + N(ref->scene) + " " +
                  N(ref->view) + " " + N(ref->window) + " " + N(ref->viewport));
}

ResultCode SelListAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file)
{
    return Record("select " + N(inst) + " " + N(scene) + " " + N(view) + " " + N(file));
}

} // namespace

// These pairs follow the GNU linker's --wrap option: a call to EdInstRenderRemove is bound to the
// __wrap_ name, and the __real_ name reaches the engine's own function. The linker matches exact
// symbol names, so the pairs need C linkage and must stay outside the unnamed namespace.
extern "C" ResultCode __real_EdInstRenderRemove(RFile*, RPartInst*, RPartInst*, int32_t);
extern "C" ResultCode __wrap_EdInstRenderRemove(RFile* file, RPartInst* parent, RPartInst* inst, int32_t flag)
{
    // The redirect holds for the whole test program, so with no undo test running the call has to
    // go on to its usual target.
    if (!gOn)
        return gEditSeams.instRenderRemove ? gEditSeams.instRenderRemove(file, parent, inst, flag)
                                           : __real_EdInstRenderRemove(file, parent, inst, flag);
    return Record("remove " + N(file) + " " + N(parent) + " " + N(inst) + " " + std::to_string(flag));
}

extern "C" ResultCode __real_EdInstRenderRestore(RFile*, RPartInst*, RPartInst*);
extern "C" ResultCode __wrap_EdInstRenderRestore(RFile* file, RPartInst* scene, RPartInst* inst)
{
    if (!gOn)
        return __real_EdInstRenderRestore(file, scene, inst);
    return Record("restore " + N(file) + " " + N(scene) + " " + N(inst));
}

extern "C" ResultCode __real_EdSelListRemove(RPartInst*);
extern "C" ResultCode __wrap_EdSelListRemove(RPartInst* inst)
{
    if (!gOn)
        return __real_EdSelListRemove(inst);
    return Record("deselect " + N(inst));
}

extern "C" ResultCode __real_EdInstPropsApply(RPartInst*, RFile*, RPartInst*, void*, uint32_t, int32_t);
extern "C" ResultCode __wrap_EdInstPropsApply(RPartInst* inst, RFile* file, RPartInst* scene, void* record,
                                              uint32_t mask, int32_t rebuild)
{
    if (!gOn)
        return gEditSeams.instPropsApply ? gEditSeams.instPropsApply(inst, file, scene, record, mask, rebuild)
                                         : __real_EdInstPropsApply(inst, file, scene, record, mask, rebuild);
    // The mask is logged in hex so that its bits can be read from the expected strings, for
    // example 0x7e.
    char m[16];
    snprintf(m, sizeof m, "0x%x", mask);
    // The log keeps the position as text, not the record's address, so it can be compared after
    // the step is gone.
    return Record("apply " + N(inst) + " " + N(file) + " " + N(scene) + " " + m + " " +
                  std::to_string(rebuild) + " x=" + PositionX(inst, record));
}

extern "C" ResultCode __real_EdModeChange(EditModeFlags, int32_t, EViewRef*);
extern "C" ResultCode __wrap_EdModeChange(EditModeFlags flag, int32_t on, EViewRef* ref)
{
    if (!gOn)
        return gEditSeams.modeChange ? gEditSeams.modeChange(flag, on, ref) : __real_EdModeChange(flag, on, ref);
    return Record("mode " + std::to_string(flag) + " " + std::to_string(on) + " " + N(ref->scene) + " " +
                  N(ref->view));
}

namespace {

class UndoTest : public testing::Test {
protected:
    // Undo records and gNames hold the addresses of these parts, so they must live as long as the
    // list. TearDown deletes the list while they still exist.
    RFile file{};
    RPartInst doc{}, scene{}, view1{}, view2{}, partA{}, partB{}, light{}, material{};

    void SetUp() override
    {
        gOn = true;
        gCalls.clear();
        gFailAt = -1;
        gFakeShell = FakeShell{};
        // Built anew for each test, since another fixture object has other addresses.
        gNames = {{&file, "F"},   {&doc, "D"},    {&scene, "S"},      {&view1, "V1"},
                  {&view2, "V2"}, {&partA, "A"},  {&partB, "B"},      {&light, "L"},
                  {&material, "M"}};
        scene.kind = PART_SCENE;
        // EUndo receives just the scene. The file and the document named in the deselection, F and
        // D, are reached through these two links.
        scene.file = &file;
        scene.parent = &doc;
        view1.kind = view2.kind = PART_VIEW;
        partA.kind = partB.kind = PART_3D;
        light.kind = PART_LIGHT;
        material.kind = PART_MATERIAL;
        ASSERT_EQ(EUndoListNew(&scene.undo), RC_OK);
        gEditSeams.selListClear = SelListClear;
        gEditSeams.selListAdd = SelListAdd;
        gOn = true;
    }

    void TearDown() override
    {
        // The seams and gOn are reset so that later tests do not land in this log.
        gEditSeams = EditSeams{};
        gOn = false;
        EXPECT_EQ(EUndoListDel(scene.undo), RC_OK);
    }

    struct Change {
        RPartInst* inst;
        RPartInst* view;
        EUndoOp op;
        float x;                // position x of the record before the change
    };

    // One commit: a step with a record per change, appended to the scene's list.
    void Commit(std::vector<Change> changes)
    {
        // EUndoListItemAdd takes the step over, so Commit does not free it. A failed ASSERT here
        // leaves Commit alone, not the test that called it.
        EUndoListItem* step = nullptr;
        ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
        for (const Change& c : changes) {
            EPropPart part{};
            EPropLight lamp{};
            // Both records get the same x, so the log shows the change's own number whichever kind
            // is chosen below. They live on the stack for one pass of the loop, which works
            // because the undo record takes a copy.
            part.position[0] = lamp.position[0] = c.x;
            const void* record = c.inst->kind == PART_LIGHT ? static_cast<const void*>(&lamp) : &part;
            // An added part has no earlier state to put back, so UNDO_ADD passes no record.
            ASSERT_EQ(EUndoRecord(step, c.view, c.inst, c.op == UNDO_ADD ? nullptr : record, c.op), RC_OK);
        }
        ASSERT_EQ(EUndoListItemAdd(scene.undo, step), RC_OK);
    }

    int32_t Steps() const { return scene.undo->count; }
};

// The steps carry x = 0 to 5, and the sixth commit pushes out x = 0. The replays then run x = 5,
// 4, 3, 2 and end with the restore of the deleted part.
TEST_F(UndoTest, SixCommitsKeepTheFiveNewestAndEachUndoNamesTheNextStep)
{
    Commit({{&partA, &view1, UNDO_ADD, 0}});
    Commit({{&partA, &view1, UNDO_DELETE, 1}});
    Commit({{&partA, &view1, UNDO_RESIZE, 2}});
    Commit({{&partA, &view1, UNDO_MOVE, 3}});
    Commit({{&partA, &view1, UNDO_ROTATE, 4}});
    Commit({{&partA, &view1, UNDO_MOVE, 5}});
    EXPECT_EQ(Steps(), 5);

    // Newest first; the oldest (the Add) was dropped by the sixth commit.
    const std::vector<int32_t> labels = {UNDO_ROTATE, UNDO_MOVE, UNDO_RESIZE, UNDO_DELETE, UNDO_NONE};
    std::vector<std::string> firstReplays;
    for (int i = 0; i < 5; ++i) {
        gCalls.clear();
        ASSERT_EQ(EUndo(&scene), RC_OK) << i;
        // Index 0 is the deselection and index 1 the replay itself, so both must exist before they
        // are read.
        ASSERT_GE(gCalls.size(), 2u);
        EXPECT_EQ(gCalls[0], "clear F D S V1 null null");
        firstReplays.push_back(gCalls[1]);
        EXPECT_EQ(Steps(), 4 - i);
    }
    // Moves and rotations come back with mask 0x7e. The resize uses 0x38e, which is 0x380 and 0x0e
    // together. Undoing a delete restores the part and applies no record.
    EXPECT_EQ(firstReplays, (std::vector<std::string>{"apply A F S 0x7e 1 x=5", "apply A F S 0x7e 1 x=4",
                                                      "apply A F S 0x7e 1 x=3", "apply A F S 0x38e 1 x=2",
                                                      "restore F S A"}));
    // The label names the step that is newest after the undo, not the one just undone. Undoing the
    // move with x = 5 therefore shows UNDO_ROTATE, and undoing the last step shows UNDO_NONE.
    EXPECT_EQ(gFakeShell.editUndo, labels);

    // A sixth Undo finds nothing to do.
    gCalls.clear();
    gFakeShell.editUndo.clear();
    // An empty list is a success without side effects: not even the selection is cleared.
    EXPECT_EQ(EUndo(&scene), RC_OK);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(gFakeShell.editUndo.empty());
}

TEST_F(UndoTest, StepOfTwoMovesRestoresNewestFirstAndSelectsBoth)
{
    Commit({{&partA, &view1, UNDO_MOVE, 1.5f}, {&partB, &view2, UNDO_MOVE, 2.5f}});
    ASSERT_EQ(EUndo(&scene), RC_OK);
    // Records replay from last to first, B before A, and the deselection takes the view of the
    // last record, V2. The label is set once for the step, not once per record.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"clear F D S V2 null null", "apply B F S 0x7e 1 x=2.5",
                                                "select B S V2 F", "apply A F S 0x7e 1 x=1.5",
                                                "select A S V1 F"}));
    EXPECT_EQ(gFakeShell.editUndo, std::vector<int32_t>{UNDO_NONE});
    EXPECT_EQ(Steps(), 0);
}

TEST_F(UndoTest, EachOperationReplaysThroughSceneEditing)
{
    struct Case {
        Change change;
        std::vector<std::string> calls;
    };
    // Undoing an add removes the part and selects nothing, while the other known operations end up
    // selecting it. A rotation also switches a mode on afterwards. The operation 17 replays
    // nothing, yet its step is still taken off the list.
    const Case cases[] = {
        {{&partA, &view1, UNDO_ADD, 0}, {"remove F S A 0", "deselect A"}},
        {{&partA, &view1, UNDO_DELETE, 0}, {"restore F S A", "select A S V1 F"}},
        {{&partA, &view1, UNDO_RESIZE, 7}, {"apply A F S 0x38e 1 x=7", "select A S V1 F"}},
        // A light's move puts back only where it stands and points.
        {{&light, &view2, UNDO_MOVE, 3}, {"apply L F S 0x18 1 x=3", "select L S V2 F"}},
        {{&partB, &view2, UNDO_ROTATE, 9}, {"apply B F S 0x7e 1 x=9", "select B S V2 F", "mode 2 1 S V2"}},
        {{&partB, &view2, 17, 9}, {}},
    };
    for (const Case& c : cases) {
        Commit({c.change});
        gCalls.clear();
        ASSERT_EQ(EUndo(&scene), RC_OK);
        // The deselection comes even for the operation that replays nothing, so there is a first
        // entry to erase.
        ASSERT_FALSE(gCalls.empty());
        gCalls.erase(gCalls.begin());   // the deselection
        EXPECT_EQ(gCalls, c.calls) << "operation " << c.change.op;
        EXPECT_EQ(Steps(), 0);
    }
}

TEST_F(UndoTest, FailingReplayKeepsTheStepForAnotherTry)
{
    Commit({{&partA, &view1, UNDO_MOVE, 1}, {&partB, &view1, UNDO_MOVE, 2}});
    gFailAt = 3;    // clear, apply B, select B, apply A
    EXPECT_EQ(EUndo(&scene), RC_RENDER);
    EXPECT_EQ(gCalls.size(), 4u);
    // The step stays whole and the label is left alone, although B had already been put back.
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(gFakeShell.editUndo.empty());

    gCalls.clear();
    gFailAt = -1;
    EXPECT_EQ(EUndo(&scene), RC_OK);
    // The retry starts over rather than going on from the failed call: clear, apply B, select B,
    // apply A, select A make five.
    EXPECT_EQ(gCalls.size(), 5u);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(gFakeShell.editUndo, std::vector<int32_t>{UNDO_NONE});
}

TEST_F(UndoTest, StepsWithoutRecordsAreNeverUndone)
{
    EUndoListItem* empty = nullptr;
    ASSERT_EQ(EUndoListItemNew(&empty), RC_OK);
    EXPECT_EQ(EUndoListItemAdd(scene.undo, empty), RC_OK);   // freed, not appended
    EXPECT_EQ(Steps(), 0);

    // A newest step that lost its only record is dropped and the one before it undone.
    Commit({{&partA, &view1, UNDO_MOVE, 4}});
    Commit({{&partB, &view1, UNDO_MOVE, 8}});
    // New steps are appended, so the newest one is the list's tail.
    auto* newest = static_cast<EUndoListItem*>(LListTail(scene.undo)->data);
    EUndoItem* taken = nullptr;
    // The record is handed out through taken and no longer belongs to the step, so the test
    // deletes it itself.
    ASSERT_EQ(EUndoItemSub(newest, LListHead(newest->items), &taken), RC_OK);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(EUndoItemDel(taken), RC_OK);
    int32_t isEmpty = 0;
    EXPECT_EQ(EUndoListItemQueryEmpty(newest, &isEmpty), RC_OK);
    EXPECT_EQ(isEmpty, 1);

    EXPECT_EQ(EUndo(&scene), RC_OK);
    // One EUndo passes over the emptied step without a call for B and undoes the step before it.
    // Both are gone afterwards.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"clear F D S V1 null null", "apply A F S 0x7e 1 x=4",
                                                "select A S V1 F"}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(UndoTest, RecordCopiesFollowThePartKind)
{
    EPropLight lamp{};
    lamp.position[1] = 2.0f;
    EUndoItem* item = EUndoItemNew(&light, &view1, &lamp, UNDO_MOVE);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->record, nullptr);
    // The address must differ and the bytes must match: a kept pointer would dangle once the
    // caller's record goes out of scope.
    EXPECT_NE(item->record, static_cast<void*>(&lamp));
    EXPECT_EQ(memcmp(item->record, &lamp, sizeof lamp), 0);
    EXPECT_EQ(item->inst, &light);
    EXPECT_EQ(item->view, &view1);
    EXPECT_EQ(item->op, UNDO_MOVE);
    EXPECT_EQ(EUndoItemDel(item), RC_OK);

    EPropPart part{};
    part.lock = LOCK_SIZE;
    part.material.color[3] = 0.25f;     // the last bytes of the record count too
    part.word528 = 77;
    item = EUndoItemNew(&partA, &view1, &part, UNDO_RESIZE);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->record, nullptr);
    EXPECT_EQ(memcmp(item->record, &part, sizeof part), 0);
    EXPECT_EQ(EUndoItemDel(item), RC_OK);

    // Other kinds keep no copy, even when given a record.
    EPropMaterial mat{};
    item = EUndoItemNew(&material, &view1, &mat, UNDO_DELETE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->record, nullptr);
    EXPECT_EQ(EUndoItemDel(item), RC_OK);

    EXPECT_EQ(EUndoItemNew(nullptr, &view1, &part, UNDO_MOVE), nullptr);
    EUndoListItem* step = nullptr;
    ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
    EXPECT_EQ(EUndoRecord(nullptr, &view1, &partA, &part, UNDO_MOVE), RC_FAIL);
    EXPECT_EQ(EUndoRecord(step, nullptr, &partA, &part, UNDO_MOVE), RC_FAIL);
    EXPECT_EQ(EUndoRecord(step, &view1, nullptr, &part, UNDO_MOVE), RC_FAIL);
    // The refused calls must leave nothing behind. The step never joined a list, so it is deleted
    // by hand.
    EXPECT_EQ(step->items->count, 0);
    EXPECT_EQ(EUndoListItemDel(step), RC_OK);
}

TEST_F(UndoTest, ClearGreysUndoButDeletingAListLeavesTheMenuAlone)
{
    Commit({{&partA, &view1, UNDO_MOVE, 1}});
    Commit({{&partB, &view1, UNDO_MOVE, 2}});
    // The fake shell is set to fail, which shows that the list is emptied even when the failure is
    // handed back to the caller.
    gFakeShell.editUndoResult = RC_FAIL;    // no view window: the call's result is returned
    EXPECT_EQ(EUndoListClear(scene.undo), RC_FAIL);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(gFakeShell.editUndo, std::vector<int32_t>{UNDO_NONE});
    int32_t isEmpty = 0;
    EXPECT_EQ(EUndoListQueryEmpty(scene.undo, &isEmpty), RC_OK);
    EXPECT_EQ(isEmpty, 1);

    LList* other = nullptr;
    ASSERT_EQ(EUndoListNew(&other), RC_OK);
    EUndoListItem* step = nullptr;
    ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
    // A record with no property copy still counts, so this step is not empty and does get
    // appended.
    ASSERT_EQ(EUndoRecord(step, &view1, &partA, nullptr, UNDO_ADD), RC_OK);
    ASSERT_EQ(EUndoListItemAdd(other, step), RC_OK);
    gFakeShell.editUndo.clear();
    EXPECT_EQ(EUndoListDel(other), RC_OK);
    EXPECT_TRUE(gFakeShell.editUndo.empty());

    EXPECT_EQ(EUndoListDel(nullptr), RC_FAIL);
    EXPECT_EQ(EUndoListClear(nullptr), RC_FAIL);
    EXPECT_EQ(EUndoListNew(nullptr), RC_FAIL);
    EXPECT_EQ(EUndoListItemNew(nullptr), RC_FAIL);
}

// A missing scene or a scene without an undo list is a failure, while a scene whose list is empty
// succeeds. In none of the three cases is a call logged or the menu touched.
TEST_F(UndoTest, UndoWithoutSceneListOrStepsDoesNothing)
{
    EXPECT_EQ(EUndo(nullptr), RC_FAIL);
    RPartInst bare{};
    bare.kind = PART_SCENE;
    EXPECT_EQ(EUndo(&bare), RC_FAIL);
    EXPECT_EQ(EUndo(&scene), RC_OK);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(gFakeShell.editUndo.empty());
}

} // namespace
