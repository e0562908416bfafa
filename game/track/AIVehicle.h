#pragma once
// AIVehicle: sits on every car beside its VehicleControl. Two jobs:
//  1. driver of a computer car (VehicleControl::vehicleMode == AICar): each frame it turns the
//     waypoint chain and three short obstacle rays into `steer`, `accel` and `brake`, which the
//     driving model copies into the car on its physics steps once the race runs;
//  2. race tracker of every car in a race (the player's too): progress along the waypoints, the
//     race clock, the lap, best and last time, the ranking score `timerNumber` that GameUI sorts
//     by, the player's wrong-way warning and reset, and freeing a stuck opponent.
//
// Frame update order: clock, label, obstacle sensing (AI only), waypoint step (AIRaceWayPoints),
// steering. Lap: armed at the start waypoint, counted at the first FinishLap after the car has
// reached its final waypoint (the one whose way_next is `startPoint`).
//
// Sound behaviour where the chain is broken: a waypoint whose `way_next` is empty (or is not a
// waypoint) is never advanced past; it is logged once and the steps that need a target are skipped
// (the car keeps its last outputs instead of steering at nothing). A reset that would have to look
// along a zero horizontal direction (car straight above or below its target) keeps the car's yaw.
//
// Units: world metres, seconds, degrees. Main thread only.
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <cstdint>

namespace lap {
class GameObject;
class Transform;
class Rigidbody;
namespace ui {
class TextMesh;
}
}  // namespace lap

namespace lap::game {

class VehicleControl;
class VehicleWay;

class AIVehicle : public Behaviour {
public:
    // On a braking waypoint the driver brakes while its speed readout (VehicleControl::speed) is
    // above this; the braking flags are planned with the same figure (game/track/RacingLine.h).
    static constexpr float kBrakeAboveSpeed = 30.0f;

    // --- settings (car template) ---------------------------------------------------------------
    float restTime = 5.0f;           // s, length of the reset countdown
    float nextPointDistance = 5.0f;  // m, a target counts as reached when the nose is closer
    float steerSpeed = 3.0f;         // steering smoothing; blend clamp(steerSpeed / 3, 0, 1)
    // Nose point: distances and obstacle rays start here (own transform when unset). The rays'
    // origins are points in its local space, so its scale sets how far out the side rays start
    // (+-10 local units: a scale of 0.1 puts them just beside a car's front corners).
    Ref<Transform> hitFront;
    Ref<ui::TextMesh> topText;       // 3D label over the car showing its position (optional)
    bool topTextActive = false;      // show the label (GameUI clears it every frame in a race)

    // --- race state --------------------------------------------------------------------------
    Ref<Transform> startPoint;    // the car's start waypoint (RacePath)
    Ref<Transform> next_point;    // current target; initially the start waypoint (RacePath)
    Ref<Transform> currentPoint;  // last waypoint reached
    bool waysActive = false;      // the target was already advanced past currentPoint
    float pointTime = 0.0f;       // progress counter: +2 per waypoint
    float PointDistance = 0.0f;   // m, from hitFront to next_point
    float timerNumber = 0.0f;     // ranking score, higher is further ahead
    int32_t playerNumber = 0;     // race position, 1 = leading (GameUI)
    int32_t currentLap = 0;       // laps completed
    bool getLap = false;          // lap counting armed
    float playerCurrentTime = 0.0f;  // s, race clock (runs from gameStart, never reset)
    float playerLastTime = 0.0f;     // s, race clock when the last lap was counted
    float playerBestTime = 0.0f;     // s, best time of this level, 0 = none
    float steer = 0.0f;           // steering output, positive right (can reach +-1.0833)
    float accel = 0.0f;           // throttle output; negative means braking
    bool brake = false;           // brake output (obstacle rays)
    float targetAngle = 0.0f;     // deg, clamped angle to the target
    float steerEvent = 0.0f;      // deg, avoidance bias added to the target angle
    bool wrongWay = false;        // the player's car is far from its target
    bool restPosition = false;    // a reset of the player's car is pending
    float restTimeer = 0.0f;      // s, reset countdown; equals restTime when idle
    Ref<VehicleControl> carScript;  // this car's controller

    void Start() override;
    void Update() override;
    // The waypoint step; called only by Update (public so tests can single-step it).
    void AIRaceWayPoints();

    // The obstacle rays, in hitFront's local space (origin as a point, direction rotated only).
    struct Ray {
        Vector3 origin;
        Vector3 direction;
        float length;
        float steerTarget;  // avoidance bias the hit blends toward (0: none)
    };
    static constexpr Ray kRays[3] = {
        {{-10.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, 1.0f}, 1.0f, 30.0f},  // left: push right
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, 3.0f, 0.0f},      // centre: brake only
        {{10.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 1.0f}, 1.0f, -30.0f},   // right: push left
    };

private:
    Transform& nose() const;
    void senseObstacles(float dt);
    void recover(float dt);
    bool brokenChainLogged_ = false;
    // The VehicleWay of currentPoint, looked up when currentPoint changes.
    Ref<Transform> wayOf_;
    const Transform* wayLooked_ = nullptr;
    Ref<VehicleWay> currentWay_;
};

}  // namespace lap::game
