/*
 * Both setters store the new value before calling shapeChanged(), and do nothing when the value is
 * unchanged.
 */
#include "platform/physics/MeshCollider.h"

namespace lap {

void MeshCollider::setSharedMesh(MeshPtr mesh) {
    if (mesh == mesh_) return;
    mesh_ = std::move(mesh);
    shapeChanged();
}

void MeshCollider::setConvex(bool on) {
    if (on == convex_) return;
    convex_ = on;
    shapeChanged();
}

}  // namespace lap
