// Reading the Imported Images catalog template, declaring, compiling and linking it against a
// built-in definitions file written by the writer, writing it back, and refusing damaged
// copies of it.
#include <functional>
#include "support.h"

namespace {

// Gives the string table at the head of the list, the one whose strings the tests look up by
// index. The list must hold a table, as the head is used without a check for null.
RStringTable* FirstTable(RFile* f)
{
    return static_cast<RStringTable*>(LListHead(f->strings)->data);
}

RFileTabItem* Entry(RFile* f, int32_t slot)
{
    return static_cast<RFileTabItem*>(LHTableItemGet(f->fileTable, slot));
}

// Gives the top-level declaration in a slot as a T. The cast is unchecked, so T has to match the
// record in that slot: in the catalog template slots 0 and 1 are RImport and slots 2 to 6 are
// RPartDef.
template <typename T> T* Decl(RFile* f, int32_t slot)
{
    return static_cast<T*>(LHTableItemGet(f->decls, slot));
}

// Does the same for the contents of a declaration, reading them through RPartDef, so decl must be
// a part definition. In the template's definitions slot 0 is the base node and part instances
// follow from slot 1.
template <typename T> T* Child(void* decl, int32_t slot)
{
    return static_cast<T*>(LHTableItemGet(static_cast<RPartDef*>(decl)->contents, slot));
}

// IDCompare answers 1 for a match, not 0 as strcmp does.
bool SameID(const SummaryID& a, const SummaryID& b)
{
    return IDCompare(&a, &b) == 1;
}

} // namespace

TEST_F(NativeTest, CatalogTemplateReadsIntoTheRuntimeModel)
{
    std::vector<uint8_t> bytes = ImportedImagesCatalog();
    ASSERT_EQ(bytes.size(), 1207u);
    // The word at 50 holds the file size less 52: 1207 - 52 = 1155 = 0x483. The reader leaves it
    // in prop.word4.
    EXPECT_EQ(Get32(bytes, 50), 0x483u);

    ResultCode rc;
    RFile* f = Keep(ReadBytes(bytes, &rc));
    ASSERT_EQ(rc, RC_OK);
    EXPECT_EQ(f->prop.kind, FILEKIND_CATALOG);
    EXPECT_EQ(f->prop.word4, 0x483);
    EXPECT_FALSE(gFakeShell.barValues.empty());
    EXPECT_EQ(gFakeShell.barValues.back(), 100);

    ASSERT_EQ(f->strings->count, 1);
    RStringTable* t = FirstTable(f);
    ASSERT_EQ(t->count, 7);
    EXPECT_EQ(TextOf(t->strings[0]), "Imported Images");
    EXPECT_EQ(TextOf(t->strings[1]), "http://www.example.com");
    EXPECT_EQ(TextOf(t->strings[6]), "Materials and Pictures");

    ASSERT_EQ(LHTableNumItems(f->fileTable), 3);
    EXPECT_EQ(TextOf(Entry(f, 0)->name), "import.kvc");
    EXPECT_EQ(TextOf(Entry(f, 1)->name), "univ.kvb");
    EXPECT_EQ(TextOf(Entry(f, 2)->name), "basic.kvb");
    EXPECT_TRUE(SameID(Entry(f, 1)->id, ID(0, kUniv, 0)));
    EXPECT_EQ(Entry(f, 1)->openFileIndex, -1);
    // The slot in this table is what a reference's defIndex counts, while declIndex is the slot in
    // the other file: item 0 stands for declaration 26 of univ.kvb.
    HTable* univ = Entry(f, 1)->imports;
    ASSERT_NE(univ, nullptr);
    RImportItem* scenes = static_cast<RImportItem*>(HTableItemGet(univ, 0));
    RImportItem* docs = static_cast<RImportItem*>(HTableItemGet(univ, 1));
    ASSERT_TRUE(scenes && docs);
    EXPECT_EQ(scenes->declIndex, 26);
    EXPECT_TRUE(SameID(scenes->id, ID(0, kUniv, 213)));
    // The slot's state is the use count: three scenes have item 0 as their base and two documents
    // have item 1.
    EXPECT_EQ(univ->slots[0].state, 3);
    EXPECT_EQ(docs->declIndex, 27);
    EXPECT_EQ(univ->slots[1].state, 2);
    // An import marker with no items still gives its entry a table, an empty one.
    ASSERT_NE(Entry(f, 2)->imports, nullptr);
    EXPECT_EQ(Entry(f, 2)->imports->usedCount, 0);

    RSummary* s = f->prop.summary;
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(SameID(s->id, ID(0, 47495220, 0)));
    EXPECT_STREQ(s->shortName, "Imported Images");
    EXPECT_EQ(s->flags, 23u);
    EXPECT_EQ(s->nameIndex, 0);
    EXPECT_EQ(s->urlIndex, 1);

    // The file stores 8 declaration records but fills 7 slots: the file's own summary goes to
    // prop.summary and takes no slot.
    ASSERT_EQ(LHTableNumItems(f->decls), 7);
    EXPECT_EQ(Decl<RImport>(f, 0)->fileTabIndex, 1);
    EXPECT_EQ(Decl<RImport>(f, 1)->fileTabIndex, 2);
    const PartKind kinds[] = {PART_SCENE, PART_DOCUMENT, PART_SCENE, PART_SCENE, PART_DOCUMENT};
    const char* names[] = {"BGScene", "BGDoc", "TxScene", "PicScene", "Doc"};
    for (int32_t slot = 2; slot <= 6; ++slot) {
        RPartDef* d = Decl<RPartDef>(f, slot);
        ASSERT_EQ(d->code, DECL_PART_DEF);
        EXPECT_EQ(d->kind, kinds[slot - 2]);
        EXPECT_STREQ(d->summary->shortName, names[slot - 2]);
        EXPECT_EQ(d->summary->nameIndex, slot);
        RNodeInst* base = Child<RNodeInst>(d, 0);
        ASSERT_EQ(base->code, DECL_NODE_INST);
        EXPECT_EQ(base->fileTabIndex, 1);
        // The reference is stored as one word: 0x01000000 is entry 1, item 0, and 0x01000001 is
        // entry 1, item 1.
        EXPECT_EQ(base->defIndex, kinds[slot - 2] == PART_SCENE ? 0 : 1);
    }
    RPartDef* doc = Decl<RPartDef>(f, 6);
    // The base node, then two parts. Their fileTabIndex 0 means this file, so defIndex is a slot
    // in its own declarations: 4 is TxScene and 5 is PicScene.
    ASSERT_EQ(LHTableNumItems(doc->contents), 3);
    EXPECT_EQ(Child<RPartInst>(doc, 1)->defIndex, 4);
    EXPECT_EQ(Child<RPartInst>(doc, 2)->defIndex, 5);
    EXPECT_EQ(Child<RPartInst>(doc, 2)->fileTabIndex, 0);
    EXPECT_EQ(Child<RPartInst>(Decl<RPartDef>(f, 3), 1)->defIndex, 2);
}

