// Materials, textures and rasters, and the references that keep them alive.
#include <new>
#include "rcore.h"

namespace {

// Rasters larger than this many pixels are refused.
constexpr int64_t kMaxRasterPixels = 64LL * 1024 * 1024;

int32_t gTextureMode = 0;
int32_t gTextureOption = 1;

// Every public call on a material goes through this test before it touches a field.
RMat* MatOk(RMat* m)
{
    return rcOk(m) ? m : nullptr;
}

// Stores the three values as given, without clamping, and hands m back so that a setter can return
// it directly.
RMat* SetTriple(RMat* m, float dst[3], float r, float g, float b)
{
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    return m;
}

}  // namespace

// ---- References ------------------------------------------------------------------------------

void rcMatRef(RMat* mat)
{
    ++mat->refs;
}

// Drops one reference. The last one to go also gives back the material's hold on its texture,
// which may free that texture and, through it, the raster.
void rcMatUnref(RMat* mat)
{
    if (--mat->refs > 0)
        return;
    if (mat->tex)
        rcTexUnref(mat->tex);
    // Taken off the register while the object still exists, so that no registered pointer outlives
    // its memory.
    rcUnregister(RK_MAT, mat);
    delete mat;
}

// Works as rcMatUnref does, one step down the chain: the last reference gives back the raster's.
void rcTexUnref(RTex* tex)
{
    if (--tex->refs > 0)
        return;
    if (tex->raster)
        rcRasUnref(tex->raster);
    rcUnregister(RK_TEX, tex);
    delete tex;
}

void rcRasRef(RRas* ras)
{
    ++ras->refs;
}

void rcRasUnref(RRas* ras)
{
    if (--ras->refs > 0)
        return;
    rcUnregister(RK_RAS, ras);
    delete ras;
}

// Makes a zero-filled raster, or returns null when the library is closed, a side is not positive,
// or the size or memory is refused. The pixel count is worked out in 64 bits: 65536 x 65536 would
// wrap to 0 in 32 bits and pass the limit.
RRas* rcRasterNew(int32_t w, int32_t h)
{
    if (!rcIsOpen() || w <= 0 || h <= 0 || (int64_t)w * h > kMaxRasterPixels)
        return nullptr;
    RRas* r = new (std::nothrow) RRas;
    if (!r)
        return nullptr;
    r->w = w;
    r->h = h;
    // Three bytes a pixel, rounded up to a multiple of four: w = 5 gives 15 + 3 = 18, cut to 16.
    // The pixel limit keeps w * 3 well inside 32 bits.
    r->stride = (w * 3 + 3) & ~3;
    try {
        // The allocation may throw, and must not do so through the C interface. The raster is not
        // adopted yet, so a plain delete undoes everything.
        r->pixels.assign((size_t)r->stride * h, 0);
    } catch (...) {
        delete r;
        return nullptr;
    }
    return rcAdopt(r);
}

// ---- Materials ---------------------------------------------------------------------------------

extern "C" RMat* RenderMaterialCreate(void)
{
    if (!rcIsOpen())
        return nullptr;
    RMat* m = new (std::nothrow) RMat;
    return m ? rcAdopt(m) : nullptr;
}

// Gives up the creator's reference, which can be done once: a second call returns 0 instead of
// taking a reference that belongs to another holder.
extern "C" int32_t RenderMaterialRelease(RMat* mat)
{
    if (!MatOk(mat) || !mat->creatorRef)
        return 0;
    // Cleared first, since the unref may delete the material.
    mat->creatorRef = false;
    rcMatUnref(mat);
    return 1;
}

extern "C" RMat* RenderMaterialColorSet(RMat* mat, float r, float g, float b)
{
    return MatOk(mat) ? SetTriple(mat, mat->color, r, g, b) : nullptr;
}

extern "C" RMat* RenderMaterialOpacitySet(RMat* mat, float opacity)
{
    // The self-comparison fails only for NaN, which would slip through both tests of the clamp
    // below.
    if (!MatOk(mat) || !(opacity == opacity))
        return nullptr;
    mat->opacity = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    return mat;
}

extern "C" RMat* RenderMaterialAmbientColorSet(RMat* mat, float r, float g, float b)
{
    return MatOk(mat) ? SetTriple(mat, mat->ambient, r, g, b) : nullptr;
}

extern "C" RMat* RenderMaterialGlossColorSet(RMat* mat, float r, float g, float b)
{
    return MatOk(mat) ? SetTriple(mat, mat->gloss, r, g, b) : nullptr;
}

// Keeps only the mean of the three channels: (0.2, 0.4, 0.9) is stored as 0.5.
extern "C" RMat* RenderMaterialSmoothColorSet(RMat* mat, float r, float g, float b)
{
    if (!MatOk(mat))
        return nullptr;
    mat->smooth = (r + g + b) / 3.0f;
    return mat;
}

// Sets grey ambient and gloss triples, replacing what RenderMaterialAmbientColorSet and
// RenderMaterialGlossColorSet stored; whichever call comes last wins.
extern "C" RMat* RenderMaterialSurfaceSet(RMat* mat, float ambient, float diffuse, float gloss)
{
    if (!MatOk(mat))
        return nullptr;
    SetTriple(mat, mat->ambient, ambient, ambient, ambient);
    mat->diffuse = diffuse;
    return SetTriple(mat, mat->gloss, gloss, gloss, gloss);
}

extern "C" RMat* RenderMaterialFlagsSet(RMat* mat, int32_t flags)
{
    if (!MatOk(mat))
        return nullptr;
    mat->flags = flags;
    return mat;
}

