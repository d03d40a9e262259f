// Writing a view's changed fields: they become initialisers of the view's definition-side twin
// in the scene's declaration, the declaration is recompiled and relinked, and the camera is
// rebuilt from the record; the zoom commands and saving use it as the View Editor does.
#include <stdlib.h>
#include "../core/scenebuild.h"
#include "uishell.h"

namespace {

// The view window, toolbar boxes and scroll bars brought up to date with the applied record.
ResultCode InterfaceRefresh(const EViewRef* ref, const EdPropEdit* edit, RCam* camera)
{
    ResultCode rc = RC_OK;
    if (edit->changed & 0x4) {
        SEViewWindowReset(ref->window, 1);
        SEToolBarViewComboReset(ref->window);
    }
    if (edit->changed & 0x1) {
        SEViewWindowTitleSet(ref->window, 0);
        SEToolBarViewComboReset(ref->window);
    }
    const EPropView* record = static_cast<const EPropView*>(edit->record);
    if (RenderCameraProjectionGet(camera) == 2) {
        SEToolBarZoomComboReset(0, 1);
        SEToolBarZoomComboSelect(record->camera.zoom * 100.0f, 1);
        rc = SViewScrollBarReset(ref->window);
        if (rc == RC_OK)
            rc = SViewDistAdjustReset(ref->window);
    } else {
        SEToolBarZoomComboReset(0, 0);
        SEToolBarZoomComboSelect(record->camera.lens, 0);
    }
    return rc;
}

} // namespace

extern "C" ResultCode EdViewApply(EViewRef* ref, EdPropEdit* edit, int32_t ui)
{
    if (!ref || !edit || !ref->file || !ref->scene || !ref->view || !edit->record)
        return RC_FAIL;
    if (edit->changed == 0)
        return RC_OK;
    RScene* rw = ESceneRwGet(ref->scene);
    const RViewRender* render = static_cast<const RViewRender*>(EInstRender(ref->view, PART_VIEW));
    RCam* camera = render ? render->camera : nullptr;
    if (!rw || !camera || !ref->view->twin)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    if ((edit->changed & 0x1) && ref->view->summary && (rc = ESummaryNameUpdate(ref->file, ref->view, edit->name)) != RC_OK)
        return rc;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    if ((rc = EdSceneDefFind(ref->file, ref->scene, &defFile, &def)) != RC_OK)
        return rc;
    RPartInst* twin = ref->view->twin;
    int32_t defSlot = RDeclFind(defFile->decls, def, nullptr);
    int32_t twinSlot = def->contents ? LHTableFindDataStartFromHead(def->contents, ETableObjectMatch, &twin) : -1;
    if (defSlot < 0 || twinSlot < 0)
        return RC_FAIL;
    uint16_t prefix[RINSTPATH_MAX] = {static_cast<uint16_t>(defSlot), static_cast<uint16_t>(twinSlot)};
    rc = EdViewInstInitsRemove(twin, edit->changed);
    if (rc == RC_OK)
        rc = EdViewInstInitsAdd(twin, prefix, 2, edit->changed, static_cast<const EPropView*>(edit->record));
    if (rc == RC_OK)
        rc = RDeclContentsRecompile(defFile, def, twin);
    if (rc == RC_OK)
        rc = RDeclContentsRelink(defFile, twin, ref->scene, ref->view);
    if (rc != RC_OK)
        return rc;
    // The initialisers are written: a failed rebuild still leaves the window, toolbar and
    // file up to date with the record, and is reported at the end.
    const ResultCode built = EBuildPart(ref->view);
    rc = ECameraBackdropSet(ref->file, ref->view, ESceneBackgroundGet(ref->scene), 1);
    // The camera the rebuild left, whatever became of the one before.
    render = static_cast<const RViewRender*>(EInstRender(ref->view, PART_VIEW));
    camera = render ? render->camera : nullptr;
    if (rc == RC_OK && ui && camera)
        rc = InterfaceRefresh(ref, edit, camera);
    if (camera)
        EdViewInvalidate(rw, camera, ref->viewport);
    if (ref->file->modified == FILEMARK_CLEAN)
        ref->file->modified = FILEMARK_MODIFIED;
    return built != RC_OK ? built : rc;
}

extern "C" ResultCode EdViewPropsStore(EViewRef* ref)
{
    if (!ref || !EInstProps(ref->view))
        return RC_FAIL;
    EdViewCameraStore(ref);
    EPropView record = *static_cast<const EPropView*>(EInstProps(ref->view));
    EdPropEdit edit = {};
    edit.kind = PART_VIEW;
    edit.view = ref;
    edit.record = &record;
    // Every field but the name and the projection.
    edit.changed = 0x1FFF & ~0x5u;
    return EdViewApply(ref, &edit, 0);
}
