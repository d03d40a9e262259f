// The engine's resource 133, the Imported Images catalog template: its exact size and
// header, what the reader makes of it, and that a read, packed and written copy is the same
// file byte for byte.
#include <windows.h>
#include <string.h>
#include "kvdbr.h"
#include "kvdrb.h"
#include "kvengine_private.h"
#include "host.h"
#include "shipped.h"

namespace {

// Gives an empty vector when the module or the resource is not found, which the callers' checks
// then report.
std::vector<uint8_t> Resource133()
{
    std::string dll = BinDir() + "kvengine.dll";
    // Mapped as data only: the module's code is not run, just its resources read.
    HMODULE module = LoadLibraryExA(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return {};
    std::vector<uint8_t> bytes;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(133), MAKEINTRESOURCEA(10));   // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    // The pointer leads into the mapped module, so the bytes are copied before FreeLibrary unmaps
    // it.
    if (data)
        bytes.assign(data, data + SizeofResource(module, found));
    FreeLibrary(module);
    return bytes;
}

// Copies because the offsets used, 30 and 50, are not multiples of four. The caller makes sure
// that four bytes are there.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

RFile* Read(const std::vector<uint8_t>& bytes)
{
    // Starts as null, so the callers' ASSERT_TRUE stops a test whose read delivered no file.
    RFile* f = nullptr;
    EXPECT_EQ(cg::HostRead(bytes, "import.kvc", &f), RC_OK);
    return f;
}

const RFileTabItem* Entry(RFile* f, int32_t i)
{
    return static_cast<const RFileTabItem*>(LHTableItemGet(f->fileTable, i));
}

TEST(ImportedImagesTemplate, IsTheCatalogOfExactly1207Bytes)
{
    std::vector<uint8_t> b = Resource133();
    // Must hold before the fixed offsets below are read, so it ends the test on failure.
    ASSERT_EQ(b.size(), 1207u);
    // The text has 17 characters; the 18th byte compared is its terminating zero, which the file
    // stores as well.
    EXPECT_EQ(memcmp(b.data(), "#KVML V1.0 binary", 18), 0);
    EXPECT_EQ(U32(b, 30), static_cast<uint32_t>(FILEKIND_CATALOG));
    // The word at 50 counts the bytes from offset 52 to the end: 1207 - 52 = 1155, which is 0x483.
    EXPECT_EQ(U32(b, 50), b.size() - 52);
    EXPECT_EQ(U32(b, 50), 0x483u);
}

TEST(ImportedImagesTemplate, ReadsAsTheSampleCatalog)
{
    std::vector<uint8_t> bytes = Resource133();
    RFile* f = Read(bytes);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->prop.kind, FILEKIND_CATALOG);

    const char* strings[] = {"Imported Images", "http://www.example.com", "Background images", "Backgrounds",
                             "Materials", "Pictures", "Materials and Pictures"};
    LListItem* head = LListHead(f->strings);
    ASSERT_TRUE(head);
    EXPECT_EQ(static_cast<RStringTable*>(head->data)->count, 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(StringOf(f, i), strings[i]);

    struct {
        const char* name;
        SummaryID id;
    } entries[] = {{"import.kvc", ID(0, 47495220, 0)}, {"univ.kvb", ID(0, 23803200, 0)},
                   {"basic.kvb", ID(0, 48541750, 0)}};
    EXPECT_EQ(LHTableNumItems(f->fileTable), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const RFileTabItem* e = Entry(f, i);
        ASSERT_TRUE(e);
        // Skips the lead character that stored names carry before their text.
        EXPECT_STREQ(e->name + 1, entries[i].name);
        // Compares all three words of the identifier at once.
        EXPECT_EQ(memcmp(&e->id, &entries[i].id, sizeof(SummaryID)), 0) << entries[i].name;
    }
    // univ.kvb's scene base (slot 26) for three scenes, its document base (slot 27) for two.
    HTable* univ = Entry(f, 1)->imports;
    ASSERT_TRUE(univ);
    const struct {
        int32_t slot;
        uint32_t number;
        int32_t references;
    } items[] = {{26, 213, 3}, {27, 224, 2}};
    // The order of the items matters as well: the base nodes checked further down refer to them as
    // 0 and 1.
    for (int32_t i = 0; i < 2; ++i) {
        const RImportItem* item = static_cast<const RImportItem*>(HTableItemGet(univ, i));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->declIndex, items[i].slot);
        EXPECT_EQ(item->id.w[2], items[i].number);
        // The slot's state serves as the reference count. The definitions listed below have three
        // scenes and two documents, hence 3 and 2.
        EXPECT_EQ(univ->slots[i].state, items[i].references);
    }
    // basic.kvb is listed though nothing is imported from it; no table and an empty table are both
    // accepted.
    EXPECT_TRUE(!Entry(f, 2)->imports || Entry(f, 2)->imports->usedCount == 0);

