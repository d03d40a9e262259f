#include "framing.h"

#include <math.h>
#include <algorithm>

namespace cg {
namespace {

struct V {
    double x, y, z;
};

V Add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Scale(V a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

bool Normalize(V& v)
{
    double length = sqrt(Dot(v, v));
    if (!(length > 1e-9))
        return false;
    v = Scale(v, 1.0 / length);
    return true;
}

// Where the points fall on the picture plane at unit distance of a camera at eye looking
// along f: the smallest and largest offsets along r and u. False when a point is not well in
// front of the camera.
struct Spread {
    double lo[2], hi[2];
    double Width() const { return std::max(hi[0] - lo[0], hi[1] - lo[1]); }
    double Reach() const { return std::max({-lo[0], hi[0], -lo[1], hi[1]}); }
};

bool SpreadOf(const std::vector<V>& points, V eye, V f, V r, V u, Spread* s)
{
    *s = {{1e300, 1e300}, {-1e300, -1e300}};
    for (const V& p : points) {
        V v = Sub(p, eye);
        double z = Dot(v, f);
        if (!(z > 1e-3))
            return false;
        const double at[2] = {Dot(v, r) / z, Dot(v, u) / z};
        for (int i = 0; i < 2; ++i) {
            s->lo[i] = std::min(s->lo[i], at[i]);
            s->hi[i] = std::max(s->hi[i], at[i]);
        }
    }
    return true;
}

// The nearest distance from target along d at which the measure of the spread is at most
// limit; far is known to satisfy it.
template <typename Measure>
double NearestFit(const std::vector<V>& points, V target, V d, V f, V r, V u, double far, double limit,
                  Measure measure)
{
    double near = 0.0;
    for (int i = 0; i < 60; ++i) {
        double mid = (near + far) / 2;
        Spread s;
        if (SpreadOf(points, Add(target, Scale(d, mid)), f, r, u, &s) && measure(s) <= limit)
            far = mid;
        else
            near = mid;
    }
    return far;
}

} // namespace

bool FrameModel(const std::vector<Mesh>& meshes, Vec3 from, double halfExtent, double fill, Framing* out)
{
    std::vector<V> points;
    for (const Mesh& m : meshes)
        for (const Vec3& p : m.points)
            points.push_back({p.x, p.y, p.z});
    if (points.empty() || !(halfExtent > 0) || !(fill > 0) || fill > 1)
        return false;
    V d = {from.x, from.y, from.z};
    if (!Normalize(d))
        return false;
    const V f = Scale(d, -1.0);
    V r = Cross(f, V{0, 1, 0});
    if (!Normalize(r))
        return false;
    const V u = Cross(r, f);

    V lo = points[0], hi = points[0];
    for (const V& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    V target = Scale(Add(lo, hi), 0.5);
    const double limit = halfExtent * fill;
    // A distance from which every point lies within limit of the line of sight.
    auto farFrom = [&](V at) {
        double radius = 0;
        for (const V& p : points)
            radius = std::max(radius, sqrt(Dot(Sub(p, at), Sub(p, at))));
        return radius / limit + radius + 1.0;
    };

    // The distance at which the picture's wider side fits, then the aim moved to the
    // picture's middle; a few rounds settle both.
    double distance = 0;
    for (int round = 0; round < 12; ++round) {
        distance = NearestFit(points, target, d, f, r, u, farFrom(target), 2 * limit,
                              [](const Spread& s) { return s.Width(); });
        Spread s;
        if (!SpreadOf(points, Add(target, Scale(d, distance)), f, r, u, &s))
            return false;
        const double mid[2] = {(s.lo[0] + s.hi[0]) / 2, (s.lo[1] + s.hi[1]) / 2};
        target = Add(target, Add(Scale(r, mid[0] * distance), Scale(u, mid[1] * distance)));
    }
    // Whole for certain: no point beyond the limit on any side.
    distance = NearestFit(points, target, d, f, r, u, farFrom(target), limit, [](const Spread& s) { return s.Reach(); });
    const V eye = Add(target, Scale(d, distance));
    out->position = {static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z)};
    out->target = {static_cast<float>(target.x), static_cast<float>(target.y), static_cast<float>(target.z)};
    return true;
}

} // namespace cg
