/*
 * Each frame it polls the wheel and rewrites the label.
 */
#include "game/controls/DebugInfo.h"

#include "game/controls/SteeringWheel.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

namespace lap::game {

std::string DebugInfo::Format(float input, int angle, bool pressed) {
    // Short decimal form; a negative zero reads as 0.
    const float shown = input == 0.0f ? 0.0f : input;
    return fmt::format("Input value: {} Angle value: {} Pressed: {}", shown, angle, pressed ? "True" : "False");
}

void DebugInfo::Update() {
    ui::Text* t = debugText.get();
    SteeringWheel* w = steeringWheelController.get();
    if (t == nullptr || w == nullptr) return;
    // The two numbers round differently: at -0.5 degrees of 500 the input shows 0 while the angle
    // shows -1. GetInput may also replace a refused maxAngle.
    t->text = Format(w->GetInput(), w->GetAngle(), w->isHold);
}

}  // namespace lap::game
