/*
 * Builds the garage showroom, stands the player cars in it and works out a camera pose for the
 * caller. BuildGarageStage has buildRoom lay out the floor, walls, props and lights, then adds the
 * turntable, a mount on its top and the cars as children of that mount. The geometry goes through
 * Geo, which gathers vertices and faces into a mesh, and addMesh, which hangs the finished mesh on
 * a new scene object. Tints sit in the vertex colours, so one material serves parts of several
 * colours. The mount must be placed before the cars, whose positions are read from it.
 */
#include "content/menu/GarageStage.h"
#include "content/cars/CarSkins.h"

#include "game/menu/Details.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace lap::content {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Showroom sizes (m).
constexpr float kFloorRadius = 24.0f;
// Smaller than the floor radius, so the floor runs on under the foot of the wall and no gap opens
// there.
constexpr float kWallRadius = 17.0f;
constexpr float kWallHeight = 8.0f;
constexpr float kTableRadius = 3.4f;
// The drum's top face, its collider and the car mount are all set from this height, so a change
// moves them together.
constexpr float kTableHeight = 0.14f;

// Puts red in the lowest byte, then green, blue and, in the top byte, ao; the colour's own alpha
// is not used. Clamping comes before rounding, so a channel stays within 0 to 255 and cannot spill
// into its neighbour. An ao of 0.6 becomes 153.
uint32_t pack(const Color& c, float ao = 1.0f) {
    const auto ch = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return ch(c.r) | (ch(c.g) << 8) | (ch(c.b) << 16) | (ch(ao) << 24);
}

// A small mesh writer: faces are given with the side they face, so winding is never guessed.
class Geo {
public:
    explicit Geo(std::string name) : mesh_(std::make_shared<Mesh>(std::move(name))) {}

