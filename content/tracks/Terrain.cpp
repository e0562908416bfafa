/*
 * Makes the ground around a track, first as a grid of heights and then as the meshes that are
 * drawn and driven on. BuildTerrain lays noise hills that follow the road's height, presses the
 * road into the nodes near it and returns the grid by value. BuildTerrainMeshes reads that grid,
 * cuts it into tiles that get coarser away from the road, and adds them to PartsOut with a
 * collision mesh and, if the theme has it, a water plane. Ground collision already in PartsOut is
 * welded to the terrain's, so parts meant to be joined have to be added first.
 */
#include "content/scenery/MeshBuilder.h"
#include "content/textures/ContentNoise.h"
#include "content/tracks/TrackParts.h"
#include "platform/core/Mathf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lap::content {

namespace {

// Eases from 0 at e0 to 1 at e1 and is level at both ends, so blends start and stop without a
// crease. Values outside the range are held at 0 or 1. The two edges must differ, since their
// difference is the divisor. Example: for edges 10 and 35, x = 16.25 gives t = 0.25 and a result
// of about 0.16.
float Smoothstep(float e0, float e1, float x) {
    const float t = Clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Reads one layer of the grid between its nodes. Points outside the grid take the value at the
// nearest border, and an empty layer or a grid under two nodes wide gives 0.
float Bilinear(const std::vector<float>& v, const TerrainGrid& g, float x, float z) {
    if (g.nx < 2 || g.nz < 2 || v.empty()) return 0.0f;
    // The upper limit stops just short of the last node so that ix + 1 stays inside the row: with
    // nx = 5, fx ends at 3.999, ix at 3, and node 4 still exists.
    const float fx = Clamp((x - g.x0) / g.cell, 0.0f, static_cast<float>(g.nx - 1) - 1e-3f);
    const float fz = Clamp((z - g.z0) / g.cell, 0.0f, static_cast<float>(g.nz - 1) - 1e-3f);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    const float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
    // Layers are stored row by row along x, so node (a, b) sits at b * nx + a. The height, noise,
    // roadDist and nearest layers share this order.
    auto at = [&](int a, int b) { return v[static_cast<size_t>(b) * g.nx + a]; };
    const float h0 = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * tx;
    const float h1 = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * tx;
    return h0 + (h1 - h0) * tz;
}

}  // namespace

float TerrainGrid::heightAt(float x, float z) const { return Bilinear(height, *this, x, z); }
float TerrainGrid::distanceAt(float x, float z) const { return Bilinear(roadDist, *this, x, z); }
float TerrainGrid::noiseAt(float x, float z) const { return Bilinear(noise, *this, x, z); }
// Sample indices cannot be blended, so this takes the closest node instead of interpolating. The
// result is -1 for an empty grid, for a node no road sample reached, and everywhere in an arena;
// callers must test for it before indexing.
int TerrainGrid::nearestAt(float x, float z) const {
    if (nearest.empty() || nx < 1 || nz < 1) return -1;
    const int ix = static_cast<int>(std::lround(Clamp((x - x0) / cell, 0.0f, static_cast<float>(nx - 1))));
    const int iz = static_cast<int>(std::lround(Clamp((z - z0) / cell, 0.0f, static_cast<float>(nz - 1))));
    return nearest[static_cast<size_t>(iz) * nx + ix];
}

// A null line means an arena: a square of half size arenaHalf around the origin. Otherwise the
// grid covers the bounds of the centre line plus a margin. The natural ground is worked out first
// in base, because both the arena walls and the road are then blended against it.
TerrainGrid BuildTerrain(const TrackData& track, const Centreline* line, float arenaHalf) {
    const ThemeDef& th = track.theme;
    TerrainGrid g;
    g.cell = kTerrainCell;
    float minX, maxX, minZ, maxZ;
    float roadMinY = 0.0f;
    if (line != nullptr && line->size() > 0) {
        minX = maxX = line->samples[0].position.x;
        minZ = maxZ = line->samples[0].position.z;
        roadMinY = line->samples[0].position.y;
        for (const TrackSample& s : line->samples) {
            minX = std::min(minX, s.position.x);
            maxX = std::max(maxX, s.position.x);
            minZ = std::min(minZ, s.position.z);
            maxZ = std::max(maxZ, s.position.z);
            roadMinY = std::min(roadMinY, s.position.y);
        }
    } else {
        minX = minZ = -arenaHalf;
        maxX = maxZ = arenaHalf;
    }
    const float margin = 240.0f;
    const int tileCells = static_cast<int>(kTerrainTile / kTerrainCell);
    // Rounds the cell count up to whole tiles, because the mesh pass divides by the tile size and
    // would leave a leftover strip undrawn. Example: if a tile had 16 cells, a span of 37 would
    // become 48.
    auto span = [&](float lo, float hi) {
        const int cells = static_cast<int>(std::ceil((hi - lo + 2.0f * margin) / g.cell));
        return ((cells + tileCells - 1) / tileCells) * tileCells;
    };
    const int cx = span(minX, maxX), cz = span(minZ, maxZ);
    // There is one more node than there are cells, since both borders carry nodes.
    g.nx = cx + 1;
    g.nz = cz + 1;
    const float midX = (minX + maxX) * 0.5f, midZ = (minZ + maxZ) * 0.5f;
    // Snapping the origin down to a multiple of the cell puts nodes on whole cell positions in the
    // world. This shifts the grid by less than one cell from the exact middle.
    g.x0 = std::floor((midX - static_cast<float>(cx) * g.cell * 0.5f) / g.cell) * g.cell;
    g.z0 = std::floor((midZ - static_cast<float>(cz) * g.cell * 0.5f) / g.cell) * g.cell;
    const size_t count = static_cast<size_t>(g.nx) * static_cast<size_t>(g.nz);
    g.height.assign(count, 0.0f);
    g.noise.assign(count, 0.0f);
    // The large distance lets the first sample within reach win the comparison in the stamping
    // loop. Nodes that no sample reaches keep it, together with a nearest index of -1.
    g.roadDist.assign(count, 1e4f);
    g.nearest.assign(count, -1);
    const uint32_t seed = static_cast<uint32_t>(LayerSeed(track.seed, "terrain"));
    // The result is a plan position: its y member holds the world z.
    auto nodePos = [&](int ix, int iz) { return Vector2{g.x0 + static_cast<float>(ix) * g.cell, g.z0 + static_cast<float>(iz) * g.cell}; };

    // Ground far from the road follows the road's height (inverse-distance weights over a thinned
    // set of samples), so a climbing road runs along a hillside rather than on a tower.
    std::vector<Vector3> anchors;
    // Sample 0 is included whatever the length, so a line with samples gives at least one anchor
    // and the weight sum below cannot be zero.
    if (line != nullptr)
        for (size_t i = 0; i < line->size(); i += 8) anchors.push_back(line->samples[i].position);
    const float f = th.noiseFrequency;
    std::vector<float> base(count, 0.0f);
    // The weights vary over tens of metres: the followed height is worked out on every other node
    // (16 m apart) and interpolated between them, a quarter of the work of every node.
    const int fnx = (g.nx + 2) / 2, fnz = (g.nz + 2) / 2;
    // The coarse grid reaches at least as far as the last fine node: nx = 17 gives 9 coarse nodes,
    // the last of them at fine node 16.
    std::vector<float> followed(static_cast<size_t>(fnx) * static_cast<size_t>(fnz), 0.0f);
    if (!anchors.empty())
        for (int jz = 0; jz < fnz; ++jz)
            for (int jx = 0; jx < fnx; ++jx) {
                const Vector2 q = nodePos(2 * jx, 2 * jz);
                float sw = 0.0f, sy = 0.0f;
                for (const Vector3& a : anchors) {
                    const float dx = q.x - a.x, dz = q.y - a.z;
                    // The added 1600 is 40 m squared. It keeps the weight finite on top of an
                    // anchor and smooths the result: an anchor at the node weighs 1/1600, one 40 m
                    // away 1/3200, half as much.
                    const float w = 1.0f / (dx * dx + dz * dz + 1600.0f);
                    sw += w;
                    sy += w * a.y;
                }
                followed[static_cast<size_t>(jz) * fnx + jx] = sy / sw;
            }
    auto followAt = [&](int ix, int iz) {
        // Capping at fnx - 2 keeps the right and lower neighbours in range. Even nodes get a blend
        // of 0 and odd ones 0.5; the last node gets 1 instead, as with ix = 16 and fnx = 9, where
        // jx is 7 and tx = 0.5 * (16 - 14).
        const int jx = std::min(ix / 2, fnx - 2), jz = std::min(iz / 2, fnz - 2);
        const float tx = 0.5f * static_cast<float>(ix - 2 * jx), tz = 0.5f * static_cast<float>(iz - 2 * jz);
        const float* row0 = &followed[static_cast<size_t>(jz) * fnx + jx];
        const float* row1 = row0 + fnx;
        return (row0[0] * (1.0f - tx) + row0[1] * tx) * (1.0f - tz) + (row1[0] * (1.0f - tx) + row1[1] * tx) * tz;
    };
    for (int iz = 0; iz < g.nz; ++iz) {
        for (int ix = 0; ix < g.nx; ++ix) {
            const Vector2 q = nodePos(ix, iz);
            const float follow = anchors.empty() ? 0.0f : followAt(ix, iz);
            const float n = th.noiseAmplitude * Fbm(q.x * f, q.y * f, th.noiseOctaves, seed);
            // The tilt is measured from the middle of the track, so it adds nothing there and
            // grows towards the borders.
            const float tilt = th.noiseTilt.x * (q.x - midX) + th.noiseTilt.y * (q.y - midZ);
            base[static_cast<size_t>(iz) * g.nx + ix] = follow + th.noiseBase + n + tilt + (line ? 0.0f : roadMinY);
        }
    }

    if (line == nullptr) {
        // Arena: flat inside the walls (0.3 m under the floor), hills rising outside.
        for (int iz = 0; iz < g.nz; ++iz) {
            for (int ix = 0; ix < g.nx; ++ix) {
                const Vector2 q = nodePos(ix, iz);
                // Distance outside the square wall, negative inside. With arenaHalf = 50 a node at
                // (58, 20) gives 8, which is still on the flat part, as the rise starts 12 m out
                // and ends at 80 m.
                const float d = std::max(std::fabs(q.x), std::fabs(q.y)) - arenaHalf;
                const size_t k = static_cast<size_t>(iz) * g.nx + ix;
                // Lifting the hills to at least 4 m keeps the fully risen ground above the arena
                // floor, even where the noise dips below zero.
                const float far = std::max(0.0f, base[k]) + 4.0f;
                g.roadDist[k] = std::max(0.0f, d);
                g.height[k] = -kTerrainDrop + (far + kTerrainDrop) * Smoothstep(12.0f, 80.0f, d);
                g.noise[k] = g.height[k];
            }
        }
        return g;
    }

    // Stamp the road into the nodes around each sample.
    float maxHalf = 0.0f;
    for (const TrackSample& s : line->samples) maxHalf = std::max(maxHalf, s.width * 0.5f + track.shoulder);
    // Both distances count from the outer edge of the shoulder: up to 10 m out the ground keeps to
    // the road's level, and from 35 m on it is natural ground.
    const float blendFrom = 10.0f, blendTo = 35.0f;
    // Distances (for scenery bands and sectors) reach 230 m; heights only matter within the blend.
    const float radius = std::max(230.0f, maxHalf + std::max(blendTo, th.valleyHeight != 0.0f ? th.valleyTo : 0.0f) + g.cell);
    std::vector<float> edgeH(count, 0.0f), edgeHalf(count, 0.0f);
    std::vector<uint8_t> stamped(count, 0);
    const float sh = track.shoulder;
    for (size_t i = 0; i < line->size(); ++i) {
        const TrackSample& s = line->samples[i];
        const float hs = s.width * 0.5f + sh;
        // A bridge stretch standing clear of the ground leaves the ground alone (and the road it
        // crosses keeps the terrain beneath).
        if (line->bridge[i]) {
            // The ground under the bridge is read at the node just below the sample in x and z;
            // clamping keeps the index inside the grid.
            const float gx = Clamp((s.position.x - g.x0) / g.cell, 0.0f, static_cast<float>(g.nx - 1));
            const float gz = Clamp((s.position.z - g.z0) / g.cell, 0.0f, static_cast<float>(g.nz - 1));
            const float ground = base[static_cast<size_t>(gz) * g.nx + static_cast<size_t>(gx)];
            // Bridge samples 1.5 m or less above the ground are stamped like ordinary road, so the
            // ends of a bridge still meet the land.
            if (s.position.y - ground > 1.5f) continue;
        }
        // On a banked road the right vector is shorter in plan. Normalising it gives true plan
        // distances, and the floor of 0.3 keeps a nearly vertical one from blowing up the
        // divisions.
        Vector3 rp{s.right.x, 0.0f, s.right.z};
        const float planLen = std::max(0.3f, rp.magnitude());
        rp = rp / planLen;
        const int ix0 = std::max(0, static_cast<int>(std::floor((s.position.x - radius - g.x0) / g.cell)));
        const int ix1 = std::min(g.nx - 1, static_cast<int>(std::ceil((s.position.x + radius - g.x0) / g.cell)));
        const int iz0 = std::max(0, static_cast<int>(std::floor((s.position.z - radius - g.z0) / g.cell)));
        const int iz1 = std::min(g.nz - 1, static_cast<int>(std::ceil((s.position.z + radius - g.z0) / g.cell)));
        for (int iz = iz0; iz <= iz1; ++iz) {
            for (int ix = ix0; ix <= ix1; ++ix) {
                const Vector2 q = nodePos(ix, iz);
                const float dx = q.x - s.position.x, dz = q.y - s.position.z;
                const float d = std::sqrt(dx * dx + dz * dz);
                const size_t k = static_cast<size_t>(iz) * g.nx + ix;
                // Each node belongs to its closest sample, and on a tie the earlier one stays. The
                // distance, index, edge height, half width and stamp below are written together so
                // that they describe the same sample.
                if (d >= g.roadDist[k]) continue;
                g.roadDist[k] = d;
                g.nearest[k] = static_cast<int32_t>(i);
                // Clamping to the half width means that ground beyond the shoulder continues at
                // the height of the road's edge instead of following the banking outwards.
                const float lat = Clamp(dx * rp.x + dz * rp.z, -hs, hs);
                // Dividing by planLen turns the plan offset into a distance along the banked
                // surface. Example: with right = (0.8, 0.6, 0) an offset of 4 m is 5 m along the
                // slope, so the edge lies 3 m higher than the centre.
                edgeH[k] = s.position.y + s.right.y * (lat / planLen);
                edgeHalf[k] = hs;
                stamped[k] = 1;
            }
        }
    }
    for (size_t k = 0; k < count; ++k) {
        const float dEdge = g.roadDist[k] - (stamped[k] ? edgeHalf[k] : maxHalf);
        // The valley offset fades in with distance from the road; nodes without a stamp take it in
        // full.
        const float valley = th.valleyHeight * (stamped[k] ? Smoothstep(th.valleyFrom, th.valleyTo, dEdge) : 1.0f);
        const float ground = base[k] + valley;
        // Keeps the ground as it would be without the road cut into it.
        g.noise[k] = ground;
        if (!stamped[k]) {
            g.height[k] = ground;
            continue;
        }
        // At 22.5 m from the edge t is 0.5, so the node lies halfway between road level and
        // natural ground. The drop keeps the ground slightly under the road's edge, so the two
        // surfaces do not coincide.
        const float t = Smoothstep(blendFrom, blendTo, dEdge);
        g.height[k] = (edgeH[k] - kTerrainDrop) + (ground - (edgeH[k] - kTerrainDrop)) * t;
    }
    return g;
}

void BuildTerrainMeshes(const TrackData& track, const TerrainGrid& g, PartsOut& out) {
    const ThemeDef& th = track.theme;
    const int tileCells = static_cast<int>(kTerrainTile / kTerrainCell);
    const int tilesX = (g.nx - 1) / tileCells, tilesZ = (g.nz - 1) / tileCells;
    const uint32_t seed = static_cast<uint32_t>(LayerSeed(track.seed, "terrain-tint"));
    // The range covers the whole grid, not one tile, so the height tint matches across tile
    // borders.
    float minH = 1e9f, maxH = -1e9f;
    for (float h : g.height) {
        minH = std::min(minH, h);
        maxH = std::max(maxH, h);
    }
    // Slopes come from the neighbours on both sides, or from one side at the border, where b - a
    // is 1. The fine grid is used whatever the tile's step, so tiles of different detail share the
    // same normal at a common node.
    auto normalAt = [&](int ix, int iz) {
        const int a = std::max(0, ix - 1), b = std::min(g.nx - 1, ix + 1);
        const int c = std::max(0, iz - 1), d = std::min(g.nz - 1, iz + 1);
        const float dx = (g.node(b, iz) - g.node(a, iz)) / (static_cast<float>(b - a) * g.cell);
        const float dz = (g.node(ix, d) - g.node(ix, c)) / (static_cast<float>(d - c) * g.cell);
        return Vector3{-dx, 1.0f, -dz}.normalized();
    };
    auto colorAt = [&](int ix, int iz, const Vector3& n) {
        const float h = g.node(ix, iz);
        const float x = g.x0 + static_cast<float>(ix) * g.cell, z = g.z0 + static_cast<float>(iz) * g.cell;
        const float rel = h - g.noise[static_cast<size_t>(iz) * g.nx + ix];
        (void)rel;
        // Height decides 80% of the tint and noise the rest. The extra 1 m on maxH keeps the range
        // from being zero on flat ground.
        const float t = Smoothstep(minH, maxH + 1.0f, h) * 0.8f + 0.2f * ValueNoise(x / 60.0f, z / 60.0f, seed);
        Color c = Color::Lerp(th.terrainLow, th.terrainHigh, t);
        const float slope = 1.0f - n.y;
        // Slope here is 1 - n.y, so rock begins to show at about 41 degrees and covers the ground
        // fully at 60.
        c = Color::Lerp(c, th.rock, Smoothstep(0.25f, 0.5f, slope));
        const float dEdge = g.roadDist[static_cast<size_t>(iz) * g.nx + ix];
        c = Color::Lerp(c, th.verge, 0.45f * (1.0f - Smoothstep(6.0f, 18.0f, dEdge)));
        const float v = 0.93f + 0.14f * ValueNoise(x / 23.0f, z / 23.0f, seed + 7u);
        c = Color{c.r * v, c.g * v, c.b * v, 1.0f};
        // Cavity occlusion: a node below the mean of its neighbours sits in a hollow.
        const int a = std::max(0, ix - 1), b = std::min(g.nx - 1, ix + 1);
        const int cc = std::max(0, iz - 1), d = std::min(g.nz - 1, iz + 1);
        const float mean = (g.node(a, iz) + g.node(b, iz) + g.node(ix, cc) + g.node(ix, d)) * 0.25f;
        // A node 2.5 m below its neighbours' mean is darkened by 0.2, and the limit of 0.35 is met
        // at about 4.4 m. Nodes above the mean stay at full light.
        const float ao = 1.0f - Clamp((mean - h) * 0.08f, 0.0f, 0.35f);
        return PackColor(c, ao);
    };

    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            const int ix0 = tx * tileCells, iz0 = tz * tileCells;
            float nearest = 1e9f;
            for (int iz = iz0; iz <= iz0 + tileCells; ++iz)
                for (int ix = ix0; ix <= ix0 + tileCells; ++ix)
                    nearest = std::min(nearest, g.roadDist[static_cast<size_t>(iz) * g.nx + ix]);
            // Drawn terrain is coarser than the 8 m collision grid: 16 m cells near the road (where
            // the ground is flat beside the verge anyway), 32 m and 64 m further out, with skirts
            // hanging over the seams to finer tiles.
            const int step = nearest < 45.0f ? 2 : (nearest < 170.0f ? 4 : 8);
            MeshBuilder mb(fmt::format("terrain.{}.{}", tx, tz));
            // The step has to divide the tile evenly, up to the coarsest step of 8, or the last
            // row would miss the tile's far border.
            const int cells = tileCells / step;
            std::vector<uint32_t> idx(static_cast<size_t>((cells + 1) * (cells + 1)));
            for (int j = 0; j <= cells; ++j) {
                for (int i = 0; i <= cells; ++i) {
                    const int ix = ix0 + i * step, iz = iz0 + j * step;
                    const Vector3 p{g.x0 + static_cast<float>(ix) * g.cell, g.node(ix, iz), g.z0 + static_cast<float>(iz) * g.cell};
                    const Vector3 n = normalAt(ix, iz);
                    // Texture coordinates come from the world position, so the pattern repeats
                    // every 8 m and runs on across tiles of any step.
                    idx[static_cast<size_t>(j * (cells + 1) + i)] = mb.vertex(p, n, {p.x / 8.0f, p.z / 8.0f}, colorAt(ix, iz, n));
                }
            }
            for (int j = 0; j < cells; ++j) {
                for (int i = 0; i < cells; ++i) {
                    const uint32_t a = idx[static_cast<size_t>(j * (cells + 1) + i)];
                    const uint32_t b = idx[static_cast<size_t>(j * (cells + 1) + i + 1)];
                    const uint32_t c = idx[static_cast<size_t>((j + 1) * (cells + 1) + i)];
                    const uint32_t d = idx[static_cast<size_t>((j + 1) * (cells + 1) + i + 1)];
                    // (i, j) -> (i, j+1) -> (i+1, j+1): clockwise seen from above (+z then +x).
                    mb.tri(a, c, d);
                    mb.tri(a, d, b);
                }
            }
            if (step > 2) {
                // Skirts: a 3 m curtain under each border, facing outward.
                auto skirt = [&](int i0, int j0, int di, int dj, bool flip) {
                    for (int k = 0; k < cells; ++k) {
                        const int ia = ix0 + (i0 + di * k) * step, ja = iz0 + (j0 + dj * k) * step;
                        const int ib = ia + di * step, jb = ja + dj * step;
                        const Vector3 pa{g.x0 + ia * g.cell, g.node(ia, ja), g.z0 + ja * g.cell};
                        const Vector3 pb{g.x0 + ib * g.cell, g.node(ib, jb), g.z0 + jb * g.cell};
                        const Vector3 down{0, 3.0f, 0};
                        // Passing a straight-up normal makes the slope zero, so the curtain takes
                        // the ground colour without the rock tint.
                        const uint32_t col = colorAt(ia, ja, Vector3::up());
                        if (flip) mb.flatQuad(pa, pb, pb - down, pa - down, col);
                        else mb.flatQuad(pa, pa - down, pb - down, pb, col);
                    }
                };
                skirt(0, 0, 1, 0, true);          // south edge (z = z0), along +x
                skirt(0, cells, 1, 0, false);     // north edge
                skirt(0, 0, 0, 1, false);         // west edge, along +z
                skirt(cells, 0, 0, 1, true);      // east edge
            }
            auto mesh = mb.finish();
            out.visuals.push_back({mesh->name, mesh, TrackMaterial::Ground});
        }
    }

    // Terrain collision: the full-resolution heightfield in one mesh, same diagonal as drawn.
    auto col = std::make_shared<Mesh>("terrain.collision");
    col->positions.reserve(static_cast<size_t>(g.nx) * g.nz);
    for (int iz = 0; iz < g.nz; ++iz)
        for (int ix = 0; ix < g.nx; ++ix)
            col->positions.push_back({g.x0 + static_cast<float>(ix) * g.cell, g.node(ix, iz), g.z0 + static_cast<float>(iz) * g.cell});
    for (int iz = 0; iz + 1 < g.nz; ++iz) {
        for (int ix = 0; ix + 1 < g.nx; ++ix) {
            // Indices rely on the row order of the positions above. Example: with nx = 5, node (2,
            // 1) gives a = 7, b = 8, c = 12 and d = 13.
            const uint32_t a = static_cast<uint32_t>(iz * g.nx + ix), b = a + 1;
            const uint32_t c = a + static_cast<uint32_t>(g.nx), d = c + 1;
            col->indices.insert(col->indices.end(), {a, c, d, a, d, b});
        }
    }
    if (out.groundCollision && !out.groundCollision->indices.empty()) {
        out.groundCollision = WeldForCollision({out.groundCollision.get(), col.get()}, "ground.collision");
    } else {
        // The positions were pushed straight into the mesh, so its bounds have to be worked out
        // before it is handed on.
        col->RecalculateBounds();
        out.groundCollision = col;
    }

    if (th.hasWater) {
        MeshBuilder w("water");
        const float x1 = g.x0 + static_cast<float>(g.nx - 1) * g.cell, z1 = g.z0 + static_cast<float>(g.nz - 1) * g.cell;
        const float y = th.waterLevel;
        const uint32_t c = PackColor(th.water, 1.0f);
        // The plane runs 600 m past the terrain on each side, and its corners go round in the same
        // clockwise order from above as the ground triangles.
        w.flatQuad({g.x0 - 600, y, g.z0 - 600}, {g.x0 - 600, y, z1 + 600}, {x1 + 600, y, z1 + 600}, {x1 + 600, y, g.z0 - 600}, c);
        auto mesh = w.finish();
        out.visuals.push_back({"water", mesh, TrackMaterial::Water});
    }
}

}  // namespace lap::content
