// Small geometry that the handles and the drags share: box corners and face points, the pick
// ray through a window pixel, where a ray meets a plane, and the position text.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include "../core/scenebuild.h"

namespace {

void Mid(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = (a[i] + b[i]) / 2.0f;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Transforms count points in place by m (as points, or as vectors when vector is set).
void PointsTransform(float* points, int32_t count, const RMtx* m, bool vector)
{
    // Each point is copied to an RVec and back, so the array stays a plain run of x, y, z triples.
    for (int32_t i = 0; i < count; ++i) {
        RVec v = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        if (vector)
            RenderVectorTransform(&v, m);
        else
            RenderPointTransform(&v, m);
        points[3 * i] = v.x;
        points[3 * i + 1] = v.y;
        points[3 * i + 2] = v.z;
    }
}

} // namespace

// The box is given as minimum x, y, z and then maximum x, y, z. Corner 0 is the minimum and corner
// 4 the maximum; EdCornersInflate and EdBoxFacePoints depend on this order, so the three must
// change together.
extern "C" ResultCode EdBoxCorners(const float* b, float* c)
{
    if (!b || !c)
        return RC_FAIL;
    const float x0 = b[0], y0 = b[1], z0 = b[2], x1 = b[3], y1 = b[4], z1 = b[5];
    const float corners[24] = {x0, y0, z0, x1, y0, z0, x0, y1, z0, x1, y1, z0,
                               x1, y1, z1, x0, y0, z1, x1, y0, z1, x0, y1, z1};
    memcpy(c, corners, sizeof corners);
    return RC_OK;
}

// Moves every face of the box outward by d; a negative d shrinks it. With d = 0.5 the corner (2,
// 0, 0) of a box from 0 to 2 becomes (2.5, -0.5, -0.5). The two arrays may be the same, as each
// value is read just before its own place is written.
extern "C" ResultCode EdCornersInflate(const float* in, float* out, float d)
{
    if (!in || !out)
        return RC_FAIL;
    // Which corners hold the maximum on each axis, in the corner order above.
    static const bool kMax[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                    {1, 1, 1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (int c = 0; c < 8; ++c)
        for (int a = 0; a < 3; ++a)
            out[3 * c + a] = in[3 * c + a] + (kMax[c][a] ? d : -d);
    return RC_OK;
}

// Point 0 is the centre, then come the middles of the faces at minimum x, maximum x, minimum y,
// maximum y, minimum z and maximum z. The point numbers in the face code table of faces.cpp index
// this order.
extern "C" ResultCode EdBoxFacePoints(const float* c, float* p)
{
    if (!c || !p)
        return RC_FAIL;
    const float* k[8];
    for (int i = 0; i < 8; ++i)
        k[i] = c + 3 * i;
    Mid(k[0], k[4], p);
    float m[3];
    // Corners 0 and 7 lie diagonally across the minimum x face, so their middle is the face's
    // middle. The other five faces use their own diagonals in the same way, and the fixed
    // coordinate is taken straight from a corner.
    Mid(k[0], k[7], m);
    p[3] = k[0][0], p[4] = m[1], p[5] = m[2];
    Mid(k[4], k[1], m);
    p[6] = k[4][0], p[7] = m[1], p[8] = m[2];
    Mid(k[0], k[6], m);
    p[9] = m[0], p[10] = k[0][1], p[11] = m[2];
    Mid(k[4], k[2], m);
    p[12] = m[0], p[13] = k[4][1], p[14] = m[2];
    Mid(k[0], k[3], m);
    p[15] = m[0], p[16] = m[1], p[17] = k[0][2];
    Mid(k[4], k[5], m);
    p[18] = m[0], p[19] = m[1], p[20] = k[4][2];
    return RC_OK;
}

extern "C" ResultCode EdClumpBoxPoints(RClump* clump, float* corners, float* points)
{
    float box[6];
    if (!corners || !points || !RenderClumpLocalBoxGet(clump, box))
        return RC_FAIL;
    EdBoxCorners(box, corners);
    return EdBoxFacePoints(corners, points);
}

// Carries the seven points of EdBoxFacePoints through the clump's matrix, in place. If the matrix
// can't be had, they stay as they were.
extern "C" ResultCode EdFacePointsTransform(RClump* clump, float* points)
{
    RMtx* m = RenderMatrixCreate();
    if (!m)
        return RC_RENDER;
    ResultCode rc = points && RenderClumpMatrixGet(clump, m) ? RC_OK : RC_FAIL;
    if (rc == RC_OK)
        PointsTransform(points, 7, m, false);
    RenderMatrixDestroy(m);
    return rc;
}

// Applies only the clump's scale to the eight corners, in place: at scale 2 the corner (1, 1, 1)
// becomes (2, 2, 2) however the clump is turned or placed.
extern "C" ResultCode EdBoxCornersScaled(RClump* clump, float* corners)
{
    RMtx* m = RenderMatrixCreate();
    RMtx* unit = RenderMatrixCreate();
    RMtx* inverse = RenderMatrixCreate();
    ResultCode rc = m && unit && inverse ? RC_OK : RC_RENDER;
    if (rc == RC_OK && (!corners || !RenderClumpMatrixGet(clump, m)))
        rc = RC_FAIL;
    // The matrix times the inverse of its orthonormal copy: rotation and translation drop out.
    if (rc == RC_OK && (!RenderMatrixOrthonormalize(unit, m) || !RenderMatrixInvert(inverse, unit) ||
                        !RenderMatrixTransform(m, inverse, RCOMBINE_AFTER)))
        rc = RC_RENDER;
    if (rc == RC_OK)
        PointsTransform(corners, 8, m, false);
    // Any of the three may be null when a creation failed, so each is tested before it is
    // destroyed.
    for (RMtx* x : {m, unit, inverse})
        if (x)
            RenderMatrixDestroy(x);
    return rc;
}

// Writes the ray as a start point in ray[0..2] and a direction in ray[3..5], which is not of unit
// length. The matrix returned is the one that carried the ray out of camera space; the caller owns
// it and must destroy it. Null means that there is no ray.
extern "C" RMtx* EdPickRay(RCam* camera, int32_t x, int32_t y, float* ray)
{
    if (!camera || !ray)
        return nullptr;
    int32_t vx = 0, vy = 0, w = 0, h = 0;
    float ww = 0.0f, wh = 0.0f;
    RenderCameraViewportGet(camera, &vx, &vy, &w, &h);
    RenderCameraViewWindowGet(camera, &ww, &wh);
    if (w <= 0 || h <= 0)
        return nullptr;
    // The renderer's projection inverted: (ww, wh) are the view window's half extents.
    float sx = static_cast<float>(x) * ww / static_cast<float>(w) - ww / 2.0f;
    // Window rows count downward while the view's y grows upward, so the row is turned round
    // first: y = h - 1 gives the lowest value, -wh / 2.
    float sy = static_cast<float>((h - 1) - y) * wh / static_cast<float>(h) - wh / 2.0f;
    if (RenderCameraProjectionGet(camera) == 2) {
        // Here the rays run parallel, each starting at its own place in the view window. In the
        // other case they all start at the camera and fan out. The direction (sx, sy, 0.5) is half
        // of (2 sx, 2 sy, 1), which is why the start point here has the factor 2.
        ray[0] = 2.0f * sx, ray[1] = 2.0f * sy, ray[2] = 0.0f;
        ray[3] = 0.0f, ray[4] = 0.0f, ray[5] = 0.5f;
    } else {
        ray[0] = ray[1] = ray[2] = 0.0f;
        ray[3] = sx, ray[4] = sy, ray[5] = 0.5f;
    }
    RMtx* m = RenderMatrixCreate();
    RMtx* c = RenderMatrixCreate();
    if (!m || !c || !RenderCameraMatrixGet(camera, c)) {
        if (m)
            RenderMatrixDestroy(m);
        if (c)
            RenderMatrixDestroy(c);
        return nullptr;
    }
    const RVec flip = {-1.0f, 1.0f, 1.0f};
    // The mirroring of x has to come before the camera's matrix, because it applies to the
    // camera's own axis and not to the world's.
    RenderMatrixScale(m, &flip, RCOMBINE_REPLACE);
    RenderMatrixTransform(m, c, RCOMBINE_AFTER);
    RenderMatrixDestroy(c);
    PointsTransform(ray, 1, m, false);
    // The direction goes through as a vector, so that the camera's position does not shift it.
    PointsTransform(ray + 3, 1, m, true);
    return m;
}

// Solves normal . (start + t * direction - point) = 0 for t. A start at height 10 with direction
// (0, -0.5, 0) meets the plane y = 0 at t = 20. The normal need not be of unit length, as its
// length cancels out.
extern "C" ResultCode EdRayPlaneHit(const float* ray, const float* normal, const float* point, float* t)
{
    if (!ray || !normal || !point || !t)
        return RC_FAIL;
    float d = Dot(ray + 3, normal);
    // A ray parallel to the plane has no single meeting point, and fails even when it lies in the
    // plane.
    if (d == 0.0f)
        return RC_FAIL;
    *t = -((Dot(ray, normal) - Dot(normal, point)) / d);
    // A plane behind the start fails too, though t has then been written with its negative value.
    return *t >= 0.0f ? RC_OK : RC_FAIL;
}

extern "C" ResultCode EdDragPlanePoint(const float* point, const float* normal, RCam* camera, int32_t x, int32_t y,
                                       float* result)
{
    if (!point || !normal || !result)
        return RC_FAIL;
    // Without a normal there is no plane: the result becomes the given point, yet the call still
    // reports failure. The failures further down leave the result untouched.
    if (Dot(normal, normal) == 0.0f) {
        memcpy(result, point, 3 * sizeof(float));
        return RC_FAIL;
    }
    float ray[6];
    RMtx* m = EdPickRay(camera, x, y, ray);
    if (!m)
        return RC_FAIL;
    // Only the ray is needed here, so the matrix is freed at once.
    RenderMatrixDestroy(m);
    float t = 0.0f;
    if (EdRayPlaneHit(ray, normal, point, &t) != RC_OK)
        return RC_FAIL;
    for (int i = 0; i < 3; ++i)
        result[i] = ray[i] + t * ray[3 + i];
    return RC_OK;
}

// The input is in metres and is shown in the view's world unit, or in metres when the view has no
// record. The text is written even when a conversion fails, and the failure is still returned.
extern "C" ResultCode EdPositionTextFormat(EViewRef* ref, float x, float y, float z, char* text, size_t size)
{
    if (!ref || !text || size == 0)
        return RC_FAIL;
    const EPropView* view = static_cast<const EPropView*>(EInstProps(ref->view));
    EUnit unit = view ? view->worldUnit : 3;
    float in[3] = {x, y, z}, out[3];
    ResultCode rc = RC_OK;
    // Conversion stops at the first failure, and then all three values are shown unconverted, so
    // one text never mixes units.
    for (int i = 0; i < 3 && rc == RC_OK; ++i)
        rc = EUnitsConvert(3, unit, &in[i], &out[i]);
    // After a failed conversion the text shows metres.
    const float* v = rc == RC_OK ? out : in;
    UStr abbrev = EUnitAbbrevNameGet(rc == RC_OK ? unit : 3);
    char n[3][32];
    for (int i = 0; i < 3; ++i)
        EFormatedFloat(n[i], sizeof n[i], v[i]);
    if (abbrev)
        snprintf(text, size, "( %s, %s, %s ) %s", n[0], n[1], n[2], abbrev + 1);
    else
        snprintf(text, size, "( %s, %s, %s )", n[0], n[1], n[2]);
    if (abbrev)
        UStrDel(abbrev);
    return rc;
}
