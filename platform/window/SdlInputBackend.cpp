/*
 * Turns SDL events and device state into one InputFrame per poll. HandleEvent() gathers what
 * happens between polls: held keys, mouse buttons and fingers as lasting state, presses and
 * scrolling as amounts that Poll() hands over once and clears. Events come through a listener on
 * the window, or straight from the SDL queue when the backend was built without one. Poll() first
 * lets the events in, then copies the state and adds the pad, touches and accelerometer. Positions
 * leave here in drawable pixels with y up, while SDL counts y down.
 */
#include "platform/window/SdlInputBackend.h"

#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/window/Window.h"
#include "platform/window/WindowPlacement.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace lap {

namespace {
// SDL gives acceleration in metres per second squared; dividing by this turns it into multiples of
// g.
constexpr float kStandardGravity = 9.80665f;

// Sint16 reaches -32768, which divided by 32767 falls just below -1, hence the clamp.
float axisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }
}  // namespace

// The range checks rely on both SDL and KeyCode numbering these runs without gaps and in the same
// order: SDLK_c is SDLK_a + 2 and becomes KeyCode::A + 2. Keys with no counterpart give None.
KeyCode SdlInputBackend::MapSdlKey(int k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_PAUSE: return KeyCode::Pause;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back key
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_QUOTE: return KeyCode::Quote;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_SEMICOLON: return KeyCode::Semicolon;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_BACKSLASH: return KeyCode::Backslash;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        case SDLK_DELETE: return KeyCode::Delete;
        // SDL numbers keypad 0 after keypad 9, so it cannot join the 1 to 9 range above.
        case SDLK_KP_0: return KeyCode::Keypad0;
        case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_LALT: return KeyCode::LeftAlt;
        default: return KeyCode::None;
    }
}

// Used both for press events and for the held state in readPad(), so the two agree on the
// numbering. Buttons not listed, such as the guide button, give None and are ignored.
KeyCode SdlInputBackend::MapPadButton(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return KeyCode::JoystickButton0;
        case SDL_CONTROLLER_BUTTON_B: return KeyCode::JoystickButton1;
        case SDL_CONTROLLER_BUTTON_X: return KeyCode::JoystickButton2;
        case SDL_CONTROLLER_BUTTON_Y: return KeyCode::JoystickButton3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyCode::JoystickButton4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyCode::JoystickButton5;
        case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::JoystickButton6;
        case SDL_CONTROLLER_BUTTON_START: return KeyCode::JoystickButton7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return KeyCode::JoystickButton8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return KeyCode::JoystickButton9;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::JoystickButton10;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::JoystickButton11;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::JoystickButton12;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::JoystickButton13;
        default: return KeyCode::None;
    }
}

// Takes an optional window. The life token and hadWindow_ let later calls tell a window that has
// gone from one that was never given.
SdlInputBackend::SdlInputBackend(Window* window) : window_(window) {
    if (window_ != nullptr) {
        windowLife_ = window_->lifeToken();
        hadWindow_ = true;
    }
    const Uint32 systems = SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR;
    if (SDL_InitSubSystem(systems) != 0) {
        Log::Warn("input: game controllers and sensors unavailable ({})", SDL_GetError());
        // One failing subsystem fails the whole request, so events are tried alone to keep
        // keyboard, mouse and touch working.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) ownsSdlInit_ = true;
    } else {
        ownsSdlInit_ = true;
    }
    // Also SDL's own controller database; SDL_GAMECONTROLLERCONFIG adds to it at init.
    if (window_ != nullptr) listenerId_ = window_->AddEventListener([this](const SDL_Event& e) { HandleEvent(e); });
    // Only a first count: HandleEvent() raises it to at least 1 once a finger is seen.
    touchDevices_ = SDL_GetNumTouchDevices();
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            // The first accelerometer that opens is kept; if one fails to open, the search goes
            // on.
            sensor_ = SDL_SensorOpen(i);
            if (sensor_ != nullptr) {
                Log::Info("input: accelerometer \"{}\"", SDL_SensorGetName(sensor_));
                break;
            }
        }
    // Picks up a pad that was plugged in before the backend existed.
    openFirstPad();
}

