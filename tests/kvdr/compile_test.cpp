/*
 * Builds small projects in memory, then checks the byte blocks that compiling gives their
 * definitions and what declaring and linking add. Definitions refer to one another by slot number
 * in the file's table, so the order of the Add calls in a test fixes the indexes and initialiser
 * paths used later. Compiling settles sizes, offsets and default bytes; linking then adds a
 * document instance to the same table, with its own copy of the bytes.
 */
#include <string.h>
#include <vector>
#include "project.h"
#include "../../kvdr/runtime.h"

namespace {

int32_t IntAt(const uint8_t* block, int32_t offset)
{
    int32_t v;
    // Copying works at any offset, aligned or not. The caller keeps offset + 4 within the block.
    memcpy(&v, block + offset, 4);
    return v;
}

// A node definition of n 32-bit integer fields, laid out by compiling.
RNodeDef* IntsDefAdd(RFile* file, SummaryID id, int32_t n)
{
    RNodeDef* d = TestNodeDefAdd(file, id);
    for (int32_t i = 0; i < n; ++i)
        TestNodeInstAdd(d, PRIM_INT32);
    return d;
}

} // namespace

// Gives each test an open project without definitions, so the first one added takes slot 0.
class RuntimeCompile : public RuntimeTree {
protected:
    void SetUp() override
    {
        RuntimeTree::SetUp();
        file = TestFileNew(FILEKIND_PROJECT, "p.kvp", ID(1, 1, 1), "P");
        TestOpen(file);
    }
    RFile* file = nullptr;
};

TEST_F(RuntimeCompile, BlocksAreLaidOutEndToEndWhateverTheDeclarationOrder)
{
    // The 3D part is declared before the material it uses.
    RNodeDef* node64 = IntsDefAdd(file, ID(1, 2, 0), 16);                         // slot 0
    RPartDef* part = TestPartDefAdd(file, PART_3D, ID(1, 2, 1));                   // slot 1
    RNodeDef* record204 = IntsDefAdd(file, ID(1, 2, 2), 51);                       // slot 2
    RPartDef* material = TestPartDefAdd(file, PART_MATERIAL, ID(1, 2, 3));         // slot 3
    TestNodeInstAdd(material, 2);
    TestNodeInstAdd(part, 0);
    // This points forward to slot 3, so the material's size has to be known before the part's
    // layout can finish.
    RPartInst* carried = TestPartInstAdd(part, PART_MATERIAL, 0, 3);

    EXPECT_EQ(RFileCompile(file), RC_OK);
    EXPECT_EQ(node64->dataSize, 64);
    EXPECT_EQ(record204->dataSize, 204);
    EXPECT_EQ(material->dataSize, 204);
    EXPECT_EQ(material->propOffset, 0);
    // 64 bytes of node64 and then the material's 204 make 268, which puts the carried part at 64.
    EXPECT_EQ(part->dataSize, 268);
    EXPECT_EQ(part->propOffset, 0);
    EXPECT_EQ(carried->dataLoc, 64);
    EXPECT_EQ(carried->propLoc, 64);
    EXPECT_EQ(Fakes().barTexts, std::vector<std::string>{"Compiling... p.kvp"});
    // Four filled slots out of 16 end the bar at 25, not 100: 1/16 is 6 percent with the fraction
    // dropped.
    EXPECT_EQ(Fakes().barResets, 1);
    // The bar moves by slots of the table, which has room for 16.
    EXPECT_EQ(Fakes().barValues, (std::vector<int32_t>{6, 12, 18, 25}));
    EXPECT_FALSE(Fakes().barShown);

    // Compiling again lays the same block out anew.
    EXPECT_EQ(RDeclContentsCompile(file, part, part), RC_OK);
    // Still 268, not 536: the layout starts again from zero instead of appending.
    EXPECT_EQ(part->dataSize, 268);
}

