// Matrices and vectors. Points are row vectors, p' = p.M; the fourth column stays (0, 0, 0, 1).
#include <algorithm>
#include <cstring>
#include <new>
#include "rcore.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sine and cosine of an angle in degrees, exact at multiples of 90 so that quarter turns
// give clean matrices.
void SinCosDeg(double deg, double* s, double* c)
{
    double q = deg / 90.0;
    // The bound keeps the cast to long long in range. NaN fails the first comparison and goes on
    // to the library functions.
    if (q == std::floor(q) && std::fabs(q) < 1e9) {
        static const double sn[4] = {0, 1, 0, -1};
        static const double cs[4] = {1, 0, -1, 0};
        // The remainder keeps the sign of q, so 4 is added: -90 degrees gives q = -1, then -1 + 4
        // = 3, hence sine -1 and cosine 0.
        long long k = ((long long)q % 4 + 4) % 4;
        *s = sn[k];
        *c = cs[k];
        return;
    }
    double r = deg * kPi / 180.0;
    *s = std::sin(r);
    *c = std::cos(r);
}

V3 Row(const RMtx& m, int r)
{
    return V3{m.m[r][0], m.m[r][1], m.m[r][2]};
}

void SetRow(RMtx& m, int r, V3 v)
{
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
}

// Some unit vector at right angles to the unit vector a.
V3 AnyPerpendicular(V3 a)
{
    // The axis chosen is never close to a, so the cross product cannot vanish: with |a.x| at 0.9
    // or more, |a.y| is at most about 0.44.
    V3 b = std::fabs(a.x) < 0.9f ? v3(1, 0, 0) : v3(0, 1, 0);
    V3 p = cross(a, b);
    normalize(p);
    return p;
}

}  // namespace

void rcMtxIdentity(RMtx& m)
{
    std::memset(&m, 0, sizeof(m));
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
}

// With row vectors the product applies a first, then b. It is built in a local, so out may be a or
// b, as rcMtxCombine needs.
void rcMtxMul(RMtx& out, const RMtx& a, const RMtx& b)
{
    RMtx r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    out = r;
}

// Joins next to m. If m moves by 1 along x and next scales by 2, the origin ends at x = 2 with
// AFTER (move, then scale) and at x = 1 with BEFORE. An unknown mode returns false and leaves m
// alone.
bool rcMtxCombine(RMtx& m, const RMtx& next, int32_t mode)
{
    switch (mode) {
    case RCOMBINE_REPLACE:
        m = next;
        return true;
    case RCOMBINE_BEFORE:
        rcMtxMul(m, next, m);
        return true;
    case RCOMBINE_AFTER:
        rcMtxMul(m, m, next);
        return true;
    default:
        return false;
    }
}

// Inverts the upper 3 x 3 part by cofactors over the determinant, then derives the translation.
// The fourth column of in is not read. On failure out is untouched, and it may be the same matrix
// as in.
bool rcMtxInvert(RMtx& out, const RMtx& in)
{
    const float(*a)[4] = in.m;
    // Products of two floats are exact in double, so rounding starts only at the subtraction.
    // These three cofactors serve both the determinant and the first column of the inverse.
    double c00 = (double)a[1][1] * a[2][2] - (double)a[1][2] * a[2][1];
    double c01 = (double)a[1][2] * a[2][0] - (double)a[1][0] * a[2][2];
    double c02 = (double)a[1][0] * a[2][1] - (double)a[1][1] * a[2][0];
    double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // Only an exact zero or a non-finite determinant is refused here; a tiny one goes on, and the
    // check of each element below catches any overflow it causes.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    double k = 1.0 / det;
    double inv[3][3];
    inv[0][0] = c00 * k;
    inv[0][1] = ((double)a[0][2] * a[2][1] - (double)a[0][1] * a[2][2]) * k;
    inv[0][2] = ((double)a[0][1] * a[1][2] - (double)a[0][2] * a[1][1]) * k;
    inv[1][0] = c01 * k;
    inv[1][1] = ((double)a[0][0] * a[2][2] - (double)a[0][2] * a[2][0]) * k;
    inv[1][2] = ((double)a[0][2] * a[1][0] - (double)a[0][0] * a[1][2]) * k;
    inv[2][0] = c02 * k;
    inv[2][1] = ((double)a[0][1] * a[2][0] - (double)a[0][0] * a[2][1]) * k;
    inv[2][2] = ((double)a[0][0] * a[1][1] - (double)a[0][1] * a[1][0]) * k;
    RMtx r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (!std::isfinite(inv[i][j]))
                return false;
            r.m[i][j] = (float)inv[i][j];
        }
        r.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j) {
        double t = 0;
        // From p' = p.R + T follows p = p'.inv - T.inv: a scale of 2 with a move of 6 inverts to a
        // scale of 0.5 with a move of -3.
        for (int i = 0; i < 3; ++i)
            t -= (double)a[3][i] * inv[i][j];
        r.m[3][j] = (float)t;
    }
    r.m[3][3] = 1.0f;
    out = r;
    return true;
}

