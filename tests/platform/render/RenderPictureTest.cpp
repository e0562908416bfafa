// Picture tests of the GL backend on the software rasteriser: a small scene (ground, a box car, a
// sun, a UI quad) is drawn offscreen and checked by regions of colour, not pixel-exact images.
#include "tests/platform/render/GlTestContext.h"
#include "tests/platform/render/TestMeshes.h"

#include "platform/core/Log.h"
#include "platform/render/BlurEffect.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/render/gl/GlRenderBackend.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UiDrawList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <new>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <vector>

#include "tests/support/AllocationCounter.h"

using lap::testing::gAllocs;
using lap::testing::gCountAllocs;

namespace lap {
namespace {

// Renders a small scene through the GL backend, captures each frame into an Image and judges it by
// mean colours of rectangles, counts of coarse colours and sums of edge steps. The fixture opens a
// window, builds the engine and the scene at quality level 2, and tears them down in the reverse
// order. A test changes the scene, materials or UI list, calls frame() and hands the returned
// image to Mean(); ToPixel() finds the rectangle when it depends on the camera. The quality level
// and the time scale are process-wide, so a test that changes them must leave them as it found
// them.
struct Stats {
    float r = 0, g = 0, b = 0, lum = 0;
};

// Mean colour of a rectangle (pixels, top-left origin) in 0..1.
Stats Mean(const Image& img, int x0, int y0, int x1, int y1) {
    Stats s;
    int n = 0;
    // The rectangle is half-open and clipped to the image, so a sample near the border shrinks
    // instead of reading outside. Rows 320 to 360 and columns 0 to 120 give 40 x 120 = 4800
    // pixels.
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x) {
            const Color c = img.getColor(x, y);
            s.r += c.r;
            s.g += c.g;
            s.b += c.b;
            ++n;
        }
    // A rectangle wholly outside the picture has no pixels; the result then stays black instead of
    // dividing by zero.
    if (n > 0) {
        s.r /= static_cast<float>(n);
        s.g /= static_cast<float>(n);
        s.b /= static_cast<float>(n);
    }
    // Rec. 709 weights, which add up to 1, so white gives 1. The UI yellow (1, 0.85, 0) gives
    // about 0.82.
    s.lum = 0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b;
    return s;
}

// Counts colours coarsely: every second pixel both ways, with the low three bits of each channel
// dropped. 0x40 and 0x47 count as one shade, 0x47 and 0x48 as two, so slight noise does not pass
// for detail.
int DistinctColours(const Image& img) {
    std::set<uint32_t> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) seen.insert(img.at(x, y) & 0x00F8F8F8u);
    return static_cast<int>(seen.size());
}

