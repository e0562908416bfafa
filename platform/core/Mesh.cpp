/*
 * Derives bounds and normals from the vertex arrays, merges meshes and checks that the arrays
 * agree. Callers edit the public arrays directly, so they must call RecalculateBounds() themselves
 * afterwards; Append() does it on its own. A mesh gets its id at construction, and none of these
 * methods changes it.
 */
#include "platform/core/Mesh.h"

#include <atomic>
#include <cmath>

namespace lap {

namespace {
std::atomic<uint64_t> gNextMeshId{1};
}

Mesh::Mesh() : id_(gNextMeshId++) {}
Mesh::Mesh(std::string n) : name(std::move(n)), id_(gNextMeshId++) {}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds_ = Bounds{};
        return;
    }
    Vector3 mn = positions[0], mx = positions[0];
    for (const Vector3& p : positions) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    bounds_ = Bounds::FromMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vector3{});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Clockwise front faces in a left-handed space: (b - a) x (c - a) points out of the front.
        const Vector3 n = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) {
        const Vector3 u = n.normalized();
        // Vertices used by no triangle, or only by degenerate ones, sum to zero and get the up
        // vector.
        n = u.sqrMagnitude() > 0.0f ? u : Vector3::up();
    }
}

void Mesh::Append(const Mesh& other) {
    // Taken before the insert, because it is both the padding length for the old vertices and the
    // offset for the new indices.
    const uint32_t base = static_cast<uint32_t>(positions.size());
    const bool hadNormals = !normals.empty() || positions.empty();
    const bool hadUvs = !uvs.empty() || positions.empty();
    const bool hadColors = !colors.empty() || positions.empty();
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    // Keeps each optional array empty or full length. If 3 vertices without uvs receive 2 with
    // them, 3 zero uvs are added first, then the 2 real ones.
    auto fill = [&](auto& dst, const auto& src, bool had, auto def) {
        if (!had && src.empty()) return;
        dst.resize(base, def);
        if (src.empty()) dst.resize(positions.size(), def);
        else dst.insert(dst.end(), src.begin(), src.end());
    };
    fill(normals, other.normals, hadNormals, Vector3::up());
    fill(uvs, other.uvs, hadUvs, Vector2{});
    fill(colors, other.colors, hadColors, 0xFFFFFFFFu);
    indices.reserve(indices.size() + other.indices.size());
    // With 4 vertices already present, an appended index 2 becomes 6.
    for (uint32_t i : other.indices) indices.push_back(base + i);
    RecalculateBounds();
}

bool Mesh::IsValid() const {
    const size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return false;
    if (!uvs.empty() && uvs.size() != n) return false;
    if (!colors.empty() && colors.size() != n) return false;
    if (indices.size() % 3 != 0) return false;
    for (uint32_t i : indices)
        if (i >= n) return false;
    for (const Vector3& p : positions)
        if (!p.isFinite()) return false;
    return true;
}

}  // namespace lap
