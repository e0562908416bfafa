#include "platform/ui/UiSystem.h"

#ifdef LAPLINE_UI_HAS_INPUT
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"

#include <cmath>
#endif

namespace lap::ui {

#ifdef LAPLINE_UI_HAS_INPUT
namespace {

PointerPhase toPhase(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return PointerPhase::Began;
        case TouchPhase::Moved: return PointerPhase::Moved;
        case TouchPhase::Stationary: return PointerPhase::Stationary;
        case TouchPhase::Ended: return PointerPhase::Ended;
        case TouchPhase::Canceled: return PointerPhase::Canceled;
    }
    // A value outside the listed phases counts as Canceled, which ends a press without a click.
    return PointerPhase::Canceled;
}

// Touches (real ones, or the mouse standing in for a finger when the input system says so), the
// left mouse button as its own pointer otherwise, the mouse position for hover, and the keys, pad
// buttons and the pad's left stick that move and press the focus.
class PlatformInputSource final : public UiInputSource {
    enum class Stick { Rest, Left, Right, Up, Down };
    static constexpr float kStickStep = 0.5f;
    Stick stick_ = Stick::Rest;

public:
    void Poll(UiInputFrame& f) override {
        InputSystem* in = InputSystem::current();
        if (in == nullptr) return;
        const int n = Input::touchCount();
        for (int i = 0; i < n; ++i) {
            const Touch t = Input::GetTouch(i);
            f.pointers.push_back({t.fingerId, toPhase(t.phase), t.position});
        }
        if (Input::mousePresent()) {
            const Vector3 m = Input::mousePosition();
            const Vector2 pos{m.x, m.y};
            f.hoverValid = true;
            f.hoverPosition = pos;
            if (!in->simulateTouchWithMouse) {
                if (Input::GetMouseButtonDown(0)) f.pointers.push_back({kMousePointerId, PointerPhase::Began, pos});
                else if (Input::GetMouseButtonUp(0)) f.pointers.push_back({kMousePointerId, PointerPhase::Ended, pos});
                else if (Input::GetMouseButton(0)) f.pointers.push_back({kMousePointerId, PointerPhase::Moved, pos});
            }
        }
        f.up = Input::GetKeyDown(KeyCode::UpArrow) || Input::GetKeyDown(KeyCode::JoystickButton10);
        f.down = Input::GetKeyDown(KeyCode::DownArrow) || Input::GetKeyDown(KeyCode::JoystickButton11);
        f.left = Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetKeyDown(KeyCode::JoystickButton12);
        f.right = Input::GetKeyDown(KeyCode::RightArrow) || Input::GetKeyDown(KeyCode::JoystickButton13);
        f.submit = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
                   Input::GetKeyDown(KeyCode::Space) || Input::GetKeyDown(KeyCode::JoystickButton0);
        if (Input::GetKeyDown(KeyCode::Tab)) {
            const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
            (shift ? f.previous : f.next) = true;
        }
        // The shoulder buttons step through the focus like Tab on a pad.
        if (Input::GetKeyDown(KeyCode::JoystickButton5)) f.next = true;
        if (Input::GetKeyDown(KeyCode::JoystickButton4)) f.previous = true;
        f.keyInput = Input::anyKeyOrPadButtonDown();
        // The pad's left stick pushed past half way works as its d-pad: one step per push.
        const InputFrame& raw = in->frame();
        const float x = raw.gamepadConnected ? raw.gamepadAxes[static_cast<size_t>(GamepadAxis::LeftX)] : 0.0f;
        const float y = raw.gamepadConnected ? raw.gamepadAxes[static_cast<size_t>(GamepadAxis::LeftY)] : 0.0f;
        Stick dir = Stick::Rest;
        if (std::fabs(x) > kStickStep || std::fabs(y) > kStickStep)
            dir = std::fabs(x) >= std::fabs(y) ? (x > 0.0f ? Stick::Right : Stick::Left) : (y > 0.0f ? Stick::Up : Stick::Down);
        if (dir != stick_) {
            f.left |= dir == Stick::Left;
            f.right |= dir == Stick::Right;
            f.up |= dir == Stick::Up;
            f.down |= dir == Stick::Down;
            f.keyInput |= dir != Stick::Rest;
        }
        stick_ = dir;
    }
};

}  // namespace

std::unique_ptr<UiInputSource> MakePlatformInputSource() { return std::make_unique<PlatformInputSource>(); }
#else
std::unique_ptr<UiInputSource> MakePlatformInputSource() { return nullptr; }
#endif

}  // namespace lap::ui
