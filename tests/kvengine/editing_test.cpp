// Instance editing in opened projects: changed fields stored as initialisers, recompiled,
// relinked and rebuilt; render objects taken out and put back; catalog items inserted and
// materials applied; the undo replay through all of it.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "fixturefiles.h"
#include "kvdrb.h"
#include "rcore.h"
#include "uishell.h"
#include "../../kvengine/core/scenebuild.h"
#include "editseams.h"
#include "scene_kit.h"
#include "project_kit.h"

namespace {

// Needs a scene instance whose render record has already been built, since the pointer is followed
// without a check.
RScene* RwOf(RPartInst* scene)
{
    return static_cast<RSceneRender*>(scene->render)->scene;
}

// Callback for Lights: n is that function's int counter, handed through as an untyped pointer.
RLight* CountLight(RLight* light, void* n)
{
    ++*static_cast<int*>(n);
    return light;
}

// Counts the light objects held by the render scene, not the PART_LIGHT instances. A light taken
// out of rendering therefore lowers the number even while its instance lives on.
int Lights(RScene* rw)
{
    int n = 0;
    RenderSceneForAllLights(rw, CountLight, &n);
    return n;
}

// Each test gets a freshly loaded editing project. The tests reach its scene, view and file
// through ref, and instances by kind and index below the scene.
class Editing : public ProjectTest {
protected:
    void SetUp() override
    {
        // Calls EngineTest's set-up directly, so ProjectTest's own does not run and the project
        // loaded is the editing one.
        EngineTest::SetUp();
        Load(kEditingProject, "editing.kvp");
    }

    void TearDown() override
    {
        // The engine goes down while the test's seams are still installed; they are put back to
        // their defaults afterwards, so that no replacement reaches the next test.
        EngineTest::TearDown();
        gEditSeams = EditSeams{};
    }
};

TEST_F(Editing, APartMovedTurnedResizedAndLockedKeepsItThroughSaveAndReopen)
{
    RPartInst* chair = Child(ref.scene, PART_3D);
    ASSERT_NE(chair, nullptr);
    // The edit is made on a copy. The live record keeps its old values until the apply call, and
    // the copy then serves as the expected result for the whole record.
    EPropPart edited = *Props<EPropPart>(chair);
    edited.position[0] = 3.25f;
    edited.orientation[1] = 30.0f;
    edited.size[0] = 0.9f;
    edited.lock = 0x40;
    // The mask names the changed fields, one bit each. Bit 0x2 goes with position[0], as 0x4 and
    // 0x8 go with position[1] and position[2] in later tests. A field changed in the record
    // without its bit would not be announced to the call.
    ASSERT_EQ(EdInstPropsApply(chair, ref.file, ref.scene, &edited, 0x2 | 0x20 | 0x80 | 0x400, 1), RC_OK);
    // Exactly the edited fields changed in the live record.
    EXPECT_EQ(memcmp(Props<EPropPart>(chair), &edited, sizeof edited), 0);
    float box[6];
    RClump* clump = static_cast<RPart3dRender*>(chair->render)->clump;
    ASSERT_NE(RenderClumpBoxGet(clump, box), nullptr);
    // The box holds the three minima and then the three maxima, so this is its middle along x. The
    // tolerance is wide because a turned chair's box need not be centred exactly on its position.
    EXPECT_NEAR((box[0] + box[3]) / 2.0f, 3.25f, 0.3f);
    // The scene's own bounds must have been brought up to date too: they have to reach at least as
    // far in x as the moved part.
    EXPECT_GE(Props<EPropScene>(ref.scene)->boxMax[0], box[3] - 0.01f);

    SaveAndReopen();
    // Reopening builds new instances, so the chair has to be looked up again; the pointer from
    // before belongs to the closed file.
    chair = Child(ref.scene, PART_3D);
    EPropPart* kept = Props<EPropPart>(chair);
    EXPECT_EQ(kept->position[0], 3.25f);
    EXPECT_EQ(kept->orientation[1], 30.0f);
    EXPECT_EQ(kept->size[0], 0.9f);
    EXPECT_EQ(kept->lock, 0x40u);
}

TEST_F(Editing, ALightsColourAndKindChangeItsRenderObjects)
{
    RPartInst* bulb = Child(ref.scene, PART_LIGHT);
    ASSERT_NE(bulb, nullptr);
    RScene* rw = RwOf(ref.scene);
    // Taken before the edits, so that the last check can tell a replaced light from one added
    // beside the old one.
    int lights = Lights(rw);
    EPropLight edited = *Props<EPropLight>(bulb);
    edited.color[0] = 0.2f, edited.color[1] = 0.4f, edited.color[2] = 0.6f;
    // One bit covers all three colour components, unlike a part's position, which has a bit for
    // each axis.
    ASSERT_EQ(EdInstPropsApply(bulb, ref.file, ref.scene, &edited, 0x2, 1), RC_OK);
    EXPECT_EQ(memcmp(Props<EPropLight>(bulb), &edited, sizeof edited), 0);

    edited.type = 2;
    ASSERT_EQ(EdInstPropsApply(bulb, ref.file, ref.scene, &edited, 0x1, 1), RC_OK);
    EXPECT_EQ(Props<EPropLight>(bulb)->type, 2);
    // The render record is read after the kind has changed, so the check sees the light now in
    // use, whether it was altered or replaced.
    RLightRender* r = static_cast<RLightRender*>(bulb->render);
    ASSERT_NE(r->light, nullptr);
    EXPECT_EQ(RenderLightKindGet(r->light), RLIGHT_DIRECTIONAL);
    EXPECT_EQ(Lights(rw), lights);
}

TEST_F(Editing, RemovedPartsAndLightsLeaveTheSceneAndComeBack)
{
    RPartInst* chair = Child(ref.scene, PART_3D);
    RPartInst* bulb = Child(ref.scene, PART_LIGHT);
    RScene* rw = RwOf(ref.scene);
    // Both baselines come from the render scene, because removal leaves the instances themselves
    // in place and counting those would show nothing.
    int32_t roots = RenderSceneRootClumpCount(rw);
    int lights = Lights(rw);
    // The last argument 0 asks for a shallow removal; the material further down is removed with 1,
    // which reaches its definition as well.
    ASSERT_EQ(EdInstRenderRemove(ref.file, ref.scene, chair, 0), RC_OK);
    ASSERT_EQ(EdInstRenderRemove(ref.file, ref.scene, bulb, 0), RC_OK);
    // The chair's clump and the bulb's marker are out; the objects live on for undo.
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots - 2);
    EXPECT_EQ(Lights(rw), lights - 1);
    // An instance and its twin must change state together, here and again after the restore;
    // checking one alone would miss a half-finished removal.
    for (RPartInst* p : {chair, bulb}) {
        EXPECT_EQ(p->state, PARTSTATE_DELETED);
        EXPECT_EQ(p->twin->state, PARTSTATE_DELETED);
    }
    // Restoring works on the same instance pointers, which is possible because removal marked them
    // deleted without freeing them.
    ASSERT_EQ(EdInstRenderRestore(ref.file, ref.scene, chair), RC_OK);
    ASSERT_EQ(EdInstRenderRestore(ref.file, ref.scene, bulb), RC_OK);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);
    EXPECT_EQ(Lights(rw), lights);
    for (RPartInst* p : {chair, bulb}) {
        EXPECT_EQ(p->state, PARTSTATE_LIVE);
        EXPECT_EQ(p->twin->state, PARTSTATE_LIVE);
    }
    // A missing file is refused even though the scene and the chair are valid and live at this
    // point.
    EXPECT_EQ(EdInstRenderRemove(nullptr, ref.scene, chair, 0), RC_FAIL);

    // Deep: a material's definition is marked deleted with the instance.
    RPartInst* red = Child(Child(ref.scene, PART_3D, 3), PART_MATERIAL);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(EdInstRenderRemove(ref.file, ref.scene, red, 1), RC_OK);
    RFile* defFile = nullptr;
    void* def = nullptr;
    // The definition can still be found from an instance that is marked deleted, which is how its
    // own state gets checked here.
    ASSERT_EQ(RDefFromInst(ref.file, red, &defFile, &def), RC_OK);
    EXPECT_EQ(static_cast<RPartDef*>(def)->state, PARTSTATE_DELETED);
    EXPECT_EQ(red->twin->state, PARTSTATE_DELETED);
}

