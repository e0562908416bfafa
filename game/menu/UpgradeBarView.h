#pragma once
// UpgradeBarView: the look of one upgrade row in the garage. It follows the row's level slider
// (which MainMenu reloads from the store every frame): at the cap it shows the "MAX" badge in
// place of the price tag. Display only: it stores nothing and never changes the buy button's
// interactable state (MainMenu does).
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap {
class GameObject;
namespace ui {
class Slider;
}
}  // namespace lap

namespace lap::game {

class UpgradeBarView : public Behaviour {
public:
    Ref<ui::Slider> level;      // the row's level slider (0..1)
    Ref<GameObject> maxBadge;   // shown at the cap
    Ref<GameObject> priceTag;   // shown below the cap
    float cap = 0.9f;           // the level at which purchases stop

    void Update() override;
};

}  // namespace lap::game
