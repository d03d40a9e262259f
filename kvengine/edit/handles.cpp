// Size and rotate handles: six per selected item, one on each face of its selection box, each
// a duplicate of the blue size model or the red rotate model, sized by the face and bounded by
// the scene's size; which kind is in the scene follows the edit mode.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include "../core/scenebuild.h"

namespace {

// The percentages are held as fractions, so 13 becomes 0.13. The Min fields scale a face's smaller
// side and the Max fields its larger one, the Scene fields cap the result by the scene's size, and
// the Depth fields give the thickness as a share of the handle's own size.
struct HandleSettings {
    float sizeMin, sizeMax, sizeScene, sizeDepth;
    float rotateMin, rotateMax, rotateScene, rotateDepth;
};

// Read from the settings file the first time a handle is made and kept for the run.
const HandleSettings& Settings()
{
    static HandleSettings s;
    static bool read = false;
    if (!read) {
        auto get = [](const char* section, const char* key, int def) {
            // GetPrivateProfileIntA returns an unsigned value; the cast to int32_t gives a
            // negative entry its sign back before it becomes a float.
            return static_cast<float>(static_cast<int32_t>(GetPrivateProfileIntA(section, key, def, EINI_FILE))) /
                   100.0f;
        };
        s = {get("SizeHandle", "PercentMinSide", 13),   get("SizeHandle", "PercentMaxSide", 8),
             get("SizeHandle", "PercentSceneSize", 3),  get("SizeHandle", "PercentDepth", 50),
             get("RotateHandle", "PercentMinSide", 30), get("RotateHandle", "PercentMaxSide", 15),
             get("RotateHandle", "PercentSceneSize", 10), get("RotateHandle", "PercentDepth", 20)};
        read = true;
    }
    return s;
}

RVec Cross(const RVec& a, const RVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const RVec& a, const RVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const RVec& v)
{
    return sqrtf(Dot(v, v));
}

// Rounding can carry the dot product of two unit vectors slightly past 1 or -1, where acosf would
// return NaN.
float Clamp(float k)
{
    return k < -1.0f ? -1.0f : k > 1.0f ? 1.0f : k;
}

// The result runs from 0 to 180 and has no sign (a cosine of 0 gives 90), so the caller must put
// the sense of a turn into its axis.
float Degrees(float cosine)
{
    return acosf(Clamp(cosine)) / 3.1415927410125732f * 180.0f;
}

// Each handle of the list, as its record.
template <typename F>
void ForEach(LList* list, F f)
{
    // The next link is read after f returns, so f must not unlink or free the item it is given.
    for (LListItem* it = LListHead(list); it; it = LListItemNext(it))
        f(static_cast<EdHandle*>(it->data));
}

// The scale, turn and place of one handle's clumps: the model's up axis onto the face
// direction, its x axis onto the up direction, at the face point.
ResultCode Place(EdHandle* h, const float* point, const float* direction, const float* up, double sideA,
                 double sideB, double sceneSize, RClump* box)
{
    const HandleSettings& set = Settings();
    float a = static_cast<float>(sideA), b = static_cast<float>(sideB), scene = static_cast<float>(sceneSize);
    float small = a < b ? a : b, large = a < b ? b : a;
    // With the default settings, sides 10 and 4 and a scene of 20, the rotate size is max(0.30 *
    // 4, 0.15 * 10) = 1.5, below the scene cap of 2. The size handle gets max(0.52, 0.8) = 0.8,
    // which its cap of 0.03 * 20 cuts to 0.6. A scene size of 0 means no cap.
    float r = fmaxf(set.rotateMin * small, set.rotateMax * large);
    if (scene > 0.0f && set.rotateScene * scene < r)
        r = set.rotateScene * scene;
    float s = fmaxf(set.sizeMin * small, set.sizeMax * large);
    if (scene > 0.0f && set.sizeScene * scene < s)
        s = set.sizeScene * scene;
    // The component along the smaller side is cut to that side (along A when they are equal).
    RVec rotateScale = {r, r * set.rotateDepth, r};
    // The model's x axis ends up along side A, since the up direction passed in runs along that
    // side. With s = 1.6, a = 0.5 and b = 20, x is cut to 0.5 while z stays 1.6.
    RVec sizeScale = {a <= b ? fminf(s, a) : s, s * set.sizeDepth, a <= b ? s : fminf(s, b)};

    RMtx* boxMatrix = RenderMatrixCreate();
    RMtx* turn = RenderMatrixCreate();
    RMtx* m = RenderMatrixCreate();
    ResultCode rc = boxMatrix && turn && m && RenderClumpMatrixGet(box, boxMatrix) ? RC_OK : RC_RENDER;
    if (rc == RC_OK) {
        RVec world = {point[0], point[1], point[2]};
        RVec dir = {direction[0], direction[1], direction[2]};
        RVec u = {up[0], up[1], up[2]};
        // The point and directions arrive in the box's own space. The directions are normalised
        // after the transform because the box matrix may scale, and the dot products below are
        // read as cosines.
        RenderPointTransform(&world, boxMatrix);
        RenderVectorTransform(&dir, boxMatrix);
        RenderVectorTransform(&u, boxMatrix);
        RenderVectorNormalize(&dir);
        RenderVectorNormalize(&u);
        const RVec yAxis = {0.0f, 1.0f, 0.0f};
        RVec axis1 = Cross(yAxis, dir);
        float k = Clamp(Dot(yAxis, dir));
        // The cross product vanishes both when the face direction is +y and when it is -y. The
        // first needs no turn; the second needs a half turn, for which the x axis serves.
        if (Length(axis1) == 0.0f && k < 0.0f)
            axis1 = {1.0f, 0.0f, 0.0f};
        float angle1 = Degrees(k);
        if (Length(axis1) > 0.0f)
            RenderVectorNormalize(&axis1);
        RVec x1 = {1.0f, 0.0f, 0.0f}, y1 = yAxis;
        if (angle1 > 0.0f && Length(axis1) > 0.0f) {
            RenderMatrixRotate(turn, &axis1, angle1, RCOMBINE_REPLACE);
            RenderVectorTransform(&x1, turn);
            RenderVectorTransform(&y1, turn);
        }
        // x1 and y1 are the model's axes after the first turn, so y1 now lies along the face
        // direction. The second turn goes about y1 to bring x1 onto the up direction, and the sign
        // of the cross product against y1 picks which way round. For direction -x and up +z in an
        // unturned box, x1 is +y, the angle is 90 and axis2 becomes +x.
        RVec cross = Cross(x1, u);
        float angle2 = Degrees(Dot(x1, u));
        if (Length(cross) > 0.0f)
            RenderVectorNormalize(&cross);
        RVec axis2 = Dot(cross, y1) >= 0.0f ? y1 : RVec{-y1.x, -y1.y, -y1.z};
        for (RClump* clump : {h->rotate, h->size}) {
            if (!clump)
                continue;
            // Scale comes first so that it acts along the model's own axes, and the translation
            // last so that the turns do not swing the handle away from its face point.
            RenderMatrixScale(m, clump == h->rotate ? &rotateScale : &sizeScale, RCOMBINE_REPLACE);
            if (angle1 > 0.0f && Length(axis1) > 0.0f)
                RenderMatrixRotate(m, &axis1, angle1, RCOMBINE_AFTER);
            if (angle2 > 0.0f)
                RenderMatrixRotate(m, &axis2, angle2, RCOMBINE_AFTER);
            RenderMatrixTranslate(m, &world, RCOMBINE_AFTER);
            RenderClumpTransform(clump, m, RCOMBINE_AFTER);
        }
    }
    for (RMtx* x : {boxMatrix, turn, m})
        if (x)
            RenderMatrixDestroy(x);
    return rc;
}

// Takes each clump out of its scene before destroying it and clears both pointers; the record
// itself stays for the caller to free.
void ClumpsDestroy(EdHandle* h)
{
    for (RClump* c : {h->rotate, h->size})
        if (c) {
            RenderClumpRemove(c);
            RenderClumpDestroy(c);
        }
    h->rotate = h->size = nullptr;
}

} // namespace

