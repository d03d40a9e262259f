// The scene grid: main lines at the grid spacing in the three planes through the origin, each
// plane in its colour, and grey lines between them when the grid is subdivided. It covers the
// scene box with at least one spacing to spare on every side. Every line is a degenerate
// triangle (start, start, end) drawn in wire frame.
#include <vector>
#include "scenebuild.h"

namespace {

// Main steps on each side of the origin, per axis.
constexpr int32_t kStepsMax = 100;
// The scene editor offers up to 5 subdivisions; a file asking for more draws this many.
constexpr int32_t kSubdivisionsMax = 10;

struct Plane {
    int a, b;                   // the two axes spanning it
    float colour[3];
};

// XY, XZ and YZ, in that order; lines run along the first axis at every step of the second,
// then along the second at every step of the first.
const Plane kPlanes[3] = {
    {1, 0, {1.0f, 0.5f, 0.5f}},
    {2, 0, {0.5f, 0.5f, 1.0f}},
    {1, 2, {0.3f, 0.7f, 0.3f}},
};

// A step count from a ratio, limited to 1 .. kStepsMax before it becomes an integer.
int32_t StepCount(float v)
{
    if (!(v >= 1.0f))   // NaN too
        return 1;
    return v >= static_cast<float>(kStepsMax) ? kStepsMax : static_cast<int32_t>(v);
}

struct Lines {
    std::vector<RVec> starts, ends;
};

// Lines along axis `along` from -below to +above main steps, one at each position of axis
// `across`.
void LinesAt(Lines& out, int along, int across, const std::vector<float>& positions, const int32_t below[3],
             const int32_t above[3], const float spacing[3])
{
    for (float p : positions) {
        float s[3] = {0.0f, 0.0f, 0.0f}, e[3] = {0.0f, 0.0f, 0.0f};
        s[across] = e[across] = p;
        s[along] = -static_cast<float>(below[along]) * spacing[along];
        e[along] = static_cast<float>(above[along]) * spacing[along];
        out.starts.push_back({s[0], s[1], s[2]});
        out.ends.push_back({e[0], e[1], e[2]});
    }
}

// The plane's lines as one clump with a wire-frame material of the colour, attached to the
// parent; false when the clump cannot be made or attached.
bool PlaneAdd(RClump* parent, const Plane& plane, const std::vector<float> positions[3], const int32_t below[3],
              const int32_t above[3], const float spacing[3], const float colour[3])
{
    Lines a, b;
    LinesAt(a, plane.a, plane.b, positions[plane.b], below, above, spacing);
    LinesAt(b, plane.b, plane.a, positions[plane.a], below, above, spacing);
    RClump* clump = EGridLinesClump(static_cast<int32_t>(a.starts.size()), static_cast<int32_t>(b.starts.size()),
                                    a.starts.data(), a.ends.data(), b.starts.data(), b.ends.data());
    if (!clump)
        return false;
    if (!RenderClumpChildAdd(parent, clump)) {
        RenderClumpDestroy(clump);
        return false;
    }
    RMat* material = RenderMaterialCreate();
    if (material) {
        RenderMaterialSurfaceSet(material, 0.7f, 0.0f, 0.0f);
        RenderMaterialColorSet(material, colour[0], colour[1], colour[2]);
        RenderMaterialFlagsSet(material, 128);
        RenderMaterialGeometrySet(material, RGEOM_WIREFRAME);
        EClumpPolygonMatSet(clump, material);
        RenderMaterialRelease(material);
    }
    return true;
}

bool CountsValid(const int32_t below[3], const int32_t above[3])
{
    for (int i = 0; i < 3; ++i)
        if (below[i] < 1 || above[i] < 1)
            return false;
    return true;
}

} // namespace

extern "C" RClump* EGridLinesClump(int32_t countA, int32_t countB, const RVec* aStarts, const RVec* aEnds,
                                   const RVec* bStarts, const RVec* bEnds)
{
    if (countA < 2 || countB < 2 || !aStarts || !aEnds || !bStarts || !bEnds)
        return nullptr;
    int32_t n = countA + countB;
    std::vector<float> points;
    points.reserve(9 * static_cast<size_t>(n));
    auto put = [&](const RVec* v, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            points.insert(points.end(), {v[i].x, v[i].y, v[i].z});
    };
    put(aStarts, countA);
    put(aStarts, countA);
    put(aEnds, countA);
    put(bStarts, countB);
    put(bStarts, countB);
    put(bEnds, countB);
    std::vector<int32_t> indices;
    indices.reserve(3 * static_cast<size_t>(n));
    // The renderer numbers vertices from 1.
    for (int32_t i = 0; i < countA; ++i)
        indices.insert(indices.end(), {i + 1, countA + i + 1, 2 * countA + i + 1});
    for (int32_t j = 0; j < countB; ++j)
        indices.insert(indices.end(), {3 * countA + j + 1, 3 * countA + countB + j + 1, 3 * countA + 2 * countB + j + 1});

    RClump* clump = RenderClumpCreate(3 * n, n);
    if (!clump)
        return nullptr;
    RenderClumpFlagsSet(clump, 4);
    RenderClumpVisibilitySet(clump, RCLUMP_VISIBLE);
    if (EClumpGeometryAdd(clump, 3 * n, points.data(), nullptr, nullptr, 3, n, indices.data()) != RC_OK) {
        RenderClumpDestroy(clump);
        return nullptr;
    }
    return clump;
}

