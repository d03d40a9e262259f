// Edit > 3D Part, Light and Material on a selection of a fixture project: the editor record
// made from the newest item of the kind, the fields in which the others differ, and the edit
// written back to every selected item. The editors are redirected (editors.wrap) to a double
// that checks what it is given and answers as the case says.
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "project_kit.h"
#include "rcore.h"
#include "editseams.h"
#include "../../kvengine/core/scenebuild.h"

namespace {

// What the editor double was handed.
struct Handed {
    // Stays 0 when a command ends without opening an editor, which several tests check.
    int calls = 0;
    PartKind kind = 0;
    int32_t count = 0;
    std::string name, texture;
    // One bit for each field in which the other items differ from the newest, with the same bit
    // values as the changed mask that the editor answers with.
    uint32_t differs = 0;
    RPartInst* scene = nullptr;        // of the view the record carries
    std::vector<std::string> finishes;
    // The record's bytes as they were before gAnswer altered them.
    std::vector<uint8_t> record;
};

// SetUp clears this once for each test; a test that runs several commands sets calls back itself
// where it matters.
Handed gHanded;
// The double's answer: changes the record and mask as a user would, and gives the end code.
std::function<ResultCode(EdPropEdit*)> gAnswer;

std::string Text(UStr s)
{
    // Skips the one character stored ahead of the text. A null string becomes a visible word, so
    // it cannot be mistaken for an empty name.
    return s ? std::string(s + 1) : std::string("<none>");
}

// Takes its snapshot first and runs gAnswer last, so gHanded shows what the command prepared and
// not what the answer made of it. Lights and parts come without a finish list, which leaves
// finishes empty.
ResultCode Handle(EdPropEdit* edit, LList* finishes)
{
    gHanded.calls++;
    gHanded.kind = edit->kind;
    gHanded.count = edit->count;
    gHanded.name = Text(edit->name);
    gHanded.texture = Text(edit->textureName);
    gHanded.differs = edit->differs;
    gHanded.scene = edit->view ? edit->view->scene : nullptr;
    gHanded.finishes.clear();
    for (LListItem* i = finishes ? LListHead(finishes) : nullptr; i; i = LListItemNext(i))
        gHanded.finishes.push_back(Text(static_cast<EdMaterialFinish*>(i->data)->name));
    const auto* bytes = static_cast<const uint8_t*>(edit->record);
    // The record's length depends on the kind, so it is asked for rather than taken from a type.
    gHanded.record.assign(bytes, bytes + EdPropEditRecordSize(edit->kind));
    return gAnswer(edit);
}

// The colour of the first polygon of a marker clump's hierarchy, or null.
const float* MarkerColour(RClump* clump)
{
    if (!clump)
        return nullptr;
    // A clump's own polygons come before its children, and polygons without a material are passed
    // over.
    for (const RPoly& p : clump->polys)
        if (p.mat)
            return p.mat->color;
    for (RClump* child : clump->children)
        if (const float* c = MarkerColour(child))
            return c;
    return nullptr;
}

// Material records made and freed while counting; the made one at which making fails.
int gMaterialsMade = 0, gMaterialsFreed = 0, gMaterialFailAt = 0;
// Limits the counting and the forced failure to one command, so that records made while loading a
// project or selecting do not disturb the numbers.
bool gCountMaterials = false;

} // namespace

extern "C" ResultCode __real_EdLightEdit(HWND, EdPropEdit*);
extern "C" ResultCode __wrap_EdLightEdit(HWND parent, EdPropEdit* edit)
{
    // Setting gAnswer is what switches the double on. With it empty the real editor runs, so tests
    // elsewhere in the program are not affected.
    return gAnswer ? Handle(edit, nullptr) : __real_EdLightEdit(parent, edit);
}

extern "C" ResultCode __real_EdPartEdit(HWND, EdPropEdit*);
extern "C" ResultCode __wrap_EdPartEdit(HWND parent, EdPropEdit* edit)
{
    return gAnswer ? Handle(edit, nullptr) : __real_EdPartEdit(parent, edit);
}

