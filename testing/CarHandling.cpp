/*
 * Puts a car on the proving ground, drives it with small feedback controllers through scripted
 * inputs and reduces each run to a few figures. HandlingRig holds the world and steps it. A run
 * spawns a car, lets it settle on its suspension, then steps the world while sampling the car's
 * state, and despawns it. In the driven runs the inputs must be set before the frame that uses
 * them. Store, prefabs and race flags live in the rig and carry over from one run to the next.
 */
#include "testing/CarHandling.h"

#include "game/race/GameUI.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace lap::content {

namespace {

// Frame time in seconds. Loop limits written as 50 * n or as 3000 count on 50 frames per second,
// so changing this value alone changes how long those runs last.
constexpr float kStep = 0.02f;
constexpr float kDeg = 57.29578f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// With x before z in atan2, 0 is +Z and the angle grows toward +X, so a forward of (1, 0, 0) gives
// 90. The value jumps between 180 and -180, hence WrapDeg around every difference of headings.
float HeadingDeg(const Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * kDeg;
}

// Removes whole turns from an angle difference: headings of 179 and -179 differ by 358, which
// comes back as -2.
float WrapDeg(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}

// Steering toward a point: the angle to it in the car's frame, scaled to the steer range.
float SteerToward(const Transform& car, const Vector3& target, float gain = 1.0f / 25.0f) {
    const Vector3 local = car.InverseTransformPoint(target);
    // The floor on z keeps the angle within 90 degrees to either side, even for a target beside or
    // behind the car. With the default gain full lock comes at 25 degrees; a target 5 m ahead and
    // 1 m to the right is at 11.3 degrees and gives about 0.45.
    const float angle = std::atan2(local.x, std::max(local.z, 0.1f)) * kDeg;
    return std::clamp(angle * gain, -1.0f, 1.0f);
}

}  // namespace

HandlingRig::HandlingRig(int substeps) {
    // The store becomes the current one before any system or component exists, so whatever reads
    // preferences while being created already finds this one.
    PrefStore::SetCurrent(&store_);
    PhysicsSettings ps;
    ps.substeps = substeps;
    physics_ = engine_.AddSystem<PhysicsWorld>(ps);
    auto backend = std::make_unique<ScriptedInput>();
    // The raw pointer has to be taken before the move; it stays usable only as long as the input
    // system keeps the backend.
    input_ = backend.get();
    engine_.AddSystem<InputSystem>(std::move(backend));
    Scene& scene = engine_.activeScene();
    ground_ = proving::BuildProvingGround(scene);
    // A race controller on the main camera, switched off: only its flags matter here.
    GameObject* cam = scene.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    race_ = cam->AddComponent<game::GameUI>();
    race_->setEnabled(false);
    race_->areYouReady = 0.0f;
}

// Shuts down while the store is still current, then clears the global pointer before store_ dies.
// Members are destroyed in reverse order, so store_, declared first, also outlives engine_.
HandlingRig::~HandlingRig() {
    engine_.Shutdown();
    PrefStore::SetCurrent(nullptr);
}

HandlingRig::Spawned HandlingRig::Spawn(const CarData& car, const Vector3& ground, const Quaternion& rotation,
                                        bool raceRunning) {
    // These flags belong to the rig's one race controller, so they are set before the car exists
    // and also change for any car still alive.
    race_->gameStart = raceRunning;
    race_->gameFinish = false;
    PrefabRef prefab;
    // Prefabs are cached by id alone: a CarData edited under the same id gets the prefab built
    // first on this rig. To compare variants of a car, give each its own id or its own rig.
    for (auto& [id, p] : prefabs_)
        if (id == car.id) prefab = p;
    if (!prefab) {
        CarPrefabOptions o;
        o.controlMode = game::ControlMode::simple;
        CarData data = car;
        data.vehicleMode = game::VehicleMode::Player;  // driven through the player's inputs
        prefab = CarTemplates::MakePrefab(data, o);
        prefabs_.emplace_back(car.id, prefab);
    }
    // The extra 0.05 m is along the car's own up axis, so on a slope too it starts clear of the
    // surface and drops onto its suspension during the settling time.
    const Vector3 at = CarTemplates::GroundedPosition(car, ground, rotation) + rotation * Vector3{0.0f, 0.05f, 0.0f};
    GameObject* go = Instantiate(*prefab, at, rotation);
    go->transform().SetPositionAndRotation(at, rotation);
    Spawned s;
    s.root = go;
    s.vc = go->GetComponent<game::VehicleControl>();
    s.body = go->GetComponent<Rigidbody>();
    // Clears the steering, pedals and boost a previous run may have left set.
    SetInputs(0.0f, 0.0f);
    return s;
}

