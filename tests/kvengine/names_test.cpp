// Names and infos of instances and files: an instance's own text or its definition's, renaming,
// indices that name nothing, and a file's display name.
#include "enginefiles.h"

namespace {

bool gFailBuild = false;

} // namespace

// Rebuilding a string can fail for want of memory; the names' tests make it fail on demand.
extern "C" UStr __real_UStrBuild(UStr s, UStr src);
extern "C" UStr __wrap_UStrBuild(UStr s, UStr src)
{
    return gFailBuild ? nullptr : __real_UStrBuild(s, src);
}

namespace {

class Names : public EngineRecordTest {
protected:
    void SetUp() override
    {
        EngineRecordTest::SetUp();
        catalog = FileMake("cat.kvc", ID(0, 20, 1), "Catalog");
        StringAdd(catalog, "padding");
        chair = DefAdd(catalog, PART_3D, ID(0, 20, 2), "Chair", "A wooden chair", &chairSlot);
        project = FileMake("p.kvp", ID(0, 21, 1), "Project");
        Open(catalog);
        Open(project);
        int32_t entry = EntryAdd(project, catalog, chairSlot, ID(0, 20, 2));
        RPartDef* scene = DefAdd(project, PART_SCENE, ID(0, 21, 2), "Room");
        inst = PartAdd(scene, PART_3D);
        inst->fileTabIndex = entry;
        inst->defIndex = 0;
        twin = RPartInstNew();
        twin->summary = RSummaryBasicNew();
        inst->twin = twin;
    }
    void TearDown() override
    {
        inst->twin = nullptr;
        RSummaryBasicDel(twin->summary);
        twin->summary = nullptr;
        RPartInstDel(twin);
        EngineRecordTest::TearDown();
    }
    std::string Name() { return TextOf(ESummaryNameGet(project, inst)); }

    RFile* catalog = nullptr;
    RFile* project = nullptr;
    RPartDef* chair = nullptr;
    int32_t chairSlot = -1;
    RPartInst* inst = nullptr;
    RPartInst* twin = nullptr;
};

TEST_F(Names, AnInstanceWithoutItsOwnShowsItsDefinitionsFromTheDefinitionsFile)
{
    EXPECT_EQ(Name(), "Chair");
    EXPECT_EQ(TextOf(ESummaryInfoGet(project, inst)), "A wooden chair");
    UStr text = UStrNew('*');
    ASSERT_EQ(ENameFromSummaryBasic(project, inst, &text), RC_OK);
    EXPECT_EQ(TextOf(text), "Chair");
    ASSERT_EQ(EInfoFromSummaryBasic(project, inst, &text), RC_OK);
    EXPECT_EQ(TextOf(text), "A wooden chair");

    // A definition without name or info: none, and the copying forms differ.
    chair->summary->nameIndex = -1;
    chair->summary->infoIndex = 99;     // outside the table: no string either
    EXPECT_EQ(ESummaryNameGet(project, inst), nullptr);
    EXPECT_EQ(ESummaryInfoGet(project, inst), nullptr);
    EXPECT_EQ(ENameFromSummaryBasic(project, inst, &text), RC_FAIL);
    EXPECT_EQ(EInfoFromSummaryBasic(project, inst, &text), RC_OK);
    EXPECT_EQ(TextOf(text), "A wooden chair");      // untouched

    // Missing arguments, and a definition that cannot be found.
    EXPECT_EQ(ESummaryNameGet(nullptr, inst), nullptr);
    EXPECT_EQ(ENameFromSummaryBasic(project, nullptr, &text), RC_FAIL);
    inst->defIndex = 5;
    EXPECT_EQ(ENameFromSummaryBasic(project, inst, &text), RC_FAIL);
    UStrDel(text);
}

TEST_F(Names, RenamingAppendsOnceThenRebuildsInPlace)
{
    RStringTable* table = static_cast<RStringTable*>(LListHead(project->strings)->data);
    int32_t before = table->count;
    UStr sofa = Str("Sofa");
    ASSERT_EQ(ESummaryNameUpdate(project, inst, sofa), RC_OK);
    ASSERT_EQ(table->count, before + 1);
    EXPECT_EQ(inst->summary->nameIndex, before);
    EXPECT_EQ(twin->summary->nameIndex, before);
    EXPECT_EQ(Name(), "Sofa");
    EXPECT_EQ(TextOf(ESummaryInfoGet(project, inst)), "A wooden chair");   // its info is still the definition's

    UStr couch = Str("Couch");
    ASSERT_EQ(ESummaryNameUpdate(project, inst, couch), RC_OK);
    EXPECT_EQ(table->count, before + 1);
    EXPECT_EQ(Name(), "Couch");

    // A rebuild that fails keeps the old text and says so.
    gFailBuild = true;
    EXPECT_EQ(ESummaryNameUpdate(project, inst, sofa), RC_STRING);
    gFailBuild = false;
    EXPECT_EQ(Name(), "Couch");
    EXPECT_EQ(table->count, before + 1);

    // An own index that names nothing in the file counts as none: a new string is added.
    inst->summary->infoIndex = 1000;
    ASSERT_EQ(ESummaryInfoUpdate(project, inst, sofa), RC_OK);
    EXPECT_EQ(inst->summary->infoIndex, before + 1);
    EXPECT_EQ(TextOf(ESummaryInfoGet(project, inst)), "Sofa");
    EXPECT_EQ(ESummaryNameUpdate(project, inst, nullptr), RC_FAIL);
    UStrDel(sofa);
    UStrDel(couch);
}

TEST_F(Names, AFileShowsItsSummaryNameElseItsShortName)
{
    UStr text = UStrNew('*');
    RSummary* s = project->prop.summary;
    ASSERT_EQ(EFileNameFromSummary(project, &text, s), RC_OK);
    EXPECT_EQ(TextOf(text), "Project");
    memcpy(s->shortName, "ShortNameOf16Chr", 16);    // all sixteen bytes used
    s->nameIndex = -1;
    ASSERT_EQ(EFileNameFromSummary(project, &text, s), RC_OK);
    EXPECT_EQ(text[0], '1');
    EXPECT_EQ(TextOf(text), "ShortNameOf16Chr");
    s->nameIndex = 500;
    ASSERT_EQ(EFileNameFromSummary(project, &text, s), RC_OK);
    EXPECT_EQ(TextOf(text), "ShortNameOf16Chr");

    EXPECT_EQ(EFileNameFromSummary(project, &text, nullptr), RC_OK);
    EXPECT_EQ(EFileNameFromSummary(nullptr, &text, s), RC_FAIL);
    RFile* bare = RFileNew();
    EXPECT_EQ(EFileNameFromSummary(bare, &text, s), RC_OK);
    EXPECT_EQ(TextOf(text), "ShortNameOf16Chr");
    EXPECT_EQ(RFileDel(bare), RC_OK);
    UStrDel(text);
}

} // namespace
