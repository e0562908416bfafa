#pragma once
// MeshBuilder: appends vertices and triangles for the procedural meshes (road rows, terrain,
// props, car bodies). Positions in metres; colours RGBA8 (0xAABBGGRR) with baked ambient
// occlusion in alpha (255 = open sky). Front faces are clockwise seen from outside, so the face
// normal is (b - a) x (c - a) (see platform/core/Mesh.h).
#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Mesh.h"
#include "platform/core/Quaternion.h"

#include <memory>
#include <string>

namespace lap::content {

// RGBA8 from a colour with an AO factor (0..1) in alpha.
uint32_t PackColor(const Color& c, float ao = 1.0f);
// Multiplies a packed colour's RGB by a tint (alpha kept).
uint32_t TintPacked(uint32_t rgba, const Color& tint);

class MeshBuilder {
public:
    explicit MeshBuilder(std::string name = {});

    uint32_t vertex(const Vector3& p, const Vector3& n, const Vector2& uv, uint32_t rgba);
    void tri(uint32_t a, uint32_t b, uint32_t c);
    // a, b, c, d clockwise seen from the front.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    // A flat-shaded quad (own vertices, face normal), corners clockwise from the front.
    void flatQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, uint32_t rgba,
                  const Vector2& uvA = {0, 0}, const Vector2& uvB = {1, 0}, const Vector2& uvC = {1, 1},
                  const Vector2& uvD = {0, 1});
    void flatTri(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t rgba);
    // Flat-shaded box; `bottomAo` darkens the lower vertices (contact shadow).
    void box(const Vector3& center, const Quaternion& rotation, const Vector3& size, uint32_t rgba,
             bool withBottom = false, float bottomAo = 0.75f);
    // A frustum of a regular n-gon prism along +Y from `base` (radius r0) to base + up*h (radius r1);
    // r1 = 0 makes a cone. Smooth sides, no caps (a cap is added at the top when r1 > 0 and `capTop`).
    void frustum(const Vector3& base, float r0, float r1, float h, int sides, uint32_t rgbaBottom, uint32_t rgbaTop,
                 bool capTop = false, float yawDeg = 0.0f);

    // Appends `m` transformed by `xf` (positions as points, normals by its rotation part), with
    // vertex colours multiplied by `tint`.
    void append(const Mesh& m, const Matrix4x4& xf, const Color& tint = Color::white());

    size_t vertexCount() const { return mesh_->positions.size(); }
    size_t triangleCount() const { return mesh_->indices.size() / 3; }
    bool empty() const { return mesh_->indices.empty(); }
    Mesh& mesh() { return *mesh_; }

    // Finishes (bounds) and hands the mesh over; the builder is empty afterwards.
    std::shared_ptr<Mesh> finish();

private:
    std::shared_ptr<Mesh> mesh_;
    std::string name_;
};

}  // namespace lap::content
