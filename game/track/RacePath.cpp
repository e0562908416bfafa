#include "game/track/RacePath.h"

namespace lap::game {

// Implementation in progress: the hooks are wired once the car templates exist.
void RacePath::Awake() { SetUp(); }
void RacePath::SetUp() { setUpDone_ = true; }

}  // namespace lap::game
