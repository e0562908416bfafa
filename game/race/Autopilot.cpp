#include "game/race/Autopilot.h"

#include "game/race/DriverBinding.h"
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/track/VehicleWay.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/TouchControls.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

constexpr float kDeg = 57.29578f;

bool active(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }

float planDistance(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Signed plan curvature through three points (Menger: 4 * area / product of the sides), 1/m.
float menger(const Vector3& a, const Vector3& b, const Vector3& c) {
    const float abx = b.x - a.x, abz = b.z - a.z, acx = c.x - a.x, acz = c.z - a.z;
    const float cross = abx * acz - abz * acx;
    const float d = planDistance(a, b) * planDistance(b, c) * planDistance(a, c);
    return d > 1e-6f ? 2.0f * cross / d : 0.0f;
}

ScriptedInput* scriptedInput() {
    InputSystem* sys = InputSystem::current();
    return sys != nullptr ? dynamic_cast<ScriptedInput*>(&sys->backend()) : nullptr;
}

}  // namespace

// The wheel axis the autopilot publishes in the wheel layout, registered while it drives.
struct Autopilot::WheelPublisher {
    TouchControl control{"steeringWheel"};
};

Autopilot::Autopilot() = default;
Autopilot::~Autopilot() = default;

void Autopilot::Start() {
    if (bind()) scheme_ = currentScheme();
}

bool Autopilot::bind() {
    GameUI* ui = BindRaceView(gameObject(), ui_, camera_);
    if (ui == nullptr) return false;
    VehicleControl* car = ui->playerScript.get();
    if (car == nullptr) {
        if (VehicleCamera* cam = camera_.get())
            if (Transform* t = cam->target.get()) car = t->gameObject().GetComponent<VehicleControl>();
    }
    if (car == nullptr) return false;
    if (car != car_.get()) {
        car_ = car;
        tracker_ = car->AIVehicleScript;
        if (!tracker_) tracker_ = car->gameObject().GetComponent<AIVehicle>();
        line_.clear();
        cornerSpeed_.clear();
        nearest_ = 0;
        localized_ = false;
        wheelbase_ = 0.0f;
    }
    return true;
}

void Autopilot::buildLine() {
    line_.clear();
    cornerSpeed_.clear();
    markers_.clear();
    arc_.clear();
    AIVehicle* tracker = tracker_.get();
    Transform* start = tracker != nullptr ? tracker->startPoint.get() : nullptr;
    if (start == nullptr) return;
    // The chain from the start waypoint, as the tracker walks it, up to the marker that closes it.
    for (Transform* w : VehicleWay::Chain(start)) {
        line_.push_back(w->position());
        markers_.push_back(w);
    }
    const size_t n = line_.size();
    if (n < 3) return;
    arc_.assign(n + 1, 0.0f);
    for (size_t i = 0; i < n; ++i) arc_[i + 1] = arc_[i] + planDistance(line_[i], line_[(i + 1) % n]);

    // Corner speeds from the plan curvature measured over about +-10 m of line, then a backward
    // pass (twice round the loop) so every point carries the speed it can still brake from.
    const float extra = extraGrip();
    const float lateral = lateralGrip + extra;
    brakeDecel_ = brakeDecel * brakeFactor() + extra;
    cornerSpeed_.assign(n, maxSpeed);
    for (size_t i = 0; i < n; ++i) {
        const Vector3 before = pointAlong(i, -10.0f);
        const Vector3 after = pointAlong(i, 10.0f);
        const float k = std::fabs(menger(before, line_[i], after));
        if (k > 1e-5f) cornerSpeed_[i] = std::min(maxSpeed, std::sqrt(lateral / k));
    }
    for (int pass = 0; pass < 2; ++pass)
        for (size_t step = 0; step < n; ++step) {
            const size_t i = n - 1 - step;
            const size_t j = (i + 1) % n;
            const float d = planDistance(line_[i], line_[j]);
            cornerSpeed_[i] = std::min(cornerSpeed_[i], std::sqrt(cornerSpeed_[j] * cornerSpeed_[j] + 2.0f * brakeDecel_ * d));
        }
}

