/*
 * Turns track data into objects in a scene, in two stages. TrackBuilder::Prepare does the
 * computing without a scene: textures, centre line, racing line, waypoints, meshes, barrier boxes,
 * starting poses and statistics go into a PreparedTrack. Build then only reads that result and
 * creates the render, collision and race objects from it, checking the waypoint chain at the end.
 * PrepareFile and PrepareLevel put the loader in front of Prepare and pass its errors on. The hash
 * methods boil a prepared track down to numbers, so two of them can be compared as a whole, by
 * scenery or by layout.
 */
#include "content/tracks/TrackBuilder.h"

#include "content/textures/ContentNoise.h"
#include "content/textures/ProceduralTextures.h"
#include "content/tracks/BarrierMaterial.h"
#include "content/tracks/TrackParts.h"
#include "game/track/VehiclePath.h"
#include "game/track/VehicleWay.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <map>

namespace lap::content {

namespace {

// Continues the hash h over the name and the raw bytes of each array, so a different vertex or
// triangle order gives a different result even if the shape is the same. Empty arrays leave h
// unchanged.
uint64_t HashMesh(const Mesh& m, uint64_t h) {
    h = Fnv1a(m.name.data(), m.name.size(), h);
    if (!m.positions.empty()) h = Fnv1a(m.positions.data(), m.positions.size() * sizeof(Vector3), h);
    if (!m.normals.empty()) h = Fnv1a(m.normals.data(), m.normals.size() * sizeof(Vector3), h);
    if (!m.uvs.empty()) h = Fnv1a(m.uvs.data(), m.uvs.size() * sizeof(Vector2), h);
    if (!m.colors.empty()) h = Fnv1a(m.colors.data(), m.colors.size() * sizeof(uint32_t), h);
    if (!m.indices.empty()) h = Fnv1a(m.indices.data(), m.indices.size() * sizeof(uint32_t), h);
    return h;
}

// Hashes the bytes of the object as they lie in memory, so T has to hold plain values: a pointer
// inside it would change the result from run to run.
template <typename T>
uint64_t HashPod(const T& v, uint64_t h) {
    return Fnv1a(&v, sizeof(T), h);
}

// Glow parts count as scenery only if their name starts with "glow."; rfind with position 0 tests
// just the prefix. SceneryHash and LayoutHash both rely on this, so a visual part falls into
// exactly one of them.
bool IsScenery(const TrackMeshPart& p) {
    return p.material == TrackMaterial::Scenery || (p.material == TrackMaterial::Glow && p.name.rfind("glow.", 0) == 0);
}

// Parts whose bounds fall inside a 90 degree cone of 400 m ahead of `eye`.
void VisibleFrom(const PreparedTrack& t, const Vector3& eye, const Vector3& fwd, size_t& tris, size_t& parts,
                 std::array<size_t, 7>& byMaterial) {
    // The results are reset here, so callers get the figures for one view and not a running sum.
    tris = 0;
    parts = 0;
    byMaterial.fill(0);
    const float range = 400.0f;
    const float cosHalf = std::cos(45.0f * kDeg2Rad);
    for (const TrackMeshPart& p : t.visuals) {
        const Bounds& b = p.mesh->bounds();
        // Water is counted for every view: its corners lie far outside the map, so the point test
        // below could miss it while it fills the picture.
        if (p.material == TrackMaterial::Water) {
            tris += p.mesh->triangleCount();
            byMaterial[static_cast<size_t>(p.material)] += p.mesh->triangleCount();
            ++parts;
            continue;
        }
        const Vector3 mn = b.min(), mx = b.max();
        // Clamping the eye to the box gives the nearest point of the box. For an eye inside it
        // that is the eye itself, at distance 0.
        const Vector3 closest{Clamp(eye.x, mn.x, mx.x), Clamp(eye.y, mn.y, mx.y), Clamp(eye.z, mn.z, mx.z)};
        if ((closest - eye).magnitude() > range) continue;
        bool seen = b.Contains(eye);
        for (int c = 0; c < 9 && !seen; ++c) {
            // The bits of c pick the corner: 5 is binary 101, so max x, min y and max z. The ninth
            // point is the centre. The count is an estimate from these nine points.
            const Vector3 q = c == 8 ? b.center : Vector3{(c & 1) ? mx.x : mn.x, (c & 2) ? mx.y : mn.y, (c & 4) ? mx.z : mn.z};
            const Vector3 d = q - eye;
            const float len = d.magnitude();
            // The length test comes before the division, so a point on top of the eye is passed
            // over instead of dividing by zero.
            seen = len < range && len > 1e-3f && Vector3::Dot(d / len, fwd) >= cosHalf;
        }
        if (!seen) continue;
        tris += p.mesh->triangleCount();
        byMaterial[static_cast<size_t>(p.material)] += p.mesh->triangleCount();
        ++parts;
    }
}

// Reads the parts from t, so it must run after Prepare has moved them there. The scenery count is
// passed in because it comes from the parts list and not from t.
void FillStats(PreparedTrack& t, size_t sceneryInstances) {
    TrackStats& s = t.stats;
    s = TrackStats{};
    for (const TrackMeshPart& p : t.visuals) s.visualTriangles += p.mesh->triangleCount();
    s.visualParts = t.visuals.size();
    s.roadCollisionTriangles = t.roadCollision ? t.roadCollision->triangleCount() : 0;
    s.groundCollisionTriangles = t.groundCollision ? t.groundCollision->triangleCount() : 0;
    s.barrierBoxes = t.barrierBoxes.size();
    s.sceneryInstances = sceneryInstances;
    std::vector<std::pair<Vector3, Vector3>> views;
    if (!t.samples.empty()) {
        for (const WaypointInfo& w : t.waypoints) {
            // Turns the waypoint's distance along the track into a sample index, and the remainder
            // wraps the end to the start. Example: 500 samples over 1000 m are 2 m apart, so s =
            // 999.5 rounds to 500 and becomes 0.
            const size_t i = static_cast<size_t>(std::lround(w.s / (t.length / static_cast<float>(t.samples.size())))) %
                             t.samples.size();
            views.push_back({w.position + Vector3{0, 1.5f, 0}, t.samples[i].tangent});
        }
    } else {
        // An arena has no samples to give a direction, so the view turns round the first grid slot
        // in eight steps of 45 degrees. The cones are 90 degrees wide and so overlap.
        for (int a = 0; a < 8; ++a) {
            const float r = static_cast<float>(a) * 45.0f * kDeg2Rad;
            views.push_back({t.gridSlots[0].position + Vector3{0, 1.5f, 0}, Vector3{std::sin(r), 0, std::cos(r)}});
        }
    }
    for (const auto& [eye, fwd] : views) {
        size_t tris = 0, parts = 0;
        std::array<size_t, 7> by{};
        VisibleFrom(t, eye, fwd, tris, parts, by);
        // The material split belongs to the view with the most triangles. The largest part count
        // is tracked on its own and may come from another view.
        if (tris > s.worstVisibleTriangles) {
            s.worstVisibleTriangles = tris;
            s.worstVisibleByMaterial = by;
        }
        s.worstVisibleParts = std::max(s.worstVisibleParts, parts);
    }
}

// Offsets follow the road's own right and up vectors, so on a banked road the pose stays square to
// the surface. A positive lateral is to the right.
TrackPose PoseOn(const TrackSample& s, float lateral, float lift) {
    TrackPose p;
    p.position = s.position + s.right * lateral + s.up * lift;
    p.rotation = Quaternion::LookRotation(s.tangent, s.up);
    return p;
}

}  // namespace

// Covers the drawn parts with their materials, all collision shapes, the waypoints, the grid and
// the finish trigger, in list order, so a mere reordering changes it too. Textures, the racing
// line and the statistics are left out.
uint64_t PreparedTrack::Hash() const {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const TrackMeshPart& p : visuals) {
        h = HashPod(static_cast<int>(p.material), h);
        h = HashMesh(*p.mesh, h);
    }
    if (roadCollision) h = HashMesh(*roadCollision, h);
    if (groundCollision) h = HashMesh(*groundCollision, h);
    for (const MeshPtr& m : propColliders) h = HashMesh(*m, h);
    for (const TrackBox& b : barrierBoxes) h = HashPod(b, h);
    for (const WaypointInfo& w : waypoints) h = HashPod(w, h);
    for (const TrackPose& p : gridSlots) h = HashPod(p, h);
    h = HashPod(finishTrigger, h);
    return h;
}

