#include "game/race/Autopilot.h"

namespace lap::game {

// Implementation in progress.
void Autopilot::Start() {}
void Autopilot::Update() {}
void Autopilot::FixedUpdate() {}

}  // namespace lap::game