float Autopilot::extraGrip() const {
    constexpr float kGravity = 9.81f;
    const VehicleControl* car = car_.get();
    const WheelCollider* front = car != nullptr ? car->carWheels.wheels.frontRightWC.get() : nullptr;
    if (front == nullptr) return 0.0f;
    // Less grip than the reference takes from both figures alike; never below a third of them.
    const float extra = (front->gripCeiling() - referenceGrip) * kGravity;
    const float floor = -2.0f / 3.0f * std::min(lateralGrip, brakeDecel);
    return std::isfinite(extra) ? std::max(extra, floor) : 0.0f;
}

float Autopilot::brakeFactor() const {
    constexpr float kGravity = 9.81f;
    const VehicleControl* car = car_.get();
    const Rigidbody* body = car != nullptr ? car->myRigidbody.get() : nullptr;
    if (body == nullptr || body->mass() <= 0) return 1.0f;
    const auto& w = car->carWheels.wheels;
    float force = 0.0f;  // N the foot brakes give at the road
    for (const Ref<WheelCollider>* ref : {&w.frontRightWC, &w.frontLeftWC, &w.backRightWC, &w.backLeftWC}) {
        const WheelCollider* wc = ref->get();
        if (wc == nullptr || wc->radius() <= 0) return 1.0f;
        force += car->carSetting.brakePower * wc->brakeScale() / wc->radius();
    }
    // What the brakes can do, up to what the front tyres can take, over what the reference does.
    const WheelCollider* front = w.frontRightWC.get();
    const float brakes = std::min(force / body->mass(), front->gripCeiling() * kGravity);
    const float f = brakes / referenceBraking;
    return std::isfinite(f) && f > 0.0f ? std::clamp(f, 0.5f, 2.0f) : 1.0f;
}

Vector3 Autopilot::pointAlong(size_t index, float offset) const {
    // Walks the closed line from point `index` by `offset` metres (negative: backwards).
    const size_t n = line_.size();
    size_t i = index % n;
    float remaining = offset;
    if (remaining >= 0.0f) {
        for (size_t guard = 0; guard < n; ++guard) {
            const size_t j = (i + 1) % n;
            const float seg = planDistance(line_[i], line_[j]);
            if (seg >= remaining && seg > 1e-6f) return Vector3::Lerp(line_[i], line_[j], remaining / seg);
            remaining -= seg;
            i = j;
        }
    } else {
        remaining = -remaining;
        for (size_t guard = 0; guard < n; ++guard) {
            const size_t j = (i + n - 1) % n;
            const float seg = planDistance(line_[i], line_[j]);
            if (seg >= remaining && seg > 1e-6f) return Vector3::Lerp(line_[i], line_[j], remaining / seg);
            remaining -= seg;
            i = j;
        }
    }
    return line_[i];
}

Vector3 Autopilot::pointAtArc(float arc) const {
    const size_t n = line_.size();
    const float loop = arc_[n];
    if (loop <= 0.0f) return line_[0];
    arc = std::fmod(arc, loop);
    if (arc < 0.0f) arc += loop;
    // The segment holding `arc` (arc_ is increasing).
    const size_t i = static_cast<size_t>(std::upper_bound(arc_.begin(), arc_.end(), arc) - arc_.begin()) - 1;
    const size_t a = std::min(i, n - 1);
    const float seg = arc_[a + 1] - arc_[a];
    const float t = seg > 1e-6f ? (arc - arc_[a]) / seg : 0.0f;
    return Vector3::Lerp(line_[a], line_[(a + 1) % n], t);
}

int Autopilot::markerIndex(const Transform* marker) const {
    if (marker == nullptr) return -1;
    const size_t n = markers_.size();
    // Near the car first (the target is just ahead), then everywhere.
    for (size_t k = 0; k < 12 && k < n; ++k) {
        const size_t i = (nearest_ + k) % n;
        if (markers_[i] == marker) return static_cast<int>(i);
    }
    for (size_t i = 0; i < n; ++i)
        if (markers_[i] == marker) return static_cast<int>(i);
    return -1;
}

