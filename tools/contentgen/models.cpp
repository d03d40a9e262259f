/*
 * Builds triangle meshes from the shape lines of a model source, one mesh per line and in the same
 * order. ReadModel picks a generator by keyword; the generator checks its parameters, adds points
 * and joins them by index through AddFace, which settles the winding. Texture coordinates, where a
 * shape offers them, are made in step with its points. Each shape is built around or from the
 * origin and moved by Place only afterwards, so neither the winding test nor the mapping depends
 * on where it ends up.
 */
#include "models.h"

#include <math.h>
#include <stdlib.h>
#include "source.h"

namespace cg {
namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Adds a triangle turned so that its front faces away from a point inside the solid part it
// bounds; the generators then need not track winding by hand.
void AddFace(Mesh& m, uint32_t a, uint32_t b, uint32_t c, Vec3 inside)
{
    // The three indices must refer to points already added. The cross product of the two edges is
    // the normal of a, b, c in that order.
    Vec3 pa = m.points[a], e1 = Sub(m.points[b], pa), e2 = Sub(m.points[c], pa);
    Vec3 n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    Vec3 centre = {(pa.x + m.points[b].x + m.points[c].x) / 3, (pa.y + m.points[b].y + m.points[c].y) / 3,
                   (pa.z + m.points[b].z + m.points[c].z) / 3};
    // The direction from the inner point to the triangle's centre stands for outwards. If the
    // normal points against it, swapping b and c reverses the face. In the octahedron, points 0,
    // 2, 4 give a normal along (1, 1, 1), which agrees and is kept; points 1, 2, 4 give (1, -1,
    // -1) against an outward (-1, 1, 1) and are swapped. The inner point must lie strictly behind
    // the face's plane, as a product of zero decides nothing.
    Vec3 out = Sub(centre, inside);
    if (n.x * out.x + n.y * out.y + n.z * out.z < 0)
        std::swap(b, c);
    m.faces.insert(m.faces.end(), {a, b, c});
}

uint32_t AddPoint(Mesh& m, double x, double y, double z)
{
    m.points.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    return static_cast<uint32_t>(m.points.size() - 1);
}

double Positive(const Statement& s, const std::string& key, double fallback)
{
    double v = s.Number(key, fallback);
    // Written as a negated comparison so that a NaN is refused too.
    if (!(v > 0))
        s.Fail(key + " must be above 0");
    return v;
}

long Segments(const Statement& s, long fallback)
{
    long n = s.Integer("segments", fallback);
    // Three is the fewest segments that enclose an area.
    if (n < 3 || n > 1000)
        s.Fail("segments must be 3 to 1000");
    return n;
}

// +1 for an axis along +y, -1 along -y.
double AxisSign(const Statement& s)
{
    std::string axis = s.Text("axis", "+y");
    if (axis == "+y" || axis == "y")
        return 1;
    if (axis == "-y")
        return -1;
    s.Fail("axis must be +y or -y");
}

Mesh Cone(const Statement& s)
{
    Mesh m;
    long n = Segments(s, 12);
    // The sign goes into the height, so -y puts the base below the origin while the tip stays
    // there. The mirroring would reverse the winding, but AddFace corrects it for each triangle.
    double r = Positive(s, "radius", 0.25), h = AxisSign(s) * Positive(s, "length", 0.25);
    // Must be the first point: the ring is addressed from index 1 and the base centre comes after
    // it.
    uint32_t apex = AddPoint(m, 0, 0, 0);
    for (long i = 0; i < n; ++i) {
        double a = 2 * kPi * i / n;
        AddPoint(m, r * cos(a), h, r * sin(a));
    }
    uint32_t centre = AddPoint(m, 0, h, 0);
    // Two thirds of the way from tip to base, so it lies inside the cone for either axis
    // direction.
    Vec3 inside = {0, static_cast<float>(h * 2 / 3), 0};
    for (long i = 0; i < n; ++i) {
        // The remainder closes the ring: with 12 segments the last step joins point 12 to point 1.
        uint32_t a = 1 + static_cast<uint32_t>(i), b = 1 + static_cast<uint32_t>((i + 1) % n);
        AddFace(m, apex, a, b, inside);
        AddFace(m, centre, a, b, inside);
    }
    return m;
}

// Square shaft from the origin to shaftlength, then a pyramid head to length. The shaft's
// top ring is also the inner edge of the head's base, so the surface is closed.
Mesh Arrow(const Statement& s)
{
    Mesh m;
    double sign = AxisSign(s);
    double w = Positive(s, "shaft", 0.04) / 2, hw = Positive(s, "head", 0.12) / 2;
    double sl = Positive(s, "shaftlength", 0.25), len = Positive(s, "length", 0.40);
    if (len <= sl || hw <= w)
        s.Fail("the head must be wider than the shaft and end beyond it");
    const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Points 0 to 3 are the shaft's end at the origin, 4 to 7 its top, 8 to 11 the head's outer
    // edge at that same height, and the tip becomes 12. The face indices below rely on this
    // layout.
    for (int ring = 0; ring < 3; ++ring) {
        double y = ring == 0 ? 0 : sl, half = ring == 2 ? hw : w;
        for (const auto& c : corner)
            AddPoint(m, c[0] * half, sign * y, c[1] * half);
    }
    uint32_t apex = AddPoint(m, 0, sign * len, 0);
    // An arrow is not convex, so one inner point cannot serve all faces. Seen from the middle of
    // the shaft, the head's base would be turned towards the tip; the second point lies a quarter
    // of the way up the head, at 0.2875 for the default sizes, and turns it back towards the
    // shaft.
    Vec3 shaft = {0, static_cast<float>(sign * sl / 2), 0};
    Vec3 head = {0, static_cast<float>(sign * (sl + (len - sl) / 4)), 0};
    // Closes the shaft's end at the origin with two triangles.
    AddFace(m, 0, 1, 2, shaft);
    AddFace(m, 0, 2, 3, shaft);
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t k1 = (k + 1) % 4;
        AddFace(m, k, k1, 4 + k1, shaft);        // shaft side
        AddFace(m, k, 4 + k1, 4 + k, shaft);
        AddFace(m, 4 + k, 4 + k1, 8 + k1, head); // head base around the shaft
        AddFace(m, 4 + k, 8 + k1, 8 + k, head);
        AddFace(m, 8 + k, 8 + k1, apex, head);   // head side
    }
    return m;
}

