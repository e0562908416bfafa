/*
 * Counts frames and real seconds until the window fills, then turns them into one rounded figure
 * and starts the next window from zero.
 */
#include "game/menu/FpsCounter.h"

#include "game/state/Keys.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <fmt/format.h>

namespace lap::game {

int FpsCounter::Figure(int frames, float seconds) {
    return frames > 0 && seconds > 0.0f ? static_cast<int>(std::lround(frames / seconds)) : 0;
}

void FpsCounter::Update() {
    ui::Text* text = label.get();
    if (text == nullptr) return;
    const bool on = Keys::ShowFps.get() == 1;
    if (text->gameObject().activeSelf() != on) {
        text->gameObject().SetActive(on);
        // Each switch starts a fresh window, and -1 matches no figure, so the first one after
        // switching on is written even if it equals the last one shown.
        frames_ = 0, seconds_ = 0.0f, shown_ = -1;
    }
    if (!on) return;
    ++frames_;
    seconds_ += Time::unscaledDeltaTime();
    if (seconds_ < window) return;
    const int fps = Figure(frames_, seconds_);
    frames_ = 0, seconds_ = 0.0f;
    if (fps == shown_) return;
    shown_ = fps;
    text->text = fmt::format("{} FPS", fps);
}

}  // namespace lap::game
