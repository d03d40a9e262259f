// Initialisers whose path leads into a part that lost its definition are marked on open: the
// path steps into an instance's own contents carry bit 15, steps into a definition's not.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "kvengine_private.h"

namespace {

RInstInit* InitNew(const std::vector<uint16_t>& path)
{
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    init->target.share = 1;
    init->target.length = static_cast<int32_t>(path.size());
    init->target.steps = static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)));
    memcpy(init->target.steps, path.data(), path.size() * sizeof(uint16_t));
    init->sourceKind = RINSTSRC_VALUE;
    return init;
}

// A container object of the code with an empty contents table.
void* Container(DeclTypeCode code)
{
    void* obj = nullptr;
    switch (code) {
    case DECL_NODE_DEF: obj = RNodeDefNew(); break;
    case DECL_NODE_INST: obj = RNodeInstNew(); break;
    case DECL_EVENT_DEF: obj = REventDefNew(); break;
    case DECL_EVENT_INST: obj = REventInstNew(0, -1, -1); break;
    case DECL_ACTION_DEF: obj = RActionDefNew(); break;
    case DECL_ACTION_INST: obj = RActionInstNew(2, -1, -1); break;
    case DECL_PART_DEF: obj = RPartDefNew(); break;
    default: obj = RPartInstNew(); break;
    }
    *reinterpret_cast<LHTable**>(static_cast<char*>(obj) + offsetof(RPartDef, contents)) = LHTableNew(4, 0);
    return obj;
}

TEST(Marking, AStepIntoAnInstancesOwnContentsCarriesBit15)
{
    const struct {
        DeclTypeCode parent;
        bool bit;
    } cases[] = {{DECL_NODE_DEF, false},  {DECL_NODE_INST, true},   {DECL_EVENT_DEF, false},
                 {DECL_EVENT_INST, true}, {DECL_ACTION_DEF, false}, {DECL_ACTION_INST, true},
                 {DECL_PART_DEF, false},  {DECL_PART_INST, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        // Slot 0 of the file: a definition holding the parent, which holds a gone part; the
        // definition holds one initialiser into the gone part by each rule.
        RFile* file = RFileNew();
        RPartDef* def = static_cast<RPartDef*>(Container(DECL_PART_DEF));
        ASSERT_EQ(RPartDefAddToFile(file, def), 0);
        void* parent = Container(c.parent);
        ASSERT_EQ(LHTableAdd(def->contents, LHT_ANY, parent), 0);
        RPartInst* gone = RPartInstNew();
        gone->state = PARTSTATE_GONE;
        LHTableAdd(EDeclContents(parent), LHT_ANY, gone);
        RInstInit* withBit = InitNew({0, 0, RINSTPATH_OWN, 2});
        RInstInit* without = InitNew({0, 0, 0, 2});
        RInstInit* elsewhere = InitNew({0, 1});
        for (RInstInit* init : {withBit, without, elsewhere})
            LHTableAdd(def->contents, LHT_ANY, init);

        uint16_t path[RINSTPATH_MAX] = {};
        ASSERT_EQ(EdDeletedInstInitsMark(file, file->decls, path, 0), RC_OK);
        EXPECT_EQ(withBit->state, c.bit ? PARTSTATE_GONE : PARTSTATE_LIVE);
        EXPECT_EQ(without->state, c.bit ? PARTSTATE_LIVE : PARTSTATE_GONE);
        EXPECT_EQ(elsewhere->state, PARTSTATE_LIVE);
        EXPECT_EQ(file->modified, FILEMARK_MODIFIED);
        RFileDel(file);
    }
}

TEST(Marking, APartAtTheTopHasNoBitAndNothingToMarkLeavesTheFileClean)
{
    RFile* file = RFileNew();
    RPartDef* def = RPartDefNew();
    ASSERT_EQ(RPartDefAddToFile(file, def), 0);
    RInstInit* copy = InitNew({0, 5});
    // A copy from a field of the part in slot 1 counts by its source path too.
    copy->sourceKind = RINSTSRC_COPY;
    copy->source.copy.path = RInstPath{1, 2, static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)))};
    copy->source.copy.path.steps[0] = 1;
    RInstInit* shorter = InitNew({});
    RPartInstAddToDecl(def, RPartInstNew());
    LHTableAdd(def->contents, LHT_ANY, copy);
    LHTableAdd(def->contents, LHT_ANY, shorter);
    uint16_t path[RINSTPATH_MAX] = {};
    ASSERT_EQ(EdDeletedInstInitsMark(file, file->decls, path, 0), RC_OK);
    EXPECT_EQ(file->modified, FILEMARK_CLEAN);
    EXPECT_EQ(copy->state, PARTSTATE_LIVE);

    RPartInst* doc = RPartInstNew();
    doc->kind = PART_DOCUMENT;
    doc->state = PARTSTATE_DEF_MISSING;
    ASSERT_EQ(RPartInstAddToFile(file, doc), 1);
    ASSERT_EQ(EdDeletedInstInitsMark(file, file->decls, path, 0), RC_OK);
    EXPECT_EQ(path[0], 1);
    EXPECT_EQ(copy->state, PARTSTATE_GONE);
    EXPECT_EQ(shorter->state, PARTSTATE_LIVE);
    EXPECT_EQ(file->modified, FILEMARK_MODIFIED);
    EXPECT_EQ(EdDeletedInstInitsMark(nullptr, file->decls, path, 0), RC_FAIL);
    RFileDel(file);
}

} // namespace
