// Bounding boxes of clump hierarchies and the box clumps drawn around selected items, dragged
// ghosts and Align to Part targets; also a hierarchy's one material and a preview material
// made from a material record.
#include "../core/scenebuild.h"

namespace {

// Grows six-float boxes, three minima followed by three maxima, and turns the result into drawable
// clumps. The two makers seed a box from the root clump, widen it through a callback run over the
// hierarchy, and hand it to a shared builder. The rotated variant reuses the local maker and then
// gives the new clump the source's matrix. Builders return null on failure after destroying what
// they had made.
enum { kBoxMode = 128 };

// Lowers each minimum and raises each maximum of box to those of other where they lie outside.
void BoxGrow(float* box, const float* other)
{
    // Slot i pairs with slot i + 3. Growing {0,0,0,1,1,1} by {-1,0,0,0.5,2,1} gives
    // {-1,0,0,1,2,1}.
    for (int i = 0; i < 3; ++i) {
        if (other[i] < box[i])
            box[i] = other[i];
        if (other[i + 3] > box[i + 3])
            box[i + 3] = other[i + 3];
    }
}

// A clump of six quads around the box, each face counter-clockwise seen from outside.
RClump* BoxClumpMake(const float* b, float red, float green, float blue, float opacity, int32_t mode)
{
    const float x0 = b[0], y0 = b[1], z0 = b[2], x1 = b[3], y1 = b[4], z1 = b[5];
    // Corners are repeated per face, 24 instead of 8, so the index list can simply run in order.
    const float points[24 * 3] = {
        x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1,     // z = z1
        x1, y1, z1, x1, y0, z1, x1, y0, z0, x1, y1, z0,     // x = x1
        x1, y0, z0, x0, y0, z0, x0, y1, z0, x1, y1, z0,     // z = z0
        x0, y0, z1, x0, y1, z1, x0, y1, z0, x0, y0, z0,     // x = x0
        x0, y1, z0, x0, y1, z1, x1, y1, z1, x1, y1, z0,     // y = y1
        x0, y0, z1, x0, y0, z0, x1, y0, z0, x1, y0, z1,     // y = y0
    };
    int32_t indices[24];
    // Vertex indices count from 1: the second face uses 5 to 8, which are entries 4 to 7 of
    // points.
    for (int32_t i = 0; i < 24; ++i)
        indices[i] = i + 1;
    RClump* clump = RenderClumpCreate(24, 6);
    if (!clump)
        return nullptr;
    RMat* m = nullptr;
    // The chain stops at the first failure, and m stays null if the geometry could not be added.
    bool made = EClumpGeometryAdd(clump, 24, points, nullptr, nullptr, 4, 6, indices) == RC_OK &&
                (m = RenderMaterialCreate()) != nullptr && RenderMaterialSurfaceSet(m, 0.75f, 0.0f, 0.0f) &&
                RenderMaterialColorSet(m, red, green, blue) && RenderMaterialModeSet(m, kBoxMode) &&
                RenderMaterialGeometrySet(m, mode) && RenderMaterialOpacitySet(m, opacity) &&
                EClumpPolygonMatSet(clump, m) == RC_OK;
    // Runs on success and failure alike, giving up the reference taken at creation.
    if (m)
        RenderMaterialRelease(m);
    if (!made) {
        RenderClumpDestroy(clump);
        return nullptr;
    }
    return clump;
}

} // namespace

// Hierarchy callback. The box must already hold real extents, since growing can widen but not
// initialise it.
extern "C" RClump* EBBoxCalculate(RClump* clump, void* box)
{
    float own[6];
    if (!box || !RenderClumpBoxGet(clump, own))
        return nullptr;
    BoxGrow(static_cast<float*>(box), own);
    return clump;
}

// Merges the local box as it is reported; no transform is applied here.
extern "C" RClump* EBBoxCalculateLocal(RClump* clump, void* box)
{
    float own[6];
    if (!box || !RenderClumpLocalBoxGet(clump, own))
        return nullptr;
    BoxGrow(static_cast<float*>(box), own);
    return clump;
}

extern "C" RClump* EdBBoxClumpMake(RClump* clump, float red, float green, float blue, float opacity, int32_t mode)
{
    float box[6];
    if (!RenderClumpLocalBoxGet(clump, box))
        return nullptr;
    // The root's own box is the seed, so meeting the root again in the walk changes nothing.
    RenderClumpForAllInHierarchy(clump, EBBoxCalculateLocal, box);
    return BoxClumpMake(box, red, green, blue, opacity, mode);
}

extern "C" RClump* EdBBoxClumpMakeWorld(RClump* clump, float red, float green, float blue, float opacity,
                                        int32_t mode)
{
    float box[6];
    if (!RenderClumpBoxGet(clump, box))
        return nullptr;
    RenderClumpForAllInHierarchy(clump, EBBoxCalculate, box);
    return BoxClumpMake(box, red, green, blue, opacity, mode);
}

// Starts from local extents because the matrix set afterwards supplies the rotation; world extents
// would already include it.
extern "C" RClump* EBBoxCreateRotated(RClump* clump, float red, float green, float blue, float opacity,
                                      int32_t mode)
{
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return nullptr;
    RClump* box = nullptr;
    if (RenderClumpMatrixGet(clump, m))
        box = EdBBoxClumpMake(clump, red, green, blue, opacity, mode);
    // The box sits and turns exactly like the clump.
    if (box)
        RenderClumpTransform(box, m, RCOMBINE_REPLACE);
    RenderMatrixDestroy(m);
    return box;
}

// Shares the callback signature of the box functions, so a hierarchy walk can apply one material
// throughout.
extern "C" RClump* EClumpMaterialSet(RClump* clump, void* material)
{
    return EClumpPolygonMatSet(clump, static_cast<RMat*>(material)) == RC_OK ? clump : nullptr;
}

extern "C" ResultCode EdPreviewMaterialSet(const EPropMaterial* record, RMat** material)
{
    if (!record || !material)
        return RC_FAIL;
    // A material passed in is updated in place; a null one is created and handed back.
    if (!*material && !(*material = RenderMaterialCreate()))
        return RC_FAIL;
    float ambient[3];
    EMaterialAmbientGet(record, ambient);
    RMat* m = *material;
    bool set = RenderMaterialAmbientColorSet(m, ambient[0], ambient[1], ambient[2]) &&
               RenderMaterialSecondColorSet(m, record->flatGlossy[0], record->flatGlossy[1], record->flatGlossy[2]) &&
               RenderMaterialThirdColorSet(m, record->roughSmooth[0], record->roughSmooth[1], record->roughSmooth[2]) &&
               RenderMaterialColorSet(m, record->color[0], record->color[1], record->color[2]) &&
               RenderMaterialOpacitySet(m, record->color[3]) && RenderMaterialShadingSet(m, RSHADE_SMOOTH);
    if (!set) {
        // Also releases a material the caller passed in, so after RC_RENDER the old pointer must
        // not be used.
        RenderMaterialRelease(m);
        *material = nullptr;
        return RC_RENDER;
    }
    return RC_OK;
}