TEST_F(RuntimeCompile, BuiltInPrimitivesCompileAsZerosOfTheirSize)
{
    struct Case {
        int32_t primitive;
        ResultCode rc;
        int32_t size;
    } cases[] = {
        {PRIM_INT32, RC_OK, 4}, {PRIM_WORD32, RC_OK, 4}, {PRIM_FLOAT, RC_OK, 4},
        {PRIM_BYTE, RC_OK, 1},  {PRIM_NONE, RC_OK, 0},   {-104, RC_FAIL, -1},
        {-107, RC_FAIL, -1},
    };
    for (const Case& c : cases) {
        // The negated number keeps the ids distinct. The definitions stay in the file, so the two
        // that fail here also fail the whole compile below.
        RPartDef* def = TestPartDefAdd(file, PART_3D, ID(1, 3, static_cast<uint32_t>(-c.primitive)));
        // A leading integer puts the tested field at offset 4. The totals show there is no
        // padding: a byte gives 5, PRIM_NONE 4.
        TestNodeInstAdd(def, PRIM_INT32);
        RNodeInst* n = TestNodeInstAdd(def, c.primitive);
        EXPECT_EQ(RDeclContentsCompile(file, def, def), c.rc) << c.primitive;
        if (c.rc == RC_OK) {
            EXPECT_EQ(def->dataSize, 4 + c.size) << c.primitive;
            EXPECT_EQ(n->dataLoc, 4);
            for (int32_t i = 0; i < def->dataSize; ++i)
                EXPECT_EQ(def->data[i], 0);
        }
    }
    // A whole file with a -104 field stops there.
    EXPECT_EQ(RFileCompile(file), RC_FAIL);
    EXPECT_FALSE(Fakes().barShown);
}

TEST_F(RuntimeCompile, SceneInitialisersChangeTheSceneAndInstanceInitialisersWaitForLinking)
{
    IntsDefAdd(file, ID(1, 2, 0), 2);                                              // slot 0: 8 bytes
    RPartDef* chair = TestPartDefAdd(file, PART_3D, ID(1, 2, 1));                  // slot 1
    TestNodeInstAdd(chair, 0);
    RPartDef* scene = TestPartDefAdd(file, PART_SCENE, ID(1, 2, 2));               // slot 2
    TestNodeInstAdd(scene, 0);
    RPartInst* placed = TestPartInstAdd(scene, PART_3D, 0, 1);                     // scene slot 1
    RPartDef* doc = TestPartDefAdd(file, PART_DOCUMENT, ID(1, 2, 3));              // slot 3
    TestNodeInstAdd(doc, 0);
    TestPartInstAdd(doc, PART_SCENE, 0, 2);

    // Field 1 of the chair's record: once in the scene's contents, once in the chair's own.
    RInstInitAddToDecl(scene, TestIntInit({2, 1, 0, 1}, 7));
    // A path starts at a file slot: 2 is the scene, 1 the placed chair, 0 its record, then the
    // field. The scene's initialiser above thus lands at 8 + 0 + 4 = 12.
    RInstInitAddToDecl(placed, TestIntInit({2, 1, 0, 0}, 9));
    ASSERT_EQ(RFileCompile(file), RC_OK);
    ASSERT_EQ(scene->dataSize, 16);
    EXPECT_EQ(IntAt(scene->data, 8 + 4), 7);
    EXPECT_EQ(IntAt(scene->data, 8 + 0), 0);
    EXPECT_EQ(IntAt(chair->data, 0), 0);
    // The document copies the scene as compiled.
    ASSERT_EQ(doc->dataSize, 24);
    // The document's record takes 8 bytes and the scene's another 8, so the chair's fields lie at
    // 16 and 20.
    EXPECT_EQ(IntAt(doc->data, 8 + 8 + 4), 7);
    EXPECT_EQ(IntAt(doc->data, 8 + 8 + 0), 0);

    // Linking applies the instance's own initialiser to the document's copy only.
    ASSERT_EQ(RFileLink(file), RC_OK);
    // Linking puts the document instance at the end of the declaration table.
    RPartInst* docInst = static_cast<RPartInst*>(LHTableItemGet(file->decls, LHTableTail(file->decls)));
    ASSERT_EQ(docInst->kind, PART_DOCUMENT);
    // In a linked instance dataLoc holds an address, not an offset as in a compiled definition.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(docInst->dataLoc);
    EXPECT_EQ(IntAt(block, 16), 9);
    EXPECT_EQ(IntAt(block, 20), 7);
    EXPECT_EQ(IntAt(doc->data, 16), 0);
    EXPECT_EQ(IntAt(scene->data, 8), 0);

    // Recompiling re-applies a changed scene initialiser in place.
    RInstInit* later = TestIntInit({2, 0, 0}, 5);
    RInstInitAddToDecl(scene, later);
    uint8_t* before = scene->data;
    EXPECT_EQ(RDeclContentsRecompile(file, scene, scene), RC_OK);
    EXPECT_EQ(scene->data, before);
    EXPECT_EQ(IntAt(scene->data, 0), 5);
}

