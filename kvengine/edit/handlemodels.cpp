// The rotate and size handle models: two 3D Studio models and two bitmaps of the engine's
// resources, made into clumps and textures once when the engine starts and freed when it stops.
// Every handle of a selection is a duplicate of one of the models.
#include <windows.h>
#include "kvengine_private.h"

namespace {

enum {
    kRotateModelId = 123,
    kSizeModelId = 124,
    kSizeBitmapId = 125,
    kRotateBitmapId = 126,
    kKind3DStudio = 6,
    kRasterOption = 5,
    kMaterialMode = 128,
    kTextureMode = 2
};

RClump* gRotateModel = nullptr;
RClump* gSizeModel = nullptr;
RTex* gRotateTexture = nullptr;
RTex* gSizeTexture = nullptr;

// A model from an IDR_3DS resource of the engine.
ResultCode ModelLoad(int id, RClump** model)
{
    HINSTANCE module = EngineModule();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "IDR_3DS");
    if (!found)
        return RC_FAIL;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, found);
    if (!bytes || size == 0)
        return RC_FAIL;
    FileT* file = MemInputFileTNew(bytes, size, 0);
    if (!file)
        return RC_NOMEM;
    ResultCode rc = ConvertFromFile(file, model, kKind3DStudio, 1, 0, size);
    FileTDel(file);
    return rc;
}

// A texture from a bitmap resource of the engine, turned upside down as rasters are stored.
ResultCode TextureLoad(int id, HDC dc, RTex** texture)
{
    HBITMAP bitmap = LoadBitmapA(EngineModule(), MAKEINTRESOURCEA(id));
    if (!bitmap)
        return RC_FAIL;
    ResultCode rc = EBitmapUpSideDown(&bitmap, dc);
    if (rc == RC_OK) {
        RBitmapPair pair{dc, bitmap};
        RRas* raster = RenderRasterFromBitmap(&pair, kRasterOption);
        *texture = raster ? RenderTextureCreate(raster) : nullptr;
        if (raster && !*texture)
            RenderRasterDestroy(raster);
        rc = *texture ? RC_OK : RC_RENDER;
    }
    DeleteObject(bitmap);
    return rc;
}

// One new material on every polygon of the model, in the colour, with the texture.
ResultCode MaterialSet(RClump* model, float r, float g, float b, RTex* texture)
{
    RMat* m = RenderMaterialCreate();
    if (!m)
        return RC_RENDER;
    bool made = RenderMaterialSurfaceSet(m, 0.75f, 0.5f, 0.5f) && RenderMaterialModeSet(m, kMaterialMode) &&
                RenderMaterialGeometrySet(m, RGEOM_SOLID) && RenderMaterialShadingSet(m, RSHADE_FLAT) &&
                RenderMaterialColorSet(m, r, g, b) && RenderMaterialTextureSet(m, texture) &&
                RenderMaterialTextureModeSet(m, kTextureMode);
    ResultCode rc = made ? EClumpPolygonMatSet(model, m) : RC_RENDER;
    RenderMaterialRelease(m);
    return rc;
}

ResultCode Load()
{
    ResultCode rc = ModelLoad(kRotateModelId, &gRotateModel);
    if (rc == RC_OK)
        rc = ModelLoad(kSizeModelId, &gSizeModel);
    if (rc != RC_OK)
        return rc;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return RC_FAIL;
    rc = TextureLoad(kSizeBitmapId, dc, &gSizeTexture);
    if (rc == RC_OK)
        rc = TextureLoad(kRotateBitmapId, dc, &gRotateTexture);
    ReleaseDC(nullptr, dc);
    if (rc == RC_OK)
        rc = MaterialSet(gRotateModel, 1.0f, 0.0f, 0.0f, gRotateTexture);
    if (rc == RC_OK)
        rc = MaterialSet(gSizeModel, 0.0f, 0.0f, 1.0f, gSizeTexture);
    return rc;
}

} // namespace

extern "C" ResultCode EdHandleModelsLoad(void)
{
    ResultCode rc = Load();
    // A start that fails here goes no further: nothing made is kept.
    if (rc != RC_OK)
        EdHandleModelsFree();
    return rc;
}

extern "C" ResultCode EdHandleModelsFree(void)
{
    if (gRotateModel)
        RenderClumpDestroy(gRotateModel);
    if (gSizeModel)
        RenderClumpDestroy(gSizeModel);
    if (gRotateTexture)
        RenderTextureDestroy(gRotateTexture);
    if (gSizeTexture)
        RenderTextureDestroy(gSizeTexture);
    gRotateModel = gSizeModel = nullptr;
    gRotateTexture = gSizeTexture = nullptr;
    return RC_OK;
}

extern "C" void EdHandleModelsGet(RClump** rotate, RClump** size, RTex** rotateTexture, RTex** sizeTexture)
{
    if (rotate)
        *rotate = gRotateModel;
    if (size)
        *size = gSizeModel;
    if (rotateTexture)
        *rotateTexture = gRotateTexture;
    if (sizeTexture)
        *sizeTexture = gSizeTexture;
}
