/*
 * Turns driving demands into motor torque, braking and steering for one car, and drives its
 * lights, particles and sounds from the same state. Awake folds the upgrades into carSetting once
 * and builds four wheel records. Each physics step gathers steer, accel, brake and shift by
 * vehicleMode, lets the tap and then the hold rules override them, and works through the wheels in
 * two passes. The first pass samples the driven wheels, from which UpdateEngine derives
 * torqueTerm_; the second applies it. Update, which runs per frame, only turns the shadow and
 * moves steer for the touch panels.
 */
#include "game/vehicle/VehicleControl.h"

#include "game/common/MathHelpers.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/DriverInputs.h"
#include "game/vehicle/WheelSetup.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelHit.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

// Number of cars the player can select, shared by all instances. While it is negative,
// CurrentCarIndex leaves out the upper bound.
int gPlayerCarCount = -1;

// The clamp of the car rules: below lo gives lo, else above hi gives hi (also when lo > hi).
float ClampRule(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Bit positions in the 32-bit warned_ mask, so they must stay distinct and below 32. Messages that
// share a bit silence each other: UpdateEngine uses kWarnGearIndex both for an empty gear list and
// for a gear out of range.
enum WarnBit : int {
    kWarnSteerDivisor = 0,
    kWarnPitchDivisor = 1,
    kWarnEfficiencyStep = 2,
    kWarnGearIndex = 3,
    kWarnNoRigidbody = 4,
    kWarnNoWheel = 5,
    kWarnEmptyTable = 6,
};

enum Panel { kButtons = 0, kWheelSteer = 1, kAccel = 2 };

}  // namespace

void VehicleControl::SetPlayerCarCount(int count) { gPlayerCarCount = count; }

// With a count of 5, a stored index of 5 or -1 gives car 0, so the upgrade keys are not looked up
// for a car outside the list.
int VehicleControl::CurrentCarIndex() {
    const int n = Keys::CurrentCar.get();
    if (n < 0 || (gPlayerCarCount >= 0 && n >= gPlayerCarCount)) return 0;
    return n;
}

// Adds to the settings in place, so a second call on the same CarSetting would stack the bonuses.
// At speed level 2 the player gains 10 carPower, a computer car 40 on Easy, 50 on Medium and 90 on
// Hard. Harder modes also take more off brakePower: at braking level 1 the gain is 4500, 4000 and
// 3800. An unknown game mode changes nothing. True is returned only for a computer car on Hard,
// and setup then logs the power.
bool VehicleControl::FoldUpgrades(CarSetting& s, VehicleMode mode, float xSpeed, float xBraking, float xSteering,
                                  std::string_view gameMode) {
    if (mode == VehicleMode::Player) {
        s.carPower += 5.0f * xSpeed;
        s.brakePower += 5000.0f * xBraking;
        s.maxSteerAngle += 3.0f * xSteering;
        return false;
    }
    if (mode != VehicleMode::AICar) return false;
    if (gameMode == Keys::GameModes::Easy) {
        s.carPower += 10.0f * xSpeed + 20.0f;
        s.brakePower += 5000.0f * xBraking - 500.0f;
        s.maxSteerAngle += 3.0f * xSteering;
    } else if (gameMode == Keys::GameModes::Medium) {
        s.carPower += 10.0f * xSpeed + 30.0f;
        s.brakePower += 5000.0f * xBraking - 1000.0f;
        s.maxSteerAngle += 3.0f * xSteering + 0.5f;
    } else if (gameMode == Keys::GameModes::Hard) {
        s.carPower += 15.0f * xSpeed + 60.0f;
        s.brakePower += 5000.0f * xBraking - 1200.0f;
        s.maxSteerAngle += 3.0f * xSteering + 1.0f;
        return true;
    }
    return false;
}

// Several callers run on every physics step, so a lasting fault would otherwise flood the log. The
// mask belongs to the instance: two cars with the same fault each report it once.
void VehicleControl::warnOnce(int bit, std::string_view what) {
    const uint32_t mask = 1u << bit;
    if (warned_ & mask) return;
    warned_ |= mask;
    Log::Warn("VehicleControl on \"{}\": {}", gameObject().name, what);
}

// ---- set-up -----------------------------------------------------------------------------------

void VehicleControl::Awake() {
    // A repeated Awake must not reach setup again: it would add the upgrades a second time and
    // create a second set of wheel markers.
    if (setUp_) return;
    setUp_ = true;
    setup();
}

