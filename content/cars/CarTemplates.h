#pragma once
// CarTemplates: the car files turned into prefabs (named factories) that build a complete car:
//
//   <root>            Rigidbody (mass, drag, continuous collision), VehicleControl, AIVehicle;
//                     tag "Player" for garage cars, "Racer" for opponents
//     Body            convex MeshCollider of the body shell, tag "Racer"; the body meshes below it
//     Wheel{FR,FL,BR,BL}           visual wheels (VehicleControl spins, steers and drops them)
//     Wheel{FR,FL,BR,BL}Collider   the WheelColliders at the suspension hardpoints
//     (set-up adds Wheel..WheelCollider markers and, on first ground contact, "WheelParticle"s)
//     BrakeLight{L,R}, ReverseLight{L,R}   Lights (off until the car brakes / reverses)
//     EngineIdle, EngineLow, EngineHigh, Nitro, SwitchGear, Collision   AudioSources
//     Exhaust{1,2}    boost exhaust ParticleSystems (rate 0 until boosting)
//     View{1,2,3}     camera viewpoints (cameraSwitchView): bonnet, high behind, low side
//     Shadow          flat shadow quad (VehicleControl turns it with the car)
//     HitFront        the nose point AIVehicle measures from; scaled so that the computer driver's
//                     side sensors (10 units out in its local space) start SideSensorOffset() from
//                     the centre line, just outside the flanks
// The root is the car frame of CarData.h: at the wheel-centre height at rest, midway between the
// axles. Instantiate(prefab, position, rotation) therefore wants `position` = the ground point under
// the car + (0, wheel radius, 0); GroundedPosition() does that sum.
//
// Loading: Load() reads and validates every car file (CarLoader) and, only when all are sound, makes
// the prefabs. A refused catalog gives no templates and the full error text; the launcher stops the
// game with it (running with a shorter list would shift every saved car number). Loading also tells
// VehicleControl how many player cars there are ("CurrentCar" outside the list reads as car 0).
//
// Meshes are built on the first Instantiate of each template and shared by every copy.
// Main thread only (prefabs create objects); Load() itself may run on a worker.
#include "content/cars/CarLoader.h"
#include "platform/scene/Prefab.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lap::content {

struct CarPrefabOptions {
    // Replaces the file's controMode for player cars (e.g. `simple` for keyboard play on a desktop).
    std::optional<game::ControlMode> controlMode;
    // Player cars also take the keyboard and gamepad beside the on-screen controls (a desktop).
    bool keysAndPadToo = false;
    // Ray casts instead of sphere casts for the wheels (cheaper; garage display cars).
    bool rayWheels = false;
    // Physics substeps are the world's; this only decides whether the car makes its sounds and
    // particle effects (benchmarks of the bare simulation turn them off).
    bool effects = true;
};

struct CarTemplateSet {
    CarCatalog catalog;
    std::vector<PrefabRef> player;    // garage order; index = saved car number
    std::vector<PrefabRef> opponent;  // opponent templates
};

struct CarTemplatesResult {
    std::shared_ptr<const CarTemplateSet> set;  // null when refused
    std::vector<CarError> errors;
    bool ok() const { return set != nullptr && errors.empty(); }
    std::string message() const;
};

class CarTemplates {
public:
    // How near (m) a player's car must come to a waypoint for its tracker to count it reached.
    static constexpr float kPlayerReach = 10.0f;

    // Loads <dataDir>/cars and makes the prefabs (see the file comment).
    static CarTemplatesResult Load(const std::string& dataDir = CarLoader::DataDir(), const CarPrefabOptions& options = {});
    // The process-wide set, loaded from the default data folder on first use; null when refused (the
    // errors are logged once, at Error level). Reset() forgets it (tests, --data-dir changes).
    static std::shared_ptr<const CarTemplateSet> Shared();
    static const std::vector<CarError>& SharedErrors();
    static void SetShared(std::shared_ptr<const CarTemplateSet> set);
    static void Reset();

    // One prefab for one car (the prefab's name is the car's id). `designIndex` picks the car's
    // paint and wheel designs (its position in its garage list).
    static PrefabRef MakePrefab(const CarData& car, const CarPrefabOptions& options = {}, int designIndex = 0);
    // The ground-effect template of every car (dust / smoke particles).
    static PrefabRef WheelParticlePrefab();

    // How far beside the car's centre line the computer driver's side sensors start: half the body
    // width plus kSideSensorGap, so a sensor sees what is about to touch the flank and never the
    // car's own hull.
    static constexpr float kSideSensorGap = 0.15f;
    static float SideSensorOffset(float bodyWidth);

    // Root position for a car standing on `ground` (see the file comment).
    static Vector3 GroundedPosition(const CarData& car, const Vector3& ground,
                                    const Quaternion& rotation = Quaternion::identity());
};

}  // namespace lap::content
