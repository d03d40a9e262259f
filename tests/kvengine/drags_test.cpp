// Mouse work in a real view of an opened project, driven as the shell drives it (ESPickScene at
// the press, then ESMouse): what a pick names and the hover tip, Cut and Paste, and drags:
// ghosts while the document stays as it was, one undo step at the drop, catalog items and
// materials dropped in.
#include <math.h>
#include <string.h>
#include <string>
#include <vector>
#include "fixturefiles.h"
#include "rcore.h"
#include "uishell.h"
#include "../shared/camerapixel.h"
#include "../../kvengine/core/scenebuild.h"

namespace {

// Set by a test: that call of EdDragItemMoveTo (from 0) answers 6.
int32_t gMoveToFailAt = -1;
// Counts only while a failure is armed, because the test on gMoveToFailAt short-circuits the
// increment. Index 0 is therefore the first move after a test sets gMoveToFailAt, not the first of
// the test. SetUp resets both.
int32_t gMoveToCalls = 0;

} // namespace

// These names follow the linker's symbol wrapping: a wrapped call to EdDragItemMoveTo arrives in
// __wrap_, and __real_ reaches the engine's own function. C linkage keeps the names unmangled,
// which the wrapping needs in order to match them.
extern "C" ResultCode __real_EdDragItemMoveTo(EdDragItem*, const float*);
extern "C" ResultCode __wrap_EdDragItemMoveTo(EdDragItem* item, const float* position)
{
    // With gMoveToFailAt at 1, the first call compares 0 and goes through, the second compares 1
    // and fails without moving its item, and later calls go through again.
    if (gMoveToFailAt >= 0 && gMoveToCalls++ == gMoveToFailAt)
        return RC_RENDER;
    return __real_EdDragItemMoveTo(item, position);
}

namespace {

// Values for ESEvent::action. A drag within the view runs BEGIN, then MOVE, then DROP or CANCEL. A
// drag from the catalog runs CATALOG_IN, CATALOG_OVER, then CATALOG_DROP or CATALOG_OUT. The tests
// must keep that order with one pick carried through.
enum : int32_t { HOVER_TEXT = 64, BEGIN = 256, MOVE = 512, DROP = 768, CANCEL = 1024, CATALOG_IN = 0x1000,
                 CATALOG_OVER = 0x2000, CATALOG_DROP = 0x3000, CATALOG_OUT = 0x4000 };

// A position in the view in whole pixels. It stays a plain aggregate so that tests can write {3,
// 3} or an offset from a press directly.
struct Pixel {
    int32_t x, y;
};

// The instances of the kind among the parent's contents, in slot order.
std::vector<RPartInst*> Parts(RPartInst* parent, PartKind kind)
{
    // The state is not looked at, so an instance marked deleted is still returned while it keeps
    // its slot. Tests rely on this when they index parts after an undo.
    std::vector<RPartInst*> out;
    LHTable* t = parent ? parent->contents : nullptr;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s))
        if (RPartInst* p = EPartInstAt(t, s); p && p->kind == kind)
            out.push_back(p);
    return out;
}

// The n-th instance of the kind, counted from 0, or null when there are fewer. The count is taken
// at the time of the call, so parts added later can be reached by an index past the ones known
// before.
RPartInst* Child(RPartInst* parent, PartKind kind, size_t n = 0)
{
    std::vector<RPartInst*> all = Parts(parent, kind);
    return n < all.size() ? all[n] : nullptr;
}