// Where the artefacts go: LAPLINE_TEST_OUTPUT or the temp folder.
std::string OutputPath(const std::string& name) {
    // An empty variable counts as unset; otherwise the files would land in the root folder.
    const char* dir = std::getenv("LAPLINE_TEST_OUTPUT");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

class RenderPicture : public ::testing::Test {
protected:
    static constexpr int kW = 640, kH = 360;

    // A skip here still runs TearDown(), with whatever was created so far, so the members may be
    // null there.
    void SetUp() override {
        QualitySettings::SetQualityLevel(2);
        std::string why;
        window_ = testing::OpenTestWindow(kW, kH, why);
        if (!window_) GTEST_SKIP() << "no GL window: " << why;
        auto backend = CreateGlRenderBackend(*window_, {}, &why);
        if (!backend) GTEST_SKIP() << "no GL backend: " << why;
        engine_ = std::make_unique<Engine>();
        // The render system takes over the backend but only borrows the window, which stays owned
        // by the fixture.
        render_ = engine_->AddSystem<RenderSystem>(std::move(backend), window_.get());
        engine_->RegisterScene({0, "render test", [this](Scene& s) { build(s); }, {}});
        engine_->LoadSceneNow(0);
    }

    void TearDown() override {
        QualitySettings::SetQualityLevel(2);
        // The engine goes before the window because releasing GL objects needs the window's
        // context. It is null after a skip and after the test that has already destroyed it.
        if (engine_) engine_->Shutdown();
        engine_.reset();
        window_.reset();
    }

    // Ground at y = 0, a red car-paint box 4 m long at the origin, the camera behind it.
    void build(Scene& s) {
        GameObject* cam = s.CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        camera_ = cam->AddComponent<Camera>();
        camera_->fieldOfView = 60.0f;
        cam->transform().setPosition({0.0f, 3.0f, -9.0f});
        // The view tilts down by about 15 degrees (2.4 m over 9 m). With a 60 degree vertical
        // field of view the horizon falls near row 97 of 360, which is why the sky samples stay in
        // the top 40 rows.
        cam->transform().LookAt({0.0f, 0.6f, 0.0f});

        GameObject* sun = s.CreateGameObject("Sun");
        Light* l = sun->AddComponent<Light>();
        l->type = LightType::Directional;
        l->intensity = 1.2f;
        l->color = {1.0f, 0.96f, 0.88f};
        // Light travels along the object's forward axis: downwards, to the left and away from the
        // camera, so the car's side facing the camera is lit.
        sun->transform().setRotation(Quaternion::LookRotation(Vector3{-0.45f, -0.8f, 0.4f}.normalized()));

        GameObject* ground = s.CreateGameObject("Ground");
        auto* gr = ground->AddComponent<MeshRenderer>();
        gr->mesh = testing::MakeGround(400.0f, Color{0.45f, 0.62f, 0.32f});
        gr->materials = {Material::Create(MaterialKind::LitOpaque, Color::white(), "grass")};
        gr->isStatic = true;

        car_ = s.CreateGameObject("Car");
        // The box is 1.2 m high, so it spans 0.1 to 1.3 m and its underside does not coincide with
        // the ground plane.
        car_->transform().setPosition({0.0f, 0.7f, 0.0f});
        auto* cr = car_->AddComponent<MeshRenderer>();
        cr->mesh = testing::MakeBox({1.8f, 1.2f, 4.0f});
        // Kept in a member because tests repaint it after the scene is built and share it with
        // further boxes.
        paint_ = Material::Create(MaterialKind::CarPaint, Color{0.85f, 0.08f, 0.06f}, "paint");
        paint_->smoothness = 0.8f;
        cr->materials = {paint_};
    }

    // A yellow UI quad at (20, 20)-(140, 70) px.
    void addUiQuad() {
        // A single white texel leaves the colour to the vertices. The renderer gets pointers to
        // ui_ and atlas_, so both must outlive the frames, and later edits to ui_ show in the next
        // frame without setting the list again.
        atlas_ = Image(1, 1, Color::white());
        ui_.clear();
        ui_.screenWidth = kW;
        ui_.screenHeight = kH;
        const uint32_t yellow = Color{1.0f, 0.85f, 0.0f, 1.0f}.rgba8();
        ui_.vertices = {{{20, 20}, {0, 0}, yellow}, {{140, 20}, {1, 0}, yellow}, {{140, 70}, {1, 1}, yellow}, {{20, 70}, {0, 1}, yellow}};
        ui_.indices = {0, 1, 2, 0, 2, 3};
        ui_.commands = {{&atlas_, true, {0, 0, kW, kH}, 0, 6}};
        ui_.atlas = &atlas_;
        render_->SetUiDrawList(&ui_);
    }

    // Returns what the renderer captured, not what the PNG holds; the file is there for people to
    // look at. A failed capture is reported but does not stop the test, so the checks that follow
    // run on whatever img holds.
    Image frame(const std::string& name) {
        engine_->RunFrames(1);
        Image img;
        std::string err;
        EXPECT_TRUE(render_->CaptureFrame(img, &err)) << err;
        img.WritePng(OutputPath(name));
        return img;
    }

    // Declared before the engine so that plain member destruction also drops the engine first. The
    // raw pointers below point into the engine and its scene and are useless once it is reset.
    std::unique_ptr<Window> window_;
    std::unique_ptr<Engine> engine_;
    RenderSystem* render_ = nullptr;
    Camera* camera_ = nullptr;
    GameObject* car_ = nullptr;
    MaterialPtr paint_;
    Image atlas_;
    ui::UiDrawList ui_;
};

TEST_F(RenderPicture, SceneIsNotBlankAndThingsAreWhereTheyShouldBe) {
    addUiQuad();
    const Image img = frame("lapline_render_scene.png");
    ASSERT_EQ(img.width(), kW);
    ASSERT_EQ(img.height(), kH);
    EXPECT_GT(DistinctColours(img), 30) << "the picture looks flat";

    // Sky on top: bluish and bright.
    const Stats sky = Mean(img, 200, 0, 440, 40);
    EXPECT_GT(sky.b, sky.r) << "sky is not blue";
    EXPECT_GT(sky.lum, 0.45f);
    // Ground at the bottom corners: green dominates.
    const Stats ground = Mean(img, 0, kH - 40, 120, kH);
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);
    // The car in the middle: red.
    const Stats car = Mean(img, kW / 2 - 30, kH / 2, kW / 2 + 30, kH / 2 + 40);
    // Columns 290 to 349 and rows 180 to 219 lie within the box's near face, which projects to
    // about columns 282 to 358 and rows 173 to 221. Red must beat green and blue together, so grey
    // or white would fail.
    EXPECT_GT(car.r, car.g + car.b) << "the car is not where it should be";
    // The UI quad drawn last, unlit: yellow.
    const Stats quad = Mean(img, 30, 30, 130, 60);
    // The sample stays 10 pixels inside the quad, so its border does not dilute the colour.
    EXPECT_GT(quad.r, 0.9f);
    EXPECT_GT(quad.g, 0.75f);
    EXPECT_LT(quad.b, 0.15f);
}


