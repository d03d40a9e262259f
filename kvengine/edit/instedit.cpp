// Instance editing across open files: a change is written as initialisers into the
// declaration of the scene that holds the part (which may sit in another open file), the
// declaration is recompiled and relinked, and the render objects are rebuilt. Deleting takes
// render objects out of the scene but keeps them for undo.
#include <stdlib.h>
#include <initializer_list>
#include "../core/scenebuild.h"

namespace {

// Compares addresses, not contents, and gives -1 when the object is not in the table. The slot
// numbers found this way become the steps of instance paths.
int32_t SlotOf(LHTable* table, const void* obj)
{
    for (int32_t slot = LHTableHead(table); table && slot >= 0; slot = LHTableItemNext(table, slot))
        if (LHTableItemGet(table, slot) == obj)
            return slot;
    return -1;
}

void BoxAndGridRefresh(RPartInst* scene)
{
    if (!scene)
        return;
    ESceneBoxCompute(scene);
    EdGridRefresh(scene);
}

// The twin is the matching instance in the declaration; both must carry the same state, or the
// live tree and the declaration would disagree on whether the part is deleted.
void StateSet(RPartInst* inst, RPartState state)
{
    inst->state = state;
    if (inst->twin)
        inst->twin->state = state;
}

// The definition of a picture or background whose render data a deep removal frees.
ResultCode DefOf(RFile* file, RPartInst* inst, RPartDef** def)
{
    RFile* defFile = nullptr;
    void* found = nullptr;
    // RC_FOUND_BY_ID is a success that took another route, so it is let through and reported to
    // the caller as RC_OK.
    ResultCode rc = RDefFromInst(file, inst, &defFile, &found);
    if (rc != RC_OK && rc != RC_FOUND_BY_ID)
        return rc;
    if (EDeclCode(found) != DECL_PART_DEF)
        return RC_FAIL;
    *def = static_cast<RPartDef*>(found);
    return RC_OK;
}

// Forgets a picture's shared handles in a record that borrowed or owned them.
void PictureForget(RPictureRender* r, const RPictureRender* owner)
{
    if (!r)
        return;
    // The owner argument must hold the handle values from before the release, so that a borrowed
    // copy can be recognised by comparing with it.
    if (r->texture == owner->texture || r == owner)
        r->texture = nullptr;
    if (r->lentTexture == owner->texture)
        r->lentTexture = nullptr;
    if (r->gdi == owner->gdi || r == owner)
        r->gdi = RGDI_UNSET;
    if (r->lentGdi == owner->gdi)
        r->lentGdi = RGDI_UNSET;
    if (r->bytes == owner->bytes || r == owner) {
        r->bytes = nullptr;
        r->size = 0;
    }
    if (r->lentBytes == owner->bytes)
        r->lentBytes = nullptr;
}

ResultCode PictureRemoveDeep(RFile* file, RPartInst* inst)
{
    RPartDef* def = nullptr;
    ResultCode rc = DefOf(file, inst, &def);
    if (rc != RC_OK)
        return rc;
    // The definition is marked deleted even when it has no render data to free.
    def->state = PARTSTATE_DELETED;
    RPictureRender* r = static_cast<RPictureRender*>(def->render);
    if (!r)
        return RC_OK;
    // A copy is taken because the record's own fields are cleared below, while the comparisons
    // still need the old values.
    RPictureRender owner = *r;
    if (owner.texture)
        RenderTextureDestroy(owner.texture);
    // Both null and RGDI_UNSET stand for no bitmap.
    if (owner.gdi && owner.gdi != RGDI_UNSET)
        DeleteObject(owner.gdi);
    free(owner.bytes);
    // Whoever else named them must not free them again.
    for (RPartInst* twin : {inst, inst->twin})
        if (twin && twin->kind == PART_PICTURE)
            PictureForget(static_cast<RPictureRender*>(twin->render), &owner);
    PictureForget(r, &owner);
    return RC_OK;
}

ResultCode BackgroundRemoveDeep(RFile* file, RPartInst* inst)
{
    RPartDef* def = nullptr;
    ResultCode rc = DefOf(file, inst, &def);
    if (rc != RC_OK)
        return rc;
    def->state = PARTSTATE_DELETED;
    RBackgroundRender* r = static_cast<RBackgroundRender*>(def->render);
    if (!r)
        return RC_OK;
    RRas* raster = r->raster;
    if (raster)
        RenderRasterDestroy(raster);
    // The instance and its twin may hold the same raster, as their own or as a lent one; both
    // fields are cleared so that neither points at the destroyed raster.
    for (RPartInst* twin : {inst, inst->twin}) {
        RBackgroundRender* t = twin ? static_cast<RBackgroundRender*>(EInstRender(twin, PART_BACKGROUND)) : nullptr;
        if (!t)
            continue;
        if (t->raster == raster)
            t->raster = nullptr;
        if (t->lentRaster == raster)
            t->lentRaster = nullptr;
    }
    r->raster = nullptr;
    return RC_OK;
}

ResultCode MaterialRemoveDeep(RFile* file, RPartInst* scene, RPartInst* inst)
{
    RPartDef* def = nullptr;
    ResultCode rc = DefOf(file, inst, &def);
    if (rc != RC_OK)
        return rc;
    def->state = PARTSTATE_DELETED;
    LHTable* contents = inst->contents;
    // Pictures inside the material are removed deeply as well, through EdInstRenderRemove. A
    // failure stops the walk, and the pictures already done stay removed.
    for (int32_t slot = LHTableHead(contents); contents && slot >= 0; slot = LHTableItemNext(contents, slot)) {
        RPartInst* child = EPartInstAt(contents, slot);
        if (!child || child->kind != PART_PICTURE)
            continue;
        // EdInstRenderRemove refuses a null file, so a child without one takes the material's.
        if (!child->file)
            child->file = inst->file;
        if ((rc = EdInstRenderRemove(child->file, scene, child, 1)) != RC_OK)
            return rc;
    }
    return RC_OK;
}

// A light whose type or colour changed gets a new light and marker: the renderer cannot change
// a light's kind, the marker is drawn in the light's colour, and nothing may keep the old
// handles.
ResultCode LightRenew(RPartInst* inst, RPartInst* scene)
{
    // The same record is read again after EBuildPart, so the build has to refill it in place
    // rather than replace it.
    RLightRender* r = static_cast<RLightRender*>(EInstRender(inst, PART_LIGHT));
    if (!r)
        return RC_FAIL;
    // A spot or directional light pointing nowhere gets a direction its marker can show.
    if (auto* own = static_cast<EPropLight*>(EInstProps(inst));
        own && (own->type == 1 || own->type == 2) && own->direction[0] == 0.0f && own->direction[1] == 0.0f &&
        own->direction[2] == 0.0f) {
        // This comes before EBuildPart so that the new light and marker are made with it: (0, 0,
        // 0) becomes (-1, -1, 0).
        own->direction[0] = -1.0f;
        own->direction[1] = -1.0f;
    }
    // Each object leaves the scene before it is destroyed, and its pointer is cleared at once, so
    // that a failed build leaves no stale handle behind.
    if (r->marker) {
        RenderClumpRemove(r->marker);
        RenderClumpDestroy(r->marker);
        r->marker = nullptr;
    }
    if (r->light) {
        RenderLightRemove(r->light);
        RenderLightDestroy(r->light);
        r->light = nullptr;
    }
    ResultCode rc = EBuildPart(inst);
    if (rc != RC_OK)
        return rc;
    // Without a render scene the light is still rebuilt, just not added anywhere, and the result
    // is RC_OK.
    RScene* rw = ESceneRwGet(scene);
    if (rw && r->light && !RenderSceneLightAdd(rw, r->light))
        return RC_RENDER;
    if (rw && r->marker && !RenderSceneClumpAdd(rw, r->marker))
        return RC_RENDER;
    return RC_OK;
}

// Compiles the scene definition and every document that uses it, and gives each document
// instance the new data, relinked: every open file then shows the definition as it now is.
// The document instances are handed out (C heap) for the caller to free.
ResultCode DocumentsRelink(RPartDef* def, RPartInst*** docInsts, int32_t* docInstCount)
{
    // The scene definition is compiled before the documents, since they take its compiled form
    // into their own.
    ResultCode rc = RDeclContentsCompile(def->file, def, def);
    if (rc != RC_OK)
        return rc;
    RPartDef** docs = nullptr;
    int32_t docCount = 0;
    rc = RPartDocDefsWithSceneFind(def, &docs, &docCount);
    for (int32_t i = 0; rc == RC_OK && i < docCount; ++i)
        rc = RDeclContentsCompile(docs[i]->file, docs[i], docs[i]);
    if (rc == RC_OK)
        rc = RPartDocInstsOfDefsFind(docs, docCount, docInsts, docInstCount);
    for (int32_t i = 0; rc == RC_OK && i < *docInstCount; ++i) {
        RPartInst* doc = (*docInsts)[i];
        RPartDef* docDef = doc->def;
        // A document instance may not have its definition at hand; it is then looked up, and found
        // by id counts as found.
        if (!docDef) {
            RFile* docDefFile = nullptr;
            void* found = nullptr;
            rc = RDefFromInst(doc->file, doc, &docDefFile, &found);
            if (rc == RC_FOUND_BY_ID)
                rc = RC_OK;
            docDef = static_cast<RPartDef*>(found);
        }
        // The instance's data is reallocated before the relink, so that the relink works on
        // storage that fits the newly compiled definition.
        if (rc == RC_OK)
            rc = RPartDefDocDataRealloc(doc->file, doc, docDef);
        if (rc == RC_OK)
            rc = RDeclContentsRelink(doc->file, docDef, doc, doc);
    }
    // The definition list is freed here on every path after the search, but the instance list
    // belongs to the caller even when the result is an error.
    free(docs);
    return rc;
}

// Rebuilds the live twins that other instance trees show of a changed declaration instance.
ResultCode OtherTwinsRebuild(RPartDef* def, RPartInst* scene, RPartInst* edited, RPartInst** docs,
                             int32_t docCount, bool kindChanged, bool boxFlag)
{
    RPartInst** scenes = nullptr;
    int32_t sceneCount = 0;
    ResultCode rc = RPartSceneInstInDocInstFind(def, docs, docCount, &scenes, &sceneCount);
    for (int32_t i = 0; rc == RC_OK && i < sceneCount; ++i) {
        RPartInst* other = scenes[i];
        // The scene being edited was already rebuilt by the caller.
        if (other == scene)
            continue;
        LHTable* t = other->contents;
        for (int32_t slot = t ? LHTableHead(t) : -1; rc == RC_OK && slot >= 0; slot = LHTableItemNext(t, slot)) {
            RPartInst* twin = EPartInstAt(t, slot);
            // Instances in different trees belong together when they share one declaration twin.
            // If the edited part and a part of another open document both point at the same
            // declaration instance, the second is the one to rebuild here.
            if (!twin || twin == edited || twin->twin != edited->twin)
                continue;
            rc = kindChanged ? LightRenew(twin, other) : EBuildPart(twin);
        }
        // Done once for each scene, after its parts are rebuilt, so that the box takes in their
        // new shapes.
        if (rc == RC_OK && boxFlag)
            BoxAndGridRefresh(other);
    }
    free(scenes);
    return rc;
}

} // namespace

