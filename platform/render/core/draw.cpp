// Drawing a scene through a camera: every visible clump, roots in add order and each
// hierarchy depth-first, lit by the scene's lights, clipped against the near plane and a guard
// band around the view, then filled into the invalid area of the camera's buffers.
// Half-transparent primitives are kept and blended after all opaque ones.
//
// Work happens in camera space (u, v, z): u to the screen's right, v up, z along the viewing
// direction. Positions and normals both pass through the same matrix (normals through its
// inverse transpose), so lighting there equals lighting in the world.
#include <algorithm>
#include <cmath>
#include "rasterize.h"
#include "rcore.h"

namespace {

// The guard band: geometry is clipped this many half view windows off the centre, and the
// rest of the way to the viewport by the pixel scissor. It keeps fixed-point coordinates small.
constexpr float kGuard = 2.0f;
constexpr int kPlanes = 5;
constexpr int kMaxClip = 32;

struct CLight {
    int32_t kind;
    float color[3];
    V3 pos;
    V3 dir;
    float cosHalf;
};

struct CVert {
    V3 q;
    float a[8];
};

struct Frame {
    RTarget target;
    bool persp;
    float ww, wh;
    float kx, ky, cx, cy;   // pixel x = u' kx + cx, y = cy - v' ky
    RMtx view;              // world to camera space
};

enum PrimKind { PRIM_TRIANGLE, PRIM_LINE, PRIM_POINT };

struct Deferred {
    PrimKind kind;
    RSVert v[3];
    RShade shade;
};

// Scratch kept between draws, so drawing allocates only when a scene outgrows it.
std::vector<V3> gCs;
std::vector<V3> gNs;
std::vector<CLight> gLights;
std::vector<Deferred> gDeferred;
std::vector<std::pair<RClump*, RMtx>> gStack;

// Polygons without a material draw with the defaults.
const RMat kDefaultMat{};

float PlaneDist(const Frame& f, int k, V3 q)
{
    float gw = kGuard * f.ww, gh = kGuard * f.wh;
    switch (k) {
    case 0:
        return q.z - kRNearClip;
    case 1:
        return f.persp ? q.x + gw * q.z : q.x + gw;
    case 2:
        return f.persp ? gw * q.z - q.x : gw - q.x;
    case 3:
        return f.persp ? q.y + gh * q.z : q.y + gh;
    default:
        return f.persp ? gh * q.z - q.y : gh - q.y;
    }
}

bool Inside(const Frame& f, V3 q)
{
    for (int k = 0; k < kPlanes; ++k)
        if (!(PlaneDist(f, k, q) >= 0.0f))
            return false;
    return true;
}

// The point where the edge from the inside vertex p to the outside vertex o meets the plane.
// Always measured from the inside vertex, so neighbouring polygons get the same point.
CVert Cut(const CVert& p, float dp, const CVert& o, float dq, int na)
{
    float t = dp / (dp - dq);
    CVert r;
    r.q = p.q + (o.q - p.q) * t;
    for (int k = 0; k < na; ++k)
        r.a[k] = p.a[k] + (o.a[k] - p.a[k]) * t;
    return r;
}

// Clips a polygon against the planes; returns the vertex count, the result in out. A bent
// quad can gain vertices at every plane: the buffers are bounded, whatever the input.
int ClipPolygon(const Frame& f, const CVert* in, int n, CVert* out, int na)
{
    CVert buf[2][kMaxClip];
    for (int i = 0; i < n; ++i)
        buf[0][i] = in[i];
    int cur = 0;
    for (int k = 0; k < kPlanes && n > 0; ++k) {
        const CVert* src = buf[cur];
        CVert* dst = buf[1 - cur];
        int m = 0;
        for (int i = 0; i < n && m + 2 <= kMaxClip; ++i) {
            const CVert& a = src[i];
            const CVert& b = src[(i + 1) % n];
            float da = PlaneDist(f, k, a.q), db = PlaneDist(f, k, b.q);
            bool ina = da >= 0.0f, inb = db >= 0.0f;
            if (ina)
                dst[m++] = a;
            if (ina && !inb)
                dst[m++] = Cut(a, da, b, db, na);
            else if (!ina && inb)
                dst[m++] = Cut(b, db, a, da, na);
        }
        n = m;
        cur = 1 - cur;
    }
    for (int i = 0; i < n; ++i)
        out[i] = buf[cur][i];
    return n;
}

// Clips a segment; false when nothing of it is left.
bool ClipSegment(const Frame& f, CVert& a, CVert& b, int na)
{
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < kPlanes; ++k) {
        float da = PlaneDist(f, k, a.q), db = PlaneDist(f, k, b.q);
        if (!(da >= 0.0f) && !(db >= 0.0f))
            return false;
        if (da < 0.0f)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0.0f)
            t1 = std::min(t1, da / (da - db));
    }
    if (t0 > t1)
        return false;
    CVert ra = a, rb = b;
    ra.q = a.q + (b.q - a.q) * t0;
    rb.q = a.q + (b.q - a.q) * t1;
    for (int k = 0; k < na; ++k) {
        ra.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t0;
        rb.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t1;
    }
    a = ra;
    b = rb;
    return true;
}