// The steps depend on each other. Upgrades are folded before the wheels are built because each
// wheel record copies maxSteerAngle, and a later change to carSetting does not reach those copies.
void VehicleControl::setup() {
    // 1. Upgrade levels of the player's selected car, whatever car this is.
    const int n = CurrentCarIndex();
    XSpeed = Keys::CarSpeed(n).get();
    XBraking = Keys::CarBraking(n).get();
    XSteering = Keys::CarSteering(n).get();

    // 2. Fold upgrades and difficulty.
    const std::string mode = vehicleMode == VehicleMode::AICar ? Keys::GameMode.get() : std::string();
    if (FoldUpgrades(carSetting, vehicleMode, XSpeed, XBraking, XSteering, mode))
        Log::Info("carSetting: {}", carSetting.carPower);

    // 3. Links.
    GameUIScript = nullptr;
    // Without a GameUI on the main camera the link stays empty. FixedUpdate then skips the input
    // stage, the tap and the finish rules, and touchSteering returns at once.
    if (GameObject* cam = GameObject::FindWithTag("MainCamera")) GameUIScript = cam->GetComponent<GameUI>();
    AIVehicleScript = GetComponent<AIVehicle>();
    myRigidbody = GetComponent<Rigidbody>();
    if (!myRigidbody) warnOnce(kWarnNoRigidbody, "the car has no Rigidbody; it will not drive");

    // 4. Wheels: every wheel steers up to maxSteerAngle, the back ones included.
    const ConnectWheel& cw = carWheels.wheels;
    const float m = carSetting.maxSteerAngle;
    // The order is a rule for the whole class: 0 and 1 are front wheels, 2 and 3 back wheels, and
    // later code tests i >= 2 to find a back wheel. Particle uses the same indices.
    wheels[0] = SetWheelComponent(cw.frontRight.get(), cw.frontRightWC.get(), cw.frontRightAxle.get(), m,
                                  cw.frontWheelDrive, 0.0f);
    wheels[1] = SetWheelComponent(cw.frontLeft.get(), cw.frontLeftWC.get(), cw.frontLeftAxle.get(), m,
                                  cw.frontWheelDrive, 0.0f);
    wheels[2] = SetWheelComponent(cw.backRight.get(), cw.backRightWC.get(), cw.backRightAxle.get(), m,
                                  cw.backWheelDrive, 0.0f);
    wheels[3] = SetWheelComponent(cw.backLeft.get(), cw.backLeftWC.get(), cw.backLeftAxle.get(), m, cw.backWheelDrive,
                                  0.0f);

    // 5. Rest pose of the steering-wheel model.
    if (carSetting.carSteer) steerCurAngle = carSetting.carSteer->localEulerAngles();

    // 6. Wheel colliders.
    configureColliders();
}

VehicleControl::WheelComponent VehicleControl::SetWheelComponent(Transform* wheel, WheelCollider* WC, Transform* axle,
                                                                 float maxSteer, bool drive, float /*pos_y*/) {
    WheelComponent w;
    w.wheel = wheel;
    w.axle = axle;
    w.collider = WC;
    w.maxSteer = maxSteer;
    w.drive = drive;
    // The collider is already stored at this point, so both wheel passes still work on it when the
    // model is missing; only the marker and the rest position are left out.
    if (wheel == nullptr) {
        warnOnce(kWarnNoWheel, "a wheel model of carWheels.wheels is missing; that wheel is skipped");
        return w;
    }
    // The marker of the wheel's rest position, a child of the car.
    GameObject* marker = gameObject().scene().CreateGameObject(wheel->gameObject().name + "WheelCollider", &transform());
    // Setting the world position on a child of the car and reading the local one back converts the
    // wheel's place into car space, whatever the model's own parent is. pos_y later caps how high
    // the suspension may lift the model.
    marker->transform().setPosition(wheel->position());
    marker->transform().setEulerAngles(transform().eulerAngles());
    w.startPos = marker->transform().localPosition();
    w.pos_y = w.startPos.y;
    return w;
}

void VehicleControl::configureColliders() {
    const WheelSetup setup{carWheels.setting.Radius, carWheels.setting.Weight, carWheels.setting.Distance,
                           carSetting.springs, carSetting.dampers, carSetting.stiffness};
    for (WheelComponent& w : wheels)
        if (WheelCollider* c = w.collider.get()) ApplyWheelSetup(*c, setup);
}

void VehicleControl::OnEnable() {
    // Applies to a car outside a race. It relies on setup having looked up GameUIScript already;
    // if it ran earlier, a race car would be moved as well.
    if (!GameUIScript) transform().setLocalPosition({0.0f, 0.5f, 0.0f});
}

// ---- race controller reads ----------------------------------------------------------------------

bool VehicleControl::gameStart() const { return GameUIScript && GameUIScript->gameStart; }
bool VehicleControl::gameFinish() const { return GameUIScript && GameUIScript->gameFinish; }
float VehicleControl::areYouReady() const { return GameUIScript ? GameUIScript->areYouReady : 0.0f; }

bool VehicleControl::panelActive(int which) const {
    const GameUI* ui = GameUIScript.get();
    if (ui == nullptr) return false;
    // A value other than the first two selects AccelUI.
    const Ref<GameObject>& p = which == kButtons ? ui->ButtonsUI : which == kWheelSteer ? ui->WheelSteerUI : ui->AccelUI;
    return p && p->activeSelf();
}

// ---- every frame -------------------------------------------------------------------------------