extern "C" RScene* ESceneRwGet(RPartInst* scene)
{
    const RSceneRender* r = static_cast<const RSceneRender*>(EInstRender(scene, PART_SCENE));
    return r ? r->scene : nullptr;
}

// The definition may sit in another open file than the instance, so its file is handed out as
// well; callers need that file's declaration table. The def result is written on success alone.
extern "C" ResultCode EdSceneDefFind(RFile* file, RPartInst* scene, RFile** defFile, RPartDef** def)
{
    void* found = nullptr;
    ResultCode rc = RDefFromInst(file, scene, defFile, &found);
    if (rc == RC_FOUND_BY_ID)
        rc = RC_OK;
    if (rc != RC_OK)
        return rc;
    if (EDeclCode(found) != DECL_PART_DEF || !*defFile)
        return RC_FAIL;
    *def = static_cast<RPartDef*>(found);
    return RC_OK;
}

// Lights and 3D parts are taken out of the render scene but not destroyed, so EdInstRenderRestore
// can put them back. A deep value of 1 also frees the image data of pictures and backgrounds, and
// of the pictures inside a material; restoring does not bring that back.
extern "C" ResultCode EdInstRenderRemove(RFile* file, RPartInst* scene, RPartInst* inst, int32_t deep)
{
    if (!file || !inst)
        return RC_FAIL;
    RScene* rw = ESceneRwGet(scene);
    ResultCode rc = RC_OK;
    switch (inst->kind) {
    case PART_LIGHT:
        if (const RLightRender* r = static_cast<const RLightRender*>(inst->render); rw && r) {
            if (r->marker && !RenderClumpRemove(r->marker))
                return RC_RENDER;
            if (r->light && !RenderLightRemove(r->light))
                return RC_RENDER;
        }
        break;
    case PART_3D:
        if (const RPart3dRender* r = static_cast<const RPart3dRender*>(inst->render); rw && r && r->clump)
            if (!RenderClumpRemove(r->clump))
                return RC_RENDER;
        break;
    case PART_PICTURE:
        if (deep == 1)
            rc = PictureRemoveDeep(file, inst);
        break;
    case PART_MATERIAL:
        if (deep == 1)
            rc = MaterialRemoveDeep(file, scene, inst);
        break;
    case PART_BACKGROUND:
        if (deep == 1)
            rc = BackgroundRemoveDeep(file, inst);
        break;
    default:
        break;
    }
    if (rc != RC_OK)
        return rc;
    // The state changes after the render step has succeeded, so an error above leaves the instance
    // marked as it was. Without a render scene there is nothing to take out, and the instance is
    // still marked deleted.
    StateSet(inst, PARTSTATE_DELETED);
    if (inst->kind == PART_LIGHT || inst->kind == PART_3D)
        BoxAndGridRefresh(scene);
    return RC_OK;
}

