/*
 * Holds the member toggles as checked handles and switches them through Toggle::set, which calls
 * back into NotifyToggleOn when a member turns on.
 */
#include "platform/ui/ToggleGroup.h"

#include "platform/ui/Toggle.h"

#include <algorithm>

namespace lap::ui {

void ToggleGroup::RegisterToggle(Toggle* t) {
    for (const auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    // Entries whose toggle no longer exists are dropped along the way.
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return r.get() == nullptr || r.get() == t; });
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& r) { return r && r->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& r : toggles_)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool previous = allowSwitchOff;
    // Toggle::set does not read this flag, only userToggle does, so it matters just for a tap or
    // submit run from a callback.
    allowSwitchOff = true;
    for (size_t i = 0; i < toggles_.size(); ++i)
        if (Toggle* t = toggles_[i].get()) t->set(false, sendCallback);
    allowSwitchOff = previous;
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
    // By index and through checked handles: a handler may hide or destroy toggles.
    for (size_t i = 0; i < toggles_.size(); ++i) {
        Toggle* t = toggles_[i].get();
        // Turning a toggle off does not re-enter this method, since set calls it only when turning
        // on.
        if (t != nullptr && t != on && t->isOn()) t->set(false, sendCallback);
    }
}

}  // namespace lap::ui