TEST_F(Editing, AHandMadeStepReplayedByUndoPutsThePartBack)
{
    // The selection is not built yet: replayed, it answers as an empty one.
    gEditSeams.selListClear = [](EViewRef*) { return RC_OK; };
    // Both selection seams answer RC_OK without doing anything, so the replay can go through its
    // selection steps and this test judges the part's record alone.
    gEditSeams.selListAdd = [](RPartInst*, RPartInst*, RPartInst*, RFile*) { return RC_OK; };
    RPartInst* chair = Child(ref.scene, PART_3D, 1);
    // Copied before the part moves. It is both the state handed to the undo step and the value
    // expected at the end.
    EPropPart before = *Props<EPropPart>(chair);
    EUndoListItem* step = nullptr;
    ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
    // The step is filled with the old record while the chair is still unmoved, and joins the
    // scene's undo list only after the change has succeeded. EUndo then finds it there and puts
    // the old values back.
    ASSERT_EQ(EUndoRecord(step, ref.view, chair, &before, UNDO_MOVE), RC_OK);
    EPropPart moved = before;
    moved.position[2] = 4.0f;
    ASSERT_EQ(EdInstPropsApply(chair, ref.file, ref.scene, &moved, 0x8, 1), RC_OK);
    ASSERT_EQ(EUndoListItemAdd(ref.scene->undo, step), RC_OK);
    EXPECT_EQ(EUndo(ref.scene), RC_OK);
    // The whole record is compared, so undo must bring back position[2] and leave the other fields
    // as they were.
    EXPECT_EQ(memcmp(Props<EPropPart>(chair), &before, sizeof before), 0);
}

TEST_F(Editing, EveryProjectShowingTheSceneShowsAStoredChange)
{
    // Another open instance of the same scene, belonging to a different document than ref.scene.
    RPartInst* other = OtherScene();
    ASSERT_NE(other, nullptr);
    RPartInst* chair = Child(ref.scene, PART_3D);
    EPropPart edited = *Props<EPropPart>(chair);
    edited.position[1] = 0.75f;
    ASSERT_EQ(EdInstPropsApply(chair, ref.file, ref.scene, &edited, 0x4, 1), RC_OK);
    // The change was applied through ref's file and scene only, so the value can have reached the
    // other chair only by being passed on to it.
    EXPECT_EQ(Props<EPropPart>(Child(other, PART_3D))->position[1], 0.75f);
}

