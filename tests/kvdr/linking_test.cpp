/*
 * Checks linking, which gives each document a private copy of its compiled block and a tree of
 * twins mirroring the parts in the definitions, with data pointers into that block. The tests link
 * a small project, then change definitions and check that refreshing moves the existing twins,
 * that failed allocations leave no stale pointers, and that a part added to a scene reaches the
 * other documents showing it. Parts have to be initialised and definitions compiled before
 * linking. Expected offsets come from adding up records, an outer part's record lying before those
 * of the parts in it.
 */
#include <string.h>
#include <set>
#include <vector>
#include "project.h"
#include "../../kvdr/runtime.h"

namespace {

const uint8_t* Block(RPartInst* docInst)
{
    // A document instance's data location is the start of its block. Call this again after a
    // refresh, since the block may have been replaced.
    return reinterpret_cast<const uint8_t*>(docInst->dataLoc);
}

// Every twin below top: its data pointer is 0 or lies inside the document's live block.
void ExpectInside(RPartInst* top, const uint8_t* block, int32_t size)
{
    // Walks the slots by number and skips empty ones. The top instance itself is not checked, only
    // what lies below it.
    for (int32_t s = 0; top->contents && s < top->contents->slotCount; ++s) {
        RPartInst* c = TestChild(top, s);
        if (!c)
            continue;
        const uint8_t* at = reinterpret_cast<const uint8_t*>(c->dataLoc);
        if (c->dataLoc != 0) {
            // The end address is accepted too, because an element without data at the end of the
            // block sits exactly there.
            EXPECT_TRUE(at >= block && at <= block + size) << "slot " << s;
        }
        ExpectInside(c, block, size);
    }
}

} // namespace

class RuntimeLink : public RuntimeTree {
protected:
    void SetUp() override
    {
        RuntimeTree::SetUp();
        p = TestProjectMake("p.kvp", ID(1, 1, 1));
    }
    // Its declaration slots, as the tests use them: 0 the shared record, 1 the chair, 2 the lamp,
    // 3 the scene, 4 the document.
    TestProject p;
};

TEST_F(RuntimeLink, ADocumentGetsItsOwnBlockAndTwinsPointingIntoIt)
{
    // Dropped so that the comparison below sees only the texts that linking shows.
    Fakes().barTexts.clear();
    testing::internal::CaptureStdout();
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "    1 Instantiate: type: 4\n    2 Instantiate: type: 3\n    1 Instantiate: type: e\n");
    EXPECT_EQ(Fakes().barTexts, std::vector<std::string>{"Linking... p.kvp"});
    EXPECT_FALSE(Fakes().barShown);

    RPartInst* docInst = TestDocInst(p.file);
    ASSERT_NE(docInst, nullptr);
    EXPECT_EQ(docInst->kind, PART_DOCUMENT);
    EXPECT_EQ(docInst->defIndex, 4);
    EXPECT_EQ(docInst->fileTabIndex, 0);
    EXPECT_EQ(docInst->file, p.file);
    const uint8_t* block = Block(docInst);
    ASSERT_EQ(p.doc->dataSize, 32);
    // Equal bytes at a different address: edits to a linked document must not reach the compiled
    // definition.
    EXPECT_NE(block, p.doc->data);
    // The size is found from the block pointer alone, so only pointers to the start of a document
    // block may be passed.
    EXPECT_EQ(RDocBlockSize(block), 32);
    EXPECT_EQ(memcmp(block, p.doc->data, 32), 0);

    ASSERT_EQ(TestChildCount(docInst), 1);
    RPartInst* sceneTwin = TestChild(docInst, 0);
    EXPECT_EQ(sceneTwin->kind, PART_SCENE);
    EXPECT_EQ(sceneTwin->parent, docInst);
    EXPECT_EQ(sceneTwin->twin, p.sceneIn);
    // The link runs both ways: the twin knows the part in the definition, and that part knows its
    // twin.
    EXPECT_EQ(p.sceneIn->twin, sceneTwin);
    EXPECT_NE(sceneTwin->undo, nullptr);
    // The scene's twin is the one that gets an undo list; the chair's stays null, as checked at
    // the end.
    EXPECT_EQ(Fakes().undoListsMade, 1);
    // The document's own record takes the first 8 bytes, so the scene starts at 8. Its record is 8
    // bytes as well, which puts the chair at 16 and the lamp at 24.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(sceneTwin->dataLoc), block + 8);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(sceneTwin->propLoc), block + 8);
    ASSERT_NE(sceneTwin->render, nullptr);
    EXPECT_NE(static_cast<RSceneRender*>(sceneTwin->render)->scene, nullptr);

    ASSERT_EQ(TestChildCount(sceneTwin), 2);
    RPartInst* chairTwin = TestChild(sceneTwin, 0);
    RPartInst* lampTwin = TestChild(sceneTwin, 1);
    EXPECT_EQ(chairTwin->twin, p.chairIn);
    EXPECT_EQ(chairTwin->def, p.chair);
    EXPECT_EQ(chairTwin->file, p.file);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(chairTwin->dataLoc), block + 16);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(lampTwin->propLoc), block + 24);
    EXPECT_EQ(chairTwin->undo, nullptr);
}

