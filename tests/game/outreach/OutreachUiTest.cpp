// The house ads as the player meets them: the real overlay, the reward panel and the Ads manager
// over the house-ads network, headless with the UI system laying out and routing presses.
#include "OutreachFixture.h"

#include "content/outreach/HouseAdsOverlay.h"
#include "game/outreach/LocalAchievements.h"
#include "content/outreach/Outreach.h"
#include "content/outreach/OutreachSystem.h"
#include "game/outreach/AdBreaks.h"
#include "game/outreach/ImageDownload.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/GameObject.h"
#include "platform/services/HouseAds.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace lap;
using namespace lap::game;
using lap::test::OutreachWorld;

namespace {

// Taps fed to the UI as a finger would: down in one frame, up in the next.
class TapInput final : public ui::UiInputSource {
public:
    // Only queues the two samples, both for pointer 0 at the same point. Nothing reaches the UI
    // until frames are run.
    void Tap(Vector2 at) {
        queue_.push_back({0, ui::PointerPhase::Began, at});
        queue_.push_back({0, ui::PointerPhase::Ended, at});
    }
    // Hands over one sample per poll, so a tap needs two polls; that is why TapOn and TapAt run
    // two frames. With an empty queue the frame is left as it came.
    void Poll(ui::UiInputFrame& frame) override {
        if (queue_.empty()) return;
        frame.pointers.push_back(queue_.front());
        queue_.erase(queue_.begin());
    }

private:
    std::vector<ui::UiPointerSample> queue_;
};

// A menu-like scene 1 with the reward panel, the Ads object and a plain button underneath, and an
// empty race scene 4; the whole game's outreach over the house-ads network.
struct HouseFlow : ::testing::Test {
    // Built before SetUp and destroyed in TearDown, which shuts the engine down while the fixture
    // is still whole. The scene builders and listeners capture `this`, so the fixture has to
    // outlive the world.
    std::unique_ptr<OutreachWorld> world = std::make_unique<OutreachWorld>();
    // uiSys, keys and taps point at objects the engine's systems own. They are valid from SetUp
    // until TearDown resets the world.
    ui::UiSystem* uiSys = nullptr;
    ScriptedInput* keys = nullptr;
    TapInput* taps = nullptr;
    // Presses that reached UnderButton and the reward panel's watch button. They tell whether a
    // tap got through to the menu, whatever the press went on to do.
    int menuTaps = 0;
    int watchTaps = 0;

    void SetUp() override {
        auto scripted = std::make_unique<ScriptedInput>();
        // Taken before the move: afterwards the input system owns the object and this pointer is
        // the only way for a test to script keys.
        keys = scripted.get();
        world->engine().AddSystem<InputSystem>(std::move(scripted));
        ui::UiSystemOptions o;
        o.usePlatformInput = false;
        uiSys = world->engine().AddSystem<ui::UiSystem>(o);
        auto input = std::make_unique<TapInput>();
        taps = input.get();
        uiSys->SetInputSource(std::move(input));
        // Only registered here, not loaded, so that a test can write saved progress or preferences
        // before OpenMenu builds the scene.
        world->engine().RegisterScene({1, "menu", [this](Scene& s) { buildMenu(s); }, {}});
        world->engine().RegisterScene({4, "race", [](Scene& s) { s.CreateGameObject("AIContoller"); }, {}});
    }
    void TearDown() override { world.reset(); }

