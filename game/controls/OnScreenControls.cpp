/*
 * Each frame sorts input into touch or key and pad use, and keeps the outcome in shown_, which
 * sets the group's opacity to 1 or 0. Touch is tested first, so it wins a frame that has both.
 * With neither, the last state holds.
 */
#include "game/controls/OnScreenControls.h"

#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiSystem.h"

#include <cmath>

namespace lap::game {

namespace {

// A pad stick or trigger pushed this far counts as using the pad (well past any resting drift).
constexpr float kStickUse = 0.5f;

bool padStickUsed() {
    const InputSystem* in = InputSystem::current();
    if (in == nullptr || !in->frame().gamepadConnected) return false;
    for (float v : in->frame().gamepadAxes)
        if (std::fabs(v) > kStickUse) return true;
    return false;
}

// Climbs from the hit object through its parents, so a press on a child graphic counts for the
// root; a null hit gives false.
bool isUnder(const GameObject* hit, const GameObject* root) {
    for (const Transform* t = hit != nullptr ? &hit->transform() : nullptr; t != nullptr; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

}  // namespace

bool OnScreenControls::pressedOnControls() const {
    const GameObject* root = controls.get();
    const ui::UiSystem* uiSystem = ui::UiSystem::Find();
    if (root == nullptr || uiSystem == nullptr) return false;
    // Counts a touch only in its Began frame, so a finger sliding in from elsewhere reveals
    // nothing.
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        if (t.phase == TouchPhase::Began && isUnder(uiSystem->eventSystem().RaycastTop(t.position), root)) return true;
    }
    return false;
}

void OnScreenControls::Update() {
    if (Input::touchScreen() || pressedOnControls()) shown_ = true;
    else if (Input::anyKeyOrPadButtonDown() || padStickUsed()) shown_ = false;
    if (ui::CanvasGroup* g = group.get()) g->alpha = shown_ ? 1.0f : 0.0f;
}

}  // namespace lap::game
