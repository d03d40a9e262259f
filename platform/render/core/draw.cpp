// Drawing a scene through a camera: every visible clump, roots in add order and each
// hierarchy depth-first, lit by the scene's lights, clipped against the near plane and a guard
// band around the view, then filled into the invalid area of the camera's buffers.
// Half-transparent primitives are kept and blended after all opaque ones.
//
// Work happens in camera space (u, v, z): u to the screen's right, v up, z along the viewing
// direction. Positions and normals both pass through the same matrix (normals through its
// inverse transpose), so lighting there equals lighting in the world.
//
// A draw runs in three passes, each shared out among the worker threads:
//   1. vertices: every clump's vertices to camera space, projected once, normals turned
//      (those of a clump drawn in one run of polygons are turned by that run, in pass 2);
//   2. polygons, in runs of consecutive polygons: lit, clipped when they cross a plane, set up
//      as triangles and sorted into the screen tiles they touch, in drawing order;
//   3. tiles: each tile fills its primitives, run by run in drawing order, opaque ones first.
// The drawing order: clump by clump; within a clump, first the polygons in order but for
// opaque solid ones that show the viewer their back, then those. Turned away, they mostly lie
// behind the clump's near side.
// A pixel thus sees the same primitives in the same order whatever the number of threads,
// and its value depends only on the primitive and the pixel: the picture is the same with one
// thread or many, bit for bit. One thread fills each opaque primitive as soon as it is set up,
// in that same order; a polygon then found wholly behind what is already drawn is dropped
// before it is lit, which changes no pixel because it could pass no depth test. The scratch space stays between draws, so a draw allocates only
// when a scene outgrows what came before.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include "rasterize.h"
#include "rcore.h"
#include "vertices.h"
#include "workers.h"

#define RS_VERTS rsVertsSse
#include "vertexblock.h"

namespace {

// The guard band: geometry is clipped this many half view windows off the centre, and the
// rest of the way to the viewport by the pixel scissor. It keeps fixed-point coordinates small.
constexpr float kGuard = 2.0f;
constexpr int kPlanes = 5;
constexpr int kMaxClip = 32;
// Screen tiles, a power of 2 and a multiple of the kernel's 8-pixel blocks: the larger, the
// fewer triangles drawn into several, while each thread still gets a few tiles.
constexpr int32_t kTileShiftLeast = 6, kTileShiftMost = 7;
constexpr int32_t kTilesPerThread = 6;
// A small draw shared among threads has shorter polygon runs, down to the least, so that no
// single run holds up the rest.
constexpr int32_t kVertexRun = 4096;
constexpr int32_t kPolygonRun = 1024;
constexpr int32_t kPolygonRunLeast = 256;
constexpr int32_t kRunsPerThread = 8;
// Lit vertices each thread remembers (a power of 2): neighbouring polygons share vertices.
constexpr uint32_t kLitSlots = 2048;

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

struct NormalMatrix {
    float m[3][3];
    V3 apply(V3 n) const
    {
        return V3{n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0],
                  n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1],
                  n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]};
    }
};

using VData = RVData;

struct ClumpDraw {
    RClump* clump;
    RMtx mv;
    NormalMatrix nm;
    size_t first;    // its first vertex in gVerts
    float faceSign;  // face normals from camera-space corners times this; 0: through nm
    int32_t runs0, runs1;   // its polygon runs in gPolygonRuns, end exclusive
    bool ownVerts;          // its one polygon run turns its vertices, not the vertex pass
};

struct Run {
    int32_t clump;   // index in gClumps
    int32_t first, count;
};

// A line or point, kept whole and cut to each tile's scissor when drawn.
struct LinePrim {
    RSVert v[2];
    RShade shade;
    bool point;
};

// What a polygon run leaves for the tiles: its primitives and, per tile, the lists of those
// touching it: opaque ones, the half-transparent ones kept for last, and the opaque polygons
// turned away, drawn after the first list of all the clump's runs.
constexpr uint32_t kItemLine = 0x80000000u;
constexpr int kLists = 3;
constexpr int kListOpaque = 0, kListBlend = 1, kListAway = 2;
struct RunOut {
    std::vector<RTri> tris;
    std::vector<RTriTex> texs;
    std::vector<uint32_t> texOf;          // the triangle of each texs entry
    std::vector<LinePrim> lines;
    std::vector<uint64_t> pairs[kLists];  // tile << 32 | item, in drawing order
    int32_t lo[kLists], hi[kLists];       // the tiles from lo to hi - 1 hold all the items
    std::vector<uint32_t> start[kLists];  // per tile from lo, into items; one more than those tiles
    std::vector<uint32_t> items[kLists];
    std::vector<uint32_t> at;             // sorting scratch
    // The run's opaque polygons inside every plane turned away, the first awayCount, kept for
    // their clump's second pass with what their first look found.
    std::vector<RLook> away;
    size_t awayCount = 0;
    std::vector<RLook> picks;             // scratch of the first look
};

// A lit vertex: light factor and gloss for the normal and for its reverse, and the colours
// they give an untextured polygon; each side is lit when a polygon facing that way needs it.
struct LitSlot {
    uint32_t stamp;
    int32_t clump, vertex;
    const RMat* mat;
    uint32_t sides;   // the sides lit so far: 1 the normal's, 2 its reverse
    float D[2][3], S[2][3];
    float color[2][3];
};

struct Tiles {
    int32_t x0, y0;      // first tile's corner, buffer pixels
    int32_t nx, ny;
    int32_t size;        // side, pixels
    int32_t shift;       // size is 1 << shift when there are several tiles
};

// Scratch kept between draws.
std::vector<CLight> gLights;
std::vector<std::pair<RClump*, RMtx>> gStack;
std::vector<ClumpDraw> gClumps;
std::vector<VData> gVerts;
std::vector<Run> gVertexRuns;
std::vector<Run> gPolygonRuns;
std::vector<int32_t> gPolygonOrder;   // the order threads take the runs in
std::vector<RunOut> gOut;
std::vector<std::vector<LitSlot>> gLit;   // one cache per thread
uint32_t gStamp = 0;
Frame gFrame;
Tiles gTiles;
std::atomic<bool> gFailed{false};
bool gImmediate = false;   // one thread: opaque primitives filled as they are set up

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

