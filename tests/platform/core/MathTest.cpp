/*
 * Checks the conventions that the rest of the math relies on: the handedness and order of
 * rotations, the range of returned Euler angles, matrix inversion and depth mapping, and the
 * bounds and repeatability of the random generator. Rotations are compared by what they do, either
 * by turning a known vector or through a comparison that ignores the quaternion's sign, because
 * one rotation has more than one set of components or angles. The random test seeds the shared
 * generator before it draws, so its outcome does not depend on what ran earlier.
 */
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

using namespace lap;

namespace {
// Compares component by component, so a failure names the axis that is off.
void expectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// Rotations q and -q are the same rotation.
void expectSameRotation(const Quaternion& a, const Quaternion& b) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so 1e-5
    // still admits about half a degree of difference.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, 1e-5f);
}
}  // namespace

TEST(Quaternion, HandednessPositiveYawTurnsForwardToRight) {
    expectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    // Positive rotation about X takes +Y toward +Z; about Z takes +X toward +Y.
    expectNear(Quaternion::Euler(90, 0, 0) * Vector3::up(), Vector3::forward());
    expectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    const Quaternion q = Quaternion::Euler(30, 40, 50);
    // The rightmost factor acts on a vector first, so this product turns about Z by 50, then X by
    // 30, then Y by 40.
    const Quaternion manual = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                              Quaternion::AngleAxis(50, Vector3::forward());
    expectSameRotation(q, manual);
}

TEST(Quaternion, EulerAnglesRoundTripIntoZeroTo360) {
    struct Case { const char* name; Vector3 in, out; };
    const Case cases[] = {
        {"plain", {10, 20, 30}, {10, 20, 30}},
        {"negative yaw wraps", {0, -90, 0}, {0, 270, 0}},
        {"negative everything", {-10, -20, -30}, {350, 340, 330}},
        {"over 360", {0, 725, 0}, {0, 5, 0}},
        {"identity", {0, 0, 0}, {0, 0, 0}},
        {"pitch 80", {80, 45, 10}, {80, 45, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the angles after a trip through the quaternion, which keeps no memory of full
        // turns: 725 comes back as 5.
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            const float d = std::fabs(e[i] - c.out[i]);
            // Measures the shorter way round the circle. With 0 expected and 359.999 returned, d
            // is 359.999 but 360 - d is 0.001, which passes.
            EXPECT_LT(std::min(d, 360.0f - d), 1e-2f) << "axis " << i;
        }
    }
    // Whatever angles come back, they must rebuild the same rotation, also at gimbal lock.
    for (const Vector3 in : {Vector3{90, 30, 0}, Vector3{-90, 10, 20}, Vector3{170, 10, 20}})
        expectSameRotation(Quaternion::Euler(Quaternion::Euler(in).eulerAngles()), Quaternion::Euler(in));
}

TEST(Quaternion, LookRotation) {
    expectSameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity());
    const Quaternion q = Quaternion::LookRotation({1, 0, 1});
    expectNear(q * Vector3::forward(), Vector3{1, 0, 1}.normalized());
    // Equal X and Z parts give a yaw of atan2(1, 1), which is 45 degrees.
    EXPECT_NEAR(q.eulerAngles().y, 45.0f, 1e-3f);
    // Up stays as close to the requested up as possible.
    const Quaternion tilted = Quaternion::LookRotation({0, 0, 1}, {1, 1, 0});
    // The requested up is already at right angles to forward, so it can be met exactly, as a pure
    // roll about Z.
    expectNear(tilted * Vector3::up(), Vector3{1, 1, 0}.normalized());
    // Degenerate inputs never give NaN.
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()).isFinite());
    const Quaternion straightUp = Quaternion::LookRotation(Vector3::up());
    EXPECT_TRUE(straightUp.isFinite());
    // Looking straight up leaves the roll open, so the test pins where forward lands and nothing
    // more.
    expectNear(straightUp * Vector3::forward(), Vector3::up());
}

TEST(Quaternion, SlerpAngleAxisFromTo) {
    const Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 2.0f)), 90.0f, 1e-3f);  // clamped
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    expectSameRotation(Quaternion::AngleAxis(90, Vector3::up()), b);
    expectNear(Quaternion::FromToRotation(Vector3::forward(), Vector3::right()) * Vector3::forward(), Vector3::right());
    // Opposite vectors have no unique rotation axis and their cross product is zero; any half turn
    // about a perpendicular axis is accepted.
    expectNear(Quaternion::FromToRotation(Vector3::up(), Vector3::down()) * Vector3::up(), Vector3::down());
    expectNear((b * Quaternion::Inverse(b)) * Vector3{1, 2, 3}, Vector3{1, 2, 3});
}

TEST(Matrix4x4, TrsInverseAndProjection) {
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
    const Vector3 p{0.5f, -1, 4};
    // Going there and back must undo translation, rotation and the scale of 2 together.
    expectNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    expectNear(m.MultiplyPoint3x4(Vector3::zero()), {1, 2, 3});
    // A point on the near plane maps to -1 depth, far to +1 (left-handed view looking along +Z).
    const Matrix4x4 proj = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.5f, 100);
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, 0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(proj.MultiplyPoint({0, 0, 100}).z, 1.0f, 1e-3f);
    // The view matrix puts what the camera looks at in front (+Z).
    const Matrix4x4 view = Matrix4x4::View({0, 0, -10}, Quaternion::identity());
    // The camera stands at z = -10 and looks along +Z, so the world origin lies 10 units ahead of
    // it.
    EXPECT_NEAR(view.MultiplyPoint3x4(Vector3::zero()).z, 10.0f, 1e-4f);
}

TEST(Random, RangesAndDeterminism) {
    Random::InitState(42);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        const int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);  // exclusive upper bound
        ++counts[v];
        const float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);  // inclusive
    }
    // 3000 draws over three values average 1000 each. 800 lies more than seven standard deviations
    // below that, and the fixed seed makes the counts repeat.
    for (int c : counts) EXPECT_GT(c, 800);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // A range whose end is not above its start returns the start instead of failing.
    EXPECT_EQ(Random::Range(5, 2), 5);
    Random::InitState(7);
    const uint32_t a = Random::NextU32();
    Random::InitState(7);
    EXPECT_EQ(Random::NextU32(), a);
}
