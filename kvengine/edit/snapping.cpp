// Snapping of a dragged group: to the scene's grid, to the faces of nearby parts, and the
// turn that lays a part's first snap face onto a surface. These only correct points and
// compute turns; the drag transforms apply them.
#include <math.h>
#include <string.h>
#include <initializer_list>
#include "../core/scenebuild.h"

namespace {

constexpr float kPi = 3.1415927f;

// A length setting of a file in metres; false for a unit that cannot be converted or a
// value that is not a finite number.
bool Metres(EUnit unit, float value, float* out, ResultCode* rc)
{
    *rc = EUnitsConvert(unit, 3, &value, out);
    return *rc == RC_OK && isfinite(*out);
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

extern "C" int32_t EdSnapOverlap(float a1, float a2, float b1, float b2)
{
    return a2 < b1 || b2 < a1 ? 0 : 1;
}

extern "C" ResultCode EdSnapNearest(float a1, float a2, float b1, float b2, float* best)
{
    if (!best)
        return RC_OK;
    // Low face onto high face, low faces flush, high faces flush, high face against low face.
    for (float offset : {b2 - a1, b1 - a1, b2 - a2, b1 - a2})
        if (fabsf(offset) < fabsf(*best))
            *best = offset;
    return RC_OK;
}

extern "C" ResultCode EdSnapToGrid(RClump* box, float* target, const EPropGrid* grid, int32_t* snapped)
{
    if (!box || !target || !grid || !snapped)
        return RC_FAIL;
    if (grid->subdivisions <= 0)
        return RC_OK;
    for (float s : grid->spacing)
        if (s <= 0.0f)
            return RC_FAIL;
    const float t = grid->tolerance;
    if (!isfinite(t))
        return RC_OK;
    float cell[3];
    for (int a = 0; a < 3; ++a) {
        ResultCode rc;
        if (!Metres(grid->unit, grid->spacing[a], &cell[a], &rc))
            return rc;
        cell[a] /= static_cast<float>(grid->subdivisions);
        if (!(cell[a] > 0.0f) || !isfinite(cell[a]))
            return RC_OK;
    }
    float corners[24], points[21];
    ResultCode rc = EdClumpBoxPoints(box, corners, points);
    if (rc == RC_OK)
        rc = EdFacePointsTransform(box, points);
    RVec at;
    if (rc == RC_OK && !RenderClumpPositionGet(box, &at))
        rc = RC_FAIL;
    if (rc != RC_OK)
        return rc;
    const float shift[3] = {target[0] - at.x, target[1] - at.y, target[2] - at.z};
    for (int a = 0; a < 3; ++a) {
        // The six face centres (not the box centre) where the box would stand at the target.
        double lo = 1.0, hi = 0.0;
        for (int p = 1; p < 7; ++p) {
            const double q = static_cast<double>(points[3 * p + a] + shift[a]) / cell[a];
            double f = q - floor(q);
            if (f >= 1.0)
                f = 0.0;
            lo = f < lo ? f : lo;
            hi = f > hi ? f : hi;
        }
        const double d = lo <= 1.0 - hi ? lo : hi;
        if (d <= t) {
            target[a] -= static_cast<float>(d * cell[a]);
            *snapped = 1;
        } else if (d >= 1.0 - t) {
            target[a] += static_cast<float>((1.0 - d) * cell[a]);
            *snapped = 1;
        }
    }
    return RC_OK;
}

extern "C" ResultCode EdSnapToParts(EdDragItem* item, float* target, const float* base, const EPropAlign* settings,
                                    int32_t* snapped)
{
    if (!item || !item->box || !target || !settings || !snapped)
        return RC_FAIL;
    LList* targets = EdPartListGet();
    if (!targets)
        return RC_OK;
    float T;
    ResultCode rc;
    if (!Metres(settings->unit, settings->distance, &T, &rc))
        return rc;
    float box[6];
    RVec at;
    if (!RenderClumpBoxGet(item->box, box) || !RenderClumpPositionGet(item->box, &at))
        return RC_FAIL;
    RenderClumpForAllInHierarchy(item->box, EBBoxCalculate, box);
    // The ghost's box as it would stand at the target.
    const float reference[3] = {base ? base[0] : at.x, base ? base[1] : at.y, base ? base[2] : at.z};
    for (int a = 0; a < 3; ++a) {
        box[a] += target[a] - reference[a];
        box[a + 3] += target[a] - reference[a];
    }
    float corners[24], inflated[24];
    EdBoxCorners(box, corners);
    EdCornersInflate(corners, inflated, T);
    const float* lo = corners;
    const float* hi = corners + 12;
    const float* wideLo = inflated;
    const float* wideHi = inflated + 12;
    float best[3] = {2 * T, 2 * T, 2 * T};
    for (LListItem* it = LListHead(targets); it; it = LListItemNext(it)) {
        const auto* part = static_cast<const EdPartListItem*>(it->data);
        if (!part || !part->corners)
            continue;
        const float* tLo = part->corners;
        const float* tHi = part->corners + 12;
        bool overlap = true;
        for (int a = 0; a < 3; ++a)
            overlap = overlap && EdSnapOverlap(wideLo[a], wideHi[a], tLo[a], tHi[a]);
        if (!overlap)
            continue;
        for (int a = 0; a < 3; ++a)
            EdSnapNearest(lo[a], hi[a], tLo[a], tHi[a], &best[a]);
    }
    for (int a = 0; a < 3; ++a)
        if (fabsf(best[a]) <= T) {
            target[a] += best[a];
            *snapped = 1;
        }
    return RC_OK;
}

extern "C" ResultCode EdSnapFaceTurn(EdDragItem* item, const float* normal, float* axis, float* angle)
{
    if (!item || !item->box || !normal || !axis || !angle)
        return RC_FAIL;
    const EdFace* face = EdFaceFirst(item->faces);
    if (!face)
        return RC_FAIL;
    RMtx* world = RenderMatrixCreate();
    RMtx* unit = RenderMatrixCreate();
    ResultCode rc = world && unit ? RC_OK : RC_RENDER;
    if (rc == RC_OK && !RenderClumpWorldMatrixGet(item->box, world))
        rc = RC_FAIL;
    if (rc == RC_OK && !RenderMatrixOrthonormalize(unit, world))
        rc = RC_RENDER;
    if (rc == RC_OK) {
        RVec d = {face->direction[0], face->direction[1], face->direction[2]};
        RenderVectorTransform(&d, unit);
        RenderVectorNormalize(&d);
        const float dv[3] = {d.x, d.y, d.z};
        axis[0] = dv[1] * normal[2] - dv[2] * normal[1];
        axis[1] = dv[2] * normal[0] - dv[0] * normal[2];
        axis[2] = dv[0] * normal[1] - dv[1] * normal[0];
        float k = Dot(dv, normal);
        k = k < -1.0f ? -1.0f : (k > 1.0f ? 1.0f : k);
        if (EVectorLength(axis) == 0.0f && k < 0.0f) {
            // The face looks straight away from the surface: any axis across it does.
            RVec across = {0.0f, 0.0f, 0.0f};
            if (face->direction[0] == 0.0f)
                across.x = 1.0f;
            else if (face->direction[1] == 0.0f)
                across.y = 1.0f;
            RenderVectorTransform(&across, unit);
            axis[0] = across.x, axis[1] = across.y, axis[2] = across.z;
        }
        *angle = acosf(k) / kPi * 180.0f;
    }
    for (RMtx* m : {world, unit})
        if (m)
            RenderMatrixDestroy(m);
    return rc;
}
