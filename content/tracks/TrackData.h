#pragma once
// TrackData: one track file (data/tracks/<id>.json) as parsed, before any geometry is made.
// Plain data, no scene objects; the loader fills it and validates it (TrackLoader.h), the builder
// turns it into meshes, colliders, waypoints and the scene's objects (TrackBuilder.h).
//
// Units: metres, degrees, seconds. Plan positions are (x, z) on the ground plane; y is up.
// A circuit is given either as control points (closed centripetal Catmull-Rom through them) or
// as turtle segments (straight / arc / clothoid) that must close on themselves.
//
// File layout (every key listed here; an unknown key is refused):
//   comment      string   free text: what the track is, how bestTime was set
//   id           string   required; file stem, e.g. "coast"
//   name         string   shown name
//   level        int      0..7 for race levels, 8 for the free-style arena
//   kind         string   "circuit" (default) or "arena"
//   seed         int      required; seeds scenery and terrain noise
//   bestTime     number   star target lap time in seconds (0 = not set yet)
//   theme        object   required; look and surface (see ThemeDef)
//   shoulder     number   shoulder width each side beyond the road edge (default 2.5)
//   finishS      number   arc length of the start/finish line (default 0)
//   frame        string   "level" (default): frames keep their right axis horizontal
//   grid         object   {"first": 8, "spacing": 8, "lateral": 0.25} (see GridDef)
//   barrier      object   {"left": "wall", "right": "rail"}: wall | rail | snowbank | none
//   points       array    [{"p":[x,z], "y":0, "w":12, "bank":0 | "auto", "bridge":false}, ...]
//   segments     array    [{"straight":{"len":100}}, {"arc":{"radius":60,"angle":90,"dir":"left"}},
//                          {"clothoid":{"len":40,"k0":0,"k1":0.02}}]; each entry may add "y" (end
//                          elevation), "w" (end width), "bank", "bridge"
//   start        object   with segments: {"p":[x,z], "heading":deg, "y":0, "w":12}
//   exclusion    array    [{"c":[x,z], "r":25}]: no scenery inside these circles
//   waypoints    object   {"start":1, "closeTo":1, "markers":[...], "cornering":8,
//                          "corners":[{"from":700, "to":770, "cornering":5}]} (WaypointDef)
//   arena        object   free-style only: {"size":400, "props":[...]} (ArenaDef)
#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lap::content {

// One control point of a circuit given by points.
struct TrackPoint {
    Vector2 p;           // plan position (x, z), m
    float y = 0.0f;      // elevation, m
    float w = 12.0f;     // road width, m (7..30)
    float bank = 0.0f;   // degrees, positive lifts the left edge (banks the road into a right turn)
    bool bankAuto = false;  // "bank":"auto": from the corner's design speed, into the corner
    bool bridge = false;    // this stretch may cross over another (vertical gap >= 6 m)
};

// One turtle segment of a circuit given by segments. Curvature is positive for right turns.
struct TrackSegment {
    enum class Kind { Straight, Arc, Clothoid };
    Kind kind = Kind::Straight;
    float length = 0.0f;   // straight, clothoid: m; arc: derived from radius and angle
    float radius = 0.0f;   // arc, m
    float angle = 0.0f;    // arc, degrees turned
    bool right = false;    // arc direction
    float k0 = 0.0f, k1 = 0.0f;  // clothoid curvature at start and end, 1/m (positive = right)
    bool hasY = false;     // end elevation given
    float y = 0.0f;
    bool hasW = false;     // end width given
    float w = 0.0f;
    bool hasBank = false;
    float bank = 0.0f;
    bool bridge = false;
};

enum class BarrierStyle { Wall, Rail, Snowbank, None };

// Grid slots, measured along the road from the finish line (the cars start past the line).
struct GridDef {
    float first = 8.0f;     // slot 1 (the player) this far past finishS, m
    float spacing = 8.0f;   // slot 0 (the opponent) a further spacing ahead, m
    float lateral = 0.25f;  // slots sit at -/+ lateral * width from the centre line
};

// The waypoint chain. Markers are generated from the racing line unless `markers` lists them.
struct WaypointDef {
    int start = 1;     // number of the start waypoint handed to both cars
    int closeTo = 1;   // the hand-closed link: the last marker's way_next (must be the start)
    // Optional hand-placed markers by arc length from the finish line (strictly increasing);
    // when empty, markers come from the racing line and speed profile.
    struct Marker {
        float s = 0.0f;
        bool brake = false;
        bool hasBrake = false;  // false: the braking flag comes from the speed profile
    };
    std::vector<Marker> markers;
    float topSpeed = 50.0f;   // m/s the speed profile assumes on straights (180 km/h)
    float grip = 0.8f;        // lateral friction coefficient for corner speeds
    // Where the computer driver brakes (generated flags only): the cornering it is trusted with
    // on this track, m/s^2 (0: the driver model's own figure), and stretches where it needs
    // less (a corner it runs wide in), by arc length from the finish line, m.
    struct Corner {
        float from = 0.0f, to = 0.0f;
        float cornering = 0.0f;
    };
    float cornering = 0.0f;
    std::vector<Corner> corners;
};

