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

#include <cmath>
#include <cstdlib>
#include <set>

namespace lap {
namespace {

struct Stats {
    float r = 0, g = 0, b = 0, lum = 0;
};

// Mean colour of a rectangle (pixels, top-left origin) in 0..1.
Stats Mean(const Image& img, int x0, int y0, int x1, int y1) {
    Stats s;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x) {
            const Color c = img.getColor(x, y);
            s.r += c.r;
            s.g += c.g;
            s.b += c.b;
            ++n;
        }
    if (n > 0) {
        s.r /= static_cast<float>(n);
        s.g /= static_cast<float>(n);
        s.b /= static_cast<float>(n);
    }
    s.lum = 0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b;
    return s;
}

int DistinctColours(const Image& img) {
    std::set<uint32_t> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) seen.insert(img.at(x, y) & 0x00F8F8F8u);
    return static_cast<int>(seen.size());
}

// Where the artefacts go: LAPLINE_TEST_OUTPUT or the temp folder.
std::string OutputPath(const std::string& name) {
    const char* dir = std::getenv("LAPLINE_TEST_OUTPUT");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

class RenderPicture : public ::testing::Test {
protected:
    static constexpr int kW = 640, kH = 360;

    void SetUp() override {
        QualitySettings::SetQualityLevel(2);
        std::string why;
        window_ = testing::OpenTestWindow(kW, kH, why);
        if (!window_) GTEST_SKIP() << "no GL window: " << why;
        auto backend = CreateGlRenderBackend(*window_, {}, &why);
        if (!backend) GTEST_SKIP() << "no GL backend: " << why;
        engine_ = std::make_unique<Engine>();
        render_ = engine_->AddSystem<RenderSystem>(std::move(backend), window_.get());
        engine_->RegisterScene({0, "render test", [this](Scene& s) { build(s); }, {}});
        engine_->LoadSceneNow(0);
    }

    void TearDown() override {
        QualitySettings::SetQualityLevel(2);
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
        cam->transform().LookAt({0.0f, 0.6f, 0.0f});

        GameObject* sun = s.CreateGameObject("Sun");
        Light* l = sun->AddComponent<Light>();
        l->type = LightType::Directional;
        l->intensity = 1.2f;
        l->color = {1.0f, 0.96f, 0.88f};
        sun->transform().setRotation(Quaternion::LookRotation(Vector3{-0.45f, -0.8f, 0.4f}.normalized()));

        GameObject* ground = s.CreateGameObject("Ground");
        auto* gr = ground->AddComponent<MeshRenderer>();
        gr->mesh = testing::MakeGround(400.0f, Color{0.45f, 0.62f, 0.32f});
        gr->materials = {Material::Create(MaterialKind::LitOpaque, Color::white(), "grass")};
        gr->isStatic = true;

        car_ = s.CreateGameObject("Car");
        car_->transform().setPosition({0.0f, 0.7f, 0.0f});
        auto* cr = car_->AddComponent<MeshRenderer>();
        cr->mesh = testing::MakeBox({1.8f, 1.2f, 4.0f});
        paint_ = Material::Create(MaterialKind::CarPaint, Color{0.85f, 0.08f, 0.06f}, "paint");
        paint_->smoothness = 0.8f;
        cr->materials = {paint_};
    }

    // A yellow UI quad at (20, 20)-(140, 70) px.
    void addUiQuad() {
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

    Image frame(const std::string& name) {
        engine_->RunFrames(1);
        Image img;
        std::string err;
        EXPECT_TRUE(render_->CaptureFrame(img, &err)) << err;
        img.WritePng(OutputPath(name));
        return img;
    }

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
    EXPECT_GT(car.r, car.g + car.b) << "the car is not where it should be";
    // The UI quad drawn last, unlit: yellow.
    const Stats quad = Mean(img, 30, 30, 130, 60);
    EXPECT_GT(quad.r, 0.9f);
    EXPECT_GT(quad.g, 0.75f);
    EXPECT_LT(quad.b, 0.15f);
}

}  // namespace
}  // namespace lap