void Autopilot::localize(const Vector3& pos) {
    // The segment (i, i+1) closest to the car in plan; a local search around the last one, a
    // full one when the car was moved (a reset) or at the start.
    const size_t n = line_.size();
    auto segDistance = [&](size_t i, float& t) {
        const Vector3& a = line_[i];
        const Vector3& b = line_[(i + 1) % n];
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        t = len2 > 1e-9f ? std::clamp(((pos.x - a.x) * ex + (pos.z - a.z) * ez) / len2, 0.0f, 1.0f) : 0.0f;
        const float px = a.x + ex * t - pos.x, pz = a.z + ez * t - pos.z;
        return px * px + pz * pz;
    };
    float bestT = 0.0f;
    float best = INFINITY;
    size_t bestI = nearest_;
    auto consider = [&](size_t i) {
        float t = 0.0f;
        const float d = segDistance(i, t);
        if (d < best) {
            best = d;
            bestI = i;
            bestT = t;
        }
    };
    if (localized_) {
        for (size_t k = 0; k < 6; ++k) consider((nearest_ + n - 1 + k) % n);
    }
    if (!localized_ || best > 20.0f * 20.0f) {
        for (size_t i = 0; i < n; ++i) consider(i);
    }
    nearest_ = bestI;
    segmentT_ = bestT;
    localized_ = true;
}

void Autopilot::Update() {
    GameUI* ui = ui_.get();
    if (ui == nullptr || !car_) {
        if (!bind()) return;
        ui = ui_.get();
    }
    if (tapToStart && !tapped_) {
        tapped_ = true;
        ui->TapToStart();
    }
    // The scheme follows what the race controller showed; re-read while the race has not begun.
    if (!ui->gameStart || scheme_ == Scheme::None) scheme_ = currentScheme();
    if (ui->gameFinish) {
        if (!released_) release();
        return;
    }
    apply();
}

void Autopilot::FixedUpdate() {
    if (!car_ || !ui_ || released_) return;
    // A physics step can come before this component's first frame update.
    if (scheme_ == Scheme::None) scheme_ = currentScheme();
    plan();
    if (ui_->gameFinish) return;
    apply();
}

float Autopilot::steeringLag() const {
    // How long the car's steer takes to follow a new command: the rates of the car's touch
    // steering per layout (buttons 5/s, wheel 2/s, tilt 15/s) and of the keyboard (0.2 per step).
    switch (scheme_) {
        case Scheme::WheelSteer: return 0.30f;
        case Scheme::Buttons: return 0.15f;
        case Scheme::Accel: return 0.08f;
        case Scheme::Simple: return 0.08f;
        case Scheme::None: break;
    }
    return 0.1f;
}

Autopilot::Scheme Autopilot::currentScheme() const {
    const VehicleControl* car = car_.get();
    const GameUI* ui = ui_.get();
    if (car == nullptr || ui == nullptr) return Scheme::None;
    if (car->controMode == ControlMode::simple) return Scheme::Simple;
    // The same order the car's touch steering checks the panels in.
    if (active(ui->ButtonsUI)) return Scheme::Buttons;
    if (active(ui->WheelSteerUI)) return Scheme::WheelSteer;
    if (active(ui->AccelUI)) return Scheme::Accel;
    return Scheme::None;
}

void Autopilot::plan() {
    // Seven stages, each its own function: the car's wheelbase (once), where to aim, the opponent
    // in the way, the steering toward the aim point, the speed plan, backing out when stuck, and
    // the pedals with the slide check.
    VehicleControl* car = car_.get();
    GameUI* ui = ui_.get();
    if (car == nullptr || ui == nullptr) return;
    if (line_.empty()) buildLine();
    if (line_.size() < 3) {
        cruise();
        return;
    }
    if (wheelbase_ <= 0.0f) measureWheelbase(*car);

    const Vector3 pos = car->transform().position();
    const float v = car->speed / VehicleControl::kSpeedPerMps;
    localize(pos);

    const float lag = steeringLag();
    Aim aim = aimAhead(*car, pos, v, lag);
    avoidOpponent(*car, *ui, pos, v, aim);
    steerAt(*car, aim, lag);
    planSpeed(pos, aim.followSpeed);
    // Behind the opponent the car lifts and rolls, but does not stamp on the brakes (which lock
    // every wheel): a sudden lock at speed in a corner costs more than a nudge.
    const float liftSpeed = std::min(plannedSpeed_, aim.behindSpeed);

    if (!ui->gameStart) {
        // Held on the brakes until the start: stay off the pedals (revving changes nothing).
        throttleCmd_ = 0.0f;
        boostCmd_ = false;
        stuckTime_ = 0.0f;
        return;
    }
    if (backOutWhenStuck(pos, v)) return;
    pedals(*car, v, liftSpeed);
}