RSVert Project(const Frame& f, const CVert& c, bool textured)
{
    RSVert s;
    float iz = f.persp ? 1.0f / c.q.z : 1.0f;
    float u = c.q.x * iz, v = c.q.y * iz;
    s.x = u * f.kx + f.cx;
    s.y = f.cy - v * f.ky;
    s.d = f.persp ? iz : -c.q.z;
    s.iz = iz;
    std::copy(c.a, c.a + 8, s.a);
    if (textured) {
        s.a[6] *= iz;
        s.a[7] *= iz;
    }
    return s;
}

// From a point towards the viewer.
V3 ViewDir(const Frame& f, V3 p)
{
    if (!f.persp)
        return v3(0, 0, -1);
    V3 v = -p;
    return normalize(v) ? v : v3(0, 0, -1);
}

// Light factor D = A + d sum(f Lc) and gloss S = G sum((N.H)^(1 + 63 s) Lc) at p with the
// unit normal n facing the viewer.
void Lighting(const RMat& m, V3 p, V3 n, V3 view, float D[3], float S[3])
{
    for (int k = 0; k < 3; ++k) {
        D[k] = m.ambient[k];
        S[k] = 0.0f;
    }
    bool gloss = m.gloss[0] != 0.0f || m.gloss[1] != 0.0f || m.gloss[2] != 0.0f;
    float power = 1.0f + 63.0f * m.smooth;
    for (const CLight& l : gLights) {
        V3 L;
        if (l.kind == RLIGHT_DIRECTIONAL) {
            L = -l.dir;
        } else {
            L = l.pos - p;
            if (!normalize(L))
                continue;
            if (l.kind == RLIGHT_SPOT && dot(-L, l.dir) < l.cosHalf)
                continue;
        }
        float f = dot(n, L);
        if (!(f > 0.0f))
            continue;
        for (int k = 0; k < 3; ++k)
            D[k] += m.diffuse * f * l.color[k];
        if (gloss) {
            V3 H = L + view;
            if (normalize(H)) {
                float nh = dot(n, H);
                if (nh > 0.0f) {
                    float sp = std::pow(nh, power);
                    for (int k = 0; k < 3; ++k)
                        S[k] += m.gloss[k] * sp * l.color[k];
                }
            }
        }
    }
}

