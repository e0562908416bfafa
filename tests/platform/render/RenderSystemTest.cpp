// The render system and its components on the headless backend: what would be drawn (culling,
// sorting, counts), the main camera, quality levels, particles, light-driven emission, the blur,
// shadow fitting, screenshots without pixels, and no allocation per frame after warm-up.
#include "tests/platform/render/TestMeshes.h"

#include "platform/core/Log.h"
#include "platform/render/BlurEffect.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UiDrawList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "tests/support/AllocationCounter.h"

using lap::testing::gAllocs;
using lap::testing::gCountAllocs;

namespace lap {
namespace {

using testing::MakeBox;
using testing::MakeGround;

// Fixture for the tests that need a scene: an engine whose RenderSystem draws into a
// NullRenderBackend. A test builds objects with the helpers, calls frame(), then reads the result
// on two sides: render_->lastFrame() holds the gathered and sorted draws, while null_ holds the
// counts and camera state the backend was given.
class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        // The quality level is static state shared by the whole process, so it is set before and
        // after each fixture test. Without this, a test that ends on another level would change
        // draw distances and caps in the next one.
        QualitySettings::SetQualityLevel(2);
        auto backend = std::make_unique<NullRenderBackend>();
        // The raw pointer has to be taken before the move below, which leaves backend empty. It is
        // only an observer, since ownership goes to the render system.
        null_ = backend.get();
        render_ = engine_.AddSystem<RenderSystem>(std::move(backend));
        render_->SetDrawableSize(1280, 720);
    }
    void TearDown() override {
        QualitySettings::SetQualityLevel(2);
        engine_.Shutdown();
    }
    Scene& scene() { return engine_.activeScene(); }

    // The default tag makes the camera a candidate for Camera::main(). Tests pass another tag to
    // get a camera that exists but is not the main one.
    Camera* addCamera(Vector3 at, Vector3 lookAt, const char* tag = "MainCamera") {
        GameObject* go = scene().CreateGameObject("camera");
        go->tag = tag;
        go->transform().setPosition(at);
        go->transform().LookAt(lookAt);
        return go->AddComponent<Camera>();
    }
    // Each box counts as 12 triangles (36 indices) in the expectations below. A null material is
    // kept as a list entry, so a test can ask for a mesh with nothing to shade it.
    MeshRenderer* addBox(Vector3 at, MaterialPtr mat, const char* name = "box") {
        GameObject* go = scene().CreateGameObject(name);
        go->transform().setPosition(at);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = MakeBox({1, 1, 1});
        r->materials = {std::move(mat)};
        return r;
    }
    // Calls the render system directly and does not step the engine. Work that needs an engine
    // frame, such as a Destroy taking effect, needs engine_.RunFrames() first.
    void frame(float dt = 1.0f / 60.0f) { render_->RenderNow(dt); }

    Engine engine_;
    NullRenderBackend* null_ = nullptr;
    RenderSystem* render_ = nullptr;
};

TEST_F(Headless, CountsWhatWouldBeDrawnAndCullsWhatIsNot) {
    addCamera({0, 1, -10}, {0, 1, 0});
    auto lit = Material::Create(MaterialKind::LitOpaque);
    auto glass = Material::Create(MaterialKind::Transparent, Color{1, 1, 1, 0.5f});
    addBox({0, 1, 0}, lit);
    addBox({3, 1, 5}, lit);
    addBox({0, 1, 10}, glass);
    addBox({0, 1, -30}, lit);                       // behind the camera
    addBox({0, 1, 2000}, lit);                      // past every draw distance
    addBox({0, 1, 5}, nullptr);                     // no material: nothing to draw
    scene().CreateGameObject("empty")->AddComponent<MeshRenderer>();  // no mesh
    frame();
    const RenderStats& s = null_->stats();
    // The two lit boxes in view and the glass one, at 12 triangles each.
    EXPECT_EQ(s.sceneDraws, 3);
    EXPECT_EQ(s.sceneTriangles, 3 * 12);
    EXPECT_EQ(render_->lastFrame().opaque.size(), 2u);
    EXPECT_EQ(render_->lastFrame().translucent.size(), 1u);
    // Only the boxes rejected by position count as culled. The one without a material and the
    // renderer without a mesh are left out of this number.
    EXPECT_EQ(s.culled, 2);
    // Medium lays down the opaque draws' depth first; the sky (one full-screen triangle) comes
    // on top of the scene's draws.
    EXPECT_EQ(s.prepassDraws, 2);
    EXPECT_EQ(s.prepassTriangles, 2 * 12);
    EXPECT_EQ(s.drawCalls, s.prepassDraws + s.sceneDraws + s.shadowDraws + 1);
    ASSERT_NE(null_->lastCamera().camera, nullptr);
    // The aspect comes from the drawable size given in SetUp, not from the camera component.
    EXPECT_NEAR(null_->lastCamera().aspect, 1280.0f / 720.0f, 1e-4f);
}