void VehicleControl::Update() {
    const float dt = Time::deltaTime();
    if (Transform* s = shadow.get()) {
        const float y = transform().eulerAngles().y;
        // Written as a world rotation on each frame, so the shadow stays flat when the car pitches
        // or rolls and follows only its yaw.
        s->setRotation(Quaternion::Euler(90.0f, y + 90.0f, 0.0f));
    }
    touchSteering(dt);
}

void VehicleControl::touchSteering(float dt) {
    if (!GameUIScript || vehicleMode != VehicleMode::Player || !gameStart() || controMode != ControlMode::touch) return;
    // Keys or a stick asking for more than the panel: the physics step steers toward them.
    if (keysAndPadToo && std::fabs(Input::GetAxis("Horizontal")) > std::fabs(touchSteerTarget())) return;
    // Scales all the steering rates below. On the button panel with a value of 1, steer returns
    // from 1 to 0 in 0.1 s and goes from 0 to 1 in 0.2 s. The panels are tried in order and the
    // first active one wins.
    const float A = Keys::AxleSteerCon.get();
    if (panelActive(kButtons)) {
        if (steerAmount == 0.0f) steer = MoveTowards(steer, 0.0f, dt * A * 10.0f);
        else steer = MoveTowards(steer, steerAmount, dt * A * 5.0f);
    } else if (panelActive(kWheelSteer)) {
        const float w = TouchControls::GetAxis("steeringWheel", "Horizontal");
        if (w == 0.0f) steer = MoveTowards(steer, 0.0f, dt * 6.0f * A);
        else steer = MoveTowards(steer, TouchControls::GetAxis("steeringWheel", "Horizontal"), 2.0f * dt * A);
    } else if (panelActive(kAccel)) {
        // The reading is doubled, so a tilt of 0.5 already asks for full steering.
        steer = MoveTowards(steer, 2.0f * Input::acceleration().x, dt * 15.0f * A);
    }
}

// Has to test the panels in the same order as touchSteering. That method and mixKeysAndPad compare
// this value with the stick in opposite ways, so that only one of them moves steer: with a button
// at -1 and the stick at 0.5 the panel steers, and with the button released the stick does.
float VehicleControl::touchSteerTarget() const {
    if (panelActive(kButtons)) return steerAmount;
    if (panelActive(kWheelSteer)) return TouchControls::GetAxis("steeringWheel", "Horizontal");
    if (panelActive(kAccel)) return 2.0f * Input::acceleration().x;
    return 0.0f;
}

// ---- every physics step ------------------------------------------------------------------------

void VehicleControl::FixedUpdate() {
    Rigidbody* body = myRigidbody.get();
    if (body == nullptr) return;
    const float dt = Time::fixedDeltaTime();

    // 1-2. Speed readout and centre of mass.
    speed = body->velocity().magnitude() * kSpeedPerMps;
    // Set again on each step, so a change to shiftCentre takes effect while driving.
    body->setCenterOfMass(carSetting.shiftCentre);

    // 3-4. Input by mode, then the hold and finish rules (only inside a race).
    if (GameUIScript) {
        // The order decides who wins. The tap sees or replaces what was gathered here, and the
        // hold and finish rules come last, so even a replayed step cannot release a car that is
        // being held.
        inputStage();
        if (vehicleMode == VehicleMode::Player) tapInputs();
        holdAndFinishRules();
    }
    // 5. No driven axle: no throttle.
    if (!carWheels.wheels.frontWheelDrive && !carWheels.wheels.backWheelDrive) accel = 0.0f;

    // 6. Steering-wheel model.
    if (Transform* s = carSetting.carSteer.get()) {
        // Starts from the rest angle on each step, so nothing accumulates. Full steering of 1
        // turns the model by -40 degrees.
        Vector3 e = steerCurAngle;
        e.z += (steer / -3.0f) * 120.0f;
        s->setLocalEulerAngles(e);
    }

    // 7. Gears.
    if (carSetting.automatic) AutomaticGears();

    // 8. Pitch torque at low speed.
    if (isGrounded && speed < 25.0f) body->AddRelativeTorque({-20000.0f * accel, 0.0f, 0.0f}, ForceMode::Force);

    // 9. Reverse: a backward demand becomes positive; the negative ratio turns it backwards.
    if (currentGear == 0 && !carSetting.gears.empty() && speed < -10.0f * carSetting.gears[0]) accel = -accel;

    // 10-11. Lights.
    updateLights(carLights.brakeLights, brake || accel < 0.0f || speed < 1.0f);
    // A backward demand in gear 0 has been made positive by now, so reversing under power does not
    // count as braking. From a speed of 10 times the reverse ratio on (30 for a ratio of -3) it
    // stays negative, lights the brake lights and brakes the wheels.
    updateLights(carLights.reverseLights, speed > 2.0f && currentGear == 0);

    // 12. Target revolutions.
    UpdateWantedRPM();

    // 13-15. Wheels and engine.
    firstWheelPass(dt);
    // Must follow the first pass, which computes torqueTerm_ from all driven wheels together and
    // may set wantedRPM to 0. Both are read here for each wheel, so the two loops cannot be
    // merged.
    secondWheelPass();

    // 16. Engine sound.
    UpdateEngineSound();
}

