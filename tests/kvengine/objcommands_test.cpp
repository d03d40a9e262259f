// The world window's object commands on catalog items and files, and the lookups of files,
// scenes, parts and backgrounds.
#include <windows.h>
#include "fixturefiles.h"
#include "scene_kit.h"
#include "core/scenebuild.h"
#include "editseams.h"
#include "../anyfile/dialogscript.h"

namespace {

// Linker-level wrappers and the event-dispatch seam append to one call list while recording is on,
// so a test can check which calls a command makes and in what order. With recording off, the
// wrappers hand over to the real functions and the seam declines, so the same commands run for
// real. The fixture starts the engine on the bin folder and finds parts by kind. Its teardown
// resets the seam, the flag and the list before the engine goes down.
std::vector<std::string> gObjCalls;
bool gObjRecording = false;
// Stands in for the outcome of both Properties dialogs while recording. TearDown leaves it as it
// is, so a test has to set it before each call that depends on it.
ResultCode gPropsResult = RC_OK;

} // namespace

extern "C" {
// With the linker's --wrap option, references to a symbol go to its __wrap_ twin and __real_
// reaches the original. Both names must match exactly, which is why they need C linkage. A call
// made inside the source file that defines the function is not redirected.
ResultCode __real_EdDeletedDefUsersMark(RFile*, LHTable*, RPartDef*);
ResultCode __real_EdDeletedDefUsersSettle(RFile*, LHTable*);
ResultCode __real_EdDeletedInstInitsMark(RFile*, LHTable*, uint16_t*, int32_t);
ResultCode __real_EdObjPropsShow(HWND, RPartInst*);

ResultCode __wrap_EdDeletedDefUsersMark(RFile* file, LHTable* table, RPartDef* def)
{
    if (!gObjRecording)
        return __real_EdDeletedDefUsersMark(file, table, def);
    // The readable text of a file's name starts one character in, hence the + 1. A file without a
    // name is recorded as "?".
    gObjCalls.push_back(std::string("mark ") + def->summary->shortName + " in " + (file->name ? file->name + 1 : "?"));
    return RC_OK;
}

// Unlike its two neighbours, this one records and then still runs the real function, so its result
// code is the real one even while recording.
ResultCode __wrap_EdDeletedInstInitsMark(RFile* file, LHTable* table, uint16_t* path, int32_t depth)
{
    if (gObjRecording)
        gObjCalls.push_back(std::string("inits in ") + (file->name ? file->name + 1 : "?"));
    return __real_EdDeletedInstInitsMark(file, table, path, depth);
}

// Replaced together with the mark step: while recording, neither touches the file, and only the
// order of the calls is left to check.
ResultCode __wrap_EdDeletedDefUsersSettle(RFile* file, LHTable* table)
{
    if (!gObjRecording)
        return __real_EdDeletedDefUsersSettle(file, table);
    gObjCalls.push_back(std::string("settle in ") + (file->name ? file->name + 1 : "?"));
    return RC_OK;
}

ResultCode __wrap_EdObjPropsShow(HWND window, RPartInst* inst)
{
    if (!gObjRecording)
        return __real_EdObjPropsShow(window, inst);
    // Nothing is added to the call list here; the caller just sees the chosen result and no window
    // opens.
    return gPropsResult;
}

}

