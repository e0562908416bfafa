#pragma once
// Pointer events: what the EventSystem tells UI components about a finger or the mouse.
//
// Semantics (per pointer; several fingers at once are independent):
//   PointerEnter / PointerExit  the pointer moved onto / off an object (and its ancestors)
//   PointerDown   a press began over the object (sent to the nearest object, from the hit one
//                 up through its parents, that handles it)
//   BeginDrag     the pressed pointer moved more than EventSystem::dragThreshold device px
//                 (sent to the nearest object handling drags); then
//   Drag          every frame in which the dragged pointer moved
//   EndDrag       the dragged pointer was released (or cancelled)
//   PointerUp     the press ended (released or cancelled), to the object that got PointerDown,
//                 wherever the pointer is now
//   PointerClick  released over the object it pressed (and not cancelled)
//   Submit        keyboard/gamepad press of the focused object; Select / Deselect focus changes
// Positions are screen device pixels, origin bottom-left, y up (the same space as a UI object's
// Transform world position).
// Main thread only: the events point at live scene objects.
#include "platform/core/Vector2.h"
#include "platform/scene/Object.h"

#include <cstdint>

namespace lap {
class GameObject;
}

namespace lap::ui {

enum class EventTriggerType : uint8_t {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    BeginDrag,
    Drag,
    EndDrag,
    Submit,
    Select,
    Deselect,
};
inline constexpr int kEventTriggerTypeCount = 11;
constexpr uint32_t EventBit(EventTriggerType t) { return 1u << static_cast<uint32_t>(t); }

enum class PointerPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct PointerEventData {
    int pointerId = 0;           // touch finger id; the mouse is kMousePointerId
    Vector2 position;            // now
    Vector2 delta;               // since the previous event of this pointer
    Vector2 pressPosition;       // where the press began
    bool dragging = false;
    bool used = false;           // set by Use(); informative, delivery continues
    Ref<GameObject> pointerEnter;  // object under the pointer
    Ref<GameObject> pointerPress;  // object that took PointerDown
    Ref<GameObject> pointerDrag;   // object that takes the drag events

    void Use() { used = true; }
};

inline constexpr int kMousePointerId = -1;

// Implemented by components that take UI events (Selectable, EventTrigger, game widgets).
// Only components that are enabled and on active objects receive events.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // Bits (EventBit) of the events this component handles.
    virtual uint32_t handledEvents() const = 0;
    virtual void OnUiEvent(EventTriggerType type, PointerEventData& data) = 0;
};

}  // namespace lap::ui