TEST_F(Headless, WithoutAMainCameraOnlyTheUiIsDrawn) {
    // There is an enabled camera, but its tag keeps it from becoming the main one, so the box in
    // front of it must not be drawn.
    addCamera({0, 1, -10}, {0, 1, 0}, "Untagged");
    addBox({0, 1, 0}, Material::Create(MaterialKind::LitOpaque));
    Image atlas(1, 1, Color::white());
    ui::UiDrawList ui;
    ui.vertices = {{{0, 0}, {0, 0}, 0xFFFFFFFFu}, {{10, 0}, {1, 0}, 0xFFFFFFFFu}, {{10, 10}, {1, 1}, 0xFFFFFFFFu}};
    ui.indices = {0, 1, 2};
    ui.commands = {{&atlas, true, {0, 0, 1280, 720}, 0, 3}};
    render_->SetUiDrawList(&ui);
    frame();
    EXPECT_EQ(null_->lastCamera().camera, nullptr);
    EXPECT_EQ(null_->stats().sceneDraws, 0);
    EXPECT_EQ(null_->stats().uiDraws, 1);
    // The single call is the UI's own: without a main camera the sky is not drawn either.
    EXPECT_EQ(null_->stats().drawCalls, 1);
    EXPECT_EQ(null_->stats().uiTriangles, 1);
}

TEST_F(Headless, MainCameraIsTheEnabledTaggedOneWithTheHighestDepth) {
    Camera* a = addCamera({0, 0, 0}, {0, 0, 1});
    Camera* b = addCamera({0, 0, 0}, {0, 0, 1});
    Camera* untagged = addCamera({0, 0, 0}, {0, 0, 1}, "Untagged");
    // The tag is checked before depth, so even the highest depth does not make this camera a
    // candidate.
    untagged->depth = 100;
    EXPECT_EQ(Camera::main(), a) << "ties go to the first enabled";
    b->depth = 1;
    EXPECT_EQ(Camera::main(), b);
    b->setEnabled(false);
    EXPECT_EQ(Camera::main(), a);
    // Deactivating the object rules its camera out just as disabling the component does. The
    // untagged camera is still enabled here, and the answer is nullptr, not that camera.
    a->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    b->setEnabled(true);
    EXPECT_EQ(Camera::main(), b);
}

TEST_F(Headless, OpaqueFrontToBackTranslucentBackToFront) {
    addCamera({0, 1, -10}, {0, 1, 0});
    auto lit = Material::Create(MaterialKind::LitOpaque);
    auto glass = Material::Create(MaterialKind::Transparent, Color{1, 1, 1, 0.5f});
    // The camera looks along +z from z = -10, so view depth is about z + 10: 50, 10 and 30 for the
    // lit boxes. They are added out of order so that a correct result cannot come from creation
    // order.
    addBox({0, 1, 40}, lit, "far");
    addBox({0, 1, 0}, lit, "near");
    addBox({0, 1, 20}, lit, "mid");
    addBox({0.5f, 1, 5}, glass, "glass near");
    addBox({0.5f, 1, 30}, glass, "glass far");
    frame();
    const RenderFrame& f = render_->lastFrame();
    ASSERT_EQ(f.opaque.size(), 3u);
    for (size_t i = 1; i < f.opaque.size(); ++i) EXPECT_LT(f.opaque[i - 1].viewDepth, f.opaque[i].viewDepth);
    ASSERT_EQ(f.translucent.size(), 2u);
    // Translucent draws blend over what is already there, so the far glass (depth about 40) has to
    // come before the near one (about 15).
    EXPECT_GT(f.translucent[0].viewDepth, f.translucent[1].viewDepth);
    // Programs group before depth: a car-paint draw nearer the camera still sorts after the lit
    // ones (with the depth pre-pass, order no longer decides what gets shaded, only state changes).
    addBox({0, 1, -5}, Material::Create(MaterialKind::CarPaint), "paint");
    frame();
    EXPECT_EQ(render_->lastFrame().opaque.back().material->kind, MaterialKind::CarPaint);
    // A later opaque order goes after everything of an earlier one, however near: the sea under
    // the land is drawn once the land has hidden most of it.
    auto sea = Material::Create(MaterialKind::LitOpaque, Color::white(), "sea");
    // The sea is lit-opaque, which by program would sort ahead of the car paint, and at z = -8 it
    // is the nearest box. Ending up last shows that the sort compares opaqueOrder first, then the
    // program, then depth.
    sea->opaqueOrder = 1;
    addBox({0, 0, -8}, sea, "sea");
    frame();
    ASSERT_EQ(render_->lastFrame().opaque.size(), 5u);
    EXPECT_EQ(render_->lastFrame().opaque.back().material, sea.get());
    EXPECT_EQ(render_->lastFrame().opaque[3].material->kind, MaterialKind::CarPaint);
}

