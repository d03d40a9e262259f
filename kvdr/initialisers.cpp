// Property initialisers: one field value of one part, placed by a path of slots through
// declarations and contents tables. Paths are compiled to an offset and size, applied to a
// data block, and renumbered to list positions before saving.
#include <string.h>
#include "runtime.h"
#include "rmem.h"

namespace {

// A path steps from a declaration slot through contents slots: at most this deep, and a
// slot number must leave bit 15 free for the own-contents mark.
constexpr uint16_t kSlotMask = 0x7FFF;

// Gives up one share of the step array and frees the array once the count falls to zero or below,
// so a zeroed path with share 0 counts as the last holder. The pointer is cleared either way, and
// PathUsable then refuses the path.
void PathRelease(RInstPath* path)
{
    if (--path->share <= 0)
        RMemFree(path->steps);
    path->steps = nullptr;
}

bool PathUsable(const RInstPath* path)
{
    // The length of -1 set by RInstInitEmpty fails here, so an unfilled path is refused before
    // steps[0] is read.
    return path->steps && path->length >= 1 && path->length <= RINSTPATH_MAX;
}

bool DataLoc(const void* obj, int64_t* loc)
{
    // A negative location is refused like a missing one, so PathCompile adds up real offsets.
    return RDeclDataLoc(obj, loc) && *loc >= 0;
}

// The size of the data an element stands for.
ResultCode ElementSize(RFile* file, void* element, int32_t* size, ResultCode* lookup)
{
    *size = 0;
    DeclTypeCode code = RDeclCode(element);
    // The last branch of the choice below casts to REventDef, so it relies on RIsDefCode accepting
    // node, part and event definitions and nothing else.
    if (RIsDefCode(code)) {
        *size = code == DECL_NODE_DEF ? static_cast<RNodeDef*>(element)->dataSize
              : code == DECL_PART_DEF ? static_cast<RPartDef*>(element)->dataSize
                                      : static_cast<REventDef*>(element)->dataSize;
        return RC_OK;
    }
    if (!RIsInstCode(code))
        return RC_FAIL;
    if (code == DECL_NODE_INST) {
        // A node instance can name a primitive through defIndex, and its size is then known
        // without a definition. Other indexes fall through to the lookup below.
        switch (static_cast<RNodeInst*>(element)->defIndex) {
        case PRIM_NONE: *size = 0; return RC_OK;
        case PRIM_BYTE: *size = 1; return RC_OK;
        case PRIM_INT32:
        case PRIM_WORD32:
        case -104:
        case PRIM_FLOAT: *size = 4; return RC_OK;
        default: break;
        }
    }
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = RDefFromInst(file, element, &defFile, &def);
    // The caller's code is touched only for a hit by identifier, so an RC_FOUND_BY_ID noted
    // earlier on the path survives a plain hit here.
    if (rc == RC_FOUND_BY_ID)
        *lookup = rc;
    if ((rc == RC_OK || rc == RC_FOUND_BY_ID) && def) {
        int32_t ignored;
        ElementSize(defFile, def, size, &ignored);
    }
    return RC_OK;   // an unresolved definition stands for no data
}

// Walks a path from the file's declaration table: the offset of its last element from the
// start of the first one's data, and that element's size.
ResultCode PathCompile(RFile* file, const RInstPath* path, int32_t* offset, int32_t* size)
{
    if (!PathUsable(path) || !file->decls)
        return RC_FAIL;
    // The first step picks the starting declaration and adds nothing to the sum, because the
    // offset is counted from that element's own data.
    void* cur = LHTableItemGet(file->decls, path->steps[0]);
    if (!cur)
        return RC_FAIL;
    RFile* curFile = file;
    int64_t at = 0;
    ResultCode result = RC_OK;
    for (int32_t i = 1; i < path->length; ++i) {
        uint16_t step = path->steps[i];
        DeclTypeCode code = RDeclCode(cur);
        void* next = nullptr;
        int64_t loc = 0;
        if (RIsDefCode(code)) {
            next = RDeclContentsItem(cur, step);
            if (!next || !DataLoc(next, &loc))
                return RC_FAIL;
            at += loc;
        } else if (RIsInstCode(code) && (step & RINSTPATH_OWN)) {
            // An instance's own contents are located in the same data as the instance itself, so
            // the difference is the item's place inside it: an instance at 40 with an item at 52
            // adds 12.
            int64_t base = 0;
            next = RDeclContentsItem(cur, step & kSlotMask);
            if (!next || !DataLoc(next, &loc) || !DataLoc(cur, &base))
                return RC_FAIL;
            at += loc - base;
        } else if (RIsInstCode(code)) {
            // An unmarked step on an instance goes through its definition. A hit by identifier is
            // still usable, but it is remembered and handed back as the result.
            RFile* defFile = nullptr;
            void* def = nullptr;
            ResultCode rc = RDefFromInst(curFile, cur, &defFile, &def);
            if (rc == RC_FOUND_BY_ID)
                result = rc;
            else if (rc != RC_OK)
                return rc;
            next = RDeclContentsItem(def, step);
            if (!next || !DataLoc(next, &loc))
                return RC_FAIL;
            at += loc;
            // References met further down belong to the definition's file, so the file must move
            // together with the element or the next lookup would start from the wrong one.
            curFile = defFile;
        } else {
            return RC_FAIL;
        }
        // The sum is kept in 64 bits and checked after each step, so the narrowing cast at the end
        // cannot lose anything.
        if (at < 0 || at > INT32_MAX)
            return RC_FAIL;
        cur = next;
    }
    if (ElementSize(curFile, cur, size, &result) != RC_OK)
        return RC_FAIL;
    *offset = static_cast<int32_t>(at);
    return result;
}

// Renumbers a path's slots to their positions in list order; the path changes only when
// every step was found.
ResultCode PathCompress(RFile* file, RInstPath* path)
{
    if (!PathUsable(path) || !file->decls)
        return RC_FAIL;
    uint16_t out[RINSTPATH_MAX];
    int32_t pos = 0;
    // A position above 0x7FFF would run into the mark bit, so it is refused rather than cut short.
    if (LHTableOrderInList(file->decls, path->steps[0], &pos) != 0 || pos > kSlotMask)
        return RC_FAIL;
    out[0] = static_cast<uint16_t>(pos);
    void* cur = LHTableItemGet(file->decls, path->steps[0]);
    RFile* curFile = file;
    for (int32_t i = 1; i < path->length; ++i) {
        uint16_t step = path->steps[i];
        DeclTypeCode code = RDeclCode(cur);
        // The holder is the element whose contents table the step indexes: the current element for
        // a definition or a marked step, the instance's definition otherwise. This must stay in
        // line with the branches of PathCompile.
        void* holder = cur;
        uint16_t slot = step;
        uint16_t own = 0;
        if (RIsInstCode(code) && (step & RINSTPATH_OWN)) {
            slot = step & kSlotMask;
            own = RINSTPATH_OWN;
        } else if (RIsInstCode(code)) {
            RFile* defFile = nullptr;
            ResultCode rc = RDefFromInst(curFile, cur, &defFile, &holder);
            if (rc != RC_OK && rc != RC_FOUND_BY_ID)
                return rc;
            curFile = defFile;
        } else if (!RIsDefCode(code)) {
            return RC_FAIL;
        }
        LHTable** contents = RDeclContentsRef(holder);
        if (!contents || !*contents || LHTableOrderInList(*contents, slot, &pos) != 0 || pos > kSlotMask)
            return RC_FAIL;
        // The mark is put back on the new number: step 0x8003, whose item stands at position 1,
        // becomes 0x8001.
        out[i] = static_cast<uint16_t>(pos) | own;
        cur = LHTableItemGet(*contents, slot);
    }
    // From here on the steps are list positions. The same tables no longer resolve them by slot
    // unless both numberings agree, so compiling must come before compressing.
    memcpy(path->steps, out, static_cast<size_t>(path->length) * sizeof(uint16_t));
    return RC_OK;
}

} // namespace

