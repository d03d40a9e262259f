/*
 * Builds parts from descriptions and checks what comes out. An InstSrc carries a definition's ids
 * and an editable copy of its property record, an InstDst names the holder, and InstMake compares
 * the record with the definition's block and hands back an instance with one initialiser for a
 * changed field. RuntimeMake sets up a catalog and a project for this; RuntimeCopy adds a linked
 * scene whose edited twins travel over the clipboard and back through InstMake. The expected paths
 * are made of slot numbers, so the order of additions in both SetUp methods decides them.
 */
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "project.h"
#include "../../kvdr/runtime.h"

namespace {

const SummaryID kCat = ID(2, 1, 1);
const SummaryID kProj = ID(1, 1, 1);
const SummaryID kUniv = ID(0, 0x016B3540, 0);

std::vector<RInstInit*> Inits(void* decl)
{
    std::vector<RInstInit*> out;
    // The leading type code selects the struct to read contents from. Anything that is not a part
    // instance is read as a part definition, so pass nothing else.
    LHTable* t = *static_cast<DeclTypeCode*>(decl) == DECL_PART_INST ? static_cast<RPartInst*>(decl)->contents
                                                                      : static_cast<RPartDef*>(decl)->contents;
    for (int32_t s = LHTableHead(t); t && s >= 0; s = LHTableItemNext(t, s)) {
        void* obj = LHTableItemGet(t, s);
        // Contents mix node instances, parts and initialisers in one table, so the type code has
        // to be checked before the cast.
        if (*static_cast<DeclTypeCode*>(obj) == DECL_INST_INIT)
            out.push_back(static_cast<RInstInit*>(obj));
    }
    return out;
}

std::vector<uint16_t> Steps(const RInstInit* init)
{
    // The path must be set: RInstInitEmpty leaves a length of -1, which would make this range run
    // backwards.
    return std::vector<uint16_t>(init->target.steps, init->target.steps + init->target.length);
}

float FloatOf(const RInstInit* init)
{
    float f;
    memcpy(&f, init->source.value.bytes, 4);
    return f;
}

UStr Typed(const char* text)
{
    // The caller owns the result: MaterialOnTable releases its two strings itself, while the
    // definition test stores one in ds->summary.
    return RMemUStrText('1', text);
}

// A part definition whose slot 0 is a node instance of a record definition.
RPartDef* RecordPartAdd(RFile* file, PartKind kind, SummaryID id, int32_t recordSlot, const char* name = nullptr)
{
    RPartDef* d = TestPartDefAdd(file, kind, id, name);
    // As the first thing added the node takes contents slot 0, which is why the expected paths
    // step through a 0 before the field number.
    TestNodeInstAdd(d, recordSlot);
    return d;
}

} // namespace

// Fixture with a definition in one file and its user in another, so that instances must refer
// across files. Only MaterialOnTable fills src and dst.
class RuntimeMake : public RuntimeTree {
protected:
    void SetUp() override
    {
        RuntimeTree::SetUp();
        // The catalog: material and picture records, a material and a picture.
        cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "Catalog");
        TestOpen(cat);
        EPropMaterial m;
        // Zeroed before initialising so that bytes EPropMaterialInit may leave alone, padding
        // included, have a known value; whole records are compared with memcmp later.
        memset(&m, 0, sizeof m);
        EPropMaterialInit(&m);
        TestRecordDefAdd(cat, ID(2, 2, 0), sizeof m, &m);                               // slot 0
        material = RecordPartAdd(cat, PART_MATERIAL, ID(2, 2, 1), 0, "Red");               // slot 1
        EPropTexture t{};
        t.tileWidth = 12.0f;
        TestRecordDefAdd(cat, ID(2, 2, 2), sizeof t, &t);                                  // slot 2
        picture = RecordPartAdd(cat, PART_PICTURE, ID(2, 2, 3), 2, "Brick");               // slot 3
        // Compiling produces the data block that a new source's props are compared with, so it has
        // to follow the adding of the record.
        EXPECT_EQ(RDeclContentsCompile(cat, material, material), RC_OK);
        EXPECT_EQ(RDeclContentsCompile(cat, picture, picture), RC_OK);

