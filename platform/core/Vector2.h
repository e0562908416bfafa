/*
 * Does small vector arithmetic by value, with lengths built on one another: distance and
 * normalising go through magnitude(). The constexpr members avoid the square root, so they also
 * work in constant expressions.
 */
#pragma once
// Two-component float vector: screen points, UVs, touch positions (pixels or reference units).
// Plain values and pure functions: any thread.
#include <cmath>

namespace lap {

struct Vector2 {
    float x = 0.0f, y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }

    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Enough for comparing lengths: (3, 4) gives 25, which can be tested against a squared radius
    // without a root.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        const float m = magnitude();
        // A NaN length fails this test too and gives zero. (3, 4) has length 5 and becomes (0.6,
        // 0.8).
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Unlike normalized(), this does not test the divisor, so s = 0 gives infinities or NaN.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison per component, with no tolerance.
    constexpr bool operator==(const Vector2&) const = default;

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    // Signed angle in degrees from `from` to `to`, counter-clockwise positive (y up).
    static float SignedAngle(Vector2 from, Vector2 to);
    static float Angle(Vector2 from, Vector2 to);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
};

constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

}  // namespace lap
