// Opening files through the engine: the view-map entries and windows of their views, files
// found open already, referenced files opened on the way (also in rings), refusals that leave
// nothing behind, closing a file with all its windows, and the shell's questions about files.
#include <windows.h>
#include <set>
#include "../anyfile/dialogscript.h"
#include "fixturefiles.h"
#include "uishell.h"
#include "worldwin.h"

namespace {

// Writes small project and catalog files into the program's folder, opens them through the engine
// and checks what it built, found or refused. FixtureFile makes the definitions and instances,
// Write stores them under a PathOf name, and Open reads them back. The checks then look at the
// engine's open-file table and view map and at the windows, texts and reports that the shared fake
// shell recorded. SetUp opens univ.kvb, so a test starts with one file open. CloseAll takes that
// file away too, which is why several tests open it again before going on.
class FileOpen : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because Open and PathOf need the engine and the program
        // folder it prepares. A failed ASSERT in SetUp keeps the test body from running, so tests
        // can count on univ.kvb being open.
        EngineTest::SetUp();
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    }

    // A project of one document holding scenes scene instances, each with views views and a
    // light; written to name in the program's folder.
    void RoomsWrite(const std::string& name, uint32_t word, int scenes, int views)
    {
        // The document holds the same scene definition several times, so the file yields scenes
        // times views windows: 1 and 3 give three. The document is defined last, and a test below
        // finds it as the tail of the declaration table. The word goes into the file's identifier,
        // so files open side by side need different words.
        FixtureFile p(FILEKIND_PROJECT, word, "Rooms");
        int32_t light = p.Def(PART_LIGHT, "Lamp");
        int32_t view = p.Def(PART_VIEW, "View");
        int32_t scene = p.Def(PART_SCENE, "Room");
        p.Inst(scene, light);
        for (int i = 0; i < views; ++i)
            p.Inst(scene, view);
        int32_t doc = p.Def(PART_DOCUMENT, "Design");
        for (int i = 0; i < scenes; ++i)
            p.Inst(doc, scene);
        // A failed ASSERT here only leaves this helper. The calling test goes on and fails at its
        // own Open.
        ASSERT_TRUE(p.Write(PathOf(name)));
    }

    // Nothing of a refused file is left: only the files open before, no entry, no window.
    void NothingLeft(int32_t openBefore)
    {
        // openBefore is 1 while univ.kvb is still open and 0 after CloseAll. Files opened on the
        // way to the refusal count as well, so they must be closed again.
        EXPECT_EQ(OpenCount(), openBefore);
        EXPECT_EQ(EngineGet()->viewMap->usedCount, 0);
        EXPECT_EQ(FakeShellWindowCount(), 0);
    }

    // The "Opening..." texts of reads of files whose names end with name.
    int32_t Reads(const std::string& name)
    {
        // Texts add up until barTexts is cleared, so a caller clears them just before the open it
        // wants to count. The size check keeps the subtraction from wrapping on a text shorter
        // than the name. The match is on the end of the text without regard to case, so a name
        // that ends another file's name would count that file too.
        int32_t n = 0;
        for (const std::string& t : gFakeShell.barTexts)
            n += t.rfind("Opening...", 0) == 0 && t.size() >= name.size() &&
                 _stricmp(t.c_str() + t.size() - name.size(), name.c_str()) == 0;
        return n;
    }
};

