/*
 * Stores a box as centre and half size, and derives the corners on demand; growing it rebuilds the
 * box from the merged corners.
 */
#pragma once
// Axis-aligned bounding box as centre and half-extents (metres).
// Plain values and pure functions: any thread.
#include "platform/core/Vector3.h"

namespace lap {

struct Bounds {
    Vector3 center{};
    Vector3 extents{};  // half size

    constexpr Bounds() = default;
    // Takes the full size, not the half: a size of (4, 2, 2) is stored as extents (2, 1, 1).
    constexpr Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
    static constexpr Bounds FromMinMax(const Vector3& mn, const Vector3& mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }

    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    constexpr Vector3 size() const { return extents * 2.0f; }
    // The old box always stays inside the result, a default-constructed one included, so start
    // from the first point rather than from Bounds().
    void Encapsulate(const Vector3& p) { *this = FromMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) { *this = FromMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max())); }
    constexpr bool Contains(const Vector3& p) const {
        const Vector3 a = min(), b = max();
        // Points on a face count as inside. A negative extent puts min above max on that axis, and
        // then no point is contained.
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
};

}  // namespace lap
