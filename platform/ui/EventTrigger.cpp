#include "platform/ui/EventTrigger.h"

namespace lap::ui {

EventTrigger::Entry& EventTrigger::Add(EventTriggerType type) {
    triggers.push_back(Entry{type, {}});
    return triggers.back();
}

void EventTrigger::AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn) {
    Add(type).callback.AddListener(std::move(fn));
}

uint32_t EventTrigger::handledEvents() const {
    uint32_t bits = 0;
    for (const Entry& e : triggers) bits |= EventBit(e.eventID);
    return bits;
}

void EventTrigger::OnUiEvent(EventTriggerType type, PointerEventData& data) {
    // By index: a callback may append entries (they first run on the next event).
    const size_t n = triggers.size();
    for (size_t i = 0; i < n && i < triggers.size(); ++i)
        if (triggers[i].eventID == type) triggers[i].callback.Invoke(data);
}

}  // namespace lap::ui
