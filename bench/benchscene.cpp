// A 6 x 3 x 5 m room (floor and four walls, seen from inside) and furniture-like parts:
// rounded boxes, cylinders and ellipsoids as superquadric meshes, placed by a seeded generator
// of our own so that every build and run sees the same scene.
#include "benchscene.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRoomX = 6.0f, kRoomY = 3.0f, kRoomZ = 5.0f;
constexpr float kPi = 3.14159265358979f;

// xorshift64*: fixed, whatever the standard library.
struct Rng {
    uint64_t s;
    uint32_t Next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return (uint32_t)((s * 2685821657736338717ULL) >> 32);
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * (float)(Next() >> 8) / 16777216.0f; }
};

void Identity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// Turned about y by a, then moved by t.
void Place(float m[16], float a, float tx, float ty, float tz)
{
    Identity(m);
    float c = std::cos(a), s = std::sin(a);
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

// A flat grid of (nu x nv) quads from corner o along edges eu and ev, normal n; triangles
// counter-clockwise seen from the side n points to.
void Surface(BenchPart& p, const float o[3], const float eu[3], const float ev[3], const float n[3],
             int nu, int nv)
{
    uint32_t base = (uint32_t)(p.pos.size() / 3);
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            float fu = (float)i / nu, fv = (float)j / nv;
            for (int k = 0; k < 3; ++k) {
                p.pos.push_back(o[k] + eu[k] * fu + ev[k] * fv);
                p.nrm.push_back(n[k]);
            }
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            uint32_t a = base + j * (nu + 1) + i, b = a + 1, c = a + nu + 1, d = c + 1;
            p.tri.insert(p.tri.end(), {a, d, b, a, c, d});
        }
}

float SignPow(float v, float e)
{
    return std::copysign(std::pow(std::fabs(v), e), v);
}

// A superquadric of half extents (rx, ry, rz), centred at (0, ry, 0) so it stands on y = 0:
// e1 shapes it up the height, e2 around; near 0 is boxy, 1 round. nu around, nv rings of quads
// between the poles, which are closed by fans: 2 nu (nv - 1) triangles.
void Superquadric(BenchPart& p, float rx, float ry, float rz, float e1, float e2, int nu, int nv)
{
    uint32_t base = (uint32_t)(p.pos.size() / 3);
    auto point = [&](float v, float u, float out[3]) {
        float cv = std::cos(v), sv = std::sin(v), cu = std::cos(u), su = std::sin(u);
        out[0] = rx * SignPow(cv, e1) * SignPow(cu, e2);
        out[1] = ry + ry * SignPow(sv, e1);
        out[2] = rz * SignPow(cv, e1) * SignPow(su, e2);
    };
    float q[3];
    point(-kPi / 2, 0, q);
    p.pos.insert(p.pos.end(), {q[0], q[1], q[2]});
    for (int j = 1; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            point(-kPi / 2 + kPi * j / nv, 2 * kPi * i / nu, q);
            p.pos.insert(p.pos.end(), {q[0], q[1], q[2]});
        }
    point(kPi / 2, 0, q);
    p.pos.insert(p.pos.end(), {q[0], q[1], q[2]});
    uint32_t south = base, north = base + 1 + (uint32_t)(nu * (nv - 1));
    auto ring = [&](int j, int i) { return base + 1 + (uint32_t)((j - 1) * nu + (i % nu)); };
    for (int i = 0; i < nu; ++i)
        p.tri.insert(p.tri.end(), {south, ring(1, i), ring(1, i + 1)});
    for (int j = 1; j + 1 < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            uint32_t a = ring(j, i), b = ring(j, i + 1), c = ring(j + 1, i), d = ring(j + 1, i + 1);
            p.tri.insert(p.tri.end(), {a, d, b, a, c, d});
        }
    for (int i = 0; i < nu; ++i)
        p.tri.insert(p.tri.end(), {north, ring(nv - 1, i + 1), ring(nv - 1, i)});
}