// The single frame lets the destruction take effect, so the old car is gone before the next one is
// spawned. Afterwards `s` holds null pointers, and a Transform reference taken from it earlier
// must not be used.
void HandlingRig::Despawn(Spawned& s) {
    if (s.root != nullptr) Destroy(s.root);
    engine_.RunFrames(1, kStep);  // removed at the end of the frame
    s = {};
}

void HandlingRig::Run(float seconds, const std::function<void()>& perStep) {
    // Rounded, not cut off, because 0.02 has no exact float value and a quotient just under a
    // whole number would lose a frame. 0.5 s gives 25 frames and kStep exactly one.
    const int n = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < n; ++i) {
        if (perStep) perStep();
        engine_.Frame(kStep);
    }
}

void HandlingRig::SetUpgrades(float speed, float braking, float steering) {
    // The digit at the end of the three keys is the index of the selected car, so CurrentCar must
    // be 0 to match. Call this before Spawn.
    store_.SetInt("CurrentCar", 0);
    store_.SetFloat("CarSpeed0", speed);
    store_.SetFloat("CarBraking0", braking);
    store_.SetFloat("CarSteering0", steering);
}

// Accelerator and brake share the vertical axis: -1 is the full brake pedal in these runs. Each
// call writes all four controls, so leaving out the last two arguments releases them.
void HandlingRig::SetInputs(float steer, float throttle, bool handBrake, bool boost) {
    input_->SetAxis("Horizontal", steer);
    input_->SetAxis("Vertical", throttle);
    input_->SetKey(KeyCode::Space, handBrake);
    input_->SetKey(KeyCode::LeftShift, boost);
}

// ---- measurements -------------------------------------------------------------------------------

