/*
 * Follows runtime objects through their life: made, put into a file's declaration table or a
 * parent's contents table, taken out and deleted. An object in a table is freed along with it,
 * while one that was refused or taken out belongs to the test again. TearDown deletes the shared
 * file and then expects no allocation to be left, so each test also checks this ownership without
 * saying so.
 */
#include "fakes.h"
#include "../../kvdr/runtime.h"

// The file is never opened or listed with the engine, so it can be deleted without being taken off
// a list first.
class RuntimeObjects : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        file = RFileNew();
    }
    void TearDown() override
    {
        EXPECT_EQ(RFileDel(file), RC_OK);
        EXPECT_EQ(Made(), 0);
        RuntimeTest::TearDown();
    }
    RFile* file = nullptr;
};

// Indexes that are not set hold -1, because 0 is a valid slot and a valid file-table entry.
TEST_F(RuntimeObjects, NewObjectsStartUnresolved)
{
    RNodeDef* nd = RNodeDefNew();
    EXPECT_EQ(nd->code, DECL_NODE_DEF);
    EXPECT_EQ(nd->subtype, -1);
    EXPECT_EQ(nd->contents, nullptr);
    EXPECT_EQ(nd->dataSize, 0);

    RNodeInst* ni = RNodeInstNew();
    EXPECT_EQ(ni->code, DECL_NODE_INST);
    EXPECT_EQ(ni->dataLoc, -1);
    EXPECT_EQ(ni->defIndex, -1);
    EXPECT_EQ(ni->fileTabIndex, -1);

    RPartDef* pd = RPartDefNew();
    EXPECT_EQ(pd->code, DECL_PART_DEF);
    EXPECT_EQ(pd->kind, -1);
    EXPECT_EQ(pd->propOffset, -1);
    EXPECT_EQ(pd->render, nullptr);

    RPartInst* pi = RPartInstNew();
    EXPECT_EQ(pi->code, DECL_PART_INST);
    EXPECT_EQ(pi->dataLoc, -1);
    // Unlike dataLoc, propLoc starts at 0, so -1 cannot serve as its sign for not set.
    EXPECT_EQ(pi->propLoc, 0);
    EXPECT_EQ(pi->twin, nullptr);

    // Event and action objects come with their contents table.
    REventDef* ed = REventDefNew();
    EXPECT_EQ(ed->code, DECL_EVENT_DEF);
    EXPECT_NE(ed->contents, nullptr);
    RActionDef* ad = RActionDefNew();
    EXPECT_EQ(ad->code, DECL_ACTION_DEF);
    // The arguments are subtype, definition slot and data location, in that order.
    REventInst* ei = REventInstNew(7, 3, 12);   // unsupported subtype: made all the same
    ASSERT_NE(ei, nullptr);
    EXPECT_EQ(ei->code, DECL_EVENT_INST);
    EXPECT_EQ(ei->subtype, 7);
    EXPECT_EQ(ei->defIndex, 3);
    EXPECT_EQ(ei->dataLoc, 12);
    EXPECT_NE(ei->contents, nullptr);
    RActionInst* ai = RActionInstNew(2, 0, 0);
    EXPECT_EQ(ai->code, DECL_ACTION_INST);

    EXPECT_EQ(RNodeDefDel(nd), RC_OK);
    EXPECT_EQ(RNodeInstDel(ni), RC_OK);
    EXPECT_EQ(RPartDefDel(pd), RC_OK);
    EXPECT_EQ(RPartInstDel(pi), RC_OK);
    EXPECT_EQ(REventDefDel(ed), RC_OK);
    EXPECT_EQ(RActionDefDel(ad), RC_OK);
    EXPECT_EQ(REventInstDel(ei), RC_OK);
    EXPECT_EQ(RActionInstDel(ai), RC_OK);
    // Deleting null is a failure for single objects, whereas deleting a null table succeeds.
    EXPECT_EQ(RPartDefDel(nullptr), RC_FAIL);
    EXPECT_EQ(RNodeInstDel(nullptr), RC_FAIL);
}

