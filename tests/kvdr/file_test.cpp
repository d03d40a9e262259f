#include <string.h>
#include "fakes.h"
#include "../../kvdr/runtime.h"

namespace {

const SummaryID kCat = ID(1, 100, 1);
const SummaryID kProj = ID(1, 100, 2);
const SummaryID kProj2 = ID(1, 100, 3);
const SummaryID kChair = ID(1, 200, 1);
const SummaryID kScene = ID(1, 200, 2);

// A project referring to the catalog's chair through file-table entry 1, import slot 0.
struct Project {
    RFile* file;
    RPartInst* inst;
};

Project ProjectWithChair(const char* name, SummaryID id)
{
    Project p;
    p.file = TestFileNew(FILEKIND_PROJECT, name, id, "My Project");
    TestOpen(p.file);
    int32_t entry = TestEntryAdd(p.file, FILEKIND_CATALOG, "cat.kvc", kCat, {{0, kChair}});
    RPartDef* scene = TestPartDefAdd(p.file, PART_SCENE, kScene);
    p.inst = TestPartInstAdd(scene, PART_3D, entry, 0);
    return p;
}

RFileTabItem* Entry(RFile* file, int32_t index)
{
    return static_cast<RFileTabItem*>(LHTableItemGet(file->fileTable, index));
}

} // namespace

class RuntimeFile : public RuntimeTest {};