void Autopilot::measureWheelbase(const VehicleControl& car) {
    // Front to back axle from the wheel colliders, in the car's frame.
    const Transform& self = car.transform();
    const WheelCollider* fr = car.carWheels.wheels.frontRightWC.get();
    const WheelCollider* br = car.carWheels.wheels.backRightWC.get();
    if (fr != nullptr && br != nullptr) {
        const Vector3 a = self.InverseTransformPoint(fr->transform().position());
        const Vector3 b = self.InverseTransformPoint(br->transform().position());
        wheelbase_ = std::fabs(a.z - b.z);
    }
    if (wheelbase_ < 1.0f) wheelbase_ = 2.6f;
}

Autopilot::Aim Autopilot::aimAhead(const VehicleControl& car, const Vector3& pos, float v, float lag) const {
    const Transform& self = car.transform();
    // Steering: pure pursuit on a point of the line ahead, seen from where the car will be once
    // the control scheme's steering lag has passed, turned into the wheel angle a car whose back
    // wheels counter-steer needs for that curvature, then into the car's steer value.
    const size_t n = line_.size();
    const float loop = arc_[n];
    const float projArc = arc_[nearest_] + segmentT_ * (arc_[nearest_ + 1] - arc_[nearest_]);
    const float ld = lookAhead + lookAheadPerSpeed * v;
    Aim aim;
    aim.arc = projArc + v * lag + ld;
    // The tracker only counts a waypoint that the car's nose passes within a few metres of. On
    // the line that always holds; a car thrown wide (a slide, a knock) aims back at a waypoint it
    // is about to miss rather than drive on past it, as long as it still lies ahead.
    const int target = markerIndex(tracker_ ? tracker_->next_point.get() : nullptr);
    if (target >= 0) {
        const Vector3& wp = line_[static_cast<size_t>(target)];
        const float ahead = std::fmod(arc_[static_cast<size_t>(target)] - projArc + loop, loop);
        const float off = planDistance(pos, wp);
        if (ahead < ld && ahead < 0.5f * loop && off > passMargin + ahead) {
            aim.point = wp;
            aim.onWaypoint = true;
        }
    }
    if (!aim.onWaypoint) aim.point = pointAtArc(aim.arc);

    // Knocked off the line with the tracker's waypoint close by but well to one side (after a
    // crash, say): turn in to it slowly instead of circling it.
    if (target >= 0 && tracker_) {
        const Vector3& wp = line_[static_cast<size_t>(target)];
        const Transform* noseT = tracker_->hitFront.get();
        const Vector3 nose = noseT != nullptr ? noseT->position() : pos;
        const Vector3 f = self.forward();
        const float wx = wp.x - nose.x, wz = wp.z - nose.z;
        const float dist = std::sqrt(wx * wx + wz * wz);
        // Only when slow or clearly off the line: on the line at speed, a waypoint of a hairpin can
        // lie that far off the nose and the line itself is the way round.
        const float lineOff = planDistance(pointAtArc(projArc), pos);
        if (dist > 4.0f && dist < 20.0f && (v < 9.0f || lineOff > 4.0f)) {
            const float cosBearing = (wx * f.x + wz * f.z) / (dist * std::sqrt(f.x * f.x + f.z * f.z) + 1e-6f);
            if (cosBearing < 0.75f) {  // more than about 40 degrees off the nose
                aim.point = wp;
                aim.onWaypoint = true;
                aim.followSpeed = 7.0f;
            }
        }
    }
    return aim;
}

