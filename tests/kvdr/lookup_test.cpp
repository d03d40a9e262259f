/*
 * Tests how an instance's pair of file-table index and definition slot is turned into a
 * definition, and how such a pair is made. Each test writes file-table entries and instances into
 * the fixture's open project, resolves them, and compares the returned code with the definition,
 * the project's mark and the messages kept by the fakes. Those messages pile up within one test,
 * so the expected counts depend on the order of the calls.
 */
#include <string.h>
#include <string>
#include "fakes.h"

namespace {

// The first two identify files, the others definitions. No definition is ever made with kGone, so
// a search for it has to fail.
const SummaryID kCat = ID(1, 100, 1);
const SummaryID kProj = ID(1, 100, 2);
const SummaryID kTable = ID(1, 200, 1);
const SummaryID kChair = ID(1, 200, 2);
const SummaryID kGone = ID(1, 200, 3);
const SummaryID kScene = ID(1, 200, 4);

// The quotes belong to the text, so callers pass the bare name. The project and catalog appear
// under the display names given in SetUp, not under their file names.
const char kPartMessage[] =
    "'%s' used in your 'My Project' project\ncould not be found in your 'My Catalog' catalog.\n\n"
    "This 3d part will be replaced by a default 3d part.";

std::string PartMessage(const char* name)
{
    char text[512];
    snprintf(text, sizeof text, kPartMessage, name);
    return text;
}

} // namespace

// An open catalog holding a table (slot 0) and a chair (slot 1), and an open project whose
// file-table entry 1 refers to the catalog.
class RuntimeLookup : public RuntimeTest {
protected:
    // The order of adding fixes the slots: table 0 and chair 1 in the catalog, scene 0 in the
    // project. The tests use these numbers literally.
    void SetUp() override
    {
        RuntimeTest::SetUp();
        cat = TestFileNew(FILEKIND_CATALOG, "cat.kvc", kCat, "My Catalog");
        table = TestPartDefAdd(cat, PART_3D, kTable, "Table");
        chair = TestPartDefAdd(cat, PART_3D, kChair, "Chair");
        TestOpen(cat);
        proj = TestFileNew(FILEKIND_PROJECT, "proj.kvp", kProj, "My Project");
        TestOpen(proj);
        scene = TestPartDefAdd(proj, PART_SCENE, kScene, "Scene");
    }
    void TearDown() override
    {
        // The project goes first, so the catalog its entries refer to still exists while it is
        // deleted. Each file leaves the engine's list before it is freed.
        for (RFile* f : {proj, cat}) {
            RFileSubPtr(engine(), f);
            EXPECT_EQ(RFileDel(f), RC_OK);
        }
        // Nothing made by the runtime may remain, so a test that takes an object out of a table
        // has to delete it itself.
        EXPECT_EQ(Made(), 0);
        RuntimeTest::TearDown();
    }
    // The slot counts import items, as an instance's defIndex does for a foreign file, and is not
    // the catalog's own slot. The entry must exist and have an import table, since neither pointer
    // is checked.
    RImportItem* Item(int32_t entry, int32_t slot)
    {
        RFileTabItem* e = static_cast<RFileTabItem*>(LHTableItemGet(proj->fileTable, entry));
        return static_cast<RImportItem*>(HTableItemGet(e->imports, slot));
    }

    RFile* cat = nullptr;
    RFile* proj = nullptr;
    RPartDef* table = nullptr;
    RPartDef* chair = nullptr;
    RPartDef* scene = nullptr;
    // Results of the latest lookup. They carry over between calls in a test, so checks have to
    // come straight after the call they judge.
    RFile* defFile = nullptr;
    void* def = nullptr;
};

TEST_F(RuntimeLookup, ReorderedCatalogIsRepairedOnce)
{
    // Saved when the chair was declaration 0.
    int32_t e = TestEntryAdd(proj, FILEKIND_CATALOG, "cat.kvc", kCat, {{0, kChair}});
    RPartInst* inst = TestPartInstAdd(scene, PART_3D, e, 0, "My chair");

    // Import item 0 says declaration 0, where the table now sits. The identifiers differ, so the
    // chair is found by identifier in slot 1, and that 1 is written back to the item. The second
    // call then matches at once and answers RC_OK.
    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_FOUND_BY_ID);
    EXPECT_EQ(def, chair);
    EXPECT_EQ(defFile, cat);
    EXPECT_EQ(inst->def, chair);
    EXPECT_EQ(Item(e, 0)->declIndex, 1);
    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_OK);
    EXPECT_EQ(def, chair);
    EXPECT_TRUE(Fakes().reports.empty());
    // Correcting the stored index does not count as a change to the project.
    EXPECT_EQ(proj->modified, FILEMARK_CLEAN);
}