TEST_F(FileOpen, EachViewGetsAnEntryWhosePathsLeadToItAndAWindow)
{
    FixtureFile p(FILEKIND_PROJECT, 0x100, "Rooms");
    int32_t view = p.Def(PART_VIEW, "View");
    int32_t scene = p.Def(PART_SCENE, "Room");
    p.Inst(scene, view);
    p.Inst(scene, view);
    int32_t inner = p.Def(PART_SCENE, "Inner");
    p.Inst(inner, view);
    int32_t box = p.Def(PART_CONTAINER, "Box");
    p.Inst(box, inner);
    int32_t doc = p.Def(PART_DOCUMENT, "Design");
    p.Inst(doc, scene);
    p.Inst(doc, scene);
    p.Inst(doc, box);
    ASSERT_TRUE(p.Write(PathOf("rooms.kvp")));

    ASSERT_EQ(Open(PathOf("rooms.kvp")), RC_OK);
    RFile* f = FileNamed("rooms.kvp");
    ASSERT_NE(f, nullptr);
    std::vector<int32_t> views = ViewsOf(f);
    // The two instances of Room bring two views each and Inner brings one, so 2 + 2 + 1 = 5
    // entries.
    ASSERT_EQ(views.size(), 5u);
    std::set<RPartInst*> scenes, seen;
    for (int32_t v : views) {
        EViewMap* e = ESViewMapPtr(EngineGet(), v);
        EViewRef ref{};
        ASSERT_EQ(EViewMapResolve(e, &ref), RC_OK);
        EXPECT_EQ(ref.file, f);
        EXPECT_EQ(ref.document->kind, PART_DOCUMENT);
        EXPECT_EQ(e->viewPathLength, 1);
        // A scene placed straight in the document is found by one slot. Inner sits in Box, so its
        // path needs two, and each step is followed by hand here to show that the path leads to
        // the scene that EViewMapResolve found.
        if (static_cast<RPartInst*>(ref.scene->parent) == ref.document) {
            EXPECT_EQ(e->scenePathLength, 1);
        } else {
            // Inside the container: its slot, then the scene's.
            ASSERT_EQ(e->scenePathLength, 2);
            RPartInst* box = EPartInstAt(ref.document->contents, e->scenePath[0]);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->kind, PART_CONTAINER);
            EXPECT_EQ(EPartInstAt(box->contents, e->scenePath[1]), ref.scene);
        }
        scenes.insert(ref.scene);
        seen.insert(ref.view);
        EXPECT_TRUE(IsWindow(e->window) && IsWindow(e->viewport));
        // Reset View has the view's record to go back to.
        const EPropView* copy = static_cast<RViewRender*>(ref.view->render)->view;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(memcmp(copy, EInstProps(ref.view), sizeof *copy), 0);
        EXPECT_EQ(ESFileTypeGet(v), FILEKIND_PROJECT);
        EXPECT_EQ(ESFileDosNameGet(v), f->file->name);
    }
    // The sets hold instance addresses. Three scenes and five views show that the two Room
    // instances are told apart although they share one definition; entries that all led to the
    // first Room would leave only two scenes.
    EXPECT_EQ(scenes.size(), 3u);
    EXPECT_EQ(seen.size(), 5u);
    // Each scene's windows came forward again once the scene was complete.
    EXPECT_EQ(gFakeShell.viewsShown.size(), 10u);
}

TEST_F(FileOpen, NestingDeeperThanAPathHoldsRefusesTheFile)
{
    // A scene inside n containers: its path has n + 1 steps, of which a path holds 32.
    for (int containers : {31, 32}) {
        SCOPED_TRACE(containers);
        FixtureFile p(FILEKIND_PROJECT, 0x200 + containers, "Deep");
        int32_t view = p.Def(PART_VIEW, "View");
        int32_t scene = p.Def(PART_SCENE, "Room");
        p.Inst(scene, view);
        int32_t inner = scene;
        // The nesting grows from the inside out: each pass wraps what was made so far in a new
        // container, and the document receives the outermost one. With 31 containers the path is
        // 31 container slots and the scene's, 32 in all; with 32 it would be 33.
        for (int i = 0; i < containers; ++i) {
            int32_t box = p.Def(PART_CONTAINER, "Box");
            p.Inst(box, inner);
            inner = box;
        }
        int32_t doc = p.Def(PART_DOCUMENT, "Design");
        p.Inst(doc, inner);
        std::string name = "deep" + std::to_string(containers) + ".kvp";
        ASSERT_TRUE(p.Write(PathOf(name)));
        if (containers == 31) {
            ASSERT_EQ(Open(PathOf(name)), RC_OK);
            int32_t v = ViewsOf(FileNamed(name)).at(0);
            EXPECT_EQ(ESViewMapPtr(EngineGet(), v)->scenePathLength, 32);
            // Closing the accepted file brings the count back to univ.kvb alone, which the
            // NothingLeft(1) of the next pass relies on.
            ASSERT_EQ(ESFileClose(v), RC_OK);
        } else {
            ASSERT_EQ(Open(PathOf(name)), RC_FILE_INVALID);
            NothingLeft(1);
        }
    }
}

