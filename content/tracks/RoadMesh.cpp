#include "content/scenery/MeshBuilder.h"
#include "content/textures/ProceduralTextures.h"
#include "content/tracks/TrackParts.h"
#include "platform/core/Mathf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace lap::content {

namespace {

// Result is in degrees and assumes both inputs are unit length, as nothing is normalised here. The
// clamp matters because rounding can push the dot product of two equal directions just past 1,
// where acos returns NaN.
float AngleBetween(const Vector3& a, const Vector3& b) {
    return std::acos(Clamp(Vector3::Dot(a, b), -1.0f, 1.0f)) * kRad2Deg;
}

// Kerb runs on one side from the curvature (sign = +1: right side, inside of right turns).
std::vector<uint8_t> KerbSide(const Centreline& line, float sign) {
    // Works in two passes over the lap: the first flags samples by curvature, the second drops
    // short runs and widens the rest. Both walk from the same start index, so a run that crosses
    // sample 0 is still measured as one piece.
    const size_t n = line.size();
    std::vector<uint8_t> on(n, 0);
    auto k = [&](size_t i) { return line.samples[i].curvature * sign; };
    // Two thresholds stop a kerb from flickering on and off. It starts when the turn is tighter
    // than a 120 m radius and lasts until it opens past 150 m, so a 133 m radius keeps a running
    // kerb but never starts one. The 50 m test ignores the sign, which is why it lights both
    // sides.
    auto inside = [&](size_t i, bool was) {
        const float kk = k(i);
        const float ak = std::fabs(line.samples[i].curvature);
        if (ak > 1.0f / 50.0f) return true;  // both sides in tight corners
        if (was) return kk > 1.0f / 150.0f;
        return kk > 1.0f / 120.0f;
    };
    // Start the hysteresis where the road is straight so the seam does not matter.
    size_t start = 0;
    // A sample found here is below both hysteresis thresholds, so starting with state off is
    // correct for it. If no sample is straighter than a 300 m radius, start stays 0.
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(line.samples[i].curvature) < 1.0f / 300.0f) {
            start = i;
            break;
        }
    bool state = false;
    for (size_t c = 0; c < n; ++c) {
        const size_t i = (start + c) % n;
        state = inside(i, state);
        on[i] = state ? 1 : 0;
    }
    // Runs shorter than 10 m are dropped; kept runs grow 5 m at each end.
    const long ext = std::lround(5.0f / line.ds);
    // With samples 1 m apart, ext is 5 and minLen is 10: a run of 9 samples vanishes, while a run
    // of 10 grows to 20.
    const long minLen = std::lround(10.0f / line.ds);
    // Widened runs go to a second array so that the added ends are not read back as part of the
    // next run's length. Runs that grow into each other simply merge here.
    std::vector<uint8_t> out(n, 0);
    size_t c = 0;
    while (c < n) {
        const size_t i = (start + c) % n;
        if (!on[i]) {
            ++c;
            continue;
        }
        long len = 0;
        // The bound on c ends the scan after one lap even when every sample is flagged.
        while (c < n && on[(start + c) % n]) {
            ++c;
            ++len;
        }
        if (len < minLen) continue;
        const long first = static_cast<long>(i) - ext, last = static_cast<long>(i) + len - 1 + ext;
        // Widening can take q below 0 or past the last sample. C++ keeps the sign of the dividend
        // in a remainder, so n is added before the second modulo: with n = 1000, q = -3 becomes
        // 997.
        for (long q = first; q <= last; ++q) out[static_cast<size_t>(((q % static_cast<long>(n)) + n) % n)] = 1;
    }
    return out;
}

struct Side {
    float sign;  // -1 left, +1 right
    const std::vector<uint8_t>* kerb;
};

}  // namespace

