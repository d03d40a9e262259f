// Paste: the engine clipboard's lights and parts into the scene of a view, in front of its
// camera, as one undoable step that becomes the selection.
#include <vector>
#include "../core/dispatch.h"
#include "../core/scenebuild.h"
#include "uishell.h"

namespace {

float* StoredPosition(InstSrc* src)
{
    if (!src || !src->props)
        return nullptr;
    if (src->kind == PART_LIGHT)
        return reinterpret_cast<EPropLight*>(src->props)->position;
    if (src->kind == PART_3D)
        return reinterpret_cast<EPropPart*>(src->props)->position;
    return nullptr;
}

// What moves the first item from where it was copied to just in front of the camera: a light
// one metre along the line of sight, a part's box centre 1 + half its depth.
ResultCode PasteOffset(EViewRef& ref, EClipBoardItem* item, float offset[3])
{
    RCam* camera = EViewRefCamera(ref);
    InstSrc* src = item ? item->source : nullptr;
    const float* stored = StoredPosition(src);
    if (!EViewRefScene(ref) || !camera || !stored)
        return RC_FAIL;
    RVec at{}, pos{};
    if (!RenderCameraAtGet(camera, &at) || !RenderCameraPositionGet(camera, &pos))
        return RC_RENDER;
    const float a[3] = {at.x, at.y, at.z};
    const float p[3] = {pos.x, pos.y, pos.z};
    void* def = nullptr;
    if (ResultCode rc = RDeclDefFromID(src->fileName, &src->fileID, &src->defID, &def); rc != RC_OK)
        return rc;
    if (src->kind == PART_LIGHT) {
        for (int i = 0; i < 3; ++i)
            offset[i] = p[i] + a[i] - stored[i];
        return RC_OK;
    }
    const RPart3dRender* r = static_cast<const RPart3dRender*>(static_cast<RPartDef*>(def)->render);
    float box[6];
    if (!r || !r->clump || !RenderClumpLocalBoxGet(r->clump, box))
        return RC_FAIL;
    RenderClumpForAllInHierarchy(r->clump, EBBoxCalculateLocal, box);
    const float h = (box[5] - box[2]) / 2;
    for (int i = 0; i < 3; ++i) {
        const float centre = box[i] + (box[i + 3] - box[i]) / 2;
        offset[i] = p[i] + a[i] * (1 + h) - centre - stored[i];
    }
    return RC_OK;
}

// Makes the clipboard's items in the scene; the new live instances are appended.
ResultCode ItemsMake(EViewRef& ref, std::vector<RPartInst*>& made, RPartDef** sceneDef)
{
    RFile* defFile = nullptr;
    void* def = nullptr;
    ResultCode rc = RDefFromInst(ref.file, ref.scene, &defFile, &def);
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    *sceneDef = static_cast<RPartDef*>(def);
    if (!defFile || !defFile->prop.summary || !*sceneDef || !(*sceneDef)->summary)
        return RC_FAIL;
    InstDst* dst = InstDstNew(PART_SCENE);
    if (!dst)
        return RC_FAIL;
    UStr name = UStrNew('*');
    rc = name ? InstDstInit(dst, name, &defFile->prop.summary->id, &(*sceneDef)->summary->id) : RC_NOMEM;
    UStrDel(name);
    LList* clip = EngineGet() ? EngineGet()->clipBoard : nullptr;
    EClipBoardItem* first = clip && LListHead(clip) ? static_cast<EClipBoardItem*>(LListHead(clip)->data) : nullptr;
    float offset[3] = {};
    if (rc == RC_OK)
        rc = first ? PasteOffset(ref, first, offset) : RC_FAIL;
    for (LListItem* i = clip ? LListHead(clip) : nullptr; i && rc == RC_OK; i = LListItemNext(i)) {
        EClipBoardItem* item = static_cast<EClipBoardItem*>(i->data);
        if (!item || !item->source)
            continue;
        // Into the clipboard's own record: a second paste lands on the first.
        if (float* at = StoredPosition(item->source))
            for (int k = 0; k < 3; ++k)
                at[k] += offset[k];
        if (item->kind != PART_LIGHT && item->kind != PART_3D && item->kind != PART_BACKGROUND
            && item->kind != PART_VIEW)
            continue;
        RPartInst* decl = nullptr;
        if ((rc = InstMake(dst, item->source, &decl)) != RC_OK)
            break;
        if (RPartInstAddToDecl(*sceneDef, decl) < 0) {
            rc = RC_FAIL;
            break;
        }
        RPartInst* live = nullptr;
        if ((rc = RPartInstsLTCreateAdd(*sceneDef, ref.scene, decl, &live)) != RC_OK)
            break;
        made.push_back(live);
    }
    InstDstDel(dst);
    return rc;
}

} // namespace

extern "C" ResultCode EdClipBoardPaste(int32_t view)
{
    int32_t empty = 1;
    if (ELClipBoardQueryEmpty(&empty) != RC_OK || empty)
        return RC_OK;
    Engine* engine = EngineGet();
    EViewMap* entry = engine ? ESViewMapPtr(engine, view) : nullptr;
    if (!entry)
        return RC_FAIL;
    EViewRef ref{};
    ResultCode rc = EViewMapResolve(entry, &ref);
    if (rc != RC_OK)
        return rc;
    EUndoListItem* step = nullptr;
    if ((rc = EUndoListItemNew(&step)) != RC_OK)
        return rc;
    std::vector<RPartInst*> made;
    RPartDef* sceneDef = nullptr;
    rc = EdSelListClear(&ref);
    if (rc == RC_OK)
        rc = ItemsMake(ref, made, &sceneDef);
    if (rc == RC_OK)
        rc = EdRebuildAllOpenFiles(ref.scene, sceneDef, made.data(), static_cast<int32_t>(made.size()));
    for (size_t i = 0; i < made.size() && rc == RC_OK; ++i) {
        rc = EUndoRecord(step, ref.view, made[i], nullptr, UNDO_ADD);
        if (rc == RC_OK)
            rc = EdSelListAdd(made[i], ref.scene, ref.view, ref.file);
    }
    if (rc == RC_OK)
        rc = EUndoListItemAdd(ref.scene->undo, step);
    else
        EUndoListItemDel(step);
    if (rc != RC_OK)
        return rc;
    // The pasted parts are the file's new content: closing must offer to save them.
    ESFileDirtySet(view, FILEMARK_MODIFIED);
    SEEditUndo(UNDO_ADD);
    return RC_OK;
}