// Reverses a removal that was not deep: the kept light, marker or clump goes back into the scene.
// For other kinds only the state is set back to live.
extern "C" ResultCode EdInstRenderRestore(RFile* file, RPartInst* scene, RPartInst* inst)
{
    if (!file || !inst)
        return RC_FAIL;
    RScene* rw = ESceneRwGet(scene);
    if (inst->kind == PART_LIGHT) {
        const RLightRender* r = static_cast<const RLightRender*>(inst->render);
        if (rw && r && r->marker && !RenderSceneClumpAdd(rw, r->marker))
            return RC_RENDER;
        if (rw && r && r->light && !RenderSceneLightAdd(rw, r->light))
            return RC_RENDER;
    } else if (inst->kind == PART_3D) {
        const RPart3dRender* r = static_cast<const RPart3dRender*>(inst->render);
        if (rw && r && r->clump && !RenderSceneClumpAdd(rw, r->clump))
            return RC_RENDER;
    }
    StateSet(inst, PARTSTATE_LIVE);
    if (inst->kind == PART_LIGHT || inst->kind == PART_3D)
        BoxAndGridRefresh(scene);
    return RC_OK;
}

// Changes the declaration first and the live objects after it: new initialisers, recompile,
// relink, rebuild, then the other open documents. The mask picks the properties to write from the
// record. An error part way returns at once and does not undo the steps already done.
extern "C" ResultCode EdInstPropsApply(RPartInst* inst, RFile* file, RPartInst* scene, void* record, uint32_t mask,
                                       int32_t boxFlag)
{
    if (!inst || !file || !scene)
        return RC_FAIL;
    RFile* defFile = nullptr;
    RPartDef* def = nullptr;
    ResultCode rc = EdSceneDefFind(file, scene, &defFile, &def);
    if (rc != RC_OK)
        return rc;
    RPartInst* twin = inst->twin;
    int32_t defSlot = RDeclFind(defFile->decls, def, nullptr);
    int32_t twinSlot = twin ? SlotOf(def->contents, twin) : -1;
    if (defSlot < 0 || twinSlot < 0)
        return RC_FAIL;
    // The path leads from the file's declarations to the instance: a definition in slot 4 holding
    // the twin in slot 7 gives 4, 7 with length 2.
    uint16_t prefix[RINSTPATH_MAX] = {static_cast<uint16_t>(defSlot), static_cast<uint16_t>(twinSlot)};
    if (inst->kind == PART_LIGHT) {
        // Old initialisers for the masked properties go before the new ones are added, so that a
        // property is not initialised twice.
        rc = EdLightInstInitsRemove(twin, mask);
        if (rc == RC_OK)
            rc = EdLightInstInitsAdd(twin, prefix, 2, mask, static_cast<const EPropLight*>(record));
    } else if (inst->kind == PART_3D) {
        rc = EdPartInstInitsRemove(twin, mask);
        if (rc == RC_OK)
            rc = EdPartInstInitsAdd(twin, prefix, 2, mask, static_cast<const EPropPart*>(record));
    }
    if (rc == RC_OK)
        rc = RDeclContentsRecompile(defFile, def, twin);
    if (rc == RC_OK)
        rc = RDeclContentsRelink(defFile, twin, scene, inst);
    if (rc != RC_OK)
        return rc;
    // A new type or colour gets the light and its marker made anew (the marker shows both).
    bool kindChanged = inst->kind == PART_LIGHT && (mask & 0x3);
    rc = kindChanged ? LightRenew(inst, scene) : EBuildPart(inst);
    if (rc != RC_OK)
        return rc;
    // Other open files that show the scene get the change as well; relinking gives every
    // document the declared records again, so the scene boxes are computed after it.
    RPartInst** docs = nullptr;
    int32_t docCount = 0;
    rc = DocumentsRelink(def, &docs, &docCount);
    if (rc == RC_OK)
        rc = OtherTwinsRebuild(def, scene, inst, docs, docCount, kindChanged, boxFlag && mask);
    // Freed before the result is looked at, so an error doesn't leak the list; it is null if
    // DocumentsRelink stopped before making one.
    free(docs);
    // OtherTwinsRebuild skips the edited scene, so its box and grid are refreshed here.
    if (rc == RC_OK && boxFlag && mask)
        BoxAndGridRefresh(scene);
    return rc;
}

