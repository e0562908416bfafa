#include "game/track/GizmoObject.h"

#include "platform/scene/Transform.h"

namespace lap::game {

void GizmoObject::OnDrawGizmos(GizmoDrawList& out) const {
    const Transform& t = transform();
    const Vector3 origin = t.position();
    out.lines.push_back({origin, origin + t.forward() * 2.0f, GColor});
    // The cube is drawn in the object's frame scaled by GSize, with size GSize in that frame.
    const Matrix4x4 frame = Matrix4x4::TRS(origin, t.rotation(), Vector3{GSize, GSize, GSize});
    out.cubes.push_back({frame, Vector3::zero(), Vector3{GSize, GSize, GSize}, GColor});
}

}  // namespace lap::game
