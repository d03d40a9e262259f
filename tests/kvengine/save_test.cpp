// Saving a project made from the shipped template, Save As natively and as exports, the purge
// of deleted parts before a save, and writes that fail on a target held open.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include "fixturefiles.h"
#include "kvdrv.h"
#include "core/scenebuild.h"
#include "editseams.h"
#include "view_kit.h"

namespace {

// The state shared by the redirects below and the tests. While on is false the redirects pass each
// call to the real engine. While it is true they note the call in calls and return without running
// it, except the purge, which is noted and still runs. One list for the different kinds of call
// lets a test compare their order in a single check.
struct SaveSeams {
    bool on = false;
    std::vector<std::string> calls;
    // Counted apart from calls, so a project save that stores view properties still leaves calls
    // holding just "purge".
    int32_t propsStores = 0;
    std::vector<int32_t> formats;       // the VRML options' format word at each export
    // What the VRML and HTML redirects hand back while on is true. They write no file, so setting
    // this is enough to send the save down its failure path.
    ResultCode exportResult = RC_OK;
    // Starts true and is only ever ANDed, so one scene with undo steps left at a purge keeps it
    // false until SetUp assigns a new SaveSeams.
    bool undoEmptyAtPurge = true;
    RFile* file = nullptr;
};
SaveSeams gSave;

// Engine strings carry one leading character before the text, which is skipped here: "1C:\a.kvp"
// gives "C:\a.kvp". Null gives an empty string; any other string must hold that leading character.
std::string Text(UStr s)
{
    return s ? std::string(s + 1) : std::string();
}

} // namespace

extern "C" {
// The __wrap_ and __real_ names follow the GNU linker's --wrap option: a call to EdViewPropsStore
// lands in __wrap_EdViewPropsStore, and the __real_ name reaches the engine's own function. C
// linkage keeps the names unmangled so that the linker can match them.
ResultCode __real_EdViewPropsStore(EViewRef* ref);
ResultCode __real_EdViewCameraStore(EViewRef* ref);
ResultCode __real_EdDeletedPurge(RFile*, LHTable*, uint16_t*, int32_t, RPartDef***, int32_t*);
ResultCode __real_RVSave(EViewRef*, UStr, VRMLOptions*, LList*);
ResultCode __real_RHSave(EViewRef*, UStr, HTMLOptions*, LList*);

// One redirect for both the save and the view tests: the views record which view stored.
ResultCode __wrap_EdViewPropsStore(EViewRef* ref)
{
    // Noted before the test of gSave.on, because the view tests read gViewStores with this seam
    // switched off. A null ref is noted as a null view.
    gViewStores.push_back(ref ? ref->view : nullptr);
    if (!gSave.on)
        return __real_EdViewPropsStore(ref);
    ++gSave.propsStores;
    return RC_OK;
}

ResultCode __wrap_EdViewCameraStore(EViewRef* ref)
{
    // With the seam on the camera is not stored; the label alone shows where in the save the store
    // was asked for.
    if (!gSave.on)
        return __real_EdViewCameraStore(ref);
    gSave.calls.push_back("camera");
    return RC_OK;
}

// Unlike the other redirects this one goes on to the real purge even while recording, since the
// tests check that the deleted part and the initialisers aimed at it are really gone.
ResultCode __wrap_EdDeletedPurge(RFile* file, LHTable* table, uint16_t* path, int32_t depth, RPartDef*** scenes,
                                 int32_t* count)
{
    if (gSave.on) {
        gSave.calls.push_back("purge");
        // Every scene of the file has an empty undo list by now.
        RPartInst** list = nullptr;
        // Starts at 0 so the loop has nothing to walk if the call below fails. The list is
        // allocated for the caller and freed after the loop.
        int32_t n = 0;
        EXPECT_EQ(RFileSceneInstsGet(file, &list, &n), RC_OK);
        for (int32_t i = 0; i < n; ++i) {
            int32_t empty = 0;
            // A scene without a twin or without an undo list has nothing to undo and does not
            // change the result.
            if (list[i]->twin && list[i]->twin->undo) {
                EUndoListQueryEmpty(list[i]->twin->undo, &empty);
                gSave.undoEmptyAtPurge = gSave.undoEmptyAtPurge && empty;
            }
        }
        free(list);
    }
    return __real_EdDeletedPurge(file, table, path, depth, scenes, count);
}

ResultCode __wrap_RVSave(EViewRef* ref, UStr path, VRMLOptions* options, LList* selection)
{
    if (!gSave.on)
        return __real_RVSave(ref, path, options, selection);
    gSave.calls.push_back("vrml");
    // The word is copied at the time of the call, because the options struct belongs to the
    // fixture and is used again for the next export.
    gSave.formats.push_back(options->format);
    return gSave.exportResult;
}

ResultCode __wrap_RHSave(EViewRef* ref, UStr path, HTMLOptions* options, LList* selection)
{
    if (!gSave.on)
        return __real_RHSave(ref, path, options, selection);
    gSave.calls.push_back("html");
    return gSave.exportResult;
}

// Defines the redirect for an engine function without arguments. It has to be used inside the
// extern "C" block, or the pasted __real_ and __wrap_ names would be mangled and the linker would
// not pair them.
#define AID_SEAM(name, label)                          \
    ResultCode __real_##name(void);                    \
    ResultCode __wrap_##name(void)                     \
    {                                                  \
        if (!gSave.on)                                 \
            return __real_##name();                    \
        gSave.calls.push_back(label);                  \
        return RC_OK;                                  \
    }
// Just the handles need redirects of their own. The boxes and outlines arrive through
// gEditSeams.passing, set in SetUp, and write to the same calls list, so the order across the
// three aids is kept.
AID_SEAM(EdSelListHandlesRemove, "handles out")
AID_SEAM(EdSelListHandlesAdd, "handles in")
}