// Vertex normals of the triangles added after vertex `from`: area-weighted means.
void Normals(BenchPart& p, size_t fromVertex, size_t fromTri)
{
    size_t n = p.pos.size() / 3;
    p.nrm.resize(3 * n, 0.0f);
    std::fill(p.nrm.begin() + 3 * fromVertex, p.nrm.end(), 0.0f);
    for (size_t t = fromTri; t < p.tri.size(); t += 3) {
        const float* a = &p.pos[3 * p.tri[t]];
        const float* b = &p.pos[3 * p.tri[t + 1]];
        const float* c = &p.pos[3 * p.tri[t + 2]];
        float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float f[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                p.nrm[3 * p.tri[t + k] + i] += f[i];
    }
    for (size_t i = fromVertex; i < n; ++i) {
        float* m = &p.nrm[3 * i];
        float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        if (len > 0) {
            m[0] /= len;
            m[1] /= len;
            m[2] /= len;
        } else {
            m[1] = 1.0f;
        }
    }
}

// Distinct flat colours, every channel a multiple of 16 so they never blur into each other.
uint32_t FlatColour(int32_t i)
{
    uint32_t k = (uint32_t)i + 1;
    uint32_t r = (k * 7) % 16, g = (k * 3 + k / 16) % 16, b = k / 16 % 16;
    return (r * 16 + 8) << 16 | (g * 16 + 8) << 8 | (b * 16 + 8);
}

void Room(BenchScene& s)
{
    struct Face {
        float o[3], eu[3], ev[3], n[3];
        int nu, nv;
    } faces[5] = {
        {{0, 0, 0}, {kRoomX, 0, 0}, {0, 0, kRoomZ}, {0, 1, 0}, 12, 10},          // floor
        {{0, 0, 0}, {0, 0, kRoomZ}, {0, kRoomY, 0}, {1, 0, 0}, 10, 6},           // x = 0
        {{kRoomX, 0, 0}, {0, kRoomY, 0}, {0, 0, kRoomZ}, {-1, 0, 0}, 6, 10},     // x = 6
        {{0, 0, 0}, {0, kRoomY, 0}, {kRoomX, 0, 0}, {0, 0, 1}, 6, 12},           // z = 0
        {{0, 0, kRoomZ}, {kRoomX, 0, 0}, {0, kRoomY, 0}, {0, 0, -1}, 12, 6},     // z = 5
    };
    const float colours[5][3] = {{0.55f, 0.42f, 0.30f}, {0.85f, 0.82f, 0.74f}, {0.80f, 0.84f, 0.78f},
                                 {0.82f, 0.80f, 0.86f}, {0.86f, 0.84f, 0.76f}};
    for (int f = 0; f < 5; ++f) {
        BenchPart p;
        Identity(p.world);
        Surface(p, faces[f].o, faces[f].eu, faces[f].ev, faces[f].n, faces[f].nu, faces[f].nv);
        std::copy(colours[f], colours[f] + 3, p.color);
        s.parts.push_back(std::move(p));
    }
}

}  // namespace

