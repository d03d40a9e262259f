// Clumps: vertices, normals, texture coordinates, polygons, hierarchies, matrices, boxes and
// walks. Vertex numbers and polygon indices count from 1 at the interface, from 0 inside.
#include <algorithm>
#include <cfloat>
#include <new>
#include "rcore.h"

namespace {

// Vertices and polygons a capacity hint may reserve at most; the rest grows on demand.
constexpr int32_t kMaxReserve = 1 << 16;
// Vertices a clump may hold, so vertex numbers and array sizes stay in range.
constexpr size_t kMaxVertices = (size_t)1 << 26;

// Checks a vertex number as callers give it, from 1 up to and including the count.
bool VertexOk(const RClump* c, int32_t n)
{
    return n >= 1 && n <= c->vertexCount();
}

// The hierarchy under c, root first, children in add order.
void PreOrder(RClump* c, std::vector<RClump*>& out)
{
    // An explicit stack replaces recursion, so deep hierarchies do not use up the call stack.
    // Children are pushed last to first: with children A and B, A comes off first and its whole
    // branch is listed before B.
    std::vector<RClump*> stack{c};
    while (!stack.empty()) {
        RClump* k = stack.back();
        stack.pop_back();
        out.push_back(k);
        for (auto it = k->children.rbegin(); it != k->children.rend(); ++it)
            stack.push_back(*it);
    }
}

// Fills box with the three minima and then the three maxima over the clump's own vertices;
// children are not counted. With a matrix each vertex is transformed before it is measured, which
// fits tighter than transforming a finished box.
void BoxOf(const RClump* c, const RMtx* m, float box[6])
{
    int32_t n = c->vertexCount();
    // Without vertices the box shrinks to the clump's origin, so callers do not see the FLT_MAX
    // starting values.
    if (n == 0) {
        V3 o = m ? rcPoint(*m, v3(0, 0, 0)) : v3(0, 0, 0);
        box[0] = box[3] = o.x;
        box[1] = box[4] = o.y;
        box[2] = box[5] = o.z;
        return;
    }
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int32_t i = 0; i < n; ++i) {
        V3 p = m ? rcPoint(*m, c->vertex(i)) : c->vertex(i);
        float q[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        box[k] = lo[k];
        box[3 + k] = hi[k];
    }
}

// A copy of c and its hierarchy, registered, in no scene; 0 when memory runs out.
RClump* Copy(const RClump* c)
{
    RClump* d = new (std::nothrow) RClump;
    if (!d)
        return nullptr;
    try {
        rcRegister(RK_CLUMP, d);
        d->pos = c->pos;
        d->nrm = c->nrm;
        d->nrmSet = c->nrmSet;
        d->uv = c->uv;
        d->nrmDirty = c->nrmDirty;
        d->own = c->own;
        d->visibility = c->visibility;
        d->flags = c->flags;
        d->mode = c->mode;
        for (const RPoly& p : c->polys) {
            // Polygons are registered by address, so polys has to be a container that keeps its
            // elements in place while it grows.
            d->polys.emplace_back();
            RPoly& q = d->polys.back();
            q.clump = d;
            q.sides = p.sides;
            std::copy(p.idx, p.idx + 4, q.idx);
            // The material is shared, not copied. Each polygon holds a reference of its own, which
            // rcClumpFree gives back.
            q.mat = p.mat;
            if (q.mat)
                rcMatRef(q.mat);
            rcRegister(RK_POLY, &q);
        }
        for (const RClump* k : c->children) {
            RClump* kc = Copy(k);
            if (!kc) {
                // Freeing d also frees the children already copied into it.
                rcClumpFree(d);
                return nullptr;
            }
            kc->parent = d;
            try {
                d->children.push_back(kc);
            } catch (...) {
                // This child is not in d's list yet, so it has to be freed by itself. The rethrow
                // lets the outer handler free d and what it holds.
                rcClumpFree(kc);
                throw;
            }
        }
    } catch (...) {
        rcClumpFree(d);
        return nullptr;
    }
    return d;
}

RPoly* PolyOk(RPoly* p)
{
    return rcOk(p) ? p : nullptr;
}

}  // namespace

