/*
 * Finds named fields in property records and writes text values into them. Two descriptions of a
 * record work together: kNames gives a member's offset and size from the C structures, and
 * EPropLayout gives the kind of the word at that offset. FieldSet calls FieldFind to resolve the
 * dotted name into an offset and word kinds, then ParseValue converts each text by its kind.
 * LayoutCheck tests the table itself, and the recursion in LeafAt relies on the ordering of types
 * that it checks.
 */
#include "fields.h"

#include <errno.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include "kvengine_private.h"

namespace cg {
namespace {

// A named member of a record: its words, or a nested record reached with "name.".
struct Name {
    // The record type that has this member; names are looked up per type, so "flags" or "unit" can
    // appear under several.
    EPropTypeId type;
    const char* name;
    int32_t offset;
    // The whole member's size; an array or vector member covers several 4-byte words.
    int32_t bytes;
    EPropTypeId nested;     // -1 for a member of primitive words
};

// The name is the member's own spelling, and offset and size come from the compiler, so an entry
// follows changes to the structure. Renaming a member renames it in the sources too.
#define WORDS(t, S, m) {t, #m, static_cast<int32_t>(offsetof(S, m)), static_cast<int32_t>(sizeof(S::m)), -1}
#define NESTED(t, S, m, n) {t, #m, static_cast<int32_t>(offsetof(S, m)), static_cast<int32_t>(sizeof(S::m)), n}

// Type numbers used as indices into EPropLayout; they must agree with that table, or LeafAt would
// look up the wrong record.
constexpr EPropTypeId kGrid = 8;
constexpr EPropTypeId kAlign = 25;

// The structure given in a row must be the one its type number describes, as nothing here ties the
// two together at compile time.
const Name kNames[] = {
    WORDS(EPROPTYPE_TEXTURE, EPropTexture, unit),
    WORDS(EPROPTYPE_TEXTURE, EPropTexture, tileWidth),
    WORDS(EPROPTYPE_TEXTURE, EPropTexture, tileHeight),
    WORDS(EPROPTYPE_TEXTURE, EPropTexture, libraryMode),
    WORDS(EPROPTYPE_TEXTURE, EPropTexture, modeBits),
    WORDS(EPROPTYPE_TEXTURE, EPropTexture, option),
    WORDS(EPROPTYPE_TEXTURE, EPropTexture, flags),

    WORDS(EPROPTYPE_MATERIAL, EPropMaterial, darkLight),
    WORDS(EPROPTYPE_MATERIAL, EPropMaterial, flatGlossy),
    WORDS(EPROPTYPE_MATERIAL, EPropMaterial, roughSmooth),
    WORDS(EPROPTYPE_MATERIAL, EPropMaterial, color),
    NESTED(EPROPTYPE_MATERIAL, EPropMaterial, texture, EPROPTYPE_TEXTURE),
    WORDS(EPROPTYPE_MATERIAL, EPropMaterial, flags),

    WORDS(EPROPTYPE_LIGHT, EPropLight, type),
    WORDS(EPROPTYPE_LIGHT, EPropLight, color),
    WORDS(EPROPTYPE_LIGHT, EPropLight, brightness),
    WORDS(EPROPTYPE_LIGHT, EPropLight, position),
    WORDS(EPROPTYPE_LIGHT, EPropLight, direction),
    WORDS(EPROPTYPE_LIGHT, EPropLight, cone),
    WORDS(EPROPTYPE_LIGHT, EPropLight, cone2),
    WORDS(EPROPTYPE_LIGHT, EPropLight, marker),

    WORDS(EPROPTYPE_PART, EPropPart, unit),
    WORDS(EPROPTYPE_PART, EPropPart, sizeFactor),
    WORDS(EPROPTYPE_PART, EPropPart, displayQuality),
    WORDS(EPROPTYPE_PART, EPropPart, faces),
    WORDS(EPROPTYPE_PART, EPropPart, position),
    WORDS(EPROPTYPE_PART, EPropPart, positionMin),
    WORDS(EPROPTYPE_PART, EPropPart, positionMax),
    WORDS(EPROPTYPE_PART, EPropPart, orientation),
    WORDS(EPROPTYPE_PART, EPropPart, orientationMax),
    WORDS(EPROPTYPE_PART, EPropPart, orientationMin),
    WORDS(EPROPTYPE_PART, EPropPart, size),
    WORDS(EPROPTYPE_PART, EPropPart, sizeMin),
    WORDS(EPROPTYPE_PART, EPropPart, sizeMax),
    NESTED(EPROPTYPE_PART, EPropPart, material, EPROPTYPE_MATERIAL),
    WORDS(EPROPTYPE_PART, EPropPart, lock),

    WORDS(kAlign, EPropAlign, unit),
    WORDS(kAlign, EPropAlign, distance),
    WORDS(kAlign, EPropAlign, modeBits),

    WORDS(kGrid, EPropGrid, unit),
    WORDS(kGrid, EPropGrid, tolerance),
    WORDS(kGrid, EPropGrid, spacing),
    WORDS(kGrid, EPropGrid, subdivisions),
    WORDS(kGrid, EPropGrid, flags),

    WORDS(EPROPTYPE_SCENE, EPropScene, boxMin),
    WORDS(EPROPTYPE_SCENE, EPropScene, boxMax),
    WORDS(EPROPTYPE_SCENE, EPropScene, background),
    WORDS(EPROPTYPE_SCENE, EPropScene, displayQuality),
    WORDS(EPROPTYPE_SCENE, EPropScene, windowLimit),
    NESTED(EPROPTYPE_SCENE, EPropScene, align, kAlign),
    NESTED(EPROPTYPE_SCENE, EPropScene, grid, kGrid),
    WORDS(EPROPTYPE_SCENE, EPropScene, flags),

    WORDS(EPROPTYPE_CAMERA, EPropCamera, position),
    WORDS(EPROPTYPE_CAMERA, EPropCamera, target),
    WORDS(EPROPTYPE_CAMERA, EPropCamera, up),
    WORDS(EPROPTYPE_CAMERA, EPropCamera, lens),
    WORDS(EPROPTYPE_CAMERA, EPropCamera, zoom),

    WORDS(EPROPTYPE_VIEW, EPropView, projection),
    WORDS(EPROPTYPE_VIEW, EPropView, viewType),
    WORDS(EPROPTYPE_VIEW, EPropView, walkStep),
    WORDS(EPROPTYPE_VIEW, EPropView, paperUnit),
    WORDS(EPROPTYPE_VIEW, EPropView, worldUnit),
    WORDS(EPROPTYPE_VIEW, EPropView, paperLength),
    WORDS(EPROPTYPE_VIEW, EPropView, worldLength),
    NESTED(EPROPTYPE_VIEW, EPropView, camera, EPROPTYPE_CAMERA),
    WORDS(EPROPTYPE_VIEW, EPropView, flags),
};

#undef WORDS
#undef NESTED

bool IsPrimitive(int32_t kind)
{
    return kind == PRIM_INT32 || kind == PRIM_FLOAT || kind == PRIM_WORD32;
}

// The kind of the primitive field that starts at offset in a record of type (following
// nested records), or 0 when none starts there.
int32_t LeafAt(EPropTypeId type, int32_t offset)
{
    const EPropType& t = EPropLayout[type];
    for (int32_t i = 0; i < t.count; ++i) {
        const EPropField& f = t.fields[i];
        // An unknown kind gets size 0, so no offset can fall inside it.
        int32_t size = IsPrimitive(f.kind) ? 4 : f.kind >= 0 && f.kind < EPROPTYPE_COUNT ? EPropLayout[f.kind].size : 0;
        if (offset < f.offset || offset >= f.offset + size)
            continue;
        // An offset inside a word, such as 2 bytes into a float, is refused: only the word's first
        // byte counts as a start.
        if (IsPrimitive(f.kind))
            return offset == f.offset ? f.kind : 0;
        // The offset is made relative to the nested record. This ends because nested types have
        // smaller numbers than the type that holds them.
        return LeafAt(f.kind, offset - f.offset);
    }
    return 0;
}

const Name* NameFind(EPropTypeId type, const std::string& name)
{
    for (const Name& n : kNames)
        if (n.type == type && name == n.name)
            return &n;
    return nullptr;
}

bool ParseValue(const std::string& text, int32_t kind, uint32_t& bits)
{
    // strtod and strtoll set errno on a range error but do not clear it on success, so an old
    // value would reject good input.
    errno = 0;
    char* end = nullptr;
    if (kind == PRIM_FLOAT) {
        double v = strtod(text.c_str(), &end);
        // *end refuses trailing text such as "1.5x", and isfinite refuses "inf" and "nan", which
        // strtod accepts.
        if (text.empty() || *end || errno || !isfinite(v))
            return false;
        float f = static_cast<float>(v);
        memcpy(&bits, &f, 4);
        return true;
    }
    // Base 0 takes the prefix into account: "0x10" is 16 and "010" is 8. The range covers signed
    // and unsigned words alike, so -1 and 4294967295 both store 0xFFFFFFFF.
    long long v = strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end || errno || v < INT32_MIN || v > UINT32_MAX)
        return false;
    bits = static_cast<uint32_t>(v);
    return true;
}

} // namespace

