#include "testing/TrackBarrierHit.h"
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackParts.h"
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "testing/RaceHarness.h"

#include <algorithm>
#include <cmath>

namespace lap::test {

namespace {

constexpr float kDeg = 57.2957795f;

// A sample with a straight, level road for 100 m before and 40 m after it.
size_t StraightStretch(const content::PreparedTrack& t, float along) {
    const size_t n = t.samples.size();
    const float ds = t.length / static_cast<float>(n);
    const long before = std::lround(100.0f / ds), after = std::lround(40.0f / ds);
    const size_t first = static_cast<size_t>(along * static_cast<float>(n)) % n;
    for (size_t c = 0; c < n; ++c) {
        const size_t i = (first + c) % n;
        bool ok = true;
        for (long k = -before; k <= after && ok; ++k) {
            const auto& s = t.samples[(i + n + static_cast<size_t>(k + static_cast<long>(n))) % n];
            ok = std::fabs(s.curvature) < 1.0f / 500.0f && std::fabs(s.bank) < 2.0f && std::fabs(s.tangent.y) < 0.03f;
        }
        if (ok) return i;
    }
    return first;
}

}  // namespace

TrackBarrierHit MeasureTrackBarrierHit(int level, float degrees, float along, int car) {
    TrackBarrierHit out;
    const content::PrepareResult pr = content::TrackBuilder::PrepareLevel(level);
    if (!pr.ok()) return out;
    const content::PreparedTrack& t = *pr.track;
    RaceHarness::Options o;
    o.ui = false;
    o.audio = false;
    RaceHarness h(o);
    h.ChooseRace(level, "Hard", car, "Buttons");
    h.LoadRace(level);
    h.TapToStart();
    h.RunUntil([&] { return h.ui() != nullptr && h.ui()->gameStart; }, 20.0f);
    game::VehicleControl* vc = h.playerCar();
    if (vc == nullptr || vc->myRigidbody.get() == nullptr) return out;
    Rigidbody* body = vc->myRigidbody.get();
    vc->controMode = game::ControlMode::simple;  // driven by the named axes, as the handling rig drives
    // Placed half a lap from its tracker's waypoint, the car would count as lost and be put back on
    // the road after the reset countdown, in the middle of a long shallow run: keep the countdown off.
    if (game::AIVehicle* tracker = h.playerTracker()) {
        tracker->restTime = 1e9f;
        tracker->restTimeer = 1e9f;
    }
    Transform& tr = vc->gameObject().transform();
    // The car's height over the road at rest on its grid slot.
    const content::TrackPose& slot = t.gridSlots[1];
    const content::TrackSample* near = &t.samples[0];
    for (const auto& smp : t.samples)
        if ((smp.position - slot.position).sqrMagnitude() < (near->position - slot.position).sqrMagnitude()) near = &smp;
    const float rideHeight = Vector3::Dot(tr.position() - near->position, near->up);

    const size_t hit = StraightStretch(t, along);
    const auto& s = t.samples[hit];
    const float face = s.width * 0.5f + t.data->shoulder + content::kBarrierOffset - content::kBarrierThickness * 0.5f;
    const float start = -(s.width * 0.5f - 1.5f);
    const float rad = degrees / kDeg;
    const float run = (face - 1.0f - start) / std::sin(rad);
    const Vector3 dir = (s.tangent * std::cos(rad) + s.right * std::sin(rad)).normalized();
    const Vector3 from = s.position + s.right * start - s.tangent * (run * std::cos(rad)) + s.up * rideHeight;
    const Vector3 aim = s.position + s.right * (face + 2.0f) + s.up * rideHeight;
    tr.SetPositionAndRotation(from, Quaternion::LookRotation(dir, s.up));
    const float mps = 100.0f / game::VehicleControl::kSpeedPerMps;
    h.Frames(1);  // the teleport lands at the next step
    body->setVelocity(dir * mps);
    body->setAngularVelocity(Vector3::zero());
    h.input().SetAxis("Vertical", 1.0f);
    h.input().SetAxis("Horizontal", 0.0f);

    // The first touch: the speed toward the barrier falls by a step's worth of a push.
    float lateral = Vector3::Dot(body->velocity(), s.right);
    float atTouch = vc->speed;
    bool touched = false;
    for (int f = 0; f < 300 && !touched; ++f) {
        atTouch = vc->speed;
        // Held on the line to the hit point (the tyres settle from the placement), centred after.
        const Vector3 local = tr.InverseTransformPoint(aim);
        h.input().SetAxis("Horizontal", std::clamp(std::atan2(local.x, std::max(local.z, 0.1f)) * kDeg / 10.0f, -1.0f, 1.0f));
        h.Frames(1);
        const float now = Vector3::Dot(body->velocity(), s.right);
        touched = now < lateral - 0.8f && Vector3::Dot(tr.position() - s.position, s.right) > face - 2.5f;
        lateral = now;
        // The first 0.7 s the car is carried at the speed and heading while its wheels spin up, but
        // not into the barrier: the touch is looked for before the carry, which would hide it, and a
        // car carried on against the wall climbs it (a steep run on a narrow road gets there sooner).
        if (f < 40 && !touched) {
            body->setVelocity(dir * mps);
            body->setAngularVelocity(Vector3::zero());
            lateral = Vector3::Dot(dir * mps, s.right);
        }
    }
    if (!touched) {
        h.input().ClearAxis("Vertical");
        return out;
    }
    out.touched = true;
    h.input().SetAxis("Horizontal", 0.0f);
    for (int f = 0; f < 60; ++f) {
        h.Frames(1);
        const Vector3 w = body->angularVelocity();
        out.rollRate = std::max(out.rollRate, std::fabs(Vector3::Dot(w, tr.forward())) * kDeg);
        out.lift = std::max(out.lift, Vector3::Dot(body->velocity(), s.up));
        out.upright = out.upright && Vector3::Dot(tr.up(), s.up) > 0.0f;
    }
    out.kept = vc->speed / std::max(atTouch, 1.0f);
    const Vector3 fwd = tr.forward();
    out.heading = std::atan2(Vector3::Dot(fwd, s.right), Vector3::Dot(fwd, s.tangent)) * kDeg;
    h.input().ClearAxis("Vertical");
    return out;
}

}  // namespace lap::test