// The centre of the clump with its hierarchy. The first call must come first, since it fills the
// array that the walk is then given. Elements 0 to 2 are one corner and 3 to 5 the opposite one: x
// from 1 to 3 gives 2.
RVec BoxCentre(RClump* clump)
{
    float box[6];
    RenderClumpBoxGet(clump, box);
    RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
    return {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
}

// Valid for PART_3D only, because the cast is unchecked. A light has an RLightRender instead, with
// its marker where a part has its clump.
RClump* ClumpOf(RPartInst* part)
{
    return static_cast<RPart3dRender*>(part->render)->clump;
}

// Gives a pointer, not a copy, and is for PART_3D only. A test that compares a part before and
// after a drag must copy the struct or the value first.
const EPropPart* PartRecord(RPartInst* p)
{
    return static_cast<const EPropPart*>(EInstProps(p));
}

// A scene without an undo list counts as 0 steps, so tests can compare with steps + 1 whether or
// not something was edited before.
int StepCount(RPartInst* scene)
{
    return scene->undo ? scene->undo->count : 0;
}

// The records of the newest undo step: (instance, op).
std::vector<std::pair<RPartInst*, EUndoOp>> NewestStep(RPartInst* scene)
{
    // Steps are appended at the tail, so the tail is the newest. The records keep their list
    // order, which the tests compare too. Without a step the result is empty.
    std::vector<std::pair<RPartInst*, EUndoOp>> out;
    LListItem* tail = scene->undo ? LListTail(scene->undo) : nullptr;
    auto* step = tail ? static_cast<EUndoListItem*>(tail->data) : nullptr;
    for (LListItem* i = step ? LListHead(step->items) : nullptr; i; i = LListItemNext(i)) {
        auto* r = static_cast<EUndoItem*>(i->data);
        out.emplace_back(r->inst, r->op);
    }
    return out;
}

// The selected instances from the list's head on. The list itself is null when nothing is
// selected, which gives an empty result here.
std::vector<RPartInst*> Selected()
{
    std::vector<RPartInst*> out;
    for (LListItem* i = EdSelListGet() ? LListHead(EdSelListGet()) : nullptr; i; i = LListItemNext(i))
        out.push_back(static_cast<EdSelListEntry*>(i->data)->inst);
    return out;
}

// The fixture: a started engine with editing.kvp open, its only view made current, and the render
// objects behind that view at hand. The helpers turn parts into pixels, send events there and take
// a fingerprint of the document. An engine stopped within a test makes the pointers kept here
// stale.
class Drags : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The globals outlive a test, so a failure armed by an earlier one must be disarmed here
        // or it would hit this one's first drag.
        gMoveToFailAt = -1;
        gMoveToCalls = 0;
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        ASSERT_TRUE(ResourceWrite(201, PathOf("editing.kvp")));
        ASSERT_EQ(Open(PathOf("editing.kvp")), RC_OK);
        file = FileNamed("editing.kvp");
        ASSERT_NE(file, nullptr);
        std::vector<int32_t> views = ViewsOf(file);
        // With exactly one view, taking views[0] below is unambiguous.
        ASSERT_EQ(views.size(), 1u);
        view = views[0];
        // Turns the view's number into the file, scene, view and viewport that the selection and
        // drag calls take. The camera and the render scene are reached through it, so it has to
        // come before them.
        ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), view), &ref), RC_OK);
        ASSERT_NE(ref.viewport, nullptr);
        camera = static_cast<RViewRender*>(ref.view->render)->camera;
        rw = static_cast<RSceneRender*>(ref.scene->render)->scene;
        // Taken before a test adds anything, so chairs[n] stays the same part for the whole test.
        // Parts that are pasted or dropped in come after these four, from index 4 on.
        chairs = Parts(ref.scene, PART_3D);
        ASSERT_EQ(chairs.size(), 4u);
        ASSERT_EQ(EdCurrentViewSet(view), RC_OK);
    }

    void TearDown() override
    {
        // A failed assertion returns from a test in the middle of a drag. Ghosts and selection are
        // reached through global getters rather than the fixture, so they are taken down while the
        // project is still open, before the base class ends.
        EdDragListDestroy();
        EdSelListClear(nullptr);
        EngineTest::TearDown();
    }

    Pixel PixelOf(RVec p) const
    {
        // Rounded to the nearest pixel, so 319.6 becomes 320. Cutting off the fraction would shift
        // the press by up to a pixel, enough to miss a small handle.
        const ViewPixel at = ViewPixelOf(camera, p);
        return {static_cast<int32_t>(lroundf(at.x)), static_cast<int32_t>(lroundf(at.y))};
    }

    // Aims at the middle of the part's box. That names the part only if nothing nearer to the
    // camera covers the spot, so tests check the pick's object where it matters.
    Pixel PixelOf(RPartInst* part) const { return PixelOf(BoxCentre(ClumpOf(part))); }

    // The flags are 1 for an ordinary drag. The Shift turn passes 5, that is 1 and 4 together, and
    // catalog drags pass 0. Fields not set here are zero.
    ESEvent Event(int32_t action, Pixel at, uint32_t flags = 1) const
    {
        ESEvent e{};
        e.view = view;
        e.x = at.x;
        e.y = at.y;
        e.action = action;
        e.detail = 1;
        e.flags = flags;
        return e;
    }

    // Picks as the shell does at the press, so the result can be handed to Mouse. It uses EXPECT
    // because the fatal assertions of GoogleTest do not compile in a function that returns a
    // value.
    ESPickInfo Pick(Pixel at) const
    {
        ESEvent e = Event(BEGIN, at);
        ESPickInfo pick{};
        EXPECT_EQ(ESPickScene(&e, &pick), RC_OK);
        return pick;
    }

    // Takes the pick by reference because ESMouse gets its address, and the same pick must serve
    // the whole drag. The code is returned unchecked, since some tests expect a refusal.
    ResultCode Mouse(int32_t action, Pixel at, ESPickInfo& pick, uint32_t flags = 1) const
    {
        ESEvent e = Event(action, at, flags);
        return ESMouse(&e, &pick);
    }

    // What the document holds: the records of the scene's lights and parts, the scene
    // definition's contents, the modified mark and the undo steps.
    std::string Document() const
    {
        // Two strings are equal only if all of this is unchanged, so one comparison before and
        // after shows that a step left no trace. It is for comparing, not for reading: the records
        // go in as raw bytes.
        std::string s;
        for (PartKind kind : {PART_3D, PART_LIGHT})
            for (RPartInst* p : Parts(ref.scene, kind)) {
                // Appended with an explicit size because the records contain zero bytes, at which
                // a plain C string would end.
                s.append(reinterpret_cast<const char*>(EInstProps(p)),
                         kind == PART_3D ? sizeof(EPropPart) : sizeof(EPropLight));
                // Deleting marks the state and leaves the instance in place, so without this byte
                // a deleted part could look unchanged.
                s += static_cast<char>(p->state);
            }
        RFile* defFile = nullptr;
        RPartDef* def = nullptr;
        EXPECT_EQ(EdSceneDefFind(ref.file, ref.scene, &defFile, &def), RC_OK);
        LHTable* t = def ? def->contents : nullptr;
        for (int32_t slot = LHTableHead(t); t && slot >= 0; slot = LHTableItemNext(t, slot)) {
            const void* item = LHTableItemGet(t, slot);
            // Slot and code are written for each item. A definition at slot 2 with code 0x100
            // gives "2:256;", followed by its two offsets. Because slots are included, an item
            // that moved to another slot shows as a change.
            s += std::to_string(slot) + ":" + std::to_string(EDeclCode(item)) + ";";
            if (EDeclCode(item) == 0x100) {
                const RInstInit* init = static_cast<const RInstInit*>(item);
                s += std::to_string(init->targetOffset) + "," + std::to_string(init->sourceOffset) + ";";
            }
        }
        s += "modified " + std::to_string(file->modified);
        // One number for each step, its count of records: a step of one and then a step of three
        // read " step 1 step 3". An added record therefore shows even when the number of steps
        // stays the same.
        for (LListItem* i = ref.scene->undo ? LListHead(ref.scene->undo) : nullptr; i; i = LListItemNext(i))
            s += " step " + std::to_string(static_cast<EUndoListItem*>(i->data)->items->count);
        return s;
    }

    // The scene of items of the furniture catalog, opened from the program's catalog folder.
    RPartInst* CatalogItems()
    {
        // The folder must exist before the copy, as CopyFileA creates none. The chain below stops
        // at the first failure of copying, opening or finding, and the null result is for the
        // caller to assert. On success the catalog field is set as well.
        scratch.MakeFolder("Program\\catalog");
        if (!CopyFileA((BinDir() + "Catalog\\Furniture.kvc").c_str(), PathOf("catalog\\Furniture.kvc").c_str(),
                       FALSE)
            || Open(PathOf("catalog\\Furniture.kvc")) != RC_OK || !(catalog = FileNamed("Furniture.kvc")))
            return nullptr;
        // Takes the first document among the catalog's declarations and its first scene; later
        // documents are not looked at.
        for (int32_t s = LHTableHead(catalog->decls); s >= 0; s = LHTableItemNext(catalog->decls, s))
            if (RPartInst* d = EPartInstAt(catalog->decls, s); d && d->kind == PART_DOCUMENT)
                return Child(d, PART_SCENE);
        return nullptr;
    }

    // The position stored in the record, not where something is drawn. During a drag it stays put
    // while the ghost moves, so ghosts are read with RenderClumpPositionGet instead.
    RVec Position(RPartInst* part) const
    {
        const float* p = PartRecord(part)->position;
        return {p[0], p[1], p[2]};
    }

    RFile* file = nullptr;
    int32_t view = -1;
    EViewRef ref{};
    RCam* camera = nullptr;
    // Used to count root clumps. Ghosts and selection boxes add to that count, so equal counts
    // before and after mean that none was left behind.
    RScene* rw = nullptr;
    // Null until CatalogItems has run; its index goes into the picks that the tests build for
    // catalog items.
    RFile* catalog = nullptr;
    // In slot order. As the tests show, chairs[0] starts at x 0, chairs[1] at x 2, and chairs[2]
    // is locked.
    std::vector<RPartInst*> chairs;
};