    void buildMenu(Scene& s) {
        GameObject* canvas = ui::CreateCanvas(s, "MenuCanvas", 0);
        // Nearly fills the 1920x1080 reference screen, with 10 px left free at each edge. The
        // reward panel, made later, lies over its middle, so a strip at the left and right stays
        // open to taps.
        ui::Button* under = ui::CreateButton(*canvas, "UnderButton", "UNDER", ui::Place::At({0.5f, 0.5f}, {0, 0}, {1900, 1060}));
        under->onClick.AddListener([this] { ++menuTaps; });
        RewardItems* rewards = outreach::BuildRewardPanel(*canvas, ui::Place::At({0.5f, 0.5f}, {0, 0}, {1040, 600}));
        rewards->Button_Watch->onClick.AddListener([this] { ++watchTaps; });
        outreach::BuildPromotionButton(*canvas, ui::Place::At({0.0f, 0.0f}, {48, 48}, {360, 200}, {0.0f, 0.0f}));
        outreach::AddAdsObject(s);
    }
    // Stores the same 1 that the form's accept button stores, before the scene loads, so the form
    // doesn't come up. With false the key stays unset, as on a first run.
    void OpenMenu(bool consentGiven) {
        if (consentGiven) PlayerPrefs::SetInt(HouseAds::kConsentKey, 1);
        world->engine().LoadSceneNow(1);
        world->Frames(1);
    }
    outreach::OutreachSystem* sys() { return world->engine().GetSystem<outreach::OutreachSystem>(); }
    HouseAds& house() { return *sys()->house(); }
    outreach::HouseAdsOverlay& overlay() { return *sys()->overlay(); }
    // Runs one frame after the press so that its effects can be checked at once. What takes effect
    // a frame later needs another Frames call in the test.
    bool Press(const char* name) {
        const bool pressed = ui::Button::PressByName(name);
        world->Frames(1);
        return pressed;
    }
    // Frames of simulated time (1/60 s each).
    void Seconds(float s) { world->Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // A finger tap on the centre of the named object (two frames).
    void TapOn(const char* name) {
        // Finds active objects only. A failed assertion here leaves just this helper; the test
        // itself goes on.
        GameObject* go = GameObject::Find(name);
        ASSERT_NE(go, nullptr) << name;
        // The rect is read from the layout, so it has to be brought up to date first, or a form
        // that has just opened could be tapped in the wrong place.
        uiSys->Layout();
        const Rect r = go->GetComponent<ui::RectTransform>()->screenRect();
        taps->Tap({r.x + r.width / 2, r.y + r.height / 2});
        world->Frames(2);
    }
    void TapAt(Vector2 p) {
        taps->Tap(p);
        world->Frames(2);
    }
    // Looks a text up by its object's name and gives null if there is none, so callers that
    // dereference the result rely on the overlay's object names.
    ui::Text* TextOf(GameObject* go, const char* child) {
        for (ui::Text* t : go->GetComponentsInChildren<ui::Text>())
            if (t->gameObject().name == child) return t;
        return nullptr;
    }
};

}  // namespace

TEST_F(HouseFlow, FirstRunAsksForConsentThenShowsTheBannerAtTheTop) {
    OpenMenu(false);
    world->Frames(2);
    ASSERT_NE(sys()->house(), nullptr);
    EXPECT_TRUE(overlay().consentForm()->activeSelf());
    // Twice the half second that is enough for the banner further down, so its absence here is due
    // to the missing answer and not to loading time.
    Seconds(1.0f);
    EXPECT_FALSE(overlay().banner()->activeSelf());  // no ad is requested before the answer
    EXPECT_FALSE(house().sdk().isInitialized());
    EXPECT_TRUE(Press("ConsentAccept"));
    EXPECT_EQ(PlayerPrefs::GetInt(HouseAds::kConsentKey), 1);
    EXPECT_FALSE(overlay().consentForm()->activeSelf());
    Seconds(0.5f);
    ASSERT_TRUE(overlay().banner()->activeSelf());
    uiSys->Layout();
    const Rect r = overlay().banner()->GetComponent<ui::RectTransform>()->screenRect();
    // Screen y grows upwards: at the top edge the 120 px banner spans y 960 to 1080, and after the
    // move to the bottom its y is 0.
    EXPECT_NEAR(r.y + r.height, 1080.0f, 1.0f);  // anchored at the top edge, full width
    EXPECT_NEAR(r.width, 1920.0f, 1.0f);
    EXPECT_NEAR(r.height, 120.0f, 1.0f);
    EXPECT_FALSE(TextOf(overlay().banner(), "BannerHeadline")->text.empty());
    // The banner moves to the bottom edge.
    Ads::GetInstance()->BannerChangePosition(0);
    // Position 0 is the bottom. The move makes a new banner view, which needs time to load before
    // it can be measured.
    Seconds(0.5f);
    uiSys->Layout();
    const Rect b = overlay().banner()->GetComponent<ui::RectTransform>()->screenRect();
    EXPECT_NEAR(b.y, 0.0f, 1.0f);
    EXPECT_EQ(house().banners().size(), 1u);  // the old view is gone
}

TEST_F(HouseFlow, ConsentRefusedStillServesAdsNotTailored) {
    OpenMenu(false);
    world->Frames(2);
    EXPECT_TRUE(Press("ConsentRefuse"));
    EXPECT_EQ(house().consent().choice(), ConsentChoice::NotPersonalised);
    EXPECT_TRUE(house().consent().CanRequestAds());
    Seconds(0.5f);
    ASSERT_NE(house().shownBanner(), nullptr);
    // The refusal has to travel with the ad itself: the banner is served, but marked as not
    // personalised.
    EXPECT_FALSE(house().shownBanner()->personalised);
    // The next run does not ask again.
    world->engine().LoadSceneNow(1);
    // The next run is played by loading the menu again in the same engine and preference store,
    // not by a new process.
    world->Frames(3);
    EXPECT_FALSE(overlay().consentForm()->activeSelf());
}

TEST_F(HouseFlow, RewardedVideoWatchedToTheEndPaysOnce) {
    OpenMenu(true);
    Seconds(0.5f);
    // Payments are checked as differences from this balance, so the tests don't depend on the
    // starting funds.
    const int32_t money0 = world->money();
    // The half second above lets the rewarded video load. Pressing the watch button before it is
    // ready would not test the house video.
    ASSERT_TRUE(Ads::GetInstance()->IsReadyVideo());
    EXPECT_TRUE(Press("Button_Watch"));
    ASSERT_TRUE(overlay().fullScreen()->activeSelf());
    const HouseAds::FullScreenState* fs = house().fullScreen();
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->format, AdFormat::Rewarded);
    // The whole seconds of the length serve twice: as the number the countdown must start with and
    // as the measure for the waiting below.
    const int seconds = static_cast<int>(fs->duration);
    EXPECT_EQ(overlay().countdownText(), std::to_string(seconds));
    EXPECT_EQ(TextOf(overlay().fullScreen(), "Text")->text.empty(), false);
    TapOn("Button_Watch");  // the panel underneath takes no tap while the ad is up
    // The one press counted is the Press above that started the video. TapOn sends a real pointer
    // through the hit test, and a 2 here would mean that it went through the overlay.
    EXPECT_EQ(watchTaps, 1);
    Seconds(static_cast<float>(seconds) / 2.0f);
    EXPECT_EQ(world->money(), money0);  // nothing before the end
    // The extra 0.2 s carries the clock past the end. For a 15 s video the two waits are 450 and
    // 462 frames, 912 in all against the 900 it lasts.
    Seconds(static_cast<float>(seconds) / 2.0f + 0.2f);
    EXPECT_TRUE(house().fullScreen()->rewardGranted);
    // The reward comes when the video ends, while the ad is still on screen, and goes to the money
    // and the all-time score alike.
    EXPECT_EQ(world->money() - money0, 1000);
    EXPECT_EQ(world->score(), 1000);
    // Counted before closing, so that the load which the closing starts shows as an increase.
    const int loads = house().loadsStarted();
    EXPECT_TRUE(Press("AdCloseButton"));
    world->Frames(1);
    EXPECT_FALSE(overlay().fullScreen()->activeSelf());
    EXPECT_EQ(world->money() - money0, 1000);  // closing adds nothing more
    EXPECT_GT(house().loadsStarted(), loads);  // the next video loads at once
    Seconds(0.5f);
    EXPECT_TRUE(Ads::GetInstance()->IsReadyVideo());
}

