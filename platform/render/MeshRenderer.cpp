/*
 * Lists renderers in the shared render registry while they are enabled, and turns a mesh's local
 * bounds into a world-space box, using the transform's render matrix unless the caller passes one.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/detail/RenderRegistry.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap {

void MeshRenderer::setMaterial(MaterialPtr m) {
    if (materials.empty()) materials.push_back(std::move(m));
    else materials[0] = std::move(m);
}

Bounds MeshRenderer::worldBounds() const { return worldBounds(transform().renderMatrix()); }

Bounds MeshRenderer::worldBounds(const Matrix4x4& w) const {
    // Without a mesh the result is a zero-size box at the object's origin.
    if (!mesh) return Bounds(w.MultiplyPoint3x4(Vector3::zero()), Vector3::zero());
    const Bounds& b = mesh->bounds();
    const Vector3 c = w.MultiplyPoint3x4(b.center);
    // |M| * extents gives the half size of the box enclosing the transformed box.
    Vector3 e;
    // A quarter turn about Z with extents (2, 1, 3) gives (1, 2, 3); without fabs the -1 in the
    // first row would make a negative extent.
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(w(r, 0)) * b.extents.x + std::fabs(w(r, 1)) * b.extents.y + std::fabs(w(r, 2)) * b.extents.z;
    Bounds out;
    out.center = c;
    out.extents = e;
    return out;
}

void MeshRenderer::OnEnable() { detail::Registry().renderers.add(this); }
void MeshRenderer::OnDisable() { detail::Registry().renderers.remove(this); }
void MeshRenderer::OnDestroy() { detail::Registry().renderers.remove(this); }
MeshRenderer::~MeshRenderer() { detail::Registry().renderers.remove(this); }

}  // namespace lap
