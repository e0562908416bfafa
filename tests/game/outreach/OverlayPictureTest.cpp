// Pictures of the house-ads overlay drawn by the GL backend on the software rasteriser: the
// banner over a menu, a rewarded promotion mid-countdown, the consent form and the trophies. Each
// is written as a PNG (LAPLINE_TEST_OUTPUT or /tmp) for a person to look at, and checked by
// regions of colour.
#include "OutreachFixture.h"
#include "tests/platform/render/GlTestContext.h"

#include "content/outreach/HouseAdsOverlay.h"
#include "content/outreach/Outreach.h"
#include "content/outreach/OutreachSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/render/gl/GlRenderBackend.h"
#include "platform/services/AchievementsService.h"
#include "platform/services/HouseAds.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace lap;
using namespace lap::game;

namespace {

// An unset variable and an empty one both fall back to /tmp, giving for example
// /tmp/outreach_banner.png. The directory is not created here.
std::string OutputPath(const std::string& name) {
    const char* dir = std::getenv("LAPLINE_TEST_OUTPUT");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// Averages the pixels from x0, y0 up to but not including x1, y1, with row 0 at the top of the
// picture. Nothing is clamped, so the caller must keep the region inside the image.
Color MeanColour(const lap::Image& img, int x0, int y0, int x1, int y1) {
    float r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color c = img.getColor(x, y);
            r += c.r, g += c.g, b += c.b, ++n;
        }
    // An empty region gives the clear colour and avoids a division by zero.
    return n ? Color(r / n, g / n, b / n, 1.0f) : Color::clear();
}

// Looks at every second pixel both ways and keeps the upper four bits of three channels, so close
// shades count as one: 0x12 and 0x1F both become 0x10. That makes the count a rough measure of how
// much is drawn, little moved by slight differences in blending.
int DistinctColours(const lap::Image& img) {
    std::set<uint32_t> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) seen.insert(img.at(x, y) & 0x00F0F0F0u);
    return static_cast<int>(seen.size());
}

class OverlayPicture : public ::testing::Test {
protected:
    // Two thirds of the 1920x1080 reference size, so reference lengths shrink by that factor: the
    // 120 px banner is 80 px high here.
    static constexpr int kW = 1280, kH = 720;

    // A skip returns before the world is made. TearDown still runs then, which is fine because
    // resetting an empty pointer does nothing.
    void SetUp() override {
        QualitySettings::SetQualityLevel(2);
        std::string why;
        window_ = lap::testing::OpenTestWindow(kW, kH, why);
        if (!window_) GTEST_SKIP() << "no GL window: " << why;
        auto backend = CreateGlRenderBackend(*window_, {}, &why);
        if (!backend) GTEST_SKIP() << "no GL backend: " << why;
        world_ = std::make_unique<lap::test::OutreachWorld>();
        Engine& e = world_->engine();
        ui::UiSystemOptions o;
        o.screenWidth = kW;
        o.screenHeight = kH;
        o.usePlatformInput = false;
        ui_ = e.AddSystem<ui::UiSystem>(o);
        // The backend is handed over to the render system, while the window is only lent and stays
        // with the fixture.
        render_ = e.AddSystem<RenderSystem>(std::move(backend), window_.get());
        // Without this link the frames would show the camera's backdrop but none of the UI.
        render_->SetUiDrawList(&ui_->drawList());
        e.RegisterScene({1, "menu", [](Scene& s) {
                             GameObject* cam = s.CreateGameObject("Main Camera");
                             cam->tag = "MainCamera";
                             Camera* c = cam->AddComponent<Camera>();
                             c->clearFlags = CameraClearFlags::SolidColor;
                             c->backgroundColor = Color::Hex(0x202A40);
                             GameObject* canvas = ui::CreateCanvas(s, "Menu", 0);
                             ui::CreatePanel(*canvas, "MenuPanel", ui::Place::At({0.5f, 0.5f}, {0, -60}, {1000, 560}));
                             ui::CreateButton(*canvas, "PlayButton", "RACE", ui::Place::At({0.5f, 0.5f}, {0, -60}, {480, 140}), true);
                             outreach::AddAdsObject(s);
                         },
                         {}});
    }
    void TearDown() override {
        // The world goes first, because its render system holds the backend and a raw pointer to
        // the window.
        world_.reset();
        window_.reset();
    }
    void Open(bool consent) {
        if (consent) PlayerPrefs::SetInt(HouseAds::kConsentKey, 1);
        world_->engine().LoadSceneNow(1);
        // Forty frames, two thirds of a second, so the banner is loaded when consent was stored,
        // or the form is open when it was not.
        world_->Frames(40);
    }
    HouseAds& house() { return *world_->engine().GetSystem<outreach::OutreachSystem>()->house(); }
    // Uses EXPECT because ASSERT cannot return from a function with a result. A failed capture
    // leaves the image empty and writes no PNG, and the tests stop on that before reading pixels.
    lap::Image Shot(const std::string& name) {
        lap::Image img;
        std::string err;
        EXPECT_TRUE(Screenshot::Capture(*render_, img, &err)) << err;
        if (!img.empty()) {
            EXPECT_TRUE(img.WritePng(OutputPath(name)));
        }
        return img;
    }