TEST_F(HouseFlow, SkippingTheVideoPaysNothing) {
    OpenMenu(true);
    Seconds(0.5f);
    const int32_t money0 = world->money();
    EXPECT_TRUE(Press("Button_Watch"));
    Seconds(2.0f);
    EXPECT_EQ(TextOf(overlay().fullScreen(), "Text") != nullptr, true);
    // The same button skips before the end and closes after it. Two seconds in, the reward has not
    // been granted yet.
    EXPECT_TRUE(Press("AdCloseButton"));  // SKIP
    Seconds(1.0f);
    EXPECT_FALSE(overlay().fullScreen()->activeSelf());
    EXPECT_EQ(world->money(), money0);
    // The score is checked as well, since a granted reward would raise both.
    EXPECT_EQ(world->score(), 0);
}

TEST_F(HouseFlow, BackKeyClosesWhatCanBeClosedAndTheScreenReportsCovered) {
    // Down for one frame and up for the next. Without the release a second call would find the key
    // still held and bring no new press.
    const auto back = [this] {
        keys->SetKey(KeyCode::Escape, true);
        world->Frames(1);
        keys->SetKey(KeyCode::Escape, false);
        world->Frames(1);
    };
    OpenMenu(false);
    world->Frames(2);
    EXPECT_TRUE(Services::screenCovered());  // the consent form
    back();
    EXPECT_TRUE(overlay().consentForm()->activeSelf());  // it must be answered
    EXPECT_TRUE(Press("ConsentAccept"));
    world->Frames(1);
    EXPECT_FALSE(Services::screenCovered());  // the banner alone covers nothing
    Seconds(0.5f);
    const int32_t money0 = world->money();
    EXPECT_TRUE(Press("Button_Watch"));
    EXPECT_TRUE(Services::screenCovered());
    Seconds(1.0f);
    back();  // skips the video
    // One press of the back key ends the video and uncovers the screen again, and it pays nothing.
    EXPECT_EQ(house().fullScreen(), nullptr);
    EXPECT_FALSE(Services::screenCovered());
    EXPECT_EQ(world->money(), money0);
    // The leaderboard appears in the same view as the achievements, which is why achievementsView
    // is checked below. Unlike the consent form, it yields to the back key.
    Services::achievements()->ShowLeaderboardUI();
    world->Frames(1);
    EXPECT_TRUE(Services::screenCovered());
    back();
    EXPECT_FALSE(overlay().achievementsView()->activeSelf());
}

