// Property initialisers whose path leads into a part that is missing its definition or gone
// are marked, so that compiling and linking pass them over: run on every open, and after a
// catalog definition was deleted. A save deletes them with the parts they lead into. After
// such a deletion the instances of the definition in other files are marked and settled.
#include <string.h>
#include "kvengine_private.h"
#include "../core/scenebuild.h"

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

namespace {

// A material whose catalog definition went: reported, and the part it coloured rebuilt
// without it in every open file that shows its scene.
ResultCode MaterialLossSettle(RFile* file, RFile* defFile, RPartInst* material, void* def)
{
    RPartInst* part = static_cast<RPartInst*>(material->parent);
    const RPart3dRender* r = static_cast<const RPart3dRender*>(EInstRender(part, PART_3D));
    if (!r || !r->clump)
        return RC_OK;
    RDefNotFoundErrorReport(file, defFile, material, def);
    RPartInst* scene = static_cast<RPartInst*>(part->parent);
    RFile* sceneFile = nullptr;
    void* sceneDef = nullptr;
    ResultCode rc = scene ? RDefFromInst(file, scene, &sceneFile, &sceneDef) : RC_FAIL;
    if (rc == RC_OK)
        rc = EdRebuildAllOpenFiles(scene, static_cast<RPartDef*>(sceneDef), nullptr, 0);
    if (rc == RC_OK)
        rc = EBuildPart(part);
    return rc != RC_OK ? rc : ESViewRenderAllOpenViews(1);
}

// The users of a deleted definition: marked (state 2) by the first walk, settled (state 3) by
// the second. Containers in the state the walk skips are not entered; depth bounds the
// nesting a file can bring.
ResultCode UsersWalk(RFile* file, LHTable* table, RPartDef* deleted, int32_t depth)
{
    if (!table)
        return RC_OK;
    if (depth >= RINSTPATH_MAX)
        return RC_FAIL;
    const bool mark = deleted != nullptr;
    const RPartState skipped = mark ? PARTSTATE_GONE : PARTSTATE_DEF_MISSING;
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        const DeclTypeCode code = EDeclCode(obj);
        ResultCode rc = RC_OK;
        if (EDeclIsObject(obj) && code != DECL_PART_INST) {
            if (EDeclState(obj) != skipped)
                rc = UsersWalk(file, EDeclContents(obj), deleted, depth + 1);
        } else if (code == DECL_PART_INST) {
            RPartInst* inst = static_cast<RPartInst*>(obj);
            // A part deleted since the last save cannot come back without its definition:
            // gone now, so that compiling and linking pass it over until the save drops it.
            if (mark && inst->state == PARTSTATE_DELETED && inst->def == deleted) {
                inst->state = PARTSTATE_GONE;
                continue;
            }
            if (inst->state == PARTSTATE_DELETED || inst->state == PARTSTATE_GONE)
                continue;
            if (!mark && inst->state != PARTSTATE_DEF_MISSING) {
                rc = UsersWalk(file, inst->contents, deleted, depth + 1);
            } else {
                RFile* defFile = nullptr;
                void* def = nullptr;
                rc = RDefFromInst(file, inst, &defFile, &def);
                if (rc == RC_FOUND_BY_ID)
                    rc = RC_OK;
                if (rc != RC_OK)
                    return rc;
                if (!mark) {
                    inst->state = PARTSTATE_GONE;
                    if (inst->kind == PART_MATERIAL)
                        rc = MaterialLossSettle(file, defFile, inst, def);
                } else if (def == deleted) {
                    inst->state = PARTSTATE_DEF_MISSING;
                    if (file->modified == FILEMARK_CLEAN)
                        file->modified = FILEMARK_MODIFIED;
                } else {
                    rc = UsersWalk(file, inst->contents, deleted, depth + 1);
                }
            }
        }
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

extern "C" ResultCode EdDeletedDefUsersMark(RFile* file, LHTable* table, RPartDef* def)
{
    if (!file || !table || !def)
        return RC_FAIL;
    return UsersWalk(file, table, def, 0);
}

extern "C" ResultCode EdDeletedDefUsersSettle(RFile* file, LHTable* table)
{
    if (!file || !table)
        return RC_FAIL;
    return UsersWalk(file, table, nullptr, 0);
}