void MeasureStraight(HandlingRig& rig, const CarData& car, HandlingFigures& out) {
    // One car does both phases: 60 s of full throttle, then braking from the speed it has reached.
    const proving::ProvingGround& pg = rig.ground();
    auto s = rig.Spawn(car, pg.straightStart, Quaternion::identity());
    Transform& t = s.root->transform();
    rig.Run(1.0f);  // settle on the suspension
    // Lane keeping on x = 0, heading +Z.
    auto keepLane = [&](float throttle) {
        const Vector3 p = t.position();
        // The aim point moves away with speed, which calms the steering: at 40 m/s it is 40 m
        // ahead, so a car 1 m off the lane and parallel to it steers by about 0.14.
        const Vector3 aim{0.0f, 0.0f, p.z + 20.0f + 0.5f * s.body->velocity().magnitude()};
        rig.SetInputs(SteerToward(t, aim, 1.0f / 10.0f), throttle);
    };
    float time = 0.0f;
    float speedAt50 = 0.0f;
    out.zeroTo100 = -1.0f;
    out.eightyTo140 = -1.0f;
    float at80 = -1.0f;
    for (int i = 0; i < 3000; ++i) {  // 60 s
        keepLane(1.0f);
        rig.Run(kStep);
        time += kStep;
        const float v = s.vc->speed;
        // A negative value means not reached yet, so only the first crossing is recorded, to the
        // nearest frame.
        if (out.zeroTo100 < 0.0f && v >= 100.0f) out.zeroTo100 = time;
        if (at80 < 0.0f && v >= 80.0f) at80 = time;
        if (out.eightyTo140 < 0.0f && at80 >= 0.0f && v >= 140.0f) out.eightyTo140 = time - at80;
        // Frame 2499 ends at 50 s, which leaves the last 10 s for topSpeedGain.
        if (i == 2499) speedAt50 = s.body->velocity().magnitude();
        out.topSpeed = std::max(out.topSpeed, v);
        if (!Finite(s.body->velocity())) out.finite = false;
    }
    out.topSpeedGain = s.body->velocity().magnitude() - speedAt50;
    out.topSpeed = s.vc->speed;
    // Braking from 100: coast down to it with the brake pedal, then measure to standstill.
    const float heading0 = HeadingDeg(t);
    bool measuring = false;
    Vector3 from;
    float yaw = 0.0f;
    for (int i = 0; i < 3000; ++i) {
        const Vector3 v = s.body->velocity();
        const float forward = Vector3::Dot(v, t.forward());
        // The readout has no sign and would rise again if the car began to roll backwards; the
        // signed forward speed ends the run at that point.
        if (measuring && (forward <= 0.05f || s.vc->speed < 0.5f)) {
            out.braking = (t.position() - from).magnitude();
            out.brakingYaw = std::fabs(WrapDeg(HeadingDeg(t) - heading0));
            break;
        }
        // If the straight ended at 100 or below, measuring starts in the first pass, from the
        // speed the car then has.
        if (!measuring && s.vc->speed <= 100.0f) {
            measuring = true;
            from = t.position();
        }
        const Vector3 p = t.position();
        // Lane keeping stops once measuring starts, so the steering cannot hide a car that pulls
        // to one side under braking.
        rig.SetInputs(measuring ? 0.0f : SteerToward(t, {0.0f, 0.0f, p.z + 30.0f}, 0.1f), -1.0f);
        rig.Run(kStep);
        yaw = std::max(yaw, std::fabs(WrapDeg(HeadingDeg(t) - heading0)));
    }
    // Takes the largest turn seen at any moment since the pedal went down, so a car that slews and
    // straightens again still shows it.
    out.brakingYaw = std::max(out.brakingYaw, yaw);
    rig.Despawn(s);
}

