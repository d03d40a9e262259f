// Inner structures of the renderer, shared by the portable core and the Windows adapter.
// Portable C++: nothing here may need windows.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <new>
#include <utility>
#include <vector>
#include "render.h"

// ---- Small vector arithmetic ------------------------------------------------------------

struct V3 {
    float x, y, z;
};

inline V3 v3(float x, float y, float z) { return V3{x, y, z}; }
inline V3 v3(const RVec& v) { return V3{v.x, v.y, v.z}; }
inline RVec rvec(const V3& v) { return RVec{v.x, v.y, v.z}; }
inline V3 operator+(V3 a, V3 b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator-(V3 a) { return V3{-a.x, -a.y, -a.z}; }
inline V3 operator*(V3 a, float s) { return V3{a.x * s, a.y * s, a.z * s}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b)
{
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
// Unit vector, or false (and v unchanged) for a zero or non-finite vector.
inline bool normalize(V3& v)
{
    float len = length(v);
    if (!(len > 0.0f) || !std::isfinite(len))
        return false;
    v = v * (1.0f / len);
    return true;
}

// Nearest distance drawn or picked in front of a camera.
constexpr float kRNearClip = 0.01f;

// ---- Objects ------------------------------------------------------------------------------

struct RMtx {
    float m[4][4];
};

// Reference counting shared by materials, textures and rasters: the creator's reference is
// dropped at most once, the others belong to the objects that use them.
struct RShared {
    int32_t refs = 1;
    bool creatorRef = true;
};

struct RRas : RShared {
    int32_t w = 0, h = 0, stride = 0;
    int32_t option = 0;
    std::vector<uint8_t> pixels;   // 24-bit BGR, rows bottom-up, each stride bytes
};

struct RTex : RShared {
    RRas* raster = nullptr;
    int32_t option = 0;
};

struct RMat : RShared {
    float color[3] = {1, 1, 1};
    float opacity = 1;
    float ambient[3] = {0.4f, 0.4f, 0.4f};
    float diffuse = 0.6f;
    float gloss[3] = {0, 0, 0};
    float smooth = 0.5f;
    int32_t flags = 0;
    int32_t geometry = RGEOM_SOLID;
    int32_t shading = RSHADE_FLAT;
    RTex* tex = nullptr;
    int32_t texModes = 0;
};

struct RPoly {
    RClump* clump = nullptr;
    int32_t sides = 0;
    int32_t idx[4] = {0, 0, 0, 0};   // vertex indices from 0
    RMat* mat = nullptr;
    bool hasHit = false;
    float hit[3] = {0, 0, 0};        // latest pick hit, clump coordinates
};

// A polygon as drawing reads it: the corners and material of polys[index]. A clump keeps these
// side by side, because the deque spreads its records over small blocks and each record holds
// what drawing never reads.
struct RPolyDraw {
    int32_t idx[4];   // a triangle repeats its third corner in the fourth
    RMat* mat;
    int32_t sides;
    int32_t index;
};

struct RClump {
    std::vector<float> pos;        // 3 per vertex
    std::vector<float> nrm;        // 3 per vertex: the set normal, or the polygon mean
    std::vector<uint8_t> nrmSet;   // 1 where the caller set the normal
    std::vector<float> uv;         // 2 per vertex
    std::deque<RPoly> polys;       // a deque keeps polygon handles where they are
    bool nrmDirty = false;
    std::vector<RPolyDraw> drawPolys;   // see rcClumpDrawPolys
    bool drawPolysStale = true;
    bool drawOneMat = false;            // every polygon has the same material (or none)
    bool drawQuads = false;             // some polygon has four sides
    std::vector<RClump*> children;
    RClump* parent = nullptr;
    RScene* scene = nullptr;
    RMtx own{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    int32_t visibility = RCLUMP_VISIBLE;
    int32_t flags = 0;
    int32_t mode = 0;
    int32_t vertexCount() const { return (int32_t)(pos.size() / 3); }
    V3 vertex(int32_t i) const { return V3{pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]}; }
};

struct RLight {
    int32_t kind = RLIGHT_POINT;
    float color[3] = {1, 1, 1};
    V3 pos{0, 0, 0};
    V3 dir{0, -1, 0};
    float cone = 45.0f;            // full apex angle, degrees
    int32_t state = RLIGHT_ON;
    RScene* scene = nullptr;
};

struct RScene {
    std::vector<RClump*> roots;
    std::vector<RLight*> lights;
};

// Storage starting on a cache line: the fill kernels move blocks of 8 pixels, which then never
// straddle two lines, and threads filling neighbouring tiles share fewer lines.
template <class T>
struct RLineAlloc {
    using value_type = T;
    RLineAlloc() = default;
    template <class U>
    RLineAlloc(const RLineAlloc<U>&)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t{64}); }
    friend bool operator==(const RLineAlloc&, const RLineAlloc&) { return true; }
};
template <class T>
using RLineVector = std::vector<T, RLineAlloc<T>>;