// Thins the samples to the rows the mesh needs by walking the lap once and keeping a sample when
// it differs enough from the last kept one. Row 0 is always kept, and no closing row is stored,
// since BuildRoad wraps back to row 0 by itself.
RoadLayout LayoutRoad(const TrackData& track, const Centreline& line) {
    (void)track;
    RoadLayout lay;
    const size_t n = line.size();
    lay.kerbLeft = KerbSide(line, -1.0f);
    lay.kerbRight = KerbSide(line, 1.0f);
    // The repeat length is stretched or shrunk so that a whole number of repeats fits the lap and
    // the texture meets itself at the start line. If the nominal repeat were 10 m, a 1004 m lap
    // would get 100 repeats of 10.04 m. The max covers laps shorter than half a repeat.
    lay.tile = line.length / std::max(1.0f, std::round(line.length / RoadAtlas::kRepeatMetres));
    // At least one chunk exists, and BuildRoad derives the same chunk length from this count, so
    // the rows kept at chunk edges below match its split.
    lay.chunks = std::max(1, static_cast<int>(std::lround(line.length / kChunkLength)));
    const float chunkLen = line.length / static_cast<float>(lay.chunks);
    lay.rows.push_back(0);
    size_t last = 0;
    for (size_t i = 1; i < n; ++i) {
        // The comparison is with the last kept row, not the previous sample, so small changes add
        // up over skipped samples and a gentle bend still gets its rows.
        const TrackSample& a = line.samples[last];
        const TrackSample& b = line.samples[i];
        const bool kerbHere = lay.kerbLeft[i] || lay.kerbRight[i] || lay.kerbLeft[last] || lay.kerbRight[last];
        // Keeps the samples on both sides of a kerb flag change. Without both, a kerb strip would
        // start or end at whichever row happened to be near and stretch its taper. The look ahead
        // stops at the last sample.
        const bool kerbEdge = lay.kerbLeft[i] != lay.kerbLeft[i - 1] || lay.kerbRight[i] != lay.kerbRight[i - 1] ||
                              (i + 1 < n && (lay.kerbLeft[i] != lay.kerbLeft[i + 1] || lay.kerbRight[i] != lay.kerbRight[i + 1]));
        const float dist = b.s - a.s;
        // True for the first sample of a new chunk. With 100 m chunks, a step from 99 m to 101 m
        // changes the index from 0 to 1 and forces a row, so strips do not reach far into the
        // neighbouring chunk.
        const bool chunkEdge = std::floor(b.s / chunkLen) != std::floor(line.samples[i - 1].s / chunkLen);
        // The small amounts taken off 8 m and 4 m absorb rounding in s, which could otherwise push
        // a row one sample further. Spans touching a kerb use the shorter spacing.
        const bool keep = dist >= 8.0f - 1e-3f || AngleBetween(a.tangent, b.tangent) > 3.5f ||
                          std::fabs(a.bank - b.bank) > 1.0f || std::fabs(a.width - b.width) > 0.25f ||
                          std::fabs(a.tangent.y - b.tangent.y) > 0.01f || kerbEdge || (kerbHere && dist >= 3.9f) ||
                          chunkEdge;
        if (keep) {
            lay.rows.push_back(i);
            last = i;
        }
    }
    return lay;
}

// Joins meshes into one and merges vertices at identical positions, so triangles from neighbouring
// chunks share their edge vertices. Just positions and indices survive; normals, texture
// coordinates and colours are dropped. Triangle order and winding follow the inputs.
std::shared_ptr<Mesh> WeldForCollision(const std::vector<const Mesh*>& parts, const std::string& name) {
    auto out = std::make_shared<Mesh>(name);
    // Compares the raw bits of each coordinate, so there is no welding tolerance: points a
    // rounding error apart stay separate, as do 0.0 and -0.0. Seam points must therefore be
    // computed in the same way on both sides, which BuildRoad ensures by deriving them from the
    // same row.
    struct Key {
        uint32_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        // Collisions cost time but never merge different points, because the map still compares
        // all three words of the key.
        size_t operator()(const Key& k) const {
            return (static_cast<size_t>(k.x) * 73856093u) ^ (static_cast<size_t>(k.y) * 19349663u) ^
                   (static_cast<size_t>(k.z) * 83492791u);
        }
    };
    std::unordered_map<Key, uint32_t, KeyHash> index;
    for (const Mesh* m : parts) {
        // Maps this part's vertex numbers to welded ones. It is rebuilt for each part, while the
        // position index lives on across parts, and that is what joins them.
        std::vector<uint32_t> remap(m->positions.size());
        for (size_t i = 0; i < m->positions.size(); ++i) {
            const Vector3& p = m->positions[i];
            Key k{};
            std::memcpy(&k.x, &p.x, 4);
            std::memcpy(&k.y, &p.y, 4);
            std::memcpy(&k.z, &p.z, 4);
            // The size is read before the push, so it is the slot the new point will take. When
            // the position is already known, emplace keeps the earlier number and nothing is
            // appended.
            auto [it, inserted] = index.emplace(k, static_cast<uint32_t>(out->positions.size()));
            if (inserted) out->positions.push_back(p);
            remap[i] = it->second;
        }
        // The bound leaves out an incomplete triangle at the end of the index list.
        for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            const uint32_t a = remap[m->indices[t]], b = remap[m->indices[t + 1]], c = remap[m->indices[t + 2]];
            if (a == b || b == c || a == c) continue;  // collapsed by welding
            out->indices.push_back(a);
            out->indices.push_back(b);
            out->indices.push_back(c);
        }
    }
    out->RecalculateBounds();
    return out;
}

