// Property records: the layout table, the comparison that makes property initialisers, and
// the records' constructors.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <functional>
#include <utility>
#include <vector>
#include "kvengine_private.h"

namespace {

// The initialisers EPropCmp appended, freed with the list.
class InitList {
public:
    InitList() : list_(LListNew()) {}
    ~InitList()
    {
        // The head is taken off until the list is empty, so no pointer to an unlinked item is used
        // to go on. The initialisers go first, then the list itself.
        while (LListItem* head = LListHead(list_))
            RInstInitDel(static_cast<RInstInit*>(LListItemSub(list_, head)));
        LListDel(list_);
    }
    LList* get() { return list_; }
    // The pointers are borrowed: they are valid only while this object lives, because its
    // destructor frees what they point to.
    std::vector<RInstInit*> items() const
    {
        std::vector<RInstInit*> v;
        for (LListItem* it = LListHead(list_); it; it = LListItemNext(it))
            v.push_back(static_cast<RInstInit*>(it->data));
        return v;
    }

private:
    LList* list_;
};

// Copies the target path out of the initialiser, reading no further than its stored length.
std::vector<uint16_t> Steps(const RInstInit* init)
{
    return std::vector<uint16_t>(init->target.steps, init->target.steps + init->target.length);
}

// Compares two records of a type from path depth 0.
ResultCode Compare(const void* a, const void* b, EPropTypeId type, InitList& list)
{
    // This buffer ends with the call, while tests read the target paths afterwards, so each
    // initialiser must hold steps of its own.
    uint16_t path[RINSTPATH_MAX] = {};
    return EPropCmp(a, b, type, list.get(), path, 0);
}

// Writes a value at a byte offset without needing alignment. Nothing checks the range, so the
// offset plus the value's size must fit in the record.
template <typename T> void Put(std::vector<uint8_t>& record, int32_t offset, T value)
{
    memcpy(record.data() + offset, &value, sizeof value);
}

// Where a path through the layout leads: byte offset and primitive kind, or false.
bool Resolve(EPropTypeId type, const std::vector<uint16_t>& steps, int32_t* offset, int32_t* kind)
{
    *offset = 0;
    int32_t t = type;
    for (size_t n = 0; n < steps.size(); ++n) {
        // The sign is tested first, so a path that runs on past a primitive never indexes the
        // layout with a negative kind.
        if (t < 0 || steps[n] >= EPropLayout[t].count)
            return false;
        const EPropField& f = EPropLayout[t].fields[steps[n]];
        *offset += f.offset;
        t = f.kind;
    }
    *kind = t;
    // Only a path that ends on a primitive counts as resolved. One that stops at a nested record
    // gives false, although both outputs have been set.
    return t < 0;
}

TEST(PropLayout, EveryTypeIsCoveredByItsFieldsInOrderWithoutGaps)
{
    // Expected field counts in the order of the type ids. A type added without an entry here gets
    // a zero and fails the count check.
    const int32_t counts[EPROPTYPE_COUNT] = {2, 1, 2, 3, 3, 2, 3, 4, 8, 16, 9, 8, 6, 7, 3,
                                             4, 3, 11, 10, 28, 30, 15, 6, 20, 22, 4, 12, 17, 9};
    for (int32_t t = 0; t < EPROPTYPE_COUNT; ++t) {
        const EPropType& type = EPropLayout[t];
        EXPECT_EQ(type.count, counts[t]) << "type " << t;
        // Next is the first byte not yet covered. Each field must start exactly there, which rules
        // out gaps and overlaps alike.
        int32_t next = 0;
        for (int32_t i = 0; i < type.count; ++i) {
            const EPropField& f = type.fields[i];
            EXPECT_EQ(f.offset, next) << "type " << t << " field " << i;
            if (f.kind >= 0) {
                // A nested type must have a lower id than the type that holds it. Descending
                // therefore always ends, and the nested size used below was already checked on an
                // earlier turn.
                ASSERT_LT(f.kind, t) << "type " << t << " field " << i;   // no cycles
                next = f.offset + EPropLayout[f.kind].size;
            } else {
                EXPECT_TRUE(f.kind == PRIM_INT32 || f.kind == PRIM_FLOAT) << "type " << t << " field " << i;
                next = f.offset + 4;
            }
        }
        // The last field must end at the stated size, so no bytes at the tail are left out of
        // comparisons.
        EXPECT_EQ(next, type.size) << "type " << t;
    }
    // Ties the table to the C++ structures: a member added to a structure but not to the layout
    // shows up as a size mismatch. The background is checked against a plain 28 bytes, seven
    // words.
    const std::pair<EPropTypeId, size_t> records[] = {
        {EPROPTYPE_TEXTURE, sizeof(EPropTexture)}, {EPROPTYPE_MATERIAL, sizeof(EPropMaterial)},
        {EPROPTYPE_LIGHT, sizeof(EPropLight)},     {EPROPTYPE_PART, sizeof(EPropPart)},
        {EPROPTYPE_SCENE, sizeof(EPropScene)},     {EPROPTYPE_VIEW, sizeof(EPropView)},
        {EPROPTYPE_BACKGROUND, 28},                {EPROPTYPE_CAMERA, sizeof(EPropCamera)}};
    for (auto [type, size] : records)
        EXPECT_EQ(static_cast<size_t>(EPropLayout[type].size), size) << "type " << type;
}

TEST(PropCmp, EqualRecordsGiveNoInitialiser)
{
    // Two separate allocations make sure that the contents are compared, not the addresses.
    EPropMaterial* a = EPropMaterialNew();
    EPropMaterial* b = EPropMaterialNew();
    ASSERT_TRUE(a && b);
    InitList list;
    EXPECT_EQ(Compare(a, b, EPROPTYPE_MATERIAL, list), RC_OK);
    EXPECT_EQ(list.get()->count, 0);
    EPropMaterialDel(a);
    EPropMaterialDel(b);
}

TEST(PropCmp, OneChangedFieldGivesOneImmediateInitialiserAtItsPath)
{
    // The flag isFloat decides whether f or i is written to the record; the other of the two is
    // ignored.
    struct Case {
        EPropTypeId type;
        int32_t offset;
        bool isFloat;
        float f;
        int32_t i;
        std::vector<uint16_t> path;
    };
    // Part offset 300 shows how nesting adds up: the embedded material starts at 248 as field 24,
    // and byte 52 within it is the first word of its texture, field 4. That gives {24, 4, 0}.
    const Case cases[] = {
        {EPROPTYPE_MATERIAL, 40, true, 0.25f, 0, {3, 1}},       // green
        {EPROPTYPE_MATERIAL, 48, true, 0.5f, 0, {3, 3}},        // opacity
        {EPROPTYPE_MATERIAL, 76, false, 0, 0x05, {4, 6}},       // texture flags
        {EPROPTYPE_PART, 516, false, 0, LOCK_POS_X, {26}},      // lock word
        {EPROPTYPE_PART, 300, false, 0, UNIT_FEET, {24, 4, 0}}, // embedded material's texture unit
        {EPROPTYPE_PART, 72, true, -3.0f, 0, {11, 1}},          // position y
        {EPROPTYPE_LIGHT, 44, true, 30.0f, 0, {5}},             // cone
        {EPROPTYPE_VIEW, 148, true, 0.5f, 0, {14, 9}},          // camera zoom
        {EPROPTYPE_VIEW, 12, true, 2.0f, 0, {3}},               // walking step
        {EPROPTYPE_SCENE, 92, false, 0, 0x02, {7, 4}},          // grid flags
        {EPROPTYPE_BACKGROUND, 4, true, 1.0f, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " offset " + std::to_string(c.offset));
        // The size comes from the layout and the records are plain zero bytes, so types with no
        // structure named here can be tested in the same way.
        std::vector<uint8_t> base(EPropLayout[c.type].size, 0), changed = base;
        if (c.isFloat)
            Put(changed, c.offset, c.f);
        else
            Put(changed, c.offset, c.i);
        InitList list;
        // The changed record goes first. The initialiser carries the first record's value, and the
        // second is only what it is measured against.
        ASSERT_EQ(Compare(changed.data(), base.data(), c.type, list), RC_OK);
        ASSERT_EQ(list.get()->count, 1);
        const RInstInit* init = list.items()[0];
        EXPECT_EQ(init->code, DECL_INST_INIT);
        EXPECT_EQ(init->state, PARTSTATE_LIVE);
        EXPECT_EQ(init->targetOffset, -1);
        EXPECT_EQ(init->target.share, 1);
        EXPECT_EQ(Steps(init), c.path);
        EXPECT_EQ(init->sourceKind, RINSTSRC_VALUE);
        EXPECT_EQ(init->sourceSize, 4);
        EXPECT_EQ(init->source.value.kind, c.isFloat ? RINSTVAL_FLOAT : RINSTVAL_INT);
        EXPECT_EQ(memcmp(init->source.value.bytes, changed.data() + c.offset, 4), 0);
    }
}

TEST(PropCmp, DifferencesComeInFieldOrderAfterTheCallersPrefix)
{
    EPropPart* base = EPropPartNew();
    EPropPart* changed = EPropPartNew();
    ASSERT_TRUE(base && changed);
    // The fields are set from the highest offset down, 516, then 296, then 72. The ascending order
    // expected below can therefore only come from the walk through the layout.
    changed->lock = LOCK_SIZE;
    changed->material.color[3] = 0.5f;
    changed->position[1] = 1.25f;
    InitList list;
    // Depth 2 tells the comparison that two steps are already filled. They must come back
    // unchanged at the front of each target.
    uint16_t path[RINSTPATH_MAX] = {5, 0x8002};
    ASSERT_EQ(EPropCmp(changed, base, EPROPTYPE_PART, list.get(), path, 2), RC_OK);
    std::vector<std::vector<uint16_t>> paths;
    for (RInstInit* init : list.items())
        paths.push_back(Steps(init));
    using Paths = std::vector<std::vector<uint16_t>>;
    EXPECT_EQ(paths, (Paths{{5, 0x8002, 11, 1}, {5, 0x8002, 24, 3, 3}, {5, 0x8002, 26}}));
    EPropPartDel(base);
    EPropPartDel(changed);
}

TEST(PropCmp, SignedZerosAndNaNsAreNotDifferences)
{
    const float nan = NAN;
    // No simple test passes all five pairs: comparing bytes would report the signed zeros, and !=
    // would report each pair with a NaN. Only values that are ordered one way or the other count
    // as different.
    const std::pair<float, float> pairs[] = {
        {-0.0f, 0.0f}, {0.0f, -0.0f}, {nan, 1.0f}, {1.0f, nan}, {nan, nan}};
    for (auto [newValue, baseValue] : pairs) {
        EPropMaterial a{}, b{};
        a.color[0] = newValue;
        b.color[0] = baseValue;
        InitList list;
        EXPECT_EQ(Compare(&a, &b, EPROPTYPE_MATERIAL, list), RC_OK);
        EXPECT_EQ(list.get()->count, 0) << newValue << " against " << baseValue;
    }
}

TEST(PropCmp, EveryWordOfTheRecordsMapsBackToItsOffset)
{
    const EPropTypeId types[] = {EPROPTYPE_TEXTURE, EPROPTYPE_BACKGROUND, EPROPTYPE_MATERIAL, EPROPTYPE_LIGHT,
                                 EPROPTYPE_PART,    EPROPTYPE_VIEW,       EPROPTYPE_SCENE};
    for (EPropTypeId type : types) {
        const int32_t size = EPropLayout[type].size;
        std::vector<uint8_t> base(size, 0);
        // Each word is changed alone, so the test reaches every field of the record, including
        // those that the adders have no bit for.
        for (int32_t offset = 0; offset < size; offset += 4) {
            std::vector<uint8_t> changed = base;
            Put(changed, offset, 1.5f);     // differs as a float and as an integer
            InitList list;
            ASSERT_EQ(Compare(changed.data(), base.data(), type, list), RC_OK);
            // No initialiser would mean a word that the layout does not reach, and two would mean
            // a word that it covers twice.
            ASSERT_EQ(list.get()->count, 1) << "type " << type << " offset " << offset;
            const RInstInit* init = list.items()[0];
            int32_t at = -1, kind = 0;
            // The path is followed back through the layout by separate code, so a wrong step
            // cannot be hidden by the comparison that produced it.
            ASSERT_TRUE(Resolve(type, Steps(init), &at, &kind)) << "type " << type << " offset " << offset;
            EXPECT_EQ(at, offset) << "type " << type;
            EXPECT_EQ(init->source.value.kind, kind == PRIM_FLOAT ? RINSTVAL_FLOAT : RINSTVAL_INT);
        }
    }
}

TEST(PropCmp, RefusesBadArgumentsAndPathsPastTheirLimit)
{
    EPropMaterial a{}, b{};
    // The records really differ, so a call that was wrongly accepted would append something and
    // break the zero count checked after the refusals.
    a.color[0] = 1.0f;
    uint16_t path[RINSTPATH_MAX] = {};
    InitList list;
    // The two ids lie just outside the valid range, which runs from 0 to EPROPTYPE_COUNT - 1.
    EXPECT_EQ(EPropCmp(&a, &b, -1, list.get(), path, 0), RC_FAIL);
    EXPECT_EQ(EPropCmp(&a, &b, EPROPTYPE_COUNT, list.get(), path, 0), RC_FAIL);
    EXPECT_EQ(EPropCmp(&a, &b, EPROPTYPE_MATERIAL, nullptr, path, 0), RC_FAIL);
    EXPECT_EQ(EPropCmp(&a, &b, EPROPTYPE_MATERIAL, list.get(), nullptr, 0), RC_FAIL);
    EXPECT_EQ(EPropCmp(nullptr, &b, EPROPTYPE_MATERIAL, list.get(), path, 0), RC_FAIL);
    EXPECT_EQ(EPropCmp(&a, &b, EPROPTYPE_MATERIAL, list.get(), path, -1), RC_FAIL);
    // At this depth the prefix fills the buffer and leaves no slot for even one field index.
    EXPECT_EQ(EPropCmp(&a, &b, EPROPTYPE_MATERIAL, list.get(), path, RINSTPATH_MAX), RC_FAIL);
    EXPECT_EQ(list.get()->count, 0);

    // The last index of a path may sit in the last slot of the buffer, a nested one not.
    float x[6] = {1.0f}, y[6] = {};
    // Type 3 needs a single index here, which lands in the last slot and makes the path exactly as
    // long as the limit. Type 5 must step into a nested record first, so it runs out of room.
    EXPECT_EQ(EPropCmp(x, y, 3, list.get(), path, RINSTPATH_MAX - 1), RC_OK);
    ASSERT_EQ(list.get()->count, 1);
    EXPECT_EQ(list.items()[0]->target.length, RINSTPATH_MAX);
    EXPECT_EQ(EPropCmp(x, y, 5, list.get(), path, RINSTPATH_MAX - 1), RC_FAIL);
}

TEST(PropRecords, InitWritesEveryByteButThoseItKeeps)
{
    using Range = std::pair<int32_t, int32_t>;
    struct Case {
        const char* name;
        size_t size;
        std::function<ResultCode(void*)> init;
        std::vector<Range> kept;
    };
    // Kept ranges are byte offsets with the end excluded: material byte 147 must be written, 148
    // to 199 left alone. The part repeats that range shifted by 248, where its embedded material
    // starts.
    const Case cases[] = {
        {"material", sizeof(EPropMaterial),
         [](void* r) { return EPropMaterialInit(static_cast<EPropMaterial*>(r)); }, {{148, 200}}},
        {"light", sizeof(EPropLight), [](void* r) { return EPropLightInit(static_cast<EPropLight*>(r)); },
         {}},
        {"part", sizeof(EPropPart), [](void* r) { return EPropPartInit(static_cast<EPropPart*>(r)); },
         {{8, 24}, {32, 40}, {56, 68}, {248 + 148, 248 + 200}, {452, 516}}},
        {"view", sizeof(EPropView), [](void* r) { return EPropViewInit(static_cast<EPropView*>(r)); },
         {{116, 128}, {132, 140}, {152, 160}, {212, 216}, {304, 408}}},
    };
    for (const Case& c : cases) {
        // Any byte still holding 0xAB counts as untouched, so the test relies on no default value
        // containing that byte.
        std::vector<uint8_t> record(c.size, 0xAB);
        ASSERT_EQ(c.init(record.data()), RC_OK) << c.name;
        for (size_t i = 0; i < c.size; ++i) {
            bool kept = false;
            for (const Range& r : c.kept)
                kept = kept || (static_cast<int32_t>(i) >= r.first && static_cast<int32_t>(i) < r.second);
            if (kept)
                EXPECT_EQ(record[i], 0xAB) << c.name << " byte " << i;
            else
                EXPECT_NE(record[i], 0xAB) << c.name << " byte " << i;
        }
        EXPECT_EQ(c.init(nullptr), RC_FAIL) << c.name;
    }
}

TEST(PropRecords, NewRecordsStartFromTheirDefaultsAndViewsCopyWhole)
{
    EPropMaterial* m = EPropMaterialNew();
    ASSERT_NE(m, nullptr);
    const float grey[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    EXPECT_EQ(EColorRGBAIsDifferent(m->color, grey), 0);
    // The initialiser leaves some material bytes alone, so a fresh record has to be cleared as
    // well before its defaults are set.
    EXPECT_EQ(m->block148[0], 0u);      // a new record has no stray bytes
    EXPECT_EQ(EPropMaterialDel(m), RC_OK);

    EPropLight* l = EPropLightNew();
    ASSERT_NE(l, nullptr);
    // The defaults of a light are all zero, so the whole record can be compared with a zeroed
    // buffer.
    EXPECT_EQ(memcmp(l, std::vector<uint8_t>(sizeof *l, 0).data(), sizeof *l), 0);
    EXPECT_EQ(EPropLightDel(l), RC_OK);

    EPropPart* p = EPropPartNew();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->unit, UNIT_METERS);
    const float one[3] = {1, 1, 1};
    EXPECT_EQ(EVectorIsDifferent(p->size, one), 0);
    EXPECT_EQ(EColorRGBAIsDifferent(p->material.color, grey), 0);
    EXPECT_EQ(p->lock, 0u);
    EXPECT_EQ(EPropPartDel(p), RC_OK);

    EPropView* v = EPropViewNew();
    EPropView* w = EPropViewNew();
    ASSERT_TRUE(v && w);
    EXPECT_EQ(v->projection, 1);
    EXPECT_EQ(v->camera.zoom, 1.0f);
    EXPECT_EQ(v->flags, static_cast<uint32_t>(VIEWFLAG_KEEP_CAMERA));
    // The pattern also fills the ranges that the view initialiser keeps, so a copy that skipped
    // them would show.
    memset(v, 0x5A, sizeof *v);
    EXPECT_EQ(EPropViewCopy(w, v), RC_OK);
    EXPECT_EQ(memcmp(w, v, sizeof *v), 0);
    // A null on either side is accepted as nothing to copy, whereas the initialisers answer null
    // with a failure.
    EXPECT_EQ(EPropViewCopy(nullptr, v), RC_OK);
    EXPECT_EQ(EPropViewCopy(w, nullptr), RC_OK);
    EXPECT_EQ(EPropViewDel(v), RC_OK);
    EXPECT_EQ(EPropViewDel(w), RC_OK);
}

TEST(PropRecords, TriplesCompareTheirFloatsExactly)
{
    const float a[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float same[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float lastOff[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    // Nextafterf gives the closest float above 0.3, so a comparison with any tolerance would miss
    // the difference.
    const float zNear[4] = {0.1f, 0.2f, nextafterf(0.3f, 1.0f), 0.4f};
    EXPECT_EQ(EVectorIsDifferent(a, same), 0);
    EXPECT_EQ(EVectorIsDifferent(a, zNear), 1);
    EXPECT_EQ(EColorRGBIsDifferent(a, zNear), 1);
    // The arrays differ only in their fourth element, which the three-component comparison never
    // reads and the four-component one does.
    EXPECT_EQ(EColorRGBIsDifferent(a, lastOff), 0);     // opacity is not part of a colour
    EXPECT_EQ(EColorRGBAIsDifferent(a, lastOff), 1);
    EXPECT_EQ(EColorRGBAIsDifferent(a, same), 0);
}

} // namespace
