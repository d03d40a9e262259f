// Before a file is saved, parts deleted since the last save (kept until now for undo) and
// parts whose definitions are gone are deleted for good with the initialisers that lead into
// them; the scenes that held them are relinked in every open file.
#include <stdlib.h>
#include <vector>
#include "kvengine_private.h"

namespace {

bool Purged(RPartState state)
{
    return state == PARTSTATE_DELETED || state == PARTSTATE_GONE;
}

bool IsContainer(DeclTypeCode code)
{
    return code == DECL_NODE_DEF || code == DECL_NODE_INST || code == DECL_EVENT_DEF || code == DECL_EVENT_INST ||
           code == DECL_ACTION_DEF || code == DECL_ACTION_INST;
}

// Adds the scene definition that holds the instance to the list, once. A part inside a scene
// instance belongs to a scene that is relinked through its own definition.
ResultCode SceneDefCollect(RPartInst* inst, RPartDef*** list, int32_t* count)
{
    void* up = inst->parent;
    while (EDeclCode(up) == DECL_PART_INST) {
        if (static_cast<RPartInst*>(up)->kind == PART_SCENE)
            return RC_OK;
        up = static_cast<RPartInst*>(up)->parent;
    }
    RPartDef* scene = static_cast<RPartDef*>(up);
    if (EDeclCode(up) != DECL_PART_DEF || scene->kind != PART_SCENE)
        return RC_OK;
    for (int32_t i = 0; i < *count; ++i)
        if ((*list)[i] == scene)
            return RC_OK;
    RPartDef** grown = static_cast<RPartDef**>(realloc(*list, (static_cast<size_t>(*count) + 1) * sizeof(RPartDef*)));
    if (!grown)
        return RC_NOMEM;
    grown[(*count)++] = scene;
    *list = grown;
    return RC_OK;
}

void TwinsFind(LHTable* table, const RPartInst* decl, std::vector<RPartInst*>& found)
{
    for (int32_t slot = LHTableHead(table); table && slot >= 0; slot = LHTableItemNext(table, slot)) {
        void* obj = LHTableItemGet(table, slot);
        if (EDeclCode(obj) != DECL_PART_INST)
            continue;
        RPartInst* inst = static_cast<RPartInst*>(obj);
        if (inst->twin == decl)
            found.push_back(inst);
        else
            TwinsFind(inst->contents, decl, found);
    }
}

// The instance trees of every open file may show the declaration instance through twins of
// their own: they go with it, so that none keeps pointing at a freed declaration.
ResultCode TwinsDelete(RPartInst* decl)
{
    Engine* engine = EngineGet();
    if (!engine || !engine->openFiles)
        return RC_OK;
    std::vector<RPartInst*> twins;
    try {
        LHTable* open = engine->openFiles;
        for (int32_t slot = LHTableHead(open); slot >= 0; slot = LHTableItemNext(open, slot)) {
            RFile* file = static_cast<RFile*>(LHTableItemGet(open, slot));
            LHTable* decls = file ? file->decls : nullptr;
            for (int32_t d = LHTableHead(decls); decls && d >= 0; d = LHTableItemNext(decls, d)) {
                RPartInst* doc = EPartInstAt(decls, d);
                if (doc && doc->kind == PART_DOCUMENT)
                    TwinsFind(doc->contents, decl, twins);
            }
        }
    } catch (const std::bad_alloc&) {
        return RC_NOMEM;
    }
    for (RPartInst* twin : twins) {
        LHTable* holder = EDeclContents(twin->parent);
        if (!holder || LHTableSubPtr(holder, twin) != twin)
            return RC_FAIL;
        ResultCode rc = RPartInstDel(twin);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

// Takes the object out of the table (which must give back that very object) and deletes it.
ResultCode DeclDelete(LHTable* table, int32_t slot, void* obj)
{
    if (LHTableItemGet(table, slot) != obj || LHTableSub(table, slot) != obj)
        return RC_FAIL;
    if (EDeclCode(obj) == DECL_PART_DEF)
        return RPartDefDel(static_cast<RPartDef*>(obj));
    RPartInst* inst = static_cast<RPartInst*>(obj);
    ResultCode rc = TwinsDelete(inst);
    ResultCode del = RPartInstDel(inst);
    return rc != RC_OK ? rc : del;
}

ResultCode PurgeWalk(RFile* file, LHTable* table, void* parent, uint16_t* path, int32_t depth, RPartDef*** scenes,
                     int32_t* count)
{
    // Deleting initialisers by path may empty later slots of this very table: the walk goes
    // over the slots as they were and passes over what is gone.
    std::vector<std::pair<int32_t, void*>> items;
    try {
        for (int32_t slot = LHTableHead(table); table && slot >= 0; slot = LHTableItemNext(table, slot))
            items.emplace_back(slot, LHTableItemGet(table, slot));
    } catch (const std::bad_alloc&) {
        return RC_NOMEM;
    }
    for (auto [slot, obj] : items) {
        if (LHTableItemGet(table, slot) != obj)
            continue;
        DeclTypeCode code = EDeclCode(obj);
        if (!IsContainer(code) && code != DECL_PART_DEF && code != DECL_PART_INST)
            continue;
        if (depth >= RINSTPATH_MAX)
            return RC_FAIL;
        path[depth] = static_cast<uint16_t>(slot);
        if (depth > 0 && EDeclIsInstance(parent))
            path[depth] |= RINSTPATH_OWN;
        RPartState state = EDeclState(obj);
        ResultCode rc = RC_OK;
        if (IsContainer(code)) {
            if (state != PARTSTATE_DELETED)
                rc = PurgeWalk(file, EDeclContents(obj), obj, path, depth + 1, scenes, count);
        } else if (Purged(state)) {
            if (code == DECL_PART_INST)
                rc = SceneDefCollect(static_cast<RPartInst*>(obj), scenes, count);
            if (rc == RC_OK)
                rc = DeclDelete(table, slot, obj);
            if (rc == RC_OK)
                rc = EdInstInitsDeleteByPath(file->decls, path, depth + 1);
        } else {
            rc = PurgeWalk(file, EDeclContents(obj), obj, path, depth + 1, scenes, count);
        }
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

} // namespace

extern "C" ResultCode EdLiveTwinsDelete(RPartInst* decl)
{
    return TwinsDelete(decl);
}


extern "C" ResultCode EdDeletedPurge(RFile* file, LHTable* table, uint16_t* path, int32_t depth, RPartDef*** scenes,
                                     int32_t* count)
{
    if (!file || !table || !path || !scenes || !count || depth < 0)
        return RC_FAIL;
    return PurgeWalk(file, table, nullptr, path, depth, scenes, count);
}

extern "C" ResultCode EdRelinkAllOpenFiles(RPartDef** scenes, int32_t count)
{
    Engine* engine = EngineGet();
    if (!scenes || count < 0 || !engine || !engine->openFiles)
        return RC_FAIL;
    for (int32_t i = 0; i < count; ++i) {
        ResultCode rc = RDeclContentsCompile(scenes[i]->file, scenes[i], scenes[i]);
        if (rc != RC_OK && rc != RC_FOUND_BY_ID)
            return rc;
    }
    LHTable* open = engine->openFiles;
    for (int32_t slot = LHTableHead(open); slot >= 0; slot = LHTableItemNext(open, slot)) {
        RFile* file = static_cast<RFile*>(LHTableItemGet(open, slot));
        if (!file)
            continue;
        ResultCode rc = RFileDocDefsRelink(file, scenes, count);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}