TEST_F(FileOpen, AHostWithoutViewWindowsGetsPartsButNoEntriesOrTrees)
{
    RoomsWrite("rooms.kvp", 0x300, 1, 2);
    FixtureFile c(FILEKIND_CATALOG, 0x301, "Cat");
    int32_t m = c.Def(PART_MATERIAL, "Oak");
    c.Inst(c.Def(PART_DOCUMENT, "Items"), m);
    ASSERT_TRUE(c.Write(PathOf("cat.kvc")));

    // gbKvcbr is a global that outlives the test. The destructor sets it back to 0 even when an
    // ASSERT leaves the test early, so later tests get their view windows again.
    struct Restore {
        ~Restore() { gbKvcbr = 0; }
    } restore;
    for (int32_t word : {1, 2}) {
        gbKvcbr = word;
        ASSERT_EQ(Open(PathOf("rooms.kvp")), RC_OK);
        ASSERT_EQ(Open(PathOf("cat.kvc")), RC_OK);
        RFile* f = FileNamed("rooms.kvp");
        // RoomsWrite defines the document last, so it is the tail of the declarations, and its
        // only scene is in slot 0. The scene is reached this way because word 1 leaves no view-map
        // entry to resolve.
        RPartInst* scene = EPartInstAt(EPartInstAt(f->decls, LHTableTail(f->decls))->contents, 0);
        ASSERT_NE(scene, nullptr);
        int32_t cameras = 0, lights = 0;
        for (int32_t s = LHTableHead(scene->contents); s >= 0; s = LHTableItemNext(scene->contents, s)) {
            RPartInst* p = EPartInstAt(scene->contents, s);
            // The kind is tested first, so that the render record is cast only to the type that
            // belongs to that kind of part. Both words must give two cameras and one light; only
            // entries, windows and trees depend on the word.
            cameras += p->kind == PART_VIEW && static_cast<RViewRender*>(p->render)->camera;
            lights += p->kind == PART_LIGHT && static_cast<RLightRender*>(p->render)->light;
        }
        EXPECT_EQ(cameras, 2);
        EXPECT_EQ(lights, 1);
        EXPECT_EQ(ViewsOf(f).size(), word == 1 ? 0u : 2u);
        EXPECT_EQ(FakeShellWindowCount(), word == 1 ? 0 : 2);
        EXPECT_EQ(TreeOf(IndexOf(FileNamed("cat.kvc"))) != nullptr, word != 1);
        CloseAll();
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    }
}

TEST_F(FileOpen, ADocumentThatFailsLeavesTheOthersAndOnlyAllFailingRefuseTheFile)
{
    // A light without a marker ends its scene's walk: its box cannot be made.
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        FixtureFile p(FILEKIND_PROJECT, 0x400 + failing, "Two");
        int32_t view = p.Def(PART_VIEW, "View");
        int32_t dark = p.Def(PART_LIGHT, "Dark", [](void* r) { static_cast<EPropLight*>(r)->marker = 0; });
        int32_t bad = p.Def(PART_SCENE, "Bad");
        // The view goes in before the light that fails, so a window already exists when the walk
        // of this scene breaks off. The test can then check that such windows are taken back.
        p.Inst(bad, view);
        p.Inst(bad, dark);
        int32_t good = p.Def(PART_SCENE, "Good");
        p.Inst(good, view);
        p.Inst(p.Def(PART_DOCUMENT, "First"), bad);
        p.Inst(p.Def(PART_DOCUMENT, "Second"), failing == 2 ? bad : good);
        std::string name = "two" + std::to_string(failing) + ".kvp";
        ASSERT_TRUE(p.Write(PathOf(name)));
        if (failing == 1) {
            ASSERT_EQ(Open(PathOf(name)), RC_OK);
            bool goodShown = false;
            for (int32_t v : ViewsOf(FileNamed(name))) {
                EViewRef ref{};
                ASSERT_EQ(EViewMapResolve(ESViewMapPtr(EngineGet(), v), &ref), RC_OK);
                // Slot 1 tells the scenes apart: Bad has its light there, while Good holds nothing
                // but the view in slot 0.
                goodShown = goodShown || (IsWindow(ref.window) && EPartInstAt(ref.scene->contents, 1) == nullptr);
            }
            EXPECT_TRUE(goodShown);
            ASSERT_EQ(ESFileClose(ViewsOf(FileNamed(name)).at(0)), RC_OK);
        } else {
            // The views built before the failure go again with the file.
            ASSERT_EQ(Open(PathOf(name)), RC_FAIL);
            EXPECT_GE(gFakeShell.viewsShown.size(), 2u);
            NothingLeft(1);
        }
    }
}

