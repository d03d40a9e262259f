/* render.dll: the renderer. Scenes of clump hierarchies, lights and cameras drawn by our own
   software rasterizer into each camera's colour and depth buffers.

   Conventions:
   - Handles are opaque; a freed or wrong handle answers 0 (-1 for counts and sizes) and
     touches nothing.
   - Setters and actions return their first argument, or 0 on failure; walks return their first
     argument when they ran to the end and 0 when a callback answered 0; destroy and release
     calls return 1 or 0. Every creator fails before RenderOpen and after RenderClose.
   - Single-precision floats; degrees; metres; colours 0..1.
   - Points are row vectors, p' = p.M; matrices are row-major, [r][c] at 4r + c, rows 0-2 the
     axis images and row 3 the translation.
   - The header needs no windows.h: device contexts, windows and bitmaps appear as the STRICT
     handle types' own structures, so HDC, HWND and HBITMAP pass unchanged.
   - Threads: one thread at a time calls the library, and so one draw runs at a time, also
     for different scenes and cameras: every draw works in the same library-wide scratch
     space. Inside a draw the library may share the work among worker threads of its own,
     started on first use; the call returns only when all of them are done, so callers never
     see them. A draw uses the workers that actually started (fewer than asked for when the
     system refuses some, none when it refuses all) and the calling thread. */
#ifndef RENDER_H
#define RENDER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct HWND__;
struct HDC__;
struct HBITMAP__;

typedef struct RScene RScene;
typedef struct RClump RClump;
typedef struct RLight RLight;
typedef struct RCam RCam;
typedef struct RMat RMat;
typedef struct RTex RTex;
typedef struct RRas RRas;
typedef struct RMtx RMtx;
typedef struct RPoly RPoly;

typedef struct RVec {
    float x, y, z;
} RVec;

/* What a pick found: eight pointer-width words. */
typedef struct RPickRecord {
    intptr_t kind;          /* RPICK_NONE or RPICK_CLUMP */
    RClump* clump;          /* the hit leaf clump */
    RPoly* polygon;         /* the hit polygon */
    intptr_t reserved[5];   /* 0 */
} RPickRecord;

enum { RPICK_NONE = 0, RPICK_CLUMP = 1 };

/* A GDI bitmap and a device context it is compatible with (0: the screen's). */
typedef struct RBitmapPair {
    struct HDC__* dc;
    struct HBITMAP__* bitmap;
} RBitmapPair;

/* Walk callbacks answer their object to go on, or 0 to stop. */
typedef RClump* (*RClumpCB)(RClump* clump, void* arg);
typedef RClump* (*RClumpCBi)(RClump* clump, int32_t arg);
typedef RPoly* (*RPolyCB)(RPoly* poly, void* arg);
typedef RPoly* (*RPolyCBi)(RPoly* poly, int32_t arg);
typedef RPoly* (*RPolyCBf)(RPoly* poly, float arg);
typedef RLight* (*RLightCB)(RLight* light, void* arg);

/* RenderCombineMode: how a new transform joins the current one m. */
enum { RCOMBINE_REPLACE = 1, RCOMBINE_BEFORE = 2 /* m = new.m */, RCOMBINE_AFTER = 3 /* m = m.new */ };

/* RenderLightKind */
enum { RLIGHT_DIRECTIONAL = 1, RLIGHT_POINT = 2, RLIGHT_SPOT = 3 };
enum { RLIGHT_OFF = 1, RLIGHT_ON = 2 };

/* RenderProjection */
enum { RPROJ_PERSPECTIVE = 1, RPROJ_PARALLEL = 2 };

/* RenderClumpVisibility */
enum { RCLUMP_HIDDEN = 1, RCLUMP_VISIBLE = 2 };

/* RenderMaterialGeometry and RenderMaterialShading */
enum { RGEOM_POINTS = 1, RGEOM_WIREFRAME = 2, RGEOM_SOLID = 4 };
enum { RSHADE_FLAT = 1, RSHADE_SMOOTH = 2 };

/* Texture-mode bits: 0x04 samples bilinearly, the others are kept only. */
enum { RTEXMODE_BILINEAR = 0x04 };

/* Device information codes and the open option that turns on captures through a DC. */
enum {
    RDEVINFO_PALETTE = 4,
    RDEVINFO_PALETTE_COUNT = 5,
    RDEVINFO_DIB_OUTPUT = 1001,
    RDEVINFO_DC_CAPTURE = 1004,
    RDEVINFO_SURFACE = 1100
};

