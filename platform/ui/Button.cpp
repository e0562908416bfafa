/*
 * Turns clicks, submits and scripted presses into onClick calls by sending them all through
 * Press(), which checks IsInteractable() first.
 */
#include "platform/ui/Button.h"

#include "platform/scene/GameObject.h"

namespace lap::ui {

bool Button::Press() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

bool Button::PressByName(std::string_view name) {
    GameObject* go = GameObject::Find(name);
    if (go == nullptr) return false;
    Button* b = go->GetComponent<Button>();
    return b != nullptr && b->Press();
}

// EventSystem sends only events whose bit is in this mask, so OnUiEvent depends on both bits added
// here.
uint32_t Button::handledEvents() const {
    return Selectable::handledEvents() | EventBit(EventTriggerType::PointerClick) | EventBit(EventTriggerType::Submit);
}

void Button::OnUiEvent(EventTriggerType type, PointerEventData& data) {
    Selectable::OnUiEvent(type, data);
    if (type == EventTriggerType::PointerClick) Press();
    else if (type == EventTriggerType::Submit) OnSubmit();
}

void Button::OnSubmit() { Press(); }

}  // namespace lap::ui