// Gives zeroed memory only; RInstInitEmpty has to follow, as it sets the declaration code that
// RInstInitAddToDecl checks.
extern "C" RInstInit* RInstInitNew(void)
{
    return static_cast<RInstInit*>(RMemAllocZero(sizeof(RInstInit)));
}

// Overwrites the whole record without releasing paths, so it is meant for a record that owns none
// yet.
extern "C" ResultCode RInstInitEmpty(RInstInit* init)
{
    if (!init)
        return RC_FAIL;
    memset(init, 0, sizeof *init);
    init->code = DECL_INST_INIT;
    init->state = PARTSTATE_LIVE;
    // Zero is a valid offset, so -1 marks a place that has not been compiled; RInstInitLink
    // refuses it.
    init->targetOffset = -1;
    init->targetSize = -1;
    init->target.length = -1;
    init->sourceOffset = -1;
    init->sourceSize = -1;
    init->sourceKind = RINSTSRC_NONE;
    return RC_OK;
}

// The record is freed in every case but null. RC_FAIL for a source kind that is neither copy nor
// value, such as RINSTSRC_NONE, reports the odd kind and does not mean the caller still owns the
// record.
extern "C" ResultCode RInstInitDel(RInstInit* init)
{
    if (!init)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    PathRelease(&init->target);
    if (init->sourceKind == RINSTSRC_COPY)
        PathRelease(&init->source.copy.path);
    else if (init->sourceKind != RINSTSRC_VALUE)
        rc = RC_FAIL;
    RMemFree(init);
    return rc;
}

// The result is the slot from RDeclContentsAdd. On a negative result the initialiser is still the
// caller's, and InstInitsCreateFromProps deletes it then.
extern "C" int32_t RInstInitAddToDecl(void* decl, RInstInit* init)
{
    return RDeclCode(init) == DECL_INST_INIT ? RDeclContentsAdd(decl, init) : SLOT_BAD_TABLE;
}