    // Appends to four arrays that must stay equally long, since one index addresses all of them.
    // The returned index is what tri expects. Corners are not merged, so neighbouring faces can
    // have their own normals and colours at the same point.
    uint32_t vertex(const Vector3& p, const Vector3& n, const Vector2& uv, uint32_t rgba) {
        mesh_->positions.push_back(p);
        mesh_->normals.push_back(n);
        mesh_->uvs.push_back(uv);
        mesh_->colors.push_back(rgba);
        return static_cast<uint32_t>(mesh_->positions.size() - 1);
    }
    // Triangle a, b, c whose front faces `facing`.
    void tri(uint32_t a, uint32_t b, uint32_t c, const Vector3& facing) {
        const auto& P = mesh_->positions;
        // The cross product gives the side the order a, b, c faces; if it points away from
        // `facing`, b and c are swapped. With a at the origin, b at (0, 0, 1) and c at (1, 0, 0)
        // it is (0, 1, 0), so the order is kept for an upward face. Only the sign counts, so
        // `facing` may be approximate and need not have length 1. A triangle without area gives 0
        // and keeps its order.
        const Vector3 n = Vector3::Cross(P[b] - P[a], P[c] - P[a]);
        if (Vector3::Dot(n, facing) >= 0.0f) mesh_->indices.insert(mesh_->indices.end(), {a, b, c});
        else mesh_->indices.insert(mesh_->indices.end(), {a, c, b});
    }
    // The corners must go round the outline, in either direction, because the quad is split along
    // a to c; a crossed order would make the halves overlap. `n` serves both as the shading normal
    // and as the side to face.
    void quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& n, uint32_t ca,
              uint32_t cb, uint32_t cc, uint32_t cd) {
        const uint32_t i0 = vertex(a, n, {0, 0}, ca), i1 = vertex(b, n, {1, 0}, cb), i2 = vertex(c, n, {1, 1}, cc),
                       i3 = vertex(d, n, {0, 1}, cd);
        tri(i0, i1, i2, n);
        tri(i0, i2, i3, n);
    }
    // `centre` is the middle of the box, so one that stands on the floor needs half its height as
    // y. `yaw` is in degrees, unlike the radians used for placing things on a circle.
    void box(const Vector3& centre, const Vector3& size, uint32_t rgba, float bottomAo = 0.7f, float yaw = 0.0f) {
        const Quaternion q = Quaternion::Euler(0.0f, yaw, 0.0f);
        const Vector3 h = size * 0.5f;
        // Turns corner signs of -1 or 1 into a point: scaled by the half size, rotated about the
        // box's own centre, then moved into place.
        const auto P = [&](float x, float y, float z) { return centre + q * Vector3{x * h.x, y * h.y, z * h.z}; };
        const uint32_t top = rgba;
        // Keeps the colour and replaces the top byte for the lower corners, so the sides shade
        // from foot to top. There is no clamp here as in pack, so bottomAo must lie between 0 and
        // 1; 0.55 gives 140.
        const uint32_t low = (rgba & 0x00FFFFFFu) | (static_cast<uint32_t>(bottomAo * 255.0f) << 24);
        const Vector3 X = q * Vector3::right(), Y = Vector3::up(), Z = q * Vector3::forward();
        // Five faces are written: the top and four sides. The underside is left out, so a box
        // raised off the floor would be open from below.
        quad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), Y, top, top, top, top);
        quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), Z, low, low, top, top);
        quad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), -Z, low, low, top, top);
        quad(P(1, -1, -1), P(1, -1, 1), P(1, 1, 1), P(1, 1, -1), X, low, low, top, top);
        quad(P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), -X, low, low, top, top);
    }
    // Upright cylinder side (outward or inward) from y0 to y1, colours by height.
    void cylinder(const Vector3& base, float r, float y0, float y1, int sides, uint32_t c0, uint32_t c1, bool inward) {
        for (int i = 0; i < sides; ++i) {
            // Angle 0 points along +z and the angle grows towards +x. The last side ends at a full
            // turn, which closes the ring.
            const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            const Vector3 d0{std::sin(a0), 0.0f, std::cos(a0)}, d1{std::sin(a1), 0.0f, std::cos(a1)};
            // The normals follow the radius at each edge instead of the flat side, so neighbouring
            // sides share a normal where they meet and the surface shades as round.
            const Vector3 n0 = inward ? -d0 : d0, n1 = inward ? -d1 : d1;
            const uint32_t v0 = vertex(base + d0 * r + Vector3{0, y0, 0}, n0, {0, 0}, c0);
            const uint32_t v1 = vertex(base + d1 * r + Vector3{0, y0, 0}, n1, {1, 0}, c0);
            const uint32_t v2 = vertex(base + d1 * r + Vector3{0, y1, 0}, n1, {1, 1}, c1);
            const uint32_t v3 = vertex(base + d0 * r + Vector3{0, y1, 0}, n0, {0, 1}, c1);
            // Both triangles are turned by the direction halfway between the two edges. With two
            // sides the edges would be opposite and this sum would vanish, so `sides` must be at
            // least 3.
            const Vector3 mid = (inward ? -(d0 + d1) : (d0 + d1)).normalized();
            tri(v0, v1, v2, mid);
            tri(v0, v2, v3, mid);
        }
    }
    // A flat disc (or ring when r0 > 0) at height y facing `up` (+1) or down (-1), with colours
    // from the inner to the outer edge.
    void disc(const Vector3& centre, float r0, float r1, int sides, uint32_t cInner, uint32_t cOuter, float up = 1.0f) {
        const Vector3 n{0.0f, up, 0.0f};
        for (int i = 0; i < sides; ++i) {
            const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            const Vector3 d0{std::sin(a0), 0.0f, std::cos(a0)}, d1{std::sin(a1), 0.0f, std::cos(a1)};
            const uint32_t o0 = vertex(centre + d0 * r1, n, {0, 0}, cOuter);
            const uint32_t o1 = vertex(centre + d1 * r1, n, {1, 0}, cOuter);
            // With no inner radius the two inner corners would coincide and one triangle of the
            // pair would have no area, so a single triangle to the centre is used. The centre
            // point is added again for every side.
            if (r0 <= 0.0f) {
                const uint32_t c = vertex(centre, n, {0.5f, 0.5f}, cInner);
                tri(c, o0, o1, n);
            } else {
                const uint32_t i0 = vertex(centre + d0 * r0, n, {0, 1}, cInner);
                const uint32_t i1 = vertex(centre + d1 * r0, n, {1, 1}, cInner);
                tri(i0, o0, o1, n);
                tri(i0, o1, i1, n);
            }
        }
    }
    // Call this last: the bounds cover just the vertices added so far. The caller gets the same
    // mesh the writer holds, not a copy, so later additions would change it and leave its bounds
    // out of date.
    MeshPtr finish() {
        mesh_->RecalculateBounds();
        return mesh_;
    }