TEST_F(Drags, APickNamesThePartTheHandleOrNothingUnderTheMouse)
{
    // The kinds seen here are 2 for a part, 5 for a handle of a selected part and -1 for nothing.
    // The handle is -1 unless one was hit.
    ESPickInfo pick = Pick(PixelOf(chairs[0]));
    EXPECT_EQ(pick.kind, 2);
    EXPECT_EQ(pick.object, chairs[0]);
    EXPECT_EQ(pick.handle, -1);
    EXPECT_EQ(pick.openFile, IndexOf(file));

    // With the chair selected its top handle is picked as a handle.
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    // The handles belong to the selection entry, so this works only after EdSelListAdd. The press
    // aims at the handle's size clump, not at the part.
    EdHandle* top = EdHandleFind(EdSelListItem(chairs[0])->handles, 8);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->size, nullptr);
    pick = Pick(PixelOf(BoxCentre(top->size)));
    EXPECT_EQ(pick.kind, 5);
    EXPECT_EQ(pick.object, chairs[0]);
    EXPECT_EQ(pick.handle, 8);

    // This corner of the view is empty in the project, and other tests use it too as the place
    // where nothing is hit.
    pick = Pick({3, 3});
    EXPECT_EQ(pick.kind, -1);
    EXPECT_EQ(pick.object, nullptr);
    EXPECT_EQ(pick.handle, -1);
}

TEST_F(Drags, TheHoverTipIsTheNameCutToTheTipOrTheEnginesStringWithoutNames)
{
    char tip[400];
    auto hover = [&](RPartInst* part) {
        // The filling makes a missing terminator show up as trailing x's. The zero in the last
        // byte keeps the comparisons inside the buffer even then.
        memset(tip, 'x', sizeof tip);
        tip[sizeof tip - 1] = '\0';
        // For a hover the pick's object field carries the address of the text buffer, not a part.
        // The part is found from the event's pixel.
        ESPickInfo pick{0, -1, tip, 0};
        return Mouse(HOVER_TEXT, PixelOf(part), pick);
    };
    ASSERT_EQ(hover(chairs[1]), RC_OK);
    EXPECT_STREQ(tip, "Chair");

    // 300 characters against a limit of 259: with the terminator, the tip fills 260 bytes of the
    // 400 available here.
    const std::string longName(300, 'n');
    UStr name = Str(longName.c_str());
    ASSERT_EQ(ESummaryNameUpdate(file, chairs[1], name), RC_OK);
    UStrDel(name);
    ASSERT_EQ(hover(chairs[1]), RC_OK);
    EXPECT_EQ(std::string(tip), longName.substr(0, 259));

    // A file without string tables names nothing: the engine's own text shows.
    LList* strings = file->strings;
    file->strings = nullptr;
    ResultCode rc = hover(chairs[0]);
    // Put back before the assertion, because a failing ASSERT returns at once and the file would
    // stay without its string tables.
    file->strings = strings;
    ASSERT_EQ(rc, RC_OK);
    EXPECT_STREQ(tip, "Could not find summary name or info");

    // Nothing under the mouse leaves the tip alone.
    memset(tip, 'x', 8);
    tip[8] = '\0';
    ESPickInfo pick{0, -1, tip, 0};
    EXPECT_NE(Mouse(HOVER_TEXT, {3, 3}, pick), RC_OK);
    EXPECT_STREQ(tip, "xxxxxxxx");
}