void BenchSceneMake(int64_t triangles, int32_t parts, BenchScene& out)
{
    out = BenchScene();
    Room(out);
    int64_t roomTris = 0;
    for (const BenchPart& p : out.parts)
        roomTris += (int64_t)p.tri.size() / 3;

    // Sizes and shapes first, so the triangle budget can be shared out by surface.
    Rng rng{0x9E3779B97F4A7C15ULL};
    struct Spec {
        float rx, ry, rz, e1, e2, a, x, y, z;
    };
    std::vector<Spec> specs;
    float total = 0;
    for (int32_t i = 0; i < parts; ++i) {
        Spec sp;
        int kind = (int)(rng.Next() % 4);
        if (kind == 0) {            // cabinet, sofa, bed: rounded box
            sp = {rng.Uniform(0.3f, 0.9f), rng.Uniform(0.2f, 0.5f), rng.Uniform(0.25f, 0.5f),
                  rng.Uniform(0.1f, 0.3f), rng.Uniform(0.1f, 0.3f), 0, 0, 0, 0};
        } else if (kind == 1) {     // table or stool: low wide cylinder
            float r = rng.Uniform(0.2f, 0.6f);
            sp = {r, rng.Uniform(0.2f, 0.4f), r, 0.15f, 1.0f, 0, 0, 0, 0};
        } else if (kind == 2) {     // lamp, vase: ellipsoid
            float r = rng.Uniform(0.1f, 0.35f);
            sp = {r, rng.Uniform(0.15f, 0.5f), r, 1.0f, 1.0f, 0, 0, 0, 0};
        } else {                    // cushion, chair seat
            sp = {rng.Uniform(0.2f, 0.4f), rng.Uniform(0.08f, 0.2f), rng.Uniform(0.2f, 0.4f), 0.5f,
                  0.35f, 0, 0, 0, 0};
        }
        sp.a = rng.Uniform(0, 2 * kPi);
        float reach = std::max(sp.rx, sp.rz);
        sp.x = rng.Uniform(reach + 0.05f, kRoomX - reach - 0.05f);
        sp.z = rng.Uniform(reach + 0.05f, kRoomZ - reach - 0.05f);
        // One part in four stands on a shelf or table height; lamps may hang higher.
        uint32_t level = rng.Next() % 4;
        sp.y = level == 0 ? rng.Uniform(0.4f, 1.6f) : 0.001f;
        specs.push_back(sp);
        total += sp.rx * sp.ry + sp.ry * sp.rz + sp.rx * sp.rz;
    }
    int64_t budget = std::max<int64_t>(triangles - roomTris, 2 * parts * 8);
    for (int32_t i = 0; i < parts; ++i) {
        const Spec& sp = specs[i];
        double share = (double)budget * (sp.rx * sp.ry + sp.ry * sp.rz + sp.rx * sp.rz) / total;
        // 2 nu (nv - 1) triangles with nu about 2 nv.
        int nv = std::max(3, (int)std::lround(std::sqrt(share / 4.0)) + 1);
        int nu = std::max(4, (int)std::lround(share / (2.0 * (nv - 1))));
        BenchPart p;
        Place(p.world, sp.a, sp.x, sp.y, sp.z);
        Superquadric(p, sp.rx, sp.ry, sp.rz, sp.e1, sp.e2, nu, nv);
        Normals(p, 0, 0);
        p.color[0] = rng.Uniform(0.3f, 0.95f);
        p.color[1] = rng.Uniform(0.3f, 0.95f);
        p.color[2] = rng.Uniform(0.3f, 0.95f);
        out.parts.push_back(std::move(p));
    }
    out.triangles = 0;
    for (size_t i = 0; i < out.parts.size(); ++i) {
        out.parts[i].flat = FlatColour((int32_t)i);
        out.triangles += (int64_t)out.parts[i].tri.size() / 3;
    }
}

const BenchLights& BenchLightsGet()
{
    static const BenchLights lights = {{0.40f, -0.80f, 0.45f}, {0.55f, 0.55f, 0.50f},
                                       {3.0f, 2.7f, 2.5f},     {0.60f, 0.58f, 0.55f},
                                       0.3f,                   0.7f};
    return lights;
}

void BenchCameraGet(int32_t frame, float eye[3], float target[3])
{
    // Round an ellipse inside the room at eye height, looking across it and down, so the floor
    // and the walls fill the view.
    float a = 2 * kPi * (float)(frame % kBenchPathFrames) / kBenchPathFrames;
    eye[0] = kRoomX / 2 + 2.0f * std::cos(a);
    eye[1] = 1.5f;
    eye[2] = kRoomZ / 2 + 1.5f * std::sin(a);
    float look = a + kPi + 0.35f * std::sin(3 * a);
    target[0] = eye[0] + 3.0f * std::cos(look);
    target[1] = eye[1] - 3.0f * std::tan(25.0f * kPi / 180.0f);
    target[2] = eye[2] + 3.0f * std::sin(look);
}
