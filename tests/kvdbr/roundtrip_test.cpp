// Writing models and reading them back: every stored record comes back as it was, stored
// pictures and 3D models keep their bytes and are made into a texture and a clump again, the
// instance tree is left out, and saving replaces the target only when the write is complete.
#include <windows.h>
#include <string.h>
#include "dib.h"
#include "load3ds.h"
#include "support.h"

namespace {

RStringTable* FirstTable(RFile* f)
{
    return static_cast<RStringTable*>(LListHead(f->strings)->data);
}

// Lets ValueInitAdd set the target path and add the initialiser to decl, then turns the value
// source into a copy source. Dump goes by sourceKind to choose between source.value and
// source.copy, so it changes together with the copy fields. The steps are a malloc'd copy, since
// the vector goes away on return.
RInstInit* CopyInitAdd(void* decl, std::vector<uint16_t> target, std::vector<uint16_t> source)
{
    RInstInit* init = ValueInitAdd(decl, std::move(target), 0);
    init->sourceKind = RINSTSRC_COPY;
    init->source.copy.path.share = 1;
    init->source.copy.path.length = static_cast<int32_t>(source.size());
    init->source.copy.path.steps = static_cast<uint16_t*>(malloc(source.size() * sizeof(uint16_t)));
    memcpy(init->source.copy.path.steps, source.data(), source.size() * sizeof(uint16_t));
    init->source.copy.spare = 0;
    return init;
}

// Every kind of record the format stores, in one file: several string tables (one string
// 16-bit), two referenced files (one import table with a free slot), node, event and action
// definitions and instances, parts with own summaries and own nested contents, initialisers
// of every source, a definition whose contents start with a part and a top-level node.
RFile* RichModel()
{
    // The references and paths below have slot numbers written out, so a declaration added or
    // moved changes what they name. Slots 0 and 1 go to the import markers that EntryAdd makes;
    // the definitions start at slot 2.
    const uint32_t me = 0x1234;
    RFile* f = ModelNew(FILEKIND_TEMPLATE, "rich.kvt", ID(0, me, 0), "Rich");
    // The values differ from field to field, so two fields swapped on the way would show in the
    // dump.
    f->prop.word1 = 5;
    f->prop.short1 = 6;
    f->prop.short2 = 7;
    f->prop.word2 = 8;
    f->prop.word3 = 9;
    RSummary* s = f->prop.summary;
    s->version = 0x110;
    s->time = 12345;
    s->flags = RSUMMARY_LISTED | RSUMMARY_KEEPLOCAL;
    s->urlIndex = StringAdd(f, "http://www.example.com");
    // The leading character gives the width: '2' for 16-bit text and '1' for 8-bit. StringAdd
    // makes 8-bit strings, so this one is added by hand.
    UStr wide = UStrBuildCpy(nullptr, '2', L"Wide name");
    RStringTableAddString(wide, FirstTable(f));
    UStrDel(wide);
    // The wide string comes third in the table, after the name and the URL, so the index is 2.
    s->infoIndex = FirstTable(f)->count - 1;
    RStringTable* second = RStringTableNew();
    second->first = 7;
    RStringTableAdd(f, second);
    // Added by hand as well, because StringAdd puts its strings in the first table.
    UStr other = UStrBuildCpy(nullptr, '1', "Second table");
    RStringTableAddString(other, second);
    UStrDel(other);

    // EntryAdd returns the slot in the file table, not the declaration slot. Entry 0 is the file
    // itself, so univ is 1 and cat is 2.
    int32_t univ = EntryAdd(f, "univ.kvb", ID(0, kUniv, 0));                 // decl slot 0
    ImportItemAdd(f, univ, 26, ID(0, kUniv, 213), 2);
    ImportItemAdd(f, univ, 27, ID(0, kUniv, 224), 1);
    int32_t cat = EntryAdd(f, "other.kvc", ID(0, 77, 0));                   // decl slot 1
    ImportItemAdd(f, cat, 5, ID(0, 77, 5), 1);
    int32_t gone = ImportItemAdd(f, cat, 6, ID(0, 77, 6), 0);
    ImportItemAdd(f, cat, 7, ID(0, 77, 7), 4);
    // Taking out the middle item leaves slots 0 and 2 in use and slot 1 free. Chair refers to slot
    // 2 further down, so the gap has to survive writing and reading.
    HTable* items = static_cast<RFileTabItem*>(LHTableItemGet(f->fileTable, cat))->imports;
    RImportItemDel(static_cast<RImportItem*>(HTableSub(items, gone)));

    RNodeDef* record = NodeDefAdd(f, ID(0, me, 2), "Record");               // slot 2
    record->subtype = 3;
    NodeInstAdd(record, 0, PRIM_FLOAT, -1);
    NodeInstAdd(record, 0, PRIM_INT32, -1);
    // Dump prints the state, so an instance marked as gone has to be stored with its mark.
    NodeInstAdd(record, 0, PRIM_BYTE, -1)->state = PARTSTATE_GONE;
    NodeInstAdd(record, 0, PRIM_NONE, -1);
    // A path starts with a declaration slot and goes on through contents slots: {2, 0} is the
    // first node of Record, the float.
    ValueInitAdd(record, {2, 0}, 1.5f);

    REventDef* event = REventDefNew();                                      // slot 3
    event->subtype = 2;
    RSummaryAddToDecl(event, SummaryMake(f, ID(0, me, 3), "Clicked"));
    REventDefAddToFile(f, event);
    REventInst* fired = REventInstNew(1, 4, 8);
    LHTableAdd(event->contents, LHT_ANY, fired);
    RSummaryBasic* named = RSummaryBasicNew();
    named->nameIndex = StringAdd(f, "On click");
    RSummaryBasicAddToDecl(fired, named);
    // The action sits in the contents of the event instance, which sits in those of the event
    // definition, so contents are nested two deep here.
    LHTableAdd(fired->contents, LHT_ANY, RActionInstNew(2, 4, 0));
    RActionDef* action = RActionDefNew();                                   // slot 4
    action->subtype = 2;
    RActionDefAddToFile(f, action);

    RPartDef* chair = PartDefAdd(f, PART_3D, ID(0, me, 5), "Chair");        // slot 5
    NodeInstAdd(chair, univ, 0);
    RPartInst* paint = PartInstAdd(chair, cat, 2);
    RSummaryBasic* red = RSummaryBasicNew();
    // The short name differs from the indexed one, so filling one from the other while reading
    // would show.
    strcpy(red->shortName, "Red");
    red->nameIndex = StringAdd(f, "Red paint");
    RSummaryBasicAddToDecl(paint, red);

    RPartDef* room = PartDefAdd(f, PART_SCENE, ID(0, me, 6), "Room");       // slot 6
    NodeInstAdd(room, univ, 0);
    // Slot 1 of Room, an instance of Chair with contents of its own. The initialiser added to it
    // still has a path that starts from the top, with 6 for Room and 1 for this instance.
    RPartInst* placed = PartInstAdd(room, 0, 5);
    PartInstAdd(placed, cat, 0);
    ValueInitAdd(placed, {6, 1, 0x8000, 0, 2}, 0.25f);
    CopyInitAdd(room, {6, 0, 3}, {6, 0, 4});
    ValueInitAdd(room, {6, 0, 5}, 2.0f)->state = PARTSTATE_GONE;
    // The 0 clears the first four value bytes. The kind and the lowest byte then make it the
    // integer 42, as the bytes are little-endian.
    RInstInit* number = ValueInitAdd(room, {6, 0, 6}, 0);
    number->source.value.kind = RINSTVAL_INT;
    number->source.value.bytes[0] = 42;

    RPartDef* box = PartDefAdd(f, PART_CONTAINER, ID(0, me, 7), nullptr);   // slot 7
    PartInstAdd(box, 0, 5);
    NodeInstAdd(box, univ, 0);

    RPartDef* doc = PartDefAdd(f, PART_DOCUMENT, ID(0, me, 8), "Doc");      // slot 8
    NodeInstAdd(doc, univ, 1);
    PartInstAdd(doc, 0, 6);
    // -1 is no slot at all; it has to come back as -1.
    PartInstAdd(doc, 0, -1);

    // Added to the file and not to a definition, so it takes a declaration slot of its own. For a
    // node, entry 0 goes with a PRIM_ value in defIndex.
    RNodeInst* top = RNodeInstNew();                                        // slot 9
    top->fileTabIndex = 0;
    top->defIndex = PRIM_INT32;
    RNodeInstAddToFile(f, top);
    return f;
}

// A 2 x 2 picture as JPEG bytes, through the engine's picture writer.
std::vector<uint8_t> SmallJpeg()
{
    HGLOBAL dib = EDIBAlloc(2, 2, 24);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 256);
    FileT* out = MemOutputFileTNew(block, 256, 256, 1);
    // Stays empty if the memory file cannot be made or opened or the picture cannot be saved.
    std::vector<uint8_t> bytes;
    if (out && FileOpen(out) == RC_OK && EDIBSave(dib, out, "jpg") == RC_OK) {
        // position is the number of bytes written; the rest of the block is not part of the
        // picture.
        bytes.assign(out->memPtr, out->memPtr + out->position);
        FileClose(out);
    }
    // The memory file may have replaced the block while growing beyond 256 bytes, so the handle is
    // taken from it, and before FileTDel. Without a memory file the first block is the one to
    // free.
    HGLOBAL grown = out ? out->memHandle : block;
    FileTDel(out);
    GlobalFree(grown);
    EDIBDestroy(dib);
    return bytes;
}

