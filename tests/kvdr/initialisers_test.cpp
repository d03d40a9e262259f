#include <string.h>
#include <vector>
#include "fakes.h"

namespace {

RNodeInst* Prim(void* decl, int32_t primitive, int32_t at)
{
    RNodeInst* n = RNodeInstNew();
    n->defIndex = primitive;
    n->fileTabIndex = 0;
    n->dataLoc = at;
    RNodeInstAddToDecl(decl, n);
    return n;
}

// A node instance of the node definition in declaration slot defSlot.
RNodeInst* NodeOf(void* decl, int32_t defSlot, int32_t at)
{
    return Prim(decl, defSlot, at);
}

RPartInst* PartOf(void* decl, PartKind kind, int32_t defSlot, int32_t at)
{
    RPartInst* p = TestPartInstAdd(decl, kind, 0, defSlot);
    p->dataLoc = at;
    return p;
}

// A path whose steps come from the runtime's allocation helper, held by one initialiser.
RInstPath PathOf(const std::vector<uint16_t>& steps)
{
    RInstPath path{1, static_cast<int32_t>(steps.size()), nullptr};
    path.steps = static_cast<uint16_t*>(RMemAlloc(steps.size() * sizeof(uint16_t)));
    memcpy(path.steps, steps.data(), steps.size() * sizeof(uint16_t));
    return path;
}

RInstInit* InitOn(const std::vector<uint16_t>& steps)
{
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    init->target = PathOf(steps);
    return init;
}

RInstInit* FloatInit(std::vector<uint16_t> steps, float value)
{
    RInstInit* init = InitOn(steps);
    init->sourceKind = RINSTSRC_VALUE;
    init->sourceSize = 4;
    init->source.value.kind = RINSTVAL_FLOAT;
    memcpy(init->source.value.bytes, &value, 4);
    return init;
}

std::vector<uint16_t> Steps(const RInstPath& path)
{
    return std::vector<uint16_t>(path.steps, path.steps + path.length);
}

const uint16_t kOwn = RINSTPATH_OWN;

} // namespace

// Compiled definitions, as compiling leaves them:
//   slot 0 X  node definition, unused
//   slot 1 V  node definition (8 bytes): int at 0, float at 4
//   slot 2 B  node definition (16 bytes): int at 0, int at 4, V at 8
//   slot 3 Q  material (8 bytes): V at 0
//   slot 4 P  3D part (24 bytes): B at 0, a material Q at 16
//   slot 5 S  scene (41 bytes): int at 0, part P at 4 carrying its own material Q at 28,
//             a byte at 36, no data at 37, an old-style word at 37
class RuntimeInit : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        file = TestFileNew(FILEKIND_PROJECT, "p.kvp", ID(1, 1, 1), "P");
        TestOpen(file);
        x = TestNodeDefAdd(file, ID(1, 2, 0));
        RNodeDef* v = TestNodeDefAdd(file, ID(1, 2, 1));
        Prim(v, PRIM_INT32, 0);
        Prim(v, PRIM_FLOAT, 4);
        v->dataSize = 8;
        RNodeDef* b = TestNodeDefAdd(file, ID(1, 2, 2));
        Prim(b, PRIM_INT32, 0);
        Prim(b, PRIM_INT32, 4);
        NodeOf(b, 1, 8);
        b->dataSize = 16;
        RPartDef* q = TestPartDefAdd(file, PART_MATERIAL, ID(1, 2, 3));
        NodeOf(q, 1, 0);
        q->dataSize = 8;
        RPartDef* p = TestPartDefAdd(file, PART_3D, ID(1, 2, 4));
        NodeOf(p, 2, 0);
        PartOf(p, PART_MATERIAL, 3, 16);
        p->dataSize = 24;
        scene = TestPartDefAdd(file, PART_SCENE, ID(1, 2, 5));
        first = Prim(scene, PRIM_INT32, 0);
        part = PartOf(scene, PART_3D, 4, 4);
        PartOf(part, PART_MATERIAL, 3, 28);
        Prim(scene, PRIM_BYTE, 36);
        Prim(scene, PRIM_NONE, 37);
        Prim(scene, -104, 37);
        scene->dataSize = 41;
    }
    void TearDown() override
    {
        RFileSubPtr(engine(), file);
        EXPECT_EQ(RFileDel(file), RC_OK);
        EXPECT_EQ(Made(), 0);
        RuntimeTest::TearDown();
    }
    // Compiles a path: {result, offset, size}.
    std::vector<int32_t> Compile(std::vector<uint16_t> steps)
    {
        RInstInit* init = InitOn(steps);
        init->sourceKind = RINSTSRC_VALUE;
        ResultCode rc = RInstInitCompile(file, init);
        std::vector<int32_t> r{rc, init->targetOffset, init->targetSize};
        RInstInitDel(init);
        return r;
    }

    RFile* file = nullptr;
    RNodeDef* x = nullptr;
    RPartDef* scene = nullptr;
    RNodeInst* first = nullptr;
    RPartInst* part = nullptr;
};