TEST_F(Editing, CatalogItemsGoIntoEveryDocumentShowingTheSceneAndMaterialsOntoParts)
{
    RPartInst* other = OtherScene();
    ASSERT_NE(other, nullptr);
    // The folder must exist first, as CopyFileA does not create directories. The test then works
    // on a copy and leaves the installed catalog alone.
    scratch.MakeFolder("Program\\catalog");
    ASSERT_TRUE(CopyFileA((BinDir() + "Catalog\\Furniture.kvc").c_str(), PathOf("catalog\\Furniture.kvc").c_str(),
                          FALSE));
    ASSERT_EQ(Open(PathOf("catalog\\Furniture.kvc")), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    ASSERT_NE(catalog, nullptr);
    RPartInst* items = nullptr;
    // Walks the catalog's declaration table by slot until the index goes negative. Slots for which
    // EPartInstAt gives null are passed over, and the items are the scene below the document
    // found.
    for (int32_t s = LHTableHead(catalog->decls); s >= 0; s = LHTableItemNext(catalog->decls, s))
        if (RPartInst* d = EPartInstAt(catalog->decls, s); d && d->kind == PART_DOCUMENT)
            items = Child(d, PART_SCENE);
    ASSERT_NE(items, nullptr);
    RPartInst* chairItem = Child(items, PART_3D, 4);
    // A light from another open file: the catalog's only light is inside its lamp.
    RPartInst* lampItem = Child(ref.scene, PART_LIGHT, 1);
    ASSERT_NE(chairItem, nullptr);
    ASSERT_NE(lampItem, nullptr);

    // Baselines for the insertion. Since instances are counted from 0, the number of parts is also
    // the index at which the next one should appear.
    int parts = Count(ref.scene, PART_3D), lights = Count(ref.scene, PART_LIGHT);
    int otherParts = Count(other, PART_3D);
    LList* add = nullptr;
    ASSERT_EQ(EAddListNew(&add), RC_OK);
    EPropPart placed = *Props<EPropPart>(chairItem);
    // The new place goes into a copy that travels with the list entry, so the catalog item's own
    // record stays unchanged.
    placed.position[0] = -3.5f;
    ASSERT_EQ(EAddListAppend(add, chairItem, &placed), RC_OK);
    EPropLight lamp = *Props<EPropLight>(lampItem);
    ASSERT_EQ(EAddListAppend(add, lampItem, &lamp), RC_OK);
    // Without an apply list the items are inserted into the scene as new instances; with one, as
    // further down, the item is put onto the listed parts.
    EdInsertContext context{ref.scene, add, nullptr};
    RPartInst** made = nullptr;
    int32_t count = 0;
    // Hands back an array of the new instances in the order of the add list, which is why made[0]
    // is the chair. The caller frees the array, not the instances. Both outputs may be null, as in
    // the later calls.
    ASSERT_EQ(EdAddListInsert(&context, &made, &count), RC_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(made[0]->kind, PART_3D);
    free(made);
    EXPECT_EQ(Count(ref.scene, PART_3D), parts + 1);
    EXPECT_EQ(Count(ref.scene, PART_LIGHT), lights + 1);
    EXPECT_EQ(Count(other, PART_3D), otherParts + 1);
    // If there were five parts, indexes 0 to 4 are the old ones and 5 is the new one; this relies
    // on insertion putting it last.
    RPartInst* added = Child(ref.scene, PART_3D, parts);
    EXPECT_EQ(Props<EPropPart>(added)->position[0], -3.5f);
    EXPECT_NE(static_cast<RPart3dRender*>(added->render)->clump, nullptr);
    ASSERT_EQ(EAddListDel(add), RC_OK);

    // A catalog material applied to two parts replaces their own.
    RPartInst* oak = Child(items, PART_MATERIAL);
    ASSERT_NE(oak, nullptr);
    ASSERT_EQ(EAddListNew(&add), RC_OK);
    ASSERT_EQ(EAddListAppend(add, oak, nullptr), RC_OK);
    LList* apply = nullptr;
    ASSERT_EQ(EApplyListNew(&apply), RC_OK);
    // Two cases are chosen on purpose: part 0 ends up with one material, part 3 with two, because
    // its own one is kept.
    ASSERT_EQ(EApplyListAppend(apply, Child(ref.scene, PART_3D, 0)), RC_OK);
    ASSERT_EQ(EApplyListAppend(apply, Child(ref.scene, PART_3D, 3)), RC_OK);
    context = EdInsertContext{ref.scene, add, apply};
    ASSERT_EQ(EdAddListInsert(&context, nullptr, nullptr), RC_OK);
    float colour[4];
    // Copied out rather than pointed to, because the comparison is repeated after the project has
    // been closed and reopened.
    memcpy(colour, Props<EPropMaterial>(oak)->color, sizeof colour);
    // The red chair's own material belongs to its definition and stays under the new one.
    EXPECT_EQ(Count(Child(ref.scene, PART_3D, 0), PART_MATERIAL), 1);
    EXPECT_EQ(Count(Child(ref.scene, PART_3D, 3), PART_MATERIAL), 2);
    for (int n : {0, 3}) {
        SCOPED_TRACE(n);
        // The part's record must carry the new colour as well as the part having the material
        // below it; for part 3 this shows that the added material wins over its own.
        EXPECT_EQ(memcmp(Props<EPropPart>(Child(ref.scene, PART_3D, n))->material.color, colour, 4 * sizeof(float)),
                  0);
    }
    // Refusals: no context, an empty add list, two items to apply.
    EXPECT_EQ(EdAddListInsert(nullptr, nullptr, nullptr), RC_FAIL);
    // The context still points at this list, so appending the material again is enough to give it
    // two items while the apply list stays filled.
    ASSERT_EQ(EAddListAppend(add, oak, nullptr), RC_OK);
    EXPECT_EQ(EdAddListInsert(&context, nullptr, nullptr), RC_FAIL);
    ASSERT_EQ(EAddListClear(add), RC_OK);
    // With the apply list taken out as well, the emptied add list is what the next call has to
    // refuse.
    context.apply = nullptr;
    EXPECT_EQ(EdAddListInsert(&context, nullptr, nullptr), RC_FAIL);
    ASSERT_EQ(EAddListDel(add), RC_OK);
    ASSERT_EQ(EApplyListDel(apply), RC_OK);

    SaveAndReopen();
    EXPECT_EQ(memcmp(Props<EPropPart>(Child(ref.scene, PART_3D, 3))->material.color, colour, 4 * sizeof(float)), 0);
    // The inserted chair must come back at the same index as before saving, so the order of the
    // parts is kept in the file too.
    EXPECT_EQ(Props<EPropPart>(Child(ref.scene, PART_3D, parts))->position[0], -3.5f);
}

TEST_F(Editing, AViewsChangedLensIsStoredAndKeptThroughSaveAndReopen)
{
    EPropView record = *Props<EPropView>(ref.view);
    record.camera.lens = 80.0f;
    // Zeroed on creation, so its changed mask starts out empty. The first apply below depends on
    // that.
    EdPropEdit edit{};
    edit.kind = PART_VIEW;
    edit.view = &ref;
    edit.record = &record;
    // Cleaned by hand, so that a later mark can come only from the calls that follow.
    ref.file->modified = FILEMARK_CLEAN;
    // The record already differs in its lens, but no bit is set in the mask. The call succeeds,
    // stores nothing and leaves the file clean.
    EXPECT_EQ(EdViewApply(&ref, &edit, 0), RC_OK);
    EXPECT_EQ(ref.file->modified, FILEMARK_CLEAN);
    // The same edit with the lens bit set is now stored and marks the file as modified.
    edit.changed = 0x8;
    ASSERT_EQ(EdViewApply(&ref, &edit, 0), RC_OK);
    EXPECT_EQ(memcmp(Props<EPropView>(ref.view), &record, sizeof record), 0);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
    EXPECT_EQ(EdViewApply(nullptr, &edit, 0), RC_FAIL);
    // Storing the whole record keeps what is there.
    ASSERT_EQ(EdViewPropsStore(&ref), RC_OK);
    SaveAndReopen();
    EXPECT_EQ(Props<EPropView>(ref.view)->camera.lens, 80.0f);
}

// ---- Handles -----------------------------------------------------------------------------------

// The scale a handle's clump got: the lengths of its matrix's rows.
RVec ScaleOf(RClump* clump)
{
    RMtx* m = RenderMatrixCreate();
    RenderClumpMatrixGet(clump, m);
    float e[16];
    RenderMatrixElementsGet(m, e);
    RenderMatrixDestroy(m);
    // Row r takes up elements 4r to 4r+2 of the sixteen; the fourth is left out. Rotation does not
    // change a row's length, so a row (0, 0.06, 0) gives 0.06 however the handle is turned.
    auto row = [&](int r) { return sqrtf(e[4 * r] * e[4 * r] + e[4 * r + 1] * e[4 * r + 1] + e[4 * r + 2] * e[4 * r + 2]); };
    return {row(0), row(1), row(2)};
}

TEST_F(Editing, HandlesAreSizedByTheirFaceAndBoundedByTheScene)
{
    RClump* box = BoxClump(1.0f, 1.0f, 1.0f);
    RClump *rotateModel = nullptr, *sizeModel = nullptr;
    EdHandleModelsGet(&rotateModel, &sizeModel, nullptr, nullptr);
    // The first row is the plain case. Lowering a to 0.05 halves the rotate handle from 0.30 to
    // 0.15 and makes the size handle smaller. A scene value of 1 cuts the rotate handle to 0.10,
    // while a scene value of 0 sets no bound and gives the plain sizes again.
    const struct {
        double a, b, scene;
        RVec rotate, size;
    } cases[] = {
        {2.0, 1.0, 10.0, {0.30f, 0.06f, 0.30f}, {0.16f, 0.08f, 0.16f}},
        {0.05, 1.0, 10.0, {0.15f, 0.03f, 0.15f}, {0.05f, 0.04f, 0.08f}},
        {2.0, 1.0, 1.0, {0.10f, 0.02f, 0.10f}, {0.03f, 0.015f, 0.03f}},
        {2.0, 1.0, 0.0, {0.30f, 0.06f, 0.30f}, {0.16f, 0.08f, 0.16f}},
    };
    // A point in the middle of the unit box's top face, with the direction pointing out of it
    // along +y. The up vector lies in the face.
    const float point[3] = {0.5f, 1.0f, 0.5f}, up[3] = {1.0f, 0.0f, 0.0f}, direction[3] = {0.0f, 1.0f, 0.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        LList* list = EdHandleListNew();
        ASSERT_EQ(EdHandleAdd(list, 8, point, direction, up, c.a, c.b, c.scene, box, rotateModel, sizeModel, 3),
                  RC_OK);
        EdHandle* h = EdHandleFind(list, 8);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h->rotate, nullptr);
        ASSERT_NE(h->size, nullptr);
        // The lookup from a clump must lead back to the same record as the lookup by id.
        EXPECT_EQ(EdHandleFindByClump(list, h->size), h);
        RVec r = ScaleOf(h->rotate), s = ScaleOf(h->size);
        EXPECT_NEAR(r.x, c.rotate.x, 1e-5f);
        EXPECT_NEAR(r.y, c.rotate.y, 1e-5f);
        EXPECT_NEAR(r.z, c.rotate.z, 1e-5f);
        EXPECT_NEAR(s.x, c.size.x, 1e-5f);
        EXPECT_NEAR(s.y, c.size.y, 1e-5f);
        EXPECT_NEAR(s.z, c.size.z, 1e-5f);
        RVec at{};
        RenderClumpPositionGet(h->size, &at);
        // The size handle has to sit at the height of the given point, which is the box's top at y
        // = 1.
        EXPECT_NEAR(at.y, 1.0f, 1e-5f);
        EXPECT_EQ(EdHandleListDel(list), RC_OK);
    }
    RenderClumpDestroy(box);
}

TEST_F(Editing, PartsGetSizeHandlesOnlyAlongAxesTheyResizeAndLightsByKind)
{
    RClump* box = BoxClump(1.0f, 1.0f, 1.0f);
    RPartInst* heightOnly = Child(ref.scene, PART_3D, 1);
    LList* list = EdHandleListNew();
    ASSERT_EQ(EdHandlesBuild(list, box, ref.scene, heightOnly, 0), RC_OK);
    // The ids are single bits, one for each of the box's six faces; 8 was used for the face
    // pointing along +y in the test above.
    for (EdHandleId id : {1u, 2u, 4u, 8u, 16u, 32u}) {
        SCOPED_TRACE(id);
        EdHandle* h = EdHandleFind(list, id);
        ASSERT_NE(h, nullptr);
        EXPECT_NE(h->rotate, nullptr);
        // This part can be resized in height alone, so size handles appear on the pair 4 and 8 and
        // on none of the other four faces. Rotate handles are there on all six.
        EXPECT_EQ(h->size != nullptr, id == 4 || id == 8);
    }
    EXPECT_EQ(EdHandleListDel(list), RC_OK);
    const struct {
        int32_t kind;
        int rotates;
    } lights[] = {{RLIGHT_POINT, 0}, {RLIGHT_SPOT, 4}, {RLIGHT_DIRECTIONAL, 4}};
    for (const auto& l : lights) {
        list = EdHandleListNew();
        // The light kind is passed as an argument, so one light instance serves for all three
        // cases without being edited.
        ASSERT_EQ(EdHandlesBuild(list, box, ref.scene, Child(ref.scene, PART_LIGHT), l.kind), RC_OK);
        int rotates = 0, records = 0;
        for (LListItem* it = LListHead(list); it; it = LListItemNext(it), ++records)
            rotates += static_cast<EdHandle*>(it->data)->rotate != nullptr;
        // Six records are made even for a point light, which has no rotate handles at all. Code
        // walking the list must therefore expect records with a null rotate clump.
        EXPECT_EQ(records, 6);
        EXPECT_EQ(rotates, l.rotates);
        EdHandleListDel(list);
    }
    RenderClumpDestroy(box);
}

// ---- Edit modes and the Align to Part list -----------------------------------------------------

// The mode word is engine-wide: each test starts from the start's word.
void ModeReset()
{
    // Clears bits 0x2 to 0x100 before the initial modes are set, since setting alone would leave
    // modes from an earlier test standing.
    EdModeChange(0x1FE, 0, nullptr);
    EdModeChange(EDITMODE_INITIAL, 1, nullptr);
}

EditModeFlags Mode()
{
    EditModeFlags m = 0;
    EdModeGet(&m);
    return m;
}

// A missing list counts as 0, just like an empty one; where the difference matters the tests look
// at EdPartListGet itself.
int ListCount()
{
    int n = 0;
    for (LListItem* it = EdPartListGet() ? LListHead(EdPartListGet()) : nullptr; it; it = LListItemNext(it))
        ++n;
    return n;
}

TEST_F(Editing, ModesExcludeEachOtherAndTheToolbarFollows)
{
    ModeReset();
    // The word is 0x20 for smart align plus 0x4 for size handles.
    EXPECT_EQ(Mode(), 0x24u);
    gFakeShell.toolbarStates.clear();
    ASSERT_EQ(EdModeToolbarSet(Mode()), RC_OK);
    using S = std::vector<std::pair<uint32_t, int32_t>>;
    // The comparison covers the order and number of the toolbar calls too. The masks for states 1
    // and 2 together name the same six buttons in both cases, and the call for state 3 is made
    // even when its mask is 0.
    EXPECT_EQ(gFakeShell.toolbarStates, (S{{0x2000, 1}, {0x8000 | 0x200000 | 0x1000 | 0x800 | 0x200, 2}, {0, 3}}));
    gFakeShell.toolbarStates.clear();
    // This sets the toolbar from a word given directly; the engine's own modes stay at 0x24, which
    // the first step below starts from.
    ASSERT_EQ(EdModeToolbarSet(0x100 | 0x80 | 0x40 | 0x2), RC_OK);
    EXPECT_EQ(gFakeShell.toolbarStates,
              (S{{0x200000 | 0x200, 1}, {0x8000 | 0x1000 | 0x800 | 0x2000, 2}, {0x8000, 3}}));

    // Each step works on the word left by the one before. From 0x24, align to grid swaps 0x20 for
    // 0x8 and keeps 0x4, giving 0x0C; rotate handles then swap 0x4 for 0x2, giving 0x0A.
    // EDITMODE_GOTO adds 0x40 to 0x24 without touching the rest or the scene's bits.
    const struct {
        EditModeFlags flags;
        int32_t on;
        EditModeFlags word;
        uint32_t sceneBits;
    } steps[] = {
        {EDITMODE_ALIGN_GRID, 1, 0x0C, 4}, {EDITMODE_ROTATE_HANDLES, 1, 0x0A, 4},
        {EDITMODE_SIZE_HANDLES, 1, 0x0C, 4}, {EDITMODE_SMART_ALIGN, 1, 0x24, 2},
        {EDITMODE_GOTO, 1, 0x64, 2},        {EDITMODE_GOTO, 0, 0x24, 2},
        {EDITMODE_SMART_ALIGN, 0, 0x04, 0},
    };
    ref.file->modified = FILEMARK_CLEAN;
    for (const auto& c : steps) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(ESModeSet(c.flags, c.on, view), RC_OK);
        EXPECT_EQ(Mode(), c.word);
        EXPECT_EQ(Props<EPropScene>(ref.scene)->align.modeBits, c.sceneBits);
    }
    // The scene's bits went into its declaration.
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
    // An empty flag word and a view index of -1 are both refused.
    EXPECT_EQ(ESModeSet(0, 1, view), RC_FAIL);
    EXPECT_EQ(ESModeSet(EDITMODE_ALIGN_GRID, 1, -1), RC_FAIL);
    ModeReset();
}