// Where a world point lands in a captured picture (top-left origin).
void ToPixel(const Camera& cam, const Vector3& world, int& x, int& y) {
    // Screen points count y from the bottom, image rows from the top: with 360 rows, y = 100.7
    // becomes row 259. The result holds only for the camera's present pose and is not clipped;
    // Mean() does that.
    const Vector3 s = cam.WorldToScreenPoint(world);
    x = static_cast<int>(s.x);
    y = cam.pixelHeight() - 1 - static_cast<int>(s.y);
}

TEST_F(RenderPicture, EveryQualityLevelDrawsTheSceneItsWay) {
    // The levels are switched on one running engine, so the change between levels is tested as
    // well as each level.
    for (int level = 0; level < QualitySettings::kLevelCount; ++level) {
        SCOPED_TRACE(QualitySettings::name(level));
        ASSERT_TRUE(QualitySettings::SetQualityLevel(level));
        const Image img = frame("lapline_render_quality_" + std::to_string(level) + ".png");
        ASSERT_EQ(img.width(), kW) << "the 3D view is scaled back to the full drawable";
        EXPECT_GT(DistinctColours(img), 20);
        const Stats sky = Mean(img, 200, 0, 440, 30);
        EXPECT_GT(sky.b, sky.r);
        const Stats car = Mean(img, kW / 2 - 30, kH / 2, kW / 2 + 30, kH / 2 + 40);
        EXPECT_GT(car.r, car.g + car.b);
        const Stats ground = Mean(img, 0, kH - 40, 120, kH);
        EXPECT_GT(ground.g, ground.b);
        EXPECT_EQ(render_->stats().frames > 0, true);
    }
}

