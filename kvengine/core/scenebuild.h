// The engine's scene builders: they turn property records into renderer state (materials,
// lights and their markers, display quality, background rasters, part scale and texture
// tiling, the grid, cameras, backgrounds and the scene box) and never make a scene or a camera
// themselves. Engine-internal; the exported few are declared in kvengine.h as well.
#pragma once

#include <windows.h>
#include <stdint.h>
#include "kvengine_private.h"

#ifdef __cplusplus
extern "C" {
#endif

// The settings file and section of the brightness options.
#define EINI_FILE "Domvra3D.ini"
#define EINI_OPTIONS "ApplicationOptions"

/* ---- Materials, lights, display quality -------------------------------------------------- */
ResultCode EMaterialRenderModeSet(RMat* material, int32_t code);
RPoly*     EPolygonMatRenderModeSet(RPoly* polygon, int32_t code);
ResultCode EBuildMaterial(RMat* material, RTex* texture, const EPropMaterial* record);
// The record's first colour triple times the MaterialAmbientAdjustment option, each product
// cut to 1.0 unless any of them is negative.
void       EMaterialAmbientGet(const EPropMaterial* record, float ambient[3]);
ResultCode EBuildTextureOptions(RMat* material, RTex* texture, const EPropTexture* record);
// The LightAdjustment option (percent) times the intensity, within 0..1.
float      ELightBrightness(float brightness);
// *slot: the light to update, or null to create one there.
ResultCode EBuildLight(RLight** slot, const EPropLight* record);
ResultCode EBuildLightMarker(RClump** slot, const EPropLight* record);
// Places the marker for the light; a zero direction is replaced and the direction normalised
// in the record.
ResultCode ELightMarkerTransform(RClump* marker, EPropLight* record);
// The clump's own matrix becomes the identity (its children follow).
ResultCode EClumpMatrixReset(RClump* clump);

// The scene's Texture Smoothing flag copied into texture mode bit 0x04 of the record, when the
// part has a scene ancestor with a record.
void       ETextureSmoothingApply(RPartInst* inst, EPropTexture* texture);
ResultCode EBuildPartMaterial(RPartInst* inst, RClump* clump, RMat* material, RTex* texture, EPropPart* record);
ResultCode EBuildPartRenderMode(RPartInst* inst, RMat* material);

/* ---- Rasters, part scaling, texture tiling ------------------------------------------------ */
ResultCode EImageRasterGet(RFile* file, RPartInst* background);
ResultCode EUnitFactorGet(EUnit from, EUnit to, float* factor);
ResultCode EPartScaleCompute(RClump* clump, EUnit unit, float size[3], float factor, float scale[3]);
ResultCode EPartSizeFit(RClump* clump, EUnit unit, float size[3], float factor);
ResultCode EClumpScaleGet(RClump* clump, float scale[3]);
ResultCode ETextureTilingCompute(RClump* clump, RClump* defClump, const EPropTexture* record, float scale[2],
                                 float offset[2]);
ResultCode ETextureTilingApply(RPartInst* inst, RClump* clump, const EPropTexture* record);

/* ---- Grid --------------------------------------------------------------------------------- */
ResultCode ESceneGridBuild(RPartInst* scene);
ResultCode EdGridRefresh(RPartInst* scene);
// box: minimum x, y, z then maximum x, y, z; an inverted box is swapped in place.
ResultCode EGridBuild(RClump** out, float box[6], const float spacing[3], int32_t subdivisions,
                      const float colour[3]);
ResultCode EGridMajorBuild(RClump** out, const int32_t below[3], const int32_t above[3], const float spacing[3]);
ResultCode EGridMinorBuild(RClump* parent, const int32_t below[3], const int32_t above[3], const float spacing[3],
                           int32_t subdivisions, const float colour[3]);
RClump*    EGridLinesClump(int32_t countA, int32_t countB, const RVec* aStarts, const RVec* aEnds, const RVec* bStarts,
                           const RVec* bEnds);

/* ---- Brightness --------------------------------------------------------------------------- */
ResultCode EFileBrightnessUpdate(RFile* file);
ResultCode EAllViewsInvalidate(void);

/* ---- Cameras ------------------------------------------------------------------------------ */
ResultCode ECameraLensSet(RCam* camera, float lens, int32_t height, int32_t width);
ResultCode ECameraViewSet(RCam* camera, EPropView* record, int32_t height, int32_t width);
ResultCode ECameraFromView(RCam* camera, const EPropView* record);
ResultCode ECameraPlace(RCam* camera, int32_t projection, float px, float py, float pz, float tx, float ty, float tz);
// Test seam: when above 0, the screen's horizontal pixels per inch that parallel views use.
extern int32_t gEScreenPixelsPerInch;

/* ---- Backgrounds, scene box, backdrop ----------------------------------------------------- */
ResultCode EViewBackColorSet(RPartInst* view, const float colour[3]);
// mode 1 replaces a backdrop the camera shows; any other mode keeps it.
ResultCode ECameraBackdropSet(RFile* file, RPartInst* view, RPartInst* picture, int32_t mode);
ResultCode ESceneBackgroundsBuild(RFile* file, RPartInst* scene, RPartInst* picture, const float* colour, int32_t mode);
ResultCode ESceneBoxGet(RPartInst* scene, float box[6]);
ResultCode ESceneBoxGrow(RPartInst* scene, RPartInst* part);
ResultCode ESceneBoxCompute(RPartInst* scene);
ResultCode ETrackBackdrop(RCam* camera);
RPartInst* ESceneBackgroundGet(RPartInst* scene);
ResultCode ESceneLightMarkersShow(RPartInst* scene, int32_t on);

/* ---- Scene editing that the builders call ------------------------------------------------- */
struct EdSelListEntry;
struct EdSelListEntry* EdSelListItem(RPartInst* inst);   // null: not selected
RClump*    EBBoxCalculate(RClump* clump, void* box);
RClump*    EBBoxCalculateLocal(RClump* clump, void* box);
RClump*    EdBBoxClumpMake(RClump* clump, float red, float green, float blue, float opacity, int32_t mode);
RClump*    EdBBoxClumpMakeWorld(RClump* clump, float red, float green, float blue, float opacity, int32_t mode);
// Makes or updates *material from the record for the editors' previews; 6 (and *material
// released and cleared) when a setting is refused.
ResultCode EdPreviewMaterialSet(const EPropMaterial* record, RMat** material);
ResultCode EdViewInvalidate(RScene* scene, RCam* camera, HWND window);

#ifdef __cplusplus
}
#endif
