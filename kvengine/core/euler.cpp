// Euler angles from a rotation matrix, for any of the 24 packed order codes (bit 0 rotating
// frame, bit 1 repeated first axis, bit 2 odd parity, bits 3-4 the inner axis). Scene
// editing reads a turned part's orientation back this way, always with order 21.
#include <math.h>
#include "kvengine_private.h"

namespace {

// Below this the middle rotation is taken as the singular one (plus or minus 90 degrees).
constexpr double kSingular = 0.0002;

} // namespace

extern "C" EulerAngles* EulerFromMatrix(EulerAngles* angles, const float* matrix, int32_t order)
{
    if (!angles || !matrix)
        return nullptr;
    static const int kSafe[4] = {0, 1, 2, 0};
    static const int kNext[4] = {1, 2, 0, 1};
    const int code = order & 0x1F;
    const bool rotating = code & 1;
    const bool repeated = code & 2;
    const int parity = (code >> 2) & 1;
    const int i = kSafe[(code >> 3) & 3];
    const int j = kNext[i + parity];
    const int k = kNext[i + 1 - parity];
    auto M = [matrix](int r, int c) { return static_cast<double>(matrix[4 * r + c]); };

    double x, y, z;
    if (repeated) {
        double sy = sqrt(M(i, j) * M(i, j) + M(i, k) * M(i, k));
        if (sy > kSingular) {
            x = atan2(M(i, j), M(i, k));
            y = atan2(sy, M(i, i));
            z = atan2(M(j, i), -M(k, i));
        } else {
            x = atan2(-M(j, k), M(j, j));
            y = atan2(sy, M(i, i));
            z = 0;
        }
    } else {
        double cy = sqrt(M(i, i) * M(i, i) + M(j, i) * M(j, i));
        if (cy > kSingular) {
            x = atan2(M(k, j), M(k, k));
            y = atan2(-M(k, i), cy);
            z = atan2(M(j, i), M(i, i));
        } else {
            x = atan2(-M(j, k), M(j, j));
            y = atan2(-M(k, i), cy);
            z = 0;
        }
    }
    if (parity) {
        x = -x;
        y = -y;
        z = -z;
    }
    if (rotating) {
        double t = x;
        x = z;
        z = t;
    }
    angles->x = static_cast<float>(x);
    angles->y = static_cast<float>(y);
    angles->z = static_cast<float>(z);
    angles->w = static_cast<float>(order);
    return angles;
}