namespace {

struct ChunkMeshes {
    MeshBuilder road, ground, barrier;
    ChunkMeshes(int c)
        : road(fmt::format("road.{:02}", c)), ground(fmt::format("verge.{:02}", c)),
          barrier(fmt::format("barrier.{:02}", c)) {}
};
std::vector<std::unique_ptr<ChunkMeshes>> cm;

// What the stages of BuildRoad share: the inputs, the rows of the lap and each chunk's meshes.
struct RoadRig {
    const TrackData& track;
    const Centreline& line;
    const RoadLayout& lay;
    const TerrainGrid& terrain;
    PartsOut& out;
    int chunks;
    float chunkLen;
    std::vector<std::unique_ptr<ChunkMeshes>> cm;

    // Row r at sample rows[r]; the lap closes with a copy of row 0 at s = L.
    const TrackSample& rowSample(size_t r) const { return line.samples[lay.rows[r % lay.rows.size()]]; }
    float rowS(size_t r) const { return r == lay.rows.size() ? line.length : rowSample(r).s; }
};

// Lanes, kerbs and verges, row by row into each chunk's road and ground meshes.
void BuildRoadSurface(RoadRig& rig) {
    const Centreline& line = rig.line;
    const RoadLayout& lay = rig.lay;
    const ThemeDef& th = rig.track.theme;
    const size_t n = rig.line.size();
    const float sh = rig.track.shoulder;
    const int chunks = rig.chunks;
    const float chunkLen = rig.chunkLen;
    const size_t rowCount = rig.lay.rows.size();
    std::vector<std::unique_ptr<ChunkMeshes>>& cm = rig.cm;
    const uint32_t roadColor = PackColor(Color::white(), 1.0f);
    const uint32_t kerbColor = PackColor(Color::white(), 1.0f);
    const uint32_t vergeColor = PackColor(th.verge, 0.95f);
    const uint32_t skirtColor = PackColor(Color::Lerp(th.verge, th.terrainLow, 0.6f), 0.85f);
    // Kerb height factor with a 2 m taper at each end of a run.
    auto kerbFactor = [&](const std::vector<uint8_t>& k, size_t i) {
        if (!k[i]) return 0.0f;
        const long taper = std::max<long>(1, std::lround(2.0f / line.ds));
        for (long d = 1; d <= taper; ++d) {
            const size_t a = static_cast<size_t>((static_cast<long>(i) + d) % static_cast<long>(n));
            const size_t b = static_cast<size_t>(((static_cast<long>(i) - d) % static_cast<long>(n) + n) % n);
            if (!k[a] || !k[b]) return static_cast<float>(d - 1) / static_cast<float>(taper);
        }
        return 1.0f;
    };

    // Lateral profile points of one row (side -1 / +1), from the centre outward:
    //   0 centre, 1 road edge, 2 kerb outer, 3 shoulder outer, 4 skirt (buried).
    struct Profile {
        Vector3 p[2][5];
        float x[2][5];
    };
    auto profile = [&](size_t r) {
        const size_t i = lay.rows[r % rowCount];
        const TrackSample& smp = line.samples[i];
        Profile pr{};
        const float hw = smp.width * 0.5f, hs = hw + sh;
        for (int side = 0; side < 2; ++side) {
            const float sg = side == 0 ? -1.0f : 1.0f;
            const std::vector<uint8_t>& k = side == 0 ? lay.kerbLeft : lay.kerbRight;
            const float kh = 0.06f * kerbFactor(k, i);
            // Profile: centre, road edge, kerb outer edge, the foot of the barrier's back, skirt
            // edge (buried). Where a barrier stands the shoulder stays level with the road out to
            // it, so a car meets the barrier standing level (a verge falling toward it tipped the
            // car into the wall and threw it up and over), and the barrier's back face is the fall; elsewhere the verge falls 0.9 m from the road edge to the skirt edge.
            const bool walled = (side == 0 ? rig.track.barrierLeft : rig.track.barrierRight) != BarrierStyle::None;
            const float fall = walled ? 0.0f : 0.9f / (sh + 3.0f);
            const float xs[5] = {0.0f, hw, hw + 1.0f, hs + kBarrierOffset + kBarrierThickness * 0.5f, hs + 3.0f};
            const float ys[5] = {0.0f, 0.0f, kh > 0.0f ? kh : -fall, -fall * (xs[3] - hw), -0.9f};
            for (int q = 0; q < 5; ++q) {
                pr.x[side][q] = sg * xs[q];
                pr.p[side][q] = smp.position + smp.right * (sg * xs[q]) + smp.up * ys[q];
            }
        }
        return pr;
    };

    const float roadU[2][2] = {{RoadAtlas::kRoadU1 * 0.5f, RoadAtlas::kRoadU0}, {RoadAtlas::kRoadU1 * 0.5f, RoadAtlas::kRoadU1}};
    const float kerbU[2] = {RoadAtlas::kKerbU0, RoadAtlas::kKerbU1};
    auto groundUv = [](const Vector3& p) { return Vector2{p.x / 8.0f, p.z / 8.0f}; };

    for (size_t r = 0; r < rowCount; ++r) {
        const size_t r1 = r + 1;  // r1 == rowCount closes on row 0
        const float s0 = rig.rowS(r), s1 = rig.rowS(r1);
        const int c = std::min(chunks - 1, static_cast<int>(std::floor(((s0 + s1) * 0.5f) / chunkLen)));
        ChunkMeshes& m = *cm[static_cast<size_t>(c)];
        const Profile a = profile(r), b = profile(r1);
        const TrackSample& sa = rig.rowSample(r);
        const TrackSample& sb = rig.rowSample(r1);
        const float va = s0 / lay.tile, vb = s1 / lay.tile;
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 1;
            // Quad corners (inner/outer at rows a/b) ordered clockwise from above: for the right
            // side inner is left of outer; for the left side outer is left of inner.
            auto emit = [&](MeshBuilder& mb, int qi, int qo, const Vector3& n0, const Vector3& n1, uint32_t ci, uint32_t co,
                            Vector2 uai, Vector2 uao, Vector2 ubi, Vector2 ubo) {
                const Vector3 ai = a.p[side][qi], ao = a.p[side][qo], bi = b.p[side][qi], bo = b.p[side][qo];
                const uint32_t vai = mb.vertex(ai, n0, uai, ci), vao = mb.vertex(ao, n0, uao, co);
                const uint32_t vbi = mb.vertex(bi, n1, ubi, ci), vbo = mb.vertex(bo, n1, ubo, co);
                if (right) mb.quad(vai, vbi, vbo, vao);
                else mb.quad(vao, vbo, vbi, vai);
            };
            auto stripNormal = [&](const Profile& pr, const TrackSample& smp, int qi, int qo) {
                const Vector3 across = (pr.p[side][qo] - pr.p[side][qi]) * (right ? 1.0f : -1.0f);
                Vector3 nn = Vector3::Cross(smp.tangent, across).normalized();
                if (Vector3::Dot(nn, smp.up) < 0.0f) nn = -nn;
                return nn;
            };
            // Lane.
            emit(m.road, 0, 1, sa.up, sb.up, roadColor, roadColor, {roadU[side][0], va}, {roadU[side][1], va},
                 {roadU[side][0], vb}, {roadU[side][1], vb});
            // Kerb strip: street when laid at either end, otherwise part of the verge.
            const std::vector<uint8_t>& k = right ? lay.kerbRight : lay.kerbLeft;
            const bool kerb = k[lay.rows[r]] || k[lay.rows[r1 % rowCount]];
            // The verge: one strip from the kerb (or the road edge) to the barrier's foot where a
            // barrier stands, else falling to the buried skirt edge.
            const int verge0 = kerb ? 2 : 1;
            const bool walled = (right ? rig.track.barrierRight : rig.track.barrierLeft) != BarrierStyle::None;
            const int verge1 = walled ? 3 : 4;
            if (kerb)
                emit(m.road, 1, 2, stripNormal(a, sa, 1, 2), stripNormal(b, sb, 1, 2), kerbColor, kerbColor,
                     {kerbU[0], va}, {kerbU[1], va}, {kerbU[0], vb}, {kerbU[1], vb});
            emit(m.ground, verge0, verge1, stripNormal(a, sa, verge0, verge1), stripNormal(b, sb, verge0, verge1), vergeColor,
                 walled ? vergeColor : skirtColor, groundUv(a.p[side][verge0]), groundUv(a.p[side][verge1]),
                 groundUv(b.p[side][verge0]), groundUv(b.p[side][verge1]));
        }
    }
}