TEST_F(RenderPicture, DepthPrepassChangesNoPixel) {
    // A sea below the ground, drawn last, and a second box through the car and into the ground:
    // surfaces that cross and lie under others, where a pre-pass that disagreed with the shading
    // pass by a bit would show speckles.
    auto addScenery = [](Scene& s) {
        GameObject* sea = s.CreateGameObject("Sea");
        sea->transform().setPosition({0.0f, -0.4f, 0.0f});
        auto* r = sea->AddComponent<MeshRenderer>();
        r->mesh = testing::MakeGround(800.0f, Color{0.1f, 0.3f, 0.6f});
        auto water = Material::Create(MaterialKind::LitOpaque, Color::white(), "sea");
        water->opaqueOrder = 1;
        water->specular = 0.6f;
        r->materials = {water};
        GameObject* box = s.CreateGameObject("Crossing box");
        box->transform().setPosition({1.0f, 0.4f, 1.5f});
        box->transform().setRotation(Quaternion::Euler(10.0f, 35.0f, 0.0f));
        auto* b = box->AddComponent<MeshRenderer>();
        b->mesh = testing::MakeBox({1.2f, 1.6f, 3.0f});
        b->materials = {Material::Create(MaterialKind::LitOpaque, Color{0.2f, 0.5f, 0.9f}, "blue")};
    };
    addScenery(engine_->activeScene());
    const int levels[] = {2, 3};
    std::vector<Image> with;
    for (int level : levels) {
        ASSERT_TRUE(QualitySettings::SetQualityLevel(level));
        ASSERT_TRUE(QualitySettings::current().depthPrepass);
        with.push_back(frame("lapline_render_prepass_" + std::to_string(level) + ".png"));
        EXPECT_GT(render_->stats().prepassDraws, 0);
    }
    // The same scene through a renderer told never to draw the pre-pass.
    engine_->Shutdown();
    engine_.reset();
    GlBackendOptions off;
    off.depthPrepass = false;
    std::string why;
    auto backend = CreateGlRenderBackend(*window_, off, &why);
    ASSERT_NE(backend, nullptr) << why;
    engine_ = std::make_unique<Engine>();
    render_ = engine_->AddSystem<RenderSystem>(std::move(backend), window_.get());
    engine_->RegisterScene({0, "render test", [&](Scene& s) {
                                build(s);
                                addScenery(s);
                            },
                            {}});
    engine_->LoadSceneNow(0);
    for (size_t i = 0; i < std::size(levels); ++i) {
        SCOPED_TRACE(QualitySettings::name(levels[i]));
        QualitySettings::SetQualityLevel(levels[i]);
        const Image without = frame("lapline_render_noprepass_" + std::to_string(levels[i]) + ".png");
        EXPECT_EQ(render_->stats().prepassDraws, 0);
        ASSERT_EQ(without.width(), with[i].width());
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differing += (without.at(x, y) & 0xFFFFFFu) != (with[i].at(x, y) & 0xFFFFFFu);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(RenderPicture, TheCarCastsASunShadowOnMedium) {
    // Straight down view of the car; the sun from the right throws its shadow to the left.
    camera_->transform().setPosition({0.0f, 24.0f, 0.0f});
    // Looking straight down, the usual up vector would be parallel to the view, so world forward
    // serves as up.
    camera_->transform().setRotation(Quaternion::LookRotation(Vector3::down(), Vector3::forward()));
    // The rays move 0.6 m left for each 0.8 m down. From the box's upper left edge at x = -0.9, y
    // = 1.3 the shadow therefore reaches x = -0.9 - 0.975, about -1.9, which covers the probe at
    // -1.4.
    for (Light* l : FindObjectsOfType<Light>()) l->transform().setRotation(Quaternion::LookRotation(Vector3{-0.6f, -0.8f, 0.0f}.normalized()));
    const Image img = frame("lapline_render_shadow.png");
    int sx, sy, lx, ly;
    ToPixel(*camera_, {-1.4f, 0.0f, 0.0f}, sx, sy);  // in the shadow, beside the car
    ToPixel(*camera_, {3.5f, 0.0f, 0.0f}, lx, ly);   // open ground on the sunny side
    // From 24 m up one metre is about 13 pixels, so 4 pixels each way is roughly 0.3 m and stays
    // between the car's side and the shadow's end.
    const Stats shadowed = Mean(img, sx - 4, sy - 4, sx + 4, sy + 4);
    const Stats lit = Mean(img, lx - 4, ly - 4, lx + 4, ly + 4);
    EXPECT_LT(shadowed.lum, 0.8f * lit.lum) << "shadowed " << shadowed.lum << " lit " << lit.lum;
    // Very low has baked shadows only: the same spot is as bright as open ground.
    QualitySettings::SetQualityLevel(0);
    const Image flat = frame("lapline_render_shadow_verylow.png");
    // The pixel positions from the first picture still hold because the camera has not moved.
    const Stats s0 = Mean(flat, sx - 4, sy - 4, sx + 4, sy + 4), l0 = Mean(flat, lx - 4, ly - 4, lx + 4, ly + 4);
    EXPECT_NEAR(s0.lum, l0.lum, 0.05f);
}

TEST_F(RenderPicture, FarThingsMeltIntoTheFog) {
    // The same red box near and far; the far one is much closer to the sky behind it.
    GameObject* farBox = car_->scene().CreateGameObject("far box");
    // About 340 m from the camera, inside level 2's 400 m draw distance; further out the box would
    // be culled and the sky compared with itself.
    farBox->transform().setPosition({-40.0f, 8.0f, 330.0f});
    auto* r = farBox->AddComponent<MeshRenderer>();
    r->mesh = testing::MakeBox({20.0f, 16.0f, 4.0f});
    r->materials = {paint_};
    const Image img = frame("lapline_render_fog.png");
    int nx, ny, fx, fy;
    ToPixel(*camera_, {0.0f, 0.7f, -2.0f}, nx, ny);
    // Both probes aim at the faces turned to the camera (330 - 2 = 328 here). The far box covers
    // only about 18 by 15 pixels, hence the smaller sample.
    ToPixel(*camera_, {-40.0f, 8.0f, 328.0f}, fx, fy);
    const Stats nearS = Mean(img, nx - 3, ny - 3, nx + 3, ny + 3), farS = Mean(img, fx - 2, fy - 2, fx + 2, fy + 2);
    int hx, hy;
    ToPixel(*camera_, {-60.0f, 30.0f, 600.0f}, hx, hy);  // sky just above
    const Stats sky = Mean(img, hx - 3, hy - 3, hx + 3, hy + 3);
    auto dist = [](const Stats& a, const Stats& b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    };
    EXPECT_LT(dist(farS, sky), 0.5f * dist(nearS, sky));
    EXPECT_GT(nearS.r, nearS.b + 0.3f) << "the near box keeps its paint";
}

TEST_F(RenderPicture, BlurSoftensEdgesAndTheUiStaysSharp) {
    addUiQuad();
    // Sum of the steps between neighbours that are real edges (smooth gradients do not count).
    auto edgeEnergy = [](const Image& img, int y0, int y1) {
        double e = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 1; x < img.width(); ++x) {
                const Color a = img.getColor(x - 1, y), b = img.getColor(x, y);
                const double d = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
                if (d > 0.06) e += d;
            }
        return e;
    };
    const Image sharp = frame("lapline_render_noblur.png");
    auto* blur = camera_->gameObject().AddComponent<BlurEffect>();
    // Getting the blur ready ahead (one program a frame, into a pixel the scene then covers)
    // shows nothing: those frames look like the sharp one, to the corner pixel.
    blur->setEnabled(false);
    blur->Prepare();
    for (const char* name : {"lapline_render_blur_warm1.png", "lapline_render_blur_warm2.png"}) {
        SCOPED_TRACE(name);
        const Image warming = frame(name);
        const Stats w = Mean(warming, 0, kH - 4, 4, kH), s = Mean(sharp, 0, kH - 4, 4, kH);
        EXPECT_NEAR(w.lum, s.lum, 0.02f);
        EXPECT_NEAR(Mean(warming, 0, 0, kW, kH).lum, Mean(sharp, 0, 0, kW, kH).lum, 0.01f);
    }
    blur->setEnabled(true);
    const Image soft = frame("lapline_render_blur.png");
    EXPECT_LT(edgeEnergy(soft, kH / 2, kH), 0.5 * edgeEnergy(sharp, kH / 2, kH)) << "the 3D view is blurred";
    // The blur darkens and tints, but the UI quad on top keeps its colour and edges.
    const Stats quad = Mean(soft, 30, 30, 130, 60);
    EXPECT_GT(quad.r, 0.9f);
    EXPECT_LT(quad.b, 0.15f);
    EXPECT_NEAR(edgeEnergy(soft, 15, 25), edgeEnergy(sharp, 15, 25), 0.25 * edgeEnergy(sharp, 15, 25) + 1.0);
    // Paused: the blurred picture is reused, and still shown the same.
    Time::setTimeScale(0.0f);
    engine_->RunFrames(2);
    const Image reused = frame("lapline_render_blur_paused.png");
    const Stats a = Mean(soft, 0, kH / 2, kW, kH), b = Mean(reused, 0, kH / 2, kW, kH);
    EXPECT_NEAR(a.lum, b.lum, 0.01f);
    Time::setTimeScale(1.0f);
    blur->setEnabled(false);
}

TEST_F(RenderPicture, MainTextureSwapRepaintsTheCar) {
    // What the garage does: a new main texture on the shared body material.
    Image magenta(8, 8, Color{0.9f, 0.1f, 0.9f});
    // The red paint would otherwise tint the texture and hide its colour.
    paint_->color = Color::white();
    paint_->SetTexture("_MainTex", Texture::FromImage(magenta, "skin"));
    const Image img = frame("lapline_render_texture.png");
    const Stats car = Mean(img, kW / 2 - 30, kH / 2, kW / 2 + 30, kH / 2 + 40);
    EXPECT_GT(car.b, car.g + 0.2f);
    EXPECT_GT(car.r, car.g + 0.2f);
    // Editing the pixels in place and marking them changed re-uploads them.
    Image& px = *paint_->mainTexture->image;
    for (int y = 0; y < px.height(); ++y)
        for (int x = 0; x < px.width(); ++x) px.set(x, y, Color{0.1f, 0.8f, 0.1f});
    // Called after the last write, so the pixels that get uploaded are the finished ones.
    px.touch();
    const Image green = frame("lapline_render_texture2.png");
    const Stats car2 = Mean(green, kW / 2 - 30, kH / 2, kW / 2 + 30, kH / 2 + 40);
    EXPECT_GT(car2.g, car2.r + car2.b);
}

TEST_F(RenderPicture, ScreenshotFileIsUprightAndComplete) {
    const std::string path = OutputPath("lapline_render_screenshot.png");
    engine_->RunFrames(1);
    std::string err;
    ASSERT_TRUE(Screenshot::WritePng(*render_, path, &err)) << err;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // 4 MiB is ample: the raw picture is 640 x 360 x 4 = 921,600 bytes. The vector is then cut to
    // what was read.
    std::vector<unsigned char> bytes(1 << 22);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    const Image img = Image::Decode(bytes.data(), bytes.size(), &err);
    ASSERT_EQ(img.width(), kW) << err;
    ASSERT_EQ(img.height(), kH);
    const Stats top = Mean(img, 0, 0, kW, 20), bottom = Mean(img, 0, kH - 20, kW, kH);
    EXPECT_GT(top.b, top.g - 0.2f);
    EXPECT_GT(top.b, top.r) << "sky on top";
    EXPECT_GT(bottom.g, bottom.b) << "ground at the bottom";
    EXPECT_FALSE(Screenshot::WritePng(*render_, "/nonexistent-dir/x.png", &err));
    EXPECT_NE(err.find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST_F(RenderPicture, BrokenMeshesAndUiListsAreSkippedNotFatal) {
    auto broken = std::make_shared<Mesh>("broken");
    broken->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    broken->indices = {0, 1, 7};  // index past the vertices
    broken->RecalculateBounds();
    GameObject* go = car_->scene().CreateGameObject("broken");
    go->transform().setPosition({0, 1, -3});
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = broken;
    r->materials = {paint_};
    addUiQuad();
    ui_.commands.push_back({&atlas_, true, {0, 0, kW, kH}, 4, 600});  // runs past the index list
    ui_.commands.push_back({nullptr, true, {0, 0, kW, kH}, 0, 3});    // no texture: white
    // Must exist before the frame is drawn, since the complaint about the mesh is logged while
    // drawing.
    LogCapture log;
    const Image img = frame("lapline_render_broken.png");
    EXPECT_TRUE(log.contains("broken")) << log.text();
    const Stats car = Mean(img, kW / 2 - 30, kH / 2, kW / 2 + 30, kH / 2 + 40);
    EXPECT_GT(car.r, car.g + car.b) << "the rest of the scene still draws";
}

TEST_F(RenderPicture, TheWindowMayCloseBeforeTheRenderer) {
    // At exit the launcher may drop the window (and its GL context) first.
    engine_->RunFrames(1);
    // The reverse of the order in TearDown(). The frame before it makes sure there are GL objects
    // to release without a context.
    window_.reset();
    engine_->Shutdown();
    engine_.reset();
    SUCCEED();
}

TEST_F(RenderPicture, GlFramesAllocateNothingAfterWarmUp) {
    addUiQuad();
    auto* smoke = car_->AddComponent<ParticleSystem>();
    smoke->emission.rateOverTime = 80.0f;
    for (int level : {3, 2}) {
        SCOPED_TRACE(QualitySettings::name(level));
        QualitySettings::SetQualityLevel(level);
        // Each level gets its own warm-up, because a switch may resize pools and targets.
        for (int i = 0; i < 40; ++i) render_->RenderNow(1.0f / 60.0f);
        gAllocs = 0;
        gCountAllocs = true;
        for (int i = 0; i < 40; ++i) {
            car_->transform().setPosition({0.0f, 0.7f, static_cast<float>(i) * 0.05f});
            render_->RenderNow(1.0f / 60.0f);
        }
        // Counting stops before the check so that the test framework's own allocations are not
        // included.
        gCountAllocs = false;
        EXPECT_EQ(gAllocs.load(), 0);
    }
}

TEST_F(RenderPicture, UiClipRectsCutTheQuad) {
    addUiQuad();
    // The clip is x, y, width, height: it ends at column 20 + 60 = 80, while the quad runs on to
    // 140. The two samples stop short of that cut on either side.
    ui_.commands[0].clip = {20, 20, 60, 50};  // only the left half of the quad
    const Image img = frame("lapline_render_clip.png");
    const Stats inside = Mean(img, 25, 30, 75, 60), outside = Mean(img, 90, 30, 135, 60);
    EXPECT_GT(inside.r, 0.9f);
    EXPECT_LT(inside.b, 0.15f);
    EXPECT_GT(outside.b, 0.3f) << "sky shows where the clip cut the quad";
}
}  // namespace
}  // namespace lap
