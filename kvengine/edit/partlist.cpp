// The Align to Part list: the live, unselected 3D parts directly in one scene, each with an
// outline box that the picks can hit (solid, yet invisible) and its world box corners, to
// which a dragged part snaps.
#include <stdlib.h>
#include "../core/scenebuild.h"

namespace {

// Keeps one list at a time, shared by the whole module, together with the scene it was built for.
// EdPartListBuild walks that scene's contents and hands the parts that qualify to
// EdPartListItemAdd, which makes the outline and the corners. A list already built for the same
// scene is reused, and one for another scene is destroyed first. Around a pick,
// EdPartListBoxesRemove and EdPartListBoxesAdd lift the outlines out and put them back while the
// items stay listed.
LList* gList = nullptr;
RPartInst* gScene = nullptr;

RClump* ClumpOf(RPartInst* part)
{
    const RPart3dRender* r = static_cast<const RPart3dRender*>(EInstRender(part, PART_3D));
    return r ? r->clump : nullptr;
}

// Also clears up a half-built item, so the box and the corners may each still be null. The item
// must already be off the list, or never have joined it, since its memory goes here.
ResultCode ItemDel(EdPartListItem* item)
{
    if (!item)
        return RC_FAIL;
    if (item->box) {
        RenderClumpRemove(item->box);
        RenderClumpDestroy(item->box);
    }
    free(item->corners);
    free(item);
    return RC_OK;
}

// Gives the list node, not the item in it, because unlinking needs the node. With no list at all
// it finds nothing.
LListItem* ItemFind(RPartInst* inst)
{
    for (LListItem* it = gList ? LListHead(gList) : nullptr; it; it = LListItemNext(it))
        if (static_cast<EdPartListItem*>(it->data)->inst == inst)
            return it;
    return nullptr;
}

// Every outline box taken out of its scene (add 0) or put back (add 1).
ResultCode BoxesMove(bool add)
{
    for (LListItem* it = gList ? LListHead(gList) : nullptr; it; it = LListItemNext(it)) {
        auto* item = static_cast<EdPartListItem*>(it->data);
        if (!item->box)
            continue;
        if (add) {
            RScene* rw = ESceneRwGet(item->scene);
            if (rw && !RenderSceneClumpAdd(rw, item->box))
                return RC_RENDER;
        } else if (!RenderClumpRemove(item->box)) {
            return RC_RENDER;
        }
    }
    return RC_OK;
}

} // namespace

extern "C" LList* EdPartListGet(void)
{
    return gList;
}

extern "C" RPartInst* EdPartListSceneGet(void)
{
    return gScene;
}

extern "C" ResultCode EdPartListItemRemove(RPartInst* inst)
{
    LListItem* it = ItemFind(inst);
    if (!it)
        return RC_OK;
    // ItemFind found a node, so gList can't be null here.
    ItemDel(static_cast<EdPartListItem*>(LListItemSub(gList, it)));
    if (!LListHead(gList)) {
        LListDel(gList);
        gList = nullptr;
        gScene = nullptr;
    }
    return RC_OK;
}

extern "C" ResultCode EdPartListItemAdd(RPartInst* inst, RPartInst* scene, RPartInst* view, RFile* file)
{
    if (!inst || inst->kind != PART_3D)
        return RC_OK;
    // A part listed before is dropped first, so it never appears twice and its outline is made
    // afresh. If it was the only entry the list goes with it, which is why the list is created
    // after this call.
    EdPartListItemRemove(inst);
    if (!gList && !(gList = LListNew()))
        return RC_NOMEM;
    auto* item = static_cast<EdPartListItem*>(calloc(1, sizeof(EdPartListItem)));
    if (!item)
        return RC_NOMEM;
    item->inst = inst;
    item->scene = scene;
    item->view = view;
    item->file = file;
    RClump* clump = ClumpOf(inst);
    // A part without a clump is still listed, only with no box; BoxesMove passes over such items.
    if (clump && (item->box = EdBBoxClumpMakeWorld(clump, 0.5f, 0.5f, 1.0f, 0.0f, RGEOM_SOLID)) != nullptr) {
        RScene* rw = ESceneRwGet(scene);
        if (rw)
            RenderSceneClumpAdd(rw, item->box);
    }
    ResultCode rc = RC_OK;
    // Eight corners of three coordinates make 24 floats. They stay zero when the part has no clump
    // or its box can't be had.
    if (!(item->corners = static_cast<float*>(calloc(24, sizeof(float)))))
        rc = RC_NOMEM;
    float box[6];
    if (rc == RC_OK && clump && RenderClumpBoxGet(clump, box)) {
        // The clump's own box is the starting value; the walk then passes the same six floats on
        // through the whole hierarchy.
        RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
        rc = EdBoxCorners(box, item->corners);
    }
    // Joining the list is the last step, so a failure before it leaves nothing to unlink and
    // ItemDel can free the item directly.
    if (rc == RC_OK && !LListItemAdd(gList, nullptr, item))
        rc = RC_FAIL;
    if (rc != RC_OK)
        ItemDel(item);
    return rc;
}

extern "C" ResultCode EdPartListDestroy(void)
{
    while (LListItem* tail = gList ? LListTail(gList) : nullptr)
        ItemDel(static_cast<EdPartListItem*>(LListItemSub(gList, tail)));
    if (gList)
        LListDel(gList);
    gList = nullptr;
    gScene = nullptr;
    return RC_OK;
}

extern "C" ResultCode EdPartListBuild(EViewRef* ref)
{
    if (!ref || !ref->scene || !ref->view || !ref->file)
        return RC_FAIL;
    // The same scene returns at once without looking at its parts again, so changes to single
    // parts have to come through EdPartListItemAdd and EdPartListItemRemove.
    if (gList && gScene == ref->scene)
        return RC_OK;
    // Noted before EdPartListDestroy clears gList, as the redraw at the end depends on it.
    bool replaced = gList != nullptr;
    if (replaced)
        EdPartListDestroy();
    gScene = ref->scene;
    ResultCode rc = RC_OK;
    LHTable* contents = ref->scene->contents;
    for (int32_t slot = LHTableHead(contents); contents && slot >= 0; slot = LHTableItemNext(contents, slot)) {
        RPartInst* part = EPartInstAt(contents, slot);
        if (!part || part->kind != PART_3D || !EInstIsLive(part) || EdSelListItem(part))
            continue;
        if ((rc = EdPartListItemAdd(part, ref->scene, ref->view, ref->file)) != RC_OK)
            break;
    }
    // An item's removal forgets the scene with the last item; the list is still this scene's.
    gScene = ref->scene;
    if (replaced)
        ESViewRenderAllOpenViews(0);
    return rc;
}

extern "C" ResultCode EdPartListRebuild(int32_t view)
{
    // Starts at zero, so a mode that can't be read counts as not aligning and nothing is built.
    EditModeFlags mode = 0;
    EdModeGet(&mode);
    if (!(mode & EDITMODE_ALIGN_PART))
        return RC_OK;
    EViewMap* entry = ESViewMapPtr(EngineGet(), view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewMapResolve(entry, &ref);
    return rc != RC_OK ? rc : EdPartListBuild(&ref);
}

extern "C" ResultCode EdPartListBoxesRemove(void)
{
    return BoxesMove(false);
}

extern "C" ResultCode EdPartListBoxesAdd(void)
{
    return BoxesMove(true);
}
