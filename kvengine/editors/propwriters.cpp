// Property-initialiser writers: an edit never patches a part's data; each changed field of a
// property record becomes an initialiser in the contents of the definition-side instance,
// which the runtime compiles and links. One table per record kind drives both the remover
// and the adder, so the two always agree on which fields a change-mask bit covers.
#include <stdlib.h>
#include <string.h>
#include "kvengine_private.h"

namespace {

// Turns changed fields of property records into initialisers among a declaration's contents, and
// takes old ones out. Remove deletes initialisers whose target path matches a row chosen by the
// mask; Add makes a new one for each primitive the row lists. Add does not look for an earlier
// initialiser, so replacing a value means running the remover with the same mask first. Field
// paths are worked out from record offsets through EPropLayout. The material and picture functions
// near the end make initialisers that copy from another path and carry no value of their own.
struct WriterField {
    int32_t offset;
    int32_t depth;                  // levels of the field path
};

// One mask bit and the fields it covers. The pattern serves Remove, the fields serve Add, and both
// must name the same part of the record. fieldCount has to equal the entries written out: the rest
// of the array is zero, and a zero entry has depth 0. Seven fields is the longest row now, so a
// longer one needs a larger array.
struct WriterRow {
    uint32_t    bit;
    uint32_t    unlessBit;          // the row is skipped when this bit is set too
    int32_t     patternLength;      // 1 or 2 indices compared at path elements 3 (and 4)
    uint16_t    pattern[2];
    int32_t     fromCurrent;        // how many leading fields take the current record's value
    int32_t     fieldCount;
    WriterField fields[7];
};

// Bits outside maskBits are dropped before the rows are looked at; a bit that no row names has no
// effect either.
struct WriterKind {
    EPropTypeId      type;
    uint32_t         maskBits;      // the bits of the change mask the kind looks at
    const WriterRow* rows;
    int32_t          rowCount;
};

// Each component has its own bit, so one can change alone: bit 0x4 is pattern {11, 1} and offset
// 72, four bytes after component 0 at 68. If the record's layout changes, offsets and patterns
// must change together.
constexpr WriterRow kPartRows[] = {
    {0x2, 0, 2, {11, 0}, 0, 1, {{68, 2}}},
    {0x4, 0, 2, {11, 1}, 0, 1, {{72, 2}}},
    {0x8, 0, 2, {11, 2}, 0, 1, {{76, 2}}},
    {0x10, 0, 2, {15, 0}, 0, 1, {{128, 2}}},
    {0x20, 0, 2, {15, 1}, 0, 1, {{132, 2}}},
    {0x40, 0, 2, {15, 2}, 0, 1, {{136, 2}}},
    {0x80, 0, 2, {20, 0}, 0, 1, {{188, 2}}},
    {0x100, 0, 2, {20, 1}, 0, 1, {{192, 2}}},
    {0x200, 0, 2, {20, 2}, 0, 1, {{196, 2}}},
    {0x400, 0, 1, {26}, 0, 1, {{516, 1}}},
};

// One bit covers a whole field here: 0x2 writes three initialisers, from offsets 4, 8 and 12, and
// the single index 1 in its pattern removes all three.
constexpr WriterRow kLightRows[] = {
    {0x1, 0, 1, {0}, 0, 1, {{0, 1}}},
    {0x2, 0, 1, {1}, 0, 3, {{4, 2}, {8, 2}, {12, 2}}},
    {0x4, 0, 1, {2}, 0, 1, {{16, 1}}},
    {0x8, 0, 1, {3}, 0, 3, {{20, 2}, {24, 2}, {28, 2}}},
    {0x10, 0, 1, {4}, 0, 3, {{32, 2}, {36, 2}, {40, 2}}},
    {0x20, 0, 1, {5}, 0, 1, {{44, 1}}},
    {0x40, 0, 1, {6}, 0, 1, {{48, 1}}},
    {0x80, 0, 1, {7}, 0, 1, {{52, 1}}},
};

constexpr WriterRow kMaterialRows[] = {
    {0x2, 0, 1, {1}, 0, 3, {{12, 2}, {16, 2}, {20, 2}}},
    {0x4, 0, 1, {0}, 0, 3, {{0, 2}, {4, 2}, {8, 2}}},
    {0x8, 0, 1, {2}, 0, 3, {{24, 2}, {28, 2}, {32, 2}}},
    {0x10, 0, 1, {3}, 0, 4, {{36, 2}, {40, 2}, {44, 2}, {48, 2}}},
    // Opacity alone still writes the whole colour, keeping the current red, green and blue.
    {0x4000, 0x10, 1, {3}, 3, 4, {{36, 2}, {40, 2}, {44, 2}, {48, 2}}},
    {0x20, 0, 2, {4, 6}, 0, 1, {{76, 2}}},
    {0x800, 0, 2, {4, 1}, 0, 1, {{56, 2}}},
    {0x1000, 0, 2, {4, 2}, 0, 1, {{60, 2}}},
};

// A pattern may stop above the primitives: bit 0x20 writes three values at depth 3, and {14, 2}
// matches them all, whatever their last index. Initialisers are added in the order of the rows,
// not of the bits.
constexpr WriterRow kViewRows[] = {
    {0x2, 0, 1, {1}, 0, 1, {{4, 1}}},
    {0x4, 0, 1, {0}, 0, 1, {{0, 1}}},
    {0x8, 0, 2, {14, 4}, 0, 1, {{128, 2}}},
    {0x80, 0, 2, {14, 9}, 0, 1, {{148, 2}}},
    {0x20, 0, 2, {14, 2}, 0, 3, {{104, 3}, {108, 3}, {112, 3}}},
    {0x40, 0, 2, {14, 3}, 0, 3, {{116, 3}, {120, 3}, {124, 3}}},
    {0x10, 0, 2, {14, 1}, 0, 3, {{92, 3}, {96, 3}, {100, 3}}},
    {0x800, 0, 1, {10}, 0, 1, {{60, 1}}},
    {0x400, 0, 1, {9}, 0, 1, {{56, 1}}},
    {0x200, 0, 1, {8}, 0, 1, {{52, 1}}},
    {0x100, 0, 1, {7}, 0, 1, {{48, 1}}},
    {0x1000, 0, 1, {19}, 0, 1, {{408, 1}}},
};

// Depths can differ within a row, as in bit 0x80, since each must be the number of levels down to
// its primitive. One level too few would end the path at a record; one too many is refused by
// EPropPathFromOffset.
constexpr WriterRow kSceneRows[] = {
    {0x4, 0, 1, {1}, 0, 6, {{4, 3}, {8, 3}, {12, 3}, {16, 3}, {20, 3}, {24, 3}}},
    {0x8, 0, 1, {2}, 0, 3, {{28, 2}, {32, 2}, {36, 2}}},
    {0x20, 0, 1, {3}, 0, 1, {{40, 1}}},
    {0x80, 0, 1, {7}, 0, 7, {{68, 2}, {72, 2}, {88, 2}, {92, 2}, {76, 3}, {80, 3}, {84, 3}}},
    {0x100, 0, 1, {10}, 0, 1, {{176, 1}}},
    {0x40, 0, 1, {6}, 0, 3, {{52, 2}, {56, 2}, {60, 2}}},
};

// The array's length is deduced, so a row added to a table is counted without further edits.
template <size_t N> constexpr WriterKind Kind(EPropTypeId type, uint32_t bits, const WriterRow (&rows)[N])
{
    return WriterKind{type, bits, rows, static_cast<int32_t>(N)};
}

constexpr WriterKind kPart = Kind(EPROPTYPE_PART, 0xFFFFFFFFu, kPartRows);
constexpr WriterKind kLight = Kind(EPROPTYPE_LIGHT, 0xFFu, kLightRows);
constexpr WriterKind kMaterial = Kind(EPROPTYPE_MATERIAL, 0xFFFFFFFFu, kMaterialRows);
constexpr WriterKind kView = Kind(EPROPTYPE_VIEW, 0xFFFFFFFFu, kViewRows);
constexpr WriterKind kScene = Kind(EPROPTYPE_SCENE, 0xFFFFFFFFu, kSceneRows);

// Always the greatest path length, whatever the caller needs; the length in use is kept beside the
// pointer in the RInstPath.
uint16_t* PathBuffer()
{
    return static_cast<uint16_t*>(calloc(RINSTPATH_MAX, sizeof(uint16_t)));
}

bool RowMatches(const WriterRow& row, const RInstPath& path)
{
    // Needs at least four steps, which Remove checks first. The first two are not compared, so any
    // two-element prefix matches; the third is the 0 that Add puts after such a prefix. For
    // example {5, 0, 0, 1, 2} matches the light row with pattern {1}.
    if (path.steps[2] != 0 || path.steps[3] != row.pattern[0])
        return false;
    // A two-index pattern needs the fifth element; a shorter path is no match.
    if (row.patternLength == 2)
        return path.length >= 5 && path.steps[4] == row.pattern[1];
    return true;
}

bool RowRuns(const WriterRow& row, uint32_t mask)
{
    // With mask 0x4010 the material row for 0x10 runs and the one for 0x4000 does not, so the
    // colour is written once, all from the new record. Remove needs no such test, as both rows
    // have the same pattern.
    return (mask & row.bit) && !(mask & row.unlessBit);
}

ResultCode Remove(const WriterKind& kind, void* holder, uint32_t mask)
{
    if (!holder)
        return RC_FAIL;
    // A declaration without contents has nothing to remove, which counts as success.
    LHTable* table = EDeclContents(holder);
    if (!table)
        return RC_OK;
    mask &= kind.maskBits;
    // The next slot is taken first: a slot taken out has no next.
    for (int32_t slot = LHTableHead(table), next; slot >= 0; slot = next) {
        next = LHTableItemNext(table, slot);
        void* obj = LHTableItemGet(table, slot);
        if (!obj)
            return RC_FAIL;
        if (EDeclCode(obj) != DECL_INST_INIT)
            continue;
        RInstInit* init = static_cast<RInstInit*>(obj);
        for (int32_t i = 0; i < kind.rowCount; ++i) {
            const WriterRow& row = kind.rows[i];
            if (!(mask & row.bit))
                continue;
            // A target too short to compare ends the call at once; initialisers taken out before
            // it stay out.
            if (!init->target.steps || init->target.length < 4)
                return RC_FAIL;
            if (!RowMatches(row, init->target))
                continue;
            // Taken out of the contents first, then freed. The loop over the rows has to end here,
            // as init no longer exists.
            RInstInitDel(RInstInitSubFromDecl(holder, slot));
            break;
        }
    }
    return RC_OK;
}

// Writes the initialisers for the rows the mask selects. A field that fails does not stop the
// others: the loop goes on and the first error is returned, so some may have been added even on
// failure. A light with prefix {5, 0} and mask 0x2 gets three targets, each beginning 5, 0, 0, 1.
ResultCode Add(const WriterKind& kind, void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
               const void* record, const void* current)
{
    if (!holder || !prefix || !record || prefixLength < 0 || prefixLength >= RINSTPATH_MAX)
        return RC_FAIL;
    mask &= kind.maskBits;
    ResultCode first = RC_OK;
    for (int32_t i = 0; i < kind.rowCount; ++i) {
        const WriterRow& row = kind.rows[i];
        if (!RowRuns(row, mask))
            continue;
        // The 0 selects the first content of the instance's definition: its property record.
        prefix[prefixLength] = 0;
        for (int32_t f = 0; f < row.fieldCount; ++f) {
            const WriterField& field = row.fields[f];
            // In the opacity row fromCurrent is 3, so offsets 36, 40 and 44 are read from the
            // current record and 48 from the edited one. A missing current record is an error only
            // when such a row runs.
            const void* source = f < row.fromCurrent ? current : record;
            if (!source)
                return RC_FAIL;
            uint16_t path[RINSTPATH_MAX];
            ResultCode rc = EPropPathFromOffset(path, kind.type, field.offset, field.depth);
            if (rc == RC_OK) {
                int32_t bits;
                // The four bytes are read once as raw bits and the layout decides how they are
                // stored: as a float where it says so, otherwise as an int with the same bits.
                memcpy(&bits, static_cast<const uint8_t*>(source) + field.offset, sizeof bits);
                float value;
                memcpy(&value, &bits, sizeof value);
                rc = EPropPrimitiveAt(kind.type, field.offset) == PRIM_FLOAT
                         ? EdInstInitFloatMake(holder, prefix, prefixLength + 1, path, field.depth, value)
                         : EdInstInitIntMake(holder, prefix, prefixLength + 1, path, field.depth, bits);
            }
            if (rc != RC_OK && first == RC_OK)
                first = rc;
        }
    }
    return first;
}

ResultCode ValueSet(RInstInit* init, RInstValueKind kind, uint32_t value)
{
    if (!init)
        return RC_FAIL;
    // Values of any kind are four bytes wide and are copied bit for bit; only the kind says how to
    // read them. The target is left as it was.
    init->sourceSize = 4;
    init->sourceKind = RINSTSRC_VALUE;
    init->source.value.kind = kind;
    memcpy(init->source.value.bytes, &value, sizeof value);
    return RC_OK;
}

// A new emptied initialiser whose target is the prefix followed by the field path.
ResultCode InitMake(const uint16_t* prefix, int32_t prefixLength, const uint16_t* fieldPath, int32_t fieldDepth,
                    RInstInit** out)
{
    // The sum is checked, not just each part, because both are copied into one buffer of
    // RINSTPATH_MAX elements.
    if (prefixLength < 0 || fieldDepth < 0 || prefixLength + fieldDepth > RINSTPATH_MAX)
        return RC_FAIL;
    RInstInit* init = RInstInitNew();
    if (!init)
        return RC_NOMEM;
    RInstInitEmpty(init);
    uint16_t* steps = PathBuffer();
    if (!steps) {
        RInstInitDel(init);
        return RC_NOMEM;
    }
    memcpy(steps, prefix, static_cast<size_t>(prefixLength) * sizeof(uint16_t));
    // With depth 0 the field path may be null: EdInstInitAssignPropsCreate passes its whole target
    // as the prefix.
    if (fieldDepth > 0)
        memcpy(steps + prefixLength, fieldPath, static_cast<size_t>(fieldDepth) * sizeof(uint16_t));
    EdInstInitPathSet(&init->target, steps, prefixLength + fieldDepth);
    *out = init;
    return RC_OK;
}

// Takes over the initialiser whatever the outcome: the holder has it, or it is deleted here. A
// caller must not use or free it after a failure.
ResultCode InitAdd(void* holder, RInstInit* init)
{
    if (RInstInitAddToDecl(holder, init) < 0) {
        RInstInitDel(init);
        return RC_FAIL;
    }
    return RC_OK;
}

ResultCode ImmediateMake(void* holder, const uint16_t* prefix, int32_t prefixLength, const uint16_t* fieldPath,
                         int32_t fieldDepth, RInstValueKind kind, uint32_t value)
{
    if (!holder || !prefix || !fieldPath)
        return RC_FAIL;
    RInstInit* init = nullptr;
    ResultCode rc = InitMake(prefix, prefixLength, fieldPath, fieldDepth, &init);
    if (rc != RC_OK)
        return rc;
    // The result needs no check, since InitMake has just supplied a non-null initialiser.
    ValueSet(init, kind, value);
    return InitAdd(holder, init);
}

bool PathBegins(const RInstPath& path, const uint16_t* prefix, int32_t length)
{
    // A path counts as beginning with itself. The prefix {2, 0, 24} matches {2, 0, 24} and {2, 0,
    // 24, 1}, but not {2, 0}.
    return path.steps && path.length >= length &&
           memcmp(path.steps, prefix, static_cast<size_t>(length) * sizeof(uint16_t)) == 0;
}

} // namespace