TEST_F(RuntimeCompile, UnresolvableAndSelfContainingDefinitionsStopTheCompile)
{
    // A part definition that contains an instance of itself has no layout.
    RPartDef* loop = TestPartDefAdd(file, PART_3D, ID(1, 2, 0));
    TestNodeInstAdd(loop, PRIM_INT32);
    // The loop definition is itself slot 0, so this index points back at it.
    TestPartInstAdd(loop, PART_3D, 0, 0);
    EXPECT_EQ(RFileCompile(file), RC_FAIL);
    EXPECT_FALSE(Fakes().barShown);

    // Event definitions are passed over.
    RFile* events = TestFileNew(FILEKIND_PROJECT, "e.kvp", ID(1, 9, 9), nullptr);
    REventDef* ev = REventDefNew();
    RSummaryAddToDecl(ev, RSummaryNew());
    REventDefAddToFile(events, ev);
    EXPECT_EQ(RFileCompile(events), RC_OK);
    EXPECT_EQ(ev->dataSize, 0);
    EXPECT_EQ(ev->data, nullptr);
    EXPECT_EQ(RFileDel(events), RC_OK);
}

TEST_F(RuntimeCompile, DeclaringSetsMissingPartsGoneAndLaterStepsPassThemOver)
{
    IntsDefAdd(file, ID(1, 2, 0), 1);
    RPartDef* chair = TestPartDefAdd(file, PART_3D, ID(1, 2, 1), "Chair");
    memcpy(chair->summary->shortName, "Chair", 6);
    TestNodeInstAdd(chair, 0);
    RPartDef* scene = TestPartDefAdd(file, PART_SCENE, ID(1, 2, 2));
    TestNodeInstAdd(scene, 0);
    // Kind -1 leaves the kind for declaring to fill in from the definition.
    RPartInst* good = TestPartInstAdd(scene, -1, 0, 1);
    // The table ends at slot 3, so index 9 finds no definition.
    RPartInst* missing = TestPartInstAdd(scene, -1, 0, 9);
    RPartDef* doc = TestPartDefAdd(file, PART_DOCUMENT, ID(1, 2, 3));
    TestPartInstAdd(doc, -1, 0, 2);

    EXPECT_EQ(RFileDeclsInit(file), RC_OK);
    EXPECT_EQ(good->kind, PART_3D);
    EXPECT_EQ(good->state, PARTSTATE_LIVE);
    EXPECT_EQ(good->def, chair);
    ASSERT_NE(good->summary, nullptr);
    EXPECT_STREQ(good->summary->shortName, "Chair");
    EXPECT_NE(good->render, nullptr);
    EXPECT_EQ(missing->state, PARTSTATE_GONE);
    EXPECT_EQ(Fakes().reports.size(), 1u);

    EXPECT_EQ(RFileCompile(file), RC_OK);
    // The record and the chair take 4 bytes each; the missing part takes none and gets no offset.
    EXPECT_EQ(scene->dataSize, 8);
    EXPECT_EQ(missing->dataLoc, -1);
    EXPECT_EQ(RFileLink(file), RC_OK);
    // Linking does not report the missing part a second time.
    EXPECT_EQ(Fakes().reports.size(), 1u);
    RPartInst* docInst = static_cast<RPartInst*>(LHTableItemGet(file->decls, LHTableTail(file->decls)));
    RPartInst* sceneTwin = static_cast<RPartInst*>(LHTableItemGet(docInst->contents, 0));
    // The scene lists three items, but its twin holds one: neither the record nor the missing part
    // gets an entry.
    EXPECT_EQ(LHTableNumItems(sceneTwin->contents), 1);
}