private:
    std::shared_ptr<Mesh> mesh_;
};

// The mesh is marked static, so use this for things that stay where they are built. The renderer
// is returned so the caller can adjust shadows or add a collider to its object.
MeshRenderer* addMesh(Scene& scene, GameObject* parent, const std::string& name, MeshPtr mesh, MaterialPtr mat,
                      bool castShadows = false) {
    GameObject* go = scene.CreateGameObject(name, parent != nullptr ? &parent->transform() : nullptr);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->materials = {std::move(mat)};
    r->isStatic = true;
    r->castShadows = castShadows;
    return r;
}


// The lit materials are white because the tints are in the meshes; their smoothness and specular
// set how polished each surface looks. Everything made here hangs below `root`.
void buildRoom(Scene& scene, GameObject* root) {
    // Materials.
    auto floorMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "garage.floor");
    floorMat->smoothness = 0.82f;
    floorMat->specular = 0.55f;
    auto wallMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "garage.wall");
    wallMat->smoothness = 0.2f;
    wallMat->specular = 0.05f;
    auto metalMat = Material::Create(MaterialKind::LitOpaque, Color::white(), "garage.metal");
    metalMat->smoothness = 0.7f;
    metalMat->specular = 0.5f;
    auto stripMat = Material::Create(MaterialKind::Emissive, Color(0.85f, 0.93f, 1.0f), "garage.strip");
    stripMat->emissionColor = Color(0.80f, 0.90f, 1.0f);
    stripMat->emissionIntensity = 1.6f;
    auto neonMat = Material::Create(MaterialKind::Emissive, Color(1.0f, 0.42f, 0.12f), "garage.neon");
    neonMat->emissionColor = Color(1.0f, 0.42f, 0.12f);
    neonMat->emissionIntensity = 2.2f;

    // Floor: a gradient disc, brighter where the lights fall, with a physics slab under it.
    {
        Geo g("garage floor");
        // Each ring starts with the colour the one before ended on, at 5.5 m and again at 12 m, so
        // the gradient has no visible step. The painted line is raised 4 mm to keep it out of the
        // floor's plane.
        g.disc({0, 0, 0}, 0.0f, 5.5f, 64, pack(Color::Hex(0x3A4466)), pack(Color::Hex(0x252D48)));
        g.disc({0, 0, 0}, 5.5f, 12.0f, 64, pack(Color::Hex(0x252D48)), pack(Color::Hex(0x161C30)));
        g.disc({0, 0, 0}, 12.0f, kFloorRadius, 64, pack(Color::Hex(0x161C30)), pack(Color::Hex(0x0C1020)));
        // Painted bay lines: a ring marking the bay around the turntable.
        g.disc({0, 0.004f, 0}, 5.9f, 6.05f, 96, pack(Color::Hex(0x4F5A80)), pack(Color::Hex(0x4F5A80)));
        MeshRenderer* r = addMesh(scene, root, "Floor", g.finish(), floorMat);
        r->receiveShadows = true;
        GameObject* slab = &r->gameObject();
        slab->tag = "street";
        auto* col = slab->AddComponent<BoxCollider>();
        col->setSize({2.0f * kFloorRadius, 1.0f, 2.0f * kFloorRadius});
        // The slab is 1 m thick and centred at -0.5, so its top lies at y = 0, level with the
        // visible floor.
        col->setCenter({0.0f, -0.5f, 0.0f});
    }

    // Walls: a cylinder darker at the foot and the top, light panels and a neon band.
    {
        Geo g("garage walls");
        // The three bands meet at 1.2 m and 5.5 m with equal colours. They face inward because the
        // camera stands inside the room.
        g.cylinder({0, 0, 0}, kWallRadius, 0.0f, 1.2f, 72, pack(Color::Hex(0x0E1326), 0.6f), pack(Color::Hex(0x1D2542)), true);
        g.cylinder({0, 0, 0}, kWallRadius, 1.2f, 5.5f, 72, pack(Color::Hex(0x1D2542)), pack(Color::Hex(0x232C4E)), true);
        g.cylinder({0, 0, 0}, kWallRadius, 5.5f, kWallHeight, 72, pack(Color::Hex(0x232C4E)), pack(Color::Hex(0x0E1326)), true);
        // Ceiling, dark, facing down.
        g.disc({0, kWallHeight, 0}, 0.0f, kWallRadius + 0.1f, 72, pack(Color::Hex(0x0E1326)), pack(Color::Hex(0x1A2140)), -1.0f);
        addMesh(scene, root, "Walls", g.finish(), wallMat)->receiveShadows = false;
    }
    {
        // Vertical light panels every 30 degrees, standing just off the wall.
        Geo g("garage light strips");
        const uint32_t white = pack(Color::white());
        for (int i = 0; i < 12; ++i) {
            // The half step puts the panels at 15, 45, 75 degrees and so on, midway between the
            // props, which stand at multiples of 30.
            const float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / 12.0f;
            const Vector3 d{std::sin(a), 0.0f, std::cos(a)};
            // A level direction along the wall, at right angles to `d`; 0.22 m either way makes a
            // panel 0.44 m wide.
            const Vector3 side{d.z, 0.0f, -d.x};
            const Vector3 c = d * (kWallRadius - 0.06f);
            const Vector3 n = -d;
            g.quad(c - side * 0.22f + Vector3{0, 1.6f, 0}, c + side * 0.22f + Vector3{0, 1.6f, 0},
                   c + side * 0.22f + Vector3{0, 6.6f, 0}, c - side * 0.22f + Vector3{0, 6.6f, 0}, n, white, white, white,
                   white);
        }
        addMesh(scene, root, "LightStrips", g.finish(), stripMat);
    }
    {
        Geo g("garage neon band");
        // The wall's 72 flat sides come in to about 16.98 m at their middles. The band's radius of
        // 16.95 m stays inside that all the way round, so the wall never covers it.
        g.cylinder({0, 0, 0}, kWallRadius - 0.05f, 0.95f, 1.05f, 96, pack(Color::white()), pack(Color::white()), true);
        addMesh(scene, root, "NeonBand", g.finish(), neonMat);
    }

    // Props along the wall between the light panels: tool cabinets and tyre stacks.
    {
        Geo g("garage props");
        const Color cabinet = Color::Hex(0xB3262E);
        const Color tyre = Color::Hex(0x15171C);
        const Color bench = Color::Hex(0x3B4256);
        // Twelve places and three kinds give four of each, repeating in the same order round the
        // room. All of them go into one mesh with one material.
        for (int i = 0; i < 12; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / 12.0f;
            const Vector3 d{std::sin(a), 0.0f, std::cos(a)};
            const Vector3 at = d * (kWallRadius - 1.3f);
            // Turning by the same angle as the position, in degrees, lines the box's depth up with
            // the radius, so its long side runs along the wall.
            const float yaw = a * 180.0f / kPi;
            switch (i % 3) {
                case 0:  // a roll cabinet with a worktop
                    // The cabinet reaches from the floor to 1.10 m, and the worktop, 0.06 m thick
                    // and centred at 1.13, rests exactly on it.
                    g.box(at + Vector3{0, 0.55f, 0}, {1.6f, 1.1f, 0.7f}, pack(cabinet), 0.55f, yaw);
                    g.box(at + Vector3{0, 1.13f, 0}, {1.7f, 0.06f, 0.75f}, pack(bench), 0.9f, yaw);
                    break;
                case 1:  // a stack of four tyres
                    // Tyres are spaced 0.26 m apart but are 0.24 m high, which leaves a 2 cm
                    // groove between them. The fourth ends at 1.02 m, just below the disc that
                    // closes the stack.
                    for (int k = 0; k < 4; ++k)
                        g.cylinder(at, 0.36f, 0.26f * static_cast<float>(k), 0.26f * static_cast<float>(k) + 0.24f, 18,
                                   pack(tyre, 0.6f), pack(tyre), false);
                    g.disc(at + Vector3{0, 1.03f, 0}, 0.0f, 0.36f, 18, pack(tyre), pack(tyre));
                    break;
                default:  // a parts shelf
                    g.box(at + Vector3{0, 0.8f, 0}, {1.4f, 1.6f, 0.5f}, pack(Color::Hex(0x1C2234)), 0.6f, yaw);
                    break;
            }
        }
        MeshRenderer* r = addMesh(scene, root, "Props", g.finish(), metalMat, true);
        r->isScenery = true;
    }

    // Lights and the room's look (indoors: no sky, no fog).
    GameObject* env = scene.CreateGameObject("Lighting", &root->transform());
    auto* rs = env->AddComponent<RenderSettings>();
    rs->skyTop = Color::Hex(0x0B1020);
    rs->skyHorizon = Color::Hex(0x141B34);
    rs->skyGround = Color::Hex(0x0B1020);
    rs->sunSize = 0.0f;
    rs->ambientSky = Color(0.42f, 0.48f, 0.64f);
    rs->ambientGround = Color(0.16f, 0.16f, 0.20f);
    rs->ambientIntensity = 0.9f;
    rs->fog = false;
    rs->exposure = 1.05f;

    GameObject* key = scene.CreateGameObject("KeyLight", &env->transform());
    // From above, in front and to the left of the car, travelling down and back.
    key->transform().setRotation(Quaternion::LookRotation(Vector3{0.55f, -0.72f, -0.42f}.normalized()));
    auto* keyLight = key->AddComponent<Light>();
    keyLight->type = LightType::Directional;
    keyLight->color = Color(1.0f, 0.93f, 0.82f);
    keyLight->intensity = 1.25f;
    keyLight->shadows = LightShadows::Soft;
    // The settings keep a pointer to this light, which hangs below the object that holds them;
    // anyone removing the light must clear the pointer too.
    rs->sun = keyLight;

    struct PointSpec {
        const char* name;
        Vector3 at;
        Color color;
        float intensity, range;
    };
    // Each range exceeds the light's distance from the middle of the room: RimLight is about 6.3 m
    // away with a range of 11. Moving a light outward may call for a longer range.
    const PointSpec points[] = {
        {"RimLight", {-3.5f, 2.6f, -4.5f}, Color(0.45f, 0.70f, 1.0f), 3.2f, 11.0f},
        {"WarmRim", {4.2f, 2.2f, 3.8f}, Color(1.0f, 0.58f, 0.30f), 1.8f, 9.0f},
        {"FillLight", {0.0f, 5.2f, 0.6f}, Color(1.0f, 1.0f, 1.0f), 1.4f, 10.0f},
    };
    for (const PointSpec& p : points) {
        GameObject* go = scene.CreateGameObject(p.name, &env->transform());
        go->transform().setPosition(p.at);
        auto* l = go->AddComponent<Light>();
        l->type = LightType::Point;
        l->color = p.color;
        l->intensity = p.intensity;
        l->range = p.range;
    }
}

}  // namespace