TEST_F(FileOpen, AFileOpenUnderAnotherNameOnlyComesForward)
{
    RoomsWrite("a.kvp", 0x500, 1, 2);
    // The copy carries the same identifier under another path, which is what makes the engine
    // treat b.kvp as the file that is already open.
    ASSERT_TRUE(CopyFileA(PathOf("a.kvp").c_str(), PathOf("b.kvp").c_str(), FALSE));
    ASSERT_EQ(Open(PathOf("a.kvp")), RC_OK);
    std::vector<HWND> windows;
    for (int32_t v : ViewsOf(FileNamed("a.kvp")))
        windows.push_back(ESViewMapPtr(EngineGet(), v)->window);
    int32_t open = OpenCount();
    gFakeShell.barTexts.clear();
    // The user is told that the open file stands for the one asked for.
    std::vector<std::string> told;
    DialogScript script;
    // The step answers false until the message box is up, and true once it has dealt with it. The
    // text is read before OK is posted, since the box goes away on that command. The script has to
    // be started before Open, which does not return while the box waits for an answer.
    auto tell = [&] {
        HWND box = DialogScript::FindDialog("Vexmar Domvira3D");
        if (!box)
            return false;
        told.push_back(DialogScript::MessageText(box));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    };
    script.Then(tell).Start();
    ASSERT_EQ(Open(PathOf("b.kvp")), RC_OK);
    script.Stop();
    EXPECT_EQ(gFakeShell.activated, windows);
    EXPECT_EQ(OpenCount(), open);
    EXPECT_EQ(FakeShellWindowCount(), 2);
    EXPECT_EQ(Reads("b.kvp"), 0);
    // The message names the file asked for first and the open one second. No read of b.kvp was
    // counted above, so its contents never replaced those of a.kvp.
    EXPECT_EQ(told, std::vector<std::string>{PathOf("b.kvp") + "\nholds the same design as\n" + PathOf("a.kvp") +
                                             ",\nwhich is already open.  The open file is shown."});
    // The open file asked for again by its own name, or one without views, comes forward with
    // nothing said.
    for (const char* name : {"A.KVP", "univ.kvb"}) {
        // The same step now watches for a box that must not come, so told has to stay empty. A.KVP
        // in capitals shows that names are compared without regard to case.
        told.clear();
        script.Reset();
        script.Then(tell).Start(1500);
        ASSERT_EQ(Open(PathOf(name)), RC_OK);
        script.Stop();
        EXPECT_TRUE(told.empty()) << name;
    }
    gFakeShell.activated.clear();
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    EXPECT_TRUE(gFakeShell.activated.empty());
    EXPECT_EQ(OpenCount(), open);
}

TEST_F(FileOpen, StarAndQuotedNamesOpen)
{
    RoomsWrite("rooms.kvp", 0x600, 1, 1);
    UStr star = Str(PathOf("rooms.kvp").c_str());
    // The star overwrites the drive letter instead of standing before the path, so the open has to
    // find the file without that letter.
    star[0] = '*';
    ASSERT_EQ(ESFileOpen(star), RC_OK);
    UStrDel(star);
    RFile* f = FileNamed("rooms.kvp");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ESFileClose(ViewsOf(f).at(0)), RC_OK);
    std::string quoted = PathOf("rooms.kvp");
    quoted.insert(0, 1, '"');
    quoted.push_back('"');
    EXPECT_EQ(Open(quoted), RC_OK);
    EXPECT_NE(FileNamed("rooms.kvp"), nullptr);
    // A file that does not exist and a null name give different codes, so a caller can tell them
    // apart.
    EXPECT_EQ(Open(PathOf("missing.kvp")), RC_FILE_NOT_FOUND);
    EXPECT_EQ(ESFileOpen(nullptr), RC_FAIL);
}

TEST_F(FileOpen, ClosingAFileTakesAllItsWindowsAndEntriesAndNoOthers)
{
    RoomsWrite("three.kvp", 0x700, 1, 3);
    RoomsWrite("other.kvp", 0x701, 1, 1);
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        ASSERT_EQ(Open(PathOf("three.kvp")), RC_OK);
        ASSERT_EQ(Open(PathOf("other.kvp")), RC_OK);
        std::vector<int32_t> views = ViewsOf(FileNamed("three.kvp"));
        ASSERT_EQ(views.size(), 3u);
        int32_t other = ViewsOf(FileNamed("other.kvp")).at(0);
        HWND otherWindow = ESViewMapPtr(EngineGet(), other)->window;
        // One window closed earlier leaves its entry, which goes with the file.
        ASSERT_EQ(SEWindowClose(views[(which + 1) % 3]), RC_OK);
        ASSERT_EQ(ESFileClose(views[which]), RC_OK);
        for (int32_t v : views)
            EXPECT_EQ(ESViewMapPtr(EngineGet(), v), nullptr);
        EXPECT_EQ(FileNamed("three.kvp"), nullptr);
        EXPECT_EQ(FakeShellWindowCount(), 1);
        ASSERT_NE(ESViewMapPtr(EngineGet(), other), nullptr);
        EXPECT_EQ(ESViewMapPtr(EngineGet(), other)->window, otherWindow);
        // The other file is closed as well, so that each pass starts with univ.kvb alone and the
        // window count of 1 above stays exact.
        ASSERT_EQ(ESFileClose(other), RC_OK);
    }
    EXPECT_EQ(ESFileClose(-1), RC_FAIL);
    EXPECT_EQ(ESFileClose(12), RC_FAIL);
}

// ---- Referenced files --------------------------------------------------------------------------