namespace {

constexpr SummaryID kSample = {{0, 0x02B7B734, 0}};

class ObjectLookups : public EngineTest {
protected:
    void SetUp() override
    {
        // BinDir ends in a separator, which lets the tests append file names directly; the engine
        // is started with the folder without it.
        Start(BinDir().substr(0, BinDir().size() - 1));
        // The repaint and the file's Properties pass the event dispatch's redirects.
        gEditSeams.passing = [](const char* name, ResultCode* result) {
            if (!gObjRecording)
                return false;
            if (std::string(name) == "ESViewRenderAllOpenViews") {
                // The text is fixed. The seam receives only the function's name, so the 1 is not
                // read from the call's arguments.
                gObjCalls.push_back("repaint 1");
                *result = RC_OK;
                return true;
            }
            if (std::string(name) == "EdFilePropsShow") {
                *result = gPropsResult;
                return true;
            }
            return false;
        };
    }
    void TearDown() override
    {
        gEditSeams = EditSeams{};
        gObjRecording = false;
        gObjCalls.clear();
        // The clipboard hangs off the engine, so it has to be emptied before the base class takes
        // the engine down.
        ELClipBoardClear();
        EngineTest::TearDown();
    }
    const SummaryID* DefID(RFile* file, RPartInst* inst)
    {
        RFile* defFile = nullptr;
        void* def = nullptr;
        ResultCode rc = RDefFromInst(file, inst, &defFile, &def);
        EXPECT_TRUE(rc == RC_OK || rc == RC_FOUND_BY_ID);
        // Points into the definition's own summary rather than to a copy, so it must not be kept
        // beyond the definition.
        return &static_cast<RPartDef*>(def)->summary->id;
    }
    // The first instance of the kind in the catalog's first scene, nested ones included.
    static RPartInst* FirstIn(RPartInst* parent, PartKind kind)
    {
        // Depth first in table order: a part is tested before its contents, and its contents
        // before its next sibling. A negative slot ends the walk.
        for (int32_t s = LHTableHead(parent->contents); parent->contents && s >= 0;
             s = LHTableItemNext(parent->contents, s)) {
            RPartInst* p = EPartInstAt(parent->contents, s);
            if (p && p->kind == kind)
                return p;
            if (RPartInst* below = p ? FirstIn(p, kind) : nullptr)
                return below;
        }
        return nullptr;
    }
    RPartInst* FirstOf(RFile* file, PartKind kind)
    {
        // A null identifier selects the file's first scene, so parts in later scenes are not
        // considered. A file without a scene gives null.
        RPartInst* scene = ESPartSceneInstFromRPartDocInst(file, nullptr);
        return scene ? FirstIn(scene, kind) : nullptr;
    }
};

TEST_F(ObjectLookups, SamplePartsAreFoundInTheResourceLibraryWhileItIsOpen)
{
    ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
    RFile* resource = FileNamed("resource.kvm");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(EFileFromID(&kSample, nullptr), resource);
    OwnedUStr byName(UStrBuildCpy(nullptr, '1', "RESOURCE.KVM"));
    SummaryID unknown = {{9, 9, 9}};
    EXPECT_EQ(EFileFromID(&unknown, byName.s), resource) << "by name in any case";

    // The second name is lower case on purpose: the part found is called "Cube1", so the sample
    // lookup ignores case too.
    OwnedUStr sphere(UStrBuildCpy(nullptr, '1', "Sphere")), cube(UStrBuildCpy(nullptr, '1', "cube1"));
    RPartInst* s = ESamplePartFind(nullptr, sphere.s);
    RPartInst* c = ESamplePartFind(nullptr, cube.s);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->summary->shortName, "Cube1");
    EXPECT_EQ(s->kind, PART_3D);
    // The clump returned is the very one the sample part renders with, not a clone, so changing it
    // would change the sample.
    EXPECT_EQ(ESamplePartClumpGet(nullptr, sphere.s), static_cast<RPart3dRender*>(s->render)->clump);
    EXPECT_NE(ESamplePartClumpGet(&kSample, cube.s), nullptr);
    EXPECT_EQ(ESamplePartFind(nullptr, nullptr), nullptr);

    // The scene: the first of the first document with contents, or the one of the identifier.
    RPartInst* scene = ESPartSceneInstFromRPartDocInst(resource, nullptr);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->kind, PART_SCENE);
    // A scene is matched by the identifier of its definition, which DefID fetches from the
    // instance.
    EXPECT_EQ(ESPartSceneInstFromRPartDocInst(resource, DefID(resource, scene)), scene);
    EXPECT_EQ(ESPartSceneInstFromRPartDocInst(resource, &unknown), nullptr);
    EXPECT_EQ(ESPartSceneInstFromRPartDocInst(nullptr, nullptr), nullptr);

    // A name matches whatever the identifier; an identifier alone finds its part.
    EXPECT_EQ(EPartInstFind(resource, scene, cube.s, &unknown, PART_3D), c);
    EXPECT_EQ(EPartInstFind(resource, scene, nullptr, DefID(resource, s), PART_3D), s);
    // The kind has to agree as well as the name: the cube is a 3D part, so asking for a light of
    // that name finds nothing.
    EXPECT_EQ(EPartInstFind(resource, scene, cube.s, nullptr, PART_LIGHT), nullptr);
    // Only the state changes; the part stays in its table, and the state is put back before the
    // file is closed.
    s->state = PARTSTATE_DELETED;
    EXPECT_EQ(EPartInstFind(resource, scene, sphere.s, nullptr, PART_3D), nullptr) << "deleted parts are passed over";
    s->state = PARTSTATE_LIVE;

    Close(resource);
    EXPECT_EQ(ESamplePartFind(nullptr, sphere.s), nullptr);
    EXPECT_EQ(ESamplePartClumpGet(nullptr, cube.s), nullptr);
}

