#include "game/menu/RunButton.h"

#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/services/ServicesSystem.h"
#include "platform/ui/Button.h"

namespace lap::game {

bool RunButton::BackKeyDown() { return Input::GetKeyDown(KeyCode::Escape); }

void RunButton::Update() {
    if (!BackKeyDown()) return;
    // The covered flag is set at the end of a frame, so it holds for the whole frame: the video's
    // close button and a menu button beneath never both take the same press.
    if (!onCover && Services::screenCovered()) return;
    // Press() fires only an interactable button: a used reward or a button behind a dialog stays
    // silent, as it would for a tap.
    if (ui::Button* button = GetComponent<ui::Button>()) button->Press();
}

}  // namespace lap::game