// Three controllers work together here: pursuit steering holds the circle, a PI throttle follows
// `target`, and `target` creeps up until the car slides, then backs off. That keeps the car near
// its grip limit long enough to average over 2 s.
void MeasureSkidPad(HandlingRig& rig, const CarData& car, HandlingFigures& out) {
    const proving::ProvingGround& pg = rig.ground();
    const Vector3 c = pg.skidPadCenter;
    const float R = pg.skidPadRadius;
    // Start on the circle's west point heading +Z: a clockwise (right-hand) lap.
    auto s = rig.Spawn(car, c + Vector3{-R, 0.0f, 0.0f}, Quaternion::identity());
    Transform& t = s.root->transform();
    rig.Run(1.0f);
    float target = 8.0f;  // m/s, raised slowly
    float integral = 0.0f;
    // The last 2 s (100 steps) of lateral acceleration while on the line, as a ring with its sum.
    std::array<float, 100> window{};
    size_t filled = 0, next = 0;
    float sum = 0.0f;
    float best = 0.0f;
    Vector3 lastVel = s.body->velocity();
    for (int i = 0; i < 50 * 40; ++i) {  // 40 s
        const Vector3 p = t.position();
        Vector3 radial = p - c;
        radial.y = 0.0f;
        const float r = radial.magnitude();
        const float theta = std::atan2(radial.z, radial.x);
        // Pure pursuit: a point ahead on the circle (clockwise means decreasing angle here).
        const float ahead = (6.0f + 0.4f * s.body->velocity().magnitude()) / R;
        // At the start theta is half a turn, and subtracting the look-ahead moves the aim point
        // from the west point toward +Z, the way the car faces.
        const Vector3 aim = c + Vector3{std::cos(theta - ahead) * R, 0.0f, std::sin(theta - ahead) * R};
        const float v = s.body->velocity().magnitude();
        const float err = target - v;
        // The clamp limits the integral's share of the throttle to 0.02 * 20 = 0.4, so a long
        // speed error cannot wind it up.
        integral = std::clamp(integral + err * kStep, -20.0f, 20.0f);
        // The last term is a base throttle that grows with the target. From standstill with a
        // target of 8 the sum is 0.64 + 0.003 + 0.05, about 0.69. The floor of 0.02 means this
        // driver never brakes.
        const float throttle = std::clamp(0.08f * err + 0.02f * integral + 0.25f * target / 40.0f, 0.02f, 1.0f);
        rig.SetInputs(SteerToward(t, aim, 1.0f / 12.0f), throttle);
        rig.Run(kStep);
        // Lateral acceleration of the path actually driven, counted only while the car holds the
        // circle without sliding (body slip under 10 degrees).
        const Vector3 vel = s.body->velocity();
        const float speedNow = vel.magnitude();
        const float slip = speedNow > 3.0f ? std::fabs(WrapDeg(std::atan2(vel.x, vel.z) * kDeg - HeadingDeg(t))) : 0.0f;
        if (slip > 35.0f) out.spunOut = true;
        if (!Finite(vel)) out.finite = false;
        // A driver at the limit: ramp the speed up slowly, back off when the car starts to slide.
        if (slip > 8.0f) target = std::max(8.0f, std::min(target, speedNow) - 3.0f * kStep);
        else target = std::min(target + 0.5f * kStep, 40.0f);
        // The acceleration across the path (the turn of the velocity itself), not v^2 / r: a car
        // sliding out of the circle keeps v^2 / r high while it turns less and less.
        const float ax = (vel.x - lastVel.x) / kStep, az = (vel.z - lastVel.z) / kStep;
        const float planSpeed = std::sqrt(vel.x * vel.x + vel.z * vel.z);
        // The cross product with the velocity, divided by speed, leaves only the part of the
        // acceleration that turns the path; speeding up or slowing down along it adds nothing. At
        // 10 m/s turning 0.5 rad/s this gives 5 m/s^2.
        const float ay = planSpeed > 1.0f ? std::fabs(ax * vel.z - az * vel.x) / planSpeed : 0.0f;
        lastVel = vel;
        if (std::fabs(r - R) < 2.5f && slip < 10.0f) {
            // Slot `next` holds the oldest sample, or 0 while the ring fills, so one subtraction
            // keeps the sum equal to the contents.
            sum += ay - window[next];
            window[next] = ay;
            next = (next + 1) % window.size();
            filled = std::min(filled + 1, window.size());
            if (filled == window.size()) best = std::max(best, sum / static_cast<float>(window.size()) / 9.81f);
        } else {
            // One frame off the line empties the ring, so an average never joins two separate
            // stretches. The slots need zeroing along with the sum, because refilling subtracts
            // their old values.
            window.fill(0.0f);
            filled = next = 0;
            sum = 0.0f;
        }
    }
    out.lateralG = best;
    rig.Despawn(s);
}

void MeasureSlopeHold(HandlingRig& rig, const CarData& car, HandlingFigures& out) {
    const proving::ProvingGround& pg = rig.ground();
    // Using the slope normal as up lays the car flat on the surface; the other two facings turn
    // about that same normal and stay parallel to it.
    const Quaternion along = Quaternion::LookRotation(pg.slopeUphill, pg.slopeNormal);
    const Quaternion facings[3] = {along, Quaternion::AngleAxis(180.0f, pg.slopeNormal) * along,
                                   Quaternion::AngleAxis(90.0f, pg.slopeNormal) * along};
    out.slopeDrift = 0.0f;
    for (const Quaternion& q : facings) {
        auto s = rig.Spawn(car, pg.slopeCenter, q, /*raceRunning=*/false);
        rig.Run(1.5f);  // settle
        const Vector3 start = s.root->transform().position();
        rig.Run(10.0f);
        // Compares the two end positions only, so a sway that comes back does not count, unlike in
        // MeasureRest.
        out.slopeDrift = std::max(out.slopeDrift, (s.root->transform().position() - start).magnitude());
        if (!Finite(s.root->transform().position())) out.finite = false;
        rig.Despawn(s);
    }
}

