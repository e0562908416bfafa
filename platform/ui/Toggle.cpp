#include "platform/ui/Toggle.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ToggleGroup.h"

namespace lap::ui {

void Toggle::setIsOn(bool on) { set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { set(on, false); }

void Toggle::set(bool on, bool notify) {
    if (isOn_ == on) {
        applyGraphics();
        return;
    }
    isOn_ = on;
    applyGraphics();
    // Like the engines the scenes were designed for: the group turns the others off first
    // (each notified), then this toggle reports its own change.
    if (on)
        if (ToggleGroup* g = group_.get()) g->NotifyToggleOn(this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::applyGraphics() {
    // A graphic on its own object shows or hides that object (and what hangs below it: knob,
    // ON/OFF label); one on the toggle's object is switched by itself.
    const auto show = [this](Graphic* g, bool on) {
        if (g == nullptr) return;
        if (&g->gameObject() == &gameObject()) g->setEnabled(on);
        else if (g->gameObject().activeSelf() != on) g->gameObject().SetActive(on);
    };
    show(graphic.get(), isOn_);
    show(offGraphic.get(), !isOn_);
}

void Toggle::userToggle() {
    if (!IsInteractable()) return;
    ToggleGroup* g = group_.get();
    if (isOn_ && g != nullptr && !g->allowSwitchOff) return;
    set(!isOn_, true);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
    group_ = Ref<ToggleGroup>(g);
    if (g != nullptr) g->RegisterToggle(this);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
    group_.reset();
}

uint32_t Toggle::handledEvents() const {
    return Selectable::handledEvents() | EventBit(EventTriggerType::PointerClick) | EventBit(EventTriggerType::Submit);
}

void Toggle::OnUiEvent(EventTriggerType type, PointerEventData& data) {
    Selectable::OnUiEvent(type, data);
    if (type == EventTriggerType::PointerClick) userToggle();
    else if (type == EventTriggerType::Submit) OnSubmit();
}

void Toggle::OnSubmit() { userToggle(); }

}  // namespace lap::ui