// Barriers: visual along the rows, collision as chord boxes along the samples.
void BuildBarriers(RoadRig& rig) {
    const TrackData& track = rig.track;
    const Centreline& line = rig.line;
    PartsOut& out = rig.out;
    const ThemeDef& th = rig.track.theme;
    const size_t n = rig.line.size();
    const float sh = rig.track.shoulder;
    const int chunks = rig.chunks;
    const float chunkLen = rig.chunkLen;
    const size_t rowCount = rig.lay.rows.size();
    std::vector<std::unique_ptr<ChunkMeshes>>& cm = rig.cm;
    const Color wallColor{0.80f, 0.80f, 0.78f};
    const Color railColor{0.72f, 0.74f, 0.76f};
    const Color postColor{0.35f, 0.36f, 0.38f};
    const Color snowColor{0.93f, 0.95f, 0.98f};
    for (int side = 0; side < 2; ++side) {
        const BarrierStyle style = side == 0 ? track.barrierLeft : track.barrierRight;
        if (style == BarrierStyle::None) continue;
        const float sg = side == 0 ? -1.0f : 1.0f;
        auto barrierPoint = [&](const TrackSample& smp, float outward, float up) {
            const float xb = smp.width * 0.5f + sh + kBarrierOffset;
            return smp.position + smp.right * (sg * (xb + outward)) + smp.up * up;
        };
        // Visual along a thinned set of rows: the barrier only needs to follow the bends.
        std::vector<size_t> brow;
        for (size_t r = 0; r < rowCount; ++r) {
            if (brow.empty()) {
                brow.push_back(r);
                continue;
            }
            const TrackSample& a = rig.rowSample(brow.back());
            const TrackSample& b = rig.rowSample(r);
            if (b.s - a.s >= 12.0f - 1e-3f || AngleBetween(a.tangent, b.tangent) > 6.0f || std::fabs(a.bank - b.bank) > 2.0f ||
                std::fabs(a.tangent.y - b.tangent.y) > 0.03f || std::fabs(a.width - b.width) > 0.5f)
                brow.push_back(r);
        }
        for (size_t bi = 0; bi < brow.size(); ++bi) {
            const size_t r = brow[bi];
            const size_t r1 = bi + 1 < brow.size() ? brow[bi + 1] : rowCount;
            const float s0 = rig.rowS(r), s1 = rig.rowS(r1);
            const int c = std::min(chunks - 1, static_cast<int>(std::floor(((s0 + s1) * 0.5f) / chunkLen)));
            MeshBuilder& mb = cm[static_cast<size_t>(c)]->barrier;
            const TrackSample& sa = rig.rowSample(r);
            const TrackSample& sb = rig.rowSample(r1);
            // Profile polyline from the road side over the top to the far side (outward, up).
            std::vector<std::pair<float, float>> prof;
            Color col = wallColor;
            if (style == BarrierStyle::Wall) prof = {{-0.30f, -0.7f}, {-0.22f, 1.0f}, {0.22f, 1.0f}, {0.30f, -0.7f}};
            else if (style == BarrierStyle::Snowbank) {
                prof = {{-1.0f, -0.7f}, {-0.35f, 0.85f}, {0.45f, 0.9f}, {1.1f, -0.7f}};
                col = snowColor;
            } else {
                // The W-beam as a thin band: the road face, then (reversed) the back face.
                prof = {{-0.05f, 0.45f}, {-0.05f, 0.80f}, {0.05f, 0.80f}, {0.05f, 0.45f}};
                col = railColor;
            }
            // The back face runs down to the verge's buried skirt edge, 0.9 m below the road: the
            // shoulder stays level out to the barrier, and the barrier's back is the verge's fall.
            prof.back() = {2.50f, -0.9f};
            for (size_t q = 0; q + 1 < prof.size(); ++q) {
                if (style == BarrierStyle::Rail && q == 1) continue;  // no top on the thin beam
                const Vector3 a0 = barrierPoint(sa, prof[q].first, prof[q].second);
                const Vector3 a1 = barrierPoint(sa, prof[q + 1].first, prof[q + 1].second);
                const Vector3 b0 = barrierPoint(sb, prof[q].first, prof[q].second);
                const Vector3 b1 = barrierPoint(sb, prof[q + 1].first, prof[q + 1].second);
                const float ao0 = prof[q].second < 0.0f ? 0.7f : 1.0f, ao1 = prof[q + 1].second < 0.0f ? 0.7f : 1.0f;
                // The profile runs from the road outward over the top: seen from outside the
                // strip, (a0, b0, b1, a1) is clockwise on the right side, reversed on the left.
                Color faceCol = col;
                // Walls: the top alternates the theme's accent and white every 10 m.
                if (style == BarrierStyle::Wall && q == 1)
                    faceCol = (static_cast<int>(std::floor(rig.rowS(r) / 10.0f)) % 2 == 0) ? th.accent : Color{0.95f, 0.95f, 0.95f};
                const uint32_t c0 = PackColor(faceCol, ao0);
                const uint32_t c1 = PackColor(q + 2 == prof.size() ? th.verge : faceCol, ao1);  // the skirt in the verge's colour
                if (side == 1) {
                    const Vector3 fn = Vector3::Cross(b0 - a0, b1 - a0).normalized();
                    const uint32_t i0 = mb.vertex(a0, fn, {0, 0}, c0), i1 = mb.vertex(b0, fn, {1, 0}, c0);
                    const uint32_t i2 = mb.vertex(b1, fn, {1, 1}, c1), i3 = mb.vertex(a1, fn, {0, 1}, c1);
                    mb.quad(i0, i1, i2, i3);
                } else {
                    const Vector3 fn = Vector3::Cross(a1 - a0, b1 - a0).normalized();
                    const uint32_t i0 = mb.vertex(a0, fn, {0, 0}, c0), i1 = mb.vertex(a1, fn, {0, 1}, c1);
                    const uint32_t i2 = mb.vertex(b1, fn, {1, 1}, c1), i3 = mb.vertex(b0, fn, {1, 0}, c0);
                    mb.quad(i0, i1, i2, i3);
                }
            }
        }
        // Rail posts every 16 m: three-sided, open prisms behind the beam.
        if (style == BarrierStyle::Rail) {
            const long every = std::max<long>(1, std::lround(16.0f / line.ds));
            for (size_t i = 0; i < n; i += static_cast<size_t>(every)) {
                const TrackSample& smp = line.samples[i];
                const int c = std::min(chunks - 1, static_cast<int>(std::floor(smp.s / chunkLen)));
                const Vector3 base = barrierPoint(smp, 0.12f, -0.6f);
                const float yaw = std::atan2(smp.tangent.x, smp.tangent.z) * kRad2Deg;
                cm[static_cast<size_t>(c)]->barrier.frustum(base, 0.09f, 0.08f, 1.45f, 3, PackColor(postColor, 0.5f),
                                                            PackColor(postColor, 0.95f), false, yaw);
            }
        }
        // Collision: greedy chord runs within 5 cm, boxes 0.6 m thick with 0.2 m overlap.
        std::vector<Vector3> pts(n + 1);
        for (size_t i = 0; i <= n; ++i) pts[i] = barrierPoint(line.samples[i % n], 0.0f, 0.0f);
        pts[n] = pts[0];
        size_t j = 0;
        while (j < n) {
            size_t k = j + 1;
            while (k + 1 <= n) {
                const size_t cand = k + 1;
                const Vector3 a = pts[j], b = pts[cand];
                const Vector3 ab = b - a;
                const float len = ab.magnitude();
                if (len > 30.0f) break;
                bool ok = true;
                for (size_t q = j + 1; q < cand && ok; ++q) {
                    const Vector3 ap = pts[q] - a;
                    const Vector3 perp = ap - ab * (Vector3::Dot(ap, ab) / std::max(len * len, 1e-9f));
                    ok = perp.magnitude() <= 0.05f;
                }
                if (!ok) break;
                k = cand;
            }
            const Vector3 a = pts[j], b = pts[k];
            const Vector3 dir = (b - a).normalized();
            const TrackSample& sa = line.samples[j % n];
            const TrackSample& sb = line.samples[k % n];
            const Vector3 up = (sa.up + sb.up).normalized();
            TrackBox box;
            box.rotation = Quaternion::LookRotation(dir, up);
            const float h = kBarrierBoxHeight;
            box.center = (a + b) * 0.5f + up * (h * 0.5f - 0.4f);
            box.size = {kBarrierThickness, h, (b - a).magnitude() + 0.2f};
            out.barrierBoxes.push_back(box);
            j = k;
        }
    }
}