TEST_F(Headless, QualityLevelsChangeDrawDistanceSceneryAndShadows) {
    // With the camera at z = 0 looking along +z, an object's z is its view depth, so positions can
    // be compared directly with the draw distances in the table.
    addCamera({0, 1, 0}, {0, 1, 10});
    auto lit = Material::Create(MaterialKind::LitOpaque);
    addBox({0, 1, 300}, lit, "at 300 m");
    std::vector<MeshRenderer*> props;
    // A grid of 20 columns by 10 rows, with x from -30 to 27 and z from 20 to 56. All of it lies
    // nearer than the shortest draw distance, so a missing prop is due to the scenery share or the
    // edges of the view, not to distance.
    for (int i = 0; i < 200; ++i) {
        MeshRenderer* r = addBox({static_cast<float>(i % 20) * 3.0f - 30.0f, 0.5f, 20.0f + static_cast<float>(i / 20) * 4.0f}, lit);
        r->isScenery = true;
        props.push_back(r);
    }
    GameObject* car = scene().CreateGameObject("car");
    // At depth 8 the car stays below the 15 m lower bound of the scenery count. It is not marked
    // as scenery, so the share does not thin it out.
    car->transform().setPosition({0, 0.5f, 8});
    auto* cr = car->AddComponent<MeshRenderer>();
    cr->mesh = MakeBox({2, 1, 4});
    cr->materials = {lit};
    struct Case {
        int level;
        bool farDrawn;
        float share;
        bool shadowMap, blobs;
    };
    const Case cases[] = {
        {0, false, 0.25f, false, false},  // 150 m, baked shadows only
        {1, false, 0.50f, false, true},   // 250 m, car blobs
        {2, true, 0.75f, true, false},    // 400 m, dynamic casters in the map
        {3, true, 1.00f, true, false},    // 800 m, every caster
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QualitySettings::name(c.level));
        // An assertion, because a refused level would leave the previous one active and the checks
        // below would then test the wrong row.
        ASSERT_TRUE(QualitySettings::SetQualityLevel(c.level));
        frame();
        const RenderFrame& f = render_->lastFrame();
        bool far = false;
        int sceneryDrawn = 0;
        for (const DrawItem& d : f.opaque) {
            if (d.viewDepth > 250.0f) far = true;
            // The band from 15 to 100 m holds just the prop grid: the car is nearer and the 300 m
            // box is farther away.
            if (d.viewDepth > 15.0f && d.viewDepth < 100.0f) ++sceneryDrawn;
        }
        EXPECT_EQ(far, c.farDrawn);
        // The tolerance is 24 props of 200. It covers an uneven pick as well as the corners of the
        // grid that fall outside the view: with a 60 degree vertical field at 16:9, half the view
        // is only about 20.5 m wide at z = 20, so the box at x = -30 is out even at full share.
        EXPECT_NEAR(static_cast<float>(sceneryDrawn) / 200.0f, c.share, 0.12f);
        EXPECT_EQ(f.shadow.enabled, c.shadowMap);
        EXPECT_EQ(!f.blobs.empty(), c.blobs);
        EXPECT_EQ(null_->lastQualityIndex(), c.level);
    }
}

TEST(QualitySettings, OutOfRangeLevelsAreIgnoredAndLogged) {
    QualitySettings::SetQualityLevel(1);
    // The two nearest misses, one far off, and the extremes of int, where arithmetic on the level
    // before the range check could overflow.
    const int bad[] = {-1, 4, 99, INT_MIN, INT_MAX};
    for (int b : bad) {
        SCOPED_TRACE(b);
        // A new capture for each value, so a message logged for an earlier one cannot satisfy the
        // check.
        LogCapture log;
        const uint64_t v = QualitySettings::version();
        EXPECT_FALSE(QualitySettings::SetQualityLevel(b));
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
        // A refused call must leave the version alone as well as the level, or code comparing
        // versions would see a change that did not happen.
        EXPECT_EQ(QualitySettings::version(), v);
        EXPECT_TRUE(log.contains("outside 0..3"));
        EXPECT_STREQ(QualitySettings::current().name, "low");
    }
    // The two lookups treat a bad index differently: name() returns an empty string, while level()
    // clamps to the nearest valid entry.
    EXPECT_STREQ(QualitySettings::name(4), "");
    EXPECT_STREQ(QualitySettings::level(99).name, "high");  // clamped lookup never reads past the table
    QualitySettings::SetQualityLevel(2);
}