extern "C" ResultCode __real_EdMaterialEdit(HWND, EdMaterialChoice*);
extern "C" ResultCode __wrap_EdMaterialEdit(HWND parent, EdMaterialChoice* choice)
{
    // The material editor receives its edit inside a choice together with the file's finishes;
    // both are unpacked here for the common Handle.
    return gAnswer ? Handle(choice->edit, choice->finishes) : __real_EdMaterialEdit(parent, choice);
}

extern "C" EPropMaterial* __real_EPropMaterialNew(void);
extern "C" EPropMaterial* __wrap_EPropMaterialNew(void)
{
    // The failing attempt is counted too, so made is one more than the records that really exist.
    // A gMaterialFailAt of 0 never matches, since the first count is 1.
    if (gCountMaterials && ++gMaterialsMade == gMaterialFailAt)
        return nullptr;
    return __real_EPropMaterialNew();
}

extern "C" ResultCode __real_EPropMaterialDel(EPropMaterial*);
extern "C" ResultCode __wrap_EPropMaterialDel(EPropMaterial* m)
{
    // Null is passed on but not counted, which keeps the freed number equal to the records really
    // released.
    if (gCountMaterials && m)
        ++gMaterialsFreed;
    return __real_EPropMaterialDel(m);
}

// Declared here so that a test's instPropsApply seam can let chosen calls through to the original
// function.
extern "C" ResultCode __real_EdInstPropsApply(RPartInst*, RFile*, RPartInst*, void*, uint32_t, int32_t);

namespace {

class SelProps : public ProjectTest {
protected:
    void SetUp() override
    {
        // Calls EngineTest directly instead of ProjectTest, then loads the project these tests
        // need; TearDown mirrors it.
        EngineTest::SetUp();
        Load(kEditorsProject, "editors.kvp");
        gHanded = Handed{};
    }

    void TearDown() override
    {
        // The selection goes while its project is still open. gAnswer and gEditSeams may hold
        // lambdas that refer to locals of the finished test, so both are emptied before the engine
        // is shut down.
        EdSelListClear(&ref);
        gAnswer = nullptr;
        gCountMaterials = false;
        gEditSeams = EditSeams{};
        EngineTest::TearDown();
    }

    // Sends the command through ESMenuSelect as a menu choice would. The item is 0x2000 for the
    // part editor, 0x4000 for the light editor and 0x8000 for the material editor.
    ResultCode Menu(int32_t item)
    {
        ESEvent e{};
        e.view = view;
        e.kind = 5;
        e.action = MENUGROUP_EDIT;
        e.detail = item;
        return ESMenuSelect(&e);
    }

    // The last item listed becomes the newest and so the model for the editor record. A failed
    // ASSERT in here leaves only this helper, not the calling test.
    void Select(std::initializer_list<RPartInst*> items)
    {
        ASSERT_EQ(EdSelListClear(&ref), RC_OK);
        for (RPartInst* p : items) {
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(EdSelListAdd(p, ref.scene, ref.view, ref.file), RC_OK);
        }
    }

    RPartInst* Lamp(int n) { return Child(ref.scene, PART_LIGHT, n); }
    RPartInst* Chair(int n) { return Child(ref.scene, PART_3D, n); }    // 0 plain, 1 locked, 2 red

    // The part's own (last live) material, or null.
    static RPartInst* MaterialOf(RPartInst* part, int32_t* declared = nullptr)
    {
        RPartInst* m = nullptr;
        int32_t d = 0;
        EXPECT_EQ(RPartLTInstFindLastLTInst(part, PART_MATERIAL, &m, &d), RC_OK);
        // 0 while the part still uses a catalog material, 1 once it has a material of its own.
        if (declared)
            *declared = d;
        return m;
    }

