#pragma once
// ProceduralTextures: every texture the game paints on the CPU: the road atlas (asphalt with its
// markings, kerb stripes), off-road ground detail, the start banner, and the car body and tyre
// designs of the garage. Deterministic (same descriptor, same pixels on every machine) and cached:
// a descriptor is painted once per process and shared (ImagePtr), so scenes can ask for them at
// start freely. Thread-safe (the cache is locked), so track preparation on a worker may call it.
//
// Body textures map the body UVs of content/cars/CarBody.h: u tail -> nose, v left sill -> roof
// -> right sill. Wheel textures (256 x 128): rows 0..63 tyre (tread blocks, sidewall ring), rows
// 64..127 the rim face finish; the wheel mesh maps its tyre to v < 0.5 and its rim to v >= 0.5.
//
// Road atlas (256 x 256, repeats along v every 12 m of road): u in [0, 0.75) asphalt with white
// edge lines near u = 0.02 and 0.73 and a centre dash (3 m on, 3 m off) at u = 0.375; u in
// [0.75, 1) red/white kerb blocks, 2 m each. RoadAtlas::* give the u ranges the road mesh uses.
#include "platform/core/Color.h"
#include "platform/core/Image.h"

#include <array>
#include <cstdint>
#include <string>

namespace lap::content {

enum class SkinPattern { Solid, TwinStripes, SideStripe, TwoTone, Checker, Flames, Roundel };
enum class SidewallStyle { Black, WhiteWall, Stripe, Lettered };
enum class RimFinish { Paint, Chrome, Brushed, Dark };

// A body design (what a purchase stands for; the pixels are made from it).
struct SkinDesc {
    SkinPattern pattern = SkinPattern::Solid;
    Color base{0.8f, 0.1f, 0.1f};
    Color second{0.95f, 0.95f, 0.95f};
    Color third{0.1f, 0.1f, 0.1f};
    int number = 7;        // roundel number, 0..99
    uint32_t seed = 1;     // flames and paint flecks
};

// A wheel design: tyre sidewall and rim finish together.
struct WheelSkinDesc {
    SidewallStyle sidewall = SidewallStyle::Black;
    Color stripe{0.9f, 0.9f, 0.9f};   // sidewall stripe / lettering / white wall
    RimFinish finish = RimFinish::Chrome;
    Color rim{0.75f, 0.76f, 0.78f};
    int treadBlocks = 24;  // around the tyre, 8..48
};

namespace RoadAtlas {
inline constexpr float kRoadU0 = 0.0f;    // road surface starts (left edge of the road)
inline constexpr float kRoadU1 = 0.75f;   // road surface ends (right edge)
inline constexpr float kKerbU0 = 0.78f;   // kerb stripe region
inline constexpr float kKerbU1 = 0.97f;
inline constexpr float kRepeatMetres = 12.0f;  // v = 1 per this many metres of road
}  // namespace RoadAtlas

class ProceduralTextures {
public:
    static ImagePtr Body(const SkinDesc& desc, int size = 256);  // size x size, power of two
    static ImagePtr Wheel(const WheelSkinDesc& desc);            // 256 x 128
    static ImagePtr Road(const Color& asphalt, const Color& line);
    // Ground detail for a surface ("grass", "sand", "snow", "gravel", "dirt"): a 128 x 128 tile,
    // light grey-ish so vertex colours carry the hue.
    static ImagePtr Ground(const std::string& surface, uint32_t seed);
    static ImagePtr Banner(const Color& accent);  // checker banner, 256 x 64

    // The three body designs of a car (index 0 the plain paint of its colour) and its six wheel
    // designs (index 0 the plain one). Different cars get different designs from their index.
    static std::array<SkinDesc, 3> BodyDesigns(int carIndex, const Color& base, const Color& second);
    static std::array<WheelSkinDesc, 6> WheelDesigns(int carIndex);

    // Cache figures (tests): painted images so far, and a reset.
    static size_t CachedCount();
    static void ClearCache();
};

// FNV-1a of the pixels (determinism tests and cache keys).
uint64_t ImageHash(const Image& img);

}  // namespace lap::content
