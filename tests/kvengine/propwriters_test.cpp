// Property-initialiser writers: field paths from offsets, the remover and adder of each record
// kind, and the copies of a nested instance's record into its parent's slot.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <vector>
#include "kvengine_private.h"
#include "project_kit.h"

namespace {

using Path = std::vector<uint16_t>;

// Copies only the first target.length steps into a vector, so tests can compare whole paths by
// value and a failure prints both of them.
Path TargetOf(const RInstInit* init)
{
    return Path(init->target.steps, init->target.steps + init->target.length);
}

// The byte offset a field path names, walked through the layout independently of the writers.
int32_t OffsetOf(EPropTypeId type, const uint16_t* path, int32_t depth, int32_t* primitive)
{
    // For a part and the path {11, 1}, field 11 adds 68 and its second component adds 4, which
    // gives 72, the byte offset of position y.
    int32_t offset = 0;
    for (int32_t i = 0; i < depth; ++i) {
        const EPropType& t = EPropLayout[type];
        // The index is checked before the table is read. Offsets start at zero, so -1 cannot be
        // mistaken for one; *primitive is left unset on this way out.
        if (path[i] >= t.count)
            return -1;
        offset += t.fields[path[i]].offset;
        type = t.fields[path[i]].kind;
        // A negative kind is a primitive and has no fields. A path that goes on past one would
        // otherwise index the layout table with a negative number on the next turn.
        if (type < 0 && i + 1 < depth)
            return -1;
    }
    *primitive = type;
    return offset;
}

// A holder like a definition-side part instance, freed with its contents.
struct Holder {
    // The instance is made before the constructor's body runs, so the body can set its kind at
    // once. Tests that need another kind overwrite it afterwards.
    RPartInst* inst = RPartInstNew();
    Holder() { inst->kind = PART_3D; }
    ~Holder() { RPartInstDel(inst); }
};

// Gives the holder one initialiser with the given target path. A failed assertion in here returns
// from this helper only; the calling test goes on.
void InitAdd(RPartInst* holder, const Path& path)
{
    RInstInit* init = RInstInitNew();
    RInstInitEmpty(init);
    // The buffer has room for the longest path and is zero past the copied steps. It is heap
    // memory that is not released here, since the target goes on using a path after this call.
    uint16_t* steps = static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)));
    memcpy(steps, path.data(), path.size() * sizeof(uint16_t));
    EdInstInitPathSet(&init->target, steps, static_cast<int32_t>(path.size()));
    // The value 1 is arbitrary: the tests that use this helper look only at which target paths are
    // left.
    EdInstInitIntSet(init, 1);
    ASSERT_GE(RInstInitAddToDecl(holder, init), 0);
}

// One record kind with its functions behind void pointers, so that a single loop can run them all.
// Each entry of bits needs a key in written, because the lookup with at() throws on a missing one.
struct KindCase {
    const char* name;
    EPropTypeId type;
    size_t size;
    std::vector<uint32_t> bits;
    ResultCode (*remove)(void*, uint32_t);
    ResultCode (*add)(void*, uint16_t*, int32_t, uint32_t, const void*);
    // The byte offsets each bit writes.
    std::map<uint32_t, std::vector<int32_t>> written;
};

// Turns a typed adder into a function with the untyped signature that KindCase stores. The adder
// is a template argument, so each instantiation is a plain function and its address fits the
// pointer member.
template <typename R, ResultCode (*Add)(void*, uint16_t*, int32_t, uint32_t, const R*)>
ResultCode AddAny(void* holder, uint16_t* prefix, int32_t n, uint32_t mask, const void* record)
{
    return Add(holder, prefix, n, mask, static_cast<const R*>(record));
}

// The material adder takes an edited and a current record. Passing the same one twice makes bit
// 0x4000, which draws on both, write four values that can all be checked against a single buffer.
ResultCode MaterialAdd(void* holder, uint16_t* prefix, int32_t n, uint32_t mask, const void* record)
{
    return EdMaterialInstInitsAdd(holder, prefix, n, mask, static_cast<const EPropMaterial*>(record),
                                  static_cast<const EPropMaterial*>(record));
}