// The point where the edge from the inside vertex p to the outside vertex o meets the plane.
// Always measured from the inside vertex, so neighbouring polygons get the same point.
// Colours and light factors run linearly on the screen: at a cut by a side of the guard band
// they take the value the uncut edge has at that point of the screen, so the band never shows.
// Texture coordinates, and everything at the near plane, take the value at the point in space.
CVert Cut(const Frame& f, int plane, const CVert& p, float dp, const CVert& o, float dq, int na)
{
    float t = dp / (dp - dq);
    CVert r;
    r.q = p.q + (o.q - p.q) * t;
    float s = plane != 0 && f.persp ? t * o.q.z / r.q.z : t;
    int screenLinear = na > 6 ? 6 : na;
    for (int k = 0; k < screenLinear; ++k)
        r.a[k] = p.a[k] + (o.a[k] - p.a[k]) * s;
    for (int k = screenLinear; k < na; ++k)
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
                dst[m++] = Cut(f, k, a, da, b, db, na);
            else if (!ina && inb)
                dst[m++] = Cut(f, k, b, db, a, da, na);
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

// The unit vector from p towards the light l; false when the light does not reach p.
inline bool Towards(const CLight& l, V3 p, V3& L)
{
    if (l.kind == RLIGHT_DIRECTIONAL) {
        L = -l.dir;
        return true;
    }
    L = l.pos - p;
    return normalize(L) && !(l.kind == RLIGHT_SPOT && dot(-L, l.dir) < l.cosHalf);
}

// Light factor D = A + d sum(f Lc) and gloss S = G sum((N.H)^(1 + 63 s) Lc) at p with the
// unit normal n facing the viewer (sides bit 1: D[0], S[0]), and with -n (bit 2: D[1], S[1]).
// Only the sides asked for are written.
void Lighting(const RMat& m, V3 p, V3 n, uint32_t sides, float D[2][3], float S[2][3])
{
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 3 && (sides >> side & 1); ++k) {
            D[side][k] = m.ambient[k];
            S[side][k] = 0.0f;
        }
    bool gloss = m.gloss[0] != 0.0f || m.gloss[1] != 0.0f || m.gloss[2] != 0.0f;
    if (!gloss && (sides == 1 || sides == 2)) {
        // The usual case, one side without gloss: the same sums, without the rest.
        const int side = sides - 1;
        for (const CLight& l : gLights) {
            V3 L;
            if (!Towards(l, p, L))
                continue;
            const float d = dot(n, L), f = side ? -d : d;
            if (f > 0.0f)
                for (int k = 0; k < 3; ++k)
                    D[side][k] += m.diffuse * f * l.color[k];
        }
        return;
    }
    float power = 1.0f + 63.0f * m.smooth;
    V3 view = gloss ? ViewDir(gFrame, p) : V3{0, 0, -1};   // only the gloss needs it
    for (const CLight& l : gLights) {
        V3 L;
        if (!Towards(l, p, L))
            continue;
        float fs[2];
        fs[0] = dot(n, L);
        fs[1] = -fs[0];   // exactly what -n gives
        V3 H{0, 0, 0};
        bool haveH = false;
        for (int side = 0; side < 2; ++side) {
            float f = fs[side];
            if (!(sides >> side & 1) || !(f > 0.0f))
                continue;
            for (int k = 0; k < 3; ++k)
                D[side][k] += m.diffuse * f * l.color[k];
            if (gloss) {
                if (!haveH) {
                    H = L + view;
                    haveH = true;
                    if (!normalize(H))
                        H = V3{0, 0, 0};
                }
                if (H.x == 0.0f && H.y == 0.0f && H.z == 0.0f)
                    continue;
                float nh = dot(n, H);
                if (side == 1)
                    nh = -nh;
                if (nh > 0.0f) {
                    float sp = std::pow(nh, power);
                    for (int k = 0; k < 3; ++k)
                        S[side][k] += m.gloss[k] * sp * l.color[k];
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

// ---- Sorting primitives into tiles ----------------------------------------------------------

void Bin(RunOut& o, int list, uint32_t item, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const Tiles& T = gTiles;
    if (T.nx == 1 && T.ny == 1) {   // one thread, one tile
        o.pairs[list].push_back(item);
        return;
    }
    // Pixels within the scissor are never left of or above the first tile.
    int32_t tx0 = (x0 - T.x0) >> T.shift, tx1 = (x1 - T.x0) >> T.shift;
    int32_t ty0 = (y0 - T.y0) >> T.shift, ty1 = (y1 - T.y0) >> T.shift;
    if (tx0 == tx1 && ty0 == ty1) {
        o.pairs[list].push_back((uint64_t)(uint32_t)(ty0 * T.nx + tx0) << 32 | item);
        return;
    }
    for (int32_t ty = ty0; ty <= ty1; ++ty)
        for (int32_t tx = tx0; tx <= tx1; ++tx)
            o.pairs[list].push_back((uint64_t)(uint32_t)(ty * T.nx + tx) << 32 | item);
}

// Keeps the triangle set up in place at o.tris[item] (see NewTri), an opaque one in the list
// given; false when it was filled at once instead, and the caller is to take it back.
bool EmitTri(RunOut& o, uint32_t item, const RTriTex* tex, int opaqueList)
{
    const RTri& tri = o.tris[item];
    bool opaque = tri.shade.opacity >= 1.0f;
    if (gImmediate && opaque) {
        rsTriDraw(gFrame.target, tri);
        return false;
    }
    if (tex) {
        o.texs.push_back(*tex);
        o.texOf.push_back(item);
    }
    Bin(o, opaque ? opaqueList : kListBlend, item, tri.bx0, tri.by0, tri.bx1, tri.by1);
    return true;
}

// Room for one more triangle at the end of o.tris, set up there without a copy; it is taken
// back unless EmitTri keeps it.
RTri& NewTri(RunOut& o)
{
    o.tris.emplace_back();
    return o.tris.back();
}

void EmitLine(RunOut& o, const RSVert* v, bool point, const RShade& shade)
{
    const RTarget& t = gFrame.target;
    float xa = v[0].x, ya = v[0].y, xb = point ? xa : v[1].x, yb = point ? ya : v[1].y;
    // Every pixel the line may set, one more all round for rounding, within the scissor.
    float fx0 = std::max(std::floor(std::min(xa, xb)) - 1.0f, (float)t.x0);
    float fx1 = std::min(std::ceil(std::max(xa, xb)) + 1.0f, (float)(t.x1 - 1));
    float fy0 = std::max(std::floor(std::min(ya, yb)) - 1.0f, (float)t.y0);
    float fy1 = std::min(std::ceil(std::max(ya, yb)) + 1.0f, (float)(t.y1 - 1));
    if (!(fx0 <= fx1 && fy0 <= fy1))
        return;
    if (gImmediate && shade.opacity >= 1.0f) {
        if (point)
            rsPoint(t, v[0], shade);
        else
            rsLine(t, v[0], v[1], shade);
        return;
    }
    int32_t x0 = (int32_t)fx0, x1 = (int32_t)fx1, y0 = (int32_t)fy0, y1 = (int32_t)fy1;
    LinePrim lp;
    lp.v[0] = v[0];
    lp.v[1] = point ? v[0] : v[1];
    lp.shade = shade;
    lp.point = point;
    uint32_t item = kItemLine | (uint32_t)o.lines.size();
    o.lines.push_back(lp);
    Bin(o, shade.opacity >= 1.0f ? kListOpaque : kListBlend, item, x0, y0, x1, y1);
}

// Counting sort of a run's pairs by tile, keeping the drawing order within each tile. Only the
// tiles between the first and the last one touched count: a run covers a few of many.
void SortBins(RunOut& o)
{
    for (int list = 0; list < kLists; ++list) {
        const std::vector<uint64_t>& pairs = o.pairs[list];
        uint32_t lo = UINT32_MAX, hi = 0;
        for (uint64_t p : pairs) {
            lo = std::min(lo, (uint32_t)(p >> 32));
            hi = std::max(hi, (uint32_t)(p >> 32));
        }
        if (pairs.empty())
            lo = hi = 0;
        else
            ++hi;
        o.lo[list] = (int32_t)lo;
        o.hi[list] = (int32_t)hi;
        std::vector<uint32_t>& start = o.start[list];
        start.assign((size_t)(hi - lo) + 1, 0);
        for (uint64_t p : pairs)
            ++start[(p >> 32) - lo + 1];
        for (uint32_t i = 0; i < hi - lo; ++i)
            start[i + 1] += start[i];
        o.items[list].resize(pairs.size());
        o.at.assign(start.begin(), start.end() - 1);
        for (uint64_t p : pairs)
            o.items[list][o.at[(p >> 32) - lo]++] = (uint32_t)p;
    }
}

// ---- Pass 1: vertices ---------------------------------------------------------------------

void Transform(const Run& r)
{
    const ClumpDraw& cd = gClumps[r.clump];
    const RClump* c = cd.clump;
    const Frame& f = gFrame;
    RVertFrame vf;
    std::copy(&cd.mv.m[0][0], &cd.mv.m[0][0] + 16, &vf.mv[0][0]);
    std::copy(&cd.nm.m[0][0], &cd.nm.m[0][0] + 9, &vf.nm[0][0]);
    vf.persp = f.persp;
    vf.gw = kGuard * f.ww;
    vf.gh = kGuard * f.wh;
    vf.kx = f.kx;
    vf.ky = f.ky;
    vf.cx = f.cx;
    vf.cy = f.cy;
    const float* pos = c->pos.data() + 3 * (size_t)r.first;
    const float* nrm = c->nrm.data() + 3 * (size_t)r.first;
    VData* out = gVerts.data() + cd.first + (size_t)r.first;
    if (rsHaveAvx2())
        rsVertsAvx2(vf, pos, nrm, r.count, out);
    else
        rsVertsSse(vf, pos, nrm, r.count, out);
}

void VertexJob(void*, int32_t index, int32_t)
{
    Transform(gVertexRuns[index]);
}

// ---- Pass 2: polygons ---------------------------------------------------------------------

// The vertex vi of the clump lit for material m on the side given (1: the normal's reverse),
// from this thread's cache.
inline __attribute__((always_inline)) const LitSlot& LitVertex(std::vector<LitSlot>& cache, int32_t clump, int32_t vi, const RMat& m, const VData& v,
                         int side)
{
    LitSlot& s = cache[(uint32_t)vi & (kLitSlots - 1)];
    if (!(s.stamp == gStamp && s.clump == clump && s.vertex == vi && s.mat == &m)) {
        s.stamp = gStamp;
        s.clump = clump;
        s.vertex = vi;
        s.mat = &m;
        s.sides = 0;
    }
    uint32_t want = 1u << side;
    if (s.sides & want)
        return s;
    Lighting(m, v.q, v.n, want, s.D, s.S);
    for (int k = 0; k < 3; ++k)
        s.color[side][k] = Clamp01(m.color[k] * s.D[side][k] + s.S[side][k]);
    s.sides |= want;
    return s;
}

// A solid polygon crossing a plane, lit: clipped, projected and set up as triangles. Kept out
// of DrawPolygon, whose every call would otherwise reserve the clipping buffers.
__attribute__((noinline)) void DrawClipped(RunOut& o, const CVert* cv, int32_t sides, int na, const RShade& shade,
                                           int opaqueList)
{
    const Frame& f = gFrame;
    CVert out[kMaxClip];
    int n = ClipPolygon(f, cv, sides, out, na);
    if (n < 3)
        return;
    bool textured = shade.tex != nullptr;
    RSVert sv[kMaxClip];
    for (int i = 0; i < n; ++i)
        sv[i] = Project(f, out[i], textured);
    RTriTex tt;
    for (int i = 1; i + 1 < n; ++i)
        if (!rsTriSetup(f.target, sv[0], sv[i], sv[i + 1], shade, NewTri(o), &tt) ||
            !EmitTri(o, (uint32_t)o.tris.size() - 1, textured ? &tt : nullptr, opaqueList))
            o.tris.pop_back();
}

// A polygon's corners after the vertex pass.
struct Corners {
    const VData* vd[4];
    uint32_t anyOut;
    // A triangle inside every plane: its doubled area on the screen (fixed point) and its box of
    // pixel samples, which set-up then takes as they are.
    bool boxed;
    int64_t area;
    int32_t box[4];
    // A triangle worked out with others side by side (its lane of batch), or none: its shape and
    // face, which drawing then takes as they are.
    const RTriBatch* batch;
    int32_t lane;
};

// The corners of polygon p from the clump's first vertex base on; a triangle repeats its third
// in the fourth place.
inline void CornersOf(const VData* base, const RPolyDraw& p, Corners& k)
{
    k.vd[0] = base + p.idx[0];
    k.vd[1] = base + p.idx[1];
    k.vd[2] = base + p.idx[2];
    k.vd[3] = base + p.idx[3];
    k.batch = nullptr;
}

// The texture a material's solid polygons are drawn with, or none: a raster with no pixels
// counts as none.
inline const RRas* SolidTexture(const RMat& m)
{
    const bool has = m.geometry == RGEOM_SOLID && m.tex && m.tex->raster && m.tex->raster->w > 0 &&
                     m.tex->raster->h > 0;
    return has ? m.tex->raster : nullptr;
}

// What the first look needs of a polygon's material.
struct LookMat {
    bool clear, solid, opaque;
};

inline LookMat LookMatOf(const RPolyDraw& p)
{
    const RMat& m = p.mat ? *p.mat : kDefaultMat;
    return LookMat{!(m.opacity > 0.0f), m.geometry == RGEOM_SOLID, m.opacity >= 1.0f};
}

// The first look at a polygon in the clump's first pass, from its corners alone: false when it
// draws nothing (clear, or wholly outside one plane), when a solid one inside every plane covers
// no pixel sample of the area drawn (no triangle of it then covers a pixel), or when it is opaque
// and turned away, which puts it on the run's list for the clump's second pass. Turned away: its
// first corners run clockwise on the screen (anticlockwise through a mirroring matrix).
__attribute__((always_inline)) inline bool Look(RunOut& o, const ClumpDraw& cd, const VData* base, const RTarget& target,
                                                const RPolyDraw& p, int32_t i, const LookMat& m, Corners& k)
{
    if (m.clear)
        return false;
    // Polygons have three or four sides: written out, they run without a loop.
    CornersOf(base, p, k);
    const VData *a = k.vd[0], *b = k.vd[1], *c = k.vd[2], *d = k.vd[3];
    const uint32_t anyOut = a->out | b->out | c->out | d->out;
    // Nothing to draw, so nothing to light.
    if ((a->out & b->out & c->out & d->out) != 0)
        return false;
    k.anyOut = anyOut;
    k.boxed = false;
    if (anyOut == 0 && m.solid) {
        // Inside the guard band, so 32 bits will do.
        int32_t x0 = std::min({a->X, b->X, c->X}), x1 = std::max({a->X, b->X, c->X});
        int32_t y0 = std::min({a->Y, b->Y, c->Y}), y1 = std::max({a->Y, b->Y, c->Y});
        if (p.sides == 4) {
            x0 = std::min(x0, d->X);
            x1 = std::max(x1, d->X);
            y0 = std::min(y0, d->Y);
            y1 = std::max(y1, d->Y);
        }
        if (!rsSampleBox<int32_t>(target, x0, y0, x1, y1, k.box))
            return false;
        k.area = (int64_t)(b->X - a->X) * (c->Y - a->Y) - (int64_t)(b->Y - a->Y) * (c->X - a->X);
        k.boxed = p.sides == 3;
        if (m.opaque && cd.faceSign * (float)k.area < 0.0f) {
            o.away[o.awayCount++] = RLook{i, 0, k.area, {k.box[0], k.box[1], k.box[2], k.box[3]}};
            return false;
        }
    }
    return true;
}

// The corners of polygon p as its first look l found them.
inline void CornersOf(const VData* base, const RPolyDraw& p, const RLook& l, Corners& k)
{
    CornersOf(base, p, k);
    k.anyOut = l.anyOut;
    k.boxed = l.anyOut == 0 && p.sides == 3;
    k.area = l.area;
    std::copy(l.box, l.box + 4, k.box);
}

// The kept triangles of a polygon's fan, set up in place from firstTri on (see DrawPolygon), get
// their other planes from the corners sv and go on as EmitTri says.
void ShadeFan(RunOut& o, size_t firstTri, const RTriShape* shapes, const int32_t* fan, int32_t kept, const RSVert* sv,
              const RShade& shade, int opaqueList)
{
    RTriTex tt;
    bool keep = true;
    for (int32_t k = 0; k < kept; ++k) {
        int32_t i = fan[k];
        const RSVert* v[3] = {&sv[0], &sv[i], &sv[i + 1]};
        rsTriSetupShade(shapes[k], v, shade, o.tris[firstTri + (size_t)k], &tt);
        keep = EmitTri(o, (uint32_t)(firstTri + (size_t)k), shade.tex ? &tt : nullptr, opaqueList);
    }
    if (!keep)
        o.tris.resize(firstTri);
}

// A polygon's face as the viewer sees it: its normal in camera space, unit unless degenerate (it
// has none), turned towards the viewer (flip: it was turned round), and the centre of its corners.
// The normal comes from the camera-space corners (a mirroring matrix turns their winding round),
// or, for a matrix without an inverse, from the clump's own corners.
void FaceOf(const ClumpDraw& cd, const RPolyDraw& p, const VData* const* vd, V3& fn, V3& cen, bool& degenerate,
            bool& flip)
{
    if (cd.faceSign != 0.0f) {
        fn = V3{0, 0, 0};
        for (int32_t i = 0; i < p.sides; ++i) {
            V3 a = vd[i]->q, b = vd[i + 1 < p.sides ? i + 1 : 0]->q;
            fn.x += (a.y - b.y) * (a.z + b.z);
            fn.y += (a.z - b.z) * (a.x + b.x);
            fn.z += (a.x - b.x) * (a.y + b.y);
        }
        fn = fn * cd.faceSign;
    } else {
        const RClump* c = cd.clump;
        fn = cd.nm.apply(rcPolyNormalRaw(c, c->polys[(size_t)p.index]));
    }
    degenerate = !normalize(fn);
    cen = V3{0, 0, 0};
    for (int32_t i = 0; i < p.sides; ++i)
        cen = cen + vd[i]->q;
    cen = cen * (1.0f / (float)p.sides);
    flip = !degenerate && dot(fn, ViewDir(gFrame, cen)) < 0.0f;
    if (flip)
        fn = -fn;
}

// The set-up of lane j of the batch b, a triangle not refused with the sample box given, into tri
// (what rsTriSetupShapeBoxed writes) and shape.
void ShapeOf(const RTriBatch& b, int32_t j, const int32_t box[4], RTri& tri, RTriShape& shape)
{
    for (int c = 0; c < 3; ++c) {
        tri.X[c] = b.X[c][j];
        tri.Y[c] = b.Y[c][j];
    }
    tri.bx0 = box[0];
    tri.by0 = box[1];
    tri.bx1 = box[2];
    tri.by1 = box[3];
    tri.x0 = b.x0[j];
    tri.y0 = b.y0[j];
    tri.d = RPlane{b.d0[j], b.ddx[j], b.ddy[j]};
    shape = RTriShape{b.x10[j], b.y10[j], b.x20[j], b.y20[j], b.inv[j], (b.swapped >> j & 1) != 0};
}

// The light a polygon's face gets (D[0], S[0]), unless it is lit smooth: answers whether it is.
// One without a normal gets the ambient light alone.
bool FaceLight(const RMat& m, bool degenerate, V3 fn, V3 cen, float D[2][3], float S[2][3])
{
    const bool smooth = m.shading == RSHADE_SMOOTH && !degenerate;
    if (degenerate) {
        for (int k = 0; k < 3; ++k) {
            D[0][k] = m.ambient[k];
            S[0][k] = 0.0f;
        }
    } else if (!smooth) {
        Lighting(m, cen, fn, 1, D, S);
    }
    return smooth;
}

// The colour of an untextured polygon's corner, vertex vi, into the vertex the set-up reads, with
// its depth key and 1/z: lit at the vertex, or (D[0], S[0]) as FaceLight found them. A vertex
// without a normal in a smooth polygon is lit with the face's, in D and S.
inline void CornerColour(std::vector<LitSlot>& cache, int32_t clumpIndex, const RMat& m, int32_t vi, const VData& v,
                         bool smooth, bool flip, V3 fn, float D[2][3], float S[2][3], RSVert& sv)
{
    sv.d = v.d;
    sv.iz = v.iz;
    const V3 n = v.n;
    if (smooth && !(n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)) {
        const float* lit = LitVertex(cache, clumpIndex, vi, m, v, flip ? 1 : 0).color[flip ? 1 : 0];
        for (int k = 0; k < 3; ++k)
            sv.a[k] = lit[k];
        return;
    }
    if (smooth)
        Lighting(m, v.q, fn, 1, D, S);
    for (int k = 0; k < 3; ++k)
        sv.a[k] = Clamp01(m.color[k] * D[0][k] + S[0][k]);
}

// Draws a polygon the first look let through (see Look), in the clump's first pass or, later,
// its second.
void DrawPolygon(RunOut& o, std::vector<LitSlot>& cache, int32_t clumpIndex, const ClumpDraw& cd,
                 const RPolyDraw& p, bool later, const Corners& k)
{
    const Frame& f = gFrame;
    const RClump* c = cd.clump;
    const RMat& m = p.mat ? *p.mat : kDefaultMat;
    const VData* const* vd = k.vd;
    uint32_t anyOut = k.anyOut;
    // Inside every plane, a solid polygon's triangles are set up from the corners projected in
    // pass 1. Their shapes come first: a triangle that covers no pixel sample or, filling at
    // once, one wholly behind what is drawn already, goes before anything is lit.
    bool direct = m.geometry == RGEOM_SOLID && anyOut == 0;
    size_t firstTri = o.tris.size();
    RTriShape shapes[2];
    int32_t fan[2];   // the fan triangles kept: i for the corners 0, i, i + 1
    int32_t kept = 0;
    if (direct) {
        bool cull = gImmediate && m.opacity >= 1.0f;
        for (int32_t i = 1; i + 1 < p.sides; ++i) {
            RTri& tri = NewTri(o);
            bool shaped = true;
            if (k.batch) {   // one triangle, not refused
                ShapeOf(*k.batch, k.lane, k.box, tri, shapes[kept]);
            } else {
                int32_t tx[3] = {vd[0]->X, vd[i]->X, vd[i + 1]->X}, ty[3] = {vd[0]->Y, vd[i]->Y, vd[i + 1]->Y};
                float dk[3] = {vd[0]->d, vd[i]->d, vd[i + 1]->d};
                shaped = k.boxed ? k.area != 0 && rsTriSetupShapeBoxed(tx, ty, dk, k.area, k.box, tri, shapes[kept])
                                 : rsTriSetupShape(f.target, tx, ty, dk, tri, shapes[kept]);
            }
            if (shaped && !(cull && rsTriHidden(f.target, tri)))
                fan[kept++] = i;
            else
                o.tris.pop_back();
        }
        if (kept == 0)
            return;
    }
    const RRas* tex = SolidTexture(m);
    bool textured = tex != nullptr;
    int na = textured ? 8 : 3;
    RShade shade{tex, (m.texModes & RTEXMODE_BILINEAR) != 0, m.opacity};

    // A polygon without area gets the ambient colour alone.
    V3 fn, cen;
    bool degenerate, flip;
    if (k.batch) {
        const RTriBatch& b = *k.batch;
        const int32_t j = k.lane;
        fn = V3{b.fn[0][j], b.fn[1][j], b.fn[2][j]};
        cen = V3{b.cen[0][j], b.cen[1][j], b.cen[2][j]};
        degenerate = (b.degenerate >> j & 1) != 0;
        flip = (b.flipped >> j & 1) != 0;
    } else {
        FaceOf(cd, p, vd, fn, cen, degenerate, flip);
    }

    float D[2][3], S[2][3];
    const bool smooth = FaceLight(m, degenerate, fn, cen, D, S);

    if (direct && !textured) {
        // The common case: each corner's colour, as the road below works it out, goes straight
        // into the vertices the set-up reads.
        RSVert sv[4];
        for (int32_t i = 0; i < p.sides; ++i)
            CornerColour(cache, clumpIndex, m, p.idx[i], *vd[i], smooth, flip, fn, D, S, sv[i]);
        ShadeFan(o, firstTri, shapes, fan, kept, sv, shade, later ? kListAway : kListOpaque);
        return;
    }

    CVert cv[4];
    for (int32_t i = 0; i < p.sides; ++i) {
        int32_t vi = p.idx[i];
        cv[i].q = vd[i]->q;
        const float* dl = D[0];
        const float* sl = S[0];
        if (smooth) {
            V3 n = vd[i]->n;
            if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
                Lighting(m, cv[i].q, fn, 1, D, S);
            } else {
                const LitSlot& s = LitVertex(cache, clumpIndex, vi, m, *vd[i], flip ? 1 : 0);
                if (!textured) {
                    std::copy(s.color[flip ? 1 : 0], s.color[flip ? 1 : 0] + 3, cv[i].a);
                    std::fill(cv[i].a + 3, cv[i].a + 8, 0.0f);
                    continue;
                }
                dl = s.D[flip ? 1 : 0];
                sl = s.S[flip ? 1 : 0];
            }
        }
        Attributes(m, textured, dl, sl, c->uv[2 * vi], c->uv[2 * vi + 1], cv[i].a);
    }

    if (m.geometry == RGEOM_SOLID) {
        if (direct) {
            RSVert sv[4];
            for (int32_t i = 0; i < p.sides; ++i) {
                sv[i].d = vd[i]->d;
                sv[i].iz = vd[i]->iz;
                std::copy(cv[i].a, cv[i].a + 8, sv[i].a);
                if (textured) {
                    sv[i].a[6] *= sv[i].iz;
                    sv[i].a[7] *= sv[i].iz;
                }
            }
            ShadeFan(o, firstTri, shapes, fan, kept, sv, shade, later ? kListAway : kListOpaque);
            return;
        }
        DrawClipped(o, cv, p.sides, na, shade, later ? kListAway : kListOpaque);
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
            EmitLine(o, line, false, shade);
        }
    } else {
        for (int32_t i = 0; i < p.sides; ++i) {
            bool repeat = false;
            for (int32_t k = 0; k < i; ++k)
                repeat = repeat || p.idx[k] == p.idx[i];
            if (repeat || vd[i]->out != 0)
                continue;
            RSVert pt = Project(f, cv[i], false);
            EmitLine(o, &pt, true, shade);
        }
    }
}

// Draws lane j of the batch b, an untextured solid triangle of material m found by its first look
// l, as DrawPolygon would.
void DrawBatched(RunOut& o, std::vector<LitSlot>& cache, int32_t clumpIndex, const RMat& m, const RShade& shade,
                 bool cull, int list, const RTriBatch& b, int32_t j, const RLook& l, const RPolyDraw& p,
                 const VData* base)
{
    RTri& tri = NewTri(o);
    RTriShape shape;
    ShapeOf(b, j, l.box, tri, shape);
    if (cull && rsTriHidden(gFrame.target, tri)) {
        o.tris.pop_back();
        return;
    }
    const V3 fn{b.fn[0][j], b.fn[1][j], b.fn[2][j]}, cen{b.cen[0][j], b.cen[1][j], b.cen[2][j]};
    const bool flip = (b.flipped >> j & 1) != 0;
    float D[2][3], S[2][3];
    const bool smooth = FaceLight(m, (b.degenerate >> j & 1) != 0, fn, cen, D, S);
    RSVert sv[3];
    for (int i = 0; i < 3; ++i)
        CornerColour(cache, clumpIndex, m, p.idx[i], base[p.idx[i]], smooth, flip, fn, D, S, sv[i]);
    const RSVert* v[3] = {&sv[0], &sv[1], &sv[2]};
    rsTriSetupShade(shape, v, shade, tri, nullptr);
    if (!EmitTri(o, (uint32_t)o.tris.size() - 1, nullptr, list))
        o.tris.pop_back();
}

// Draws the polygons of the run polys that their first looks let through, in order. Of each eight,
// the triangles inside every plane are first worked out side by side (rsTriBatchAvx2), and those
// the set-up would refuse go at once. With AVX2 only.
void DrawLooked(RunOut& o, std::vector<LitSlot>& cache, int32_t clumpIndex, const ClumpDraw& cd,
                const RPolyDraw* polys, const VData* base, const RLook* looks, int32_t count, bool later)
{
    Corners k;
    RTriBatch b;
    // A matrix without an inverse takes its faces' normals from the clump, one at a time.
    const bool batched = cd.faceSign != 0.0f;
    // Of one untextured solid material, the usual case, the batch's triangles are drawn here,
    // with what the material asks worked out once.
    const RMat& m = polys[0].mat ? *polys[0].mat : kDefaultMat;
    const bool plain = cd.clump->drawOneMat && m.geometry == RGEOM_SOLID && !SolidTexture(m);
    const RShade shade{nullptr, (m.texModes & RTEXMODE_BILINEAR) != 0, m.opacity};
    const bool cull = gImmediate && m.opacity >= 1.0f;
    const int list = later ? kListAway : kListOpaque;
    for (int32_t first = 0; first < count; first += 8) {
        const int32_t n = std::min(8, count - first);
        const RLook* lanes[8];
        int32_t lane[8];   // each look's lane, or -1
        int32_t used = 0;
        for (int32_t j = 0; j < n; ++j) {
            const RLook& l = looks[first + j];
            lane[j] = batched && l.anyOut == 0 && polys[l.i].sides == 3 ? used : -1;
            if (lane[j] >= 0)
                lanes[used++] = &l;
        }
        if (used > 0)
            rsTriBatchAvx2(polys, base, lanes, used, cd.faceSign, gFrame.persp, b);
        for (int32_t j = 0; j < n; ++j) {
            const RLook& l = looks[first + j];
            if (lane[j] >= 0 && (b.refused >> lane[j] & 1))
                continue;
            if (lane[j] >= 0 && plain) {
                DrawBatched(o, cache, clumpIndex, m, shade, cull, list, b, lane[j], l, polys[l.i], base);
                continue;
            }
            CornersOf(base, polys[l.i], l, k);
            if (lane[j] >= 0) {
                k.batch = &b;
                k.lane = lane[j];
            }
            DrawPolygon(o, cache, clumpIndex, cd, polys[l.i], later, k);
        }
    }
}

void PolygonJob(void*, int32_t index, int32_t worker)
{
    RunOut& o = gOut[index];
    o.tris.clear();
    o.texs.clear();
    o.texOf.clear();
    o.lines.clear();
    for (std::vector<uint64_t>& pairs : o.pairs)
        pairs.clear();
    o.awayCount = 0;
    try {
        const Run& r = gPolygonRuns[index];
        const ClumpDraw& cd = gClumps[r.clump];
        std::vector<LitSlot>& cache = gLit[worker];
        const RPolyDraw* polys = cd.clump->drawPolys.data() + r.first;
        const VData* base = gVerts.data() + cd.first;
        const RTarget target = gFrame.target;
        Corners k;
        // Room for every polygon of the run on either list: kept between draws.
        if (o.away.size() < (size_t)r.count) {
            o.away.resize((size_t)r.count);
            o.picks.resize((size_t)r.count);
        }
        const LookMat one = LookMatOf(polys[0]);
        if (cd.clump->drawOneMat && one.solid && !one.clear && rsHaveAvx2()) {
            // The usual case, eight polygons at a time.
            const int32_t scissor[4] = {target.x0, target.y0, target.x1 - 1, target.y1 - 1};
            int32_t turned = 0;
            const int32_t picked = rsLookAvx2(polys, r.count, base, scissor, cd.faceSign, one.opaque,
                                              cd.clump->drawQuads, o.picks.data(), o.away.data(), &turned);
            o.awayCount = (size_t)turned;
            DrawLooked(o, cache, r.clump, cd, polys, base, o.picks.data(), picked, false);
        } else if (cd.clump->drawOneMat) {   // the material is looked at once
            for (int32_t i = 0; i < r.count && !one.clear; ++i)
                if (Look(o, cd, base, target, polys[i], i, one, k))
                    DrawPolygon(o, cache, r.clump, cd, polys[i], false, k);
        } else {
            for (int32_t i = 0; i < r.count; ++i)
                if (Look(o, cd, base, target, polys[i], i, LookMatOf(polys[i]), k))
                    DrawPolygon(o, cache, r.clump, cd, polys[i], false, k);
        }
        // A polygon turned away was found inside every plane, with a sample in its box. Filling
        // at once, most turned-away triangles are found behind their clump's near side by the
        // cheaper test, before anything else is worked out for them.
        auto drawAway = [&](int32_t run) {
            RunOut& from = gOut[run];
            const RPolyDraw* fromPolys = cd.clump->drawPolys.data() + gPolygonRuns[run].first;
            // With AVX2 the run's list is tested eight at a time before any of it is drawn: what
            // is behind the blocks then is behind them later too, as depths only come nearer.
            const bool tested = gImmediate && rsHaveAvx2();
            if (tested)
                from.awayCount = (size_t)rsAwayUnhiddenAvx2(target, fromPolys, base, from.away.data(),
                                                            (int32_t)from.awayCount);
            if (rsHaveAvx2()) {
                DrawLooked(o, cache, r.clump, cd, fromPolys, base, from.away.data(), (int32_t)from.awayCount, true);
                return;
            }
            for (size_t j = 0; j < from.awayCount; ++j) {
                const RLook& w = from.away[j];
                const RPolyDraw& p = fromPolys[w.i];
                if (gImmediate && !tested && p.sides == 3) {
                    const VData *a = base + p.idx[0], *b = base + p.idx[1], *c = base + p.idx[2];
                    const int32_t X[3] = {a->X, b->X, c->X}, Y[3] = {a->Y, b->Y, c->Y};
                    const float d[3] = {a->d, b->d, c->d};
                    if (rsTriSurelyHidden(target, X, Y, d, w.area, w.box))
                        continue;
                }
                CornersOf(base, p, w, k);   // inside every plane: anyOut 0
                DrawPolygon(o, cache, r.clump, cd, p, true, k);
            }
        };
        if (!gImmediate) {
            drawAway(index);
        } else if (index + 1 == cd.runs1) {
            // Filling at once, in the order the tiles would: the clump's last run is done.
            for (int32_t j = cd.runs0; j <= index; ++j)
                drawAway(j);
        }
        for (size_t i = 0; i < o.texs.size(); ++i)
            o.tris[o.texOf[i]].tex = &o.texs[i];
        SortBins(o);
    } catch (...) {
        gFailed.store(true);   // the draw fails; with several threads before any tile is filled
    }
}

// Threads take the runs largest first, so that none starts a long one when the others are
// nearly done. A clump drawn in one run has its vertices turned by that run, which spares a
// pass.
void VertexPolygonJob(void* ctx, int32_t index, int32_t worker)
{
    int32_t run = gPolygonOrder[index];
    const Run& r = gPolygonRuns[run];
    if (gClumps[r.clump].ownVerts)
        Transform(Run{r.clump, 0, gClumps[r.clump].clump->vertexCount()});
    PolygonJob(ctx, run, worker);
}

// ---- Pass 3: tiles ------------------------------------------------------------------------

// Tiles are taken down the columns: tiles side by side share cache lines at their edges (rows
// of pixels, the blocks' depths), which threads filling both at once would pass to and fro.
// An opaque triangle wholly behind what the tile holds already is left out before its fill is
// set up: it could pass no depth test there, and may still show in another tile.
void TileJob(void*, int32_t job, int32_t)
{
    const Tiles& T = gTiles;
    RTarget t = gFrame.target;
    int32_t tx = job / T.ny, ty = job % T.ny, index = ty * T.nx + tx;
    t.x0 = std::max(t.x0, T.x0 + tx * T.size);
    t.y0 = std::max(t.y0, T.y0 + ty * T.size);
    t.x1 = std::min(t.x1, T.x0 + (tx + 1) * T.size);
    t.y1 = std::min(t.y1, T.y0 + (ty + 1) * T.size);
    auto draw = [&](int32_t r, int list) {
        const RunOut& o = gOut[r];
        if (index < o.lo[list] || index >= o.hi[list])
            return;
        const uint32_t* items = o.items[list].data();
        const uint32_t* start = o.start[list].data() + (index - o.lo[list]);
        for (uint32_t k = start[0], end = start[1]; k < end; ++k) {
            uint32_t item = items[k];
            if (item & kItemLine) {
                const LinePrim& lp = o.lines[item & ~kItemLine];
                if (lp.point)
                    rsPoint(t, lp.v[0], lp.shade);
                else
                    rsLine(t, lp.v[0], lp.v[1], lp.shade);
            } else if (list == kListBlend || !rsTriHidden(t, o.tris[item])) {
                rsTriDraw(t, o.tris[item]);
            }
        }
    };
    for (const ClumpDraw& cd : gClumps)
        for (int list : {kListOpaque, kListAway})
            for (int32_t r = cd.runs0; r < cd.runs1; ++r)
                draw(r, list);
    for (int32_t r = 0; r < (int32_t)gPolygonRuns.size(); ++r)
        draw(r, kListBlend);
}

void Pass(int32_t count, RJob job)
{
    rcParallel(count, job, nullptr);
    if (gFailed.load())
        throw std::bad_alloc();
}

}  // namespace

void rcSceneDrawInto(RScene* scene, RCam* cam)
{
    if (cam->invalidEmpty())
        return;
    Frame& f = gFrame;
    f.persp = cam->projection == RPROJ_PERSPECTIVE;
    f.ww = cam->ww;
    f.wh = cam->wh;
    f.kx = (float)cam->w / (2.0f * cam->ww);
    f.ky = (float)cam->h / (2.0f * cam->wh);
    f.cx = (float)cam->w / 2.0f;
    f.cy = (float)(cam->h - 1) - (float)cam->h / 2.0f;
    f.target = RTarget{cam->color.data(), cam->depth.data(), cam->w,
                       cam->invX0, cam->invY0, cam->invX1, cam->invY1, f.persp,
                       cam->zmin.data(), cam->h};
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

    // The clumps to draw, their vertices' places and the runs of work.
    gClumps.clear();
    gVertexRuns.clear();
    gPolygonRuns.clear();
    size_t verts = 0, polys = 0;
    rcForEachClump(scene, gStack, [&](RClump* c, const RMtx& world) {
        if (c->visibility != RCLUMP_VISIBLE || c->polys.empty())
            return;
        rcClumpNormals(c);
        rcClumpDrawPolys(c);
        ClumpDraw cd;
        cd.clump = c;
        rcMtxMul(cd.mv, world, f.view);
        RMtx inv;
        bool invertible = rcMtxInvert(inv, cd.mv);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cd.nm.m[i][j] = invertible ? inv.m[j][i] : cd.mv.m[i][j];
        const float(*m)[4] = cd.mv.m;
        float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        cd.faceSign = !invertible || !(det != 0.0f) ? 0.0f : det > 0.0f ? 1.0f : -1.0f;
        cd.first = verts;
        verts += (size_t)c->vertexCount();
        polys += c->polys.size();
        gClumps.push_back(cd);
    });
    if (gClumps.empty())
        return;
    gVerts.resize(verts);
    int32_t threads = rcThreadCount();
    int32_t runSize = threads == 1 ? kPolygonRun
                                   : (int32_t)std::clamp<size_t>(polys / ((size_t)threads * kRunsPerThread),
                                                                 kPolygonRunLeast, kPolygonRun);
    for (int32_t index = 0; index < (int32_t)gClumps.size(); ++index) {
        ClumpDraw& cd = gClumps[index];
        int32_t nv = cd.clump->vertexCount(), np = (int32_t)cd.clump->polys.size();
        cd.ownVerts = np <= runSize;
        for (int32_t i = 0; i < nv && !cd.ownVerts; i += kVertexRun)
            gVertexRuns.push_back(Run{index, i, std::min(kVertexRun, nv - i)});
        cd.runs0 = (int32_t)gPolygonRuns.size();
        for (int32_t i = 0; i < np; i += runSize)
            gPolygonRuns.push_back(Run{index, i, std::min(runSize, np - i)});
        cd.runs1 = (int32_t)gPolygonRuns.size();
    }
    if (gOut.size() < gPolygonRuns.size())
        gOut.resize(gPolygonRuns.size());
    // One thread takes the runs in order (filling at once, it draws as it goes); several take
    // them largest first.
    gPolygonOrder.resize(gPolygonRuns.size());
    for (size_t i = 0; i < gPolygonOrder.size(); ++i)
        gPolygonOrder[i] = (int32_t)i;
    if (threads > 1)
        std::sort(gPolygonOrder.begin(), gPolygonOrder.end(), [](int32_t a, int32_t b) {
            int32_t na = gPolygonRuns[a].count, nb = gPolygonRuns[b].count;
            return na != nb ? na > nb : a < b;
        });
    if ((int32_t)gLit.size() < threads)
        gLit.resize((size_t)threads);
    for (std::vector<LitSlot>& cache : gLit)
        if (cache.size() != kLitSlots)
            cache.assign(kLitSlots, LitSlot{0, -1, -1, nullptr, 0, {}, {}, {}});
    if (++gStamp == 0) {   // the stamps came round: forget everything
        for (std::vector<LitSlot>& cache : gLit)
            std::fill(cache.begin(), cache.end(), LitSlot{0, -1, -1, nullptr, 0, {}, {}, {}});
        gStamp = 1;
    }
    // Tiles share the filling out among threads; one thread fills the whole area at once.
    auto tiles = [&](int32_t size) {
        gTiles.size = size;
        gTiles.x0 = cam->invX0 / size * size;
        gTiles.y0 = cam->invY0 / size * size;
        gTiles.nx = (cam->invX1 - gTiles.x0 + size - 1) / size;
        gTiles.ny = (cam->invY1 - gTiles.y0 + size - 1) / size;
    };
    if (threads == 1) {
        tiles(std::max(cam->w, cam->h));
    } else {
        gTiles.shift = kTileShiftMost;
        tiles(1 << gTiles.shift);
        while (gTiles.shift > kTileShiftLeast && gTiles.nx * gTiles.ny < threads * kTilesPerThread)
            tiles(1 << --gTiles.shift);
    }
    gFailed.store(false);
    gImmediate = threads == 1;

    Pass((int32_t)gVertexRuns.size(), VertexJob);
    Pass((int32_t)gPolygonRuns.size(), VertexPolygonJob);
    Pass(gTiles.nx * gTiles.ny, TileJob);
}