// Goes down the layout one level at a time: it picks the field that holds the offset, notes its
// index, and goes on inside that field with the remainder. With fields at 0, 4 and 16, offset 8
// gives index 1 and remainder 4; if that field holds floats at 0, 4 and 8, the next index is 1, so
// depth 2 gives {1, 1}. After a failure out may hold part of a path.
extern "C" ResultCode EPropPathFromOffset(uint16_t* out, EPropTypeId type, int32_t offset, int32_t depth)
{
    if (!out || offset < 0 || depth < 0 || depth > RINSTPATH_MAX)
        return RC_FAIL;
    for (int32_t level = 0; level < depth; ++level) {
        // Asking below a primitive field is refused.
        if (type < 0 || type >= EPROPTYPE_COUNT)
            return RC_FAIL;
        const EPropType& t = EPropLayout[type];
        if (t.size < offset || t.count <= 0)
            return RC_FAIL;
        int32_t index = 0;
        // Finds the last field that starts at or before the offset, which works only while a
        // type's fields are listed by rising offset.
        while (index + 1 < t.count && t.fields[index + 1].offset <= offset)
            ++index;
        out[level] = static_cast<uint16_t>(index);
        offset -= t.fields[index].offset;
        type = t.fields[index].kind;
    }
    return RC_OK;
}

