// New view and scene definitions and instances, the change bits of a view edit, and a view's
// apply that goes on past a failed rebuild.
#include <windows.h>
#include <string.h>
#include "editseams.h"
#include "project_kit.h"
#include "view_project.h"

namespace {
// Only view instances get this answer, so scenes and other parts still build while a test makes a
// view fail.
ResultCode gViewBuildResult = RC_OK;   // what a view's rebuild answers; 0: the real rebuild
} // namespace

extern "C" ResultCode __real_EBuildPart(RPartInst* inst);
// The linker's wrap option sends calls for EBuildPart here, and the __real_ name reaches the
// engine's own function.
extern "C" ResultCode __wrap_EBuildPart(RPartInst* inst)
{
    // The null test comes before the kind is read; a null instance goes on to the real function.
    if (gViewBuildResult != RC_OK && inst && inst->kind == PART_VIEW)
        return gViewBuildResult;
    return __real_EBuildPart(inst);
}

namespace {

class ViewMakers : public ViewProjectTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own reset, so the override is cleared here too,
        // ahead of the engine's teardown.
        gViewBuildResult = RC_OK;
        EngineTest::TearDown();
    }
    int32_t SlotOf(void* decl) const
    {
        // The search takes the address of the pointer, here that of the parameter itself, not the
        // pointer's value.
        return LHTableFindDataStartFromHead(ref.file->decls, ETableObjectMatch, &decl);
    }
};

TEST_F(ViewMakers, ANewDefinitionFollowsTheLastOfItsKindInTheSlotTheTableOffered)
{
    for (PartKind kind : {PART_VIEW, PART_SCENE}) {
        SCOPED_TRACE(kind);
        int32_t last = RFindLastPartDef(ref.file->decls, kind);
        ASSERT_GE(last, 0);
        // The free slot is read before the definition is made, because afterwards that slot is
        // taken.
        int32_t free = -1;
        LHTableNextFreeSlot(ref.file->decls, &free);
        EPropView viewRecord{};
        EPropScene sceneRecord{};
        EdPropEdit edit{};
        edit.kind = kind;
        edit.name = Str("Made");
        // The record's type has to match the kind, since the edit carries it as an untyped
        // pointer.
        edit.record = kind == PART_VIEW ? static_cast<void*>(&viewRecord) : static_cast<void*>(&sceneRecord);
        RPartDef* def = nullptr;
        ASSERT_EQ(EdPartDefMake(ref.file, &edit, kind, &def), RC_OK);
        // The test owns this string. Deleting it before the name check means "Made" must be found
        // in the file's own strings.
        UStrDel(edit.name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(SlotOf(def), free);
        // Slot number and list order are separate: the definition sits in whichever slot was free,
        // yet is linked right behind the last one of its kind.
        EXPECT_EQ(LHTableItemPrev(ref.file->decls, free), last);
        EXPECT_EQ(def->kind, kind);
        EXPECT_EQ(TextOf(EFileStringGet(ref.file, def->summary->nameIndex)), "Made");
        EXPECT_GT(def->dataSize, 0);
    }
    EdPropEdit none{};
    RPartDef* def = reinterpret_cast<RPartDef*>(1);
    EXPECT_EQ(EdPartDefMake(nullptr, &none, PART_VIEW, &def), RC_FAIL);
}

TEST_F(ViewMakers, TheMaskKeepsOnlyFieldsThatDiffer)
{
    // A copy of the view's own properties, so at first no field differs and every bit but the
    // name's has to go.
    EPropView record = *static_cast<EPropView*>(EInstProps(ref.view));
    EdPropEdit edit{};
    edit.kind = PART_VIEW;
    edit.record = &record;
    edit.changed = 0x1FFF;
    ASSERT_EQ(EdViewMaskReduce(&ref, &edit), RC_OK);
    EXPECT_EQ(edit.changed, 0x1u) << "the name is left alone";
    // One changed component of the target is enough. Doubling the zoom counts as a change only
    // while the zoom is not zero.
    record.camera.target[2] += 1.0f;
    record.camera.zoom *= 2.0f;
    record.worldLength += 1.0f;
    record.flags ^= VIEWFLAG_COLLISION;
    // The name bit is left out this time, so the four changed fields account for the whole result,
    // 0x18A0.
    edit.changed = 0x1FFE;
    ASSERT_EQ(EdViewMaskReduce(&ref, &edit), RC_OK);
    EXPECT_EQ(edit.changed, 0x20u | 0x80u | 0x800u | 0x1000u);
    EXPECT_EQ(EdViewMaskReduce(nullptr, &edit), RC_FAIL);
}

TEST_F(ViewMakers, NamingAViewAppendsOneStringAndAFailedRebuildStillRetitlesItsWindow)
{
    RStringTable* table = static_cast<RStringTable*>(LListHead(ref.file->strings)->data);
    // With no name index on the view or its twin, the apply has to append a string. If the table
    // held n strings, it then holds n + 1 and both indices are n.
    ref.view->summary->nameIndex = -1;
    if (ref.view->twin && ref.view->twin->summary)
        ref.view->twin->summary->nameIndex = -1;
    const int32_t count = table->count;
    EPropView record = *static_cast<EPropView*>(EInstProps(ref.view));
    EdPropEdit edit{};
    edit.kind = PART_VIEW;
    edit.view = &ref;
    edit.name = Str("Corner");
    edit.record = &record;
    edit.changed = 0x1 | 0x10 | 0x20 | 0x40;
    ref.file->modified = FILEMARK_CLEAN;
    // Titles set while the project was opened are dropped, so the list shows only what this apply
    // does.
    gFakeShell.titles.clear();
    gViewBuildResult = RC_RENDER;
    // The error is returned, but the name, the window title and the file's modified mark checked
    // below are still in place.
    EXPECT_EQ(EdViewApply(&ref, &edit, 1), RC_RENDER);
    gViewBuildResult = RC_OK;
    UStrDel(edit.name);
    EXPECT_EQ(table->count, count + 1);
    EXPECT_EQ(ref.view->summary->nameIndex, count);
    ASSERT_NE(ref.view->twin, nullptr);
    EXPECT_EQ(ref.view->twin->summary->nameIndex, count);
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, ref.view)), "Corner");
    EXPECT_EQ(gFakeShell.titles, std::vector<HWND>{ref.window});
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
}

