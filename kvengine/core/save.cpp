// Saving a file natively, storing the cameras of its views first, and Save As: natively under
// a new name, or an export of one view's scene (VRML, HTML page, BMP or JPEG picture).
#include <stdlib.h>
#include "kvengine_private.h"
#include "kvdrb.h"
#include "kvdrv.h"

namespace {

// The scene instances the save lists and the scene definitions the purge collects: heap
// arrays of the runtime's, freed on every way out.
template <typename T>
struct HeapList {
    T** items = nullptr;
    int32_t count = 0;
    ~HeapList() { free(items); }
};

// Empties the undo list of every scene of the file, views or not: the purge below frees
// what their records point at.
ResultCode UndoListsClear(RFile* file)
{
    HeapList<RPartInst> scenes;
    ResultCode rc = RFileSceneInstsGet(file, &scenes.items, &scenes.count);
    for (int32_t i = 0; rc == RC_OK && i < scenes.count; ++i) {
        RPartInst* live = scenes.items[i] ? scenes.items[i]->twin : nullptr;
        if (live && live->undo)
            rc = EUndoListClear(live->undo);
    }
    return rc;
}

bool IsExport(FileSaveTypeCode code)
{
    return code == SAVETYPE_VRML1 || code == SAVETYPE_VRML2 || code == SAVETYPE_HTML || code == SAVETYPE_JPEG ||
           code == SAVETYPE_BMP;
}

// A resolved view names the instance tree's twins, which hold the render objects.
RScene* SceneOf(const EViewRef& ref)
{
    RSceneRender* render = static_cast<RSceneRender*>(EInstRender(ref.scene, PART_SCENE));
    return render ? render->scene : nullptr;
}

RCam* CameraOf(const EViewRef& ref)
{
    RViewRender* render = static_cast<RViewRender*>(EInstRender(ref.view, PART_VIEW));
    return render ? render->camera : nullptr;
}

ResultCode ExportWrite(EViewRef& ref, RCam* camera, UStr path, FileSaveType* type)
{
    switch (type->code) {
    case SAVETYPE_VRML1:
    case SAVETYPE_VRML2: {
        if (!type->vrml)
            return RC_FAIL;
        ResultCode rc = EdViewCameraStore(&ref);
        if (rc != RC_OK)
            return rc;
        type->vrml->format = type->code;
        return RVSave(&ref, path, type->vrml, EdSelListGet());
    }
    case SAVETYPE_HTML:
        if (!type->html)
            return RC_FAIL;
        return RHSave(&ref, path, type->html, EdSelListGet());
    default:
        return EGraphicSave(camera, path);
    }
}

} // namespace

extern "C" ResultCode EFileSave(RFile* file, UStr path, int32_t* kind, int32_t code)
{
    if (!file)
        return RC_FAIL;
    ResultCode rc = UndoListsClear(file);
    if (rc != RC_OK)
        return rc;
    HeapList<RPartDef> scenes;
    uint16_t steps[RINSTPATH_MAX] = {};
    rc = EdDeletedPurge(file, file->decls, steps, 0, &scenes.items, &scenes.count);
    if (rc == RC_OK && scenes.count >= 1)
        rc = EdRelinkAllOpenFiles(scenes.items, scenes.count);
    if (rc == RC_OK)
        rc = RFileCompress(file);
    if (rc == RC_OK)
        rc = RBSave(file, path, kind, code);
    if (rc == RC_OK)
        file->modified = FILEMARK_CLEAN;
    return rc;
}

extern "C" ResultCode EFileViewCamerasStore(int32_t openFileIndex)
{
    Engine* engine = EngineGet();
    if (!engine || !engine->viewMap)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    for (int32_t slot = 0; slot < engine->viewMap->slotCount; ++slot) {
        EViewMap* entry = ESViewMapPtr(engine, slot);
        if (!entry || entry->openFileIndex != openFileIndex)
            continue;
        EViewRef ref = {};
        ResultCode resolved = EViewMapResolve(entry, &ref);
        if (resolved != RC_OK)
            return resolved;
        const EPropView* record = static_cast<const EPropView*>(EInstProps(ref.view));
        if (record && (record->flags & VIEWFLAG_KEEP_CAMERA))
            rc = EdViewPropsStore(&ref);
    }
    return rc;
}

extern "C" ResultCode ESSceneSave(int32_t view)
{
    Engine* engine = EngineGet();
    EViewMap* entry = view == -1 ? nullptr : ESViewMapPtr(engine, view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewMapResolve(entry, &ref);
    if (rc == RC_OK)
        rc = EFileViewCamerasStore(entry->openFileIndex);
    if (rc == RC_OK)
        rc = EFileSave(ref.file, nullptr, nullptr, ref.file->prop.kind);
    return rc;
}

extern "C" ResultCode ESSceneSaveAs(int32_t view, UStr path, FileSaveType* type)
{
    Engine* engine = EngineGet();
    EViewMap* entry = path && type && view != -1 ? ESViewMapPtr(engine, view) : nullptr;
    if (!entry)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewMapResolve(entry, &ref);
    if (rc != RC_OK)
        return rc;
    RCam* camera = CameraOf(ref);
    RScene* scene = SceneOf(ref);
    if (!camera || !scene)
        return RC_FAIL;
    if (!IsExport(type->code)) {
        rc = EFileViewCamerasStore(entry->openFileIndex);
        if (rc == RC_OK)
            rc = EFileSave(ref.file, path, &ref.file->prop.kind, type->code);
        return rc;
    }
    // The picture and the exported scene show the scene without the editing aids; they go
    // back whatever the export gave.
    EdSelListBoxesRemove();
    EdSelListHandlesRemove();
    EdPartListBoxesRemove();
    ECameraRender(camera, scene, nullptr, nullptr);
    rc = ExportWrite(ref, camera, path, type);
    EdSelListBoxesAdd();
    EdSelListHandlesAdd();
    EdPartListBoxesAdd();
    ECameraRender(camera, scene, nullptr, nullptr);
    return rc;
}
