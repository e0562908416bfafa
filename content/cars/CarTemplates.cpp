#include "content/cars/CarTemplates.h"

#include "content/cars/CarBody.h"
#include "content/textures/ProceduralTextures.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipSynth.h"
#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Texture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace lap::content {

using game::VehicleControl;

std::string CarTemplatesResult::message() const { return JoinCarErrors(errors); }

namespace {

// The suspension's rest compression as a share of the travel (the wheel colliders' default target).
constexpr float kTargetPosition = 0.5f;

// The body shell's surface: painted panels slide on each other. At the default 0.6 two cars
// squeezed side by side in a corner held each other (the race's two cars stood locked together
// for seconds); the road still sees 0.4 (the average) when a body scrapes it, and barriers stay
// frictionless (their minimum wins).
const PhysicMaterialPtr& BodyMaterial() {
    static const PhysicMaterialPtr material = [] {
        auto m = std::make_shared<PhysicMaterial>("Car body");
        m->dynamicFriction = 0.2f;
        m->staticFriction = 0.2f;
        m->frictionCombine = PhysicMaterialCombine::Average;
        return m;
    }();
    return material;
}

// What every copy of one template shares: meshes and materials, made on the first Instantiate.
struct CarAssets {
    bool built = false;
    CarBodyMeshes meshes;
    MeshPtr shell;  // the collision hull
    MaterialPtr paint, trim, glass, headLights, brakeLights, reverseLights, wheel, shadow;
    MeshPtr shadowQuad;
    float zCentre = 0.0f;  // car-space z of the midpoint between the axles
};

MeshPtr ShadowQuad(float length, float width) {
    auto m = std::make_shared<Mesh>("car shadow");
    const float hx = 0.5f * length, hy = 0.5f * width;
    // In the shadow object's XY plane; the object is turned to lie flat, its -Z facing up.
    m->positions = {{-hx, -hy, 0.0f}, {-hx, hy, 0.0f}, {hx, hy, 0.0f}, {hx, -hy, 0.0f}};
    m->normals.assign(4, Vector3{0.0f, 0.0f, -1.0f});
    m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m->indices = {0, 1, 2, 0, 2, 3};
    m->RecalculateBounds();
    return m;
}

// The collision hull, from the body's numbers rather than its visual mesh: a lower box with
// chamfered ends up to the beltline and a narrower cabin block on top. Car space (ground y = 0,
// body centred on z = 0). 16 points; physics reduces hulls to 24 at most anyway.
MeshPtr CollisionShell(const CarBodyDesc& b) {
    auto m = std::make_shared<Mesh>("car collision shell");
    const float hw = 0.5f * b.width, hl = 0.5f * b.length;
    // The floor stays well clear of the ground: the launch squat and the kerbs must not scrape
    // the hull (the visual body may dip lower). The overhangs are wedges rising to the bumpers,
    // so a pitching car does not dig its tail or nose in.
    const float floorY = std::max(b.rideHeight + 0.04f, 0.2f);
    const float bumperY = floorY + 0.2f;
    const float belt = std::clamp(b.height - b.roofHeight, bumperY + 0.1f, std::max(b.height, bumperY + 0.1f));
    const float top = std::max(b.height, belt + 0.05f);
    const float roofW = std::max(hw - b.tumblehome, 0.3f);
    const float inset = 0.18f * b.length;
    const float cab0 = hl - b.cabinStart * b.length;  // windscreen base (z)
    const float cab1 = hl - b.cabinEnd * b.length;    // rear glass base
    const float roof0 = std::min(cab0, hl - 0.2f);
    const float roof1 = std::min(std::max(cab1, -hl + 0.2f), roof0 - 0.2f);
    const std::vector<Vector3> p = {
        // floor, between the overhangs
        {-hw, floorY, hl - inset}, {hw, floorY, hl - inset}, {-hw, floorY, -hl + inset}, {hw, floorY, -hl + inset},
        // bumpers
        {-hw * 0.92f, bumperY, hl}, {hw * 0.92f, bumperY, hl}, {-hw * 0.92f, bumperY, -hl}, {hw * 0.92f, bumperY, -hl},
        // beltline
        {-hw, belt, hl - 0.1f}, {hw, belt, hl - 0.1f}, {-hw, belt, -hl + 0.1f}, {hw, belt, -hl + 0.1f},
        // roof
        {-roofW, top, roof0}, {roofW, top, roof0}, {-roofW, top, roof1}, {roofW, top, roof1},
    };
    m->positions = p;
    // Any valid triangles will do: a convex collider takes the hull of the points.
    for (uint32_t i = 0; i + 2 < p.size(); ++i) {
        m->indices.push_back(0);
        m->indices.push_back(i + 1);
        m->indices.push_back(i + 2);
    }
    m->RecalculateBounds();
    return m;
}

void BuildAssets(CarAssets& a, const CarData& car, int index) {
    a.meshes = BuildCarBody(car.body);
    a.shell = CollisionShell(car.body);
    const auto& wp = a.meshes.wheelPositions;  // FL, FR, RL, RR
    a.zCentre = 0.5f * (wp[0].z + wp[2].z);
    const auto designs = ProceduralTextures::BodyDesigns(index, car.body.color, car.body.secondColor);
    a.paint = Material::Create(MaterialKind::CarPaint, Color::white(), car.id + " paint");
    a.paint->mainTexture = std::make_shared<Texture>(ProceduralTextures::Body(designs[0]), car.id + " body");
    a.paint->smoothness = 0.75f;
    a.trim = Material::Create(MaterialKind::LitOpaque, Color::white(), car.id + " trim");
    a.glass = Material::Create(MaterialKind::Transparent, car.body.glassColor, car.id + " glass");
    a.glass->smoothness = 0.9f;
    a.headLights = Material::Create(MaterialKind::Emissive, Color(1.0f, 0.97f, 0.9f), car.id + " head lights");
    a.headLights->emissionColor = Color(1.0f, 0.95f, 0.85f);
    a.brakeLights = Material::Create(MaterialKind::Emissive, Color(0.35f, 0.02f, 0.02f), car.id + " brake lights");
    a.brakeLights->emissionColor = Color(1.0f, 0.05f, 0.03f);
    a.reverseLights = Material::Create(MaterialKind::Emissive, Color(0.5f, 0.5f, 0.5f), car.id + " reverse lights");
    a.reverseLights->emissionColor = Color(1.0f, 1.0f, 1.0f);
    const auto wheels = ProceduralTextures::WheelDesigns(index);
    a.wheel = Material::Create(MaterialKind::LitOpaque, Color::white(), car.id + " wheel");
    a.wheel->mainTexture = std::make_shared<Texture>(ProceduralTextures::Wheel(wheels[0]), car.id + " wheel");
    a.shadow = Material::Create(MaterialKind::Transparent, Color(0.0f, 0.0f, 0.0f, 0.45f), car.id + " shadow");
    a.shadow->doubleSided = true;
    a.shadow->receiveShadows = false;
    a.shadowQuad = ShadowQuad(car.body.length * 1.05f, car.body.width * 1.1f);
    a.built = true;
}

MeshRenderer* AddRenderer(GameObject& go, const MeshPtr& mesh, const MaterialPtr& material) {
    if (!mesh || mesh->positions.empty()) return nullptr;
    auto* r = go.AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->materials = {material};
    return r;
}

GameObject* Child(GameObject& parent, const std::string& name, const Vector3& local,
                  const Quaternion& rotation = Quaternion::identity()) {
    GameObject* go = parent.scene().CreateGameObject(name, &parent.transform());
    go->transform().setLocalPosition(local);
    go->transform().setLocalRotation(rotation);
    return go;
}

AudioSource* AddSource(GameObject& root, const std::string& name, AudioClipPtr clip, bool loop, bool playOnAwake,
                       float volume) {
    GameObject* go = Child(root, name, {});
    auto* s = go->AddComponent<AudioSource>();
    s->setClip(std::move(clip));
    s->setLoop(loop);
    s->setPlayOnAwake(playOnAwake);
    s->setVolume(volume);
    s->setSpatialBlend(1.0f);
    return s;
}

AudioSource* AddSource(GameObject& root, const std::string& name, SynthSound sound, bool loop, bool playOnAwake,
                       float volume) {
    return AddSource(root, name, ClipSynth::Shared().Get(sound), loop, playOnAwake, volume);
}

// The default ground surfaces: the track's surface tags, with the skid sound everywhere and dust
// on loose ground.
std::vector<VehicleControl::HitGround> Surfaces() {
    const AudioClipPtr skid = ClipSynth::Shared().Get(SynthSound::Skid);
    const AudioClipPtr gravel = ClipSynth::Shared().Get(SynthSound::Gravel);
    struct Row { const char* tag; bool grounded; bool loose; Color colour; };
    const Row rows[] = {
        {"street", false, false, Color(0.85f, 0.85f, 0.85f, 0.8f)},
        {"kerb", false, false, Color(0.8f, 0.8f, 0.8f, 0.8f)},
        {"gravel", true, true, Color(0.62f, 0.55f, 0.45f, 0.8f)},
        {"sand", true, true, Color(0.85f, 0.75f, 0.55f, 0.8f)},
        {"dirt", true, true, Color(0.5f, 0.38f, 0.25f, 0.8f)},
        {"grass", true, true, Color(0.45f, 0.55f, 0.3f, 0.7f)},
        {"snow", true, true, Color(0.95f, 0.97f, 1.0f, 0.9f)},
    };
    std::vector<VehicleControl::HitGround> out;
    for (const Row& r : rows) {
        VehicleControl::HitGround g;
        g.tag = r.tag;
        g.grounded = r.grounded;
        g.brakeSound = skid;
        g.groundSound = r.loose ? gravel : nullptr;
        g.brakeColor = r.colour;
        out.push_back(std::move(g));
    }
    return out;
}

ParticleSystem* AddExhaust(GameObject& root, const std::string& name, const Vector3& at) {
    // +Z of the emitter points backwards out of the pipe.
    GameObject* go = Child(root, name, at, Quaternion::Euler(0.0f, 180.0f, 0.0f));
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 0.0f;
    ps->startLifetime = 0.18f;
    ps->startSpeed = 6.0f;
    ps->startSize = 0.35f;
    ps->endSizeMultiplier = 0.4f;
    ps->startColor = Color(1.0f, 0.55f, 0.15f, 1.0f);
    ps->endColorTint = Color(0.3f, 0.4f, 1.0f, 1.0f);
    ps->shapeAngle = 8.0f;
    ps->shapeRadius = 0.04f;
    ps->blend = ParticleBlend::Additive;
    ps->maxParticles = 64;
    return ps;
}

void BuildCar(GameObject& root, const CarData& car, int index, const CarPrefabOptions& opt, CarAssets& a) {
    if (!a.built) BuildAssets(a, car, index);
    const CarBodyDesc& b = car.body;
    const float r = car.wheels.radius;
    const float D = car.wheels.distance;
    // Car space (ground at y = 0, body centred on z = 0) to the root frame.
    const Vector3 toRoot{0.0f, -r, -a.zCentre};
    const bool player = car.vehicleMode == game::VehicleMode::Player;
    root.tag = player ? "Player" : "Racer";

    auto* body = root.AddComponent<Rigidbody>();
    body->setMass(car.mass);
    body->setDrag(car.drag);
    body->setAngularDrag(car.angularDrag);
    if (car.yawInertia > 0.0f) {
        const float l2 = b.length * b.length, w2 = b.width * b.width, h2 = b.height * b.height;
        const float m12 = car.mass / 12.0f;
        // About the centre of mass, not the box's middle: the set-up puts the centre of mass low
        // (often below the road, so the tyres cannot roll the car), and a box turning about a
        // point that far below its middle has the parallel-axis share m d^2 on top. Without it a
        // barrier's push at bumper height rolled the car onto two wheels at 200-400 deg/s and the
        // bump stops threw it up, and the pitch it kicked up put the body's ends on the road.
        const Vector3 d = Vector3{0.0f, 0.5f * b.height - r, -a.zCentre} - car.setting.shiftCentre;
        const float m = car.mass;
        body->setInertiaTensor({m12 * (h2 + l2) + m * (d.y * d.y + d.z * d.z), car.yawInertia * m12 * (w2 + l2) + m * (d.x * d.x + d.z * d.z),
                                m12 * (w2 + h2) + m * (d.x * d.x + d.y * d.y)});
    }
    body->setCollisionDetectionMode(CollisionDetectionMode::Continuous);

    // Shell: convex collider and the body meshes.
    GameObject* shell = Child(root, "Body", toRoot);
    shell->tag = "Racer";
    auto* hull = shell->AddComponent<MeshCollider>();
    hull->setConvex(true);
    hull->setSharedMesh(a.shell);
    hull->setMaterial(BodyMaterial());
    AddRenderer(*shell, a.meshes.body, a.paint);
    for (auto [name, mesh, material] : {std::tuple{"Trim", a.meshes.trim, a.trim}, std::tuple{"Glass", a.meshes.glass, a.glass},
                                        std::tuple{"HeadLights", a.meshes.headLights, a.headLights}}) {
        GameObject* part = Child(*shell, name, {});
        AddRenderer(*part, mesh, material);
    }

    // Lights at the tail; the lamp meshes glow with them.
    const float tailZ = -0.5f * b.length - a.zCentre + 0.05f;
    const float lampY = 0.55f * b.height - r;
    auto light = [&](const std::string& name, float x, Color colour) {
        GameObject* go = Child(root, name, {x, lampY, tailZ});
        auto* l = go->AddComponent<Light>();
        l->type = LightType::Point;
        l->color = colour;
        l->range = 4.0f;
        l->intensity = 0.0f;
        l->setEnabled(false);
        return l;
    };
    const float lampX = 0.36f * b.width;
    Light* brakeL = light("BrakeLightL", -lampX, Color(1.0f, 0.08f, 0.05f));
    Light* brakeR = light("BrakeLightR", lampX, Color(1.0f, 0.08f, 0.05f));
    Light* reverseL = light("ReverseLightL", -0.6f * lampX, Color(1.0f, 1.0f, 0.95f));
    Light* reverseR = light("ReverseLightR", 0.6f * lampX, Color(1.0f, 1.0f, 0.95f));
    if (MeshRenderer* m = AddRenderer(*Child(*shell, "BrakeLamps", {}), a.meshes.brakeLights, a.brakeLights)) {
        m->emissionFromLight = brakeL;
        m->castShadows = false;
    }
    if (MeshRenderer* m = AddRenderer(*Child(*shell, "ReverseLamps", {}), a.meshes.reverseLights, a.reverseLights)) {
        m->emissionFromLight = reverseL;
        m->castShadows = false;
    }

    auto* vc = root.AddComponent<VehicleControl>();
    vc->vehicleMode = car.vehicleMode;
    vc->controMode = (player && opt.controlMode) ? *opt.controlMode : car.controMode;
    vc->keysAndPadToo = player && opt.keysAndPadToo;
    vc->carSetting = car.setting;
    vc->carSetting.hitGround = Surfaces();
    if (!car.efficiencyTable.empty()) vc->efficiencyTable = car.efficiencyTable;
    vc->efficiencyTableStep = car.efficiencyTableStep;
    vc->carWheels.setting.Radius = r;
    vc->carWheels.setting.Weight = car.wheels.weight;
    vc->carWheels.setting.Distance = D;
    vc->carWheels.wheels.frontWheelDrive = car.wheels.frontWheelDrive;
    vc->carWheels.wheels.backWheelDrive = car.wheels.backWheelDrive;
    vc->carLights.brakeLights = {brakeL, brakeR};
    vc->carLights.reverseLights = {reverseL, reverseR};

    // Wheels, in the record order front right, front left, back right, back left. Visual wheels and
    // colliders both sit at the hardpoint (the top of the travel); set-up and the physics step drop
    // the visuals onto the ground.
    struct W { const char* tag; int mesh; bool left; };
    const W order[4] = {{"FR", 1, false}, {"FL", 0, true}, {"BR", 3, false}, {"BL", 2, true}};
    Transform* models[4] = {};
    WheelCollider* colliders[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Vector3 centre = a.meshes.wheelPositions[static_cast<size_t>(order[i].mesh)] + toRoot;
        const Vector3 hardpoint = centre + Vector3{0.0f, D * (1.0f - kTargetPosition), 0.0f};
        GameObject* model = Child(root, std::string("Wheel") + order[i].tag, hardpoint);
        // The wheel mesh's outer face is +X: turn the left ones around.
        GameObject* tyre = Child(*model, "Tyre", {}, order[i].left ? Quaternion::Euler(0.0f, 180.0f, 0.0f) : Quaternion::identity());
        AddRenderer(*tyre, a.meshes.wheel, a.wheel);
        models[i] = &model->transform();
        GameObject* wcObj = Child(root, std::string("Wheel") + order[i].tag + "Collider", hardpoint);
        auto* wc = wcObj->AddComponent<WheelCollider>();
        const bool backWheel = i >= 2;
        wc->setGripCeiling(car.gripCeiling * (backWheel ? car.tyres.backGrip : 1.0f));
        // The set-up keeps the forward curve's extremum value (it sets the curve's other points).
        WheelFrictionCurve fwd = wc->forwardFriction();
        fwd.extremumValue = car.tyres.forwardGrip;
        wc->setForwardFriction(fwd);
        wc->setRelaxationLength(car.tyres.relaxation);
        wc->setAntiLock(car.tyres.antiLock);
        wc->setTractionControl(car.tyres.tractionControl);
        wc->setBrakeScale(car.tyres.brakeScale);
        wc->setCastShape(opt.rayWheels ? WheelCastShape::Ray : WheelCastShape::Sphere);
        JointSpring s = wc->suspensionSpring();
        s.targetPosition = kTargetPosition;
        wc->setSuspensionSpring(s);
        colliders[i] = wc;
    }
    auto& cw = vc->carWheels.wheels;
    cw.frontRight = models[0];
    cw.frontLeft = models[1];
    cw.backRight = models[2];
    cw.backLeft = models[3];
    cw.frontRightWC = colliders[0];
    cw.frontLeftWC = colliders[1];
    cw.backRightWC = colliders[2];
    cw.backLeftWC = colliders[3];

    // Sounds.
    if (opt.effects) {
        // The car's own engine voice; its layers are made the first time the car is heard.
        ClipSynth& synth = ClipSynth::Shared();
        const EngineVoice& voice = car.engineVoice;
        vc->carSounds.IdleEngine =
            AddSource(root, "EngineIdle", synth.GetEngine(SynthSound::EngineIdle, voice), true, true, 1.0f);
        vc->carSounds.LowEngine =
            AddSource(root, "EngineLow", synth.GetEngine(SynthSound::EngineLow, voice), true, true, 0.5f);
        vc->carSounds.HighEngine =
            AddSource(root, "EngineHigh", synth.GetEngine(SynthSound::EngineHigh, voice), true, true, 0.0f);
        vc->carSounds.nitro = AddSource(root, "Nitro", SynthSound::Boost, false, false, 1.0f);
        vc->carSounds.switchGear = AddSource(root, "SwitchGear", SynthSound::GearChange, false, false, 1.0f);
        vc->carSounds.carCollision = AddSource(root, "Collision", SynthSound::CrashLight, false, false, 1.0f);
        vc->carSounds.carCrash = AddSource(root, "Crash", SynthSound::CrashHeavy, false, false, 1.0f);
        // Exhausts and the per-wheel ground effect.
        const float pipeY = 0.25f * b.height - r;
        vc->carParticles.shiftParticle1 = AddExhaust(root, "Exhaust1", {-0.25f * b.width, pipeY, tailZ - 0.05f});
        vc->carParticles.shiftParticle2 = AddExhaust(root, "Exhaust2", {0.25f * b.width, pipeY, tailZ - 0.05f});
        vc->carParticles.brakeParticlePerfab = CarTemplates::WheelParticlePrefab();
    }

    // Camera viewpoints: bonnet, high behind, low at the side.
    vc->cameraSwitchView = {
        &Child(root, "View1", {0.0f, 0.78f * b.height - r, 0.1f * b.length - a.zCentre})->transform(),
        &Child(root, "View2", {0.0f, 3.2f, -8.5f}, Quaternion::Euler(14.0f, 0.0f, 0.0f))->transform(),
        &Child(root, "View3", {-3.4f, 0.35f, 1.2f}, Quaternion::Euler(4.0f, 115.0f, 0.0f))->transform(),
    };

    // Shadow quad just above the ground.
    GameObject* shadow = Child(root, "Shadow", {0.0f, -r + 0.03f, 0.0f}, Quaternion::Euler(90.0f, 90.0f, 0.0f));
    if (MeshRenderer* m = AddRenderer(*shadow, a.shadowQuad, a.shadow)) {
        m->castShadows = false;
        m->receiveShadows = false;
    }
    vc->shadow = &shadow->transform();

    // The race tracker / computer driver, measuring from the nose. The driver's side sensors sit
    // 10 units either side of the nose in this object's own space; its scale brings them in to
    // just outside the car's flanks (unscaled they would start 10 m out, on or past the barriers
    // of a 9-14 m road, and see them on every bend). Distances measured from the nose and the
    // sensors' reach are world lengths, untouched by this scale.
    GameObject* nose = Child(root, "HitFront", {0.0f, 0.0f, 0.5f * b.length - a.zCentre});
    const float sensorScale = CarTemplates::SideSensorOffset(b.width) / std::fabs(game::AIVehicle::kRays[2].origin.x);
    nose->transform().setLocalScale({sensorScale, sensorScale, sensorScale});
    auto* ai = root.AddComponent<game::AIVehicle>();
    ai->hitFront = &nose->transform();
    // A player's car reaches a waypoint anywhere across the road rather than within 5 m of its
    // marker: a person drives the road (9-14 m wide), not the markers, and a marker passed 6 m
    // off was never reached, so the wrong-way rule put the car back on it 50 m later - lost
    // seconds for a clean lap. The computer driver steers at the markers; its car file may widen
    // its reach, so that a marker passed a little wide in a fast corner still counts instead of
    // sending it round in circles back to it.
    if (car.vehicleMode == game::VehicleMode::Player) ai->nextPointDistance = CarTemplates::kPlayerReach;
    if (car.waypointReach > 0.0f) ai->nextPointDistance = car.waypointReach;
}

std::mutex gSharedMutex;
std::shared_ptr<const CarTemplateSet> gShared;
std::vector<CarError> gSharedErrors;
bool gSharedTried = false;

}  // namespace

