// Commands on a catalog item or a file from the world window (delete, properties, copy), and
// the lookups of files, scenes, parts and backgrounds that other parts of the engine use.
#include <stdlib.h>
#include "kvengine_private.h"
#include "scenebuild.h"

namespace {

RFile* OpenFileAt(Engine* engine, int32_t index)
{
    return engine && engine->openFiles ? static_cast<RFile*>(LHTableItemGet(engine->openFiles, index)) : nullptr;
}

// A definition found by its identifier is as good as one found directly, so both codes count as
// success.
bool Found(ResultCode rc)
{
    return rc == RC_OK || rc == RC_FOUND_BY_ID;
}

// The identifier of the instance's definition, or null when it cannot be found.
const SummaryID* DefIDOf(RFile* file, RPartInst* inst)
{
    RFile* defFile = nullptr;
    void* def = nullptr;
    // The declaration code is checked before the cast, since only a part definition may be read as
    // RPartDef.
    if (!Found(RDefFromInst(file, inst, &defFile, &def)) || EDeclCode(def) != DECL_PART_DEF)
        return nullptr;
    RSummary* summary = static_cast<RPartDef*>(def)->summary;
    return summary ? &summary->id : nullptr;
}

// Whether the instance's definition has the identifier: 1 yes, 0 no, -1 when the definition
// cannot be found (which ends a lookup).
int32_t DefIs(RFile* file, RPartInst* inst, const SummaryID* id)
{
    const SummaryID* own = DefIDOf(file, inst);
    // Three-way result: callers go on at 0 but stop at both 1 and -1, so an instance with an
    // unresolved definition ends their search instead of being skipped.
    return own ? IDCompare(own, id) == 1 : -1;
}

// Grows the array by one element. With *count at 2, room for 3 pointers is requested, the new one
// goes to index 2 and *count becomes 3. When realloc fails, the old array and count stay valid and
// still belong to the caller.
bool ListAppend(RPartInst*** list, int32_t* count, RPartInst* inst)
{
    RPartInst** grown = static_cast<RPartInst**>(realloc(*list, (static_cast<size_t>(*count) + 1) * sizeof(RPartInst*)));
    if (!grown)
        return false;
    grown[(*count)++] = inst;
    *list = grown;
    return true;
}

// Skips the leading character that a UStr carries before its text, so "1Box" is compared as "Box".
// Null reads as empty text.
const char* TextOf(UStr s)
{
    return s ? s + 1 : "";
}

} // namespace