Mesh Octahedron(const Statement& s)
{
    Mesh m;
    double r = Positive(s, "radius", 0.1);
    AddPoint(m, r, 0, 0);
    AddPoint(m, -r, 0, 0);
    AddPoint(m, 0, r, 0);
    AddPoint(m, 0, -r, 0);
    AddPoint(m, 0, 0, r);
    AddPoint(m, 0, 0, -r);
    // Takes one point from each axis pair, which gives the eight faces, one per octant.
    for (uint32_t x = 0; x < 2; ++x)
        for (uint32_t y = 2; y < 4; ++y)
            for (uint32_t z = 4; z < 6; ++z)
                AddFace(m, x, y, z, {0, 0, 0});
    return m;
}

bool PlanarUV(const Statement& s)
{
    std::string uv = s.Text("uv", "none");
    if (uv != "planar" && uv != "none")
        s.Fail("uv must be planar or none");
    return uv == "planar";
}

// Two rings and two cap centres; the caps are fans. Planar mapping across the base plane.
Mesh Cylinder(const Statement& s)
{
    Mesh m;
    long n = Segments(s, 24);
    double r = Positive(s, "radius", 0.5), h = Positive(s, "height", 0.5);
    std::string caps = s.Text("caps", "centre");
    if (caps != "centre")
        s.Fail("caps must be centre");
    bool uv = PlanarUV(s);
    // The lower ring takes indices 0 to n - 1 and the upper one n to 2n - 1, so adding n to a
    // lower point gives the one above it. The cap centres follow the rings.
    for (int ring = 0; ring < 2; ++ring)
        for (long i = 0; i < n; ++i) {
            double a = 2 * kPi * i / n;
            AddPoint(m, r * cos(a), ring * h, r * sin(a));
        }
    uint32_t bottom = AddPoint(m, 0, 0, 0), top = AddPoint(m, 0, h, 0);
    Vec3 inside = {0, static_cast<float>(h / 2), 0};
    uint32_t un = static_cast<uint32_t>(n);
    // Each segment adds four triangles, two for the wall and one for each cap; the remainder joins
    // the last segment to the first.
    for (uint32_t i = 0; i < un; ++i) {
        uint32_t i1 = (i + 1) % un;
        AddFace(m, i, i1, un + i1, inside);
        AddFace(m, i, un + i1, un + i, inside);
        AddFace(m, bottom, i, i1, inside);
        AddFace(m, top, un + i, un + i1, inside);
    }
    // Maps x and z from -r..r to 0..1: with radius 0.5, x = -0.5 gives 0 and x = 0.5 gives 1.
    // Height plays no part, so a wall point has the same coordinates as the one above it.
    if (uv)
        for (const Vec3& p : m.points)
            m.uvs.push_back({static_cast<float>(p.x / (2 * r) + 0.5), static_cast<float>(p.z / (2 * r) + 0.5)});
    return m;
}

