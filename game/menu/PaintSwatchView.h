#pragma once
// PaintSwatchView: the pictures on the paint shop's texture buttons. Every car has its own
// designs, so whenever the car on display (MainMenu::DefCarNumber) changes, each swatch shows the
// matching texture of that car's Details. Display only.
// Main thread only; a sprite is made only when the car changes.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <array>
#include <functional>
#include <memory>

namespace lap {
class Image;
}

namespace lap::ui {
class Image;
}

namespace lap::game {

class MainMenu;

class PaintSwatchView : public Behaviour {
public:
    Ref<MainMenu> menu;
    std::array<Ref<ui::Image>, 3> body;  // pictures of body1..body3
    std::array<Ref<ui::Image>, 6> tire;  // pictures of tire1..tire6
    // Turns a texture into its button picture (wheel: a tire texture); null shows the texture.
    std::function<std::shared_ptr<Image>(const std::shared_ptr<Image>& texture, bool wheel)> picture;

    void LateUpdate() override;

private:
    int shownCar_ = -1;
};

}  // namespace lap::game