std::vector<KindCase> Kinds()
{
    // Offsets stand in the order in which the adder makes its initialisers, which need not ascend:
    // scene bit 0x80 goes 68, 72, 88, 92 and only then 76, 80, 84. Material bits 0x10 and 0x4000
    // name the same four fields.
    return {
        {"part", EPROPTYPE_PART, sizeof(EPropPart), {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400},
         EdPartInstInitsRemove, AddAny<EPropPart, EdPartInstInitsAdd>,
         {{0x2, {68}}, {0x4, {72}}, {0x8, {76}}, {0x10, {128}}, {0x20, {132}}, {0x40, {136}}, {0x80, {188}},
          {0x100, {192}}, {0x200, {196}}, {0x400, {516}}}},
        {"light", EPROPTYPE_LIGHT, sizeof(EPropLight), {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80},
         EdLightInstInitsRemove, AddAny<EPropLight, EdLightInstInitsAdd>,
         {{0x1, {0}}, {0x2, {4, 8, 12}}, {0x4, {16}}, {0x8, {20, 24, 28}}, {0x10, {32, 36, 40}}, {0x20, {44}},
          {0x40, {48}}, {0x80, {52}}}},
        {"material", EPROPTYPE_MATERIAL, sizeof(EPropMaterial), {0x2, 0x4, 0x8, 0x10, 0x4000, 0x20, 0x800, 0x1000},
         EdMaterialInstInitsRemove, MaterialAdd,
         {{0x2, {12, 16, 20}}, {0x4, {0, 4, 8}}, {0x8, {24, 28, 32}}, {0x10, {36, 40, 44, 48}},
          {0x4000, {36, 40, 44, 48}}, {0x20, {76}}, {0x800, {56}}, {0x1000, {60}}}},
        {"view", EPROPTYPE_VIEW, sizeof(EPropView),
         {0x2, 0x4, 0x8, 0x80, 0x20, 0x40, 0x10, 0x800, 0x400, 0x200, 0x100, 0x1000}, EdViewInstInitsRemove,
         AddAny<EPropView, EdViewInstInitsAdd>,
         {{0x2, {4}}, {0x4, {0}}, {0x8, {128}}, {0x80, {148}}, {0x20, {104, 108, 112}}, {0x40, {116, 120, 124}},
          {0x10, {92, 96, 100}}, {0x800, {60}}, {0x400, {56}}, {0x200, {52}}, {0x100, {48}}, {0x1000, {408}}}},
        {"scene", EPROPTYPE_SCENE, sizeof(EPropScene), {0x4, 0x8, 0x20, 0x80, 0x100, 0x40}, EdSceneInstInitsRemove,
         AddAny<EPropScene, EdSceneInstInitsAdd>,
         {{0x4, {4, 8, 12, 16, 20, 24}}, {0x8, {28, 32, 36}}, {0x20, {40}}, {0x80, {68, 72, 88, 92, 76, 80, 84}},
          {0x100, {176}}, {0x40, {52, 56, 60}}}},
    };
}

