// The arithmetic between a part's model and its instance: scale factors from the model's
// extents and the wanted size, the scale a clump's matrix carries, and the texture
// coordinates that tile, stretch, centre or clip a picture on the part.
#include <math.h>
#include <initializer_list>
#include "scenebuild.h"

namespace {

// One texture unit of a tiled model stands for this many inches at scale 1.
constexpr float kInchesPerTextureUnit = 4.0f;

// The model's extents in metres over its whole hierarchy, in its own coordinates.
ResultCode ModelExtents(RClump* clump, float extents[3])
{
    // The box holds the three minima, then the three maxima. The clump's own box is the starting
    // value that the walk over the hierarchy extends.
    float box[6];
    if (!RenderClumpLocalBoxGet(clump, box))
        return RC_FAIL;
    RenderClumpForAllInHierarchy(clump, EBBoxCalculateLocal, box);
    for (int i = 0; i < 3; ++i)
        extents[i] = box[i + 3] - box[i];
    return RC_OK;
}

// 1 - (frac(p) / 2 + frac((int(p) + 1) / 2)): where a centred picture starts when p repeats
// of it cover the part.
float Centre(float p)
{
    // The middle of the part always lands on the middle of a repeat. For p = 2 the result is 0.5,
    // so the part runs from 0.5 to 2.5 with its middle at 1.5; for p = 2.5 it is 0.25, and the
    // middle is again 1.5.
    double whole = 0.0;
    double part = modf(static_cast<double>(p), &whole);
    double ignored = 0.0;
    return static_cast<float>(1.0 - (part / 2.0 + modf((whole + 1.0) / 2.0, &ignored)));
}

bool Positive(float v)
{
    return v > 0.0f;   // false for NaN too
}

// Factors and offsets for the u and v coordinates. The offsets stay 0 unless a centring case sets
// them.
struct Tiling {
    float su = 0.0f, sv = 0.0f, ou = 0.0f, ov = 0.0f;
};

// Stretch or shrink to fit, keeping the tile's aspect ratio.
Tiling AspectFit(uint32_t flags, float ra, float umax, float vmax)
{
    // Compares the part's width-to-height ratio in texture coordinates with the tile's, ra.
    bool wider = umax / vmax > ra;
    bool centre = (flags & TEXFLAG_CENTRE) != 0;
    bool clip = (flags & TEXFLAG_ALLOW_CLIP) != 0;
    Tiling t;
    if (centre && clip) {
        if (wider) {
            // One picture spans the width and the surplus height is cut equally at both ends. With
            // umax 2, vmax 1 and ra 1, both factors are 0.5, v covers half the picture and ov is
            // 0.25.
            t.su = 1.0f / umax;
            t.sv = t.su * ra;
            t.ov = (1.0f - t.sv * vmax) / 2.0f;
        } else {
            t.sv = 1.0f / vmax;
            t.su = t.sv * ra;
            t.ou = (1.0f - t.su * umax) / 2.0f;
        }
    } else if (centre) {
        if (wider) {
            // One picture spans the height and repeats sideways. With umax 2, vmax 1 and ra 1, two
            // repeats fit and ou is 0.5: a whole picture in the middle with a half on each side.
            t.sv = 1.0f / vmax;
            t.su = t.sv / ra;
            t.ou = Centre(t.su * umax);
        } else {
            // The same with the axes exchanged: one picture across, repeats along v.
            t.su = 1.0f / umax;
            t.sv = t.su * ra;
            t.ov = Centre(t.sv * vmax);
        }
    } else if (clip) {
        if (wider) {
            t.su = 1.0f / umax;
            t.sv = t.su * ra;
        } else {
            t.sv = 1.0f / vmax;
            t.su = t.sv * ra;
        }
    } else {
        if (wider) {
            t.sv = 1.0f / vmax;
            t.su = t.sv / ra;
        } else {
            t.su = 1.0f / umax;
            t.sv = t.su / ra;
        }
    }
    return t;
}

} // namespace

