#pragma once
// VehiclePath: the parent of one racing line's waypoint markers. Path linking names the children
// "1".."N" in child order, gives each a VehicleWay (added when missing) coloured pathColor, and
// links each to its neighbours found by name. A link whose neighbour is not found is left as it
// was: the last marker keeps its way_next (the loop is closed by hand), the first keeps its
// way_before unless a child is named "0". A child renamed by a pass is found under its new name
// only by a later pass, so after markers are added or reordered the links settle on the second
// pass.
//
// The game runs the pass when a track is built (twice, so the links settle), then closes the
// loop by hand and checks the chain (VehicleWay::CheckChain).
#include "platform/core/Color.h"
#include "platform/scene/Component.h"

namespace lap::game {

struct GizmoDrawList;

class VehiclePath final : public Component {
public:
    Color pathColor{1, 1, 1, 1};

    // One path linking pass. When `draw` is given, a line from each marker to its successor is
    // recorded in pathColor (the editing view's path drawing).
    void LinkPath(GizmoDrawList* draw = nullptr);
};

}  // namespace lap::game
