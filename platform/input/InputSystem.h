#pragma once
// InputSystem: the engine system that polls an InputBackend at the start of every frame and keeps
// the state the Input statics read: held keys and their edges, touches with phases, the named axes
// with their smoothing, the mouse, the tilt. The most recently constructed InputSystem that is
// still alive is the one Input reads (one per Engine in practice; tests make their own).
//
//   auto* script = new ScriptedInput();                       // or the SDL backend
//   engine.AddSystem<InputSystem>(std::unique_ptr<InputBackend>(script));
//   script->SetKey(KeyCode::UpArrow, true);
//   engine.RunFrames(1);  // Input::GetKeyDown(KeyCode::UpArrow) is true during this frame
//
// "Down this frame" holds in Update/LateUpdate of the frame in which the level changed and is false
// from the next frame on. Inside a physics step (FixedUpdate) a press is seen by exactly one step:
// the first fixed step after the poll that saw it, even when the frame of the press ran no fixed
// step (a 60 Hz frame rate over a 50 Hz physics rate skips one frame in six), so a gear key pressed
// in such a frame is not lost, and two steps in one frame do not both act on it. A key, mouse
// button or pad button pressed and released between two polls (a quick tap on a slow frame) reads
// as held for one frame: down in that frame, up in the next, so it counts as exactly one press.
// Main thread only. Steady-state polling allocates nothing.
#include "platform/input/InputAxes.h"
#include "platform/input/InputBackend.h"
#include "platform/input/Touch.h"
#include "platform/scene/EngineSystem.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lap {

class InputSystem final : public EngineSystem {
public:
    explicit InputSystem(std::unique_ptr<InputBackend> backend, std::vector<AxisDef> axes = DefaultAxes());
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The system Input reads; null when none exists.
    static InputSystem* current();

    InputBackend& backend() { return *backend_; }
    const InputFrame& frame() const { return frame_; }

    // Options.
    // Report the left mouse button as a touch (fingerId 0) when the device has no touch screen.
    bool simulateTouchWithMouse = false;
    // Without an accelerometer, derive the tilt from the "Horizontal" axis: x = 0.5 * Horizontal,
    // with y and z so that the vector keeps length 1 (the phone held flat).
    bool emulateTilt = true;

    // --- state read by Input -----------------------------------------------------------------
    bool key(KeyCode k) const;
    bool keyDown(KeyCode k) const;
    bool keyUp(KeyCode k) const;
    bool anyKey() const { return anyKey_; }
    bool anyKeyDown() const { return anyKeyDown_; }
    // A keyboard key or pad button (not a mouse button) went down this frame.
    bool keyOrPadDown() const { return keyOrPadDown_; }
    bool touchScreen() const { return frame_.touchScreen; }
    // Named axes. An unknown name reads 0 and is logged once.
    float axis(std::string_view name) const;
    float axisRaw(std::string_view name) const;
    bool button(std::string_view name) const;
    bool buttonDown(std::string_view name) const;
    bool buttonUp(std::string_view name) const;
    bool hasAxis(std::string_view name) const;

    int touchCount() const { return touchCount_; }
    const Touch& touch(int index) const;
    Vector3 mousePosition() const { return {frame_.mousePosition.x, frame_.mousePosition.y, 0.0f}; }
    Vector2 mouseScrollDelta() const { return frame_.mouseScroll; }
    bool mousePresent() const { return frame_.mousePresent; }
    Vector3 acceleration() const { return acceleration_; }
    bool hasAccelerometer() const { return frame_.hasAccelerometer; }
    void vibrate(float seconds) { backend_->Vibrate(seconds); }

    // Replaces the axis table (settings screens, tests). Values restart at 0.
    void SetAxes(std::vector<AxisDef> axes);
    // Forgets held keys, touches and smoothed values (the app went to the background).
    void ResetInputAxes();

    void OnInputPoll() override;
    void OnAfterFixedStep(float dt) override;
    void OnApplicationPause(bool paused) override;

private:
    struct AxisState {
        AxisDef def;
        float value = 0.0f;
        float raw = 0.0f;
        bool held = false;
    };
    struct Finger {
        int fingerId = -1;
        Touch touch;
        bool reported = false;  // Began already handed out
        float sinceChange = 0.0f;
    };
    void updateTouches(float dt);
    void updateAxes(float dt);
    const AxisOverride* overrideFor(std::string_view name) const;
    void warnUnknown(std::string_view name) const;
    // Whether `state` (key, keyDown or keyUp) holds for either key of any button named `name`.
    bool anyButtonKey(std::string_view name, bool (InputSystem::*state)(KeyCode) const) const;

    std::unique_ptr<InputBackend> backend_;
    InputFrame frame_;
    std::bitset<kKeyCodeCount> prevKeys_;
    std::bitset<kKeyCodeCount> downKeys_;
    std::bitset<kKeyCodeCount> upKeys_;
    std::bitset<kKeyCodeCount> fixedDownKeys_;  // presses not yet seen by a physics step
    std::bitset<kKeyCodeCount> fixedUpKeys_;
    bool anyKey_ = false, anyKeyDown_ = false, keyOrPadDown_ = false;
    std::vector<AxisState> axes_;
    std::array<Finger, kMaxTouches> fingers_{};
    std::array<Touch, kMaxTouches> touches_{};
    int touchCount_ = 0;
    bool mouseFingerDown_ = false;
    bool mousePressPending_ = false;  // the mouse was pressed again: its finger begins at the next poll
    Vector2 prevMouse_;
    Vector3 acceleration_{0.0f, 0.0f, -1.0f};
    mutable std::vector<std::string> warned_;
    InputSystem* previous_ = nullptr;
};

}  // namespace lap
