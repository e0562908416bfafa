/*
 * Keeps a list of the enabled controls, reduces pointer and focus state to one visual state, and
 * finds the control a directional move leads to. Pointer events only adjust two counters;
 * TickVisuals later reads them through currentState() and eases the tint and press scale toward
 * the result. Focus is not stored here but asked of the event system each time. The automatic
 * search uses the screen rects of the last layout, so it needs a layout pass to have run first.
 */
#include "platform/ui/Selectable.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lap::ui {

namespace {
// Raw pointers in the order the controls were enabled; OnDisable takes each one out again.
std::vector<Selectable*>& registry() {
    static std::vector<Selectable*> all;
    return all;
}
uint64_t gEnableSerial = 0;

// Leaves `out` untouched on false. The layoutFrame test keeps a control that was never laid out
// from offering its default 100 x 100 box as a real position.
bool rectOf(const Selectable& s, Rect& out) {
    const RectTransform* rt = s.gameObject().GetComponent<RectTransform>();
    if (rt == nullptr || rt->layoutFrame() == 0 || rt->canvas() == nullptr) return false;
    out = rt->screenRect();
    return true;
}

// How far `p` lies outside [lo, hi] (0 inside).
float outside(float p, float lo, float hi) { return p < lo ? lo - p : p > hi ? p - hi : 0.0f; }
}  // namespace

const std::vector<Selectable*>& Selectable::all() { return registry(); }

void Selectable::Awake() {
    // A graphic assigned before Awake is kept.
    if (!targetGraphic) targetGraphic = Ref<Graphic>(gameObject().GetComponent<Graphic>());
}

void Selectable::OnEnable() {
    registry().push_back(this);
    enableSerial_ = ++gEnableSerial;
}

void Selectable::OnDisable() {
    std::erase(registry(), this);
    // Disabled components receive no events, so the matching exit or release would never arrive
    // and the counts would stay raised after re-enabling.
    ClearPointerState();
}

bool Selectable::IsInteractable() const {
    return interactable && isEnabledState() && CanvasGroup::EffectOn(gameObject()).interactable;
}

bool Selectable::isSelected() const {
    const UiSystem* ui = UiSystem::Find();
    return ui != nullptr && ui->eventSystem().currentSelected() == this;
}

// The first match wins, so a focused control that is held down shows Pressed, and focus outranks
// hover.
SelectionState Selectable::currentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ > 0) return SelectionState::Pressed;
    if (isSelected()) return SelectionState::Selected;
    if (pointerInside_ > 0) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    if (UiSystem* ui = UiSystem::Find()) ui->eventSystem().SetSelectedGameObject(&gameObject());
}

Selectable* Selectable::FindSelectable(MoveDirection dir) const {
    switch (navigation.mode) {
        case Navigation::Mode::None: return nullptr;
        case Navigation::Mode::Explicit: {
            const Ref<Selectable>* r = &navigation.selectOnUp;
            switch (dir) {
                case MoveDirection::Up: r = &navigation.selectOnUp; break;
                case MoveDirection::Down: r = &navigation.selectOnDown; break;
                case MoveDirection::Left: r = &navigation.selectOnLeft; break;
                case MoveDirection::Right: r = &navigation.selectOnRight; break;
            }
            Selectable* s = r->get();
            // An empty or non-interactable link ends the move; it does not fall back to the
            // automatic search.
            return (s != nullptr && s->IsInteractable()) ? s : nullptr;
        }
        case Navigation::Mode::Automatic: break;
    }
    Rect fromRect;
    if (!rectOf(*this, fromRect)) return nullptr;
    const Vector2 from = fromRect.center();
    Vector2 axis{0.0f, 0.0f};
    switch (dir) {
        case MoveDirection::Left: axis = {-1.0f, 0.0f}; break;
        case MoveDirection::Right: axis = {1.0f, 0.0f}; break;
        case MoveDirection::Up: axis = {0.0f, 1.0f}; break;
        case MoveDirection::Down: axis = {0.0f, -1.0f}; break;
    }
    const bool horizontal = axis.y == 0.0f;
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    float bestOffset = std::numeric_limits<float>::max();
    for (Selectable* s : registry()) {
        if (s == this || s->navigation.mode == Navigation::Mode::None || !s->IsInteractable()) continue;
        Rect toRect;
        if (!rectOf(*s, toRect)) continue;
        const Vector2 d = toRect.center() - from;
        const float along = Vector2::Dot(d, axis);
        // Centres level to within half a device pixel count as the same row or column.
        if (along <= 0.5f) continue;  // not in that direction
        // The sideways offset counts from this control's centre line to the nearest edge of the
        // other: a wide button over two narrow ones (RESUME over RESTART and MENU) leads down to
        // them, not past them to the next full-width row, whose centre lines up better.
        const float offset = horizontal ? std::fabs(d.y) : std::fabs(d.x);
        const float edge = horizontal ? outside(from.y, toRect.yMin(), toRect.yMax()) : outside(from.x, toRect.xMin(), toRect.xMax());
        // Moving down from centre x 500: a button 100 px below spanning x 300 to 480 has edge 20
        // and scores 140, beating a centred one 220 px below that scores 220.
        const float score = along + 2.0f * edge;
        // On equal scores the better aligned centre wins; if that ties too, the control enabled
        // earlier stays.
        if (score < bestScore || (score == bestScore && offset < bestOffset)) {
            bestScore = score;
            bestOffset = offset;
            best = s;
        }
    }
    return best;
}

