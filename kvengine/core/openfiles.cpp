// The one search over the engine's open-file table: by identifier, by the name in the file's
// summary, or by the file name without its folders.
#include <string.h>
#include "kvengine_private.h"

namespace {

enum { kMatch = 0, kNoMatch = 1, kLacking = -1 };

RFile* FileIn(LHTable* table, int32_t slot)
{
    return static_cast<RFile*>(LHTableItemGet(table, slot));
}

// A new copy of the text after the string's last '\' (all of it when there is none), with
// the string's type; null when it cannot be made.
UStr LastComponent(UStr s)
{
    if (!s)
        return nullptr;
    if (s[0] == '2') {
        // 16-bit text: look at the characters, not the bytes.
        int32_t chars = (UStrSize(s) - 3) / 2;
        int32_t start = 0;
        for (int32_t i = 0; i < chars; ++i) {
            uint16_t c;
            memcpy(&c, s + 1 + 2 * i, sizeof c);
            if (c == '\\')
                start = i + 1;
        }
        return UStrBuildCpy(nullptr, '2', s + 1 + 2 * start);
    }
    const char* text = s + 1;
    const char* cut = strrchr(text, '\\');
    return UStrBuildCpy(nullptr, '1', cut ? cut + 1 : text);
}

} // namespace

extern "C" int32_t EFileMatchID(LHTable* table, int32_t slot, void* key)
{
    RFile* file = FileIn(table, slot);
    if (!file)
        return kNoMatch;
    if (!file->prop.summary || !key)
        return kLacking;
    return IDCompare(&file->prop.summary->id, *static_cast<const SummaryID**>(key)) == 1 ? kMatch : kNoMatch;
}

extern "C" int32_t EFileMatchName(LHTable* table, int32_t slot, void* key)
{
    RFile* file = FileIn(table, slot);
    if (!file)
        return kNoMatch;
    UStr name = file->prop.summary ? EFileStringGet(file, file->prop.summary->nameIndex) : nullptr;
    if (!name || !key)
        return kLacking;
    return UStrCmpI(name, *static_cast<UStr*>(key)) == 0 ? kMatch : kNoMatch;
}

extern "C" int32_t EFileMatchFileName(LHTable* table, int32_t slot, void* key)
{
    RFile* file = FileIn(table, slot);
    if (!file)
        return kNoMatch;
    if (!file->file || !file->file->name || !key)
        return kLacking;
    UStr own = LastComponent(file->file->name);
    UStr wanted = LastComponent(*static_cast<UStr*>(key));
    int32_t r = own && wanted && UStrCmpI(own, wanted) == 0 ? kMatch : kNoMatch;
    UStrDel(own);
    UStrDel(wanted);
    return r;
}

extern "C" int32_t ETableObjectMatch(LHTable* table, int32_t slot, void* key)
{
    if (!table || !table->slots || slot < 0 || slot >= table->slotCount)
        return SLOT_BAD_TABLE;
    return key && table->slots[slot].data == *static_cast<void**>(key) ? kMatch : kNoMatch;
}

extern "C" int32_t EFileFind(LHTable* table, UStr summaryName, UStr fileName, void*, const SummaryID* id)
{
    if (!table)
        return SLOT_BAD_TABLE;
    if (id) {
        int32_t r = LHTableFindDataStartFromHead(table, EFileMatchID, &id);
        if (r != SLOT_NONE)
            return r;
    }
    if (summaryName) {
        int32_t r = LHTableFindDataStartFromHead(table, EFileMatchName, &summaryName);
        if (r != SLOT_NONE)
            return r;
    }
    if (fileName)
        return LHTableFindDataStartFromHead(table, EFileMatchFileName, &fileName);
    return SLOT_NONE;
}