        // The project: a 3D part record and a table.
        proj = TestFileNew(FILEKIND_PROJECT, "p.kvp", kProj, "Project");
        TestOpen(proj);
        EPropPart part;
        memset(&part, 0, sizeof part);
        EPropPartInit(&part);
        TestRecordDefAdd(proj, ID(1, 2, 0), sizeof part, &part);                           // slot 0
        table = RecordPartAdd(proj, PART_3D, ID(1, 2, 1), 0, "Table");                     // slot 1
        EXPECT_EQ(RDeclContentsCompile(proj, table, table), RC_OK);
    }
    void TearDown() override
    {
        // Both are still null in tests that never call MaterialOnTable.
        InstSrcDel(src);
        InstDstDel(dst);
        RuntimeTree::TearDown();
    }
    // A source of the catalog's material, named, and a destination in the project's table.
    void MaterialOnTable()
    {
        src = InstSrcNew(PART_MATERIAL);
        // This name differs from the definition's own "Red", so a test can tell which of the two
        // reached the instance.
        RawSummary raw{Typed("Red paint"), nullptr};
        UStr name = Typed("cat.kvc");
        SummaryID matID = ID(2, 2, 1);
        ASSERT_EQ(InstSrcInit(src, name, &kCat, &matID, nullptr, &raw), RC_OK);
        // Both strings go away here, yet "Red paint" is expected on the instance later: the source
        // may not depend on the caller's strings once InstSrcInit has returned.
        RMemUStrDel(name);
        RMemUStrDel(raw.name);
        dst = InstDstNew(PART_3D);
        SummaryID tableID = ID(1, 2, 1);
        // No file name is given, so the file id alone has to identify the project.
        ASSERT_EQ(InstDstInit(dst, nullptr, &kProj, &tableID), RC_OK);
    }

    RFile* cat = nullptr;
    RFile* proj = nullptr;
    RPartDef* material = nullptr;
    RPartDef* picture = nullptr;
    RPartDef* table = nullptr;
    InstSrc* src = nullptr;
    InstDst* dst = nullptr;
};

TEST_F(RuntimeMake, OnlyFieldsThatDifferFromTheDefinitionBecomeInitialisers)
{
    MaterialOnTable();
    // A fresh source starts as an exact copy of the definition's block, so making it unchanged
    // must yield no initialisers.
    EXPECT_EQ(memcmp(src->props, material->data, sizeof(EPropMaterial)), 0);
    RPartInst* same = nullptr;
    ASSERT_EQ(InstMake(dst, src, &same), RC_OK);
    EXPECT_EQ(same->kind, PART_MATERIAL);
    EXPECT_EQ(same->parent, table);
    EXPECT_EQ(same->file, proj);
    EXPECT_TRUE(Inits(same).empty());
    EXPECT_NE(same->render, nullptr);
    // Index 0 stands for the instance's own file; the material lives in the catalog, so the index
    // must be above 0.
    EXPECT_GT(same->fileTabIndex, 0);
    RFile* defFile = nullptr;
    void* def = nullptr;
    EXPECT_EQ(RDefFromInst(proj, same, &defFile, &def), RC_OK);
    EXPECT_EQ(def, material);
    ASSERT_NE(same->summary, nullptr);
    // The instance's summary holds an index into the project's strings, not the text itself.
    EXPECT_EQ(Text(RFileStringGet(proj, same->summary->nameIndex)), "Red paint");
    EXPECT_EQ(TestChildCount(table), 1);   // the caller adds it
    // InstMake leaves the instance outside the table's contents, so the test still owns it and
    // deletes it.
    RPartInstDel(same);

    // One changed channel of the first colour triple: one initialiser, on the instance.
    float dark = 0.25f;
    // Overwrites bytes 0 to 3 only, which is the first channel; the rest of the record still
    // equals the definition's.
    memcpy(src->props, &dark, 4);
    RPartInst* changed = nullptr;
    ASSERT_EQ(InstMake(dst, src, &changed), RC_OK);
    std::vector<RInstInit*> inits = Inits(changed);
    ASSERT_EQ(inits.size(), 1u);
    // Read from the left: the table's declaration slot 1, contents slot 1 for the instance (slot 0
    // is the table's record node), the material definition's node 0, its field 0, and channel 0 of
    // that triple.
    EXPECT_EQ(Steps(inits[0]), (std::vector<uint16_t>{1, 1, 0, 0, 0}));
    EXPECT_EQ(inits[0]->source.value.kind, RINSTVAL_FLOAT);
    EXPECT_EQ(FloatOf(inits[0]), 0.25f);
    // The path's instance slot is the one the instance takes.
    EXPECT_EQ(RPartInstAddToDecl(table, changed), 1);

    // The file itself cannot receive an instance.
    dst->kind = -1;
    RPartInst* none = nullptr;
    EXPECT_EQ(InstMake(dst, src, &none), RC_FAIL);
    EXPECT_EQ(none, nullptr);
}