// Can only turn bits on; clearing one takes RenderMaterialFlagsSet with the whole new value.
extern "C" RMat* RenderMaterialFlagsAdd(RMat* mat, int32_t flags)
{
    if (!MatOk(mat))
        return nullptr;
    mat->flags |= flags;
    return mat;
}

extern "C" RMat* RenderMaterialGeometrySet(RMat* mat, int32_t geometry)
{
    if (!MatOk(mat) || (geometry != RGEOM_POINTS && geometry != RGEOM_WIREFRAME &&
                        geometry != RGEOM_SOLID))
        return nullptr;
    mat->geometry = geometry;
    return mat;
}

extern "C" RMat* RenderMaterialShadingSet(RMat* mat, int32_t shading)
{
    if (!MatOk(mat) || (shading != RSHADE_FLAT && shading != RSHADE_SMOOTH))
        return nullptr;
    mat->shading = shading;
    return mat;
}

// Swaps the material's texture reference. A null tex detaches the present one.
extern "C" RMat* RenderMaterialTextureSet(RMat* mat, RTex* tex)
{
    if (!MatOk(mat) || (tex && !rcOk(tex)))
        return nullptr;
    // Referenced before the old texture is let go: setting the same texture again with one
    // reference left goes 1, 2, 1, where the other order would reach 0 and free it.
    if (tex)
        ++tex->refs;
    if (mat->tex)
        rcTexUnref(mat->tex);
    mat->tex = tex;
    return mat;
}

// The pointer is lent without a new reference. Null means either a bad handle or no texture.
extern "C" RTex* RenderMaterialTextureGet(RMat* mat)
{
    return MatOk(mat) ? mat->tex : nullptr;
}

extern "C" RMat* RenderMaterialTextureModesSet(RMat* mat, int32_t modes)
{
    if (!MatOk(mat))
        return nullptr;
    mat->texModes = modes;
    return mat;
}

extern "C" RMat* RenderMaterialTextureModeAdd(RMat* mat, int32_t bit)
{
    if (!MatOk(mat))
        return nullptr;
    mat->texModes |= bit;
    return mat;
}

// ---- Textures -----------------------------------------------------------------------------------

extern "C" RTex* RenderTextureCreate(RRas* raster)
{
    if (!rcIsOpen() || !rcOk(raster))
        return nullptr;
    RTex* t = new (std::nothrow) RTex;
    // A failure up to here leaves the raster's references as they were, so the caller still owns
    // it.
    if (!t || !rcAdopt(t))
        return nullptr;
    // Callers only ever destroy the texture: it takes over the raster's creator reference.
    if (raster->creatorRef)
        raster->creatorRef = false;
    else
        rcRasRef(raster);
    // By now the texture holds one raster reference, taken over or added, which rcTexUnref gives
    // back. After a takeover RenderRasterDestroy returns 0 for this raster.
    t->raster = raster;
    return t;
}

// Ends the creator's hold only; a material that uses the texture keeps it, and its raster, alive.
extern "C" int32_t RenderTextureDestroy(RTex* tex)
{
    if (!rcOk(tex) || !tex->creatorRef)
        return 0;
    tex->creatorRef = false;
    rcTexUnref(tex);
    return 1;
}

extern "C" RTex* RenderTextureOptionSet(RTex* tex, int32_t option)
{
    if (!rcOk(tex))
        return nullptr;
    tex->option = option;
    return tex;
}

extern "C" int32_t RenderTextureGlobalModeSet(int32_t mode)
{
    if (mode < 0 || mode > 3)
        return 0;
    gTextureMode = mode;
    return 1;
}

extern "C" int32_t RenderTextureGlobalOptionSet(int32_t option)
{
    if (option != 1 && option != 2)
        return 0;
    gTextureOption = option;
    return 1;
}

// Lent like the texture in RenderMaterialTextureGet: the caller gains no reference.
extern "C" RRas* RenderTextureRasterGet(RTex* tex)
{
    return rcOk(tex) ? tex->raster : nullptr;
}

// ---- Rasters --------------------------------------------------------------------------------------

extern "C" int32_t RenderRasterDestroy(RRas* raster)
{
    if (!rcOk(raster) || !raster->creatorRef)
        return 0;
    raster->creatorRef = false;
    rcRasUnref(raster);
    return 1;
}

extern "C" int32_t RenderRasterWidthGet(RRas* raster)
{
    return rcOk(raster) ? raster->w : -1;
}

extern "C" int32_t RenderRasterHeightGet(RRas* raster)
{
    return rcOk(raster) ? raster->h : -1;
}

// Fixed at 24 bits, matching the three bytes a pixel in rcRasterNew's stride.
extern "C" int32_t RenderRasterDepthGet(RRas* raster)
{
    return rcOk(raster) ? 24 : -1;
}

extern "C" int32_t RenderRasterStrideGet(RRas* raster)
{
    return rcOk(raster) ? raster->stride : -1;
}

// Gives direct access to the pixels, with rows stride bytes apart. No lock is recorded, so the
// pointer is good only while the raster lives.
extern "C" uint8_t* RenderRasterLock(RRas* raster)
{
    return rcOk(raster) ? raster->pixels.data() : nullptr;
}

// Only checks the handle; writes made through the locked pointer are already in place.
extern "C" RRas* RenderRasterUnlock(RRas* raster)
{
    return rcOk(raster) ? raster : nullptr;
}
