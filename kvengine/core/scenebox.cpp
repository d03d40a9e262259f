// The scene box: the bounding box of a scene's lights and 3D parts, kept in its property
// record, always holding the origin. The grid, the parallel views' extents and scene editing
// read it.
#include <string.h>
#include "scenebuild.h"

extern "C" ResultCode ESceneBoxGet(RPartInst* scene, float box[6])
{
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(scene));
    if (!record || !box)
        return RC_FAIL;
    memcpy(box, record->boxMin, 3 * sizeof(float));
    memcpy(box + 3, record->boxMax, 3 * sizeof(float));
    // An inverted box has its corners swapped whole, not axis by axis.
    if (!(box[3] >= box[0] && box[4] >= box[1] && box[5] >= box[2]))
        for (int i = 0; i < 3; ++i) {
            float t = box[i];
            box[i] = box[i + 3];
            box[i + 3] = t;
        }
    return RC_OK;
}

extern "C" ResultCode ESceneBoxGrow(RPartInst* scene, RPartInst* part)
{
    if (!part || (part->kind != PART_LIGHT && part->kind != PART_3D))
        return RC_OK;
    EPropScene* record = static_cast<EPropScene*>(EInstProps(scene));
    if (!record)
        return RC_FAIL;
    RClump* clump = nullptr;
    if (part->kind == PART_LIGHT) {
        const RLightRender* r = static_cast<const RLightRender*>(part->render);
        clump = r ? r->marker : nullptr;
    } else {
        const RPart3dRender* r = static_cast<const RPart3dRender*>(part->render);
        clump = r ? r->clump : nullptr;
    }
    float box[6];
    if (!clump || !RenderClumpBoxGet(clump, box))
        return RC_FAIL;
    RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
    for (int i = 0; i < 3; ++i) {
        if (box[i] < record->boxMin[i])
            record->boxMin[i] = box[i];
        if (box[i + 3] > record->boxMax[i])
            record->boxMax[i] = box[i + 3];
    }
    return RC_OK;
}

extern "C" ResultCode ESceneBoxCompute(RPartInst* scene)
{
    EPropScene* record = static_cast<EPropScene*>(EInstProps(scene));
    if (!record)
        return RC_FAIL;
    // Starting from the single point (0, 0, 0), the box always holds the origin.
    memset(record->boxMin, 0, sizeof record->boxMin);
    memset(record->boxMax, 0, sizeof record->boxMax);
    for (int32_t s = LHTableHead(scene->contents); s >= 0; s = LHTableItemNext(scene->contents, s)) {
        RPartInst* part = EPartInstAt(scene->contents, s);
        if (!part || (part->kind != PART_3D && part->kind != PART_LIGHT) || !EInstIsLive(part))
            continue;
        ResultCode rc = ESceneBoxGrow(scene, part);
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}
