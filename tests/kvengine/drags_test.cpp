// Mouse work in a real view of an opened project, driven as the shell drives it (ESPickScene at
// the press, then ESMouse): what a pick names and the hover tip, Cut and Paste, and drags:
// ghosts while the document stays as it was, one undo step at the drop, catalog items and
// materials dropped in.
#include <math.h>
#include <string.h>
#include <string>
#include <vector>
#include "fixturefiles.h"
#include "../../kvengine/core/scenebuild.h"

namespace {

// Set by a test: that call of EdDragItemMoveTo (from 0) answers 6.
int32_t gMoveToFailAt = -1;
int32_t gMoveToCalls = 0;

} // namespace

extern "C" ResultCode __real_EdDragItemMoveTo(EdDragItem*, const float*);
extern "C" ResultCode __wrap_EdDragItemMoveTo(EdDragItem* item, const float* position)
{
    if (gMoveToFailAt >= 0 && gMoveToCalls++ == gMoveToFailAt)
        return RC_RENDER;
    return __real_EdDragItemMoveTo(item, position);
}

namespace {

enum : int32_t { HOVER_TEXT = 64, BEGIN = 256, MOVE = 512, DROP = 768, CANCEL = 1024, CATALOG_IN = 0x1000,
                 CATALOG_OVER = 0x2000, CATALOG_DROP = 0x3000, CATALOG_OUT = 0x4000 };

struct Pixel {
    int32_t x, y;
};

// The instances of the kind among the parent's contents, in slot order.
std::vector<RPartInst*> Parts(RPartInst* parent, PartKind kind)
{
    std::vector<RPartInst*> out;
    LHTable* t = parent ? parent->contents : nullptr;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s))
        if (RPartInst* p = EPartInstAt(t, s); p && p->kind == kind)
            out.push_back(p);
    return out;
}

RPartInst* Child(RPartInst* parent, PartKind kind, size_t n = 0)
{
    std::vector<RPartInst*> all = Parts(parent, kind);
    return n < all.size() ? all[n] : nullptr;
}