bool LayoutCheck(std::string& error)
{
    for (EPropTypeId t = 0; t < EPROPTYPE_COUNT; ++t) {
        const EPropType& type = EPropLayout[t];
        int32_t end = 0;
        for (int32_t i = 0; i < type.count; ++i) {
            const EPropField& f = type.fields[i];
            // Strictly smaller, so a type can contain neither itself nor a later one, and the size
            // added below belongs to a type already checked.
            bool nested = f.kind >= 0 && f.kind < t;
            // end is where the previous field stopped. After a 4-byte word at 0 the next field
            // must start at 4; both a gap and an overlap fail.
            if (f.offset != end || (!nested && !IsPrimitive(f.kind))) {
                error = "record type " + std::to_string(t) + " field " + std::to_string(i) +
                        " does not follow its previous field or has an unknown kind";
                return false;
            }
            end += nested ? EPropLayout[f.kind].size : 4;
        }
        // Catches padding or a missing field at the end, which the offset test cannot see.
        if (end != type.size) {
            error = "record type " + std::to_string(t) + " fields do not fill its size";
            return false;
        }
    }
    return true;
}

// Walks the dotted name one record at a time, adding up offsets: "material.texture.unit" in a part
// sums three of them. The result is reset first, but after a failure it may be partly filled and
// must not be used.
bool FieldFind(EPropTypeId type, const std::string& name, FieldWords& out, std::string& error)
{
    out = FieldWords();
    std::string rest = name;
    for (;;) {
        size_t dot = rest.find('.');
        const Name* n = NameFind(type, rest.substr(0, dot));
        // A dot must follow a nested member and nothing else, so both "material" alone and
        // "size.x" are refused. Without a dot, find gives npos and substr takes the whole rest.
        if (!n || (dot != std::string::npos) != (n->nested >= 0)) {
            error = "no field \"" + name + "\" in this record";
            return false;
        }
        out.offset += n->offset;
        if (dot == std::string::npos) {
            for (int32_t at = 0; at < n->bytes; at += 4) {
                // The offset here is relative to the innermost record, unlike out.offset, because
                // type has moved along with the name. A 12-byte member yields three kinds; 0 means
                // that structure and table disagree.
                int32_t kind = LeafAt(type, n->offset + at);
                if (!kind) {
                    error = "field \"" + name + "\" does not match the record layout";
                    return false;
                }
                out.kinds.push_back(kind);
            }
            return true;
        }
        type = n->nested;
        rest = rest.substr(dot + 1);
    }
}

// The record must be at least as large as its type's size, which is not checked here. Names and
// value counts are tested before anything is written.
bool FieldSet(EPropTypeId type, uint8_t* record, const std::string& name, const std::vector<std::string>& values,
              std::string& error)
{
    FieldWords words;
    if (!FieldFind(type, name, words, error))
        return false;
    if (values.size() != words.kinds.size()) {
        error = "field \"" + name + "\" takes " + std::to_string(words.kinds.size()) + " values";
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t bits = 0;
        // Values are stored as they are parsed, so when the third is bad the first two are already
        // in the record; a caller that goes on after false must expect that.
        if (!ParseValue(values[i], words.kinds[i], bits)) {
            error = "\"" + values[i] + "\" is not " + (words.kinds[i] == PRIM_FLOAT ? "a number" : "a whole number");
            return false;
        }
        // Copied bytewise, since record need not be aligned for 4-byte access.
        memcpy(record + words.offset + 4 * i, &bits, 4);
    }
    return true;
}

} // namespace cg
