/*
 * Turns each lower mount towards its upper mount, with the aim point shifted along the lower
 * mount's up axis.
 */
#include "game/vehicle/Spring.h"

#include "platform/scene/Transform.h"

namespace lap::game {

void Spring::Update() {
    for (const LookObjectsClass& rec : SpringsObject) {
        Transform* up = rec.SpringUp.get();
        Transform* down = rec.SpringDown.get();
        if (up == nullptr || down == nullptr) continue;
        // Both axes are read before LookAt, which turns them.
        const Vector3 r = down->right();
        const Vector3 u = down->up();
        const float s = Vector3::Dot(r, up->position() - down->position());
        down->LookAt(up->position() - u * s, u);
    }
}

}  // namespace lap::game