// The same descent as EPropPathFromOffset, but without a given depth: it ends when the field's
// kind is no longer a record type. Primitive kinds are negative and are returned as they are; an
// offset outside the record gives PRIM_NONE.
extern "C" int32_t EPropPrimitiveAt(EPropTypeId type, int32_t offset)
{
    while (type >= 0 && type < EPROPTYPE_COUNT) {
        const EPropType& t = EPropLayout[type];
        if (offset < 0 || t.size < offset || t.count <= 0)
            return PRIM_NONE;
        int32_t index = 0;
        while (index + 1 < t.count && t.fields[index + 1].offset <= offset)
            ++index;
        offset -= t.fields[index].offset;
        type = t.fields[index].kind;
    }
    return type < 0 ? type : PRIM_NONE;
}

extern "C" ResultCode EdInstInitPathSet(RInstPath* slot, uint16_t* buffer, int32_t count)
{
    if (!slot)
        return RC_FAIL;
    // Keeps the pointer and copies nothing, so the buffer must last as long as the path. Steps the
    // slot held before are not released here.
    slot->share = 1;
    slot->length = count;
    slot->steps = buffer;
    return RC_OK;
}

extern "C" ResultCode EdInstInitFloatSet(RInstInit* init, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return ValueSet(init, RINSTVAL_FLOAT, bits);
}

