// Materials from their property records, the display quality of a part's materials, and the
// material of a 3D part (its embedded record written over a shared material child's).
#include <initializer_list>
#include "scenebuild.h"

namespace {

struct Drawing {
    int32_t geometry;
    int32_t shading;
};

// The display-quality code's geometry and shading; codes outside the table draw solid and
// smooth.
Drawing DrawingOf(int32_t code)
{
    switch (code) {
    case 0: case 1: case 5: case 8: return {RGEOM_SOLID, RSHADE_FLAT};
    case 2: return {RGEOM_POINTS, RSHADE_FLAT};
    case 3: case 4: return {RGEOM_WIREFRAME, RSHADE_FLAT};
    default: return {RGEOM_SOLID, RSHADE_SMOOTH};
    }
}

// The nearest scene above the part, through the parent links.
RPartInst* SceneAncestor(RPartInst* inst)
{
    // Parents are part instances up to the document; the search ends there.
    RPartInst* up = inst;
    for (int depth = 0; up && up->kind != PART_DOCUMENT && depth < 4096; ++depth) {
        void* p = up->parent;
        up = p && *static_cast<DeclTypeCode*>(p) == DECL_PART_INST ? static_cast<RPartInst*>(p) : nullptr;
        if (up && up->kind == PART_SCENE)
            return up;
    }
    return nullptr;
}

} // namespace

extern "C" ResultCode EMaterialRenderModeSet(RMat* material, int32_t code)
{
    Drawing d = DrawingOf(code);
    RenderMaterialGeometrySet(material, d.geometry);
    RenderMaterialShadingSet(material, d.shading);
    return RC_OK;
}

extern "C" RPoly* EPolygonMatRenderModeSet(RPoly* polygon, int32_t code)
{
    EMaterialRenderModeSet(RenderPolygonMaterialGet(polygon), code);
    return polygon;
}

extern "C" RClump* EClumpRenderModeSet(RClump* clump, int32_t code)
{
    RenderClumpForAllPolygonsInt(clump, EPolygonMatRenderModeSet, code);
    return clump;
}

extern "C" ResultCode EBuildTextureOptions(RMat* material, RTex* texture, const EPropTexture* record)
{
    if (!record)
        return RC_FAIL;
    // Anything outside 0..3, negative words included, is the last mode.
    int32_t mode = record->libraryMode;
    RenderTextureGlobalModeSet(mode >= 0 && mode <= 3 ? mode : 3);
    if (material) {
        RenderMaterialTextureModesSet(material, 0);
        for (int32_t bit : {0x01, 0x02, 0x04})
            if (record->modeBits & bit)
                RenderMaterialTextureModeAdd(material, bit);
    }
    if (texture)
        RenderTextureOptionSet(texture, record->option);
    RenderTextureGlobalOptionSet(record->flags & TEXFLAG_OPTION2 ? 2 : 1);
    return RC_OK;
}

extern "C" void EMaterialAmbientGet(const EPropMaterial* record, float ambient[3])
{
    // Read on every call, so that a changed option shows at the next build or preview.
    float f = static_cast<float>(static_cast<int32_t>(
                  GetPrivateProfileIntA(EINI_OPTIONS, "MaterialAmbientAdjustment", 100, EINI_FILE))) /
              100.0f;
    float plain[3];
    bool negative = false;
    for (int i = 0; i < 3; ++i) {
        plain[i] = record->darkLight[i] * f;
        ambient[i] = plain[i] > 1.0f ? 1.0f : plain[i];
        negative = negative || ambient[i] < 0.0f;
    }
    if (negative)
        for (int i = 0; i < 3; ++i)
            ambient[i] = plain[i];
}

extern "C" ResultCode EBuildMaterial(RMat* material, RTex* texture, const EPropMaterial* record)
{
    if (!material || !record)
        return RC_FAIL;
    float a[3];
    EMaterialAmbientGet(record, a);
    RenderMaterialAmbientColorSet(material, a[0], a[1], a[2]);
    RenderMaterialGlossColorSet(material, record->flatGlossy[0], record->flatGlossy[1], record->flatGlossy[2]);
    RenderMaterialSmoothColorSet(material, record->roughSmooth[0], record->roughSmooth[1], record->roughSmooth[2]);
    RenderMaterialColorSet(material, record->color[0], record->color[1], record->color[2]);
    RenderMaterialOpacitySet(material, record->color[3]);
    RenderMaterialFlagsSet(material, 0);
    if (record->flags & 0x01)
        RenderMaterialFlagsAdd(material, 128);
    RenderMaterialShadingSet(material, RSHADE_FLAT);
    ResultCode rc = EBuildTextureOptions(material, texture, &record->texture);
    if (rc != RC_OK)
        return rc;
    RenderMaterialTextureSet(material, texture);
    return RC_OK;
}

extern "C" void ETextureSmoothingApply(RPartInst* inst, EPropTexture* texture)
{
    const EPropScene* scene = static_cast<const EPropScene*>(EInstProps(SceneAncestor(inst)));
    if (!scene || !texture)
        return;
    if (scene->flags & 0x01)
        texture->modeBits |= 0x04;
    else
        texture->modeBits &= ~0x04;
}

extern "C" ResultCode EBuildPartRenderMode(RPartInst* inst, RMat* material)
{
    const EPropPart* part = static_cast<const EPropPart*>(EInstProps(inst));
    if (!inst || !material || !part)
        return RC_FAIL;
    int32_t code = part->displayQuality;
    // A scene's own quality overrides every part's, unless it leaves them to their own (1).
    const EPropScene* scene = static_cast<const EPropScene*>(EInstProps(SceneAncestor(inst)));
    if (scene && scene->displayQuality != 1)
        code = scene->displayQuality;
    return EMaterialRenderModeSet(material, code);
}

extern "C" ResultCode EBuildPartMaterial(RPartInst* inst, RClump* clump, RMat* material, RTex* texture,
                                         EPropPart* record)
{
    if (!inst || !record)
        return RC_FAIL;
    RMat* made = nullptr;
    if (!material) {
        material = made = RenderMaterialCreate();
        if (!material)
            return RC_RENDER;
    }
    ETextureSmoothingApply(inst, &record->material.texture);
    if (!texture)
        texture = RenderMaterialTextureGet(material);
    ResultCode rc = EBuildMaterial(material, texture, &record->material);
    if (rc == RC_OK)
        rc = EBuildPartRenderMode(inst, material);
    if (rc == RC_OK && clump) {
        rc = ETextureTilingApply(inst, clump, &record->material.texture);
        if (rc == RC_OK)
            EClumpPolygonMatSet(clump, material);
    }
    // The polygons keep a material made here.
    if (made)
        RenderMaterialRelease(made);
    return rc;
}
