#include "game/race/ReplayCamera.h"

#include "platform/physics/Physics.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr float kLookHeight = 0.8f;   // m above the car's origin: its body, not its floor
constexpr float kCarFrame = 9.0f;     // m of view across the car at any distance (its size on screen)
constexpr float kCutShare = 0.8f;     // the next spot takes over once it is this much nearer

Vector3 flat(Vector3 v) {
    v.y = 0.0f;
    return v;
}
}  // namespace

void ReplayCamera::PlaceTrackside(const std::vector<Vector3>& loop) {
    spots_.clear();
    spot_ = -1;
    const size_t n = loop.size();
    if (n < 3) return;
    float sinceLast = kSpotSpacing;  // the first spot at the start
    for (size_t k = 0; k < n; ++k) {
        const Vector3& prev = loop[(k + n - 1) % n];
        const Vector3& at = loop[k];
        const Vector3& next = loop[(k + 1) % n];
        sinceLast += Vector3::Distance(prev, at);
        if (sinceLast < kSpotSpacing) continue;
        const Vector3 along = flat(next - prev).normalized();
        if (along.sqrMagnitude() < 0.5f) continue;
        sinceLast = 0.0f;
        // On the outside of the bend the camera sees the car come, pass and go; right of the road
        // on a straight. Right of `along` is (z, 0, -x) in this left-handed world.
        const Vector3 right{along.z, 0.0f, -along.x};
        const float bend = Vector3::Cross(flat(at - prev), flat(next - at)).y;  // > 0: turning right
        const Vector3 side = bend > 0.0f ? right * -1.0f : right;
        const Vector3 road = at + Vector3{0.0f, 1.5f, 0.0f};
        Vector3 spot = at + side * kSpotSide;
        // Stand on the ground there when it rises above the road, and keep a clear view of the road.
        RaycastHit hit;
        if (Physics::Raycast(spot + Vector3{0.0f, 40.0f, 0.0f}, Vector3::down(), hit, 80.0f) && hit.point.y > at.y)
            spot.y = hit.point.y;
        spot.y += kSpotHeight;
        if (Physics::Linecast(road, spot, hit)) spot = road + (hit.point - road) * 0.85f;
        spots_.push_back(spot);
    }
}

void ReplayCamera::ResetOrbit(float yawDegrees) {
    yaw_ = yawDegrees;
    pitch_ = 18.0f;
}

void ReplayCamera::TurnOrbit(Vector2 degrees) {
    yaw_ = std::fmod(yaw_ + degrees.x, 360.0f);
    pitch_ = std::clamp(pitch_ + degrees.y, 5.0f, 80.0f);
}

void ReplayCamera::Orbit(const Vector3& target, Transform& camera, uint32_t blocking) const {
    const Vector3 look = target + Vector3{0.0f, kLookHeight, 0.0f};
    const Quaternion turn = Quaternion::Euler(pitch_, yaw_, 0.0f);
    const Vector3 back = turn * Vector3{0.0f, 0.0f, -1.0f};
    float distance = kOrbitDistance;
    RaycastHit hit;
    if (blocking != 0 && Physics::Raycast(look, back, hit, kOrbitDistance, static_cast<int>(blocking)))
        distance = std::max(1.5f, hit.distance - 0.2f);
    camera.SetPositionAndRotation(look + back * distance, turn);
}

float ReplayCamera::Trackside(const Vector3& target, Transform& camera) {
    if (spots_.empty()) return 60.0f;
    int nearest = 0;
    float best = (spots_[0] - target).sqrMagnitude();
    for (int k = 1; k < static_cast<int>(spots_.size()); ++k) {
        const float d = (spots_[static_cast<size_t>(k)] - target).sqrMagnitude();
        if (d < best) best = d, nearest = k;
    }
    // Cut only when the nearest spot is clearly nearer than the one shown: no flicker between two
    // spots at the same distance.
    if (spot_ < 0 || spot_ >= static_cast<int>(spots_.size()) ||
        best < (spots_[static_cast<size_t>(spot_)] - target).sqrMagnitude() * kCutShare * kCutShare)
        spot_ = nearest;
    const Vector3 from = spots_[static_cast<size_t>(spot_)];
    const Vector3 look = target + Vector3{0.0f, kLookHeight, 0.0f};
    const Vector3 to = look - from;
    const float distance = to.magnitude();
    if (distance > 1e-3f) camera.SetPositionAndRotation(from, Quaternion::LookRotation(to / distance));
    return std::clamp(2.0f * std::atan(kCarFrame * 0.5f / std::max(distance, 1.0f)) * kRadToDeg, 8.0f, 60.0f);
}

}  // namespace lap::game