TEST_F(HouseFlow, SceneChangeDuringTheVideoStillPaysOnce) {
    OpenMenu(true);
    Seconds(0.5f);
    const int32_t money0 = world->money();
    EXPECT_TRUE(Press("Button_Watch"));
    // Copied out before the scene changes, so that the wait below doesn't depend on state read
    // afterwards.
    const float length = house().fullScreen()->duration;
    world->engine().LoadSceneNow(4);  // a race starts behind the video
    world->Frames(1);
    EXPECT_TRUE(overlay().fullScreen()->activeSelf());  // the overlay lives in the kept scene
    Seconds(length + 0.2f);
    // The reward panel that started the video went with the menu scene, so the payment must not
    // depend on it.
    EXPECT_EQ(world->money() - money0, 1000);
    EXPECT_TRUE(Press("AdCloseButton"));
    Seconds(0.5f);
    // Checked again after closing, because a payment on close as well as at the end would show
    // only here.
    EXPECT_EQ(world->money() - money0, 1000);
    EXPECT_FALSE(overlay().banner()->activeSelf());  // no banner during a race
}

TEST_F(HouseFlow, BackInTheMenuAfterARaceAnInterstitialFromTheFallback) {
    OpenMenu(true);
    Seconds(0.5f);
    EXPECT_TRUE(overlay().banner()->activeSelf());
    // The game's cap: the first two returns from a race show none, the third (three minutes
    // into the launch) one.
    for (int race = 1; race <= 3; ++race) {
        SCOPED_TRACE(race);
        world->engine().LoadSceneNow(4);
        // Only the third race is long: its 180 s carry the launch past three minutes, while the
        // first two returns come within the first few seconds.
        Seconds(race == 3 ? 180.0f : 0.5f);
        EXPECT_FALSE(overlay().banner()->activeSelf());
        world->engine().LoadSceneNow(1);  // its Ads object reloads the kept one's ads and goes
        world->Frames(2);
        // The half second is left out after the third return, so the ad is inspected two frames
        // after the reload, before the SDK's own interstitial can be ready again.
        if (race < 3) {
            EXPECT_EQ(house().fullScreen(), nullptr);
            Seconds(0.5f);
        }
    }
    const HouseAds::FullScreenState* fs = house().fullScreen();
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->format, AdFormat::Interstitial);
    EXPECT_TRUE(fs->fromFallback);  // the reload had just dropped the SDK's own interstitial
    // The id of the first fallback placement in the shipped ads file. Renaming it there breaks
    // this test too.
    EXPECT_EQ(fs->placementOrUnit, "Android_Interstitial");
    GameObject* close = GameObject::Find("AdCloseButton");
    EXPECT_EQ(close, nullptr);  // no close button yet (it is inactive, so not found)
    // An interstitial offers its close button only after the configured wait; the extra 0.1 s
    // steps clear of the exact moment.
    Seconds(house().config().interstitialCloseSeconds + 0.1f);
    EXPECT_TRUE(Press("AdCloseButton"));
    world->Frames(1);
    EXPECT_EQ(house().fullScreen(), nullptr);
    Seconds(0.5f);
    EXPECT_TRUE(overlay().banner()->activeSelf());
    // The menu was built four times, each time with an Ads object of its own, yet only one may
    // remain.
    EXPECT_EQ(FindObjectsOfType<Ads>().size(), 1u);
}