TEST_F(FileOpen, AReferencedCatalogIsFoundInTheCatalogFolderOpenedOnceAndClosedWithItsProject)
{
    scratch.MakeFolder("Program\\catalog");
    FixtureFile c(FILEKIND_CATALOG, 0x800, "Woods");
    int32_t oak = c.Def(PART_MATERIAL, "Oak");
    c.Inst(c.Def(PART_DOCUMENT, "Items"), oak);
    ASSERT_TRUE(c.Write(PathOf("catalog\\woods.kvc")));
    // The catalog has to be open while the project's reference to it is made. CloseAll below then
    // shuts it, so that afterwards it can only be open because the project brought it in.
    ASSERT_EQ(Open(PathOf("catalog\\woods.kvc")), RC_OK);

    FixtureFile p(FILEKIND_PROJECT, 0x801, "Panelled");
    int32_t view = p.Def(PART_VIEW, "View");
    int32_t scene = p.Def(PART_SCENE, "Room");
    p.Inst(scene, view);
    p.InstOf(scene, c.id, c.DefID(oak));
    p.Inst(p.Def(PART_DOCUMENT, "Design"), scene);
    ASSERT_TRUE(p.Write(PathOf("panelled.kvp")));
    CloseAll();

    gFakeShell.barTexts.clear();
    ASSERT_EQ(Open(PathOf("panelled.kvp")), RC_OK);
    EXPECT_TRUE(FakeShellReportsTake().empty());
    RFile* woods = FileNamed("woods.kvc");
    ASSERT_NE(woods, nullptr);
    EXPECT_EQ(TextOf(woods->file->name), PathOf("catalog\\woods.kvc"));
    EXPECT_EQ(Reads("woods.kvc"), 1);
    EXPECT_NE(TreeOf(IndexOf(woods)), nullptr);
    // The current folder is the caller's again.
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_NE(std::string(current), program);

    // This is the project's only view, and no other file refers to the catalog. Closing the
    // project must therefore close the catalog too and take its tree out of the tree view.
    ASSERT_EQ(ESFileClose(ViewsOf(FileNamed("panelled.kvp")).at(0)), RC_OK);
    EXPECT_EQ(FileNamed("woods.kvc"), nullptr);
    EXPECT_EQ(TreeChildFirstGet(TreeViewRootNodeGet()), nullptr);
}

TEST_F(FileOpen, OnlyBareNamesAndInternetAddressesAreOpenedForReferences)
{
    // Every refused name would find a file.
    scratch.MakeFolder("Program\\sub");
    RoomsWrite("near.kvp", 0x900, 1, 1);
    for (const char* copy : {"..\\near.kvp", "sub\\near.kvp"})
        ASSERT_TRUE(CopyFileA(PathOf("near.kvp").c_str(), PathOf(copy).c_str(), FALSE));
    // Dropping the first two characters removes the drive, so "C:\dir\near.kvp" becomes
    // "\dir\near.kvp". slashed is the same path with "/" in front, to show that both separators
    // count as rooted.
    std::string rooted = PathOf("near.kvp").substr(2), slashed = rooted;
    slashed[0] = '/';
    const struct {
        std::string name;
        ResultCode expected;
    } cases[] = {
        {"near.kvp", RC_OK},
        {"sub\\near.kvp", RC_OK},
        {PathOf("near.kvp"), RC_FAIL},
        {rooted, RC_FAIL},
        {slashed, RC_FAIL},
        {"\\\\localhost\\share\\near.kvp", RC_FAIL},
        {"..\\near.kvp", RC_FAIL},
        {"sub\\..\\near.kvp", RC_FAIL},
        {"sub/../near.kvp", RC_FAIL},
        {"missing.kvp", RC_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t before = OpenCount();
        RFile* file = nullptr;
        int32_t index = -1;
        // The owner frees the string at the end of the pass, also when an ASSERT leaves the test
        // early.
        OwnedUStr name(Str(c.name.c_str()));
        ASSERT_EQ(ESImportFileOpen(name.s, &file, &index), c.expected);
        if (c.expected == RC_OK) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(LHTableItemGet(EngineGet()->openFiles, index), file);
            CloseAll();
            ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
        } else {
            EXPECT_EQ(OpenCount(), before);
        }
    }
}