// Makes a picture definition from encoded bytes. RTEXTURE_KEEP_BYTES leaves those bytes in the
// render data beside the texture, and the round trip compares them. The name is set last, because
// it lives in the render data, which must be there by then.
RPartDef* PictureAdd(RFile* f, uint32_t n, const char* name, const std::vector<uint8_t>& bytes, int32_t format)
{
    RPartDef* d = PartDefAdd(f, PART_PICTURE, ID(0, 0x55, n), name);
    FileT* in = MemInputFileTNew(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    FileOpen(in);
    EXPECT_EQ(RCreateTexture(in, static_cast<int32_t>(bytes.size()), d, format, RTEXTURE_KEEP_BYTES), RC_OK);
    FileTDel(in);
    static_cast<RPictureRender*>(d->render)->name = Text(std::string(name) + (format == RIMAGE_BMP ? ".bmp" : ".jpg"));
    return d;
}

// The definitions take slots 0 to 3: Tile, Photo, Block and Sky. There is no EntryAdd and so no
// import marker in front of them, and the round-trip test finds them by these slots.
RFile* PicturesAndModels()
{
    RFile* f = ModelNew(FILEKIND_CATALOG, "pictures.kvc", ID(0, 0x55, 0), "Pictures");
    f->prop.summary->flags = RSUMMARY_DELETABLE;
    PictureAdd(f, 1, "Tile", SmallBmp(), RIMAGE_BMP);
    PictureAdd(f, 2, "Photo", SmallJpeg(), RIMAGE_JPEG);

    RPartDef* block = PartDefAdd(f, PART_3D, ID(0, 0x55, 3), "Block");
    RPartRenderInit(block);
    RPart3dRender* r = static_cast<RPart3dRender*>(block->render);
    std::vector<uint8_t> model = TriangleModel();
    r->name = Text("tri.3ds");
    r->size = static_cast<int32_t>(model.size());
    // The definition holds its own copy of the model file, and the importer reads from that copy,
    // so it has to be filled before the memory file is made over it.
    r->block = malloc(model.size());
    memcpy(r->block, model.data(), model.size());
    FileT* in = MemInputFileTNew(r->block, static_cast<uint32_t>(model.size()), 0);
    FileOpen(in);
    int32_t word = 4;
    // The conversion runs between Imp3DS_Initialize and Imp3DS_Uninitialize, and its result 0
    // means success.
    Imp3DS_Initialize(&word);
    EXPECT_EQ(Convert_3DS_RW(in, &r->clump, 0, 2, static_cast<uint32_t>(model.size())), 0);
    Imp3DS_Uninitialize();
    FileTDel(in);

    RPartDef* sky = PartDefAdd(f, PART_BACKGROUND, ID(0, 0x55, 4), "Sky");
    RPartRenderInit(sky);
    static_cast<RBackgroundRender*>(sky->render)->name = Text("sky.jpg");
    return f;
}

} // namespace

