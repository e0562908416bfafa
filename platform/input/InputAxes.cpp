/*
 * Builds the default table of axes and buttons that an InputSystem can be set up with. Four small
 * helpers fill in the settings for key pairs, buttons, sticks and mouse movement, and DefaultAxes
 * lists the entries. Entries that share a name are combined when the axis is read, which is how
 * one name serves keyboard and gamepad.
 */
#include "platform/input/InputAxes.h"

namespace lap {

namespace {

// With sensitivity and gravity at 3 per second, a held key takes a third of a second to reach 1,
// and as long to fall back.
AxisDef keys(const char* name, KeyCode neg, KeyCode pos, KeyCode altNeg, KeyCode altPos, bool snap = true) {
    AxisDef d;
    d.name = name;
    d.negativeButton = neg;
    d.positiveButton = pos;
    d.altNegativeButton = altNeg;
    d.altPositiveButton = altPos;
    d.gravity = 3.0f;
    d.sensitivity = 3.0f;
    d.dead = 0.001f;
    d.snap = snap;
    return d;
}

// At 1000 per second a 16 ms frame allows a step of 16, so the value reaches 1 or 0 within one
// frame.
AxisDef button(const char* name, KeyCode pos, KeyCode altPos) {
    AxisDef d = keys(name, KeyCode::None, pos, KeyCode::None, altPos, false);
    d.gravity = 1000.0f;
    d.sensitivity = 1000.0f;
    return d;
}

// Gravity plays no part for sticks, whose value follows the device directly.
AxisDef stick(const char* name, GamepadAxis axis, bool invert = false, float dead = 0.19f) {
    AxisDef d;
    d.name = name;
    d.type = AxisType::JoystickAxis;
    d.axis = static_cast<int>(axis);
    d.dead = dead;
    d.sensitivity = 1.0f;
    d.gravity = 0.0f;
    d.invert = invert;
    return d;
}

// With a sensitivity of 0.1, moving 10 pixels in a frame reads as 1.
AxisDef mouse(const char* name, int axis, float sensitivity) {
    AxisDef d;
    d.name = name;
    d.type = AxisType::MouseMovement;
    d.axis = axis;
    d.dead = 0.0f;
    d.sensitivity = sensitivity;
    d.gravity = 0.0f;
    return d;
}

}  // namespace

std::vector<AxisDef> DefaultAxes() {
    std::vector<AxisDef> a;
    a.push_back(keys("Horizontal", KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::A, KeyCode::D));
    // An entry holds two keys per direction, so the d-pad needs its own.
    a.push_back(keys("Horizontal", KeyCode::JoystickButton12, KeyCode::JoystickButton13, KeyCode::None, KeyCode::None));
    a.push_back(stick("Horizontal", GamepadAxis::LeftX));
    a.push_back(keys("Vertical", KeyCode::DownArrow, KeyCode::UpArrow, KeyCode::S, KeyCode::W));
    a.push_back(keys("Vertical", KeyCode::JoystickButton11, KeyCode::JoystickButton10, KeyCode::None, KeyCode::None));
    a.push_back(stick("Vertical", GamepadAxis::LeftY));
    // Pedals on the triggers: right drives, left brakes and reverses.
    a.push_back(stick("Vertical", GamepadAxis::RightTrigger, false, 0.05f));
    // Inverting turns the trigger's 0..1 into 0..-1. With both triggers pulled the stronger wins,
    // and an equal pull goes to the right one, listed first.
    a.push_back(stick("Vertical", GamepadAxis::LeftTrigger, true, 0.05f));
    a.push_back(button("Jump", KeyCode::Space, KeyCode::JoystickButton0));
    a.push_back(button("Fire1", KeyCode::LeftControl, KeyCode::Mouse0));
    a.push_back(button("Fire2", KeyCode::LeftAlt, KeyCode::Mouse1));
    a.push_back(button("Fire3", KeyCode::LeftShift, KeyCode::Mouse2));
    a.push_back(button("Submit", KeyCode::Return, KeyCode::KeypadEnter));
    a.push_back(button("Submit", KeyCode::JoystickButton0, KeyCode::None));
    a.push_back(button("Cancel", KeyCode::Escape, KeyCode::JoystickButton1));
    a.push_back(mouse("Mouse X", 0, 0.1f));
    a.push_back(mouse("Mouse Y", 1, 0.1f));
    a.push_back(mouse("Mouse ScrollWheel", 2, 0.1f));
    return a;
}

}  // namespace lap