TEST_F(RuntimeLookup, DeletedDefinitionIsReportedAndMarksTheProject)
{
    // Slot 1 does hold a part, the chair, but its identifier is not kGone. The stored index alone
    // must not be enough to accept it.
    int32_t e = TestEntryAdd(proj, FILEKIND_CATALOG, "cat.kvc", kCat, {{1, kGone}});
    RPartInst* named = TestPartInstAdd(scene, PART_3D, e, 0, "Chair");
    RPartInst* unnamed = TestPartInstAdd(scene, PART_3D, e, 0);
    RPartInst* badIndex = TestPartInstAdd(scene, PART_3D, e, 0, "x");
    badIndex->summary->nameIndex = 42;   // no such string: no name

    EXPECT_EQ(RDefFromInst(proj, named, &defFile, &def), RC_FAIL);
    EXPECT_EQ(def, nullptr);
    EXPECT_EQ(named->def, nullptr);
    EXPECT_EQ(proj->modified, FILEMARK_MODIFIED);
    // Compared before the other failures run, so it shows the effect of the first one alone.
    EXPECT_EQ(Fakes().toolbar, (std::vector<std::pair<uint32_t, int32_t>>{{0x4, 1}}));

    proj->modified = FILEMARK_NEW_FROM_TEMPLATE;   // a mark already set stays
    EXPECT_EQ(RDefFromInst(proj, unnamed, &defFile, &def), RC_FAIL);
    EXPECT_EQ(proj->modified, FILEMARK_NEW_FROM_TEMPLATE);
    EXPECT_EQ(RDefFromInst(proj, badIndex, &defFile, &def), RC_FAIL);

    // Each failed lookup adds its own message, even for the same missing definition. An empty name
    // and an invalid name index both give the general wording.
    ASSERT_EQ(Fakes().reports.size(), 3u);
    EXPECT_EQ(Fakes().reports[0], std::make_pair(9, PartMessage("Chair")));
    EXPECT_EQ(Fakes().reports[1], std::make_pair(9, PartMessage("A 3d part")));
    EXPECT_EQ(Fakes().reports[2], std::make_pair(9, PartMessage("A 3d part")));
}

TEST_F(RuntimeLookup, MissingMaterialOfA3DPartNamesThePart)
{
    int32_t e = TestEntryAdd(proj, FILEKIND_CATALOG, "cat.kvc", kCat, {{1, kChair}, {0, kGone}});
    RPartInst* sofa = TestPartInstAdd(scene, PART_3D, e, 0, "Sofa");
    // The material is added to the sofa, not to the scene; that parent is what the message names.
    // Its import item 1 pairs kGone with slot 0, where the table is, while item 0 lets the sofa
    // itself resolve to the chair.
    RPartInst* material = TestPartInstAdd(sofa, PART_MATERIAL, e, 1);

    EXPECT_EQ(RDefFromInst(proj, material, &defFile, &def), RC_FAIL);
    // Neither the part nor its definition has a name.
    sofa->summary->nameIndex = -1;
    // With both names gone the wording falls back to 'a 3d part', in lower case because it stands
    // inside the sentence.
    chair->summary->nameIndex = -1;
    EXPECT_EQ(RDefFromInst(proj, material, &defFile, &def), RC_FAIL);

    const char* tail = " in your 'My Project' project\ncould not be found in your 'My Catalog' catalog.\n\n"
                       "This material will be replaced by a default material.";
    ASSERT_EQ(Fakes().reports.size(), 2u);
    EXPECT_EQ(Fakes().reports[0].second, std::string("'A material' applied to 'Sofa'") + tail);
    EXPECT_EQ(Fakes().reports[1].second, std::string("'A material' applied to 'a 3d part'") + tail);
}

