#pragma once
// FormatSecondsScript: the menu's time formatter, on the menu camera object beside MainMenu.
// "mm:ss.hh" with hundredths truncated toward zero and minutes never wrapped into hours
// (65.437 s -> "01:05.43"); see game/common/FormatSeconds.h.
#include "platform/scene/Behaviour.h"

#include <string>

namespace lap::game {

class FormatSecondsScript : public Behaviour {
public:
    std::string FormatSeconds(float elapsed) const;
};

}  // namespace lap::game