// Bridge decks and pillars where a bridge stretch stands clear of the ground.
void BuildBridges(RoadRig& rig) {
    const Centreline& line = rig.line;
    const RoadLayout& lay = rig.lay;
    const TerrainGrid& terrain = rig.terrain;
    PartsOut& out = rig.out;
    const size_t n = rig.line.size();
    const float L = rig.line.length;
    const float sh = rig.track.shoulder;
    const int chunks = rig.chunks;
    const float chunkLen = rig.chunkLen;
    const size_t rowCount = rig.lay.rows.size();
    std::vector<std::unique_ptr<ChunkMeshes>>& cm = rig.cm;
    MeshBuilder* deckChunk = nullptr;
    const Color deckColor{0.55f, 0.55f, 0.56f};
    for (size_t r = 0; r < rowCount; ++r) {
        const size_t i = lay.rows[r];
        const size_t i1 = lay.rows[(r + 1) % rowCount];
        if (!line.bridge[i] && !line.bridge[i1]) continue;
        const TrackSample& sa = line.samples[i];
        const TrackSample& sb = line.samples[i1];
        const float clearA = sa.position.y - terrain.noiseAt(sa.position.x, sa.position.z);
        const float clearB = sb.position.y - terrain.noiseAt(sb.position.x, sb.position.z);
        if (clearA < 2.5f && clearB < 2.5f) continue;
        const int c = std::min(chunks - 1, static_cast<int>(std::floor(sa.s / chunkLen)));
        deckChunk = &cm[static_cast<size_t>(c)]->barrier;
        const float ha = sa.width * 0.5f + sh + 0.9f, hb = sb.width * 0.5f + sh + 0.9f;
        const Vector3 al = sa.position - sa.right * ha - sa.up * 0.8f, ar = sa.position + sa.right * ha - sa.up * 0.8f;
        const Vector3 bl = sb.position - sb.right * hb - sb.up * 0.8f, br = sb.position + sb.right * hb - sb.up * 0.8f;
        // Underside faces down: clockwise seen from below.
        deckChunk->flatQuad(al, ar, br, bl, PackColor(deckColor, 0.6f));
        const Vector3 alt = al + sa.up * 0.75f, art = ar + sa.up * 0.75f, blt = bl + sb.up * 0.75f, brt = br + sb.up * 0.75f;
        deckChunk->flatQuad(al, bl, blt, alt, PackColor(deckColor, 0.8f));  // left face, outward
        deckChunk->flatQuad(ar, art, brt, br, PackColor(deckColor, 0.8f));  // right face, outward
    }
    // Pillars every ~24 m under elevated bridge stretches, clear of any other road.
    const long every = std::max<long>(1, std::lround(24.0f / line.ds));
    for (size_t i = 0; i < n; i += static_cast<size_t>(every)) {
        if (!line.bridge[i]) continue;
        const TrackSample& smp = line.samples[i];
        const float ground = terrain.noiseAt(smp.position.x, smp.position.z);
        const float clear = smp.position.y - ground;
        if (clear < 3.0f) continue;
        bool blocked = false;
        for (size_t j2 = 0; j2 < n && !blocked; ++j2) {
            float ds = std::fabs(line.samples[j2].s - smp.s);
            ds = std::min(ds, L - ds);
            if (ds < 60.0f) continue;
            const Vector3 d = line.samples[j2].position - smp.position;
            blocked = std::sqrt(d.x * d.x + d.z * d.z) < line.samples[j2].width * 0.5f + sh + 2.5f;
        }
        if (blocked) continue;
        const int c = std::min(chunks - 1, static_cast<int>(std::floor(smp.s / chunkLen)));
        const float h = clear - 0.8f + 1.0f;
        const Vector3 base{smp.position.x, ground - 1.0f, smp.position.z};
        cm[static_cast<size_t>(c)]->barrier.box(base + Vector3{0, h * 0.5f, 0},
                                                Quaternion::LookRotation(smp.tangent.normalized()), {1.4f, h, 1.4f},
                                                PackColor(deckColor, 0.9f), false, 0.5f);
        TrackBox pillar;
        pillar.center = base + Vector3{0, h * 0.5f, 0};
        pillar.rotation = Quaternion::LookRotation(Vector3{smp.tangent.x, 0, smp.tangent.z}.normalized());
        pillar.size = {1.4f, h, 1.4f};
        out.barrierBoxes.push_back(pillar);
    }
}

