#pragma once
// Slider: a value in [minValue, maxValue] (clamped; rounded when wholeNumbers), shown by a fill
// rect and a handle. onValueChanged(value) runs only when the value changes. setValue clamps
// first, so a value outside the range stores the nearest bound (the loading bar and the upgrade
// bars rely on this). Changing the range re-clamps the value (and notifies if it changed).
// A min above max is swapped, with a log line.
//
// Pointer: press or drag along the slider's rect sets the value from the pointer position
// (direction LeftToRight by default). Keys: left/right (or down/up for vertical directions)
// step the value by 1 with wholeNumbers, else by a tenth of the range.
// `fillRect` is stretched from the start to the value; `handleRect` is placed at the value.
// Main thread only.
#include "platform/scene/Object.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace lap::ui {

class RectTransform;

enum class SliderDirection : uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    UiEvent<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;

    float value() const { return value_; }
    void setValue(float v);
    void SetValueWithoutNotify(float v);
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool on);
    // (value - min) / (max - min); 0 when the range is empty.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    uint32_t handledEvents() const override;
    void OnUiEvent(EventTriggerType type, PointerEventData& data) override;
    bool OnMove(MoveDirection dir) override;

    // Places fill and handle (also run by the layout pass).
    void UpdateVisuals() override;

private:
    float clampValue(float v) const;
    void set(float v, bool notify);
    void setFromPointer(const PointerEventData& data);
    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    bool whole_ = false;
};

}  // namespace lap::ui
