#pragma once
// TrackBuilder: turns a validated track into a race scene's track objects, in two steps.
//
//   Prepare (pure data, any thread): centre-line spline and road frames, racing line, speed
//   profile and waypoints, road / verge / kerb / barrier / terrain / scenery / gate meshes
//   (chunked for culling, static props merged per sector), collision meshes and boxes, grid
//   slots, the finish trigger box, the sky and fog. Deterministic: the same file and seed give
//   byte-identical meshes (PreparedTrack::Hash); a new seed moves scenery only.
//
//   Build (main thread, inside the scene's construction): creates the objects from a prepared
//   track. What the race set-up and the rest of the race read from it:
//     - "Track" root with the visual chunks (MeshRenderer per chunk and material);
//     - "Road": static MeshCollider over lanes and kerbs of the whole lap, tag "street";
//     - "Ground": verges, shoulders and terrain with their own collider, tag = theme surface
//       ("grass", "sand", "snow", "gravel", "dirt");
//     - "Barriers": box colliders >= 0.6 m thick along both edges, tag "Collider";
//     - "FinishColldier": trigger BoxCollider across the road at finishS, just after the final
//       waypoint, tag "FinishColldier";
//     - "AIContoller": the object the race set-up adds RacePath to (BuiltTrack::aiController);
//     - "Waypoints": a VehiclePath whose children "1".."N" carry VehicleWay, linked by the path
//       linking pass, the last closed to the start by hand and checked;
//     - "RacerPosition0/1": grid slots (slot 0 the opponent, slot 1 the player; free style: slot
//       0 only), placed on the road facing along it, 0.3 m up;
//     - the scene's render settings (sky, sun, fog) from the theme.
//
// Braking flags: a marker is a braking waypoint where the computer driver, which brakes hard
// through every flagged stretch and accelerates through every other, must brake to take the road
// ahead: its lap is driven on paper from a model of the Hard opponent (game/track/RacingLine.h).
#include "content/tracks/TrackData.h"
#include "content/tracks/TrackLoader.h"
#include "game/track/RacingLine.h"
#include "platform/core/Bounds.h"
#include "platform/core/Image.h"
#include "platform/core/Mesh.h"
#include "platform/core/Quaternion.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lap {
class GameObject;
class Scene;
class Transform;
}  // namespace lap

