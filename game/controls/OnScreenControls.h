#pragma once
// OnScreenControls: when the on-screen driving controls (pedals, steering buttons, wheel, boost)
// show. On a touch screen always. Elsewhere (a desktop window) they show until the player uses a
// keyboard key, a pad button or a pad stick, then fade out of the way; the first touch or click
// that lands on one of them brings them back, and that press already works the control (hidden
// controls stay hit-testable, only their opacity goes to 0).
// `controls` is the root of the controls, `group` a CanvasGroup on it. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap {
class GameObject;
namespace ui {
class CanvasGroup;
}
}  // namespace lap

namespace lap::game {

class OnScreenControls : public Behaviour {
public:
    Ref<GameObject> controls;
    Ref<ui::CanvasGroup> group;

    bool shown() const { return shown_; }
    void Update() override;

private:
    bool pressedOnControls() const;
    bool shown_ = true;
};

}  // namespace lap::game