// Each mode returns from its own block, so one mode alone writes the inputs; a car in neither mode
// reaches the last lines and is never steered. Before the start the blocks set no brake, because
// holdAndFinishRules adds it afterwards.
void VehicleControl::inputStage() {
    if (vehicleMode == VehicleMode::AICar) {
        if (!gameStart()) {
            steer = 0.0f;
            shift = false;
            // Full throttle against the brake that the hold rule adds lets the engine rev while
            // the car stands. While areYouReady is not 0, accel keeps its last value.
            if (areYouReady() == 0.0f) accel = 1.0f;
        } else {
            shift = false;
            if (const AIVehicle* ai = AIVehicleScript.get()) {
                steer = ai->steer;
                accel = ai->accel;
                brake = ai->brake;
            }
        }
        return;
    }
    if (vehicleMode == VehicleMode::Player) {
        if (!gameStart()) {
            steer = 0.0f;
            shift = false;
            accel = controMode == ControlMode::simple ? Input::GetAxis("Vertical") : accelFwd;
            if (keysAndPadToo && std::fabs(Input::GetAxis("Vertical")) > std::fabs(accel)) accel = Input::GetAxis("Vertical");
            return;
        }
        if (controMode == ControlMode::touch) {
            brake = false;
            // The forward pedal wins when both are pressed: accelBack counts only while accelFwd
            // is exactly 0.
            accel = accelFwd != 0.0f ? accelFwd : accelBack;
            if (keysAndPadToo) mixKeysAndPad();
        } else if (controMode == ControlMode::simple) {
            // Cleared first, so a car with no driven axle ends the stage without throttle, brake
            // or boost.
            accel = 0.0f;
            brake = false;
            shift = false;
            if (carWheels.wheels.frontWheelDrive || carWheels.wheels.backWheelDrive) {
                // At most 0.2 per physics step: from centre to full steering takes five steps.
                steer = MoveTowards(steer, Input::GetAxis("Horizontal"), 0.2f);
                accel = Input::GetAxis("Vertical");
                brake = Input::GetButton("Jump");
                shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
            }
            if (!carSetting.automatic) {
                if (Input::GetKeyDown(KeyCode::PageUp)) ShiftUp();  // the "page up" key
                if (Input::GetKeyDown(KeyCode::PageDown)) ShiftDown();  // "page down"
            }
        }
        return;
    }
    steer = 0.0f;
    shift = false;
    if (areYouReady() == 0.0f) accel = 1.0f;
}

void VehicleControl::mixKeysAndPad() {
    const float v = Input::GetAxis("Vertical");
    // The demand with the larger magnitude wins: a pedal at 0.4 against a stick at -0.7 gives
    // -0.7.
    if (std::fabs(v) > std::fabs(accel)) accel = v;
    const float h = Input::GetAxis("Horizontal");
    if (std::fabs(h) > std::fabs(touchSteerTarget())) steer = MoveTowards(steer, h, 0.2f);
    brake = handBrakeButton || Input::GetButton("Jump");
    shift = boostButton || Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    if (!carSetting.automatic) {
        if (Input::GetKeyDown(KeyCode::PageUp)) ShiftUp();
        if (Input::GetKeyDown(KeyCode::PageDown)) ShiftDown();
    }
}

// A recorder sees what the player drove with; a replay sets it.
void VehicleControl::tapInputs() {
    // The gear travels with the pedals, so a replay also repeats manual shifts. The value that
    // comes back is not checked here; UpdateEngine brings it inside the gear list later in the
    // step.
    DriverInputs in{steer, accel, brake, shift, currentGear};
    if (!DriverInputTap::Apply(in)) return;
    steer = in.steer;
    accel = in.accel;
    brake = in.brake;
    shift = in.shift;
    currentGear = in.gear;
}

// Runs after every input source and overrides it. A computer car stops as soon as finishRace is
// set and the player's car when gameFinish is. The rule that needs FinishLap as well lets a car
// roll on until it touches the finish trigger.
void VehicleControl::holdAndFinishRules() {
    const bool running = gameStart();
    if (!running) brake = true;
    if (running && finishRace && FinishLap) brake = true;
    if (finishRace && vehicleMode == VehicleMode::AICar) {
        steer = 0.0f;
        accel = 0.0f;
        brake = true;
        shift = false;
    }
    if (gameFinish() && vehicleMode == VehicleMode::Player) {
        steer = 0.0f;
        accel = 0.0f;
        brake = true;
        shift = false;
    }
}

