#pragma once
// VehicleControl: the car. One on every car object (player, opponent, garage display).
//
// Set-up (Awake, once, when the car object is created — Instantiate returns after it):
//   1. reads "CurrentCar" and the upgrade levels "CarSpeed"/"CarBraking"/"CarSteering" + n;
//   2. folds them, and for an AICar the difficulty "GameMode", into carSetting (FoldUpgrades);
//   3. finds GameUI on the main camera (GameUIScript, absent outside a race), the AIVehicle and the
//      Rigidbody on the car;
//   4. builds `wheels` (front right, front left, back right, back left) with SetWheelComponent,
//      every wheel steering up to carSetting.maxSteerAngle;
//   5. remembers carSetting.carSteer's rest angles;
//   6. configures the four wheel colliders (travel, spring, damper, radius, mass, friction curves).
// OnEnable: outside a race (no GameUIScript) the car is put at local (0, 0.5, 0).
//
// Every frame (Update): shadow orientation and the touch steering of a player car.
// Every physics step (FixedUpdate, before the physics world steps): speed readout, centre of mass,
// input by mode, hold and finish rules, gears, pitch torque, reverse, lights, rpm target, the two
// wheel passes (brakes, boost, visible wheels, suspension, ground effects; motor torque, steering),
// engine sound. The fixed order is in VehicleControl.cpp, one function per stage.
// Contacts: the "FinishColldier" trigger sets FinishLap while finishRace is set; any collision
// vibrates a player's phone ("VibrationActive" 0, absent reads 0), plays carCollision and damps the
// body's spin and vertical speed. Beyond the car rules, so the sound tells the hit: carCollision's
// volume follows the impact speed, a hard hit adds carCrash, and every gear change plays
// switchGear (sounds only; nothing of the driving changes).
//
// Units: metres, kilograms, seconds, degrees; torques N·m; `speed` is |velocity| × 2.7 (a readout,
// not km/h). Main thread only. The physics step allocates nothing after each wheel's first ground
// contact (which creates that wheel's ground-effect object once).
//
// Sound behaviour kept beyond the car rules: a "CurrentCar" outside [0, player car count) reads as
// car 0 for the upgrade keys (the key itself is never rewritten). Zero divisors (maxSteerAngle,
// shiftUpRPM − idleRPM, efficiencyTableStep) are refused when car data is loaded (CarTemplates);
// a component whose fields were set to such values by code is guarded here (the division is
// skipped, logged once) instead of producing NaN.
#include "game/vehicle/WheelSetup.h"
#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"
#include "platform/scene/Prefab.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lap {
class GameObject;
class Transform;
class Rigidbody;
class WheelCollider;
class Light;
class ParticleSystem;
class AudioSource;
class AudioClip;
class Collider;
struct Collision;
struct WheelHit;
}  // namespace lap

