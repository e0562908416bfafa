/*
 * Collects vertices and indices for one mesh at a time and hands the finished mesh over. The shape
 * methods all end in the same two primitives: one appends a vertex and returns its index, the
 * other appends three indices. Flat shapes give each face its own vertices so that normals do not
 * blend across edges, while the sides of a frustum share theirs. Finishing swaps in an empty mesh,
 * so one builder can be used again.
 */
#include "content/scenery/MeshBuilder.h"

#include "platform/core/Mathf.h"

#include <cmath>

namespace lap::content {

// The colour's own alpha is dropped, because that byte carries the occlusion.
uint32_t PackColor(const Color& c, float ao) {
    return Color{c.r, c.g, c.b, Saturate(ao)}.rgba8();
}

// Tint factors are clamped to 0..1, so a tint can darken but not brighten. Adding 0.5 rounds to
// nearest: 201 * 0.5 = 100.5 becomes 101. The result stays within 255 and cannot spill into the
// next channel.
uint32_t TintPacked(uint32_t rgba, const Color& t) {
    auto ch = [](uint32_t v, int shift, float f) {
        const float x = static_cast<float>((v >> shift) & 0xFFu) * Saturate(f);
        return static_cast<uint32_t>(x + 0.5f) << shift;
    };
    return ch(rgba, 0, t.r) | ch(rgba, 8, t.g) | ch(rgba, 16, t.b) | (rgba & 0xFF000000u);
}

// mesh_ is declared before name_ and so is initialised first; swapping the two members would give
// the mesh a moved-from name.
MeshBuilder::MeshBuilder(std::string name) : mesh_(std::make_shared<Mesh>(name)), name_(std::move(name)) {}

// The four arrays must grow together, since one index addresses all of them.
uint32_t MeshBuilder::vertex(const Vector3& p, const Vector3& n, const Vector2& uv, uint32_t rgba) {
    Mesh& m = *mesh_;
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    m.colors.push_back(rgba);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

void MeshBuilder::tri(uint32_t a, uint32_t b, uint32_t c) {
    mesh_->indices.push_back(a);
    mesh_->indices.push_back(b);
    mesh_->indices.push_back(c);
}

// Splits along the a-c diagonal, and both halves keep the winding of the corners.
void MeshBuilder::quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    tri(a, b, c);
    tri(a, c, d);
}

void MeshBuilder::flatQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, uint32_t rgba,
                           const Vector2& uvA, const Vector2& uvB, const Vector2& uvC, const Vector2& uvD) {
    Vector3 n = Vector3::Cross(b - a, c - a);
    // When a, b and c lie on one line the first cross product vanishes, so the normal comes from
    // the other half of the quad.
    if (n.sqrMagnitude() < 1e-12f) n = Vector3::Cross(c - a, d - a);
    n = n.normalized();
    const uint32_t ia = vertex(a, n, uvA, rgba), ib = vertex(b, n, uvB, rgba);
    const uint32_t ic = vertex(c, n, uvC, rgba), id = vertex(d, n, uvD, rgba);
    quad(ia, ib, ic, id);
}

void MeshBuilder::flatTri(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t rgba) {
    const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    const uint32_t ia = vertex(a, n, {0, 0}, rgba), ib = vertex(b, n, {1, 0}, rgba), ic = vertex(c, n, {0, 1}, rgba);
    tri(ia, ib, ic);
}

void MeshBuilder::box(const Vector3& center, const Quaternion& rot, const Vector3& size, uint32_t rgba, bool withBottom,
                      float bottomAo) {
    const Vector3 hx = rot * Vector3{size.x * 0.5f, 0, 0};
    const Vector3 hy = rot * Vector3{0, size.y * 0.5f, 0};
    const Vector3 hz = rot * Vector3{0, 0, size.z * 0.5f};
    auto P = [&](float sx, float sy, float sz) { return center + hx * sx + hy * sy + hz * sz; };
    // Scales only the alpha byte: with full occlusion value 255 and bottomAo 0.75, 191.25 is cut
    // to 191. A bottomAo above 1 would overflow the byte.
    const uint32_t low = (rgba & 0x00FFFFFFu) | (static_cast<uint32_t>(static_cast<float>(rgba >> 24) * bottomAo) << 24);
    // Corners are listed counter-clockwise seen from outside; emitted reversed (clockwise front).
    auto face = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d, bool aLow, bool bLow, bool cLow, bool dLow) {
        // The operands are swapped compared with flatQuad because the corners arrive
        // counter-clockwise; the normal still points outward.
        const Vector3 n = Vector3::Cross(c - a, b - a).normalized();
        const uint32_t ia = vertex(a, n, {0, 0}, aLow ? low : rgba);
        const uint32_t ib = vertex(b, n, {1, 0}, bLow ? low : rgba);
        const uint32_t ic = vertex(c, n, {1, 1}, cLow ? low : rgba);
        const uint32_t id = vertex(d, n, {0, 1}, dLow ? low : rgba);
        quad(ia, id, ic, ib);
    };
    face(P(-1, -1, 1), P(-1, 1, 1), P(1, 1, 1), P(1, -1, 1), true, false, false, true);      // +z
    face(P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), P(-1, -1, -1), true, false, false, true);  // -z
    face(P(1, -1, 1), P(1, 1, 1), P(1, 1, -1), P(1, -1, -1), true, false, false, true);      // +x
    face(P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), P(-1, -1, 1), true, false, false, true);  // -x
    face(P(-1, 1, 1), P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), false, false, false, false);    // +y
    if (withBottom) face(P(-1, -1, -1), P(-1, -1, 1), P(1, -1, 1), P(1, -1, -1), true, true, true, true);
}