namespace {

// The first three labels are expected before an export writes and the last three after it. The
// export test splits the list at index 3, so both halves must stay three long.
const std::vector<std::string> kAidsPaired = {"boxes out", "handles out", "outlines out",
                                              "boxes in",  "handles in",  "outlines in"};

// The declaration side of a file as text: every object's code, kind, state, short name and
// initialiser count, nested.
void Describe(LHTable* table, std::string& out, int depth = 0)
{
    // A negative slot ends the walk, and a null table ends it before an item is read, so an object
    // without contents adds no lines of its own.
    for (int32_t s = LHTableHead(table); table && s >= 0; s = LHTableItemNext(table, s)) {
        void* obj = LHTableItemGet(table, s);
        DeclTypeCode code = EDeclCode(obj);
        // An initialiser adds a bare "init" line, so two descriptions agree on how many there are
        // and where they stand, but say nothing of their targets or values.
        if (code == DECL_INST_INIT) {
            out += std::string(depth, ' ') + "init\n";
            continue;
        }
        out += std::string(depth, ' ') + std::to_string(code);
        if (code == DECL_PART_INST) {
            RPartInst* p = static_cast<RPartInst*>(obj);
            // A part without a summary gets an empty name, which keeps the line's layout the same.
            out += " kind " + std::to_string(p->kind) + " " + (p->summary ? p->summary->shortName : "");
        } else if (code == DECL_PART_DEF) {
            RPartDef* d = static_cast<RPartDef*>(obj);
            out += " kind " + std::to_string(d->kind) + " " + (d->summary ? d->summary->shortName : "");
        }
        // The state closes the line, so a search for " state 1\n" finds state 1 and not, say,
        // state 10.
        out += " state " + std::to_string(EDeclState(obj)) + "\n";
        // A document instance gets its own line but its contents are not walked, so the comparison
        // after reopening does not cover what lies inside one.
        if (code != DECL_PART_INST || static_cast<RPartInst*>(obj)->kind != PART_DOCUMENT)
            Describe(EDeclContents(obj), out, depth + 1);
    }
}

std::string Described(RFile* file)
{
    std::string out;
    Describe(file->decls, out);
    return out;
}

// Initialisers below table whose target path begins with prefix.
int32_t InitsLeadingInto(LHTable* table, const std::vector<uint16_t>& prefix)
{
    // Counts at this level and adds what the recursion finds below. With prefix {3, 2} the targets
    // {3, 2} and {3, 2, 5} count, while {3} and {3, 4} do not.
    int32_t n = 0;
    for (int32_t s = LHTableHead(table); table && s >= 0; s = LHTableItemNext(table, s)) {
        void* obj = LHTableItemGet(table, s);
        if (EDeclCode(obj) == DECL_INST_INIT) {
            const RInstPath& p = static_cast<RInstInit*>(obj)->target;
            // The length is tested first because std::equal reads prefix.size() steps from the
            // target, which would run past the end of a shorter path.
            if (p.length >= static_cast<int32_t>(prefix.size()) &&
                std::equal(prefix.begin(), prefix.end(), p.steps))
                ++n;
        } else {
            n += InitsLeadingInto(EDeclContents(obj), prefix);
        }
    }
    return n;
}

bool Exists(const std::string& path)
{
    // Asks for the attributes instead of opening the file, so the answer does not depend on how
    // another handle shares it. A directory counts as existing too.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Saving : public EngineTest {
protected:
    void SetUp() override
    {
        // BinDir ends in a separator, which is cut off here: "C:\bin\" becomes "C:\bin".
        Start(BinDir().substr(0, BinDir().size() - 1));
        // Clears what an earlier test recorded and leaves on false. Each test builds its project
        // through the real functions and switches recording on when it is ready.
        gSave = SaveSeams();
        // The boxes and outlines pass the event dispatch's redirects.
        gEditSeams.passing = [](const char* name, ResultCode* result) {
            // The return value says whether the call was taken. On true the result has been set to
            // RC_OK and the engine's function is replaced; on false *result is left alone.
            static const std::map<std::string, std::string> labels = {
                {"EdSelListBoxesRemove", "boxes out"}, {"EdPartListBoxesRemove", "outlines out"},
                {"EdSelListBoxesAdd", "boxes in"}, {"EdPartListBoxesAdd", "outlines in"}};
            auto it = labels.find(name);
            if (!gSave.on || it == labels.end())
                return false;
            gSave.calls.push_back(it->second);
            *result = RC_OK;
            return true;
        };
    }
    void TearDown() override
    {
        // Switched off first, so what EngineTest tears down runs through the real functions again.
        gSave.on = false;
        gEditSeams = EditSeams{};
        EngineTest::TearDown();
    }

    // Returns the fixture's one struct, so a second call changes the code seen through an earlier
    // pointer. The option pointers are set for each code, whichever of them the save goes on to
    // use.
    FileSaveType* Type(FileSaveTypeCode code)
    {
        type_.code = code;
        type_.vrml = &vrml_;
        type_.html = &html_;
        return &type_;
    }

    // The camera's image at 640 x 480 as raw bytes, for comparing with an exported picture.
    std::string Picture(RCam* camera)
    {
        HBITMAP bitmap = ECameraBitmapGet(camera, 640, 480);
        HGLOBAL dib = nullptr;
        EXPECT_EQ(EDIBCreateFromBitmap(&dib, bitmap, "bmp"), RC_OK);
        DeleteObject(bitmap);
        const char* p = static_cast<const char*>(GlobalLock(dib));
        // The 40 bytes skipped are the BITMAPINFOHEADER in front of the pixels. The length comes
        // from the memory block, so the export test takes its own bytes the same way.
        std::string bytes(p + 40, GlobalSize(dib) - 40);
        GlobalUnlock(dib);
        EDIBDestroy(dib);
        return bytes;
    }

    FileSaveType type_{};
    // The format starts at -1 and the fixture never sets it. The save itself has to write the code
    // that the export test finds there.
    VRMLOptions vrml_{-1, 1, 1, 1, 1, 100.0f, 100.0f};
    HTMLOptions html_{&vrml_, 320, 240, nullptr, nullptr, nullptr};
};

// The first light of the project's first scene definition, deleted as the editor deletes one
// (render objects out of the scene, both twins in state 1); its path in the declarations.
RPartInst* LightDelete(RFile* file, std::vector<uint16_t>& path)
{
    // The path has two steps, the slot of the scene definition in the file and the slot of the
    // light in its contents. A scene without a suitable light is passed over for the next one, and
    // null comes back when none has any.
    for (int32_t d = LHTableHead(file->decls); d >= 0; d = LHTableItemNext(file->decls, d)) {
        RPartDef* def = static_cast<RPartDef*>(LHTableItemGet(file->decls, d));
        // The declaration code is tested before kind, as the cast holds only for a part
        // definition.
        if (EDeclCode(def) != DECL_PART_DEF || def->kind != PART_SCENE)
            continue;
        for (int32_t s = LHTableHead(def->contents); s >= 0; s = LHTableItemNext(def->contents, s)) {
            RPartInst* light = EPartInstAt(def->contents, s);
            // A light without a twin is skipped, because its render objects are reached through
            // the twin.
            if (!light || light->kind != PART_LIGHT || !light->twin)
                continue;
            RLightRender* r = static_cast<RLightRender*>(light->twin->render);
            RenderLightRemove(r->light);
            RenderClumpRemove(r->marker);
            // The light is just marked and stays in the table, which leaves the purge something to
            // remove.
            light->state = light->twin->state = PARTSTATE_DELETED;
            path = {static_cast<uint16_t>(d), static_cast<uint16_t>(s)};
            return light;
        }
    }
    return nullptr;
}

TEST_F(Saving, AProjectSavedToANewPathReopensWithItsPartsAndTheDeletedLightPurged)
{
    // The undo steps and the deleted light are set up with the seam off, then one Save As runs and
    // its effects are checked twice: in the open file, and after closing it and reading it back
    // from disk.
    int32_t view = NewProject();
    EViewRef ref = Resolve(view);
    RFile* file = ref.file;

    // An undo step on every scene of the file, and one light deleted (kept for undo).
    RPartInst** scenes = nullptr;
    int32_t n = 0;
    ASSERT_EQ(RFileSceneInstsGet(file, &scenes, &n), RC_OK);
    ASSERT_GE(n, 1);
    // Without a step in each list, undoEmptyAtPurge would come out true even if the save cleared
    // nothing.
    for (int32_t i = 0; i < n; ++i) {
        EUndoListItem* step = nullptr;
        ASSERT_EQ(EUndoListItemNew(&step), RC_OK);
        ASSERT_EQ(EUndoRecord(step, ref.view, scenes[i]->twin, nullptr, UNDO_ADD), RC_OK);
        ASSERT_EQ(EUndoListItemAdd(scenes[i]->twin->undo, step), RC_OK);
    }
    std::vector<uint16_t> lightPath;
    RPartInst* light = LightDelete(file, lightPath);
    ASSERT_NE(light, nullptr);

    // The views flagged to keep their camera are the ones whose properties the save is expected to
    // store. There has to be at least one, or the comparison with propsStores could pass as 0
    // against 0.
    int32_t keepCamera = 0;
    for (int32_t v : ViewsOf(file))
        keepCamera += (static_cast<EPropView*>(EInstProps(Resolve(v).view))->flags & VIEWFLAG_KEEP_CAMERA) != 0;
    ASSERT_GT(keepCamera, 0);

    gSave.on = true;
    std::string target = (scratch / "Saved.kvp");
    OwnedUStr path(UStrBuildCpy(nullptr, '1', target.c_str()));
    ASSERT_EQ(ESSceneSaveAs(view, path.s, Type(SAVETYPE_PROJECT)), RC_OK);
    EXPECT_EQ(gSave.propsStores, keepCamera);
    // A project save takes no aids out and stores no camera: the purge is the sole recorded call.
    EXPECT_EQ(gSave.calls, std::vector<std::string>{"purge"});
    EXPECT_TRUE(gSave.undoEmptyAtPurge);
    EXPECT_EQ(gFakeShell.editUndo.back(), UNDO_NONE);
    EXPECT_EQ(file->modified, FILEMARK_CLEAN);
    EXPECT_EQ(Text(file->file->name), target);
    // Covers initialisers aimed at the light itself and at anything below it. One left behind
    // would lead to a part that is gone.
    EXPECT_EQ(InitsLeadingInto(file->decls, lightPath), 0);
    RPartDef* sceneDef = static_cast<RPartDef*>(LHTableItemGet(file->decls, lightPath[0]));
    // Only the address is compared. The purge may have released the light, so it must not be read
    // through from here on.
    for (int32_t s = LHTableHead(sceneDef->contents); s >= 0; s = LHTableItemNext(sceneDef->contents, s))
        EXPECT_NE(LHTableItemGet(sceneDef->contents, s), static_cast<void*>(light));
    // The view index taken before the save still names a view of the file.
    EViewRef after = Resolve(view);
    EXPECT_EQ(after.file, file);
    EXPECT_EQ(after.view->kind, PART_VIEW);
    free(scenes);

    // Taken as text because the close below ends the file's life; the reopened file is a different
    // object and can be compared by description only.
    std::string before = Described(file);
    // State 1 is the one LightDelete sets, so no deleted object may remain anywhere in the
    // description.
    EXPECT_EQ(before.find(" state 1\n"), std::string::npos);
    ASSERT_EQ(ESFileClose(view), RC_OK);
    ASSERT_EQ(Open(target), RC_OK);
    RFile* reopened = FileNamed("Saved.kvp");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Described(reopened), before);
    EXPECT_EQ(reopened->prop.kind, FILEKIND_PROJECT);
}