void VehicleControl::updateLights(const std::vector<Ref<Light>>& lights, bool on) {
    const float target = on ? 8.0f : 0.0f;
    for (const Ref<Light>& l : lights) {
        Light* light = l.get();
        if (light == nullptr) continue;
        // Half a unit per step fades a light between 0 and 8 in 16 steps. MoveTowards lands
        // exactly on its target, so the test against 0 below switches the light off only once it
        // is fully dark.
        light->intensity = MoveTowards(light->intensity, target, 0.5f);
        light->setEnabled(light->intensity != 0.0f);
    }
}

void VehicleControl::firstWheelPass(float dt) {
    float rpmSum = 0.0f;
    int driven = 0;
    for (int i = 0; i < 4; ++i) {
        WheelComponent& w = wheels[static_cast<size_t>(i)];
        WheelCollider* col = w.collider.get();
        if (col == nullptr) continue;
        const bool back = i >= 2;

        // 13.1 Engine-speed sample.
        if (w.drive) {
            // With the brake on in gear 0 or 1 the throttle stands in for the wheel speed, so the
            // engine can rev on the grid: accel 0.5 with an idleRPM of 1000 samples 500.
            rpmSum += (brake && currentGear <= 1) ? accel * carSetting.idleRPM : col->rpm();
            ++driven;
        }
        // 13.2 Brakes. The hand brake (brake on a back wheel) locks the wheel past any anti-lock.
        col->setHandBrake(brake && back);
        // Coasting gets a light drag of 1000 and throttle releases the brake. A backward demand,
        // or the hand brake on a back wheel, applies full brakePower and zeroes wantedRPM, which
        // makes the second pass cut the motor on turning wheels. A front wheel under the hand
        // brake without a backward demand matches neither branch and keeps its brake torque.
        if (!brake && accel >= 0.0f) {
            col->setBrakeTorque(accel == 0.0f ? 1000.0f : 0.0f);
            w_rotate = w.rotation;
        } else if (accel < 0.0f || (brake && back)) {
            wantedRPM = 0.0f;
            col->setBrakeTorque(carSetting.brakePower);
            // Going back to the stored angle on each braked step keeps the spin added below from
            // building up, so the model looks locked.
            w.rotation = w_rotate;
        }
        // 13.3 Boost (once per wheel).
        UpdateBoost(dt);

        // 13.4 Visible spin and steer.
        w.rotation = Repeat(w.rotation + dt * col->rpm() * 360.0f / 60.0f, 360.0f);
        w.rotation2 = Lerp(w.rotation2, col->steerAngle(), 0.1f);
        Transform* model = w.wheel.get();
        if (model != nullptr) model->setLocalRotation(Quaternion::Euler(w.rotation, w.rotation2, 0.0f));

        // 13.5 Suspension and ground.
        const Vector3 p = model != nullptr ? model->localPosition() : w.startPos;
        float h = p.y;
        WheelHit hit;
        if (col->GetGroundHit(hit)) {
            if (carParticles.brakeParticlePerfab) groundEffects(i, hit, dt);
            if (model != nullptr) {
                const float sx = transform().lossyScale().x;
                // Dividing the up direction by the car's scale turns the world distance d into the
                // local units of the model's height.
                const Vector3 u = transform().up() / (sx != 0.0f ? sx : 1.0f);
                const float d = Vector3::Dot(model->position() - hit.point, u);
                // Puts the wheel centre one radius above the contact: with p.y 0.2, d 0.5 and
                // radius 0.35 the target is 0.05. The upper limit is the rest height, so a bump
                // cannot push the wheel further into the body.
                h = std::clamp(p.y - (d - col->radius()), -10.0f, w.pos_y);
            }
            isGrounded = true;
        } else {
            isGrounded = false;
            if (GameObject* fx = Particle[static_cast<size_t>(i)].get())
                if (ParticleSystem* ps = fx->GetComponent<ParticleSystem>()) ps->emission.enabled = false;
            // In the air the wheel hangs Distance below its rest height, and each such wheel adds
            // a downward force of 5000, so a car with all four off the ground is pulled down by
            // 20000.
            h = w.startPos.y - carWheels.setting.Distance;
            if (Rigidbody* body = myRigidbody.get()) body->AddForce({0.0f, -5000.0f, 0.0f}, ForceMode::Force);
        }
        // Covers half of the remaining height on each step, which hides jumps in the contact
        // point.
        if (model != nullptr) model->setLocalPosition(Vector3::Lerp(model->localPosition(), {p.x, h, p.z}, 0.5f));
    }
    // 14. Engine speed and torque base.
    UpdateEngine(rpmSum, driven);
}

