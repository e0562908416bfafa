#pragma once
// EventSystem: routes pointers (touches, and the mouse as a touch) and keyboard/gamepad focus to
// the UI. One per UiSystem, fed once per frame from UiSystem::OnInputPoll after the layout.
//
// Pointers: each pointer id is independent (a finger on the steering control and another on the
// pedal work at the same time). A press goes to the top-most raycast-target graphic under it
// (canvases by sorting order, later siblings above earlier; CanvasGroups with blocksRaycasts false
// are skipped), then up from that object to the nearest handler - see PointerEvents.h for the
// event order. A press, drag and release stay with the objects that took them even when the
// finger leaves them. An object hidden mid-press gets no further events; its pointer state ends.
//
// Focus: arrows / d-pad move focus (Selectable navigation), Tab / Shift+Tab step through the
// usable selectables in reading order (higher canvases first, then top to bottom, left to right,
// wrapping), Submit (Return, Space, pad A) presses the focused widget; Back/Escape/B is left to
// the game. With nothing focused, the first move key focuses an `autoFocus` selectable, else the
// top-left-most one. When the focused widget goes away (hidden, disabled, non-interactable), focus
// returns to the most recent earlier focus that is still usable (closing a panel refocuses its
// opener); a panel that opens again takes the focus back to the button the player left it by
// rather than to its `autoFocus` one. The focus ring is visible after any key or pad button and
// hidden after pointer input (focusVisible()); the first key after pointer input only shows it.
// Focus keeps to the top layer: only the highest canvas with usable selectables (a form over the
// menu, the pause panel over the HUD) takes it, and a layer opening over the focused widget takes
// the focus. Main thread only.
#include "platform/core/Vector2.h"
#include "platform/scene/Object.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Selectable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lap {
class GameObject;
}

namespace lap::ui {

class Graphic;

// One pointer's state this frame as the input layer reports it.
struct UiPointerSample {
    int pointerId = 0;
    PointerPhase phase = PointerPhase::Began;
    Vector2 position;  // device px, bottom-left origin, y up
};

// Everything the UI reads from input in one frame.
struct UiInputFrame {
    std::vector<UiPointerSample> pointers;
    bool hoverValid = false;  // a mouse is present: hover highlights follow hoverPosition
    Vector2 hoverPosition;
    // Key edges this frame (pressed down this frame). next/previous: Tab and Shift+Tab.
    bool up = false, down = false, left = false, right = false, submit = false;
    bool next = false, previous = false;
    bool keyInput = false;  // some keyboard key or pad button went down: the focus ring shows

    void clear() {
        pointers.clear();
        hoverValid = false;
        up = down = left = right = submit = false;
        next = previous = keyInput = false;
    }
};

// Draw-order entry of a hit-testable graphic, built by the layout pass.
struct RaycastEntry {
    Graphic* graphic = nullptr;
    int canvasOrder = 0;  // position of its canvas in draw order
};

class EventSystem {
public:
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    float dragThreshold = 10.0f;       // device px a press must travel before it drags
    bool sendNavigationEvents = true;  // arrows/d-pad/submit drive focus

    // One frame of input, after layout (`targets` is the draw-ordered list of hit candidates).
    void Process(const UiInputFrame& frame, const std::vector<RaycastEntry>& targets);

    // Top-most raycast target under a screen point (null when none). The object returned is the
    // graphic's object, not the handler's. Uses the hit candidates of the UiSystem's layout, which
    // hold from its input poll (or a Layout() call) until the end of that frame.
    GameObject* RaycastTop(Vector2 screenPoint) const;
    // True while the pointer is pressed on, or (for the mouse) hovering over, a UI target.
    bool IsPointerOverUi(int pointerId) const;
    int pressedPointerCount() const;

    GameObject* currentSelectedGameObject() const;
    Selectable* currentSelected() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);
    bool focusVisible() const { return focusVisible_; }
    void Move(MoveDirection dir);
    // Tab (+1) and Shift+Tab (-1): the next or previous usable selectable in reading order.
    void Step(int direction);
    void Submit();

    // Drops every pointer and the focus without sending events (scene unload). Whether the ring
    // shows is kept, so a keyboard or pad player's next scene opens on its first choice.
    void Reset();

private:
    struct PointerState {
        int id = 0;
        bool active = false;
        Vector2 position, pressPosition, lastPosition;
        bool dragging = false;
        Ref<GameObject> enter, press, drag;
        bool seen = false;  // reported by the input this frame
    };
    PointerState* findPointer(int id);
    PointerState* addPointer(int id);
    void pointerBegan(PointerState& p, Vector2 pos);
    void pointerMoved(PointerState& p, Vector2 pos);
    void pointerEnded(PointerState& p, Vector2 pos, bool canceled);
    void updateHover(PointerState& p, GameObject* hit);
    void hover(Vector2 pos);
    void validateSelection();
    Selectable* pickInitialSelection() const;
    void setSelected(Selectable* s, bool record);
    // Focus stays in the top layer: only usable selectables on the highest canvas that has any
    // (an open form over the menu, the pause panel over the HUD) take it.
    void findTopLayer();
    bool focusable(const Selectable* s) const;
    void fill(PointerEventData& d, const PointerState& p) const;

    const std::vector<RaycastEntry>* targets_ = nullptr;
    std::array<PointerState, 12> pointers_{};
    PointerState mouse_{};
    Ref<Selectable> selected_;
    std::vector<Ref<Selectable>> history_;
    std::vector<Selectable*> order_;  // scratch of Step
    int topLayer_ = INT32_MIN;        // sorting order of the top layer, this frame
    bool focusVisible_ = false;
    uint64_t lastAutoSerial_ = 0;
    bool warnedTooMany_ = false;
};

}  // namespace lap::ui