TEST_F(Editing, AReopenedSceneGetsItsAlignmentBackAtItsFirstActivation)
{
    ModeReset();
    ASSERT_EQ(ESModeSet(EDITMODE_ALIGN_PART, 1, view), RC_OK);
    EXPECT_EQ(Props<EPropScene>(ref.scene)->align.modeBits, 1u);
    EXPECT_EQ(ListCount(), 4);
    // The reset takes the mode and its list away, but the bit stored in the scene stays. What
    // comes back after reopening can therefore only come from the file.
    ModeReset();
    EXPECT_EQ(EdPartListGet(), nullptr);
    // Opening activates the view: its scene's Align to Part comes back with the list.
    SaveAndReopen();
    // 0x10 for Align to Part replaces smart align's 0x20, and the size handles' 0x4 stays.
    EXPECT_EQ(Mode(), 0x14u);
    EXPECT_EQ(EdPartListSceneGet(), ref.scene);
    EXPECT_EQ(ListCount(), 4);
    // Another activation of the same scene changes nothing.
    ModeReset();
    // Remembered to show that the repeated activation makes no toolbar call at all, although it
    // still answers RC_OK.
    size_t calls = gFakeShell.toolbarStates.size();
    EXPECT_EQ(ESSceneModeSet(view), RC_OK);
    EXPECT_EQ(Mode(), 0x24u);
    EXPECT_EQ(gFakeShell.toolbarStates.size(), calls);

    ASSERT_EQ(ESModeSet(EDITMODE_ALIGN_PART, 1, view), RC_OK);
    // Switching the mode on and off again is what brings the scene's stored bits back to 0, for
    // the reopening below.
    ASSERT_EQ(ESModeSet(EDITMODE_ALIGN_PART, 0, view), RC_OK);
    EXPECT_EQ(EdPartListGet(), nullptr);
    EXPECT_EQ(Props<EPropScene>(ref.scene)->align.modeBits, 0u);
    SaveAndReopen();
    // A scene without bits keeps the modes before it.
    EXPECT_EQ(ESSceneModeSet(view), RC_FAIL);
    // Align to Part had replaced smart align and was then switched off, so only the size handles'
    // 0x4 is left, and reopening does not change that.
    EXPECT_EQ(Mode(), 0x04u);
    ModeReset();
}

