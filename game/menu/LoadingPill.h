#pragma once
// LoadingPill: the splash's loading bar. It shows the share of the boot wait that has passed
// (`seconds` of game time since the scene loaded), easing toward it and never moving backwards.
// Display only. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap::ui {
class Slider;
}

namespace lap::game {

class LoadingPill : public Behaviour {
public:
    Ref<ui::Slider> bar;    // 0..1
    float seconds = 0.5f;   // the wait the bar measures

    void Update() override;

private:
    float shown_ = 0.0f;
};

}  // namespace lap::game
