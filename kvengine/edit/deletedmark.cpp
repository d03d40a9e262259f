// Property initialisers whose path leads into a part that is missing its definition or gone
// are marked, so that compiling and linking pass them over: run on every open, and after a
// catalog definition was deleted. A save deletes them with the parts they lead into.
#include <string.h>
#include "kvengine_private.h"

namespace {

bool PrefixIs(const RInstPath& p, const uint16_t* path, int32_t length)
{
    return p.steps && p.length >= length && memcmp(p.steps, path, static_cast<size_t>(length) * sizeof(uint16_t)) == 0;
}

bool Missing(RPartState state)
{
    return state == PARTSTATE_DEF_MISSING || state == PARTSTATE_GONE;
}

ResultCode MarkWalk(RFile* file, LHTable* table, void* parent, uint16_t* path, int32_t depth)
{
    if (!table)
        return RC_OK;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        if (!EDeclIsObject(obj))
            continue;
        bool part = EDeclCode(obj) == DECL_PART_DEF || EDeclCode(obj) == DECL_PART_INST;
        if (depth >= RINSTPATH_MAX)
            return RC_FILE_INVALID;
        // A step into an instance's own contents carries bit 15.
        path[depth] = static_cast<uint16_t>(slot);
        if (depth > 0 && EDeclIsInstance(parent))
            path[depth] |= RINSTPATH_OWN;
        RPartState state = EDeclState(obj);
        ResultCode rc = RC_OK;
        if (part && Missing(state)) {
            rc = EdInstInitsMarkByPath(file->decls, path, depth + 1);
            if (rc == RC_OK && file->modified == FILEMARK_CLEAN)
                file->modified = FILEMARK_MODIFIED;
        } else if (!Missing(state)) {
            rc = MarkWalk(file, EDeclContents(obj), obj, path, depth + 1);
        }
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

extern "C" ResultCode EdDeletedInstInitsMark(RFile* file, LHTable* table, uint16_t* path, int32_t depth)
{
    if (!file || !table || !path || depth < 0)
        return RC_FAIL;
    return MarkWalk(file, table, nullptr, path, depth);
}

namespace {

// Every initialiser below table that leads into the path (by its target, or by the field it
// copies from) is marked gone, or taken out and deleted.
ResultCode ByPath(LHTable* table, const uint16_t* path, int32_t length, bool remove)
{
    int32_t next = -1;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = next) {
        next = LHTableItemNext(table, slot);
        void* obj = LHTableItemGet(table, slot);
        if (EDeclCode(obj) == DECL_INST_INIT) {
            RInstInit* init = static_cast<RInstInit*>(obj);
            if (!PrefixIs(init->target, path, length) &&
                !(init->sourceKind == RINSTSRC_COPY && PrefixIs(init->source.copy.path, path, length)))
                continue;
            if (!remove) {
                init->state = PARTSTATE_GONE;
                continue;
            }
            if (LHTableSub(table, slot) != obj)
                return RC_FAIL;
            ResultCode rc = RInstInitDel(init);
            if (rc != RC_OK)
                return rc;
            continue;
        }
        RPartState state = EDeclState(obj);
        LHTable* contents = EDeclContents(obj);
        if (!contents || state == PARTSTATE_DELETED || state == PARTSTATE_GONE)
            continue;
        ResultCode rc = ByPath(contents, path, length, remove);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

extern "C" ResultCode EdInstInitsMarkByPath(LHTable* table, const uint16_t* path, int32_t length)
{
    if (!table || !path || length < 1)
        return RC_FAIL;
    return ByPath(table, path, length, false);
}

extern "C" ResultCode EdInstInitsDeleteByPath(LHTable* table, const uint16_t* path, int32_t length)
{
    if (!table || !path || length < 1)
        return RC_FAIL;
    return ByPath(table, path, length, true);
}