// The result holds plain pointers to objects created in `scene`, so it is of use only while they
// exist. With null `cars` the car list stays empty, but the turntable and the camera pose are
// still filled in.
GarageStage BuildGarageStage(Scene& scene, const CarTemplateSet* cars) {
    GarageStage out;
    GameObject* root = scene.CreateGameObject("Garage");
    buildRoom(scene, root);

    // The turntable: a metal drum with a glowing rim, its top a physics slab.
    GameObject* table = scene.CreateGameObject("Turntable", &root->transform());
    out.turntable = table;
    {
        auto metal = Material::Create(MaterialKind::LitOpaque, Color::white(), "garage.turntable");
        metal->smoothness = 0.78f;
        metal->specular = 0.6f;
        Geo g("turntable");
        g.disc({0, kTableHeight, 0}, 0.0f, kTableRadius, 72, pack(Color::Hex(0x59627E)), pack(Color::Hex(0x3B425C)));
        // The flat layers on the drum lie at 0.140, 0.142 and 0.144 m. Surfaces sharing one height
        // would flicker where they overlap.
        g.disc({0, kTableHeight + 0.002f, 0}, kTableRadius - 0.55f, kTableRadius - 0.5f, 96, pack(Color::Hex(0x6D7796)),
               pack(Color::Hex(0x6D7796)));
        g.cylinder({0, 0, 0}, kTableRadius, 0.0f, kTableHeight, 72, pack(Color::Hex(0x20263C), 0.7f),
                   pack(Color::Hex(0x2C3350)), false);
        MeshRenderer* r = addMesh(scene, table, "Drum", g.finish(), metal);
        r->receiveShadows = true;
        auto* col = r->gameObject().AddComponent<BoxCollider>();
        r->gameObject().tag = "street";
        col->setSize({2.0f * kTableRadius * 0.8f, kTableHeight, 2.0f * kTableRadius * 0.8f});
        // Centred at half its height, the box spans 0 to 0.14 m, so its top is level with the
        // drum's visible face.
        col->setCenter({0.0f, kTableHeight * 0.5f, 0.0f});

        auto rim = Material::Create(MaterialKind::Emissive, Color(0.21f, 0.76f, 1.0f), "garage.turntable.rim");
        rim->emissionColor = Color(0.21f, 0.76f, 1.0f);
        rim->emissionIntensity = 1.8f;
        Geo ring("turntable rim");
        ring.disc({0, kTableHeight + 0.004f, 0}, kTableRadius - 0.12f, kTableRadius - 0.02f, 96, pack(Color::white()),
                  pack(Color::white()));
        // This band stands 1 cm outside the drum, so the glow also shows from the side.
        ring.cylinder({0, 0, 0}, kTableRadius + 0.01f, 0.03f, 0.07f, 96, pack(Color::white()), pack(Color::white()), false);
        addMesh(scene, table, "Rim", ring.finish(), rim);
    }

    // Where the cars stand: VehicleControl puts a car outside a race at local (0, 0.5, 0).
    GameObject* mount = scene.CreateGameObject("CarMount", &table->transform());
    mount->transform().setLocalPosition({0.0f, kTableHeight, 0.0f});

    if (cars != nullptr) {
        // One index reads both lists, so the shorter sets the limit: five templates with four
        // catalogue entries would give four cars.
        const size_t n = std::min(cars->player.size(), cars->catalog.player.size());
        for (size_t i = 0; i < n; ++i) {
            const CarData& data = cars->catalog.player[i];
            // The position given is in world space: 0.14 m of mount plus 0.5 m puts the car at y =
            // 0.64, the same place as local (0, 0.5, 0) on the mount.
            GameObject* car = Instantiate(*cars->player[i], mount->transform().position() + Vector3{0, 0.5f, 0},
                                          Quaternion::identity(), &mount->transform());
            // A skipped car leaves no gap in the result, so a place in `out.cars` can differ from
            // the catalogue index. If car 1 fails, car 2 lands at place 1 but still takes its
            // skins by index 2.
            if (car == nullptr) continue;
            // No keys reach a garage car: the touch scheme reads only the on-screen pedals.
            if (auto* vc = car->GetComponent<game::VehicleControl>()) vc->controMode = game::ControlMode::touch;
            auto* details = car->AddComponent<game::Details>();
            details->bodyMat = BodyMaterial(*car);
            details->tireMat = TyreMaterial(*car);
            // The car is kept even when a material is missing; only the log tells of it.
            if (!details->bodyMat || !details->tireMat)
                Log::Warn("garage: car '{}' has no body or tyre material; its paint shop shows but cannot repaint it",
                          data.id);
            const CarSkins& skins = CarSkins::For(data, static_cast<int>(i));
            for (const TexturePtr& t : skins.body) details->bodyTextures.push_back({t, 0, false});
            for (const TexturePtr& t : skins.tire) details->tireTextures.push_back({t, 0, false});
            // All cars stand on the same spot, so they start switched off and whoever shows one
            // must hide the last.
            car->SetActive(false);
            out.cars.push_back({car, data.id, data.Name, data.price, data.stats});
        }
    }

    // The camera: in front and to the left of the car, a little above it, aimed so the car sits in
    // the left part of the screen (the garage panel takes the right).
    const Vector3 carCentre{0.0f, 0.75f, 0.0f};
    out.cameraPosition = {-4.9f, 2.05f, 6.1f};
    const Vector3 toCar = (carCentre - out.cameraPosition).normalized();
    // Up crossed with the viewing direction gives the camera's right, here about (-0.78, 0,
    // -0.63).
    const Vector3 right = Vector3::Cross(Vector3::up(), toCar).normalized();
    // Aiming 1.55 m to the right of the car turns the view about 11 degrees and moves the car left
    // on screen. The point is also lowered by 0.15 m, which lifts the car slightly in the picture.
    // The camera itself does not move.
    const Vector3 aim = carCentre + right * 1.55f + Vector3{0.0f, -0.15f, 0.0f};
    out.cameraRotation = Quaternion::LookRotation((aim - out.cameraPosition).normalized());
    return out;
}

}  // namespace lap::content