TEST_F(RuntimeObjects, MakingFailsWithoutLeftovers)
{
    // Not zero, because the fixture's file already exists.
    long before = Made();
    // The counter lets n allocations through and fails the next. With 0 the object itself cannot
    // be made; with 1 the object exists but its contents table fails, and the object has to be
    // given back.
    for (int32_t n = 0; n < 2; ++n) {
        gRMemFailAfter = n;
        EXPECT_EQ(REventDefNew(), nullptr) << n;
        // Set again because the call above has used up the allowance.
        gRMemFailAfter = n;
        EXPECT_EQ(RActionInstNew(2, 0, 0), nullptr) << n;
    }
    gRMemFailAfter = 0;
    EXPECT_EQ(RPartInstNew(), nullptr);
    EXPECT_EQ(RNodeDefNew(), nullptr);
    EXPECT_EQ(RInstInitNew(), nullptr);
    // -1 turns the failures off; left on, they would hit whatever allocates next.
    gRMemFailAfter = -1;
    EXPECT_EQ(Made(), before);
}

TEST_F(RuntimeObjects, OnlyDocumentInstancesBelongToTheDeclarationTable)
{
    RPartInst* part = RPartInstNew();
    part->kind = PART_3D;
    // A refused instance leaves the table and its own file pointer as they were, and the caller
    // still has to delete it.
    EXPECT_EQ(RPartInstAddToFile(file, part), -2);
    EXPECT_EQ(LHTableNumItems(file->decls), 0);
    EXPECT_EQ(part->file, nullptr);
    RPartInstDel(part);

    RPartInst* doc = RPartInstNew();
    doc->kind = PART_DOCUMENT;
    EXPECT_EQ(RPartInstAddToFile(file, doc), 0);
    EXPECT_EQ(doc->file, file);

    // Definitions are owned by the file; node instances and event definitions are not.
    RPartDef* pd = RPartDefNew();
    EXPECT_EQ(RPartDefAddToFile(file, pd), 1);
    EXPECT_EQ(pd->file, file);
    RNodeDef* nd = RNodeDefNew();
    EXPECT_EQ(RNodeDefAddToFile(file, nd), 2);
    EXPECT_EQ(nd->file, file);
    RNodeInst* ni = RNodeInstNew();
    EXPECT_EQ(RNodeInstAddToFile(file, ni), 3);
    EXPECT_EQ(ni->file, nullptr);
    REventDef* ed = REventDefNew();
    EXPECT_EQ(REventDefAddToFile(file, ed), 4);
    EXPECT_EQ(ed->file, nullptr);
    EXPECT_EQ(RPartDefAddToFile(nullptr, pd), -2);

    // Taking out does not free; slots keep their numbers.
    EXPECT_EQ(RPartDefSubFromFile(file, 1), pd);
    // The emptied slot gives null, and the others do not move up: the event definition is still
    // taken from 4 and the node instance from 3.
    EXPECT_EQ(RPartDefSubFromFile(file, 1), nullptr);
    EXPECT_EQ(RNodeDefSubPtrFromFile(file, nd), nd);
    EXPECT_EQ(RNodeDefSubPtrFromFile(file, nd), nullptr);
    EXPECT_EQ(REventDefSubFromFile(file, 4), ed);
    EXPECT_EQ(RPartInstSubPtrFromFile(file, doc), doc);
    EXPECT_EQ(RNodeInstSubFromFile(file, 3), ni);
    EXPECT_EQ(RPartInstSubFromFile(file, 99), nullptr);
    // The file no longer holds these five objects, so its deletion in TearDown would not free
    // them.
    RPartDefDel(pd);
    RNodeDefDel(nd);
    REventDefDel(ed);
    RPartInstDel(doc);
    RNodeInstDel(ni);
}

