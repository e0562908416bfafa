#pragma once
// The stages of track preparation (see TrackBuilder.h), each a pure function of its inputs.
//
//   Road rows:   one vertex row per kept sample (every sample where the road bends, banks or
//                changes width; at most 6 m apart elsewhere), a lateral profile per side: lane,
//                kerb strip, shoulder, verge skirt down to -0.5 m (buried in the terrain). Lanes
//                and active kerbs are "street"; shoulders, skirts and idle kerb strips are ground.
//                u = lateral / width into the road atlas, v = s / tile with the tile dividing the
//                lap exactly, so markings meet at the seam.
//   Kerbs:       inside corners tighter than 120 m radius (both sides under 50 m), off again above
//                150 m, at least 10 m long plus 5 m each end, 1 m wide, 6 cm high, 2 m taper.
//   Barriers:    at w/2 + shoulder + 0.5 m; visual wall / rail / snowbank; collision as boxes
//                0.6 m thick along greedy chord runs (every point within 5 cm of its chord), with
//                0.2 m overlap at the joints.
//   Terrain:     an 8 m heightfield of the theme's fBm; every road sample is stamped into the
//                nodes around it, keeping the nearest distance and the road height there, so near
//                the road the ground sits 0.3 m below it and blends into the noise further out.
//   Scenery:     Bridson Poisson-disk points in the band beside the road, kept clear of the road,
//                the gate and grid, exclusion circles and the inside of braking zones; instanced
//                props merged into one mesh per 150 m sector.
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackGeometry.h"

#include <memory>
#include <vector>

namespace lap::content {

inline constexpr float kChunkLength = 150.0f;  // m of road per visual chunk
inline constexpr float kTerrainCell = 8.0f;    // m
inline constexpr float kTerrainTile = 128.0f;  // m per terrain chunk
inline constexpr float kTerrainDrop = 0.5f;    // terrain below the road, m
inline constexpr float kBarrierOffset = 0.5f;  // beyond the shoulder, m
inline constexpr float kBarrierThickness = 0.6f;
inline constexpr float kBarrierBoxHeight = 1.5f;

// Per-sample facts the later stages share.
struct RoadLayout {
    std::vector<uint8_t> kerbLeft, kerbRight;  // 1 where a kerb is laid
    std::vector<size_t> rows;                  // kept sample indices, ascending; the lap closes on rows[0]
    float tile = 12.0f;                        // v tile length, divides the lap
    int chunks = 1;                            // visual chunks of about kChunkLength
    float halfShoulder(const TrackSample& smp, float shoulder) const { return smp.width * 0.5f + shoulder; }
};

RoadLayout LayoutRoad(const TrackData& track, const Centreline& line);

struct TerrainGrid {
    float x0 = 0, z0 = 0;  // world position of node (0, 0)
    float cell = kTerrainCell;
    int nx = 0, nz = 0;    // node counts
    std::vector<float> height;    // per node
    std::vector<float> roadDist;  // plan distance to the nearest road sample (capped)
    std::vector<float> noise;     // the unstamped ground (for bridges and scenery)
    std::vector<int32_t> nearest; // index of the nearest road sample (-1 beyond the stamp radius)
    float heightAt(float x, float z) const;   // bilinear, clamped to the grid
    float distanceAt(float x, float z) const;
    float noiseAt(float x, float z) const;
    int nearestAt(float x, float z) const;  // nearest node's road sample, -1 when none
    float node(int ix, int iz) const { return height[static_cast<size_t>(iz) * nx + ix]; }
};

// Heightfield around a circuit (or the arena, when `line` is empty: flat inside the square).
TerrainGrid BuildTerrain(const TrackData& track, const Centreline* line, float arenaHalf = 0.0f);

struct PartsOut {
    std::vector<TrackMeshPart> visuals;
    std::shared_ptr<Mesh> roadCollision;
    std::shared_ptr<Mesh> groundCollision;
    std::vector<TrackBox> barrierBoxes;
    std::vector<MeshPtr> propColliders;
    size_t sceneryInstances = 0;
};

// Road, kerbs, shoulders, barriers, bridge decks, the gate (visual + collision).
void BuildRoad(const TrackData& track, const Centreline& line, const RoadLayout& layout, const TerrainGrid& terrain,
               PartsOut& out);
// Terrain chunks (visual) and the terrain part of the ground collision; water plane.
void BuildTerrainMeshes(const TrackData& track, const TerrainGrid& terrain, PartsOut& out);

// Keep-out for scenery: circles (plan) that must stay clear.
struct KeepOut {
    Vector2 c;
    float r;
};
// Scenery of a circuit (line set) or the arena (line null), merged per sector.
void BuildScenery(const TrackData& track, const Centreline* line, const RoadLayout* layout,
                  const std::vector<WaypointInfo>& waypoints, const TerrainGrid& terrain,
                  const std::vector<KeepOut>& keepOut, PartsOut& out);

// The free-style arena: floor, walls, props with their colliders.
void BuildArena(const TrackData& track, const TerrainGrid& terrain, PartsOut& out);

// Welds bitwise-equal positions so shared edges share vertices (collision edge smoothing).
std::shared_ptr<Mesh> WeldForCollision(const std::vector<const Mesh*>& parts, const std::string& name);

}  // namespace lap::content