void Autopilot::avoidOpponent(const VehicleControl& car, const GameUI& ui, const Vector3& pos, float v, Aim& aim) {
    const Transform& self = car.transform();
    // The opponent in the way: pass it on the side it leaves free, a few metres off the line
    // (still close enough to the waypoints), and do not drive into it while that is not possible.
    float wantShift = 0.0f;
    if (const GameObject* other = ui.AICar.get(); other != nullptr && other->activeInHierarchy()) {
        const Vector3 op = other->transform().position();
        const Vector3 f = self.forward();
        const Vector3 r = self.right();
        const float ox = (op.x - pos.x) * r.x + (op.z - pos.z) * r.z;  // beside us (+: right)
        const float oz = (op.x - pos.x) * f.x + (op.z - pos.z) * f.z;  // ahead of us
        if (!(otherObject_ == other)) {
            otherObject_ = const_cast<GameObject*>(other);
            otherBody_ = other->GetComponent<Rigidbody>();
        }
        const Rigidbody* ob = otherBody_.get();
        const Vector3 ov = ob != nullptr ? ob->velocity() : Vector3{};
        const float otherAlong = ov.x * f.x + ov.z * f.z;
        if (oz > -3.0f && oz < 12.0f + 1.2f * v && std::fabs(ox) < 4.5f && otherAlong < v + 1.0f) {
            const float side = ox > 0.0f ? -1.0f : 1.0f;
            wantShift = side * std::min(3.5f, 4.5f - std::fabs(ox) + 1.0f);
            // On a collision course: ease down to its speed over the gap, early enough (a time to
            // contact of 2.5 s) that lifting does it; brake only when contact is a second away.
            const float closing = v - otherAlong;
            if (oz > 0.0f && std::fabs(ox) < 2.4f && closing > 0.0f) {
                const float gap = std::max(0.0f, oz - 5.0f);
                const float ttc = gap / closing;
                if (ttc < 2.5f) aim.behindSpeed = std::max(0.0f, otherAlong + gap / 2.5f);
                if (ttc < 1.0f) aim.followSpeed = std::min(aim.followSpeed, aim.behindSpeed);
            }
        }
    }
    avoidShift_ += std::clamp(wantShift - avoidShift_, -4.0f * Time::fixedDeltaTime(), 4.0f * Time::fixedDeltaTime());
    if (!aim.onWaypoint && std::fabs(avoidShift_) > 0.01f) {
        const Vector3 d = pointAtArc(aim.arc + 1.0f) - pointAtArc(aim.arc - 1.0f);
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        if (len > 1e-4f) aim.point += Vector3{d.z / len, 0.0f, -d.x / len} * avoidShift_;
    }
}

void Autopilot::steerAt(const VehicleControl& car, const Aim& aim, float lag) {
    const Transform& self = car.transform();
    const Vector3 pos = self.position();
    const Rigidbody* body = car.myRigidbody.get();
    const Vector3 velocity = body != nullptr ? body->velocity() : Vector3{};
    const float yawRate = body != nullptr ? body->angularVelocity().y : 0.0f;  // rad/s, +: turning right
    const float yaw = self.eulerAngles().y / kDeg + yawRate * lag;
    const Vector3 from = pos + velocity * lag;
    const float dx = aim.point.x - from.x, dz = aim.point.z - from.z;
    const float lx = dx * std::cos(yaw) - dz * std::sin(yaw);  // to the right of the predicted heading
    const float lz = dx * std::sin(yaw) + dz * std::cos(yaw);  // ahead of it
    const float dist2 = lx * lx + lz * lz;
    float steer = 0.0f;
    if (lz <= 0.0f) {
        steer = lx >= 0.0f ? 1.0f : -1.0f;  // the aim point is behind: full lock toward it
    } else if (dist2 > 1e-4f) {
        const float curvature = 2.0f * lx / dist2;
        const float wheelDeg = std::atan(curvature * wheelbase_ * 0.5f) * kDeg;
        const float m = std::max(1.0f, car.carSetting.maxSteerAngle);
        const float s = std::clamp(car.speed / m, 1.0f, m);
        steer = wheelDeg * steerGain * s / m;
    }
    steerCmd_ = std::clamp(steer, -1.0f, 1.0f);
}

void Autopilot::planSpeed(const Vector3& pos, float followSpeed) {
    const size_t n = line_.size();
    // Speed: the braking envelope of the next two line points.
    const size_t i1 = (nearest_ + 1) % n;
    const size_t i2 = (nearest_ + 2) % n;
    const float d1 = planDistance(pos, line_[i1]);
    const float d2 = d1 + planDistance(line_[i1], line_[i2]);
    const float vCur = cornerSpeed_[nearest_];
    const float v1 = std::sqrt(cornerSpeed_[i1] * cornerSpeed_[i1] + 2.0f * brakeDecel_ * d1);
    const float v2 = std::sqrt(cornerSpeed_[i2] * cornerSpeed_[i2] + 2.0f * brakeDecel_ * d2);
    plannedSpeed_ = std::min({v1, v2, std::max(vCur, cornerSpeed_[i1]), followSpeed});
}

