// The brightness update: after the shell changed the light and material adjustments, every
// light and material of every open file is rebuilt with the new values and every view asked
// to repaint. Only a scene's direct contents are updated; parts inside containers keep their
// old brightness until they are rebuilt.
#include "scenebuild.h"

namespace {

// The first failure of a walk that goes on after it.
void KeepFirst(ResultCode& first, ResultCode rc)
{
    if (first == RC_OK)
        first = rc;
}

ResultCode PartUpdate(RPartInst* part)
{
    RTex* texture = nullptr;
    RMat* material = nullptr;
    // The last child of each kind in contents order decides; a deleted picture takes the
    // texture away, a deleted material leaves the one the part has.
    for (int32_t s = LHTableHead(part->contents); s >= 0; s = LHTableItemNext(part->contents, s)) {
        void* data = LHTableItemGet(part->contents, s);
        if (!data)
            return RC_FAIL;
        RPartInst* child = EPartInstAt(part->contents, s);
        if (!child)
            continue;
        if (child->kind == PART_PICTURE) {
            const RPictureRender* r = static_cast<const RPictureRender*>(child->render);
            texture = EInstIsLive(child) && r ? r->texture : nullptr;
        } else if (child->kind == PART_MATERIAL && EInstIsLive(child)) {
            const RMaterialRender* r = static_cast<const RMaterialRender*>(child->render);
            material = r ? r->material : nullptr;
        }
    }
    const RPart3dRender* r = static_cast<const RPart3dRender*>(part->render);
    if (!r || !r->clump || !material)
        return RC_OK;
    return EBuildPartMaterial(part, r->clump, material, texture, static_cast<EPropPart*>(EInstProps(part)));
}

} // namespace

extern "C" ResultCode ESceneBrightnessUpdate(RPartInst* scene)
{
    if (!scene)
        return RC_FAIL;
    ResultCode first = RC_OK;
    for (int32_t s = LHTableTail(scene->contents); s >= 0; s = LHTableItemPrev(scene->contents, s)) {
        RPartInst* p = EPartInstAt(scene->contents, s);
        if (!p)
            continue;
        switch (p->kind) {
        case PART_MATERIAL: {
            const RMaterialRender* r = static_cast<const RMaterialRender*>(p->render);
            if (r && r->material)
                KeepFirst(first, EBuildMaterial(r->material, RenderMaterialTextureGet(r->material),
                                                static_cast<const EPropMaterial*>(EInstProps(p))));
            break;
        }
        case PART_LIGHT: {
            RLightRender* r = static_cast<RLightRender*>(p->render);
            if (r && r->light)
                KeepFirst(first, EBuildLight(&r->light, static_cast<const EPropLight*>(EInstProps(p))));
            break;
        }
        case PART_3D:
            KeepFirst(first, PartUpdate(p));
            break;
        default:
            break;
        }
    }
    return first;
}

extern "C" ResultCode EFileBrightnessUpdate(RFile* file)
{
    if (!file)
        return RC_FAIL;
    ResultCode first = RC_OK;
    for (int32_t s = LHTableHead(file->decls); s >= 0; s = LHTableItemNext(file->decls, s)) {
        RPartInst* doc = EPartInstAt(file->decls, s);
        if (!doc || doc->kind != PART_DOCUMENT)
            continue;
        if (!doc->contents)
            break;
        // A scene that fails is not tried again; the ones after it are still updated.
        for (int32_t c = LHTableHead(doc->contents); c >= 0; c = LHTableItemNext(doc->contents, c)) {
            RPartInst* scene = EPartInstAt(doc->contents, c);
            if (scene)
                KeepFirst(first, ESceneBrightnessUpdate(scene));
        }
    }
    return first;
}

extern "C" ResultCode EAllViewsInvalidate(void)
{
    Engine* engine = EngineGet();
    int32_t views = engine && engine->viewMap ? engine->viewMap->slotCount : 0;
    for (int32_t v = 0; v < views; ++v) {
        const EViewMap* entry = ESViewMapPtr(engine, v);
        if (!entry)
            continue;
        EViewRef ref = {};
        ResultCode rc = EViewMapResolve(entry, &ref);
        if (rc != RC_OK)
            return rc;
        const RSceneRender* scene = static_cast<const RSceneRender*>(EInstRender(ref.scene, PART_SCENE));
        const RViewRender* view = static_cast<const RViewRender*>(EInstRender(ref.view, PART_VIEW));
        if (!scene || !scene->scene || !view || !view->camera)
            return RC_FAIL;
        EdViewInvalidate(scene->scene, view->camera, ref.viewport);
    }
    return RC_OK;
}

extern "C" ResultCode ESBrightnessUpdate(void)
{
    Engine* engine = EngineGet();
    if (!engine)
        return RC_FAIL;
    // Every file is updated and every view repainted, whatever failed on the way.
    ResultCode first = RC_OK;
    for (int32_t s = LHTableHead(engine->openFiles); s >= 0; s = LHTableItemNext(engine->openFiles, s))
        KeepFirst(first, EFileBrightnessUpdate(static_cast<RFile*>(LHTableItemGet(engine->openFiles, s))));
    ResultCode rc = EAllViewsInvalidate();
    return first != RC_OK ? first : rc;
}