    const RSummary* s = f->prop.summary;
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id.w[1], 47495220u);
    EXPECT_STREQ(s->shortName, "Imported Images");
    EXPECT_EQ(s->flags, 23u);
    EXPECT_EQ(s->nameIndex, 0);
    EXPECT_EQ(s->urlIndex, 1);

    // Seven declarations: the two import markers, then the five definitions.
    EXPECT_EQ(LHTableNumItems(f->decls), 7);
    // Entry 0 of the file table is the catalog itself, so the markers are one behind: slot 0
    // stands for entry 1, univ.kvb, and slot 1 for entry 2, basic.kvb.
    for (int32_t slot = 0; slot < 2; ++slot) {
        const RImport* marker = static_cast<const RImport*>(LHTableItemGet(f->decls, slot));
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->code, DECL_IMPORT);
        EXPECT_EQ(marker->fileTabIndex, slot + 1);
    }
    const struct {
        PartKind kind;
        SummaryID id;
        const char* shortName;
        int32_t nameIndex;
        // Counted with the two markers in front, so the first definition is slot 2. BGDoc's {2} is
        // therefore BGScene, and Doc's {4, 5} are TxScene and PicScene.
        std::vector<int32_t> holds;     // declaration slots of its part instances
    } defs[] = {{PART_SCENE, ID(0, 47517660, 0x03010000), "BGScene", 2, {}},
                {PART_DOCUMENT, ID(0, 47517660, 0x03000000), "BGDoc", 3, {2}},
                {PART_SCENE, ID(0, 47604060, 0x03010000), "TxScene", 4, {}},
                {PART_SCENE, ID(0, 47607660, 0x03010000), "PicScene", 5, {}},
                {PART_DOCUMENT, ID(0, 47604060, 0x03000000), "Doc", 6, {4, 5}}};
    for (int32_t i = 0; i < 5; ++i) {
        const RPartDef* d = static_cast<const RPartDef*>(LHTableItemGet(f->decls, i + 2));
        ASSERT_TRUE(d && d->code == DECL_PART_DEF) << "slot " << i + 2;
        EXPECT_EQ(d->kind, defs[i].kind);
        EXPECT_EQ(memcmp(&d->summary->id, &defs[i].id, sizeof(SummaryID)), 0) << defs[i].shortName;
        EXPECT_STREQ(d->summary->shortName, defs[i].shortName);
        EXPECT_EQ(d->summary->nameIndex, defs[i].nameIndex);
        // The base node refers to univ's item 0 (scenes) or 1 (documents).
        const RNodeInst* base = static_cast<const RNodeInst*>(LHTableItemGet(d->contents, 0));
        ASSERT_TRUE(base);
        EXPECT_EQ(base->fileTabIndex, 1);
        EXPECT_EQ(base->defIndex, defs[i].kind == PART_SCENE ? 0 : 1);
        std::vector<int32_t> holds;
        // The walk passes over whatever is not a part instance, so the base node at item 0 does
        // not appear in the list and a bare scene gives an empty one.
        ForEachPart(d->contents, nullptr, [&](RPartInst* p, void*) { holds.push_back(p->defIndex); });
        EXPECT_EQ(holds, defs[i].holds) << defs[i].shortName;
    }
    // This file was never added to the engine's open files, so deleting it is enough, unlike in
    // the next test.
    RFileDel(f);
}

TEST(ImportedImagesTemplate, OpensWithTheShippedDefinitionsIntoTwoDocuments)
{
    // Kept to the end, where the written file is compared with it.
    std::vector<uint8_t> bytes = Resource133();
    RFile* f = Read(bytes);
    ASSERT_TRUE(f);
    // Instanced by the engine as an opened file is.
    int32_t index = RFileAdd(EngineGet(), f);
    ASSERT_GE(index, 0);
    ASSERT_EQ(EFileInst(f, index), RC_OK);
    EXPECT_TRUE(FakeShellReportsTake().empty());
    int32_t documents = 0;
    // After instancing, the declaration table holds instances beside the definitions. The code has
    // to be tested as well as the kind, or the document definitions could be counted too.
    for (int32_t s = LHTableHead(f->decls); s >= 0; s = LHTableItemNext(f->decls, s)) {
        const RPartInst* p = static_cast<const RPartInst*>(LHTableItemGet(f->decls, s));
        if (p && p->code == DECL_PART_INST && p->kind == PART_DOCUMENT)
            ++documents;
    }
    EXPECT_EQ(documents, 2);

    // Packed and written again, it is the same file.
    ASSERT_EQ(RFileCompress(f), RC_OK);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "integration-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\import.kvc";
    UStr name = UStrBuildCpy(nullptr, '1', path.c_str());
    EXPECT_EQ(RBSave(f, name, nullptr, FILEKIND_CATALOG), RC_OK);
    UStrDel(name);
    // Equality also shows that the instances made above leave no trace in the file: they exist in
    // memory and are not written.
    EXPECT_EQ(FileBytes(path), bytes);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
    // Undone in reverse: the tree is destroyed while the index still stands for this file, then
    // the file leaves the engine's table, and only then is it deleted.
    ESWorldTreeDestroy(index);
    RFileSub(EngineGet(), index);
    EXPECT_EQ(RFileDel(f), RC_OK);
}

} // namespace