namespace lap::game {

class AIVehicle;
class GameUI;

// Who drives the car.
enum class VehicleMode : int32_t { Player = 0, AICar = 1 };
// Input scheme of a player car. There is no value 0.
enum class ControlMode : int32_t { simple = 1, touch = 2 };

class VehicleControl : public Behaviour {
public:
    // ---- nested records ----------------------------------------------------------------------
    struct ConnectWheel {
        bool frontWheelDrive = true;  // the front wheels are driven
        Ref<Transform> frontRight, frontLeft;          // wheel models
        Ref<Transform> frontRightAxle, frontLeftAxle;  // axle models (kept, never moved)
        Ref<WheelCollider> frontRightWC, frontLeftWC;
        bool backWheelDrive = true;   // the back wheels are driven
        Ref<Transform> backRight, backLeft;
        Ref<Transform> backRightAxle, backLeftAxle;
        Ref<WheelCollider> backRightWC, backLeftWC;
    };
    struct WheelSetting {
        float Radius = WheelSetup{}.radius;               // m
        float Weight = WheelSetup{}.mass;                 // kg, wheel collider mass
        float Distance = WheelSetup{}.suspensionDistance;  // m, suspension travel
    };
    struct CarWheels {
        ConnectWheel wheels;
        WheelSetting setting;
    };
    struct CarLights {
        std::vector<Ref<Light>> brakeLights;
        std::vector<Ref<Light>> reverseLights;
    };
    struct CarSounds {
        Ref<AudioSource> IdleEngine, LowEngine, HighEngine;  // the three engine layers
        Ref<AudioSource> nitro;         // boost
        Ref<AudioSource> switchGear;    // gear-change clunk, played at every gear change
        Ref<AudioSource> carCollision;  // impact, as loud as the impact is fast
        Ref<AudioSource> carCrash;      // heavy crash, added above kHeavyImpactSpeed; may be absent
    };
    struct CarParticles {
        PrefabRef brakeParticlePerfab;  // per-wheel ground effect; carries a ParticleSystem
        Ref<ParticleSystem> shiftParticle1, shiftParticle2;  // boost exhaust
        std::array<Ref<GameObject>, 4> wheelParticle{};      // kept; nothing reads them
    };
    // One ground surface.
    struct HitGround {
        std::string tag = "street";  // scene tag of this surface's colliders
        bool grounded = false;       // rolling on it raises the rolling effect
        std::shared_ptr<AudioClip> brakeSound;
        std::shared_ptr<AudioClip> groundSound;
        Color brakeColor = Color::white();  // start colour of the ground-effect particles
    };
    // Engine, brake, steering and suspension tuning.
    struct CarSetting {
        bool showNormalGizmos = false;  // editor aid only
        Ref<Transform> carSteer;        // steering-wheel model; may be absent
        std::vector<HitGround> hitGround;
        float springs = WheelSetup{}.spring;   // N/m, every wheel collider
        float dampers = WheelSetup{}.damper;   // N·s/m
        float carPower = 120.0f;   // engine torque base
        float shiftPower = 150.0f; // torque base while boosting
        float brakePower = 8000.0f;  // N·m per braked wheel
        Vector3 shiftCentre{0.0f, -0.8f, 0.0f};  // centre of mass, car frame
        float maxSteerAngle = 25.0f;  // deg; also the speed scale of steering authority
        float shiftDownRPM = 1500.0f;
        float shiftUpRPM = 2500.0f;
        float idleRPM = 500.0f;
        float stiffness = WheelSetup{}.stiffness;  // both friction curves
        bool automatic = true;   // false: the player shifts with page up / page down
        std::vector<float> gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};  // [0] reverse, [1] first
    };
    // One wheel, built at set-up.
    struct WheelComponent {
        Ref<Transform> wheel;   // wheel model
        Ref<Transform> axle;    // axle model
        Ref<WheelCollider> collider;
        Vector3 startPos;       // local rest position (of the "...WheelCollider" marker)
        float rotation = 0.0f;  // deg, visible spin 0..360
        float rotation2 = 0.0f; // deg, displayed steering angle
        float maxSteer = 0.0f;  // deg
        bool drive = false;
        float pos_y = 0.0f;     // highest local height of the wheel model
    };

    // ---- configuration (car template) ----------------------------------------------------------
    VehicleMode vehicleMode = VehicleMode::Player;
    ControlMode controMode = ControlMode::simple;
    // A player car in the touch scheme that the keyboard and gamepad drive as well (a desktop
    // window): per input the stronger demand of the on-screen control and the named axis wins, so
    // a click on the pedal and the Up key both drive. Steering follows the scheme's panel unless
    // the "Horizontal" axis asks for more; Space / pad A and the on-screen hand brake brake, Shift
    // and the boost button boost, page up / down shift a manual gearbox.
    bool keysAndPadToo = false;
    std::vector<Ref<Transform>> cameraSwitchView;  // fixed camera viewpoints of this car
    CarWheels carWheels;
    CarLights carLights;
    CarSounds carSounds;
    CarParticles carParticles;
    CarSetting carSetting;
    Ref<Transform> shadow;  // flat shadow object

    // ---- driver inputs -------------------------------------------------------------------------
    float steer = 0.0f;        // -1..1, positive right
    float accel = 0.0f;        // -1..1, negative brakes / reverses
    bool brake = false;        // hand brake / hold
    bool shift = false;        // boost request
    float accelFwd = 0.0f;     // forward pedal (on-screen)
    float accelBack = 0.0f;    // reverse pedal (on-screen), -1..0
    float steerAmount = 0.0f;  // steering buttons target (on-screen)
    bool handBrakeButton = false;  // on-screen hand brake held (read with keysAndPadToo)
    bool boostButton = false;      // on-screen boost held (read with keysAndPadToo)

    // ---- race flags ----------------------------------------------------------------------------
    bool finishRace = false;  // set by AIVehicle at the final waypoint
    bool FinishLap = false;   // set here at the finish trigger; cleared by AIVehicle's lap counter