float Clamp01(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// The vertex attributes from a light factor and gloss.
void Attributes(const RMat& m, bool textured, const float D[3], const float S[3], float u, float v,
                float a[8])
{
    if (textured) {
        a[0] = D[0];
        a[1] = D[1];
        a[2] = D[2];
        a[3] = S[0];
        a[4] = S[1];
        a[5] = S[2];
        a[6] = u;
        a[7] = v;
    } else {
        for (int k = 0; k < 3; ++k)
            a[k] = Clamp01(m.color[k] * D[k] + S[k]);
        for (int k = 3; k < 8; ++k)
            a[k] = 0.0f;
    }
}

void Fill(const RTarget& t, PrimKind kind, const RSVert* v, const RShade& shade)
{
    if (kind == PRIM_TRIANGLE)
        rsTriangle(t, v[0], v[1], v[2], shade);
    else if (kind == PRIM_LINE)
        rsLine(t, v[0], v[1], shade);
    else
        rsPoint(t, v[0], shade);
}

// Fills an opaque primitive now and keeps a half-transparent one for later.
void Emit(const Frame& f, PrimKind kind, const RSVert* v, const RShade& shade)
{
    if (shade.opacity >= 1.0f) {
        Fill(f.target, kind, v, shade);
        return;
    }
    Deferred d;
    d.kind = kind;
    std::copy(v, v + (kind == PRIM_TRIANGLE ? 3 : kind == PRIM_LINE ? 2 : 1), d.v);
    d.shade = shade;
    gDeferred.push_back(d);
}

struct NormalMatrix {
    float m[3][3];
    V3 apply(V3 n) const
    {
        return V3{n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0],
                  n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1],
                  n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]};
    }
};

void DrawPolygon(const Frame& f, const RClump* c, const RPoly& p, const NormalMatrix& nm)
{
    const RMat& m = p.mat ? *p.mat : kDefaultMat;
    if (!(m.opacity > 0.0f))
        return;
    const RRas* tex = nullptr;
    if (m.geometry == RGEOM_SOLID && m.tex && m.tex->raster && m.tex->raster->w > 0 &&
        m.tex->raster->h > 0)
        tex = m.tex->raster;
    bool textured = tex != nullptr;
    int na = textured ? 8 : 3;
    RShade shade{tex, (m.texModes & RTEXMODE_BILINEAR) != 0, m.opacity};

    // Face normal facing the viewer; a polygon without area gets the ambient colour alone.
    V3 fn = nm.apply(rcPolyNormalRaw(c, p));
    bool degenerate = !normalize(fn);
    V3 cen{0, 0, 0};
    for (int32_t i = 0; i < p.sides; ++i)
        cen = cen + gCs[p.idx[i]];
    cen = cen * (1.0f / (float)p.sides);
    bool flip = !degenerate && dot(fn, ViewDir(f, cen)) < 0.0f;
    if (flip)
        fn = -fn;

    float D[3], S[3];
    bool smooth = m.shading == RSHADE_SMOOTH && !degenerate;
    if (degenerate) {
        for (int k = 0; k < 3; ++k) {
            D[k] = m.ambient[k];
            S[k] = 0.0f;
        }
    } else if (!smooth) {
        Lighting(m, cen, fn, ViewDir(f, cen), D, S);
    }

    CVert cv[4];
    for (int32_t i = 0; i < p.sides; ++i) {
        int32_t vi = p.idx[i];
        cv[i].q = gCs[vi];
        if (smooth) {
            V3 n = gNs[vi];
            if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
                n = fn;
            else if (flip)
                n = -n;
            Lighting(m, cv[i].q, n, ViewDir(f, cv[i].q), D, S);
        }
        Attributes(m, textured, D, S, c->uv[2 * vi], c->uv[2 * vi + 1], cv[i].a);
    }

    RSVert sv[kMaxClip];
    if (m.geometry == RGEOM_SOLID) {
        CVert out[kMaxClip];
        int n = ClipPolygon(f, cv, p.sides, out, na);
        if (n < 3)
            return;
        for (int i = 0; i < n; ++i)
            sv[i] = Project(f, out[i], textured);
        for (int i = 1; i + 1 < n; ++i) {
            RSVert tri[3] = {sv[0], sv[i], sv[i + 1]};
            Emit(f, PRIM_TRIANGLE, tri, shade);
        }
    } else if (m.geometry == RGEOM_WIREFRAME) {
        // Each distinct edge once: (a, a, b) is the single line a-b.
        for (int32_t i = 0; i < p.sides; ++i) {
            int32_t j = (i + 1) % p.sides;
            int32_t a = p.idx[i], b = p.idx[j];
            bool skip = a == b;
            for (int32_t k = 0; k < i && !skip; ++k) {
                int32_t c0 = p.idx[k], c1 = p.idx[(k + 1) % p.sides];
                skip = (c0 == a && c1 == b) || (c0 == b && c1 == a);
            }
            if (skip)
                continue;
            CVert ea = cv[i], eb = cv[j];
            if (!ClipSegment(f, ea, eb, na))
                continue;
            RSVert line[2] = {Project(f, ea, false), Project(f, eb, false)};
            Emit(f, PRIM_LINE, line, shade);
        }
    } else {
        for (int32_t i = 0; i < p.sides; ++i) {
            bool repeat = false;
            for (int32_t k = 0; k < i; ++k)
                repeat = repeat || p.idx[k] == p.idx[i];
            if (repeat || !Inside(f, cv[i].q))
                continue;
            RSVert pt = Project(f, cv[i], false);
            Emit(f, PRIM_POINT, &pt, shade);
        }
    }
}