    // The file's material definition named name, as its finish record.
    EPropMaterial FileMaterial(const char* name)
    {
        // Stays zeroed if no definition has that name; the record is copied out because the list
        // is freed before returning.
        EPropMaterial found{};
        LList* list = EdFileMaterialListNew(file);
        EXPECT_NE(list, nullptr);
        for (LListItem* i = list ? LListHead(list) : nullptr; i; i = LListItemNext(i))
            if (auto* f = static_cast<EdMaterialFinish*>(i->data); Text(f->name) == name)
                found = *f->record;
        EdFileMaterialListDel(list);
        return found;
    }

    // Nests the red chair's material into the part as its own, as a drop does.
    void Dress(RPartInst* part)
    {
        RPartInst* source = MaterialOf(Chair(2));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(EdItemNestInto(ref.scene, source, &part, 1), RC_OK);
    }
};

} // namespace

TEST_F(SelProps, TwoLampsDifferingInColourTakeANewColourEverywhere)
{
    RPartInst* other = OtherScene();
    ASSERT_NE(other, nullptr);
    // The same name in other letters: no difference, but the newest lamp's name is shown.
    UStr reading = UStrBuildCpy(nullptr, '1', "LAMP");
    ASSERT_EQ(ESummaryNameUpdate(file, Lamp(1), reading), RC_OK);
    UStrDel(reading);
    Select({Lamp(0), Lamp(1)});
    int boxes = 0;
    // Counts how often the scene's box is computed during the command; two lamps written must
    // still cause only one computation.
    gEditSeams.passing = [&](const char* name, ResultCode*) {
        boxes += strcmp(name, "ESceneBoxCompute") == 0;
        return false;
    };
    const float orange[3] = {1.0f, 0.5f, 0.0f};
    gAnswer = [&](EdPropEdit* edit) {
        memcpy(static_cast<EPropLight*>(edit->record)->color, orange, sizeof orange);
        // For a light, 0x2 is the colour; only fields named in this mask are written back.
        edit->changed = 0x2;
        return RC_OK;
    };
    EXPECT_EQ(Menu(0x4000), RC_OK);
    EXPECT_EQ(gHanded.calls, 1);
    EXPECT_EQ(gHanded.kind, PART_LIGHT);
    EXPECT_EQ(gHanded.count, 2);
    EXPECT_EQ(gHanded.name, "LAMP");
    // Only the colour bit is set: LAMP against the other lamp's spelling does not count as a
    // different name.
    EXPECT_EQ(gHanded.differs, 0x2u);
    EXPECT_EQ(gHanded.scene, ref.scene);
    EXPECT_EQ(boxes, 1);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(memcmp(Props<EPropLight>(Lamp(n))->color, orange, sizeof orange), 0);
        // The light in the new colour (at brightness 0.5), the marker drawn in it, and a
        // selection box around the marker.
        auto* r = static_cast<RLightRender*>(Lamp(n)->render);
        ASSERT_TRUE(r->light && r->marker);
        const float* shown = MarkerColour(r->marker);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(memcmp(shown, orange, sizeof orange), 0);
        EXPECT_FLOAT_EQ(r->light->color[0], 0.5f);
        EXPECT_FLOAT_EQ(r->light->color[1], 0.25f);
        EXPECT_FLOAT_EQ(r->light->color[2], 0.0f);
        EdSelListEntry* entry = EdSelListItem(Lamp(n));
        ASSERT_TRUE(entry && entry->box);
        // The other project's twin of the lamp shows it too.
        EXPECT_EQ(memcmp(Props<EPropLight>(Child(other, PART_LIGHT, n))->color, orange, sizeof orange), 0);
    }
    // The untouched fields kept; the file marked.
    EXPECT_FLOAT_EQ(Props<EPropLight>(Lamp(1))->position[0], 1.0f);
    EXPECT_NE(file->modified, FILEMARK_CLEAN);
    // The selection refers to instances of the open project, so it is emptied before that project
    // is closed and read again.
    EdSelListClear(&ref);
    SaveAndReopen();
    // Lamp(n) looks the light up afresh, as the instances from before the reopening are gone.
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(memcmp(Props<EPropLight>(Lamp(n))->color, orange, sizeof orange), 0);
}

