#pragma once
// Button: runs onClick when tapped (pressed and released over it), when focused and submitted
// (Return, Space, pad A), or when Press() is called - in every case only while interactable
// (see Selectable). onClick.Invoke() runs the listeners unconditionally; game code that "presses"
// a button on the player's behalf should call Press() so a disabled button stays disabled.
// Main thread only.
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

#include <string_view>

namespace lap::ui {

class Button : public Selectable {
public:
    UiEvent<> onClick;

    // Fires onClick if the button is interactable (active, enabled, `interactable`, CanvasGroups
    // allow it). Returns whether it fired.
    bool Press();
    // Finds an active object called `name` carrying a Button and presses it. False when there is
    // none or it is not interactable (tests, the back key, scripted play).
    static bool PressByName(std::string_view name);

    uint32_t handledEvents() const override;
    void OnUiEvent(EventTriggerType type, PointerEventData& data) override;
    void OnSubmit() override;
};

}  // namespace lap::ui
