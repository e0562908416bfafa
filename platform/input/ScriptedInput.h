#pragma once
// ScriptedInput: the headless input backend. Tests, benchmarks and the autopilot set levels here
// (keys, named axes, touches, tilt, mouse); the InputSystem picks them up at its next poll, exactly
// as it would from a device. Vibrations are recorded instead of felt.
//
//   auto backend = std::make_unique<ScriptedInput>();
//   ScriptedInput* script = backend.get();
//   engine.AddSystem<InputSystem>(std::move(backend));
//   script->SetAxis("Vertical", 1.0f);      // hold full throttle
//   script->TouchDown(0, {100, 200});       // a finger
//
// Main thread only. Setting a value that is already set allocates nothing.
#include "platform/input/InputBackend.h"

#include <string_view>
#include <vector>

namespace lap {

class ScriptedInput final : public InputBackend {
public:
    ScriptedInput();

    // Keys, mouse buttons (Mouse0..2) and pad buttons (JoystickButtonN) held or released.
    void SetKey(KeyCode key, bool down);
    void ReleaseAllKeys();
    // A press and release between two polls (a quick tap inside one frame): down for one frame.
    void TapKey(KeyCode key);
    // A named axis reads exactly `value` (clamped to [-1, 1]) until ClearAxis; smoothing is bypassed.
    void SetAxis(std::string_view name, float value);
    void ClearAxis(std::string_view name);
    // Gamepad stick/trigger levels (these go through the axis table's dead zones).
    void SetGamepadAxis(GamepadAxis axis, float value);
    void SetGamepadConnected(bool on);

    // Fingers: down (or moved while down), lifted, canceled. A lifted finger is reported once more.
    void TouchDown(int fingerId, Vector2 position);
    void TouchMove(int fingerId, Vector2 position) { TouchDown(fingerId, position); }
    void TouchUp(int fingerId);
    void TouchCancel(int fingerId);

    void SetMouse(Vector2 position, bool present = true);
    void Scroll(Vector2 delta);
    // Tilt in g. SetAcceleration also marks the device as having an accelerometer.
    void SetAcceleration(const Vector3& g);
    void SetHasAccelerometer(bool on);
    void SetTouchScreen(bool on) { state_.touchScreen = on; }
    void SetScreenSize(Vector2 size) { screenSize_ = size; }

    // Vibrations requested so far, with their lengths in seconds.
    int vibrationCount() const { return static_cast<int>(vibrations_.size()); }
    const std::vector<float>& vibrations() const { return vibrations_; }
    void ClearVibrations() { vibrations_.clear(); }

    void Poll(InputFrame& frame) override;
    void Vibrate(float seconds) override { vibrations_.push_back(seconds); }
    const char* name() const override { return "scripted"; }

private:
    InputFrame state_;  // levels as scripted; copied into the system's frame at each poll
    std::bitset<kKeyCodeCount> taps_;
    Vector2 scrollPending_;
    Vector2 screenSize_;
    std::vector<float> vibrations_;
};

}  // namespace lap