// The changes pile up on chair 1, so each expected mask contains the one before it: 0x402, then |
// 0x4 = 0x406, | 0x40 = 0x446, | 0x80 = 0x4C6, and at last | 0x1 = 0x4C7 for the name.
TEST_F(SelProps, PartsMarkEachFieldInWhichTheyDiffer)
{
    // Chair 1 (older) against chair 0 (the model): they start apart in x and the lock word.
    struct Step {
        const char* what;
        std::function<void(RPartInst*)> change;
        uint32_t differs;
    } steps[] = {
        {"as made", [](RPartInst*) {}, 0x402},
        {"position y", [&](RPartInst* p) {
             EPropPart r = *Props<EPropPart>(p);
             r.position[1] = 0.5f;
             // The whole record is handed over, but the mask 0x4 lets only position y through; the
             // next two steps work the same way with their own bits.
             EdInstPropsApply(p, file, ref.scene, &r, 0x4, 1);
         }, 0x406},
        {"orientation z", [&](RPartInst* p) {
             EPropPart r = *Props<EPropPart>(p);
             r.orientation[2] = 15.0f;
             EdInstPropsApply(p, file, ref.scene, &r, 0x40, 1);
         }, 0x446},
        {"size width", [&](RPartInst* p) {
             EPropPart r = *Props<EPropPart>(p);
             r.size[0] = 0.6f;
             EdInstPropsApply(p, file, ref.scene, &r, 0x80, 1);
         }, 0x4C6},
        {"the name in other letters", [&](RPartInst* p) {
             // Names are compared without regard to case, so this step leaves the mask at 0x4C6.
             UStr n = UStrBuildCpy(nullptr, '1', "CHAIR");
             ESummaryNameUpdate(file, p, n);
             UStrDel(n);
         }, 0x4C6},
        {"another name", [&](RPartInst* p) {
             UStr n = UStrBuildCpy(nullptr, '1', "Stool");
             ESummaryNameUpdate(file, p, n);
             UStrDel(n);
         }, 0x4C7},
    };
    // Cancelling keeps the command from writing, so the differences come only from the steps.
    gAnswer = [](EdPropEdit*) { return RC_CANCELLED; };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(Chair(1));
        // Chair 0 is selected last and is therefore the model; the record must match its
        // properties byte for byte.
        Select({Chair(1), Chair(0)});
        EXPECT_EQ(Menu(0x2000), RC_OK);
        EXPECT_EQ(gHanded.kind, PART_3D);
        EXPECT_EQ(gHanded.count, 2);
        EXPECT_EQ(gHanded.name, "Chair");
        EXPECT_EQ(gHanded.differs, s.differs);
        ASSERT_EQ(gHanded.record.size(), sizeof(EPropPart));
        EXPECT_EQ(memcmp(gHanded.record.data(), Props<EPropPart>(Chair(0)), sizeof(EPropPart)), 0);
    }
}

TEST_F(SelProps, AHeightReachesBothPartsAndEachKeepsItsLockWord)
{
    Select({Chair(1), Chair(0)});
    gAnswer = [](EdPropEdit* edit) {
        static_cast<EPropPart*>(edit->record)->size[1] = 1.5f;
        // 0x100 is the height alone, so position, lock word and the other fields of each chair
        // must stay their own.
        edit->changed = 0x100;
        return RC_OK;
    };
    EXPECT_EQ(Menu(0x2000), RC_OK);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(0))->size[1], 1.5f);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(1))->size[1], 1.5f);
    EXPECT_EQ(Props<EPropPart>(Chair(0))->lock, 0u);
    // The locked chair takes the new height as well; its lock word neither blocks this edit nor is
    // replaced by the model's 0.
    EXPECT_EQ(Props<EPropPart>(Chair(1))->lock, 0x7FC0u);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(1))->position[0], 2.0f);
    EXPECT_NE(file->modified, FILEMARK_CLEAN);

    // Cancel, a failed editor and an empty mask write nothing.
    file->modified = FILEMARK_CLEAN;
    struct Case {
        const char* what;
        ResultCode answer;
        uint32_t changed;
        // Cancel is a normal end and gives RC_OK, while the editor's own failure is passed on to
        // the caller.
        ResultCode result;
    } cases[] = {{"cancel", RC_CANCELLED, 0x100, RC_OK}, {"failed", RC_FAIL, 0x100, RC_FAIL}, {"nothing changed", RC_OK, 0, RC_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAnswer = [&](EdPropEdit* edit) {
            // The record is altered in every case, so a height of 2.5 in a chair would mean that
            // the answer or the mask was ignored.
            static_cast<EPropPart*>(edit->record)->size[1] = 2.5f;
            edit->changed = c.changed;
            return c.answer;
        };
        EXPECT_EQ(Menu(0x2000), c.result);
        EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(0))->size[1], 1.5f);
        EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(1))->size[1], 1.5f);
        EXPECT_EQ(file->modified, FILEMARK_CLEAN);
    }
}