TEST_F(FileOpen, FilesReferringToEachOtherOpenOnceEach)
{
    // A ring of n files: each file's scene holds a material of the next.
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        std::vector<std::unique_ptr<FixtureFile>> ring;
        std::vector<int32_t> paint;
        for (int i = 0; i < n; ++i) {
            // 16 * n keeps the rings apart: the ring of two uses 0xA20 and 0xA21, the ring of
            // three 0xA30 to 0xA32. Without that, files of the second ring could pass for files of
            // the first.
            ring.emplace_back(new FixtureFile(FILEKIND_PROJECT, 0xA00 + 16 * n + i, "Ring"));
            paint.push_back(ring[i]->Def(PART_MATERIAL, "Paint"));
        }
        // Each file refers to the next, which must be open while the reference is made.
        auto name = [&](int i) { return "ring" + std::to_string(n) + std::to_string(i) + ".kvp"; };
        // The files are written twice. A ring has no file that could be finished first, so each is
        // written and opened with just its material, then gets its scene and is written again over
        // the first form.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(ring[i]->Write(PathOf(name(i))));
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(Open(PathOf(name(i))), RC_OK);
        for (int i = 0; i < n; ++i) {
            FixtureFile& f = *ring[i];
            int32_t scene = f.Def(PART_SCENE, "Room");
            // The remainder closes the ring: with n = 3, file 0 refers to 1, 1 to 2 and 2 back to
            // 0.
            f.InstOf(scene, ring[(i + 1) % n]->id, ring[(i + 1) % n]->DefID(paint[(i + 1) % n]));
            f.Inst(scene, f.Def(PART_VIEW, "View"));
            f.Inst(f.Def(PART_DOCUMENT, "Design"), scene);
        }
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(ring[i]->Write(PathOf(name(i))));
        ring.clear();
        CloseAll();

        gFakeShell.barTexts.clear();
        ASSERT_EQ(Open(PathOf(name(0))), RC_OK);
        EXPECT_TRUE(FakeShellReportsTake().empty());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Reads(name(i)), 1) << name(i);
        // One more for the definitions file.
        EXPECT_EQ(OpenCount(), n + 1);
        CloseAll();
        ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    }
}

TEST_F(FileOpen, DefinitionsThatLeadBackToThemselvesRefuseTheOpen)
{
    // A's container holds B's, which holds A's.
    FixtureFile a(FILEKIND_PROJECT, 0xB00, "A");
    int32_t boxA = a.Def(PART_CONTAINER, "BoxA");
    ASSERT_TRUE(a.Write(PathOf("a.kvp")));
    ASSERT_EQ(Open(PathOf("a.kvp")), RC_OK);
    FixtureFile b(FILEKIND_PROJECT, 0xB01, "B");
    int32_t boxB = b.Def(PART_CONTAINER, "BoxB");
    b.InstOf(boxB, a.id, a.DefID(boxA));
    ASSERT_TRUE(b.Write(PathOf("b.kvp")));
    ASSERT_EQ(Open(PathOf("b.kvp")), RC_OK);
    // The open copy of a.kvp still has an empty BoxA. Only the fixture gets the reference back to
    // BoxB, and the second Write puts it on disk, so the loop exists once everything is closed and
    // read anew.
    a.InstOf(boxA, b.id, b.DefID(boxB));
    a.Inst(a.Def(PART_DOCUMENT, "Design"), boxA);
    ASSERT_TRUE(a.Write(PathOf("a.kvp")));
    CloseAll();

    ULONGLONG start = GetTickCount64();
    // The time check catches a walk that goes round the loop many times before it gives up. After
    // CloseAll nothing was open, so b.kvp and univ.kvb, if opened on the way, must be gone as
    // well.
    EXPECT_EQ(Open(PathOf("a.kvp")), RC_FILE_INVALID);
    EXPECT_LT(GetTickCount64() - start, 10000u);
    NothingLeft(0);
}

TEST_F(FileOpen, AChainOfReferencesDeeperThanTheBoundRefusesTheOpen)
{
    // File i refers to file i + 1: the first file opens 33 more, one inside the other.
    const int n = 34;
    std::vector<std::unique_ptr<FixtureFile>> chain(n);
    std::vector<int32_t> paint(n);
    auto name = [](int i) { return "chain" + std::to_string(i) + ".kvp"; };
    // The chain is built from its last file backwards, so that file i + 1 is open when file i
    // refers to it. The last file refers to none.
    for (int i = n - 1; i >= 0; --i) {
        chain[i].reset(new FixtureFile(FILEKIND_PROJECT, 0xC00 + i, "Chain"));
        paint[i] = chain[i]->Def(PART_MATERIAL, "Paint");
        if (i + 1 < n)
            chain[i]->InstOf(paint[i], chain[i + 1]->id, chain[i + 1]->DefID(paint[i + 1]));
        ASSERT_TRUE(chain[i]->Write(PathOf(name(i))));
        ASSERT_EQ(Open(PathOf(name(i))), RC_OK);
    }
    chain.clear();
    CloseAll();
    // Thirty-two files opened one inside the other are the most.
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    EXPECT_EQ(Open(PathOf(name(1))), RC_OK);
    // Starting at chain1, the files 1 to 33 open: one asked for and 32 inside it. With univ.kvb
    // that makes 34, which is n. Starting at chain0 adds one more level, and the whole open is
    // refused.
    EXPECT_EQ(OpenCount(), n);
    CloseAll();
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    EXPECT_EQ(Open(PathOf(name(0))), RC_FILE_INVALID);
    NothingLeft(1);
}

