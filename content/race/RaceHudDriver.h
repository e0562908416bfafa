#pragma once
// RaceHudDriver: the HUD's looks that the race rules leave to the scene, updated every frame from
// the race controller and the player's car: the boost pill's fill (the boost reserve), the
// position number in gold while leading, the intro card shown during the intro, the
// tap-to-start text's slow pulse, the countdown digit's pop, and the results' prize lines
// appearing one after another. It only reads the race state and writes looks; no rule depends
// on it. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <string>

namespace lap {
class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace lap

namespace lap::game {
class GameUI;
}

namespace lap::content {

class RaceHudDriver final : public Behaviour {
public:
    Ref<game::GameUI> gameUI;
    Ref<ui::Image> boostFill;       // Filled image, fillAmount = reserve / 100
    Ref<ui::Text> positionText;     // gold while "1"
    Ref<ui::Text> tapText;          // pulses while waiting for the tap
    Ref<GameObject> introCard;      // shown while the intro runs
    Ref<GameObject> tapControl;     // hidden once the race controller runs
    Ref<ui::Text> countdownText;    // scaled in as each digit appears

    void Update() override;

private:
    float pulse_ = 0.0f;
    std::string lastCountdown_;
    float popTime_ = 1.0f;
};

}  // namespace lap::content