// The summary is itself a record in the declarations block, behind the two import markers, so the
// scan has to get that far and still leave decls empty.
TEST_F(NativeTest, ScanTakesTheHeaderOnly)
{
    ResultCode rc;
    RFile* f = Keep(ReadBytes(ImportedImagesCatalog(), &rc, true));
    ASSERT_EQ(rc, RC_OK);
    EXPECT_EQ(f->prop.kind, FILEKIND_CATALOG);
    ASSERT_NE(f->prop.summary, nullptr);
    EXPECT_TRUE(SameID(f->prop.summary->id, ID(0, 47495220, 0)));
    EXPECT_EQ(FirstTable(f)->count, 7);
    EXPECT_EQ(LHTableNumItems(f->fileTable), 3);
    EXPECT_EQ(LHTableNumItems(f->decls), 0);
}

// Declared, compiled and linked against a "univ.kvb" that the writer made, the template gives
// its two document instances; packed and written back it is the same 1207 bytes, and read
// again the same model.
TEST_F(NativeTest, CatalogTemplateLinksAndWritesBackUnchanged)
{
    // UnivModel puts its Scene in slot 26 and its Document in slot 27, the declIndex values of the
    // template's import items.
    RFile* univ = Keep(UnivModel());
    ASSERT_EQ(SaveAs(univ, "univ.kvb"), RC_OK);
    const std::vector<uint8_t> bytes = ImportedImagesCatalog();
    {
        FILE* out = fopen(PathOf("Imported_Images.kvc").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
    }
    ResultCode rc;
    RFile* f = Keep(ReadPath(PathOf("Imported_Images.kvc"), &rc));
    ASSERT_EQ(rc, RC_OK);
    // Taken before linking, which adds the document instances to the declarations and would change
    // the dump.
    const std::string model = Dump(f);

    ASSERT_EQ(Instance(f), RC_OK);
    EXPECT_EQ(DocumentInstances(f), 2);
    // The engine opened the definitions file the template refers to, by its name in the
    // program's folder.
    RFile* opened = nullptr;
    const SummaryID univID = ID(0, kUniv, 0);
    ASSERT_EQ(RFileFromID(nullptr, &univID, &opened), RC_OK);
    // SaveAs took univ off the engine's list after writing it, so the engine has to read a copy of
    // its own from disk. The two open files are that copy and f.
    EXPECT_NE(opened, univ);
    EXPECT_EQ(TextOf(opened->file->name), PathOf("univ.kvb"));
    EXPECT_EQ(LHTableNumItems(EngineGet()->openFiles), 2);
    EXPECT_TRUE(gFakeShell.reports.empty());

    ASSERT_EQ(RFileCompress(f), RC_OK);
    f->modified = FILEMARK_MODIFIED;
    // A null path saves over the file that was read, and entry 0 keeps its stored name,
    // import.kvc. Saving to a new path renames that entry, which would change the bytes.
    ASSERT_EQ(RBSave(f, nullptr, nullptr, f->prop.kind), RC_OK);
    EXPECT_EQ(FileBytes(PathOf("Imported_Images.kvc")), bytes);
    EXPECT_EQ(f->modified, FILEMARK_CLEAN);
    EXPECT_FALSE(FileThere(PathOf("Imported_Images.kvc.tmp")));

    RFile* again = Keep(ReadPath(PathOf("Imported_Images.kvc"), &rc));
    ASSERT_EQ(rc, RC_OK);
    EXPECT_EQ(Dump(again), model);
}

// Damaged copies of the template: each is refused with 105 and leaves the file empty.
TEST_F(NativeTest, DamagedTemplateIsRefused)
{
    // Some of these words straddle two fields. At 20 the u32 takes two zero bytes and the 16-bit
    // version, so 0x01110000 makes version 0x0111. At 467 it takes a record code and the low half
    // of its length, so 0x00820092 changes the code alone.
    struct Case {
        const char* what;
        size_t at;          // the u32 changed, checked against its value first
        uint32_t was;
        uint32_t now;
    };
    // The offsets follow the layout ImportedImagesCatalog writes. A record starts with a 2-byte
    // code and a 4-byte body length, so the declarations record at 299 has its length at 301: 1207
    // - 305 = 902. A string that gets longer moves everything behind it.
    const Case cases[] = {
        {"magic", 0, 0x4D564B23, 0x4D564B24},
        {"format version", 20, 0x01100000, 0x01110000},
        {"file kind", 30, 2, 3},
        {"length word", 50, 0x483, 0x484},
        {"string count beyond the table", 74, 7, 0xFFFFFFF0},
        {"file table count 0", 202, 3, 0},
        {"declarations length beyond the file", 301, 902, 0xFFFFFF00},
        {"file summary name index", 439, 0, 7},
        {"file summary URL index", 459, 1, 0xFFFFFFFE},
        {"import marker for a missing entry", 315, 1, 3},
        {"scene base names a missing import item", 493, 0x01000000, 0x01000002},
        {"document part names a missing slot", 1173, 4, 7},
        {"document part names an import marker", 1173, 4, 0},
        {"document holds itself", 1173, 4, 6},
        {"part instance at the top level", 467, 0x00820090, 0x00820092},
    };
    // Several values lie just outside a range: seven strings have indices 0 to 6, so 7 is the
    // first beyond them, and 0xFFFFFFFE is -2, not the -1 that stands for no string. Slot 6 is the
    // document itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = ImportedImagesCatalog();
        // Stops the test if the layout has moved; the change would otherwise hit some other field
        // and might be refused for another reason.
        ASSERT_EQ(Get32(bytes, c.at), c.was);
        Put32(bytes, c.at, c.now);
        ResultCode rc;
        RFile* f = ReadBytes(bytes, &rc);
        EXPECT_EQ(rc, RC_FILE_INVALID);
        EXPECT_TRUE(ModelEmpty(f));
        EXPECT_EQ(f->prop.kind, FILEKIND_PROJECT);
        RFileDel(f);
    }

    // Cut short or padded, with the length word telling the truth.
    for (int change : {-1, -600, +1}) {
        std::vector<uint8_t> bytes = ImportedImagesCatalog();
        // Adding as int lets the change be negative. Cutting 600 leaves 607 bytes, which ends
        // inside the 6-byte header of the second definition at 603.
        bytes.resize(static_cast<size_t>(static_cast<int>(bytes.size()) + change));
        LengthFix(bytes);
        ResultCode rc;
        RFile* f = ReadBytes(bytes, &rc);
        EXPECT_EQ(rc, RC_FILE_INVALID) << change;
        EXPECT_TRUE(ModelEmpty(f));
        RFileDel(f);
    }
}

