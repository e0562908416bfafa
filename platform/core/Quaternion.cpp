/*
 * Builds rotations from angles, axes and directions, reads them back as angles, and interpolates
 * between them. Most constructors end in Normalize() or start from a normalized axis, because
 * rotating a vector assumes unit length. Since q and -q are the same rotation, the comparing and
 * blending code handles the sign explicitly. Zero-length input generally falls back to identity.
 */
#include "platform/core/Quaternion.h"

#include "platform/core/Mathf.h"

namespace lap {

namespace {
// Maps any finite angle into [0, 360): -90 becomes 270 and 725 becomes 5.
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // fmod of -tiny gives 360 after the add
    return r;
}

// Expects three unit axes at right angles to each other; anything else is not a pure rotation and
// gives a meaningless quaternion.
Quaternion fromBasis(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis) {
    // Columns are the rotated axes: m[row][col].
    const float m00 = xAxis.x, m01 = yAxis.x, m02 = zAxis.x;
    const float m10 = xAxis.y, m11 = yAxis.y, m12 = zAxis.y;
    const float m20 = xAxis.z, m21 = yAxis.z, m22 = zAxis.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Here s is 4w. For the identity the trace is 3, so s = 4 and w = 1. The other branches solve
    // for the largest of x, y and z instead, which keeps the divisor well away from zero.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}
}  // namespace

Quaternion Quaternion::Normalize(const Quaternion& q) {
    const float m = std::sqrt(Dot(q, q));
    if (m < 1e-12f) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    const Vector3 a = axis.normalized();
    if (a.sqrMagnitude() == 0.0f) return identity();
    // A quaternion stores half the angle: 90 degrees about up gives y = w = 0.7071.
    const float h = angleDeg * kDeg2Rad * 0.5f;
    const float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    const Quaternion qx = AngleAxis(xDeg, Vector3::right());
    const Quaternion qy = AngleAxis(yDeg, Vector3::up());
    const Quaternion qz = AngleAxis(zDeg, Vector3::forward());
    return qy * qx * qz;
}

Vector3 Quaternion::operator*(const Vector3& v) const {
    // v' = v + 2w (u x v) + 2 u x (u x v), u = (x, y, z)
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    // Valid only for a unit quaternion; another length would distort the vector as well as turn
    // it.
    return v + t * w + Vector3::Cross(u, t);
}

Vector3 Quaternion::eulerAngles() const {
    // Rotation matrix of q = qY qX qZ; read the angles back in that order.
    const Quaternion q = Normalize(*this);
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const float m02 = 2.0f * (xz + wy);
    const float m10 = 2.0f * (xy + wz);
    const float m11 = 1.0f - 2.0f * (xx + zz);
    const float m12 = 2.0f * (yz - wx);
    const float m22 = 1.0f - 2.0f * (xx + yy);
    const float m00 = 1.0f - 2.0f * (yy + zz);
    const float m20 = 2.0f * (xz - wy);
    // m12 is minus the sine of the X angle. Rounding can push it just past 1, where asin would
    // return NaN.
    const float sx = Clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    // The limit lies about a quarter of a degree from vertical. Beyond it both arguments of each
    // atan2 shrink toward zero and the split between yaw and roll becomes noise.
    if (std::fabs(sx) < 0.99999f) {
        ex = std::asin(sx);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: roll and yaw share an axis; put it all in yaw.
        ex = sx > 0.0f ? kPi * 0.5f : -kPi * 0.5f;
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    const Quaternion q = Normalize(*this);
    const float w = Clamp(q.w, -1.0f, 1.0f);
    // Spans 0 to 360 degrees, because a negative w gives more than 180.
    angleDeg = 2.0f * std::acos(w) * kRad2Deg;
    const float s = std::sqrt(1.0f - w * w);
    // Near 0 or 360 degrees the vector part vanishes and has no direction, so a fixed axis stands
    // in.
    axis = s < 1e-6f ? Vector3::right() : Vector3{q.x / s, q.y / s, q.z / s};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    // The order matters: up x forward gives +X, while the reverse would mirror the basis.
    Vector3 r = Vector3::Cross(upwards, f);
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), f);
    r = r.normalized();
    // Already unit length, as f and r are unit vectors at right angles.
    const Vector3 u = Vector3::Cross(f, r);
    return fromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    const float d = Vector3::Dot(a, b);
    // Near 180 degrees the cross product and 1 + d both approach zero, so the general formula
    // below has nothing to normalize.
    if (d < -0.999999f) {
        // Opposite vectors: any axis perpendicular to `a` works; pick a stable one.
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        // The first cross product vanishes when `a` lies along X.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // Normalizing the cross product with 1 + cos yields the half-angle form without trigonometry.
    // At 90 degrees both parts have length 1 and become 0.7071.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value makes q and -q count as the same rotation, which caps the result at 180.
    const float d = std::fabs(Dot(Normalize(a), Normalize(b)));
    // Snaps differences below roughly 0.05 degrees to exactly zero; RotateTowards relies on that
    // to finish and to avoid dividing by zero.
    if (d > 0.9999999f) return 0.0f;
    return 2.0f * std::acos(Clamp(d, 0.0f, 1.0f)) * kRad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    float cosom = Dot(a, b);
    if (cosom < 0.0f) {  // shortest arc
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float s0, s1;
    // For nearly equal rotations sinom approaches zero, so plain linear weights replace the
    // division.
    if (cosom > 0.9995f) {
        s0 = 1.0f - t;
        s1 = t;
    } else {
        const float omega = std::acos(Clamp(cosom, -1.0f, 1.0f));
        const float sinom = std::sin(omega);
        s0 = std::sin((1.0f - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    return Normalize({a.x * s0 + b.x * s1, a.y * s0 + b.y * s1, a.z * s0 + b.z * s1, a.w * s0 + b.w * s1});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) { return SlerpUnclamped(a, b, Saturate(t)); }

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Saturate(t);
    Quaternion b = bIn;
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. The cap at 1 prevents overshoot, while a
    // negative limit turns away from the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace lap