TEST_F(Saving, SaveAsMovesTheFileToItsNewPathAndATemplateTakesItsKind)
{
    int32_t view = NewProject();
    RFile* file = Resolve(view).file;
    // Read before the first save, to show later that a project made from the template does not
    // write back into it.
    std::string templ = FileBytes(BinDir() + "Template\\Normal.kvt");
    gSave.on = true;

    std::string first = (scratch / "First.kvp");
    OwnedUStr firstPath(UStrBuildCpy(nullptr, '1', first.c_str()));
    ASSERT_EQ(ESSceneSaveAs(view, firstPath.s, Type(SAVETYPE_PROJECT)), RC_OK);
    // With the file gone, finding it again after ESSceneSave proves that the plain save wrote to
    // the path given to Save As.
    ASSERT_TRUE(DeleteFileA(first.c_str()));
    ASSERT_EQ(ESSceneSave(view), RC_OK);
    EXPECT_TRUE(Exists(first)) << "the next save writes to the new path";
    EXPECT_EQ(FileBytes(BinDir() + "Template\\Normal.kvt"), templ);

    std::string second = (scratch / "Second.kvt");
    OwnedUStr secondPath(UStrBuildCpy(nullptr, '1', second.c_str()));
    ASSERT_EQ(ESSceneSaveAs(view, secondPath.s, Type(SAVETYPE_TEMPLATE)), RC_OK);
    // The kind follows the type of the save: the same open file was a project until this call.
    EXPECT_EQ(file->prop.kind, FILEKIND_TEMPLATE);
    EXPECT_EQ(Text(file->file->name), second);
    EXPECT_TRUE(Exists(second));
    EXPECT_EQ(ESFileTypeGet(view), FILEKIND_TEMPLATE);
}