TEST(QualitySettings, LevelsGrowInCostAndSoftwareGlNeverGetsMsaa) {
    // Starts at 1 because each level is compared with the one below it. Particle cap and draw
    // distance must rise at every step; the other values may stay equal between neighbours.
    for (int i = 1; i < QualitySettings::kLevelCount; ++i) {
        const QualityLevel& a = QualitySettings::level(i - 1);
        const QualityLevel& b = QualitySettings::level(i);
        SCOPED_TRACE(b.name);
        EXPECT_GE(b.renderScale, a.renderScale);
        EXPECT_GT(b.particleCap, a.particleCap);
        EXPECT_GT(b.drawDistance, a.drawDistance);
        EXPECT_GE(b.sceneryShare, a.sceneryShare);
        EXPECT_GE(b.shadowResolution, a.shadowResolution);
        EXPECT_GE(b.maxPointLights, a.maxPointLights);
    }
    EXPECT_EQ(QualitySettings::level(3).msaaSamples, 4);
    EXPECT_EQ(QualitySettings::level(2).msaaSamples, 0);
    // The flag is static too. It only masks the sample count while set, so clearing it must bring
    // back the 4 samples, and it has to be cleared before other tests run.
    QualitySettings::SetSoftwareRenderer(true);
    EXPECT_EQ(QualitySettings::level(3).msaaSamples, 0);
    QualitySettings::SetSoftwareRenderer(false);
    EXPECT_EQ(QualitySettings::level(3).msaaSamples, 4);
}

// Fixed world points are projected through the shadow maps of two camera positions. If they moved
// by a fraction of a texel, shadow edges would shimmer as the camera travels.
TEST(ShadowFit, MovingTheCameraShiftsTheMapByWholeTexelsOnly) {
    const Vector3 sun = Vector3{-0.4f, -0.8f, 0.45f}.normalized();
    const FrameShadow a = RenderSystem::FitShadow({0, 2, 0}, {0, 0, 1}, sun, 60.0f, 1024);
    const Vector3 points[] = {{0, 0, 0}, {13.3f, 0.4f, -7.7f}, {-40, 3, 22}};
    // One move of about a centimetre, one of a few metres on all three axes, and one longer than
    // the 60 m shadow distance.
    const Vector3 moves[] = {{0.013f, 0, 0}, {1.37f, 0.2f, 3.91f}, {-25.5f, 0, 101.2f}};
    for (const Vector3& m : moves) {
        const FrameShadow b = RenderSystem::FitShadow(Vector3{0, 2, 0} + m, {0, 0, 1}, sun, 60.0f, 1024);
        EXPECT_FLOAT_EQ(a.texelWorld, b.texelWorld) << "texel size must not change";
        for (const Vector3& p : points) {
            const Vector4 pa = a.viewProj * Vector4(p, 1.0f), pb = b.viewProj * Vector4(p, 1.0f);
            // Clip space runs from -1 to 1 across 1024 texels, so one unit is 512 texels. A clip
            // difference of 0.25 would be 128 texels, a whole number.
            const float dx = (pb.x - pa.x) * 512.0f, dy = (pb.y - pa.y) * 512.0f;  // in texels
            EXPECT_NEAR(dx, std::round(dx), 0.02f);
            EXPECT_NEAR(dy, std::round(dy), 0.02f);
        }
    }
    // The covered sphere sits ahead of the camera and keeps a constant radius.
    EXPECT_NEAR(a.center.z, 24.0f, 1e-3f);
    // The sphere runs from 24 - 36 = -12 to 24 + 36 = 60 along the view: a little behind the
    // camera and out to the full shadow distance.
    EXPECT_NEAR(a.radius, 36.0f, 1e-3f);
}

TEST_F(Headless, BrakeLampGlowFollowsItsLight) {
    addCamera({0, 1, -10}, {0, 1, 0});
    auto lamp = Material::Create(MaterialKind::Emissive, Color{0.3f, 0, 0});
    lamp->emissionColor = {1, 0, 0};
    MeshRenderer* r = addBox({0, 1, 0}, lamp);
    GameObject* lg = scene().CreateGameObject("brake light");
    Light* light = lg->AddComponent<Light>();
    r->emissionFromLight = light;
    r->emissionPerIntensity = 0.25f;
    struct Case {
        bool enabled;
        float intensity, emission;
    };
    // The glow is intensity times emissionPerIntensity on a red emission of 1: 8 * 0.25 = 2 and
    // 0.5 * 0.25 = 0.125. A disabled light gives 0 whatever its intensity, and a negative
    // intensity is held at 0 so that the lamp never subtracts light.
    const Case cases[] = {{true, 8.0f, 2.0f}, {true, 0.5f, 0.125f}, {false, 8.0f, 0.0f}, {true, -3.0f, 0.0f}};
    for (const Case& c : cases) {
        light->setEnabled(c.enabled);
        light->intensity = c.intensity;
        frame();
        ASSERT_EQ(render_->lastFrame().opaque.size(), 1u);
        EXPECT_FLOAT_EQ(render_->lastFrame().opaque[0].emission.r, c.emission);
    }
    // Once the light is gone the lamp shows its material's own emission.
    Destroy(lg);
    // Gives the engine a frame to carry out the Destroy. The renderer was told to follow this
    // light, so the next gather has to notice that it is gone instead of reading it.
    engine_.RunFrames(1);
    frame();
    EXPECT_FLOAT_EQ(render_->lastFrame().opaque[0].emission.r, 1.0f);
}

