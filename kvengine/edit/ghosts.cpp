// The ghosts of a running drag: copies of the dragged lights and 3D parts (clump, light, box,
// handles, faces and a working record) that the drag moves while the document stays as it was.
#include <stdlib.h>
#include <string.h>
#include "../core/scenebuild.h"

namespace {

LList* gDragList = nullptr;  // null exactly while no ghost exists

EdDragItem* GhostOf(LListItem* item)
{
    return item ? static_cast<EdDragItem*>(item->data) : nullptr;
}

// The two sizes are enough because EdDragItemAdd lets in only lights and 3D parts.
size_t RecordSize(int32_t kind)
{
    return kind == PART_LIGHT ? sizeof(EPropLight) : sizeof(EPropPart);
}

void ClumpDestroy(RClump* clump)
{
    if (!clump)
        return;
    // The clump leaves its scene before it is destroyed, so that the scene keeps no pointer to it.
    RenderClumpRemove(clump);
    RenderClumpDestroy(clump);
}

// Everything the ghost owns goes; the source objects stay the instance's.
ResultCode GhostEmpty(EdDragItem* g)
{
    // Each piece may be missing, as this also clears a ghost whose GhostFill stopped halfway.
    ClumpDestroy(g->box);
    ClumpDestroy(g->ghostClump);
    if (g->ghostLight) {
        RenderLightRemove(g->ghostLight);
        RenderLightDestroy(g->ghostLight);
    }
    free(g->record);
    if (g->faces)
        EdFaceListDel(g->faces);
    // A failure to delete the handles is kept and returned only after the fields are cleared, so
    // the rest is released in any case.
    ResultCode rc = g->handles ? EdHandleListDel(g->handles) : RC_OK;
    g->box = g->ghostClump = nullptr;
    g->ghostLight = nullptr;
    g->record = nullptr;
    g->faces = g->handles = nullptr;
    return rc;
}

// Keeps gDragList null while there is no ghost, which the other functions here take as "no drag".
// Called after each removal and after a failed add.
void ListFreeIfEmpty()
{
    if (gDragList && gDragList->count == 0) {
        LListDel(gDragList);
        gDragList = nullptr;
    }
}

// Each piece is stored in the ghost as soon as it exists, so on failure this just returns and
// EdDragItemAdd releases the pieces through GhostEmpty. The record has to be copied before the box
// and the faces are made, since the lock bits and the face word are read from the copy.
ResultCode GhostFill(EdDragItem* g, RClump* source, RLight* light, const float* start)
{
    RScene* scene = ESceneRwGet(g->scene);
    if (!scene)
        return RC_FAIL;
    if (!(g->ghostClump = RenderClumpDuplicate(source)))
        return RC_RENDER;
    RenderSceneClumpAdd(scene, g->ghostClump);

    const size_t size = RecordSize(g->kind);
    const void* live = EInstProps(g->inst);
    if (!live)
        return RC_FAIL;
    if (!(g->record = malloc(size)))
        return RC_NOMEM;
    memcpy(g->record, live, size);

    // Yellow, red for a part with any lock bit, as the selection boxes are.
    const EPropPart* part = g->kind == PART_3D ? static_cast<const EPropPart*>(g->record) : nullptr;
    const float green = part && (part->lock & LOCK_ALL) ? 0.0f : 1.0f;
    if (!(g->box = EBBoxCreateRotated(source, 1.0f, green, 0.0f, 1.0f, 2)))
        return RC_RENDER;
    RenderSceneClumpAdd(scene, g->box);

    int32_t lightKind = 0;
    if (g->kind == PART_LIGHT) {
        if (!(g->ghostLight = RenderLightDuplicate(light)))
            return RC_RENDER;
        RenderSceneLightAdd(scene, g->ghostLight);
        // The light's kind goes to EdHandlesBuild; for a 3D part it stays 0.
        lightKind = RenderLightKindGet(g->ghostLight);
        // Set for lights only, so removing and restoring the sources leaves this step out for 3D
        // parts.
        g->sourceLight = light;
    } else {
        // The faces are measured on the new box, not on the source clump.
        float corners[24], points[21];
        ResultCode rc = EdFacePointsGet(g->box, corners, points);
        if (rc != RC_OK)
            return rc;
        if (!(g->faces = EdFaceListNew()))
            return RC_NOMEM;
        if ((rc = EdFaceListBuild(g->faces, part->faces, points)) != RC_OK) {
            EdFaceListDel(g->faces);
            // Cleared so that GhostEmpty does not delete the same list again; the handles below
            // are treated likewise.
            g->faces = nullptr;
            return rc;
        }
        if ((rc = ETextureTilingApply(g->inst, g->ghostClump, &part->material.texture)) != RC_OK)
            return rc;
    }

    if (!(g->handles = EdHandleListNew()))
        return RC_NOMEM;
    if (ResultCode rc = EdHandlesBuild(g->handles, g->box, g->scene, g->inst, lightKind); rc != RC_OK) {
        EdHandleListDel(g->handles);
        g->handles = nullptr;
        return rc;
    }
    g->sourceClump = source;
    g->changed = 0;
    // A selected item's ghost starts where its object is; a catalog ghost goes to the plane.
    return EdDragItemMoveTo(g, start);
}

// Runs the step from the tail to the head, so the lead ghost comes first. The first failure ends
// the walk and leaves the remaining ghosts untouched. A step must not take its ghost out of the
// list, because the walk goes on from that item. No list at all counts as success.
ResultCode ForEachGhost(ResultCode (*step)(EdDragItem*))
{
    if (!gDragList)
        return RC_OK;
    // An empty list should not exist, as ListFreeIfEmpty drops it, so it is reported as a failure.
    if (!LListTail(gDragList))
        return RC_FAIL;
    for (LListItem* i = LListTail(gDragList); i; i = LListItemPrev(i))
        if (EdDragItem* g = GhostOf(i))
            if (ResultCode rc = step(g); rc != RC_OK)
                return rc;
    return RC_OK;
}

EditModeFlags ModeNow()
{
    EditModeFlags mode = 0;
    EdModeGet(&mode);
    return mode;
}

} // namespace

