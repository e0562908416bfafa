#include "game/track/AIVehicle.h"

namespace lap::game {

// Implementation in progress: the hooks are wired once the car and waypoint headers exist.
void AIVehicle::Start() {}
void AIVehicle::Update() {}
void AIVehicle::AIRaceWayPoints() {}

}  // namespace lap::game