// ---- Inner operations ------------------------------------------------------------------------

void rcClumpWorld(const RClump* c, RMtx& out)
{
    // The clump's own matrix comes first, then each parent's up to the root. The product is
    // written over its left input, so rcMtxMul must allow that.
    out = c->own;
    for (const RClump* p = c->parent; p; p = p->parent)
        rcMtxMul(out, out, p->own);
}

// Sums a term per edge, so a quad that is not quite flat still gets a sensible direction. The
// length is twice the area: corners (0,0,0), (1,0,0), (0,1,0) give (0, 0, 1). Corners without area
// give zero, so callers must check normalize.
V3 rcPolyNormalRaw(const RClump* c, const RPoly& p)
{
    V3 n{0, 0, 0};
    for (int32_t i = 0; i < p.sides; ++i) {
        V3 a = c->vertex(p.idx[i]), b = c->vertex(p.idx[(i + 1) % p.sides]);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Brings the vertex normals up to date if something changed. Normals set by the caller stay; the
// others become the mean direction of the polygons around them. Code that reads nrm should call
// this first.
void rcClumpNormals(RClump* c)
{
    if (!c->nrmDirty)
        return;
    int32_t n = c->vertexCount();
    // The sums below start from zero, or the previous result would be added in again.
    for (int32_t i = 0; i < n; ++i)
        if (!c->nrmSet[i])
            c->nrm[3 * i] = c->nrm[3 * i + 1] = c->nrm[3 * i + 2] = 0.0f;
    for (const RPoly& p : c->polys) {
        V3 f = rcPolyNormalRaw(c, p);
        // The face normal is brought to unit length, so a small polygon counts as much as a large
        // one. Polygons without area are left out.
        if (!normalize(f))
            continue;
        for (int32_t i = 0; i < p.sides; ++i) {
            int32_t v = p.idx[i];
            bool repeat = false;
            // A corner listed twice in one polygon must count once: in a quad 0, 1, 2, 2 vertex 2
            // gets the face normal a single time.
            for (int32_t j = 0; j < i; ++j)
                repeat = repeat || p.idx[j] == v;
            if (repeat || c->nrmSet[v])
                continue;
            c->nrm[3 * v] += f.x;
            c->nrm[3 * v + 1] += f.y;
            c->nrm[3 * v + 2] += f.z;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (c->nrmSet[i])
            continue;
        V3 a{c->nrm[3 * i], c->nrm[3 * i + 1], c->nrm[3 * i + 2]};
        // A vertex used by no polygon, or whose face normals cancel out, ends with a zero normal.
        if (!normalize(a))
            a = v3(0, 0, 0);
        c->nrm[3 * i] = a.x;
        c->nrm[3 * i + 1] = a.y;
        c->nrm[3 * i + 2] = a.z;
    }
    c->nrmDirty = false;
}

// Rebuilds the flat polygon list used for drawing, along with whether the clump has quads and
// whether a single material serves it all.
void rcClumpDrawPolys(RClump* c)
{
    // RenderClumpPolygonAdd does not set the stale flag; the size comparison notices added
    // polygons. Changes that keep the count must set the flag, as RenderPolygonMaterialSet does.
    if (!c->drawPolysStale && c->drawPolys.size() == c->polys.size())
        return;
    c->drawPolys.resize(c->polys.size());
    int32_t index = 0;
    c->drawOneMat = true;
    c->drawQuads = false;
    for (const RPoly& p : c->polys) {
        RPolyDraw& d = c->drawPolys[(size_t)index];
        std::copy(p.idx, p.idx + 4, d.idx);
        if (p.sides == 3)   // drawing reads four corners alike
            d.idx[3] = p.idx[2];
        d.mat = p.mat;
        d.sides = p.sides;
        c->drawQuads = c->drawQuads || p.sides == 4;
        d.index = index++;
        // Each polygon is compared with the first. A clump without polygons skips the loop, so
        // front is not read and drawOneMat stays true.
        c->drawOneMat = c->drawOneMat && p.mat == c->polys.front().mat;
    }
    c->drawPolysStale = false;
}

// Frees the clump and the hierarchy under it. It does not unlink c from a parent or a scene, so
// the caller has to do that first, as RenderClumpDestroy does.
void rcClumpFree(RClump* c)
{
    std::vector<RClump*> all;
    try {
        // The whole list is made before the first delete, because walking on from a deleted clump
        // would read freed memory.
        PreOrder(c, all);
    } catch (...) {
        // Without room for the list, free depth-first through the children themselves.
        while (!c->children.empty()) {
            RClump* k = c->children.back();
            c->children.pop_back();
            rcClumpFree(k);
        }
        // The list may be half filled and name children that were just freed, so it is replaced by
        // c alone.
        all.assign(1, c);
    }
    for (RClump* k : all) {
        for (RPoly& p : k->polys) {
            // The polygons live inside the clump, so their addresses must leave the register
            // before the delete below.
            rcUnregister(RK_POLY, &p);
            if (p.mat)
                rcMatUnref(p.mat);
        }
        rcUnregister(RK_CLUMP, k);
        delete k;
    }
}

// ---- Clumps ------------------------------------------------------------------------------------

extern "C" RClump* RenderClumpCreate(int32_t nVert, int32_t nPoly)
{
    if (!rcIsOpen() || nVert < 0 || nPoly < 0)
        return nullptr;
    RClump* c = new (std::nothrow) RClump;
    if (!c)
        return nullptr;
    try {
        // The counts are hints, so a large one is cut: 100000 vertices reserve room for 65536. The
        // polygon count is checked for its sign and otherwise unused.
        size_t nv = (size_t)std::min(nVert, kMaxReserve);
        c->pos.reserve(3 * nv);
        c->nrm.reserve(3 * nv);
        c->nrmSet.reserve(nv);
        c->uv.reserve(2 * nv);
    } catch (...) {
        // The clump has not been adopted yet, so a plain delete is enough.
        delete c;
        return nullptr;
    }
    return rcAdopt(c);
}

extern "C" int32_t RenderClumpDestroy(RClump* clump)
{
    if (!rcOk(clump))
        return 0;
    // The clump is taken out of its parent's list or its scene before it is freed, or they would
    // keep a dangling pointer.
    if (RClump* p = clump->parent) {
        auto& k = p->children;
        k.erase(std::find(k.begin(), k.end(), clump));
        clump->parent = nullptr;
    } else if (clump->scene) {
        rcSceneDetachClump(clump);
    }
    rcClumpFree(clump);
    return 1;
}

extern "C" RClump* RenderClumpDuplicate(RClump* clump)
{
    if (!rcOk(clump))
        return nullptr;
    // The copy is not linked to the original's parent. It keeps the own matrix, so the copy of a
    // child loses the placement it had from the clumps above it.
    return Copy(clump);
}

extern "C" RClump* RenderClumpRemove(RClump* clump)
{
    if (!rcOk(clump))
        return nullptr;
    // Takes the clump out of its scene but does not free it. A clump in no scene is returned
    // unchanged.
    if (clump->scene)
        rcSceneDetachClump(clump);
    return clump;
}

extern "C" RClump* RenderClumpChildAdd(RClump* parent, RClump* child)
{
    // The child must be free: one that already has a parent or a scene is refused, not moved.
    if (!rcOk(parent) || !rcOk(child) || child->parent || child->scene)
        return nullptr;
    // The walk starts at parent itself, so adding a clump to itself is refused too. A loop would
    // make walks such as RenderClumpRootGet run without end.
    for (RClump* a = parent; a; a = a->parent)   // no loops
        if (a == child)
            return nullptr;
    try {
        // The push can fail, so it comes before the parent pointer is set; a failure leaves both
        // clumps as they were.
        parent->children.push_back(child);
    } catch (...) {
        return nullptr;
    }
    child->parent = parent;
    return parent;
}

extern "C" RClump* RenderClumpRootGet(RClump* clump)
{
    if (!rcOk(clump))
        return nullptr;
    while (clump->parent)
        clump = clump->parent;
    return clump;
}

extern "C" RClump* RenderClumpVisibilitySet(RClump* clump, int32_t visibility)
{
    if (!rcOk(clump) || (visibility != RCLUMP_HIDDEN && visibility != RCLUMP_VISIBLE))
        return nullptr;
    clump->visibility = visibility;
    return clump;
}

extern "C" RClump* RenderClumpFlagsSet(RClump* clump, int32_t flags)
{
    if (!rcOk(clump))
        return nullptr;
    clump->flags = flags;
    return clump;
}

extern "C" RClump* RenderClumpModeSet(RClump* clump, int32_t mode)
{
    if (!rcOk(clump))
        return nullptr;
    clump->mode = mode;
    return clump;
}

extern "C" RClump* RenderClumpMatrixGet(RClump* clump, RMtx* out)
{
    if (!rcOk(clump) || !rcOk(out))
        return nullptr;
    *out = clump->own;
    return clump;
}

extern "C" RClump* RenderClumpWorldMatrixGet(RClump* clump, RMtx* out)
{
    if (!rcOk(clump) || !rcOk(out))
        return nullptr;
    rcClumpWorld(clump, *out);
    return clump;
}

extern "C" RClump* RenderClumpTransform(RClump* clump, const RMtx* m, int32_t mode)
{
    if (!rcOk(clump) || !rcOk(m))
        return nullptr;
    // Working from a copy keeps the caller's matrix apart from the one being changed.
    RMtx next = *m;
    return rcMtxCombine(clump->own, next, mode) ? clump : nullptr;
}

extern "C" RClump* RenderClumpPositionGet(RClump* clump, RVec* out)
{
    if (!rcOk(clump) || !out)
        return nullptr;
    RMtx w;
    // Row 3 of the world matrix is where the clump's origin ends up, with the parents' matrices
    // included.
    rcClumpWorld(clump, w);
    *out = RVec{w.m[3][0], w.m[3][1], w.m[3][2]};
    return clump;
}

extern "C" RClump* RenderClumpBoxGet(RClump* clump, float box[6])
{
    if (!rcOk(clump) || !box)
        return nullptr;
    RMtx w;
    rcClumpWorld(clump, w);
    BoxOf(clump, &w, box);
    return clump;
}

extern "C" RClump* RenderClumpLocalBoxGet(RClump* clump, float box[6])
{
    if (!rcOk(clump) || !box)
        return nullptr;
    BoxOf(clump, nullptr, box);
    return clump;
}

// The hierarchy is listed before the walk, so a callback may change it; clumps destroyed
// meanwhile are passed over.
template <class CB, class A> static RClump* WalkHierarchy(RClump* clump, CB cb, A arg)
{
    if (!rcOk(clump) || !cb)
        return nullptr;
    std::vector<RClump*> all;
    try {
        PreOrder(clump, all);
    } catch (...) {
        return nullptr;
    }
    // A callback that returns null ends the walk, and the caller then gets null, the same as for a
    // bad argument. Clumps added during the walk are not visited.
    for (RClump* c : all)
        if (rcOk(c) && !cb(c, arg))
            return nullptr;
    return clump;
}

extern "C" RClump* RenderClumpForAllInHierarchy(RClump* clump, RClumpCB cb, void* arg)
{
    return WalkHierarchy(clump, cb, arg);
}

extern "C" RClump* RenderClumpForAllInHierarchyInt(RClump* clump, RClumpCBi cb, int32_t arg)
{
    return WalkHierarchy(clump, cb, arg);
}

// Walks a list of polygon addresses taken beforehand, so a callback may add polygons, which are
// not visited, or destroy the clump, whose polygons then fail rcOk and are passed over.
template <class CB, class A> static RClump* WalkPolygons(RClump* clump, CB cb, A arg)
{
    if (!rcOk(clump) || !cb)
        return nullptr;
    std::vector<RPoly*> all;
    try {
        all.reserve(clump->polys.size());
        for (RPoly& p : clump->polys)
            all.push_back(&p);
    } catch (...) {
        return nullptr;
    }
    for (RPoly* p : all)
        if (rcOk(p) && !cb(p, arg))
            return nullptr;
    return clump;
}

extern "C" RClump* RenderClumpForAllPolygons(RClump* clump, RPolyCB cb, void* arg)
{
    return WalkPolygons(clump, cb, arg);
}

extern "C" RClump* RenderClumpForAllPolygonsInt(RClump* clump, RPolyCBi cb, int32_t arg)
{
    return WalkPolygons(clump, cb, arg);
}

extern "C" RClump* RenderClumpForAllPolygonsFloat(RClump* clump, RPolyCBf cb, float arg)
{
    return WalkPolygons(clump, cb, arg);
}

extern "C" int32_t RenderClumpVertexAdd(RClump* clump, float x, float y, float z)
{
    if (!rcOk(clump) || (size_t)clump->vertexCount() >= kMaxVertices)
        return 0;
    // The arrays run in step: three floats in pos and nrm, one mark in nrmSet and two floats in uv
    // per vertex. If one of them cannot grow, they are all cut back to n vertices.
    size_t n = (size_t)clump->vertexCount();
    try {
        clump->pos.insert(clump->pos.end(), {x, y, z});
        clump->nrm.insert(clump->nrm.end(), {0.0f, 0.0f, 0.0f});
        clump->nrmSet.push_back(0);
        clump->uv.insert(clump->uv.end(), {0.0f, 0.0f});
    } catch (...) {
        clump->pos.resize(3 * n);
        clump->nrm.resize(3 * n);
        clump->nrmSet.resize(n);
        clump->uv.resize(2 * n);
        return 0;
    }
    clump->nrmDirty = true;
    // The number counts from 1, so the first vertex returns 1 and 0 is free to mean failure.
    return (int32_t)n + 1;
}

extern "C" RClump* RenderClumpVertexNormalSet(RClump* clump, int32_t n, float x, float y, float z)
{
    if (!rcOk(clump) || !VertexOk(clump, n))
        return nullptr;
    V3 a{x, y, z};
    int32_t i = n - 1;
    // A zero normal cannot light anything: the vertex keeps the polygons' mean.
    clump->nrmSet[i] = normalize(a) ? 1 : 0;
    clump->nrm[3 * i] = a.x;
    clump->nrm[3 * i + 1] = a.y;
    clump->nrm[3 * i + 2] = a.z;
    // Needed when a zero normal takes back one set earlier: the vertex then has to get its mean
    // from the polygons again.
    clump->nrmDirty = true;
    return clump;
}

extern "C" RClump* RenderClumpVertexUVSet(RClump* clump, int32_t n, float u, float v)
{
    if (!rcOk(clump) || !VertexOk(clump, n))
        return nullptr;
    // Vertex n has its pair at 2 * (n - 1), so vertex 3 uses entries 4 and 5.
    clump->uv[2 * (n - 1)] = u;
    clump->uv[2 * (n - 1) + 1] = v;
    return clump;
}

extern "C" RClump* RenderClumpVertexUVGet(RClump* clump, int32_t n, float* u, float* v)
{
    if (!rcOk(clump) || !VertexOk(clump, n) || !u || !v)
        return nullptr;
    *u = clump->uv[2 * (n - 1)];
    *v = clump->uv[2 * (n - 1) + 1];
    return clump;
}

extern "C" int32_t RenderClumpVertexCount(RClump* clump)
{
    return rcOk(clump) ? clump->vertexCount() : -1;
}

extern "C" RClump* RenderClumpVertexGet(RClump* clump, int32_t n, RVec* out)
{
    if (!rcOk(clump) || !VertexOk(clump, n) || !out)
        return nullptr;
    *out = rvec(clump->vertex(n - 1));
    return clump;
}

extern "C" RClump* RenderClumpVertexNormalGet(RClump* clump, int32_t n, RVec* out)
{
    if (!rcOk(clump) || !VertexOk(clump, n) || !out)
        return nullptr;
    // Normals are worked out on demand, so this read may be the one that pays for the
    // recalculation after a change.
    rcClumpNormals(clump);
    int32_t i = n - 1;
    *out = RVec{clump->nrm[3 * i], clump->nrm[3 * i + 1], clump->nrm[3 * i + 2]};
    return clump;
}

extern "C" RPoly* RenderClumpPolygonAdd(RClump* clump, int32_t sides, const int32_t* idx1)
{
    if (!rcOk(clump) || (sides != 3 && sides != 4) || !idx1)
        return nullptr;
    // All corners are checked before the polygon is added, so a bad number leaves the clump
    // unchanged.
    for (int32_t i = 0; i < sides; ++i)
        if (!VertexOk(clump, idx1[i]))
            return nullptr;
    try {
        clump->polys.emplace_back();
    } catch (...) {
        return nullptr;
    }
    // The address is registered and handed to the caller, so later additions must not move this
    // polygon.
    RPoly& p = clump->polys.back();
    p.clump = clump;
    p.sides = sides;
    // Corners are stored from 0: the numbers 1, 2, 3 become 0, 1, 2.
    for (int32_t i = 0; i < sides; ++i)
        p.idx[i] = idx1[i] - 1;
    try {
        rcRegister(RK_POLY, &p);
    } catch (...) {
        // A polygon that could not be registered would fail PolyOk later on, so it is taken out
        // again.
        clump->polys.pop_back();
        return nullptr;
    }
    clump->nrmDirty = true;
    return &p;
}

extern "C" int32_t RenderClumpPolygonCount(RClump* clump)
{
    return rcOk(clump) ? (int32_t)clump->polys.size() : -1;
}

// ---- Polygons -----------------------------------------------------------------------------------

extern "C" RPoly* RenderPolygonMaterialSet(RPoly* poly, void* material)
{
    RMat* mat = static_cast<RMat*>(material);
    if (!PolyOk(poly) || !rcOk(mat))
        return nullptr;
    // The new material is referenced before the old one is released, so setting the same material
    // twice cannot drop its last reference in between.
    rcMatRef(mat);
    if (poly->mat)
        rcMatUnref(poly->mat);
    poly->mat = mat;
    // The polygon count stays the same here, so the flag is the one sign that the drawing list is
    // out of date.
    poly->clump->drawPolysStale = true;
    return poly;
}

extern "C" RMat* RenderPolygonMaterialGet(RPoly* poly)
{
    return PolyOk(poly) ? poly->mat : nullptr;
}

extern "C" RPoly* RenderPolygonPointGet(RPoly* poly, RVec* out)
{
    if (!PolyOk(poly) || !out)
        return nullptr;
    // A stored hit point is preferred. Without one the result is the mean of the corners, in the
    // clump's own coordinates.
    if (poly->hasHit) {
        *out = RVec{poly->hit[0], poly->hit[1], poly->hit[2]};
        return poly;
    }
    V3 s{0, 0, 0};
    for (int32_t i = 0; i < poly->sides; ++i)
        s = s + poly->clump->vertex(poly->idx[i]);
    *out = rvec(s * (1.0f / (float)poly->sides));
    return poly;
}

extern "C" RPoly* RenderPolygonNormalGet(RPoly* poly, RVec* out)
{
    if (!PolyOk(poly) || !out)
        return nullptr;
    // The normal is in the clump's own coordinates, with no matrix applied. A polygon without area
    // has none, and the call returns null.
    V3 n = rcPolyNormalRaw(poly->clump, *poly);
    if (!normalize(n))
        return nullptr;
    *out = rvec(n);
    return poly;
}

extern "C" int32_t RenderPolygonVerticesGet(RPoly* poly, int32_t* idx1, int32_t max)
{
    if (!PolyOk(poly) || !idx1 || max < 0)
        return -1;
    // Writes at most max numbers and returns how many were written, so a quad with max = 3 gives 3
    // and its last corner is left out.
    int32_t n = std::min(poly->sides, max);
    for (int32_t i = 0; i < n; ++i)
        idx1[i] = poly->idx[i] + 1;
    return n;
}
