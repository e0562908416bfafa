#pragma once
// CarBody: a shapely procedural car body and its wheels from a few numbers (CarBodyDesc).
//
// The body is lofted through stations along the car (a chamfered rounded section each, arches
// notched over the wheels), with a greenhouse loft above the beltline; glass, lights and trim are
// separate meshes so each gets its own material. Budget: body <= 1200 triangles, wheel <= 250.
//
// Frame: car space, metres. +Z forward (nose), +X right, +Y up; y = 0 is the ground under the
// car at rest, so the wheel centres sit at y = wheelRadius. The body's centre of length is z = 0.
// Body UVs (for skins, see content/textures/ProceduralTextures.h): u = 0..1 from tail to nose,
// v = 0..1 around the girth from the left sill over the roof to the right sill. Wheel UVs: the
// tyre uses v in [0, 0.5) of the wheel texture, the rim v in [0.5, 1] (one wheel texture carries
// both, so a tyre design also sets the rim finish).
//
// JSON (data/cars/<id>.json, object "body"); every key optional, defaults below:
//   "type": "hatch"|"coupe"|"sedan"|"muscle"|"super"|"pickup"|"rally"|"formula"  (preset: sets
//           proportions; the numbers below then override it)
//   "length", "width", "height", "wheelbase", "track", "rideHeight", "wheelRadius",
//   "wheelWidth", "hood", "cabinStart", "cabinEnd", "roofHeight", "tumblehome", "screenRake",
//   "tail": "fastback"|"notch"|"vertical"|"bed"|"open", "flare", "spoiler": bool, "scoop": bool,
//   "lightPod": bool, "rimSpokes": int, "rimDish",
//   "color": "#rrggbb", "secondColor": "#rrggbb", "trimColor", "glassColor", "rimColor"
#include "platform/core/Color.h"
#include "platform/core/Mesh.h"
#include "platform/core/Vector3.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>
#include <vector>

namespace lap::content {

enum class CarBodyType { Hatch, Coupe, Sedan, Muscle, Super, Pickup, Rally, Formula };
enum class CarTailStyle { Fastback, Notch, Vertical, Bed, Open };

struct CarBodyDesc {
    CarBodyType type = CarBodyType::Hatch;
    float length = 4.1f;       // m, bumper to bumper
    float width = 1.78f;       // m, body without mirrors
    float height = 1.42f;      // m, ground to roof
    float wheelbase = 2.55f;   // m
    float track = 1.52f;       // m, between wheel centres across
    float rideHeight = 0.16f;  // m, ground to sill
    float wheelRadius = 0.32f; // m
    float wheelWidth = 0.22f;  // m
    float hood = 0.30f;        // fraction of the length ahead of the windscreen base
    float cabinStart = 0.32f;  // fraction from the nose where the windscreen base sits
    float cabinEnd = 0.88f;    // fraction from the nose where the rear glass meets the tail
    float roofHeight = 0.55f;  // m, greenhouse height above the beltline
    float tumblehome = 0.14f;  // m, how much the roof narrows each side
    float screenRake = 0.55f;  // 0 upright .. 1 flat windscreen
    CarTailStyle tail = CarTailStyle::Vertical;
    float flare = 0.03f;       // m, extra width at the arches
    bool spoiler = false;
    bool scoop = false;        // bonnet scoop
    bool lightPod = false;     // roof light bar (rally)
    int rimSpokes = 5;         // 3..12
    float rimDish = 0.03f;     // m, how deep the rim face sits
    Color color{0.80f, 0.10f, 0.10f};       // base paint (skins repaint it, see textures)
    Color secondColor{0.95f, 0.95f, 0.95f};
    Color trimColor{0.08f, 0.08f, 0.09f};   // bumpers, sills, grille
    Color glassColor{0.10f, 0.14f, 0.18f, 0.85f};
    Color rimColor{0.75f, 0.76f, 0.78f};
};

// Proportions of a preset (type set, every other field at the preset's value).
CarBodyDesc CarBodyPreset(CarBodyType type);

struct CarBodyMeshes {
    MeshPtr body;          // painted panels, body UVs for the skin texture, AO in vertex alpha
    MeshPtr trim;          // bumpers, sills, grille, mirrors, spoiler: vertex colours
    MeshPtr glass;         // windows (glass material)
    MeshPtr headLights;    // emissive quads at the nose
    MeshPtr brakeLights;   // emissive quads at the tail (lit when braking)
    MeshPtr reverseLights; // emissive quads at the tail (lit when reversing)
    MeshPtr wheel;         // tyre + rim, centred at its own origin, axle along X, outer face +X
    // Wheel centres in car space: front left, front right, rear left, rear right.
    std::array<Vector3, 4> wheelPositions{};
    Vector3 size;          // overall bounds of the body, m
};

// Builds every mesh of a car. Deterministic; bad numbers are clamped to sane ranges (the JSON
// reader reports them first).
CarBodyMeshes BuildCarBody(const CarBodyDesc& desc);

// Reads a "body" object. Starts from the preset of "type", then applies the given keys. Every
// problem (unknown key, wrong type, value out of range) is appended to `errors` as
// "<pointer>: <reason>" with `pointer` prefixed; the returned desc then holds the defaults for
// the bad fields. A wheelRadius or wheelbase of 0 is an error (nothing can be built on it).
CarBodyDesc CarBodyDescFromJson(const nlohmann::json& body, const std::string& pointer,
                                std::vector<std::string>& errors);

const char* CarBodyTypeName(CarBodyType t);

}  // namespace lap::content