TEST_F(RuntimeLink, RelinkingMovesTwinsAndMakesNone)
{
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    RPartInst* docInst = TestDocInst(p.file);
    RPartInst* sceneTwin = TestChild(docInst, 0);
    RPartInst* chairTwin = TestChild(sceneTwin, 0);
    RPartInst* lampTwin = TestChild(sceneTwin, 1);

    // The record every part starts with grows by 16 integers, and a part is added to the
    // scene's definition since the link.
    RNodeDef* record = static_cast<RNodeDef*>(LHTableItemGet(p.file->decls, 0));
    // Each integer adds 4 bytes, so the record grows from 8 to 8 + 16 * 4 = 72 bytes.
    for (int i = 0; i < 16; ++i)
        TestNodeInstAdd(record, PRIM_INT32);
    RPartInst* added = TestPartInstAdd(p.scene, -1, 0, 1);
    // Needed because the part was added with its kind left open as -1.
    ASSERT_EQ(RPartInstInit(p.file, added), RC_OK);
    ASSERT_EQ(RFileCompile(p.file), RC_OK);
    // Five records of 72 bytes: the document, the scene, the chair, the lamp and the added chair.
    ASSERT_EQ(p.doc->dataSize, 72 * 5);

    // Takes an array of scene definitions with its length, here the one scene.
    EXPECT_EQ(RFileDocDefsRelink(p.file, &p.scene, 1), RC_OK);
    const uint8_t* block = Block(docInst);
    EXPECT_EQ(RDocBlockSize(block), 72 * 5);
    EXPECT_EQ(memcmp(block, p.doc->data, 72 * 5), 0);
    // Pointers to instances taken before the refresh stay valid; only the addresses stored in them
    // change.
    EXPECT_EQ(TestDocInst(p.file), docInst);
    EXPECT_EQ(TestChildCount(docInst), 1);
    EXPECT_EQ(TestChild(docInst, 0), sceneTwin);
    EXPECT_EQ(TestChildCount(sceneTwin), 2);
    EXPECT_EQ(TestChild(sceneTwin, 0), chairTwin);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(sceneTwin->dataLoc), block + 72);
    // 2 * 72 = 144, past the document's and the scene's records; the lamp follows at 3 * 72 = 216.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(chairTwin->dataLoc), block + 144);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(lampTwin->propLoc), block + 216);
    // The refresh makes no twins: the added part has its place in the block but no instance in the
    // tree yet.
    EXPECT_EQ(added->twin, nullptr);
    EXPECT_EQ(Fakes().undoListsMade, 1);
}

