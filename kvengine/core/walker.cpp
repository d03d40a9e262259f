// The declaration walker: down one document's instance tree, each light and 3D part is built
// into its scene, each scene gets its backgrounds, box, grid and markers, and each view a
// view-map entry with the slot paths that lead to it, and a window.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "scenebuild.h"
#include "uishell.h"

namespace {

RScene* SceneOf(RPartInst* scene)
{
    const RSceneRender* r = static_cast<const RSceneRender*>(EInstRender(scene, PART_SCENE));
    return r ? r->scene : nullptr;
}

// The path so far with one more step, into steps; its length, or -1 when it would not fit.
int32_t PathWith(const EBuildPath* path, uint16_t slot, uint16_t* steps)
{
    // A null path counts as empty. Path {4, 2} with slot 7 fills steps with {4, 2, 7} and returns
    // 3, leaving the path itself unchanged; steps must have room for EBUILDPATH_MAX entries.
    int32_t n = path ? path->count : 0;
    if (n < 0 || n >= EBUILDPATH_MAX)
        return -1;
    if (n > 0)
        memcpy(steps, path->steps, static_cast<size_t>(n) * sizeof(uint16_t));
    steps[n] = slot;
    return n + 1;
}

// Runs once the scene's contents are built, so that the box is computed with the parts in place.
// Each step needs the one before it to succeed, and showing the views comes last. Without a record
// there is no grid and the light markers are switched off.
ResultCode SceneFinish(RFile* file, RPartInst* scene)
{
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(scene));
    ResultCode rc = ESceneBackgroundsBuild(file, scene, ESceneBackgroundGet(scene), record ? record->background : nullptr, 0);
    if (rc == RC_OK)
        rc = ESceneBoxCompute(scene);
    if (rc == RC_OK && record && (record->grid.flags & 0x02))
        rc = ESceneGridBuild(scene);
    if (rc == RC_OK)
        rc = ESceneLightMarkersShow(scene, record && (record->flags & 0x04));
    if (rc == RC_OK)
        rc = ESceneViewsShow(scene);
    return rc;
}

// A part without a size takes its model's, and the file keeps it.
ResultCode SizeFill(RFile* file, RPartInst* parent, RPartInst* part)
{
    const RPart3dRender* r = static_cast<const RPart3dRender*>(part->render);
    EPropPart* record = static_cast<EPropPart*>(EInstProps(part));
    // The first size alone decides whether the part has a size. A part without a model or a record
    // is left as it is, which is not an error.
    if (!r || !r->clump || !record || record->size[0] > 0.0f)
        return RC_OK;
    ResultCode rc = EPartSizeFit(r->clump, record->unit, record->size, record->sizeFactor);
    return rc != RC_OK ? rc : EdInstPropsApply(part, file, parent, record, 0x380, 0);
}

// The slot of obj in table, -1 when it is not there.
int32_t SlotOf(LHTable* table, void* obj)
{
    for (int32_t slot = LHTableHead(table); slot >= 0; slot = LHTableItemNext(table, slot))
        if (LHTableItemGet(table, slot) == obj)
            return slot;
    return -1;
}

} // namespace

// Walks the contents of decl in table order and recurses through containers and scenes. Parent is
// the scene that receives the parts, and templ carries the file, document and scene path that
// every view below copies into its own entry. The first failure of a light, 3D part, container,
// scene or view ends the walk.
extern "C" ResultCode EBuildDecl(RFile* file, EViewMap* templ, RPartInst* parent, RPartInst* decl, EBuildPath* path)
{
    if (!file || !templ || !decl)
        return RC_FAIL;
    LHTable* contents = decl->contents;
    ResultCode result = RC_OK;
    for (int32_t slot = LHTableHead(contents); slot >= 0; slot = LHTableItemNext(contents, slot)) {
        RPartInst* part = EPartInstAt(contents, slot);
        if (!part)
            continue;
        uint16_t step = static_cast<uint16_t>(slot);
        ResultCode rc = RC_OK;
        switch (part->kind) {
        case PART_PICTURE:
        case PART_MATERIAL:
            // A picture or material that fails does not stop the walk. Its code is returned only
            // if no later part in this table replaces it.
            result = EBuildPart(part);
            continue;
        case PART_LIGHT:
            rc = EBuildDeclLight(parent, part);
            break;
        case PART_3D:
            // The size is settled before the part is built, so the build finds it in the record.
            rc = SizeFill(file, parent, part);
            if (rc == RC_OK)
                rc = EBuildDecl3d(parent, part);
            break;
        case PART_CONTAINER:
            rc = EBuildDeclContainer(file, templ, parent, part, path, step);
            break;
        case PART_SCENE:
            rc = EBuildDeclScene(file, templ, parent, part, path, step);
            if (rc == RC_OK)
                rc = SceneFinish(file, part);
            break;
        case PART_VIEW:
            // The view is built first because EBuildDeclView shows its window and then reads the
            // camera from its render data.
            rc = EBuildPart(part);
            if (rc == RC_OK)
                rc = EBuildDeclView(templ, parent, part, path, step);
            break;
        case PART_DOCUMENT:
            continue;
        default:
            // Kinds from PART_2D to 12 are skipped silently; other unknown kinds are reported and
            // skipped, so they do not keep the rest of the document from being built.
            if (part->kind >= PART_2D && part->kind <= 12)
                continue;
            printf("Error: unsupported inst type: %lx\n", static_cast<unsigned long>(part->kind));
            continue;
        }
        if (rc != RC_OK)
            return rc;
        result = RC_OK;
    }
    return result;
}

