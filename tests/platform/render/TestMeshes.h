#pragma once
// Small meshes for render tests: an axis box and a flat ground plane, wound clockwise when seen
// from outside (the engine's front faces), with normals and optional vertex colours.
#include "platform/core/Color.h"
#include "platform/core/Mesh.h"

#include <algorithm>
#include <memory>

namespace lap::testing {

// Adds a quad p, p+e1, p+e1+e2, p+e2 whose front faces cross(e1, e2).
inline void AddQuad(Mesh& m, Vector3 p, Vector3 e1, Vector3 e2, uint32_t color, Vector2 uv0 = {0, 0}, Vector2 uv1 = {1, 1}) {
    const uint32_t b = static_cast<uint32_t>(m.positions.size());
    const Vector3 n = Vector3::Cross(e1, e2).normalized();
    m.positions.insert(m.positions.end(), {p, p + e1, p + e1 + e2, p + e2});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {{uv0.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}});
    m.colors.insert(m.colors.end(), {color, color, color, color});
    m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

inline MeshPtr MakeBox(Vector3 size, Color color = Color::white()) {
    auto m = std::make_shared<Mesh>("box");
    const Vector3 h = size * 0.5f;
    const uint32_t c = color.rgba8();
    const Vector3 X{size.x, 0, 0}, Y{0, size.y, 0}, Z{0, 0, size.z};
    AddQuad(*m, {-h.x, h.y, -h.z}, Z, X, c);     // top (+Y)
    AddQuad(*m, {-h.x, -h.y, -h.z}, X, Z, c);    // bottom (-Y)
    AddQuad(*m, {h.x, -h.y, -h.z}, Y, Z, c);     // right (+X)
    AddQuad(*m, {-h.x, -h.y, -h.z}, Z, Y, c);    // left (-X)
    AddQuad(*m, {-h.x, -h.y, h.z}, X, Y, c);     // front (+Z)
    AddQuad(*m, {-h.x, -h.y, -h.z}, Y, X, c);    // back (-Z)
    m->RecalculateBounds();
    return m;
}

// A square on y = 0 facing up, `size` metres on a side in cells of about 10 m (per-vertex fog
// and lighting need vertices), UVs repeating every `uvTile` metres.
inline MeshPtr MakeGround(float size, Color color = Color::white(), float uvTile = 10.0f) {
    auto m = std::make_shared<Mesh>("ground");
    const int n = std::max(1, static_cast<int>(size / 10.0f));
    const float cell = size / static_cast<float>(n), h = size * 0.5f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = -h + static_cast<float>(i) * cell, z = -h + static_cast<float>(j) * cell;
            AddQuad(*m, {x, 0, z}, {0, 0, cell}, {cell, 0, 0}, color.rgba8(), {x / uvTile, z / uvTile},
                    {(x + cell) / uvTile, (z + cell) / uvTile});
        }
    m->RecalculateBounds();
    return m;
}

}  // namespace lap::testing