RVec BoxCentre(RClump* clump)
{
    float box[6];
    RenderClumpBoxGet(clump, box);
    RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
    return {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
}

RClump* ClumpOf(RPartInst* part)
{
    return static_cast<RPart3dRender*>(part->render)->clump;
}

const EPropPart* PartRecord(RPartInst* p)
{
    return static_cast<const EPropPart*>(EInstProps(p));
}

int StepCount(RPartInst* scene)
{
    return scene->undo ? scene->undo->count : 0;
}

// The records of the newest undo step: (instance, op).
std::vector<std::pair<RPartInst*, EUndoOp>> NewestStep(RPartInst* scene)
{
    std::vector<std::pair<RPartInst*, EUndoOp>> out;
    LListItem* tail = scene->undo ? LListTail(scene->undo) : nullptr;
    auto* step = tail ? static_cast<EUndoListItem*>(tail->data) : nullptr;
    for (LListItem* i = step ? LListHead(step->items) : nullptr; i; i = LListItemNext(i)) {
        auto* r = static_cast<EUndoItem*>(i->data);
        out.emplace_back(r->inst, r->op);
    }
    return out;
}

std::vector<RPartInst*> Selected()
{
    std::vector<RPartInst*> out;
    for (LListItem* i = EdSelListGet() ? LListHead(EdSelListGet()) : nullptr; i; i = LListItemNext(i))
        out.push_back(static_cast<EdSelListEntry*>(i->data)->inst);
    return out;
}

class Drags : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        gMoveToFailAt = -1;
        gMoveToCalls = 0;
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        ASSERT_TRUE(ResourceWrite(201, PathOf("editing.kvp")));
        ASSERT_EQ(Open(PathOf("editing.kvp")), RC_OK);
        file = FileNamed("editing.kvp");
        ASSERT_NE(file, nullptr);
        std::vector<int32_t> views = ViewsOf(file);
        ASSERT_EQ(views.size(), 1u);
        view = views[0];
        ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), view), &ref), RC_OK);
        ASSERT_NE(ref.viewport, nullptr);
        camera = static_cast<RViewRender*>(ref.view->render)->camera;
        rw = static_cast<RSceneRender*>(ref.scene->render)->scene;
        chairs = Parts(ref.scene, PART_3D);
        ASSERT_EQ(chairs.size(), 4u);
        ASSERT_EQ(EdCurrentViewSet(view), RC_OK);
    }

    void TearDown() override
    {
        EdDragListDestroy();
        EdSelListClear(nullptr);
        EngineTest::TearDown();
    }

    Pixel PixelOf(RVec p) const
    {
        RVec at{}, up{}, right{}, eye{};
        RenderCameraAtGet(camera, &at);
        RenderCameraUpGet(camera, &up);
        RenderCameraRightGet(camera, &right);
        RenderCameraPositionGet(camera, &eye);
        float ww = 0, wh = 0;
        int32_t vx, vy, w, h;
        RenderCameraViewWindowGet(camera, &ww, &wh);
        RenderCameraViewportGet(camera, &vx, &vy, &w, &h);
        const RVec d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
        const float z = d.x * at.x + d.y * at.y + d.z * at.z;
        const float u = (d.x * right.x + d.y * right.y + d.z * right.z) / z;
        const float v = (d.x * up.x + d.y * up.y + d.z * up.z) / z;
        return {static_cast<int32_t>(lroundf((u + ww) * w / (2 * ww))),
                static_cast<int32_t>(lroundf((h - 1) - (v + wh) * h / (2 * wh)))};
    }

    Pixel PixelOf(RPartInst* part) const { return PixelOf(BoxCentre(ClumpOf(part))); }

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

    ESPickInfo Pick(Pixel at) const
    {
        ESEvent e = Event(BEGIN, at);
        ESPickInfo pick{};
        EXPECT_EQ(ESPickScene(&e, &pick), RC_OK);
        return pick;
    }

    ResultCode Mouse(int32_t action, Pixel at, ESPickInfo& pick, uint32_t flags = 1) const
    {
        ESEvent e = Event(action, at, flags);
        return ESMouse(&e, &pick);
    }

    // What the document holds: the records of the scene's lights and parts, the scene
    // definition's contents, the modified mark and the undo steps.
    std::string Document() const
    {
        std::string s;
        for (PartKind kind : {PART_3D, PART_LIGHT})
            for (RPartInst* p : Parts(ref.scene, kind)) {
                s.append(reinterpret_cast<const char*>(EInstProps(p)),
                         kind == PART_3D ? sizeof(EPropPart) : sizeof(EPropLight));
                s += static_cast<char>(p->state);
            }
        RFile* defFile = nullptr;
        RPartDef* def = nullptr;
        EXPECT_EQ(EdSceneDefFind(ref.file, ref.scene, &defFile, &def), RC_OK);
        LHTable* t = def ? def->contents : nullptr;
        for (int32_t slot = LHTableHead(t); t && slot >= 0; slot = LHTableItemNext(t, slot)) {
            const void* item = LHTableItemGet(t, slot);
            s += std::to_string(slot) + ":" + std::to_string(EDeclCode(item)) + ";";
            if (EDeclCode(item) == 0x100) {
                const RInstInit* init = static_cast<const RInstInit*>(item);
                s += std::to_string(init->targetOffset) + "," + std::to_string(init->sourceOffset) + ";";
            }
        }
        s += "modified " + std::to_string(file->modified);
        for (LListItem* i = ref.scene->undo ? LListHead(ref.scene->undo) : nullptr; i; i = LListItemNext(i))
            s += " step " + std::to_string(static_cast<EUndoListItem*>(i->data)->items->count);
        return s;
    }

    RVec Position(RPartInst* part) const
    {
        const float* p = PartRecord(part)->position;
        return {p[0], p[1], p[2]};
    }

    RFile* file = nullptr;
    int32_t view = -1;
    EViewRef ref{};
    RCam* camera = nullptr;
    RScene* rw = nullptr;
    std::vector<RPartInst*> chairs;
};

