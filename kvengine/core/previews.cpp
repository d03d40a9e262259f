// Previews of catalog items: a private scene holding the item (a 3D part copied to the origin,
// or the sample cube wearing a material or picture), the lights inside it and a camera, from a
// view inside it or a default one. The notebook renders it once into a small bitmap; the object
// viewer keeps it.
#include <windows.h>
#include "kvengine_private.h"
#include "scenebuild.h"

namespace {

constexpr int32_t kPreviewSize = 64;
constexpr float kDefaultLens = 88.0f;

// What the build steps share: the record they fill and the camera's size and background. They pass
// objects to each other through view, so the order in which they run matters.
struct Builder {
    ESObjView* view;
    int32_t width;
    int32_t height;
    COLORREF back;
};

// Declared early because the calls are mutual: the add functions for pictures, materials and 3D
// parts call it for what they contain, and it calls the first two for the entries it finds.
ResultCode ContentsAdd(Builder& b, RPartInst* container, bool top);

// A copy of the sample-parts library's cube, the caller's.
ResultCode CubeGet(RClump** cube)
{
    // The leading 1 is the string's type mark, not part of the name.
    char name[] = "1Cube1";
    RClump* sample = ESamplePartClumpGet(nullptr, name);
    if (!sample)
        return RC_FAIL;
    *cube = RenderClumpDuplicate(sample);
    return *cube ? RC_OK : RC_RENDER;
}

// mode says how the shift combines with the matrix the clump already has.
ResultCode Translate(RClump* clump, float x, float y, float z, int32_t mode)
{
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    const RVec d = {x, y, z};
    ResultCode rc = RenderMatrixTranslate(m, &d, RCOMBINE_REPLACE) && RenderClumpTransform(clump, m, mode)
                        ? RC_OK
                        : RC_RENDER;
    RenderMatrixDestroy(m);
    return rc;
}

// The sample cube in the scene, centred on the origin, as the record's object.
ResultCode CubeAdd(Builder& b)
{
    RClump* cube = nullptr;
    ResultCode rc = CubeGet(&cube);
    if (rc != RC_OK)
        return rc;
    // Once added, the cube belongs to the scene. Later failures therefore return without
    // destroying it, and EPreviewBuild frees it with the scene.
    if (!RenderSceneClumpAdd(b.view->scene, cube)) {
        RenderClumpDestroy(cube);
        return RC_RENDER;
    }
    b.view->object = cube;
    // ESObjViewCenter writes its result into the record it is given. The centre found here is the
    // one before the move, so it goes into a copy. A cube lying between 2 and 4 on x has centre 3
    // and is moved by -3.
    ESObjView copy = *b.view;
    if ((rc = ESObjViewCenter(&copy)) != RC_OK)
        return rc;
    // After the copy's own matrix: the sample part need not stand at the origin of its scene.
    return Translate(cube, -copy.centre[0], -copy.centre[1], -copy.centre[2], RCOMBINE_AFTER);
}

ResultCode CameraNew(Builder& b, RCam** out)
{
    RCam* camera = RenderCameraCreate(b.width, b.height);
    if (!camera)
        return RC_RENDER;
    // Colour bytes from 0 to 255 become fractions from 0 to 1.
    if (!RenderCameraBackColorSet(camera, GetRValue(b.back) / 255.0f, GetGValue(b.back) / 255.0f,
                                  GetBValue(b.back) / 255.0f)) {
        RenderCameraDestroy(camera);
        return RC_RENDER;
    }
    *out = camera;
    return RC_OK;
}

// The record's camera becomes this one; one that a view inside the item made before is freed.
void CameraKeep(Builder& b, RCam* camera)
{
    if (b.view->camera)
        RenderCameraDestroy(b.view->camera);
    b.view->camera = camera;
}

// Needs an instance with properties, which ViewCameraMake checks. The new camera enters the record
// only when fully set up, so a failure leaves the earlier camera in place.
ResultCode CameraFromView(Builder& b, RPartInst* viewInst)
{
    const EPropView* record = static_cast<const EPropView*>(EInstProps(viewInst));
    RCam* camera = nullptr;
    ResultCode rc = CameraNew(b, &camera);
    if (rc != RC_OK)
        return rc;
    if ((rc = ECameraFromView(camera, record)) == RC_OK)
        rc = ECameraLensSet(camera, record->camera.lens, b.height, b.width);
    if (rc != RC_OK) {
        RenderCameraDestroy(camera);
        return rc;
    }
    CameraKeep(b, camera);
    return RC_OK;
}

ResultCode DefaultCameraMake(Builder& b, RPartInst* container)
{
    RCam* camera = nullptr;
    ResultCode rc = CameraNew(b, &camera);
    if (rc != RC_OK)
        return rc;
    // Flat items get a parallel projection and 3D parts a perspective one. Any other kind, such as
    // a view without properties, gets 0 and keeps the camera as it was created, with neither
    // placing nor lens.
    int32_t projection = container->kind == PART_PICTURE || container->kind == PART_MATERIAL ? RPROJ_PARALLEL
                         : container->kind == PART_3D                                        ? RPROJ_PERSPECTIVE
                                                                                             : 0;
    if (projection) {
        rc = ECameraPlace(camera, projection, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        if (rc == RC_OK)
            rc = ECameraLensSet(camera, kDefaultLens, b.height, b.width);
    }
    if (rc != RC_OK) {
        RenderCameraDestroy(camera);
        return rc;
    }
    CameraKeep(b, camera);
    return RC_OK;
}

ResultCode ViewCameraMake(Builder& b, RPartInst* viewInst)
{
    return EInstProps(viewInst) ? CameraFromView(b, viewInst) : DefaultCameraMake(b, viewInst);
}

// At the top level container and picture are the same instance, and the picture is shown on the
// sample cube. Inside another item the call only checks that the picture has a texture and adds
// nothing.
ResultCode PictureAdd(Builder& b, RPartInst* container, RPartInst* picture, bool top)
{
    const RPictureRender* r = static_cast<const RPictureRender*>(EInstRender(picture, PART_PICTURE));
    RTex* texture = r ? r->texture : nullptr;
    if (!texture)
        return RC_FAIL;
    if (!top)
        return RC_OK;
    ResultCode rc = CubeAdd(b);
    if (rc != RC_OK)
        return rc;
    RMat* material = RenderMaterialCreate();
    if (!material)
        return RC_RENDER;
    RenderMaterialSurfaceSet(material, 0.5f, 0.5f, 0.5f);
    RenderMaterialTextureModesSet(material, 3);
    RenderMaterialTextureSet(material, texture);
    RenderMaterialGeometrySet(material, RGEOM_SOLID);
    RenderMaterialShadingSet(material, RSHADE_SMOOTH);
    // The contents come before the picture's own material because a material among them also sets
    // the cube's polygons; the last one set is the one seen. This call also makes the camera.
    rc = ContentsAdd(b, container, top);
    if (rc == RC_OK)
        rc = EClumpPolygonMatSet(b.view->object, material);
    // The cube's polygons hold the material from here on.
    RenderMaterialRelease(material);
    return rc;
}

// At the top level the material goes on a new sample cube; inside another item it goes on the
// object already in the record.
ResultCode MaterialAdd(Builder& b, RPartInst* materialInst, bool top)
{
    const EPropMaterial* record = static_cast<const EPropMaterial*>(EInstProps(materialInst));
    if (!record)
        return RC_FAIL;
    // A copy, so that the flags forced for the cube do not reach the instance's own properties.
    EPropTexture texture = record->texture;
    ResultCode rc;
    if (top) {
        if ((rc = CubeAdd(b)) != RC_OK)
            return rc;
        texture.flags = TEXFLAG_STRETCH | TEXFLAG_KEEP_ASPECT | TEXFLAG_CENTRE;
    }
    RClump* object = b.view->object;
    if (!object)
        return RC_FAIL;
    RPartInst* shown = b.view->instance;
    // A 3D part is tiled against its definition's clump. The sample cube has no definition, so it
    // serves as both the clump and its reference.
    if (shown && shown->kind == PART_3D) {
        rc = ETextureTilingApply(shown, object, &texture);
    } else {
        float scale[2], offset[2];
        rc = ETextureTilingCompute(object, object, &texture, scale, offset);
        if (rc == RC_OK)
            rc = EClumpUVTransform(object, object, scale[0], scale[1], offset[0], offset[1]);
    }
    if (rc != RC_OK)
        return rc;
    // Nested materials are applied first and this one afterwards, so the outermost material is
    // what the object ends up wearing.
    if ((rc = ContentsAdd(b, materialInst, top)) != RC_OK)
        return rc;
    const RMaterialRender* r = static_cast<const RMaterialRender*>(EInstRender(materialInst, PART_MATERIAL));
    RMat* material = r ? r->material : nullptr;
    if (!material)
        return RC_FAIL;
    RenderMaterialGeometrySet(material, RGEOM_SOLID);
    RenderMaterialShadingSet(material, RSHADE_SMOOTH);
    return EClumpPolygonMatSet(object, material);
}

ResultCode Part3dAdd(Builder& b, RPartInst* part, bool top)
{
    const RPart3dRender* r = static_cast<const RPart3dRender*>(EInstRender(part, PART_3D));
    // The scene frees its clumps, so the preview takes a duplicate and the part keeps its own.
    RClump* copy = r && r->clump ? RenderClumpDuplicate(r->clump) : nullptr;
    if (!copy)
        return RC_FAIL;
    if (!RenderSceneClumpAdd(b.view->scene, copy)) {
        RenderClumpDestroy(copy);
        return RC_RENDER;
    }
    b.view->object = copy;
    RVec position = {};
    if (!RenderClumpPositionGet(copy, &position))
        return RC_RENDER;
    // Subtracting the position puts the copy at the origin: one at (5, 0, 2) is moved by (-5, 0,
    // -2).
    ResultCode rc = Translate(copy, -position.x, -position.y, -position.z, RCOMBINE_AFTER);
    // The contents come last because materials among them need view->object to be set.
    return rc != RC_OK ? rc : ContentsAdd(b, part, top);
}

// The light is built and handed to the preview scene, which frees it; the part forgets it.
ResultCode LightAdd(Builder& b, RPartInst* light)
{
    ResultCode rc = EBuildPart(light);
    if (rc != RC_OK)
        return rc;
    RLightRender* r = static_cast<RLightRender*>(EInstRender(light, PART_LIGHT));
    if (!r || !r->light || !RenderSceneLightAdd(b.view->scene, r->light))
        return RC_FAIL;
    // The marker is not put in the preview scene, so the scene would not free it.
    if (r->marker)
        RenderClumpDestroy(r->marker);
    r->light = nullptr;
    r->marker = nullptr;
    return RC_OK;
}

// Handles the live entries of a container in table order. Lights and views count only at the top
// level; pictures and materials are handled at each level reached, and other kinds are passed
// over.
ResultCode ContentsAdd(Builder& b, RPartInst* container, bool top)
{
    LHTable* contents = container->contents;
    ResultCode rc = RC_OK;
    bool cameraMade = false;
    for (int32_t slot = LHTableHead(contents); slot >= 0; slot = LHTableItemNext(contents, slot)) {
        void* obj = LHTableItemGet(contents, slot);
        if (!obj)
            return RC_FAIL;
        RPartInst* entry = EPartInstAt(contents, slot);
        if (!entry || !EInstIsLive(entry))
            continue;
        switch (entry->kind) {
        case PART_PICTURE:
            rc = PictureAdd(b, container, entry, false);
            break;
        case PART_MATERIAL:
            rc = MaterialAdd(b, entry, false);
            break;
        case PART_LIGHT:
            if (top)
                rc = LightAdd(b, entry);
            break;
        case PART_VIEW:
            if (top) {
                // Each view that succeeds replaces the camera of the one before, so the last such
                // view decides what the preview shows.
                rc = ViewCameraMake(b, entry);
                cameraMade = cameraMade || rc == RC_OK;
            }
            break;
        default:
            break;
        }
    }
    // Only the top level supplies a default camera, after the loop has shown that no view made
    // one. Nested calls leave the camera to it.
    if (top && !cameraMade)
        rc = DefaultCameraMake(b, container);
    return rc;
}

ResultCode Build(Builder& b, RPartInst* inst)
{
    switch (inst->kind) {
    case PART_PICTURE:
        return PictureAdd(b, inst, inst, true);
    case PART_MATERIAL:
        return MaterialAdd(b, inst, true);
    case PART_LIGHT:
        return LightAdd(b, inst);
    case PART_3D:
        return Part3dAdd(b, inst, true);
    case PART_VIEW:
        return ViewCameraMake(b, inst);
    // Other kinds succeed with an empty scene, so RC_OK does not promise an object or a camera. A
    // light yields neither and a view only a camera; ESObjViewNew tests for both.
    default:
        return RC_OK;
    }
}

} // namespace

extern "C" ResultCode ESObjViewCenter(ESObjView* view)
{
    if (!view || !view->object)
        return RC_FAIL;
    float box[6];
    // The clump's own box starts the calculation and the hierarchy walk extends it, so child
    // clumps count towards the centre. A box from 2 to 4 on one axis gives 3.
    if (!RenderClumpBoxGet(view->object, box))
        return RC_RENDER;
    RenderClumpForAllInHierarchy(view->object, EBBoxCalculate, box);
    for (int i = 0; i < 3; i++)
        view->centre[i] = (box[i] + box[i + 3]) / 2.0f;
    return RC_OK;
}

// The caller must clear camera and object in the record beforehand and set instance, because the
// steps read all three. On success the caller owns the scene and the camera; on failure all three
// pointers are null, while instance and window stay as they were.
extern "C" ResultCode EPreviewBuild(RPartInst* inst, int32_t width, int32_t height, COLORREF back, ESObjView* view)
{
    if (!inst || !view)
        return RC_FAIL;
    view->scene = RenderSceneCreate();
    if (!view->scene)
        return RC_RENDER;
    Builder b = {view, width, height, back};
    ResultCode rc = Build(b, inst);
    if (rc != RC_OK) {
        // The scene takes the object and the lights with it; a camera made is no one's else.
        RenderSceneDestroy(view->scene);
        if (view->camera)
            RenderCameraDestroy(view->camera);
        view->scene = nullptr;
        view->camera = nullptr;
        view->object = nullptr;
    }
    return rc;
}

extern "C" HBITMAP EPreviewNew(void* object)
{
    // The argument is untyped, so its declaration code is checked before the cast. The failure
    // value is KV_BAD_HANDLE, and callers must compare with that.
    if (EDeclCode(object) != DECL_PART_INST)
        return reinterpret_cast<HBITMAP>(KV_BAD_HANDLE);
    return EdDragViewBitmap(static_cast<RPartInst*>(object), kPreviewSize, kPreviewSize, GetSysColor(COLOR_WINDOW));
}