TEST(ObjectLookupsKit, BackgroundsAreListedLastFirst)
{
    const int32_t capture[] = {RDEVINFO_DC_CAPTURE, 1};
    ASSERT_NE(RenderOpenWithOptions("MSWindows", 0, 1, capture), 0);
    {
        // The inner block ends the kit's life before RenderClose, so its parts go while the
        // renderer is still open.
        SceneKit kit;
        kit.StartEngine();
        RFile* file = nullptr;
        RPartInst* doc = kit.Document(&file);
        RPartInst* scene = kit.Part(PART_SCENE, doc);
        RPartInst* b1 = kit.Part(PART_BACKGROUND, scene);
        // A part of another kind between the backgrounds shows that the list skips it: five parts
        // are made, and three are listed.
        kit.Part(PART_3D, scene);
        RPartInst* b2 = kit.Part(PART_BACKGROUND, scene);
        RPartInst* b3 = kit.Part(PART_BACKGROUND, scene);
        EXPECT_EQ(ESceneBackgroundGet(scene), b3);

        RPartInst** list = nullptr;
        int32_t count = -1;
        ASSERT_EQ(EFileBackgroundsGet(file, &list, &count), RC_OK);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(list[0], b3);
        EXPECT_EQ(list[1], b2);
        EXPECT_EQ(list[2], b1);
        // The caller owns the array and releases it with free; the parts it points to stay with
        // their scene.
        free(list);

        RFile* empty = nullptr;
        kit.Document(&empty);
        // On failure both outputs are reset. Count still held 3 and list the freed array from the
        // call above, and they must come back as 0 and null.
        EXPECT_EQ(EFileBackgroundsGet(empty, &list, &count), RC_FAIL);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(ESceneBackgroundsAppend(file, nullptr, &list, &count), RC_FAIL);
    }
    RenderClose();
}