TEST_F(RuntimeFile, LastReferenceToAnImportedCatalogClosesIt)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
    RPartDef* chair = TestPartDefAdd(cat, PART_3D, kChair, "Chair");
    Fakes().disk["cat.kvc"] = cat;
    Project p = ProjectWithChair("proj.kvp", kProj);

    // The first resolution opens the catalog through the engine and records where it is.
    RFile* defFile = nullptr;
    void* def = nullptr;
    EXPECT_EQ(RDefFromInst(p.file, p.inst, &defFile, &def), RC_OK);
    EXPECT_EQ(defFile, cat);
    EXPECT_EQ(def, chair);
    EXPECT_EQ(p.inst->def, chair);
    EXPECT_EQ(Fakes().importOpens, std::vector<std::string>{"cat.kvc"});
    ASSERT_GE(cat->openFileIndex, 0);
    EXPECT_EQ(Entry(p.file, 1)->openFileIndex, cat->openFileIndex);
    EXPECT_EQ(cat->importRefCount, 1);

    // Later resolutions use it directly.
    EXPECT_EQ(RDefFromInst(p.file, p.inst, &defFile, &def), RC_OK);
    EXPECT_EQ(Fakes().importOpens.size(), 1u);
    EXPECT_EQ(cat->importRefCount, 1);

    int32_t catIndex = cat->openFileIndex;
    ASSERT_EQ(RFileSubPtr(engine(), p.file), p.file);
    EXPECT_EQ(RFileDel(p.file), RC_OK);
    EXPECT_EQ(LHTableNumItems(openFiles()), 0);
    EXPECT_EQ(Fakes().viewersClosed, std::vector<RFile*>{cat});
    EXPECT_EQ(Fakes().treesDestroyed, std::vector<int32_t>{catIndex});
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, CatalogReferredToByTwoProjectsStaysOpenForTheSecond)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
    TestPartDefAdd(cat, PART_3D, kChair, "Chair");
    Fakes().disk["cat.kvc"] = cat;
    Project p1 = ProjectWithChair("one.kvp", kProj);
    Project p2 = ProjectWithChair("two.kvp", kProj2);

    RFile* defFile = nullptr;
    void* def = nullptr;
    ASSERT_EQ(RDefFromInst(p1.file, p1.inst, &defFile, &def), RC_OK);
    ASSERT_EQ(RDefFromInst(p2.file, p2.inst, &defFile, &def), RC_OK);
    EXPECT_EQ(defFile, cat);
    EXPECT_EQ(Fakes().importOpens.size(), 1u);   // the second found it open
    EXPECT_EQ(cat->importRefCount, 2);

    int32_t catIndex = cat->openFileIndex;
    RFileSubPtr(engine(), p1.file);
    EXPECT_EQ(RFileDel(p1.file), RC_OK);
    EXPECT_EQ(cat->importRefCount, 1);
    EXPECT_EQ(LHTableItemGet(openFiles(), catIndex), cat);
    EXPECT_TRUE(Fakes().viewersClosed.empty());
    EXPECT_TRUE(Fakes().treesDestroyed.empty());

    RFileSubPtr(engine(), p2.file);
    EXPECT_EQ(RFileDel(p2.file), RC_OK);
    EXPECT_EQ(LHTableNumItems(openFiles()), 0);
    EXPECT_EQ(Fakes().treesDestroyed, std::vector<int32_t>{catIndex});
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, CatalogOpenedByTheUserOutlivesItsProject)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
    RPartDef* chair = TestPartDefAdd(cat, PART_3D, kChair, "Chair");
    TestOpen(cat);
    EXPECT_EQ(cat->importRefCount, 1);   // its own entry 0
    RFile* proj = TestFileNew(FILEKIND_PROJECT, "proj.kvp", kProj, "My Project");
    TestOpen(proj);

    // A new reference imports the catalog once: one entry, one marker, one count.
    int32_t f = RFileImport(proj, &kCat);
    ASSERT_EQ(f, 1);
    EXPECT_EQ(RFileImport(proj, &kCat), 1);
    EXPECT_EQ(RFileImport(proj, &kProj), 0);
    EXPECT_EQ(cat->importRefCount, 2);
    RFileTabItem* entry = Entry(proj, 1);
    EXPECT_EQ(entry->kind, FILEKIND_CATALOG);
    EXPECT_EQ(Text(entry->name), "cat.kvc");
    EXPECT_EQ(entry->openFileIndex, cat->openFileIndex);
    int32_t markers = 0;
    for (int32_t s = LHTableHead(proj->decls); s >= 0; s = LHTableItemNext(proj->decls, s)) {
        RImport* imp = static_cast<RImport*>(LHTableItemGet(proj->decls, s));
        if (imp->code == DECL_IMPORT) {
            ++markers;
            EXPECT_EQ(imp->fileTabIndex, 1);
            EXPECT_EQ(imp->flag, 1);
        }
    }
    EXPECT_EQ(markers, 1);

    RPartDef* scene = TestPartDefAdd(proj, PART_SCENE, kScene);
    RPartInst* inst = TestPartInstAdd(scene, PART_3D, -1, -1);
    ASSERT_EQ(RDeclInstRefDef(&kCat, &kChair, proj, inst), RC_OK);
    RFile* defFile = nullptr;
    void* def = nullptr;
    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_OK);
    EXPECT_EQ(def, chair);

    RFileSubPtr(engine(), proj);
    EXPECT_EQ(RFileDel(proj), RC_OK);
    EXPECT_EQ(cat->importRefCount, 1);
    EXPECT_EQ(LHTableNumItems(openFiles()), 1);
    RFileSubPtr(engine(), cat);
    EXPECT_EQ(RFileDel(cat), RC_OK);
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, ImportEntryOfADownloadKeepsNoPasswordAndFailsCleanly)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "http://guest:secret@example.com/cat.kvc", kCat, "C");
    TestOpen(cat);
    RFile* proj = TestFileNew(FILEKIND_PROJECT, "proj.kvp", kProj, "My Project");
    TestOpen(proj);
    long before = Made();
    for (int32_t n = 0; n < 4; ++n) {
        gRMemFailAfter = n;
        EXPECT_EQ(RFileImport(proj, &kCat), -2) << n;
        gRMemFailAfter = -1;
        EXPECT_EQ(Made(), before) << n;
        EXPECT_EQ(cat->importRefCount, 1) << n;
        EXPECT_EQ(LHTableNumItems(proj->fileTable), 1) << n;
        EXPECT_EQ(LHTableNumItems(proj->decls), 0) << n;
    }
    ASSERT_EQ(RFileImport(proj, &kCat), 1);
    EXPECT_EQ(Text(Entry(proj, 1)->name), "http://guest@example.com/cat.kvc");
    EXPECT_EQ(RFileImport(proj, &kChair), -2);   // no open file has that identifier

    for (RFile* f : {proj, cat}) {
        RFileSubPtr(engine(), f);
        EXPECT_EQ(RFileDel(f), RC_OK);
    }
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, ViewersThatCannotCloseKeepTheCatalogAlive)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
    TestPartDefAdd(cat, PART_3D, kChair, "Chair");
    Fakes().disk["cat.kvc"] = cat;
    Project p = ProjectWithChair("proj.kvp", kProj);
    RFile* defFile = nullptr;
    void* def = nullptr;
    ASSERT_EQ(RDefFromInst(p.file, p.inst, &defFile, &def), RC_OK);

    Fakes().closeViewsResult = 5;
    RFileSubPtr(engine(), p.file);
    EXPECT_EQ(RFileDel(p.file), 5);
    EXPECT_EQ(Fakes().viewersClosed, std::vector<RFile*>{cat});
    EXPECT_TRUE(Fakes().treesDestroyed.empty());
    // Out of the table but not freed under its viewers.
    EXPECT_EQ(LHTableNumItems(openFiles()), 0);
    EXPECT_EQ(RFileDel(cat), RC_OK);
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, RemovingAFileClearsItsSlotFromEveryOtherFileTable)
{
    RFile* a = TestFileNew(FILEKIND_PROJECT, "a.kvp", ID(1, 1, 1), "A");
    RFile* b = TestFileNew(FILEKIND_CATALOG, "b.kvc", ID(1, 1, 2), "B");
    RFile* c = TestFileNew(FILEKIND_PROJECT, "c.kvp", ID(1, 1, 3), "C");
    TestOpen(a);
    int32_t bIndex = TestOpen(b);
    TestOpen(c);
    EXPECT_EQ(Entry(b, 0)->openFileIndex, bIndex);   // RFileAdd fills the file's own entry
    ASSERT_EQ(RFileImport(a, &b->prop.summary->id), 1);
    ASSERT_EQ(RFileImport(c, &b->prop.summary->id), 1);

    EXPECT_EQ(RFileSub(engine(), bIndex), b);
    EXPECT_EQ(Entry(a, 1)->openFileIndex, -1);
    EXPECT_EQ(Entry(c, 1)->openFileIndex, -1);
    EXPECT_EQ(RFileSub(engine(), bIndex), nullptr);
    EXPECT_EQ(RFileFromHFile(a, 1), nullptr);
    EXPECT_EQ(RFileFromHFile(a, 0), a);
    EXPECT_EQ(RFileFromHFile(a, 7), nullptr);

    for (RFile* f : {a, c})
        RFileSubPtr(engine(), f);
    for (RFile* f : {a, b, c})
        EXPECT_EQ(RFileDel(f), RC_OK);
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, LookupsOfOpenFiles)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
    TestOpen(cat);
    RFile* found = nullptr;
    UStr name = UStrBuildCpy(nullptr, '1', "c:\\elsewhere\\CAT.KVC");
    EXPECT_EQ(RFileFromFileName(name, &found), RC_OK);
    EXPECT_EQ(found, cat);
    EXPECT_EQ(RFileFromID(nullptr, &kCat, &found), RC_OK);
    EXPECT_EQ(found, cat);

    // Not open and no name to open it by.
    EXPECT_EQ(RFileFromID(nullptr, &kProj, &found), RC_FAIL);
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(Fakes().importOpens.empty());

    // Not open but named: opened through the engine, counted by whoever refers to it.
    RFile* other = TestFileNew(FILEKIND_CATALOG, "other.kvc", kProj, "Other");
    Fakes().disk["other.kvc"] = other;
    UStr otherName = UStrBuildCpy(nullptr, '1', "other.kvc");
    EXPECT_EQ(RFileFromID(otherName, &kProj, &found), RC_OK);
    EXPECT_EQ(found, other);
    EXPECT_EQ(other->importRefCount, 0);
    EXPECT_EQ(RFileFromID(nullptr, nullptr, &found), RC_FAIL);

    FakeEngineStarted(false);
    EXPECT_EQ(RFileFromID(otherName, &kProj, &found), RC_FAIL);
    FakeEngineStarted(true);
    UStrDel(name);
    UStrDel(otherName);
    for (RFile* f : {cat, other}) {
        RFileSubPtr(engine(), f);
        RFileDel(f);
    }
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, FileOfAnInstancesDefinition)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
    RPartDef* chair = TestPartDefAdd(cat, PART_3D, kChair, "Chair");
    TestOpen(cat);
    Project p = ProjectWithChair("proj.kvp", kProj);
    EXPECT_EQ(RFileFromInst(p.file, p.inst), nullptr);   // entry not resolved yet
    RFile* defFile = nullptr;
    void* def = nullptr;
    ASSERT_EQ(RDefFromInst(p.file, p.inst, &defFile, &def), RC_OK);
    EXPECT_EQ(RFileFromInst(p.file, p.inst), cat);       // the cached definition's file
    p.inst->def = nullptr;
    EXPECT_EQ(RFileFromInst(p.file, p.inst), cat);       // through the file table
    p.inst->fileTabIndex = -1;
    EXPECT_EQ(RFileFromInst(p.file, p.inst), nullptr);
    (void)chair;

    for (RFile* f : {p.file, cat}) {
        RFileSubPtr(engine(), f);
        RFileDel(f);
    }
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, DeletingAFileFreesEverythingItOwns)
{
    RFile* cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
    TestPartDefAdd(cat, PART_3D, kChair, "Chair");
    TestOpen(cat);

    RFile* proj = TestFileNew(FILEKIND_PROJECT, "proj.kvp", kProj, "My Project");
    TestOpen(proj);
    RStringTable* second = RStringTableNew();
    second->count = 2;
    ASSERT_EQ(RStringTableStringNew(second), RC_OK);
    second->strings[0] = RMemUStrText('1', "kept");
    ASSERT_EQ(RStringTableAdd(proj, second), RC_OK);

    // Definitions with summaries, contents and compiled blocks.
    RawSummary* raw = RawSummaryNew();
    raw->name = RMemUStrText('1', "A scene with a long name");
    raw->info = RMemUStrText('1', "Info");
    RPartDef* scene = RPartDefNew();
    scene->kind = PART_SCENE;
    RSummaryAddToDecl(scene, RSummaryMake(proj, raw));
    RPartDefAddToFile(proj, scene);
    scene->dataSize = 32;
    scene->data = static_cast<uint8_t*>(RMemAllocZero(32));
    RSummary* withBlock = RSummaryNew();
    withBlock->ownsBlock = 1;
    withBlock->block = RMemAlloc(10);
    RNodeDef* node = RNodeDefNew();
    RSummaryAddToDecl(node, withBlock);
    RNodeDefAddToFile(proj, node);
    RNodeInst* field = RNodeInstNew();
    field->defIndex = PRIM_FLOAT;
    RNodeInstAddToDecl(node, field);
    RSummaryBasicAddToDecl(field, RSummaryBasicMake(proj, raw));
    RawSummaryDel(raw);

    RPartInst* chair = RPartInstNew();
    chair->kind = PART_3D;
    ASSERT_EQ(RPartInstAddToDecl(scene, chair), 0);
    ASSERT_EQ(RDeclInstRefDef(&kCat, &kChair, proj, chair), RC_OK);
    RPartInst* material = RPartInstNew();
    material->kind = PART_MATERIAL;
    RPartInstAddToDecl(chair, material);

    RInstInit* value = RInstInitNew();
    RInstInitEmpty(value);
    value->sourceKind = RINSTSRC_VALUE;
    value->target.share = 1;
    value->target.length = 2;
    value->target.steps = static_cast<uint16_t*>(RMemAlloc(4));
    RInstInitAddToDecl(chair, value);
    RInstInit* copy = RInstInitNew();
    RInstInitEmpty(copy);
    copy->sourceKind = RINSTSRC_COPY;
    copy->source.copy.path.steps = static_cast<uint16_t*>(RMemAlloc(4));
    RInstInitAddToDecl(scene, copy);

    REventDef* event = REventDefNew();
    RSummaryAddToDecl(event, RSummaryNew());
    REventDefAddToFile(proj, event);
    RDeclContentsAdd(event, REventInstNew(1, 0, 0));
    RActionDefAddToFile(proj, RActionDefNew());

    // A document instance with its own block and a scene twin with an undo list.
    RPartInst* doc = RPartInstNew();
    doc->kind = PART_DOCUMENT;
    doc->dataLoc = reinterpret_cast<intptr_t>(RMemAlloc(32));
    ASSERT_GE(RPartInstAddToFile(proj, doc), 0);
    RPartInst* twin = RPartInstNew();
    twin->kind = PART_SCENE;
    twin->undo = LListNew();
    RPartInstAddToDecl(doc, twin);
    twin->dataLoc = doc->dataLoc;

    EXPECT_GT(Made(), 0);
    RFileSubPtr(engine(), proj);
    EXPECT_EQ(RFileDel(proj), RC_OK);
    EXPECT_EQ(Fakes().undoListsDeleted, 1);
    EXPECT_EQ(Fakes().barTexts.back(), "Closing... proj.kvp");
    EXPECT_EQ(Fakes().barValues.back(), 100);
    EXPECT_FALSE(Fakes().barShown);
    EXPECT_EQ(cat->importRefCount, 1);   // the user's own opening still holds it

    RFileSubPtr(engine(), cat);
    EXPECT_EQ(RFileDel(cat), RC_OK);
    EXPECT_EQ(Made(), 0);
    EXPECT_EQ(RFileDel(nullptr), RC_FAIL);
}

