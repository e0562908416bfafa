#pragma once
// TouchControls: the touch-controls package. On-screen controls (the steering wheel, pads,
// sliders) register under a name and publish axis values; game code asks for them by control and
// axis name. A control that is not registered, or an axis it never published, reads 0 — the same
// as a control nobody is touching.
//
//   // in the on-screen wheel (the publisher):
//   TouchControl wheel("steeringWheel");          // registers; unregisters when destroyed
//   wheel.SetAxis("Horizontal", angle / 120.0f);  // each frame while held; 0 on release
//   // in the car (the reader):
//   float w = TouchControls::GetAxis("steeringWheel", "Horizontal");
//
// Values are clamped to [-1, 1] when published. Two live controls with the same name: the later
// registration is read until it goes away. Main thread only; reads allocate nothing.
#include <string>
#include <string_view>

namespace lap {

class TouchControls {
public:
    static float GetAxis(std::string_view controlName, std::string_view axisName = "Horizontal");
    // Whether a control of this name is registered now.
    static bool IsRegistered(std::string_view controlName);
    static int registeredCount();
};

// The publisher's handle. Movable, not copyable; destroying it unregisters the control.
class TouchControl {
public:
    TouchControl() = default;
    explicit TouchControl(std::string controlName);
    ~TouchControl();
    TouchControl(TouchControl&& o) noexcept;
    TouchControl& operator=(TouchControl&& o) noexcept;
    TouchControl(const TouchControl&) = delete;
    TouchControl& operator=(const TouchControl&) = delete;

    // Publishes a value (clamped to [-1, 1]; NaN publishes 0).
    void SetAxis(std::string_view axisName, float value);
    float GetAxis(std::string_view axisName) const;
    // Sets every published axis back to 0 (the finger let go).
    void Release();
    const std::string& controlName() const;
    bool registered() const { return id_ != 0; }

private:
    int id_ = 0;
};

}  // namespace lap