TEST_F(RuntimeLink, AFailedRefreshLeavesNoTwinPointingIntoFreedMemory)
{
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    RPartInst* docInst = TestDocInst(p.file);
    RNodeDef* record = static_cast<RNodeDef*>(LHTableItemGet(p.file->decls, 0));
    // Makes the compiled size differ from the linked block's, so the refresh has to allocate a
    // larger one.
    for (int i = 0; i < 64; ++i)
        TestNodeInstAdd(record, PRIM_INT32);
    ASSERT_EQ(RFileCompile(p.file), RC_OK);

    // Each allocation of the refresh fails in turn; whatever failed, every twin points into
    // the document's block as it now is.
    ResultCode rc = RC_NOMEM;
    for (int32_t k = 0; k < 64 && rc != RC_OK; ++k) {
        // Lets k allocations succeed and fails the next, so k = 0 fails the first. The loop ends
        // once k exceeds what the refresh needs.
        gRMemFailAfter = k;
        rc = RFileDocDefsRelink(p.file, &p.scene, 1);
        // Switched off before the checks, so that allocations outside the refresh are not made to
        // fail.
        gRMemFailAfter = -1;
        ExpectInside(docInst, Block(docInst), RDocBlockSize(Block(docInst)));
    }
    EXPECT_EQ(rc, RC_OK);
    EXPECT_EQ(RDocBlockSize(Block(docInst)), p.doc->dataSize);

    // A document that compiles to nothing leaves its twins without data.
    RPartInst* sceneTwin = TestChild(docInst, 0);
    ASSERT_EQ(RPartDefDocDataRealloc(p.file, docInst, p.doc), RC_OK);
    RMemFree(p.doc->data);
    // Pointer and size are cleared together, imitating a definition that compiled to no data.
    p.doc->data = nullptr;
    p.doc->dataSize = 0;
    EXPECT_EQ(RPartDefDocDataRealloc(p.file, docInst, p.doc), RC_OK);
    EXPECT_EQ(docInst->dataLoc, 0);
    // Replacing the block updates the document instance only; this second step carries the change
    // down to the twins, which would otherwise keep addresses in the freed block.
    EXPECT_EQ(RDeclContentsRelink(p.file, p.doc, docInst, docInst), RC_OK);
    EXPECT_EQ(sceneTwin->dataLoc, 0);
    EXPECT_EQ(TestChild(sceneTwin, 0)->dataLoc, 0);
}

TEST_F(RuntimeLink, AdditionsReachEveryInstanceTreeThatShowsTheScene)
{
    // A second project shows the first one's scene in its own document.
    RFile* other = TestFileNew(FILEKIND_PROJECT, "q.kvp", ID(1, 2, 2), "Other");
    TestOpen(other);
    // The entry lists one declaration of p.kvp, its slot 3, the scene.
    int32_t entry = TestEntryAdd(other, FILEKIND_PROJECT, "p.kvp", ID(1, 1, 1), {{3, ID(1, 1001, 3)}});
    RPartDef* otherDoc = TestPartDefAdd(other, PART_DOCUMENT, ID(1, 2, 9));
    // The final 0 counts within that entry's list and is not a declaration slot of p.kvp; the kind
    // checked below confirms that it leads to the scene.
    RPartInst* otherScene = TestPartInstAdd(otherDoc, -1, entry, 0);
    ASSERT_EQ(RFileDeclsInit(other), RC_OK);
    ASSERT_EQ(otherScene->kind, PART_SCENE);
    ASSERT_EQ(RFileCompile(other), RC_OK);
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    ASSERT_EQ(RFileLink(other), RC_OK);
    RPartInst* sceneTwin = TestChild(TestDocInst(p.file), 0);
    RPartInst* otherDocInst = TestDocInst(other);
    RPartInst* otherTwin = TestChild(otherDocInst, 0);
    ASSERT_EQ(TestChildCount(otherTwin), 2);

    // Scene editing adds a chair to the scene's definition and asks for its twins.
    RPartInst* added = TestPartInstAdd(p.scene, -1, 0, 1);
    ASSERT_EQ(RPartInstInit(p.file, added), RC_OK);
    RPartInst* made = nullptr;
    // Gets the twin in the tree being edited as its output, and makes twins in the other trees
    // along the way.
    ASSERT_EQ(RPartInstsLTCreateAdd(p.scene, sceneTwin, added, &made), RC_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent, sceneTwin);
    // A part in a definition has one twin pointer, and it goes to the edited tree. The other
    // tree's twin points at the part without being pointed back at.
    EXPECT_EQ(added->twin, made);
    EXPECT_EQ(TestChildCount(sceneTwin), 3);

    // The other tree got its own twin, referring to the chair from its own file, built once.
    ASSERT_EQ(TestChildCount(otherTwin), 3);
    RPartInst* extra = TestChild(otherTwin, 2);
    EXPECT_EQ(extra->twin, added);
    EXPECT_EQ(extra->file, other);
    // The reference is expressed in the other project's terms, through its entry for p.kvp. The
    // chair's own index 0 would mean the wrong file there.
    EXPECT_EQ(extra->fileTabIndex, entry);
    RFile* defFile = nullptr;
    void* def = nullptr;
    EXPECT_EQ(RDefFromInst(other, extra, &defFile, &def), RC_OK);
    EXPECT_EQ(def, p.chair);
    // Only the other tree's twin is built by this call; none is recorded for the edited tree's.
    ASSERT_EQ(Fakes().builds.size(), 1u);
    EXPECT_EQ(Fakes().builds[0].kind, PART_3D);
    EXPECT_EQ(Fakes().builds[0].parent, otherTwin);
    EXPECT_EQ(Fakes().builds[0].inst, extra);
    // It was built on the refreshed block, at the chair's place in the scene.
    ASSERT_EQ(p.scene->dataSize, 32);
    ASSERT_EQ(RDocBlockSize(Block(otherDocInst)), 32);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(extra->dataLoc), Block(otherDocInst) + 24);
    // This document has an 8-byte record of its own before the scene; the other one has none, so
    // there the chair is at plain 24.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(made->dataLoc), Block(TestDocInst(p.file)) + 8 + 24);
}

