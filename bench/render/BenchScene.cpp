/*
 * Builds a procedural racing circuit with two cars, smoke, a camera and a sun, and moves the cars
 * and camera around it as a function of time. Build first samples a closed centre line into
 * centre_ and its running distances into arc_ and length_; terrain, road, scenery and start
 * buildings are then placed from that line. PointAt and DirectionAt turn a distance along the lap
 * into a position and a heading, for Build and for Pose alike. Build has to run before Pose has
 * anything to move. Random streams have fixed seeds, so repeated builds give the same scene.
 */
#include "bench/render/BenchScene.h"

#include "platform/core/Image.h"
#include "platform/core/Mathf.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lap::bench {

namespace {

// Ambient occlusion travels in the alpha channel of the vertex colour, so the alpha of the colour
// passed in is discarded.
uint32_t rgba(const Color& c, float ao = 1.0f) {
    Color k = c;
    k.a = ao;
    return k.rgba8();
}

// Appends a quad p, p+e1, p+e1+e2, p+e2 whose front faces cross(e1, e2).
void quad(Mesh& m, Vector3 p, Vector3 e1, Vector3 e2, uint32_t c) {
    // The index base is read before the vertices are added, which lets many shapes share one mesh.
    // Both triangles keep the turn from e1 to e2, so swapping the two edges turns the face around.
    const uint32_t b = static_cast<uint32_t>(m.positions.size());
    const Vector3 n = Vector3::Cross(e1, e2).normalized();
    m.positions.insert(m.positions.end(), {p, p + e1, p + e1 + e2, p + e2});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    m.colors.insert(m.colors.end(), {c, c, c, c});
    m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

// A box centred at `c` with half sizes `h`, rotated by yaw degrees; AO darkens the bottom.
void box(Mesh& m, Vector3 c, Vector3 h, float yawDeg, const Color& col, bool aoBottom = true) {
    const Quaternion q = Quaternion::Euler(0, yawDeg, 0);
    const Vector3 X = q * Vector3{h.x * 2, 0, 0}, Y = Vector3{0, h.y * 2, 0}, Z = q * Vector3{0, 0, h.z * 2};
    const Vector3 o = c - X * 0.5f - Y * 0.5f - Z * 0.5f;
    const uint32_t top = rgba(col), side = rgba(col, aoBottom ? 0.8f : 1.0f);
    // Five faces are made and the underside is left out, so a box is 20 vertices and 10 triangles
    // and should rest on or sink into something. The edge order of each call makes the cross
    // product point outwards, for example Z x X = +Y for the top. A side has one AO value over its
    // full height.
    quad(m, o + Y, Z, X, top);
    quad(m, o + X, Y, Z, side);
    quad(m, o, Z, Y, side);
    quad(m, o + Z, X, Y, side);
    quad(m, o, Y, X, side);
}

// A cone (tree crown) with `n` sides; the base ring darker (AO).
void cone(Mesh& m, Vector3 base, float r, float h, int n, const Color& col) {
    const uint32_t b = static_cast<uint32_t>(m.positions.size());
    const Vector3 apex = base + Vector3{0, h, 0};
    for (int i = 0; i < n; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
        const Vector3 p0 = base + Vector3{std::cos(a0) * r, 0, std::sin(a0) * r};
        const Vector3 p1 = base + Vector3{std::cos(a1) * r, 0, std::sin(a1) * r};
        const uint32_t k = static_cast<uint32_t>(m.positions.size());
        // Seen from outside: apex, p0, p1 must be clockwise; the side normal leans up.
        const Vector3 nrm = Vector3::Cross(p0 - apex, p1 - apex).normalized();
        const Vector3 nflip = nrm.y < 0 ? nrm * -1.0f : nrm;
        const bool flip = nrm.y < 0;
        // Sides share no vertices, so each keeps its own flat normal. There is no base disc; seven
        // sides cost 21 vertices and 7 triangles.
        m.positions.insert(m.positions.end(), {apex, p0, p1});
        m.normals.insert(m.normals.end(), {nflip, nflip, nflip});
        m.uvs.insert(m.uvs.end(), {{0, 0}, {0, 1}, {1, 1}});
        m.colors.insert(m.colors.end(), {rgba(col * 1.1f), rgba(col, 0.55f), rgba(col, 0.55f)});
        if (flip) m.indices.insert(m.indices.end(), {k, k + 2, k + 1});
        else m.indices.insert(m.indices.end(), {k, k + 1, k + 2});
    }
    (void)b;
}

// A wheel: an n-sided cylinder along X, centred at the origin.
MeshPtr wheelMesh(float radius, float width, int n) {
    auto m = std::make_shared<Mesh>("bench wheel");
    const float hw = width * 0.5f;
    const uint32_t tyre = rgba(Color{0.08f, 0.08f, 0.09f}), rim = rgba(Color{0.75f, 0.76f, 0.8f});
    for (int i = 0; i < n; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
        const Vector3 d0{0, std::cos(a0), std::sin(a0)}, d1{0, std::cos(a1), std::sin(a1)};
        // The first edge runs around the rim and the second across the width, in that order, so
        // that the tread faces away from the axle.
        quad(*m, Vector3{-hw, 0, 0} + d0 * radius, d1 * radius - d0 * radius, {width, 0, 0}, tyre);
        // Outer (+X) and inner (-X) discs as fans of triangles.
        for (int side = -1; side <= 1; side += 2) {
            const uint32_t k = static_cast<uint32_t>(m->positions.size());
            const Vector3 c{hw * static_cast<float>(side), 0, 0};
            const Vector3 p0 = c + d0 * radius, p1 = c + d1 * radius;
            const Vector3 nrm{static_cast<float>(side), 0, 0};
            m->positions.insert(m->positions.end(), {c, p0, p1});
            m->normals.insert(m->normals.end(), {nrm, nrm, nrm});
            m->uvs.insert(m->uvs.end(), {{0, 0}, {0, 1}, {1, 1}});
            m->colors.insert(m->colors.end(), {rim, side > 0 ? rim : tyre, side > 0 ? rim : tyre});
            // The same fan turns opposite ways when seen from the two ends, so the winding is
            // chosen by comparing it with the wanted normal. With the tread this makes 4 triangles
            // per side of the wheel, 48 for n = 12.
            const Vector3 cr = Vector3::Cross(p0 - c, p1 - c);
            if (Vector3::Dot(cr, nrm) > 0) m->indices.insert(m->indices.end(), {k, k + 1, k + 2});
            else m->indices.insert(m->indices.end(), {k, k + 2, k + 1});
        }
    }
    m->RecalculateBounds();
    return m;
}

// A sum of sines with no stored state: the same x and z give the same height, and the result stays
// within 11.7 m of zero (7 + 3.5 + 1.2).
float terrainNoise(float x, float z) {
    return 7.0f * std::sin(x * 0.0071f + 1.3f) * std::cos(z * 0.0093f) + 3.5f * std::sin(x * 0.021f + z * 0.017f) +
           1.2f * std::sin(x * 0.063f - z * 0.05f);
}

// The road texture: asphalt with edge lines and a dashed centre line; v runs along the road.
ImagePtr roadImage() {
    auto img = std::make_shared<Image>(256, 256);
    Random::Stream rng(7);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Samples at pixel centres. Over the 12 m road width the edge lines lie 0.42 to 0.72 m
            // in from each side. One texture repeat covers 12 m of travel, so v < 0.5 paints a 6 m
            // dash followed by a 6 m gap.
            const float u = (static_cast<float>(x) + 0.5f) / 256.0f;
            const float v = (static_cast<float>(y) + 0.5f) / 256.0f;
            const float n = rng.range(-0.035f, 0.035f);
            Color c{0.30f + n, 0.31f + n, 0.33f + n};
            if ((u > 0.035f && u < 0.06f) || (u > 0.94f && u < 0.965f)) c = {0.93f, 0.93f, 0.90f};
            if (u > 0.49f && u < 0.51f && v < 0.5f) c = {0.95f, 0.85f, 0.30f};
            img->set(x, y, c);
        }
    img->touch();
    return img;
}

}  // namespace

