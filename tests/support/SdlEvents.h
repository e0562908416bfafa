#pragma once
// Synthetic device input for tests of the SDL input backend: key, mouse and pad events pushed into
// SDL's queue as the devices would send them, and a virtual game controller plugged in through
// SDL's own virtual joystick driver. Coordinates are device pixels with y up, as the UI uses them;
// `screenHeight` turns them into SDL's y-down window points.
#include "platform/core/Vector2.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lap::test {

inline void PushSdl(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

inline void PushKey(int sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    PushSdl(e);
}

// Down and up before the next frame: a 10 ms tap.
inline void TapSdlKey(int sym) {
    PushKey(sym, true);
    PushKey(sym, false);
}

inline void PushMouseButton(Vector2 at, int screenHeight, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(static_cast<float>(screenHeight) - at.y);
    PushSdl(e);
}

// A game controller on SDL's virtual joystick driver; unplugged when destroyed.
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) stick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() {
        if (stick_ != nullptr) SDL_JoystickClose(stick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return stick_ != nullptr; }
    void Hold(int button, bool down) {
        SDL_JoystickSetVirtualButton(stick_, button, down ? SDL_PRESSED : SDL_RELEASED);
        SDL_JoystickUpdate();
    }
    // Pressed and released before the next frame.
    void Tap(int button) {
        Hold(button, true);
        Hold(button, false);
    }
    void Axis(int axis, float value) {
        SDL_JoystickSetVirtualAxis(stick_, axis, static_cast<Sint16>(value * 32767.0f));
        SDL_JoystickUpdate();
    }

private:
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

// One row of a device table: what a player does on a device, then what must follow.
struct DeviceRow {
    const char* device;
    const char* action;
    std::function<void()> act;
    std::function<void()> expect;
};

// Plays the rows in order, each traced by device and action; stops at the first fatal failure.
inline void PlayDeviceRows(const std::vector<DeviceRow>& rows) {
    for (const DeviceRow& r : rows) {
        SCOPED_TRACE(std::string(r.device) + ": " + r.action);
        r.act();
        r.expect();
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace lap::test
