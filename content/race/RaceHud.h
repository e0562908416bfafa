#pragma once
// The race scene's screens, built with the UI widgets and wired to the race controller:
//   "HUD"        position (top-left), clock and best time (top-centre), free-style score, car
//                gauges "CarPanel" (speed, gear, boost pill, bottom-centre), wrong-way banner,
//                the in-race "MenuPanel" (pause, view, reset, top-right), and "controlButtons":
//                the shared pedals (accelerator, brake, boost) and the three steering layouts
//                "ButtonsUI" (left / right buttons and the hand brake), "WheelSteerUI" (the
//                on-screen wheel) and "AccelUI" (tilt hint);
//   "Countdown"  the countdown text and the intro card;
//   "TapToStart" the full-screen tap-to-start control;
//   "Pause"      the pause panel `puasedPanel` (resume, restart, menu, sound and music toggles);
//   "Results"    the results panel `FinishPanel` (stars, times, ranks, prizes, restart, menu);
//   "Fade"       the screen fade `FadeBackGround` with the loading bar.
// Layout follows the game's UI design notes (1920x1080 reference, HUD clusters in the corners,
// pedals right, steering left). The controls call the chase camera's hooks exactly as a player's
// fingers do; buttons and toggles call GameUI's operations.
#include <string>

namespace lap {
class Scene;
}

namespace lap::game {
class GameUI;
class VehicleCamera;
}  // namespace lap::game

namespace lap::content {

struct RaceHudInfo {
    int level = 0;
    bool freeStyle = false;
    std::string trackName;  // shown on the intro card
};

// Creates the canvases in `scene` and fills GameUI's scene references.
void BuildRaceHud(Scene& scene, game::GameUI& gameUI, game::VehicleCamera& chase, const RaceHudInfo& info);

}  // namespace lap::content