extern "C" ResultCode EdMaterialAssignsRemove(RPartInst* part)
{
    if (!part)
        return RC_FAIL;
    LHTable* table = part->contents;
    for (int32_t slot = table ? LHTableHead(table) : -1, next; slot >= 0; slot = next) {
        // The next slot is read before the current entry can be taken out of the table.
        next = LHTableItemNext(table, slot);
        void* obj = LHTableItemGet(table, slot);
        if (EDeclCode(obj) != DECL_INST_INIT)
            continue;
        RInstInit* init = static_cast<RInstInit*>(obj);
        int32_t match = 0;
        // An initialiser that can't be matched is skipped like one that doesn't match, not
        // reported as an error.
        if (EdMaterialAssignMatch(init->target.steps, init->target.length, &match) != RC_OK || !match)
            continue;
        // Taking the initialiser out of the table hands it over to this function, which then
        // deletes it. Getting a different object back means the slot did not hold what was
        // examined, and the removal stops.
        if (RInstInitSubFromDecl(part, slot) != init)
            return RC_FAIL;
        ResultCode rc = RInstInitDel(init);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

// The part must be the declaration instance directly in the definition's contents, and the
// material must be directly in the part's. Assignments already there are left alone;
// EdMaterialAssignsRemove is what clears them.
extern "C" ResultCode EdMaterialAssignAdd(RFile* file, RPartInst* scene, RFile* defFile, RPartDef* def,
                                          RPartInst* material, RPartInst* part)
{
    if (!file || !scene || !defFile || !def || !material || !part)
        return RC_FAIL;
    int32_t defSlot = RDeclFind(defFile->decls, def, nullptr);
    int32_t partSlot = SlotOf(def->contents, part);
    int32_t materialSlot = SlotOf(part->contents, material);
    if (defSlot < 0 || partSlot < 0 || materialSlot < 0)
        return RC_FAIL;
    // With the definition in slot 4, the part in slot 7 and the material in slot 2, the target
    // path is 4, 7 and the source path is 4, 7, 2, the last step carrying the RINSTPATH_OWN flag.
    uint16_t target[RINSTPATH_MAX] = {static_cast<uint16_t>(defSlot), static_cast<uint16_t>(partSlot)};
    uint16_t source[RINSTPATH_MAX] = {static_cast<uint16_t>(defSlot), static_cast<uint16_t>(partSlot),
                                      static_cast<uint16_t>(materialSlot | RINSTPATH_OWN)};
    return EdMaterialAssignMake(part, target, 2, source, 3);
}

extern "C" ResultCode EdRebuildAllOpenFiles(RPartInst* scene, RPartDef* def, RPartInst** made, int32_t count)
{
    if (!scene || !def || count < 0 || (count > 0 && !made))
        return RC_FAIL;
    RPartInst** docs = nullptr;
    int32_t docCount = 0;
    // The documents are relinked before anything is built, so that the builds below see the new
    // declared data. The instance list is not needed here and is freed straight away.
    ResultCode rc = DocumentsRelink(def, &docs, &docCount);
    free(docs);
    for (int32_t i = 0; rc == RC_OK && i < count; ++i) {
        RPartInst* inst = made[i];
        if (!inst)
            continue;
        RPartInst* parent = static_cast<RPartInst*>(inst->parent);
        // A picture or material has no build of its own here; its parent is rebuilt to take it in.
        // The other kinds handled are built by themselves under the parent.
        switch (inst->kind) {
        case PART_PICTURE:
        case PART_MATERIAL:
            rc = EBuildPart(parent);
            break;
        case PART_LIGHT:
            rc = EBuildDeclLight(parent, inst);
            break;
        case PART_3D:
            rc = EBuildDecl3d(parent, inst);
            break;
        case PART_VIEW:
            rc = EBuildInsertedView(inst->file, parent, inst);
            break;
        default:
            break;
        }
    }
    if (rc != RC_OK)
        return rc;
    // The views are drawn last, once the builds, the scene box and the grid have all succeeded; an
    // error before that returns without redrawing.
    if ((rc = ESceneBoxCompute(scene)) != RC_OK || (rc = EdGridRefresh(scene)) != RC_OK)
        return rc;
    return ESViewRenderAllOpenViews(1);
}