TEST_F(Headless, PointLightsAreCappedByQualityStrongestNearFirst) {
    addCamera({0, 1, -10}, {0, 1, 0});
    // Ten lights of equal strength, 10 m apart along the view. With intensity and range the same,
    // only distance can decide which are kept.
    for (int i = 0; i < 10; ++i) {
        GameObject* go = scene().CreateGameObject("light");
        go->transform().setPosition({0, 1, static_cast<float>(i) * 10.0f});
        Light* l = go->AddComponent<Light>();
        l->intensity = 2.0f;
        l->range = 8.0f;
    }
    struct Case {
        int lights;  // computed per pixel
        int glows;   // drawn as additive sprites instead
    };
    // Indexed by quality level. Level 1 computes no light per pixel and shows all ten as glows,
    // while levels 2 and 3 keep the nearest 2 and 6 and draw no glow for the rest.
    const Case expected[] = {{0, 0}, {0, 10}, {2, 0}, {6, 0}};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(QualitySettings::name(q));
        QualitySettings::SetQualityLevel(q);
        frame();
        const auto lights = render_->lastFrame().lights;
        ASSERT_EQ(static_cast<int>(lights.size()), expected[q].lights);
        for (size_t i = 1; i < lights.size(); ++i) EXPECT_LE(lights[i - 1].position.z, lights[i].position.z);
        int glows = 0;
        // The glows travel in the particle batches. This scene has no particle system, so every
        // quad found here stands for a light.
        for (const ParticleBatch& b : render_->lastFrame().particleBatches) {
            EXPECT_EQ(b.blend, ParticleBlend::Additive);
            glows += static_cast<int>(b.quadCount);
        }
        EXPECT_EQ(glows, expected[q].glows);
    }
}

TEST_F(Headless, BlurOnTheMainCameraAndReusedWhilePaused) {
    Camera* cam = addCamera({0, 1, -10}, {0, 1, 0});
    auto* blur = cam->gameObject().AddComponent<BlurEffect>();
    blur->setEnabled(false);
    frame();
    EXPECT_FALSE(render_->lastFrame().blur.enabled);
    EXPECT_FALSE(render_->lastFrame().blur.prepare);
    // Asked to get ready while off: the next frame carries the request once.
    blur->Prepare();
    frame();
    EXPECT_TRUE(render_->lastFrame().blur.prepare);
    EXPECT_FALSE(render_->lastFrame().blur.enabled);
    frame();
    EXPECT_FALSE(render_->lastFrame().blur.prepare);
    blur->setEnabled(true);
    frame();
    EXPECT_TRUE(render_->lastFrame().blur.enabled);
    // The first blurred frame has no earlier result to reuse, so it must run all the passes.
    EXPECT_FALSE(render_->lastFrame().blur.reuse);
    EXPECT_EQ(null_->stats().blurPasses, 4);  // downsample, H, V, composite
    Time::setTimeScale(0.0f);
    frame();
    // Two frames are drawn after the pause and only the second is checked, so the test does not
    // say whether the first one may already reuse the blur.
    frame();
    EXPECT_TRUE(render_->lastFrame().blur.reuse);
    EXPECT_EQ(null_->stats().blurPasses, 1) << "a paused scene needs only the composite";
    cam->transform().setPosition({0, 2, -10});
    frame();
    EXPECT_FALSE(render_->lastFrame().blur.reuse) << "a camera move asks for a fresh blur";
    // The time scale is static and TearDown does not reset it, so the test has to restore it
    // itself.
    Time::setTimeScale(1.0f);
    // A blur elsewhere (not on the main camera's object) does nothing.
    blur->setEnabled(false);
    // The main camera's own blur was just disabled, which leaves this one as the only enabled blur
    // in the scene.
    scene().CreateGameObject("other")->AddComponent<BlurEffect>();
    frame();
    EXPECT_FALSE(render_->lastFrame().blur.enabled);
}