TEST_F(HouseFlow, TheOverlayTakesTheTouchesWhileAnAdIsUp) {
    OpenMenu(true);
    Seconds(0.5f);
    Ads::GetInstance()->InterstitialShowAd();
    world->Frames(2);
    uiSys->Layout();
    // A point inside the reward panel, so without the overlay the topmost hit would belong to the
    // menu's canvas.
    GameObject* hit = uiSys->eventSystem().RaycastTop({960.0f, 300.0f});
    ASSERT_NE(hit, nullptr);
    // Climbs to the root, since the hit may be any part of the overlay and only the root's name
    // tells which canvas took it.
    Transform* t = &hit->transform();
    while (t->parent() != nullptr) t = t->parent();
    EXPECT_EQ(t->gameObject().name, "OutreachOverlay");
    // The panel is 1040 wide around x 960 and so starts at 440, and the promotion button ends at y
    // 248. At (100, 540) only UnderButton lies beneath.
    const Vector2 underOnly{100.0f, 540.0f};  // the menu button, clear of the reward panel
    TapAt(underOnly);
    EXPECT_EQ(menuTaps, 0);
    // Once the ad is closed the same tap reaches the menu.
    Seconds(house().config().interstitialCloseSeconds + 0.1f);
    // A real tap and not Press, so this also shows that the overlay's own button gets the pointer.
    TapOn("AdCloseButton");
    EXPECT_EQ(house().fullScreen(), nullptr);
    TapAt(underOnly);
    EXPECT_EQ(menuTaps, 1);
}

TEST_F(HouseFlow, PrivacyOptionsChangeTheStoredAnswer) {
    OpenMenu(true);
    world->Frames(2);
    GameObject* canvas = GameObject::Find("MenuCanvas");
    ui::Button* privacy = ui::CreateButton(*canvas, "PrivacyButton", "PRIVACY", ui::Place::At({1, 0}, {-48, 48}, {300, 100}, {1, 0}));
    // Wired here because the fixture's menu has no privacy button. The wiring alone has to connect
    // a plain button to the form.
    outreach::WireAdButton(*privacy, outreach::AdAction::PrivacyOptions);
    world->Frames(1);
    EXPECT_TRUE(Press("PrivacyButton"));
    world->Frames(1);
    ASSERT_TRUE(overlay().privacyForm()->activeSelf());
    EXPECT_NE(TextOf(overlay().privacyForm(), "Status")->text.find("tailored"), std::string::npos);
    EXPECT_TRUE(Press("PrivacyNoTailor"));
    // The 2 replaces the 1 that OpenMenu stored: the choice is written at once and closes the form
    // by itself.
    EXPECT_EQ(PlayerPrefs::GetInt(HouseAds::kConsentKey), 2);
    EXPECT_FALSE(overlay().privacyForm()->activeSelf());
    EXPECT_TRUE(Press("PrivacyButton"));
    world->Frames(1);
    EXPECT_TRUE(Press("PrivacyClose"));  // closed without a change
    // Leaving by the close button must keep the stored answer, here the 2 from the first visit.
    EXPECT_EQ(PlayerPrefs::GetInt(HouseAds::kConsentKey), 2);
}

TEST_F(HouseFlow, TrophiesAndRankingFromTheSavedProgress) {
    // Three stars on a single level earn THREE STARS but not PERFECT SEASON, which needs them on
    // all eight, so one list shows both marks.
    Keys::LevelStar(0).set(3);
    Keys::BestTime(0).set(65.437f);
    Keys::PlayerRank(0).set(1);
    OpenMenu(true);
    world->Frames(1);
    ASSERT_NE(Services::achievements(), nullptr);
    Services::achievements()->ShowAchievementsUI();
    world->Frames(1);
    ASSERT_TRUE(overlay().achievementsView()->activeSelf());
    const std::string trophies = overlay().achievementsText();
    // The tick U+2713 marks an earned achievement and the bullet U+2022 one that is still open.
    EXPECT_NE(trophies.find("\u2713  THREE STARS"), std::string::npos) << trophies;
    EXPECT_NE(trophies.find("\u2022  PERFECT SEASON"), std::string::npos) << trophies;
    EXPECT_TRUE(Press("AchievementsClose"));
    EXPECT_FALSE(overlay().achievementsView()->activeSelf());
    Services::achievements()->ShowLeaderboardUI();
    world->Frames(1);
    // The same accessor now returns the ranking, because both lists are written into one view.
    // Reading it before the frame above could give the earlier text.
    const std::string ranking = overlay().achievementsText();
    EXPECT_NE(ranking.find("TRACK 1    01:05.43"), std::string::npos) << ranking;
    EXPECT_NE(ranking.find("best rank 1"), std::string::npos);
    EXPECT_NE(ranking.find("TRACK 2    no time yet"), std::string::npos);
}