TEST_F(SelProps, AFailureAtTheSecondOfThreeKeepsTheFirstWritten)
{
    // Items are written from newest to oldest: chair 1 gets 1.25, chair 2 fails, and chair 0 is
    // never reached. Nothing is rolled back, so the first write stands.
    Select({Chair(0), Chair(2), Chair(1)});
    int calls = 0;
    gEditSeams.instPropsApply = [&](RPartInst* inst, RFile* f, RPartInst* scene, void* record, uint32_t mask,
                                    int32_t rebuild) {
        // Only the second call is made to fail; the others do the real work.
        return ++calls == 2 ? RC_RENDER : __real_EdInstPropsApply(inst, f, scene, record, mask, rebuild);
    };
    gAnswer = [](EdPropEdit* edit) {
        static_cast<EPropPart*>(edit->record)->size[1] = 1.25f;
        edit->changed = 0x100;
        return RC_OK;
    };
    EXPECT_EQ(Menu(0x2000), RC_RENDER);
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(1))->size[1], 1.25f);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(2))->size[1], 0.93f);
    EXPECT_FLOAT_EQ(Props<EPropPart>(Chair(0))->size[1], 0.93f);
}

TEST_F(SelProps, AMaterialEditIsGivenThePartsOwnMaterialAndTheFilesMaterials)
{
    gAnswer = [](EdPropEdit*) { return RC_CANCELLED; };
    // A part without a material opens nothing.
    Select({Chair(0)});
    // Having nothing to edit is not an error: the command ends with RC_OK and no editor is called.
    EXPECT_EQ(Menu(0x8000), RC_OK);
    EXPECT_EQ(gHanded.calls, 0);

    Select({Chair(0), Chair(2)});
    EXPECT_EQ(Menu(0x8000), RC_OK);
    EXPECT_EQ(gHanded.calls, 1);
    EXPECT_EQ(gHanded.kind, PART_MATERIAL);
    // The count covers both chairs although only chair 2 has a material. Chair 0 has nothing to
    // compare, so it adds no differing bits.
    EXPECT_EQ(gHanded.count, 2);
    EXPECT_EQ(gHanded.name, "Red");
    EXPECT_EQ(gHanded.texture, "<none>");
    EXPECT_EQ(gHanded.differs, 0u);
    EXPECT_EQ(gHanded.finishes, (std::vector<std::string>{"Red", "Blue", "Wood", "Walnut"}));
    ASSERT_EQ(gHanded.record.size(), sizeof(EPropMaterial));
    EXPECT_EQ(reinterpret_cast<const EPropMaterial*>(gHanded.record.data())->color[0], 1.0f);

    // A material record that cannot be made: the list is freed whole, the command fails.
    for (int failAt : {1, 2, 3}) {
        SCOPED_TRACE(failAt);
        gMaterialsMade = gMaterialsFreed = 0;
        gMaterialFailAt = failAt;
        gCountMaterials = true;
        gHanded.calls = 0;
        EXPECT_EQ(Menu(0x8000), RC_NOMEM);
        // Counting stops before the checks, so that later frees are left out of the numbers.
        gCountMaterials = false;
        EXPECT_EQ(gHanded.calls, 0);
        // With failAt = 3, three are asked for, two exist and two must be freed; with failAt = 1
        // nothing exists and nothing is freed.
        EXPECT_EQ(gMaterialsFreed, gMaterialsMade - 1);
    }
}

