#include "game/race/CasualDriver.h"

#include "game/race/DriverBinding.h"
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/track/VehicleWay.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

constexpr float kDeg = 57.29578f;
constexpr float kLiftDecel = 3.0f;     // m/s^2 the car loses off the throttle (drag and rolling)
constexpr float kStuckSpeed = 1.5f;    // m/s
constexpr float kStuckSeconds = 2.0f;  // slower than that for this long with the pedal down
constexpr float kBackOutSeconds = 1.2f;

float planDistance(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

float heading(const Vector3& a, const Vector3& b) { return std::atan2(b.x - a.x, b.z - a.z); }

float wrapAngle(float a) {
    while (a > 3.14159265f) a -= 6.2831853f;
    while (a < -3.14159265f) a += 6.2831853f;
    return a;
}

}  // namespace

void CasualDriver::Start() {
    // Each seed is its own driver: the figures a person brings, spread around the typical ones.
    Random::Stream r(seed * 2654435761ull + 17u);
    traits_.lookNear = r.range(11.0f, 14.0f);
    traits_.lookFar = r.range(21.0f, 26.0f);
    traits_.reaction = r.range(0.16f, 0.26f);
    traits_.tapAngle = r.range(3.0f, 6.0f);
    traits_.gripFeel = r.range(6.5f, 8.5f);
    traits_.brakeOver = r.range(1.25f, 1.5f);
    traits_.anticipation = r.range(0.25f, 0.45f);
    traits_.tapLength = r.range(0.14f, 0.26f);
    bind();
}

bool CasualDriver::bind() {
    GameUI* ui = BindRaceView(gameObject(), ui_, camera_);
    if (ui == nullptr) return false;
    VehicleControl* car = ui->playerScript.get();
    if (car == nullptr || camera_.get() == nullptr) return false;
    if (car != car_.get()) {
        car_ = car;
        tracker_ = car->AIVehicleScript;
        if (!tracker_) tracker_ = car->gameObject().GetComponent<AIVehicle>();
        line_.clear();
        localized_ = false;
    }
    return true;
}

void CasualDriver::buildLine() {
    line_.clear();
    segment_.clear();
    AIVehicle* tracker = tracker_.get();
    Transform* start = tracker != nullptr ? tracker->startPoint.get() : nullptr;
    for (const Transform* w : VehicleWay::Chain(start)) line_.push_back(w->position());
    const size_t n = line_.size();
    segment_.resize(n);
    for (size_t i = 0; i < n; ++i) segment_[i] = planDistance(line_[i], line_[(i + 1) % n]);
}

size_t CasualDriver::nearestPoint(const Vector3& pos) {
    const size_t n = line_.size();
    const auto d2 = [&](size_t i) {
        const float dx = line_[i].x - pos.x, dz = line_[i].z - pos.z;
        return dx * dx + dz * dz;
    };
    size_t best = nearest_ % n;
    float bestD = d2(best);
    // Nearby first; the whole line when the car was moved (a reset) or at the start.
    for (size_t k = 0; k < 8; ++k) {
        const size_t i = (nearest_ + n - 2 + k) % n;
        if (d2(i) < bestD) bestD = d2(best = i);
    }
    if (!localized_ || bestD > 25.0f * 25.0f)
        for (size_t i = 0; i < n; ++i)
            if (d2(i) < bestD) bestD = d2(best = i);
    localized_ = true;
    nearest_ = best;
    return best;
}

Vector3 CasualDriver::ahead(size_t from, float distance) const {
    const size_t n = line_.size();
    size_t i = from;
    for (size_t guard = 0; guard < n; ++guard) {
        const float seg = segment_[i];
        if (seg >= distance && seg > 1e-6f) return Vector3::Lerp(line_[i], line_[(i + 1) % n], distance / seg);
        distance -= seg;
        i = (i + 1) % n;
    }
    return line_[i];
}

float CasualDriver::bendAhead(size_t from, float distance) const {
    // The slowest speed the road ahead asks for, as the driver judges it: over each 20 m piece of
    // the next `distance` metres, the radius from how much the road turns there, and the speed
    // that radius holds with the grip it expects, plus what lifting off gains on the way there.
    float want = 1e9f;
    constexpr float kPiece = 20.0f;
    for (float d = 0.0f; d < distance; d += 10.0f) {
        const Vector3 a = ahead(from, d), b = ahead(from, d + kPiece * 0.5f), c = ahead(from, d + kPiece);
        const float turn = std::fabs(wrapAngle(heading(b, c) - heading(a, b)));
        if (turn < 1e-3f) continue;
        const float radius = (kPiece * 0.5f) / turn;
        const float corner = std::sqrt(traits_.gripFeel * radius);
        want = std::min(want, std::sqrt(corner * corner + 2.0f * kLiftDecel * d));
    }
    return want;
}

void CasualDriver::Update() {
    GameUI* ui = ui_.get();
    if (ui == nullptr || !car_) {
        if (!bind()) return;
        ui = ui_.get();
    }
    if (tapToStart && !tapped_) {
        tapped_ = true;
        ui->TapToStart();
    }
    if (ui->gameFinish && !released_) release();
}