TEST_F(Drags, PasteLandsInFrontOfTheCameraAsOneStepAndAgainExactlyOnTheFirst)
{
    const int parts = 4;
    // Selected in the order 1, 0, and the clipboard is expected to hold x 2 first and x 0 second.
    // This order decides which pasted part is placed and which one follows at its distance.
    ASSERT_EQ(EdSelListAdd(chairs[1], ref.scene, ref.view, ref.file), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    ASSERT_EQ(EdSelCopy(), RC_OK);
    // Copy keeps the selection's order, head first.
    LList* clip = EngineGet()->clipBoard;
    ASSERT_EQ(clip->count, 2);
    auto clipX = [&](int n) {
        LListItem* i = LListHead(clip);
        while (n--)
            i = LListItemNext(i);
        return reinterpret_cast<EPropPart*>(static_cast<EClipBoardItem*>(i->data)->source->props)->position[0];
    };
    EXPECT_EQ(clipX(0), 2.0f);
    EXPECT_EQ(clipX(1), 0.0f);

    const int steps = StepCount(ref.scene);
    // The shell's record and the modified mark are reset just before the paste, so what is read
    // afterwards comes from the paste alone.
    gFakeShell.editUndo.clear();
    ref.file->modified = FILEMARK_CLEAN;
    ASSERT_EQ(EdClipBoardPaste(view), RC_OK);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED) << "the pasted parts are offered for saving";
    // Asking for index 5 covers index 4 as well: if the second new part exists, so does the first.
    ASSERT_NE(Child(ref.scene, PART_3D, parts + 1), nullptr);
    RPartInst* first = Child(ref.scene, PART_3D, parts);
    RPartInst* second = Child(ref.scene, PART_3D, parts + 1);
    EXPECT_EQ(Selected(), (std::vector<RPartInst*>{first, second}));
    EXPECT_EQ(StepCount(ref.scene), steps + 1);
    EXPECT_EQ(NewestStep(ref.scene),
              (std::vector<std::pair<RPartInst*, EUndoOp>>{{first, UNDO_ADD}, {second, UNDO_ADD}}));
    EXPECT_EQ(gFakeShell.editUndo, std::vector<int32_t>{UNDO_ADD});
    // The first item's box centre 1 + half its depth ahead; the second keeps its distance.
    auto inFront = [&](RPartInst* part) {
        // The expected centre is the camera's position plus its line of sight times the distance.
        // A part 0.5 deep belongs 1 + 0.25 = 1.25 ahead.
        RVec eye{}, at{}, c = BoxCentre(ClumpOf(part));
        RenderCameraPositionGet(camera, &eye);
        RenderCameraAtGet(camera, &at);
        float box[6];
        RenderClumpBoxGet(ClumpOf(part), box);
        const float ahead = 1.0f + (box[5] - box[2]) / 2;
        EXPECT_NEAR(c.x, eye.x + at.x * ahead, 1e-3);
        EXPECT_NEAR(c.y, eye.y + at.y * ahead, 1e-3);
        EXPECT_NEAR(c.z, eye.z + at.z * ahead, 1e-3);
    };
    inFront(first);
    // The originals stood at x 2 and x 0, so the second lies 0 - 2 = -2 from the first, wherever
    // the pair has landed.
    EXPECT_NEAR(Position(second).x - Position(first).x, -2.0f, 1e-4);

    // A second paste with the camera where it was lands exactly on the first.
    ASSERT_EQ(EdClipBoardPaste(view), RC_OK);
    RPartInst* third = Child(ref.scene, PART_3D, parts + 2);
    RPartInst* fourth = Child(ref.scene, PART_3D, parts + 3);
    ASSERT_NE(fourth, nullptr);
    // Compares the 12 bytes of three floats, so the two places must be the same bit for bit and
    // not merely close.
    EXPECT_EQ(memcmp(PartRecord(third)->position, PartRecord(first)->position, 12), 0);
    EXPECT_EQ(memcmp(PartRecord(fourth)->position, PartRecord(second)->position, 12), 0);

    // After the camera moved, in front of it again.
    ASSERT_EQ(ESToolsCameraMove(view, 1, 0.0f, 3.0f), RC_OK);
    ASSERT_EQ(EdClipBoardPaste(view), RC_OK);
    RPartInst* fifth = Child(ref.scene, PART_3D, parts + 4);
    ASSERT_NE(fifth, nullptr);
    inFront(fifth);

    // Undo takes the newest paste out again.
    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    // The pointer can still be read after the undo because the instance is only marked deleted.
    // The earlier paste is its own step and stays live.
    EXPECT_EQ(fifth->state, PARTSTATE_DELETED);
    EXPECT_EQ(third->state, PARTSTATE_LIVE);

    // An empty clipboard pastes nothing.
    ASSERT_EQ(ELClipBoardClear(), RC_OK);
    const std::string before = Document();
    EXPECT_EQ(EdClipBoardPaste(view), RC_OK);
    EXPECT_EQ(Document(), before);
}

TEST_F(Drags, CutIsOneStepThatUndoPutsBackSelected)
{
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[1], ref.scene, ref.view, ref.file), RC_OK);
    const int steps = StepCount(ref.scene);
    // Taken after selecting, so it includes both selection boxes. The comparison after the undo
    // then covers the boxes as well as the parts.
    const int32_t roots = RenderSceneRootClumpCount(rw);
    ASSERT_EQ(EdSelCut(), RC_OK);
    // The most recent selection first.
    LList* clip = EngineGet()->clipBoard;
    ASSERT_EQ(clip->count, 2);
    EXPECT_EQ(reinterpret_cast<EPropPart*>(static_cast<EClipBoardItem*>(LListHead(clip)->data)->source->props)
                  ->position[0],
              2.0f);
    EXPECT_EQ(chairs[0]->state, PARTSTATE_DELETED);
    EXPECT_EQ(chairs[1]->state, PARTSTATE_DELETED);
    EXPECT_EQ(EdSelListGet(), nullptr);
    EXPECT_EQ(StepCount(ref.scene), steps + 1);
    // The records follow the selection list, so the part selected last is deleted first. One undo
    // has to bring back both.
    EXPECT_EQ(NewestStep(ref.scene),
              (std::vector<std::pair<RPartInst*, EUndoOp>>{{chairs[1], UNDO_DELETE}, {chairs[0], UNDO_DELETE}}));

    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    EXPECT_EQ(chairs[0]->state, PARTSTATE_LIVE);
    EXPECT_EQ(chairs[1]->state, PARTSTATE_LIVE);
    EXPECT_NE(EdSelListItem(chairs[0]), nullptr);
    EXPECT_NE(EdSelListItem(chairs[1]), nullptr);
    EXPECT_EQ(StepCount(ref.scene), steps);
    // Both parts are back with their selection boxes around them.
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);
}

TEST_F(Drags, AFailedBeginLeavesTheSelectionShownAndNoGhost)
{
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[1], ref.scene, ref.view, ref.file), RC_OK);
    const int32_t roots = RenderSceneRootClumpCount(rw);
    const std::string before = Document();
    // The second ghost cannot be placed.
    gMoveToFailAt = 1;
    ESPickInfo pick = Pick(PixelOf(chairs[1]));
    ASSERT_EQ(pick.object, chairs[1]);
    EXPECT_EQ(Mouse(BEGIN, PixelOf(chairs[1]), pick), RC_RENDER);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);
    // The selection's box has to be there again after the failed start, not just the entry in the
    // list.
    EXPECT_NE(EdSelListItem(chairs[0])->box, nullptr);
    EXPECT_EQ(Document(), before);
}

TEST_F(Drags, APressThatMayNotDragStartsNone)
{
    // Another part selected and no Ctrl; a locked part; nothing under the mouse.
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    ESPickInfo pick = Pick(PixelOf(chairs[1]));
    EXPECT_EQ(Mouse(BEGIN, PixelOf(chairs[1]), pick), RC_CANCELLED);
    EXPECT_EQ(EdSelListItem(chairs[1]), nullptr);
    // Selected first, so that the refusal below comes from the lock and not, as with chairs[1]
    // above, from the part being unselected.
    ASSERT_EQ(EdSelListAdd(chairs[2], ref.scene, ref.view, ref.file), RC_OK);
    pick = Pick(PixelOf(chairs[2]));
    ASSERT_EQ(pick.object, chairs[2]);
    EXPECT_EQ(Mouse(BEGIN, PixelOf(chairs[2]), pick), RC_CANCELLED);
    pick = Pick({3, 3});
    EXPECT_EQ(Mouse(BEGIN, {3, 3}, pick), RC_CANCELLED);
    EXPECT_EQ(EdDragListGet(), nullptr);
}

