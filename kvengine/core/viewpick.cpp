// What lies under a point of a view, and a box measured along the camera's own axes.
#include "kvengine_private.h"

// Returns the scene it was given as the sign of a hit, and null when result is missing or the pick
// fails. On a hit only the fields that belong to the picked kind are written, so the others keep
// what the caller had in them.
extern "C" RScene* EPickAtPoint(RScene* scene, int32_t x, int32_t y, RCam* camera, EPickResult* result)
{
    if (!result)
        return nullptr;
    RPickRecord pick{};
    if (!RenderScenePick(scene, camera, x, y, &pick))
        return nullptr;
    result->kind = static_cast<int32_t>(pick.kind);
    if (pick.kind == RPICK_CLUMP) {
        result->object = pick.clump;
        result->word2 = pick.reserved[0];
        result->word3 = pick.reserved[1];
        RVec point{}, normal{};
        // A point or normal that cannot be read leaves its three floats in result as they were,
        // and the pick still counts as a hit.
        if (RenderPolygonPointGet(pick.polygon, &point)) {
            result->point[0] = point.x;
            result->point[1] = point.y;
            result->point[2] = point.z;
        }
        if (RenderPolygonNormalGet(pick.polygon, &normal)) {
            result->normal[0] = normal.x;
            result->normal[1] = normal.y;
            result->normal[2] = normal.z;
        }
    } else if (pick.kind == 2) {
        result->object = pick.clump;
        result->word2 = reinterpret_cast<intptr_t>(pick.polygon);
    }
    return scene;
}

extern "C" ResultCode EViewExtentsGet(EViewRef* ref, const float box[6], float min[3], float max[3])
{
    RCam* camera = EViewCamera(ref);
    if (!camera || !box || !min || !max)
        return RC_FAIL;
    RVec axes[3], position;
    if (!RenderCameraRightGet(camera, &axes[0]) || !RenderCameraUpGet(camera, &axes[1]) ||
        !RenderCameraAtGet(camera, &axes[2]) || !RenderCameraPositionGet(camera, &position))
        return RC_FAIL;
    // Anything farther than this counts as this far.
    for (int a = 0; a < 3; ++a) {
        // The ends start crossed over so that the first corner inside the limits replaces both.
        min[a] = 10000.0f;
        max[a] = -10000.0f;
    }
    static const int kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& c : kCorners) {
        float d[3];
        // The box holds one corner in 0 to 2 and the opposite one in 3 to 5: corner {1, 0, 1}
        // takes box[3], box[1] and box[5].
        d[0] = box[c[0] ? 3 : 0] - position.x;
        d[1] = box[c[1] ? 4 : 1] - position.y;
        d[2] = box[c[2] ? 5 : 2] - position.z;
        for (int a = 0; a < 3; ++a) {
            // The dot product is the corner's coordinate along one camera axis, so index 0 of min
            // and max runs along right, 1 along up and 2 along the viewing direction, all measured
            // from the camera's position.
            float v = d[0] * axes[a].x + d[1] * axes[a].y + d[2] * axes[a].z;
            if (v < min[a])
                min[a] = v;
            if (v > max[a])
                max[a] = v;
        }
    }
    return RC_OK;
}
