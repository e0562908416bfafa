// The free-style arena: a flat square floor inside walls, with ramps, kickers, a table-top,
// quarter-pipes and a loop, each drawn and given its own collision mesh (tag "street").
#include "content/scenery/MeshBuilder.h"
#include "content/scenery/PropKit.h"
#include "content/tracks/TrackParts.h"
#include "platform/core/Mathf.h"

#include <fmt/format.h>

#include <cmath>

namespace lap::content {

namespace {

// A profile swept across a width: points (along, up) from the approach to the top, in the
// prop's frame (+z = heading, x across). Emits the riding surface, the two sides, and a back
// face down to the floor, plus a collision mesh of the riding surface, sides and back.
void SweepProfile(const std::vector<Vector2>& prof, float width, const Matrix4x4& xf, const Color& top, const Color& side,
                  MeshBuilder& visual, Mesh& collision) {
    const float hw = width * 0.5f;
    // Turns a profile point into the prop's frame: q.x runs along local z, q.y is height and x is
    // the offset across. The prop's matrix then places it in the world.
    auto P = [&](float x, const Vector2& q) { return xf.MultiplyPoint3x4({x, q.y, q.x}); };
    const uint32_t ct = PackColor(top, 1.0f), cs = PackColor(side, 0.85f);
    // Adds one quad as two triangles, 0-1-2 and 0-2-3, with four vertices of its own. The order of
    // the corners decides which way it faces.
    auto addCol = [&](const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        const uint32_t base = static_cast<uint32_t>(collision.positions.size());
        collision.positions.insert(collision.positions.end(), {a, b, c, d});
        collision.indices.insert(collision.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    // Writing i + 1 < size instead of i < size - 1 avoids unsigned wrap-around for an empty
    // profile.
    for (size_t i = 0; i + 1 < prof.size(); ++i) {
        const Vector2 a = prof[i], b = prof[i + 1];
        // Riding surface: clockwise seen from above/inside the curve.
        const Vector3 a0 = P(-hw, a), a1 = P(hw, a), b0 = P(-hw, b), b1 = P(hw, b);
        const float stripe = (static_cast<int>(i) % 2 == 0) ? 1.0f : 0.9f;
        visual.flatQuad(a0, b0, b1, a1, PackColor({top.r * stripe, top.g * stripe, top.b * stripe}, 1.0f));
        addCol(a0, b0, b1, a1);
        // Sides down to the floor.
        const Vector3 fa0 = P(-hw, {a.x, 0}), fb0 = P(-hw, {b.x, 0}), fa1 = P(hw, {a.x, 0}), fb1 = P(hw, {b.x, 0});
        // A segment lying on the floor has no side to draw. Where only one end is on the floor, as
        // at the foot of a wedge, the quad narrows to a triangle.
        if (a.y > 1e-3f || b.y > 1e-3f) {
            visual.flatQuad(fb0, b0, a0, fa0, cs);  // left side, facing -x
            visual.flatQuad(fa1, a1, b1, fb1, cs);  // right side, facing +x
            addCol(fa0, a0, b0, fb0);
            addCol(fb1, b1, a1, fa1);
        }
    }
    // The profile must have at least one point by here. Its last point is taken as the top, and
    // the back face drops straight from there to the floor.
    const Vector2 last = prof.back();
    if (last.y > 1e-3f) {
        const Vector3 t0 = P(-hw, last), t1 = P(hw, last), f0 = P(-hw, {last.x, 0}), f1 = P(hw, {last.x, 0});
        visual.flatQuad(f0, f1, t1, t0, cs);  // back face, facing +z
        addCol(f0, f1, t1, t0);
    }
    (void)ct;
}

// Moves the positions and indices out of m, so the caller must not use that mesh's geometry
// afterwards. Anything else m carries is left behind, and the bounds are computed once the
// positions are in place.
std::shared_ptr<Mesh> Finish(Mesh& m, const std::string& name) {
    auto out = std::make_shared<Mesh>(name);
    out->positions = std::move(m.positions);
    out->indices = std::move(m.indices);
    out->RecalculateBounds();
    return out;
}

}  // namespace

// Fills out with the arena's drawn meshes, one floor collider, four wall boxes and a collider per
// prop. Everything stands on a flat floor at y = 0, so the terrain grid is not read.
void BuildArena(const TrackData& track, const TerrainGrid& terrain, PartsOut& out) {
    (void)terrain;
    const ArenaDef& a = track.arenaDef;
    const ThemeDef& th = track.theme;
    const float half = a.size * 0.5f;

    // Floor: 20 m tiles in two shades with painted guide lines, one collision mesh.
    MeshBuilder floor("arena.floor");
    auto floorCol = std::make_shared<Mesh>("arena.floor.collision");
    // Rounds to whole tiles and then stretches them to fit the floor exactly: a size of 150 gives
    // round(7.5) = 8 tiles of 18.75 m. At least one tile is kept, so the division for step is
    // valid.
    const int tiles = std::max(1, static_cast<int>(std::round(a.size / 20.0f)));
    const float step = a.size / static_cast<float>(tiles);
    for (int j = 0; j < tiles; ++j)
        for (int i = 0; i < tiles; ++i) {
            const float x0 = -half + static_cast<float>(i) * step, z0 = -half + static_cast<float>(j) * step;
            const bool dark = (i + j) % 2 == 0;
            const Color c = dark ? th.road : Color::Lerp(th.road, Color::white(), 0.08f);
            floor.flatQuad({x0, 0, z0}, {x0, 0, z0 + step}, {x0 + step, 0, z0 + step}, {x0 + step, 0, z0}, PackColor(c, 1.0f));
        }
    {
        const uint32_t base = 0;
        // Collision needs no tiles: one quad covers the whole floor, leaving no inner tile edges
        // for a wheel to cross.
        floorCol->positions = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
        floorCol->indices = {base, base + 1, base + 2, base, base + 2, base + 3};
        floorCol->RecalculateBounds();
    }
    // Guide circle around the centre (painted, a hair above the floor).
    for (int k = 0; k < 48; ++k) {
        // 48 segments of 7.5 degrees. The ring goes into the drawn floor only, so the collision
        // surface stays flat. Its radii are fixed in metres and do not follow the arena's size.
        const float t0 = static_cast<float>(k) / 48.0f * 2.0f * kPi, t1 = static_cast<float>(k + 1) / 48.0f * 2.0f * kPi;
        const float r0 = 38.0f, r1 = 39.0f;
        const Vector3 a0{std::sin(t0) * r0, 0.01f, std::cos(t0) * r0}, a1{std::sin(t0) * r1, 0.01f, std::cos(t0) * r1};
        const Vector3 b0{std::sin(t1) * r0, 0.01f, std::cos(t1) * r0}, b1{std::sin(t1) * r1, 0.01f, std::cos(t1) * r1};
        floor.flatQuad(a0, a1, b1, b0, PackColor(th.line, 1.0f));
    }
    out.visuals.push_back({"arena.floor", floor.finish(), TrackMaterial::Barrier});
    out.roadCollision = floorCol;

    // Walls round the square.
    MeshBuilder walls("arena.walls");
    for (int side = 0; side < 4; ++side) {
        const float yaw = static_cast<float>(side) * 90.0f;
        // Each wall is laid out once in a frame where +z points outwards, then turned by a quarter
        // turn per side.
        const Quaternion q = Quaternion::Euler(0, yaw, 0);
        // Half a metre out with a thickness of 1 puts the inner face exactly on the floor's edge.
        // Vertically the box runs from -1 to wallHeight: a height of 3 gives centre 1 and size 4.
        // The buried metre leaves no gap at the floor.
        const Vector3 centre = q * Vector3{0, a.wallHeight * 0.5f - 0.5f, half + 0.5f};
        // The extra 2 m carry each wall 1 m past both corners, through the thickness of its
        // neighbours, so the corners are closed.
        const Vector3 size{a.size + 2.0f, a.wallHeight + 1.0f, 1.0f};
        walls.box(centre, q, size, PackColor(Color{0.82f, 0.82f, 0.80f}), false, 0.6f);
        for (int k = 0; k < 20; ++k) {
            const float x = -half + (static_cast<float>(k) + 0.5f) * (a.size / 20.0f);
            const Color band = k % 2 == 0 ? th.accent : Color{0.95f, 0.95f, 0.95f};
            // The panel sits 2 cm inside the wall face so the two surfaces do not flicker against
            // each other. It covers heights from wallHeight - 0.75 to wallHeight - 0.15.
            const Vector3 c = q * Vector3{x, a.wallHeight - 0.45f, half - 0.02f};
            // r is half a panel width, size / 40 against a spacing of size / 20, so neighbouring
            // panels meet. u needs no rotation because a turn about the vertical axis leaves it
            // unchanged.
            const Vector3 r = q * Vector3{a.size / 40.0f, 0, 0}, u{0, 0.3f, 0};
            // Inner face, facing the centre (-z in the wall's frame).
            walls.flatQuad(c - r - u, c - r + u, c + r + u, c + r - u, PackColor(band));
        }
        // The collider takes the same centre, rotation and size as the drawn wall, so the two must
        // be changed together. The painted panels add no collision.
        TrackBox b;
        b.center = centre;
        b.rotation = q;
        b.size = size;
        out.barrierBoxes.push_back(b);
    }
    out.visuals.push_back({"arena.walls", walls.finish(), TrackMaterial::Barrier});

    // Props.
    const Color rampTop = Color::Lerp(th.accent, Color::white(), 0.2f);
    const Color rampSide{0.55f, 0.55f, 0.58f};
    for (size_t i = 0; i < a.props.size(); ++i) {
        const ArenaProp& p = a.props[i];
        // The 2D position p.c maps to world x and z, and the prop's origin lies on the floor at
        // its centre. Profiles therefore run from -L / 2 to L / 2.
        const Matrix4x4 xf = Matrix4x4::TRS({p.c.x, 0, p.c.y}, Quaternion::Euler(0, p.heading, 0), Vector3::one());
        MeshBuilder vis(fmt::format("arena.prop.{:02}", i));
        Mesh col;
        std::vector<Vector2> prof;
        const float L = p.length, H = p.height;
        switch (p.kind) {
            case ArenaProp::Kind::Wedge:
                prof = {{-L * 0.5f, 0}, {L * 0.5f, H}};
                SweepProfile(prof, p.width, xf, rampTop, rampSide, vis, col);
                break;
            case ArenaProp::Kind::Kicker:
                for (int k = 0; k <= 8; ++k) {
                    const float t = static_cast<float>(k) / 8.0f;
                    // A parabola: level at the foot, so a car rolls on without a bump, and
                    // steepest at the lip with slope 2H / L. With L = 8 and H = 2 it is 0.5 high
                    // halfway and leaves at a slope of 0.5.
                    prof.push_back({-L * 0.5f + L * t, H * t * t});
                }
                SweepProfile(prof, p.width, xf, rampTop, rampSide, vis, col);
                break;
            case ArenaProp::Kind::QuarterPipe: {
                const float R = H;
                for (int k = 0; k <= 10; ++k) {
                    // The arc of radius H stops at 80 degrees, short of vertical. For H = 3 it
                    // ends at height 3 * (1 - cos 80) = 2.48, and the next point lifts it to 3.6.
                    const float th2 = static_cast<float>(k) / 10.0f * 80.0f * kDeg2Rad;
                    prof.push_back({-L * 0.5f + R * std::sin(th2), R * (1.0f - std::cos(th2))});
                }
                // The 1 cm step forward keeps the points advancing along the prop, so this steep
                // face still has sides of some width. For the deck that follows to run forward
                // too, L has to exceed about 0.985 * H + 0.01.
                prof.push_back({prof.back().x + 0.01f, H + 0.6f});
                prof.push_back({L * 0.5f, H + 0.6f});
                SweepProfile(prof, p.width, xf, rampTop, rampSide, vis, col);
                break;
            }
            case ArenaProp::Kind::Block: {
                const float ramp = 0.0f;
                prof = {{-L * 0.5f, H}, {L * 0.5f + ramp, H}};
                // A table-top: flat top with vertical faces; its approach ramps are separate wedges.
                const Vector3 c = xf.MultiplyPoint3x4({0, H * 0.5f, 0});
                // Centring the box at H / 2 rests it on the floor. Its size is given in the prop's
                // own axes: width across, height up, length along the heading.
                vis.box(c, Quaternion::Euler(0, p.heading, 0), {p.width, H, L}, PackColor(rampTop, 1.0f), false, 0.7f);
                MeshBuilder cb("block");
                // This second box exists for its geometry alone: only positions and indices are
                // copied, so its colour has no effect.
                cb.box(c, Quaternion::Euler(0, p.heading, 0), {p.width, H, L}, 0xFFFFFFFFu, true);
                col.positions = cb.mesh().positions;
                col.indices = cb.mesh().indices;
                break;
            }
            case ArenaProp::Kind::Loop: {
                // One full turn of a vertical loop whose exit is shifted sideways by a road
                // width (a helix), so the car does not meet its own entry. Analytic frames.
                const float R = L * 0.5f;
                const int steps = 40;
                // Entry and exit are 1.15 widths apart, leaving 0.15 of a width between them. A 6
                // m road shifts by 6.9 m, from -3.45 to 3.45, with a gap of 0.9 m.
                const float shift = p.width * 1.15f;
                auto C = [&](float t) {
                    // t = 0 is the entry at floor level, moving towards +z; t = pi is the top, at
                    // height 2R and x = 0; 2 pi is back on the floor at the shifted exit.
                    return Vector3{shift * (t / (2.0f * kPi)) - shift * 0.5f, R * (1.0f - std::cos(t)), R * std::sin(t)};
                };
                const float hw = p.width * 0.5f;
                auto addCol = [&](const Vector3& a0, const Vector3& b0, const Vector3& b1, const Vector3& a1) {
                    const uint32_t base = static_cast<uint32_t>(col.positions.size());
                    col.positions.insert(col.positions.end(), {a0, b0, b1, a1});
                    col.indices.insert(col.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                };
                for (int k = 0; k < steps; ++k) {
                    const float t0 = static_cast<float>(k) / steps * 2.0f * kPi, t1 = static_cast<float>(k + 1) / steps * 2.0f * kPi;
                    const Vector3 c0 = C(t0), c1 = C(t1);
                    // The road's width is laid along local x at every step and not square to the
                    // helix, so the surface stays level from edge to edge.
                    const Vector3 x{1, 0, 0};
                    const Vector3 a0 = xf.MultiplyPoint3x4(c0 - x * hw), a1 = xf.MultiplyPoint3x4(c0 + x * hw);
                    const Vector3 b0 = xf.MultiplyPoint3x4(c1 - x * hw), b1 = xf.MultiplyPoint3x4(c1 + x * hw);
                    const float shade = k % 2 == 0 ? 1.0f : 0.88f;
                    const Color ct{rampTop.r * shade, rampTop.g * shade, rampTop.b * shade};
                    vis.flatQuad(a0, b0, b1, a1, PackColor(ct, 1.0f));  // riding face (inside the loop)
                    // The outside skin, 0.3 m behind the riding face.
                    auto out3 = [&](float t, float xs) {
                        const Vector3 c = C(t);
                        // Points from the ring to its axis with the sideways part left out, so the
                        // skin is offset in the plane of the loop only. Its length is R, so the
                        // prop needs a length above zero for it to be normalized.
                        const Vector3 inward = Vector3{0, R, 0} - Vector3{0, c.y, c.z};
                        return xf.MultiplyPoint3x4(c + x * xs - inward.normalized() * 0.3f);
                    };
                    // The corners run the opposite way round from the riding face, so this skin is
                    // seen from outside the loop.
                    vis.flatQuad(out3(t0, -hw), out3(t0, hw), out3(t1, hw), out3(t1, -hw), PackColor(rampSide, 0.8f));
                    // Only the riding face collides; the outer skin and the legs are drawn but
                    // have no collision.
                    addCol(a0, b0, b1, a1);
                }
                // Two support legs beside the top.
                for (float sx : {-1.0f, 1.0f}) {
                    // Puts each leg clear of the road at its widest shift: for a 6 m road, 3 +
                    // 3.45 + 1.2 = 7.65 from the centre, against a road edge at 6.45. Centre
                    // height R with a box of 2R makes it reach from the floor to the top.
                    const Vector3 base = xf.MultiplyPoint3x4({sx * (hw + shift * 0.5f + 1.2f), R, 0});
                    vis.box(base, Quaternion::Euler(0, p.heading, 0), {0.8f, 2.0f * R, 0.8f}, PackColor(rampSide, 0.8f), false, 0.6f);
                }
                break;
            }
        }
        // Braced initialisers are evaluated left to right, so the name is read before finish() is
        // called on the builder.
        out.visuals.push_back({vis.mesh().name, vis.finish(), TrackMaterial::Barrier});
        if (!col.indices.empty()) out.propColliders.push_back(Finish(col, fmt::format("arena.prop.{:02}.collision", i)));
    }

    // Grandstands outside the south and north walls, facing in; lamp masts at the corners.
    PropKit kit(th);
    // Lamp glow is gathered apart from the solid parts because it is drawn with a different
    // material. Each builder merges its copies into a single mesh.
    MeshBuilder stands("arena.stands"), glow("arena.glow");
    for (int side : {0, 2}) {
        const Quaternion q = Quaternion::Euler(0, static_cast<float>(side) * 90.0f + 180.0f, 0);
        // Five stands per side at a spacing of 34 m, from -68 to 68. This spread is fixed and does
        // not follow the arena's size.
        for (int k = -2; k <= 2; ++k) {
            const Vector3 at = Quaternion::Euler(0, static_cast<float>(side) * 90.0f, 0) *
                               Vector3{static_cast<float>(k) * 34.0f, 0, -(half + 12.0f)};
            // The half turn here cancels the one in q, leaving a yaw of side * 90. For side 0,
            // placed at negative z, local +z then points into the arena.
            const Matrix4x4 m = Matrix4x4::TRS(at, q * Quaternion::Euler(0, 180.0f, 0), Vector3::one());
            stands.append(*kit.get(PropType::Stand).mesh, m);
        }
    }
    for (int cidx = 0; cidx < 4; ++cidx) {
        // Bit 0 of the index picks the x side and bit 1 the z side, which visits all four corners.
        const float sx = (cidx & 1) ? 1.0f : -1.0f, sz = (cidx & 2) ? 1.0f : -1.0f;
        const Vector3 at{sx * (half + 4.0f), 0, sz * (half + 4.0f)};
        // Yaw 0 looks along +z, so atan2 of the negated x and z turns the mast towards the centre:
        // the corner with both negative gets 45 degrees.
        const float yaw = std::atan2(-at.x, -at.z) * kRad2Deg;
        const Matrix4x4 m = Matrix4x4::TRS(at, Quaternion::Euler(0, yaw, 0), Vector3{2.0f, 2.0f, 2.0f});
        stands.append(*kit.get(PropType::Lamp).mesh, m);
        // Uses the mast's own matrix, including the double scale, so the glow stays on its lamp.
        glow.append(*kit.get(PropType::Lamp).glow, m);
    }
    out.visuals.push_back({"scenery.stands", stands.finish(), TrackMaterial::Scenery});
    if (!glow.empty()) out.visuals.push_back({"glow.lamps", glow.finish(), TrackMaterial::Glow});
}

}  // namespace lap::content
