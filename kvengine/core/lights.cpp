// Lights from their property records, their marker models (small wire-frame shapes from the
// engine's resources that show where a light sits and where it points), and showing the
// markers of a scene.
#include <math.h>
#include "scenebuild.h"

namespace {

// Cones of a half turn or more have no finite width; the renderer takes them up to 179.
constexpr float kConeMax = 179.0f;
// The marker of a spot light is never narrower than this.
constexpr float kMarkerConeMin = 10.0f;

} // namespace

// Scales a record's brightness by the LightAdjustment percentage and brings the result into 0..1.
// The setting is read on each call, so a changed value counts from the next build on. With
// LightAdjustment at 150, a brightness of 0.8 becomes 1.2 and is returned as 1.
extern "C" float ELightBrightness(float brightness)
{
    // The function returns an unsigned number. The cast turns a negative setting back into a
    // negative factor, which ends at 0 below instead of at full brightness.
    float adjust = static_cast<float>(static_cast<int32_t>(
                       GetPrivateProfileIntA(EINI_OPTIONS, "LightAdjustment", 100, EINI_FILE))) /
                   100.0f;
    float b = adjust * brightness;
    if (!(b >= 0.0f))   // NaN too
        return 0.0f;
    return b > 1.0f ? 1.0f : b;
}