// Gate: two pillars outside the barriers and a banner across.
void BuildGate(RoadRig& rig) {
    const TrackData& track = rig.track;
    const Centreline& line = rig.line;
    PartsOut& out = rig.out;
    const ThemeDef& th = rig.track.theme;
    const float sh = rig.track.shoulder;
    const int chunks = rig.chunks;
    const float chunkLen = rig.chunkLen;
    std::vector<std::unique_ptr<ChunkMeshes>>& cm = rig.cm;
    const TrackSample g = line.sampleAt(track.finishS);
    const float x = g.width * 0.5f + sh + 1.7f;
    const Quaternion q = Quaternion::LookRotation(g.tangent, Vector3::up());
    const int c = std::min(chunks - 1, static_cast<int>(std::floor(g.s / chunkLen)));
    MeshBuilder& mb = cm[static_cast<size_t>(c)]->barrier;
    const Color pillarColor = Color::Lerp(th.accent, Color{0.2f, 0.2f, 0.22f}, 0.35f);
    for (float sg : {-1.0f, 1.0f}) {
        const Vector3 foot = g.position + g.right * (sg * x) - Vector3{0, 1.0f, 0};
        mb.box(foot + Vector3{0, 4.5f, 0}, q, {1.0f, 9.0f, 1.0f}, PackColor(pillarColor), false, 0.6f);
        TrackBox pb;
        pb.center = foot + Vector3{0, 4.5f, 0};
        pb.rotation = q;
        pb.size = {1.0f, 9.0f, 1.0f};
        out.barrierBoxes.push_back(pb);
    }
    MeshBuilder banner("banner");
    const Vector3 mid = g.position + Vector3{0, 6.8f, 0};
    const Vector3 rx = q * Vector3::right() * (x - 0.5f), ry = Vector3{0, 0.8f, 0}, rz = q * Vector3::forward() * 0.2f;
    const uint32_t white = PackColor(Color::white());
    // Front (facing cars approaching, -z) and back faces carry the banner texture.
    banner.flatQuad(mid - rx - ry - rz, mid - rx + ry - rz, mid + rx + ry - rz, mid + rx - ry - rz, white, {0, 1}, {0, 0},
                    {1, 0}, {1, 1});
    banner.flatQuad(mid + rx - ry + rz, mid + rx + ry + rz, mid - rx + ry + rz, mid - rx - ry + rz, white, {0, 1}, {0, 0},
                    {1, 0}, {1, 1});
    banner.flatQuad(mid - rx + ry - rz, mid - rx + ry + rz, mid + rx + ry + rz, mid + rx + ry - rz, PackColor(pillarColor));
    banner.flatQuad(mid - rx - ry + rz, mid - rx - ry - rz, mid + rx - ry - rz, mid + rx - ry + rz, PackColor(pillarColor, 0.7f));
    out.visuals.push_back({"gate.banner", banner.finish(), TrackMaterial::Banner});
}