/* ---- Open, device, scene --------------------------------------------------------------- */
int32_t RenderOpen(const char* device, int32_t reserved);
int32_t RenderOpenWithOptions(const char* device, int32_t reserved, int32_t nPairs,
                              const int32_t* pairs);
int32_t RenderClose(void);
int32_t RenderDeviceInfoGet(int32_t code, void* buf, int32_t size);
/* Objects of every kind created and not yet destroyed: how a test outside the process tells
   that closing a project freed what opening it made. */
int32_t RenderLiveObjectCount(void);

RScene* RenderSceneCreate(void);
int32_t RenderSceneDestroy(RScene* scene);
RScene* RenderSceneClumpAdd(RScene* scene, RClump* root);
RScene* RenderSceneLightAdd(RScene* scene, RLight* light);
RScene* RenderSceneDraw(RScene* scene);
RScene* RenderSceneForAllClumps(RScene* scene, RClumpCB cb, void* arg);
RScene* RenderSceneForAllLights(RScene* scene, RLightCB cb, void* arg);
int32_t RenderSceneRootClumpCount(RScene* scene);
RScene* RenderScenePick(RScene* scene, RCam* cam, int32_t x, int32_t y, RPickRecord* out);

/* ---- Clumps ----------------------------------------------------------------------------- */
RClump* RenderClumpCreate(int32_t nVert, int32_t nPoly);
int32_t RenderClumpDestroy(RClump* clump);
RClump* RenderClumpDuplicate(RClump* clump);
RClump* RenderClumpRemove(RClump* clump);
RClump* RenderClumpChildAdd(RClump* parent, RClump* child);
RClump* RenderClumpRootGet(RClump* clump);
RClump* RenderClumpVisibilitySet(RClump* clump, int32_t visibility);
RClump* RenderClumpFlagsSet(RClump* clump, int32_t flags);
RClump* RenderClumpModeSet(RClump* clump, int32_t mode);
RClump* RenderClumpMatrixGet(RClump* clump, RMtx* out);
RClump* RenderClumpWorldMatrixGet(RClump* clump, RMtx* out);
RClump* RenderClumpTransform(RClump* clump, const RMtx* m, int32_t mode);
RClump* RenderClumpPositionGet(RClump* clump, RVec* out);
RClump* RenderClumpBoxGet(RClump* clump, float box[6]);
RClump* RenderClumpLocalBoxGet(RClump* clump, float box[6]);
RClump* RenderClumpForAllInHierarchy(RClump* clump, RClumpCB cb, void* arg);
RClump* RenderClumpForAllInHierarchyInt(RClump* clump, RClumpCBi cb, int32_t arg);
RClump* RenderClumpForAllPolygons(RClump* clump, RPolyCB cb, void* arg);
RClump* RenderClumpForAllPolygonsInt(RClump* clump, RPolyCBi cb, int32_t arg);
RClump* RenderClumpForAllPolygonsFloat(RClump* clump, RPolyCBf cb, float arg);
int32_t RenderClumpVertexAdd(RClump* clump, float x, float y, float z);   /* number from 1 */
RClump* RenderClumpVertexNormalSet(RClump* clump, int32_t n, float x, float y, float z);
RClump* RenderClumpVertexUVSet(RClump* clump, int32_t n, float u, float v);
RClump* RenderClumpVertexUVGet(RClump* clump, int32_t n, float* u, float* v);
int32_t RenderClumpVertexCount(RClump* clump);
RPoly*  RenderClumpPolygonAdd(RClump* clump, int32_t sides, const int32_t* idx1);
int32_t RenderClumpPolygonCount(RClump* clump);
RClump* RenderClumpVertexGet(RClump* clump, int32_t n, RVec* out);
RClump* RenderClumpVertexNormalGet(RClump* clump, int32_t n, RVec* out);

/* ---- Polygons --------------------------------------------------------------------------- */
RPoly*  RenderPolygonMaterialSet(RPoly* poly, void* material);
RMat*   RenderPolygonMaterialGet(RPoly* poly);
RPoly*  RenderPolygonPointGet(RPoly* poly, RVec* out);
RPoly*  RenderPolygonNormalGet(RPoly* poly, RVec* out);
int32_t RenderPolygonVerticesGet(RPoly* poly, int32_t* idx1, int32_t max);