TEST_F(HouseFlow, PromotionButtonWithoutAddressesOpensTheDeveloperPage) {
    LogCapture log;
    OpenMenu(true);
    world->Frames(2);
    GameObject* light = GameObject::Find("ImageLight");
    EXPECT_EQ(light, nullptr);  // hidden at start
    EXPECT_TRUE(Press("DownloadButton"));
    ASSERT_EQ(world->links().opened().size(), 1u);
    // The expected address comes from the shared DeveloperInfo that the game's own builders use.
    // The world's test DeveloperInfo reaches only objects made by AddAds and AddRewards.
    EXPECT_EQ(world->links().opened()[0], DeveloperInfo::Shared()->MoreLink());
}

TEST(HouseAdsConfigFile, TheShippedPromotionsAreReadAsTheyStand) {
    // Reads the real shipped file, so an edit to that file can fail this test without a change in
    // the code.
    const outreach::HouseAdsLoad l = outreach::LoadHouseAdsConfig(outreach::DefaultHouseAdsFile());
    ASSERT_TRUE(l.ok()) << l.error;
    EXPECT_GE(l.config.creatives.size(), 3u);
    // Each format needs at least one creative that serves it, or that kind of ad would have
    // nothing to show.
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) {
        bool served = false;
        for (const HouseCreative& c : l.config.creatives) served = served || c.serves(f);
        EXPECT_TRUE(served) << AdFormatName(f);
    }
    // Every call to action leads somewhere: the game's own promotions to the place they name.
    for (const HouseCreative& c : l.config.creatives) EXPECT_TRUE(c.link.starts_with(HouseAds::kGameLinkScheme)) << c.id;
    // The order counts: the interstitial placement comes first and the rewarded one second.
    ASSERT_EQ(l.config.fallbackPlacements.size(), 2u);
    EXPECT_EQ(l.config.fallbackPlacements[0].id, "Android_Interstitial");
    EXPECT_EQ(l.config.fallbackPlacements[1].format, AdFormat::Rewarded);
}

