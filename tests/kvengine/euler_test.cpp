// Euler angles from rotation matrices made by the renderer (points as row vectors).
#include <gtest/gtest.h>
#include <math.h>
#include <initializer_list>
#include <utility>
#include <vector>
#include "kvengine_private.h"
#include "render.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegrees = static_cast<float>(180.0 / kPi);
const RVec kX = {1, 0, 0}, kY = {0, 1, 0}, kZ = {0, 0, 1};

// The renderer's matrix of the turns, done in order (each after the last), as 16 elements.
std::vector<float> Turns(std::initializer_list<std::pair<const RVec*, float>> turns)
{
    RMtx* m = RenderMatrixCreate();
    EXPECT_NE(m, nullptr);
    RenderMatrixIdentity(m);
    for (auto [axis, degrees] : turns)
        RenderMatrixRotate(m, axis, degrees, 3);
    std::vector<float> e(16);
    RenderMatrixElementsGet(m, e.data());
    RenderMatrixDestroy(m);
    return e;
}

// A part's orientation as the engine builds it: about X, then Y, then Z.
std::vector<float> Orientation(float x, float y, float z)
{
    return Turns({{&kX, x}, {&kY, y}, {&kZ, z}});
}

std::vector<float> Transposed(const std::vector<float>& e)
{
    std::vector<float> t(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * c + r] = e[4 * r + c];
    return t;
}

// The renderer makes the test matrices; it makes nothing while closed.
class Euler : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(RenderOpen("MSWindows", 0), 0); }
    static void TearDownTestSuite() { RenderClose(); }
};

void ExpectSameRotation(const std::vector<float>& a, const std::vector<float>& b)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[4 * r + c], b[4 * r + c], 1e-4) << "element " << r << "," << c;
}

TEST_F(Euler, IdentityGivesNoAnglesAndKeepsTheOrder)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EulerAngles a = {9, 9, 9, 9};
    EXPECT_EQ(EulerFromMatrix(&a, identity, 21), &a);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_EQ(a.w, 21.0f);
    EXPECT_EQ(EulerFromMatrix(nullptr, identity, 21), nullptr);
    EXPECT_EQ(EulerFromMatrix(&a, nullptr, 21), nullptr);
}

// Scene editing reads a turned part back with order 21 and stores the negated angles.
TEST_F(Euler, Order21GivesBackThePartsOrientationNegated)
{
    const float orientations[][3] = {{30, 0, 0},  {0, 45, 0},    {0, 0, -60},    {10, 20, 30},
                                     {-75, 50, 120}, {170, -80, -10}, {-135, 5, 179}};
    for (const auto& o : orientations) {
        EulerAngles a{};
        EulerFromMatrix(&a, Orientation(o[0], o[1], o[2]).data(), 21);
        EXPECT_NEAR(-a.x * kDegrees, o[0], 1e-3) << o[0] << " " << o[1] << " " << o[2];
        EXPECT_NEAR(-a.y * kDegrees, o[1], 1e-3) << o[0] << " " << o[1] << " " << o[2];
        EXPECT_NEAR(-a.z * kDegrees, o[2], 1e-3) << o[0] << " " << o[1] << " " << o[2];
    }
}

TEST_F(Euler, Order21AtTheSingularTurnPutsTheRestInZ)
{
    for (float y : {90.0f, -90.0f}) {
        const std::vector<float> m = Orientation(30, y, 20);
        EulerAngles a{};
        EulerFromMatrix(&a, m.data(), 21);
        EXPECT_EQ(a.x, 0.0f);
        EXPECT_NEAR(-a.y * kDegrees, y, 1e-2);
        ExpectSameRotation(Orientation(-a.x * kDegrees, -a.y * kDegrees, -a.z * kDegrees), m);
    }
}

// Other order codes, on the column-vector form (the transposed renderer matrix): static X-Y-Z
// (0) and static X-Y-X (2) give the angles of the turns as made.
TEST_F(Euler, OtherOrdersFollowTheirCodes)
{
    const float x = 25, y = -40, z = 70;
    EulerAngles a{};
    EulerFromMatrix(&a, Transposed(Orientation(x, y, z)).data(), 0);
    EXPECT_NEAR(a.x * kDegrees, x, 1e-3);
    EXPECT_NEAR(a.y * kDegrees, y, 1e-3);
    EXPECT_NEAR(a.z * kDegrees, z, 1e-3);
    EXPECT_EQ(a.w, 0.0f);

    EulerFromMatrix(&a, Transposed(Turns({{&kX, x}, {&kY, 50}, {&kX, z}})).data(), 2);
    EXPECT_NEAR(a.x * kDegrees, x, 1e-3);
    EXPECT_NEAR(a.y * kDegrees, 50, 1e-3);
    EXPECT_NEAR(a.z * kDegrees, z, 1e-3);
}

} // namespace
