#pragma once
// InputBackend: what a device layer (SDL window, scripted test input) supplies to the InputSystem.
//
// The InputSystem owns one InputFrame for the life of the backend and passes it to Poll() once per
// frame, before anything else runs. The backend writes LEVELS: which keys are held now, where the
// fingers are, the stick positions, the tilt; and, from its queue of device events, which keys went
// down since the last poll (`pressed`), so a press that was released again before the poll is not
// lost. Edges (down/up this frame), touch phases, axis smoothing and the mouse-as-touch option are
// derived by the InputSystem from consecutive polls, so two backends that report the same levels
// and presses behave identically.
//
// Conventions: screen positions in pixels of the drawable, origin bottom-left, y up. Stick axes in
// [-1, 1] with +x right and +y UP (a backend flips the device's y-down convention). Triggers in
// [0, 1]. Acceleration in units of g in the device frame (+x right, +y up the screen, +z out of the
// screen), so a phone lying flat face-up reads (0, 0, -1).
//
// Poll runs on the main thread. A backend may gather events on its own thread but must hand them
// over inside Poll. Poll must not allocate in steady state (the frame's containers keep capacity).
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/input/KeyCode.h"

#include <array>
#include <bitset>
#include <string>
#include <vector>

namespace lap {

enum class GamepadAxis : int {
    LeftX = 0,
    LeftY = 1,   // up is +
    RightX = 2,
    RightY = 3,  // up is +
    LeftTrigger = 4,
    RightTrigger = 5,
};
inline constexpr int kGamepadAxisCount = 6;
inline constexpr int kMaxTouches = 10;

// A finger as the device reports it. A finger is listed while it is down; in the poll after it was
// lifted it is listed once more with `lifted` (or `canceled`) set, then no longer.
struct RawTouch {
    int fingerId = 0;
    Vector2 position;
    bool lifted = false;
    bool canceled = false;
};

// A named analog value from a virtual controller (scripted input, autopilot). While `active`, the
// axis of that name reads exactly `value` from both GetAxis and GetAxisRaw (clamped to [-1, 1]).
struct AxisOverride {
    std::string name;
    float value = 0.0f;
    bool active = false;
};

struct InputFrame {
    std::bitset<kKeyCodeCount> keys;  // held now; mouse buttons are Mouse0..Mouse2, pad buttons JoystickButtonN
    // Went down at least once since the last poll, held now or not (a 10 ms tap inside one frame).
    // Cleared by the InputSystem before every poll; a backend that only knows levels leaves it empty.
    std::bitset<kKeyCodeCount> pressed;

    bool mousePresent = false;
    Vector2 mousePosition;  // pixels, bottom-left origin
    Vector2 mouseScroll;    // wheel movement since the last poll (lines; +y away from the user)

    std::array<RawTouch, kMaxTouches> touches{};
    int touchCount = 0;  // entries of `touches` in use

    bool gamepadConnected = false;
    std::array<float, kGamepadAxisCount> gamepadAxes{};

    bool hasAccelerometer = false;  // false on desktops: the InputSystem may emulate tilt
    bool touchScreen = false;       // the device has a touch screen (a phone, a touch monitor)
    Vector3 acceleration{0.0f, 0.0f, -1.0f};

    std::vector<AxisOverride> axisOverrides;  // kept between polls; entries are reused, not erased

    Vector2 screenSize;  // drawable size in pixels (0 when unknown, e.g. headless)

    void setKey(KeyCode k, bool down) {
        if (IsValidKeyCode(k)) keys.set(static_cast<size_t>(k), down);
    }
    bool key(KeyCode k) const { return IsValidKeyCode(k) && keys.test(static_cast<size_t>(k)); }
};

class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Updates `frame` with the device's current levels (see the file comment).
    virtual void Poll(InputFrame& frame) = 0;
    // A short buzz of about `seconds` (phone vibrator, gamepad rumble). No-op where unsupported.
    virtual void Vibrate(float seconds) = 0;
    // For logs: "sdl", "scripted".
    virtual const char* name() const = 0;
};

}  // namespace lap