TEST_F(Drags, ACatalogMaterialGoesOntoThePartUnderItOrTheWholeSelection)
{
    RPartInst* items = CatalogItems();
    ASSERT_NE(items, nullptr);
    RPartInst* oak = Child(items, PART_MATERIAL);
    ASSERT_NE(oak, nullptr);
    // Points into the catalog item's own record. The 16 bytes compared are four floats, and a part
    // counts as oaken only if they match exactly.
    const float* colour = static_cast<const EPropMaterial*>(EInstProps(oak))->color;
    auto oaken = [&](RPartInst* part) { return memcmp(PartRecord(part)->material.color, colour, 16) == 0; };
    // Built by hand, because the item comes from the catalog and not from a pick in this view:
    // kind 2, no handle, the item, and the index of the catalog file rather than of the project.
    ESPickInfo pick{2, -1, oak, IndexOf(catalog)};
    const int steps = StepCount(ref.scene);

    // Onto empty space: nothing.
    const std::string before = Document();
    EXPECT_EQ(Mouse(CATALOG_IN, {3, 3}, pick, 0), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(Mouse(CATALOG_DROP, {3, 3}, pick, 0), RC_OK);
    EXPECT_EQ(Document(), before);
    // Onto a light, whose marker shows while it is selected: nothing either.
    RPartInst* bulb = Child(ref.scene, PART_LIGHT);
    ASSERT_EQ(EdSelListAdd(bulb, ref.scene, ref.view, ref.file), RC_OK);
    // The marker is what the mouse can hit on a light, and it shows only while the light is
    // selected, so the selection above has to come first.
    const Pixel onBulb = PixelOf(BoxCentre(static_cast<RLightRender*>(bulb->render)->marker));
    ASSERT_EQ(Pick(onBulb).object, bulb);
    EXPECT_EQ(Mouse(CATALOG_DROP, onBulb, pick, 0), RC_OK);
    EXPECT_EQ(Document(), before);
    // Without this the light would stay in the selection, and the next cases would not start from
    // chairs[1] alone.
    ASSERT_EQ(EdSelListRemove(bulb), RC_OK);

    // Onto an unselected part: that part only, while another one is selected.
    ASSERT_EQ(EdSelListAdd(chairs[1], ref.scene, ref.view, ref.file), RC_OK);
    EXPECT_EQ(Mouse(CATALOG_DROP, PixelOf(chairs[0]), pick, 0), RC_OK);
    EXPECT_TRUE(oaken(chairs[0]));
    EXPECT_FALSE(oaken(chairs[1]));
    EXPECT_EQ(file->modified, FILEMARK_MODIFIED);

    // Onto a selected part: every selected part.
    ASSERT_EQ(EdSelListAdd(chairs[3], ref.scene, ref.view, ref.file), RC_OK);
    EXPECT_EQ(Mouse(CATALOG_DROP, PixelOf(chairs[1]), pick, 0), RC_OK);
    EXPECT_TRUE(oaken(chairs[1]));
    EXPECT_TRUE(oaken(chairs[3]));
    EXPECT_FALSE(oaken(chairs[2]));
    // None of it is an undo step.
    EXPECT_EQ(StepCount(ref.scene), steps);
}


TEST_F(Drags, NothingInTheDocumentChangesUntilTheDropWhichIsOneStepOfEveryGhost)
{
    // With smart alignment off the ghost follows the pointer without being pulled towards other
    // parts.
    ASSERT_EQ(ESModeSet(EDITMODE_SMART_ALIGN, 0, view), RC_OK);
    // The grabbed part is selected first and two others after it. If the lead were simply the
    // latest selection, it would be chairs[1] and not chairs[0].
    for (int n : {0, 3, 1})
        ASSERT_EQ(EdSelListAdd(chairs[n], ref.scene, ref.view, ref.file), RC_OK);
    std::vector<EPropPart> records;
    for (RPartInst* c : chairs)
        records.push_back(*PartRecord(c));
    const std::string before = Document();
    const int steps = StepCount(ref.scene);
    const Pixel press = PixelOf(chairs[0]);
    ESPickInfo pick = Pick(press);
    ASSERT_EQ(pick.object, chairs[0]);

    ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
    // Three ghosts, the grabbed one last: it leads, wherever it stood in the selection.
    ASSERT_NE(EdDragListGet(), nullptr);
    EXPECT_EQ(EdDragListGet()->count, 3);
    EXPECT_EQ(EdDragLeadGet()->inst, chairs[0]);
    EXPECT_EQ(EdDragItemFind(chairs[0]), EdDragLeadGet());
    EXPECT_EQ(Document(), before);
    // Only the ghosts are in the scene: the parts under them are not picked.
    EXPECT_EQ(Pick(press).kind, -1);

    RVec start{};
    RenderClumpPositionGet(EdDragLeadGet()->box, &start);
    // Moves to 15, 30 and 45 pixels right of the press. The drop uses the same 45, so the ghost's
    // last place can be compared with the position committed.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Mouse(MOVE, {press.x + 15 * i, press.y}, pick), RC_OK);
        EXPECT_EQ(Document(), before);
    }
    RVec moved{};
    RenderClumpPositionGet(EdDragLeadGet()->box, &moved);
    // Makes sure the ghost really moved; otherwise the comparisons after the drop could hold with
    // nothing dragged at all.
    EXPECT_GT(moved.x - start.x, 0.1f);

    gFakeShell.editUndo.clear();
    ASSERT_EQ(Mouse(DROP, {press.x + 45, press.y}, pick), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(StepCount(ref.scene), steps + 1);
    // The lead's record comes first here, although its ghost is the last in the drag list.
    EXPECT_EQ(NewestStep(ref.scene), (std::vector<std::pair<RPartInst*, EUndoOp>>{
                                         {chairs[0], UNDO_MOVE}, {chairs[1], UNDO_MOVE}, {chairs[3], UNDO_MOVE}}));
    EXPECT_EQ(gFakeShell.editUndo, std::vector<int32_t>{UNDO_MOVE});
    EXPECT_EQ(file->modified, FILEMARK_MODIFIED);
    // The group moved together, as far as the lead's ghost had gone.
    const float dx = Position(chairs[0]).x - records[0].position[0];
    EXPECT_NEAR(dx, moved.x - start.x, 1e-4);
    for (int n : {1, 3}) {
        // Each of the others must have moved as far as the lead in x and z, which keeps the
        // distances within the group.
        EXPECT_NEAR(Position(chairs[n]).x - records[n].position[0], dx, 1e-4);
        EXPECT_NEAR(Position(chairs[n]).z - records[n].position[2], Position(chairs[0]).z - records[0].position[2],
                    1e-4);
    }
    EXPECT_EQ(memcmp(PartRecord(chairs[2]), &records[2], sizeof(EPropPart)), 0);
    // The boxes follow the parts to their new places.
    RVec box{};
    RenderClumpPositionGet(EdSelListItem(chairs[0])->box, &box);
    EXPECT_NEAR(box.x, moved.x, 1e-4);

    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    for (size_t n = 0; n < chairs.size(); ++n)
        EXPECT_EQ(memcmp(PartRecord(chairs[n])->position, records[n].position, 12), 0) << n;
}

// Under Align to Grid the status bar names where the group goes, as snapped: at every move the
// lead's box, and at the drop the position committed.
TEST_F(Drags, UnderAlignToGridTheStatusShowsTheSnappedTargetTheDropCommits)
{
    ASSERT_EQ(ESModeSet(EDITMODE_ALIGN_GRID, 1, view), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    // Formats a position with the engine's own function, so the test compares with the status text
    // without knowing its units or decimals.
    auto text = [&](RVec p) {
        char t[128] = "";
        EXPECT_EQ(EdPositionTextFormat(&ref, p.x, p.y, p.z, t, sizeof t), RC_OK);
        return std::string(t);
    };
    const Pixel press = PixelOf(chairs[0]);
    ESPickInfo pick = Pick(press);
    ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
    // Where the mouse points on the drag plane, less the grab: the target before snapping.
    RVec at{};
    RenderCameraAtGet(camera, &at);
    // The plane passes through the world origin and faces the camera, hence the reversed line of
    // sight. The difference of two points on it is a displacement. It is later compared with the
    // lead's box directly, which works because this part starts at the origin.
    const float normal[3] = {-at.x, -at.y, -at.z}, origin[3] = {0, 0, 0};
    float grabbed[3];
    ASSERT_EQ(EdDragPlanePoint(origin, normal, camera, press.x, press.y, grabbed), RC_OK);
    int snapped = 0;
    Pixel to = press;
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        to = {press.x + 7 * i, press.y + 2 * i};
        // Cleared for each move, so the last text must come from this move and an old one cannot
        // pass.
        gFakeShell.statusTexts.clear();
        ASSERT_EQ(Mouse(MOVE, to, pick), RC_OK);
        RVec lead{};
        RenderClumpPositionGet(EdDragLeadGet()->box, &lead);
        ASSERT_FALSE(gFakeShell.statusTexts.empty());
        EXPECT_EQ(gFakeShell.statusTexts.back(), std::make_pair(text(lead), int32_t{1}));
        float aimed[3];
        ASSERT_EQ(EdDragPlanePoint(origin, normal, camera, to.x, to.y, aimed), RC_OK);
        for (int a = 0; a < 3; ++a)
            aimed[a] -= grabbed[a];
        // Counts a move as snapped if at least one axis differs from the unsnapped target by more
        // than 0.001. The loop ends 84 pixels right and 24 down of the press, so that the pointer
        // passes between grid places.
        snapped += fabsf(aimed[0] - lead.x) > 1e-3f || fabsf(aimed[1] - lead.y) > 1e-3f || fabsf(aimed[2] - lead.z) > 1e-3f;
    }
    EXPECT_GT(snapped, 0) << "no move was snapped: the case shows nothing";
    // Copied before the drop, which may write status texts of its own.
    const std::string last = gFakeShell.statusTexts.back().first;
    ASSERT_EQ(Mouse(DROP, to, pick), RC_OK);
    EXPECT_EQ(last, text(Position(chairs[0])));
}

// A drag begun on a part's top surface, with nothing under the pointer once the part is lifted
// out, keeps the point grabbed under the pointer: the part moves along and keeps its height, in
// every alignment mode.
TEST_F(Drags, ADragBegunOnAPartsTopKeepsItsHeight)
{
    RPartInst* chair = chairs[1];       // nothing behind it in the view
    for (EditModeFlags mode : {EDITMODE_SMART_ALIGN, EDITMODE_ALIGN_PART, EDITMODE_ALIGN_GRID}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(ESModeSet(mode, 1, view), RC_OK);
        EdSelListClear(&ref);
        ASSERT_EQ(EdSelListAdd(chair, ref.scene, ref.view, ref.file), RC_OK);
        // Read anew for each mode, because the passes share one document and each starts where the
        // last one dropped the chair.
        const EPropPart before = *PartRecord(chair);
        // The seat's top, away from the handles at the middles of the faces.
        const Pixel press = PixelOf(RVec{before.position[0] - 0.12f, 0.48f, before.position[2] + 0.08f});
        ESPickInfo pick = Pick(press);
        ASSERT_EQ(pick.object, chair);
        // A press on a handle would resize instead of move, so the pixel has to have missed them
        // all for this case to mean anything.
        ASSERT_EQ(pick.handle, -1);
        ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
        const Pixel to = {press.x + 6, press.y};
        ASSERT_EQ(Mouse(MOVE, to, pick), RC_OK);
        ASSERT_EQ(Mouse(DROP, to, pick), RC_OK);
        // The height has a tight tolerance even under the grid, while x and z are allowed 0.07 for
        // snapping.
        EXPECT_NEAR(Position(chair).y, before.position[1], 1e-3f);
        EXPECT_NEAR(Position(chair).z, before.position[2], 0.07f);
        // Six pixels of about 1.7 cm each, perhaps snapped to the grid by up to 6 cm.
        EXPECT_NEAR(Position(chair).x, before.position[0] + 0.1f, 0.07f) << "it follows the pointer";
    }
}

TEST_F(Drags, ACancelLeavesTheSceneAsBeforeAndTheReturnDragsFromTheSamePress)
{
    ASSERT_EQ(ESModeSet(EDITMODE_SMART_ALIGN, 0, view), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[1], ref.scene, ref.view, ref.file), RC_OK);
    // Counted with the selection box shown, so the cancel must both remove the ghost and bring the
    // box back.
    const int32_t roots = RenderSceneRootClumpCount(rw);
    const std::string before = Document();
    const int steps = StepCount(ref.scene);
    const Pixel press = PixelOf(chairs[1]);
    ESPickInfo pick = Pick(press);
    ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
    ASSERT_EQ(Mouse(MOVE, {press.x - 30, press.y + 10}, pick), RC_OK);
    // The mouse leaves the view.
    ASSERT_EQ(Mouse(CANCEL, {press.x - 30, press.y + 10}, pick), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(Document(), before);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);
    // The part can be picked again. During a drag it is hidden, and a pick at the press finds
    // nothing.
    EXPECT_EQ(Pick(press).object, chairs[1]);

    // It comes back: a new drag from the same press, one step at the drop.
    const float x = PartRecord(chairs[1])->position[0];
    // Starts again from the earlier press with the pick taken then. No new pick is made, so the
    // pick must still serve after a cancel.
    ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
    ASSERT_EQ(Mouse(MOVE, {press.x - 30, press.y}, pick), RC_OK);
    ASSERT_EQ(Mouse(DROP, {press.x - 30, press.y}, pick), RC_OK);
    EXPECT_EQ(StepCount(ref.scene), steps + 1);
    EXPECT_EQ(NewestStep(ref.scene), (std::vector<std::pair<RPartInst*, EUndoOp>>{{chairs[1], UNDO_MOVE}}));
    EXPECT_LT(PartRecord(chairs[1])->position[0], x - 0.1f);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);
}