extern "C" LList* EdDragListGet(void)
{
    return gDragList;
}

// The lead is the tail of the list, where EdDragListMake puts the grabbed item's ghost. Null when
// nothing is dragged.
extern "C" EdDragItem* EdDragLeadGet(void)
{
    return gDragList ? GhostOf(LListTail(gDragList)) : nullptr;
}

extern "C" EdDragItem* EdDragItemFind(RPartInst* inst)
{
    if (!gDragList)
        return nullptr;
    for (LListItem* i = LListHead(gDragList); i; i = LListItemNext(i))
        if (EdDragItem* g = GhostOf(i); g && g->inst == inst)
            return g;
    return nullptr;
}

// Having no ghost for the instance is a success, so EdDragItemAdd can call this unconditionally.
// When the last ghost goes, the list goes with it.
extern "C" ResultCode EdDragItemRemove(RPartInst* inst)
{
    if (!gDragList)
        return RC_OK;
    for (LListItem* i = LListHead(gDragList); i; i = LListItemNext(i)) {
        EdDragItem* g = GhostOf(i);
        if (!g || g->inst != inst)
            continue;
        // The item is unlinked before the ghost is freed, so the list never holds a dead pointer,
        // whatever GhostEmpty returns.
        LListItemSub(gDragList, i);
        ResultCode rc = GhostEmpty(g);
        free(g);
        ListFreeIfEmpty();
        return rc;
    }
    return RC_OK;
}