PrefabRef CarTemplates::MakePrefab(const CarData& car, const CarPrefabOptions& options, int index) {
    auto assets = std::make_shared<CarAssets>();
    return std::make_shared<Prefab>(car.id, [car, index, options, assets](GameObject& root) {
        BuildCar(root, car, index, options, *assets);
    });
}

PrefabRef CarTemplates::WheelParticlePrefab() {
    static const PrefabRef prefab = std::make_shared<Prefab>("WheelParticle", [](GameObject& root) {
        auto* ps = root.AddComponent<ParticleSystem>();
        ps->emission.enabled = false;
        ps->emission.rateOverTime = 40.0f;
        ps->startLifetime = 1.2f;
        ps->startSpeed = 0.8f;
        ps->startSize = 0.7f;
        ps->endSizeMultiplier = 3.5f;
        ps->endAlpha = 0.0f;
        ps->gravityModifier = -0.03f;
        ps->drag = 1.5f;
        ps->shape = ParticleShape::Sphere;
        ps->shapeRadius = 0.15f;
        ps->maxParticles = 120;
        ps->simulationSpace = ParticleSimulationSpace::World;
    });
    return prefab;
}

float CarTemplates::SideSensorOffset(float bodyWidth) { return 0.5f * bodyWidth + kSideSensorGap; }