// The first write gives the chair a material of its own and changes that one. The definition
// shared through the file keeps its red, which is checked again after saving and reopening.
TEST_F(SelProps, ACatalogMaterialBecomesThePartsOwnAtTheFirstWrite)
{
    int32_t declared = 1;
    ASSERT_NE(MaterialOf(Chair(2), &declared), nullptr);
    ASSERT_EQ(declared, 0);
    Select({Chair(2)});
    const float green[3] = {0.0f, 1.0f, 0.0f};
    gAnswer = [&](EdPropEdit* edit) {
        memcpy(static_cast<EPropMaterial*>(edit->record)->color, green, sizeof green);
        // For a material the colour is 0x10, unlike the 0x2 of a light: mask bits have a meaning
        // only together with the kind.
        edit->changed = 0x10;
        return RC_OK;
    };
    EXPECT_EQ(Menu(0x8000), RC_OK);
    RPartInst* own = MaterialOf(Chair(2), &declared);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(declared, 1);
    EXPECT_EQ(memcmp(Props<EPropMaterial>(own)->color, green, sizeof green), 0);
    // The part's properties carry a copy of the material's colour, which has to follow the edit.
    EXPECT_EQ(memcmp(Props<EPropPart>(Chair(2))->material.color, green, sizeof green), 0);
    EXPECT_NE(file->modified, FILEMARK_CLEAN);
    EdSelListClear(&ref);
    SaveAndReopen();
    EXPECT_EQ(memcmp(Props<EPropMaterial>(MaterialOf(Chair(2)))->color, green, sizeof green), 0);
    // The file's own material definition is as it was.
    EXPECT_EQ(FileMaterial("Red").color[0], 1.0f);
    EXPECT_EQ(FileMaterial("Red").color[1], 0.0f);
}

TEST_F(SelProps, AChangedTextureOptionReachesAllAndAnUntouchedOneStaysPerItem)
{
    // Each chair gets its own material, so that their texture flags can differ.
    Dress(Chair(0));
    Dress(Chair(1));
    // Chair 0 centres its texture; chair 1 does not.
    EdSelListEntry entry{Chair(0), ref.scene, ref.view, file, nullptr, nullptr, 0};
    EdPropEdit* centre = EdPropEditNew(PART_MATERIAL);
    ASSERT_NE(centre, nullptr);
    memcpy(centre->record, Props<EPropMaterial>(MaterialOf(Chair(0))), sizeof(EPropMaterial));
    static_cast<EPropMaterial*>(centre->record)->texture.flags = 0x10;
    centre->changed = 0x20 | 0x200;
    ASSERT_EQ(EdMaterialApply(&entry, centre), RC_OK);
    EdPropEditDel(centre);
    ASSERT_EQ(Props<EPropMaterial>(MaterialOf(Chair(0)))->texture.flags, 0x10u);

    Select({Chair(0), Chair(1)});
    gAnswer = [](EdPropEdit* edit) {
        // Stretch to fit chosen; a mixed-state bit above the low byte is never stored.
        static_cast<EPropMaterial*>(edit->record)->texture.flags = 0x0101;
        // 0x40 marks stretch as changed, while the centre bit 0x200 is left out. Chair 0 goes from
        // 0x10 to 0x11 and chair 1 gets 0x01; bit 0x100 of the record reaches neither.
        edit->changed = 0x20 | 0x40;
        return RC_OK;
    };
    EXPECT_EQ(Menu(0x8000), RC_OK);
    EXPECT_NE(gHanded.differs & 0x200, 0u);
    EXPECT_EQ(Props<EPropMaterial>(MaterialOf(Chair(0)))->texture.flags, 0x11u);
    EXPECT_EQ(Props<EPropMaterial>(MaterialOf(Chair(1)))->texture.flags, 0x01u);
}