TEST_F(Drags, APickNamesThePartTheHandleOrNothingUnderTheMouse)
{
    ESPickInfo pick = Pick(PixelOf(chairs[0]));
    EXPECT_EQ(pick.kind, 2);
    EXPECT_EQ(pick.object, chairs[0]);
    EXPECT_EQ(pick.handle, -1);
    EXPECT_EQ(pick.openFile, IndexOf(file));

    // With the chair selected its top handle is picked as a handle.
    ASSERT_EQ(EdSelListAdd(chairs[0], ref.scene, ref.view, ref.file), RC_OK);
    EdHandle* top = EdHandleFind(EdSelListItem(chairs[0])->handles, 8);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->size, nullptr);
    pick = Pick(PixelOf(BoxCentre(top->size)));
    EXPECT_EQ(pick.kind, 5);
    EXPECT_EQ(pick.object, chairs[0]);
    EXPECT_EQ(pick.handle, 8);

    pick = Pick({3, 3});
    EXPECT_EQ(pick.kind, -1);
    EXPECT_EQ(pick.object, nullptr);
    EXPECT_EQ(pick.handle, -1);
}

TEST_F(Drags, TheHoverTipIsTheNameCutToTheTipOrTheEnginesStringWithoutNames)
{
    char tip[400];
    auto hover = [&](RPartInst* part) {
        memset(tip, 'x', sizeof tip);
        tip[sizeof tip - 1] = '\0';
        ESPickInfo pick{0, -1, tip, 0};
        return Mouse(HOVER_TEXT, PixelOf(part), pick);
    };
    ASSERT_EQ(hover(chairs[1]), RC_OK);
    EXPECT_STREQ(tip, "Chair");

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
    gFakeShell.editUndo.clear();
    ASSERT_EQ(EdClipBoardPaste(view), RC_OK);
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
    EXPECT_NEAR(Position(second).x - Position(first).x, -2.0f, 1e-4);

    // A second paste with the camera where it was lands exactly on the first.
    ASSERT_EQ(EdClipBoardPaste(view), RC_OK);
    RPartInst* third = Child(ref.scene, PART_3D, parts + 2);
    RPartInst* fourth = Child(ref.scene, PART_3D, parts + 3);
    ASSERT_NE(fourth, nullptr);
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
    EXPECT_NE(Mouse(BEGIN, PixelOf(chairs[1]), pick), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);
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
    scratch.MakeFolder("Program\\catalog");
    ASSERT_TRUE(CopyFileA((BinDir() + "Catalog\\Furniture.kvc").c_str(), PathOf("catalog\\Furniture.kvc").c_str(),
                          FALSE));
    ASSERT_EQ(Open(PathOf("catalog\\Furniture.kvc")), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    RPartInst* items = nullptr;
    for (int32_t s = LHTableHead(catalog->decls); s >= 0; s = LHTableItemNext(catalog->decls, s))
        if (RPartInst* d = EPartInstAt(catalog->decls, s); d && d->kind == PART_DOCUMENT)
            items = Child(d, PART_SCENE);
    ASSERT_NE(items, nullptr);
    RPartInst* oak = Child(items, PART_MATERIAL);
    ASSERT_NE(oak, nullptr);
    const float* colour = static_cast<const EPropMaterial*>(EInstProps(oak))->color;
    auto oaken = [&](RPartInst* part) { return memcmp(PartRecord(part)->material.color, colour, 16) == 0; };
    ESPickInfo pick{2, -1, oak, IndexOf(catalog)};
    const int steps = StepCount(ref.scene);

    // Onto empty space: nothing.
    const std::string before = Document();
    EXPECT_EQ(Mouse(CATALOG_IN, {3, 3}, pick, 0), RC_OK);
    EXPECT_EQ(EdDragListGet(), nullptr);
    EXPECT_EQ(Mouse(CATALOG_DROP, {3, 3}, pick, 0), RC_OK);
    EXPECT_EQ(Document(), before);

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

} // namespace
