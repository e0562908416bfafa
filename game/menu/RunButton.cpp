#include "game/menu/RunButton.h"

#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"

namespace lap::game {

bool RunButton::BackKeyDown() { return Input::GetKeyDown(KeyCode::Escape); }

void RunButton::Update() {
    if (!BackKeyDown()) return;
    // Press() fires only an interactable button: a used reward or a button behind a dialog stays
    // silent, as it would for a tap.
    if (ui::Button* button = GetComponent<ui::Button>()) button->Press();
}

}  // namespace lap::game
