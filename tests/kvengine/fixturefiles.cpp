/*
 * Builds native files in memory with the runtime's own calls, saves them with the project's
 * writer, and starts, drives and stops an engine around each test. A fixture file gets definitions
 * first, then instances and initialisers inside them, and is written last. Definitions and
 * instances look up other files in the engine's open-file list, so the engine must be running with
 * univ.kvb open before the first definition is made. The engine fixture closes what a test left
 * open and then compares counts of windows, trees and renderer objects with what they were at the
 * start. Two link-time wrappers keep a separate balance of live tree nodes.
 */
#include "fixturefiles.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <map>
#include "kvdrb.h"
#include "nativefile.h"
#include "../shared/openfilenamed.h"
#include "rcore.h"
#include "worldwin.h"

// ---- Tree nodes made and freed (fixturefiles.wrap) -----------------------------------------

namespace {

// Balance of nodes made minus nodes freed, changed only by the two wrappers below. It spans the
// whole process, so a test should compare two readings and not expect zero.
int32_t gTreeNodes = 0;

// Counts the node itself and, by recursion, all its descendants: a node with two childless
// children gives 3. The node must not be null, because the count starts at 1.
int32_t SubtreeSize(WorldTreeNode* node)
{
    int32_t n = 1;
    for (WorldTreeNode* c = TreeChildFirstGet(node); c; c = TreeSiblingNextGet(c))
        n += SubtreeSize(c);
    return n;
}

} // namespace

extern "C" WorldTreeNode* __real_TreeNodeNew(void);
extern "C" WorldTreeNode* __wrap_TreeNodeNew(void)
{
    WorldTreeNode* node = __real_TreeNodeNew();
    // The comparison adds 1 for a node and 0 for a failed allocation.
    gTreeNodes += node != nullptr;
    return node;
}

extern "C" int32_t __real_TreeNodeDel(WorldTreeNode* node);
extern "C" int32_t __wrap_TreeNodeDel(WorldTreeNode* node)
{
    // The size is taken before the real call, since the nodes cannot be walked once they are
    // freed. The whole subtree is counted because deleting a node takes its descendants with it.
    int32_t n = node ? SubtreeSize(node) : 0;
    int32_t rc = __real_TreeNodeDel(node);
    // Only a return of 0 means the nodes are gone; after any other code the balance stays as it
    // was.
    if (rc == 0)
        gTreeNodes -= n;
    return rc;
}

int32_t TreeNodesLive()
{
    return gTreeNodes;
}

bool ResourceWrite(int id, const std::string& path)
{
    // Each step runs only if the one before gave something, so an unknown id ends with no file
    // opened and false returned.
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC r = FindResourceA(self, MAKEINTRESOURCEA(id), "KVFILE");
    HGLOBAL g = r ? LoadResource(self, r) : nullptr;
    const void* bytes = g ? LockResource(g) : nullptr;
    FILE* f = bytes ? fopen(path.c_str(), "wb") : nullptr;
    if (!f)
        return false;
    bool ok = fwrite(bytes, 1, SizeofResource(self, r), f) == SizeofResource(self, r);
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // can also report a failure of buffered bytes that fwrite had accepted.
    return fclose(f) == 0 && ok;
}

std::string BinDir()
{
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe, n);
    // The test lives in <build>\tests.
    path = path.substr(0, path.find_last_of('\\'));
    return path.substr(0, path.find_last_of('\\') + 1) + "bin\\";
}

// ---- Files the tests write ---------------------------------------------------------------------

namespace {

UStr Typed(const std::string& text)
{
    // Makes a new string with the type character '1' in front of the text. A caller that does not
    // hand it on to an object frees it with UStrDel.
    return UStrBuildCpy(nullptr, '1', text.c_str());
}

RFile* OpenFile(const SummaryID& id)
{
    Engine* engine = EngineGet();
    // The search goes by identifier alone; the name arguments stay null. No engine and no match
    // both end as -1, and so as a null file.
    int32_t slot = engine ? EFileFind(engine->openFiles, nullptr, nullptr, nullptr, &id) : -1;
    return slot >= 0 ? static_cast<RFile*>(LHTableItemGet(engine->openFiles, slot)) : nullptr;
}

// The number of univ's base definition of a part kind (a plain one for kinds without).
uint32_t BaseNumber(PartKind kind)
{
    uint32_t number = cg::BaseNumber(kind);
    return number ? number : 1009;
}

// Each import item counts the instances that use it.
void Count(LHTable* contents, std::map<std::pair<int32_t, int32_t>, int32_t>& counts)
{
    // Null contents start the loop at -1, which ends the recursion at objects that hold nothing.
    for (int32_t s = contents ? LHTableHead(contents) : -1; s >= 0; s = LHTableItemNext(contents, s)) {
        void* obj = LHTableItemGet(contents, s);
        DeclTypeCode code = EDeclCode(obj);
        // File table index 0 is the file itself, so only higher indices are imports. Two instances
        // of definition 3 from file 1 leave counts[{1, 3}] at 2.
        if (code == DECL_NODE_INST && static_cast<RNodeInst*>(obj)->fileTabIndex > 0)
            ++counts[{static_cast<RNodeInst*>(obj)->fileTabIndex, static_cast<RNodeInst*>(obj)->defIndex}];
        if (code == DECL_PART_INST && static_cast<RPartInst*>(obj)->fileTabIndex > 0)
            ++counts[{static_cast<RPartInst*>(obj)->fileTabIndex, static_cast<RPartInst*>(obj)->defIndex}];
        Count(EDeclContents(obj), counts);
    }
}

} // namespace

