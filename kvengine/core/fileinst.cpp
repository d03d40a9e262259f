// Instancing a file the reader has just filled (declared, compiled, linked, built, and a
// catalog's tree handed to the world window), and the shell's questions about the file
// behind a view index.
#include <stdlib.h>
#include "kvengine_private.h"
#include "uishell.h"

// Written by no code of the program: a host that sets it to 1 uses the engine without view
// windows and without world trees.
int32_t gbKvcbr = 0;

namespace {

// The refusal of an open that one of its references started (whatever the step made of
// it), or the step's own result.
ResultCode Refused(ResultCode rc)
{
    ResultCode refusal = EImportRefusalGet();
    return refusal != RC_OK ? refusal : rc;
}

ResultCode Failed(ResultCode rc)
{
    SEProgressBarHide();
    return rc;
}

// The open file behind a view index, or null.
RFile* ViewFile(int32_t view)
{
    Engine* engine = EngineGet();
    EViewMap* entry = ESViewMapPtr(engine, view);
    if (!entry || entry->openFileIndex == -1)
        return nullptr;
    return static_cast<RFile*>(LHTableItemGet(engine->openFiles, entry->openFileIndex));
}

} // namespace

extern "C" ResultCode EFileInst(RFile* file, int32_t index)
{
    if (!file || !EngineGet())
        return RC_FAIL;
    ResultCode rc = Refused(RFileDeclsInit(file));
    if (rc != RC_OK)
        return Failed(rc);
    uint16_t path[RINSTPATH_MAX] = {};
    if ((rc = EdDeletedInstInitsMark(file, file->decls, path, 0)) != RC_OK)
        return Failed(rc);
    rc = RFileCompile(file);
    if (rc == RC_FOUND_BY_ID) {
        // A stale reference was repaired by its identifier: the user is told, the open goes on.
        SEReportError(RC_FOUND_BY_ID, file->file ? file->file->name : file->name);
        rc = RC_OK;
    }
    if ((rc = Refused(rc)) != RC_OK)
        return Failed(rc);
    if ((rc = Refused(RFileLink(file))) != RC_OK)
        return Failed(rc);
    if ((rc = EBuildFile(file, index)) != RC_OK)
        return Failed(rc);
    if (gbKvcbr != 1 && file->prop.kind == FILEKIND_CATALOG) {
        WorldTreeNode* tree = ESWorldTreeCreate(file, index);
        if (!tree)
            return Failed(RC_FAIL);
        // A tree the shell refuses was never attached: nothing else could find it again.
        if (SEWorldAdd(tree) != RC_OK)
            TreeNodeDel(tree);
    }
    SEProgressBarHide();
    return RC_OK;
}

extern "C" int32_t ESFileIsDirty(int32_t view, int32_t* mark)
{
    RFile* file = ViewFile(view);
    int32_t modified = file && file->modified < 0 ? file->modified : 0;
    if (mark)
        *mark = modified;
    return modified != 0;
}

extern "C" int32_t ESFileDirtySet(int32_t view, int32_t mark)
{
    RFile* file = ViewFile(view);
    if (!file)
        return 0;
    // A mark already set (a new project's -100 too) stays.
    if (file->modified == FILEMARK_CLEAN)
        file->modified = mark;
    return 1;
}

extern "C" UStr ESFileDosNameGet(int32_t view)
{
    RFile* file = ViewFile(view);
    return file && file->file ? file->file->name : nullptr;
}

extern "C" FileKind ESFileTypeGet(int32_t view)
{
    RFile* file = ViewFile(view);
    return file ? file->prop.kind : -1;
}

extern "C" ResultCode ESLoadedWorldFilesGet(RFile*** files, int32_t* count)
{
    Engine* engine = EngineGet();
    if (!engine || !files || !count)
        return RC_FAIL;
    LHTable* open = engine->openFiles;
    for (int32_t slot = LHTableHead(open); slot >= 0; slot = LHTableItemNext(open, slot))
        if (!LHTableItemGet(open, slot))
            return RC_FAIL;
    int32_t n = 0;
    for (int32_t slot = LHTableHead(open); slot >= 0; slot = LHTableItemNext(open, slot)) {
        RFile* file = static_cast<RFile*>(LHTableItemGet(open, slot));
        if (file->prop.kind != FILEKIND_CATALOG)
            continue;
        RFile** grown = static_cast<RFile**>(realloc(*files, (static_cast<size_t>(n) + 1) * sizeof(RFile*)));
        if (!grown)
            return RC_NOMEM;
        // The caller's pointer follows the block at once, so it never names a freed one.
        *files = grown;
        grown[n++] = file;
    }
    *count = n;
    return RC_OK;
}

extern "C" ResultCode ESFileStringGet(RFile* file, int32_t index, UStr* out)
{
    if (!file || index == -1 || !out)
        return RC_FAIL;
    // An index outside the first table names no string.
    UStr s = EFileStringGet(file, index);
    if (!s)
        return RC_FAIL;
    *out = s;
    return RC_OK;
}