TEST_F(Saving, ExportsTakeTheAidsOutAndPutThemBackAlsoWhenTheyFail)
{
    int32_t view = NewProject();
    EViewRef ref = Resolve(view);
    RCam* camera = static_cast<RViewRender*>(ref.view->render)->camera;
    RScene* scene = static_cast<RSceneRender*>(ref.scene->render)->scene;
    // Draws one frame by hand so that the camera holds a picture to compare with. Since the
    // redirects do not really take the aids out, the scene stays as drawn here and the exported
    // pictures should show the same.
    RenderCameraBegin(camera, nullptr);
    RenderCameraViewportInvalidate(camera);
    RenderCameraViewportClear(camera);
    RenderSceneDraw(scene);
    RenderCameraEnd(camera);
    std::string shown = Picture(camera);
    gSave.on = true;

    struct Case {
        FileSaveTypeCode code;
        const char* name;
        // The calls expected between taking the aids out and putting them back. Pictures have
        // none, because no redirect stands in for their writers.
        std::vector<std::string> writes;
    } cases[] = {
        {SAVETYPE_VRML1, "scene1.wrl", {"camera", "vrml"}},
        {SAVETYPE_VRML2, "scene2.wrl", {"camera", "vrml"}},
        {SAVETYPE_HTML, "page.htm", {"html"}},
        {SAVETYPE_BMP, "picture.bmp", {}},
        {SAVETYPE_JPEG, "picture.jpg", {}},
    };
    for (const Case& c : cases) {
        // Success comes first, so for a picture the failing round finds the file that the round
        // before it wrote.
        for (ResultCode result : {RC_OK, RC_FILE_DISK_FULL}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(result));
            gSave.calls.clear();
            gSave.formats.clear();
            gSave.exportResult = result;
            std::string target = (scratch / c.name);
            HANDLE held = INVALID_HANDLE_VALUE;
            // exportResult reaches the VRML and HTML redirects alone. A picture is really written,
            // so its failure has to come from the file system.
            if (result != RC_OK && c.writes.empty()) {
                // A picture fails on a target held open without sharing.
                held = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
            }
            OwnedUStr path(UStrBuildCpy(nullptr, '1', target.c_str()));
            ResultCode rc = ESSceneSaveAs(view, path.s, Type(c.code));
            if (held != INVALID_HANDLE_VALUE) {
                // Closed before the checks, since a handle that shares nothing would keep
                // FileBytes from reading the target.
                CloseHandle(held);
                EXPECT_GE(rc, RC_FILE);
                EXPECT_LE(rc, RC_FILE_SERVER_FULL);
                // CREATE_ALWAYS emptied the file when it was taken, so it must still be empty,
                // with no temporary file beside it.
                EXPECT_EQ(FileBytes(target), "");
                EXPECT_FALSE(Exists(target + ".tmp"));
            } else {
                EXPECT_EQ(rc, result);
            }
            // For VRML this gives "boxes out", "handles out", "outlines out", "camera", "vrml",
            // "boxes in", "handles in", "outlines in". The same list is expected for both results,
            // so a failed export must restore the aids as well.
            std::vector<std::string> expected(kAidsPaired.begin(), kAidsPaired.begin() + 3);
            expected.insert(expected.end(), c.writes.begin(), c.writes.end());
            expected.insert(expected.end(), kAidsPaired.begin() + 3, kAidsPaired.end());
            EXPECT_EQ(gSave.calls, expected);
            if (c.code == SAVETYPE_VRML1 || c.code == SAVETYPE_VRML2) {
                EXPECT_EQ(gSave.formats, std::vector<int32_t>{c.code});
            }
            // Only pictures that were written have pixels to read back.
            if (result != RC_OK || !c.writes.empty())
                continue;
            // The picture is the camera's, 640 x 480.
            HGLOBAL dib = nullptr;
            ASSERT_EQ(EDIBLoadFromFile(&dib, path.s), RC_OK);
            int32_t w = 0, h = 0;
            EDIBSizeGet(dib, &w, &h);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
            const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
            std::string pixels(reinterpret_cast<const char*>(p) + 40, GlobalSize(dib) - 40);
            GlobalUnlock(dib);
            EDIBDestroy(dib);
            // An assertion, because the loop below indexes shown by the size of pixels.
            ASSERT_EQ(pixels.size(), shown.size());
            if (c.code == SAVETYPE_BMP) {
                EXPECT_TRUE(pixels == shown);
            } else {
                // JPEG at quality 90: on average within 4 levels per channel.
                double sum = 0;
                // The casts matter where char is signed: bytes 0xFA and 0x05 are 245 levels apart,
                // but as signed values -6 and 5 they would seem only 11 apart.
                for (size_t i = 0; i < pixels.size(); ++i)
                    sum += abs(static_cast<uint8_t>(pixels[i]) - static_cast<uint8_t>(shown[i]));
                EXPECT_LT(sum / static_cast<double>(pixels.size()), 4.0);
            }
        }
    }
}