TEST_F(Headless, RenderSettingsAndTheSun) {
    addCamera({0, 1, -10}, {0, 1, 0});
    frame();
    const Vector3 def = RenderSettings().sunDirection.normalized();
    EXPECT_NEAR(null_->lastEnvironment().sunDirection.y, def.y, 1e-5f) << "defaults without settings";
    auto* rs = scene().CreateGameObject("settings")->AddComponent<RenderSettings>();
    rs->skyTop = {0, 0, 1};
    rs->sunDirection = {0, -1, 0};
    // A value that would spread through the fog calculation. The backend must receive a finite
    // density instead.
    rs->fogDensity = std::nanf("");
    frame();
    EXPECT_EQ(null_->lastEnvironment().skyTop, (Color{0, 0, 1}));
    EXPECT_NEAR(null_->lastEnvironment().sunDirection.y, -1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(null_->lastEnvironment().fogDensity));
    GameObject* sunGo = scene().CreateGameObject("sun");
    Light* sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    // The light's forward direction becomes the sun direction. Looking along (1, -1, 0) normalised
    // gives x = 1/sqrt(2), about 0.707, where the settings would give 0.
    sunGo->transform().setRotation(Quaternion::LookRotation(Vector3{1, -1, 0}.normalized()));
    frame();
    EXPECT_NEAR(null_->lastEnvironment().sunDirection.x, std::sqrt(0.5f), 1e-4f) << "a directional light is the sun";
    sun->setEnabled(false);
    frame();
    // With the light disabled the direction from the settings applies again, so the light
    // overrides it without overwriting it.
    EXPECT_NEAR(null_->lastEnvironment().sunDirection.y, -1.0f, 1e-5f);
}