/* ---- Lights ----------------------------------------------------------------------------- */
RLight* RenderLightCreate(int32_t kind, const RVec* v, float brightness);
int32_t RenderLightDestroy(RLight* light);
RLight* RenderLightDuplicate(RLight* light);
#ifdef __cplusplus
RLight* RenderLightRemove(RLight* light, void* unused = 0);
#else
RLight* RenderLightRemove(RLight* light, void* unused);
#endif
RLight* RenderLightPositionSet(RLight* light, const RVec* pos);
RLight* RenderLightDirectionSet(RLight* light, const RVec* dir);
RLight* RenderLightDirectionGet(RLight* light, RVec* out);
RLight* RenderLightConeAngleSet(RLight* light, float degrees);   /* the full apex angle */
RLight* RenderLightColorSet(RLight* light, float r, float g, float b);
RLight* RenderLightStateSet(RLight* light, int32_t state);
int32_t RenderLightKindGet(RLight* light);
RLight* RenderLightTransform(RLight* light, const RMtx* m, int32_t mode);

/* ---- Materials, textures, rasters --------------------------------------------------------
   A material, texture or raster starts with its creator's reference, which Release/Destroy
   drops once; polygons hold their materials, materials their textures, and textures and
   backdrops their rasters. A texture takes over its raster's creator reference when it still
   exists, so destroying the texture alone frees both. Rasters are 24-bit BGR, rows bottom-up
   (row 0 first), each padded to 4 bytes. */
RMat*   RenderMaterialCreate(void);
int32_t RenderMaterialRelease(RMat* mat);
RMat*   RenderMaterialColorSet(RMat* mat, float r, float g, float b);
RMat*   RenderMaterialOpacitySet(RMat* mat, float opacity);
RMat*   RenderMaterialAmbientColorSet(RMat* mat, float r, float g, float b);
RMat*   RenderMaterialGlossColorSet(RMat* mat, float r, float g, float b);
RMat*   RenderMaterialSmoothColorSet(RMat* mat, float r, float g, float b);
RMat*   RenderMaterialSurfaceSet(RMat* mat, float ambient, float diffuse, float gloss);
RMat*   RenderMaterialFlagsSet(RMat* mat, int32_t flags);
RMat*   RenderMaterialFlagsAdd(RMat* mat, int32_t flags);
RMat*   RenderMaterialGeometrySet(RMat* mat, int32_t geometry);
RMat*   RenderMaterialShadingSet(RMat* mat, int32_t shading);
RMat*   RenderMaterialTextureSet(RMat* mat, RTex* tex);
RTex*   RenderMaterialTextureGet(RMat* mat);
RMat*   RenderMaterialTextureModesSet(RMat* mat, int32_t modes);
RMat*   RenderMaterialTextureModeAdd(RMat* mat, int32_t bit);

RTex*   RenderTextureCreate(RRas* raster);
int32_t RenderTextureDestroy(RTex* tex);
RTex*   RenderTextureOptionSet(RTex* tex, int32_t option);
int32_t RenderTextureGlobalModeSet(int32_t mode);
int32_t RenderTextureGlobalOptionSet(int32_t option);
RRas*   RenderTextureRasterGet(RTex* tex);

RRas*    RenderRasterFromBitmap(const RBitmapPair* pair, int32_t option);
int32_t  RenderRasterDestroy(RRas* raster);
int32_t  RenderRasterWidthGet(RRas* raster);
int32_t  RenderRasterHeightGet(RRas* raster);
int32_t  RenderRasterDepthGet(RRas* raster);
int32_t  RenderRasterStrideGet(RRas* raster);
uint8_t* RenderRasterLock(RRas* raster);
RRas*    RenderRasterUnlock(RRas* raster);

/* ---- Matrices and vectors --------------------------------------------------------------- */
RMtx* RenderMatrixCreate(void);
int32_t RenderMatrixDestroy(RMtx* m);
RMtx* RenderMatrixIdentity(RMtx* m);
RMtx* RenderMatrixRotate(RMtx* m, const RVec* axis, float degrees, int32_t mode);
RMtx* RenderMatrixRotateCos(RMtx* m, const RVec* axis, float cosine, float sinSign, int32_t mode);
RMtx* RenderMatrixScale(RMtx* m, const RVec* scale, int32_t mode);
RMtx* RenderMatrixTranslate(RMtx* m, const RVec* delta, int32_t mode);
RMtx* RenderMatrixTransform(RMtx* m, const RMtx* other, int32_t mode);
RMtx* RenderMatrixInvert(RMtx* dst, const RMtx* src);
RMtx* RenderMatrixOrthonormalize(RMtx* dst, const RMtx* src);
RMtx* RenderMatrixElementsGet(const RMtx* m, float out[16]);
RMtx* RenderMatrixRotationGet(const RMtx* m, RVec* axis, float* degrees);
RVec* RenderPointTransform(RVec* p, const RMtx* m);
RVec* RenderVectorTransform(RVec* v, const RMtx* m);
RVec* RenderVectorNormalize(RVec* v);
RVec* RenderVectorCross(RVec* out, const RVec* a, const RVec* b);