// Free-style arena items, placed on a flat square.
struct ArenaProp {
    enum class Kind { Wedge, Kicker, QuarterPipe, Loop, Block };
    Kind kind = Kind::Wedge;
    Vector2 c;               // plan centre (x, z)
    float heading = 0.0f;    // degrees, 0 = ramp rises toward +z
    float width = 10.0f;     // m
    float length = 16.0f;    // m (loop: diameter)
    float height = 3.0f;     // m
};
struct ArenaDef {
    float size = 400.0f;      // side of the square, m
    float wallHeight = 3.0f;  // m
    Vector2 spawn{0.0f, -150.0f};
    float spawnHeading = 0.0f;
    std::vector<ArenaProp> props;
};

struct Exclusion {
    Vector2 c;
    float r = 0.0f;
};

// The look and surface of a track.
struct ThemeDef {
    std::string name;            // e.g. "coast", "forest", "city"
    std::string surface = "grass";  // off-road ground tag: grass | sand | snow | gravel | dirt
    // Sky and light (the scene's render settings).
    Color skyTop{0.25f, 0.45f, 0.85f};
    Color skyHorizon{0.75f, 0.85f, 0.95f};
    Color skyGround{0.35f, 0.35f, 0.32f};
    Vector3 sunDirection{-0.4f, -0.8f, 0.3f};  // direction the light travels (points down)
    Color sunColor{1.0f, 0.96f, 0.88f};
    float sunIntensity = 1.0f;
    Color ambientSky{0.55f, 0.62f, 0.72f};
    Color ambientGround{0.30f, 0.28f, 0.24f};
    Color fogColor{0.75f, 0.85f, 0.95f};
    float fogDensity = 0.002f;   // 1/m, for 1 - exp(-(d k)^2)
    // Palette.
    Color road{0.33f, 0.34f, 0.36f};
    Color line{0.95f, 0.95f, 0.92f};
    Color verge{0.52f, 0.50f, 0.40f};
    Color terrainLow{0.34f, 0.52f, 0.22f};
    Color terrainHigh{0.55f, 0.55f, 0.40f};
    Color rock{0.50f, 0.47f, 0.44f};
    Color accent{0.85f, 0.20f, 0.15f};
    Color foliage{0.18f, 0.42f, 0.16f};
    Color trunk{0.36f, 0.25f, 0.16f};
    // Terrain noise (fBm): height = amplitude * sum of octaves, frequency in 1/m.
    int noiseOctaves = 4;
    float noiseAmplitude = 12.0f;
    float noiseFrequency = 0.004f;
    Vector2 noiseTilt{0.0f, 0.0f};  // plane added to the noise, m per m along (x, z)
    float noiseBase = 0.0f;         // m added everywhere (relative to the road's lowest point)
    // Valley: terrain rises by `valleyHeight` from `valleyFrom` to `valleyTo` metres off the
    // road edge (canyon walls, mountain sides); 0 = none.
    float valleyHeight = 0.0f;
    float valleyFrom = 25.0f;
    float valleyTo = 80.0f;
    // Optional water plane (sea, lake, harbour).
    bool hasWater = false;
    float waterLevel = -4.0f;
    Color water{0.12f, 0.55f, 0.65f};
    // Scenery mix: instances per 10 000 m^2 of the scenery band, by type.
    struct Scenery {
        std::string type;  // pine | broadleaf | palm | cactus | rock | building | tower | lamp | stand | crane | snowpine
        float density = 0.0f;
    };
    std::vector<Scenery> scenery;
    bool night = false;  // lamps glow, buildings have lit windows
};

struct TrackData {
    std::string file;  // where it was read from (for messages)
    std::string comment;
    std::string id;
    std::string name;
    int level = 0;
    bool arena = false;  // kind "arena": the free-style level
    uint64_t seed = 0;
    float bestTime = 0.0f;
    ThemeDef theme;
    float shoulder = 2.5f;
    float finishS = 0.0f;
    GridDef grid;
    BarrierStyle barrierLeft = BarrierStyle::Wall;
    BarrierStyle barrierRight = BarrierStyle::Wall;
    // Exactly one of points / segments describes a circuit (neither for an arena).
    std::vector<TrackPoint> points;
    std::vector<TrackSegment> segments;
    Vector2 segmentsStart{0.0f, 0.0f};
    float segmentsHeading = 0.0f;  // degrees, 0 = +z, 90 = +x
    float segmentsStartY = 0.0f;
    float segmentsStartW = 12.0f;
    std::vector<Exclusion> exclusion;
    WaypointDef waypoints;
    ArenaDef arenaDef;
};

const char* BarrierStyleName(BarrierStyle s);

}  // namespace lap::content