TEST(ParticleSystem, RateDoesNotDependOnTheFrameRate) {
    Engine engine;
    for (float fps : {20.0f, 60.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        GameObject* go = engine.activeScene().CreateGameObject("fx");
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->emission.rateOverTime = 37.0f;
        ps->startLifetime = 10.0f;
        // Two simulated seconds whatever the rate: 40, 120 and 288 steps. The lifetime of 10 s
        // means no particle dies before the count.
        const int frames = static_cast<int>(std::lround(2.0f * fps));
        for (int i = 0; i < frames; ++i) ps->Simulate(1.0f / fps);
        // 37 per second for 2 s is 74. At 20 fps each step is worth 1.85 particles and at 144 fps
        // about 0.26, so the fraction has to carry over between steps; dropping it would give 40
        // in the first case and none in the last.
        EXPECT_NEAR(ps->particleCount(), 74, 1);
        Destroy(go);
        engine.RunFrames(1);
    }
}

TEST(ParticleSystem, PoolFollowsQualityDropsWhenFullAndStops) {
    Engine engine;
    QualitySettings::SetQualityLevel(0);
    auto* ps = engine.activeScene().CreateGameObject("fx")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 0.0f;
    ps->startLifetime = 1.0f;
    EXPECT_EQ(ps->capacity(), 64);
    ps->Emit(100);
    EXPECT_EQ(ps->particleCount(), 64);
    // 100 asked for and 64 slots: the 36 that do not fit are counted and dropped, and no live
    // particle is replaced.
    EXPECT_EQ(ps->droppedCount(), 36u);
    QualitySettings::SetQualityLevel(3);
    ps->Simulate(0.01f);
    EXPECT_EQ(ps->capacity(), 1000) << "maxParticles caps the level's 1024";
    ps->Emit(500);
    // The 64 particles from the smaller pool survive the growth, and 64 + 500 still fits in 1000.
    EXPECT_EQ(ps->particleCount(), 564);
    QualitySettings::SetQualityLevel(1);
    ps->Simulate(0.01f);
    EXPECT_EQ(ps->particleCount(), 128) << "a smaller pool keeps what fits";
    // Stop: no new spawns, the live ones die out; Emit still works.
    ps->emission.rateOverTime = 100.0f;
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    // 70 steps are about 1.17 s, longer than the 1 s lifetime. The rate is now 100 per second, so
    // any particle left would mean that Stop did not halt the emitter.
    for (int i = 0; i < 70; ++i) ps->Simulate(1.0f / 60.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
    // Bad numbers never poison the pool.
    ps->startSpeed = std::nanf("");
    ps->startSize = -1.0f;
    ps->Emit(2);
    // The step matters: a NaN speed reaches the position only when the particle moves.
    ps->Simulate(0.1f);
    for (int i = 0; i < ps->particleCount(); ++i) EXPECT_TRUE(std::isfinite(ps->particlePosition(i).x));
    QualitySettings::SetQualityLevel(2);
}

TEST(ParticleSystem, NonLoopingEndsAndWorldSpaceStaysBehind) {
    Engine engine;
    GameObject* go = engine.activeScene().CreateGameObject("fx");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->loop = false;
    ps->duration = 0.5f;
    ps->startLifetime = 0.3f;
    // With no speed of its own, a particle could change its x only by following the emitter, which
    // is moved below.
    ps->startSpeed = 0.0f;
    ps->emission.rateOverTime = 20.0f;
    EXPECT_TRUE(ps->isPlaying()) << "playOnAwake";
    ps->Simulate(0.25f);
    ASSERT_GT(ps->particleCount(), 0);
    const Vector3 before = ps->particlePosition(0);
    go->transform().setPosition({10, 0, 0});
    ps->Simulate(0.01f);
    EXPECT_NEAR(ps->particlePosition(0).x, before.x, 1e-4f) << "world-space particles stay where they were spawned";
    // Two more seconds outlast both the 0.5 s of emission and the 0.3 s that the last particle
    // lives.
    for (int i = 0; i < 100; ++i) ps->Simulate(0.02f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Headless, ParticlesAreSimulatedAndExpandedByTheSystem) {
    addCamera({0, 1, -10}, {0, 1, 0});
    auto* smoke = scene().CreateGameObject("smoke")->AddComponent<ParticleSystem>();
    smoke->emission.rateOverTime = 60.0f;
    smoke->startLifetime = 5.0f;
    smoke->startSize = 0.5f;
    auto* flame = scene().CreateGameObject("flame")->AddComponent<ParticleSystem>();
    flame->blend = ParticleBlend::Additive;
    flame->emission.rateOverTime = 30.0f;
    flame->startLifetime = 5.0f;
    flame->startSize = 0.3f;
    // Half a second in all: about 30 smoke particles and 15 flame particles. With a 5 s lifetime
    // none of them has expired, so the counts depend on the rates alone.
    for (int i = 0; i < 30; ++i) frame(1.0f / 60.0f);
    const RenderFrame& f = render_->lastFrame();
    ASSERT_EQ(f.particleBatches.size(), 2u);
    EXPECT_EQ(f.particleBatches[0].blend, ParticleBlend::AlphaBlended) << "smoke before flame";
    EXPECT_EQ(f.particleBatches[1].blend, ParticleBlend::Additive);
    // Both batches share one vertex array, with four vertices for each quad.
    EXPECT_EQ(f.particleVertices.size(), 4u * (f.particleBatches[0].quadCount + f.particleBatches[1].quadCount));
    EXPECT_NEAR(static_cast<int>(f.particleBatches[0].quadCount), 30, 2);
    EXPECT_EQ(null_->stats().particleQuads, smoke->particleCount() + flame->particleCount());
    // Paused (time scale 0): nothing moves, nothing spawns.
    Time::setTimeScale(0.0f);
    const int before = smoke->particleCount();
    // Stepped through the engine and not through frame(), which would hand RenderNow a time step
    // of its own.
    engine_.RunFrames(10);
    EXPECT_EQ(smoke->particleCount(), before);
    Time::setTimeScale(1.0f);
}

// Not drawing (a minimised window, the headless game): nothing is gathered or handed to the
// backend, but the particles live on, so the next drawn frame shows them where they are by then.
TEST_F(Headless, WhileNotDrawingOnlyParticlesMoveOn) {
    addCamera({0, 1, -10}, {0, 1, 0});
    addBox({0, 1, 0}, Material::Create(MaterialKind::LitOpaque));
    auto* smoke = scene().CreateGameObject("smoke")->AddComponent<ParticleSystem>();
    smoke->emission.rateOverTime = 60.0f;
    smoke->startLifetime = 5.0f;
    frame();
    // These are copied as numbers because later frames change the objects they are read from.
    const uint64_t drawnIndex = render_->lastFrame().frameIndex;
    const uint64_t drawnFrames = null_->stats().frames;
    const int drawnParticles = smoke->particleCount();
    render_->SetPaused(true);
    // Half a second at 60 particles per second, hence the 30 expected below.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(render_->lastFrame().frameIndex, drawnIndex) << "nothing gathered";
    EXPECT_EQ(null_->stats().frames, drawnFrames) << "nothing handed to the backend";
    EXPECT_NEAR(smoke->particleCount() - drawnParticles, 30, 2) << "the emitter kept its rate";
    render_->SetPaused(false);
    frame();
    EXPECT_GT(render_->lastFrame().frameIndex, drawnIndex);
    EXPECT_EQ(render_->lastFrame().opaque.size(), 1u);
    EXPECT_EQ(null_->stats().particleQuads, smoke->particleCount());
}

TEST_F(Headless, BadDataIsDrawnSafelyOrNotAtAll) {
    Camera* cam = addCamera({0, 1, -10}, {0, 1, 0});
    auto lit = Material::Create(MaterialKind::LitOpaque);
    MeshRenderer* r = addBox({0, 1, 0}, lit);
    // Sub-mesh ranges past the mesh are clipped; unaligned ones rounded down to whole triangles.
    r->subMeshes = {{0, 6}, {30, 100}, {1000, 6}, {7, 5}};
    // Two materials for four ranges: the last range is still drawn, so running out of list entries
    // does not drop a sub-mesh.
    r->materials = {lit, lit};
    frame();
    const RenderFrame& f = render_->lastFrame();
    ASSERT_EQ(f.opaque.size(), 3u);
    uint32_t total = 0;
    for (const DrawItem& d : f.opaque) {
        EXPECT_LE(d.firstIndex + d.indexCount, 36u);
        EXPECT_EQ(d.indexCount % 3, 0u);
        total += d.indexCount;
    }
    EXPECT_EQ(total, 6u + 6u + 3u);
    // A NaN field of view keeps the last good one; a NaN position is skipped, not drawn.
    cam->fieldOfView = std::nanf("");
    r->transform().setPosition({std::nanf(""), 0, 0});
    frame();
    EXPECT_FLOAT_EQ(null_->lastCamera().fovY, 60.0f);
    EXPECT_TRUE(render_->lastFrame().opaque.empty());
    // A zero-size drawable is not drawn into.
    render_->SetDrawableSize(0, 0);  // ignored with a log line
    EXPECT_EQ(render_->drawableWidth(), 1280);
}

TEST_F(Headless, ScreenshotWithoutPixelsFailsCleanly) {
    addCamera({0, 1, -10}, {0, 1, 0});
    const std::string path = (std::filesystem::temp_directory_path() / "lapline_headless_shot.png").string();
    // Removes a file left by an earlier run, so that finding none afterwards proves this call
    // wrote nothing.
    std::filesystem::remove(path);
    std::string err;
    EXPECT_FALSE(Screenshot::WritePng(*render_, path, &err));
    EXPECT_NE(err.find("headless"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_FALSE(Screenshot::WritePng(*render_, "", &err));
}

TEST(Screenshot, FlipRowsReversesRowOrder) {
    struct Case {
        int rowBytes, rows;
    };
    // A single row that must stay as it is, an even count, and an odd count whose middle row keeps
    // its place. The wide case has to be swapped in several pieces.
    const Case cases[] = {{4, 1}, {8, 2}, {12, 3}, {5000, 4}};  // the last is wider than the swap buffer
    for (const Case& c : cases) {
        std::vector<unsigned char> px(static_cast<size_t>(c.rowBytes) * c.rows);
        // The row number times 7 tells the rows apart, and the i % 13 part varies the bytes within
        // a row, so a swap that moves only part of a row is noticed.
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>((i / c.rowBytes) * 7 + i % 13);
        // FlipRows works in place, so the comparison needs a copy from before the call.
        std::vector<unsigned char> orig = px;
        Screenshot::FlipRows(px.data(), c.rowBytes, c.rows);
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(0, std::memcmp(&px[static_cast<size_t>(r) * c.rowBytes],
                                     &orig[static_cast<size_t>(c.rows - 1 - r) * c.rowBytes], c.rowBytes));
    }
}

TEST(Material, NamedPropertiesAndUnknownNamesLoggedOnce) {
    auto m = Material::Create(MaterialKind::CarPaint);
    auto tex = Texture::FromImage(Image(4, 4, Color::red()));
    m->SetTexture("_MainTex", tex);
    EXPECT_EQ(m->mainTexture, tex);
    EXPECT_EQ(m->GetTexture("_MainTex"), tex);
    m->SetColor("_Color", Color::blue());
    EXPECT_EQ(m->color, Color::blue());
    LogCapture log;
    m->SetTexture("_BumpMapX", tex);
    // The same unknown name a second time, to show that the log does not grow when such a call is
    // repeated.
    m->SetTexture("_BumpMapX", tex);
    EXPECT_EQ(log.count("_BumpMapX"), 1);
    // The unknown name must not fall back to the main texture slot.
    EXPECT_EQ(m->mainTexture, tex);
    EXPECT_FALSE(m->HasProperty("_BumpMapX"));
}

TEST_F(Headless, NoAllocationPerFrameAfterWarmUp) {
    addCamera({0, 2, -10}, {0, 1, 0});
    auto lit = Material::Create(MaterialKind::LitOpaque);
    auto glass = Material::Create(MaterialKind::Transparent, Color{1, 1, 1, 0.5f});
    // A grid of 10 by 5. Every seventh box, starting with the first, is glass: 8 translucent and
    // 42 opaque, so both sorted lists are in use while allocations are counted.
    for (int i = 0; i < 50; ++i) addBox({static_cast<float>(i % 10) * 2.0f, 0.5f, static_cast<float>(i / 10) * 3.0f}, i % 7 ? lit : glass);
    GameObject* g = scene().CreateGameObject("ground");
    auto* gr = g->AddComponent<MeshRenderer>();
    gr->mesh = MakeGround(200.0f);
    gr->materials = {lit};
    gr->isStatic = true;
    auto* ps = scene().CreateGameObject("smoke")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 120.0f;
    for (int i = 0; i < 5; ++i) scene().CreateGameObject("light")->AddComponent<Light>()->range = 5.0f;
    for (int i = 0; i < 120; ++i) frame();  // warm-up: pools fill, buffers reach their size
    gAllocs = 0;
    gCountAllocs = true;
    for (int i = 0; i < 200; ++i) frame();
    // Counting stops before the expectation, so nothing the test framework allocates is blamed on
    // the frames.
    gCountAllocs = false;
    EXPECT_EQ(gAllocs.load(), 0);
}

}  // namespace
}  // namespace lap
