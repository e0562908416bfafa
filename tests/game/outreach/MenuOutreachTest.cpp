// The real menu scene with the house ads, headless: the banner shows in the menu and a rewarded
// video from the free-coins panel pays money that the menu's money text shows. (The menu scene
// is built by content/menu; this checks what outreach puts into it.)
#include "OutreachFixture.h"

#include "content/menu/MenuScene.h"
#include "content/outreach/HouseAdsOverlay.h"
#include "content/outreach/OutreachSystem.h"
#include "game/menu/MainMenu.h"
#include "game/menu/ModalLayer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/HouseAds.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::game;

namespace {

// The real menu over the house ads, headless; `keys` scripts the keyboard when given.
void OpenMenu(lap::test::OutreachWorld& world, ScriptedInput** keys = nullptr) {
    Engine& e = world.engine();
    if (keys != nullptr) {
        auto scripted = std::make_unique<ScriptedInput>();
        *keys = scripted.get();
        e.AddSystem<InputSystem>(std::move(scripted));
    }
    ui::UiSystemOptions o;
    o.usePlatformInput = false;
    e.AddSystem<ui::UiSystem>(o);
    e.AddSystem<PhysicsWorld>(PhysicsSettings{});
    e.AddSystem<AudioSystem>(std::make_unique<NullAudioBackend>());
    e.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
    e.RegisterScene(content::MakeMenuSceneDef());
    e.LoadSceneNow(1);
    world.Frames(2);
}

// The menu with the house ads, past the first run's consent form (null if it could not get there).
outreach::OutreachSystem* OpenMenuPastConsent(lap::test::OutreachWorld& world) {
    OpenMenu(world);
    auto* sys = world.engine().GetSystem<outreach::OutreachSystem>();
    if (sys == nullptr || sys->house() == nullptr || !ui::Button::PressByName("ConsentAccept")) return nullptr;
    world.Frames(30);
    return sys;
}

}  // namespace

TEST(MenuWithHouseAds, BannerShowsAndARewardedVideoPaysIntoTheMenu) {
    lap::test::OutreachWorld world;
    Engine& e = world.engine();
    OpenMenu(world);
    auto* sys = e.GetSystem<outreach::OutreachSystem>();
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(sys->house(), nullptr);  // the house ads serve this run
    // First run: the consent form, then the banner.
    ASSERT_TRUE(sys->overlay()->consentForm()->activeSelf());
    ASSERT_TRUE(ui::Button::PressByName("ConsentAccept"));
    world.Frames(30);
    ASSERT_NE(sys->house()->shownBanner(), nullptr);
    EXPECT_TRUE(sys->overlay()->banner()->activeSelf());
    EXPECT_EQ(sys->house()->shownBanner()->position, AdPosition::Top);

    MainMenu* menu = FindObjectOfType<MainMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->myMoneyText);
    const int32_t money0 = world.money();
    EXPECT_EQ(menu->myMoneyText->text, std::to_string(money0));
    ASSERT_TRUE(ui::Button::PressByName("FreeCoinsButton"));
    world.Frames(2);
    ASSERT_TRUE(ui::Button::PressByName("Button_Watch"));
    world.Frames(1);
    const HouseAds::FullScreenState* fs = sys->house()->fullScreen();
    ASSERT_NE(fs, nullptr);
    world.Frames(static_cast<int>(fs->duration * 60.0f) + 30);
    EXPECT_EQ(world.money() - money0, 1000);
    EXPECT_EQ(menu->myMoneyText->text, std::to_string(money0 + 1000));
    ASSERT_TRUE(ui::Button::PressByName("AdCloseButton"));
    world.Frames(2);
    EXPECT_EQ(sys->house()->fullScreen(), nullptr);
    EXPECT_EQ(world.money() - money0, 1000);
}