void VehicleControl::secondWheelPass() {
    const float maxAngle = carSetting.maxSteerAngle;
    float authority = 1.0f;
    if (!brake) {
        // Divides the steering angle as speed grows. With maxSteerAngle 25 the divisor is 1 up to
        // speed 25 and 4 at speed 100, where full steering turns the wheel 6.25 degrees; the cap
        // leaves at least 1 degree.
        if (maxAngle != 0.0f) authority = ClampRule(speed / maxAngle, 1.0f, maxAngle);
        else warnOnce(kWarnSteerDivisor, "carSetting.maxSteerAngle is 0; steering is skipped");
    }
    for (int i = 0; i < 4; ++i) {
        WheelComponent& w = wheels[static_cast<size_t>(i)];
        WheelCollider* col = w.collider.get();
        if (col == nullptr) continue;
        const bool back = i >= 2;
        // 15.1 Motor torque.
        if (w.drive) {
            // Magnitudes are compared so that the limit also works in reverse. Below the limit,
            // 90% of the last torque is carried over, so under steady throttle the motor torque
            // builds up towards ten times torqueTerm_ instead of jumping.
            if (std::fabs(col->rpm()) > std::fabs(wantedRPM)) col->setMotorTorque(0.0f);
            else if (!brake && accel != 0.0f) col->setMotorTorque(torqueTerm_ + 0.9f * col->motorTorque());
        }
        // 15.2 Steering.
        const float m = w.maxSteer;
        if (brake) {
            const float a = Lerp(col->steerAngle(), steer * m, 0.02f);
            col->setSteerAngle(back ? -a : a);
        } else if (maxAngle != 0.0f) {
            const float a = steer * (m / authority);
            // The back wheels turn opposite to the front ones, which tightens the turn.
            col->setSteerAngle(back ? -a : a);
        }
    }
}

void VehicleControl::groundEffects(int i, const WheelHit& hit, float dt) {
    Ref<GameObject>& slot = Particle[static_cast<size_t>(i)];
    const WheelComponent& w = wheels[static_cast<size_t>(i)];
    // The effect object is made on a wheel's first ground contact and reused afterwards.
    // brakeParticlePerfab is dereferenced without a test, so the caller has to check it, as
    // firstWheelPass does.
    if (!slot) {
        const Vector3 at = w.wheel ? w.wheel->position() : transform().TransformPoint(w.startPos);
        GameObject* fx = Instantiate(*carParticles.brakeParticlePerfab, at, Quaternion::identity());
        fx->name = "WheelParticle";
        fx->transform().SetParent(&transform(), true);
        AudioSource* src = fx->AddComponent<AudioSource>();
        src->setSpatialBlend(1.0f);
        slot = fx;
    }
    GameObject* fx = slot.get();
    AudioSource* src = fx->GetComponent<AudioSource>();
    ParticleSystem* ps = fx->GetComponent<ParticleSystem>();
    if (src == nullptr) return;

    // Surface: every entry is visited, the last match wins.
    bool g = false;
    const float side = std::fabs(hit.sidewaysSlip);
    const GameObject* ground = hit.collider != nullptr ? &hit.collider->gameObject() : nullptr;
    for (const HitGround& surface : carSetting.hitGround) {
        if (ground == nullptr || !ground->CompareTag(surface.tag)) continue;
        g = surface.grounded;
        // A skid changes the clip at once, while the change back to the rolling sound waits until
        // the source is silent, so that the skid sound is not cut off.
        if ((brake || side > 0.5f) && speed > 1.0f) {
            src->setClip(surface.brakeSound);
        } else if (src->clip() != surface.groundSound && !src->isPlaying()) {
            src->setClip(surface.groundSound);
        }
        if (ps != nullptr) ps->startColor = surface.brakeColor;
    }
    const bool skid = brake || side > 0.6f;
    // A surface flagged grounded gives sound and particles from plain rolling above 5. Elsewhere a
    // skid is needed, and a front wheel joins in only under a backward demand; otherwise it keeps
    // its current state.
    if (g && speed > 5.0f && !brake) {
        if (ps != nullptr) ps->emission.enabled = true;
        src->setVolume(0.5f);
        if (!src->isPlaying()) src->Play();
    } else if (skid && speed > 1.0f) {
        if (accel < 0.0f || i >= 2) {
            if (!src->isPlaying()) src->Play();
            if (ps != nullptr) ps->emission.enabled = true;
            // Half volume at speed 30, full from 60 up.
            src->setVolume(Clamp01(speed / 60.0f));
        }
    } else {
        if (ps != nullptr) ps->emission.enabled = false;
        // Fades the volume out rather than stopping the source, which avoids an abrupt end.
        src->setVolume(Lerp(src->volume(), 0.0f, dt * 10.0f));
    }
}

// ---- drive train ---------------------------------------------------------------------------------

void VehicleControl::ShiftUp() {
    const float now = Time::timeSinceLevelLoad();
    if (now < shiftDelay) return;
    // The size is made signed before 1 is subtracted: an empty gear list gives -1 and no shift,
    // where unsigned arithmetic would wrap to a huge limit.
    if (currentGear < static_cast<int32_t>(carSetting.gears.size()) - 1) {
        currentGear += 1;
        // Earliest time of the next shift, shared by both directions: shifting up blocks further
        // shifts for 1 s, shifting down for only 0.1 s.
        shiftDelay = now + 1.0f;
        if (AudioSource* s = carSounds.switchGear.get()) s->Play();
    }
}

