#pragma once
// CasualDriver: a person-like driver for the player's car (launcher --autopilot casual, the
// casual_wins bench). Where the Autopilot drives like a practised player on the best controls,
// this one drives the way a casual player does on a phone:
//   - the steering buttons only, as taps: full lock left, full lock right or nothing
//     (VehicleCamera::CarSteer with -1, +1 or 0) of 0.14-0.26 s, pressed again once it has seen
//     what the last one did, and the accelerator held;
//   - it looks at a point 12-25 m down the waypoints' centre line (further the faster it goes);
//   - it sees everything 0.2 s late (a delay line of what it saw);
//   - it lifts off when the road ahead bends sharply for its speed and brakes only when far too
//     fast for it;
//   - stuck against something it backs out for a moment, as a player would.
// Seeded: `seed` draws this driver's look-ahead, reaction time, tap threshold, tap length, how far
// ahead it judges the swinging nose and its feel for grip,
// so ten seeds are ten different drivers. It needs the "Buttons" layout (the launcher stores that
// control scheme for it) and stops touching the controls when the player's race is over.
// Put it on any object of a race scene. Main thread only.
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lap::game {

class GameUI;
class VehicleCamera;
class VehicleControl;
class AIVehicle;

class CasualDriver : public Behaviour {
public:
    bool tapToStart = false;  // press TapToStart on the first frame
    uint64_t seed = 1;        // which driver (see above)

    // This driver, drawn from `seed` at Start.
    struct Traits {
        float lookNear = 12.0f;    // m of look-ahead at rest
        float lookFar = 25.0f;     // m of look-ahead at speed
        float reaction = 0.2f;     // s between seeing and acting
        float tapAngle = 4.0f;     // deg off the look-ahead point before a steering tap
        float gripFeel = 8.0f;     // m/s^2 of cornering it expects the car to hold
        float brakeOver = 1.35f;   // brakes only above this many times the speed it wants
        float anticipation = 0.35f;  // s ahead it judges where the swinging nose will point
        float tapLength = 0.2f;    // s a tap lasts unless the bend needs the button held

    };
    const Traits& traits() const { return traits_; }
    // What the last physics step did (tests, benches): -1, 0 or +1; pedal 0..1; brake pressed.
    int steerTap() const { return tap_; }
    float throttle() const { return throttle_; }
    bool braking() const { return braking_; }

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    struct Seen {
        float angle = 0.0f;      // deg from the nose to the look-ahead point, + right
        float wantSpeed = 0.0f;  // m/s it feels the road ahead allows
    };
    bool bind();
    void buildLine();
    size_t nearestPoint(const Vector3& pos);
    Vector3 ahead(size_t from, float distance) const;
    float bendAhead(size_t from, float distance) const;
    void drive();
    void release();

    Ref<GameUI> ui_;
    Ref<VehicleCamera> camera_;
    Ref<VehicleControl> car_;
    Ref<AIVehicle> tracker_;
    Traits traits_;
    std::vector<Vector3> line_;
    std::vector<float> segment_;  // length of segment i -> i+1, m
    size_t nearest_ = 0;
    bool localized_ = false;
    static constexpr size_t kDelaySteps = 32;  // up to 0.64 s of reaction at 0.02 s steps
    std::array<Seen, kDelaySteps> seen_{};
    size_t seenHead_ = 0;
    size_t seenCount_ = 0;
    int tap_ = 0;
    float throttle_ = 0.0f;
    bool braking_ = false;
    bool tapped_ = false;
    bool released_ = false;
    float tapTime_ = 0.0f;   // s the current tap has been held
    float restTime_ = 0.0f;  // s since the last tap ended
    float stuckTime_ = 0.0f;
    float backOutTime_ = 0.0f;
};

}  // namespace lap::game
