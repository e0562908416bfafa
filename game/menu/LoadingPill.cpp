/*
 * Turns the elapsed time into a clamped share each frame and eases the slider toward it; a
 * non-positive `seconds` counts as complete.
 */
#include "game/menu/LoadingPill.h"

#include "game/common/MathHelpers.h"
#include "platform/scene/Time.h"
#include "platform/ui/Slider.h"

#include <algorithm>

namespace lap::game {

void LoadingPill::Update() {
    const float target = seconds > 0.0f ? Clamp01(Time::timeSinceLevelLoad() / seconds) : 1.0f;
    shown_ = std::max(shown_, shown_ + (target - shown_) * Clamp01(12.0f * Time::unscaledDeltaTime()));
    if (ui::Slider* s = bar.get()) s->setValue(shown_);
}

}  // namespace lap::game
