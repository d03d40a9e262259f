// The selection: order and re-selection, the kind queries, one scene at a time, boxes and
// their colours, Cut, Copy, Delete and Lock, the Lock button's state, and the click that
// selects. Boxes, handles, the mode word and the instance editing it calls are redirected
// here (selection.wrap and the shared seams) while a test of this file runs.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../shared/fakeshell.h"
#include "core/dispatch.h"
#include "core/scenebuild.h"
#include "editseams.h"
#include "scene_kit.h"

namespace {

// Runs the selection commands on a small document with two scenes of one view each, and checks the
// list, the boxes, the undo step and the mode word they leave. While gSel.on is set, the __wrap
// functions and the gEditSeams lambdas record their arguments in gSel or answer from it; with it
// off, the wraps pass straight to the real functions. SetUp resets gSel before switching it on,
// and TearDown empties the selection before switching it off, so what the doubles handed out is
// also released through them.
struct SelSeam {
    bool on = false;
    std::vector<float> boxGreens;           // green of every box made
    std::vector<RPartInst*> copied;         // InstCopy, in call order
    std::vector<RPartInst*> removed;        // EdInstRenderRemove
    std::vector<uint32_t> applied;          // lock words stored
    int32_t removeFailAt = -1;              // that removal (from 0) answers 6
    // The answer of EdCurrentViewGet; null means that no view is current yet.
    RPartInst* currentView = nullptr;
    // View numbers passed to EdCurrentViewSet. Recording one does not change currentView, so a
    // test that needs a current view sets it itself.
    std::vector<int32_t> currentSet;
    // The mode word behind the modeGet and modeChange seams; tests also set and clear its bits
    // directly.
    EditModeFlags mode = EDITMODE_INITIAL;
};
SelSeam gSel;

} // namespace

// The linker's wrap option sends calls of the plain name to the __wrap function and leaves the
// original reachable as __real, hence the pair of declarations for each redirected function.
extern "C" RClump* __real_EBBoxCreateRotated(RClump*, float, float, float, float, int32_t);
extern "C" RClump* __wrap_EBBoxCreateRotated(RClump* c, float r, float g, float b, float o, int32_t m)
{
    if (!gSel.on)
        return __real_EBBoxCreateRotated(c, r, g, b, o, m);
    // Green alone tells the two box colours apart in these tests: 0 for a locked part, 1 for
    // anything else.
    gSel.boxGreens.push_back(g);
    return BoxClump(1, 1, 1);
}

extern "C" LList* __real_EdHandleListNew(void);
extern "C" LList* __wrap_EdHandleListNew(void)
{
    // A real but empty list, so that the caller has something to keep and later give to
    // __wrap_EdHandleListDel, which frees it with LListDel.
    return gSel.on ? LListNew() : __real_EdHandleListNew();
}

extern "C" ResultCode __real_EdHandlesBuild(LList*, RClump*, RPartInst*, RPartInst*, int32_t);
extern "C" ResultCode __wrap_EdHandlesBuild(LList* l, RClump* box, RPartInst* s, RPartInst* i, int32_t k)
{
    // Reports success and leaves the list empty; no test here looks at handles.
    return gSel.on ? RC_OK : __real_EdHandlesBuild(l, box, s, i, k);
}

extern "C" ResultCode __real_EdHandleListDel(LList*);
extern "C" ResultCode __wrap_EdHandleListDel(LList* l)
{
    if (!gSel.on)
        return __real_EdHandleListDel(l);
    LListDel(l);
    return RC_OK;
}

extern "C" RPartInst* __real_EdCurrentViewGet(void);
extern "C" RPartInst* __wrap_EdCurrentViewGet(void)
{
    return gSel.on ? gSel.currentView : __real_EdCurrentViewGet();
}

extern "C" ResultCode __real_EdCurrentViewSet(int32_t);
extern "C" ResultCode __wrap_EdCurrentViewSet(int32_t view)
{
    if (!gSel.on)
        return __real_EdCurrentViewSet(view);
    gSel.currentSet.push_back(view);
    return RC_OK;
}

extern "C" ResultCode __real_InstCopy(RFile*, RPartInst*);
extern "C" ResultCode __wrap_InstCopy(RFile* file, RPartInst* inst)
{
    if (!gSel.on)
        return __real_InstCopy(file, inst);
    // Only the order of the calls is kept; nothing is copied.
    gSel.copied.push_back(inst);
    return RC_OK;
}