void MeasureRest(HandlingRig& rig, const CarData& car, HandlingFigures& out) {
    const Vector3 spot{-100.0f, 0.0f, 300.0f};
    auto s = rig.Spawn(car, spot, Quaternion::identity(), /*raceRunning=*/true);
    rig.Run(2.0f);
    const Vector3 start = s.root->transform().position();
    float worst = 0.0f;
    // The callback runs before each frame, so the first sample is the start position itself.
    rig.Run(5.0f, [&] { worst = std::max(worst, (s.root->transform().position() - start).magnitude()); });
    out.restJitter = worst;
    rig.Despawn(s);
}

void MeasureWall(HandlingRig& rig, const CarData& car, HandlingFigures& out) {
    const proving::ProvingGround& pg = rig.ground();
    auto s = rig.Spawn(car, pg.wallLaneStart + Vector3{0.0f, 0.0f, 60.0f}, Quaternion::identity());
    rig.Run(0.5f);
    // The speed is given to the car directly instead of being built up. At 60 m/s it covers 1.2 m
    // per frame, which is what tests the collision against passing through.
    s.body->setVelocity({0.0f, 0.0f, 60.0f});
    bool held = true;
    rig.Run(3.0f, [&] {
        rig.SetInputs(0.0f, 1.0f);
        // Never set back to true, so a car that goes through and returns still fails. The finite
        // check below is needed because a NaN position compares false here.
        if (s.root->transform().position().z > pg.wallNearZ) held = false;
    });
    out.wallHeld = held && Finite(s.root->transform().position());
    rig.Despawn(s);
}

namespace {

// Body slip in degrees: the angle from the car's heading to its velocity over the ground, signed
// (positive: sliding toward the car's right). 0 below 2 m/s.
float BodySlip(const Transform& t, const Vector3& velocity) {
    // Working in the car's own frame gives the slip without subtracting headings: a local velocity
    // of (1, 0, 10) is 5.7 degrees. Vertical speed is left out.
    const Vector3 local = t.InverseTransformDirection(velocity);
    if (std::sqrt(local.x * local.x + local.z * local.z) < 2.0f) return 0.0f;
    return std::atan2(local.x, local.z) * kDeg;
}

// The throttle whose wheel-speed cap (5500 rpm at full throttle) is the road speed of `readout`,
// plus the PI correction of a cruise control.
struct Cruise {
    float radius = 0.4f;
    float integral = 0.0f;
    float throttle(float readout, float speedNow) {
        const float err = (readout - speedNow) / game::VehicleControl::kSpeedPerMps;  // m/s
        // Limits the integral's share of the throttle to 0.1 either way.
        integral = std::clamp(integral + err * kStep, -5.0f, 5.0f);
        // Road speed to wheel revolutions: 10 m/s on a 0.4 m wheel is 25 rad/s or 239 rpm, which
        // alone asks for a throttle of about 0.044.
        const float wheelRpm = readout / game::VehicleControl::kSpeedPerMps / radius * 60.0f / 6.2831853f;
        return std::clamp(1.02f * wheelRpm / 5500.0f + 0.03f * err + 0.02f * integral, 0.0f, 1.0f);
    }
};

// Drives the car up the lane x = laneX (heading +Z) to `readout`, then holds that speed for
// `holdSeconds`. Returns the throttle that holds it (the throttle caps the wheels' speed, so a
// constant throttle holds a constant speed on the flat).
float DriveUpTo(HandlingRig& rig, HandlingRig::Spawned& s, float laneX, float readout, float holdSeconds) {
    Transform& t = s.root->transform();
    Cruise cruise{s.vc->carWheels.setting.Radius};
    float throttle = 1.0f;
    int held = 0;
    // Gives up after 60 s, so a car that cannot reach the speed leaves with the throttle still at
    // 1; callers are not told.
    for (int i = 0; i < 50 * 60 && held < static_cast<int>(holdSeconds / kStep); ++i) {
        const Vector3 p = t.position();
        const float v = s.vc->speed;
        const Vector3 aim{laneX, 0.0f, p.z + 20.0f + 0.5f * s.body->velocity().magnitude()};
        // The switch to cruise control is one-way: for a readout of 100 it happens at 99, and a
        // later sag in speed neither restores full throttle nor restarts the hold.
        if (held == 0 && v < readout - 1.0f) {
            throttle = 1.0f;
        } else {
            ++held;
            throttle = cruise.throttle(readout, v);
        }
        rig.SetInputs(SteerToward(t, aim, 1.0f / 10.0f), throttle);
        rig.Run(kStep);
    }
    return throttle;
}

}  // namespace

