// Picking: the ray through a viewport pixel, the inverse of the projection, against every
// polygon of every visible clump of a scene; the nearest hit in front of the camera wins.
#include <cstring>
#include "rcore.h"

namespace {

struct D3 {
    double x, y, z;
};

D3 d3(V3 v) { return D3{v.x, v.y, v.z}; }
D3 Sub(D3 a, D3 b) { return D3{a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(D3 a, D3 b) { return D3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Distance along the ray to the triangle, or a negative value when it misses; a triangle
// without area is never hit. Either side counts.
double HitTriangle(D3 o, D3 d, D3 v0, D3 v1, D3 v2)
{
    D3 e1 = Sub(v1, v0), e2 = Sub(v2, v0);
    D3 pv = Cross(d, e2);
    double det = Dot(e1, pv);
    if (det == 0.0)
        return -1.0;
    double inv = 1.0 / det;
    D3 tv = Sub(o, v0);
    double u = Dot(tv, pv) * inv;
    if (u < 0.0 || u > 1.0)
        return -1.0;
    D3 qv = Cross(tv, e1);
    double v = Dot(d, qv) * inv;
    if (v < 0.0 || u + v > 1.0)
        return -1.0;
    return Dot(e2, qv) * inv;
}

struct Best {
    double t = 0;
    RClump* clump = nullptr;
    RPoly* poly = nullptr;
    D3 point{0, 0, 0};
};

// Tests the clump's own polygons. The ray's parameter is the camera-space depth, so the
// clump's local copy of the ray keeps it.
void PickClump(RClump* c, const RMtx& world, V3 o, V3 d, Best& best)
{
    RMtx inv;
    if (c->polys.empty() || !rcMtxInvert(inv, world))
        return;
    D3 lo = d3(rcPoint(inv, o)), ld = d3(rcVector(inv, d));
    for (RPoly& p : c->polys) {
        D3 v[4];
        for (int32_t i = 0; i < p.sides; ++i)
            v[i] = d3(c->vertex(p.idx[i]));
        for (int32_t k = 1; k + 1 < p.sides; ++k) {
            double t = HitTriangle(lo, ld, v[0], v[k], v[k + 1]);
            if (t >= kRNearClip && (!best.poly || t < best.t)) {
                best.t = t;
                best.clump = c;
                best.poly = &p;
                best.point = D3{lo.x + t * ld.x, lo.y + t * ld.y, lo.z + t * ld.z};
            }
        }
    }
}

}  // namespace

extern "C" RScene* RenderScenePick(RScene* scene, RCam* cam, int32_t x, int32_t y, RPickRecord* out)
{
    if (!rcOk(scene) || !rcOk(cam) || !out)
        return nullptr;
    std::memset(out, 0, sizeof(*out));

    // The ray in camera space (u right, v up, z along the view), then in the world.
    float su = ((float)x - (float)cam->w / 2.0f) * 2.0f * cam->ww / (float)cam->w;
    float sv = ((float)(cam->h - 1 - y) - (float)cam->h / 2.0f) * 2.0f * cam->wh / (float)cam->h;
    V3 right = cam->right();
    V3 o, d;
    if (cam->projection == RPROJ_PERSPECTIVE) {
        o = cam->pos;
        d = right * su + cam->up * sv + cam->at;
    } else {
        o = cam->pos + right * su + cam->up * sv;
        d = cam->at;
    }

    Best best;
    std::vector<std::pair<RClump*, RMtx>> stack;
    try {
        rcForEachClump(scene, stack, [&](RClump* c, const RMtx& world) {
            if (c->visibility == RCLUMP_VISIBLE)
                PickClump(c, world, o, d, best);
        });
    } catch (...) {
        return nullptr;
    }
    if (best.poly) {
        out->kind = RPICK_CLUMP;
        out->clump = best.clump;
        out->polygon = best.poly;
        best.poly->hasHit = true;
        best.poly->hit[0] = (float)best.point.x;
        best.poly->hit[1] = (float)best.point.y;
        best.poly->hit[2] = (float)best.point.z;
    }
    return scene;
}
