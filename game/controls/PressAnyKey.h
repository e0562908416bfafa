#pragma once
// PressAnyKey: lets any keyboard key or gamepad button press the Button on the same object, as a
// tap on it would, every frame while the object is active (the race's start prompt: a player at
// a keyboard or with a pad starts the race the way a finger does). The back key (Escape, the
// pad's B and Back) is left to the back rules. Only an interactable button fires (Button::Press).
// `prompt`, when set, reads `touchText` on a touch screen and `keyText` everywhere else, so the
// prompt names what the player can do on this device. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <string>

namespace lap::ui {
class Text;
}

namespace lap::game {

class PressAnyKey : public Behaviour {
public:
    Ref<ui::Text> prompt;
    std::string touchText = "TAP TO START";
    std::string keyText = "PRESS ANY KEY OR TAP";

    void Update() override;
};

}  // namespace lap::game
