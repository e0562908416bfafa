#pragma once
// CarData: one car as a data file describes it (data/cars/<id>.json), already validated.
// CarTemplates turns it into a Prefab; the garage reads Name, price and the stat figures.
//
// Car frame: +Z forward, +X right, +Y up, metres. The car's root (its Rigidbody) sits at the height
// of the wheel centres at rest, midway between the axles; the body meshes hang below it so that
// y = -wheels.radius is the ground under the car at rest. `setting.shiftCentre` is in this frame.
//
// File layout (every key required unless marked optional; unknown keys are errors):
// {
//   "id": "sprint",                  the file's stem
//   "Name": "Sprint",                garage caption and prefix of the texture keys
//   "price": 20000,                  money units, >= 0
//   "stats": {"maxSpeed": 160, "braking": 1000, "steering": 10},   garage stat bars
//   "vehicleMode": "Player"|"AICar", "controMode": "simple"|"touch",
//   "mass": 1200, "drag": 0.05, "angularDrag": 0.05,              kg, 1/s, 1/s
//   "gripCeiling": 1.4,              tyre grip ceiling (friction coefficient), 1.0..2.0
//   "yawInertia": 1.6,               optional: the body's moments of inertia are those of a solid
//                                    box of the body's size, the yaw moment times this (a car's
//                                    engine and wheels sit far from its centre), taken about the
//                                    centre of mass (shiftCentre); absent: the collision hull's own
//   "waypointReach": 9,              optional: how near (m) the car's nose must come to its target
//                                    waypoint for its tracker to count it reached (absent: 5 for
//                                    a computer car, CarTemplates::kPlayerReach for a player's)
//   "wheels": {"radius": 0.34, "weight": 1000, "distance": 0.2, "width": 0.22,
//              "wheelbase": 2.55, "track": 1.52, "frontWheelDrive": true, "backWheelDrive": true},
//   "tyres": {"forwardGrip": 5, "backGrip": 1.1, "relaxation": 0.4, "antiLock": true,
//              "tractionControl": 0.8, "brakeScale": 0.1}   optional,
//                                    each key optional (defaults below): the wheel colliders'
//                                    forward curve peak value, the back wheels' grip ceiling over
//                                    gripCeiling, the sideways relaxation length (m), the
//                                    anti-lock brake, the traction control and the foot brake's
//                                    N*m per unit of brake torque (so that the brake setting and
//                                    its upgrades stay within what the tyres can take)
//                                    (platform/physics/WheelCollider.h)
//   "setting": {"springs", "dampers", "carPower", "shiftPower", "brakePower", "shiftCentre": [x,y,z],
//               "maxSteerAngle", "shiftDownRPM", "shiftUpRPM", "idleRPM", "stiffness",
//               "automatic": bool, "gears": [reverse < 0, first > 0, ...]},
//   "engine": {"efficiencyTable": [...], "efficiencyTableStep": 250}    optional (defaults of the car);
//                                    the table's values 0..8 (torque per unit of carPower by
//                                    engine-speed band: a garage car carries its torque here so
//                                    that each +5 power upgrade is worth more)
//   "engineVoice": {"preset": "muscle_v8", "roughness": 0.7}   optional: how the engine sounds
//                                    (platform/audio/EngineVoice.h). "preset" names the starting
//                                    character (default: the original four-cylinder engine); each
//                                    of "cylinders" (whole, 2..12), "rpmScale" (0.6..1.6),
//                                    "irregularity", "roughness", "whine", "turbo" (0..1) and
//                                    "bass" (-1..1) then replaces that one value.
//   "body": { ... }                  the procedural body (content/cars/CarBody.h); its wheel radius,
//                                    width, wheelbase and track come from "wheels"
// }
#include "content/cars/CarBody.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/EngineVoice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lap::content {

struct CarStats {
    float maxSpeed = 80.0f;   // garage bar figures (display only)
    float braking = 1000.0f;
    float steering = 10.0f;
};

struct CarWheelsData {
    float radius = 0.4f;      // m (collider and visual)
    float weight = 1000.0f;   // kg (collider mass)
    float distance = 0.2f;    // m, suspension travel
    float width = 0.22f;      // m, visual tyre width
    float wheelbase = 2.55f;  // m, front to back axle
    float track = 1.52f;      // m, between left and right wheel centres
    bool frontWheelDrive = true;
    bool backWheelDrive = true;
};

struct CarTyresData {
    float forwardGrip = 1.0f;   // extremum value of every wheel's forward friction curve
    float backGrip = 1.0f;      // back wheels' grip ceiling = gripCeiling x this
    float relaxation = 0.0f;    // m, sideways relaxation length of every wheel
    bool antiLock = false;      // anti-lock brakes on every wheel (the hand brake still locks)
    float tractionControl = 0.0f;  // share of the tyres' peak grip the drive may use (0: no traction control)
    float brakeScale = 1.0f;       // N*m at each wheel per unit of the foot brake's torque (hand brake: 1)
};

struct CarData {
    std::string id;
    std::string file;  // path it was read from (messages)
    std::string Name;
    int32_t price = 0;
    CarStats stats;
    game::VehicleMode vehicleMode = game::VehicleMode::Player;
    game::ControlMode controMode = game::ControlMode::simple;
    float mass = 1200.0f;
    float drag = 0.05f;
    float angularDrag = 0.05f;
    float gripCeiling = 1.4f;
    float yawInertia = 0.0f;  // 0: the hull's own inertia
    float waypointReach = 0.0f;  // m; 0: the default of the car's mode (CarTemplates)
    CarWheelsData wheels;
    CarTyresData tyres;
    game::VehicleControl::CarSetting setting;  // tuning only; scene references stay empty
    std::vector<float> efficiencyTable;        // empty: the car's default table
    float efficiencyTableStep = 250.0f;
    EngineVoice engineVoice;                   // the engine's sound
    CarBodyDesc body;
};

// Both lists in garage order (the index is the car number of the saved keys).
struct CarCatalog {
    std::vector<CarData> player;
    std::vector<CarData> opponent;
};

}  // namespace lap::content