namespace {

class Selection : public testing::Test {
protected:
    SceneKit kit;
    RFile* file = nullptr;
    RPartInst* doc = nullptr;
    RPartInst* scene = nullptr;
    RPartInst* view = nullptr;
    RPartInst* other = nullptr;     // a second scene
    RPartInst* otherView = nullptr;
    EViewRef ref{};

    void SetUp() override
    {
        // The renderer is opened before any part is made, because Part and Light below create
        // clumps and lights; RenderClose is the last step of TearDown for the same reason.
        ASSERT_NE(RenderOpen("MSWindows", 0), 0);
        gSel = SelSeam{};
        gSel.on = true;
        gFakeShell = FakeShell{};
        kit.StartEngine();
        doc = kit.Document(&file);
        scene = kit.Part(PART_SCENE, doc, EPropScene{});
        view = kit.Part(PART_VIEW, scene);
        other = kit.Part(PART_SCENE, doc, EPropScene{});
        otherView = kit.Part(PART_VIEW, other);
        // Cut and Delete put their step in this list, which the tests read through Steps();
        // TearDown frees it.
        ASSERT_EQ(EUndoListNew(&scene->undo), RC_OK);
        ref = EViewRef{file, doc, scene, view, nullptr, nullptr};
        gEditSeams.modeGet = [](EditModeFlags* f) {
            *f = gSel.mode;
            return RC_OK;
        };
        gEditSeams.modeChange = [](EditModeFlags flag, int32_t on, EViewRef*) {
            gSel.mode = on ? (gSel.mode | flag) : (gSel.mode & ~flag);
            return RC_OK;
        };
        gEditSeams.instRenderRemove = [](RFile*, RPartInst*, RPartInst* inst, int32_t) {
            // The index is compared with the number of removals that have succeeded. With
            // removeFailAt = 1 the first call is recorded, the second answers RC_RENDER, and so
            // would any later one, since the list no longer grows.
            if (static_cast<int32_t>(gSel.removed.size()) == gSel.removeFailAt)
                return RC_RENDER;
            gSel.removed.push_back(inst);
            inst->state = PARTSTATE_DELETED;
            return RC_OK;
        };
        gEditSeams.instPropsApply = [](RPartInst* inst, RFile*, RPartInst*, void* record, uint32_t mask, int32_t) {
            // 0x400 is the mask bit of the lock word, so a lock command that tried to write
            // another field of the part would fail here.
            EXPECT_EQ(mask, 0x400u);
            const uint32_t lock = static_cast<EPropPart*>(record)->lock;
            gSel.applied.push_back(lock);
            // Stored in the part as well, because the box colours and EdModeLockSync checked
            // afterwards depend on the part's current lock word.
            SceneKit::Props<EPropPart>(inst)->lock = lock;
            return RC_OK;
        };
    }

    void TearDown() override
    {
        EdSelListClear(nullptr);
        // An emptied selection is no list at all rather than a list of length zero.
        EXPECT_EQ(EdSelListGet(), nullptr);
        EUndoListDel(scene->undo);
        gEditSeams = EditSeams{};
        gSel.on = false;
        RenderClose();
    }

    // Makes a 3D part with a clump of its own, which the click test uses as the thing hit.
    RPartInst* Part(RPartInst* in, uint32_t lock = 0)
    {
        EPropPart record{};
        record.lock = lock;
        RPartInst* p = kit.Part(PART_3D, in, record);
        SceneKit::Render<RPart3dRender>(p)->clump = BoxClump(1, 1, 1);
        return p;
    }

    // Makes a light with a marker clump as well as the light itself; the marker is what
    // EdSelListItemByClump finds it by.
    RPartInst* Light(RPartInst* in)
    {
        RPartInst* l = kit.Part(PART_LIGHT, in, EPropLight{});
        RLightRender* r = SceneKit::Render<RLightRender>(l);
        const RVec direction{0, 0, -1};
        r->light = RenderLightCreate(RLIGHT_POINT, &direction, 1.0f);
        r->marker = BoxClump(1, 1, 1);
        return l;
    }

    // Without a scene the item goes to the first scene and its view. With one, otherView is passed
    // whatever the scene is, so the argument has to be the second scene.
    ResultCode Add(RPartInst* inst, RPartInst* in = nullptr)
    {
        return in ? EdSelListAdd(inst, in, otherView, file) : EdSelListAdd(inst, scene, view, file);
    }