TEST_F(RuntimeLookup, MessageTextsAreCutAt255Characters)
{
    RStringTable* t = static_cast<RStringTable*>(LListHead(proj->strings)->data);
    UStr longName = UStrBuildCpy(nullptr, '1', std::string(300, 'n').c_str());
    RStringTableAddString(longName, t);
    UStrDel(longName);
    // The string just added is the last one in the table, hence count - 1.
    proj->prop.summary->nameIndex = t->count - 1;
    int32_t e = TestEntryAdd(proj, FILEKIND_CATALOG, "cat.kvc", kCat, {{1, kGone}});
    RPartInst* inst = TestPartInstAdd(scene, PART_3D, e, 0);

    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_FAIL);
    ASSERT_EQ(Fakes().reports.size(), 1u);
    const std::string& text = Fakes().reports[0].second;
    EXPECT_EQ(text.size(), 255u);
    // The fixed text before the project name takes 26 characters, which leaves 14 of the 300 n's
    // among the first 40. The cut at 255 falls on the whole message, not only on the name.
    EXPECT_EQ(text.substr(0, 40), "'A 3d part' used in your 'nnnnnnnnnnnnnn");
}

TEST_F(RuntimeLookup, ReferencesAreMadeOncePerDefinition)
{
    // The catalog's entry as the reader leaves it when it had no items.
    RFileTabItem* entry = RFileTabItemNew();
    entry->kind = FILEKIND_CATALOG;
    entry->id = kCat;
    entry->name = RMemUStrText('1', "cat.kvc");
    // Entry 0 stands for the project itself, so the first entry added gets 1.
    ASSERT_EQ(RFileTabItemAdd(proj, entry), 1);
    EXPECT_EQ(entry->imports, nullptr);

    // Both indexes start at -1, so the values checked below can only come from RDeclInstRefDef.
    RPartInst* first = TestPartInstAdd(scene, PART_3D, -1, -1);
    RPartInst* second = TestPartInstAdd(scene, PART_3D, -1, -1);
    ASSERT_EQ(RDeclInstRefDef(&kCat, &kChair, proj, first), RC_OK);
    ASSERT_EQ(RDeclInstRefDef(&kCat, &kChair, proj, second), RC_OK);
    EXPECT_EQ(first->fileTabIndex, 1);
    EXPECT_EQ(second->fileTabIndex, 1);
    EXPECT_EQ(first->defIndex, second->defIndex);
    RFileTabItem* e = static_cast<RFileTabItem*>(LHTableItemGet(proj->fileTable, 1));
    // The first reference makes the import table and its one item; the second finds that item by
    // the chair's identifier and shares it.
    EXPECT_EQ(e->imports->usedCount, 1);
    EXPECT_EQ(e->imports->slots[first->defIndex].state, 1);
    EXPECT_EQ(Item(1, first->defIndex)->declIndex, 1);
    EXPECT_EQ(RDefFromInst(proj, second, &defFile, &def), RC_OK);
    EXPECT_EQ(def, chair);

    // A definition of the file itself, declared or not yet.
    RPartInst* own = TestPartInstAdd(scene, PART_SCENE, -1, -1);
    EXPECT_EQ(RDeclInstRefDef(&kProj, &kScene, proj, own), RC_OK);
    EXPECT_EQ(own->fileTabIndex, 0);
    // For the file's own definitions defIndex is the declaration slot itself, with no import item
    // between.
    EXPECT_EQ(own->defIndex, RDeclFind(proj->decls, scene, nullptr));
    EXPECT_EQ(RDefFromInst(proj, own, &defFile, &def), RC_OK);
    EXPECT_EQ(def, scene);
    EXPECT_EQ(defFile, proj);
    const SummaryID later = ID(1, 300, 9);
    // An unknown identifier is accepted for the file itself, with -1 as the slot. For another file
    // the same case fails, as the kGone call below shows.
    EXPECT_EQ(RDeclInstRefDef(&kProj, &later, proj, own), RC_OK);
    EXPECT_EQ(own->fileTabIndex, 0);
    EXPECT_EQ(own->defIndex, -1);

    // A definition the catalog does not hold, a file that is not open.
    EXPECT_EQ(RDeclInstRefDef(&kCat, &kGone, proj, own), RC_FAIL);
    const SummaryID closed = ID(9, 9, 9);
    EXPECT_EQ(RDeclInstRefDef(&closed, &kChair, proj, own), RC_FAIL);
    EXPECT_EQ(RDeclInstRefDef(&kCat, &kChair, proj, table), RC_FAIL);   // not an instance
}