TEST_F(NativeTest, EveryStoredRecordComesBack)
{
    RFile* rich = Keep(RichModel());
    // Dumped before saving. Saving to a path gives entry 0 the name of the target, so the target
    // must be rich.kvt, the name RichModel uses, for the two dumps to agree.
    const std::string model = Dump(rich);
    ASSERT_EQ(SaveAs(rich, "rich.kvt"), RC_OK);
    const std::vector<uint8_t> bytes = FileBytes(PathOf("rich.kvt"));

    ResultCode rc;
    RFile* back = Keep(ReadPath(PathOf("rich.kvt"), &rc));
    ASSERT_EQ(rc, RC_OK);
    EXPECT_EQ(Dump(back), model);
    // Dump leaves word4 out, since it follows from the size of the written file, so it is checked
    // here on its own.
    EXPECT_EQ(back->prop.word4, static_cast<int32_t>(bytes.size() - 52));

    // Written again, the same bytes.
    ASSERT_EQ(RBSave(back, nullptr, nullptr, back->prop.kind), RC_OK);
    EXPECT_EQ(FileBytes(PathOf("rich.kvt")), bytes);
}

TEST_F(NativeTest, StoredPicturesAndModelsSurviveARoundTrip)
{
    RFile* original = Keep(PicturesAndModels());
    ASSERT_EQ(SaveAs(original, "pictures.kvc"), RC_OK);
    const std::vector<uint8_t> bytes = FileBytes(PathOf("pictures.kvc"));

    ResultCode rc;
    RFile* back = Keep(ReadPath(PathOf("pictures.kvc"), &rc));
    ASSERT_EQ(rc, RC_OK);
    // The dump has the stored bytes in full, a texture by its presence and a clump by its vertex
    // and polygon counts. Addresses stay out, as they differ between the two models.
    EXPECT_EQ(Dump(back), Dump(original));

    auto def = [&](int32_t slot) { return static_cast<RPartDef*>(LHTableItemGet(back->decls, slot)); };
    const std::vector<uint8_t> bmp = SmallBmp();
    RPictureRender* tile = static_cast<RPictureRender*>(def(0)->render);
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile->texture, nullptr);
    EXPECT_EQ(tile->format, RIMAGE_BMP);
    EXPECT_EQ(TextOf(tile->name), "Tile.bmp");
    ASSERT_EQ(tile->size, static_cast<int32_t>(bmp.size()));
    EXPECT_EQ(memcmp(tile->bytes, bmp.data(), bmp.size()), 0);
    RPictureRender* photo = static_cast<RPictureRender*>(def(1)->render);
    EXPECT_NE(photo->texture, nullptr);
    EXPECT_EQ(photo->format, RIMAGE_JPEG);
    EXPECT_GT(photo->size, 0);

    RPart3dRender* block = static_cast<RPart3dRender*>(def(2)->render);
    ASSERT_NE(block->clump, nullptr);
    EXPECT_EQ(RenderClumpVertexCount(block->clump), 3);
    EXPECT_EQ(RenderClumpPolygonCount(block->clump), 1);
    const std::vector<uint8_t> model = TriangleModel();
    ASSERT_EQ(block->size, static_cast<int32_t>(model.size()));
    EXPECT_EQ(memcmp(block->block, model.data(), model.size()), 0);
    EXPECT_EQ(TextOf(static_cast<RBackgroundRender*>(def(3)->render)->name), "sky.jpg");

    // Equal bytes mean that the JPEG was stored from its kept bytes; encoding the picture again
    // could change them.
    ASSERT_EQ(RBSave(back, nullptr, nullptr, back->prop.kind), RC_OK);
    EXPECT_EQ(FileBytes(PathOf("pictures.kvc")), bytes);
}