extern "C" LList* EdHandleListNew(void)
{
    return LListNew();
}

extern "C" EdHandle* EdHandleFind(LList* list, EdHandleId id)
{
    EdHandle* found = nullptr;
    if (list)
        ForEach(list, [&](EdHandle* h) {
            if (!found && h->id == id)
                found = h;
        });
    return found;
}

// A null clump finds nothing: without that test it would match the first handle that lacks one of
// its clumps.
extern "C" EdHandle* EdHandleFindByClump(LList* list, RClump* clump)
{
    EdHandle* found = nullptr;
    if (list && clump)
        ForEach(list, [&](EdHandle* h) {
            if (!found && (h->rotate == clump || h->size == clump))
                found = h;
        });
    return found;
}

extern "C" ResultCode EdHandleRemove(LList* list, EdHandleId id)
{
    if (!list)
        return RC_FAIL;
    // The walk stops as soon as an item is unlinked, because its next link can't be relied on
    // afterwards. An id that is not in the list still gives RC_OK.
    for (LListItem* it = LListHead(list); it; it = LListItemNext(it))
        if (static_cast<EdHandle*>(it->data)->id == id) {
            free(LListItemSub(list, it));
            break;
        }
    return RC_OK;
}

// In the which argument, bit 1 asks for the size clump and bit 2 for the rotate clump. An earlier
// record with the same id is removed first, so an id occurs once in the list.
extern "C" ResultCode EdHandleAdd(LList* list, EdHandleId id, const float* point, const float* direction,
                                  const float* up, double sideA, double sideB, double sceneSize, RClump* box,
                                  RClump* rotateModel, RClump* sizeModel, int32_t which)
{
    if (!list || !point || !direction || !up)
        return RC_FAIL;
    EdHandleRemove(list, id);
    auto* h = static_cast<EdHandle*>(calloc(1, sizeof(EdHandle)));
    if (!h)
        return RC_NOMEM;
    h->id = id;
    memcpy(h->point, point, sizeof h->point);
    memcpy(h->direction, direction, sizeof h->direction);
    // A model that cannot be duplicated leaves the handle without that clump.
    if ((which & 2) && rotateModel)
        h->rotate = RenderClumpDuplicate(rotateModel);
    if ((which & 1) && sizeModel)
        h->size = RenderClumpDuplicate(sizeModel);
    if (!LListItemAdd(list, nullptr, h)) {
        ClumpsDestroy(h);
        free(h);
        return RC_FAIL;
    }
    // From here the list owns the handle: if placing fails, the record stays in the list and goes
    // when the list is deleted.
    return Place(h, point, direction, up, sideA, sideB, sceneSize, box);
}

