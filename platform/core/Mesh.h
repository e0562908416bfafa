#pragma once
// Triangle mesh data on the CPU: what content builds, physics collides with and the renderer
// uploads. Immutable once shared (MeshPtr); the renderer keys its GPU copy on id().
//
// colors carries RGBA8 per vertex: RGB tint and baked ambient occlusion in alpha (255 = open).
// Built on one thread; once shared (MeshPtr) it is only read, from any thread.
#include "platform/core/Bounds.h"
#include "platform/core/Vector2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lap {

class Mesh {
public:
    Mesh();
    explicit Mesh(std::string name);

    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;   // empty or one per position
    std::vector<Vector2> uvs;       // empty or one per position
    std::vector<uint32_t> colors;   // empty or one per position, 0xAABBGGRR
    std::vector<uint32_t> indices;  // triangles; front faces are clockwise seen from outside

    uint64_t id() const { return id_; }
    const Bounds& bounds() const { return bounds_; }
    size_t triangleCount() const { return indices.size() / 3; }

    void RecalculateBounds();
    // Area-weighted smooth normals from the triangles.
    void RecalculateNormals();
    // Appends another mesh transformed by a position offset (used to merge static props).
    void Append(const Mesh& other);
    // True when every index is in range, arrays match in length and all values are finite.
    bool IsValid() const;

    // Triangles are wound clockwise when seen from their front side (left-handed convention).
    static constexpr bool kClockwiseFront = true;

private:
    uint64_t id_;
    Bounds bounds_{};
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace lap