extern "C" ResultCode EdInstInitIntSet(RInstInit* init, int32_t value)
{
    return ValueSet(init, RINSTVAL_INT, static_cast<uint32_t>(value));
}

extern "C" ResultCode EdInstInitWordSet(RInstInit* init, uint32_t value)
{
    return ValueSet(init, RINSTVAL_WORD, value);
}

extern "C" ResultCode EdInstInitFloatMake(void* holder, const uint16_t* prefix, int32_t prefixLength,
                                          const uint16_t* fieldPath, int32_t fieldDepth, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return ImmediateMake(holder, prefix, prefixLength, fieldPath, fieldDepth, RINSTVAL_FLOAT, bits);
}

extern "C" ResultCode EdInstInitIntMake(void* holder, const uint16_t* prefix, int32_t prefixLength,
                                        const uint16_t* fieldPath, int32_t fieldDepth, int32_t value)
{
    return ImmediateMake(holder, prefix, prefixLength, fieldPath, fieldDepth, RINSTVAL_INT,
                         static_cast<uint32_t>(value));
}

// Like the makers above, but the initialiser names a path to copy from and holds no value. The
// source steps are duplicated, so the caller keeps its own array.
extern "C" ResultCode EdInstInitCopyMake(void* holder, const uint16_t* prefix, int32_t prefixLength,
                                         const uint16_t* fieldPath, int32_t fieldDepth, const uint16_t* source,
                                         int32_t sourceLength)
{
    if (!holder || !prefix || !fieldPath || !source || sourceLength < 0 || sourceLength > RINSTPATH_MAX)
        return RC_FAIL;
    RInstInit* init = nullptr;
    ResultCode rc = InitMake(prefix, prefixLength, fieldPath, fieldDepth, &init);
    if (rc != RC_OK)
        return rc;
    uint16_t* steps = PathBuffer();
    if (!steps) {
        RInstInitDel(init);
        return RC_NOMEM;
    }
    memcpy(steps, source, static_cast<size_t>(sourceLength) * sizeof(uint16_t));
    init->sourceKind = RINSTSRC_COPY;
    EdInstInitPathSet(&init->source.copy.path, steps, sourceLength);
    return InitAdd(holder, init);
}

