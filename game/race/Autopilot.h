#pragma once
// Autopilot: drives the player's car through exactly the inputs a player has, reading the
// waypoints to steer and to brake before corners (launcher --autopilot, tests, benchmarks).
//
// Which inputs depends on the car and the layout GameUI showed from "ControlMode":
//   - touch car, "Buttons" layout: the steering buttons and pedals, through VehicleCamera's hooks
//     (CarSteer, CarAccelForward, CarAccelBack, CarShift), as the on-screen buttons call them;
//   - touch car, "WheelSteer" layout: the touch-control axis "steeringWheel" (as the on-screen
//     wheel publishes it) plus the pedals;
//   - touch car, "Accel" layout: the scripted device tilt (acceleration x) plus the pedals;
//   - simple car: the named axes "Horizontal" / "Vertical" and the "Jump" button through
//     ScriptedInput.
// Put it on any object of a race scene (the launcher puts it on the main camera); it finds the
// player's car through the scene's GameUI each frame. With `tapToStart` it also presses the
// tap-to-start control once. It stops touching the controls when the player's race is over.
// Without waypoints (the free-style arena) it wanders the arena in slow S-bends at cruiseSpeed.
// Main thread only.
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace lap {
class GameObject;
class Rigidbody;
class Transform;
}

namespace lap::game {

class GameUI;
class VehicleCamera;
class VehicleControl;
class AIVehicle;

class Autopilot : public Behaviour {
public:
    enum class Scheme { None, Buttons, WheelSteer, Accel, Simple };

    bool tapToStart = false;        // press TapToStart on the first frame
    float lookAhead = 9.0f;         // m, pure-pursuit look-ahead at rest
    float lookAheadPerSpeed = 0.35f;  // extra m of look-ahead per m/s
    // The corner speed planner's two figures are for a car whose front tyres have a grip ceiling
    // of referenceGrip (the garage's first car, on which they were tuned). A car with more grip
    // is driven that much harder into and through corners: the planner keeps the same margin
    // (m/s^2) below each car's own limit, as a good driver drives every car close to its limit.
    float lateralGrip = 7.5f;       // m/s^2 the corner speed planner counts on
    float brakeDecel = 6.0f;        // m/s^2 the planner counts on when slowing for a corner
    float referenceGrip = 1.36f;    // front grip ceiling the two figures above are for
    // Brakes that stop the car harder than the stock brakes of the garage's cars (their foot
    // brakes are all set to this, m/s^2) let the planner brake that much later, up to the tyres.
    float referenceBraking = 11.4f;
    float hardBrakeOver = 2.0f;     // m/s too fast before the brake pedal is used (it locks the wheels)
    float maxSpeed = 80.0f;         // m/s, cap of the planned speed
    bool useBoost = true;           // press boost on straights
    float cruiseSpeed = 20.0f;      // m/s when there are no waypoints (the free-style arena)
    float steerGain = 1.15f;        // wheel angle asked for per kinematic angle (tyres slip)
    float slideAngle = 7.0f;        // deg of body slip above which the car counts as sliding
    float passMargin = 3.0f;        // m, how far past the tracker's next waypoint the car may aim

    // What the last frame did (tests, debugging).
    Scheme scheme() const { return scheme_; }
    float plannedSpeed() const { return plannedSpeed_; }
    float steerCommand() const { return steerCmd_; }
    float throttleCommand() const { return throttleCmd_; }
    // The speed plan of the racing line, m/s at each waypoint from the start (empty until the car
    // has driven a step).
    const std::vector<float>& plannedCornerSpeeds() const { return cornerSpeed_; }

    Autopilot();
    ~Autopilot() override;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    struct WheelPublisher;
    bool bind();
    Scheme currentScheme() const;
    void buildLine();
    Vector3 pointAlong(size_t index, float offset) const;
    Vector3 pointAtArc(float arc) const;
    int markerIndex(const Transform* marker) const;
    float steeringLag() const;
    void localize(const Vector3& pos);

    // Where the car steers for this step and the speeds the road ahead and the opponent allow.
    struct Aim {
        Vector3 point{};
        bool onWaypoint = false;           // aiming straight at the tracker's waypoint
        float arc = 0.0f;                  // the pursuit point's arc length on the line
        float followSpeed = INFINITY;      // m/s cap: turning in to a waypoint, or contact close
        float behindSpeed = INFINITY;      // m/s: right behind the opponent, not faster than it
    };
    void plan();
    void measureWheelbase(const VehicleControl& car);
    float extraGrip() const;  // m/s^2 the car's front grip ceiling gives above referenceGrip
    float brakeFactor() const;  // the car's braking (brakes as upgraded, or its tyres) over referenceBraking
    Aim aimAhead(const VehicleControl& car, const Vector3& pos, float v, float lag) const;
    void avoidOpponent(const VehicleControl& car, const GameUI& ui, const Vector3& pos, float v, Aim& aim);
    void steerAt(const VehicleControl& car, const Aim& aim, float lag);
    void planSpeed(const Vector3& pos, float followSpeed);
    bool backOutWhenStuck(const Vector3& pos, float v);  // true while it holds the pedals
    void pedals(const VehicleControl& car, float v, float liftSpeed);
    void cruise();
    void apply();
    void release();
    void warnOnce(const char* what);

    Ref<GameUI> ui_;
    Ref<VehicleCamera> camera_;
    Ref<VehicleControl> car_;
    Ref<AIVehicle> tracker_;
    Scheme scheme_ = Scheme::None;
    bool tapped_ = false;
    bool released_ = false;
    float plannedSpeed_ = 0.0f;
    float steerCmd_ = 0.0f;
    float throttleCmd_ = 0.0f;
    bool boostCmd_ = false;
    bool warned_ = false;
    bool sliding_ = false;
    float avoidShift_ = 0.0f;
    Ref<GameObject> otherObject_;  // the opponent and its body, found once
    Ref<Rigidbody> otherBody_;   // m beside the line while passing the opponent (+: right)
    float stuckTime_ = 0.0f;    // s at a standstill with the throttle down
    float reverseTime_ = 0.0f;  // s of backing out left
    int stuckCycles_ = 0;
    float creepTime_ = 0.0f;    // s slow without closing on the target
    float creepBest_ = 0.0f;       // back-outs in a row that ended where they began
    Vector3 stuckAt_{};
    bool braking_ = false;
    float cruiseTime_ = 0.0f;      // holding the brake pedal (until down to the plan)
    float wheelbase_ = 0.0f;
    float brakeDecel_ = 6.0f;      // brakeDecel scaled to the car's grip (set with the line)
    std::unique_ptr<WheelPublisher> wheel_;  // the "steeringWheel" axis while it drives
    // The racing line: waypoint positions in chain order from the car's start waypoint, and the
    // index the car is nearest to (kept between frames so the search stays local).
    std::vector<Vector3> line_;
    std::vector<float> cornerSpeed_;
    std::vector<Transform*> markers_;  // the waypoint of each line point (for the tracker's target)
    std::vector<float> arc_;           // plan arc length at each point; arc_[n] is the loop
    size_t nearest_ = 0;
    float segmentT_ = 0.0f;
    bool localized_ = false;
};

}  // namespace lap::game