TEST_F(ObjectLookups, CopyTakesLightsAndPartsOnly)
{
    ASSERT_EQ(Open(BinDir() + "Catalog\\Furniture.kvc"), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    ASSERT_NE(catalog, nullptr);
    int32_t index = IndexOf(catalog);
    RPartInst* light = FirstOf(catalog, PART_LIGHT);
    RPartInst* material = FirstOf(catalog, PART_MATERIAL);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(material, nullptr);

    auto items = [] {
        int32_t n = 0;
        for (LListItem* i = LListHead(EngineGet()->clipBoard); i; i = LListItemNext(i))
            ++n;
        return n;
    };
    ASSERT_EQ(ESObjCopy(light, index), RC_OK);
    EXPECT_EQ(items(), 1);
    // Copying a material reports success although nothing is copied, so the result code alone does
    // not tell whether the clipboard changed.
    EXPECT_EQ(ESObjCopy(material, index), RC_OK);
    EXPECT_EQ(items(), 1) << "a material leaves the clipboard alone";
    // The light is already there from the first copy; appending instead of replacing would make
    // the count 2.
    ASSERT_EQ(ESObjCopy(light, index), RC_OK);
    EXPECT_EQ(items(), 1) << "the clipboard is emptied first";
    EXPECT_EQ(ESObjCopy(light, index + 50), RC_FAIL);
    EXPECT_EQ(ESPartInfoGet(7), RC_OK);
}

TEST_F(ObjectLookups, PropertiesDialogsTurnACancelIntoZero)
{
    ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
    RFile* resource = FileNamed("resource.kvm");
    gObjRecording = true;
    struct {
        ResultCode dialog, result;
    } cases[] = {{RC_OK, RC_OK}, {RC_CANCELLED, RC_OK}, {RC_NOMEM, RC_NOMEM}};
    // Only a cancel is translated; a real error such as RC_NOMEM comes back unchanged. Parts reach
    // the chosen result through the wrapper, files through the seam.
    for (const auto& c : cases) {
        gPropsResult = c.dialog;
        EXPECT_EQ(ESObjPropNew(FirstOf(resource, PART_3D), 0, nullptr), c.result);
        EXPECT_EQ(ESObjFilePropNew(nullptr, IndexOf(resource), nullptr), c.result);
    }
    EXPECT_EQ(ESObjFilePropNew(nullptr, IndexOf(resource) + 50, nullptr), RC_FAIL);
    gObjRecording = false;
    // The real dialog: OK and Cancel both give 0.
    for (int button : {IDOK, IDCANCEL}) {
        // The script has to be running before the command, which returns only after the dialog is
        // closed. Its step reports success once the window is found, so Finished also proves that
        // the dialog appeared.
        DialogScript script;
        script.Then([button] {
            HWND d = DialogScript::FindDialog("3D Part Properties");
            if (d)
                DialogScript::Click(d, button);
            return d != nullptr;
        });
        script.Start();
        EXPECT_EQ(ESObjPropNew(FirstOf(resource, PART_3D), 0, nullptr), RC_OK);
        script.Stop();
        EXPECT_TRUE(script.Finished());
    }
}

TEST_F(ObjectLookups, DeletingACatalogItemCleansTheOtherFilesThenSavesTheCatalog)
{
    // The catalog is a copy of the shipped one, since deleting saves it.
    std::string copy = scratch / "Furniture.kvc";
    ASSERT_TRUE(CopyFileA((BinDir() + "Catalog\\Furniture.kvc").c_str(), copy.c_str(), FALSE));
    ASSERT_EQ(Open(BinDir() + "resource.kvm"), RC_OK);
    ASSERT_EQ(Open(copy), RC_OK);
    RFile* catalog = FileNamed("Furniture.kvc");
    ASSERT_NE(catalog, nullptr);
    RPartInst* item = FirstOf(catalog, PART_3D);
    ASSERT_NE(item, nullptr);
    RFile* defFile = nullptr;
    void* def = nullptr;
    ASSERT_EQ(RDefFromInst(catalog, item, &defFile, &def), RC_OK);
    // Copied into a string now, because the definition may not outlive the deletion and the name
    // is needed for the expected calls.
    std::string itemDef = static_cast<RPartDef*>(def)->summary->shortName;
    // Set so that the clean mark checked at the end can only come from the command's save.
    catalog->modified = FILEMARK_MODIFIED;

    // Taking the item's render objects out is instance editing, not built yet.
    gEditSeams.instRenderRemove = [](RFile*, RPartInst*, RPartInst*, int32_t) { return RC_OK; };
    gObjRecording = true;
    // The result and the calls are kept, and recording is stopped, before the first assertion can
    // leave the test.
    const ResultCode deleted = ESObjDelete(item, IndexOf(catalog), nullptr);
    std::vector<std::string> calls = gObjCalls;
    gObjRecording = false;
    gEditSeams.instRenderRemove = nullptr;
    ASSERT_EQ(deleted, RC_OK);
    // Every open file but the catalog, in table order: mark, initialiser mark, settle; the
    // catalog saved (its mark cleared, its file rewritten), then every view repainted.
    std::vector<std::string> expected;
    LHTable* open = EngineGet()->openFiles;
    for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s)) {
        RFile* f = static_cast<RFile*>(LHTableItemGet(open, s));
        if (f == catalog)
            continue;
        std::string name = f->name ? f->name + 1 : "?";
        expected.push_back(std::string("mark ") + itemDef + " in " + name);
        expected.push_back("inits in " + name);
        expected.push_back("settle in " + name);
    }
    expected.push_back("repaint 1");
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(catalog->modified, FILEMARK_CLEAN);
    EXPECT_FALSE(FileBytes(copy).empty());

    EXPECT_EQ(ESObjDelete(nullptr, IndexOf(catalog), nullptr), RC_FAIL);
    EXPECT_EQ(ESObjDelete(item, IndexOf(catalog) + 50, nullptr), RC_FAIL);
}

} // namespace
