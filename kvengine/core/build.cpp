// Building turns the instance tree of an opened file into renderer objects: the file's
// documents are handed to the declaration walker, and each part gets its light, marker,
// clump, material, texture or camera made or brought up to date from its property record.
#include <stdio.h>
#include "scenebuild.h"
#include "stringids.h"
#include "uishell.h"

namespace {

// Which children a part builds before itself.
bool ChildBuilt(PartKind parent, PartKind child)
{
    switch (parent) {
    case PART_PICTURE:
    case PART_MATERIAL:
    case PART_3D:
        // Lights and views below these kinds are passed over, with everything under them.
        return child != PART_LIGHT && child != PART_VIEW;
    case PART_LIGHT:
        return true;
    default:
        // This leans on the order of the PartKind values: kinds from PART_2D to PART_DOCUMENT
        // build every child, kinds outside that range none. A new kind has to be placed with this
        // in mind.
        return parent >= PART_2D && parent <= PART_DOCUMENT;
    }
}

// The texture of a live picture child and the material of a live material child, the last
// of each in contents order; 1 for an empty entry.
ResultCode ChildrenLook(RPartInst* inst, RTex** texture, RMat** material)
{
    LHTable* contents = inst->contents;
    for (int32_t slot = LHTableHead(contents); slot >= 0; slot = LHTableItemNext(contents, slot)) {
        void* obj = LHTableItemGet(contents, slot);
        if (!obj)
            return RC_FAIL;
        RPartInst* child = EPartInstAt(contents, slot);
        if (!child || !EInstIsLive(child))
            continue;
        // EInstRender is asked for one kind at a time, and null means the child is not of use as
        // that kind. A later picture without a texture sets the result back to null, so the last
        // one wins even when it has nothing to show.
        if (const RPictureRender* p = static_cast<const RPictureRender*>(EInstRender(child, PART_PICTURE)))
            *texture = p->texture;
        // MaterialBuild passes null here because it wants only the texture.
        if (material)
            if (const RMaterialRender* m = static_cast<const RMaterialRender*>(EInstRender(child, PART_MATERIAL)))
                *material = m->material;
    }
    return RC_OK;
}

ResultCode MaterialBuild(RPartInst* inst)
{
    RMaterialRender* r = static_cast<RMaterialRender*>(inst->render);
    if (!r)
        return RC_FAIL;
    // The material is made once and reused by later builds, so whatever already refers to it sees
    // the new values.
    if (!r->material && !(r->material = RenderMaterialCreate()))
        return RC_RENDER;
    EPropMaterial* record = static_cast<EPropMaterial*>(EInstProps(inst));
    // Without a record the material stays as it is, and that is no failure.
    if (!record)
        return RC_OK;
    RTex* texture = nullptr;
    ResultCode rc = ChildrenLook(inst, &texture, nullptr);
    if (rc != RC_OK)
        return rc;
    // This has to come before EBuildMaterial, which is given the same record.
    ETextureSmoothingApply(inst, &record->texture);
    return EBuildMaterial(r->material, texture, record);
}

ResultCode LightBuild(RPartInst* inst)
{
    RLightRender* r = static_cast<RLightRender*>(inst->render);
    EPropLight* record = static_cast<EPropLight*>(EInstProps(inst));
    if (!record)
        return RC_OK;
    if (!r)
        return RC_FAIL;
    ResultCode rc = RC_OK;
    // The marker is made only the first time, but it is placed from the record on every build so
    // that it follows the light. It is tested again below because a successful build may leave
    // none.
    if (!r->marker && (rc = EBuildLightMarker(&r->marker, record)) != RC_OK)
        return rc;
    if (r->marker && (rc = ELightMarkerTransform(r->marker, record)) != RC_OK)
        return rc;
    // The light goes by address so that the build can store one in the render record.
    return EBuildLight(&r->light, record);
}

ResultCode Part3dBuild(RPartInst* inst)
{
    EPropPart* record = static_cast<EPropPart*>(EInstProps(inst));
    if (!record)
        return RC_OK;
    RTex* texture = nullptr;
    RMat* material = nullptr;
    // The children were built before this part, so their textures and materials are already up to
    // date.
    ResultCode rc = ChildrenLook(inst, &texture, &material);
    if (rc != RC_OK)
        return rc;
    const RPart3dRender* r = static_cast<const RPart3dRender*>(inst->render);
    RClump* clump = r ? r->clump : nullptr;
    // A part without a clump skips only the transform; the material step still runs and is given
    // the null clump.
    if (clump && (rc = EBuildPartTransform(clump, record)) != RC_OK)
        return rc;
    return EBuildPartMaterial(inst, clump, material, texture, record);
}

ResultCode ViewBuild(RPartInst* inst)
{
    const RViewRender* r = static_cast<const RViewRender*>(inst->render);
    RCam* camera = r ? r->camera : nullptr;
    EPropView* record = static_cast<EPropView*>(EInstProps(inst));
    ResultCode rc;
    if (!record) {
        // A view without a record looks at the origin from one metre in front.
        rc = ECameraPlace(camera, 1, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        // On both paths the lens is set only after the camera was placed, and a failed placing is
        // returned as it is.
        return rc != RC_OK ? rc : ECameraLensSet(camera, 44.0f, 480, 640);
    }
    rc = ECameraFromView(camera, record);
    return rc != RC_OK ? rc : ECameraViewSet(camera, record, 480, 640);
}

// The progress of a walk from the tail slot T down to slot: 100 / T x (T - slot).
uint16_t Progress(int32_t tail, int32_t slot)
{
    // This also keeps a file whose only slot is 0 from dividing by zero.
    if (tail <= 0)
        return 0;
    // With the tail at slot 4, slot 4 gives 0, slot 3 gives 25 and slot 0 gives 100.
    int32_t v = EFloatTruncate(static_cast<float>(100.0 / tail * (tail - slot)));
    return static_cast<uint16_t>(v < 0 ? 0 : v > 100 ? 100 : v);
}

} // namespace

// Calls EBuildPart for each child, which calls back here for its own children, so the tree is
// built from the bottom up. A parent can then use the textures and materials its children just
// made.
extern "C" ResultCode EBuildPartChildren(RPartInst* inst)
{
    if (!inst)
        return RC_FAIL;
    LHTable* contents = inst->contents;
    for (int32_t slot = LHTableHead(contents); slot >= 0; slot = LHTableItemNext(contents, slot)) {
        void* obj = LHTableItemGet(contents, slot);
        if (!obj)
            return RC_FAIL;
        // Contents can also hold nodes, events and actions, which have nothing to build here.
        if (EDeclCode(obj) != DECL_PART_INST)
            continue;
        RPartInst* child = static_cast<RPartInst*>(obj);
        if (!ChildBuilt(inst->kind, child->kind))
            continue;
        // The first failing child ends the walk, and EBuildPart then leaves the parent unbuilt
        // too.
        ResultCode rc = EBuildPart(child);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

extern "C" ResultCode EBuildPartTransform(RClump* clump, EPropPart* record)
{
    if (!clump || !record)
        return RC_FAIL;
    // From the identity every time, so that building again gives the same matrix.
    ResultCode rc = EClumpMatrixReset(clump);
    if (rc != RC_OK)
        return rc;
    RVec scale = {1.0f, 1.0f, 1.0f};
    // The scale is worked out after the reset, so the clump carries no transform from an earlier
    // build at this point.
    if ((rc = EPartScaleCompute(clump, record->unit, record->size, record->sizeFactor, &scale.x)) != RC_OK)
        return rc;
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    // Points are row vectors: scaled, turned about X, then Y, then Z, then moved.
    static const RVec kAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // Replacing sets the matrix to the scale alone; each later step is combined after it. Without
    // a turn, a point at x = 1 with scale 2 and position 5 lands at 1 x 2 + 5 = 7, whereas moving
    // first would give (1 + 5) x 2 = 12.
    RenderMatrixScale(m, &scale, RCOMBINE_REPLACE);
    for (int i = 0; i < 3; ++i)
        RenderMatrixRotate(m, &kAxes[i], record->orientation[i], RCOMBINE_AFTER);
    const RVec position = {record->position[0], record->position[1], record->position[2]};
    RenderMatrixTranslate(m, &position, RCOMBINE_AFTER);
    // The clump's matrix was reset above, so the result is m alone. The clump has taken it in by
    // now, and m can be destroyed.
    RenderClumpTransform(clump, m, RCOMBINE_AFTER);
    RenderMatrixDestroy(m);
    return RC_OK;
}

extern "C" ResultCode EBuildPart(RPartInst* inst)
{
    if (!inst)
        return RC_FAIL;
    // A deleted or gone part counts as done, children included, so it does not stop its siblings.
    if (!EInstIsLive(inst))
        return RC_OK;
    ResultCode rc = EBuildPartChildren(inst);
    if (rc != RC_OK)
        return rc;
    switch (inst->kind) {
    case PART_PICTURE: {
        const RPictureRender* r = static_cast<const RPictureRender*>(inst->render);
        const EPropTexture* record = static_cast<const EPropTexture*>(EInstProps(inst));
        // A picture without a texture or a record has nothing to set and is no failure.
        return r && r->texture && record ? EBuildTextureOptions(nullptr, r->texture, record) : RC_OK;
    }
    case PART_MATERIAL:
        return MaterialBuild(inst);
    case PART_LIGHT:
        return LightBuild(inst);
    case PART_3D:
        return Part3dBuild(inst);
    case PART_VIEW:
        return ViewBuild(inst);
    // Other kinds have no step of their own; building their children was all there was to do.
    default:
        return RC_OK;
    }
}

extern "C" ResultCode EBuildFile(RFile* file, int32_t index)
{
    // The progress bar is hidden on the early exits as well, so a caller that already showed it is
    // not left with it on screen.
    if (!file || index == -1) {
        SEProgressBarHide();
        return RC_FAIL;
    }
    // One view map serves as the pattern for all documents of the file. It carries the file's
    // index and the current document's slot to EBuildDecl, and is deleted here at the end.
    EViewMap* templ = EViewMapNew();
    if (!templ) {
        SEProgressBarHide();
        return RC_NOMEM;
    }
    templ->openFileIndex = index;
    // The file's own name comes first, then that of its underlying file. The text shown starts
    // after the type character.
    UStr name = file->name ? file->name : file->file ? file->file->name : nullptr;
    SEProgressBarDisplay();
    EProgressBarTextShow(IDS_PROGRESS_BUILDING, name ? name + 1 : "");
    SEProgressBarValueReset();

    LHTable* decls = file->decls;
    int32_t tail = LHTableTail(decls);
    bool built = false, documents = false;
    ResultCode first = RC_OK;
    // The walk runs from the last slot to the first, which is the direction Progress counts in.
    for (int32_t slot = tail; slot >= 0; slot = LHTableItemPrev(decls, slot)) {
        RPartInst* inst = EPartInstAt(decls, slot);
        if (!inst)
            continue;
        if (inst->kind == PART_DOCUMENT) {
            printf("EBuildFile: bunny being added...\n");
            // The slot must be set before each EBuildDecl call, because the same map is used again
            // for the next document.
            templ->documentSlot = slot;
            ResultCode rc = EBuildDecl(file, templ, inst, inst, nullptr);
            printf("EBuildFile: bunny added\n");
            documents = true;
            // One document that builds is enough for the file to count as built; only the first
            // failure is kept.
            built = built || rc == RC_OK;
            if (rc != RC_OK && first == RC_OK)
                first = rc;
            // Nesting deeper than a view's paths can hold refuses the whole file.
            if (rc == RC_FILE_INVALID) {
                built = false;
                first = rc;
                break;
            }
        } else if (inst->kind != PART_CONTAINER) {
            printf("Error: unsupported file-level inst type: %lx\n", static_cast<unsigned long>(inst->kind));
        }
        SEProgressBarValueSet(Progress(tail, slot));
    }
    fflush(stdout);
    ResultCode rc = EViewMapDel(templ);
    SEProgressBarHide();
    // A failure is reported only when there were documents and none counts as built. If one of
    // three fails, or the file has no documents, the result is that of deleting the view map.
    if (documents && !built)
        return first;
    return rc;
}
