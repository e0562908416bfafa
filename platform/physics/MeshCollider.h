#pragma once
// MeshCollider: collides with a triangle mesh (Mesh positions and indices, local space).
// - convex = false: a static triangle mesh (track roads, terrain) with internal-edge smoothing so
//   bodies slide over shared triangle edges without bumps. Triangles collide from both sides.
//   A non-convex mesh under a non-kinematic rigidbody is not supported: it is used as its convex
//   hull instead (logged once).
// - convex = true: the convex hull of the vertices, reduced to at most 24 points (car bodies).
// A mesh that is missing, empty or invalid (indices out of range, non-finite values) gives a collider
// without a shape: it is logged once and collides with nothing; the game keeps running.
// Main thread only.
#include "platform/core/Mesh.h"
#include "platform/physics/Collider.h"

namespace lap {

class MeshCollider final : public Collider {
public:
    const MeshPtr& sharedMesh() const { return mesh_; }
    void setSharedMesh(MeshPtr mesh);
    bool convex() const { return convex_; }
    void setConvex(bool on);

    ColliderKind kind() const override { return ColliderKind::Mesh; }

private:
    MeshPtr mesh_;
    bool convex_ = false;
};

}  // namespace lap