TEST(HouseAdsConfigFile, FaultsGiveTheBuiltInPromotionsAndNameTheField) {
    // `mentions` is a piece of the expected error. Indexes count from 0, so a repeated id is
    // reported at creatives[1], the second use and not the first.
    struct Case { const char* name; const char* text; const char* mentions; };
    const Case cases[] = {
        {"not JSON", "{", "not valid JSON"},
        {"no creatives", R"({"loadSeconds": 1})", "no creatives"},
        {"bad colour", R"({"creatives": [{"id": "a", "formats": ["banner"], "headline": "A", "accent": "orange"}]})",
         "creatives[0].accent"},
        {"unknown format", R"({"creatives": [{"id": "a", "formats": ["popup"], "headline": "A"}]})", "creatives[0].formats"},
        {"twice the same id",
         R"({"creatives": [{"id": "a", "formats": ["banner"], "headline": "A"}, {"id": "a", "formats": ["banner"], "headline": "B"}]})",
         "creatives[1].id"},
        {"script link", R"({"creatives": [{"id": "a", "formats": ["banner"], "headline": "A", "link": "javascript:x"}]})",
         "creatives[0].link"},
        {"a place the game lacks", R"({"creatives": [{"id": "a", "formats": ["banner"], "headline": "A", "link": "game:moon"}]})",
         "creatives[0].link"},
        {"video too long", R"({"creatives": [{"id": "a", "formats": ["rewarded"], "headline": "A", "videoSeconds": 600}]})",
         "creatives[0].videoSeconds"},
        {"banner placement", R"({"placements": [{"id": "p", "format": "banner"}], "creatives": []})", "placements[0].format"},
        {"unknown field", R"({"creatives": [], "speed": 3})", "unknown field \"speed\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is only the name to put into the message, which must let a reader
        // find the faulty file.
        const outreach::HouseAdsLoad l = outreach::ParseHouseAdsConfig(c.text, "ads.json");
        EXPECT_FALSE(l.ok());
        EXPECT_NE(l.error.find(c.mentions), std::string::npos) << l.error;
        EXPECT_NE(l.error.find("ads.json"), std::string::npos);
        // A fault costs the file's own promotions but never leaves the game without any: the
        // config that comes back can still be used.
        EXPECT_FALSE(l.config.creatives.empty());  // the built-in set
    }
}

TEST_F(HouseFlow, AClaimedOneTimeRewardShowsAsClaimed) {
    // Set before the menu is built, since the button has to show the claim from the start and not
    // only after a press.
    PlayerPrefs::SetInt("twitter", 1);  // used in an earlier run
    OpenMenu(true);
    world->Frames(1);
    // The placeholder keeps a missing text apart from an empty one, which is a valid state: the
    // rate button has an empty chip until it is used.
    const auto chip = [this](const char* button) {
        ui::Text* t = TextOf(GameObject::Find(button), "Reward");
        return t != nullptr ? t->text : std::string("(no chip)");
    };
    EXPECT_EQ(chip("Button_Youtube"), "+1000");
    EXPECT_EQ(chip("Button_Twitter"), "CLAIMED");
    EXPECT_EQ(chip("Button_Rate"), "");
    EXPECT_TRUE(Press("Button_Youtube"));
    EXPECT_TRUE(Press("Button_Rate"));
    world->Frames(1);
    // Only the pressed buttons may change; Facebook's chip below proves that a claim isn't applied
    // to the whole panel.
    EXPECT_EQ(chip("Button_Youtube"), "CLAIMED");
    EXPECT_EQ(chip("Button_Rate"), "CLAIMED");
    EXPECT_EQ(chip("Button_Facebook"), "+1000");  // the others are still on offer
}

// Every house ad's texts fit where the overlay draws them, at the sizes it draws them: the call to
// action on one line of its button at full size (a wrapped label showed only its first words),
// headline and body within their boxes at the smallest size they may shrink to.
TEST(HouseAdsTexts, EveryShippedPromotionFitsItsBoxes) {
    const outreach::HouseAdsLoad ads = outreach::LoadHouseAdsConfig(outreach::DefaultHouseAdsFile());
    ASSERT_TRUE(ads.ok()) << ads.error;
    ASSERT_FALSE(ads.config.creatives.empty());
    ui::FontLibrary fonts;
    const auto upper = [](std::string s) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which the bytes of non-ASCII text can be where char is signed.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    // One place where a text is drawn. `text` is a pointer to a member, so the same table can be
    // run over each creative.
    struct Box {
        const char* what;
        std::string HouseCreative::*text;
        ui::FontFace face;
        int size;
        float tracking;
        bool caps;
        // What is left for the text once margins are taken off: 600 - 2*16 = 568 for the
        // full-screen button, 1920 - 128 - 560 = 1232 for the banner's headline and body.
        float width;  // reference px
    };
    // These sizes, trackings and widths repeat the overlay's layout by hand. Change them together
    // with it, or the test measures boxes that are no longer drawn.
    const Box boxes[] = {
        {"full-screen call to action", &HouseCreative::callToAction, ui::FontFace::Bold, 44, 0.06f, true, 600 - 2 * 16},
        {"banner call to action", &HouseCreative::callToAction, ui::FontFace::Bold, 34, 0.06f, true, 440 - 2 * 12},
        {"full-screen headline", &HouseCreative::headline, ui::FontFace::Bold, 40, 0.04f, true, 1160},
        {"banner headline", &HouseCreative::headline, ui::FontFace::Bold, 28, 0.04f, true, 1920 - 128 - 560},
        {"banner body", &HouseCreative::body, ui::FontFace::Regular, 22, 0.0f, false, 1920 - 128 - 560},
    };
    for (const HouseCreative& c : ads.config.creatives) {
        for (const Box& b : boxes) {
            SCOPED_TRACE(c.id + ": " + b.what);
            // Measured in the case in which it is drawn, since capitals usually run wider than the
            // text as written in the file.
            const std::string text = b.caps ? upper(c.*b.text) : c.*b.text;
            EXPECT_LE(fonts.MeasureLine(b.face, b.size, text, b.tracking), b.width) << text;
        }
    }
}