    // Reads head to tail, which is oldest selection first; no list gives an empty vector.
    static std::vector<RPartInst*> Order()
    {
        std::vector<RPartInst*> out;
        for (LListItem* i = EdSelListGet() ? LListHead(EdSelListGet()) : nullptr; i; i = LListItemNext(i))
            out.push_back(static_cast<EdSelListEntry*>(i->data)->inst);
        return out;
    }

    static std::pair<uint32_t, uint32_t> Types()
    {
        // Starting from 7 proves that the call writes both values, even when it has only zeros to
        // report.
        uint32_t flags = 7, count = 7;
        EXPECT_EQ(EdSelListItemTypes(&flags, &count), RC_OK);
        return {flags, count};
    }

    LList* Steps() const { return scene->undo; }
};

TEST_F(Selection, KeepsOrderMovesAReselectedItemToTheTailAndIsFreedWhenEmptied)
{
    RPartInst* a = Part(scene);
    RPartInst* b = Part(scene);
    RPartInst* light = Light(scene);
    EXPECT_EQ(Types(), std::make_pair(0u, 0u));
    EXPECT_EQ(EdSelListIsPartType(PART_3D), 0);

    ASSERT_EQ(Add(a), RC_OK);
    // A part alone gives 0xA000, which is 0x2000 | 0x8000. A light adds 0x4000, making the 0xE000
    // expected further down.
    EXPECT_EQ(Types(), std::make_pair(0xA000u, 1u));
    ASSERT_EQ(Add(b), RC_OK);
    ASSERT_EQ(Add(a), RC_OK);
    // Adding a again moves its entry behind b instead of making a second one, so the count stays
    // at 2.
    EXPECT_EQ(Order(), (std::vector<RPartInst*>{b, a}));
    EXPECT_EQ(Types(), std::make_pair(0xA000u, 2u));
    EXPECT_EQ(EdSelListIsPartType(PART_3D), 1);
    EXPECT_EQ(EdSelListItem(a)->reserved, 0);
    EXPECT_EQ(EdSelListItem(a)->view, view);

    ASSERT_EQ(Add(light), RC_OK);
    EXPECT_EQ(Types(), std::make_pair(0xE000u, 3u));
    // The kind query holds only if the whole selection is of that kind; one light among the parts
    // turns it to 0.
    EXPECT_EQ(EdSelListIsPartType(PART_3D), 0);
    EXPECT_EQ(EdSelListItemByClump(SceneKit::Render<RLightRender>(light)->marker)->inst, light);

    for (RPartInst* p : {a, b, light})
        ASSERT_EQ(EdSelListRemove(p), RC_OK);
    EXPECT_EQ(EdSelListGet(), nullptr);
    EXPECT_EQ(Types(), std::make_pair(0u, 0u));
    // Removing an item when nothing is selected counts as success, while a null output pointer is
    // refused.
    EXPECT_EQ(EdSelListRemove(a), RC_OK);
    uint32_t count = 0;
    EXPECT_EQ(EdSelListItemTypes(nullptr, &count), RC_FAIL);
}

// Both lights leave the selection as soon as an item of the second scene is added, because the
// list holds items of one scene at a time.
TEST_F(Selection, OnlyLightsMakeTheLightTypeAndAnotherScenesItemClearsTheSelectionFirst)
{
    RPartInst* l1 = Light(scene);
    RPartInst* l2 = Light(scene);
    RPartInst* elsewhere = Part(other);
    ASSERT_EQ(Add(l1), RC_OK);
    ASSERT_EQ(Add(l2), RC_OK);
    EXPECT_EQ(EdSelListIsPartType(PART_LIGHT), 1);
    ASSERT_EQ(Add(elsewhere, other), RC_OK);
    EXPECT_EQ(Order(), (std::vector<RPartInst*>{elsewhere}));
    EXPECT_EQ(EdSelListItem(l1), nullptr);
}

TEST_F(Selection, BoxesAreRedForLockedPartsAndGoInAndOutOfTheScene)
{
    RPartInst* free = Part(scene);
    RPartInst* locked = Part(scene, 0x40);
    RPartInst* light = Light(scene);
    for (RPartInst* p : {free, locked, light})
        ASSERT_EQ(Add(p), RC_OK);
    // Boxes are made in the order of the Add calls; only the part with lock bit 0x40 gets green 0.
    EXPECT_EQ(gSel.boxGreens, (std::vector<float>{1, 0, 1}));

    RScene* rw = SceneKit::Render<RSceneRender>(scene)->scene;
    const int32_t with = RenderSceneRootClumpCount(rw);
    EXPECT_EQ(EdSelListBoxesRemove(), RC_OK);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), with - 3);
    EXPECT_EQ(EdSelListBoxesAdd(), RC_OK);
    // The second call must add nothing: the count returns to its first value, not to three more.
    EXPECT_EQ(EdSelListBoxesAdd(), RC_OK);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), with);
    ASSERT_EQ(EdSelListClear(&ref), RC_OK);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), with - 3);
}

