#pragma once
// The race's lap tools beside the HUD: sector splits under the clock, the minimap under the
// position plate, and the ghost of the best lap (components on the race controller's object).
namespace lap::game {
class GameUI;
}

namespace lap::content {

// After BuildRaceHud, in a race level (not the free-style arena).
void BuildRaceExtras(game::GameUI& gameUI);

}  // namespace lap::content