TEST_F(RuntimeMake, ANestedPictureGoesIntoTheMaterialsOwnContents)
{
    MaterialOnTable();
    InstSrc* pic = InstSrcNew(PART_PICTURE);
    SummaryID picID = ID(2, 2, 3);
    ASSERT_EQ(InstSrcInit(pic, nullptr, &kCat, &picID, nullptr, nullptr), RC_OK);
    float wide = 24.0f;
    // Byte 4 is where the record's second four-byte field begins, so its step within the record is
    // 1.
    memcpy(pic->props + 4, &wide, 4);
    // From here pic hangs under src, so the test does not delete it separately.
    ASSERT_EQ(InstSrcAdd(src, pic), RC_OK);

    RPartInst* made = nullptr;
    ASSERT_EQ(InstMake(dst, src, &made), RC_OK);
    // The material itself was not changed and gets no initialiser, so the picture is its only
    // child.
    ASSERT_EQ(TestChildCount(made), 1);
    RPartInst* nested = TestChild(made, 0);
    EXPECT_EQ(nested->kind, PART_PICTURE);
    EXPECT_EQ(nested->parent, made);
    std::vector<RInstInit*> inits = Inits(nested);
    ASSERT_EQ(inits.size(), 1u);
    // The high bit in 0x8000 marks slot 0 of the instance's own contents. A plain 0 there would
    // lead to the material definition's record node instead. The last two steps are the picture's
    // node 0 and its field 1.
    EXPECT_EQ(Steps(inits[0]), (std::vector<uint16_t>{1, 1, 0x8000, 0, 1}));
    EXPECT_EQ(FloatOf(inits[0]), 24.0f);
    ASSERT_EQ(Fakes().assigns.size(), 1u);
    EXPECT_EQ(Fakes().assigns[0].parent, made);
    EXPECT_EQ(Fakes().assigns[0].nested, nested);
    // The same path as the initialiser's without the field step: it stops at the picture's whole
    // record.
    EXPECT_EQ(Fakes().assigns[0].path, (std::vector<uint16_t>{1, 1, 0x8000, 0}));
    RPartInstDel(made);

    // The engine refusing the assignment undoes the nested part and the instance.
    Fakes().assignResult = RC_FAIL;
    // made still holds the address of the instance deleted above, so the null expected next shows
    // that a failing InstMake resets its output.
    EXPECT_EQ(InstMake(dst, src, &made), RC_FAIL);
    EXPECT_EQ(made, nullptr);
}

TEST_F(RuntimeMake, PathsLongerThanThirtyTwoStepsAreRefused)
{
    MaterialOnTable();
    float dark = 0.75f;
    memcpy(src->props, &dark, 4);
    RPartInst* inst = RPartInstNew();
    // The function receives two bare records and no kind or size, so the instance's kind has to be
    // set before the call.
    inst->kind = PART_MATERIAL;
    uint16_t prefix[RINSTPATH_MAX] = {};
    // The changed channel adds two steps to the prefix, its field and the channel. 31 + 2 = 33
    // exceeds the limit of 32, and nothing may be left behind in the instance; 30 + 2 = 32 just
    // fits.
    EXPECT_EQ(InstInitsCreateFromProps(src->props, material->data, inst, prefix, 31), RC_FAIL);
    EXPECT_EQ(TestChildCount(inst), 0);
    EXPECT_EQ(InstInitsCreateFromProps(src->props, material->data, inst, prefix, 30), RC_OK);
    ASSERT_EQ(Inits(inst).size(), 1u);
    EXPECT_EQ(Inits(inst)[0]->target.length, 32);
    RPartInstDel(inst);
}

