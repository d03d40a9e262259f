// Render statistics of a view's scene: its root clumps, every clump of their hierarchies and
// all their polygons, added to the caller's record.
#include "scenebuild.h"

extern "C" RClump* ForAllClumpsInHierarchyPtr(RClump* clump, void* record)
{
    ERwInfo* info = static_cast<ERwInfo*>(record);
    if (!clump || !info)
        return nullptr;
    int32_t polygons = RenderClumpPolygonCount(clump);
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