FixtureFile::FixtureFile(FileKind kind, uint32_t word, const char* name)
{
    // The last number 0 marks the file; its definitions share the middle word and by default take
    // numbers from 1 up.
    id = SummaryID{{0, word, 0}};
    file = RFileNew();
    file->prop.kind = kind;
    EXPECT_EQ(RStringTableAdd(file, RStringTableNew()), RC_OK);
    RawSummary* raw = RawSummaryNew();
    raw->name = Typed(name);
    RSummary* s = RSummaryMake(file, raw);
    RawSummaryDel(raw);
    s->id = id;
    EXPECT_EQ(RSummaryAddToFile(file, s), RC_OK);
    // The file's own entry has to land in slot 0: Count and Write take index 0 to mean this file
    // and anything above it an import.
    RFileTabItem* self = RFileTabItemNew();
    self->kind = kind;
    self->id = id;
    self->name = Typed(std::string(name) + ".kvp");
    EXPECT_EQ(RFileTabItemAdd(file, self), 0);
}

FixtureFile::~FixtureFile()
{
    // The fixture owns the file throughout. Write takes it off the engine's open list again, so
    // CloseAll does not delete it too.
    RFileDel(file);
}

RPartDef* FixtureFile::DefAt(int32_t slot) const
{
    void* obj = LHTableItemGet(file->decls, slot);
    // Declaration slots also hold import markers, so the type is checked before the cast and other
    // declarations give null.
    return EDeclCode(obj) == DECL_PART_DEF ? static_cast<RPartDef*>(obj) : nullptr;
}

SummaryID FixtureFile::DefID(int32_t slot) const
{
    RPartDef* def = DefAt(slot);
    return def && def->summary ? def->summary->id : SummaryID{};
}

int32_t FixtureFile::Def(PartKind kind, const char* name, const std::function<void(void*)>& edit, uint32_t number)
{
    RPartDef* def = RPartDefNew();
    def->kind = kind;
    def->file = file;
    EXPECT_EQ(RPartRenderInit(def), RC_OK);
    RawSummary* raw = RawSummaryNew();
    raw->name = Typed(name);
    def->summary = RSummaryMake(file, raw);
    RawSummaryDel(raw);
    // Its record: the base node of its kind in the definitions file (whose first use adds an
    // import marker to the declarations).
    RNodeInst* node = RNodeInstNew();
    node->kind = 0;
    const SummaryID baseID = {{0, kUnivID.w[1], BaseNumber(kind)}};
    EXPECT_EQ(RDeclInstRefDef(&kUnivID, &baseID, file, node), RC_OK) << "is univ.kvb open?";
    EXPECT_GE(RNodeInstAddToDecl(def, node), 0);
    int32_t slot = -1;
    // The free slot is asked for only now, because the reference to the base node may have added
    // an import marker and used up a slot. The default number follows from it: slot 3 gets number
    // 4.
    LHTableNextFreeSlot(file->decls, &slot);
    def->summary->id = SummaryID{{0, id.w[1], number ? number : static_cast<uint32_t>(slot + 1)}};
    EXPECT_EQ(RPartDefAddToFile(file, def), slot);
    if (edit) {
        void* found = nullptr;
        RFile* univ = OpenFile(kUnivID);
        EXPECT_EQ(RDeclFromID(univ, &baseID, &found), RC_OK);
        RNodeDef* base = static_cast<RNodeDef*>(found);
        // The edit works on a copy, so univ's own record stays intact and serves as the baseline.
        // Only fields that differ from it become initialisers.
        std::vector<uint8_t> record(base->data, base->data + base->dataSize);
        edit(record.data());
        const uint16_t prefix[2] = {static_cast<uint16_t>(slot), 0};
        EXPECT_EQ(InstInitsCreateFromProps(record.data(), base->data, def, prefix, 2), RC_OK);
    }
    return slot;
}