TEST_F(FileOpen, AStaleReferenceIsRepairedWithOneMessage)
{
    FixtureFile p(FILEKIND_PROJECT, 0xD00, "Stale");
    int32_t view = p.Def(PART_VIEW, "View");
    int32_t scene = p.Def(PART_SCENE, "Room");
    p.Inst(scene, view);
    p.Inst(p.Def(PART_DOCUMENT, "Design"), scene);
    // The import item of univ's scene base names another slot of univ.
    bool stale = false;
    RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(p.file->fileTable, 1));
    // Slots can be empty, hence the test of item. If the entry itself is missing, the loop does
    // not run, and the ASSERT on stale reports it instead of a crash.
    for (int32_t i = 0; entry && i < entry->imports->slotCount; ++i) {
        RImportItem* item = static_cast<RImportItem*>(HTableItemGet(entry->imports, i));
        if (item && item->id.w[2] == 213) {
            item->declIndex = 25;
            stale = true;
        }
    }
    ASSERT_TRUE(stale);
    ASSERT_TRUE(p.Write(PathOf("stale.kvp")));
    ASSERT_EQ(Open(PathOf("stale.kvp")), RC_OK);
    // The report must be the only one, and the file still opens with its view, so a wrong slot
    // alone is no reason to refuse it.
    EXPECT_EQ(FakeShellReportsTake(), std::vector<std::string>{"error 8: " + PathOf("stale.kvp")});
    EXPECT_EQ(ViewsOf(FileNamed("stale.kvp")).size(), 1u);
}

TEST_F(FileOpen, AnInitialiserIntoAPartWhoseDefinitionIsGoneIsMarked)
{
    FixtureFile c(FILEKIND_CATALOG, 0xE00, "Lamps");
    int32_t lamp = c.Def(PART_LIGHT, "Lamp");
    c.Def(PART_DOCUMENT, "Items");
    ASSERT_TRUE(c.Write(PathOf("lamps.kvc")));
    ASSERT_EQ(Open(PathOf("lamps.kvc")), RC_OK);
    FixtureFile p(FILEKIND_PROJECT, 0xE01, "Lit");
    int32_t view = p.Def(PART_VIEW, "View");
    int32_t scene = p.Def(PART_SCENE, "Room");
    p.Inst(scene, view);
    int32_t at = p.InstOf(scene, c.id, c.DefID(lamp));
    // The project's brightness of the lamp: field 4 of its record.
    p.Init(scene, {static_cast<uint16_t>(scene), static_cast<uint16_t>(at), 0, 4}, 0.25f);
    p.Inst(p.Def(PART_DOCUMENT, "Design"), scene);
    ASSERT_TRUE(p.Write(PathOf("lit.kvp")));
    CloseAll();
    // The catalog loses the lamp.
    ASSERT_EQ(Open(PathOf("univ.kvb")), RC_OK);
    // The new catalog has the old identifier, so the project still finds it by its reference, but
    // the lamp's definition is no longer in it.
    FixtureFile c2(FILEKIND_CATALOG, 0xE00, "Lamps");
    c2.Def(PART_MATERIAL, "Paint", {}, 99);
    c2.Def(PART_DOCUMENT, "Items");
    ASSERT_TRUE(c2.Write(PathOf("lamps.kvc")));
    CloseAll();

    ASSERT_EQ(Open(PathOf("lit.kvp")), RC_OK);
    FakeShellReportsTake();
    RFile* f = FileNamed("lit.kvp");
    EXPECT_EQ(f->modified, FILEMARK_MODIFIED);
    RPartDef* def = static_cast<RPartDef*>(LHTableItemGet(f->decls, scene));
    RInstInit* init = nullptr;
    // The contents are walked along their links, and the initialiser is recognised by its
    // declaration code, as its slot was not kept. It and the lamp both remain in the contents and
    // are only marked, and the project counts as modified from the opening alone.
    for (int32_t s = LHTableHead(def->contents); s >= 0; s = LHTableItemNext(def->contents, s))
        if (EDeclCode(LHTableItemGet(def->contents, s)) == DECL_INST_INIT)
            init = static_cast<RInstInit*>(LHTableItemGet(def->contents, s));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->state, PARTSTATE_GONE);
    EXPECT_EQ(static_cast<RPartInst*>(LHTableItemGet(def->contents, at))->state, PARTSTATE_GONE);
}