extern "C" ResultCode EdPartInstInitsRemove(void* holder, uint32_t mask)
{
    return Remove(kPart, holder, mask);
}

extern "C" ResultCode EdLightInstInitsRemove(void* holder, uint32_t mask)
{
    return Remove(kLight, holder, mask);
}

extern "C" ResultCode EdMaterialInstInitsRemove(void* holder, uint32_t mask)
{
    return Remove(kMaterial, holder, mask);
}

extern "C" ResultCode EdViewInstInitsRemove(void* holder, uint32_t mask)
{
    return Remove(kView, holder, mask);
}

extern "C" ResultCode EdSceneInstInitsRemove(void* holder, uint32_t mask)
{
    return Remove(kScene, holder, mask);
}

// The prefix is not const because Add stores one more element behind it; the caller's array must
// have room for that.
extern "C" ResultCode EdPartInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                                         const EPropPart* record)
{
    return Add(kPart, holder, prefix, prefixLength, mask, record, nullptr);
}

extern "C" ResultCode EdLightInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                                          const EPropLight* record)
{
    return Add(kLight, holder, prefix, prefixLength, mask, record, nullptr);
}

extern "C" ResultCode EdMaterialInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                                             const EPropMaterial* record, const EPropMaterial* current)
{
    // Materials alone hand on the current record, for the row that changes opacity and keeps the
    // other three values.
    return Add(kMaterial, holder, prefix, prefixLength, mask, record, current);
}

