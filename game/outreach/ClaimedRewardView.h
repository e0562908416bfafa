#pragma once
// ClaimedRewardView: the reward chip of one one-time reward button. While the button can still be
// used it shows what the reward pays (e.g. "+1000"); once the reward is used (RewardItems made the
// button non-interactable) it says so, so a claimed reward never reads as still on offer.
// Display only. Main thread only.
#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <string>

namespace lap::ui {
class Button;
class Text;
}  // namespace lap::ui

namespace lap::game {

class ClaimedRewardView : public Behaviour {
public:
    Ref<ui::Button> button;      // the reward's button
    Ref<ui::Text> label;         // the chip's text
    std::string offerText;       // shown while the reward is available ("" : nothing)
    std::string claimedText = "CLAIMED";
    Color offerColor, claimedColor;

    void LateUpdate() override;
};

}  // namespace lap::game