TEST_F(RuntimeLookup, ResolvingRefusesWhatCannotBeAReference)
{
    RPartInst* inst = TestPartInstAdd(scene, PART_3D, 0, 0);
    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_OK);   // own declaration 0
    EXPECT_EQ(def, scene);

    // A primitive's defIndex names a built-in type, not a declaration slot, so there is no
    // definition object to return even though file index 0 is valid.
    RNodeInst* primitive = RNodeInstNew();
    primitive->defIndex = PRIM_FLOAT;
    primitive->fileTabIndex = 0;
    RNodeInstAddToDecl(scene, primitive);
    EXPECT_EQ(RDefFromInst(proj, primitive, &defFile, &def), RC_FAIL);
    inst->fileTabIndex = 5;   // beyond the file table
    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_FAIL);
    // Made valid again first, so that the next failure can only come from the stopped engine.
    inst->fileTabIndex = 0;
    FakeEngineStarted(false);
    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_FAIL);
    FakeEngineStarted(true);
    // None of the three refusals above produces a message, unlike the marker below, which is
    // treated as a missing definition.
    EXPECT_TRUE(Fakes().reports.empty());

    // An own slot that holds an import marker is no definition.
    RImport* marker = RImportNew();
    // The project owns the marker from here on and frees it in TearDown.
    inst->defIndex = RImportAddToFile(proj, marker);
    EXPECT_EQ(RDefFromInst(proj, inst, &defFile, &def), RC_FAIL);
    EXPECT_EQ(Fakes().reports.size(), 1u);
}

// RDeclFind answers -1 when nothing matches and -2 when there is no table. The marker really is in
// slot 2, yet a search by its pointer gives -1, because import markers are not counted as
// declarations.
TEST_F(RuntimeLookup, DeclarationsByIdentifierOrPointer)
{
    RImport* marker = RImportNew();
    int32_t m = RImportAddToFile(cat, marker);
    EXPECT_EQ(RDeclFind(cat->decls, nullptr, &kChair), 1);
    EXPECT_EQ(RDeclFind(cat->decls, table, nullptr), 0);
    EXPECT_EQ(RDeclFind(cat->decls, table, &kChair), 1);   // the identifier decides
    EXPECT_EQ(RDeclFind(cat->decls, marker, nullptr), -1);
    EXPECT_EQ(RDeclFind(cat->decls, nullptr, nullptr), -1);
    EXPECT_EQ(RDeclFind(cat->decls, nullptr, &kGone), -1);
    EXPECT_EQ(RDeclFind(nullptr, nullptr, &kChair), -2);
    EXPECT_EQ(m, 2);

    void* found = nullptr;
    EXPECT_EQ(RDeclFromID(cat, &kTable, &found), RC_OK);
    EXPECT_EQ(found, table);
    EXPECT_EQ(RDeclFromID(cat, &kGone, &found), RC_FAIL);
    // The variable still held the table from the call before, so this shows that a failed lookup
    // clears it.
    EXPECT_EQ(found, nullptr);
    // No file is passed here; the open catalog is found by its own identifier.
    EXPECT_EQ(RDeclDefFromID(nullptr, &kCat, &kChair, &found), RC_OK);
    EXPECT_EQ(found, chair);
    EXPECT_EQ(RDeclDefFromID(nullptr, &kCat, nullptr, &found), RC_FAIL);

    EXPECT_EQ(RDeclSubFromLHTable(cat->decls, m), marker);
    // The slot was emptied by the call above, which also handed the marker over to the test to
    // delete.
    EXPECT_EQ(RDeclSubFromLHTable(cat->decls, m), nullptr);
    EXPECT_EQ(RDeclSubFromLHTable(cat->decls, -1), nullptr);
    RImportDel(marker);
}

// The catalog ends up with table 0, chair 1, a deleted 3D part 2 and a material 3. The deleted
// part is passed over, which gives 1; once the chair is gone too, the answer is 0.
TEST_F(RuntimeLookup, LastLivePartDefinitionOfAKind)
{
    RPartDef* deleted = TestPartDefAdd(cat, PART_3D, ID(1, 400, 1));
    deleted->state = PARTSTATE_DELETED;
    TestPartDefAdd(cat, PART_MATERIAL, ID(1, 400, 2));
    EXPECT_EQ(RFindLastPartDef(cat->decls, PART_3D), 1);
    chair->state = PARTSTATE_GONE;
    EXPECT_EQ(RFindLastPartDef(cat->decls, PART_3D), 0);
    EXPECT_EQ(RFindLastPartDef(cat->decls, PART_LIGHT), -1);
    EXPECT_EQ(RFindLastPartDef(nullptr, PART_3D), -2);
}