// Distances wrap around the lap in both directions, and an unbuilt scene gives the zero vector.
Vector3 BenchScene::PointAt(float s) const {
    if (centre_.empty()) return {};
    s = std::fmod(s, length_);
    // fmod keeps the sign of s, so a negative distance needs one lap added: on a 1600 m lap, -10
    // becomes 1590.
    if (s < 0) s += length_;
    const size_t n = centre_.size();
    // upper_bound finds the first sample beyond s, and the one before it starts the segment. With
    // arc_ = {0, 2, 4} and s = 3 it returns index 2, so i = 1 and t = 0.5. A distance equal to a
    // sample starts that sample's own segment.
    size_t i = static_cast<size_t>(std::upper_bound(arc_.begin(), arc_.end(), s) - arc_.begin());
    i = i == 0 ? 0 : i - 1;
    const size_t j = (i + 1) % n;
    // The last segment runs back to sample 0, whose arc_ is 0, so its end has to be taken as
    // length_. A zero-length segment gives t = 0 instead of a division by zero.
    const float seg = (j == 0 ? length_ : arc_[j]) - arc_[i];
    const float t = seg > 0 ? (s - arc_[i]) / seg : 0.0f;
    return Vector3::LerpUnclamped(centre_[i], centre_[j], t);
}