TEST_F(SelProps, UndoingALampsMoveKeepsTheColourWrittenSince)
{
    RPartInst* lamp = Lamp(0);
    EPropLight before = *Props<EPropLight>(lamp);
    EUndoListItem* step = nullptr;
    ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
    // The state before the move has to be recorded before the move is applied; the step joins the
    // undo list only once the move has succeeded.
    ASSERT_EQ(EUndoRecord(step, ref.view, lamp, &before, UNDO_MOVE), RC_OK);
    EPropLight moved = before;
    moved.position[0] = 3.0f;
    ASSERT_EQ(EdInstPropsApply(lamp, ref.file, ref.scene, &moved, 0x8, 1), RC_OK);
    ASSERT_EQ(EUndoListItemAdd(ref.scene->undo, step), RC_OK);

    Select({lamp});
    EdPropEdit* edit = EdPropEditNew(PART_LIGHT);
    ASSERT_NE(edit, nullptr);
    memcpy(edit->record, Props<EPropLight>(lamp), sizeof(EPropLight));
    const float red[3] = {1.0f, 0.0f, 0.0f};
    memcpy(static_cast<EPropLight*>(edit->record)->color, red, sizeof red);
    edit->changed = 0x2;
    // EdSelPropsApply is called directly here, without the menu command, so the view it requires
    // is filled in by hand.
    edit->view = &ref;
    EXPECT_EQ(EdSelPropsApply(edit, PART_LIGHT), RC_OK);
    EdPropEditDel(edit);

    EXPECT_EQ(EUndo(ref.scene), RC_OK);
    // The recorded properties still hold the old colour. Undoing a move must take back only the
    // position, or the red written since would be lost.
    EXPECT_EQ(Props<EPropLight>(lamp)->position[0], before.position[0]);
    EXPECT_EQ(memcmp(Props<EPropLight>(lamp)->color, red, sizeof red), 0);

    // A part's move undo still puts back where it stood and how it was turned.
    RPartInst* chair = Chair(0);
    EPropPart was = *Props<EPropPart>(chair);
    ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
    ASSERT_EQ(EUndoRecord(step, ref.view, chair, &was, UNDO_MOVE), RC_OK);
    EPropPart turned = was;
    turned.position[2] = 1.0f;
    turned.orientation[1] = 45.0f;
    // For a part, 0x8 is position z and 0x20 is orientation y; undoing the move has to restore
    // both.
    ASSERT_EQ(EdInstPropsApply(chair, ref.file, ref.scene, &turned, 0x8 | 0x20, 1), RC_OK);
    ASSERT_EQ(EUndoListItemAdd(ref.scene->undo, step), RC_OK);
    EXPECT_EQ(EUndo(ref.scene), RC_OK);
    EXPECT_EQ(Props<EPropPart>(chair)->position[2], was.position[2]);
    EXPECT_EQ(Props<EPropPart>(chair)->orientation[1], was.orientation[1]);
}

TEST_F(SelProps, CommandsWithoutSelectionOrViewAreRefused)
{
    // An editor opened by mistake would answer at once and raise the call count instead of waiting
    // for a user.
    gAnswer = [](EdPropEdit*) { return RC_OK; };
    // An empty selection is refused, whereas a selection without an item of the wanted kind, as in
    // the next command, succeeds and does nothing.
    EXPECT_EQ(Menu(0x4000), RC_FAIL);      // nothing selected
    Select({Lamp(0)});
    EXPECT_EQ(Menu(0x2000), RC_OK);        // no part among the selection
    EXPECT_EQ(gHanded.calls, 0);
    EXPECT_EQ(EdSelPropsEdit(nullptr, &ref), RC_FAIL);
    EdPropEdit* edit = EdPropEditNew(PART_LIGHT);
    ASSERT_NE(edit, nullptr);
    // A lamp is still selected at this point, so the edit's null view is what makes the call fail.
    EXPECT_EQ(EdSelPropsApply(edit, PART_LIGHT), RC_FAIL);     // no view
    EdPropEditDel(edit);
}
