/*
 * Plays the part of an input device from values set in code. The setters change state_ or collect
 * one-time events, and nothing reaches the game until Poll copies it into the caller's frame.
 * Levels such as keys, axes and mouse position persist from poll to poll, while taps, scroll and
 * finished fingers are delivered once and then dropped.
 */
#include "platform/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>

namespace lap {

ScriptedInput::ScriptedInput() {
    state_.axisOverrides.reserve(8);
    state_.gamepadConnected = false;
}

void ScriptedInput::SetKey(KeyCode key, bool down) { state_.setKey(key, down); }
void ScriptedInput::ReleaseAllKeys() { state_.keys.reset(); }
void ScriptedInput::TapKey(KeyCode key) {
    // The tap is stored apart from held keys, so it leaves their level alone; several taps of one
    // key before a poll merge into one.
    if (IsValidKeyCode(key)) taps_.set(static_cast<size_t>(key));
}

void ScriptedInput::SetAxis(std::string_view name, float value) {
    for (AxisOverride& o : state_.axisOverrides) {
        if (o.name == name) {
            o.value = value;
            o.active = true;
            return;
        }
    }
    state_.axisOverrides.push_back(AxisOverride{std::string(name), value, true});
}

void ScriptedInput::ClearAxis(std::string_view name) {
    // The entry stays in the list, inactive, so setting the same name later needs no new
    // allocation.
    for (AxisOverride& o : state_.axisOverrides)
        if (o.name == name) o.active = false;
}

void ScriptedInput::SetGamepadAxis(GamepadAxis axis, float value) {
    // Setting a level implies a connected pad; without this, joystick axes would keep reading 0.
    state_.gamepadConnected = true;
    state_.gamepadAxes[static_cast<size_t>(axis)] = value;
}

void ScriptedInput::SetGamepadConnected(bool on) { state_.gamepadConnected = on; }

// A known id is updated in place and loses any pending lift or cancel, so an up and down of one
// finger between two polls shows as movement at most.
void ScriptedInput::TouchDown(int fingerId, Vector2 position) {
    for (int i = 0; i < state_.touchCount; ++i) {
        RawTouch& t = state_.touches[static_cast<size_t>(i)];
        if (t.fingerId == fingerId) {
            t.position = position;
            t.lifted = t.canceled = false;
            return;
        }
    }
    if (state_.touchCount >= kMaxTouches) return;  // the device tracks no more fingers
    state_.touches[static_cast<size_t>(state_.touchCount++)] = RawTouch{fingerId, position, false, false};
}

// Only marks the finger; it must stay listed until Poll has delivered the lift.
void ScriptedInput::TouchUp(int fingerId) {
    for (int i = 0; i < state_.touchCount; ++i)
        if (state_.touches[static_cast<size_t>(i)].fingerId == fingerId) state_.touches[static_cast<size_t>(i)].lifted = true;
}

void ScriptedInput::TouchCancel(int fingerId) {
    for (int i = 0; i < state_.touchCount; ++i)
        if (state_.touches[static_cast<size_t>(i)].fingerId == fingerId) state_.touches[static_cast<size_t>(i)].canceled = true;
}

void ScriptedInput::SetMouse(Vector2 position, bool present) {
    state_.mousePosition = position;
    state_.mousePresent = present;
}

// Amounts add up until the next poll, which takes the sum.
void ScriptedInput::Scroll(Vector2 delta) { scrollPending_ += delta; }

void ScriptedInput::SetAcceleration(const Vector3& g) {
    state_.acceleration = g;
    state_.hasAccelerometer = true;
}

void ScriptedInput::SetHasAccelerometer(bool on) { state_.hasAccelerometer = on; }

void ScriptedInput::Poll(InputFrame& frame) {
    frame.keys = state_.keys;
    frame.pressed = taps_;
    taps_.reset();
    frame.touchScreen = state_.touchScreen;
    frame.mousePresent = state_.mousePresent;
    frame.mousePosition = state_.mousePosition;
    frame.mouseScroll = scrollPending_;
    scrollPending_ = {};
    frame.touches = state_.touches;
    frame.touchCount = state_.touchCount;
    frame.gamepadConnected = state_.gamepadConnected;
    frame.gamepadAxes = state_.gamepadAxes;
    frame.hasAccelerometer = state_.hasAccelerometer;
    frame.acceleration = state_.acceleration;
    frame.screenSize = screenSize_;
    // Overrides: reuse the frame's entries so a steady script allocates nothing.
    for (AxisOverride& o : frame.axisOverrides) o.active = false;
    for (const AxisOverride& src : state_.axisOverrides) {
        AxisOverride* dst = nullptr;
        for (AxisOverride& o : frame.axisOverrides)
            if (o.name == src.name) dst = &o;
        if (dst == nullptr) {
            // Starts inactive and is filled in below; the pointer is taken after push_back because
            // growth can move the entries.
            frame.axisOverrides.push_back(AxisOverride{src.name, 0.0f, false});
            dst = &frame.axisOverrides.back();
        }
        dst->value = src.value;
        dst->active = src.active;
    }
    // A lifted or canceled finger is reported once; then the device forgets it.
    int kept = 0;
    // Must follow the copy into the frame, or the final report would be lost. Compacting in place
    // works because kept never passes i.
    for (int i = 0; i < state_.touchCount; ++i) {
        const RawTouch t = state_.touches[static_cast<size_t>(i)];
        if (!t.lifted && !t.canceled) state_.touches[static_cast<size_t>(kept++)] = t;
    }
    state_.touchCount = kept;
}

}  // namespace lap