// The game's own ads lead where their buttons say: the banner's button and, once the video has
// paid, the video's button open that place of the menu, and the video and the rewards panel it
// was watched from close.
TEST(MenuWithHouseAds, APromotionsButtonOpensThePlaceItNames) {
    lap::test::OutreachWorld world;
    outreach::OutreachSystem* sys = OpenMenuPastConsent(world);
    ASSERT_NE(sys, nullptr);
    MainMenu* menu = FindObjectOfType<MainMenu>();
    ASSERT_NE(menu, nullptr);
    // Whether the menu shows the place a creative's link names.
    const auto showsPlaceOf = [&](const HouseCreative& c) {
        const std::string_view place = std::string_view(c.link).substr(HouseAds::kGameLinkScheme.size());
        if (place == "garage") return menu->GamePanels.CarGarage->activeInHierarchy();
        if (!menu->GamePanels.LevelChooser->activeInHierarchy()) return false;
        return place != "hard" || (menu->Hard && menu->Hard->isOn());
    };
    const HouseAds::BannerState* banner = sys->house()->shownBanner();
    ASSERT_TRUE(banner != nullptr && banner->creative != nullptr);
    const HouseCreative bannerAd = *banner->creative;
    ASSERT_TRUE(bannerAd.link.starts_with(HouseAds::kGameLinkScheme)) << bannerAd.id;
    EXPECT_FALSE(showsPlaceOf(bannerAd));
    ASSERT_TRUE(ui::Button::PressByName("BannerAd"));
    world.Frames(2);
    EXPECT_TRUE(showsPlaceOf(bannerAd)) << bannerAd.id;

    menu->CurrentPanel(static_cast<int>(MainMenu::ePanels::MenuPan));
    ASSERT_TRUE(ui::Button::PressByName("FreeCoinsButton"));
    world.Frames(2);
    ASSERT_TRUE(ui::Button::PressByName("Button_Watch"));
    world.Frames(1);
    const HouseAds::FullScreenState* fs = sys->house()->fullScreen();
    ASSERT_TRUE(fs != nullptr && fs->creative != nullptr);
    const HouseCreative videoAd = *fs->creative;
    ASSERT_TRUE(videoAd.link.starts_with(HouseAds::kGameLinkScheme)) << videoAd.id;
    world.Frames(static_cast<int>(fs->duration * 60.0f) + 30);
    ASSERT_TRUE(ui::Button::PressByName("AdCallToAction"));
    world.Frames(2);
    EXPECT_EQ(sys->house()->fullScreen(), nullptr) << "the video had paid: it closes";
    EXPECT_TRUE(showsPlaceOf(videoAd)) << videoAd.id;
    EXPECT_FALSE(FindObjectOfType<ModalLayer>()->AnyDialogOpen()) << "the rewards panel closed too";
}

// The back key on the main panel quits the game, but not while the consent form or a video covers
// the screen: there it belongs to what covers it.
TEST(MenuWithHouseAds, BackKeyQuitsOnlyWhenNothingCoversTheMenu) {
    lap::test::OutreachWorld world;
    ScriptedInput* keys = nullptr;
    OpenMenu(world, &keys);
    Engine& e = world.engine();
    auto* sys = e.GetSystem<outreach::OutreachSystem>();
    ASSERT_NE(sys, nullptr);
    const auto back = [&] {
        keys->SetKey(KeyCode::Escape, true);
        world.Frames(1);
        keys->SetKey(KeyCode::Escape, false);
        world.Frames(1);
    };
    ASSERT_TRUE(sys->overlay()->consentForm()->activeSelf());
    back();
    EXPECT_FALSE(e.quitRequested()) << "the consent form is up";
    ASSERT_TRUE(ui::Button::PressByName("ConsentAccept"));
    world.Frames(30);
    ASSERT_TRUE(ui::Button::PressByName("FreeCoinsButton"));
    world.Frames(2);
    ASSERT_TRUE(ui::Button::PressByName("Button_Watch"));
    world.Frames(30);
    ASSERT_NE(sys->house()->fullScreen(), nullptr);
    back();  // skips the video
    EXPECT_FALSE(e.quitRequested()) << "a video was up";
    EXPECT_EQ(sys->house()->fullScreen(), nullptr);
    // One press closed one layer: the reward panel beneath the video is still open.
    ASSERT_TRUE(ui::Button::PressByName("RewardsCloseButton"));
    world.Frames(2);
    back();
    EXPECT_TRUE(e.quitRequested());
}