    // ---- engine and running state --------------------------------------------------------------
    float curTorque = 100.0f;   // torque base of this step
    float powerShift = 100.0f;  // boost reserve 0..100
    bool shifmotor = false;     // boost available
    // The speed readout per m/s: `speed`, the speedometer and every speed the game states in
    // readout units (thresholds, results) go through it.
    static constexpr float kSpeedPerMps = 2.7f;
    float speed = 0.0f;         // |velocity| × kSpeedPerMps
    int32_t currentGear = 1;    // index into carSetting.gears; 0 reverse
    float motorRPM = 0.0f;
    float wantedRPM = 0.0f;
    float shiftDelay = 0.0f;    // level time before which no gear change happens
    float Pitch = 0.0f;         // engine sound pitch of the last step
    float PitchDelay = 0.0f;    // pitch of the step before
    std::vector<float> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                       0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250.0f;  // rpm per band of efficiencyTable
    float w_rotate = 0.0f;      // spin angle frozen while braking
    bool isGrounded = false;    // contact of the last wheel examined (back left) in the last step
    Vector3 steerCurAngle;      // rest local Euler angles of carSetting.carSteer

    // ---- links and computed tuning -------------------------------------------------------------
    Ref<AIVehicle> AIVehicleScript;  // on the same object; may be absent
    Ref<GameUI> GameUIScript;        // on the main camera; absent outside a race
    float XSpeed = 0.0f, XBraking = 0.0f, XSteering = 0.0f;  // upgrade levels read at set-up
    Ref<Rigidbody> myRigidbody;
    std::array<WheelComponent, 4> wheels{};  // FR, FL, BR, BL
    std::array<Ref<GameObject>, 4> Particle{};  // ground-effect objects, made on first contact

    // ---- operations ----------------------------------------------------------------------------
    void ShiftUp();
    void ShiftDown();
    bool IsGrounded() const { return isGrounded; }

    // Impact sound: the closing speed along the contact normal (m/s) sets the volume,
    // clamp01((v - 2) / 23)^0.7 (silent below 2 m/s, full from 25 m/s, 90 km/h), and from
    // kHeavyImpactSpeed up the heavy crash plays over it at the same volume.
    static constexpr float kHeavyImpactSpeed = 10.0f;
    static float ImpactVolume(float closingSpeed);
    static float ImpactSpeed(const Collision& collision);
    // Builds one wheel record and its "<model>WheelCollider" marker under the car. `pos_y` has no
    // effect: the record's pos_y is the marker's local height.
    WheelComponent SetWheelComponent(Transform* wheel, WheelCollider* WC, Transform* axle, float maxSteer, bool drive,
                                     float pos_y);

    // Folds the upgrade levels and (for an AICar) the difficulty into `setting`, exactly as set-up
    // step 2 does. Returns true when the "Hard" row applied (set-up then logs "carSetting: <power>").
    static bool FoldUpgrades(CarSetting& setting, VehicleMode mode, float xSpeed, float xBraking, float xSteering,
                             std::string_view gameMode);
    // How many player cars the garage lists; "CurrentCar" outside [0, count) reads as car 0. The car
    // templates set it when they load (-1, the default, means unknown: only negatives fall back).
    static void SetPlayerCarCount(int count);
    static int CurrentCarIndex();

    // Hooks.
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;

    // Stages of the physics step, in order (public so tests can drive one stage).
    void AutomaticGears();                         // step 7
    void UpdateWantedRPM();                        // step 12
    void UpdateBoost(float dt);                    // step 13.3 (once per wheel)
    void UpdateEngine(float rpmSum, int drivenCount);  // step 14: motorRPM and the torque term
    void UpdateEngineSound();                      // step 16
    float torqueTerm() const { return torqueTerm_; }  // T of step 14

private:
    void setup();
    void configureColliders();
    void touchSteering(float dt);
    // The value the active touch panel steers toward (0 without one).
    float touchSteerTarget() const;
    void inputStage();
    // The keyboard and gamepad beside the touch scheme (keysAndPadToo), in a running race.
    void mixKeysAndPad();
    void tapInputs();
    void holdAndFinishRules();
    void updateLights(const std::vector<Ref<Light>>& lights, bool on);
    void firstWheelPass(float dt);
    void secondWheelPass();
    void groundEffects(int index, const WheelHit& hit, float dt);
    bool gameStart() const;
    bool gameFinish() const;
    float areYouReady() const;
    bool panelActive(int which) const;
    void warnOnce(int bit, std::string_view what);

    float torqueTerm_ = 0.0f;
    bool setUp_ = false;
    uint32_t warned_ = 0;
};

}  // namespace lap::game
