// Scenery placement: Poisson-disk points beside the road, typed by the theme's densities, plus
// props that follow the road (lamps, grandstands, city blocks). Instances are merged per sector.
#include "content/scenery/MeshBuilder.h"
#include "content/scenery/PropKit.h"
#include "content/textures/ContentNoise.h"
#include "content/tracks/TrackParts.h"
#include "platform/core/Mathf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lap::content {

namespace {

// Eases from 0 at e0 to 1 at e1, flat at both ends; e0 and e1 must differ. With 25 and 110, x =
// 67.5 gives t = 0.5 and a result of 0.5.
float Smoothstep(float e0, float e1, float x) {
    const float t = Clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Bridson's Poisson-disk sampling of the part of a rectangle where `keep` holds: no two points
// closer than r. The kept part may be a band or several pieces: the sampling is seeded again from
// the first empty kept cell in scan order until every piece is filled. `keptArea` is its area (m^2).
template <typename Keep>
std::vector<Vector2> PoissonDisk(float x0, float z0, float w, float h, float r, Pcg32& rng, const Keep& keep, float& keptArea) {
    // A cell's diagonal equals r, so two points at least r apart cannot share a cell and one index
    // per cell is enough; -1 marks an empty cell.
    const float cell = r / std::sqrt(2.0f);
    const int gw = static_cast<int>(std::ceil(w / cell)), gh = static_cast<int>(std::ceil(h / cell));
    std::vector<int> grid(static_cast<size_t>(gw) * gh, -1);
    std::vector<Vector2> pts, active;
    auto cellOf = [&](const Vector2& p, int& cx, int& cz) {
        cx = std::clamp(static_cast<int>((p.x - x0) / cell), 0, gw - 1);
        cz = std::clamp(static_cast<int>((p.y - z0) / cell), 0, gh - 1);
    };
    const float r2 = r * r;
    // Two cells each way are enough: a point three cells off is more than two cell widths away,
    // about 1.41 r, and cannot conflict.
    auto clear = [&](const Vector2& p) {
        int cx, cz;
        cellOf(p, cx, cz);
        for (int j = std::max(0, cz - 2); j <= std::min(gh - 1, cz + 2); ++j)
            for (int i = std::max(0, cx - 2); i <= std::min(gw - 1, cx + 2); ++i) {
                const int q = grid[static_cast<size_t>(j) * gw + i];
                if (q >= 0 && (pts[static_cast<size_t>(q)] - p).sqrMagnitude() < r2) return false;
            }
        return true;
    };
    auto add = [&](const Vector2& p) {
        int cx, cz;
        cellOf(p, cx, cz);
        // Stores the index the point is about to get, so this must come before the push_back.
        grid[static_cast<size_t>(cz) * gw + cx] = static_cast<int>(pts.size());
        pts.push_back(p);
        active.push_back(p);
    };
    int keptCells = 0;
    for (int c = 0; c < gw * gh; ++c) {
        const Vector2 centre{x0 + (static_cast<float>(c % gw) + 0.5f) * cell, z0 + (static_cast<float>(c / gw) + 0.5f) * cell};
        if (centre.x >= x0 + w || centre.y >= z0 + h || !keep(centre)) continue;
        // Counted before the occupied test, so keptArea covers the whole kept region and not just
        // the cells that receive a seed.
        ++keptCells;
        if (grid[static_cast<size_t>(c)] >= 0 || !clear(centre)) continue;
        add(centre);
        while (!active.empty()) {
            const size_t pick = static_cast<size_t>(rng.range(0, static_cast<int>(active.size())));
            const Vector2 base = active[pick];
            bool placed = false;
            // Candidates lie between r and 2r from the base. A base that places one stays active
            // and may be picked again; after 20 failures it is retired.
            for (int attempt = 0; attempt < 20; ++attempt) {
                const float a = rng.unit() * 2.0f * kPi;
                const float d = r * (1.0f + rng.unit());
                const Vector2 p{base.x + std::cos(a) * d, base.y + std::sin(a) * d};
                if (p.x < x0 || p.y < z0 || p.x >= x0 + w || p.y >= z0 + h || !keep(p) || !clear(p)) continue;
                add(p);
                placed = true;
                break;
            }
            if (!placed) {
                // Swapping with the last entry removes the point in constant time; the order of
                // the active list does not matter, as picks are random.
                active[pick] = active.back();
                active.pop_back();
            }
        }
    }
    // Each cell covers r * r / 2, which is 18 m^2 for r = 6, so the area is an estimate in whole
    // cells.
    keptArea = static_cast<float>(keptCells) * cell * cell;
    return pts;
}

// The meshes of one sector: near for the props always wanted, far for those placed as optional,
// and glow for the emissive parts of both.
struct Sector {
    std::unique_ptr<MeshBuilder> near, far, glow;
};

}  // namespace

// Places props in a fixed order: lamps, stands and city blocks along the road first, then the
// scattered ones, which must avoid the stands and blocks recorded in placedBig. Each accepted prop
// is appended to its sector's meshes, and the non-empty meshes are handed to out at the end. A
// null or empty line means the arena; layout is read only for a circuit and must then be valid
// with at least one chunk.
void BuildScenery(const TrackData& track, const Centreline* line, const RoadLayout* layout,
                  const std::vector<WaypointInfo>& waypoints, const TerrainGrid& g, const std::vector<KeepOut>& keepOut,
                  PartsOut& out) {
    const ThemeDef& th = track.theme;
    PropKit kit(th);
    // Seeded from the track, so the same track data gives the same scenery. Adding or reordering
    // draws on this generator changes the props that follow.
    Pcg32 rng(LayerSeed(track.seed, "scenery"));
    const bool circuit = line != nullptr && line->size() > 0;
    const float sh = track.shoulder;
    // The widest half road including shoulder. edgeDistance subtracts it everywhere, so on
    // narrower stretches it understates the real gap and props keep further off.
    float maxHalf = 0.0f;
    if (circuit)
        for (const TrackSample& s : line->samples) maxHalf = std::max(maxHalf, s.width * 0.5f + sh);
    const float arenaHalf = track.arenaDef.size * 0.5f;

    // Sectors: one per road chunk and side for a circuit (tight bounds for culling), a 4 x 4 grid
    // for the arena.
    const int sectorCount = circuit ? layout->chunks * 2 : 16;
    std::vector<Sector> sectors(static_cast<size_t>(sectorCount));
    for (int i = 0; i < sectorCount; ++i) {
        sectors[static_cast<size_t>(i)].near = std::make_unique<MeshBuilder>(fmt::format("scenery.{:02}", i));
        sectors[static_cast<size_t>(i)].far = std::make_unique<MeshBuilder>(fmt::format("scenery.{:02}.b", i));
        sectors[static_cast<size_t>(i)].glow = std::make_unique<MeshBuilder>(fmt::format("glow.{:02}", i));
    }
    const float chunkLen = circuit ? line->length / static_cast<float>(layout->chunks) : 1.0f;
    // Returns a sector index, or -1 when the grid knows no nearest sample. With chunks of 100 m, a
    // point right of the road at 250 m falls in chunk 2 and sector 5. The min keeps a sample at
    // the very end of the lap inside the last chunk.
    auto sectorOf = [&](const Vector2& p) {
        if (circuit) {
            const int i = g.nearestAt(p.x, p.y);
            if (i < 0) return -1;
            const TrackSample& s = line->samples[static_cast<size_t>(i)];
            const int chunk = std::min(layout->chunks - 1, static_cast<int>(s.s / chunkLen));
            const bool right = (p.x - s.position.x) * s.right.x + (p.y - s.position.z) * s.right.z > 0.0f;
            return chunk * 2 + (right ? 1 : 0);
        }
        // The 4 x 4 grid reaches 200 m beyond each arena side, more than the 140 m scatter band.
        // An arena of 200 m gives cells of 150 m, so x = 100 falls in column 2.
        const float span = track.arenaDef.size + 400.0f;
        const int cx = std::clamp(static_cast<int>((p.x + span * 0.5f) / (span / 4.0f)), 0, 3);
        const int cz = std::clamp(static_cast<int>((p.y + span * 0.5f) / (span / 4.0f)), 0, 3);
        return cz * 4 + cx;
    };
    // Distance from a plan point to the road edge (circuit) or the arena wall (outside > 0).
    auto edgeDistance = [&](const Vector2& p) {
        if (circuit) return g.distanceAt(p.x, p.y) - maxHalf;
        // The larger coordinate is used because the arena is square. For a size of 200, the point
        // (130, 40) gives 130 - 100 - 1 = 29; points inside come out negative.
        return std::max(std::fabs(p.x), std::fabs(p.y)) - arenaHalf - 1.0f;
    };
    size_t instances = 0;
    // Appends one prop to its sector, or drops it when it has none. It does no clearance tests;
    // callers make them first. The prop is sunk 5 cm so its base does not hover on uneven ground,
    // and glow parts are added untinted.
    auto place = [&](PropType type, int variant, const Vector2& p, float yawDeg, float scale, const Color& tint, bool optional) {
        const int sec = sectorOf(p);
        if (sec < 0) return;
        const PropMesh& pm = kit.get(type, variant);
        const float y = g.heightAt(p.x, p.y);
        const Matrix4x4 xf = Matrix4x4::TRS({p.x, y - 0.05f, p.y}, Quaternion::Euler(0, yawDeg, 0), {scale, scale, scale});
        Sector& s = sectors[static_cast<size_t>(sec)];
        (optional ? s.far : s.near)->append(*pm.mesh, xf, tint);
        if (pm.glow && !pm.glow->indices.empty()) s.glow->append(*pm.glow, xf);
        ++instances;
    };
    auto blocked = [&](const Vector2& p, float radius) {
        for (const Exclusion& e : track.exclusion)
            if ((p - e.c).magnitude() < e.r + radius) return true;
        for (const KeepOut& k : keepOut)
            if ((p - k.c).magnitude() < k.r + radius) return true;
        // Ground less than 0.4 m above the water level counts as water, which keeps props off the
        // shoreline too.
        if (th.hasWater && g.heightAt(p.x, p.y) < th.waterLevel + 0.4f) return true;
        return false;
    };
    // Road frame at the nearest sample (for props that face the road).
    auto facingYaw = [&](const Vector2& p) {
        if (!circuit) {
            // Face the arena centre.
            return std::atan2(-p.x, -p.y) * kRad2Deg;
        }
        const int i = g.nearestAt(p.x, p.y);
        if (i < 0) return 0.0f;
        const Vector3 c = line->samples[static_cast<size_t>(i)].position;
        return std::atan2(c.x - p.x, c.z - p.y) * kRad2Deg;
    };

    // 1. Props that follow the road.
    bool wantLamps = false, wantStands = false;
    for (const ThemeDef::Scenery& sc : th.scenery) {
        wantLamps = wantLamps || sc.type == "lamp";
        wantStands = wantStands || sc.type == "stand";
    }
    std::vector<KeepOut> placedBig;  // stands and blocks already placed (keep Poisson props off them)
    if (circuit) {
        const size_t n = line->size();
        if (wantLamps) {
            // Converts a 36 m spacing to samples, 18 for a sample step of 2 m. The minimum of 1
            // keeps the loop advancing when the step is very long.
            const long every = std::max<long>(1, std::lround(36.0f / line->ds));
            for (size_t i = 0; i < n; i += static_cast<size_t>(every)) {
                const TrackSample& s = line->samples[i];
                const float side = (i / static_cast<size_t>(every)) % 2 == 0 ? 1.0f : -1.0f;
                // The right vector is flattened to the ground plane and renormalised, so banking
                // does not shorten the offset from the road.
                const Vector3 at = s.position + Vector3{s.right.x, 0, s.right.z}.normalized() * (side * (s.width * 0.5f + sh + 2.2f));
                const Vector2 p{at.x, at.z};
                // The point is beside its own sample, but another stretch of the track may pass
                // close by. distanceAt catches that, with 0.7 m of slack below the 2.2 m offset.
                if (g.distanceAt(p.x, p.y) < s.width * 0.5f + sh + 1.5f || blocked(p, 0.5f)) continue;
                place(PropType::Lamp, 0, p, facingYaw(p), 1.0f, Color::white(), false);
            }
        }
        // Grandstands: two beside the finish on every circuit; along the straights where wanted.
        auto stand = [&](float s0, float sideSign) {
            const TrackSample s = line->sampleAt(s0);
            const Vector3 rp = Vector3{s.right.x, 0, s.right.z}.normalized();
            const Vector3 at = s.position + rp * (sideSign * (s.width * 0.5f + sh + 9.0f));
            const Vector2 p{at.x, at.z};
            if (g.distanceAt(p.x, p.y) < s.width * 0.5f + sh + 6.0f || blocked(p, 12.0f)) return;
            // Stands must be at least 16 + 15 = 31 m apart. The pair at the finish is 36 m apart
            // and the row along the straights steps by 34 m, so neighbours fit on straight road.
            for (const KeepOut& k : placedBig)
                if ((p - k.c).magnitude() < k.r + 15.0f) return;
            // The stand's +z faces the road: yaw so +z points along -right*side.
            const Vector3 face = rp * -sideSign;
            place(PropType::Stand, 0, p, std::atan2(face.x, face.z) * kRad2Deg, 1.0f, Color::white(), false);
            placedBig.push_back({p, 16.0f});
        };
        stand(track.finishS - 22.0f, -1.0f);
        stand(track.finishS + 14.0f, -1.0f);
        if (wantStands) {
            for (float s0 = 40.0f; s0 < line->length - 40.0f; s0 += 34.0f) {
                const TrackSample s = line->sampleAt(track.finishS + s0);
                // Only nearly straight road takes a stand: bends with a radius under 400 m are
                // skipped.
                if (std::fabs(s.curvature) > 1.0f / 400.0f) continue;
                stand(track.finishS + s0, -1.0f);
            }
        }
        // City blocks along the streets.
        float buildingDensity = 0.0f;
        for (const ThemeDef::Scenery& sc : th.scenery)
            if (sc.type == "building") buildingDensity = sc.density;
        if (th.night && buildingDensity >= 5.0f) {
            // A separate generator, so changes to the city blocks do not shift the random draws of
            // the scattered props.
            Pcg32 brng(LayerSeed(track.seed, "blocks"));
            for (float s0 = 0.0f; s0 < line->length; s0 += 26.0f) {
                const TrackSample s = line->sampleAt(s0);
                if (std::fabs(s.curvature) > 1.0f / 60.0f) continue;
                const Vector3 rp = Vector3{s.right.x, 0, s.right.z}.normalized();
                for (float sideSign : {-1.0f, 1.0f}) {
                    const float lateral = s.width * 0.5f + sh + 11.0f + brng.range(0.0f, 4.0f);
                    const Vector3 at = s.position + rp * (sideSign * lateral);
                    const Vector2 p{at.x, at.z};
                    const int variant = brng.range(0, PropKit::kVariants);
                    const PropType type = brng.unit() < 0.18f ? PropType::Tower : PropType::Building;
                    const float radius = kit.get(type, variant).radius;
                    // The centre is 11 to 15 m beyond the shoulder and needs radius + 2 m, so a
                    // block of radius 9 fits beside its own straight at any offset, while a larger
                    // one depends on the draw.
                    if (g.distanceAt(p.x, p.y) < s.width * 0.5f + sh + radius + 2.0f || blocked(p, radius)) continue;
                    bool clash = false;
                    for (const KeepOut& k : placedBig) clash = clash || (p - k.c).magnitude() < k.r + radius;
                    if (clash) continue;
                    const float yaw = std::atan2(s.tangent.x, s.tangent.z) * kRad2Deg;
                    place(type, variant, p, yaw, 1.0f, Color::white(), false);
                    placedBig.push_back({p, radius});
                }
            }
        }
    }

    // 2. Poisson-disk props by density.
    struct Weighted {
        PropType type;
        float density;
    };
    std::vector<Weighted> mix;
    float total = 0.0f;
    for (const ThemeDef::Scenery& sc : th.scenery) {
        PropType t;
        // Lamps and stands are handled above and must not be scattered as well. Unknown types are
        // skipped without an error.
        if (!PropTypeFromName(sc.type, t) || t == PropType::Lamp || t == PropType::Stand || sc.density <= 0.0f) continue;
        mix.push_back({t, sc.density});
        total += sc.density;
    }
    if (total > 0.0f) {
        // nx and nz count grid points, so the span is one cell fewer in each direction.
        const float x1 = g.x0 + static_cast<float>(g.nx - 1) * g.cell, z1 = g.z0 + static_cast<float>(g.nz - 1) * g.cell;
        const float r = 6.0f;
        // How far from the road props thin out to nothing: only that band is sampled.
        const float bandStart = circuit ? 25.0f : 30.0f, bandEnd = circuit ? 110.0f : 140.0f;
        float area = 0.0f;
        std::vector<Vector2> pts = PoissonDisk(g.x0, g.z0, x1 - g.x0, z1 - g.z0, r, rng,
                                               [&](const Vector2& p) { return edgeDistance(p) < bandEnd; }, area);
        const float pointDensity = static_cast<float>(pts.size()) / std::max(area, 1.0f);  // per m^2
        // Thins the points to the theme's density, given per 10000 m^2. A total of 60 wants 0.006
        // per m^2; if the sampling gave 0.018, a third are accepted. The clamp means densities
        // beyond what 6 m spacing allows are capped.
        const float accept = Clamp((total / 10000.0f) / std::max(pointDensity, 1e-6f), 0.0f, 1.0f);
        // Braking zones keep their inside sight line clear.
        std::vector<const WaypointInfo*> brakes;
        for (const WaypointInfo& w : waypoints)
            if (w.brake) brakes.push_back(&w);
        for (const Vector2& p : pts) {
            // The random values are drawn before any rejection, so each point uses the same number
            // and a changed clearance test leaves the later points' values alone.
            const float u = rng.unit(), pick = rng.unit() * total;
            const float yaw = rng.unit() * 360.0f, sc = rng.range(0.8f, 1.3f), tintV = rng.range(0.85f, 1.1f);
            const int variant = rng.range(0, PropKit::kVariants);
            const float de = edgeDistance(p);
            const float band = 1.0f - Smoothstep(bandStart, bandEnd, de);
            // band is 1 near the road and 0 at bandEnd, where no u can pass.
            if (u >= accept * band) continue;
            float acc = 0.0f;
            // Picks by cumulative density: with 30 and 10, a pick of 34 passes the first and takes
            // the second. The last type is the fallback should rounding bring pick up to total.
            PropType type = mix.back().type;
            for (const Weighted& w : mix) {
                acc += w.density;
                if (pick < acc) {
                    type = w.type;
                    break;
                }
            }
            const PropMesh& pm = kit.get(type, variant);
            const float radius = pm.radius * sc;
            // Also removes the points sampled on the road or inside the arena, where de is
            // negative.
            if (de < 6.0f + radius) continue;
            if (blocked(p, radius)) continue;
            bool clash = false;
            for (const KeepOut& k : placedBig) clash = clash || (p - k.c).magnitude() < k.r + radius;
            if (clash) continue;
            if (circuit) {
                bool inside = false;
                for (const WaypointInfo* w : brakes) {
                    const Vector2 d{p.x - w->position.x, p.y - w->position.z};
                    // Only braking points within 45 m matter. Positive curvature takes the right
                    // side as the inside of the turn, negative the left, and a prop on that side
                    // is dropped.
                    if (d.sqrMagnitude() > 45.0f * 45.0f) continue;
                    const size_t si = line->indexAt(w->s);
                    const TrackSample& s = line->samples[si];
                    const float sideOfTurn = s.curvature >= 0.0f ? 1.0f : -1.0f;
                    if ((d.x * s.right.x + d.y * s.right.z) * sideOfTurn > 0.0f) inside = true;
                }
                if (inside) continue;
            }
            // These types face the road at full scale and without tint, instead of taking the
            // random yaw, scale and brightness. Containers of an odd variant are turned a further
            // 90 degrees.
            const bool aligned = type == PropType::Building || type == PropType::Tower || type == PropType::Container ||
                                 type == PropType::Crane;
            const float yawUse = aligned ? facingYaw(p) + (type == PropType::Container ? 90.0f * static_cast<float>(variant % 2) : 0.0f)
                                         : yaw;
            const float scaleUse = aligned ? 1.0f : sc;
            const Color tint = aligned ? Color::white() : Color{tintV, tintV, tintV, 1.0f};
            // Beyond 40 m, the props whose u is in the upper half of the accepted range are
            // optional. For a limit of 0.3, u = 0.2 goes to the far mesh and u = 0.1 to the near
            // one.
            place(type, variant, p, yawUse, scaleUse, tint, de > 40.0f && u > accept * band * 0.5f);
        }
    }

    for (int i = 0; i < sectorCount; ++i) {
        Sector& s = sectors[static_cast<size_t>(i)];
        // finish() empties the builder, so it is called once per mesh and the results are tested
        // for content afterwards. Empty meshes are not passed on.
        auto n = s.near->finish();
        auto f = s.far->finish();
        auto gl = s.glow->finish();
        if (!n->indices.empty()) out.visuals.push_back({n->name, n, TrackMaterial::Scenery});
        if (!f->indices.empty()) out.visuals.push_back({f->name, f, TrackMaterial::Scenery});
        if (!gl->indices.empty()) out.visuals.push_back({gl->name, gl, TrackMaterial::Glow});
    }
    out.sceneryInstances += instances;
}

}  // namespace lap::content