extern "C" ResultCode EdHandlesShow(LList* list, RScene* scene, EditModeFlags mode)
{
    if (!list)
        return RC_OK;
    if (!LListHead(list))
        return RC_FAIL;
    ResultCode rc = RC_OK;
    // A clump that can't be added doesn't stop the others; the first failure is what the caller
    // gets.
    ForEach(list, [&](EdHandle* h) {
        RClump* c = mode & EDITMODE_ROTATE_HANDLES ? h->rotate : h->size;
        if (c && scene && !RenderSceneClumpAdd(scene, c) && rc == RC_OK)
            rc = RC_RENDER;
    });
    return rc;
}

// The mode must be the one the handles were shown with, since it picks which clump leaves the
// scene. On a mode change, hide with the old mode before showing with the new one.
extern "C" ResultCode EdHandlesHide(LList* list, EditModeFlags mode)
{
    if (!list)
        return RC_OK;
    if (!LListHead(list))
        return RC_FAIL;
    ForEach(list, [&](EdHandle* h) {
        if (RClump* c = mode & EDITMODE_ROTATE_HANDLES ? h->rotate : h->size)
            RenderClumpRemove(c);
    });
    return RC_OK;
}

extern "C" ResultCode EdHandlesTransform(LList* list, const RMtx* matrix, int32_t mode)
{
    if (!list)
        return RC_OK;
    if (!LListHead(list))
        return RC_FAIL;
    // The hidden clump is transformed too, so that it is in the right place when the mode switches
    // to it.
    ForEach(list, [&](EdHandle* h) {
        for (RClump* c : {h->rotate, h->size})
            if (c)
                RenderClumpTransform(c, matrix, mode);
    });
    return RC_OK;
}

extern "C" ResultCode EdHandlesMoveBy(LList* list, const RMtx* matrix)
{
    if (!list)
        return RC_OK;
    if (!LListHead(list))
        return RC_FAIL;
    RMtx* t = RenderMatrixCreate();
    if (!t)
        return RC_RENDER;
    // The handles follow a move without turning: each is moved by where its position goes.
    ForEach(list, [&](EdHandle* h) {
        // Place puts both clumps at the same point, so one displacement serves both. If the matrix
        // turns (2, 0, 0) into (0, 2, 0), the handle is shifted by (-2, 2, 0) and keeps its
        // heading.
        RClump* lead = h->size ? h->size : h->rotate;
        RVec p{};
        if (!lead || !RenderClumpPositionGet(lead, &p))
            return;
        RVec q = p;
        RenderPointTransform(&q, matrix);
        const RVec d = {q.x - p.x, q.y - p.y, q.z - p.z};
        RenderMatrixTranslate(t, &d, RCOMBINE_REPLACE);
        for (RClump* c : {h->rotate, h->size})
            if (c)
                RenderClumpTransform(c, t, RCOMBINE_AFTER);
    });
    RenderMatrixDestroy(t);
    return RC_OK;
}

