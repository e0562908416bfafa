#pragma once
// TrackGeometry: the centre line of a circuit and everything measured on it. Pure functions of
// the track data (any thread).
//
//   Centre line: closed centripetal Catmull-Rom through the control points (knot step =
//   sqrt(chord), indices wrap), so a span can neither cusp nor loop even where points bunch.
//   Width and bank are scalar Catmull-Rom on the same knots, clamped to each span's end values.
//   Segments (straight / arc / clothoid) are integrated turtle-style every 1 m; a closing error
//   up to 2 m / 2 degrees is spread linearly over the lap (more is E_CLOSURE), and the polyline
//   then feeds the same spline.
//   Arc length: 32 sub-steps per span into a cumulative table; samples every ds = L / round(L/2)
//   (about 2 m). Sample N would equal sample 0 and is not stored: index i mod N everywhere.
//   Frames are "level": right = norm(up_world x tangent), up = tangent x right, then bank turns
//   (right, up) about the tangent; positive bank lifts the left edge.
//
//   Racing line: lateral offsets every ~5 m by curvature relaxation, coarse to fine: each point
//   moves across the road until its curvature is the distance-weighted mean of its neighbours',
//   clamped to the road less a margin. It runs wide into a corner, takes the apex and runs wide
//   out. (Minimising second differences on the centre line's spacing, the textbook discrete
//   form, pulls the line to the inside all round a corner: shorter, but tighter.)
//
//   Speed profile on the racing line: v_max = min(v_top, sqrt(grip g / |k|)); a backward pass with
//   kBrakeDecel and a forward pass with kAccel, both around the closed lap.
//
//   Waypoints: every 20 m on straights, 12 m in corners tighter than 150 m radius, 8 m tighter
//   than 60 m, and always at apexes; the first (the start waypoint) just ahead of the grid, the
//   last 5 m before the finish line. A marker sits at 60 % of the racing line's offset and at
//   least 2.5 m inside the road edges (a follower must pass within 5 m of it).
//
//   Braking flags are set for the computer driver as it drives: from reaching a flagged marker
//   until it reaches the next one it brakes hard on all four wheels while faster than 30 on its
//   speedometer (11 m/s), and everywhere else it drives at half throttle. So a flag does not say
//   "a corner is near" but "brake through this stretch". FollowerBrakeFlags drives one lap of that
//   behaviour on paper (FollowerModel: the Hard opponent's acceleration, braking and cornering
//   limit) and flags every marker whose stretch the car, accelerating, would leave faster than
//   the road ahead allows: the corner speeds on the markers' own line (more where the road is
//   banked into the corner), braked back from each corner. Slopes count both ways: a descent
//   adds speed and lengthens the braking.
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackData.h"
#include "content/tracks/TrackLoader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lap::content {

inline constexpr float kGravity = 9.81f;
inline constexpr float kBrakeDecel = 7.0f;   // m/s^2 the speed profile assumes for braking
inline constexpr float kAccel = 3.5f;        // m/s^2 for accelerating out of corners
inline constexpr float kLineMargin = 2.0f;   // racing line keeps this far inside the road edges
inline constexpr float kMinBridgeGap = 6.0f; // deck 0.8 + car 1.6 + margin
inline constexpr float kMarkerLineShare = 0.6f;   // markers take this share of the racing line's offset
inline constexpr float kMarkerEdgeMargin = 2.5f;  // and stay this far inside the road edges

struct Centreline {
    std::vector<TrackSample> samples;
    float length = 0.0f;
    float ds = 2.0f;
    // Per sample: which element of the file it comes from (control point or segment index), for
    // error pointers, and whether it lies on a bridge stretch.
    std::vector<int> source;
    std::vector<uint8_t> bridge;
    std::string sourceKey;  // "points" or "segments"

    size_t size() const { return samples.size(); }
    const TrackSample& at(long i) const {
        const long n = static_cast<long>(samples.size());
        return samples[static_cast<size_t>(((i % n) + n) % n)];
    }
    // Sample index nearest to arc length s (wraps).
    size_t indexAt(float s) const;
    // Interpolated sample at arc length s (wraps); frames re-orthonormalised.
    TrackSample sampleAt(float s) const;
    // JSON pointer of the file element a sample comes from, e.g. "/points/4".
    std::string pointerOf(size_t i) const;
};

// Builds the centre line of a circuit. Appends E_CLOSURE (segments) and returns false when no
// centre line can be made; geometry rules are checked separately.
bool BuildCentreline(const TrackData& track, Centreline& out, std::vector<TrackError>& errors);

// E_LENGTH, E_GRADE, E_RADIUS, E_GRID, E_OVERLAP on a built centre line.
void ValidateGeometry(const TrackData& track, const Centreline& line, std::vector<TrackError>& errors);

// Lateral offset per sample (along each sample's right axis) of the minimum-curvature line.
std::vector<float> SolveRacingLine(const Centreline& line, float margin = kLineMargin);

// Target speed per sample along the racing line (m/s).
std::vector<float> SpeedProfile(const Centreline& line, const std::vector<float>& offsets, float topSpeed,
                                float grip);

// The computer driver as the braking flags see it (m/s, m/s^2). Measured on the Hard opponent
// (power 160) with bench/race race_trace; the slower difficulties brake at the same flags and
// arrive slower.
struct FollowerModel {
    float topSpeed = 50.0f;   // half-throttle acceleration fades to 0 here: a = accel (1 - v / topSpeed)
    float accel = 12.0f;      // half-throttle acceleration from rest
    float brake = 9.0f;       // deceleration while braking at a flag
    float brakeFloor = 30.0f / 2.7f;  // the driver brakes only above this speed
    float lateral = 4.5f;     // m/s^2 of cornering the driver holds without running wide or spinning
    float tolerance = 0.5f;   // m/s over the allowed speed before a stretch is flagged
};

// Braking flags for markers at arc lengths markerS (chain order, start marker first) on a line
// `markerOffsets` (per sample, along the right axis) from the centre: see the file comment.
std::vector<bool> FollowerBrakeFlags(const Centreline& line, const std::vector<float>& markerOffsets,
                                     const std::vector<float>& markerS, const FollowerModel& model);

// The waypoint chain: markers in order from the start waypoint (just past the grid) to the final
// one (5 m before the finish line). Hand-placed markers of the file replace the generated ones.
std::vector<WaypointInfo> PlaceWaypoints(const TrackData& track, const Centreline& line,
                                         const std::vector<float>& offsets, const std::vector<float>& speeds);

// Signed plan curvature of a closed polyline (Menger, baseline +-k points), lightly smoothed.
std::vector<float> PlanCurvature(const std::vector<Vector3>& points, int baseline);

// Point on the racing line at sample i (centre + right * offset).
inline Vector3 LinePoint(const Centreline& line, const std::vector<float>& offsets, size_t i) {
    const TrackSample& s = line.samples[i];
    return s.position + s.right * offsets[i];
}

}  // namespace lap::content
