// Constants of the native file format, shared by the reader (kvdbr) and the writer (kvdrb).
// FORMAT.md beside this file describes the format.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace nativefmt {

constexpr char kMagic[] = "#KVML V1.0 binary";      // stored with its zero byte
constexpr size_t kMagicSize = sizeof kMagic;         // 18
constexpr uint16_t kVersion = 0x0110;
constexpr size_t kHeaderSize = 54;
constexpr uint32_t kLengthBias = 52;                 // the header's last word: length - 52
constexpr size_t kRecordHeader = 6;                  // u16 tag, u32 length

enum Tag : uint16_t {
    TAG_SUMMARY = 0x08,
    TAG_BASIC_SUMMARY = 0x09,
    TAG_STRING_TABLES = 0x20,
    TAG_STRING_TABLE = 0x21,
    TAG_FILE_TABLE = 0x30,
    TAG_DECLS = 0x40,
    TAG_IMPORT = 0x50,
    TAG_IMPORT_ITEM = 0x51,
    TAG_NODE_DEF = 0x60,
    TAG_NODE_INST = 0x62,
    TAG_EVENT_DEF = 0x70,
    TAG_EVENT_INST = 0x72,
    TAG_ACTION_DEF = 0x80,
    TAG_ACTION_INST = 0x82,
    TAG_PART_DEF = 0x90,
    TAG_PART_INST = 0x92,
    TAG_INIT = 0x100,
    TAG_CONTENTS = 0x110,
    TAG_NODES = 0x120,
    TAG_PICTURE = 0x130,
    TAG_MODEL = 0x140,
    TAG_BACKGROUND = 0x150
};

constexpr size_t kSummarySize = 72;
constexpr size_t kBasicSummarySize = 24;
constexpr size_t kImportItemSize = 20;

constexpr int32_t kMaxFileTable = 255;               // entries; index 255 is "none"
constexpr uint32_t kFileNone = 0xFF;
constexpr uint32_t kDefNone = 0xFFFFFF;
constexpr int32_t kMaxPath = 32;                     // steps of an initialiser path
constexpr int32_t kMaxNesting = 32;                  // contents inside contents

// Built-in primitives stand in a node instance's reference as themselves.
constexpr int32_t kPrimFirst = -107;
constexpr int32_t kPrimLast = -101;
inline bool IsPrimitive(int32_t def)
{
    return def >= kPrimFirst && def <= kPrimLast;
}

// A reference: file-table index x 2^24 + definition index. False when the pair cannot be
// stored (then the caller stores "none").
inline bool RefPack(int32_t fileTab, int32_t def, uint32_t* out)
{
    if (IsPrimitive(def)) {
        *out = static_cast<uint32_t>(def);
        return true;
    }
    if (fileTab < 0 || def < -1) {
        *out = 0xFFFFFFFFu;
        return fileTab == -1 && def == -1;
    }
    if (fileTab >= kMaxFileTable || (def >= 0 && static_cast<uint32_t>(def) >= kDefNone))
        return false;
    uint32_t d = def < 0 ? kDefNone : static_cast<uint32_t>(def);
    *out = static_cast<uint32_t>(fileTab) << 24 | d;
    return true;
}

inline void RefUnpack(uint32_t ref, int32_t* fileTab, int32_t* def)
{
    int32_t s = static_cast<int32_t>(ref);
    if (IsPrimitive(s)) {
        *fileTab = 0;
        *def = s;
        return;
    }
    uint32_t f = ref >> 24, d = ref & kDefNone;
    *fileTab = f == kFileNone ? -1 : static_cast<int32_t>(f);
    *def = d == kDefNone ? -1 : static_cast<int32_t>(d);
}

} // namespace nativefmt
