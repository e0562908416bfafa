#pragma once
// EventTrigger: a list of (event type, callback) entries on a UI object; each pointer event of
// a listed type runs the callbacks of every matching entry, in list order, with the pointer data
// (position, delta, pointerId, pressPosition, Use()). Entries are appended with Add / AddListener.
// The object needs a raycast-target graphic (or one below it) for pointer events to reach it.
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

#include <deque>
#include <functional>

namespace lap::ui {

class EventTrigger final : public Behaviour, public PointerHandler {
public:
    struct Entry {
        EventTriggerType eventID;
        UiEvent<PointerEventData&> callback;
    };
    // A deque, so entries stay in place when a callback appends another entry.
    std::deque<Entry> triggers;

    // Appends an entry and returns it.
    Entry& Add(EventTriggerType type);
    // Appends an entry with one listener.
    void AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn);

    uint32_t handledEvents() const override;
    void OnUiEvent(EventTriggerType type, PointerEventData& data) override;
};

}  // namespace lap::ui
