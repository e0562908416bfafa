/*
 * Turns key presses into replay commands and keeps the clock they drive. A key passes from the
 * poll through the key mapping to Apply, which changes only speed or pause; Advance then turns
 * real seconds into replay seconds. The clock stays between 0 and the length given to Reset, so
 * Reset comes first.
 */
#include "game/race/ReplayTransport.h"

#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {
// The order is the priority when several go down in one frame: Space beats Escape. A key mapped
// below but absent here is not polled.
constexpr KeyCode kKeys[] = {KeyCode::Space,   KeyCode::Alpha1,  KeyCode::Alpha2, KeyCode::Alpha3,
                             KeyCode::Keypad1, KeyCode::Keypad2, KeyCode::Keypad3, KeyCode::C,
                             KeyCode::Escape,  KeyCode::JoystickButton7};
}

ReplayCommand ReplayCommandForKey(KeyCode key) {
    switch (key) {
        case KeyCode::Space:
        case KeyCode::JoystickButton7: return ReplayCommand::PauseToggle;  // a pad's Start
        case KeyCode::Alpha1:
        case KeyCode::Keypad1: return ReplayCommand::Slow;
        case KeyCode::Alpha2:
        case KeyCode::Keypad2: return ReplayCommand::Normal;
        case KeyCode::Alpha3:
        case KeyCode::Keypad3: return ReplayCommand::Fast;
        case KeyCode::C: return ReplayCommand::NextCamera;
        case KeyCode::Escape: return ReplayCommand::Back;
        default: return ReplayCommand::None;
    }
}

ReplayCommand ReplayCommandThisFrame() {
    for (KeyCode k : kKeys)
        if (Input::GetKeyDown(k)) return ReplayCommandForKey(k);
    return ReplayCommand::None;
}

void ReplayTransport::Reset(float length) {
    length_ = std::max(0.0f, length);
    time_ = 0.0f;
    speed_ = kNormal;
    paused_ = false;
}

void ReplayTransport::Apply(ReplayCommand command) {
    switch (command) {
        case ReplayCommand::PauseToggle: TogglePause(); break;
        case ReplayCommand::Slow: speed_ = kSlow; break;
        case ReplayCommand::Normal: speed_ = kNormal; break;
        case ReplayCommand::Fast: speed_ = kFast; break;
        default: break;
    }
}

void ReplayTransport::TogglePause() {
    // Play at the end: from the start again.
    if (paused_ && atEnd()) time_ = 0.0f;
    paused_ = !paused_;
}

void ReplayTransport::Seek(float time) {
    // std::clamp would let a NaN through into the clock.
    if (!std::isnan(time)) time_ = std::clamp(time, 0.0f, length_);
}

float ReplayTransport::Advance(float realSeconds) {
    // Written as a negated test so that NaN is turned away along with zero and negative times.
    if (paused_ || !(realSeconds > 0.0f)) return time_;
    // At 57.9 of 58 s, 0.05 s at x4 would give 58.1; the limit makes it exactly 58, which atEnd()
    // accepts.
    time_ = std::min(length_, time_ + realSeconds * speed_);
    if (atEnd()) paused_ = true;
    return time_;
}

}  // namespace lap::game