TEST_F(RuntimeLink, RebuildingDocumentsBuildsTheNewPartOncePerTree)
{
    // A second document of the same file shows the scene too.
    RPartDef* doc2 = TestPartDefAdd(p.file, PART_DOCUMENT, ID(1, 1001, 5), "Doc2");
    RPartInst* scene2 = TestPartInstAdd(doc2, -1, 0, 3);
    ASSERT_EQ(RPartInstInit(p.file, scene2), RC_OK);
    ASSERT_EQ(RDeclContentsCompile(p.file, doc2, doc2), RC_OK);
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    // With two documents linked this gives the second one's instance, so the loop below looks for
    // the remaining one.
    RPartInst* doc2Inst = TestDocInst(p.file);
    RPartInst* docInst = nullptr;
    for (int32_t s = 0; s < p.file->decls->slotCount; ++s) {
        RPartInst* d = static_cast<RPartInst*>(LHTableItemGet(p.file->decls, s));
        if (d && d->code == DECL_PART_INST && d != doc2Inst)
            docInst = d;
    }
    ASSERT_NE(docInst, nullptr);
    RPartInst* twin1 = TestChild(docInst, 0);
    RPartInst* twin2 = TestChild(doc2Inst, 0);

    RPartInst* lamp = TestPartInstAdd(p.scene, -1, 0, 2);
    ASSERT_EQ(RPartInstInit(p.file, lamp), RC_OK);
    // Only the scene is recompiled here. The documents containing it still have their old size,
    // and the rebuild has to bring them up to date.
    ASSERT_EQ(RDeclContentsCompile(p.file, p.scene, p.scene), RC_OK);
    EXPECT_EQ(RFileDocDefsRebuild(p.file, p.scene, lamp, 0, twin1), RC_OK);
    ASSERT_EQ(Fakes().builds.size(), 2u);
    // A set, because the order in which the trees are handled is not promised. Two builds with two
    // different parents mean one for each tree.
    std::set<RPartInst*> parents;
    for (const auto& b : Fakes().builds) {
        EXPECT_EQ(b.kind, PART_LIGHT);
        EXPECT_EQ(b.inst->twin, lamp);
        EXPECT_EQ(b.inst->parent, b.parent);
        parents.insert(b.parent);
    }
    EXPECT_EQ(parents, (std::set<RPartInst*>{twin1, twin2}));
    EXPECT_EQ(TestChildCount(twin1), 3);
    EXPECT_EQ(TestChildCount(twin2), 3);
    // doc2 has no record of its own, so the scene starts at 0 and the new lamp follows three
    // 8-byte records.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(TestChild(twin2, 2)->dataLoc), Block(doc2Inst) + 24);
}

