// Render statistics of a view's scene: its root clumps, every clump of their hierarchies and
// all their polygons, added to the caller's record.
#include "scenebuild.h"

// Called for each clump of a hierarchy, with the caller's ERwInfo as the record. It adds to the
// totals and does not reset them.
extern "C" RClump* ForAllClumpsInHierarchyPtr(RClump* clump, void* record)
{
    ERwInfo* info = static_cast<ERwInfo*>(record);
    if (!clump || !info)
        return nullptr;
    int32_t polygons = RenderClumpPolygonCount(clump);
    // A negative count is taken as zero; cast to unsigned it would add a huge number.
    info->polygons += polygons > 0 ? static_cast<uint32_t>(polygons) : 0u;
    info->clumps += 1;
    return clump;
}

extern "C" RClump* ForAllClumpsInScenePtr(RClump* clump, void* record)
{
    if (!clump || !record)
        return nullptr;
    return RenderClumpForAllInHierarchy(clump, ForAllClumpsInHierarchyPtr, record);
}

// The root count is assigned, while clumps and polygons are added to what the record holds, so a
// caller who wants one view's figures must zero them first.
extern "C" ResultCode RwInfoGet(int32_t view, ERwInfo* info)
{
    if (!info)
        return RC_FAIL;
    const EViewMap* entry = ESViewMapPtr(EngineGet(), view);
    if (!entry)
        return RC_FAIL;
    EViewRef ref = {};
    ResultCode rc = EViewMapResolve(entry, &ref);
    if (rc != RC_OK)
        return rc;
    const RSceneRender* r = static_cast<const RSceneRender*>(EInstRender(ref.scene, PART_SCENE));
    if (!r || !r->scene)
        return RC_FAIL;
    info->rootClumps = static_cast<uint32_t>(RenderSceneRootClumpCount(r->scene));
    RenderSceneForAllClumps(r->scene, ForAllClumpsInScenePtr, info);
    return RC_OK;
}