TEST_F(RuntimeFile, MakingAFileFailsWithoutLeftovers)
{
    for (int32_t n = 0; n < 3; ++n) {
        gRMemFailAfter = n;
        EXPECT_EQ(RFileNew(), nullptr) << n;
        EXPECT_EQ(Made(), 0) << n;
    }
    gRMemFailAfter = -1;
    RFile* f = RFileNew();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->openFileIndex, -1);
    EXPECT_EQ(f->prop.kind, FILEKIND_PROJECT);
    EXPECT_EQ(f->modified, 0);
    EXPECT_EQ(f->prop.summary, nullptr);
    EXPECT_EQ(LHTableNumItems(f->decls), 0);
    EXPECT_EQ(f->decls->newArg1, 16);
    EXPECT_EQ(f->fileTable->newArg1, 8);
    EXPECT_EQ(f->strings->count, 0);
    EXPECT_EQ(RFileDel(f), RC_OK);
    EXPECT_EQ(Made(), 0);
}

TEST_F(RuntimeFile, PropertiesAndStart)
{
    RFileProp* a = RFilePropNew();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, FILEKIND_PROJECT);
    ASSERT_NE(a->summary, nullptr);
    RFileProp* b = RFilePropNew();
    b->kind = FILEKIND_CATALOG;
    b->word4 = 0x483;
    RSummary* own = a->summary;
    EXPECT_EQ(RFilePropCpy(a, b), a);
    EXPECT_EQ(a->kind, FILEKIND_CATALOG);
    EXPECT_EQ(a->word4, 0x483);
    EXPECT_EQ(a->summary, b->summary);   // shared now
    RFileProp none{};
    EXPECT_EQ(RFilePropCpy(&none, b), nullptr);
    a->summary = own;
    EXPECT_EQ(RFilePropDel(a), RC_OK);
    EXPECT_EQ(RFilePropDel(b), RC_OK);
    EXPECT_EQ(Made(), 0);

    RInitBlock four{4}, three{3};
    EXPECT_EQ(RInitialize(&four), RC_OK);
    EXPECT_EQ(RInitialize(&three), RC_FAIL);
    EXPECT_EQ(RInitialize(nullptr), RC_FAIL);
    EXPECT_EQ(RTerminate(), RC_OK);
}
