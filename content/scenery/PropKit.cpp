/*
 * Builds low-polygon roadside props in code, coloured by the track's theme, and keeps each one
 * after its first request. A request maps type and variant to a cache slot and builds the prop
 * only if that slot is empty. Building fills two meshes side by side, one for ordinary surfaces
 * and one for glowing faces, and adds a radius and height for the prop. Random shapes and windows
 * take their seeds from the variant, so the same request gives the same prop in another run.
 */
#include "content/scenery/PropKit.h"

#include "content/scenery/MeshBuilder.h"
#include "content/textures/ContentNoise.h"
#include "platform/core/Mathf.h"

#include <cmath>

namespace lap::content {

namespace {

// Relies on Container having the highest value; a type added after it would index past the end of
// the cache.
constexpr int kTypeCount = static_cast<int>(PropType::Container) + 1;

// Factors above 1 brighten, and the clamp stops each channel at 1: 0.9 * 1.2 gives 1, not 1.08.
// Alpha is kept.
Color Shade(const Color& c, float f) { return {Saturate(c.r * f), Saturate(c.g * f), Saturate(c.b * f), c.a}; }

struct Named {
    const char* name;
    PropType type;
};
// A type missing from this table cannot be reached by name. Matching is exact, so the lower-case
// spelling matters.
constexpr Named kNames[] = {
    {"pine", PropType::Pine},       {"snowpine", PropType::SnowPine}, {"broadleaf", PropType::Broadleaf},
    {"palm", PropType::Palm},       {"cactus", PropType::Cactus},     {"rock", PropType::Rock},
    {"bush", PropType::Bush},       {"building", PropType::Building}, {"tower", PropType::Tower},
    {"lamp", PropType::Lamp},       {"stand", PropType::Stand},       {"crane", PropType::Crane},
    {"container", PropType::Container},
};

}  // namespace

// Leaves `out` untouched when the name is unknown, so callers must look at the result first.
bool PropTypeFromName(const std::string& name, PropType& out) {
    for (const Named& n : kNames)
        if (name == n.name) {
            out = n.type;
            return true;
        }
    return false;
}

// Reserves an empty slot for each pair of type and variant, so get() does not have to grow the
// vector.
PropKit::PropKit(const ThemeDef& theme) : theme_(theme), cache_(static_cast<size_t>(kTypeCount * kVariants)) {}

// Larger variants wrap round, but a negative one must not be passed: % keeps its sign and the
// index would fall outside this type's slots. If kVariants were 3, type 2 with variant 4 would use
// slot 2 * 3 + 1 = 7. The reference stays good while the kit lives, as slots are filled once and
// not replaced here.
const PropMesh& PropKit::get(PropType type, int variant) {
    const size_t k = static_cast<size_t>(static_cast<int>(type) * kVariants + (variant % kVariants));
    if (!cache_[k]) cache_[k] = std::make_unique<PropMesh>(make(type, variant % kVariants));
    return *cache_[k];
}

// `v` must already be reduced to the variant range, as get() does. Shapes are in metres, with the
// ground at y = 0.
PropMesh PropKit::make(PropType type, int v) const {
    const ThemeDef& th = theme_;
    MeshBuilder mb("prop"), glow("prop.glow");
    PropMesh out;
    const float fv = static_cast<float>(v);
    // Gives each variant its own green: 0.9 of the theme's foliage for variant 0, 1.0 for variant
    // 1, 1.1 for variant 2.
    const Color foliage = Shade(th.foliage, 0.9f + 0.1f * fv);
    const Color trunk = th.trunk;
    auto pc = [](const Color& c, float ao) { return PackColor(c, ao); };
    switch (type) {
        case PropType::Pine:
        case PropType::SnowPine: {
            const bool snow = type == PropType::SnowPine;
            const float h = 7.5f + 1.2f * fv;
            // The trunk reaches 2.0 m while the first cone starts at 1.4 m, so its open top is
            // hidden inside the foliage.
            mb.frustum({0, 0, 0}, 0.28f, 0.18f, 2.0f, 3, pc(trunk, 0.55f), pc(trunk, 0.8f));
            // Snow lies thicker toward the top: the lower cone is blended 35 % to white, the upper
            // one 80 %.
            const Color low = snow ? Color::Lerp(foliage, Color::white(), 0.35f) : foliage;
            const Color top = snow ? Color::Lerp(foliage, Color::white(), 0.8f) : Shade(foliage, 1.15f);
            mb.frustum({0, 1.4f, 0}, 2.3f, 0.0f, h * 0.62f, 6, pc(Shade(low, 0.8f), 0.7f), pc(low, 1.0f), false, 10.0f * fv);
            // Starts at 0.45 h and is 0.55 h tall, so its tip lands exactly at h. For h = 7.5 the
            // lower cone ends at 6.05 m, well inside this one, which begins at 3.375 m.
            mb.frustum({0, h * 0.45f, 0}, 1.6f, 0.0f, h * 0.55f, 6, pc(Shade(top, 0.85f), 0.85f), pc(top, 1.0f), false, 30.0f);
            out.radius = 2.3f;
            out.height = h;
            break;
        }
        case PropType::Broadleaf: {
            mb.frustum({0, 0, 0}, 0.32f, 0.22f, 2.6f, 3, pc(trunk, 0.55f), pc(trunk, 0.8f));
            const float r = 2.4f + 0.4f * fv;
            // The crown is two pieces that meet at y = 4.0. They need the same radius, side count
            // and yaw there, or a gap would open along the widest ring; the upper piece ends at
            // 4.0 + 2.6 = 6.6, the stated height.
            mb.frustum({0, 2.2f, 0}, 0.5f, r, 1.8f, 5, pc(Shade(foliage, 0.7f), 0.6f), pc(foliage, 0.9f), false, 15.0f * fv);
            mb.frustum({0, 4.0f, 0}, r, 0.0f, 2.6f, 5, pc(foliage, 0.9f), pc(Shade(foliage, 1.2f), 1.0f), false, 15.0f * fv);
            out.radius = r;
            out.height = 6.6f;
            break;
        }
        case PropType::Palm: {
            const float lean = 0.5f + 0.3f * fv;
            Vector3 base{0, 0, 0};
            const float segH = 3.6f;
            for (int k = 0; k < 2; ++k) {
                const Vector3 next = base + Vector3{lean * 0.6f * static_cast<float>(k + 1), segH, 0};
                mb.frustum(base, 0.26f - 0.06f * k, 0.20f - 0.06f * k, segH, 4, pc(trunk, 0.6f + 0.2f * k), pc(trunk, 0.8f + 0.1f * k));
                base = next;
            }
            const Vector3 top = base;
            for (int f = 0; f < 5; ++f) {
                // Five fronds 72 degrees apart, with the whole crown turned 20 degrees further for
                // each variant.
                const float a = (static_cast<float>(f) * 72.0f + 20.0f * fv) * kDeg2Rad;
                const Vector3 dir{std::sin(a), 0, std::cos(a)};
                // The frond's direction turned a quarter circle in the ground plane, used to
                // spread the blades 0.7 m to each side.
                const Vector3 side{dir.z, 0, -dir.x};
                const Vector3 tip = top + dir * 3.2f + Vector3{0, -1.2f, 0};
                // The middle lies 0.3 m above the crown and the tip 1.2 m below it, which gives
                // the frond its arch.
                const Vector3 mid = top + dir * 1.6f + Vector3{0, 0.3f, 0};
                // One blade per side of the frond, each seen from above and below.
                mb.flatTri(top, mid + side * 0.7f, tip, pc(foliage, 0.95f));
                mb.flatTri(top, tip, mid - side * 0.7f, pc(Shade(foliage, 0.75f), 0.8f));
            }
            out.radius = 2.0f;
            // Two trunk sections of 3.6 m put the crown at 7.2 m, and the fronds rise another 0.3
            // m.
            out.height = 7.5f;
            break;
        }
        case PropType::Cactus: {
            const Color c = Shade(foliage, 1.2f);
            mb.frustum({0, 0, 0}, 0.45f, 0.38f, 3.6f + fv * 0.5f, 5, pc(c, 0.6f), pc(c, 1.0f));
            // Variant 1 carries its arm on the opposite side.
            const float sx = v == 1 ? -1.0f : 1.0f;
            // Spans 0.3 to 1.3 m from the axis, so its inner end is buried in the stem and no gap
            // shows.
            mb.box({sx * 0.8f, 1.9f, 0}, Quaternion::identity(), {1.0f, 0.5f, 0.5f}, pc(c, 0.85f));
            // Begins at y = 1.9, the middle height of the horizontal piece, so the two overlap at
            // the elbow.
            mb.box({sx * 1.15f, 2.6f, 0}, Quaternion::identity(), {0.45f, 1.4f, 0.45f}, pc(c, 0.95f));
            out.radius = 1.4f;
            out.height = 4.0f;
            break;
        }
        case PropType::Rock:
        case PropType::Bush: {
            const bool rock = type == PropType::Rock;
            const Color c = rock ? Shade(th.rock, 0.9f + 0.08f * fv) : Shade(foliage, 1.05f);
            // A jittered three-band lump.
            Pcg32 rng(LayerSeed(static_cast<uint64_t>(v) + (rock ? 11u : 29u), "prop"));
            const int sides = 5;
            // Band radii from the foot to the tip; the last is 0, so the five points of that ring
            // fall together on the axis.
            const float rs[4] = {1.0f, 1.25f, 0.85f, 0.0f};
            // The foot is at -0.3, and even with the largest upward jitter of 0.12 it stays below
            // the ground, which hides the open underside.
            const float ys[4] = {-0.3f, 0.5f, 1.2f, 1.6f};
            std::vector<std::vector<Vector3>> ring(4);
            for (int b = 0; b < 4; ++b)
                for (int s = 0; s < sides; ++s) {
                    const float a = (static_cast<float>(s) / static_cast<float>(sides)) * 2.0f * kPi;
                    // Drawn before the height, and the order of draws decides the shape. The
                    // second band, for example, varies between 1.0 and 1.5 m.
                    const float j = rs[b] * rng.range(0.8f, 1.2f);
                    // The tip gets no height jitter; otherwise its five points would separate and
                    // leave the top open.
                    ring[static_cast<size_t>(b)].push_back({std::sin(a) * j, ys[b] + rng.range(-0.12f, 0.12f) * (b < 3 ? 1.0f : 0.0f),
                                                            std::cos(a) * j});
                }
            for (int b = 0; b < 3; ++b)
                for (int s = 0; s < sides; ++s) {
                    // Wraps the last side back to point 0, which closes the ring.
                    const int s1 = (s + 1) % sides;
                    const Vector3 a0 = ring[static_cast<size_t>(b)][static_cast<size_t>(s)];
                    const Vector3 a1 = ring[static_cast<size_t>(b)][static_cast<size_t>(s1)];
                    const Vector3 b0 = ring[static_cast<size_t>(b + 1)][static_cast<size_t>(s)];
                    const Vector3 b1 = ring[static_cast<size_t>(b + 1)][static_cast<size_t>(s1)];
                    // Lighter toward the top: 0.55, 0.70 and 0.85 for the three bands, with the
                    // tip triangles raised by a further 0.15 to 1.0.
                    const float ao = 0.55f + 0.15f * static_cast<float>(b);
                    // The upper ring is a single point here, so a triangle closes each side.
                    if (b == 2) mb.flatTri(a0, a1, b0, pc(Shade(c, 1.05f), ao + 0.15f));
                    else mb.flatQuad(a0, a1, b1, b0, pc(Shade(c, 0.95f + 0.05f * b), ao));
                }
            out.radius = 1.3f;
            out.height = 1.6f;
            break;
        }
        case PropType::Building:
        case PropType::Tower: {
            const bool tower = type == PropType::Tower;
            const float w = tower ? 14.0f : 10.0f + 2.0f * fv, d = tower ? 14.0f : 9.0f + 1.5f * fv;
            const float h = tower ? 34.0f + 8.0f * fv : 9.0f + 4.0f * fv;
            const Color wall = v == 0 ? Color{0.72f, 0.68f, 0.62f} : (v == 1 ? Color{0.55f, 0.58f, 0.62f} : Color{0.78f, 0.74f, 0.70f});
            // Night themes darken the walls, which makes the lit windows stand out.
            const Color wallN = th.night ? Shade(wall, 0.55f) : wall;
            // Runs from 1 m below the ground up to h, so uneven terrain does not expose the lower
            // edge. For h = 9 the centre is at 4 and the height is 10.
            mb.box({0, h * 0.5f - 0.5f, 0}, Quaternion::identity(), {w, h + 1.0f, d}, pc(wallN, 1.0f), false, 0.55f);
            mb.box({0, h + 0.4f, 0}, Quaternion::identity(), {w * 0.5f, 0.8f, d * 0.5f}, pc(Shade(wallN, 0.8f), 0.9f));
            // Windows: by day a dark band per floor on each long face; at night only the lit
            // windows, in two runs per floor with a pillar between, warm and a little varied.
            const int floors = static_cast<int>(h / 3.2f);
            Pcg32 rng(LayerSeed(static_cast<uint64_t>(v) + (tower ? 101u : 202u), "windows"));
            for (int fl = 0; fl < floors; ++fl) {
                const float y = 1.7f + static_cast<float>(fl) * 3.2f;
                for (float sz : {1.0f, -1.0f}) {
                    // Set 3 cm in front of the wall, because faces in the same plane would
                    // flicker.
                    const float z = sz * (d * 0.5f + 0.03f);
                    auto pane = [&](MeshBuilder& dst, float x0, float x1, float hgt, uint32_t col) {
                        const Vector3 a{x0, y, z}, b{x1, y, z}, c{x1, y + hgt, z}, e{x0, y + hgt, z};
                        // The corner order is reversed between the two walls so that each pane
                        // faces outward.
                        if (sz > 0) dst.flatQuad(b, c, e, a, col);
                        else dst.flatQuad(a, e, c, b, col);
                    };
                    // Leaves 0.9 m free at each corner: a 10 m wide front has windows from -4.1 to
                    // 4.1.
                    const float edge = w * 0.5f - 0.9f;
                    if (!th.night) {
                        // Daytime bands are ordinary surface, so they go into the main mesh and
                        // use no random numbers.
                        pane(mb, -edge, edge, 1.3f, pc(Color{0.18f, 0.22f, 0.28f}, 1.0f));
                        continue;
                    }
                    for (int run = 0; run < 2; ++run) {
                        // A run stays dark when the draw exceeds 0.62, and a dark run draws no
                        // warmth. Adding or removing a draw here would change the pattern of the
                        // windows that follow.
                        if (rng.unit() > 0.62f) continue;
                        const float x0 = run == 0 ? -edge : 0.6f, x1 = run == 0 ? -0.6f : edge;
                        // Scales the three channels alike, so windows differ in brightness while
                        // the hue stays the same.
                        const float warm = rng.range(0.75f, 1.0f);
                        pane(glow, x0, x1, 1.1f, PackColor(Color{1.0f * warm, 0.82f * warm, 0.52f * warm}));
                    }
                }
            }
            // A little more than half the longer side: 5.5 m for a 10 by 9 m building.
            out.radius = std::max(w, d) * 0.55f;
            out.height = h;
            break;
        }
        case PropType::Lamp: {
            const Color metal{0.35f, 0.36f, 0.38f};
            mb.frustum({0, 0, 0}, 0.16f, 0.1f, 8.0f, 5, pc(metal, 0.6f), pc(metal, 1.0f));
            // Reaches from just behind the pole to z = 2.25, inside the lamp head that spans 1.7
            // to 2.5.
            mb.box({0, 8.0f, 1.1f}, Quaternion::identity(), {0.16f, 0.16f, 2.3f}, pc(metal, 1.0f));
            mb.box({0, 7.85f, 2.1f}, Quaternion::identity(), {0.5f, 0.2f, 0.8f}, pc(Shade(metal, 0.7f), 1.0f));
            const uint32_t gl = PackColor(Color{1.0f, 0.88f, 0.6f});
            // Light face under the head, facing down.
            glow.flatQuad({-0.22f, 7.74f, 1.75f}, {0.22f, 7.74f, 1.75f}, {0.22f, 7.74f, 2.45f}, {-0.22f, 7.74f, 2.45f}, gl);
            // Covers the foot of the pole, not the arm overhead.
            out.radius = 0.6f;
            out.height = 8.2f;
            break;
        }
        case PropType::Stand: {
            // Grandstand 30 m long (x), tiers rising away from the road (-z behind, +z toward the road).
            const Color concrete{0.70f, 0.70f, 0.68f};
            const Color seats = th.accent;
            for (int t = 0; t < 5; ++t) {
                // Steps back by exactly one tier depth of 1.6 m, so the tiers touch without
                // overlapping.
                const float z = 3.0f - 1.6f * static_cast<float>(t);
                const float y = 0.6f + 0.9f * static_cast<float>(t);
                // Each tier is a solid block standing on the ground, from 0.6 m high at the front
                // to 4.2 m at the back, so no separate supports are needed.
                mb.box({0, y * 0.5f, z}, Quaternion::identity(), {30.0f, y, 1.6f}, pc(concrete, 0.7f + 0.05f * t), false, 0.6f);
                mb.box({0, y + 0.2f, z + 0.2f}, Quaternion::identity(), {29.0f, 0.4f, 0.6f},
                       pc(t % 2 == 0 ? seats : Shade(seats, 0.75f), 0.95f));
            }
            // The roof needs its bottom face because it is seen from below, by the seats and the
            // road.
            mb.box({0, 8.5f, -1.0f}, Quaternion::identity(), {31.0f, 0.4f, 9.0f}, pc(Shade(concrete, 0.9f), 0.9f), true, 0.7f);
            for (float x : {-14.5f, 0.0f, 14.5f}) mb.box({x, 4.0f, -4.8f}, Quaternion::identity(), {0.5f, 8.5f, 0.5f}, pc(concrete, 0.8f));
            if (th.night) {
                const uint32_t gl = PackColor(Color{1.0f, 0.95f, 0.85f});
                for (float x : {-10.0f, 0.0f, 10.0f})
                    glow.flatQuad({x - 1.5f, 8.28f, 2.0f}, {x + 1.5f, 8.28f, 2.0f}, {x + 1.5f, 8.28f, 3.0f}, {x - 1.5f, 8.28f, 3.0f}, gl);
            }
            out.radius = 16.0f;
            out.height = 9.0f;
            break;
        }
        case PropType::Crane: {
            const Color paint = th.accent;
            const float h = 22.0f;
            for (float x : {-5.0f, 5.0f})
                for (float z : {-4.0f, 4.0f}) mb.box({x, h * 0.5f, z}, Quaternion::identity(), {0.8f, h, 0.8f}, pc(paint, 0.75f), false, 0.6f);
            mb.box({0, h, 0}, Quaternion::identity(), {11.0f, 1.2f, 9.0f}, pc(paint, 1.0f));
            // The boom runs from z = -5 to z = 25, far beyond the legs on the +z side.
            mb.box({0, h + 1.2f, 10.0f}, Quaternion::identity(), {1.5f, 1.0f, 30.0f}, pc(Shade(paint, 0.9f), 1.0f));
            mb.box({0, h + 3.0f, -3.0f}, Quaternion::identity(), {3.0f, 3.0f, 4.0f}, pc(Color{0.85f, 0.85f, 0.82f}, 1.0f));
            // Encloses the four legs but not the boom, which passes high above.
            out.radius = 8.0f;
            out.height = h + 4.0f;
            break;
        }
        case PropType::Container: {
            const Color cols[3] = {{0.70f, 0.20f, 0.16f}, {0.16f, 0.36f, 0.62f}, {0.20f, 0.52f, 0.30f}};
            // The variant sets the number of boxes: variant 0 is a single one, variant 2 a stack
            // of three.
            const int stack = 1 + v;
            for (int k = 0; k < stack; ++k) {
                // Starting at `v` and stepping with k gives neighbours different colours: variant
                // 2 uses entries 2, 0 and 1.
                const Color c = cols[(v + k) % 3];
                // Each centre lies 2.6 m above the last, one box height, so the second box spans
                // 2.6 to 5.2 m. The lowest is darker overall because it stands on the ground.
                mb.box({0, 1.3f + 2.6f * static_cast<float>(k), 0}, Quaternion::identity(), {2.4f, 2.6f, 12.2f}, pc(c, k == 0 ? 0.8f : 1.0f),
                       false, 0.6f);
            }
            // Just over half the diagonal of the 2.4 by 12.2 m footprint, about 6.22 m, so the
            // corners fit inside.
            out.radius = 6.3f;
            out.height = 2.6f * static_cast<float>(stack);
            break;
        }
    }
    out.mesh = mb.finish();
    // Not null even when nothing glows; such props simply get a mesh without triangles.
    out.glow = glow.finish();
    return out;
}

}  // namespace lap::content