// After the approach the throttle stays at the value DriveUpTo returned, so no speed control
// reacts to the steering. One loop covers the hold and the 5 s after it; peak slip and spin count
// in both, settling only after centring.
StepSteer MeasureStepSteer(HandlingRig& rig, const CarData& car, float speedReadout, float steer, float holdSeconds) {
    StepSteer out;
    auto s = rig.Spawn(car, rig.ground().straightStart, Quaternion::identity());
    Transform& t = s.root->transform();
    rig.Run(1.0f);
    const float throttle = DriveUpTo(rig, s, 0.0f, speedReadout, 3.0f);
    const float heading0 = HeadingDeg(t);
    const int holdSteps = static_cast<int>(std::lround(holdSeconds / kStep));
    const int afterSteps = static_cast<int>(5.0f / kStep);
    const int quietSteps = static_cast<int>(0.3f / kStep);
    int quiet = 0;
    for (int i = 0; i < holdSteps + afterSteps; ++i) {
        rig.SetInputs(i < holdSteps ? steer : 0.0f, throttle);
        rig.Run(kStep);
        const float slip = BodySlip(t, s.body->velocity());
        const float yawRate = s.body->angularVelocity().y * kDeg;
        out.peakSlip = std::max(out.peakSlip, std::fabs(slip));
        if (std::fabs(slip) > 45.0f || std::fabs(WrapDeg(HeadingDeg(t) - heading0)) > 90.0f) out.spun = true;
        if (i < holdSteps) continue;
        // Counts frames in a row; a single one outside the limits starts the count again.
        quiet = (std::fabs(slip) < 2.0f && std::fabs(yawRate) < 5.0f) ? quiet + 1 : 0;
        // The settle time is where the quiet stretch began, not where it was confirmed: 15 quiet
        // frames ending 40 frames after centring give 25 frames, 0.5 s.
        if (quiet == quietSteps && out.settleTime < 0.0f)
            out.settleTime = static_cast<float>(i + 1 - holdSteps - quietSteps) * kStep;
    }
    rig.Despawn(s);
    return out;
}

float MeasureBarrierHit(HandlingRig& rig, const CarData& car, float degrees) {
    const proving::ProvingGround& pg = rig.ground();
    // The angle only picks a wall: below 30 the 10 degree one, otherwise the 45 degree one.
    const proving::ProvingGround::Glancing& g = degrees < 30.0f ? pg.glancing10 : pg.glancing45;
    auto s = rig.Spawn(car, {g.laneX, 0.0f, g.crossZ - 450.0f}, Quaternion::identity());
    Transform& t = s.root->transform();
    rig.Run(1.0f);
    DriveUpTo(rig, s, g.laneX, 100.0f, 2.0f);
    // Hold 100 up the lane until the wall turns the car: its first push shows as a sideways
    // velocity toward +X (the lane keeping alone stays far below 0.5 m/s).
    Cruise cruise{car.wheels.radius};
    float before = s.vc->speed;
    for (int i = 0; i < 50 * 20; ++i) {
        const Vector3 p = t.position();
        if (s.body->velocity().x > 0.5f) {
            // When the sideways push shows, the hit has already cost speed, so the reference is
            // the readout from before the last frame.
            const float atHit = before;
            rig.Run(1.0f, [&] { rig.SetInputs(0.0f, 1.0f); });
            const float after = s.vc->speed;
            rig.Despawn(s);
            // The floor of 1 guards the division; a drop from 100 to 80 returns 0.8.
            return after / std::max(atHit, 1.0f);
        }
        before = s.vc->speed;
        const float throttle = cruise.throttle(100.0f, before);
        const Vector3 aim{g.laneX, 0.0f, p.z + 20.0f + 0.5f * s.body->velocity().magnitude()};
        rig.SetInputs(SteerToward(t, aim, 1.0f / 10.0f), throttle);
        rig.Run(kStep);
    }
    rig.Despawn(s);
    return -1.0f;
}