TEST_F(Saving, ASaveToATargetHeldOpenFailsAndLeavesTheOldBytes)
{
    int32_t view = NewProject();
    gSave.on = true;
    std::string target = (scratch / "Held.kvp");
    // Opened with share mode 0 and kept open through the save, so the save cannot replace the
    // target. The three bytes written show whether the old contents survive.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    WriteFile(held, "old", 3, &wrote, nullptr);
    OwnedUStr path(UStrBuildCpy(nullptr, '1', target.c_str()));
    ResultCode rc = ESSceneSaveAs(view, path.s, Type(SAVETYPE_PROJECT));
    CloseHandle(held);
    EXPECT_GE(rc, RC_FILE);
    EXPECT_LE(rc, RC_FILE_SERVER_FULL);
    EXPECT_EQ(FileBytes(target), "old");
    EXPECT_FALSE(Exists(target + ".tmp"));
    // A failed save must not mark the file clean, or the unsaved changes would no longer be known
    // as such.
    EXPECT_NE(Resolve(view).file->modified, FILEMARK_CLEAN);
}

TEST_F(Saving, BadArgumentsGiveOne)
{
    int32_t view = NewProject();
    OwnedUStr path(UStrBuildCpy(nullptr, '1', (scratch / "x.kvp").c_str()));
    EXPECT_EQ(ESSceneSaveAs(view, nullptr, Type(SAVETYPE_PROJECT)), RC_FAIL);
    EXPECT_EQ(ESSceneSaveAs(view, path.s, nullptr), RC_FAIL);
    EXPECT_EQ(ESSceneSaveAs(-1, path.s, Type(SAVETYPE_PROJECT)), RC_FAIL);
    EXPECT_EQ(ESSceneSave(-1), RC_FAIL);
    // A positive index that belongs to no view, next to the negative one above: both ends of the
    // range are refused.
    EXPECT_EQ(ESSceneSave(view + 100), RC_FAIL);
    EXPECT_EQ(EFileSave(nullptr, nullptr, nullptr, FILEKIND_PROJECT), RC_FAIL);
}

} // namespace