uint32_t Selectable::handledEvents() const {
    return EventBit(EventTriggerType::PointerEnter) | EventBit(EventTriggerType::PointerExit) |
           EventBit(EventTriggerType::PointerDown) | EventBit(EventTriggerType::PointerUp);
}

// Counters rather than flags, since several fingers may act at once: with two down, lifting one
// leaves 1 and the control stays Pressed. The clamp at 0 absorbs a release whose press was refused
// or already cleared.
void Selectable::OnUiEvent(EventTriggerType type, PointerEventData&) {
    switch (type) {
        case EventTriggerType::PointerEnter: ++pointerInside_; break;
        case EventTriggerType::PointerExit: pointerInside_ = std::max(0, pointerInside_ - 1); break;
        case EventTriggerType::PointerDown:
            if (IsInteractable()) ++pointerDown_;
            break;
        case EventTriggerType::PointerUp: pointerDown_ = std::max(0, pointerDown_ - 1); break;
        default: break;
    }
}

void Selectable::ClearPointerState() {
    pointerInside_ = 0;
    pointerDown_ = 0;
}

void Selectable::TickVisuals(float dt) {
    const SelectionState state = currentState();
    Color tint = colors.normalColor;
    switch (state) {
        case SelectionState::Normal: tint = colors.normalColor; break;
        case SelectionState::Highlighted: tint = colors.highlightedColor; break;
        case SelectionState::Pressed: tint = colors.pressedColor; break;
        case SelectionState::Selected: tint = colors.selectedColor; break;
        case SelectionState::Disabled: tint = colors.disabledColor; break;
    }
    if (Graphic* g = targetGraphic.get()) {
        // The first tick jumps straight to the state's colour, so a new control does not fade in
        // from white.
        if (!visualsStarted_) g->SetTintImmediate(tint);
        else g->CrossFadeTint(tint, colors.fadeDuration);
        g->TickTint(dt);
    }
    // Press in 70 ms, release in 160 ms (ui design notes).
    const float target = state == SelectionState::Pressed ? pressedScale : 1.0f;
    const float span = std::fabs(1.0f - pressedScale);
    // With a pressedScale of 1 the rate below would be 0 and a leftover scale could never move, so
    // it is set directly.
    if (!visualsStarted_ || span <= 0.0f) {
        visualScale_ = target;
    } else {
        // For pressedScale 0.96 the span is 0.04: shrinking runs at about 0.57 per second, growing
        // back at 0.25.
        const float rate = span / (target < visualScale_ ? 0.07f : 0.16f);
        const float step = rate * std::max(dt, 0.0f);
        // Landing on the target when it is within one step prevents overshoot and jitter.
        if (std::fabs(target - visualScale_) <= step) visualScale_ = target;
        else visualScale_ += target > visualScale_ ? step : -step;
    }
    // Set last, because both the tint and the scale above test it.
    visualsStarted_ = true;
    shownState_ = state;
}

}  // namespace lap::ui
