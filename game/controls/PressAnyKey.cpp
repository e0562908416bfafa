/*
 * Each frame brings the prompt text up to date, pressed or not, before passing a key or pad press
 * to the Button.
 */
#include "game/controls/PressAnyKey.h"

#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace lap::game {

void PressAnyKey::Update() {
    if (ui::Text* t = prompt.get()) {
        const std::string& wanted = Input::touchScreen() ? touchText : keyText;
        if (t->text != wanted) t->text = wanted;
    }
    // Escape vetoes the whole frame, even when another key goes down with it.
    if (!Input::anyKeyOrPadButtonDown() || Input::GetKeyDown(KeyCode::Escape)) return;
    if (ui::Button* button = GetComponent<ui::Button>()) button->Press();
}

}  // namespace lap::game