// ---- Questions about files ----------------------------------------------------------------------

TEST_F(FileOpen, QueriesAboutTheFileOfAView)
{
    RoomsWrite("rooms.kvp", 0xF00, 1, 1);
    ASSERT_EQ(Open(PathOf("rooms.kvp")), RC_OK);
    int32_t view = ViewsOf(FileNamed("rooms.kvp")).at(0);
    // The 7 is there to be overwritten: it shows that the call stores 0 for an unmodified file and
    // also, below, for a view without a file.
    int32_t mark = 7;
    EXPECT_EQ(ESFileIsDirty(view, &mark), 0);
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(ESFileDirtySet(view, FILEMARK_MODIFIED), 1);
    EXPECT_EQ(ESFileIsDirty(view, &mark), 1);
    EXPECT_EQ(mark, FILEMARK_MODIFIED);
    // A mark once set stays, -100 of a new project included.
    FileNamed("rooms.kvp")->modified = FILEMARK_NEW_FROM_TEMPLATE;
    EXPECT_EQ(ESFileDirtySet(view, FILEMARK_MODIFIED), 1);
    EXPECT_EQ(FileNamed("rooms.kvp")->modified, FILEMARK_NEW_FROM_TEMPLATE);
    ASSERT_EQ(ESFileClose(view), RC_OK);
    // Views without a file.
    for (int32_t v : {view, -1, 40}) {
        mark = 7;
        EXPECT_EQ(ESFileIsDirty(v, &mark), 0);
        EXPECT_EQ(mark, 0);
        EXPECT_EQ(ESFileDirtySet(v, FILEMARK_MODIFIED), 0);
        EXPECT_EQ(ESFileTypeGet(v), -1);
        EXPECT_EQ(ESFileDosNameGet(v), nullptr);
    }

    // Strings of the file's first table.
    RFile* univ = FileNamed("univ.kvb");
    UStr s = nullptr;
    ASSERT_EQ(ESFileStringGet(univ, univ->prop.summary->nameIndex, &s), RC_OK);
    EXPECT_EQ(TextOf(s), "Universal Library");
    // An index past the end, a negative index and a null file are each refused with the same code.
    EXPECT_EQ(ESFileStringGet(univ, 100000, &s), RC_FAIL);
    EXPECT_EQ(ESFileStringGet(univ, -1, &s), RC_FAIL);
    EXPECT_EQ(ESFileStringGet(nullptr, 0, &s), RC_FAIL);
}

TEST_F(FileOpen, TheOpenCatalogsAreListedInTableOrder)
{
    FixtureFile c(FILEKIND_CATALOG, 0xF10, "One");
    // The language leaves open which of the two Def calls runs first. That does no harm, since
    // only the returned indices are used.
    c.Inst(c.Def(PART_DOCUMENT, "Items"), c.Def(PART_MATERIAL, "Oak"));
    ASSERT_TRUE(c.Write(PathOf("one.kvc")));
    FixtureFile d(FILEKIND_CATALOG, 0xF11, "Two");
    d.Inst(d.Def(PART_DOCUMENT, "Items"), d.Def(PART_MATERIAL, "Elm"));
    ASSERT_TRUE(d.Write(PathOf("two.kvc")));
    RoomsWrite("rooms.kvp", 0xF12, 1, 1);
    ASSERT_EQ(Open(PathOf("one.kvc")), RC_OK);
    // The project is opened between the two catalogs to show that it is left out of the list
    // without disturbing the order.
    ASSERT_EQ(Open(PathOf("rooms.kvp")), RC_OK);
    ASSERT_EQ(Open(PathOf("two.kvc")), RC_OK);
    RFile** files = nullptr;
    int32_t count = -1;
    ASSERT_EQ(ESLoadedWorldFilesGet(&files, &count), RC_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(files[0], FileNamed("one.kvc"));
    EXPECT_EQ(files[1], FileNamed("two.kvc"));
    // The caller frees the array itself; the files it points to stay open and belong to the
    // engine.
    free(files);
    EXPECT_EQ(ESLoadedWorldFilesGet(nullptr, &count), RC_FAIL);
}

TEST(EditMode, StartsWithSizeHandlesAndSmartAlignment)
{
    // No engine record is set up here, so the call reports the mode as it stands without one. The
    // value 0x24 is two flags, 0x20 and 0x04.
    EditModeFlags flags = 0;
    ASSERT_EQ(EdModeGet(&flags), RC_OK);
    EXPECT_EQ(flags, 0x24u);
    EXPECT_EQ(EdModeGet(nullptr), RC_FAIL);
}

} // namespace