// The item is cast without a look at its code, so the caller must know that the slot holds an
// initialiser.
extern "C" RInstInit* RInstInitSubFromDecl(void* decl, int32_t index)
{
    return static_cast<RInstInit*>(RDeclContentsSub(decl, index));
}

extern "C" RInstInit* RInstInitSubPtrFromDecl(void* decl, RInstInit* init)
{
    return static_cast<RInstInit*>(RDeclContentsSubPtr(decl, init));
}

extern "C" ResultCode RInstInitCompile(RFile* file, RInstInit* init)
{
    if (!file || !init)
        return RC_FAIL;
    if (init->state == PARTSTATE_GONE)
        return RC_OK;
    // A path that no longer compiles leaves no stale place behind to be applied.
    init->targetOffset = init->targetSize = -1;
    if (init->sourceKind == RINSTSRC_COPY)
        init->sourceOffset = init->sourceSize = -1;
    int32_t offset = -1, size = -1;
    ResultCode rc = PathCompile(file, &init->target, &offset, &size);
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    if (init->sourceKind == RINSTSRC_COPY) {
        int32_t from = -1, fromSize = -1;
        ResultCode src = PathCompile(file, &init->source.copy.path, &from, &fromSize);
        if (src != RC_OK && src != RC_FOUND_BY_ID)
            return src;
        init->sourceOffset = from;
        init->sourceSize = fromSize;
        // A hit by identifier on either path is reported; the source's code is taken only when the
        // target's was a plain RC_OK.
        if (rc == RC_OK)
            rc = src;
    }
    init->targetOffset = offset;
    init->targetSize = size;
    return rc;
}

extern "C" ResultCode RInstInitLink(uint8_t* block, int32_t blockSize, RInstInit* init)
{
    if (!block || !init)
        return RC_FAIL;
    if (init->state == PARTSTATE_GONE)
        return RC_OK;
    // Sums are made in 64 bits so that a large offset plus a size cannot wrap. With a block of 16
    // bytes and a size of 4, target 12 passes (16 is not above 16) and target 13 fails.
    int64_t size = init->targetSize;
    int64_t target = init->targetOffset;
    // Offsets and sizes come from file data: the bytes must lie inside the block.
    if (size <= 0 || target < 0 || target + size > blockSize)
        return RC_FAIL;
    const uint8_t* source = nullptr;
    if (init->sourceKind == RINSTSRC_COPY) {
        int64_t from = init->sourceOffset;
        // The target's size governs the copy; sourceSize plays no part in it, so the source range
        // is checked with the target's size.
        if (from < 0 || from + size > blockSize)
            return RC_FAIL;
        source = block + from;
    } else if (init->sourceKind == RINSTSRC_VALUE) {
        RInstValueKind kind = init->source.value.kind;
        if (kind != RINSTVAL_WORD && kind != RINSTVAL_FLOAT && kind != RINSTVAL_INT && kind != RINSTVAL_OTHER)
            return RC_FAIL;
        if (size > static_cast<int64_t>(sizeof init->source.value.bytes))
            return RC_FAIL;
        source = init->source.value.bytes;
    } else {
        return RC_FAIL;
    }
    // Source and target may overlap when both lie in the block, which memcpy does not allow.
    memmove(block + target, source, static_cast<size_t>(size));
    return RC_OK;
}

extern "C" ResultCode RInstInitCompress(RFile* file, RInstInit* init)
{
    if (!file || !init)
        return RC_FAIL;
    ResultCode rc = PathCompress(file, &init->target);
    if (rc == RC_OK && init->sourceKind == RINSTSRC_COPY)
        rc = PathCompress(file, &init->source.copy.path);
    return rc;
}

// Goes down through node and part instances and compresses the initialisers found in their
// contents, with the same file for each level, since paths start at that file's declaration table.
// It stops at the first failure, and earlier paths stay renumbered.
extern "C" ResultCode RDeclInstInitCompress(RFile* file, void* decl)
{
    if (!file || !decl)
        return RC_FAIL;
    LHTable** contents = RDeclContentsRef(decl);
    if (!contents || !*contents)
        return RC_OK;
    for (int32_t slot = LHTableHead(*contents); slot >= 0; slot = LHTableItemNext(*contents, slot)) {
        void* obj = LHTableItemGet(*contents, slot);
        ResultCode rc = RC_OK;
        switch (RDeclCode(obj)) {
        case DECL_NODE_INST:
        case DECL_PART_INST:
            rc = RDeclInstInitCompress(file, obj);
            break;
        case DECL_INST_INIT: {
            RInstInit* init = static_cast<RInstInit*>(obj);
            // Initialisers with either of the two low state bits set keep their slots unchanged.
            if ((init->state & 0x3) == 0)
                rc = RInstInitCompress(file, init);
            break;
        }
        default:
            break;
        }
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}