// Adds its slot to the path while its contents are built and takes it off afterwards, on failure
// too. A container in slot 3 of one in slot 1 has the path {1, 3} inside, and {1} is left when it
// returns. Parent is passed on unchanged, so the parts still go to the enclosing scene. Nesting
// deeper than the path can hold makes the file invalid.
extern "C" ResultCode EBuildDeclContainer(RFile* file, EViewMap* templ, RPartInst* parent, RPartInst* container,
                                          EBuildPath* path, uint16_t slot)
{
    if (!templ || !container || !file)
        return RC_FAIL;
    // The outermost container owns the path.
    EBuildPath* own = nullptr;
    if (!path) {
        own = static_cast<EBuildPath*>(calloc(1, sizeof(EBuildPath)));
        if (!own)
            return RC_NOMEM;
        path = own;
    }
    ResultCode rc = RC_FILE_INVALID;
    if (path->count >= 0 && path->count < EBUILDPATH_MAX) {
        path->steps[path->count++] = slot;
        rc = EBuildDecl(file, templ, parent, container, path);
        --path->count;
    }
    // Null for an inner container, where free does nothing, so only the call that allocated the
    // path releases it.
    free(own);
    return rc;
}

extern "C" ResultCode EBuildDeclScene(RFile* file, EViewMap* templ, RPartInst* parent, RPartInst* scene,
                                      EBuildPath* path, uint16_t slot)
{
    (void)parent;
    if (!file || !templ || !scene)
        return RC_FAIL;
    uint16_t steps[EBUILDPATH_MAX];
    int32_t n = PathWith(path, slot, steps);
    if (n < 0)
        return RC_FILE_INVALID;
    // The scene path is left in templ for the views inside, and the contents start with a null
    // path, so view paths count from the scene. For a scene in slot 2 of container 5, with a view
    // directly in its slot 4, the scene path is {5, 2} and the view path {4}.
    ResultCode rc = EViewMapPathSet(templ, EVIEWPATH_SCENE, steps, n);
    // Within a scene the scene itself receives the parts.
    return rc != RC_OK ? rc : EBuildDecl(file, templ, scene, scene, nullptr);
}

extern "C" ResultCode EBuildDecl3d(RPartInst* scene, RPartInst* part)
{
    if (!part)
        return RC_FAIL;
    ResultCode rc = EBuildPart(part);
    if (rc != RC_OK)
        return rc;
    RScene* rw = SceneOf(scene);
    const RPart3dRender* r = static_cast<const RPart3dRender*>(EInstRender(part, PART_3D));
    // A part is built even when there is no render scene to put it in; it is then simply not
    // added.
    if (rw && r && r->clump && !RenderSceneClumpAdd(rw, r->clump))
        return RC_FAIL;
    return RC_OK;
}

extern "C" ResultCode EBuildDeclLight(RPartInst* scene, RPartInst* light)
{
    RScene* rw = SceneOf(scene);
    // Stricter than EBuildDecl3d: without a render scene the light is not built and the call
    // fails.
    if (!rw || !light)
        return RC_FAIL;
    return ESceneLightAdd(rw, light);
}

extern "C" ResultCode ESceneLightAdd(RScene* scene, RPartInst* light)
{
    if (!scene || !light)
        return RC_FAIL;
    ResultCode rc = EBuildPart(light);
    if (rc != RC_OK)
        return rc;
    const RLightRender* r = static_cast<const RLightRender*>(EInstRender(light, PART_LIGHT));
    // The light and its marker are added separately and either may be absent.
    if (r && r->light && !RenderSceneLightAdd(scene, r->light))
        return RC_FAIL;
    if (r && r->marker && !RenderSceneClumpAdd(scene, r->marker))
        return RC_FAIL;
    return RC_OK;
}