namespace {

// The cone angle handed to the renderer: the record's single cone when the second is zero or the
// same, otherwise the mean of the two. 40 and 60 give 50; 200 and 180 give 190, which is cut to
// 179.
float SpotCone(const EPropLight* r)
{
    float cone = r->cone2 == 0.0f || r->cone2 == r->cone ? r->cone : (r->cone + r->cone2) / 2.0f;
    return cone >= kConeMax ? kConeMax : cone;
}

// Resource number of the marker model for a record type, with the same types as in EBuildLight: 0
// point, 1 spot, 2 directional. 0 means there is no model, and the caller fails on it.
int MarkerResource(int32_t type)
{
    switch (type) {
    case 0: return 122;
    case 1: return 120;
    case 2: return 121;
    default: return 0;
    }
}

float Dot(const RVec& a, const RVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// Creates the light when the slot is empty and otherwise updates the one in it. Only creation
// chooses the renderer's kind of light, so a light already in the slot has to fit the record's
// type.
extern "C" ResultCode EBuildLight(RLight** slot, const EPropLight* record)
{
    if (!slot || !record)
        return RC_FAIL;
    float b = ELightBrightness(record->brightness);
    const RVec position = {record->position[0], record->position[1], record->position[2]};
    const RVec direction = {record->direction[0], record->direction[1], record->direction[2]};
    RLight* light = *slot;
    bool made = false;
    switch (record->type) {
    case 0:
    case 1:
        if (!light) {
            light = RenderLightCreate(record->type == 0 ? RLIGHT_POINT : RLIGHT_SPOT, &position, b);
            made = true;
        } else {
            RenderLightPositionSet(light, &position);
        }
        // Creation may have failed; the null light is then reported after the switch.
        if (light && record->type == 1) {
            RenderLightDirectionSet(light, &direction);
            RenderLightConeAngleSet(light, SpotCone(record));
        }
        break;
    case 2:
        if (!light) {
            // A directional light has no position: the same argument carries its direction here.
            light = RenderLightCreate(RLIGHT_DIRECTIONAL, &direction, b);
            made = true;
        } else {
            RenderLightDirectionSet(light, &direction);
        }
        break;
    default:
        return RC_FAIL;
    }
    if (!light)
        return RC_RENDER;
    // The slot is written only once a light exists, so a failed creation leaves it as it was.
    if (made)
        *slot = light;
    RenderLightStateSet(light, RLIGHT_ON);
    // Brightness is multiplied into the colour because an existing light never passes through
    // creation again. This is how a changed brightness reaches it: colour (1, 0.5, 0) at 0.5 is
    // set as (0.5, 0.25, 0).
    RenderLightColorSet(light, record->color[0] * b, record->color[1] * b, record->color[2] * b);
    return RC_OK;
}

// A record that wants no marker is a success with the slot untouched, so RC_OK alone does not
// promise a clump.
extern "C" ResultCode EBuildLightMarker(RClump** slot, const EPropLight* record)
{
    if (!slot || !record)
        return RC_FAIL;
    if (record->marker == 0)
        return RC_OK;
    int id = MarkerResource(record->type);
    if (!id)
        return RC_FAIL;
    HMODULE module = EngineModule();
    // Each step runs only if the one before gave something, so any failure ends as null bytes and
    // one test covers them all.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "IDR_3DS");
    DWORD size = found ? SizeofResource(module, found) : 0;
    HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return RC_FAIL;
    FileT* file = MemInputFileTNew(bytes, size, 0);
    if (!file)
        return RC_FAIL;
    ResultCode rc = ConvertFromFile(file, slot, 6, 1, 0, size);
    // Deleted before the result is looked at, so that the stream goes on both paths.
    FileTDel(file);
    if (rc != RC_OK)
        return rc;

    // One wire-frame material in the light's own colour, whatever its brightness.
    RMat* material = RenderMaterialCreate();
    if (!material)
        return RC_RENDER;
    RenderMaterialSurfaceSet(material, 0.75f, 0.0f, 0.0f);
    RenderMaterialColorSet(material, record->color[0], record->color[1], record->color[2]);
    RenderMaterialGeometrySet(material, RGEOM_WIREFRAME);
    EClumpPolygonMatSet(*slot, material);
    RenderMaterialRelease(material);
    return RC_OK;
}

extern "C" ResultCode EClumpMatrixReset(RClump* clump)
{
    if (!clump)
        return RC_FAIL;
    RMtx* identity = RenderMatrixCreate();
    if (!identity)
        return RC_RENDER;
    RenderClumpTransform(clump, identity, RCOMBINE_REPLACE);
    RenderMatrixDestroy(identity);
    return RC_OK;
}

// Places a marker by scale, then turn, then move. The reset at the start makes repeated calls give
// the same placement instead of adding up. The record changes too: a light with a direction gets
// it back at unit length.
extern "C" ResultCode ELightMarkerTransform(RClump* marker, EPropLight* record)
{
    if (!marker || !record)
        return RC_FAIL;
    ResultCode rc = EClumpMatrixReset(marker);
    if (rc != RC_OK)
        return rc;
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    RenderMatrixIdentity(m);

    // The models stand at the origin with their axis along Y.
    if (record->type != 0) {
        RVec axisRef = {0.0f, 1.0f, 0.0f};
        if (record->type == 1) {
            // As wide as the cone.
            float a = record->cone;
            // Written as a negated comparison so that NaN also takes the minimum.
            if (!(a >= kMarkerConeMin))
                a = kMarkerConeMin;
            if (a > kConeMax)
                a = kConeMax;
            // The tangent of half the cone angle, in radians: 90 degrees gives a scale of 1, the
            // minimum of 10 about 0.087. Y keeps its length, so only the width follows the cone.
            float s = tanf(a * 3.1415927f / 360.0f);
            const RVec scale = {s, 1.0f, s};
            RenderMatrixScale(m, &scale, RCOMBINE_REPLACE);
            axisRef.y = -1.0f;
        }
        RVec d = {record->direction[0], record->direction[1], record->direction[2]};
        // A direction shorter than about 0.001, or one with NaN, cannot be normalized usefully and
        // is replaced by a fixed diagonal.
        if (!(Dot(d, d) >= 0.000001f)) {
            d = {-1.0f, -1.0f, -1.0f};
            record->direction[0] = record->direction[1] = record->direction[2] = -1.0f;
        }
        RenderVectorNormalize(&d);
        record->direction[0] = d.x;
        record->direction[1] = d.y;
        record->direction[2] = d.z;

        // The turn that carries the reference axis onto the direction; opposite the axis,
        // half a turn about X.
        float c = Dot(axisRef, d);
        RVec turnAxis = {1.0f, 0.0f, 0.0f};
        if (fabsf(1.0f - c) >= 0.000001f) {
            // Parallel vectors have a zero cross product. For axis (0, 1, 0) and direction (0, -1,
            // 0) c is -1 and the product vanishes, so X serves as the axis.
            RenderVectorCross(&turnAxis, &axisRef, &d);
            if (!(Dot(turnAxis, turnAxis) >= 1e-12f))
                turnAxis = {1.0f, 0.0f, 0.0f};
        }
        RenderMatrixRotateCos(m, &turnAxis, c, 1.0f, RCOMBINE_AFTER);
    }
    const RVec position = {record->position[0], record->position[1], record->position[2]};
    // The move comes last; earlier, the scale and the turn would act on the position as well.
    RenderMatrixTranslate(m, &position, RCOMBINE_AFTER);
    RenderClumpTransform(marker, m, RCOMBINE_AFTER);
    RenderMatrixDestroy(m);
    return RC_OK;
}

extern "C" ResultCode ESceneLightMarkersShow(RPartInst* scene, int32_t on)
{
    if (!scene)
        return RC_FAIL;
    for (int32_t s = LHTableHead(scene->contents); s >= 0; s = LHTableItemNext(scene->contents, s)) {
        RPartInst* light = EPartInstAt(scene->contents, s);
        if (!light || light->kind != PART_LIGHT || !EInstIsLive(light))
            continue;
        // A selected light's marker shows as the selection wants it.
        if (EdSelListItem(light))
            continue;
        const RLightRender* r = static_cast<const RLightRender*>(EInstRender(light, PART_LIGHT));
        if (r && r->marker)
            RenderClumpVisibilitySet(r->marker, on ? RCLUMP_VISIBLE : RCLUMP_HIDDEN);
    }
    // Bit 0x04 is what ViewMasks in the menus reads to show the state of the light markers, so it
    // is kept in step with them.
    EPropScene* record = static_cast<EPropScene*>(EInstProps(scene));
    if (record) {
        if (on == 1)
            record->flags |= 0x04;
        else
            record->flags &= ~0x04u;
    }
    return RC_OK;
}