// Changes with the scenery meshes alone, so it can show whether an edit touched the scenery while
// the road stayed as it was.
uint64_t PreparedTrack::SceneryHash() const {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const TrackMeshPart& p : visuals)
        if (IsScenery(p)) h = HashMesh(*p.mesh, h);
    return h;
}

// The counterpart of SceneryHash. It takes in the drawn ground tiles, but neither the ground
// collision nor the prop colliders.
uint64_t PreparedTrack::LayoutHash() const {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const TrackMeshPart& p : visuals)
        if (!IsScenery(p)) h = HashMesh(*p.mesh, h);
    if (roadCollision) h = HashMesh(*roadCollision, h);
    for (const TrackBox& b : barrierBoxes) h = HashPod(b, h);
    for (const WaypointInfo& w : waypoints) h = HashPod(w, h);
    for (const TrackPose& p : gridSlots) h = HashPod(p, h);
    h = HashPod(finishTrigger, h);
    return h;
}

// Joins the errors with a line break between them and none at the end; without errors the text is
// empty.
std::string PrepareResult::message() const {
    std::string out;
    for (const TrackError& e : errors) {
        if (!out.empty()) out += '\n';
        out += e.str();
    }
    return out;
}

// Returns null for null data or when no centre line can be made, so callers have to check. The
// steps feed one another: centre line, racing line, speeds, waypoints, then road layout, terrain
// and scenery.
std::shared_ptr<const PreparedTrack> TrackBuilder::Prepare(std::shared_ptr<const TrackData> track) {
    if (!track) return nullptr;
    auto t = std::make_shared<PreparedTrack>();
    // Sharing ownership of the data keeps it alive for Build, which reads the theme from it.
    t->data = track;
    const ThemeDef& th = track->theme;
    t->roadTexture = ProceduralTextures::Road(th.road, th.line);
    t->groundTexture = ProceduralTextures::Ground(th.surface, static_cast<uint32_t>(track->seed));
    t->bannerTexture = ProceduralTextures::Banner(th.accent);
    PartsOut parts;

    if (track->arena) {
        const float half = track->arenaDef.size * 0.5f;
        const TerrainGrid g = BuildTerrain(*track, nullptr, half);
        // The arena goes in before the terrain meshes, because those weld themselves to ground
        // collision already in the parts list.
        BuildArena(*track, g, parts);
        BuildTerrainMeshes(*track, g, parts);
        TrackPose spawn;
        // The spawn is a plan position, so its y is the world z. The 0.3 m lift starts the car
        // just above the floor.
        spawn.position = {track->arenaDef.spawn.x, 0.3f, track->arenaDef.spawn.y};
        spawn.rotation = Quaternion::Euler(0, track->arenaDef.spawnHeading, 0);
        // Both slots get the same pose: Build uses only the first in an arena, but Hash reads the
        // two of them.
        t->gridSlots[0] = spawn;
        t->gridSlots[1] = spawn;
        std::vector<KeepOut> keep{{track->arenaDef.spawn, 20.0f}};
        BuildScenery(*track, nullptr, nullptr, {}, g, keep, parts);
    } else {
        Centreline line;
        std::vector<TrackError> errors;
        if (!BuildCentreline(*track, line, errors)) {
            Log::Error("track {}: no centre line can be made (was it validated?)", track->file);
            return nullptr;
        }
        t->length = line.length;
        // The line is local to this branch, so its samples are copied. FillStats also takes an
        // empty list here as the sign of an arena.
        t->samples = line.samples;
        t->racingLine = SolveRacingLine(line);
        // Speeds depend on the racing line just solved, and the waypoints need both.
        const std::vector<float> speeds = SpeedProfile(line, t->racingLine, track->waypoints.topSpeed, track->waypoints.grip);
        t->waypoints = PlaceWaypoints(*track, line, t->racingLine, speeds);
        t->startWaypoint = track->waypoints.start;
        t->closeTo = track->waypoints.closeTo;

        const RoadLayout lay = LayoutRoad(*track, line);
        // The terrain grid comes before the road, which is built against it, while the terrain
        // meshes come after the road so they can be welded to its ground collision.
        const TerrainGrid g = BuildTerrain(*track, &line);
        BuildRoad(*track, line, lay, g, parts);
        BuildTerrainMeshes(*track, g, parts);

        // Grid: slot 1 (the player) `first` past the line on the right, slot 0 (the opponent) a
        // slot further on the left; both on the road, facing along it.
        const TrackSample s1 = line.sampleAt(track->finishS + track->grid.first);
        const TrackSample s0 = line.sampleAt(track->finishS + track->grid.first + track->grid.spacing);
        // The lateral value is a fraction of the road width: 0.2 on a 10 m road puts one car 2 m
        // to the right and the other 2 m to the left.
        t->gridSlots[1] = PoseOn(s1, track->grid.lateral * s1.width, 0.3f);
        t->gridSlots[0] = PoseOn(s0, -track->grid.lateral * s0.width, 0.3f);

        // The finish trigger straddles the line, just after the final waypoint (5 m before it).
        const TrackSample f = line.sampleAt(track->finishS);
        // With a height of 6 m and its centre 2.5 m up, the box reaches from 0.5 m below the road
        // to 5.5 m above it, so a dip or a small jump still meets it. Its width takes in both
        // shoulders.
        t->finishTrigger.center = f.position + f.up * 2.5f;
        t->finishTrigger.rotation = Quaternion::LookRotation(f.tangent, f.up);
        t->finishTrigger.size = {f.width + 2.0f * track->shoulder, 6.0f, 4.0f};

        std::vector<KeepOut> keep;
        // Gives the scenery pass plan points to stay away from, with world z as the second
        // coordinate, so nothing is planted on the finish line or the starting places.
        keep.push_back({{f.position.x, f.position.z}, 30.0f});
        keep.push_back({{t->gridSlots[0].position.x, t->gridSlots[0].position.z}, 30.0f});
        keep.push_back({{t->gridSlots[1].position.x, t->gridSlots[1].position.z}, 30.0f});
        BuildScenery(*track, &line, &lay, t->waypoints, g, keep, parts);
    }
    // The lists are moved rather than copied, so parts must not be used for them after this; the
    // scenery count read below is a plain number and still valid.
    t->visuals = std::move(parts.visuals);
    t->roadCollision = parts.roadCollision;
    t->groundCollision = parts.groundCollision;
    t->barrierBoxes = std::move(parts.barrierBoxes);
    t->propColliders = std::move(parts.propColliders);
    FillStats(*t, parts.sceneryInstances);
    return t;
}