// Adds the translation row. There is no divide by w, which the fixed fourth column makes 1.
V3 rcPoint(const RMtx& m, V3 p)
{
    return V3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
              p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
              p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Leaves the translation row out, so directions and offsets turn and scale but do not move.
V3 rcVector(const RMtx& m, V3 v)
{
    return V3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
              v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Builds a rotation about a, which must already be of unit length. A quarter turn about z has s =
// 1 and c = 0, so row 0 becomes (0, 1, 0): x turns towards y.
void rcMtxRotation(RMtx& out, V3 a, float degrees)
{
    double s, c;
    SinCosDeg(degrees, &s, &c);
    double t = 1.0 - c, x = a.x, y = a.y, z = a.z;
    rcMtxIdentity(out);
    out.m[0][0] = (float)(c + x * x * t);
    out.m[0][1] = (float)(x * y * t + z * s);
    out.m[0][2] = (float)(x * z * t - y * s);
    out.m[1][0] = (float)(x * y * t - z * s);
    out.m[1][1] = (float)(c + y * y * t);
    out.m[1][2] = (float)(y * z * t + x * s);
    out.m[2][0] = (float)(x * z * t + y * s);
    out.m[2][1] = (float)(y * z * t - x * s);
    out.m[2][2] = (float)(c + z * z * t);
}

extern "C" RMtx* RenderMatrixCreate(void)
{
    if (!rcIsOpen())
        return nullptr;
    RMtx* m = new (std::nothrow) RMtx;
    if (!m)
        return nullptr;
    rcMtxIdentity(*m);
    return rcAdopt(m);
}

// Matrices carry no reference count: the memory goes at once, whoever still holds the pointer.
extern "C" int32_t RenderMatrixDestroy(RMtx* m)
{
    if (!rcOk(m))
        return 0;
    rcUnregister(RK_MTX, m);
    delete m;
    return 1;
}

extern "C" RMtx* RenderMatrixIdentity(RMtx* m)
{
    if (!rcOk(m))
        return nullptr;
    rcMtxIdentity(*m);
    return m;
}

extern "C" RMtx* RenderMatrixRotate(RMtx* m, const RVec* axis, float degrees, int32_t mode)
{
    if (!rcOk(m) || !axis)
        return nullptr;
    V3 a = v3(*axis);
    // An axis without a direction is refused, and m keeps its value.
    if (!normalize(a))
        return nullptr;
    RMtx r;
    rcMtxRotation(r, a, degrees);
    return rcMtxCombine(*m, r, mode) ? m : nullptr;
}

// Takes the angle as a cosine and the sign of its sine. Unlike RenderMatrixRotate, it replaces an
// unusable axis by x instead of failing.
extern "C" RMtx* RenderMatrixRotateCos(RMtx* m, const RVec* axis, float cosine, float sinSign,
                                       int32_t mode)
{
    if (!rcOk(m) || !axis)
        return nullptr;
    V3 a = v3(*axis);
    if (!normalize(a))
        a = v3(1, 0, 0);
    double c = cosine;
    // Written as a negation so that NaN is caught too and becomes -1, a half turn. Both clamps
    // keep acos within its domain when rounding gives, say, 1.0000001.
    if (!(c >= -1.0))
        c = -1.0;
    if (c > 1.0)
        c = 1.0;
    double deg = std::acos(c) * 180.0 / kPi;
    // acos yields only 0 to 180 degrees, so the direction of the turn comes from sinSign; zero
    // counts as positive.
    if (sinSign < 0)
        deg = -deg;
    RMtx r;
    rcMtxRotation(r, a, (float)deg);
    return rcMtxCombine(*m, r, mode) ? m : nullptr;
}

extern "C" RMtx* RenderMatrixScale(RMtx* m, const RVec* scale, int32_t mode)
{
    if (!rcOk(m) || !scale)
        return nullptr;
    RMtx s;
    rcMtxIdentity(s);
    s.m[0][0] = scale->x;
    s.m[1][1] = scale->y;
    s.m[2][2] = scale->z;
    return rcMtxCombine(*m, s, mode) ? m : nullptr;
}

extern "C" RMtx* RenderMatrixTranslate(RMtx* m, const RVec* delta, int32_t mode)
{
    if (!rcOk(m) || !delta)
        return nullptr;
    RMtx t;
    rcMtxIdentity(t);
    t.m[3][0] = delta->x;
    t.m[3][1] = delta->y;
    t.m[3][2] = delta->z;
    return rcMtxCombine(*m, t, mode) ? m : nullptr;
}

extern "C" RMtx* RenderMatrixTransform(RMtx* m, const RMtx* other, int32_t mode)
{
    if (!rcOk(m) || !rcOk(other))
        return nullptr;
    RMtx o = *other;
    return rcMtxCombine(*m, o, mode) ? m : nullptr;
}

// Leaves dst unchanged when src has no inverse; dst and src may be the same matrix.
extern "C" RMtx* RenderMatrixInvert(RMtx* dst, const RMtx* src)
{
    if (!rcOk(dst) || !rcOk(src))
        return nullptr;
    return rcMtxInvert(*dst, *src) ? dst : nullptr;
}

// Makes the three axis rows perpendicular and of unit length, favouring the earlier ones: row 0
// keeps its direction, row 1 loses its part along row 0, and row 2 is rebuilt from both. The
// translation row is kept.
extern "C" RMtx* RenderMatrixOrthonormalize(RMtx* dst, const RMtx* src)
{
    if (!rcOk(dst) || !rcOk(src))
        return nullptr;
    V3 r0 = Row(*src, 0), r1 = Row(*src, 1), r2 = Row(*src, 2);
    V3 e0 = r0;
    if (!normalize(e0)) {
        // A collapsed row 0 is rebuilt from the other two, or becomes x if they give no direction
        // either.
        e0 = cross(r1, r2);
        if (!normalize(e0))
            e0 = v3(1, 0, 0);
    }
    // With r0 = (2, 0, 0) and r1 = (3, 1, 0), e0 is (1, 0, 0) and e1 becomes (3, 1, 0) - 3 e0 =
    // (0, 1, 0).
    V3 e1 = r1 - e0 * dot(r1, e0);
    if (!normalize(e1)) {
        e1 = cross(r2, e0);
        if (!normalize(e1))
            e1 = AnyPerpendicular(e0);
    }
    V3 e2 = cross(e0, e1);
    if (dot(e2, r2) < 0)   // a mirrored frame stays mirrored
        e2 = -e2;
    // Starts from a full copy to carry the translation over, and so that dst may be src.
    RMtx r = *src;
    SetRow(r, 0, e0);
    SetRow(r, 1, e1);
    SetRow(r, 2, e2);
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    r.m[3][3] = 1.0f;
    *dst = r;
    return dst;
}

// Copies row by row, so the translation lands in out[12] to out[14].
extern "C" RMtx* RenderMatrixElementsGet(const RMtx* m, float out[16])
{
    if (!rcOk(m) || !out)
        return nullptr;
    std::memcpy(out, m->m, sizeof(m->m));
    return const_cast<RMtx*>(m);
}

// Reads the rotation back as a unit axis and an angle from 0 to 180 degrees. Normalizing the rows
// first takes out scale. On failure neither output is written.
extern "C" RMtx* RenderMatrixRotationGet(const RMtx* m, RVec* axis, float* degrees)
{
    if (!rcOk(m) || !axis || !degrees)
        return nullptr;
    double r[3][3];
    for (int i = 0; i < 3; ++i) {
        V3 row = Row(*m, i);
        if (!normalize(row))   // no rotation can be read from a flattened matrix
            return nullptr;
        r[i][0] = row.x;
        r[i][1] = row.y;
        r[i][2] = row.z;
    }
    // The diagonal of a rotation sums to 1 + 2 cos(angle): a quarter turn sums to 1 and gives c =
    // 0. Rounding can push c just past 1, hence the clamp before acos.
    double c = (r[0][0] + r[1][1] + r[2][2] - 1.0) / 2.0;
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    double angle = std::acos(c);
    // These differences equal 2 sin(angle) times the axis. They vanish both at no turn and at a
    // half turn, which the sign of c tells apart below.
    double ax = r[1][2] - r[2][1], ay = r[2][0] - r[0][2], az = r[0][1] - r[1][0];
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (len > 1e-6) {
        ax /= len;
        ay /= len;
        az /= len;
    } else if (c > 0.0) {   // no turn
        ax = 1;
        ay = az = 0;
        angle = 0;
    } else {                // a half turn: the axis from the symmetric part
        // At a half turn each diagonal element is 2 a[i]^2 - 1, so the largest one belongs to the
        // largest axis component, the best one to divide by.
        int i = 0;
        if (r[1][1] > r[i][i])
            i = 1;
        if (r[2][2] > r[i][i])
            i = 2;
        double a[3];
        a[i] = std::sqrt(std::max(0.0, (r[i][i] + 1.0) / 2.0));
        // Off the diagonal r[i][j] is 2 a[i] a[j]. For the axis (0.6, 0.8, 0), r[1][1] = 0.28
        // gives a[1] = 0.8, and a[0] = (0.96 + 0.96) / 3.2 = 0.6.
        for (int j = 0; j < 3; ++j)
            if (j != i)
                a[j] = a[i] > 0 ? (r[i][j] + r[j][i]) / (4.0 * a[i]) : 0.0;
        double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        ax = a[0] / l;
        ay = a[1] / l;
        az = a[2] / l;
        angle = kPi;
    }
    *axis = RVec{(float)ax, (float)ay, (float)az};
    *degrees = (float)(angle * 180.0 / kPi);
    return const_cast<RMtx*>(m);
}

extern "C" RVec* RenderPointTransform(RVec* p, const RMtx* m)
{
    if (!p || !rcOk(m))
        return nullptr;
    *p = rvec(rcPoint(*m, v3(*p)));
    return p;
}

// Works in place and does not restore unit length, so a scaling matrix changes the vector's
// length.
extern "C" RVec* RenderVectorTransform(RVec* v, const RMtx* m)
{
    if (!v || !rcOk(m))
        return nullptr;
    *v = rvec(rcVector(*m, v3(*v)));
    return v;
}

// A vector that cannot be normalized is left as it was, and null is returned.
extern "C" RVec* RenderVectorNormalize(RVec* v)
{
    if (!v)
        return nullptr;
    V3 a = v3(*v);
    if (!normalize(a))
        return nullptr;
    *v = rvec(a);
    return v;
}

// The product is complete before it is stored, so out may be a or b.
extern "C" RVec* RenderVectorCross(RVec* out, const RVec* a, const RVec* b)
{
    if (!out || !a || !b)
        return nullptr;
    *out = rvec(cross(v3(*a), v3(*b)));
    return out;
}