int32_t FixtureFile::Inst(int32_t slot, int32_t def)
{
    return InstOf(slot, id, DefID(def));
}

int32_t FixtureFile::InstOf(int32_t slot, const SummaryID& fileID, const SummaryID& defID)
{
    // This file is not in the engine's open list while it is being built, so a search there would
    // miss it. IDCompare returns 1 for equal identifiers.
    RFile* other = IDCompare(&fileID, &id) == 1 ? file : OpenFile(fileID);
    void* target = nullptr;
    EXPECT_EQ(RDeclFromID(other, &defID, &target), RC_OK);
    RPartInst* p = RPartInstNew();
    // The target is read as a part definition without a check, so defID must name one. If nothing
    // was found the kind is -1 and the expectation above has already failed.
    p->kind = target ? static_cast<RPartDef*>(target)->kind : -1;
    EXPECT_EQ(RDeclInstRefDef(&fileID, &defID, file, p), RC_OK);
    int32_t at = RPartInstAddToDecl(DefAt(slot), p);
    EXPECT_GE(at, 0);
    return at;
}

void FixtureFile::Init(int32_t slot, const std::vector<uint16_t>& path, float value)
{
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    init->target.length = static_cast<int32_t>(path.size());
    init->target.share = 1;
    // The buffer has room for RINSTPATH_MAX steps, so path must not be longer. Steps beyond length
    // stay zero.
    init->target.steps = static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)));
    memcpy(init->target.steps, path.data(), path.size() * sizeof(uint16_t));
    init->sourceKind = RINSTSRC_VALUE;
    init->sourceSize = 4;
    init->source.value.kind = RINSTVAL_FLOAT;
    memcpy(init->source.value.bytes, &value, sizeof value);
    EXPECT_GE(RInstInitAddToDecl(DefAt(slot), init), 0);
}

bool FixtureFile::Write(const std::string& path)
{
    std::map<std::pair<int32_t, int32_t>, int32_t> counts;
    Count(file->decls, counts);
    for (int32_t e = LHTableHead(file->fileTable); e >= 0; e = LHTableItemNext(file->fileTable, e)) {
        RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, e));
        // Entry 0 and entries without imports are skipped, as are items with a negative state. An
        // item that no instance uses gets 0, since the map creates missing keys with that value.
        for (int32_t i = 0; e > 0 && entry->imports && i < entry->imports->slotCount; ++i)
            if (entry->imports->slots[i].state >= 0)
                entry->imports->slots[i].state = counts[{e, i}];
    }
    // Only open files are saved.
    Engine* engine = EngineGet();
    if (RFileAdd(engine, file) < 0)
        return false;
    UStr name = Typed(path);
    ResultCode rc = RBSave(file, name, nullptr, file->prop.kind);
    UStrDel(name);
    RFileSubPtr(engine, file);
    // The model lets go of the open files it refers to, so that they may close before it.
    for (int32_t e = LHTableHead(file->fileTable); e >= 0; e = LHTableItemNext(file->fileTable, e)) {
        RFileTabItem* entry = static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, e));
        if (e == 0 || entry->openFileIndex < 0)
            continue;
        // This runs after a failed save as well. Setting the index to -1 afterwards keeps a later
        // pass from lowering the same count twice.
        if (RFile* ref = static_cast<RFile*>(LHTableItemGet(engine->openFiles, entry->openFileIndex)))
            --ref->importRefCount;
        entry->openFileIndex = -1;
    }
    return rc == RC_OK;
}

// ---- The started engine ---------------------------------------------------------------------------

void EngineTest::SetUp()
{
    program = scratch.MakeFolder("Program");
    ASSERT_TRUE(CopyFileA((BinDir() + "univ.kvb").c_str(), PathOf("univ.kvb").c_str(), FALSE));
    Start(program);
}

void EngineTest::Start(const std::string& folder)
{
    gFakeShell = FakeShell();
    UStr typed = Typed(folder);
    ASSERT_EQ(FilePathSystemSet(typed), RC_OK);
    UStrDel(typed);
    ASSERT_EQ(ESInitialize(nullptr), RC_OK);
    // Set only after initialisation succeeded: a failed ASSERT leaves this function early, and
    // TearDown then does not touch an engine that never started.
    started = true;
    // The baseline is taken after initialisation, so objects the engine itself holds are not
    // reported as left over.
    liveAtStart = rcLiveObjectCount();
}

void EngineTest::TearDown()
{
    if (started) {
        // The checks below need everything closed but the engine still running, so they sit
        // between CloseAll and ESTerminate.
        CloseAll();
        Engine* engine = EngineGet();
        EXPECT_EQ(engine->viewMap->usedCount, 0) << "view-map entries are left";
        EXPECT_EQ(FakeShellWindowCount(), 0) << "view windows are left";
        EXPECT_EQ(TreeChildFirstGet(TreeViewRootNodeGet()), nullptr) << "a world tree is left";
        EXPECT_EQ(rcLiveObjectCount(), liveAtStart) << "renderer objects are left";
        EXPECT_EQ(ESTerminate(), RC_OK);
    }
    UStr none = Typed("");
    FilePathSystemSet(none);
    UStrDel(none);
}