// A central difference over 4 m of road, which softens the corners between samples. The centre
// line is flat, so the result has y = 0 and (d.z, 0, -d.x) is a unit vector to the right of
// travel.
Vector3 BenchScene::DirectionAt(float s) const { return (PointAt(s + 2.0f) - PointAt(s - 2.0f)).normalized(); }

// Adds its objects to the scene without removing earlier ones, so a second call on the same scene
// would leave two sets, with Pose moving the newer cars.
BenchSceneInfo BenchScene::Build(Scene& scene) {
    BenchSceneInfo info;
    // Centre line: a squashed, wobbly loop of about 1.6 km, sampled every ~2 m.
    centre_.clear();
    const int samples = 800;
    for (int i = 0; i < samples; ++i) {
        // Equal steps of angle are not equal steps of distance: r swings between 0.75 and 1.25 on
        // a 300 by 190 m ellipse. This is why positions are looked up through arc_ and not by
        // sample number.
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(samples);
        const float r = 1.0f + 0.18f * std::sin(3.0f * a) + 0.07f * std::cos(5.0f * a);
        centre_.push_back({std::cos(a) * 300.0f * r, 0.0f, std::sin(a) * 190.0f * r});
    }
    arc_.assign(centre_.size(), 0.0f);
    for (size_t i = 1; i < centre_.size(); ++i) arc_[i] = arc_[i - 1] + Vector3::Distance(centre_[i], centre_[i - 1]);
    // Includes the closing stretch from the last sample to the first. It has to be set before
    // PointAt or DirectionAt is used, as both wrap by it.
    length_ = arc_.back() + Vector3::Distance(centre_.back(), centre_.front());
    info.lapLength = length_;

    // Measures to every second sample point, not to the segments between them, so close to the
    // road it can read a little high. best holds a squared distance until the end. A call visits
    // 400 points, and each terrain vertex makes five calls through height, which dominates the
    // terrain's build cost.
    auto distanceToRoad = [&](float x, float z) {
        float best = 1e9f;
        for (size_t i = 0; i < centre_.size(); i += 2) {
            const float dx = centre_[i].x - x, dz = centre_[i].z - z;
            best = std::min(best, dx * dx + dz * dz);
        }
        return std::sqrt(best);
    };
    auto height = [&](float x, float z) {
        const float d = distanceToRoad(x, z);
        // A smoothstep from flat ground at 9 m to full noise at 39 m; at 24 m, t = 0.5 and half
        // the noise remains. The 0.25 m drop keeps the flat part below the road surface at 0.05 m,
        // so the two do not fight for the same depth.
        const float t = Saturate((d - 9.0f) / 30.0f);
        return terrainNoise(x, z) * t * t * (3.0f - 2.0f * t) - 0.25f;
    };

    auto add = [&](const char* name, MeshPtr mesh, MaterialPtr mat, bool isStatic, bool scenery) {
        GameObject* go = scene.CreateGameObject(name);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->materials = {std::move(mat)};
        r->isStatic = isStatic;
        r->isScenery = scenery;
        ++info.renderers;
        // The mesh argument was moved into the renderer, so the count has to read r->mesh.
        info.triangles += r->mesh->triangleCount();
        return go;
    };

    auto grassMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "terrain");
    grassMat->specular = 0.05f;
    auto sceneryMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "scenery");
    sceneryMat->specular = 0.1f;
    auto roadMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "road");
    roadMat->mainTexture = std::make_shared<Texture>(roadImage(), "road");
    roadMat->mainTexture->filterMode = FilterMode::Trilinear;
    roadMat->specular = 0.2f;
    roadMat->smoothness = 0.35f;

    // Terrain: 8 m cells in 128 m tiles over 1100 x 800 m.
    const float cell = 8.0f, tile = 128.0f;
    // Nine by seven tiles. The steps are whole numbers that float holds exactly, so the loops
    // cannot gain or lose a tile by rounding.
    for (float tz = -448.0f; tz < 448.0f; tz += tile)
        for (float tx = -576.0f; tx < 576.0f; tx += tile) {
            auto m = std::make_shared<Mesh>("terrain");
            const int n = static_cast<int>(tile / cell);
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const float x = tx + static_cast<float>(i) * cell, z = tz + static_cast<float>(j) * cell;
                    const float y = height(x, z);
                    m->positions.push_back({x, y, z});
                    // Slopes are differences over 2 m, hence the factor 0.5 in the normal. Heights
                    // and normals depend on x and z alone, so the duplicated vertices along tile
                    // borders match and show no crack or lighting seam.
                    const float hx = height(x + 1.0f, z) - height(x - 1.0f, z);
                    const float hz = height(x, z + 1.0f) - height(x, z - 1.0f);
                    m->normals.push_back(Vector3{-hx * 0.5f, 1.0f, -hz * 0.5f}.normalized());
                    m->uvs.push_back({x * 0.1f, z * 0.1f});
                    // Heights from -4 to 10 m map to 0 to 1, which shifts the grass from low to
                    // high colour and raises its AO from 0.85 to 1.
                    const float k = Saturate((y + 4.0f) / 14.0f);
                    const float w = 0.5f + 0.5f * std::sin(x * 0.05f) * std::cos(z * 0.043f);
                    Color low{0.36f + 0.06f * w, 0.60f + 0.05f * w, 0.20f}, high{0.55f, 0.62f, 0.30f};
                    m->colors.push_back(rgba(Color::Lerp(low, high, k), 0.85f + 0.15f * k));
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const uint32_t a = static_cast<uint32_t>(j * (n + 1) + i), b = a + static_cast<uint32_t>(n + 1);
                    // (a, b, b+1) runs +Z then +X: clockwise from above.
                    m->indices.insert(m->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
                }
            m->RecalculateBounds();
            add("terrain", m, grassMat, true, false);
        }

    // Road ribbon and kerbs in ~150 m chunks.
    const float halfW = 6.0f;
    const size_t perChunk = 75;
    const Color kerbRed{0.85f, 0.12f, 0.1f}, kerbWhite{0.95f, 0.95f, 0.95f};
    for (size_t start = 0; start < centre_.size(); start += perChunk) {
        auto road = std::make_shared<Mesh>("road");
        auto kerb = std::make_shared<Mesh>("kerb");
        const size_t end = std::min(start + perChunk, centre_.size());
        // The end is inclusive so that neighbouring chunks both own the border row; otherwise a
        // gap would open between them. The last chunk starts at 750 and runs to i = 800, which
        // wraps to sample 0 and closes the loop.
        for (size_t i = start; i <= end; ++i) {
            const size_t k = i % centre_.size();
            const Vector3 p = centre_[k];
            const Vector3 d = DirectionAt(arc_[k]);
            const Vector3 right{d.z, 0.0f, -d.x};
            // The closing row sits at sample 0 but takes v from the full lap length. With arc_[0]
            // = 0 the last quad would squeeze the whole lap's texture, backwards, into one step.
            const float v = (i == centre_.size() ? length_ : arc_[k]) / 12.0f;
            const Vector3 up{0, 1, 0};
            road->positions.insert(road->positions.end(), {p - right * halfW + up * 0.05f, p + right * halfW + up * 0.05f});
            road->normals.insert(road->normals.end(), {up, up});
            road->uvs.insert(road->uvs.end(), {{0.0f, v}, {1.0f, v}});
            road->colors.insert(road->colors.end(), {rgba(Color::white()), rgba(Color::white())});
            // Kerb colours change every 3 m: distance 4 gives floor 1, odd, so white. Colours are
            // per vertex, so the change blends over one row.
            const bool red = (static_cast<int>(std::floor(arc_[k] / 3.0f)) & 1) == 0;
            const uint32_t kc = rgba(red ? kerbRed : kerbWhite);
            // A row adds four kerb vertices: left inner, left outer, right inner, right outer. The
            // ka and kb offsets below rely on this order.
            for (int side = -1; side <= 1; side += 2) {
                const Vector3 e0 = p + right * (halfW * static_cast<float>(side)) + up * 0.06f;
                const Vector3 e1 = p + right * ((halfW + 1.2f) * static_cast<float>(side)) + up * 0.12f;
                kerb->positions.insert(kerb->positions.end(), {e0, e1});
                kerb->normals.insert(kerb->normals.end(), {up, up});
                kerb->uvs.insert(kerb->uvs.end(), {{0, v}, {1, v}});
                kerb->colors.insert(kerb->colors.end(), {kc, kc});
            }
        }
        // A full chunk has 76 rows and 75 quads; the last has 51 rows.
        const uint32_t rows = static_cast<uint32_t>(end - start + 1);
        for (uint32_t r = 0; r + 1 < rows; ++r) {
            const uint32_t a = r * 2, b = a + 2;
            // Left edge a, right edge a+1; seen from above, a -> b runs forward: (a, b, b+1) is clockwise
            // when the right edge lies to the right of travel.
            road->indices.insert(road->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
            const uint32_t ka = r * 4, kb = ka + 4;
            // Left kerb strip (outer at ka+1): outer -> inner runs to the right.
            kerb->indices.insert(kerb->indices.end(), {ka + 1, kb + 1, kb, ka + 1, kb, ka});
            kerb->indices.insert(kerb->indices.end(), {ka + 2, kb + 2, kb + 3, ka + 2, kb + 3, ka + 3});
        }
        road->RecalculateBounds();
        kerb->RecalculateBounds();
        add("road", road, roadMat, true, false);
        add("kerb", kerb, sceneryMat, true, false);
    }

    // Scenery in 160 m sectors: trees, rocks and buildings, merged per sector.
    Random::Stream rng(42);
    const float sector = 160.0f;
    for (float sz = -400.0f; sz < 400.0f; sz += sector)
        for (float sx = -560.0f; sx < 560.0f; sx += sector) {
            auto trees = std::make_shared<Mesh>("trees");
            auto rocks = std::make_shared<Mesh>("rocks");
            for (int i = 0; i < 70; ++i) {
                const float x = sx + rng.range(0.0f, sector), z = sz + rng.range(0.0f, sector);
                const float d = distanceToRoad(x, z);
                // The near limit keeps crowns, up to 3.3 m in radius, off the road and kerb. A
                // rejected spot has used two random draws and an accepted one goes on to use more,
                // so changing a limit also moves the trees and rocks that follow.
                if (d < 14.0f || d > 160.0f) continue;
                const float y = height(x, z);
                const float s = rng.range(0.8f, 1.5f);
                const Color crown = Color::Lerp(Color{0.13f, 0.42f, 0.16f}, Color{0.30f, 0.55f, 0.18f}, rng.value01());
                box(*trees, {x, y + 1.0f * s, z}, {0.25f * s, 1.0f * s, 0.25f * s}, 0, Color{0.40f, 0.27f, 0.16f});
                // The trunk reaches 2.0 * s and the crown starts at 1.6 * s, so the overlap hides
                // the trunk's top.
                cone(*trees, {x, y + 1.6f * s, z}, 2.2f * s, 6.5f * s, 7, crown);
            }
            for (int i = 0; i < 10; ++i) {
                const float x = sx + rng.range(0.0f, sector), z = sz + rng.range(0.0f, sector);
                const float d = distanceToRoad(x, z);
                if (d < 12.0f) continue;
                const float s = rng.range(0.6f, 2.0f);
                // The centre is 0.4 * s above ground with a half height of 0.7 * s, so the rock
                // sinks 0.3 * s and its open underside stays buried on gentle slopes.
                box(*rocks, {x, height(x, z) + 0.4f * s, z}, {1.2f * s, 0.7f * s, 0.9f * s}, rng.range(0.0f, 90.0f),
                    Color{0.55f, 0.52f, 0.48f});
            }
            // A sector whose spots were all rejected adds no renderer.
            if (!trees->positions.empty()) {
                trees->RecalculateBounds();
                add("trees", trees, sceneryMat, true, true);
            }
            if (!rocks->positions.empty()) {
                rocks->RecalculateBounds();
                add("rocks", rocks, sceneryMat, true, true);
            }
        }
    // A few buildings and a grandstand near the start.
    {
        auto b = std::make_shared<Mesh>("buildings");
        const Vector3 start = centre_[0];
        const Vector3 d = DirectionAt(0.0f);
        const Vector3 right{d.z, 0.0f, -d.x};
        for (int i = 0; i < 6; ++i) {
            const Vector3 c = start + right * 28.0f + d * (static_cast<float>(i) * 16.0f - 40.0f);
            // The modulo scatters the heights without a random draw: 4, 9, 14, 6.5, 11.5 and 4 m.
            const float h = 4.0f + static_cast<float>((i * 7) % 5) * 2.5f;
            const Color col = i % 2 ? Color{0.92f, 0.88f, 0.80f} : Color{0.35f, 0.60f, 0.85f};
            box(*b, c + Vector3{0, h * 0.5f, 0}, {6.0f, h * 0.5f, 6.0f}, std::atan2(d.x, d.z) * kRad2Deg, col);
        }
        // Grandstand: stepped boxes on the left.
        for (int k = 0; k < 5; ++k) {
            // Centre height and half height are equal, so the steps stand on y = 0 and rise from 1
            // to 7.4 m in 1.6 m stages away from the road.
            const Vector3 c = start - right * (16.0f + static_cast<float>(k) * 1.6f) + Vector3{0, 0.5f + static_cast<float>(k) * 0.8f, 0};
            box(*b, c, {0.8f, 0.5f + static_cast<float>(k) * 0.8f, 30.0f}, std::atan2(d.x, d.z) * kRad2Deg,
                k % 2 ? Color{0.9f, 0.2f, 0.15f} : Color{0.95f, 0.95f, 0.95f});
        }
        // Start gantry.
        box(*b, start + right * 8.0f + Vector3{0, 3.5f, 0}, {0.4f, 3.5f, 0.4f}, 0, Color{0.2f, 0.2f, 0.22f});
        box(*b, start - right * 8.0f + Vector3{0, 3.5f, 0}, {0.4f, 3.5f, 0.4f}, 0, Color{0.2f, 0.2f, 0.22f});
        // The beam spans 6.7 to 7.9 m and overlaps the 7 m posts, which stand at 8 m, just outside
        // the kerb's outer edge at 7.2 m.
        box(*b, start + Vector3{0, 7.3f, 0}, {8.4f, 0.6f, 0.5f}, std::atan2(d.x, d.z) * kRad2Deg, Color{0.95f, 0.75f, 0.1f});
        b->RecalculateBounds();
        add("buildings", b, sceneryMat, true, false);
    }

    // Two car-like bodies.
    auto wheel = wheelMesh(0.34f, 0.26f, 12);
    auto tyreMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "wheel");
    auto glassMat = Material::Create(MaterialKind::Transparent, Color{0.12f, 0.16f, 0.22f, 0.75f}, "glass");
    glassMat->smoothness = 0.95f;
    glassMat->specular = 0.8f;
    auto lightMat = Material::Create(MaterialKind::Emissive, Color{0.35f, 0.02f, 0.02f}, "brake light");
    lightMat->emissionColor = {1.0f, 0.08f, 0.05f};
    lightMat->emissionIntensity = 1.0f;
    auto trimMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "trim");
    const Color paints[2] = {{0.95f, 0.18f, 0.05f}, {0.05f, 0.35f, 0.95f}};
    for (int c = 0; c < 2; ++c) {
        GameObject* car = scene.CreateGameObject(c == 0 ? "Car 1" : "Car 2");
        // Parts become children of this transform, so Pose moves a whole car by setting one
        // transform.
        cars_[c] = &car->transform();
        // Paint is made per car for its colour; the wheel mesh and the other materials are shared
        // by both.
        auto paint = Material::Create(MaterialKind::CarPaint, paints[c], "paint");
        paint->smoothness = 0.85f;
        paint->specular = 0.6f;
        auto body = std::make_shared<Mesh>("body");
        box(*body, {0, 0.62f, 0}, {0.92f, 0.3f, 2.1f}, 0, Color::white());
        box(*body, {0, 0.96f, -0.1f}, {0.86f, 0.06f, 1.6f}, 0, Color::white());
        body->RecalculateBounds();
        auto cabin = std::make_shared<Mesh>("cabin");
        box(*cabin, {0, 1.25f, -0.25f}, {0.74f, 0.26f, 0.95f}, 0, Color::white(), false);
        cabin->RecalculateBounds();
        auto trim = std::make_shared<Mesh>("trim");
        box(*trim, {0, 0.36f, 2.08f}, {0.93f, 0.12f, 0.06f}, 0, Color{0.1f, 0.1f, 0.11f});
        box(*trim, {0, 0.36f, -2.08f}, {0.93f, 0.12f, 0.06f}, 0, Color{0.1f, 0.1f, 0.11f});
        box(*trim, {0, 1.53f, -0.25f}, {0.70f, 0.03f, 0.85f}, 0, Color{0.1f, 0.1f, 0.11f});
        trim->RecalculateBounds();
        auto lights = std::make_shared<Mesh>("brake lights");
        box(*lights, {0.62f, 0.72f, -2.11f}, {0.22f, 0.07f, 0.02f}, 0, Color::white(), false);
        box(*lights, {-0.62f, 0.72f, -2.11f}, {0.22f, 0.07f, 0.02f}, 0, Color::white(), false);
        lights->RecalculateBounds();
        auto part = [&](const char* name, MeshPtr mesh, MaterialPtr mat, Vector3 at) {
            GameObject* go = scene.CreateGameObject(name, &car->transform());
            go->transform().setLocalPosition(at);
            auto* r = go->AddComponent<MeshRenderer>();
            r->mesh = std::move(mesh);
            r->materials = {std::move(mat)};
            ++info.renderers;
            // Counts triangles as drawn, so the shared wheel mesh adds its 48 for each of the
            // eight wheels.
            info.triangles += r->mesh->triangleCount();
            return r;
        };
        part("body", body, paint, {});
        part("glass", cabin, glassMat, {});
        part("trim", trim, trimMat, {});
        MeshRenderer* lr = part("brake lights", lights, lightMat, {});
        // Odd wheels are on the right and the first two in front. The hub height equals the 0.34 m
        // radius, so the tyres touch the car's y = 0.
        for (int w = 0; w < 4; ++w)
            part("wheel", wheel, tyreMat, {w % 2 ? 0.86f : -0.86f, 0.34f, w < 2 ? 1.35f : -1.3f});
        // A brake light that drives the lamp glow and lights the road behind.
        GameObject* bl = scene.CreateGameObject("brake light", &car->transform());
        bl->transform().setLocalPosition({0, 0.7f, -2.3f});
        bl->transform().setLocalRotation(Quaternion::Euler(0, 180, 0));
        Light* light = bl->AddComponent<Light>();
        light->type = LightType::Point;
        light->color = {1.0f, 0.1f, 0.05f};
        light->intensity = 3.0f;
        light->range = 6.0f;
        lr->emissionFromLight = light;
    }
    // Tyre smoke behind the first car.
    {
        GameObject* fx = scene.CreateGameObject("smoke", cars_[0]);
        fx->transform().setLocalPosition({0.0f, 0.3f, -2.0f});
        fx->transform().setLocalRotation(Quaternion::Euler(-60, 180, 0));
        smoke_ = fx->AddComponent<ParticleSystem>();
        smoke_->emission.rateOverTime = 60.0f;
        smoke_->startLifetime = 1.6f;
        smoke_->startSize = 0.9f;
        smoke_->startSpeed = 2.0f;
        smoke_->startColor = {0.82f, 0.82f, 0.85f, 0.45f};
        smoke_->endSizeMultiplier = 4.0f;
        smoke_->gravityModifier = -0.05f;
        smoke_->drag = 0.8f;
        // Particles live in world space, so the smoke stays where it was emitted while the car
        // drives on. At 60 a second for 1.6 s, about 96 are alive at once.
        smoke_->simulationSpace = ParticleSimulationSpace::World;
        smoke_->randomSeed = 3;
    }

    GameObject* cam = scene.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 62.0f;
    camera->nearClipPlane = 0.3f;
    // Beyond the terrain's 1459 m diagonal, so the ground is not cut off at the far plane.
    camera->farClipPlane = 1500.0f;
    camera_ = &cam->transform();

    GameObject* sun = scene.CreateGameObject("Sun");
    Light* l = sun->AddComponent<Light>();
    l->type = LightType::Directional;
    l->intensity = 1.25f;
    l->color = {1.0f, 0.95f, 0.85f};
    l->shadows = LightShadows::Soft;
    sun->transform().setRotation(Quaternion::LookRotation(Vector3{-0.5f, -0.62f, 0.6f}.normalized()));
    GameObject* env = scene.CreateGameObject("Render settings");
    env->AddComponent<RenderSettings>();
    // Comes last because it needs cars_ and camera_; the scene is then ready to draw before the
    // caller's first Pose.
    Pose(0.0f);
    return info;
}

