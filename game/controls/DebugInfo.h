#pragma once
// DebugInfo: prints the steering wheel's state into a text label every frame:
// "Input value: <GetInput()> Angle value: <GetAngle()> Pressed: <True|False>", the float in its
// short decimal form (0.35, -1, 0). Missing references: the frame does nothing.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <string>

namespace lap::ui {
class Text;
}

namespace lap::game {

class SteeringWheel;

class DebugInfo : public Behaviour {
public:
    Ref<ui::Text> debugText;
    Ref<SteeringWheel> steeringWheelController;

    // The readout for the given values (what Update writes).
    static std::string Format(float input, int angle, bool pressed);

    void Update() override;
};

}  // namespace lap::game
