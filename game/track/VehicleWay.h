#pragma once
// VehicleWay: one waypoint marker of a track's racing line. Markers are the direct children of
// an object carrying a VehiclePath (see VehiclePath.h), named "1".."N" in child order. Each names
// its successor (way_next) and predecessor (way_before) and whether computer drivers must slow
// down there (settingRace.brakeing).
//
// The links are track data: the path linking pass writes them when the track is built, the last
// marker's way_next is closed back to the start by hand (the pass never links last to first), and
// nothing in a race changes them. The waypoint follower (AIVehicle) walks way_next from its start
// waypoint until it reaches the marker whose way_next is that start.
//
// CheckChain verifies that walk before a race may start on a track: a broken chain is refused at
// load (with the track file and the reason), never discovered by a car mid-race.
#include "platform/core/Color.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

#include <string>
#include <vector>

namespace lap::game {

struct GizmoDrawList;

class VehicleWay final : public Component {
public:
    // Race settings of one waypoint (plain holder).
    struct RaceClass {
        // A braking waypoint: a computer driver whose current waypoint it is lifts off and brakes
        // in proportion to its steering when it is fast.
        bool brakeing = false;
    };

    Ref<Transform> way_next;    // successor on the racing line; empty until linked
    Ref<Transform> way_before;  // predecessor; set by path linking, not read by the game
    Color GizmosColor{1, 1, 1, 1};  // editing sphere colour; path linking writes the path colour
    RaceClass settingRace;

    // Marker drawing (editing aid): turns the marker so its forward axis points at way_next (when
    // set and not at the same position) and records a sphere of radius 1 at the marker, red
    // (1, 0, 0, 1) for a braking waypoint, otherwise GizmosColor.
    void OnDrawGizmos(GizmoDrawList& out);

    // Walks way_next from `start` the way a waypoint follower does. True when every step reaches
    // an object carrying a VehicleWay and the walk arrives, within `maxSteps` steps, at a marker
    // whose way_next is `start`. Otherwise false with `reason` saying where it broke, e.g.
    // "marker 7 has no way_next" or "walk from marker 1 loops at marker 3 without returning to 1".
    static bool CheckChain(const Transform& start, std::string& reason, int maxSteps = 100000);
    // The markers from `start` along way_next in the follower's order, up to the one whose
    // way_next is `start` (or where the chain breaks), at most `maxSteps`; empty without a start.
    static std::vector<Transform*> Chain(Transform* start, int maxSteps = 100000);
};

}  // namespace lap::game