struct RCam {
    int32_t vx = 0, vy = 0, w = 0, h = 0;   // viewport; the buffers are w x h
    RLineVector<uint32_t> color;            // 0x00RRGGBB, rows top-down
    RLineVector<float> depth;               // larger is nearer
    RLineVector<float> zmin;                // per 8 x 8 pixel block: nothing in it is farther
    int32_t projection = RPROJ_PERSPECTIVE;
    float ww = 1, wh = 1;                   // view window half extents
    V3 pos{0, 0, 0};
    V3 at{0, 0, -1};
    V3 up{0, 1, 0};
    float back[3] = {0, 0, 0};
    RRas* backdrop = nullptr;
    int32_t bdOffX = 0, bdOffY = 0;
    int32_t bdX = 0, bdY = 0, bdW = 0, bdH = 0;
    int32_t invX0 = 0, invY0 = 0, invX1 = 0, invY1 = 0;   // invalid area, buffer pixels
    void* window = nullptr;
    // The Windows adapter's capture DC and what frees it.
    void* platform = nullptr;
    void (*platformFree)(RCam*) = nullptr;
    V3 right() const { return cross(at, up); }
    bool invalidEmpty() const { return invX0 >= invX1 || invY0 >= invY1; }
};

// ---- Registry of live objects ---------------------------------------------------------------

enum RKind { RK_SCENE, RK_CLUMP, RK_POLY, RK_LIGHT, RK_CAM, RK_MAT, RK_TEX, RK_RAS, RK_MTX, RK_COUNT };

template <class T> constexpr RKind rKindOf();
template <> constexpr RKind rKindOf<RScene>() { return RK_SCENE; }
template <> constexpr RKind rKindOf<RClump>() { return RK_CLUMP; }
template <> constexpr RKind rKindOf<RPoly>() { return RK_POLY; }
template <> constexpr RKind rKindOf<RLight>() { return RK_LIGHT; }
template <> constexpr RKind rKindOf<RCam>() { return RK_CAM; }
template <> constexpr RKind rKindOf<RMat>() { return RK_MAT; }
template <> constexpr RKind rKindOf<RTex>() { return RK_TEX; }
template <> constexpr RKind rKindOf<RRas>() { return RK_RAS; }
template <> constexpr RKind rKindOf<RMtx>() { return RK_MTX; }

bool rcIsOpen();
bool rcLive(RKind kind, const void* p);
void rcRegister(RKind kind, void* p);     // may throw std::bad_alloc
void rcUnregister(RKind kind, const void* p);

// True when p is a live object of its type.
template <class T> inline bool rcOk(const T* p)
{
    return p && rcLive(rKindOf<T>(), p);
}

// Registers a new object, deleting it again when the registry cannot take it.
template <class T> inline T* rcAdopt(T* p)
{
    try {
        rcRegister(rKindOf<T>(), p);
    } catch (...) {
        delete p;
        return nullptr;
    }
    return p;
}

// ---- Shared inner operations ------------------------------------------------------------------

// Matrices.
void rcMtxIdentity(RMtx& m);
void rcMtxMul(RMtx& out, const RMtx& a, const RMtx& b);   // out = a.b; out may alias either
bool rcMtxCombine(RMtx& m, const RMtx& next, int32_t mode);
bool rcMtxInvert(RMtx& out, const RMtx& in);
V3 rcPoint(const RMtx& m, V3 p);
V3 rcVector(const RMtx& m, V3 v);
void rcMtxRotation(RMtx& out, V3 unitAxis, float degrees);

// References.
void rcMatRef(RMat* mat);
void rcMatUnref(RMat* mat);
void rcTexUnref(RTex* tex);
void rcRasRef(RRas* ras);
void rcRasUnref(RRas* ras);
RRas* rcRasterNew(int32_t w, int32_t h);   // registered, zeroed; 0 on failure

// Clumps.
void rcClumpWorld(const RClump* c, RMtx& out);
void rcClumpNormals(RClump* c);              // fills in the averaged normals
void rcClumpDrawPolys(RClump* c);            // brings drawPolys up to date; may throw std::bad_alloc
V3 rcPolyNormalRaw(const RClump* c, const RPoly& p);   // Newell normal, not normalised
void rcClumpFree(RClump* c);                 // the hierarchy, without detaching it
void rcLightFree(RLight* l);
void rcSceneDetachClump(RClump* c);
void rcSceneDetachLight(RLight* l);

// Cameras.
void rcCameraFree(RCam* cam);
bool rcCameraResize(RCam* cam, int32_t w, int32_t h);
RCam* rcBegunCamera();
void rcBegunCameraForget(RCam* cam);
void rcSceneDrawInto(RScene* scene, RCam* cam);
int32_t rcOpenOption(int32_t key, int32_t fallback);
// Threads a draw may use, the caller's included; 0 (the default) means one per processor.
void rcThreadCountSet(int32_t n);

// Calls fn(clump, world) for every clump of the scene with its world matrix: roots in add
// order, each hierarchy depth-first, parents before children. stack is the caller's scratch.
template <class Fn>
void rcForEachClump(const RScene* scene, std::vector<std::pair<RClump*, RMtx>>& stack, Fn fn)
{
    for (RClump* root : scene->roots) {
        stack.clear();
        stack.emplace_back(root, root->own);
        while (!stack.empty()) {
            RClump* c = stack.back().first;
            RMtx world = stack.back().second;
            stack.pop_back();
            fn(c, world);
            for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
                RMtx w;
                rcMtxMul(w, (*it)->own, world);
                stack.emplace_back(*it, w);
            }
        }
    }
}

// Live objects of every kind; the tests read it.
int32_t rcLiveObjectCount();