TEST(PropWriters, FieldPathsFromOffsets)
{
    // The depth says how many steps the path must have. The last two rows fail: 533 lies one byte
    // past the start of part field 29, and the field at 516 is a single word with no second level
    // to step into.
    const struct {
        EPropTypeId type;
        int32_t offset, depth;
        ResultCode rc;
        Path path;
    } cases[] = {
        {EPROPTYPE_PART, 68, 2, RC_OK, {11, 0}},      {EPROPTYPE_PART, 516, 1, RC_OK, {26}},
        {EPROPTYPE_MATERIAL, 76, 2, RC_OK, {4, 6}},   {EPROPTYPE_VIEW, 148, 2, RC_OK, {14, 9}},
        {EPROPTYPE_SCENE, 84, 3, RC_OK, {7, 2, 2}},   {EPROPTYPE_PART, 532, 1, RC_OK, {29}},
        {EPROPTYPE_PART, 533, 1, RC_FAIL, {}},         {EPROPTYPE_PART, 516, 2, RC_FAIL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        uint16_t out[RINSTPATH_MAX] = {};
        ASSERT_EQ(EPropPathFromOffset(out, c.type, c.offset, c.depth), c.rc);
        if (c.rc == RC_OK) {
            EXPECT_EQ(Path(out, out + c.depth), c.path);
        }
    }
    // Offset and depth are valid here, so the refusal comes from the null output buffer.
    EXPECT_EQ(EPropPathFromOffset(nullptr, EPROPTYPE_PART, 0, 1), RC_FAIL);
}

// Every row of every kind: the adder writes the row's fields, each value at a path that names
// exactly that field in the layout, typed as the field; the remover takes exactly the row's.
TEST(PropWriters, EveryRowWritesItsFieldsAndItsRemoverTakesThemBack)
{
    for (const KindCase& k : Kinds()) {
        for (uint32_t bit : k.bits) {
            SCOPED_TRACE(std::string(k.name) + " bit " + std::to_string(bit));
            // Each word encodes its own offset, so a value tells where it was read: the word at 68
            // holds 0x3F800044. A field written from the wrong place therefore fails the byte
            // comparison below.
            std::vector<uint8_t> record(k.size);
            for (size_t i = 0; i < k.size; i += 4) {
                uint32_t v = 0x3F800000u + static_cast<uint32_t>(i);   // distinct, and a float of ~1
                memcpy(&record[i], &v, 4);
            }
            Holder h;
            // Two nonzero, different steps show that the caller's prefix reaches each target
            // unchanged and in order.
            uint16_t prefix[RINSTPATH_MAX] = {7, 9};
            ASSERT_EQ(k.add(h.inst, prefix, 2, bit, record.data()), RC_OK);
            std::vector<int32_t> offsets;
            for (RInstInit* init : Inits(h.inst)) {
                Path p = TargetOf(init);
                // Two prefix steps, a zero and at least one field step make four. This must hold
                // before the elements below are indexed.
                ASSERT_GE(p.size(), 4u);
                EXPECT_EQ(p[0], 7);
                EXPECT_EQ(p[1], 9);
                EXPECT_EQ(p[2], 0);
                int32_t primitive = 0;
                // The field path starts after the prefix and the zero, hence the 3 taken from both
                // the pointer and the length.
                int32_t offset = OffsetOf(k.type, p.data() + 3, static_cast<int32_t>(p.size()) - 3, &primitive);
                ASSERT_GE(offset, 0);
                offsets.push_back(offset);
                EXPECT_EQ(memcmp(init->source.value.bytes, &record[offset], 4), 0);
                EXPECT_EQ(init->sourceKind, RINSTSRC_VALUE);
                // The expected value kind comes from the layout and not from the case table, so an
                // adder that writes a float field as an integer fails here.
                EXPECT_EQ(init->source.value.kind, primitive == PRIM_FLOAT ? RINSTVAL_FLOAT : RINSTVAL_INT);
                EXPECT_EQ(init->targetOffset, -1);
            }
            // The vectors are compared element by element, so a missing field, an extra one or a
            // changed order fails.
            EXPECT_EQ(offsets, k.written.at(bit));
            // Another kind's field stays when this bit is removed.
            InitAdd(h.inst, {7, 9, 0, 27});
            // The remover gets no prefix, only the holder and the bit. The one survivor shows both
            // that the bit's own fields went and that nothing further was taken.
            ASSERT_EQ(k.remove(h.inst, bit), RC_OK);
            ASSERT_EQ(Inits(h.inst).size(), 1u);
            EXPECT_EQ(TargetOf(Inits(h.inst)[0]), (Path{7, 9, 0, 27}));
        }
    }
}

TEST(PropWriters, RemoversMatchFromElementTwoOnAndStopAtShortPaths)
{
    Holder h;
    // Position y stays when x is removed; elements 0 and 1 naming another instance count not.
    InitAdd(h.inst, {1, 2, 0, 11, 0});
    InitAdd(h.inst, {5, 6, 0, 11, 0});
    InitAdd(h.inst, {1, 2, 0, 11, 1});
    // An empty mask selects no field, so all three initialisers stay and the call still succeeds.
    ASSERT_EQ(EdPartInstInitsRemove(h.inst, 0), RC_OK);
    EXPECT_EQ(Inits(h.inst).size(), 3u);
    // Bit 0x2 is the part field at offset 68, path {11, 0}. It takes the entries under {1, 2} and
    // {5, 6} alike, while {11, 1} belongs to bit 0x4.
    ASSERT_EQ(EdPartInstInitsRemove(h.inst, 0x2), RC_OK);
    ASSERT_EQ(Inits(h.inst).size(), 1u);
    EXPECT_EQ(TargetOf(Inits(h.inst)[0]), (Path{1, 2, 0, 11, 1}));

    // A light's colour bit takes all three components.
    Holder light;
    for (uint16_t i = 0; i < 3; ++i)
        InitAdd(light.inst, {1, 2, 0, 1, i});
    // The three entries are offsets 4, 8 and 12 of the light record, which the adder writes
    // together for this bit.
    ASSERT_EQ(EdLightInstInitsRemove(light.inst, 0x2), RC_OK);
    EXPECT_TRUE(Inits(light.inst).empty());

    // A two-index pattern needs its fifth element: the 4-element [14] is no lens.
    Holder view;
    InitAdd(view.inst, {1, 2, 0, 14});
    InitAdd(view.inst, {1, 2, 0, 14, 4});
    // Bit 0x8 is the view field at offset 128, path {14, 4}. The shorter entry shares its first
    // field step but must not count as a match.
    ASSERT_EQ(EdViewInstInitsRemove(view.inst, 0x8), RC_OK);
    ASSERT_EQ(Inits(view.inst).size(), 1u);
    EXPECT_EQ(TargetOf(Inits(view.inst)[0]), (Path{1, 2, 0, 14}));

    // A path shorter than four elements ends the walk with 1.
    InitAdd(view.inst, {1, 2, 0});
    EXPECT_EQ(EdViewInstInitsRemove(view.inst, 0x8), RC_FAIL);

    Holder empty;
    // 0x7FE joins the ten part bits from 0x2 to 0x400. Having nothing to remove is success, unlike
    // a null holder.
    EXPECT_EQ(EdPartInstInitsRemove(empty.inst, 0x7FE), RC_OK);
    EXPECT_EQ(EdPartInstInitsRemove(nullptr, 0x2), RC_FAIL);
}

TEST(PropWriters, AFieldStoredTwiceKeepsOneInitialiserWithTheLastValue)
{
    Holder h;
    EPropPart part{};
    uint16_t prefix[RINSTPATH_MAX] = {0, 1};
    // Each store removes before it adds. The first removal finds nothing and succeeds; the second
    // takes away the 1.5 so that only the 2.5 is left.
    for (float x : {1.5f, 2.5f}) {
        part.position[0] = x;
        ASSERT_EQ(EdPartInstInitsRemove(h.inst, 0x2), RC_OK);
        ASSERT_EQ(EdPartInstInitsAdd(h.inst, prefix, 2, 0x2, &part), RC_OK);
    }
    ASSERT_EQ(Inits(h.inst).size(), 1u);
    float v;
    // The value is kept as raw bytes, so it is copied into a float instead of being read through a
    // cast pointer.
    memcpy(&v, Inits(h.inst)[0]->source.value.bytes, 4);
    EXPECT_EQ(v, 2.5f);
    // A zero mask adds nothing and is no error, so the count stays at one.
    EXPECT_EQ(EdPartInstInitsAdd(h.inst, prefix, 2, 0, &part), RC_OK);
    EXPECT_EQ(Inits(h.inst).size(), 1u);
    EXPECT_EQ(EdPartInstInitsAdd(h.inst, nullptr, 2, 0x2, &part), RC_FAIL);
    EXPECT_EQ(EdPartInstInitsAdd(h.inst, prefix, 2, 0x2, nullptr), RC_FAIL);
}

TEST(PropWriters, OpacityAloneKeepsTheCurrentColourAndColourWinsOverIt)
{
    // The edited channels run from 0.1 to 0.4 and the current ones from 0.5 to 0.8. No value
    // occurs in both, so each result shows which record it came from.
    EPropMaterial edited{}, current{};
    for (int i = 0; i < 4; ++i) {
        edited.color[i] = 0.1f * static_cast<float>(i + 1);
        current.color[i] = 0.5f + 0.1f * static_cast<float>(i);
    }
    // 0x4000 alone takes three channels from the current record and the fourth from the edited
    // one. 0x4010 adds bit 0x10, and then all four come from the edited record.
    const struct {
        uint32_t mask;
        float expected[4];
    } cases[] = {{0x4000, {current.color[0], current.color[1], current.color[2], edited.color[3]}},
                 {0x4010, {edited.color[0], edited.color[1], edited.color[2], edited.color[3]}}};
    for (const auto& c : cases) {
        Holder h;
        h.inst->kind = PART_MATERIAL;
        uint16_t prefix[RINSTPATH_MAX] = {0, 1};
        ASSERT_EQ(EdMaterialInstInitsAdd(h.inst, prefix, 2, c.mask, &edited, &current), RC_OK);
        std::vector<RInstInit*> inits = Inits(h.inst);
        // Both bits name the same four fields, so setting them together must still give four
        // initialisers and not eight.
        ASSERT_EQ(inits.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            float v;
            memcpy(&v, inits[i]->source.value.bytes, 4);
            EXPECT_EQ(v, c.expected[i]);
        }
    }
}

// A holder whose table refuses initialisers: every field is tried, the first failure returned.
TEST(PropWriters, RefusedTablesGiveOneAfterEveryFieldWasTried)
{
    // Holders are passed as void pointers, so an initialiser gets past the compiler here and has
    // to be refused at run time.
    RInstInit notAHolder{};
    RInstInitEmpty(&notAHolder);
    EPropLight light{};
    uint16_t prefix[RINSTPATH_MAX] = {0, 1};
    EXPECT_EQ(EdLightInstInitsAdd(&notAHolder, prefix, 2, 0x1F, &light), RC_FAIL);
    uint16_t source[RINSTPATH_MAX] = {0, 1, 2 | RINSTPATH_OWN};
    EXPECT_EQ(EdMaterialAssignMake(&notAHolder, prefix, 2, source, 3), RC_FAIL);

    Holder h;
    // The same arguments succeed with a real part instance, which shows that the failure above
    // came from the holder and not from the paths.
    ASSERT_EQ(EdMaterialAssignMake(h.inst, prefix, 2, source, 3), RC_OK);
    ASSERT_EQ(Inits(h.inst).size(), 1u);
    RInstInit* copy = Inits(h.inst)[0];
    // The target is the prefix, a zero and field 24, the part's embedded material. The source path
    // likewise gets a zero appended to the three steps passed in.
    EXPECT_EQ(TargetOf(copy), (Path{0, 1, 0, 24}));
    EXPECT_EQ(copy->sourceKind, RINSTSRC_COPY);
    EXPECT_EQ(Path(copy->source.copy.path.steps, copy->source.copy.path.steps + copy->source.copy.path.length),
              (Path{0, 1, 2 | RINSTPATH_OWN, 0}));
    int32_t match = 0;
    EXPECT_EQ(EdMaterialAssignMatch(copy->target.steps, copy->target.length, &match), RC_OK);
    EXPECT_EQ(match, 1);
    // Three steps are too few to decide on a slot, so this is a failure and not a match of 0.
    EXPECT_EQ(EdMaterialAssignMatch(copy->target.steps, 3, &match), RC_FAIL);
}

TEST(PropWriters, NestedRecordsCopyIntoTheirParentsSlotOnlyForMaterialsAndPictures)
{
    // Slot is the field of the parent's record that receives the copy: 24 in a part, 4 in a
    // material. Rows that copy nothing leave it at 0.
    const struct {
        PartKind parent, nested;
        bool copied;
        uint16_t slot;
    } cases[] = {{PART_3D, PART_MATERIAL, true, 24},
                 {PART_MATERIAL, PART_PICTURE, true, 4},
                 {PART_3D, PART_PICTURE, false, 0},
                 {PART_LIGHT, PART_MATERIAL, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        Holder parent, nested;
        parent.inst->kind = c.parent;
        nested.inst->kind = c.nested;
        // Earlier copies into the slot and single fields inside it give way; others stay.
        InitAdd(parent.inst, {3, 5, 0, c.slot, 1});
        InitAdd(parent.inst, {3, 5, 0, 11, 0});
        // The whole path becomes the copy's source. Its first two steps, followed by a zero and
        // the slot, become the target.
        uint16_t path[RINSTPATH_MAX] = {3, 5, 2 | RINSTPATH_OWN, 0};
        ASSERT_EQ(EdInstInitAssignPropsCreate(parent.inst, nested.inst, path, 4), RC_OK);
        std::vector<RInstInit*> inits = Inits(parent.inst);
        if (!c.copied) {
            // A pair of kinds without a slot is no error: the call succeeds and both earlier
            // initialisers stay.
            EXPECT_EQ(inits.size(), 2u);
            continue;
        }
        // The count is two again because one entry inside the slot went and one copy came. The
        // survivor keeps its place and the copy follows it.
        ASSERT_EQ(inits.size(), 2u);
        EXPECT_EQ(TargetOf(inits[0]), (Path{3, 5, 0, 11, 0}));
        EXPECT_EQ(TargetOf(inits[1]), (Path{3, 5, 0, c.slot}));
        const RInstPath& src = inits[1]->source.copy.path;
        EXPECT_EQ(Path(src.steps, src.steps + src.length), (Path{3, 5, 2 | RINSTPATH_OWN, 0}));
    }
    Holder part, material;
    part.inst->kind = PART_3D;
    material.inst->kind = PART_MATERIAL;
    // The array really has one step more than the limit, and the two kinds are a pair that would
    // copy, so only the length can cause the refusal.
    uint16_t deep[RINSTPATH_MAX + 1] = {};
    EXPECT_EQ(EdInstInitAssignPropsCreate(part.inst, material.inst, deep, RINSTPATH_MAX + 1), RC_FAIL);
    EXPECT_TRUE(Inits(part.inst).empty());
}

} // namespace