// The document instances that linking adds are not stored; a definition added after them
// is stored in their place, and what names it is renumbered with it.
TEST_F(NativeTest, InstanceTreeIsLeftOutAndSlotsBehindItRenumbered)
{
    ASSERT_EQ(SaveAs(Keep(UnivModel()), "univ.kvb"), RC_OK);
    ResultCode rc;
    RFile* f = Keep(ReadBytes(ImportedImagesCatalog(), &rc));
    ASSERT_EQ(rc, RC_OK);
    ASSERT_EQ(Instance(f), RC_OK);
    // The template's seven declarations and the two document instances, which take slots 7 and 8.
    ASSERT_EQ(LHTableNumItems(f->decls), 9);

    RPartDef* extra = PartDefAdd(f, PART_SCENE, ID(0, 99, 1), "Extra");
    ASSERT_EQ(LHTableTail(f->decls), 9);
    // Extra is in slot 9, so the path and the part instance added to Doc name it by 9.
    NodeInstAdd(extra, 1, 0);
    ValueInitAdd(extra, {9, 0, 2}, 0.5f);
    PartInstAdd(LHTableItemGet(f->decls, 6), 0, 9);
    ASSERT_EQ(RFileCompress(f), RC_OK);
    ASSERT_EQ(SaveAs(f, "extra.kvc"), RC_OK);

    RFile* back = Keep(ReadPath(PathOf("extra.kvc"), &rc));
    ASSERT_EQ(rc, RC_OK);
    // Nine declarations and Extra make 10, less the two instances left out. Extra moves from slot
    // 9 to 7.
    ASSERT_EQ(LHTableNumItems(back->decls), 8);
    RPartDef* stored = static_cast<RPartDef*>(LHTableItemGet(back->decls, 7));
    ASSERT_EQ(stored->code, DECL_PART_DEF);
    EXPECT_STREQ(stored->summary->shortName, "Extra");
    RInstInit* init = static_cast<RInstInit*>(LHTableItemGet(stored->contents, 1));
    ASSERT_EQ(init->code, DECL_INST_INIT);
    EXPECT_EQ(init->target.steps[0], 7);
    RPartDef* doc = static_cast<RPartDef*>(LHTableItemGet(back->decls, 6));
    // Doc already had its base node and two parts in slots 0 to 2, so the added instance is in
    // slot 3.
    RPartInst* added = static_cast<RPartInst*>(LHTableItemGet(doc->contents, 3));
    EXPECT_EQ(added->fileTabIndex, 0);
    EXPECT_EQ(added->defIndex, 7);

    // Linked again, it makes its two documents anew and nothing is missing.
    ASSERT_EQ(Instance(back), RC_OK);
    EXPECT_EQ(DocumentInstances(back), 2);
    EXPECT_TRUE(gFakeShell.reports.empty());
}