TEST_F(Editing, ThePartListHoldsTheLivePartsWithInvisibleBoxesAndWorldCorners)
{
    ModeReset();
    RPartInst* gone = Child(ref.scene, PART_3D, 2);
    // One of the four parts is taken out before the list is built, so the list has to leave out a
    // deleted instance that still exists.
    ASSERT_EQ(EdInstRenderRemove(ref.file, ref.scene, gone, 0), RC_OK);
    RScene* rw = RwOf(ref.scene);
    // Read after the removal, so the difference below comes from the list's boxes alone: one root
    // clump for each of the three listed parts.
    int32_t roots = RenderSceneRootClumpCount(rw);
    ASSERT_EQ(EdPartListBuild(&ref), RC_OK);
    ASSERT_EQ(ListCount(), 3);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots + 3);
    for (LListItem* it = LListHead(EdPartListGet()); it; it = LListItemNext(it)) {
        auto* item = static_cast<EdPartListItem*>(it->data);
        EXPECT_NE(item->inst, gone);
        ASSERT_NE(item->box, nullptr);
        float box[6], outline[6];
        RClump* clump = static_cast<RPart3dRender*>(item->inst->render)->clump;
        ASSERT_NE(RenderClumpBoxGet(clump, box), nullptr);
        // Starts from the box of the clump itself and widens it over the child clumps, with box
        // carrying the result from call to call.
        RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
        ASSERT_NE(RenderClumpBoxGet(item->box, outline), nullptr);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(outline[i], box[i], 1e-4f);
        EXPECT_EQ(item->corners[12], box[3]);   // corner 4 is the maximum
        // Corners are stored as x, y, z triples, so element 2 is the z of corner 0, the minimum,
        // and element 12 the x of corner 4.
        EXPECT_EQ(item->corners[2], box[2]);
    }
    LList* list = EdPartListGet();
    ASSERT_EQ(EdPartListBuild(&ref), RC_OK);
    // Building again for the same scene keeps the existing list, so pointers to it stay valid and
    // no second set of boxes is added.
    EXPECT_EQ(EdPartListGet(), list);
    ASSERT_EQ(EdPartListDestroy(), RC_OK);
    EXPECT_EQ(RenderSceneRootClumpCount(rw), roots);
    EXPECT_EQ(EdPartListSceneGet(), nullptr);
    EXPECT_EQ(EdPartListBuild(nullptr), RC_FAIL);
}

