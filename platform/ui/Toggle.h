#pragma once
// Toggle: an on/off switch. onValueChanged(isOn) runs ONLY when the state actually changes -
// setting the state it already has notifies nobody (the menu relies on this: a start-up switch
// to the state the scene already shows stores nothing). SetIsOnWithoutNotify changes the state
// silently (scene building, restoring).
//
// A tap or Submit flips it (when interactable). In a ToggleGroup, turning one on first turns the
// group's other toggles off (each notified), then notifies the one turned on; unless the group
// allows switch-off, a tap on the one that is on leaves it on; setIsOn(false) from code is always
// obeyed.
// `graphic` (the check mark / knob) is shown only while on, `offGraphic` only while off: a graphic
// on its own object shows and hides that object with everything below it; a graphic on the
// toggle's own object is enabled and disabled.
// Main thread only.
#include "platform/scene/Object.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace lap::ui {

class ToggleGroup;

class Toggle : public Selectable {
public:
    UiEvent<bool> onValueChanged;
    Ref<Graphic> graphic;
    Ref<Graphic> offGraphic;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* group() const { return group_.get(); }
    // Joins `g` (null leaves the current group).
    void SetGroup(ToggleGroup* g);

    uint32_t handledEvents() const override;
    void OnUiEvent(EventTriggerType type, PointerEventData& data) override;
    void OnSubmit() override;
    // Shows the graphic that matches the state (also run by the layout pass).
    void UpdateVisuals() override { applyGraphics(); }

protected:
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void set(bool on, bool notify);
    void applyGraphics();
    void userToggle();
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

}  // namespace lap::ui