TEST_F(RuntimeObjects, FirstInstanceMakesTheContentsTable)
{
    RPartDef* def = RPartDefNew();
    // Done before anything is added, because children take their file pointer from the parent. The
    // part gets it from the definition, and the nested part gets it from the part.
    RPartDefAddToFile(file, def);
    EXPECT_EQ(def->contents, nullptr);

    RNodeInst* node = RNodeInstNew();
    EXPECT_EQ(RNodeInstAddToDecl(def, node), 0);
    ASSERT_NE(def->contents, nullptr);
    EXPECT_EQ(def->contents->newArg1, 8);
    EXPECT_EQ(node->parent, def);
    EXPECT_EQ(node->file, file);

    RPartInst* part = RPartInstNew();
    EXPECT_EQ(RPartInstAddToDecl(def, part), 1);
    EXPECT_EQ(part->parent, def);
    EXPECT_EQ(part->file, file);
    RPartInst* nested = RPartInstNew();
    EXPECT_EQ(RPartInstAddToDecl(part, nested), 0);   // an instance's own contents
    EXPECT_EQ(nested->parent, part);
    EXPECT_EQ(nested->file, file);

    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    EXPECT_EQ(RInstInitAddToDecl(nested, init), 0);
    EXPECT_EQ(RInstInitSubPtrFromDecl(nested, init), init);
    // Slot 0 was emptied by the call above and is handed out again.
    EXPECT_EQ(RInstInitAddToDecl(nested, init), 0);
    EXPECT_EQ(RInstInitSubFromDecl(nested, 0), init);
    RInstInitDel(init);

    EXPECT_EQ(RPartInstSubPtrFromDecl(def, part), part);
    EXPECT_EQ(RNodeInstSubFromDecl(def, 0), node);
    EXPECT_EQ(RNodeInstSubFromDecl(def, 0), nullptr);
    RPartInstDel(part);
    RNodeInstDel(node);

    // Nothing to add to or nothing to add.
    EXPECT_EQ(RPartInstAddToDecl(nullptr, nested), -2);
    EXPECT_EQ(RPartInstAddToDecl(def, nullptr), -2);
}

// The definition has no contents yet, so adding to it must first make the table, and that
// allocation is the one that fails. Parent and contents have to stay null, and both objects remain
// the test's to delete.
TEST_F(RuntimeObjects, ContentsTableThatCannotBeMadeGivesNoSlot)
{
    RPartDef* def = RPartDefNew();
    RPartDefAddToFile(file, def);
    RPartInst* part = RPartInstNew();
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    gRMemFailAfter = 0;
    EXPECT_EQ(RPartInstAddToDecl(def, part), -2);
    EXPECT_EQ(RInstInitAddToDecl(def, init), -2);
    gRMemFailAfter = -1;
    EXPECT_EQ(def->contents, nullptr);
    EXPECT_EQ(part->parent, nullptr);
    RPartInstDel(part);
    RInstInitDel(init);
}

TEST_F(RuntimeObjects, TableDeletePassesOverFreedSlots)
{
    LHTable* table = LHTableNew(8, 0);
    LHTableAdd(table, LHT_ANY, RPartDefNew());
    LHTableAdd(table, LHT_ANY, RNodeInstNew());
    LHTableAdd(table, LHT_ANY, RImportNew());
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    // Without a source kind this initialiser's delete would answer a failure, as the one further
    // down does, and the table delete would pass it on.
    init->sourceKind = RINSTSRC_VALUE;
    LHTableAdd(table, LHT_ANY, init);
    // Leaves a hole between slots 0 and 2, which the walk over the table has to step across.
    RNodeInstDel(static_cast<RNodeInst*>(LHTableSub(table, 1)));   // a freed slot
    EXPECT_EQ(RDeclTableDel(table, 0), RC_OK);
    EXPECT_EQ(RDeclTableDel(nullptr, 0), RC_OK);

    // A table whose slots are gone is refused.
    LHTable broken{};
    // The table is zeroed and lives on the stack, so it must be turned down without being freed.
    EXPECT_EQ(RDeclTableDel(&broken, 0), RC_FAIL);
    EXPECT_EQ(RDeclTableRenderDel(&broken, 0), RC_FAIL);

    // The first failure is reported, and everything is freed all the same.
    LHTable* failing = LHTableNew(8, 0);
    RInstInit* empty = RInstInitNew();
    RInstInitEmpty(empty);   // no source: its delete answers 1
    LHTableAdd(failing, LHT_ANY, empty);
    // Placed behind the failing object: if the walk stopped at the first failure, this one would
    // be left over and TearDown would notice.
    LHTableAdd(failing, LHT_ANY, RPartInstNew());
    EXPECT_EQ(RDeclTableDel(failing, 0), RC_FAIL);
}

