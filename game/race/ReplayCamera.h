#pragma once
// ReplayCamera: the views of WATCH REPLAY besides the chase view (which is the race's own chase
// camera, VehicleCamera::ChaseFollow): an orbit round the car that the player turns (a drag, the
// arrow keys), and trackside cameras beside the road that cut from one to the next as the car
// passes, zoomed so the car keeps about its size.
//
//   ReplayCamera cams;
//   cams.PlaceTrackside(lapLoop);                       // once: the lap's waypoints
//   cams.Orbit(carPos, dt, camera);                     // every frame of the orbit view
//   float fov = cams.Trackside(carPos, camera);         // every frame of the trackside view
//
// Placing allocates (once); the per-frame calls allocate nothing. World metres and degrees.
// Main thread only.
#include "platform/core/Quaternion.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <vector>

namespace lap {
class Transform;
}

namespace lap::game {

class ReplayCamera {
public:
    static constexpr float kSpotSpacing = 60.0f;   // m of lap between trackside cameras (the car stays near: fog)
    static constexpr float kSpotSide = 14.0f;      // m beside the road, on the outside of the bend
    static constexpr float kSpotHeight = 4.5f;     // m above the road or the ground there
    static constexpr float kOrbitDistance = 7.5f;  // m from the car

    // Trackside cameras along the closed loop of waypoints (fewer than three: none).
    void PlaceTrackside(const std::vector<Vector3>& loop);
    const std::vector<Vector3>& spots() const { return spots_; }

    // The orbit starts behind a car heading `yawDegrees`, looking down a little.
    void ResetOrbit(float yawDegrees);
    // Turns the orbit by degrees (x: round the car, y: up and down; pitch stays in 5..80).
    void TurnOrbit(Vector2 degrees);
    float orbitYaw() const { return yaw_; }
    float orbitPitch() const { return pitch_; }
    // Puts `camera` on the orbit round `target`, nearer when something on the `blocking` layers
    // (0: nothing blocks) stands between.
    void Orbit(const Vector3& target, Transform& camera, uint32_t blocking = 0) const;

    // Puts `camera` at the trackside spot for a car at `target` (a cut when the car came nearer
    // to the next one) looking at it, and returns the field of view that keeps the car its size.
    // The last spot is kept between calls; `Cut()` forgets it (a new view starts on the nearest).
    float Trackside(const Vector3& target, Transform& camera);
    void Cut() { spot_ = -1; }
    int spot() const { return spot_; }

private:
    std::vector<Vector3> spots_;
    int spot_ = -1;
    float yaw_ = 0.0f, pitch_ = 18.0f;
};

}  // namespace lap::game