TEST_F(RuntimeMake, DefinitionsStartFromTheirBuiltInBase)
{
    EXPECT_EQ(DefSrcNew(PART_3D), nullptr);
    // The built-in definitions file with the picture's base: an EPropTexture of fields.
    RFile* univ = TestFileNew(FILEKIND_CATALOG, "univ.kvb", kUniv, "Universe");
    TestOpen(univ);
    RNodeDef* base = TestNodeDefAdd(univ, ID(0, 0x016B3540, 96));
    // These nine four-byte fields have to match EPropTexture in order and size, giving 9 * 4 = 36
    // bytes; a field's position in this list is also its path step.
    for (int32_t kind : {PRIM_INT32, PRIM_FLOAT, PRIM_FLOAT, PRIM_INT32, PRIM_INT32, PRIM_INT32, PRIM_INT32,
                         PRIM_INT32, PRIM_INT32})
        TestNodeInstAdd(base, kind);
    ASSERT_EQ(RFileCompile(univ), RC_OK);
    ASSERT_EQ(base->dataSize, 36);
    // Files that make definitions already import the built-in file.
    ASSERT_EQ(RFileImport(proj, &kUniv), 1);

    DefSrc* ds = DefSrcNew(PART_PICTURE);
    ASSERT_NE(ds, nullptr);
    ds->fileID = kProj;
    ds->summary->name = Typed("Brick wall");
    float wide = 24.0f;
    memcpy(ds->props + 4, &wide, 4);
    int32_t slot = -1;
    // The paths name the definition's own slot before it is in the file, so the slot is looked up
    // in advance. Nothing else may be added to the project's declarations until RPartDefAddToFile
    // takes that slot.
    ASSERT_EQ(LHTableNextFreeSlot(proj->decls, &slot), 0);
    ds->prefix[0] = static_cast<uint16_t>(slot);
    // Contents slot 0 of the new definition, where DefMake puts the node instance of the base.
    ds->prefix[1] = 0;
    ds->prefixLength = 2;
    RPartDef* made = nullptr;
    ASSERT_EQ(DefMake(ds, &made), RC_OK);
    // Deleted before the checks, so what was made has to stand without its source.
    DefSrcDel(ds);
    EXPECT_EQ(made->kind, PART_PICTURE);
    EXPECT_EQ(made->file, proj);
    EXPECT_NE(made->render, nullptr);
    EXPECT_EQ(Text(RFileStringGet(proj, made->summary->nameIndex)), "Brick wall");
    RNodeInst* node = static_cast<RNodeInst*>(LHTableItemGet(made->contents, 0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->code, DECL_NODE_INST);
    EXPECT_EQ(node->kind, 0);
    RFile* baseFile = nullptr;
    void* found = nullptr;
    EXPECT_EQ(RDefFromInst(proj, node, &baseFile, &found), RC_OK);
    EXPECT_EQ(baseFile, univ);
    EXPECT_EQ(found, base);
    std::vector<RInstInit*> inits = Inits(made);
    ASSERT_EQ(inits.size(), 1u);
    // A definition's path has no instance step: its slot, node 0, then field 1 for the float at
    // byte 4.
    EXPECT_EQ(Steps(inits[0]), (std::vector<uint16_t>{static_cast<uint16_t>(slot), 0, 1}));

    // The caller adds and compiles it: the block holds the new value.
    ASSERT_EQ(RPartDefAddToFile(proj, made), slot);
    // The definition must already be in the project, because the initialiser's path begins with
    // its declaration slot. Field 0 is a four-byte integer, so the value lands at offset 4.
    ASSERT_EQ(RDeclContentsCompile(proj, made, made), RC_OK);
    ASSERT_EQ(made->dataSize, 36);
    float got;
    memcpy(&got, made->data + 4, 4);
    EXPECT_EQ(got, 24.0f);

    // A kind without a built-in base cannot be made.
    DefSrc* light = DefSrcNew(PART_LIGHT);
    light->fileID = kProj;
    EXPECT_EQ(DefMake(light, &made), RC_FAIL);
    EXPECT_EQ(made, nullptr);
    DefSrcDel(light);
}

// A project with two parts in a scene, linked, each twin's record edited in place.
class RuntimeCopy : public RuntimeMake {
protected:
    void SetUp() override
    {
        RuntimeMake::SetUp();
        EPropScene s;
        memset(&s, 0, sizeof s);
        TestRecordDefAdd(proj, ID(1, 2, 2), sizeof s, &s);                                  // slot 2
        chair = RecordPartAdd(proj, PART_3D, ID(1, 2, 3), 0, "Chair");                      // slot 3
        scene = RecordPartAdd(proj, PART_SCENE, ID(1, 2, 4), 2, "Scene");                   // slot 4
        // Kind -1 leaves the kind open; RFileDeclsInit below sets it from the definition referred
        // to.
        chairIn = TestPartInstAdd(scene, -1, 0, 3, "Chair seat");
        tableIn = TestPartInstAdd(scene, -1, 0, 1);
        RPartDef* doc = TestPartDefAdd(proj, PART_DOCUMENT, ID(1, 2, 5));                  // slot 5
        TestPartInstAdd(doc, -1, 0, 4);
        // The chair wears the catalog's red.
        SummaryID matID = ID(2, 2, 1);
        // Definition slot -1 is a placeholder: RDeclInstRefDef fills in the reference from the
        // catalog's file id and the material's id.
        RPartInst* worn = TestPartInstAdd(chairIn, -1, 0, -1);
        ASSERT_EQ(RDeclInstRefDef(&kCat, &matID, proj, worn), RC_OK);
        ASSERT_EQ(RFileDeclsInit(proj), RC_OK);
        // From the inside out, since the scene's block contains the chair's and the document's
        // contains the scene's. The table was compiled by the base class.
        for (RPartDef* d : {chair, scene, doc})
            ASSERT_EQ(RDeclContentsCompile(proj, d, d), RC_OK);
        ASSERT_EQ(RFileLink(proj), RC_OK);
        sceneTwin = TestChild(TestDocInst(proj), 0);
        chairTwin = TestChild(sceneTwin, 0);
        tableTwin = TestChild(sceneTwin, 1);
        // These writes go into the linked document's block, not into the definitions, so they
        // count as differences when the twins are copied and pasted.
        Position(chairTwin)[0] = 1.0f;
        Position(tableTwin)[0] = 2.0f;
        ASSERT_NE(ELClipBoardNew(engine()), nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(ELClipBoardDel(engine()), RC_OK);
        RuntimeMake::TearDown();
    }
    static float* Position(RPartInst* twin)
    {
        // Points straight into the document's live block. Fetch it again after a relink, which can
        // move that block.
        return reinterpret_cast<EPropPart*>(twin->propLoc)->position;
    }
    std::vector<EClipBoardItem*> Items()
    {
        std::vector<EClipBoardItem*> items;
        // The items still belong to the clipboard; the vector only lists them from head to tail.
        for (LListItem* i = LListHead(engine()->clipBoard); i; i = LListItemNext(i))
            items.push_back(static_cast<EClipBoardItem*>(i->data));
        return items;
    }

    RPartDef* chair = nullptr;
    RPartDef* scene = nullptr;
    RPartInst* chairIn = nullptr;
    RPartInst* tableIn = nullptr;
    RPartInst* sceneTwin = nullptr;
    RPartInst* chairTwin = nullptr;
    RPartInst* tableTwin = nullptr;
};

TEST_F(RuntimeCopy, CopiesGoOnTheClipboardAndPasteInCopyOrder)
{
    ASSERT_EQ(InstCopy(proj, chairTwin), RC_OK);
    ASSERT_EQ(Items().size(), 1u);
    ASSERT_EQ(InstCopy(proj, tableTwin), RC_OK);
    std::vector<EClipBoardItem*> items = Items();
    ASSERT_EQ(items.size(), 2u);

    // The chair's source: its definition, its record as edited, its name, its material.
    InstSrc* first = items[0]->source;
    EXPECT_EQ(items[0]->kind, PART_3D);
    EXPECT_EQ(IDCompare(&first->defID, &chair->summary->id), 1);
    EXPECT_EQ(IDCompare(&first->fileID, &kProj), 1);
    EXPECT_EQ(Text(first->fileName), "p.kvp");
    EXPECT_EQ(reinterpret_cast<EPropPart*>(first->props)->position[0], 1.0f);
    // The instance's own name wins over the definition's "Chair". The material was added without a
    // name and so shows its definition's "Red".
    EXPECT_EQ(Text(first->summary->name), "Chair seat");
    ASSERT_NE(first->nested, nullptr);
    EXPECT_EQ(first->nested->kind, PART_MATERIAL);
    EXPECT_EQ(IDCompare(&first->nested->defID, &material->summary->id), 1);
    EXPECT_EQ(Text(first->nested->fileName), "cat.kvc");
    EXPECT_EQ(Text(first->nested->summary->name), "Red");
    EXPECT_EQ(items[1]->source->nested, nullptr);

    // Pasting walks the clipboard from its head: the instances come in copy order, each
    // keeping its edited position as an initialiser.
    InstDst* into = InstDstNew(PART_SCENE);
    ASSERT_EQ(InstDstInit(into, nullptr, &kProj, &scene->summary->id), RC_OK);
    std::vector<RPartInst*> pasted;
    for (EClipBoardItem* item : Items()) {
        RPartInst* made = nullptr;
        ASSERT_EQ(InstMake(into, item->source, &made), RC_OK);
        // Has to happen before the next InstMake: a path contains the slot its instance will take,
        // and without the addition both instances would be given the same one.
        ASSERT_GE(RPartInstAddToDecl(scene, made), 0);
        pasted.push_back(made);
    }
    InstDstDel(into);
    EXPECT_EQ(pasted[0]->def, chair);
    EXPECT_EQ(pasted[1]->def, table);
    std::vector<float> xs;
    // Keeps just the paths made of scene slot, instance slot, record node, field 11 and component
    // 0, which lead to position[0]; initialisers for other fields are passed over.
    for (RPartInst* made : pasted)
        for (RInstInit* init : Inits(made))
            if (init->target.length == 5 && init->target.steps[3] == 11 && init->target.steps[4] == 0)
                xs.push_back(FloatOf(init));
    EXPECT_EQ(xs, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(TestChildCount(pasted[0]), 2);   // the material and its position initialiser
}

TEST_F(RuntimeCopy, ScenesAreCopiedWithoutASourceAndDestinationsNameTheHolder)
{
    ASSERT_EQ(InstCopy(proj, sceneTwin), RC_OK);
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Items()[0]->kind, PART_SCENE);
    EXPECT_EQ(Items()[0]->source, nullptr);
    EXPECT_EQ(InstCopy(proj, TestDocInst(proj)), RC_FAIL);   // documents have no record
    // The refused copy must not leave an item behind; the one present is the scene's.
    EXPECT_EQ(Items().size(), 1u);

    // The kind is left open here and InstCrack sets it from the part that holds chairIn.
    InstDst* where = InstDstNew(-1);
    InstSrc* what = InstSrcNew(PART_3D);
    // chairIn is the part in the scene's definition; the flag makes the record come from its twin,
    // hence the edited 1.0.
    ASSERT_EQ(InstCrack(proj, chairIn, where, what, INSTCRACK_FROM_TWIN), RC_OK);
    EXPECT_EQ(where->kind, PART_SCENE);
    EXPECT_EQ(IDCompare(&where->defID, &scene->summary->id), 1);
    EXPECT_EQ(Text(where->fileName), "p.kvp");
    EXPECT_EQ(reinterpret_cast<EPropPart*>(what->props)->position[0], 1.0f);
    // The chair does wear a material, but InstCrack on its own does not collect nested parts, as
    // InstCopy did in the test above.
    EXPECT_EQ(what->nested, nullptr);
    InstSrcDel(what);
    InstDstDel(where);
}