// Hands over the chunk meshes and assembles the collision meshes.
void FinishRoadChunks(RoadRig& rig) {
    PartsOut& out = rig.out;
    const int chunks = rig.chunks;
    std::vector<std::unique_ptr<ChunkMeshes>>& cm = rig.cm;
    std::vector<const Mesh*> roadParts, groundParts;
    std::vector<std::shared_ptr<Mesh>> keep;
    for (int c = 0; c < chunks; ++c) {
        ChunkMeshes& m = *cm[static_cast<size_t>(c)];
        auto road = m.road.finish();
        auto ground = m.ground.finish();
        auto barrier = m.barrier.finish();
        roadParts.push_back(road.get());
        groundParts.push_back(ground.get());
        keep.push_back(road);
        keep.push_back(ground);
        if (!road->indices.empty()) out.visuals.push_back({road->name, road, TrackMaterial::Road});
        if (!ground->indices.empty()) out.visuals.push_back({ground->name, ground, TrackMaterial::Ground});
        if (!barrier->indices.empty()) out.visuals.push_back({barrier->name, barrier, TrackMaterial::Barrier});
    }
    out.roadCollision = WeldForCollision(roadParts, "road.collision");
    out.groundCollision = WeldForCollision(groundParts, "ground.collision");
}

}  // namespace

void BuildRoad(const TrackData& track, const Centreline& line, const RoadLayout& lay, const TerrainGrid& terrain,
               PartsOut& out) {
    const int chunks = lay.chunks;
    RoadRig rig{track, line, lay, terrain, out, chunks, line.length / static_cast<float>(chunks), {}};
    for (int c = 0; c < chunks; ++c) rig.cm.push_back(std::make_unique<ChunkMeshes>(c));
    BuildRoadSurface(rig);
    BuildBarriers(rig);
    BuildBridges(rig);
    BuildGate(rig);
    FinishRoadChunks(rig);
}

}  // namespace lap::content