SdlInputBackend::~SdlInputBackend() {
    // The listener holds this object's pointer, so it has to go first, provided the window is
    // still there to remove it from.
    if (Window* w = window(); w != nullptr && listenerId_ != 0) w->RemoveEventListener(listenerId_);
    // The pad and the sensor are closed while their SDL subsystems are still running.
    closePad();
    if (sensor_ != nullptr) SDL_SensorClose(sensor_);
    if (ownsSdlInit_) SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

// Keeps one pad at a time: does nothing while one is open, otherwise takes the first controller
// that opens. With none found, pad_ stays null.
void SdlInputBackend::openFirstPad() {
    if (pad_ != nullptr) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        pad_ = SDL_GameControllerOpen(i);
        if (pad_ == nullptr) continue;
        // The loop's i is a device index, which shifts as devices come and go. Button and removal
        // events carry the instance id, so that is what is kept.
        padInstance_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
        const char* n = SDL_GameControllerName(pad_);
        Log::Info("input: game controller \"{}\"{}", n ? n : "?", SDL_GameControllerHasRumble(pad_) ? " with rumble" : "");
        return;
    }
}

void SdlInputBackend::closePad() {
    if (pad_ == nullptr) return;
    SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    // SDL instance ids are not negative, so no pad event matches while this is -1.
    padInstance_ = -1;
}

// Records one event in the backend's state and touches no InputFrame. Called by the window's
// listener, or by Poll() when there was never a window.
void SdlInputBackend::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The keysym follows the keyboard layout, so a letter is the one printed on the key,
            // not its position. The result is checked before it serves as an array index.
            const KeyCode k = MapSdlKey(e.key.keysym.sym);
            if (!IsValidKeyCode(k)) break;
            // Alt+Return switches full screen (WindowPlacement): it presses nothing in the game.
            if (WindowPlacement::IsFullscreenToggle(e)) break;
            keys_[static_cast<size_t>(k)] = e.type == SDL_KEYDOWN;
            // A held key's auto-repeat is not a new press (a gear would shift at every repeat).
            if (e.type == SDL_KEYDOWN && e.key.repeat == 0) pressed_.set(static_cast<size_t>(k));
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL also sends mouse events made from touches. The finger events below already cover
            // those, so they are dropped here and in the other mouse cases.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Kept in window coordinates with y down; Poll() converts them.
            mouseX_ = static_cast<float>(e.motion.x);
            mouseY_ = static_cast<float>(e.motion.y);
            mouseSeen_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // SDL numbers the buttons left, middle, right, while the frame wants left, right,
            // middle as 0, 1, 2. Other buttons give -1 and only update the position.
            const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b >= 0) mouseButtons_[static_cast<size_t>(b)] = e.type == SDL_MOUSEBUTTONDOWN;
            // Relies on Mouse0, Mouse1 and Mouse2 being consecutive key codes.
            if (b >= 0 && e.type == SDL_MOUSEBUTTONDOWN) pressed_.set(static_cast<size_t>(KeyCode::Mouse0) + static_cast<size_t>(b));
            mouseX_ = static_cast<float>(e.button.x);
            mouseY_ = static_cast<float>(e.button.y);
            mouseSeen_ = true;
            break;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Added up because several wheel events can arrive between two polls.
            scrollX_ += static_cast<float>(e.wheel.x);
            scrollY_ += static_cast<float>(e.wheel.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
            Finger* f = nullptr;
            // A lifted finger no longer matches, so if SDL reuses its id before the next poll, the
            // new touch gets a slot of its own.
            for (Finger& c : fingers_)
                if (c.down && !c.lifted && c.id == id) f = &c;
            if (f == nullptr && e.type == SDL_FINGERDOWN) {
                // Takes the lowest free slot. The slot stays with the finger until its lift has
                // been reported, which keeps the touch's id steady.
                for (size_t s = 0; s < fingers_.size(); ++s)
                    if (!fingers_[s].down) {
                        f = &fingers_[s];
                        *f = Finger{};
                        f->slot = static_cast<int>(s);
                        f->id = id;
                        f->down = true;
                        break;
                    }
            }
            if (f == nullptr) break;  // more than ten fingers, or a motion of an unknown one
            // SDL gives finger positions as fractions of the window, so they are held to 0..1 here
            // and scaled in writeTouches().
            f->x = std::clamp(e.tfinger.x, 0.0f, 1.0f);
            f->y = std::clamp(e.tfinger.y, 0.0f, 1.0f);
            // Only marked here: the slot stays down until writeTouches() has reported it, so a tap
            // that starts and ends between two polls still appears in one frame.
            if (e.type == SDL_FINGERUP) f->lifted = true;
            touchDevices_ = std::max(touchDevices_, 1);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            if (e.cbutton.which != padInstance_) break;
            // Catches presses too short for readPad(), which sees only the buttons held at the
            // moment of the poll. Releases need no case, as the held state is read afresh each
            // time.
            const KeyCode k = MapPadButton(e.cbutton.button);
            if (k != KeyCode::None) pressed_.set(static_cast<size_t>(k));
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B || e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK)
                pressed_.set(static_cast<size_t>(KeyCode::Escape));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // openFirstPad() searches for itself, so the event's device index is not needed, and a
            // pad already in use stays.
            openFirstPad();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // For a removal, which is an instance id; for an added device it would be a device
            // index.
            if (e.cdevice.which == padInstance_) {
                closePad();
                openFirstPad();  // another one may still be plugged in
            }
            break;
        case SDL_WINDOWEVENT:
            // Keys held while the window loses focus never send their key-up.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                keys_.fill(false);
                mouseButtons_.fill(false);
            }
            break;
        default:
            break;
    }
}