void VehicleControl::ShiftDown() {
    const float now = Time::timeSinceLevelLoad();
    if (now < shiftDelay) return;
    if (currentGear >= 1) {
        currentGear -= 1;
        shiftDelay = now + 0.1f;
        if (AudioSource* s = carSounds.switchGear.get()) s->Play();
    }
}

void VehicleControl::AutomaticGears() {
    // Changes between reverse (gear 0) and first gear follow the sign of accel, not the
    // revolutions, and wait until the car is slower than 5. A car in first gear at speed 40 with a
    // backward demand therefore brakes first and reverses later.
    if (currentGear == 0 && accel > 0.0f) {
        if (speed < 5.0f) ShiftUp();
    } else if (currentGear == 1 && accel < 0.0f) {
        if (speed < 5.0f) ShiftDown();
    } else {
        // Low revolutions shift down only from gear 2 or higher, since one step below first gear
        // is reverse.
        if (motorRPM > carSetting.shiftUpRPM && accel > 0.0f && speed > 10.0f && !brake) ShiftUp();
        else if (motorRPM < carSetting.shiftDownRPM && currentGear >= 2) ShiftDown();
    }
}

// A smoothed target that settles at 5500 times accel. From rest at full throttle it becomes 550,
// then 1045, and approaches 5500; at half throttle it approaches 2750.
void VehicleControl::UpdateWantedRPM() { wantedRPM = 5500.0f * accel * 0.1f + 0.9f * wantedRPM; }

// Called for each wheel that has a collider, so with four wheels the rates apply four times per
// step: a full charge of 100 lasts 2.5 s and refills in 5 s. Once the charge has run out,
// shifmotor blocks the boost until the charge is above 20 again, which prevents flickering around
// zero.
void VehicleControl::UpdateBoost(float dt) {
    if (shift && currentGear >= 2 && speed > 50.0f && shifmotor && std::fabs(steer) < 0.2f) {
        if (powerShift == 0.0f) shifmotor = false;
        powerShift = MoveTowards(powerShift, 0.0f, dt * 10.0f);
        if (AudioSource* n = carSounds.nitro.get())
            if (!n->isPlaying()) n->Play();
        curTorque = powerShift > 0.0f ? carSetting.shiftPower : carSetting.carPower;
        const float target = powerShift > 0.0f ? 50.0f : 0.0f;
        for (const Ref<ParticleSystem>& p : {carParticles.shiftParticle1, carParticles.shiftParticle2})
            if (ParticleSystem* ps = p.get()) ps->emission.rateOverTime = Lerp(ps->emission.rateOverTime, target, dt * 10.0f);
    } else {
        if (powerShift > 20.0f) shifmotor = true;
        powerShift = MoveTowards(powerShift, 100.0f, dt * 5.0f);
        curTorque = carSetting.carPower;
        for (const Ref<ParticleSystem>& p : {carParticles.shiftParticle1, carParticles.shiftParticle2})
            if (ParticleSystem* ps = p.get()) ps->emission.rateOverTime = Lerp(ps->emission.rateOverTime, 0.0f, dt * 10.0f);
    }
}

void VehicleControl::UpdateEngine(float rpmSum, int drivenCount) {
    const auto& gears = carSetting.gears;
    if (gears.empty()) {
        warnOnce(kWarnGearIndex, "carSetting.gears is empty; the engine gives no torque");
        torqueTerm_ = 0.0f;
        return;
    }
    if (currentGear < 0 || currentGear >= static_cast<int32_t>(gears.size())) {
        warnOnce(kWarnGearIndex, "currentGear is outside carSetting.gears; it is kept inside");
        currentGear = std::clamp<int32_t>(currentGear, 0, static_cast<int32_t>(gears.size()) - 1);
    }
    const float ratio = gears[static_cast<size_t>(currentGear)];
    const float a = drivenCount > 1 ? rpmSum / static_cast<float>(drivenCount) : rpmSum;
    // Moves 5% of the way to the wheel speed times the ratio on each step: from 2000 with an
    // average of 1000 and a ratio of 3 it becomes 2050. The absolute value keeps revolutions
    // positive in reverse.
    float r = 0.95f * motorRPM + 0.05f * std::fabs(a * ratio);
    // The filter feeds on its own last value, so a single NaN or infinity would otherwise stay in
    // motorRPM for good.
    if (!std::isfinite(r)) r = 0.0f;
    // Acts as a rev limiter: passing 5500 drops the engine to 5200, from where it climbs again.
    motorRPM = r > 5500.0f ? 5200.0f : r;

    if (efficiencyTable.empty()) {
        warnOnce(kWarnEmptyTable, "efficiencyTable is empty; the engine gives no torque");
        torqueTerm_ = 0.0f;
        return;
    }
    int k = 0;
    if (efficiencyTableStep > 0.0f) {
        const float band = motorRPM / efficiencyTableStep;
        // The bound is checked as a float because converting a value too large for int is
        // undefined. With a step of 250, 2050 revolutions fall in band 8.
        k = band >= static_cast<float>(efficiencyTable.size()) ? static_cast<int>(efficiencyTable.size()) - 1
                                                                : static_cast<int>(band);
    } else {
        warnOnce(kWarnEfficiencyStep, "efficiencyTableStep is not above 0; band 0 is used");
    }
    k = std::clamp(k, 0, static_cast<int>(efficiencyTable.size()) - 1);
    // The negative ratio of gear 0 makes this term negative, and that alone turns the car
    // backwards under a positive accel.
    torqueTerm_ = ratio * curTorque * efficiencyTable[static_cast<size_t>(k)];
}

