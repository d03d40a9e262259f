// The reader's parts: a bounded cursor over the file's bytes, the record parser that builds
// the runtime model, and the checks of the references once every declaration is read.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>
#include "byteorder.h"
#include "kvdr.h"
#include "nativeformat.h"

// Reads from [pos, end) of one block and never past end; every read says whether it fitted.
class Cursor : public LeReader {
public:
    Cursor() = default;
    Cursor(const uint8_t* base, size_t begin, size_t end) : LeReader(base, begin, end) {}

    // A record's tag and a cursor over its content, which must fit in what is left.
    bool Record(uint16_t* tag, Cursor* content);
    // A list's count, which cannot exceed what the rest could hold at minItem bytes each.
    bool Count(uint32_t* n, size_t minItem);
    // A typed string: its first byte and its whole size. With allowNone a single zero byte
    // is "no string" (start then points at it and size is 1).
    bool String(bool allowNone, const uint8_t** start, size_t* size);
};

// A reference read from the file, checked once every declaration is known.
struct RefUse {
    DeclTypeCode code;      // of the instance
    int32_t fileTab;
    int32_t def;
    int32_t ownerSlot;      // top-level declaration that holds the instance, -1 at the top
    int32_t level;          // how deep in that declaration's contents
};

class Reader {
public:
    Reader(RFile* file, const uint8_t* data, size_t size, bool scanOnly, bool progress)
        : file_(file), data_(data), size_(size), scan_(scanOnly), progress_(progress)
    {
    }
    // Builds the model into the file. On failure the caller takes back what was added.
    ResultCode Run();

private:
    ResultCode Header(Cursor* c);
    ResultCode StringTables(Cursor c);
    ResultCode StringTable(Cursor c);
    ResultCode FileTable(Cursor c);
    ResultCode Decls(Cursor c);
    ResultCode Decl(uint16_t tag, Cursor c, int32_t slot);
    ResultCode Import(Cursor c, int32_t slot);
    ResultCode Definition(void* def, uint16_t tag, Cursor c, int32_t slot);
    ResultCode NodeList(void* owner, Cursor c, int32_t ownerSlot, int32_t level);
    ResultCode ContentsList(void* owner, Cursor c, int32_t ownerSlot, int32_t level, bool summaryFirst);
    ResultCode Object(void* owner, uint16_t tag, Cursor c, int32_t ownerSlot, int32_t level);
    ResultCode NodeInst(void* owner, Cursor c, int32_t ownerSlot, int32_t level);
    ResultCode PartInst(void* owner, Cursor c, int32_t ownerSlot, int32_t level);
    ResultCode EventInst(void* owner, uint16_t tag, Cursor c, int32_t ownerSlot, int32_t level);
    ResultCode Init(void* owner, Cursor c);
    ResultCode Path(Cursor* c, RInstPath* path);
    ResultCode Summary(Cursor c, RSummary** out);
    ResultCode BasicSummary(Cursor c, void* inst);
    ResultCode Stored(RPartDef* def, uint16_t tag, Cursor c);
    ResultCode Picture(RPartDef* def, Cursor c);
    ResultCode Model(RPartDef* def, Cursor c);
    ResultCode Background(RPartDef* def, Cursor c);
    ResultCode Name(Cursor* c, UStr* out);
    ResultCode RefRead(Cursor* c, DeclTypeCode code, int32_t ownerSlot, int32_t level, int32_t* fileTab,
                       int32_t* def);
    bool StringIndexOk(int32_t index) const;
    void Progress(size_t offset);

    // refcheck.cpp
    ResultCode RefsCheck();
    ResultCode GraphCheck();

    RFile* file_;
    const uint8_t* data_;
    size_t size_;
    bool scan_;
    bool progress_;
    int32_t firstTableCount_ = 0;
    int32_t tables_ = 0;
    int32_t entries_ = 0;
    std::vector<int32_t> importItems_;    // per file-table entry: items read, -1 no marker
    std::vector<std::vector<bool>> importUsed_;
    std::vector<DeclTypeCode> slotCodes_;  // code of each declaration slot
    std::vector<RefUse> refs_;
    std::vector<int32_t> eventDefs_;      // definition slots named by event and action instances
    bool haveSummary_ = false;
    int lastPercent_ = -1;
};