TEST_F(NativeTest, ReaderChecksItsArguments)
{
    EXPECT_EQ(BRInitialize(), RC_OK);
    EXPECT_EQ(BRTerminate(), RC_OK);
    EXPECT_EQ(BROpen(nullptr), RC_FAIL);
    EXPECT_EQ(BRRead(nullptr), RC_FAIL);
    RFile* f = RFileNew();
    EXPECT_EQ(BRRead(f), RC_FAIL);      // no FileT
    EXPECT_EQ(BRClose(f), RC_FAIL);
    RFileDel(f);

    // A file that already holds a model is not read into.
    ResultCode rc;
    std::vector<uint8_t> bytes = ImportedImagesCatalog();
    RFile* full = Keep(ReadBytes(bytes, &rc));
    ASSERT_EQ(rc, RC_OK);
    // ReadBytes closed the file, so it is opened again here; otherwise the refusal could be put
    // down to the closed file.
    ASSERT_EQ(BROpen(full), RC_OK);
    EXPECT_EQ(BRRead(full), RC_FAIL);
    BRClose(full);

    // A missing file gives the file services' code.
    rc = RC_OK;
    // An RFile comes back even when opening fails, so it still has to be deleted.
    RFile* missing = ReadPath(PathOf("nothere.kvc"), &rc);
    EXPECT_EQ(rc, RC_FILE_NOT_FOUND);
    RFileDel(missing);
}