PrepareResult TrackBuilder::PrepareFile(const std::string& path) {
    PrepareResult r;
    TrackLoadResult loaded = TrackLoader::LoadFile(path);
    // Errors are passed on whatever the outcome. The track stays null if loading fails, and also
    // if Prepare returns null.
    r.errors = loaded.errors;
    if (loaded.ok()) r.track = Prepare(loaded.track);
    return r;
}

PrepareResult TrackBuilder::PrepareLevel(int level, const std::string& dataDir) {
    PrepareResult r;
    TrackLoadResult loaded = TrackLoader::LoadLevel(level, dataDir);
    r.errors = loaded.errors;
    if (loaded.ok()) r.track = Prepare(loaded.track);
    return r;
}

// Creates the whole object tree under one root and reports success through out.ok. If the waypoint
// check at the end fails, the objects made so far stay in the scene, so the caller has to clear
// them away through the returned pointers.
BuiltTrack TrackBuilder::Build(Scene& scene, const PreparedTrack& t) {
    BuiltTrack out;
    if (!t.data) {
        out.error = "no track data";
        return out;
    }
    const TrackData& td = *t.data;
    const ThemeDef& th = td.theme;

    GameObject* root = scene.CreateGameObject("Track");
    out.root = root;

    // Look: the scene's sky, sun and fog from the theme.
    auto* rs = root->AddComponent<RenderSettings>();
    rs->skyTop = th.skyTop;
    rs->skyHorizon = th.skyHorizon;
    rs->skyGround = th.skyGround;
    rs->sunDirection = th.sunDirection;
    rs->sunColor = th.sunColor;
    rs->sunIntensity = th.sunIntensity;
    // At night the sun has no visible disc, though its colour and intensity still apply.
    rs->sunSize = th.night ? 0.0f : 1.0f;
    rs->ambientSky = th.ambientSky;
    rs->ambientGround = th.ambientGround;
    rs->fog = th.fogDensity > 0.0f;
    rs->fogColor = th.fogColor;
    rs->fogDensity = th.fogDensity;

    // Materials, shared by every chunk of a kind.
    std::map<TrackMaterial, MaterialPtr> mats;
    auto tex = [](const ImagePtr& img, const char* name) {
        auto tx = std::make_shared<Texture>(img, name);
        // Repeat is needed because texture coordinates run far beyond 1: the ground's are world
        // metres divided by 8.
        tx->wrapMode = TextureWrapMode::Repeat;
        return tx;
    };
    {
        auto road = Material::Create(MaterialKind::LitOpaque, Color::white(), "track.road");
        road->mainTexture = tex(t.roadTexture, "road");
        road->smoothness = 0.25f;
        road->specular = 0.15f;
        mats[TrackMaterial::Road] = road;
        auto ground = Material::Create(MaterialKind::LitOpaque, Color::white(), "track.ground");
        ground->mainTexture = tex(t.groundTexture, "ground");
        ground->smoothness = th.surface == "snow" ? 0.45f : 0.1f;
        ground->specular = th.surface == "snow" ? 0.3f : 0.05f;
        mats[TrackMaterial::Ground] = ground;
        auto barrier = Material::Create(MaterialKind::LitOpaque, Color::white(), "track.barrier");
        barrier->smoothness = 0.35f;
        mats[TrackMaterial::Barrier] = barrier;
        auto scenery = Material::Create(MaterialKind::LitOpaque, Color::white(), "track.scenery");
        scenery->smoothness = 0.15f;
        scenery->specular = 0.08f;
        mats[TrackMaterial::Scenery] = scenery;
        // Glows carry their own warm vertex colours; the emission adds a little bloom-like lift.
        auto glow = Material::Create(MaterialKind::Emissive, Color::white(), "track.glow");
        glow->emissionColor = Color{0.35f, 0.30f, 0.22f};
        glow->emissionIntensity = th.night ? 1.0f : 0.3f;
        mats[TrackMaterial::Glow] = glow;
        auto water = Material::Create(MaterialKind::LitOpaque, Color::white(), "track.water");
        water->smoothness = 0.9f;
        water->specular = 0.6f;
        water->opaqueOrder = 1;  // one plane under the whole track: drawn after the land that hides most of it
        mats[TrackMaterial::Water] = water;
        auto banner = Material::Create(MaterialKind::LitOpaque, Color::white(), "track.banner");
        banner->mainTexture = tex(t.bannerTexture, "banner");
        banner->doubleSided = true;
        mats[TrackMaterial::Banner] = banner;
    }
    GameObject* visuals = scene.CreateGameObject("Visuals", &root->transform());
    for (const TrackMeshPart& p : t.visuals) {
        GameObject* go = scene.CreateGameObject(p.name, &visuals->transform());
        go->layer = 0;
        auto* mr = go->AddComponent<MeshRenderer>();
        mr->mesh = p.mesh;
        // The lookup makes an empty entry for a kind it does not know, so a new TrackMaterial
        // needs a material above, and the arrays of seven used for the statistics have to grow
        // with it.
        mr->materials = {mats[p.material]};
        mr->isStatic = true;
        mr->castShadows = p.material == TrackMaterial::Scenery || p.material == TrackMaterial::Barrier;
        // Only scenery parts whose name ends in ".b" are flagged. The size test comes first so
        // that the subtraction cannot wrap round on a short name.
        mr->isScenery = p.material == TrackMaterial::Scenery && p.name.size() > 2 && p.name.compare(p.name.size() - 2, 2, ".b") == 0;
    }

    // Collision.
    GameObject* road = scene.CreateGameObject("Road", &root->transform());
    // Ramps below carry the same tag, so anything that goes by the tag treats them as road, while
    // the ground is tagged with the theme's surface.
    road->tag = "street";
    // Without a mesh the object is still made, just with no collider, so out.road is set either
    // way.
    if (t.roadCollision) road->AddComponent<MeshCollider>()->setSharedMesh(t.roadCollision);
    for (size_t i = 0; i < t.propColliders.size(); ++i) {
        GameObject* prop = scene.CreateGameObject(fmt::format("Ramp.{:02}", i), &root->transform());
        prop->tag = "street";
        prop->AddComponent<MeshCollider>()->setSharedMesh(t.propColliders[i]);
    }
    out.road = road;
    GameObject* ground = scene.CreateGameObject("Ground", &root->transform());
    ground->tag = th.surface;
    if (t.groundCollision) ground->AddComponent<MeshCollider>()->setSharedMesh(t.groundCollision);
    out.ground = ground;
    GameObject* barriers = scene.CreateGameObject("Barriers", &root->transform());
    for (size_t i = 0; i < t.barrierBoxes.size(); ++i) {
        const TrackBox& b = t.barrierBoxes[i];
        GameObject* go = scene.CreateGameObject(fmt::format("Barrier.{:03}", i), &barriers->transform());
        go->tag = "Collider";
        // The object carries the place and rotation of the box, which leaves only the size for the
        // collider.
        go->transform().SetPositionAndRotation(b.center, b.rotation);
        auto* box = go->AddComponent<BoxCollider>();
        box->setSize(b.size);
        box->setMaterial(BarrierMaterial());
    }

    // Race set-up objects.
    out.aiController = scene.CreateGameObject("AIContoller");
    const int slots = td.arena ? 1 : 2;
    for (int i = 0; i < slots; ++i) {
        GameObject* slot = scene.CreateGameObject(fmt::format("RacerPosition{}", i), &root->transform());
        slot->transform().SetPositionAndRotation(t.gridSlots[static_cast<size_t>(i)].position,
                                                 t.gridSlots[static_cast<size_t>(i)].rotation);
        out.racerPositions[static_cast<size_t>(i)] = &slot->transform();
    }
    // An arena is complete at this point: it has no finish line or waypoints, so those fields of
    // the result keep their defaults.
    if (td.arena) {
        out.ok = true;
        return out;
    }

    GameObject* finish = scene.CreateGameObject("FinishColldier", &root->transform());
    finish->tag = "FinishColldier";
    finish->layer = Physics::kIgnoreRaycastLayer;  // ground probes and sight rays pass through it
    finish->transform().SetPositionAndRotation(t.finishTrigger.center, t.finishTrigger.rotation);
    auto* trigger = finish->AddComponent<BoxCollider>();
    trigger->setSize(t.finishTrigger.size);
    // As a trigger it reports cars passing through instead of stopping them.
    trigger->setIsTrigger(true);
    out.finishTrigger = finish;

    // The waypoint chain: markers as children of the path, linked by the path pass (twice, so
    // the links settle), the last closed to the start by hand, then checked.
    GameObject* path = scene.CreateGameObject("Waypoints", &root->transform());
    auto* vp = path->AddComponent<game::VehiclePath>();
    vp->pathColor = Color{0.2f, 0.8f, 1.0f, 1.0f};
    out.path = path;
    // Markers are stored in list order and looked up by position below, so the waypoints must come
    // numbered 1 to n without gaps.
    for (const WaypointInfo& w : t.waypoints) {
        GameObject* m = scene.CreateGameObject(std::to_string(w.number), &path->transform());
        m->transform().setPosition(w.position);
        auto* way = m->AddComponent<game::VehicleWay>();
        way->settingRace.brakeing = w.brake;
        out.waypoints.push_back(&m->transform());
    }
    // Linking needs all the markers to exist as children of the path, and the closing links set by
    // hand come after it.
    vp->LinkPath();
    vp->LinkPath();
    const int n = static_cast<int>(out.waypoints.size());
    // Turns a number counted from 1 into a marker, or null if it is out of range: of 12 markers,
    // 12 gives the last one, while 0 and 13 give null.
    auto marker = [&](int number) -> Transform* {
        return number >= 1 && number <= n ? out.waypoints[static_cast<size_t>(number - 1)] : nullptr;
    };
    if (n > 0) {
        auto* last = out.waypoints.back()->gameObject().GetComponent<game::VehicleWay>();
        last->way_next = marker(t.closeTo);  // the hand-closed link (empty when it names no marker)
        // The first marker's back link points to the last one even if closeTo names a different
        // marker to continue from.
        if (Transform* first = marker(1)) first->gameObject().GetComponent<game::VehicleWay>()->way_before = out.waypoints.back();
    }
    // Each marker faces its successor (what the editing view's marker drawing does).
    for (Transform* m : out.waypoints) {
        const auto* way = m->gameObject().GetComponent<game::VehicleWay>();
        // A marker without a successor keeps its rotation, and so does one within 1 mm of it,
        // where there is no direction to face.
        if (Transform* next = way->way_next.get())
            if ((next->position() - m->position()).sqrMagnitude() > 1e-6f) m->LookAt(*next);
    }
    out.startWaypoint = marker(t.startWaypoint);
    std::string reason;
    // The start is tested first because CheckChain is handed a reference to it and could not be
    // called on null. The reason text is filled in by the check and ends up in the error.
    if (out.startWaypoint == nullptr) {
        out.error = fmt::format("{}: the start waypoint {} is not one of the {} markers", td.file, t.startWaypoint, n);
    } else if (!game::VehicleWay::CheckChain(*out.startWaypoint, reason)) {
        out.error = fmt::format("{}: broken waypoint chain: {}", td.file, reason);
    } else {
        out.ok = true;
    }
    if (!out.ok) Log::Error("track refused: {}", out.error);
    return out;
}

}  // namespace lap::content
