/*
 * Holds a number within a range, moved by pointer, by navigation keys or from code, and mirrors it
 * in the anchors of a fill and a handle. Value changes go through set(), which clamps, drops
 * changes that make no difference, updates the anchors and then notifies if asked. Only anchors
 * are written, so the new look shows after the next layout. Pointer positions travel the other
 * way, through the track's last layout to a 0 to 1 fraction and then to a value.
 */
#include "platform/ui/Slider.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace lap::ui {

float Slider::clampValue(float v) const {
    // NaN has to go first, as std::clamp would pass it through. The clamp also needs min_ <= max_,
    // which the range setters keep by swapping.
    if (std::isnan(v)) v = min_;
    v = std::clamp(v, min_, max_);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify) {
    const float nv = clampValue(v);
    // Compared after clamping, so dragging on beyond an end does not notify again. As value_ is
    // stored before the callback, a listener that sets the same value returns here instead of
    // recursing.
    if (nv == value_) return;
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::SetValueWithoutNotify(float v) { set(v, false); }

void Slider::setMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    // Setting min to 20 on a 0 to 10 slider yields the range 10 to 20, and a value of 5 then
    // becomes 10.
    if (min_ > max_) {
        Log::Warn("slider '{}': min {} above max {}; swapped", gameObject().name, min_, max_);
        std::swap(min_, max_);
    }
    set(value_, true);
    // Needed even when the value stays the same, because its fraction moves: 5 in 0 to 10 sits at
    // 0.5, but in -10 to 10 at 0.75.
    UpdateVisuals();
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    if (min_ > max_) {
        Log::Warn("slider '{}': min {} above max {}; swapped", gameObject().name, min_, max_);
        std::swap(min_, max_);
    }
    set(value_, true);
    UpdateVisuals();
}

void Slider::setWholeNumbers(bool on) {
    whole_ = on;
    set(value_, true);
}

float Slider::normalizedValue() const {
    const float range = max_ - min_;
    // An empty range yields 0 instead of dividing by zero.
    return range > 0.0f ? (value_ - min_) / range : 0.0f;
}

void Slider::setNormalizedValue(float t) {
    // Without this check a NaN would survive the clamp and reset the slider to its minimum.
    if (std::isnan(t)) return;
    setValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
    const float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // p is measured from the left or bottom edge. RightToLeft at t = 0.25 gives p = 0.75: the fill
    // spans anchors 0.75 to 1 and the handle sits at 0.75.
    const float p = reversed ? 1.0f - t : t;
    if (RectTransform* f = fillRect.get()) {
        if (horizontal) {
            f->anchorMin = {reversed ? p : 0.0f, 0.0f};
            f->anchorMax = {reversed ? 1.0f : p, 1.0f};
        } else {
            f->anchorMin = {0.0f, reversed ? p : 0.0f};
            f->anchorMax = {1.0f, reversed ? 1.0f : p};
        }
    }
    if (RectTransform* h = handleRect.get()) {
        const Vector2 a = horizontal ? Vector2{p, 0.5f} : Vector2{0.5f, p};
        h->anchorMin = a;
        h->anchorMax = a;
    }
}

void Slider::setFromPointer(const PointerEventData& data) {
    // The track is the fill's parent when there is a fill, else the slider itself.
    const RectTransform* track = nullptr;
    // The fill itself cannot serve as the track, since it resizes with the value and the scale
    // would shift under the finger.
    if (RectTransform* f = fillRect.get())
        if (Transform* p = f->transform().parent()) track = p->gameObject().GetComponent<RectTransform>();
    if (track == nullptr) track = gameObject().GetComponent<RectTransform>();
    if (track == nullptr) return;
    Vector2 local;
    if (!track->ScreenToLocal(data.position, local)) return;
    const Rect& r = track->rect();
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const float len = horizontal ? r.width : r.height;
    if (!(len > 0.0f)) return;
    // On a track 200 wide with a centred pivot, xMin is -100, so a local x of 50 gives 0.75.
    // Points beyond the ends are clamped by setNormalizedValue.
    float t = horizontal ? (local.x - r.xMin()) / r.width : (local.y - r.yMin()) / r.height;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    setNormalizedValue(t);
}

uint32_t Slider::handledEvents() const {
    return Selectable::handledEvents() | EventBit(EventTriggerType::BeginDrag) | EventBit(EventTriggerType::Drag);
}

void Slider::OnUiEvent(EventTriggerType type, PointerEventData& data) {
    // Runs before the interactable check so that exits and releases are still counted when the
    // widget is disabled mid-press.
    Selectable::OnUiEvent(type, data);
    if (!IsInteractable()) return;
    if (type == EventTriggerType::PointerDown || type == EventTriggerType::BeginDrag || type == EventTriggerType::Drag)
        setFromPointer(data);
}

bool Slider::OnMove(MoveDirection dir) {
    if (!IsInteractable()) return false;
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    float sign = 0.0f;
    if (horizontal && dir == MoveDirection::Right) sign = 1.0f;
    if (horizontal && dir == MoveDirection::Left) sign = -1.0f;
    if (!horizontal && dir == MoveDirection::Up) sign = 1.0f;
    if (!horizontal && dir == MoveDirection::Down) sign = -1.0f;
    // A key across the slider's axis is not consumed, so focus can move on to a neighbour.
    if (sign == 0.0f) return false;
    // Keys follow the screen direction: on a RightToLeft slider, Left raises the value.
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) sign = -sign;
    const float step = whole_ ? 1.0f : (max_ - min_) * 0.1f;
    // At either end the clamp leaves the value unchanged, yet the key still counts as consumed and
    // focus stays here.
    setValue(value_ + sign * step);
    return true;
}

}  // namespace lap::ui