Vector3 CarTemplates::GroundedPosition(const CarData& car, const Vector3& ground, const Quaternion& rotation) {
    return ground + rotation * Vector3{0.0f, car.wheels.radius, 0.0f};
}

CarTemplatesResult CarTemplates::Load(const std::string& dataDir, const CarPrefabOptions& options) {
    CarTemplatesResult out;
    CarCatalogResult cat = CarLoader::LoadCatalog(dataDir);
    out.errors = std::move(cat.errors);
    if (!out.errors.empty() || !cat.ok()) return out;
    auto set = std::make_shared<CarTemplateSet>();
    set->catalog = std::move(cat.catalog);
    for (size_t i = 0; i < set->catalog.player.size(); ++i)
        set->player.push_back(MakePrefab(set->catalog.player[i], options, static_cast<int>(i)));
    for (size_t i = 0; i < set->catalog.opponent.size(); ++i)
        set->opponent.push_back(MakePrefab(set->catalog.opponent[i], options, static_cast<int>(i)));
    VehicleControl::SetPlayerCarCount(static_cast<int>(set->player.size()));
    out.set = std::move(set);
    return out;
}

std::shared_ptr<const CarTemplateSet> CarTemplates::Shared() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (!gSharedTried) {
        gSharedTried = true;
        CarTemplatesResult r = Load();
        gSharedErrors = r.errors;
        if (!r.ok()) {
            Log::Error("The car files are broken; the game cannot run with them:\n{}", r.message());
        }
        gShared = r.set;
    }
    return gShared;
}

const std::vector<CarError>& CarTemplates::SharedErrors() {
    Shared();
    return gSharedErrors;
}

void CarTemplates::SetShared(std::shared_ptr<const CarTemplateSet> set) {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    gShared = std::move(set);
    gSharedErrors.clear();
    gSharedTried = true;
    if (gShared) VehicleControl::SetPlayerCarCount(static_cast<int>(gShared->player.size()));
}

void CarTemplates::Reset() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    gShared.reset();
    gSharedErrors.clear();
    gSharedTried = false;
}

}  // namespace lap::content