TEST_F(RuntimeLink, FindingDocumentsScenesAndCurrentChildren)
{
    // Two documents, the scene in the second only; a material carried by the chair.
    RPartDef* empty = TestPartDefAdd(p.file, PART_DOCUMENT, ID(1, 1001, 5));   // slot 5
    RPartDef* material = TestPartDefAdd(p.file, PART_MATERIAL, ID(1, 1001, 6)); // slot 6
    TestNodeInstAdd(material, 0);
    RPartDef* picture = TestPartDefAdd(p.file, PART_PICTURE, ID(1, 1001, 7));   // slot 7
    TestNodeInstAdd(picture, 0);
    TestPartInstAdd(material, -1, 0, 7);
    RPartInst* worn = TestPartInstAdd(p.chairIn, -1, 0, 6);
    ASSERT_EQ(RFileDeclsInit(p.file), RC_OK);
    ASSERT_EQ(RFileCompile(p.file), RC_OK);

    RPartDef** docs = nullptr;
    int32_t n = 0;
    EXPECT_EQ(RFileDocDefsWithSceneFind(p.file, p.scene, &docs, &n), RC_OK);
    EXPECT_EQ(std::vector<RPartDef*>(docs, docs + n), std::vector<RPartDef*>{p.doc});
    TestPartInstAdd(empty, PART_SCENE, 0, 3);
    // docs and n are passed in as the first call left them, and the call appends: the earlier
    // entry stays and the same document is listed again.
    EXPECT_EQ(RFileDocDefsWithSceneFind(p.file, p.scene, &docs, &n), RC_OK);
    EXPECT_EQ(std::vector<RPartDef*>(docs, docs + n), (std::vector<RPartDef*>{p.doc, p.doc}));
    RMemFree(docs);

    RPartInst** scenes = nullptr;
    // Reset because n still holds the count of documents. Both scene instances are counted,
    // including the one just added to the formerly empty document.
    n = 0;
    EXPECT_EQ(RFileSceneInstsGet(p.file, &scenes, &n), RC_OK);
    EXPECT_EQ(n, 2);
    RMemFree(scenes);

    ASSERT_EQ(RFileLink(p.file), RC_OK);
    RPartInst* docInst = nullptr;
    for (int32_t s = LHTableHead(p.file->decls); s >= 0; s = LHTableItemNext(p.file->decls, s)) {
        RPartInst* d = static_cast<RPartInst*>(LHTableItemGet(p.file->decls, s));
        // Two documents are linked now, so the wanted instance is picked by its definition's slot,
        // 4.
        if (d->code == DECL_PART_INST && d->defIndex == 4)
            docInst = d;
    }
    ASSERT_NE(docInst, nullptr);
    RPartInst* chairTwin = TestChild(TestChild(docInst, 0), 0);
    ASSERT_EQ(TestChildCount(chairTwin), 1);
    RPartInst* wornTwin = TestChild(chairTwin, 0);
    RPartInst* found = nullptr;
    int32_t fromDef = -1;
    EXPECT_EQ(RPartLTInstFindLastLTInst(chairTwin, PART_MATERIAL, &found, &fromDef), RC_OK);
    EXPECT_EQ(found, wornTwin);
    // 1 while the material in the chair's definition-side part is live. Once that is marked
    // deleted the twin is still found, but with 0.
    EXPECT_EQ(fromDef, 1);
    worn->state = PARTSTATE_DELETED;
    EXPECT_EQ(RPartLTInstFindLastLTInst(chairTwin, PART_MATERIAL, &found, &fromDef), RC_OK);
    EXPECT_EQ(found, wornTwin);
    EXPECT_EQ(fromDef, 0);
    wornTwin->state = PARTSTATE_DELETED;
    EXPECT_EQ(RPartLTInstFindLastLTInst(chairTwin, PART_MATERIAL, &found, &fromDef), RC_OK);
    // Having no current child is a normal result, success with a null pointer; a null parent is a
    // failure.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(RPartLTInstFindLastLTInst(nullptr, PART_MATERIAL, &found, &fromDef), RC_FAIL);

    // A material added to the chair's twin brings the twins of its definition's pictures.
    RPartInst* again = TestPartInstAdd(p.chairIn, -1, 0, 6);
    ASSERT_EQ(RPartInstInit(p.file, again), RC_OK);
    RPartInst* twin = nullptr;
    // The material's twin comes with twins for the parts inside its definition, so the picture
    // need not be added separately.
    ASSERT_EQ(RPartInstCreateAdd(chairTwin, again, &twin), RC_OK);
    EXPECT_EQ(twin->parent, chairTwin);
    ASSERT_EQ(TestChildCount(twin), 1);
    EXPECT_EQ(TestChild(twin, 0)->kind, PART_PICTURE);
    // Slot 1 of the material, since its record node occupies slot 0.
    EXPECT_EQ(TestChild(twin, 0)->twin, TestChild(material, 1));
}

TEST_F(RuntimeLink, PartsOfUnknownKindsArePassedOverWithADiagnostic)
{
    RPartInst* odd = TestPartInstAdd(p.scene, 20, 0, 1);
    // Set by hand because RPartInstInit is not called for this part; its kind, 20, is deliberately
    // given instead of -1.
    odd->state = PARTSTATE_LIVE;
    testing::internal::CaptureStdout();
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    std::string out = testing::internal::GetCapturedStdout();
    // The message prints the kind in hexadecimal, so 20 appears as 14.
    EXPECT_NE(out.find("  Error: part def inst:   3: unsupported type: 14\n"), std::string::npos) << out;
    // Linking still succeeds, and the chair and the lamp get their twins; only the odd part goes
    // without.
    EXPECT_EQ(TestChildCount(TestChild(TestDocInst(p.file), 0)), 2);
}