namespace lap::content {

// One resampled point of the centre line (about every 2 m), index i mod N everywhere.
using TrackSample = game::RoadSample;

// One waypoint marker as prepared (the built marker object is named std::to_string(number)).
struct WaypointInfo {
    int number = 1;          // 1..N in chain order
    Vector3 position;        // on the racing line, on the road surface
    float s = 0.0f;          // arc length (from the spline start)
    float targetSpeed = 0.0f;  // m/s from the speed profile
    bool brake = false;      // VehicleWay::settingRace.brakeing
    float freeLeft = 0.0f, freeRight = 0.0f;  // room to the road edges, m
};

struct TrackPose {
    Vector3 position;
    Quaternion rotation;
};

// An oriented box: centre, rotation, full size (m).
struct TrackBox {
    Vector3 center;
    Quaternion rotation;
    Vector3 size;
};

// What a visual part is drawn with. The builder maps each to a render material.
enum class TrackMaterial {
    Road,      // road texture (markings and kerbs from its UVs), vertex colour tint
    Ground,    // verges, shoulders, terrain: vertex colours with a detail texture
    Barrier,   // walls, rails, posts: vertex colours
    Scenery,   // trees, rocks, buildings, stands: vertex colours (AO in alpha)
    Glow,      // emissive quads (lamp heads, lit windows, gate lights)
    Water,     // the sea / lake plane
    Banner,    // the start/finish banner (checker texture)
};

struct TrackMeshPart {
    std::string name;     // e.g. "road.03", "terrain.2.5", "scenery.07"
    MeshPtr mesh;
    TrackMaterial material = TrackMaterial::Ground;
};

// Triangle and draw figures of a prepared track (tests keep them within the render budget).
struct TrackStats {
    size_t visualTriangles = 0;   // every visual part
    size_t visualParts = 0;       // draws if everything were visible
    size_t roadCollisionTriangles = 0;
    size_t groundCollisionTriangles = 0;
    size_t barrierBoxes = 0;
    size_t sceneryInstances = 0;
    // Largest count of triangles / parts whose bounds fall within the medium draw distance
    // (400 m) in front of a car at any waypoint (90 degree cone): what one frame can draw.
    size_t worstVisibleTriangles = 0;
    size_t worstVisibleParts = 0;
    // The worst view's triangles by TrackMaterial (diagnostics when the budget is missed).
    std::array<size_t, 7> worstVisibleByMaterial{};
};

struct PreparedTrack {
    std::shared_ptr<const TrackData> data;
    float length = 0.0f;                  // lap length, m (0 for the arena)
    std::vector<TrackSample> samples;     // centre line (empty for the arena)
    std::vector<float> racingLine;        // lateral offset per sample along `right`, m
    std::vector<WaypointInfo> waypoints;  // chain order; the first is the start waypoint
    int startWaypoint = 1;                // number handed to both cars
    int closeTo = 1;                      // the hand-closed link of the last marker
    std::array<TrackPose, 2> gridSlots{};  // [0] opponent, [1] player (free style: [0] only)
    TrackBox finishTrigger;               // trigger box (circuits only)
    std::vector<TrackMeshPart> visuals;
    MeshPtr roadCollision;                // lanes + kerbs, whole lap (tag "street")
    MeshPtr groundCollision;              // verges + terrain (tag theme.surface)
    std::vector<TrackBox> barrierBoxes;   // tag "Collider"
    std::vector<MeshPtr> propColliders;   // arena ramps and props (tag "street")
    ImagePtr roadTexture;                 // markings and kerbs (shared, cached)
    ImagePtr groundTexture;               // surface detail (shared, cached)
    ImagePtr bannerTexture;
    TrackStats stats;

    // FNV-1a over every mesh buffer, collision box, waypoint and pose, in a fixed order.
    uint64_t Hash() const;
    // Hash of the scenery parts only, and of everything but scenery (to tell seeds apart).
    uint64_t SceneryHash() const;
    uint64_t LayoutHash() const;
};

struct PrepareResult {
    std::shared_ptr<const PreparedTrack> track;  // null when refused
    std::vector<TrackError> errors;
    bool ok() const { return track != nullptr; }
    std::string message() const;
};

// The objects a built track hands to the race set-up.
struct BuiltTrack {
    GameObject* root = nullptr;          // "Track"
    GameObject* aiController = nullptr;  // "AIContoller": add RacePath here
    GameObject* path = nullptr;          // "Waypoints" (VehiclePath); null in the arena
    std::vector<Transform*> waypoints;   // markers 1..N
    Transform* startWaypoint = nullptr;  // marker `startWaypoint` (AIStartPoint, PlayerStartPoint)
    std::array<Transform*, 2> racerPositions{};  // grid slots 0 and 1 (free style: [0] only)
    GameObject* finishTrigger = nullptr;  // "FinishColldier"
    GameObject* road = nullptr;           // "Road" (tag "street")
    GameObject* ground = nullptr;         // "Ground" (tag = surface)
    bool ok = false;                      // false when the chain check refused the track
    std::string error;                    // why, when not ok
};

class TrackBuilder {
public:
    // Pure data work; safe on a worker thread. The track must have passed validation.
    static std::shared_ptr<const PreparedTrack> Prepare(std::shared_ptr<const TrackData> track);
    // Load, validate and prepare a file / a level; refused tracks come back with their errors.
    static PrepareResult PrepareFile(const std::string& path);
    static PrepareResult PrepareLevel(int level, const std::string& dataDir = TrackLoader::DataDir());

    // Creates the track's objects in `scene` (main thread). Runs the path linking, closes the
    // loop by hand and checks the chain; a broken chain is logged with the file and the reason
    // and `ok` is false with that reason: the race set-up must not start a race then.
    static BuiltTrack Build(Scene& scene, const PreparedTrack& track);
};

}  // namespace lap::content