void DrawClump(const Frame& f, RClump* c, const RMtx& world)
{
    if (c->polys.empty())
        return;
    RMtx mv;
    rcMtxMul(mv, world, f.view);
    NormalMatrix nm;
    RMtx inv;
    bool invertible = rcMtxInvert(inv, mv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            nm.m[i][j] = invertible ? inv.m[j][i] : mv.m[i][j];

    int32_t n = c->vertexCount();
    gCs.resize((size_t)n);
    for (int32_t i = 0; i < n; ++i)
        gCs[i] = rcPoint(mv, c->vertex(i));

    bool anySmooth = false;
    for (const RPoly& p : c->polys)
        anySmooth = anySmooth || (p.mat ? p.mat->shading : kDefaultMat.shading) == RSHADE_SMOOTH;
    if (anySmooth) {
        rcClumpNormals(c);
        gNs.resize((size_t)n);
        for (int32_t i = 0; i < n; ++i) {
            V3 v = nm.apply(V3{c->nrm[3 * i], c->nrm[3 * i + 1], c->nrm[3 * i + 2]});
            if (!normalize(v))
                v = v3(0, 0, 0);
            gNs[i] = v;
        }
    }
    for (const RPoly& p : c->polys)
        DrawPolygon(f, c, p, nm);
}

}  // namespace

void rcSceneDrawInto(RScene* scene, RCam* cam)
{
    if (cam->invalidEmpty())
        return;
    Frame f;
    f.persp = cam->projection == RPROJ_PERSPECTIVE;
    f.ww = cam->ww;
    f.wh = cam->wh;
    f.kx = (float)cam->w / (2.0f * cam->ww);
    f.ky = (float)cam->h / (2.0f * cam->wh);
    f.cx = (float)cam->w / 2.0f;
    f.cy = (float)(cam->h - 1) - (float)cam->h / 2.0f;
    f.target = RTarget{cam->color.data(), cam->depth.data(), cam->w,
                       cam->invX0, cam->invY0, cam->invX1, cam->invY1, f.persp};
    V3 axes[3] = {cam->right(), cam->up, cam->at};
    rcMtxIdentity(f.view);
    for (int k = 0; k < 3; ++k) {
        f.view.m[0][k] = axes[k].x;
        f.view.m[1][k] = axes[k].y;
        f.view.m[2][k] = axes[k].z;
        f.view.m[3][k] = -dot(cam->pos, axes[k]);
    }

    gLights.clear();
    for (const RLight* l : scene->lights) {
        if (l->state != RLIGHT_ON)
            continue;
        CLight cl;
        cl.kind = l->kind;
        std::copy(l->color, l->color + 3, cl.color);
        cl.pos = rcPoint(f.view, l->pos);
        cl.dir = rcVector(f.view, l->dir);
        normalize(cl.dir);
        cl.cosHalf = std::cos(l->cone * 0.5f * 3.14159265f / 180.0f);
        gLights.push_back(cl);
    }

    gDeferred.clear();
    rcForEachClump(scene, gStack, [&f](RClump* c, const RMtx& world) {
        if (c->visibility == RCLUMP_VISIBLE)
            DrawClump(f, c, world);
    });
    for (const Deferred& d : gDeferred)
        Fill(f.target, d.kind, d.v, d.shade);
}
