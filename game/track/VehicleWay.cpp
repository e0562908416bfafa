/*
 * Draws one waypoint marker for the editing view and follows the way_next links in two ways.
 * CheckChain judges the walk and words the reason when it breaks, while Chain collects the markers
 * and ends without a message at a break. Both recognise a closed loop by meeting the start marker
 * again, and both are bounded by maxSteps.
 */
#include "game/track/VehicleWay.h"

#include "game/track/GizmoObject.h"
#include "platform/scene/GameObject.h"

#include <fmt/format.h>

#include <unordered_set>

namespace lap::game {

void VehicleWay::OnDrawGizmos(GizmoDrawList& out) {
    Transform& t = transform();
    if (Transform* next = way_next.get()) {
        // A marker on top of its successor has no direction to face; leave it as it is.
        if ((next->position() - t.position()).sqrMagnitude() > 1e-10f) t.LookAt(*next);
    }
    const Color c = settingRace.brakeing ? Color{1, 0, 0, 1} : GizmosColor;
    out.spheres.push_back({t.position(), 1.0f, c});
}

bool VehicleWay::CheckChain(const Transform& start, std::string& reason, int maxSteps) {
    auto label = [](const Transform& m) { return fmt::format("marker {}", m.gameObject().name); };
    if (start.gameObject().GetComponent<VehicleWay>() == nullptr) {
        reason = fmt::format("start {} carries no VehicleWay", label(start));
        return false;
    }
    std::unordered_set<const Transform*> seen;
    const Transform* at = &start;
    for (int step = 0; step < maxSteps; ++step) {
        seen.insert(at);
        const VehicleWay* way = at->gameObject().GetComponent<VehicleWay>();
        if (way == nullptr) {
            reason = fmt::format("{} on the way from {} carries no VehicleWay", label(*at), label(start));
            return false;
        }
        const Transform* next = way->way_next.get();
        if (next == nullptr) {
            reason = fmt::format("{} has no way_next (the chain from {} breaks there)", label(*at), label(start));
            return false;
        }
        // Tested before the seen set, because the start is in that set too. With maxSteps 3 a loop
        // of three markers closes on the last step and one of four is refused; a single marker
        // linked to itself passes.
        if (next == &start) return true;
        if (seen.count(next) != 0) {
            reason = fmt::format("walk from {} loops at {} without returning to {}", label(start), label(*next),
                                 label(start));
            return false;
        }
        at = next;
    }
    reason = fmt::format("walk from {} does not return within {} steps", label(start), maxSteps);
    return false;
}

std::vector<Transform*> VehicleWay::Chain(Transform* start, int maxSteps) {
    std::vector<Transform*> chain;
    for (Transform* at = start; at != nullptr && static_cast<int>(chain.size()) < maxSteps;) {
        chain.push_back(at);
        const VehicleWay* way = at->gameObject().GetComponent<VehicleWay>();
        at = way != nullptr ? way->way_next.get() : nullptr;
        // Only the start ends a closed walk. Links 1, 2, 3, 2 repeat 2 and 3 until maxSteps
        // entries are collected.
        if (at == start) break;
    }
    return chain;
}

}  // namespace lap::game
