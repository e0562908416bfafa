#pragma once
// Selectable: the base of the widgets a player works (Button, Toggle, Slider): interactable
// state, pointer states with a colour tint on the target graphic, a pressed scale, and
// keyboard/gamepad focus navigation.
//
// Interactable = `interactable` AND every CanvasGroup above allows interaction AND the component
// is enabled on an active object. A widget that is not interactable shows the disabled tint,
// ignores pointers and Submit, and cannot take focus.
//
// States and looks (tints multiply the target graphic's colour; eased over fadeDuration seconds
// of unscaled time, so they also work while the game is paused at time scale 0):
//   Normal; Highlighted (pointer over it) and Selected (focused): fill 8% lighter;
//   Pressed: 10% darker and drawn scaled by pressedScale about the pivot (hit area unchanged);
//   Disabled: 40% opacity.
// Navigation (EventSystem::Move): Automatic picks the nearest interactable selectable in the
// direction by distance along the axis + 2 x the cross offset (rect centres); Explicit uses the
// selectOn* references; None never takes focus by navigation (HUD touch controls should say so).
// Main thread only.
#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"
#include "platform/ui/PointerEvents.h"

#include <cstdint>
#include <vector>

namespace lap::ui {

class Graphic;

enum class SelectionState : uint8_t { Normal, Highlighted, Pressed, Selected, Disabled };
enum class MoveDirection : uint8_t { Left, Up, Right, Down };

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{1.08f, 1.08f, 1.08f, 1.0f};
    Color pressedColor{0.9f, 0.9f, 0.9f, 1.0f};
    Color selectedColor{1.08f, 1.08f, 1.08f, 1.0f};
    Color disabledColor{1.0f, 1.0f, 1.0f, 0.4f};
    float fadeDuration = 0.1f;  // seconds, unscaled
};

class Selectable;

struct Navigation {
    enum class Mode : uint8_t { None, Automatic, Explicit };
    Mode mode = Mode::Automatic;
    Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
};

class Selectable : public Behaviour, public PointerHandler {
public:
    ~Selectable() override = default;

    bool interactable = true;
    Ref<Graphic> targetGraphic;  // defaults at Awake to a Graphic on the same object
    ColorBlock colors;
    Navigation navigation;
    float pressedScale = 0.94f;
    // Preferred focus of its panel: when nothing is focused and a navigation key arrives, an
    // active `autoFocus` selectable is chosen first (a panel opens on its primary button).
    bool autoFocus = false;

    // interactable, the CanvasGroups above, enabled and active.
    bool IsInteractable() const;
    SelectionState currentState() const;
    bool isPointerInside() const { return pointerInside_ > 0; }
    bool isPointerDown() const { return pointerDown_ > 0; }
    bool isSelected() const;
    // Current visual scale (pressedScale while pressed, eased), applied when drawing.
    float visualScale() const { return visualScale_; }

    // Focus this selectable through the current UiSystem's EventSystem (no-op if there is none
    // or it cannot take focus).
    void Select();
    // The selectable navigation would pick from here in a direction (null when none).
    Selectable* FindSelectable(MoveDirection dir) const;

    // Keyboard/gamepad: the focused widget was pressed (Return, Space, pad A).
    virtual void OnSubmit() {}
    // A move key while focused; return true to consume it (a Slider steps its value instead of
    // moving focus), false to let focus move.
    virtual bool OnMove(MoveDirection) { return false; }

    // PointerHandler: Enter, Exit, Down, Up (and whatever subclasses add).
    uint32_t handledEvents() const override;
    void OnUiEvent(EventTriggerType type, PointerEventData& data) override;

    // Every enabled selectable on an active object, in enable order (navigation candidates).
    static const std::vector<Selectable*>& all();

    // Internal: once per frame by UiSystem (state tint and pressed-scale easing).
    void TickVisuals(float unscaledDt);
    // Internal: the layout pass calls this before laying out the widget's children, so parts that
    // follow the widget's value (a slider's fill, a toggle's check mark) are placed or shown.
    virtual void UpdateVisuals() {}
    // Internal: the pointer that pressed this widget was cancelled or its object hidden.
    void ClearPointerState();
    // Internal: increases each time a selectable is enabled (a panel with an autoFocus button opened).
    uint64_t enableSerial() const { return enableSerial_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    int pointerInside_ = 0;
    int pointerDown_ = 0;
    float visualScale_ = 1.0f;
    SelectionState shownState_ = SelectionState::Normal;
    bool visualsStarted_ = false;
    uint64_t enableSerial_ = 0;
};

}  // namespace lap::ui