extern "C" ResultCode EdDeletedDefUsersUpdate(RFile* defFile, RPartDef* def)
{
    Engine* engine = EngineGet();
    if (!defFile || !def || !engine || !engine->openFiles)
        return RC_FAIL;
    LHTable* open = engine->openFiles;
    for (int32_t slot = LHTableHead(open); slot >= 0; slot = LHTableItemNext(open, slot)) {
        RFile* file = static_cast<RFile*>(LHTableItemGet(open, slot));
        // The defining file is left out; only the other open files are brought up to date here.
        if (!file || file == defFile)
            continue;
        // The path starts zeroed, at depth 0, for each file, so nothing carries over from the
        // previous one.
        uint16_t path[RINSTPATH_MAX] = {};
        // The three steps build on each other: the users are marked, then the instance inits, and
        // only then are the marks settled. Each runs only if the one before succeeded.
        ResultCode rc = EdDeletedDefUsersMark(file, file->decls, def);
        if (rc == RC_OK)
            rc = EdDeletedInstInitsMark(file, file->decls, path, 0);
        if (rc == RC_OK)
            rc = EdDeletedDefUsersSettle(file, file->decls);
        // Files handled before the failure keep their changes.
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode ESObjDelete(RPartInst* inst, int32_t openFileIndex, HWND)
{
    Engine* engine = EngineGet();
    RFile* catalog = inst ? OpenFileAt(engine, openFileIndex) : nullptr;
    if (!catalog)
        return RC_FAIL;
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = RDefFromInst(catalog, inst, &defFile, &def);
    // Only RC_OK goes on. RC_FOUND_BY_ID, which Found() takes as success, ends the delete here and
    // is returned to the caller.
    if (rc != RC_OK)
        return rc;
    // Users in the other files are updated while the instance and its definition are still in
    // place; the removal and the save come after.
    rc = EdDeletedDefUsersUpdate(defFile, static_cast<RPartDef*>(def));
    if (rc != RC_OK)
        return rc;
    rc = EdInstRenderRemove(catalog, static_cast<RPartInst*>(inst->parent), inst, 1);
    if (rc != RC_OK)
        return rc;
    // Saving follows the removal so that the file is written in its new state. If the save fails,
    // its code is returned although the removal has already been made in memory.
    rc = EFileSave(catalog, nullptr, nullptr, catalog->prop.kind);
    if (rc != RC_OK)
        return rc;
    // The repaint is only scheduled; nothing of the deletion hangs on it.
    ESViewRenderAllOpenViews(1);
    return RC_OK;
}

extern "C" ResultCode ESObjPropNew(RPartInst* inst, int32_t, HWND window)
{
    ResultCode rc = EdObjPropsShow(window, inst);
    // Closing the dialog without changes is a normal outcome, so a cancellation is not reported as
    // an error.
    return rc == RC_CANCELLED ? RC_OK : rc;
}

extern "C" ResultCode ESObjFilePropNew(RFile* file, int32_t openFileIndex, HWND window)
{
    Engine* engine = EngineGet();
    if (!engine)
        return RC_FAIL;
    // A file passed in wins; the index is used only when file is null.
    if (!file && !(file = OpenFileAt(engine, openFileIndex)))
        return RC_FAIL;
    ResultCode rc = EdFilePropsShow(window, file);
    return rc == RC_CANCELLED ? RC_OK : rc;
}

extern "C" ResultCode ESObjCopy(RPartInst* inst, int32_t openFileIndex)
{
    RFile* file = OpenFileAt(EngineGet(), openFileIndex);
    if (!file)
        return RC_FAIL;
    // For a missing item or another kind this returns success before the clipboard is cleared, so
    // its former content survives.
    if (!inst || (inst->kind != PART_LIGHT && inst->kind != PART_3D))
        return RC_OK;
    ResultCode rc = ELClipBoardClear();
    return rc == RC_OK ? InstCopy(file, inst) : rc;
}

extern "C" ResultCode ESPartInfoGet(int32_t)
{
    return RC_OK;
}

// Searches only the files that are already open and loads nothing; null means that none of them
// matched.
extern "C" RFile* EFileFromID(const SummaryID* id, UStr fileName)
{
    Engine* engine = EngineGet();
    if (!engine)
        return nullptr;
    int32_t index = EFileFind(engine->openFiles, nullptr, fileName, nullptr, id);
    return index < 0 ? nullptr : OpenFileAt(engine, index);
}

// Returns the first scene whose definition has the identifier, or simply the first scene when
// sceneID is null.
extern "C" RPartInst* ESPartSceneInstFromRPartDocInst(RFile* file, const SummaryID* sceneID)
{
    if (!file || !file->decls)
        return nullptr;
    LHTable* decls = file->decls;
    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        RPartInst* doc = EPartInstAt(decls, slot);
        if (!doc || doc->kind != PART_DOCUMENT)
            continue;
        // A document without contents ends the whole search; later documents are not tried.
        if (!doc->contents)
            return nullptr;
        for (int32_t s = LHTableHead(doc->contents); s >= 0; s = LHTableItemNext(doc->contents, s)) {
            RPartInst* scene = EPartInstAt(doc->contents, s);
            if (!scene || scene->kind != PART_SCENE)
                continue;
            int32_t match = sceneID ? DefIs(file, scene, sceneID) : 1;
            if (match != 0)
                return match > 0 ? scene : nullptr;
        }
    }
    return nullptr;
}

// Looks through the direct contents of parent only, not deeper. The first live instance of the
// kind that matches either the name or the definition identifier is returned; the name is tried
// first.
extern "C" RPartInst* EPartInstFind(RFile* file, RPartInst* parent, UStr name, const SummaryID* defID, PartKind kind)
{
    if (!file || !parent || !parent->contents)
        return nullptr;
    LHTable* contents = parent->contents;
    // The item count taken up front bounds the walk, so it ends after that many steps even if the
    // chain of slots did not.
    int32_t steps = LHTableNumItems(contents);
    int32_t slot = LHTableHead(contents);
    for (int32_t i = 0; i < steps; ++i, slot = LHTableItemNext(contents, slot)) {
        if (slot < 0)
            return nullptr;
        RPartInst* inst = EPartInstAt(contents, slot);
        if (!inst || inst->kind != kind || !EInstIsLive(inst))
            continue;
        if (!inst->summary)
            return nullptr;
        // Ignores case and compares no more than the size of the field, which need not end in a
        // zero. A longer name therefore matches on its leading characters alone.
        if (name && _strnicmp(inst->summary->shortName, TextOf(name), sizeof inst->summary->shortName) == 0)
            return inst;
        int32_t match = defID ? DefIs(file, inst, defID) : 0;
        if (match != 0)
            return match > 0 ? inst : nullptr;
    }
    return nullptr;
}

// A null sceneID searches the file's first scene. Only 3D parts are considered.
extern "C" RPartInst* EFilePartInstFind(const SummaryID* fileID, const SummaryID* sceneID, UStr name,
                                        const SummaryID* defID)
{
    RFile* file = EFileFromID(fileID, nullptr);
    RPartInst* scene = file ? ESPartSceneInstFromRPartDocInst(file, sceneID) : nullptr;
    return scene ? EPartInstFind(file, scene, name, defID, PART_3D) : nullptr;
}

// The clump is handed out without a copy and remains part of the instance's render data.
extern "C" RClump* EFilePartClumpGet(const SummaryID* fileID, UStr name)
{
    RPartInst* part = EFilePartInstFind(fileID, nullptr, name, nullptr);
    RPart3dRender* render = static_cast<RPart3dRender*>(EInstRender(part, PART_3D));
    return render ? render->clump : nullptr;
}

// Without a fileID the sample library is searched, which must be among the open files. A null name
// gives null at once.
extern "C" RPartInst* ESamplePartFind(const SummaryID* fileID, UStr name)
{
    static const SummaryID sample = ESAMPLE_LIBRARY_ID;
    return name ? EFilePartInstFind(fileID ? fileID : &sample, nullptr, name, nullptr) : nullptr;
}

extern "C" RClump* ESamplePartClumpGet(const SummaryID* fileID, UStr name)
{
    static const SummaryID sample = ESAMPLE_LIBRARY_ID;
    return name ? EFilePartClumpGet(fileID ? fileID : &sample, name) : nullptr;
}

// Adds to whatever the list already holds. On RC_NOMEM the entries gathered so far stay in it.
extern "C" ResultCode ESceneBackgroundsAppend(RFile* file, RPartInst* scene, RPartInst*** list, int32_t* count)
{
    if (!file || !scene || !list || !count)
        return RC_FAIL;
    LHTable* contents = scene->contents;
    // Walks from the tail, so the order is reversed: backgrounds stored as A, B, C are appended as
    // C, B, A.
    for (int32_t slot = LHTableTail(contents); contents && slot >= 0; slot = LHTableItemPrev(contents, slot)) {
        RPartInst* inst = EPartInstAt(contents, slot);
        if (inst && inst->kind == PART_BACKGROUND && !ListAppend(list, count, inst))
            return RC_NOMEM;
    }
    return RC_OK;
}

// The caller owns the array, which comes from realloc, but not the instances it points to. It may
// be partly filled when an error is returned.
extern "C" ResultCode EFileBackgroundsGet(RFile* file, RPartInst*** list, int32_t* count)
{
    if (!list || !count)
        return RC_FAIL;
    *list = nullptr;
    *count = 0;
    if (!file || !file->decls)
        return RC_FAIL;
    bool sceneFound = false;
    LHTable* decls = file->decls;
    for (int32_t slot = LHTableHead(decls); slot >= 0; slot = LHTableItemNext(decls, slot)) {
        RPartInst* doc = EPartInstAt(decls, slot);
        if (!doc || doc->kind != PART_DOCUMENT)
            continue;
        // Ends the walk but keeps the backgrounds found so far; the result then depends on whether
        // a scene was seen.
        if (!doc->contents)
            break;
        for (int32_t s = LHTableHead(doc->contents); s >= 0; s = LHTableItemNext(doc->contents, s)) {
            RPartInst* scene = EPartInstAt(doc->contents, s);
            if (!scene || scene->kind != PART_SCENE)
                continue;
            sceneFound = true;
            ResultCode rc = ESceneBackgroundsAppend(file, scene, list, count);
            if (rc != RC_OK)
                return rc;
        }
    }
    // A scene without backgrounds is still success, with a null list and a count of 0; only a file
    // in which no scene was reached fails.
    return sceneFound ? RC_OK : RC_FAIL;
}