extern "C" ResultCode EGridMajorBuild(RClump** out, const int32_t below[3], const int32_t above[3],
                                      const float spacing[3])
{
    if (!out || !below || !above || !spacing || !CountsValid(below, above))
        return RC_FAIL;
    std::vector<float> positions[3];
    for (int i = 0; i < 3; ++i)
        for (int32_t k = -below[i]; k <= above[i]; ++k)
            positions[i].push_back(static_cast<float>(k) * spacing[i]);
    RClump* parent = RenderClumpCreate(0, 0);
    if (!parent)
        return RC_FAIL;
    RenderClumpVisibilitySet(parent, RCLUMP_VISIBLE);
    *out = parent;
    for (const Plane& plane : kPlanes)
        if (!PlaneAdd(parent, plane, positions, below, above, spacing, plane.colour))
            return RC_FAIL;
    return RC_OK;
}

extern "C" ResultCode EGridMinorBuild(RClump* parent, const int32_t below[3], const int32_t above[3],
                                      const float spacing[3], int32_t subdivisions, const float colour[3])
{
    if (!parent || !below || !above || !spacing || !colour || subdivisions < 1 || !CountsValid(below, above))
        return RC_FAIL;
    if (subdivisions > kSubdivisionsMax)
        subdivisions = kSubdivisionsMax;
    std::vector<float> positions[3];
    for (int i = 0; i < 3; ++i) {
        float step = spacing[i] / static_cast<float>(subdivisions);
        float start = -static_cast<float>(below[i]) * spacing[i];
        int32_t steps = (below[i] + above[i]) * subdivisions;
        for (int32_t k = 1; k < steps; ++k)
            if (k % subdivisions != 0)
                positions[i].push_back(start + static_cast<float>(k) * step);
    }
    // Without a line between main lines there is nothing to add.
    if (positions[0].empty())
        return RC_OK;
    for (const Plane& plane : kPlanes)
        if (!PlaneAdd(parent, plane, positions, below, above, spacing, colour))
            return RC_FAIL;
    return RC_OK;
}

extern "C" ResultCode EGridBuild(RClump** out, float box[6], const float spacing[3], int32_t subdivisions,
                                 const float colour[3])
{
    if (!out || !box || !spacing)
        return RC_FAIL;
    // An inverted box has its corners swapped whole.
    if (!(box[3] >= box[0] && box[4] >= box[1] && box[5] >= box[2]))
        for (int i = 0; i < 3; ++i) {
            float t = box[i];
            box[i] = box[i + 3];
            box[i + 3] = t;
        }
    for (int i = 0; i < 3; ++i)
        if (!(spacing[i] > 0.0f))
            return RC_FAIL;
    int32_t below[3], above[3];
    for (int i = 0; i < 3; ++i) {
        below[i] = StepCount(1.0f - box[i] / spacing[i]);
        above[i] = StepCount(box[i + 3] / spacing[i] + 1.0f);
    }
    ResultCode rc = EGridMajorBuild(out, below, above, spacing);
    if (rc != RC_OK || subdivisions < 2)
        return rc;
    return EGridMinorBuild(*out, below, above, spacing, subdivisions, colour);
}

extern "C" ResultCode ESceneGridBuild(RPartInst* scene)
{
    RSceneRender* r = static_cast<RSceneRender*>(EInstRender(scene, PART_SCENE));
    if (!r || !r->scene)
        return RC_FAIL;
    float box[6];
    ResultCode rc = ESceneBoxGet(scene, box);
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(scene));
    float spacing[3];
    for (int i = 0; rc == RC_OK && i < 3; ++i)
        rc = EUnitsConvert(record->grid.unit, UNIT_METERS, &record->grid.spacing[i], &spacing[i]);
    if (rc != RC_OK) {
        r->grid = nullptr;
        return rc;
    }
    static const float kSubdivisionColour[3] = {0.6f, 0.6f, 0.6f};
    RClump* clump = nullptr;
    EGridBuild(&clump, box, spacing, record->grid.subdivisions, kSubdivisionColour);
    if (!clump) {
        r->grid = nullptr;
        return RC_FAIL;
    }
    // A grid only partly made is kept as it is.
    RenderSceneClumpAdd(r->scene, clump);
    r->grid = clump;
    return RC_OK;
}

extern "C" ResultCode EdGridRefresh(RPartInst* scene)
{
    RSceneRender* r = static_cast<RSceneRender*>(EInstRender(scene, PART_SCENE));
    if (!scene)
        return RC_FAIL;
    if (r && r->grid) {
        RenderClumpRemove(r->grid);
        RenderClumpDestroy(r->grid);
        r->grid = nullptr;
    }
    const EPropScene* record = static_cast<const EPropScene*>(EInstProps(scene));
    if (!record || !(record->grid.flags & 0x02))
        return RC_OK;
    return ESceneGridBuild(scene);
}