extern "C" ResultCode EdViewInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                                         const EPropView* record)
{
    return Add(kView, holder, prefix, prefixLength, mask, record, nullptr);
}

extern "C" ResultCode EdSceneInstInitsAdd(void* holder, uint16_t* prefix, int32_t prefixLength, uint32_t mask,
                                          const EPropScene* record)
{
    return Add(kScene, holder, prefix, prefixLength, mask, record, nullptr);
}

extern "C" ResultCode EdMaterialAssignMatch(const uint16_t* path, int32_t length, int32_t* match)
{
    // The answer is in match, not in the result: a path that is too short is a failure and leaves
    // match untouched. {3, 0, 0, 24} gives 1, and so does a longer path beginning that way.
    if (!path || !match || length < 4)
        return RC_FAIL;
    // Field 24 of a 3D part's record is its material.
    *match = path[2] == 0 && path[3] == 24;
    return RC_OK;
}

extern "C" ResultCode EdMaterialAssignMake(void* holder, uint16_t* target, int32_t targetLength, uint16_t* source,
                                           int32_t sourceLength)
{
    if (!holder || !target || !source || targetLength < 0 || targetLength >= RINSTPATH_MAX || sourceLength < 0 ||
        sourceLength >= RINSTPATH_MAX)
        return RC_FAIL;
    // Both arrays get a 0 appended to select the property record, so each needs a spare element.
    // Target {3, 0} and source {7, 0} become {3, 0, 0} followed by the material field, and {7, 0,
    // 0}.
    source[sourceLength] = 0;
    target[targetLength] = 0;
    uint16_t field[1];
    ResultCode rc = EPropPathFromOffset(field, EPROPTYPE_PART, static_cast<int32_t>(offsetof(EPropPart, material)), 1);
    if (rc != RC_OK)
        return rc;
    return EdInstInitCopyMake(holder, target, targetLength + 1, field, 1, source, sourceLength + 1);
}