// The factor is what a length of 1 becomes after conversion.
extern "C" ResultCode EUnitFactorGet(EUnit from, EUnit to, float* factor)
{
    if (!factor || !EUnitIsValid(from) || !EUnitIsValid(to))
        return RC_FAIL;
    const float one = 1.0f;
    return EUnitsConvert(from, to, &one, factor);
}

// size is both input and output, in the given unit. If no entry is positive, factor scales all
// axes alike; otherwise factor is ignored and each axis stands alone. Extents {2, 4, 0} with size
// {3, 0, 1} give scale {1.5, 1, 1} and size {3, 4, 1}.
extern "C" ResultCode EPartScaleCompute(RClump* clump, EUnit unit, float size[3], float factor, float scale[3])
{
    if (!clump || !size || !scale)
        return RC_FAIL;
    float extents[3];
    ResultCode rc = ModelExtents(clump, extents);
    for (int i = 0; rc == RC_OK && i < 3; ++i)
        rc = EUnitsConvert(UNIT_METERS, unit, &extents[i], &extents[i]);
    if (rc != RC_OK)
        return rc;
    if (!Positive(size[0]) && !Positive(size[1]) && !Positive(size[2])) {
        if (!Positive(factor))
            return RC_FAIL;
        for (int i = 0; i < 3; ++i) {
            scale[i] = factor;
            size[i] = extents[i] * factor;
        }
        return RC_OK;
    }
    for (int i = 0; i < 3; ++i) {
        if (!Positive(size[i])) {
            scale[i] = 1.0f;
            size[i] = extents[i];
        } else {
            // A flat model has no extent to divide by on one axis, so that axis keeps scale 1 and
            // the size asked for.
            scale[i] = Positive(extents[i]) ? size[i] / extents[i] : 1.0f;
        }
    }
    return RC_OK;
}

// Fills in a size only when none of the three entries is positive; a single positive one leaves
// the array as it came, zeros included. The extents are read first, so a clump that cannot be
// measured fails even then.
extern "C" ResultCode EPartSizeFit(RClump* clump, EUnit unit, float size[3], float factor)
{
    if (!clump || !size)
        return RC_FAIL;
    float extents[3];
    ResultCode rc = ModelExtents(clump, extents);
    if (rc != RC_OK)
        return rc;
    if (Positive(size[0]) || Positive(size[1]) || Positive(size[2]))
        return RC_OK;
    if (!Positive(factor))
        return RC_FAIL;
    float k = 0.0f;
    rc = EUnitFactorGet(UNIT_METERS, unit, &k);
    if (rc != RC_OK)
        return rc;
    for (int i = 0; i < 3; ++i)
        size[i] = extents[i] * k * factor;
    return RC_OK;
}

extern "C" ResultCode EClumpScaleGet(RClump* clump, float scale[3])
{
    if (!scale)
        return RC_FAIL;
    // Set before anything can fail, so a caller that gets RC_FAIL for a clump still finds a scale
    // of 1.
    scale[0] = scale[1] = scale[2] = 1.0f;
    RMtx* m = RenderMatrixCreate();
    RMtx* rigid = RenderMatrixCreate();
    RMtx* inverse = RenderMatrixCreate();
    float e[16];
    // What stays of the matrix after undoing its orthonormal part is its scale.
    bool ok = m && rigid && inverse && RenderClumpMatrixGet(clump, m) && RenderMatrixOrthonormalize(rigid, m) &&
              RenderMatrixInvert(inverse, rigid) && RenderMatrixTransform(m, inverse, RCOMBINE_AFTER) &&
              RenderMatrixElementsGet(m, e);
    for (RMtx* made : {m, rigid, inverse})
        if (made)
            RenderMatrixDestroy(made);
    if (!ok)
        return RC_FAIL;
    // Elements 0, 5 and 10 are the diagonal of the 4 by 4 matrix. A clump doubled in size and
    // turned by any angle gives 2, 2, 2 here, because the turn has been undone.
    scale[0] = e[0];
    scale[1] = e[5];
    scale[2] = e[10];
    return RC_OK;
}