// Six faces, each a grid of subdiv x subdiv quads. Texture coordinates: uv=face maps every
// face over the whole picture; uv=inch4 gives one texture unit per 4 inches (0.1016 m) of the
// face, measured from the box's lowest corner, as tiled materials expect.
Mesh Box(const Statement& s)
{
    Mesh m;
    std::vector<double> size = s.Numbers("size", 3, {1, 1, 1});
    for (double v : size)
        if (!(v > 0))
            s.Fail("size must be above 0");
    std::string origin = s.Text("origin", "centre");
    // The box's lowest corner; everything below is measured from it, so the origin choice matters
    // nowhere else.
    double lo[3];
    if (origin == "min")
        lo[0] = 0, lo[1] = 0, lo[2] = 0;
    else if (origin == "base")
        lo[0] = -size[0] / 2, lo[1] = 0, lo[2] = -size[2] / 2;
    else if (origin == "centre")
        lo[0] = -size[0] / 2, lo[1] = -size[1] / 2, lo[2] = -size[2] / 2;
    else
        s.Fail("origin must be base, min or centre");
    std::string uv = s.Text("uv", "face");
    if (uv != "face" && uv != "inch4" && uv != "none")
        s.Fail("uv must be face, inch4 or none");
    long n = s.Integer("subdiv", 1);
    if (n < 1 || n > 64)
        s.Fail("subdiv must be 1 to 64");
    Vec3 inside = {static_cast<float>(lo[0] + size[0] / 2), static_cast<float>(lo[1] + size[1] / 2),
                   static_cast<float>(lo[2] + size[2] / 2)};
    uint32_t un = static_cast<uint32_t>(n);
    // Per face: the fixed axis, its side, and the two axes that run across it.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The cyclic step gives axes 1 and 2 for axis 0, 2 and 0 for axis 1, and 0 and 1 for
            // axis 2.
            int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            // Every face gets points of its own, since a corner needs different texture
            // coordinates on each face it touches. With subdiv=1 that makes 24 points and 12
            // triangles; in general 6(n + 1)² points and 12n² triangles.
            uint32_t first = static_cast<uint32_t>(m.points.size());
            for (uint32_t j = 0; j <= un; ++j)
                for (uint32_t i = 0; i <= un; ++i) {
                    double cu = double(i) / n, cv = double(j) / n;
                    double p[3];
                    p[axis] = lo[axis] + side * size[axis];
                    p[ua] = lo[ua] + cu * size[ua];
                    p[va] = lo[va] + cv * size[va];
                    AddPoint(m, p[0], p[1], p[2]);
                    // v runs against cv because v = 0 is the picture's top: the row at cv = 0 gets
                    // the largest v and the row at cv = 1 gets 0. With inch4, a side of 1 m spans
                    // about 9.84 units.
                    if (uv == "face")
                        m.uvs.push_back({static_cast<float>(cu), static_cast<float>(1 - cv)});
                    else if (uv == "inch4")
                        m.uvs.push_back({static_cast<float>(cu * size[ua] / 0.1016),
                                         static_cast<float>((1 - cv) * size[va] / 0.1016)});
                }
            for (uint32_t j = 0; j < un; ++j)
                for (uint32_t i = 0; i < un; ++i) {
                    // A row holds un + 1 points, so a + un + 1 is the point one row on and a + un
                    // + 2 the one diagonally across. Both triangles share that diagonal.
                    uint32_t a = first + j * (un + 1) + i;
                    AddFace(m, a, a + 1, a + un + 2, inside);
                    AddFace(m, a, a + un + 2, a + un + 1, inside);
                }
        }
    return m;
}