extern "C" ResultCode EdInstInitAssignPropsCreate(RPartInst* parent, RPartInst* nested, uint16_t* path, int32_t n)
{
    if (!parent || !nested || !path || n < 2 || n > RINSTPATH_MAX)
        return RC_FAIL;
    // Only a material carried by a 3D part and a picture carried by a material have a slot
    // in their parent's record; other pairs keep their own records.
    EPropTypeId type;
    int32_t offset;
    if (parent->kind == PART_3D && nested->kind == PART_MATERIAL) {
        type = EPROPTYPE_PART;
        offset = static_cast<int32_t>(offsetof(EPropPart, material));
    } else if (parent->kind == PART_MATERIAL && nested->kind == PART_PICTURE) {
        type = EPROPTYPE_MATERIAL;
        offset = static_cast<int32_t>(offsetof(EPropMaterial, texture));
    } else {
        return RC_OK;
    }
    uint16_t field[1];
    ResultCode rc = EPropPathFromOffset(field, type, offset, 1);
    if (rc != RC_OK)
        return rc;
    RInstInit* init = nullptr;
    uint16_t target[RINSTPATH_MAX];
    // The path's last two elements give way to the parent's record and the slot in it, so both
    // paths have length n. For a material in a 3D part, path {4, 2, 1, 0} gives target {4, 2, 0,
    // 24}, copied from {4, 2, 1, 0}.
    memcpy(target, path, static_cast<size_t>(n - 2) * sizeof(uint16_t));
    target[n - 2] = 0;
    target[n - 1] = field[0];
    // Made before the sweep, so a failure here leaves the earlier initialisers in place. It joins
    // the contents only after the sweep, which would otherwise match its target and delete it.
    if ((rc = InitMake(target, n, nullptr, 0, &init)) != RC_OK)
        return rc;

    // Earlier copies into the slot, and single fields inside it, give way to the new copy.
    LHTable* table = parent->contents;
    for (int32_t slot = table ? LHTableHead(table) : -1, next; slot >= 0; slot = next) {
        next = LHTableItemNext(table, slot);
        void* obj = LHTableItemGet(table, slot);
        if (EDeclCode(obj) == DECL_INST_INIT && PathBegins(static_cast<RInstInit*>(obj)->target, target, n))
            RInstInitDel(RInstInitSubFromDecl(parent, slot));
    }

    uint16_t* steps = PathBuffer();
    if (!steps) {
        RInstInitDel(init);
        return RC_NOMEM;
    }
    memcpy(steps, path, static_cast<size_t>(n) * sizeof(uint16_t));
    init->sourceKind = RINSTSRC_COPY;
    EdInstInitPathSet(&init->source.copy.path, steps, n);
    return InitAdd(parent, init);
}