void CasualDriver::FixedUpdate() {
    if (!car_ || !ui_ || !camera_ || released_) return;
    if (ui_->gameFinish) {
        release();
        return;
    }
    if (line_.size() < 3) buildLine();
    if (line_.size() < 3) return;
    drive();
}

void CasualDriver::drive() {
    VehicleControl* car = car_.get();
    VehicleCamera* cam = camera_.get();
    const Transform& t = car->transform();
    const float dt = Time::fixedDeltaTime();
    const float speed = car->speed / VehicleControl::kSpeedPerMps;

    // What it sees now: the look-ahead point and the speed the road ahead allows.
    const size_t at = nearestPoint(t.position());
    const float look = std::clamp(traits_.lookNear + 0.5f * speed, traits_.lookNear, traits_.lookFar);
    const Vector3 p = t.InverseTransformPoint(ahead(at, look));
    Seen now;
    now.angle = std::atan2(p.x, p.z) * kDeg;
    now.wantSpeed = bendAhead(at, std::max(30.0f, speed * 2.5f));
    seen_[seenHead_] = now;
    seenHead_ = (seenHead_ + 1) % kDelaySteps;
    seenCount_ = std::min(seenCount_ + 1, kDelaySteps);
    // What it acts on: what it saw a reaction time ago.
    const size_t lag = std::min(seenCount_ - 1, std::min(kDelaySteps - 1, static_cast<size_t>(traits_.reaction / dt + 0.5f)));
    const Seen& acted = seen_[(seenHead_ + kDelaySteps - 1 - lag) % kDelaySteps];

    if (!ui_->gameStart) {
        cam->CarAccelForward(0.0f);
        cam->CarSteer(0.0f);
        return;
    }

    // Stuck with the pedal down: back out for a moment, wheel turned the other way.
    if (backOutTime_ > 0.0f) {
        backOutTime_ -= dt;
        cam->CarAccelForward(0.0f);
        cam->CarAccelBack(-1.0f);
        tap_ = acted.angle > 0.0f ? -1 : 1;
        cam->CarSteer(static_cast<float>(tap_));
        throttle_ = 0.0f;
        braking_ = false;
        return;
    }
    stuckTime_ = (speed < kStuckSpeed && throttle_ > 0.0f) ? stuckTime_ + dt : 0.0f;
    if (stuckTime_ > kStuckSeconds) {
        stuckTime_ = 0.0f;
        backOutTime_ = kBackOutSeconds;
    }

    // Steering taps with a little hysteresis: a tap starts past the threshold and ends once the
    // nose is back within half of it. A person sees the nose swing and lets go as it comes round,
    // not once it points there: it judges where the angle will be `anticipation` seconds on from
    // how fast it moved over the last 0.1 s of what it saw.
    constexpr size_t kRateSteps = 5;
    float judged = acted.angle;
    if (seenCount_ > lag + kRateSteps) {
        const Seen& before = seen_[(seenHead_ + 2 * kDelaySteps - 1 - lag - kRateSteps) % kDelaySteps];
        const float rate = (acted.angle - before.angle) / (static_cast<float>(kRateSteps) * dt);
        judged += rate * traits_.anticipation;
    }
    // A tap is short: the button is let go after tapLength and pressed again only once the
    // driver has seen what it did (a reaction time later), unless the bend needs it held.
    if (tap_ == 0) {
        restTime_ += dt;
        if (restTime_ >= traits_.reaction || std::fabs(judged) > 3.0f * traits_.tapAngle) {
            if (judged > traits_.tapAngle) tap_ = 1;
            else if (judged < -traits_.tapAngle) tap_ = -1;
            tapTime_ = 0.0f;
        }
    } else {
        tapTime_ += dt;
        const bool bendNeedsIt = judged * static_cast<float>(tap_) > 3.0f * traits_.tapAngle;
        if (judged * static_cast<float>(tap_) < traits_.tapAngle * 0.5f || (tapTime_ >= traits_.tapLength && !bendNeedsIt)) {
            tap_ = 0;
            restTime_ = 0.0f;
        }
    }
    cam->CarSteer(static_cast<float>(tap_));

    // Pedals: on the gas unless the bend ahead is too fast for it; the brake only when far too fast.
    braking_ = speed > acted.wantSpeed * traits_.brakeOver;
    throttle_ = speed > acted.wantSpeed ? 0.0f : 1.0f;
    cam->CarAccelForward(braking_ ? 0.0f : throttle_);
    cam->CarAccelBack(braking_ ? -1.0f : 0.0f);
}

void CasualDriver::release() {
    released_ = true;
    tap_ = 0;
    throttle_ = 0.0f;
    braking_ = false;
    if (VehicleCamera* cam = camera_.get()) {
        cam->CarAccelForward(0.0f);
        cam->CarAccelBack(0.0f);
        cam->CarSteer(0.0f);
    }
}

}  // namespace lap::game
