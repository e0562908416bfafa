/*
 * Compares the slider's level with the cap each frame and switches two objects in opposite
 * directions.
 */
#include "game/menu/UpgradeBarView.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Slider.h"

namespace lap::game {

void UpgradeBarView::Update() {
    const ui::Slider* s = level.get();
    if (s == nullptr) return;
    const bool full = s->value() >= cap;
    // A level equal to the cap already counts as full; SetActive runs only on a change.
    if (GameObject* b = maxBadge.get(); b != nullptr && b->activeSelf() != full) b->SetActive(full);
    if (GameObject* p = priceTag.get(); p != nullptr && p->activeSelf() == full) p->SetActive(!full);
}

}  // namespace lap::game