TEST_F(RuntimeInit, PathsCompileToOffsetsAndSizes)
{
    struct Case {
        std::vector<uint16_t> path;
        int32_t offset, size;
    } cases[] = {
        {{5, 1, 0, 2, 1}, 4 + 0 + 8 + 4, 4},       // the part's record field 2, its field 1
        {{5, 1, 0, 1}, 4 + 0 + 4, 4},
        {{5, 1, 0, 2}, 12, 8},                     // a node stands for its definition's data
        {{5, 1, 1, 0, 1}, 4 + 16 + 0 + 4, 4},      // the material of the part's definition
        {{5, 1, 0 | kOwn, 0, 1}, 28 + 0 + 4, 4},   // the part's own material, relative to it
        {{5, 1}, 4, 24},
        {{5, 2}, 36, 1},
        {{5, 3}, 37, 0},
        {{5, 4}, 37, 4},
        {{5}, 0, 41},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compile(c.path), (std::vector<int32_t>{RC_OK, c.offset, c.size})) << c.path.size();
    EXPECT_TRUE(Fakes().reports.empty());
}

TEST_F(RuntimeInit, PathsThatLeadNowhereAreRefused)
{
    std::vector<std::vector<uint16_t>> bad = {
        {9, 1},                 // empty declaration slot
        {5, 9},                 // empty contents slot
        {5, 1, 5 | kOwn},       // no such own part
        {5, 0, 0},              // into a built-in primitive
        {5, 1, 0, 2, 1, 0},     // below a primitive field
        std::vector<uint16_t>(33, 5),
    };
    for (const auto& path : bad)
        EXPECT_EQ(Compile(path)[0], RC_FAIL) << path.size();

    RInstInit* init = InitOn({});
    init->target.length = 0;
    EXPECT_EQ(RInstInitCompile(file, init), RC_FAIL);
    RInstInitDel(init);

    // An uncompiled element (no data location yet) gives no offset.
    part->dataLoc = -1;
    EXPECT_EQ(Compile({5, 1, 0, 1})[0], RC_FAIL);
}

TEST_F(RuntimeInit, CopySourcesCompileAndSkippedInitialisersStayUncompiled)
{
    RInstInit* copy = InitOn({5, 1, 0, 2, 1});
    copy->sourceKind = RINSTSRC_COPY;
    copy->source.copy.path = PathOf({5, 0});
    EXPECT_EQ(RInstInitCompile(file, copy), RC_OK);
    EXPECT_EQ(copy->targetOffset, 16);
    EXPECT_EQ(copy->sourceOffset, 0);
    EXPECT_EQ(copy->sourceSize, 4);

    uint8_t block[41] = {};
    uint32_t word = 0x11223344;
    memcpy(block, &word, 4);
    EXPECT_EQ(RInstInitLink(block, sizeof block, copy), RC_OK);
    EXPECT_EQ(memcmp(block + 16, &word, 4), 0);
    EXPECT_EQ(RInstInitDel(copy), RC_OK);

    RInstInit* gone = FloatInit({5, 1, 0, 2, 1}, 1.0f);
    gone->state = PARTSTATE_GONE;
    EXPECT_EQ(RInstInitCompile(file, gone), RC_OK);
    EXPECT_EQ(gone->targetOffset, -1);
    EXPECT_EQ(gone->targetSize, -1);
    EXPECT_EQ(RInstInitDel(gone), RC_OK);
}

