#pragma once
// WATCH REPLAY: the button on the results' lap card and the replay's own HUD (the clock of the
// replay over its progress, and a bar of PAUSE / PLAY, x0.25, x1, x4, CAMERA and BACK), wired to
// the ReplayViewer it adds to the race controller's object. The bar sits in the safe rect at the
// bottom centre and fits a 1920-wide frame, so it fits phones and desktops alike; the picture
// behind it takes drags for the orbit view.
namespace lap::game {
class GameUI;
}

namespace lap::ui {
class Image;
}

namespace lap::content {

// After BuildRaceHud and the lap card (BuildRaceExtras), in a race level. `lapCard` is the
// results' lap card the button goes on (may be null: no button, the viewer is still there).
void BuildReplayHud(game::GameUI& gameUI, ui::Image* lapCard);

}  // namespace lap::content