// The coordinate range comes from defClump and the scale from clump, so a resized instance is
// measured against its unscaled definition. The outputs are written only on success.
extern "C" ResultCode ETextureTilingCompute(RClump* clump, RClump* defClump, const EPropTexture* record,
                                            float scale[2], float offset[2])
{
    if (!record || !scale || !offset)
        return RC_FAIL;
    float umax = 0.0f, vmax = 0.0f;
    if (EClumpUVBoundsGet(defClump, nullptr, nullptr, &umax, &vmax) != RC_OK)
        return RC_FAIL;
    Tiling t;
    if (!(record->flags & TEXFLAG_STRETCH)) {
        float s[3];
        ResultCode rc = EClumpScaleGet(clump, s);
        if (rc != RC_OK)
            return rc;
        // One factor serves both directions, taken from the most enlarged axis, so uneven scaling
        // of the part does not change the tile's proportions.
        float m = fmaxf(s[0], fmaxf(s[1], s[2]));
        if (!Positive(record->tileWidth) || !Positive(record->tileHeight))
            return RC_FAIL;
        float w = 0.0f, h = 0.0f;
        rc = EUnitsConvert(record->unit, UNIT_INCHES, &record->tileWidth, &w);
        if (rc == RC_OK)
            rc = EUnitsConvert(record->unit, UNIT_INCHES, &record->tileHeight, &h);
        if (rc != RC_OK)
            return rc;
        w /= kInchesPerTextureUnit;
        h /= kInchesPerTextureUnit;
        if (!Positive(w) || !Positive(h))
            return RC_FAIL;
        // A larger part shows more repeats and a larger tile fewer. A tile 8 inches wide gives w =
        // 2, so a part at scale 2 gets su = 1, and at scale 4 su = 2.
        t.su = m / w;
        t.sv = m / h;
        if (record->flags & TEXFLAG_CENTRE) {
            float pu = umax * t.su, pv = vmax * t.sv;
            // With less than one repeat the part shows the middle of the picture: pu = 0.5 gives
            // 0.25, so u runs from 0.25 to 0.75.
            t.ou = pu > 1.0f ? Centre(pu) : (1.0f - pu) / 2.0f;
            t.ov = pv > 1.0f ? Centre(pv) : (1.0f - pv) / 2.0f;
        }
    } else if (!(record->flags & TEXFLAG_KEEP_ASPECT)) {
        // Each direction is fitted separately, so the whole picture covers the range once and the
        // tile's size is not consulted.
        t.su = 1.0f / umax;
        t.sv = 1.0f / vmax;
    } else {
        if (!Positive(record->tileWidth) || !Positive(record->tileHeight))
            return RC_FAIL;
        t = AspectFit(record->flags, record->tileWidth / record->tileHeight, umax, vmax);
    }
    scale[0] = t.su;
    scale[1] = t.sv;
    offset[0] = t.ou;
    offset[1] = t.ov;
    return RC_OK;
}

extern "C" ResultCode ETextureTilingApply(RPartInst* inst, RClump* clump, const EPropTexture* record)
{
    if (!inst || !clump || !record)
        return RC_FAIL;
    RPartDef* def = inst->def;
    if (!def)
        return RC_OK;
    // The render record is read as a 3D one only after the definition's kind has been checked.
    const RPart3dRender* r = def->kind == PART_3D ? static_cast<const RPart3dRender*>(def->render) : nullptr;
    RClump* defClump = r ? r->clump : nullptr;
    // A definition shown as itself keeps its own coordinates.
    if (defClump == clump)
        return RC_OK;
    float scale[2], offset[2];
    ResultCode rc = ETextureTilingCompute(clump, defClump, record, scale, offset);
    if (rc != RC_OK)
        return rc;
    return EClumpUVTransform(clump, defClump, scale[0], scale[1], offset[0], offset[1]);
}