// A sphere about the origin from rings of points (segments=LONGITUDE x LATITUDE); the seam
// and the poles repeat points so that uv=sphere can wrap the picture once around it.
Mesh Sphere(const Statement& s)
{
    Mesh m;
    double r = Positive(s, "radius", 0.5);
    std::string segs = s.Text("segments", "16x8");
    size_t x = segs.find('x');
    // Without an x both counts become 0, so the range check reports it as well.
    long around = x == std::string::npos ? 0 : atol(segs.substr(0, x).c_str());
    long rings = x == std::string::npos ? 0 : atol(segs.substr(x + 1).c_str());
    if (around < 3 || around > 256 || rings < 2 || rings > 256)
        s.Fail("segments must be AxB with A 3 to 256 and B 2 to 256");
    std::string uv = s.Text("uv", "none");
    if (uv != "sphere" && uv != "none")
        s.Fail("uv must be sphere or none");
    for (long j = 0; j <= rings; ++j)
        for (long i = 0; i <= around; ++i) {
            // Rings run from the +y pole down to the -y pole. The remainder sends the last column
            // back to angle 0, so its points match the first column exactly and leave no crack,
            // while u still uses the plain i and reaches 1 there.
            double phi = kPi * j / rings, theta = 2 * kPi * (i % around) / around;
            AddPoint(m, r * sin(phi) * cos(theta), r * cos(phi), r * sin(phi) * sin(theta));
            if (uv == "sphere")
                m.uvs.push_back({static_cast<float>(double(i) / around), static_cast<float>(double(j) / rings)});
        }
    uint32_t row = static_cast<uint32_t>(around + 1);
    for (uint32_t j = 0; j < static_cast<uint32_t>(rings); ++j)
        for (uint32_t i = 0; i < static_cast<uint32_t>(around); ++i) {
            // The corners a and b lie on the upper ring, d and c below them. At the top pole a and
            // b coincide, and at the bottom pole c and d do, so the triangle that would have no
            // area is left out there. A 16x8 sphere thus has 2 * 16 * 7 = 224 triangles.
            uint32_t a = j * row + i, b = a + 1, c = a + row + 1, d = a + row;
            if (j > 0)
                AddFace(m, a, b, c, {0, 0, 0});
            if (j + 1 < static_cast<uint32_t>(rings))
                AddFace(m, a, c, d, {0, 0, 0});
        }
    return m;
}

// Moves every point by at=x,y,z, so that one model can hold several shapes.
void Place(const Statement& s, Mesh& m)
{
    std::vector<double> at = s.Numbers("at", 3, {0, 0, 0});
    for (Vec3& p : m.points) {
        p.x += static_cast<float>(at[0]);
        p.y += static_cast<float>(at[1]);
        p.z += static_cast<float>(at[2]);
    }
}

} // namespace

std::vector<Mesh> ReadModel(const std::string& path)
{
    std::vector<Mesh> meshes;
    for (const Statement& s : ReadSource(path)) {
        Mesh m;
        if (s.keyword == "cone")
            m = Cone(s);
        else if (s.keyword == "arrow")
            m = Arrow(s);
        else if (s.keyword == "octahedron")
            m = Octahedron(s);
        else if (s.keyword == "cylinder")
            m = Cylinder(s);
        else if (s.keyword == "box")
            m = Box(s);
        else if (s.keyword == "sphere")
            m = Sphere(s);
        else
            s.Fail("unknown shape");
        // Runs after the generator because the mapping and the inner points are taken relative to
        // the unmoved shape.
        Place(s, m);
        m.name = s.Text("name", "");
        if (m.name.empty())
            s.Fail("needs name=");
        // Stray words without a key are refused instead of being passed over.
        if (s.Count())
            s.Fail("takes only key=value parameters");
        s.Done();
        meshes.push_back(std::move(m));
    }
    // A source without any shape line is an error, so callers get at least one mesh back.
    if (meshes.empty())
        throw SourceError(path + ": no shape");
    return meshes;
}

} // namespace cg