// Copy walks the selection from oldest to newest, Cut from newest to oldest. With a then b
// selected, Copy gives a, b and Cut gives b, a, and the undo items follow the order of the Cut.
TEST_F(Selection, CutPutsTheMostRecentFirstInOneStepAndCopyKeepsSelectionOrder)
{
    RPartInst* a = Part(scene);
    RPartInst* b = Part(scene);
    ASSERT_EQ(Add(a), RC_OK);
    ASSERT_EQ(Add(b), RC_OK);
    ASSERT_EQ(EdSelCopy(), RC_OK);
    EXPECT_EQ(gSel.copied, (std::vector<RPartInst*>{a, b}));
    gSel.copied.clear();

    ASSERT_EQ(EdSelCut(), RC_OK);
    EXPECT_EQ(gSel.copied, (std::vector<RPartInst*>{b, a}));
    EXPECT_EQ(gSel.removed, (std::vector<RPartInst*>{b, a}));
    EXPECT_EQ(EdSelListGet(), nullptr);
    EXPECT_EQ(file->modified, FILEMARK_MODIFIED);
    // Two parts removed make one step with two items, so a single Undo covers the whole Cut.
    ASSERT_EQ(Steps()->count, 1);
    const EUndoListItem* step = static_cast<EUndoListItem*>(LListTail(Steps())->data);
    ASSERT_EQ(step->items->count, 2);
    const EUndoItem* first = static_cast<EUndoItem*>(LListHead(step->items)->data);
    EXPECT_EQ(first->inst, b);
    EXPECT_EQ(first->op, UNDO_DELETE);
    EXPECT_EQ(first->view, view);
    EXPECT_EQ(gFakeShell.editUndo, (std::vector<int32_t>{UNDO_DELETE}));
}

TEST_F(Selection, ADeleteThatFailsPartWayKeepsTheStepOfWhatWasRemoved)
{
    RPartInst* a = Part(scene);
    RPartInst* b = Part(scene);
    RPartInst* c = Part(scene);
    for (RPartInst* p : {a, b, c})
        ASSERT_EQ(Add(p), RC_OK);
    // Removal runs c, b, a. c goes, b fails, and a is never tried, so a and b stay selected and
    // the step holds the one item for c.
    gSel.removeFailAt = 1;
    EXPECT_EQ(EdSelDelete(), RC_RENDER);
    // Delete shares the removal order of Cut but copies nothing.
    EXPECT_EQ(gSel.copied.size(), 0u);
    EXPECT_EQ(Order(), (std::vector<RPartInst*>{a, b}));
    ASSERT_EQ(Steps()->count, 1);
    EXPECT_EQ(static_cast<EUndoListItem*>(LListTail(Steps())->data)->items->count, 1);
}

