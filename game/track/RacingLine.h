#pragma once
// RacingLine: the line the computer driver takes round a closed road and the waypoints at which it
// must brake, worked out before the race from the road's centre line. Pure functions of the road
// (any thread).
//
//   Racing line: lateral offsets every ~5 m by curvature relaxation, coarse to fine: each point
//   moves across the road until its curvature is the distance-weighted mean of its neighbours',
//   clamped to the road less a margin. It runs wide into a corner, takes the apex and runs wide
//   out. (Minimising second differences on the centre line's spacing, the textbook discrete
//   form, pulls the line to the inside all round a corner: shorter, but tighter.)
//
//   Braking flags are set for the computer driver (AIVehicle) as it drives: from reaching a
//   flagged marker until it reaches the next one it brakes while its speed readout is above
//   AIVehicle::kBrakeAboveSpeed, and everywhere else it drives at half throttle. So a flag does
//   not say "a corner is near" but "brake through this stretch". FollowerBrakeFlags drives one lap
//   of that behaviour on paper (FollowerModel: the Hard opponent's acceleration, braking and
//   cornering limit) and flags every marker whose stretch the car, accelerating, would leave
//   faster than the road ahead allows: the corner speeds on the markers' own line (more where the
//   road is banked into the corner), braked back from each corner. Slopes count both ways: a
//   descent adds speed and lengthens the braking.
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Vector3.h"

#include <cstddef>
#include <vector>

namespace lap::game {

inline constexpr float kGravity = 9.81f;
inline constexpr float kLineMargin = 2.0f;  // racing line keeps this far inside the road edges

// One resampled point of a road's centre line (about every 2 m), index i mod N everywhere.
struct RoadSample {
    float s = 0.0f;          // arc length from the spline start, m
    Vector3 position;        // centre of the road surface
    Vector3 tangent;         // unit, along the direction of travel
    Vector3 right;           // unit, across the road to the driver's right (banked)
    Vector3 up;              // unit road normal (banked)
    float width = 12.0f;     // m
    float bank = 0.0f;       // degrees, positive lifts the left edge
    float curvature = 0.0f;  // signed plan curvature, 1/m, positive = right turn
};

// A closed road sampled every ds metres. Sample N would equal sample 0 and is not stored.
struct RoadLine {
    std::vector<RoadSample> samples;
    float length = 0.0f;
    float ds = 2.0f;

    size_t size() const { return samples.size(); }
    const RoadSample& at(long i) const {
        const long n = static_cast<long>(samples.size());
        return samples[static_cast<size_t>(((i % n) + n) % n)];
    }
    // Sample index nearest to arc length s (wraps).
    size_t indexAt(float s) const;
    // Interpolated sample at arc length s (wraps); frames re-orthonormalised.
    RoadSample sampleAt(float s) const;
};

// Lateral offset per sample (along each sample's right axis) of the minimum-curvature line.
std::vector<float> SolveRacingLine(const RoadLine& line, float margin = kLineMargin);

// The computer driver as the braking flags see it (m/s, m/s^2), for the Hard opponent (power 160)
// as bench/race race_trace shows it (medians of its speed change per 0.1 s; bench/race/results.md).
// The braking is as measured. The half-throttle figures are lower than the car's own (about 14
// fading to 0 at 62 m/s) on purpose, as a calibration: a flag brakes its whole stretch, harder
// than a corner needs, so a model that expects less speed flags fewer and later stretches, and
// with each track's cornering figure that came out closest to the lap times wanted. The slower
// difficulties brake at the same flags and arrive slower.
struct FollowerModel {
    float topSpeed = 150.0f;  // half-throttle acceleration fades to 0 here: a = accel (1 - v / topSpeed)
    float accel = 10.0f;      // half-throttle acceleration from rest
    float brake = 13.5f;      // deceleration while braking at a flag
    // The driver brakes only above this speed.
    float brakeFloor = AIVehicle::kBrakeAboveSpeed / VehicleControl::kSpeedPerMps;
    float lateral = 4.5f;     // m/s^2 of cornering the driver holds without running wide or spinning
    float tolerance = 0.5f;   // m/s over the allowed speed before a stretch is flagged
};

// Braking flags for markers at arc lengths markerS (chain order, start marker first) on a line
// `markerOffsets` (per sample, along the right axis) from the centre: see the file comment.
// `lateral`, when given (one per sample), replaces the model's cornering figure sample by sample:
// a track trusts the driver with more on open sweepers than in a corner it runs wide in.
std::vector<bool> FollowerBrakeFlags(const RoadLine& line, const std::vector<float>& markerOffsets,
                                     const std::vector<float>& markerS, const FollowerModel& model,
                                     const std::vector<float>& lateral = {});

// Signed plan curvature of a closed polyline (Menger, baseline +-k points), lightly smoothed.
std::vector<float> PlanCurvature(const std::vector<Vector3>& points, int baseline);

// Point on the racing line at sample i (centre + right * offset).
inline Vector3 LinePoint(const RoadLine& line, const std::vector<float>& offsets, size_t i) {
    const RoadSample& s = line.samples[i];
    return s.position + s.right * offsets[i];
}

}  // namespace lap::game