void VehicleControl::UpdateEngineSound() {
    const float span = carSetting.shiftUpRPM - carSetting.idleRPM;
    float ratio = 0.0f;
    if (span != 0.0f) ratio = (motorRPM - carSetting.idleRPM) / span;
    else warnOnce(kWarnPitchDivisor, "shiftUpRPM equals idleRPM; the engine pitch ignores the revolutions");
    // With idleRPM 1000 and shiftUpRPM 4000, 2500 revolutions give 1.7.
    Pitch = std::clamp(ratio + 1.2f, 1.0f, 10.0f);

    AudioSource* idle = carSounds.IdleEngine.get();
    AudioSource* low = carSounds.LowEngine.get();
    AudioSource* high = carSounds.HighEngine.get();
    auto fade = [](AudioSource* s, float target, float t) {
        if (s != nullptr) s->setVolume(Lerp(s->volume(), target, t));
    };
    // The exact comparison works because the clamp returns 1 itself for low revolutions (400 or
    // less in the example above).
    if (Pitch == 1.0f) {
        fade(idle, 1.0f, 0.1f);
        fade(low, 0.5f, 0.1f);
        fade(high, 0.0f, 0.1f);
        return;
    }
    fade(idle, 1.8f - Pitch, 0.1f);
    // Rising revolutions or throttle bring in the high sound; falling ones off the throttle bring
    // back the low one. PitchDelay still holds the Pitch of an earlier step here, so it may be
    // updated only after this test.
    if (Pitch > PitchDelay || accel > 0.0f) {
        fade(low, 0.0f, 0.2f);
        fade(high, 1.0f, 0.1f);
    } else {
        fade(low, 0.5f, 0.1f);
        fade(high, 0.0f, 0.2f);
    }
    if (high != nullptr) high->setPitch(Pitch);
    if (low != nullptr) low->setPitch(Pitch);
    PitchDelay = Pitch;
}

// ---- contacts ----------------------------------------------------------------------------------

void VehicleControl::OnTriggerEnter(Collider& other) {
    // A touch before finishRace is set leaves no mark, so FinishLap stands for the first entry
    // after the race is over for this car.
    if (other.gameObject().CompareTag("FinishColldier") && finishRace) FinishLap = true;
}

float VehicleControl::ImpactVolume(float closingSpeed) {
    if (!std::isfinite(closingSpeed)) return 0.0f;
    // Silent up to a closing speed of 2 and full from 25. The exponent lifts the middle: 13.5
    // gives about 0.62 instead of 0.5.
    return std::pow(Clamp01((closingSpeed - 2.0f) / 23.0f), 0.7f);
}

float VehicleControl::ImpactSpeed(const Collision& collision) {
    // How fast the two close along the contact normal: a scrape along a wall at speed is a light
    // touch, a head-on hit at the same speed a crash.
    const Vector3& v = collision.relativeVelocity;
    // The sign is dropped because only the size of the closing speed matters. Without a contact
    // point there is no normal, and the whole relative speed counts.
    if (collision.contactCount > 0) return std::fabs(Vector3::Dot(v, collision.GetContact(0).normal));
    return v.magnitude();
}

void VehicleControl::OnCollisionEnter(const Collision& collision) {
    // The stored value works in reverse: 0 lets the device vibrate, and other values keep it
    // still.
    if (vehicleMode == VehicleMode::Player && Keys::VibrationActive.get() == 0) Input::Vibrate();
    const float impact = ImpactSpeed(collision);
    const float volume = ImpactVolume(impact);
    if (AudioSource* s = carSounds.carCollision.get()) {
        s->setVolume(volume);
        s->Play();
    }
    // Played on top of the ordinary collision sound, not in place of it.
    if (AudioSource* s = carSounds.carCrash.get(); s != nullptr && impact >= kHeavyImpactSpeed) {
        s->setVolume(volume);
        s->Play();
    }
    if (Rigidbody* body = myRigidbody.get()) {
        const Vector3 w = body->angularVelocity();
        // Damps tumbling after a hit: a spin of (2, 4, 0) becomes (-1, 2, 0). The vertical
        // velocity is halved below to limit bouncing, while horizontal speed is left to the
        // physics.
        body->setAngularVelocity({-0.5f * w.x, 0.5f * w.y, -0.5f * w.z});
        const Vector3 v = body->velocity();
        body->setVelocity({v.x, 0.5f * v.y, v.z});
    }
}

}  // namespace lap::game
