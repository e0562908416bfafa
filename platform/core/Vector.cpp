/*
 * Works out angles, interpolation, projections, reflection and length limits for the two vector
 * types. The signed angles take their size from the unsigned ones and only their sign from a cross
 * product, and projecting onto a plane subtracts the projection onto its normal. Divisions by a
 * length are guarded, so zero-length input gives 0, a zero vector or the target.
 */
#include "platform/core/Mathf.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

namespace lap {

float Vector2::Angle(Vector2 from, Vector2 to) {
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the ratio just past 1, where acos returns NaN, hence the clamp.
    return std::acos(Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    const float a = Angle(from, to);
    return (from.x * to.y - from.y * to.x) < 0.0f ? -a : a;
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Saturate(t); }

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Saturate(t); }

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    const Vector3 d = target - current;
    const float sq = d.sqrMagnitude();
    // The zero test also covers a negative maxDelta, which otherwise steps away from the target.
    if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
    return current + d / std::sqrt(sq) * maxDelta;
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const float a = Angle(from, to);
    return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
    const float sq = onNormal.sqrMagnitude();
    if (sq < kEpsilon) return {};
    return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
    const float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

// Expects a unit normal: (1, -1, 0) against (0, 1, 0) has dot -1 and gives (1, 1, 0).
Vector3 Vector3::Reflect(const Vector3& v, const Vector3& normal) { return v - normal * (2.0f * Dot(v, normal)); }

}  // namespace lap