// Makes one ghost and puts it at the tail. An instance that already has a ghost gets a new one in
// its place, which thereby becomes the lead. Start is the position the ghost is first moved to.
extern "C" ResultCode EdDragItemAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file,
                                    const float* start)
{
    if (!inst || !start || (inst->kind != PART_LIGHT && inst->kind != PART_3D))
        return RC_FAIL;
    RClump* source = nullptr;
    RLight* light = nullptr;
    if (inst->kind == PART_3D) {
        RPart3dRender* r = static_cast<RPart3dRender*>(inst->render);
        source = r ? r->clump : nullptr;
    } else if (RLightRender* r = static_cast<RLightRender*>(inst->render)) {
        source = r->marker;
        light = r->light;
    }
    // A light needs both its marker, which is copied as the ghost's clump, and the light itself.
    if (!source || (inst->kind == PART_LIGHT && !light))
        return RC_FAIL;
    // A light's ghost shows its marker also where the scene hides the markers.
    if (inst->kind == PART_LIGHT)
        RenderClumpVisibilitySet(source, 2);
    // This has to come before the list is created: removing the only ghost also deletes the list,
    // and the next step then makes a new one.
    if (ResultCode rc = EdDragItemRemove(inst); rc != RC_OK)
        return rc;
    if (!gDragList && !(gDragList = LListNew()))
        return RC_NOMEM;
    // The zeroed memory is what lets GhostEmpty tell the pieces that were made from those that
    // were not.
    EdDragItem* g = static_cast<EdDragItem*>(calloc(1, sizeof(EdDragItem)));
    if (!g) {
        ListFreeIfEmpty();
        return RC_NOMEM;
    }
    g->inst = inst;
    g->file = file;
    g->scene = scene;
    g->view = view;
    g->kind = inst->kind;
    // GhostFill reads the instance, scene and kind from the ghost, so they are set above.
    ResultCode rc = GhostFill(g, source, light, start);
    if (rc == RC_OK && !LListItemAdd(gDragList, nullptr, g))
        rc = RC_FAIL;
    if (rc != RC_OK) {
        GhostEmpty(g);
        free(g);
        ListFreeIfEmpty();
    }
    return rc;
}

// The grabbed instance must itself be selected. With A, B and C selected and B grabbed, the ghosts
// are made as A, B, C, and making B again drops its first ghost and leaves A, C, B. A single
// selected item skips the loop and is made once. After a failure the ghosts already made stay
// until EdDragListDestroy. A null selection succeeds and makes nothing.
extern "C" ResultCode EdDragListMake(LList* selection, RPartInst* grabbed)
{
    if (!selection)
        return RC_OK;
    EdSelListEntry* grabbedEntry = EdSelListItem(grabbed);
    if (!grabbedEntry || !LListHead(selection))
        return RC_FAIL;
    auto make = [](EdSelListEntry* e) -> ResultCode {
        RClump* object = nullptr;
        if (e->inst->kind == PART_3D) {
            RPart3dRender* r = static_cast<RPart3dRender*>(e->inst->render);
            object = r ? r->clump : nullptr;
        } else if (RLightRender* r = static_cast<RLightRender*>(e->inst->render)) {
            object = r->marker;
        }
        // The start is the object's present position: the clump of a 3D part, the marker of a
        // light.
        RVec p{};
        if (!object || !RenderClumpPositionGet(object, &p))
            return RC_FAIL;
        const float start[3] = {p.x, p.y, p.z};
        return EdDragItemAdd(e->inst, e->scene, e->view, e->file, start);
    };
    if (selection->count > 1)
        for (LListItem* i = LListHead(selection); i; i = LListItemNext(i))
            if (EdSelListEntry* e = static_cast<EdSelListEntry*>(i->data))
                if (ResultCode rc = make(e); rc != RC_OK)
                    return rc;
    // Made again last, the grabbed item's ghost is the tail: the lead.
    return make(grabbedEntry);
}

