#pragma once
// SdlInputBackend: the desktop/phone input device layer over SDL2 (implements
// platform/input/InputBackend.h; the headless twin is platform/input/ScriptedInput.h).
//
// What it reports each Poll (levels only; the InputSystem derives edges, phases and smoothing):
//   keys        keyboard keys by their KeyCode (arrows, WASD, Space, Shift, C, page up/down, ...);
//               the phone's back key (SDL AC_Back) and the controller's B and Back as Escape;
//   presses     every key, mouse button and pad button that went down in the events since the
//               last poll, also when its release came in the same batch (InputFrame::pressed),
//               so a tap shorter than a frame counts once; key repeats are not new presses;
//   gamepad     the first connected game controller (SDL's controller database, hot-plug: a pad
//               plugged in later is opened, one pulled out is closed): buttons as JoystickButton0..13
//               (A, B, X, Y, LB, RB, Back, Start, L3, R3, d-pad up/down/left/right), sticks and
//               triggers as gamepadAxes (stick y flipped so up is +); A is also "Jump" through the
//               axis table, B and Back also read as Escape (the back key);
//   mouse       position (drawable pixels, bottom-left origin), buttons Mouse0..2, wheel;
//   touches     real fingers (SDL finger events, normalised coordinates scaled to the drawable);
//               the mouse becomes a touch (finger 0) through InputSystem::simulateTouchWithMouse,
//               which the backend switches on at its first poll; real fingers are numbered from
//               1 so they never collide with it (the mouse stands in only while no finger is down);
//   tilt        the device's accelerometer where SDL has one (a phone's sensor), in g with the
//               sign flipped from SDL's m/s^2 so a phone lying face-up reads (0, 0, -1);
//               otherwise hasAccelerometer = false and the InputSystem emulates the tilt from the
//               "Horizontal" axis, i.e. from the arrow keys, A/D and the left stick:
//               x = 0.5 * Horizontal, the phone held flat. (A controller's own motion sensor is
//               not used: a player holding a pad steers with its stick.)
//   vibration   controller rumble for the requested time where the pad has it; else nothing.
//   touch screen  whether SDL knows a touch device (or a finger event arrived).
// Events are gathered by Window::PumpEvents (called from Poll); without a window Poll drains SDL's
// queue itself and positions use the size given to SetScreenSize. Main thread only; steady-state
// polling allocates nothing.
#include "platform/input/InputBackend.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Sensor;

namespace lap {

class Window;

class SdlInputBackend final : public InputBackend {
public:
    // `window` may be null (input without a window: events are pumped here then).
    explicit SdlInputBackend(Window* window);
    ~SdlInputBackend() override;
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    void Poll(InputFrame& frame) override;
    void Vibrate(float seconds) override;
    const char* name() const override { return "sdl"; }

    // Handles one SDL event (the window forwards them; tests feed synthetic ones).
    void HandleEvent(const SDL_Event& e);

    // Drawable size for a backend without a window (tests feeding events): touch and mouse
    // positions are scaled to it. Ignored while a window is attached.
    void SetScreenSize(int width, int height);

    bool gamepadConnected() const { return pad_ != nullptr; }
    bool hasTouchScreen() const { return touchDevices_ > 0; }

    // SDL scancode/keycode -> KeyCode (exposed for tests); KeyCode::None when unmapped.
    static KeyCode MapSdlKey(int sdlKeycode);
    static KeyCode MapPadButton(int sdlControllerButton);

private:
    void openFirstPad();
    void closePad();
    void readPad(InputFrame& frame);
    void writeTouches(InputFrame& frame);

    Window* window() const { return windowLife_.expired() ? nullptr : window_; }

    Window* window_ = nullptr;
    std::weak_ptr<void> windowLife_;  // the window may be destroyed before this backend
    bool hadWindow_ = false;
    int listenerId_ = 0;
    std::array<bool, kKeyCodeCount> keys_{};
    std::bitset<kKeyCodeCount> pressed_;  // went down since the last poll
    int screenW_ = 0, screenH_ = 0;       // without a window
    std::array<bool, 3> mouseButtons_{};
    float mouseX_ = 0.0f, mouseY_ = 0.0f;  // window points, top-left origin
    bool mouseSeen_ = false;
    float scrollX_ = 0.0f, scrollY_ = 0.0f;
    struct Finger {
        int64_t id = 0;
        float x = 0.0f, y = 0.0f;  // normalised 0..1, top-left origin
        bool down = false;
        bool lifted = false;
        bool canceled = false;
        int slot = 0;
    };
    std::array<Finger, kMaxTouches> fingers_{};
    int touchDevices_ = 0;
    _SDL_GameController* pad_ = nullptr;
    int32_t padInstance_ = -1;
    _SDL_Sensor* sensor_ = nullptr;
    bool ownsSdlInit_ = false;
    bool mouseTouchSet_ = false;
};

}  // namespace lap
