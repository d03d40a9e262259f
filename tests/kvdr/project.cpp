/*
 * Builds the small compiled project that other tests start from, gives access to its instances,
 * and implements the fixture that runs with the renderer open. TestProjectMake adds the
 * definitions in a fixed order, because the instances refer to them by slot number, and then
 * declares and compiles them. The fixture closes every file before it counts what is left over.
 */
#include "project.h"
#include <string.h>

RInstInit* TestIntInit(std::vector<uint16_t> steps, int32_t value)
{
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    init->target.share = 1;
    init->target.length = static_cast<int32_t>(steps.size());
    // Allocated with the runtime's allocator, since the initialiser owns the path; the vector's
    // memory ends with this call.
    init->target.steps = static_cast<uint16_t*>(RMemAlloc(steps.size() * sizeof(uint16_t)));
    memcpy(init->target.steps, steps.data(), steps.size() * sizeof(uint16_t));
    init->sourceKind = RINSTSRC_VALUE;
    init->sourceSize = 4;
    init->source.value.kind = RINSTVAL_INT;
    memcpy(init->source.value.bytes, &value, 4);
    return init;
}

TestProject TestProjectMake(const char* fileName, SummaryID id, FileKind kind)
{
    TestProject p;
    p.file = TestFileNew(kind, fileName, id, "Project");
    TestOpen(p.file);
    // Adding 1000 keeps these apart from the file's own identifier: file (1, 100, 2) gives (1,
    // 1100, 0) to (1, 1100, 4).
    auto defID = [&](uint32_t slot) { return ID(id.w[0], id.w[1] + 1000, slot); };
    RNodeDef* record = TestNodeDefAdd(p.file, defID(0));
    TestNodeInstAdd(record, PRIM_INT32);
    TestNodeInstAdd(record, PRIM_INT32);
    p.chair = TestPartDefAdd(p.file, PART_3D, defID(1), "Chair");
    TestNodeInstAdd(p.chair, 0);
    p.lamp = TestPartDefAdd(p.file, PART_LIGHT, defID(2), "Lamp");
    TestNodeInstAdd(p.lamp, 0);
    p.scene = TestPartDefAdd(p.file, PART_SCENE, defID(3), "Scene");
    TestNodeInstAdd(p.scene, 0);
    // File index 0 means this same file, and 1 is the chair's slot. Moving a definition above
    // would make these numbers point elsewhere.
    p.chairIn = TestPartInstAdd(p.scene, -1, 0, 1);
    p.lampIn = TestPartInstAdd(p.scene, -1, 0, 2);
    p.doc = TestPartDefAdd(p.file, PART_DOCUMENT, defID(4), "Doc");
    TestNodeInstAdd(p.doc, 0);
    p.sceneIn = TestPartInstAdd(p.doc, -1, 0, 3);
    // Run after all members are in place, as sizes follow from the contents: 4 + 4 = 8 for the
    // record, 8 + 8 + 8 = 24 for the scene.
    RFileDeclsInit(p.file);
    RFileCompile(p.file);
    return p;
}

RPartInst* TestDocInst(RFile* file)
{
    for (int32_t s = LHTableTail(file->decls); s >= 0; s = LHTableItemPrev(file->decls, s)) {
        void* obj = LHTableItemGet(file->decls, s);
        // Declared objects begin with their type code, so it can be read before the type is known.
        // Empty slots give null and are passed over.
        if (obj && *static_cast<DeclTypeCode*>(obj) == DECL_PART_INST)
            return static_cast<RPartInst*>(obj);
    }
    return nullptr;
}

RPartInst* TestChild(void* parent, int32_t slot)
{
    // Anything but a part instance is taken for a part definition, so pass only these two. Slots
    // include node instances: in the scene, the chair is in slot 1.
    LHTable* t = *static_cast<DeclTypeCode*>(parent) == DECL_PART_INST ? static_cast<RPartInst*>(parent)->contents
                                                                        : static_cast<RPartDef*>(parent)->contents;
    return static_cast<RPartInst*>(LHTableItemGet(t, slot));
}

int32_t TestChildCount(void* parent)
{
    LHTable* t = *static_cast<DeclTypeCode*>(parent) == DECL_PART_INST ? static_cast<RPartInst*>(parent)->contents
                                                                        : static_cast<RPartDef*>(parent)->contents;
    return t ? LHTableNumItems(t) : 0;
}

#include "rcore.h"

void RuntimeTree::SetUp()
{
    RuntimeTest::SetUp();
    ASSERT_NE(RenderOpen("MSWindows", 0), 0);
    // Starting from zero makes any object counted in TearDown the test's own.
    ASSERT_EQ(rcLiveObjectCount(), 0);
}

ResultCode RuntimeTree::CloseAll()
{
    ResultCode rc = RC_OK;
    while (LHTableNumItems(openFiles()) > 0) {
        RFile* f = static_cast<RFile*>(LHTableItemGet(openFiles(), LHTableHead(openFiles())));
        // Taken off the list before the delete, so the loop ends even when a file fails to close.
        RFileSubPtr(engine(), f);
        ResultCode closed = RFileDel(f);
        if (rc == RC_OK)
            rc = closed;
    }
    return rc;
}

void RuntimeTree::TearDown()
{
    // Succeeds on an empty list too, so a test may already have closed its files. The renderer
    // stays open until its objects are counted.
    EXPECT_EQ(CloseAll(), RC_OK);
    EXPECT_EQ(Made(), 0);
    EXPECT_EQ(rcLiveObjectCount(), 0);
    RenderClose();
    RuntimeTest::TearDown();
}