TEST_F(ViewMakers, ANewViewOfTheSceneOpensItsWindowAndAFailedOneLeavesNothing)
{
    RPartDef* top = nullptr;
    ASSERT_EQ(EdViewTemplateFind(2, &top), RC_OK);
    // The template's data is copied, so the edit works on a record of its own.
    EPropView record = *reinterpret_cast<const EPropView*>(top->data);
    EXPECT_EQ(record.viewType, 2);
    // Starting from a non-null value shows that a failed search clears the pointer.
    RPartDef* none = reinterpret_cast<RPartDef*>(1);
    EXPECT_EQ(EdViewTemplateFind(6, &none), RC_FAIL);
    EXPECT_EQ(none, nullptr);
    EdPropEdit edit{};
    edit.kind = PART_VIEW;
    edit.name = Str("Plan");
    edit.view = &ref;
    edit.record = &record;
    ref.file->modified = FILEMARK_CLEAN;
    EXPECT_EQ(EdViewCreate(&ref, &edit), RC_OK) << "no change: nothing made";
    EXPECT_EQ(ViewsOf(ref.file).size(), 1u);
    // With all thirteen bits set, the same edit now makes a view.
    edit.changed = 0x1FFF;

    // A view that fails once it has its window takes the window, its view-map entry and its
    // instances with it before its definition goes.
    RFile* sceneFile = nullptr;
    RPartDef* sceneDef = nullptr;
    ASSERT_EQ(EdSceneDefFind(ref.file, ref.scene, &sceneFile, &sceneDef), RC_OK);
    // Both counts are taken before the failing attempt, to be compared once it has been undone.
    const int32_t decls = ref.file->decls->itemCount, contents = sceneDef->contents->itemCount;
    // Only ESceneBoxCompute is made to fail; for any other name the hook returns false and leaves
    // the result alone.
    gEditSeams.passing = [](const char* name, ResultCode* result) {
        if (strcmp(name, "ESceneBoxCompute") != 0)
            return false;
        *result = RC_RENDER;
        return true;
    };
    EXPECT_EQ(EdViewCreate(&ref, &edit), RC_RENDER);
    gEditSeams.passing = nullptr;
    // One closed window shows that the view had got as far as opening it.
    EXPECT_EQ(gFakeShell.viewsClosed.size(), 1u);
    EXPECT_EQ(ViewsOf(ref.file), std::vector<int32_t>{view});
    EXPECT_EQ(Count(ref.scene, PART_VIEW), 1);
    EXPECT_EQ(sceneDef->contents->itemCount, contents);
    EXPECT_EQ(ref.file->decls->itemCount, decls);

    // The same edit is used again, so its name must outlive the failed attempt and is deleted only
    // after this call.
    ASSERT_EQ(EdViewCreate(&ref, &edit), RC_OK);
    UStrDel(edit.name);
    std::vector<int32_t> views = ViewsOf(ref.file);
    ASSERT_EQ(views.size(), 2u);
    EViewRef made = Resolve(views.back());
    EXPECT_EQ(made.scene, ref.scene);
    EXPECT_NE(made.window, nullptr);
    EXPECT_EQ(TextOf(ESummaryNameGet(ref.file, made.view)), "Plan");
    EXPECT_EQ(static_cast<EPropView*>(EInstProps(made.view))->viewType, 2);
    EXPECT_EQ(ref.file->modified, FILEMARK_MODIFIED);
}

} // namespace
