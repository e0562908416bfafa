/*
 * Forwards each static query to the current InputSystem and supplies a resting value when there is
 * none. Key names and mouse button numbers are first turned into key codes, so they end in the
 * same key queries as direct codes. The system is looked up anew on every call, so no pointer to
 * it is kept here.
 */
#include "platform/input/Input.h"

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"

#include <string>
#include <vector>

namespace lap {

namespace {

InputSystem* sys() { return InputSystem::current(); }

KeyCode byName(std::string_view name) {
    const KeyCode k = KeyCodeFromName(name);
    if (k == KeyCode::None) {
        // Remembers the names already reported, since callers may ask every frame. It is shared by
        // the three by-name queries and grows by one entry per distinct unknown name.
        static std::vector<std::string> warned;
        for (const std::string& w : warned)
            if (w == name) return k;
        warned.emplace_back(name);
        Log::Warn("Input: unknown key name \"{}\"; it reads as not pressed", name);
    }
    return k;
}

KeyCode mouseKey(int button) {
    // Relies on the three mouse codes being consecutive: button 2 becomes Mouse0 + 2. Other
    // numbers map to None.
    return (button >= 0 && button <= 2) ? static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button) : KeyCode::None;
}

}  // namespace

float Input::GetAxis(std::string_view n) { return sys() ? sys()->axis(n) : 0.0f; }
float Input::GetAxisRaw(std::string_view n) { return sys() ? sys()->axisRaw(n) : 0.0f; }
bool Input::GetButton(std::string_view n) { return sys() && sys()->button(n); }
bool Input::GetButtonDown(std::string_view n) { return sys() && sys()->buttonDown(n); }
bool Input::GetButtonUp(std::string_view n) { return sys() && sys()->buttonUp(n); }

bool Input::GetKey(KeyCode k) { return sys() && sys()->key(k); }
bool Input::GetKeyDown(KeyCode k) { return sys() && sys()->keyDown(k); }
bool Input::GetKeyUp(KeyCode k) { return sys() && sys()->keyUp(k); }
bool Input::GetKey(std::string_view n) { return GetKey(byName(n)); }
bool Input::GetKeyDown(std::string_view n) { return GetKeyDown(byName(n)); }
bool Input::GetKeyUp(std::string_view n) { return GetKeyUp(byName(n)); }
bool Input::anyKey() { return sys() && sys()->anyKey(); }
bool Input::anyKeyDown() { return sys() && sys()->anyKeyDown(); }
bool Input::anyKeyOrPadButtonDown() { return sys() && sys()->keyOrPadDown(); }

bool Input::GetMouseButton(int b) { return GetKey(mouseKey(b)); }
bool Input::GetMouseButtonDown(int b) { return GetKeyDown(mouseKey(b)); }
bool Input::GetMouseButtonUp(int b) { return GetKeyUp(mouseKey(b)); }
Vector3 Input::mousePosition() { return sys() ? sys()->mousePosition() : Vector3{}; }
bool Input::mousePresent() { return sys() && sys()->mousePresent(); }

int Input::touchCount() { return sys() ? sys()->touchCount() : 0; }
Touch Input::GetTouch(int index) {
    // Unlike the other queries there is no resting value to return, so a system must exist;
    // callers check touchCount() first.
    LAP_ASSERT(sys() != nullptr, "GetTouch({}) without an InputSystem (touchCount is 0)", index);
    return sys()->touch(index);
}
bool Input::touchScreen() { return sys() && sys()->touchScreen(); }
// Broader than touchScreen(): the mouse standing in for a finger, or an accelerometer, is enough.
bool Input::touchSupported() { return sys() && (sys()->frame().touchCount > 0 || sys()->simulateTouchWithMouse || sys()->hasAccelerometer()); }

// The fallback is one g into the screen, not zero, so tilt code reads a level device.
Vector3 Input::acceleration() { return sys() ? sys()->acceleration() : Vector3{0.0f, 0.0f, -1.0f}; }
void Input::Vibrate() {
    if (sys()) sys()->vibrate(0.4f);
}

}  // namespace lap