TEST_F(Selection, LockSetsEveryPartsBitsWithoutAStepAndTheButtonFollowsTheSelection)
{
    RPartInst* a = Part(scene);
    RPartInst* b = Part(scene, 0x80);
    RPartInst* light = Light(scene);

    struct Row {
        std::vector<RPartInst*> selected;
        EditModeFlags expect;
    } rows[] = {
        {{}, 0},
        {{a}, 0},
        {{b}, EDITMODE_ALL_LOCKED},
        {{a, b}, EDITMODE_LOCK_MIXED},
        {{b, light}, EDITMODE_ALL_LOCKED},
        {{light}, 0},
    };
    for (const Row& row : rows) {
        EdSelListClear(&ref);
        for (RPartInst* p : row.selected)
            ASSERT_EQ(Add(p), RC_OK);
        // Both bits are set beforehand, so a row passes only if the sync clears the ones that do
        // not apply.
        gSel.mode |= EDITMODE_ALL_LOCKED | EDITMODE_LOCK_MIXED;
        ASSERT_EQ(EdModeLockSync(), RC_OK);
        EXPECT_EQ(gSel.mode & (EDITMODE_ALL_LOCKED | EDITMODE_LOCK_MIXED), row.expect) << row.selected.size();
    }

    EdSelListClear(&ref);
    ASSERT_EQ(Add(a), RC_OK);
    ASSERT_EQ(Add(b), RC_OK);
    ASSERT_EQ(Add(light), RC_OK);
    gSel.boxGreens.clear();
    // EdSelLock takes its direction from this bit: set, it writes the full lock word; clear, it
    // writes 0.
    gSel.mode |= EDITMODE_ALL_LOCKED;
    ASSERT_EQ(EdSelLock(nullptr, &ref), RC_OK);
    // 0x7FC0 is bits 6 to 14. There are two writes for three items because the light is skipped,
    // and b's earlier 0x80 is replaced by the full word.
    EXPECT_EQ(gSel.applied, (std::vector<uint32_t>{0x7FC0, 0x7FC0}));
    // Locking makes the boxes again in selection order: both parts now red, the light's unchanged
    // in colour.
    EXPECT_EQ(gSel.boxGreens, (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(Steps()->count, 0);

    gSel.mode &= ~EDITMODE_ALL_LOCKED;
    ASSERT_EQ(EdSelLock(nullptr, &ref), RC_OK);
    EXPECT_EQ(SceneKit::Props<EPropPart>(b)->lock, 0u);
    ASSERT_EQ(EdModeLockSync(), RC_OK);
    EXPECT_EQ(gSel.mode & EDITMODE_ALL_LOCKED, 0);
}

// The result follows the order in which the parts were made. Left out are the deleted part, the
// part nested in a and the material, which is neither a light nor a 3D part.
TEST_F(Selection, SelectAllTakesTheLiveLightsAndPartsDirectlyInTheScene)
{
    RPartInst* a = Part(scene);
    RPartInst* gone = Part(scene);
    gone->state = PARTSTATE_DELETED;
    RPartInst* light = Light(scene);
    Part(a);                                   // nested: not taken
    kit.Part(PART_MATERIAL, scene);
    ASSERT_EQ(EdSelectAll(&ref), RC_OK);
    EXPECT_EQ(Order(), (std::vector<RPartInst*>{a, light}));
}

// The click: the current view first, then the table of what a click does.
TEST_F(Selection, AClickSelectsTogglesOrOnlyClears)
{
    RPartInst* a = Part(scene);
    RPartInst* b = Part(scene);
    RClump* hitClump = nullptr;
    // Replaces the pick with whatever hitClump holds at the time of the call. The lambda refers to
    // locals of this test, which is why TearDown has to reset gEditSeams.
    gEditSeams.pickAtPoint = [&](RScene* s, int32_t, int32_t, RCam*, EPickResult* r) {
        *r = EPickResult{};
        r->kind = hitClump ? 1 : 0;
        r->object = hitClump;
        return s;
    };
    auto clump = [](RPartInst* p) { return SceneKit::Render<RPart3dRender>(p)->clump; };
    ESEvent event{};
    event.view = 3;
    EdDragTarget target{};

    // With no current view, the click asks for the event's view, 3, to be made current.
    EXPECT_EQ(EdViewPickSelect(&event, &ref, &target), RC_OK);
    EXPECT_EQ(gSel.currentSet, (std::vector<int32_t>{3}));
    // The double does not do this by itself; without it the rows below would still be treated as
    // clicks in a view that is not current.
    gSel.currentView = view;

    struct Row {
        std::vector<RPartInst*> before;
        RPartInst* under;
        uint32_t flags;
        ResultCode result;
        std::vector<RPartInst*> after;
    } rows[] = {
        {{}, a, 0, RC_OK, {a}},             // only reached after a double click cleared
        {{a}, b, 0, RC_CANCELLED, {}},      // another part without Ctrl only clears
        {{a}, b, 8, RC_OK, {a, b}},
        {{a, b}, a, 8, RC_OK, {b}},
        {{a}, a, 0, RC_OK, {a}},
        {{a}, nullptr, 0, RC_CANCELLED, {}},
        {{a}, nullptr, 8, RC_OK, {a}},
    };
    for (const Row& row : rows) {
        // Each row starts from its own selection, so none depends on what the row before left.
        EdSelListClear(&ref);
        for (RPartInst* p : row.before)
            ASSERT_EQ(Add(p), RC_OK);
        hitClump = row.under ? clump(row.under) : nullptr;
        event.flags = row.flags;
        target = EdDragTarget{};
        EXPECT_EQ(EdViewPickSelect(&event, &ref, &target), row.result);
        EXPECT_EQ(Order(), row.after);
        // The target names the part under the pointer even when the click only cleared the
        // selection, as in the second row, or took that part out, as in the fourth.
        EXPECT_EQ(target.inst, row.under);
    }
}

} // namespace
