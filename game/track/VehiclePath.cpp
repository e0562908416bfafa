#include "game/track/VehiclePath.h"

#include "game/track/GizmoObject.h"
#include "game/track/VehicleWay.h"
#include "platform/scene/GameObject.h"

#include <string>
#include <vector>

namespace lap::game {

void VehiclePath::LinkPath(GizmoDrawList* draw) {
    Transform& self = transform();
    // Children are visited in child order; copy the list since adding a component never changes
    // it, but a caller's hook might.
    const std::vector<Transform*> children = self.children();
    int n = 1;
    for (Transform* c : children) {
        VehicleWay* way = c->gameObject().GetComponent<VehicleWay>();
        if (way == nullptr) way = c->gameObject().AddComponent<VehicleWay>();
        way->GizmosColor = pathColor;

        const std::string own = std::to_string(n);
        if (c->gameObject().name != own) c->gameObject().name = own;
        ++n;

        Transform* next = self.Find(std::to_string(n));
        Transform* prev = self.Find(std::to_string(n - 2));
        if (next != nullptr) {
            if (draw != nullptr) draw->lines.push_back({c->position(), next->position(), pathColor});
            way->way_next = next;
        }
        if (prev != nullptr) way->way_before = prev;
    }
}

}  // namespace lap::game
