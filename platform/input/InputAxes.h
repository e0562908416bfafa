#pragma once
// Named virtual axes and buttons ("Horizontal", "Vertical", "Jump", ...), configured as a table of
// entries in the manner of the usual engines. Several entries may share a name; the axis then reads
// the entry with the largest magnitude, and the button is held when any entry's positive or
// alternative positive button is held.
//
// Smoothing of key entries, per frame of real (unscaled) time dt:
//   target = (positive held) - (negative held)
//   target != 0: if `snap` and the value has the opposite sign, the value jumps to 0 first; then
//                value moves toward target by sensitivity * dt
//   target == 0: value moves toward 0 by gravity * dt
//   values with |value| < dead read as 0.
// Joystick entries read the stick through a dead zone (|v| < dead reads 0, the rest is rescaled to
// reach 1 at full deflection) times sensitivity, limited to [-1, 1]. Mouse entries read the pointer's
// movement in pixels (axis 0: x, 1: y) or the wheel (axis 2) times sensitivity.
// Main thread only.
#include "platform/input/InputBackend.h"
#include "platform/input/KeyCode.h"

#include <string>
#include <vector>

namespace lap {

enum class AxisType { KeyOrButton, MouseMovement, JoystickAxis };

struct AxisDef {
    std::string name;
    KeyCode negativeButton = KeyCode::None;
    KeyCode positiveButton = KeyCode::None;
    KeyCode altNegativeButton = KeyCode::None;
    KeyCode altPositiveButton = KeyCode::None;
    float gravity = 3.0f;      // units per second back to 0 when no key is held
    float dead = 0.001f;       // dead zone
    float sensitivity = 3.0f;  // units per second toward the target (keys); scale (stick, mouse)
    bool snap = false;         // reversing jumps through 0
    bool invert = false;
    AxisType type = AxisType::KeyOrButton;
    int axis = 0;  // GamepadAxis for sticks; 0 x, 1 y, 2 wheel for the mouse
};

// The default table: Horizontal, Vertical (arrows, WASD, left stick, d-pad; triggers on Vertical),
// Jump (space, pad south), Fire1 (left ctrl, mouse 0), Fire2 (left alt, mouse 1), Fire3 (left shift,
// mouse 2), Submit (return, keypad enter, pad south), Cancel (escape, pad east), Mouse X, Mouse Y,
// Mouse ScrollWheel.
std::vector<AxisDef> DefaultAxes();

}  // namespace lap