TEST_F(Drags, ALockedPartInTheGroupGetsARecordAndStays)
{
    ASSERT_EQ(ESModeSet(EDITMODE_SMART_ALIGN, 0, view), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[2], ref.scene, ref.view, ref.file), RC_OK);
    const EPropPart locked = *PartRecord(chairs[2]);
    // The unlocked part is the one grabbed; pressing on the locked one would be refused at the
    // start.
    const Pixel press = PixelOf(chairs[0]);
    ESPickInfo pick = Pick(press);
    ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
    ASSERT_EQ(Mouse(MOVE, {press.x + 40, press.y}, pick), RC_OK);
    ASSERT_EQ(Mouse(DROP, {press.x + 40, press.y}, pick), RC_OK);
    // The locked part is in the step as well, with a record that changes nothing. Code that reads
    // a step must not take a move record as proof that the part moved.
    EXPECT_EQ(NewestStep(ref.scene), (std::vector<std::pair<RPartInst*, EUndoOp>>{
                                         {chairs[0], UNDO_MOVE}, {chairs[2], UNDO_MOVE}}));
    EXPECT_GT(Position(chairs[0]).x, 0.1f);
    EXPECT_EQ(memcmp(PartRecord(chairs[2]), &locked, sizeof locked), 0);
}

TEST_F(Drags, AnEngineStoppedDuringADragLeavesNoGhostsToTheNextStart)
{
    ASSERT_EQ(ESModeSet(EDITMODE_SMART_ALIGN, 0, view), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    const Pixel press = PixelOf(chairs[0]);
    ESPickInfo pick = Pick(press);
    ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
    ASSERT_EQ(Mouse(MOVE, {press.x + 40, press.y}, pick), RC_OK);
    ASSERT_NE(EdDragListGet(), nullptr);
    // The window is closed and the engine stopped with the drag still open, so neither a drop nor
    // a cancel clears the ghosts. The fixture's pointers are stale after this, and only global
    // state is read below.
    ASSERT_EQ(SEWindowClose(view), RC_OK);
    ASSERT_EQ(ESTerminate(), RC_OK);
    ASSERT_EQ(ESInitialize(nullptr), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(EdDragLeadGet(), nullptr);
    EXPECT_EQ(EdSelListGet(), nullptr);
    EXPECT_EQ(rcLiveObjectCount(), liveAtStart);
}

TEST_F(Drags, AShiftTurnIsUndoneAsAMoveAndHandleDragsAsResizeAndRotate)
{
    ASSERT_EQ(ESModeSet(EDITMODE_SMART_ALIGN, 0, view), RC_OK);
    ASSERT_EQ(EdSelListAdd(chairs[1], ref.scene, ref.view, ref.file), RC_OK);
    const EPropPart original = *PartRecord(chairs[1]);
    const Pixel press = PixelOf(chairs[1]);
    ESPickInfo pick = Pick(press);
    ASSERT_EQ(Mouse(BEGIN, press, pick), RC_OK);
    // The flags must hold Shift on the move and on the drop alike. The turn is still recorded as
    // UNDO_MOVE, unlike a turn by a handle, which gives UNDO_ROTATE further down.
    ASSERT_EQ(Mouse(MOVE, {press.x + 30, press.y}, pick, 5), RC_OK);
    ASSERT_EQ(Mouse(DROP, {press.x + 30, press.y}, pick, 5), RC_OK);
    EXPECT_EQ(NewestStep(ref.scene), (std::vector<std::pair<RPartInst*, EUndoOp>>{{chairs[1], UNDO_MOVE}}));
    EXPECT_NE(memcmp(PartRecord(chairs[1])->orientation, original.orientation, 12), 0);
    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    EXPECT_EQ(memcmp(PartRecord(chairs[1])->orientation, original.orientation, 12), 0);

    // The top size handle: this chair resizes in height only.
    // A press on the handle a few pixels off its centre, so that a turn has a first direction.
    auto handlePress = [&](EdHandleId id, bool rotate, ESPickInfo* out) {
        // Looked up at each call, because the handles stand elsewhere once the chair has been
        // resized.
        EdSelListEntry* e = EdSelListItem(chairs[1]);
        EdHandle* h = e ? EdHandleFind(e->handles, id) : nullptr;
        RClump* c = h ? (rotate ? h->rotate : h->size) : nullptr;
        if (!c)
            return Pixel{-1, -1};
        const Pixel centre = PixelOf(BoxCentre(c));
        // Tries 4 pixels to the right first and then closer in, and takes the first pixel where
        // the pick names a handle. If none does, the centre is returned with the pick made there,
        // and the caller's check on the kind fails.
        for (int d : {4, 3, 2, 1, 0}) {
            const Pixel at{centre.x + d, centre.y};
            *out = Pick(at);
            if (out->kind == 5)
                return at;
        }
        return centre;
    };
    const Pixel top = handlePress(8, false, &pick);
    ASSERT_EQ(pick.kind, 5);
    ASSERT_EQ(pick.handle, 8);
    ASSERT_EQ(Mouse(BEGIN, top, pick), RC_OK);
    ASSERT_EQ(Mouse(MOVE, {top.x, top.y - 30}, pick), RC_OK);
    ASSERT_EQ(Mouse(DROP, {top.x, top.y - 30}, pick), RC_OK);
    EXPECT_EQ(NewestStep(ref.scene), (std::vector<std::pair<RPartInst*, EUndoOp>>{{chairs[1], UNDO_RESIZE}}));
    EXPECT_GT(PartRecord(chairs[1])->size[1], original.size[1] + 0.05f);
    // Exactly equal, not near: a resize in height must not touch the width at all.
    EXPECT_EQ(PartRecord(chairs[1])->size[0], original.size[0]);

    // Has to come before the next press, which looks for the handle's rotate clump instead of its
    // size clump.
    ASSERT_EQ(ESModeSet(EDITMODE_ROTATE_HANDLES, 1, view), RC_OK);
    const Pixel side = handlePress(32, true, &pick);
    ASSERT_EQ(pick.kind, 5);
    ASSERT_EQ(Mouse(BEGIN, side, pick), RC_OK);
    ASSERT_EQ(Mouse(MOVE, {side.x, side.y - 40}, pick), RC_OK);
    ASSERT_EQ(Mouse(DROP, {side.x, side.y - 40}, pick), RC_OK);
    EXPECT_EQ(NewestStep(ref.scene), (std::vector<std::pair<RPartInst*, EUndoOp>>{{chairs[1], UNDO_ROTATE}}));
}

TEST_F(Drags, ACatalogPartComesInAheadOfTheCameraAndLeavesNothingWhenDraggedOut)
{
    RPartInst* items = CatalogItems();
    ASSERT_NE(items, nullptr);
    RPartInst* chairItem = Child(items, PART_3D, 4);
    RPartInst* tableItem = Child(items, PART_3D, 0);
    ASSERT_NE(tableItem, nullptr);
    // Counted before the selection adds its box, because entering from the catalog clears the
    // selection. After the part is dragged out, the scene should hold neither box nor ghost.
    const int32_t roots = RenderSceneRootClumpCount(rw);
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    ESPickInfo pick{2, -1, chairItem, IndexOf(catalog)};
    const Pixel centre{320, 240};
    const std::string before = Document();
    ASSERT_EQ(Mouse(CATALOG_IN, centre, pick, 0), RC_OK);
    EXPECT_EQ(EdSelListGet(), nullptr);
    ASSERT_NE(EdDragLeadGet(), nullptr);
    EXPECT_EQ(EdDragLeadGet()->inst, chairItem);
    // The ghost's box centre stands 1 + half its depth ahead along the line of sight.
    RVec eye{}, at{};
    RenderCameraPositionGet(camera, &eye);
    RenderCameraAtGet(camera, &at);
    float box[6];
    // The same two steps as in BoxCentre, repeated here because the depth is needed and not just
    // the centre. A ghost 0.6 deep should stand 1 + 0.3 = 1.3 ahead.
    RenderClumpBoxGet(EdDragLeadGet()->ghostClump, box);
    RenderClumpForAllInHierarchy(EdDragLeadGet()->ghostClump, EBBoxCalculate, box);
    const float ahead = 1.0f + (box[5] - box[2]) / 2;
    const RVec c = BoxCentre(EdDragLeadGet()->ghostClump);
    EXPECT_NEAR(c.x, eye.x + at.x * ahead, 1e-3);
    EXPECT_NEAR(c.y, eye.y + at.y * ahead, 1e-3);
    EXPECT_NEAR(c.z, eye.z + at.z * ahead, 1e-3);
    ASSERT_EQ(Mouse(CATALOG_OVER, {centre.x + 20, centre.y + 40}, pick, 0), RC_OK);
    EXPECT_EQ(Document(), before);
    ASSERT_EQ(Mouse(CATALOG_OUT, {centre.x + 20, centre.y + 40}, pick, 0), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(Document(), before);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);

    // Two parts dropped together: one Add step, and they are the selection.
    const int steps = StepCount(ref.scene);
    ASSERT_EQ(Mouse(CATALOG_IN, centre, pick, 0), RC_OK);
    const float start[3] = {1.0f, 0.0f, 1.0f};
    // Adds a second ghost to the running drag by hand, since CATALOG_IN brought just one item. The
    // chair stays the lead, and the table starts at x 1.
    ASSERT_EQ(EdDragItemAdd(tableItem, ref.scene, ref.view, catalog, start), RC_OK);
    gFakeShell.editUndo.clear();
    ASSERT_EQ(Mouse(CATALOG_DROP, {centre.x, centre.y + 60}, pick, 0), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    ASSERT_EQ(Parts(ref.scene, PART_3D).size(), 6u);
    // The table takes the slot before the chair although its ghost was added second. The undo
    // records and the selection follow the same order.
    RPartInst* table = Parts(ref.scene, PART_3D)[4];
    RPartInst* chair = Parts(ref.scene, PART_3D)[5];
    EXPECT_EQ(StepCount(ref.scene), steps + 1);
    EXPECT_EQ(NewestStep(ref.scene),
              (std::vector<std::pair<RPartInst*, EUndoOp>>{{table, UNDO_ADD}, {chair, UNDO_ADD}}));
    EXPECT_EQ(gFakeShell.editUndo, std::vector<int32_t>{UNDO_ADD});
    EXPECT_EQ(Selected(), (std::vector<RPartInst*>{table, chair}));
    // The drop is straight below the entry point, so the group moves without a sideways shift and
    // the table keeps its x of 1.
    EXPECT_NEAR(Position(table).x, 1.0f, 1e-4);
    ASSERT_EQ(EUndo(ref.scene), RC_OK);
    EXPECT_EQ(chair->state, PARTSTATE_DELETED);
    EXPECT_EQ(table->state, PARTSTATE_DELETED);
}
} // namespace