TEST_F(NativeTest, SaveAsRenamesTheFileAndFailedSavesKeepTheOldOne)
{
    RFile* f = Keep(ModelNew(FILEKIND_PROJECT, "first.kvp", ID(0, 3, 0), "First"));
    NodeInstAdd(NodeDefAdd(f, ID(0, 3, 1), "Record"), 0, PRIM_INT32);
    f->modified = FILEMARK_MODIFIED;
    UStr path = Text(PathOf("Design.kvt"));
    // The third argument is where the new kind goes once the save has succeeded.
    ASSERT_EQ(RBSave(f, path, &f->prop.kind, FILEKIND_TEMPLATE), RC_OK);
    UStrDel(path);
    EXPECT_EQ(f->prop.kind, FILEKIND_TEMPLATE);
    EXPECT_EQ(f->modified, FILEMARK_CLEAN);
    EXPECT_EQ(TextOf(f->file->name), PathOf("Design.kvt"));
    // Entry 0 describes the file itself and takes the bare file name, without the folder.
    EXPECT_EQ(TextOf(static_cast<RFileTabItem*>(LHTableItemGet(f->fileTable, 0))->name), "Design.kvt");
    EXPECT_FALSE(FileThere(PathOf("Design.kvt.tmp")));
    ResultCode rc;
    RFile* back = Keep(ReadPath(PathOf("Design.kvt"), &rc));
    ASSERT_EQ(rc, RC_OK);
    EXPECT_EQ(back->prop.kind, FILEKIND_TEMPLATE);
    EXPECT_EQ(TextOf(static_cast<RFileTabItem*>(LHTableItemGet(back->fileTable, 0))->name), "Design.kvt");

    // The temporary file cannot be made: the old file, the name and the mark stay.
    const std::vector<uint8_t> before = FileBytes(PathOf("Design.kvt"));
    // A folder under the temporary name keeps a file from being created there.
    ASSERT_TRUE(CreateDirectoryA(PathOf("Design.kvt.tmp").c_str(), nullptr));
    // The model now differs from the file on disk, so equal bytes below show that the old file was
    // left alone.
    NodeDefAdd(f, ID(0, 3, 2), "More");
    f->modified = FILEMARK_MODIFIED;
    rc = RBSave(f, nullptr, nullptr, FILEKIND_TEMPLATE);
    EXPECT_GE(rc, RC_FILE);
    EXPECT_LE(rc, RC_FILE_SERVER_FULL);
    EXPECT_EQ(FileBytes(PathOf("Design.kvt")), before);
    EXPECT_EQ(f->modified, FILEMARK_MODIFIED);
    // The folder has to go before the next saves, which are to fail for reasons of their own.
    // TearDown deletes files but not folders inside the test's folder.
    RemoveDirectoryA(PathOf("Design.kvt.tmp").c_str());

    // Into a folder that is not there.
    path = Text(PathOf("missing\\other.kvp"));
    rc = RBSave(f, path, nullptr, FILEKIND_PROJECT);
    UStrDel(path);
    EXPECT_GE(rc, RC_FILE);
    EXPECT_EQ(TextOf(f->file->name), PathOf("Design.kvt"));

    // A model that cannot be stored writes nothing.
    PartDefAdd(f, 0, ID(0, 3, 3), "No kind");
    // Here the code is RC_FAIL and not one of the file codes: part kind 0 and, in the next save,
    // file kind 64 are turned down, whatever the disk allows.
    EXPECT_EQ(RBSave(f, nullptr, nullptr, FILEKIND_TEMPLATE), RC_FAIL);
    EXPECT_EQ(FileBytes(PathOf("Design.kvt")), before);
    EXPECT_EQ(RBSave(f, nullptr, nullptr, 64), RC_FAIL);
    EXPECT_EQ(RBSave(nullptr, nullptr, nullptr, FILEKIND_PROJECT), RC_FAIL);
}