bool Autopilot::backOutWhenStuck(const Vector3& pos, float v) {
    // Stuck against something (a barrier after a slide): back out with the wheels turned the
    // other way, then drive on. The brake pedal held at a standstill selects reverse.
    const float dt = Time::fixedDeltaTime();
    if (reverseTime_ > 0.0f) {
        reverseTime_ -= dt;
        throttleCmd_ = -1.0f;
        steerCmd_ = -steerCmd_;
        boostCmd_ = false;
        return true;
    }
    if (v < 1.0f && throttleCmd_ > 0.5f) stuckTime_ += dt;
    else stuckTime_ = 0.0f;
    // Scraping along a barrier also counts: creeping for 3 s without getting 2 m closer to the
    // tracker's next waypoint.
    if (tracker_ && v < 5.0f) {
        const float d = tracker_->PointDistance;
        if (creepTime_ == 0.0f || d < creepBest_ - 2.0f) {
            creepBest_ = d;
            creepTime_ = dt;
        } else {
            creepTime_ += dt;
        }
        if (creepTime_ > 3.0f) {
            creepTime_ = 0.0f;
            stuckTime_ = 1.0f;  // back out now
        }
    } else {
        creepTime_ = 0.0f;
    }
    if (stuckTime_ > 0.8f) {
        stuckTime_ = 0.0f;
        reverseTime_ = 2.5f;
        throttleCmd_ = -1.0f;
        // Backing out again and again without getting anywhere (wedged): press the reset button,
        // as a player would.
        if (stuckCycles_ > 0 && planDistance(pos, stuckAt_) < 4.0f) ++stuckCycles_;
        else stuckCycles_ = 1;
        stuckAt_ = pos;
        if (stuckCycles_ >= 3) {
            stuckCycles_ = 0;
            reverseTime_ = 0.0f;
            if (VehicleCamera* cam = camera_.get()) cam->RestCar();
        }
        return true;
    }

    return false;
}

void Autopilot::pedals(const VehicleControl& car, float v, float liftSpeed) {
    const Transform& self = car.transform();
    const Rigidbody* body = car.myRigidbody.get();
    const Vector3 velocity = body != nullptr ? body->velocity() : Vector3{};
    const float yawRate = body != nullptr ? body->angularVelocity().y : 0.0f;  // rad/s, +: turning right
    // Speed. The brake pedal locks every wheel (no steering while it is held) and the car keeps
    // its drive torque for a moment after the throttle is released, so pulsing the pedal would
    // only pump the engine: brake in one go, on a fairly straight line, from clearly too fast down
    // to the plan; otherwise lift (the coasting brake) or let the car roll with a whisper of
    // throttle when just above the plan.
    const float over = v - plannedSpeed_;
    const float overLift = v - liftSpeed;
    if (braking_) {
        if (over < 0.3f || sliding_ || v < 6.0f) braking_ = false;
    } else if (over > hardBrakeOver && !sliding_ && std::fabs(steerCmd_) < 0.35f && v > 6.0f) {
        braking_ = true;
    }
    if (braking_) {
        throttleCmd_ = -1.0f;
    } else if (overLift > 0.3f) {
        // Lifting brakes every wheel a little, the light back ones most: in a corner that can swing
        // the tail out, so there the car only rolls.
        throttleCmd_ = std::fabs(steerCmd_) < 0.25f ? 0.0f : 0.02f;
    } else if (overLift > -1.0f) {
        throttleCmd_ = 0.02f;
    } else {
        throttleCmd_ = 1.0f;
    }
    // Stability: the car slides when its path leaves its heading (body slip) or it yaws against the
    // steering. Then the engine stays off (the car rolls freely) and the brake pedal, which locks
    // every wheel, is not touched; full lock and full power would turn a slide into a spin.
    const Vector3 fwd = self.forward();
    const float vPlan = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    float slip = 0.0f;
    if (vPlan > 3.0f) {
        const float fPlan = std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z);
        const float c = (fwd.x * velocity.x + fwd.z * velocity.z) / (fPlan * vPlan + 1e-6f);
        slip = std::acos(std::clamp(c, -1.0f, 1.0f)) * kDeg;
    }
    const bool yawingAgainst = std::fabs(yawRate) > 0.35f && yawRate * steerCmd_ < 0.0f && std::fabs(steerCmd_) > 0.1f;
    sliding_ = slip > slideAngle || yawingAgainst;
    if (sliding_ && throttleCmd_ != 0.0f) {
        throttleCmd_ = 0.02f;
        braking_ = false;
    }
    boostCmd_ = useBoost && !sliding_ && throttleCmd_ >= 1.0f && std::fabs(steerCmd_) < 0.15f && plannedSpeed_ > v + 8.0f;
}

