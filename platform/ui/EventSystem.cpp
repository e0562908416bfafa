/*
 * Turns each frame's pointer samples and key flags into events on UI objects, and keeps track of
 * which widget has the focus. Process() drives it: samples go through the began, moved and ended
 * steps, unreported pointers are cancelled, mouse hover is updated, and then the focus is repaired
 * and moved. Hits come from the raycast list passed to Process(), and events go out through
 * execute(), which calls the matching handlers of one object. Focus checks compare a widget's
 * canvas with topLayer_, so findTopLayer() has to run before them whenever the UI may have
 * changed.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace lap::ui {

namespace {

// An object waiting to be destroyed counts as gone already, so it gets no further events, hits or
// handler lookups.
bool live(const GameObject* go) { return go != nullptr && go->activeInHierarchy() && !go->isDestroyPending(); }

// The handlers of `type` on one object (enabled components only).
int handlersOn(GameObject& go, EventTriggerType type, PointerHandler* out[8]) {
    int n = 0;
    const uint32_t bit = EventBit(type);
    for (const auto& c : go.components()) {
        if (!c->isEnabledState()) continue;
        auto* h = dynamic_cast<PointerHandler*>(c.get());
        // The caller's array holds eight, so further handlers of the same type on one object are
        // left out, in component order.
        if (h != nullptr && (h->handledEvents() & bit) != 0 && n < 8) out[n++] = h;
    }
    return n;
}

bool hasHandler(GameObject& go, EventTriggerType type) {
    PointerHandler* hs[8];
    return handlersOn(go, type, hs) > 0;
}

// Sends `type` to every handler on `go`; true when there was one.
bool execute(GameObject* go, EventTriggerType type, PointerEventData& d) {
    if (!live(go)) return false;
    PointerHandler* hs[8];
    const int n = handlersOn(*go, type, hs);
    // Through checked handles: a handler may disable or destroy the next one.
    Ref<GameObject> keep(go);
    for (int i = 0; i < n; ++i) {
        // Handlers run game code, so the object is checked again before each call; once it is
        // hidden or destroyed the remaining handlers are not called.
        if (!keep || !live(keep.get())) break;
        hs[i]->OnUiEvent(type, d);
    }
    // Tells that handlers were found, even if the loop stopped before reaching the last one.
    return n > 0;
}

GameObject* findHandler(GameObject* from, EventTriggerType type) {
    // Bubbles up from the hit object to the nearest live ancestor that handles the type, so a tap
    // on a label reaches the button around it. Starting from null gives null.
    for (GameObject* g = from; g != nullptr; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (live(g) && hasHandler(*g, type)) return g;
    return nullptr;
}

GameObject* parentOf(GameObject* g) { return g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr; }

// Whether a widget could take the focus, leaving aside what covers it. A true result also
// guarantees a RectTransform with a canvas, which canvasOrder() dereferences without checking, so
// this test has to come first.
bool usable(const Selectable* s) {
    if (s == nullptr || s->navigation.mode == Navigation::Mode::None || !s->IsInteractable()) return false;
    const RectTransform* rt = s->gameObject().GetComponent<RectTransform>();
    return rt != nullptr && rt->canvas() != nullptr;
}

int canvasOrder(const Selectable* s) { return s->gameObject().GetComponent<RectTransform>()->canvas()->sortingOrder; }

}  // namespace

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

// Finds the highest sortingOrder that holds a usable widget. With usable buttons on canvases of
// order 0 and 10 it gives 10, so only the order 10 buttons can be focused until that panel closes.
// With no usable widget it stays at INT32_MIN.
void EventSystem::findTopLayer() {
    topLayer_ = INT32_MIN;
    for (const Selectable* s : Selectable::all())
        if (usable(s)) topLayer_ = std::max(topLayer_, canvasOrder(s));
}

// Accepts null (false). The answer is only as fresh as the last findTopLayer().
bool EventSystem::focusable(const Selectable* s) const { return usable(s) && canvasOrder(s) >= topLayer_; }

// Takes a snapshot of the pointer for one event and clears `used`. Callers fill again after
// changing the pointer's state or sending an event, or the next handler would see old values.
void EventSystem::fill(PointerEventData& d, const PointerState& p) const {
    d.pointerId = p.id;
    d.position = p.position;
    d.delta = p.position - p.lastPosition;
    d.pressPosition = p.pressPosition;
    d.dragging = p.dragging;
    d.used = false;
    d.pointerEnter = p.enter;
    d.pointerPress = p.press;
    d.pointerDrag = p.drag;
}

EventSystem::PointerState* EventSystem::findPointer(int id) {
    for (PointerState& p : pointers_)
        if (p.active && p.id == id) return &p;
    return nullptr;
}

// Hands out a cleared slot that still counts as free: pointerBegan() must mark it active before
// another pointer is added. Null when all slots are taken.
EventSystem::PointerState* EventSystem::addPointer(int id) {
    for (PointerState& p : pointers_)
        if (!p.active) {
            p = PointerState{};
            p.id = id;
            return &p;
        }
    if (!warnedTooMany_) {
        warnedTooMany_ = true;
        Log::Warn("UI: more than {} pointers at once; the extra ones are ignored", pointers_.size());
    }
    return nullptr;
}

// Uses the list given to the latest Process() and finds nothing before the first one.
GameObject* EventSystem::RaycastTop(Vector2 pos) const {
    if (targets_ == nullptr) return nullptr;
    // Goes from the back, so where graphics overlap the later entry wins.
    for (auto it = targets_->rbegin(); it != targets_->rend(); ++it) {
        const Graphic* g = it->graphic;
        // The list was built before this frame's handlers ran, so each entry is tested again for
        // having been disabled, hidden or destroyed since.
        if (g == nullptr || !g->raycastTarget || !g->isEnabledState() || !live(&g->gameObject())) continue;
        if (!g->HitTest(pos)) continue;
        if (!CanvasGroup::EffectOn(g->gameObject()).blocksRaycasts) continue;
        return &g->gameObject();
    }
    return nullptr;
}

// Moves the hover from the old object to `hit`, either of which may be null. Going from button A
// to button B in the same panel sends exit to A and enter to B, and nothing to the panel. Without
// a shared ancestor both chains are walked to the root.
void EventSystem::updateHover(PointerState& p, GameObject* hit) {
    GameObject* old = p.enter.get();
    if (old == hit) return;
    // The deepest common ancestor keeps its hover; below it objects are left and entered.
    GameObject* common = nullptr;
    for (GameObject* a = old; a != nullptr && common == nullptr; a = parentOf(a))
        for (GameObject* b = hit; b != nullptr; b = parentOf(b))
            if (a == b) {
                common = a;
                break;
            }
    PointerEventData d;
    fill(d, p);
    for (GameObject* a = old; a != nullptr && a != common; a = parentOf(a)) execute(a, EventTriggerType::PointerExit, d);
    p.enter = Ref<GameObject>(hit);
    d.pointerEnter = p.enter;
    for (GameObject* b = hit; b != nullptr && b != common; b = parentOf(b)) execute(b, EventTriggerType::PointerEnter, d);
}

void EventSystem::pointerBegan(PointerState& p, Vector2 pos) {
    p.active = true;
    p.seen = true;
    p.position = p.pressPosition = p.lastPosition = pos;
    p.dragging = false;
    focusVisible_ = false;
    GameObject* hit = RaycastTop(pos);
    updateHover(p, hit);

    // Focus follows the press: a selectable that can take focus takes it, anything else clears it.
    Selectable* sel = nullptr;
    for (GameObject* g = hit; g != nullptr && sel == nullptr; g = parentOf(g))
        if (auto* s = g->GetComponent<Selectable>(); s != nullptr && s->isEnabledState()) sel = s;
    // A press that hits no UI at all leaves the selection as it was; only the ring is hidden.
    if (hit != nullptr) setSelected(usable(sel) ? sel : nullptr, usable(sel));

    PointerEventData d;
    fill(d, p);
    // The press belongs to the nearest PointerDown handler or, without one, to the nearest
    // PointerClick handler, so a widget that handles only clicks can still be clicked on release.
    GameObject* press = findHandler(hit, EventTriggerType::PointerDown);
    if (press != nullptr) execute(press, EventTriggerType::PointerDown, d);
    else press = findHandler(hit, EventTriggerType::PointerClick);
    p.press = Ref<GameObject>(press);
    // One object gets the whole drag. An object handling Drag is preferred, even if a nearer one
    // handles only BeginDrag or EndDrag.
    GameObject* drag = findHandler(hit, EventTriggerType::Drag);
    if (drag == nullptr) drag = findHandler(hit, EventTriggerType::BeginDrag);
    if (drag == nullptr) drag = findHandler(hit, EventTriggerType::EndDrag);
    p.drag = Ref<GameObject>(drag);
}

void EventSystem::pointerMoved(PointerState& p, Vector2 pos) {
    // Set before the early return, or Process() would cancel a finger that is merely held still.
    p.seen = true;
    if (pos == p.position) return;
    p.lastPosition = p.position;
    p.position = pos;
    updateHover(p, RaycastTop(pos));
    GameObject* drag = p.drag.get();
    if (drag == nullptr) return;
    if (!live(drag)) {
        p.drag.reset();
        return;
    }
    PointerEventData d;
    // The distance is measured from the press point, so slow movement adds up: with a threshold of
    // 10, two moves of 6 in one direction start the drag on the second, at 12. BeginDrag and the
    // first Drag then go out in the same call.
    if (!p.dragging && (pos - p.pressPosition).magnitude() >= dragThreshold) {
        fill(d, p);
        execute(drag, EventTriggerType::BeginDrag, d);
        p.dragging = true;
    }
    if (p.dragging) {
        // A drag that starts on a button inside a draggable list takes the press away from the
        // button. When the same object has both, the press stays and the release can still click
        // it.
        if (p.press.get() != nullptr && p.press.get() != drag) {
            // Dragging something else than what was pressed ends the press (no click).
            fill(d, p);
            execute(p.press.get(), EventTriggerType::PointerUp, d);
            p.press.reset();
        }
        fill(d, p);
        d.dragging = true;
        execute(drag, EventTriggerType::Drag, d);
    }
}

// Finishes a pointer in a fixed order: PointerUp, then the click, EndDrag, hover exit, and last
// the slot is freed. A cancelled pointer gets all of these but the click.
void EventSystem::pointerEnded(PointerState& p, Vector2 pos, bool canceled) {
    // Handles the way to the release point as a normal move first, so the drag target receives the
    // last stretch before EndDrag.
    if (pos != p.position) pointerMoved(p, pos);
    p.lastPosition = p.position;
    PointerEventData d;
    fill(d, p);
    GameObject* press = p.press.get();
    if (press != nullptr) execute(press, EventTriggerType::PointerUp, d);
    if (!canceled && press != nullptr) {
        // Casts again after PointerUp, whose handlers may have changed the UI. The click needs the
        // handler now under the pointer to be the pressed object, so sliding off a button before
        // letting go does not click it.
        GameObject* clickHandler = findHandler(RaycastTop(pos), EventTriggerType::PointerClick);
        if (clickHandler == press) {
            fill(d, p);
            execute(press, EventTriggerType::PointerClick, d);
        }
    }
    if (p.dragging) {
        if (GameObject* drag = p.drag.get()) {
            fill(d, p);
            execute(drag, EventTriggerType::EndDrag, d);
        }
    }
    updateHover(p, nullptr);  // a lifted finger hovers nothing
    p = PointerState{};
}

// Keeps a pointer to `targets`, not a copy, and RaycastTop() reads it between calls too, so the
// list must stay alive until the next Process().
void EventSystem::Process(const UiInputFrame& frame, const std::vector<RaycastEntry>& targets) {
    targets_ = &targets;
    for (PointerState& p : pointers_) p.seen = false;

    for (const UiPointerSample& s : frame.pointers) {
        // A pointer whose only sample is skipped here stays unseen, so the sweep below cancels it
        // at its last good position.
        if (!std::isfinite(s.position.x) || !std::isfinite(s.position.y)) continue;
        PointerState* p = findPointer(s.pointerId);
        switch (s.phase) {
            case PointerPhase::Began:
                if (p != nullptr) pointerEnded(*p, p->position, true);  // its end was never reported
                if ((p = addPointer(s.pointerId)) != nullptr) pointerBegan(*p, s.position);
                break;
            case PointerPhase::Moved:
            case PointerPhase::Stationary:
                if (p == nullptr) {
                    // A pointer first heard of in the middle of its touch is treated as pressed
                    // where it is now.
                    if ((p = addPointer(s.pointerId)) != nullptr) pointerBegan(*p, s.position);
                } else {
                    pointerMoved(*p, s.position);
                }
                break;
            case PointerPhase::Ended:
            case PointerPhase::Canceled:
                if (p != nullptr) pointerEnded(*p, s.position, s.phase == PointerPhase::Canceled);
                break;
        }
    }
    // Pointers the input no longer reports (it was reset) are cancelled.
    for (PointerState& p : pointers_)
        if (p.active && !p.seen) pointerEnded(p, p.position, true);

    // Mouse hover.
    if (frame.hoverValid && std::isfinite(frame.hoverPosition.x) && std::isfinite(frame.hoverPosition.y)) {
        // mouse_ lies outside pointers_ and carries only hover; it is never marked active, so it
        // takes no slot and the sweep above passes it by.
        mouse_.id = kMousePointerId;
        mouse_.lastPosition = mouse_.position;
        mouse_.position = frame.hoverPosition;
        // Runs even when the mouse has not moved, so the hover follows panels that open or close
        // under it.
        updateHover(mouse_, RaycastTop(frame.hoverPosition));
    } else if (mouse_.enter) {
        updateHover(mouse_, nullptr);
    }

    // A key shows the focus ring. The first key after pointer use only shows it: an arrow must not
    // move from, nor Return press, a button the player cannot see is focused.
    const bool ringWasVisible = focusVisible_;
    if (frame.keyInput) focusVisible_ = true;
    // Pointer handlers above may have opened or closed panels, so the top layer is found again
    // before the selection is checked against it.
    findTopLayer();
    validateSelection();
    // With the ring hidden on a focused widget the first key only shows where the focus is.
    const bool onlyShow = !ringWasVisible && focusable(selected_.get());
    if (sendNavigationEvents && !onlyShow) {
        if (frame.up) Move(MoveDirection::Up);
        if (frame.down) Move(MoveDirection::Down);
        if (frame.left) Move(MoveDirection::Left);
        if (frame.right) Move(MoveDirection::Right);
        if (frame.next) Step(1);
        if (frame.previous) Step(-1);
        if (frame.submit) Submit();
    }
    // Any other key with nothing focused puts the ring on the panel's first choice, so a second
    // Return presses it.
    if (frame.keyInput && !focusable(selected_.get())) setSelected(pickInitialSelection(), true);
}

bool EventSystem::IsPointerOverUi(int pointerId) const {
    if (pointerId == kMousePointerId) return mouse_.enter.get() != nullptr;
    // A finger that slid off its widget still counts as over the UI while it holds a press or a
    // drag.
    for (const PointerState& p : pointers_)
        if (p.active && p.id == pointerId) return p.enter.get() != nullptr || p.press.get() != nullptr || p.drag.get() != nullptr;
    return false;
}

int EventSystem::pressedPointerCount() const {
    int n = 0;
    // Fingers resting where nothing takes a press or a drag are not counted.
    for (const PointerState& p : pointers_)
        if (p.active && (p.press.get() != nullptr || p.drag.get() != nullptr)) ++n;
    return n;
}

// --- focus -------------------------------------------------------------------------------------

GameObject* EventSystem::currentSelectedGameObject() const {
    Selectable* s = selected_.get();
    return s != nullptr ? &s->gameObject() : nullptr;
}

// An object without a Selectable clears the focus, as null does. Whether the widget can be focused
// is not checked here; the next Process() moves the focus on if it cannot.
void EventSystem::SetSelectedGameObject(GameObject* go) {
    Selectable* s = go != nullptr ? go->GetComponent<Selectable>() : nullptr;
    setSelected(s, true);
}

// Deselect goes out while selected_ still names the old widget, and Select once it names the new
// one. Choosing the same widget again sends nothing, and a widget that was hidden meanwhile gets
// no Deselect, since execute() skips objects that are not live.
void EventSystem::setSelected(Selectable* s, bool record) {
    Selectable* old = selected_.get();
    if (old == s) return;
    PointerEventData d;
    d.pointerId = kMousePointerId;
    if (old != nullptr) execute(&old->gameObject(), EventTriggerType::Deselect, d);
    selected_ = Ref<Selectable>(s);
    if (s != nullptr && record) {
        // Each widget appears once, at its latest use, and handles to destroyed ones are dropped.
        // The newest is last, and beyond 16 the oldest goes.
        std::erase_if(history_, [s](const Ref<Selectable>& r) { return !r || r.get() == s; });
        history_.emplace_back(s);
        if (history_.size() > 16) history_.erase(history_.begin());
    }
    if (s != nullptr) execute(&s->gameObject(), EventTriggerType::Select, d);
}

// Ranks the focusable widgets by autoFocus, then canvas order, height and left edge. Centres up to
// 8 px apart in height count as level: of y 500 and 495 the one with the smaller x wins.
Selectable* EventSystem::pickInitialSelection() const {
    Selectable* best = nullptr;
    bool bestAuto = false;
    int bestOrder = 0;
    Vector2 bestPos;
    for (Selectable* s : Selectable::all()) {
        if (!focusable(s)) continue;
        const RectTransform* rt = s->gameObject().GetComponent<RectTransform>();
        const Vector2 c = rt->screenRect().center();
        const int order = rt->canvas()->sortingOrder;
        bool better = false;
        if (best == nullptr) better = true;
        else if (s->autoFocus != bestAuto) better = s->autoFocus;
        else if (order != bestOrder) better = order > bestOrder;
        else if (std::fabs(c.y - bestPos.y) > 8.0f) better = c.y > bestPos.y;  // top first
        else better = c.x < bestPos.x;                                          // then left
        if (better) {
            best = s;
            bestAuto = s->autoFocus;
            bestOrder = order;
            bestPos = c;
        }
    }
    return best;
}

// Keeps the focus on a widget that works. Enable serials above lastAutoSerial_ mark widgets shown
// since the previous call: with the mark at 40 and a panel enabled as 41 to 43 whose autoFocus
// button is 42, that button is chosen and the mark goes to 43.
void EventSystem::validateSelection() {
    // A panel that opened with an autoFocus button takes the (visible) focus.
    const uint64_t before = lastAutoSerial_;
    uint64_t newest = lastAutoSerial_;
    Selectable* opened = nullptr;
    for (Selectable* s : Selectable::all())
        if (s->autoFocus && s->enableSerial() > lastAutoSerial_ && focusable(s) && s->enableSerial() > newest) {
            newest = s->enableSerial();
            opened = s;
        }
    // Counts widgets that were not focusable too, so each opening is considered once and a button
    // that becomes usable later does not grab the focus. `before` keeps the old mark for the
    // search below.
    for (Selectable* s : Selectable::all()) lastAutoSerial_ = std::max(lastAutoSerial_, s->enableSerial());
    if (opened != nullptr && focusVisible_) {
        // Back on a panel the player left earlier: the button they left it by (shown again in
        // this same change) takes the focus, not the panel's first choice.
        Selectable* back = nullptr;
        for (auto it = history_.rbegin(); it != history_.rend() && back == nullptr; ++it) {
            Selectable* s = it->get();
            if (s != nullptr && s != selected_.get() && s->enableSerial() > before && focusable(s)) back = s;
        }
        setSelected(back != nullptr ? back : opened, true);
        return;
    }
    Selectable* cur = selected_.get();
    // An empty selection stays empty here; the end of Process() fills it when a key is pressed.
    if (cur == nullptr || focusable(cur)) return;
    // The focused widget went away: back to the latest earlier focus that still works.
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        Selectable* s = it->get();
        if (s != nullptr && s != cur && focusable(s)) {
            setSelected(s, true);
            return;
        }
    }
    // With the ring hidden the focus is cleared instead of put on a widget the player did not
    // choose.
    setSelected(focusVisible_ ? pickInitialSelection() : nullptr, true);
}

void EventSystem::Move(MoveDirection dir) {
    focusVisible_ = true;
    findTopLayer();
    Selectable* cur = selected_.get();
    // With nothing to move from, the first arrow only picks a starting widget.
    if (!focusable(cur)) {
        setSelected(pickInitialSelection(), true);
        return;
    }
    // A widget that returns true has used the direction itself, so the focus stays on it.
    if (cur->OnMove(dir)) return;
    if (Selectable* next = cur->FindSelectable(dir); focusable(next)) setSelected(next, true);
}

void EventSystem::Step(int direction) {
    focusVisible_ = true;
    findTopLayer();
    order_.clear();
    for (Selectable* s : Selectable::all())
        if (focusable(s)) order_.push_back(s);
    if (order_.empty()) return;
    // Reading order: higher canvases first, then rows from the top (centres within 16 px share a
    // row), then left to right.
    const auto key = [](const Selectable* s) {
        const RectTransform* rt = s->gameObject().GetComponent<RectTransform>();
        const Vector2 c = rt->screenRect().center();
        // Negated so that an ascending sort puts high canvases and upper rows first. Heights are
        // rounded to fixed rows (500 and 490 both give 31, 480 gives 30) because comparing with a
        // tolerance would not be a consistent order, which std::sort requires.
        return std::tuple(-rt->canvas()->sortingOrder, -std::lround(c.y / 16.0f), c.x);
    };
    std::sort(order_.begin(), order_.end(), [&](const Selectable* a, const Selectable* b) { return key(a) < key(b); });
    const auto at = std::find(order_.begin(), order_.end(), selected_.get());
    const int n = static_cast<int>(order_.size());
    int next = 0;
    // Without a current position, forward starts at the first widget and backward at the last.
    // Otherwise the index wraps; n is added because % keeps the sign in C++: from 0 back by one of
    // 5 gives -1, then 4.
    if (at == order_.end()) next = direction > 0 ? 0 : n - 1;
    else next = ((static_cast<int>(at - order_.begin()) + direction) % n + n) % n;
    setSelected(order_[static_cast<size_t>(next)], true);
}

void EventSystem::Submit() {
    findTopLayer();
    Selectable* cur = selected_.get();
    // Never presses a widget while its ring is hidden. The layer was found again just above
    // because a move in the same frame may have changed the UI.
    if (!focusVisible_ || !focusable(cur)) return;
    PointerEventData d;
    d.pointerId = kMousePointerId;
    execute(&cur->gameObject(), EventTriggerType::Submit, d);
}

// Drops all pointer and focus state without sending PointerUp, EndDrag, PointerExit or Deselect,
// so no handler runs.
void EventSystem::Reset() {
    for (PointerState& p : pointers_) p = PointerState{};
    mouse_ = PointerState{};
    selected_.reset();
    history_.clear();
    // focusVisible_ stays: a player on the keys sees the next scene's first choice focused.
}

}  // namespace lap::ui
