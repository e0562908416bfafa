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
//   Racing line and braking flags: the computer driver's model of the road (game/track/RacingLine.h).
//
//   Speed profile on the racing line: v_max = min(v_top, sqrt(grip g / |k|)); a backward pass with
//   kBrakeDecel and a forward pass with kAccel, both around the closed lap.
//
//   Waypoints: every 20 m on straights, 12 m in corners tighter than 150 m radius, 8 m tighter
//   than 60 m, and always at apexes; the first (the start waypoint) just ahead of the grid, the
//   last 5 m before the finish line. A marker sits at 60 % of the racing line's offset and at
//   least 2.5 m inside the road edges (a follower must pass within 5 m of it).
//
//   Braking flags: FollowerBrakeFlags (game/track/RacingLine.h) on the markers' line.
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackData.h"
#include "content/tracks/TrackLoader.h"
#include "game/track/RacingLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lap::content {

using game::FollowerBrakeFlags;
using game::FollowerModel;
using game::kGravity;
using game::kLineMargin;
using game::LinePoint;
using game::PlanCurvature;
using game::SolveRacingLine;

inline constexpr float kBrakeDecel = 7.0f;   // m/s^2 the speed profile assumes for braking
inline constexpr float kAccel = 3.5f;        // m/s^2 for accelerating out of corners
inline constexpr float kMinBridgeGap = 6.0f; // deck 0.8 + car 1.6 + margin
inline constexpr float kMarkerLineShare = 0.6f;   // markers take this share of the racing line's offset
inline constexpr float kMarkerEdgeMargin = 2.5f;  // and stay this far inside the road edges
inline constexpr float kMinLap = 700.0f;          // m, shortest lap a circuit may have
inline constexpr float kMaxLap = 3500.0f;         // m, longest lap
// m from the origin along any axis: every authored position stays within it, so a typo such as
// 1e9 is refused before the centre line is sampled (every 2 m) instead of asking for gigabytes.
inline constexpr float kMaxCoordinate = 10000.0f;

// The road's sampled centre line (game::RoadLine) and where each sample comes from in the file.
struct Centreline : game::RoadLine {
    // Per sample: which element of the file it comes from (control point or segment index), for
    // error pointers, and whether it lies on a bridge stretch.
    std::vector<int> source;
    std::vector<uint8_t> bridge;
    std::string sourceKey;  // "points" or "segments"

    // JSON pointer of the file element a sample comes from, e.g. "/points/4".
    std::string pointerOf(size_t i) const;
};

// Builds the centre line of a circuit. Appends E_CLOSURE (segments) and returns false when no
// centre line can be made; geometry rules are checked separately.
bool BuildCentreline(const TrackData& track, Centreline& out, std::vector<TrackError>& errors);

// E_LENGTH, E_GRADE, E_RADIUS, E_GRID, E_OVERLAP on a built centre line.
void ValidateGeometry(const TrackData& track, const Centreline& line, std::vector<TrackError>& errors);

// Target speed per sample along the racing line (m/s).
std::vector<float> SpeedProfile(const Centreline& line, const std::vector<float>& offsets, float topSpeed,
                                float grip);

// The computer driver's cornering figure per sample for its braking flags: the track's own
// (or the model's), replaced in the track's listed corners.
std::vector<float> CorneringAlong(const TrackData& track, const Centreline& line, const FollowerModel& model);

// The waypoint chain: markers in order from the start waypoint (just past the grid) to the final
// one (5 m before the finish line). Hand-placed markers of the file replace the generated ones.
std::vector<WaypointInfo> PlaceWaypoints(const TrackData& track, const Centreline& line,
                                         const std::vector<float>& offsets, const std::vector<float>& speeds);

}  // namespace lap::content
