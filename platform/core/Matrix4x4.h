#pragma once
// 4x4 float matrix, column-major storage (m[col * 4 + row]) so it uploads to GL as is.
// Acts on column vectors: p' = M * p. TRS builds translate * rotate * scale.
// Plain values and pure functions: any thread.
#include "platform/core/Quaternion.h"
#include "platform/core/Vector4.h"

namespace lap {

struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 zero();
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    static Matrix4x4 Translate(const Vector3& t);
    static Matrix4x4 Rotate(const Quaternion& r);
    static Matrix4x4 Scale(const Vector3& s);
    // View matrix of a camera at `eye` with the given rotation, in the engine's left-handed space
    // (camera looks along +Z). The renderer converts to GL clip space at its boundary.
    static Matrix4x4 View(const Vector3& eye, const Quaternion& rotation);
    // Left-handed perspective to GL clip space (-1..1 depth): fovY in degrees.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    // Left-handed orthographic to GL clip space.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    float operator()(int row, int col) const { return m[col * 4 + row]; }
    float& operator()(int row, int col) { return m[col * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(const Vector4& v) const;
    Vector3 MultiplyPoint(const Vector3& p) const;     // with perspective divide
    Vector3 MultiplyPoint3x4(const Vector3& p) const;  // affine only
    Vector3 MultiplyVector(const Vector3& v) const;    // rotation and scale only
    Matrix4x4 inverse() const;                         // general inverse; zero matrix if singular
    Matrix4x4 transpose() const;
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
};

}  // namespace lap