BrakingRpm MeasureBrakingRpm(HandlingRig& rig, const CarData& car) {
    BrakingRpm out;
    auto s = rig.Spawn(car, rig.ground().straightStart, Quaternion::identity());
    rig.Run(1.0f);
    DriveUpTo(rig, s, 0.0f, 78.0f, 3.0f);
    out.gearAtBrake = s.vc->currentGear;
    // Starts huge so that the first sample replaces it.
    out.minRpm = 1e9f;
    int steps = 0;
    while (steps < 50 * 3 && s.vc->speed >= 60.0f) {
        rig.SetInputs(0.0f, -1.0f);
        rig.Run(kStep);
        ++steps;
        // The readout is tested again because this frame may have taken it below 60. roadRpm is
        // taken in the same frame as the minimum, so the two can be compared.
        if (s.vc->speed >= 60.0f && s.vc->motorRPM < out.minRpm) {
            out.minRpm = s.vc->motorRPM;
            const float ratio = std::fabs(s.vc->carSetting.gears[static_cast<size_t>(s.vc->currentGear)]);
            // For example 20 m/s on a 0.4 m wheel is 477 rpm, and a ratio of 2 makes it 955 at the
            // engine.
            out.roadRpm = s.body->velocity().magnitude() / car.wheels.radius * 60.0f / 6.2831853f * ratio;
        }
    }
    out.gearAtEnd = s.vc->currentGear;
    out.seconds = static_cast<float>(steps) * kStep;
    rig.Despawn(s);
    return out;
}

// All five runs write into one struct. `finite` only ever goes to false and `spunOut` only to
// true, so a single bad run marks the whole set.
HandlingFigures MeasureHandling(HandlingRig& rig, const CarData& car) {
    HandlingFigures f;
    MeasureStraight(rig, car, f);
    MeasureSkidPad(rig, car, f);
    MeasureSlopeHold(rig, car, f);
    MeasureRest(rig, car, f);
    MeasureWall(rig, car, f);
    return f;
}

// ---- the circuit ----------------------------------------------------------------------------------

std::vector<Vector3> CircuitLine() {
    // Up the lane at x = 0 from z = -400 to 400, a 60 m half circle to x = -120, back down, and a
    // 60 m half circle home. Points every 5 m.
    std::vector<Vector3> line;
    const float R = 60.0f;
    // Each stretch stops short of its end point, which the next one supplies, so no point appears
    // twice. The list is not closed by a repeated first point; users wrap the index.
    for (float z = -400.0f; z < 400.0f; z += 5.0f) line.push_back({0.0f, 0.0f, z});
    for (int i = 0; i < 38; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 38.0f;
        line.push_back({-R + R * std::cos(a), 0.0f, 400.0f + R * std::sin(a)});
    }
    for (float z = 400.0f; z > -400.0f; z -= 5.0f) line.push_back({-2.0f * R, 0.0f, z});
    for (int i = 0; i < 38; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 38.0f;
        line.push_back({-R - R * std::cos(a), 0.0f, -400.0f - R * std::sin(a)});
    }
    return line;
}