void MeshBuilder::frustum(const Vector3& base, float r0, float r1, float h, int sides, uint32_t rgbaBottom,
                          uint32_t rgbaTop, bool capTop, float yawDeg) {
    sides = std::max(3, sides);
    // Tilts the side normals by the taper: r0 = 2, r1 = 0 and h = 4 give 0.5 upward for each 1
    // outward. The lower limit on h avoids a division by zero.
    const float slope = (r0 - r1) / std::max(h, 1e-4f);
    const uint32_t first = static_cast<uint32_t>(vertexCount());
    // One column more than there are sides: the last repeats the first position with u = 1, so the
    // texture does not run backwards across the seam. Six sides make 14 vertices.
    for (int i = 0; i <= sides; ++i) {
        const float a = (yawDeg + 360.0f * static_cast<float>(i) / static_cast<float>(sides)) * kDeg2Rad;
        const float c = std::cos(a), s = std::sin(a);
        const Vector3 n = Vector3{s, slope, c}.normalized();
        const float u = static_cast<float>(i) / static_cast<float>(sides);
        vertex(base + Vector3{s * r0, 0, c * r0}, n, {u, 0}, rgbaBottom);
        vertex(base + Vector3{s * r1, h, c * r1}, n, {u, 1}, rgbaTop);
    }
    for (int i = 0; i < sides; ++i) {
        const uint32_t b0 = first + static_cast<uint32_t>(i) * 2, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // Going round clockwise seen from above (angle toward +x from +z), outside faces clockwise.
        if (r1 > 1e-4f) quad(b0, b1, t1, t0);
        else tri(b0, b1, t0);
    }
    if (capTop && r1 > 1e-4f) {
        // The cap has its own vertices with upward normals, which keeps the rim a hard edge.
        const uint32_t c = vertex(base + Vector3{0, h, 0}, Vector3::up(), {0.5f, 0.5f}, rgbaTop);
        const uint32_t ring = static_cast<uint32_t>(vertexCount());
        for (int i = 0; i <= sides; ++i) {
            const float a = (yawDeg + 360.0f * static_cast<float>(i) / static_cast<float>(sides)) * kDeg2Rad;
            vertex(base + Vector3{std::sin(a) * r1, h, std::cos(a) * r1}, Vector3::up(), {0, 0}, rgbaTop);
        }
        for (int i = 0; i < sides; ++i) tri(c, ring + static_cast<uint32_t>(i), ring + static_cast<uint32_t>(i) + 1);
    }
}

void MeshBuilder::append(const Mesh& m, const Matrix4x4& xf, const Color& tint) {
    // Must be read before vertices are added; it shifts the indices of `m`, so with 100 vertices
    // present its index 3 becomes 103.
    const uint32_t base = static_cast<uint32_t>(vertexCount());
    const bool white = tint == Color::white();
    for (size_t i = 0; i < m.positions.size(); ++i) {
        const Vector3 p = xf.MultiplyPoint3x4(m.positions[i]);
        // Attributes that `m` lacks are filled in (up normal, zero uv, opaque white), which keeps
        // the arrays equally long.
        const Vector3 n = i < m.normals.size() ? xf.MultiplyVector(m.normals[i]).normalized() : Vector3::up();
        const Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2{};
        uint32_t c = i < m.colors.size() ? m.colors[i] : 0xFFFFFFFFu;
        if (!white) c = TintPacked(c, tint);
        vertex(p, n, uv, c);
    }
    for (uint32_t idx : m.indices) mesh_->indices.push_back(base + idx);
}

std::shared_ptr<Mesh> MeshBuilder::finish() {
    mesh_->RecalculateBounds();
    std::shared_ptr<Mesh> out = std::move(mesh_);
    // The move leaves mesh_ null, and the other methods dereference it. References taken earlier
    // through mesh() now refer to the mesh handed out.
    mesh_ = std::make_shared<Mesh>(name_);
    return out;
}

}  // namespace lap::content