void Autopilot::cruise() {
    // No waypoints (the free-style arena): wander across the arena at a brisk pace in slow
    // S-bends, so the car finds the ramps; back out of walls like on a track.
    VehicleControl* car = car_.get();
    GameUI* ui = ui_.get();
    const float v = car->speed / VehicleControl::kSpeedPerMps;
    const float dt = Time::fixedDeltaTime();
    cruiseTime_ += dt;
    steerCmd_ = 0.3f * std::sin(cruiseTime_ * 0.45f) + 0.1f * std::sin(cruiseTime_ * 1.7f);
    boostCmd_ = false;
    if (!ui->gameStart) {
        throttleCmd_ = 0.0f;
        return;
    }
    if (reverseTime_ > 0.0f) {
        reverseTime_ -= dt;
        throttleCmd_ = -1.0f;
        steerCmd_ = -steerCmd_;
        return;
    }
    throttleCmd_ = v < cruiseSpeed ? 1.0f : 0.02f;
    if (v < 1.0f) stuckTime_ += dt;
    else stuckTime_ = 0.0f;
    if (stuckTime_ > 0.8f) {
        stuckTime_ = 0.0f;
        reverseTime_ = 2.5f;
    }
}

void Autopilot::apply() {
    VehicleControl* car = car_.get();
    if (car == nullptr) return;
    VehicleCamera* cam = camera_.get();
    const float pedalFwd = throttleCmd_ > 0.0f ? throttleCmd_ : 0.0f;
    const float pedalBack = throttleCmd_ < 0.0f ? throttleCmd_ : 0.0f;
    switch (scheme_) {
        case Scheme::Simple: {
            ScriptedInput* in = scriptedInput();
            if (in == nullptr) {
                warnOnce("the car reads the named axes, but no scripted input is installed");
                return;
            }
            in->SetAxis("Horizontal", steerCmd_);
            in->SetAxis("Vertical", throttleCmd_);
            in->SetKey(KeyCode::LeftShift, boostCmd_);
            return;
        }
        case Scheme::Buttons:
        case Scheme::WheelSteer:
        case Scheme::Accel:
            break;
        case Scheme::None:
            warnOnce("no control layout is shown, so the car's touch steering does nothing");
            break;
    }
    // The pedals and the boost button, as the on-screen controls call them.
    if (cam != nullptr) {
        cam->CarAccelForward(pedalFwd);
        cam->CarAccelBack(pedalBack);
        cam->CarShift(boostCmd_);
    } else {
        car->accelFwd = pedalFwd;
        car->accelBack = pedalBack;
        car->shift = boostCmd_;
    }
    switch (scheme_) {
        case Scheme::Buttons:
            if (cam != nullptr) cam->CarSteer(steerCmd_);
            else car->steerAmount = steerCmd_;
            break;
        case Scheme::WheelSteer:
            if (!wheel_) wheel_ = std::make_unique<WheelPublisher>();
            wheel_->control.SetAxis("Horizontal", steerCmd_);
            break;
        case Scheme::Accel: {
            ScriptedInput* in = scriptedInput();
            if (in == nullptr) {
                warnOnce("the tilt layout needs scripted input to tilt the device");
                break;
            }
            // The car steers toward twice the sideways tilt.
            const float ax = std::clamp(steerCmd_ * 0.5f, -0.5f, 0.5f);
            in->SetAcceleration({ax, 0.0f, -std::sqrt(1.0f - ax * ax)});
            break;
        }
        default:
            break;
    }
}

void Autopilot::release() {
    released_ = true;
    steerCmd_ = 0.0f;
    throttleCmd_ = 0.0f;
    boostCmd_ = false;
    if (VehicleCamera* cam = camera_.get()) {
        cam->CarAccelForward(0.0f);
        cam->CarAccelBack(0.0f);
        cam->CarSteer(0.0f);
        cam->CarShift(false);
    }
    wheel_.reset();
    if (ScriptedInput* in = scriptedInput()) {
        if (scheme_ == Scheme::Simple) {
            in->ClearAxis("Horizontal");
            in->ClearAxis("Vertical");
            in->SetKey(KeyCode::LeftShift, false);
        } else if (scheme_ == Scheme::Accel) {
            in->SetAcceleration({0.0f, 0.0f, -1.0f});
        }
    }
}

void Autopilot::warnOnce(const char* what) {
    if (warned_) return;
    warned_ = true;
    Log::Warn("Autopilot: {}", what);
}

}  // namespace lap::game