TEST_F(Editing, AStoppedEngineLeavesNothingSelectedOrListedToTheNextStart)
{
    ModeReset();
    ASSERT_EQ(ESModeSet(EDITMODE_ALIGN_PART, 1, view), RC_OK);
    ASSERT_EQ(ListCount(), 4);
    RPartInst* chair = Child(ref.scene, PART_3D);
    ASSERT_EQ(EdSelListAdd(chair, ref.scene, ref.view, ref.file), RC_OK);
    ASSERT_EQ(EdSelListAdd(Child(ref.scene, PART_LIGHT), ref.scene, ref.view, ref.file), RC_OK);
    ASSERT_EQ(EdCurrentViewSet(view), RC_OK);

    // Stopped with all of it in place, as the program stops once its windows are gone: the
    // files, their scenes and parts are freed.
    ASSERT_EQ(SEWindowClose(view), RC_OK);
    ASSERT_EQ(ESTerminate(), RC_OK);
    ASSERT_EQ(ESInitialize(nullptr), RC_OK);
    EXPECT_EQ(EdSelListGet(), nullptr);
    // The chair was freed with its file, so here it is no more than an old address that the new
    // run must not know.
    EXPECT_EQ(EdSelListItem(chair), nullptr);
    EXPECT_EQ(EdPartListGet(), nullptr);
    EXPECT_EQ(EdPartListSceneGet(), nullptr);
    EXPECT_EQ(EdCurrentViewGet(), nullptr);
    // Both start at 1, so the count of 0 below must have been written by the call.
    uint32_t flags = 1, count = 1;
    EXPECT_EQ(EdSelListItemTypes(&flags, &count), RC_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(EdSelListBoxesRebuild(), RC_OK);
    EXPECT_EQ(EdSelListClear(nullptr), RC_OK);
    // Nothing of the first run's boxes, handles or outlines is left.
    EXPECT_EQ(rcLiveObjectCount(), liveAtStart);
    ModeReset();
}

// ---- Boxes -------------------------------------------------------------------------------------

RPoly* NormalOutward(RPoly* poly, void* centre)
{
    RVec n{}, p{};
    RenderPolygonNormalGet(poly, &n);
    RenderPolygonPointGet(poly, &p);
    const float* c = static_cast<const float*>(centre);
    EXPECT_GT(n.x * (p.x - c[0]) + n.y * (p.y - c[1]) + n.z * (p.z - c[2]), 0.0f);
    return poly;
}

TEST_F(Editing, BoxesFaceOutwardAndFitTurnedPartsSnugly)
{
    RClump* part = BoxClump(2.0f, 1.0f, 0.5f);
    // The negative height makes the leg hang down from y = 0 to y = -1, so a box around the part
    // alone would be too small.
    RClump* leg = BoxClump(0.1f, -1.0f, 0.1f);
    RenderClumpChildAdd(part, leg);
    RMtx* m = RenderMatrixCreate();
    const RVec up = {0.0f, 1.0f, 0.0f};
    RenderMatrixRotate(m, &up, 45.0f, RCOMBINE_REPLACE);
    RenderClumpTransform(part, m, RCOMBINE_REPLACE);

    RClump* turned = EBBoxCreateRotated(part, 1.0f, 1.0f, 0.0f, 1.0f, RGEOM_WIREFRAME);
    RClump* world = EdBBoxClumpMakeWorld(part, 1.0f, 1.0f, 0.0f, 1.0f, RGEOM_WIREFRAME);
    ASSERT_NE(turned, nullptr);
    ASSERT_NE(world, nullptr);
    // Four vertices for each of the six faces: the eight corners are not shared between faces.
    EXPECT_EQ(RenderClumpVertexCount(turned), 24);
    EXPECT_EQ(RenderClumpPolygonCount(turned), 6);
    // One box around parent and child, in the part's own coordinates, turned as the part is.
    float own[6];
    ASSERT_NE(RenderClumpLocalBoxGet(turned, own), nullptr);
    // The part reaches from 0 to 2, 1 and 0.5; the leg adds the -1 in y and lies within the part
    // in x and z.
    const float expected[6] = {0.0f, -1.0f, 0.0f, 2.0f, 1.0f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(own[i], expected[i], 1e-5f);
    float a[6], b[6];
    RenderClumpBoxGet(turned, a);
    RenderClumpBoxGet(world, b);
    RMtx* boxMatrix = RenderMatrixCreate();
    RenderClumpMatrixGet(turned, boxMatrix);
    float e1[16], e2[16];
    RenderMatrixElementsGet(boxMatrix, e1);
    RenderMatrixElementsGet(m, e2);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(e1[i], e2[i], 1e-6f);
    // The world box is axis-aligned around the turned part, so larger than its own.
    EXPECT_GT((b[3] - b[0]) * (b[5] - b[2]), 2.0f * 0.5f + 0.5f);
    for (RClump* box : {turned, world}) {
        float centre[3];
        float bb[6];
        RenderClumpBoxGet(box, bb);
        for (int i = 0; i < 3; ++i)
            centre[i] = (bb[i] + bb[i + 3]) / 2.0f;
        RMtx* identity = RenderMatrixCreate();
        RenderMatrixIdentity(identity);
        // With the rotation taken off, local and world coordinates agree, so the centre worked out
        // from the local box fits the normals and points that the callback reads.
        RenderClumpTransform(box, identity, RCOMBINE_REPLACE);
        RenderClumpLocalBoxGet(box, bb);
        for (int i = 0; i < 3; ++i)
            centre[i] = (bb[i] + bb[i + 3]) / 2.0f;
        RenderClumpForAllPolygons(box, NormalOutward, centre);
        RenderMatrixDestroy(identity);
        RenderClumpDestroy(box);
    }
    RenderMatrixDestroy(boxMatrix);
    RenderMatrixDestroy(m);
    // The leg was added as the part's child and is not destroyed separately.
    RenderClumpDestroy(part);

    EXPECT_EQ(EClumpMaterialSet(nullptr, nullptr), nullptr);
}

TEST_F(Editing, PreviewAmbientFollowsTheOptionOnEveryCall)
{
    IniOption option("MaterialAmbientAdjustment", "150");
    EPropMaterial record{};
    record.darkLight[0] = 0.8f, record.darkLight[1] = 0.4f, record.darkLight[2] = 0.2f;
    float ambient[3];
    EMaterialAmbientGet(&record, ambient);
    // At 150 percent, 0.8 becomes 1.2 and is held at 1.0, while 0.4 and 0.2 become 0.6 and 0.3.
    EXPECT_FLOAT_EQ(ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(ambient[1], 0.6f);
    EXPECT_FLOAT_EQ(ambient[2], 0.3f);
    // Changed between two calls in the same run: the next result must follow at once, so the
    // option may not be remembered from the first call.
    option.Set("100");
    EMaterialAmbientGet(&record, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.8f);
    RMat* material = nullptr;
    ASSERT_EQ(EdPreviewMaterialSet(&record, &material), RC_OK);
    ASSERT_NE(material, nullptr);
    // The new material comes with a reference that the caller has to release.
    RenderMaterialRelease(material);
    EXPECT_EQ(EdPreviewMaterialSet(nullptr, &material), RC_FAIL);
}

} // namespace

namespace {

// The scene of a catalog's items.
RPartInst* ItemsOf(RFile* catalog)
{
    for (int32_t s = LHTableHead(catalog->decls); s >= 0; s = LHTableItemNext(catalog->decls, s))
        if (RPartInst* d = EPartInstAt(catalog->decls, s); d && d->kind == PART_DOCUMENT)
            return Child(d, PART_SCENE);
    return nullptr;
}

// Gives a definition's id by value, so it can be kept after the file is closed. Both ways of
// finding the definition count as success; with none found the id is all zeros.
SummaryID DefIDOf(RFile* file, RPartInst* inst)
{
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = RDefFromInst(file, inst, &defFile, &def);
    EXPECT_TRUE(rc == RC_OK || rc == RC_FOUND_BY_ID);
    return def ? static_cast<RPartDef*>(def)->summary->id : SummaryID{};
}

} // namespace

TEST_F(Editing, ADeletedCatalogMaterialIsSettledInTheProjectThatUsedItAndGoneAfterReopening)
{
    scratch.MakeFolder("Program\\catalog");
    const std::string path = PathOf("catalog\\Furniture.kvc");
    ASSERT_TRUE(CopyFileA((BinDir() + "Catalog\\Furniture.kvc").c_str(), path.c_str(), FALSE));
    ASSERT_EQ(Open(path), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    RPartInst* oak = Child(ItemsOf(catalog), PART_MATERIAL);
    ASSERT_NE(oak, nullptr);
    // Kept from before the deletion, because an id can be compared across closing and reopening
    // where a pointer or an index cannot.
    const SummaryID oakID = DefIDOf(catalog, oak);
    LList* add = nullptr;
    LList* apply = nullptr;
    ASSERT_EQ(EAddListNew(&add), RC_OK);
    ASSERT_EQ(EAddListAppend(add, oak, nullptr), RC_OK);
    ASSERT_EQ(EApplyListNew(&apply), RC_OK);
    RPartInst* chair = Child(ref.scene, PART_3D, 0);
    ASSERT_EQ(EApplyListAppend(apply, chair), RC_OK);
    EdInsertContext context{ref.scene, add, apply};
    ASSERT_EQ(EdAddListInsert(&context, nullptr, nullptr), RC_OK);
    EAddListDel(add);
    EApplyListDel(apply);
    RPartInst* used = Child(chair, PART_MATERIAL);
    ASSERT_NE(used, nullptr);
    // Copied as a number, since the material it comes from is about to be removed.
    const float oakColour = Props<EPropMaterial>(used)->color[0];
    // Saved as it is now, so that only the deletion marks it again.
    UStr name = Str(PathOf("editing.kvp").c_str());
    ASSERT_EQ(RBSave(file, name, nullptr, FILEKIND_PROJECT), RC_OK);
    UStrDel(name);
    file->modified = FILEMARK_CLEAN;
    gFakeShell.reports.clear();

    ASSERT_EQ(ESObjDelete(oak, IndexOf(catalog), nullptr), RC_OK);
    // Both twins of the use are gone, the project is modified, the user told, the chair rebuilt
    // without the material.
    EXPECT_EQ(used->state, PARTSTATE_GONE);
    EXPECT_EQ(used->twin->state, PARTSTATE_GONE);
    EXPECT_EQ(file->modified, FILEMARK_MODIFIED);
    EXPECT_EQ(gFakeShell.reports.size(), 1u);
    // The chair's record must no longer show the oak's colour; this needs a chair whose own first
    // colour component differs from it.
    EXPECT_NE(Props<EPropPart>(chair)->material.color[0], oakColour);
    EXPECT_NE(static_cast<RPart3dRender*>(chair->render)->clump, nullptr);

    // The catalog kept on disk lacks the item; the project, saved as the program saves it,
    // reopens without its use.
    ASSERT_EQ(EFileSave(file, nullptr, nullptr, file->prop.kind), RC_OK);
    CloseAll();
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    ASSERT_EQ(Open(PathOf("editing.kvp")), RC_OK);
    // Closing everything made all earlier file and instance pointers stale. The project's are
    // found again here and the catalog's just below, before they are used.
    Resolve();
    ASSERT_EQ(Open(path), RC_OK);
    catalog = FileNamed("Furniture.kvc");
    // Child gives null past the last material, which ends the walk over the reopened catalog.
    for (int n = 0; Child(ItemsOf(catalog), PART_MATERIAL, n); ++n) {
        const SummaryID id = DefIDOf(catalog, Child(ItemsOf(catalog), PART_MATERIAL, n));
        EXPECT_NE(memcmp(&id, &oakID, sizeof id), 0) << n;
    }
    EXPECT_EQ(Count(Child(ref.scene, PART_3D, 0), PART_MATERIAL), 0);
    // Still clean after both files are open again: nothing was left over that had to be settled a
    // second time.
    EXPECT_EQ(file->modified, FILEMARK_CLEAN);
}