ResultCode EngineTest::Open(const std::string& name)
{
    UStr typed = Typed(name);
    ResultCode rc = ESFileOpen(typed);
    UStrDel(typed);
    return rc;
}

RFile* EngineTest::FileNamed(const std::string& name) const
{
    return OpenFileNamed(name);
}

int32_t EngineTest::IndexOf(const RFile* file) const
{
    LHTable* open = EngineGet()->openFiles;
    for (int32_t s = LHTableHead(open); s >= 0; s = LHTableItemNext(open, s))
        if (LHTableItemGet(open, s) == file)
            return s;
    return -1;
}

std::vector<int32_t> EngineTest::ViewsOf(const RFile* file) const
{
    std::vector<int32_t> views;
    Engine* engine = EngineGet();
    int32_t index = IndexOf(file);
    // A file that is not open has index -1, which stops the loop at once and gives an empty list.
    for (int32_t v = 0; index >= 0 && v < engine->viewMap->slotCount; ++v) {
        EViewMap* e = ESViewMapPtr(engine, v);
        if (e && e->openFileIndex == index)
            views.push_back(v);
    }
    return views;
}

WorldTreeNode* EngineTest::TreeOf(int32_t index) const
{
    // Only direct children of the root are looked at; the owner of a file node is its open-file
    // index.
    for (WorldTreeNode* n = TreeChildFirstGet(TreeViewRootNodeGet()); n; n = TreeSiblingNextGet(n))
        if (n->kind == WNODE_FILE && static_cast<int32_t>(n->owner) == index)
            return n;
    return nullptr;
}

int32_t EngineTest::OpenCount() const
{
    return LHTableNumItems(EngineGet()->openFiles);
}

int32_t EngineTest::NewProject(const char* label)
{
    EFileSummary** templates = ESHTblTemplateNew();
    int32_t position = -1;
    // The template list ends with a null pointer. ESFileNew takes a position in this list, so the
    // label is turned into one first.
    for (int32_t i = 0; templates && templates[i]; ++i)
        if (TextOf(templates[i]->shortName) == label)
            position = i;
    EXPECT_GE(position, 0) << label;
    // The new project is recognised by its absence from this snapshot, so it must be taken before
    // ESFileNew. The first view whose file is not in it is returned.
    std::vector<RFile*> before;
    for (int32_t i = LHTableHead(EngineGet()->openFiles); i >= 0; i = LHTableItemNext(EngineGet()->openFiles, i))
        before.push_back(static_cast<RFile*>(LHTableItemGet(EngineGet()->openFiles, i)));
    UStr name = Str(label);
    EXPECT_EQ(ESFileNew(position, name), RC_OK);
    UStrDel(name);
    ESHTblTemplateDel(templates);
    HTable* map = EngineGet()->viewMap;
    for (int32_t v = 0; map && v < map->slotCount; ++v) {
        EViewRef ref = Resolve(v);
        if (ref.file && std::find(before.begin(), before.end(), ref.file) == before.end())
            return v;
    }
    ADD_FAILURE() << "no view of the new project";
    return -1;
}

EViewRef EngineTest::Resolve(int32_t view) const
{
    EViewRef ref{};
    if (EViewMap* e = ESViewMapPtr(EngineGet(), view))
        EViewMapResolve(e, &ref);
    return ref;
}

void EngineTest::CloseAll()
{
    Engine* engine = EngineGet();
    // Closing a file may remove further views, so each entry is looked up again when its turn
    // comes.
    for (int32_t v = 0; v < engine->viewMap->slotCount; ++v)
        if (ESViewMapPtr(engine, v)) {
            EXPECT_EQ(ESFileClose(v), RC_OK);
        }
    // What remains has no view. The loop ends because Close takes each file out of the list.
    while (LHTableNumItems(engine->openFiles) > 0)
        Close(static_cast<RFile*>(LHTableItemGet(engine->openFiles, LHTableHead(engine->openFiles))));
}

void EngineTest::Close(RFile* file)
{
    int32_t index = IndexOf(file);
    ASSERT_GE(index, 0);
    // The tree is found by the open-file index, so it goes while that index still belongs to the
    // file; the file is then delisted before it is deleted.
    if (file->prop.kind == FILEKIND_CATALOG)
        ESWorldTreeDestroy(index);
    RFileSub(EngineGet(), index);
    EXPECT_EQ(RFileDel(file), RC_OK);
}