    // Declared before world_, so that even without TearDown the members would be destroyed in the
    // right order, world first.
    std::unique_ptr<Window> window_;
    std::unique_ptr<lap::test::OutreachWorld> world_;
    ui::UiSystem* ui_ = nullptr;
    RenderSystem* render_ = nullptr;
};

}  // namespace

TEST_F(OverlayPicture, BannerOverTheMenu) {
    Open(true);
    ASSERT_NE(house().shownBanner(), nullptr);
    const HouseCreative& c = *house().shownBanner()->creative;
    const lap::Image img = Shot("outreach_banner.png");
    ASSERT_FALSE(img.empty());
    // The top strip (120 of 1080 reference px = 80 px here) carries the creative's colours; the
    // middle of the screen still shows the menu.
    const Color strip = MeanColour(img, 720, 10, 900, 70);  // between the texts and the call to action
    // The background runs from one colour to the other across the strip. The sampled region is
    // centred on x 810 of 1280, about 0.63 of the width, hence the blend of 0.62; the wide
    // tolerance absorbs the gradient inside the region.
    const Color want = Color::Lerp(c.background, c.backgroundEnd, 0.62f);
    EXPECT_NEAR(strip.r, want.r, 0.12f);
    EXPECT_NEAR(strip.g, want.g, 0.12f);
    EXPECT_NEAR(strip.b, want.b, 0.12f);
    EXPECT_GT(DistinctColours(img), 20);
}

TEST_F(OverlayPicture, RewardedPromotionMidCountdown) {
    Open(true);
    Ads::GetInstance()->RewardedShowAd();
    world_->Frames(150);  // 2.5 s in
    ASSERT_NE(house().fullScreen(), nullptr);
    const lap::Image img = Shot("outreach_rewarded.png");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(DistinctColours(img), 40);
    // The scrim darkens the menu around the card.
    const Color corner = MeanColour(img, 0, kH - 40, 40, kH);
    // Weighted brightness of the bottom left corner, where only the backdrop lies. The bare
    // 0x202A40 comes to about 0.16, so a value under 0.12 needs the scrim on top.
    EXPECT_LT(0.2126f * corner.r + 0.7152f * corner.g + 0.0722f * corner.b, 0.12f);
}

TEST_F(OverlayPicture, ConsentForm) {
    Open(false);
    ASSERT_TRUE(house().consentFormOpen());
    const lap::Image img = Shot("outreach_consent.png");
    ASSERT_FALSE(img.empty());
    // The primary button (accent orange) sits left of the centre in the lower part of the card.
    const Color accentish = MeanColour(img, 420, 470, 520, 490);
    // Much red with little blue fits the orange button; a sample of the dark blue backdrop would
    // fail both checks.
    EXPECT_GT(accentish.r, 0.6f);
    EXPECT_LT(accentish.b, 0.4f);
}

TEST_F(OverlayPicture, Trophies) {
    // Saved before Open so that the trophy list has something earned to draw.
    game::Keys::LevelStar(0).set(3);
    game::Keys::BestTime(0).set(65.437f);
    Open(true);
    Services::achievements()->ShowAchievementsUI();
    world_->Frames(2);
    const lap::Image img = Shot("outreach_trophies.png");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(DistinctColours(img), 20);
}
