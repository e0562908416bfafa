#pragma once
// ToggleGroup: makes its toggles exclusive (difficulty, control scheme, quality level).
// When a member turns on, every other member that is on turns off, each notified through its own
// onValueChanged, before the one turned on is notified. allowSwitchOff false: a tap on the member
// that is on keeps it on.
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <vector>

namespace lap::ui {

class Toggle;

class ToggleGroup final : public Behaviour {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // Members that are on, in joining order.
    std::vector<Toggle*> ActiveToggles() const;
    const std::vector<Ref<Toggle>>& toggles() const { return toggles_; }
    void SetAllTogglesOff(bool sendCallback = true);

    // Internal (Toggle).
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    void NotifyToggleOn(Toggle* t, bool sendCallback);

private:
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace lap::ui