// Positions follow from t alone, with no state carried between calls, so a given time gives the
// same view at whatever frame rate or order it is asked for.
void BenchScene::Pose(float t) {
    const float speeds[2] = {38.0f, 36.5f};
    const float offsets[2] = {0.0f, 14.0f};
    for (int c = 0; c < 2; ++c) {
        if (cars_[c] == nullptr) continue;
        // The second car starts 14 m ahead and loses 1.5 m each second, so the first draws level
        // after about 9.3 s. At t = 10 they are at 410 and 409 m.
        const float s = t * speeds[c] + offsets[c] + 30.0f;
        const Vector3 d = DirectionAt(s);
        const Vector3 right{d.z, 0.0f, -d.x};
        // The cars keep 2.2 m to either side of the centre, so they can pass without touching. The
        // lift of 0.05 m is the height of the road surface.
        cars_[c]->SetPositionAndRotation(PointAt(s) + right * (c == 0 ? -2.2f : 2.2f) + Vector3{0, 0.05f, 0},
                                         Quaternion::LookRotation(d));
    }
    // Runs after the cars are placed, since it reads the first car's new position and heading;
    // earlier it would trail by one call.
    if (camera_ != nullptr && cars_[0] != nullptr) {
        const Vector3 target = cars_[0]->position();
        const Vector3 fwd = cars_[0]->forward();
        const Vector3 eye = target - fwd * 7.5f + Vector3{0, 2.6f, 0};
        camera_->setPosition(eye);
        camera_->LookAt(target + fwd * 4.0f + Vector3{0, 0.8f, 0});
    }
}

}  // namespace lap::bench