CircuitLap DriveCircuit(HandlingRig& rig, const CarData& car, float timeLimit) {
    CircuitLap lap;
    const std::vector<Vector3> line = CircuitLine();
    const size_t n = line.size();
    // Corner speed plan: radius from three points, v = sqrt(mu g R) with a margin, then braking
    // backwards along the line.
    std::vector<float> plan(n, 80.0f);
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 3 keeps the unsigned index from wrapping below zero.
        // Neighbours three points away span about 15 m on each side.
        const Vector3 a = line[(i + n - 3) % n], b = line[i], c = line[(i + 3) % n];
        const float ab = (b - a).magnitude(), bc = (c - b).magnitude(), ca = (a - c).magnitude();
        const float cross = std::fabs(Vector3::Cross(b - a, c - a).y);
        // A triangle's circumradius is the product of its sides over four times its area, and
        // `cross` is twice the area. The 60 m arcs give about 21.7 m/s; points in a straight line
        // skip this and keep 80.
        if (cross > 1e-3f) plan[i] = std::min(80.0f, std::sqrt(0.8f * 9.81f * (ab * bc * ca / (2.0f * cross))));
    }
    // The line is a loop, so the second pass carries braking limits from its start back across the
    // join to its last points.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < n; ++k) {
            const size_t i = n - 1 - k;
            const float ds = (line[(i + 1) % n] - line[i]).magnitude();
            // Highest speed from which 6 m/s^2 of braking still meets the next point's limit: 5 m
            // before a 21.7 m/s point that is about 23 m/s.
            plan[i] = std::min(plan[i], std::sqrt(plan[(i + 1) % n] * plan[(i + 1) % n] + 2.0f * 6.0f * ds));
        }
    auto s = rig.Spawn(car, line[0], Quaternion::identity());
    Transform& t = s.root->transform();
    rig.Run(1.0f);
    size_t nearest = 0;
    float time = 0.0f;
    size_t progress = 0;  // points passed in order
    const int maxSteps = static_cast<int>(timeLimit / kStep);
    for (int step = 0; step < maxSteps; ++step) {
        const Vector3 p = t.position();
        // Advance the nearest point locally.
        for (int k = 0; k < 20; ++k) {
            // The index only moves forward, by at most 20 points a frame, so it cannot jump to the
            // opposite lane and `progress` counts the points in order.
            const size_t next = (nearest + 1) % n;
            if ((line[next] - p).sqrMagnitude() < (line[nearest] - p).sqrMagnitude()) {
                nearest = next;
                ++progress;
            } else {
                break;
            }
        }
        Vector3 flat = p - line[nearest];
        flat.y = 0.0f;
        lap.maxOffLine = std::max(lap.maxOffLine, flat.magnitude());
        const float v = s.body->velocity().magnitude();
        // Both look-aheads grow with speed: at 35 m/s the car steers for the point 6 ahead, about
        // 30 m, and takes the planned speed 3 ahead.
        const size_t look = (nearest + 2 + static_cast<size_t>(v * 0.12f)) % n;
        const float want = plan[(nearest + static_cast<size_t>(v * 0.1f)) % n];
        // Between 1 m/s under and 2 m/s over the plan a light throttle avoids switching between
        // pedal extremes; for 21.7 that is 20.7 to 23.7.
        float throttle = want > v + 1.0f ? 1.0f : (want < v - 2.0f ? -1.0f : 0.3f);
        rig.SetInputs(SteerToward(t, line[look], 1.0f / 12.0f), throttle);
        rig.Run(kStep);
        time += kStep;
        lap.topSpeed = std::max(lap.topSpeed, s.vc->speed);
        if (!Finite(t.position())) {
            lap.finite = false;
            break;
        }
        // Below 0.5 the car leans more than 60 degrees.
        if (t.up().y < 0.5f) lap.upright = false;
        // n advances make one full loop back to the first point. The time includes the standing
        // start but not the settling second.
        if (progress >= n) {
            lap.lapTime = time;
            break;
        }
    }
    rig.Despawn(s);
    return lap;
}

// Header and rows use the same column widths, so change them together. Drift and jitter are
// converted from metres: 0.012 m of drift prints as 1.20 cm. The car pointers must not be null.
std::string HandlingTable(const std::vector<std::pair<const CarData*, HandlingFigures>>& rows) {
    std::string out = fmt::format("{:<14} {:>6} {:>6} {:>8} {:>7} {:>8} {:>7} {:>6}\n", "car", "top", "0-100",
                                  "brake m", "lat g", "slope cm", "rest mm", "wall");
    for (const auto& [car, f] : rows) {
        out += fmt::format("{:<14} {:>6.0f} {:>6.2f} {:>8.1f} {:>7.2f} {:>8.2f} {:>7.2f} {:>6}\n", car->Name, f.topSpeed,
                           f.zeroTo100, f.braking, f.lateralG, f.slopeDrift * 100.0f, f.restJitter * 1000.0f,
                           f.wallHeld ? "held" : "PASSED");
    }
    return out;
}

}  // namespace lap::content
