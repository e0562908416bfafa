/*
 * Derives the chip's text and color from the button's interactable flag on each LateUpdate, so it
 * keeps no claimed state of its own.
 */
#include "game/outreach/ClaimedRewardView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace lap::game {

void ClaimedRewardView::LateUpdate() {
    const ui::Button* b = button.get();
    ui::Text* t = label.get();
    if (b == nullptr || t == nullptr) return;
    const bool claimed = !b->interactable;
    const std::string& want = claimed ? claimedText : offerText;
    if (t->text != want) t->text = want;
    t->color = claimed ? claimedColor : offerColor;
}

}  // namespace lap::game
