// Storing chosen fields of a scene's record as initialisers in its document's definition: the
// scene editors' changes, and without a dialog the alignment mode, the grid and the scene
// flags that the edit modes and the view commands change directly in the record.
#include "kvengine_private.h"

extern "C" ResultCode EdSceneRecordStore(EViewRef* ref, uint32_t mask, const EPropScene* record)
{
    if (!ref || !record || !ref->file || !ref->document || !ref->scene || !ref->scene->twin)
        return RC_FAIL;
    RFile* defFile = nullptr;
    void* found = nullptr;
    ResultCode rc = RDefFromInst(ref->file, ref->document, &defFile, &found);
    if (rc == RC_FOUND_BY_ID)
        rc = RC_OK;
    if (rc != RC_OK)
        return rc;
    if (EDeclCode(found) != DECL_PART_DEF || !defFile)
        return RC_FAIL;
    RPartDef* doc = static_cast<RPartDef*>(found);
    int32_t docSlot = RDeclFind(defFile->decls, doc, doc->summary ? &doc->summary->id : nullptr);
    RPartInst* twin = ref->scene->twin;
    int32_t twinSlot = doc->contents ? LHTableFindDataStartFromHead(doc->contents, ETableObjectMatch, &twin) : -1;
    if (docSlot < 0 || twinSlot < 0)
        return RC_FAIL;
    uint16_t prefix[RINSTPATH_MAX] = {static_cast<uint16_t>(docSlot), static_cast<uint16_t>(twinSlot)};
    rc = EdSceneInstInitsRemove(twin, mask);
    if (rc == RC_OK)
        rc = EdSceneInstInitsAdd(twin, prefix, 2, mask, record);
    if (rc == RC_OK)
        rc = RDeclContentsRecompile(defFile, doc, twin);
    if (rc == RC_OK)
        rc = RDeclContentsRelink(defFile, twin, ref->document, ref->scene);
    return rc;
}

extern "C" ResultCode EdScenePropsStore(EViewRef* ref, uint32_t mask)
{
    if (!ref)
        return RC_FAIL;
    ResultCode rc = EdSceneRecordStore(ref, mask, static_cast<const EPropScene*>(EInstProps(ref->scene)));
    if (rc == RC_OK && ref->file->modified == FILEMARK_CLEAN)
        ref->file->modified = FILEMARK_MODIFIED;
    return rc;
}
