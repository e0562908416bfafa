#pragma once
// The optional frame-rate counter (the "FPS" switch of the settings), on a canvas above every
// other and kept across scene loads. Each scene a game can start in calls this; the counter is
// made once per run.
namespace lap {
class Scene;
}

namespace lap::content {

void EnsureFpsOverlay(Scene& scene);

}  // namespace lap::content
