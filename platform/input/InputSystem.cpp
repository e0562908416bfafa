/*
 * Turns the raw levels a backend delivers once per frame into the state game code reads: key
 * edges, touch phases, smoothed axis values and tilt. OnInputPoll drives it all: it polls the
 * backend, cleans the frame, derives edges against the previous poll, then runs updateTouches and
 * updateAxes, which depend on those edges and levels. The query methods only read the results,
 * apart from noting unknown names that were already logged. Key edges are kept twice, once per
 * frame and once for physics steps; the second set grows until OnAfterFixedStep clears it.
 */
#include "platform/input/InputSystem.h"

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

#include <algorithm>
#include <cmath>

namespace lap {

namespace {

// Alive systems in construction order; Input reads the last one.
std::vector<InputSystem*>& liveSystems() {
    // Built on first use, so a system constructed during static initialization still finds a valid
    // list.
    static std::vector<InputSystem*> v;
    return v;
}

float moveTowards(float a, float b, float d) {
    // Returning the target itself once it is within reach prevents overshoot and jitter: from 0.9
    // towards 1 with a step of 0.2 the result is exactly 1, not 1.1.
    if (std::fabs(b - a) <= d) return b;
    return b - a >= 0.0f ? a + d : a - d;
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Has static storage because touch() returns a reference to it.
const Touch kNoTouch{};

}  // namespace

InputSystem::InputSystem(std::unique_ptr<InputBackend> backend, std::vector<AxisDef> axes) : backend_(std::move(backend)) {
    LAP_ASSERT(backend_ != nullptr, "an InputSystem needs a backend");
    SetAxes(std::move(axes));
    frame_.axisOverrides.reserve(8);
    liveSystems().push_back(this);
}

// Removes this system wherever it stands in the list, so systems may be destroyed in any order; if
// it was the last one, the one constructed before it becomes current again.
InputSystem::~InputSystem() {
    auto& v = liveSystems();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

InputSystem* InputSystem::current() {
    auto& v = liveSystems();
    return v.empty() ? nullptr : v.back();
}

// Only the axis rows are replaced. Key state survives, so a held key still reads as held, while
// its axis ramps up again from 0.
void InputSystem::SetAxes(std::vector<AxisDef> axes) {
    axes_.clear();
    axes_.reserve(axes.size());
    for (AxisDef& d : axes) {
        AxisState s;
        s.def = std::move(d);
        axes_.push_back(std::move(s));
    }
}

// Clearing prevKeys_ together with the edge sets means no key-up is reported for what was held. A
// key the backend still lists at the next poll counts as a fresh press, and a finger still listed
// starts over with Began. Fingers dropped here get no Ended or Canceled phase.
void InputSystem::ResetInputAxes() {
    for (AxisState& a : axes_) {
        a.value = a.raw = 0.0f;
        a.held = false;
    }
    frame_.keys.reset();
    prevKeys_.reset();
    downKeys_.reset();
    upKeys_.reset();
    fixedDownKeys_.reset();
    fixedUpKeys_.reset();
    anyKey_ = anyKeyDown_ = keyOrPadDown_ = false;
    for (Finger& f : fingers_) f = Finger{};
    touchCount_ = 0;
    mouseFingerDown_ = mousePressPending_ = false;
}

void InputSystem::OnApplicationPause(bool paused) {
    if (paused) ResetInputAxes();
}

// The order matters: edges come first because the simulated mouse touch reads downKeys_, and axes
// come before tilt because emulated tilt reads "Horizontal". Without an engine dt is 0, so key
// axes do not ramp, but edges and touch phases still advance.
void InputSystem::OnInputPoll() {
    const Engine* engine = Engine::currentOrNull();
    const float dt = engine != nullptr ? engine->time().unscaledDeltaTime : 0.0f;

    // Taken before Poll overwrites the frame; it serves both as the fallback for a bad coordinate
    // and as the base of this frame's mouse movement.
    const Vector2 mouseBefore = frame_.mousePosition;
    // Scroll and presses are events, not levels, so they are cleared before the poll; otherwise a
    // backend that writes them only when something happens would repeat old ones.
    frame_.mouseScroll = {};
    frame_.pressed.reset();
    backend_->Poll(frame_);
    // A device that reports garbage must not poison the game: non-finite levels read as rest.
    for (float& v : frame_.gamepadAxes) v = std::clamp(finiteOr(v, 0.0f), -1.0f, 1.0f);
    frame_.mousePosition = {finiteOr(frame_.mousePosition.x, mouseBefore.x), finiteOr(frame_.mousePosition.y, mouseBefore.y)};
    frame_.mouseScroll = {finiteOr(frame_.mouseScroll.x, 0.0f), finiteOr(frame_.mouseScroll.y, 0.0f)};
    // updateTouches uses this count to index fixed-size arrays, so it must stay within 0 and
    // kMaxTouches.
    frame_.touchCount = std::clamp(frame_.touchCount, 0, kMaxTouches);
    prevMouse_ = mouseBefore;

    // None is bit 0 of the table; left set, it would make anyKey and anyKeyDown true with nothing
    // pressed.
    frame_.keys.reset(static_cast<size_t>(KeyCode::None));
    frame_.pressed.reset(static_cast<size_t>(KeyCode::None));
    // A press already released by the time of this poll reads as held for this one frame, so it
    // goes down now and up at the next poll, like any other press; a key released and pressed
    // again between two polls goes down again.
    frame_.keys |= frame_.pressed;
    // The first term finds keys that were up at the last poll; the second finds keys held then and
    // pressed again since, which would show no change in level. Such a key goes down twice with no
    // up between.
    downKeys_ = (frame_.keys & ~prevKeys_) | (frame_.pressed & prevKeys_);
    upKeys_ = prevKeys_ & ~frame_.keys;
    // Added to rather than assigned, so edges from frames that run no physics step wait for the
    // next step.
    fixedDownKeys_ |= downKeys_;
    fixedUpKeys_ |= upKeys_;
    prevKeys_ = frame_.keys;
    anyKey_ = frame_.keys.any();
    anyKeyDown_ = downKeys_.any();
    std::bitset<kKeyCodeCount> keyboardOrPad = downKeys_;
    for (KeyCode m : {KeyCode::Mouse0, KeyCode::Mouse1, KeyCode::Mouse2}) keyboardOrPad.reset(static_cast<size_t>(m));
    keyOrPadDown_ = keyboardOrPad.any();

    updateTouches(dt);
    updateAxes(dt);

    if (frame_.hasAccelerometer) {
        const Vector3 a = frame_.acceleration;
        // One bad component discards the whole reading in favour of the device lying flat, since a
        // partly replaced vector would point in an arbitrary direction.
        acceleration_ = (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) ? a : Vector3{0.0f, 0.0f, -1.0f};
    } else if (emulateTilt) {
        // With "Horizontal" at 1, x is 0.5 and z is -sqrt(0.75), about -0.866, giving length 1.
        // The clamp matters because a mouse-movement axis is not limited to 1.
        const float x = std::clamp(0.5f * axis("Horizontal"), -1.0f, 1.0f);
        acceleration_ = {x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x))};
    } else {
        acceleration_ = {0.0f, 0.0f, -1.0f};
    }
}

// Works in passes: gather this poll's fingers, free the slots that ended last frame, match fingers
// to slots by id, end the slots nobody listed, then pack the result. Freeing before matching lets
// a reused id begin as a new finger.
void InputSystem::updateTouches(float dt) {
    // The fingers of this poll: the device's, or the left mouse button standing in for one.
    std::array<RawTouch, kMaxTouches> raw{};
    int rawCount = 0;
    for (int i = 0; i < frame_.touchCount; ++i) {
        RawTouch t = frame_.touches[static_cast<size_t>(i)];
        if (!std::isfinite(t.position.x) || !std::isfinite(t.position.y)) t.position = {};
        raw[static_cast<size_t>(rawCount++)] = t;
    }
    if (simulateTouchWithMouse && rawCount == 0) {
        const bool held = frame_.key(KeyCode::Mouse0);
        // Let go and pressed again since the last poll: the held finger ends now and the new
        // press begins at the next poll (a finger has one phase per frame).
        const bool repressed = mouseFingerDown_ && downKeys_.test(static_cast<size_t>(KeyCode::Mouse0));
        // The finger is listed while the button is held, once more after release so that it can
        // end, and when a re-press is owed. For a re-press, this poll gives Ended and sets
        // mousePressPending_; the next finds the slot free and gives Began.
        if (held || mouseFingerDown_ || mousePressPending_) {
            RawTouch t;
            t.fingerId = 0;
            t.position = frame_.mousePosition;
            t.lifted = repressed || (!held && !mousePressPending_);
            if (mousePressPending_ && !held) t.lifted = true;  // begun and already released: Began, then Ended
            raw[static_cast<size_t>(rawCount++)] = t;
        }
        mouseFingerDown_ = held && !repressed;
        mousePressPending_ = repressed;
    } else {
        // A mouse finger still tracked is no longer listed from here on, so the last pass cancels
        // it unless a device finger carries id 0 too.
        mouseFingerDown_ = false;
        mousePressPending_ = false;
    }

    // Fingers that ended last frame are gone now.
    for (Finger& f : fingers_)
        if (f.fingerId >= 0 && (f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled) && f.reported)
            f = Finger{};

    std::array<bool, kMaxTouches> seen{};
    for (int i = 0; i < rawCount; ++i) {
        const RawTouch& r = raw[static_cast<size_t>(i)];
        int slot = -1;
        for (int s = 0; s < kMaxTouches; ++s)
            if (fingers_[static_cast<size_t>(s)].fingerId == r.fingerId) slot = s;
        if (slot < 0) {
            // Takes the first free slot; a fingerId below 0 marks a slot as free.
            for (int s = 0; s < kMaxTouches && slot < 0; ++s)
                if (fingers_[static_cast<size_t>(s)].fingerId < 0) slot = s;
            if (slot < 0) continue;  // more fingers than we track: ignore the extra one
            Finger& f = fingers_[static_cast<size_t>(slot)];
            f = Finger{};
            f.fingerId = r.fingerId;
            f.touch.fingerId = r.fingerId;
            f.touch.position = f.touch.rawPosition = r.position;
            f.touch.phase = TouchPhase::Began;
            f.touch.deltaTime = dt;
            // A tap that began and ended between two polls: Began now, Ended in the next frame.
            f.reported = !(r.lifted || r.canceled);
            // tapCount doubles as storage until the end is handed out: -1 means Canceled is owed,
            // 1 means Ended. It goes back to 1 at that point.
            if (!f.reported) f.touch.tapCount = r.canceled ? -1 : 1;  // remembered end kind
            seen[static_cast<size_t>(slot)] = true;
            continue;
        }
        Finger& f = fingers_[static_cast<size_t>(slot)];
        seen[static_cast<size_t>(slot)] = true;
        const Vector2 before = f.touch.position;
        f.touch.deltaPosition = r.position - before;
        f.touch.position = r.position;
        f.sinceChange += dt;
        // The owed end goes first, whatever the device says now. After that cancel beats lift and
        // lift beats movement, so a finger that moves while lifting reads Ended but still carries
        // its deltaPosition.
        if (!f.reported) {
            f.touch.phase = f.touch.tapCount < 0 ? TouchPhase::Canceled : TouchPhase::Ended;
            f.touch.tapCount = 1;
            f.reported = true;
        } else if (r.canceled) {
            f.touch.phase = TouchPhase::Canceled;
        } else if (r.lifted) {
            f.touch.phase = TouchPhase::Ended;
        } else if (f.touch.deltaPosition.sqrMagnitude() > 0.0f) {
            f.touch.phase = TouchPhase::Moved;
        } else {
            f.touch.phase = TouchPhase::Stationary;
        }
        // Time accumulates while the finger rests: after two stationary frames of 0.02 s, a move
        // in the third reports a deltaTime of 0.06.
        if (f.touch.phase != TouchPhase::Stationary) {
            f.touch.deltaTime = f.sinceChange;
            f.sinceChange = 0.0f;
        }
    }
    // Fingers the device stopped listing: a pending tap ends, anything else was taken away.
    for (int s = 0; s < kMaxTouches; ++s) {
        Finger& f = fingers_[static_cast<size_t>(s)];
        if (f.fingerId < 0 || seen[static_cast<size_t>(s)]) continue;
        f.touch.deltaPosition = {};
        if (!f.reported) {
            f.touch.phase = f.touch.tapCount < 0 ? TouchPhase::Canceled : TouchPhase::Ended;
            f.touch.tapCount = 1;
            f.reported = true;
        } else {
            f.touch.phase = TouchPhase::Canceled;
        }
    }
    // Packs the used slots without gaps. An index may refer to another finger in the next frame
    // once an earlier slot is freed, so follow a finger by its fingerId.
    touchCount_ = 0;
    for (const Finger& f : fingers_)
        if (f.fingerId >= 0) touches_[static_cast<size_t>(touchCount_++)] = f.touch;
}

void InputSystem::updateAxes(float dt) {
    const Vector2 mouseDelta = frame_.mousePresent ? frame_.mousePosition - prevMouse_ : Vector2{};
    for (AxisState& a : axes_) {
        const AxisDef& d = a.def;
        const bool pos = frame_.key(d.positiveButton) || frame_.key(d.altPositiveButton);
        const bool neg = frame_.key(d.negativeButton) || frame_.key(d.altNegativeButton);
        a.held = pos;
        switch (d.type) {
            case AxisType::KeyOrButton: {
                // Both directions held cancel out to 0, and the value then falls back at the
                // gravity rate.
                const float target = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
                a.raw = target;
                if (target != 0.0f) {
                    // Snap drops the opposite value before moving: at 0.6 with target -1 and a
                    // step of 0.3, the result is -0.3 instead of 0.3.
                    if (d.snap && a.value != 0.0f && (a.value > 0.0f) != (target > 0.0f)) a.value = 0.0f;
                    a.value = moveTowards(a.value, target, d.sensitivity * dt);
                } else {
                    a.value = moveTowards(a.value, 0.0f, d.gravity * dt);
                }
                break;
            }
            case AxisType::JoystickAxis: {
                float s = 0.0f;
                if (frame_.gamepadConnected && d.axis >= 0 && d.axis < kGamepadAxisCount)
                    s = frame_.gamepadAxes[static_cast<size_t>(d.axis)];
                const float m = std::fabs(s);
                // The upper limit keeps the divisor below from reaching 0.
                const float dead = std::clamp(d.dead, 0.0f, 0.99f);
                // Rescales what lies beyond the dead zone so that output starts at 0 without a
                // jump: with dead 0.2, a stick at 0.6 gives (0.6 - 0.2) / 0.8 = 0.5.
                s = m < dead ? 0.0f : std::copysign((m - dead) / (1.0f - dead), s);
                s = std::clamp(s * d.sensitivity, -1.0f, 1.0f);
                a.raw = s;
                a.value = s;
                break;
            }
            case AxisType::MouseMovement: {
                // Axis 0 is horizontal movement, 1 vertical, anything else the scroll wheel. The
                // amount already covers one frame, so it is neither multiplied by dt nor clamped.
                const float m = d.axis == 0 ? mouseDelta.x : d.axis == 1 ? mouseDelta.y : frame_.mouseScroll.y;
                a.raw = a.value = m * d.sensitivity;
                break;
            }
        }
    }
}

const AxisOverride* InputSystem::overrideFor(std::string_view name) const {
    for (const AxisOverride& o : frame_.axisOverrides)
        if (o.active && o.name == name) return &o;
    return nullptr;
}

bool InputSystem::hasAxis(std::string_view name) const {
    if (overrideFor(name) != nullptr) return true;
    for (const AxisState& a : axes_)
        if (a.def.name == name) return true;
    return false;
}

void InputSystem::warnUnknown(std::string_view name) const {
    for (const std::string& w : warned_)
        if (w == name) return;
    // Stores a copy of the name, because the caller's string_view may not outlive the call.
    warned_.emplace_back(name);
    Log::Warn("Input axis or button \"{}\" is not set up; it reads as 0", name);
}

// Several rows may share a name, such as keys and a stick; the largest magnitude wins and a tie
// keeps the earlier row. With 0.4 and -0.7 the result is -0.7. An active override bypasses the
// rows, including their invert flag.
float InputSystem::axis(std::string_view name) const {
    if (const AxisOverride* o = overrideFor(name)) return std::clamp(finiteOr(o->value, 0.0f), -1.0f, 1.0f);
    float best = 0.0f;
    bool found = false;
    for (const AxisState& a : axes_) {
        if (a.def.name != name) continue;
        found = true;
        float v = a.value;
        // Applied on reading, so the stored value can keep ramping through the dead zone; stick
        // values had theirs removed in updateAxes.
        if (a.def.type == AxisType::KeyOrButton && std::fabs(v) < a.def.dead) v = 0.0f;
        if (a.def.invert) v = -v;
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    if (!found) warnUnknown(name);
    return best;
}

float InputSystem::axisRaw(std::string_view name) const {
    if (const AxisOverride* o = overrideFor(name)) return std::clamp(finiteOr(o->value, 0.0f), -1.0f, 1.0f);
    float best = 0.0f;
    bool found = false;
    for (const AxisState& a : axes_) {
        if (a.def.name != name) continue;
        found = true;
        const float v = a.def.invert ? -a.raw : a.raw;
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    if (!found) warnUnknown(name);
    return best;
}

// Each key is tested by itself, so buttonUp can be true for one key while the other still holds
// the button. Axis overrides are not consulted.
bool InputSystem::anyButtonKey(std::string_view name, bool (InputSystem::*state)(KeyCode) const) const {
    bool found = false;
    for (const AxisState& a : axes_) {
        if (a.def.name != name) continue;
        found = true;
        if ((this->*state)(a.def.positiveButton) || (this->*state)(a.def.altPositiveButton)) return true;
    }
    if (!found) warnUnknown(name);
    return false;
}

bool InputSystem::button(std::string_view name) const { return anyButtonKey(name, &InputSystem::key); }
bool InputSystem::buttonDown(std::string_view name) const { return anyButtonKey(name, &InputSystem::keyDown); }
bool InputSystem::buttonUp(std::string_view name) const { return anyButtonKey(name, &InputSystem::keyUp); }

bool InputSystem::key(KeyCode k) const { return frame_.key(k); }
namespace {
bool inFixedStep() {
    const Engine* e = Engine::currentOrNull();
    return e != nullptr && e->time().inFixedStep;
}
}  // namespace

bool InputSystem::keyDown(KeyCode k) const {
    // Keeps the index inside the bitset, whose test() throws when out of range; None reads false.
    if (!IsValidKeyCode(k)) return false;
    return (inFixedStep() ? fixedDownKeys_ : downKeys_).test(static_cast<size_t>(k));
}
bool InputSystem::keyUp(KeyCode k) const {
    if (!IsValidKeyCode(k)) return false;
    return (inFixedStep() ? fixedUpKeys_ : upKeys_).test(static_cast<size_t>(k));
}

// A press and its release that both happen before the next step are both visible in that step,
// since each set keeps its bits until here.
void InputSystem::OnAfterFixedStep(float) {
    // Each press is seen by exactly one physics step: the first one after it happened.
    fixedDownKeys_.reset();
    fixedUpKeys_.reset();
}

const Touch& InputSystem::touch(int index) const {
    LAP_ASSERT(index >= 0 && index < touchCount_, "touch index {} outside [0, {})", index, touchCount_);
    // The reference returned below points into storage the next poll rewrites, so copy the Touch
    // to keep it longer.
    if (index < 0 || index >= touchCount_) return kNoTouch;
    return touches_[static_cast<size_t>(index)];
}

}  // namespace lap