// Makes the map entry of one view from templ and the path, then shows its window. The view must
// already be built. Templ stays the caller's, and of it only the view path changes.
extern "C" ResultCode EBuildDeclView(EViewMap* templ, RPartInst* scene, RPartInst* view, EBuildPath* path,
                                     uint16_t slot)
{
    if (!templ || !view)
        return RC_FAIL;
    // A host without view windows.
    if (gbKvcbr == 1)
        return RC_OK;
    uint16_t steps[EBUILDPATH_MAX];
    int32_t n = PathWith(path, slot, steps);
    if (n < 0)
        return RC_FILE_INVALID;
    EViewMap* entry = EViewMapNew();
    // Having no entry to give is not an error: the view goes without a window and the walk
    // continues.
    if (!entry)
        return RC_OK;
    entry->openFileIndex = templ->openFileIndex;
    entry->documentSlot = templ->documentSlot;
    ResultCode rc = templ->scenePathLength > 0
                        ? EViewMapPathSet(entry, EVIEWPATH_SCENE, templ->scenePath, templ->scenePathLength)
                        : RC_OK;
    if (rc == RC_OK)
        rc = EViewMapPathSet(entry, EVIEWPATH_VIEW, steps, n);
    // Templ is left with the path of the containers around the view: {1, 3, 4} leaves {1, 3}, and
    // a view directly in the scene leaves it empty.
    templ->viewPathLength = 0;
    if (rc == RC_OK && n > 1)
        rc = EViewMapPathSet(templ, EVIEWPATH_VIEW, steps, n - 1);
    Engine* engine = EngineGet();
    if (rc != RC_OK || !engine) {
        EViewMapDel(entry);
        return rc;
    }
    entry->window = nullptr;
    // Until this succeeds the entry belongs to this function. Afterwards it sits in the engine's
    // map, so the failure path below has to take it out with EViewMapSub before deleting it.
    int32_t index = EViewMapAdd(engine, entry);
    if (index < 0) {
        EViewMapDel(entry);
        return RC_OK;
    }
    if ((rc = SEWindowViewShow(index, entry)) != RC_OK) {
        EViewMapDel(EViewMapSub(engine, index));
        return rc;
    }
    // Reset View goes back to the view as the file has it.
    EdViewKeptRecordRefresh(view);
    const RViewRender* r = static_cast<const RViewRender*>(EInstRender(view, PART_VIEW));
    return EdViewInvalidate(SceneOf(scene), r ? r->camera : nullptr, entry->window);
}

// Does for a single view added later what the walk does for a whole document: it rebuilds by
// search the templ that EBuildDecl would have carried down, then builds the view and its entry.
// The view must sit directly in the scene's contents, or the call fails.
extern "C" ResultCode EBuildInsertedView(RFile* file, RPartInst* scene, RPartInst* view)
{
    Engine* engine = EngineGet();
    if (!file || !scene || !view || !engine)
        return RC_FAIL;
    int32_t viewSlot = SlotOf(scene->contents, view);
    if (viewSlot < 0)
        return RC_FAIL;
    EViewMap* templ = EViewMapNew();
    if (!templ)
        return RC_NOMEM;
    // Only a scene that sits directly in a document is found this way.
    RPartInst* document = static_cast<RPartInst*>(scene->parent);
    int32_t sceneSlot = document ? SlotOf(document->contents, scene) : -1;
    templ->documentSlot = document ? SlotOf(file->decls, document) : -1;
    templ->openFileIndex = SlotOf(engine->openFiles, file);
    uint16_t step = static_cast<uint16_t>(sceneSlot);
    // Step is meaningful only when the scene was found; otherwise the scene path stays empty and
    // EBuildDeclView leaves it out of the entry.
    ResultCode rc = sceneSlot >= 0 ? EViewMapPathSet(templ, EVIEWPATH_SCENE, &step, 1) : RC_OK;
    if (rc == RC_OK)
        rc = EBuildPart(view);
    if (rc == RC_OK)
        rc = EBuildDeclView(templ, scene, view, nullptr, static_cast<uint16_t>(viewSlot));
    // Reached after success and failure alike: templ only serves this call, as the view gets an
    // entry of its own.
    EViewMapDel(templ);
    return rc;
}

extern "C" ResultCode ESceneViewsShow(RPartInst* scene)
{
    Engine* engine = EngineGet();
    HTable* map = engine ? engine->viewMap : nullptr;
    for (int32_t view = 0; map && view < map->slotCount; ++view) {
        EViewMap* entry = ESViewMapPtr(engine, view);
        // A window value of -1 marks an entry to pass over, while a null window does not, so views
        // that have no window yet are shown too.
        if (!entry || entry->window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
            continue;
        EViewRef ref{};
        // Entries are resolved before their scene is known, so one that does not resolve ends the
        // loop with its code even if it belongs to another scene.
        ResultCode rc = EViewMapResolve(entry, &ref);
        if (rc != RC_OK)
            return rc;
        if (ref.scene == scene && (rc = SEWindowViewShow(view, entry)) != RC_OK)
            return rc;
    }
    return RC_OK;
}
