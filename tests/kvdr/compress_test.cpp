#include <string.h>
#include <vector>
#include "project.h"
#include "../../kvdr/runtime.h"

namespace {

std::vector<int32_t> Slots(LHTable* t)
{
    std::vector<int32_t> slots;
    for (int32_t s = LHTableHead(t); s >= 0; s = LHTableItemNext(t, s))
        slots.push_back(s);
    return slots;
}

} // namespace

class RuntimeCompress : public RuntimeTree {};

TEST_F(RuntimeCompress, SlotsRunFromZeroAndReferencesAndPathsFollow)
{
    RFile* file = TestFileNew(FILEKIND_PROJECT, "c.kvp", ID(1, 1, 1), "C");
    TestOpen(file);
    RNodeDef* record = TestNodeDefAdd(file, ID(1, 2, 0));                        // slot 0
    TestNodeInstAdd(record, PRIM_INT32);
    TestNodeInstAdd(record, PRIM_INT32);
    RPartDef* gone = TestPartDefAdd(file, PART_3D, ID(1, 2, 1));                  // slot 1
    RPartDef* chair = TestPartDefAdd(file, PART_3D, ID(1, 2, 2));                 // slot 2
    TestNodeInstAdd(chair, 0);
    RPartDef* scene = TestPartDefAdd(file, PART_SCENE, ID(1, 2, 3));              // slot 3
    RPartDef* goneToo = TestPartDefAdd(file, PART_3D, ID(1, 2, 4));               // slot 4
    RNodeInst* base = TestNodeInstAdd(scene, 0);
    RPartInst* spare = TestPartInstAdd(scene, PART_3D, 0, 2);                     // scene slot 1
    RPartInst* seated = TestPartInstAdd(scene, PART_3D, 0, 2);                    // scene slot 2
    ASSERT_EQ(RFileCompile(file), RC_OK);
    RPartInst* toGone = TestPartInstAdd(scene, PART_3D, 0, 1);
    RPartInst* toGoneToo = TestPartInstAdd(scene, PART_3D, 0, 4);
    RPartInst* elsewhere = TestPartInstAdd(scene, PART_3D, 1, 7);
    // Record field 1 of the seated chair, stored in the scene; and one the compression
    // leaves alone.
    RInstInit* field = TestIntInit({3, 2, 0, 1});
    RInstInit* deleted = TestIntInit({3, 2, 0, 1});
    deleted->state = PARTSTATE_DELETED;
    RInstInitAddToDecl(scene, field);
    RInstInitAddToDecl(scene, deleted);
    ASSERT_EQ(RInstInitCompile(file, field), RC_OK);
    int32_t offset = field->targetOffset;
    EXPECT_EQ(offset, 8 + 8 + 4);

    // Slots 0, 2, 3 are left; the scene's slot 1 is freed.
    RPartDefDel(RPartDefSubPtrFromFile(file, gone));
    RPartDefDel(RPartDefSubPtrFromFile(file, goneToo));
    RPartInstDel(RPartInstSubPtrFromDecl(scene, spare));
    ASSERT_EQ(Slots(file->decls), (std::vector<int32_t>{0, 2, 3}));

    ASSERT_EQ(RFileCompress(file), RC_OK);
    EXPECT_EQ(Fakes().viewMapsCompressed, std::vector<RFile*>{file});
    EXPECT_EQ(Slots(file->decls), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(LHTableItemGet(file->decls, 1), chair);
    EXPECT_EQ(LHTableItemGet(file->decls, 2), scene);
    EXPECT_EQ(Slots(scene->contents), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(LHTableItemGet(scene->contents, 1), seated);

    // References follow their definitions; ones to freed slots name nothing, wherever the
    // slot was; references into other files are their import tables' business.
    EXPECT_EQ(base->defIndex, 0);
    EXPECT_EQ(seated->defIndex, 1);
    EXPECT_EQ(toGone->defIndex, -1);
    EXPECT_EQ(toGoneToo->defIndex, -1);
    EXPECT_EQ(elsewhere->defIndex, 7);

    // The path names the same place, and compiles to the same offset.
    EXPECT_EQ(std::vector<uint16_t>(field->target.steps, field->target.steps + 4),
              (std::vector<uint16_t>{2, 1, 0, 1}));
    EXPECT_EQ(deleted->target.steps[0], 3);
    ASSERT_EQ(RInstInitCompile(file, field), RC_OK);
    EXPECT_EQ(field->targetOffset, offset);

    // A packed file stays as it is.
    EXPECT_EQ(RFileCompress(file), RC_OK);
    EXPECT_EQ(LHTableItemGet(file->decls, 2), scene);
    EXPECT_EQ(seated->defIndex, 1);
    EXPECT_EQ(field->target.steps[1], 1);
}

TEST_F(RuntimeCompress, TheViewMapsRefusalStopsBeforeAnythingMoves)
{
    TestProject p = TestProjectMake("p.kvp", ID(1, 1, 1));
    RPartDefDel(RPartDefSubPtrFromFile(p.file, p.chair));
    // The view map refuses a file that is not open (here: no engine to have it open).
    FakeEngineStarted(false);
    EXPECT_EQ(RFileCompress(p.file), RC_FAIL);
    FakeEngineStarted(true);
    EXPECT_EQ(Slots(p.file->decls), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(p.lampIn->defIndex, 2);
    EXPECT_EQ(RFileCompress(nullptr), RC_FAIL);
}

TEST_F(RuntimeCompress, InstanceTreesArePackedAndKeepTheirPlaces)
{
    TestProject p = TestProjectMake("p.kvp", ID(1, 1, 1));
    ASSERT_EQ(RFileLink(p.file), RC_OK);
    RPartInst* docInst = TestDocInst(p.file);
    RPartInst* sceneTwin = TestChild(docInst, 0);
    RPartInst* lampTwin = TestChild(sceneTwin, 1);
    intptr_t lampData = lampTwin->dataLoc;
    RPartInstDel(RPartInstSubFromDecl(sceneTwin, 0));
    ASSERT_EQ(RDeclCompress(docInst), RC_OK);
    EXPECT_EQ(Slots(sceneTwin->contents), std::vector<int32_t>{0});
    EXPECT_EQ(TestChild(sceneTwin, 0), lampTwin);
    EXPECT_EQ(lampTwin->dataLoc, lampData);
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    EXPECT_EQ(RDeclCompress(init), RC_OK);
    RInstInitDel(init);
}