// Adds the pad's current state to the frame. It only sets keys and clears none, so it must run
// after Poll() has filled frame.keys.
void SdlInputBackend::readPad(InputFrame& frame) {
    frame.gamepadConnected = pad_ != nullptr;
    frame.gamepadAxes.fill(0.0f);
    if (pad_ == nullptr) return;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        const KeyCode k = MapPadButton(b);
        if (k == KeyCode::None) continue;
        const bool down = SDL_GameControllerGetButton(pad_, static_cast<SDL_GameControllerButton>(b)) != 0;
        if (down) frame.setKey(k, true);
        if (down && (b == SDL_CONTROLLER_BUTTON_B || b == SDL_CONTROLLER_BUTTON_BACK)) frame.setKey(KeyCode::Escape, true);  // the back key
    }
    auto ax = [&](SDL_GameControllerAxis a) { return axisValue(SDL_GameControllerGetAxis(pad_, a)); };
    frame.gamepadAxes[static_cast<size_t>(GamepadAxis::LeftX)] = ax(SDL_CONTROLLER_AXIS_LEFTX);
    // SDL's stick y is positive downwards. Negated, a stick pushed fully up reads -1 from SDL and
    // becomes 1.
    frame.gamepadAxes[static_cast<size_t>(GamepadAxis::LeftY)] = -ax(SDL_CONTROLLER_AXIS_LEFTY);
    frame.gamepadAxes[static_cast<size_t>(GamepadAxis::RightX)] = ax(SDL_CONTROLLER_AXIS_RIGHTX);
    frame.gamepadAxes[static_cast<size_t>(GamepadAxis::RightY)] = -ax(SDL_CONTROLLER_AXIS_RIGHTY);
    frame.gamepadAxes[static_cast<size_t>(GamepadAxis::LeftTrigger)] =
        std::max(0.0f, ax(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    frame.gamepadAxes[static_cast<size_t>(GamepadAxis::RightTrigger)] =
        std::max(0.0f, ax(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

// Writes the fingers in slot order, packed from index 0, then frees the slots of those that ended.
// frame.touches needs room for as many entries as fingers_.
void SdlInputBackend::writeTouches(InputFrame& frame) {
    const float dw = frame.screenSize.x, dh = frame.screenSize.y;
    frame.touchCount = 0;
    for (Finger& f : fingers_) {
        if (!f.down) continue;
        RawTouch& t = frame.touches[static_cast<size_t>(frame.touchCount++)];
        t.fingerId = f.slot + 1;  // 0 is the mouse's
        // Fractions become pixels and y is flipped: 0.25, 0.25 on a 1920x1080 drawable is 480,
        // 810.
        t.position = {f.x * dw, (1.0f - f.y) * dh};
        t.lifted = f.lifted;
        t.canceled = f.canceled;
        if (f.lifted || f.canceled) f.down = false;  // reported lifted once, then gone
    }
}

// Fills the frame from events and device state. Events must come first, or the frame would miss
// what happened since the last poll.
void SdlInputBackend::Poll(InputFrame& frame) {
    // Done here because the input system may not yet own this backend when it is built. Tried at
    // each poll until it succeeds, then never again, so a later change to the setting stands.
    if (!mouseTouchSet_) {
        if (InputSystem* s = InputSystem::current(); s != nullptr && &s->backend() == this) {
            s->simulateTouchWithMouse = true;
            mouseTouchSet_ = true;
        }
    }
    Window* w = window();
    if (w != nullptr) {
        // Pumping the window calls HandleEvent() through the listener.
        w->PumpEvents();
    } else if (!hadWindow_) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) HandleEvent(e);
    }
    // (A backend whose window is gone reports nothing new: the app is shutting down.)

    float ratio = 1.0f, heightPoints = 0.0f;
    if (w != nullptr) {
        // The screen size is in drawable pixels, but the mouse is in window points, so the pixel
        // ratio and the height in points are needed as well.
        frame.screenSize = {static_cast<float>(w->drawableWidth()), static_cast<float>(w->drawableHeight())};
        ratio = w->pixelRatio();
        heightPoints = static_cast<float>(w->height());
    } else {
        frame.screenSize = {static_cast<float>(screenW_), static_cast<float>(screenH_)};
        heightPoints = static_cast<float>(screenH_);
    }

    frame.keys.reset();
    // Mouse buttons and the pad are added to the same set further down, so the reset above must
    // stay ahead of all of them.
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k]) frame.keys.set(k);
    frame.setKey(KeyCode::Mouse0, mouseButtons_[0]);
    frame.setKey(KeyCode::Mouse1, mouseButtons_[1]);
    frame.setKey(KeyCode::Mouse2, mouseButtons_[2]);
    frame.mousePresent = mouseSeen_;
    // Flips y in points, then scales: with a height of 600, a ratio of 2 and the mouse at y 100,
    // the result is (600 - 100) * 2 = 1000.
    frame.mousePosition = {mouseX_ * ratio, (heightPoints - mouseY_) * ratio};
    frame.mouseScroll = {scrollX_, scrollY_};
    scrollX_ = scrollY_ = 0.0f;
    // Copied and then cleared, so each press reaches exactly one frame.
    frame.pressed = pressed_;
    pressed_.reset();
    frame.touchScreen = touchDevices_ > 0;

    readPad(frame);
    writeTouches(frame);

    // Cleared at each poll, so a failed or non-finite reading counts as no accelerometer for that
    // frame.
    frame.hasAccelerometer = false;
    if (sensor_ != nullptr) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        if (SDL_SensorGetData(sensor_, v, 3) == 0 && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])) {
            frame.hasAccelerometer = true;
            // At rest SDL reports the push against gravity. The sign is turned to give the
            // direction of gravity: a phone flat on its back reads z 9.80665 and yields -1.
            frame.acceleration = {-v[0] / kStandardGravity, -v[1] / kStandardGravity, -v[2] / kStandardGravity};
        }
    }
}

// Used only while there is no window; negative sizes become 0.
void SdlInputBackend::SetScreenSize(int width, int height) {
    screenW_ = std::max(0, width);
    screenH_ = std::max(0, height);
}

void SdlInputBackend::Vibrate(float seconds) {
    // Written as a negated test so that NaN is refused along with zero and negative times.
    if (pad_ == nullptr || !(seconds > 0.0f)) return;
    // Capped at two seconds, which also keeps the conversion in range: 0.25 gives 250 ms, 10 gives
    // 2000.
    const Uint32 ms = static_cast<Uint32>(std::min(seconds, 2.0f) * 1000.0f);
    if (SDL_GameControllerRumble(pad_, 0xC000, 0xC000, ms) != 0) {
        // Static, so the note is logged once per run however many backends or pads there are; the
        // rumble itself is tried at every call.
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::Info("input: this controller cannot rumble");
        }
    }
}

}  // namespace lap