TEST_F(RuntimeObjects, TableDeleteMovesTheProgressBarTowards100)
{
    SEProgressBarDisplay();
    SEProgressBarValueSet(40);
    // Drops the 40 recorded by setting the bar, so only the steps of the delete are compared.
    Fakes().barValues.clear();
    for (int32_t i = 0; i < 4; ++i)
        RPartDefAddToFile(file, RPartDefNew());
    EXPECT_EQ(RDeclTableRenderDel(file->decls, 1), RC_OK);
    // The distance left to 100 is shared among the objects: from 40 it is 60 over 4 parts, or 15
    // each. From 0 it is 25 each, and the leading 0 in the second list comes from the set call,
    // made after the clear.
    EXPECT_EQ(Fakes().barValues, (std::vector<int32_t>{55, 70, 85, 100}));
    Fakes().barValues.clear();
    SEProgressBarValueSet(0);
    EXPECT_EQ(RDeclTableDataDel(file->decls, 1), RC_OK);
    // The data pass has freed the parts and the table itself, so the file needs a new table before
    // it is deleted. The render pass before it left the parts in place.
    file->decls = LHTableNew(16, 0);
    EXPECT_EQ(Fakes().barValues, (std::vector<int32_t>{0, 25, 50, 75, 100}));
}

TEST_F(RuntimeObjects, PartDeletesFreeWhatTheyOwn)
{
    // A scene twin's undo list goes with it; a document instance takes its own block along.
    RPartInst* doc = RPartInstNew();
    doc->kind = PART_DOCUMENT;
    // For a document the location holds the address of a block it owns, which its delete frees.
    doc->dataLoc = reinterpret_cast<intptr_t>(RMemAllocZero(64));
    RPartInst* twin = RPartInstNew();
    twin->kind = PART_SCENE;
    twin->undo = LListNew();
    RPartInstAddToDecl(doc, twin);
    // This address lies inside the document's block and was never allocated by itself, so deleting
    // the twin must not free it.
    twin->dataLoc = doc->dataLoc + 8;   // points into the document's block
    EXPECT_EQ(RPartInstDel(doc), RC_OK);
    // Only the document was deleted directly; the twin went with it as part of its contents,
    // together with its undo list.
    EXPECT_EQ(Fakes().undoListsDeleted, 1);

    // The data pass keeps render data (freed by the render pass before it).
    RPartDef* def = RPartDefNew();
    def->data = static_cast<uint8_t*>(RMemAllocZero(16));
    def->dataSize = 16;
    RPartInst* inst = RPartInstNew();
    RPartInstAddToDecl(def, inst);
    RSummaryAddToDecl(def, RSummaryNew());
    RSummaryBasicAddToDecl(inst, RSummaryBasicNew());
    EXPECT_EQ(RPartDefRenderDel(def), RC_OK);   // nothing to render-free yet
    // Frees the definition with its data block, its instance and both summaries. The check in
    // TearDown is what proves it.
    EXPECT_EQ(RPartDefDataDel(def), RC_OK);
}