// Frees the ghosts from the tail on. If one of them reports a failure, it is already gone but
// those before it remain, and another call goes on with them.
extern "C" ResultCode EdDragListDestroy(void)
{
    if (!gDragList)
        return RC_OK;
    if (!LListTail(gDragList))
        return RC_FAIL;
    while (LListItem* tail = LListTail(gDragList)) {
        EdDragItem* g = GhostOf(tail);
        LListItemSub(gDragList, tail);
        ResultCode rc = g ? GhostEmpty(g) : RC_OK;
        free(g);
        if (rc != RC_OK) {
            ListFreeIfEmpty();
            return rc;
        }
    }
    ListFreeIfEmpty();
    return RC_OK;
}

// Takes the dragged objects out of their scenes, so that only the ghosts are seen. Nothing is
// destroyed: the ghosts keep the pointers, and EdDragSourcesRestore puts the objects back. That
// must happen before EdDragListDestroy, which drops those pointers.
extern "C" ResultCode EdDragSourcesRemove(void)
{
    return ForEachGhost([](EdDragItem* g) -> ResultCode {
        if (g->sourceClump)
            RenderClumpRemove(g->sourceClump);
        if (g->sourceLight)
            RenderLightRemove(g->sourceLight);
        return RC_OK;
    });
}

extern "C" ResultCode EdDragSourcesRestore(void)
{
    return ForEachGhost([](EdDragItem* g) -> ResultCode {
        RScene* scene = ESceneRwGet(g->scene);
        // A ghost whose scene has no renderer scene is passed over, so that the other sources
        // still come back.
        if (!scene)
            return RC_OK;
        if (g->sourceClump) {
            RenderClumpRemove(g->sourceClump);  // never twice in a scene
            RenderSceneClumpAdd(scene, g->sourceClump);
        }
        if (g->sourceLight) {
            RenderLightRemove(g->sourceLight);
            RenderSceneLightAdd(scene, g->sourceLight);
        }
        return RC_OK;
    });
}

// Takes out only the ghost clumps. Boxes and handles have their own pair of calls, and a ghost
// light stays in its scene.
extern "C" ResultCode EdDragGhostsRemove(void)
{
    return ForEachGhost([](EdDragItem* g) -> ResultCode {
        if (g->ghostClump)
            RenderClumpRemove(g->ghostClump);
        return RC_OK;
    });
}

extern "C" ResultCode EdDragGhostsAdd(void)
{
    return ForEachGhost([](EdDragItem* g) -> ResultCode {
        RScene* scene = ESceneRwGet(g->scene);
        if (g->ghostClump && scene) {
            // Removed first, so the call can be repeated without putting the clump into the scene
            // twice.
            RenderClumpRemove(g->ghostClump);
            RenderSceneClumpAdd(scene, g->ghostClump);
        }
        return RC_OK;
    });
}

// Hides the boxes together with the handles that belong to the present edit mode; both stay owned
// by their ghosts for EdDragBoxesAdd.
extern "C" ResultCode EdDragBoxesRemove(void)
{
    return ForEachGhost([](EdDragItem* g) -> ResultCode {
        if (g->box)
            RenderClumpRemove(g->box);
        return g->handles ? EdHandlesHide(g->handles, ModeNow()) : RC_OK;
    });
}

extern "C" ResultCode EdDragBoxesAdd(void)
{
    return ForEachGhost([](EdDragItem* g) -> ResultCode {
        RScene* scene = ESceneRwGet(g->scene);
        if (g->box && scene) {
            // Removed first for the same reason as the ghost clumps: the box may already be in the
            // scene.
            RenderClumpRemove(g->box);
            RenderSceneClumpAdd(scene, g->box);
        }
        if (!g->handles)
            return RC_OK;
        // Hidden first, so that no handle is in its scene twice.
        const EditModeFlags mode = ModeNow();
        // The mode is read once, so hiding and showing work on the same kind of handles. The
        // result of hiding is not looked at; that of showing decides whether the walk goes on.
        EdHandlesHide(g->handles, mode);
        return EdHandlesShow(g->handles, scene, mode);
    });
}