/* ---- Cameras ------------------------------------------------------------------------------
   The invalid area, the backdrop viewport and image show use the coordinates of the viewport
   rectangle; projected pixels and picks count from the viewport's top-left corner. Camera
   space is q = p.M^-1 with M the camera matrix (rows -right, up, at, position); a point shows
   at pixel x = (u + ww) w / 2ww, y = (h - 1) - (v + wh) h / 2wh with (u, v) = (-q.x, q.y)
   divided by q.z in perspective, (ww, wh) the view window's half extents and (w, h) the
   viewport size. Nothing nearer than q.z = 0.01 is drawn. */
RCam*   RenderCameraCreate(int32_t w, int32_t h);
int32_t RenderCameraDestroy(RCam* cam);
RCam*   RenderCameraBegin(RCam* cam, struct HWND__* window);
RCam*   RenderCameraViewportInvalidate(RCam* cam);
RCam*   RenderCameraRectInvalidate(RCam* cam, int32_t x, int32_t y, int32_t w, int32_t h);
RCam*   RenderCameraViewportClear(RCam* cam);
RCam*   RenderCameraEnd(RCam* cam);
RCam*   RenderCameraImageShow(RCam* cam, struct HDC__* dc);
struct HDC__* RenderCameraBufferGet(RCam* cam);
RCam*   RenderCameraViewportSet(RCam* cam, int32_t x, int32_t y, int32_t w, int32_t h);
RCam*   RenderCameraViewportGet(RCam* cam, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
RCam*   RenderCameraViewWindowSet(RCam* cam, float w, float h);
RCam*   RenderCameraViewWindowGet(RCam* cam, float* w, float* h);
RCam*   RenderCameraProjectionSet(RCam* cam, int32_t projection);
int32_t RenderCameraProjectionGet(RCam* cam);
RCam*   RenderCameraPositionSet(RCam* cam, const RVec* pos);
RCam*   RenderCameraPositionGet(RCam* cam, RVec* out);
RCam*   RenderCameraLookAt(RCam* cam, const RVec* target);
RCam*   RenderCameraAtSet(RCam* cam, const RVec* at);
RCam*   RenderCameraAtGet(RCam* cam, RVec* out);
RCam*   RenderCameraUpSet(RCam* cam, const RVec* up);
RCam*   RenderCameraUpGet(RCam* cam, RVec* out);
RCam*   RenderCameraRightGet(RCam* cam, RVec* out);
RCam*   RenderCameraMatrixGet(RCam* cam, RMtx* out);
RCam*   RenderCameraMove(RCam* cam, float right, float up, float at);
RCam*   RenderCameraTranslate(RCam* cam, const RVec* delta);
RCam*   RenderCameraTurn(RCam* cam, float degrees);
RCam*   RenderCameraTilt(RCam* cam, float degrees);
RCam*   RenderCameraRoll(RCam* cam, float degrees);
RCam*   RenderCameraTransform(RCam* cam, const RMtx* m, int32_t mode);
RCam*   RenderCameraOrientationTransform(RCam* cam, const RMtx* m);
float   RenderCameraDistanceGet(RCam* cam);
RCam*   RenderCameraBackColorSet(RCam* cam, float r, float g, float b);
RCam*   RenderCameraBackColorGet(RCam* cam, float* r, float* g, float* b);
RCam*   RenderCameraBackdropSet(RCam* cam, RRas* raster);
RRas*   RenderCameraBackdropGet(RCam* cam);
RCam*   RenderCameraBackdropOffsetSet(RCam* cam, int32_t x, int32_t y);
RCam*   RenderCameraBackdropViewportSet(RCam* cam, int32_t x, int32_t y, int32_t w, int32_t h);

/* Second spellings of the same operations. */
#define RenderMaterialSecondColorSet RenderMaterialGlossColorSet
#define RenderMaterialThirdColorSet RenderMaterialSmoothColorSet
#define RenderMaterialModeSet RenderMaterialFlagsSet
#define RenderMaterialTextureModeSet RenderMaterialTextureModesSet

#ifdef __cplusplus
}
#endif

#endif