TEST_F(RuntimeInit, ApplyingStaysInsideTheBlock)
{
    RInstInit* init = FloatInit({5, 1, 0, 2, 1}, 2.5f);
    ASSERT_EQ(RInstInitCompile(file, init), RC_OK);
    uint8_t block[41];
    memset(block, 0xEE, sizeof block);
    EXPECT_EQ(RInstInitLink(block, sizeof block, init), RC_OK);
    float f;
    memcpy(&f, block + 16, 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(block[15], 0xEE);
    EXPECT_EQ(block[20], 0xEE);

    uint8_t before[41];
    memcpy(before, block, sizeof block);
    struct Bad {
        int32_t offset, size, kind, valueKind, sourceOffset;
    } bad[] = {
        {38, 4, RINSTSRC_VALUE, RINSTVAL_FLOAT, -1},   // runs past the end
        {-4, 4, RINSTSRC_VALUE, RINSTVAL_FLOAT, -1},
        {0, 16, RINSTSRC_VALUE, RINSTVAL_WORD, -1},    // more than an immediate value holds
        {0, 0, RINSTSRC_VALUE, RINSTVAL_INT, -1},
        {0, 4, RINSTSRC_VALUE, 7, -1},
        {0, 4, RINSTSRC_NONE, 0, -1},
        {0, 4, RINSTSRC_COPY, 0, 39},                  // the copy source runs past the end
        {0, 4, RINSTSRC_COPY, 0, -1},
    };
    for (const Bad& b : bad) {
        init->targetOffset = b.offset;
        init->targetSize = b.size;
        init->sourceKind = b.kind;
        if (b.kind == RINSTSRC_COPY)
            init->sourceOffset = b.sourceOffset;
        else
            init->source.value.kind = b.valueKind;
        EXPECT_EQ(RInstInitLink(block, sizeof block, init), RC_FAIL) << b.offset << " " << b.size;
    }
    EXPECT_EQ(memcmp(block, before, sizeof block), 0);
    EXPECT_EQ(RInstInitLink(nullptr, 41, init), RC_FAIL);

    // Every accepted value kind applies; a skipped initialiser changes nothing.
    init->sourceKind = RINSTSRC_VALUE;
    init->targetOffset = 0;
    init->targetSize = 12;
    for (int32_t kind : {RINSTVAL_WORD, RINSTVAL_FLOAT, RINSTVAL_INT, RINSTVAL_OTHER}) {
        init->source.value.kind = kind;
        EXPECT_EQ(RInstInitLink(block, sizeof block, init), RC_OK) << kind;
    }
    init->state = PARTSTATE_GONE;
    init->targetOffset = 30;
    memcpy(before, block, sizeof block);
    EXPECT_EQ(RInstInitLink(block, sizeof block, init), RC_OK);
    EXPECT_EQ(memcmp(block, before, sizeof block), 0);
    init->sourceKind = RINSTSRC_VALUE;
    EXPECT_EQ(RInstInitDel(init), RC_OK);
}

TEST_F(RuntimeInit, DeletingFreesPathsByTheirShareCount)
{
    RInstInit* empty = RInstInitNew();
    EXPECT_EQ(RInstInitEmpty(empty), RC_OK);
    EXPECT_EQ(empty->code, DECL_INST_INIT);
    EXPECT_EQ(empty->target.length, -1);
    EXPECT_EQ(empty->sourceKind, RINSTSRC_NONE);
    EXPECT_EQ(RInstInitDel(empty), RC_FAIL);   // no source, freed all the same
    EXPECT_EQ(RInstInitEmpty(nullptr), RC_FAIL);
    EXPECT_EQ(RInstInitDel(nullptr), RC_FAIL);

    // A path still shared with another initialiser stays for that one.
    RInstInit* shared = FloatInit({5, 0}, 1.0f);
    uint16_t* steps = shared->target.steps;
    shared->target.share = 2;
    EXPECT_EQ(RInstInitDel(shared), RC_OK);
    EXPECT_EQ(steps[0], 5);
    RMemFree(steps);
}

TEST_F(RuntimeInit, CompressionRenumbersPathsToListPositions)
{
    // Free declaration slot 0 and the scene's contents slot 0.
    EXPECT_EQ(RNodeDefDel(RNodeDefSubPtrFromFile(file, x)), RC_OK);
    EXPECT_EQ(RNodeInstDel(RNodeInstSubPtrFromDecl(scene, first)), RC_OK);

    RInstInit* deep = FloatInit({5, 1, 0, 2, 1}, 1.0f);
    RInstInit* own = FloatInit({5, 1, 0 | kOwn, 0, 1}, 1.0f);
    RInstInit* deleted = FloatInit({5, 1, 0, 2, 1}, 1.0f);
    deleted->state = PARTSTATE_DELETED;
    RInstInit* copy = FloatInit({5, 3}, 1.0f);
    copy->sourceKind = RINSTSRC_COPY;
    copy->source.copy.path = PathOf({5, 1});
    RInstInitAddToDecl(part, deep);
    RInstInitAddToDecl(part, own);
    RInstInitAddToDecl(part, deleted);
    RInstInitAddToDecl(scene, copy);

    EXPECT_EQ(RDeclInstInitCompress(file, scene), RC_OK);
    EXPECT_EQ(Steps(deep->target), (std::vector<uint16_t>{4, 0, 0, 2, 1}));
    EXPECT_EQ(Steps(own->target), (std::vector<uint16_t>{4, 0, 0 | kOwn, 0, 1}));
    EXPECT_EQ(Steps(deleted->target), (std::vector<uint16_t>{5, 1, 0, 2, 1}));
    EXPECT_EQ(Steps(copy->target), (std::vector<uint16_t>{4, 2}));
    EXPECT_EQ(Steps(copy->source.copy.path), (std::vector<uint16_t>{4, 0}));

    // A path to a slot that is gone fails and is left as it was.
    RInstInit* stale = FloatInit({5, 1, 7 | kOwn}, 1.0f);
    EXPECT_EQ(RInstInitCompress(file, stale), RC_FAIL);
    EXPECT_EQ(Steps(stale->target), (std::vector<uint16_t>{5, 1, 7 | kOwn}));
    RInstInitDel(stale);
}