extern "C" ResultCode EdHandleListDel(LList* list)
{
    if (!list || !LListHead(list))
        return RC_FAIL;
    EditModeFlags mode = 0;
    EdModeGet(&mode);
    EdHandlesHide(list, mode);
    // The head is fetched again on each round because unlinking it changes the list.
    while (LListItem* head = LListHead(list)) {
        auto* h = static_cast<EdHandle*>(LListItemSub(list, head));
        ClumpsDestroy(h);
        free(h);
    }
    LListDel(list);
    return RC_OK;
}

extern "C" ResultCode EdHandlesBuild(LList* list, RClump* box, RPartInst* scene, RPartInst* inst, int32_t lightKind)
{
    if (!list)
        return RC_FAIL;
    // Which clumps each face gets (2 rotate, 1 size), in the order x0, x1, y0, y1, z0, z1.
    int32_t which[6] = {};
    if (inst && inst->kind == PART_3D) {
        const EPropPart* p = static_cast<const EPropPart*>(EInstProps(inst));
        for (int axis = 0; axis < 3; ++axis) {
            // An axis whose smallest and largest sizes are equal can't be resized, so its two
            // faces get a rotate handle alone.
            bool sized = p && p->sizeMin[axis] != p->sizeMax[axis];
            which[2 * axis] = which[2 * axis + 1] = 2 | (sized ? 1 : 0);
        }
    } else if (lightKind == RLIGHT_DIRECTIONAL || lightKind == RLIGHT_SPOT) {
        // Directional and spot lights can be turned but not sized, and get nothing on the y faces.
        // Faces with 0 still get a record, without clumps.
        which[0] = which[1] = which[4] = which[5] = 2;
    }
    float corners[24], points[21];
    ResultCode rc = EdClumpBoxPoints(box, corners, points);
    // The side lengths are measured on the scaled corners, while the face points stay in the box's
    // own space for Place to transform.
    if (rc == RC_OK)
        rc = EdBoxCornersScaled(box, corners);
    if (rc != RC_OK)
        return rc;
    double sx = fabs(corners[3] - corners[0]), sy = fabs(corners[1] - corners[7]), sz = fabs(corners[2] - corners[17]);
    float sceneBox[6] = {};
    // Stays 0 when the scene has no box to give, which switches off the scene cap in Place.
    double sceneSize = 0.0;
    if (ESceneBoxGet(scene, sceneBox) == RC_OK)
        for (int i = 0; i < 3; ++i)
            sceneSize = fmax(sceneSize, sceneBox[i + 3] - sceneBox[i]);
    RClump* rotateModel = nullptr;
    RClump* sizeModel = nullptr;
    EdHandleModelsGet(&rotateModel, &sizeModel, nullptr, nullptr);
    // The ids are one bit per face. Point 0 is not used by a face, so the face points start at 1.
    // Side a must be the length along the up direction, as Place cuts the model's x scale to it.
    const struct {
        EdHandleId id;
        int point;
        float direction[3], up[3];
        double a, b;
    } faces[6] = {{1, 1, {-1, 0, 0}, {0, 0, 1}, sz, sy},  {2, 2, {1, 0, 0}, {0, 0, -1}, sz, sy},
                  {4, 3, {0, -1, 0}, {1, 0, 0}, sx, sz},  {8, 4, {0, 1, 0}, {1, 0, 0}, sx, sz},
                  {16, 5, {0, 0, -1}, {-1, 0, 0}, sx, sy}, {32, 6, {0, 0, 1}, {1, 0, 0}, sx, sy}};
    for (int i = 0; i < 6; ++i) {
        const auto& f = faces[i];
        rc = EdHandleAdd(list, f.id, points + 3 * f.point, f.direction, f.up, f.a, f.b, sceneSize, box, rotateModel,
                         sizeModel, which[i]);
        if (rc != RC_OK)
            return rc;
    }
    EditModeFlags mode = 0;
    if ((rc = EdModeGet(&mode)) != RC_OK)
        return rc;
    return EdHandlesShow(list, ESceneRwGet(scene), mode);
}
