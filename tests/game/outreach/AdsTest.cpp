// The Ads manager against the scripted ad services: start-up order, consent, loading, reloads,
// the fallback order, rewarded credit, banner position, the kept instance and its debug lines.
#include "OutreachFixture.h"

#include "game/outreach/AdBreaks.h"
#include "platform/core/Log.h"
#include "platform/services/FakeAds.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lap;
using namespace lap::game;
using lap::test::OutreachWorld;

namespace {

// Fixture that gives each test its own world and scripted ad services. A result asked for in one
// frame arrives in a later one, so the tests alternate calls on Ads with world.Frames(n) and then
// compare the calls the fakes recorded, the log, or the money and score.
struct AdsFlow : ::testing::Test {
    OutreachWorld world;
    FakeAds fake;
    // The fake has to be in place before an Ads object is added, because start-up talks to the
    // services at once. Tests that loop over cases install a fake of their own per case and make
    // their checks on that one.
    void SetUp() override { fake.Install(); }

    // Ads started and every start-up event delivered (consent given beforehand).
    Ads* StartedAds(bool debug = false) {
        // With consent already obtained when Ads starts, the SDK start need not wait for the
        // gathering to be answered.
        fake.consent.state = ConsentStatus::Obtained;
        fake.consent.answer = ConsentChoice::Personalised;
        Ads* ads = world.AddAds(debug);
        // The first frame runs the start-up calls and the next two deliver what they queued: the
        // consent answer, the SDK start and the load results. With fewer frames the returned
        // manager could still be without its ads.
        world.Frames(3);
        return ads;
    }
    int callIndex(const std::vector<std::string>& calls, const std::string& call) {
        auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    }
};

}  // namespace

TEST_F(AdsFlow, StartUpFollowsTheOrderAndLoadsEveryFormat) {
    Ads* ads = world.AddAds();
    // The instance is registered while the object is being added, before any frame has run; the
    // service calls wait for the first frame.
    EXPECT_EQ(Ads::GetInstance(), ads);
    EXPECT_TRUE(fake.sdk.calls.empty());  // nothing before the kept instance starts
    world.Frames(1);
    EXPECT_TRUE(fake.sdk.pauseOnBackground);
    EXPECT_TRUE(fake.sdk.eventsOnMainThread);
    EXPECT_EQ(fake.consent.gatherCalls, 1);
    EXPECT_EQ(fake.fallback.gameId, "fallback-game");
    EXPECT_FALSE(fake.fallback.testMode);
    // Consent was not known at start: the SDK starts only after gathering, but loads are asked at once.
    EXPECT_EQ(fake.sdk.initializeCalls, 0);
    const auto& calls = fake.sdk.calls;
    // Comparing the whole list pins the order as well as the content: an extra, missing or swapped
    // call fails here.
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateBannerView(banner-unit,top)", "LoadInterstitial(interstitial-unit)",
                                               "LoadRewarded(rewarded-unit)"}));
    // The fallback service does not wait for consent: it is initialised and asked for both
    // placements in the same first frame, while the SDK start is still held back.
    EXPECT_EQ(fake.fallback.calls, (std::vector<std::string>{"Initialize(fallback-game)", "Load(Android_Interstitial)",
                                                             "Load(Android_Rewarded)"}));
    world.Frames(2);  // consent answered, then the SDK start and the loads are delivered
    EXPECT_EQ(fake.sdk.initializeCalls, 1);
    // The flag has three states: empty means not started or failed, false means a start is
    // pending, true means started. Comparing with an optional keeps empty and false apart.
    EXPECT_EQ(Ads::_isInitialized, std::optional<bool>(true));
    ASSERT_EQ(fake.sdk.banners.size(), 1u);
    EXPECT_TRUE(fake.sdk.banners[0]->isVisible());  // shown as soon as it loaded
    ASSERT_TRUE(ads->_interstitialAd);
    ASSERT_TRUE(ads->_rewardedAd);
    EXPECT_TRUE(ads->isFallbackReady);
    EXPECT_TRUE(ads->IsReadyVideo());
}

// Runs start-up once per consent situation. What counts is whether the status allows ads before or
// after gathering; an error by itself does not block the start, as the "error but allowed before"
// row shows with one start despite "offline".
TEST_F(AdsFlow, ConsentDecidesWhenTheSdkStarts) {
    struct Case {
        const char* name;
        ConsentStatus before;         // what the consent manager knows at start-up
        ConsentStatus after;          // after gathering
        std::optional<std::string> error;
        bool hold;                    // the player never answers
        // A 1 also proves there is no double start: with consent given earlier, the start is tried
        // both at start-up and after gathering, and the second try must change nothing.
        int initializeCalls;          // SDK starts after the start-up frames
        const char* logged;
    };
    const Case cases[] = {
        {"given earlier", ConsentStatus::Obtained, ConsentStatus::Obtained, std::nullopt, false, 1, "Consent updated: OBTAINED"},
        {"asked and answered", ConsentStatus::Unknown, ConsentStatus::Obtained, std::nullopt, false, 1, "Consent updated: OBTAINED"},
        {"not required", ConsentStatus::NotRequired, ConsentStatus::NotRequired, std::nullopt, false, 1, "NOT_REQUIRED"},
        {"refused to be asked", ConsentStatus::Unknown, ConsentStatus::Required, std::nullopt, false, 0, "Consent updated: REQUIRED"},
        {"gathering failed", ConsentStatus::Unknown, ConsentStatus::Unknown, std::string("form unavailable"), false, 0,
         "Failed to gather consent with error: form unavailable"},
        {"error but allowed before", ConsentStatus::Obtained, ConsentStatus::Obtained, std::string("offline"), false, 1,
         "Failed to gather consent with error: offline"},
        {"never answered", ConsentStatus::Unknown, ConsentStatus::Obtained, std::nullopt, true, 0, "Gathering consent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh world and fake. _isInitialized is static, and the second row
        // expects a start of its own although the first row has already made one.
        OutreachWorld w;
        FakeAds f;
        f.Install();
        f.consent.state = c.before;
        f.consent.statusAfterGather = c.after;
        f.consent.gatherError = c.error;
        // A held gathering never reports back, so statusAfterGather is not reached. That is why
        // the last row expects no start even though its "after" value is Obtained.
        f.consent.holdGather = c.hold;
        // The capture must exist before Ads is added, or the consent lines written during start-up
        // would be missed.
        LogCapture log;
        w.AddAds(/*debug=*/true);
        // One frame more than StartedAds uses, so a start that came late would still be caught in
        // the rows that expect none.
        w.Frames(4);
        EXPECT_EQ(f.sdk.initializeCalls, c.initializeCalls);
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        // The game runs on and the loads were asked for whatever consent says (they wait in the SDK).
        EXPECT_EQ(f.sdk.count("LoadRewarded"), 1);
    }
}

// Starting the SDK depends on the consent status, not on the choice: an answer of NotPersonalised
// still counts as Obtained and leads to one start.
TEST_F(AdsFlow, RefusedPersonalisationStillStartsAds) {
    fake.consent.statusAfterGather = ConsentStatus::Obtained;
    fake.consent.choiceAfterGather = ConsentChoice::NotPersonalised;
    world.AddAds();
    world.Frames(3);
    EXPECT_EQ(fake.sdk.initializeCalls, 1);
    EXPECT_EQ(fake.consent.choice(), ConsentChoice::NotPersonalised);
}

TEST_F(AdsFlow, StartPendingDoesNothingAndAFailedStartRetries) {
    // Outcomes are used up one per start attempt: the start-up attempt takes false and fails, the
    // manual retry below takes true and succeeds.
    fake.sdk.initOutcomes = {false, true};
    Ads* ads = StartedAds();
    EXPECT_EQ(fake.sdk.initializeCalls, 1);  // both start-up calls: the second found the start pending
    EXPECT_FALSE(Ads::_isInitialized.has_value());  // it failed: unset again
    ads->InitializeAdNetwork();
    // The flag turns to false inside the call, before any frame delivers the outcome. This is what
    // lets the next call see a pending start and leave initializeCalls at 2.
    EXPECT_EQ(Ads::_isInitialized, std::optional<bool>(false));
    ads->InitializeAdNetwork();  // pending: nothing
    EXPECT_EQ(fake.sdk.initializeCalls, 2);
    world.Frames(1);
    EXPECT_EQ(Ads::_isInitialized, std::optional<bool>(true));
    // Once started, a further call is ignored as well, so the count stays at 2.
    ads->InitializeAdNetwork();
    EXPECT_EQ(fake.sdk.initializeCalls, 2);
}

TEST_F(AdsFlow, LoadFailureFallsBackAndTheNextReloadRetries) {
    // One scripted failure covers the start-up load; when the list is used up, loads succeed
    // again, which the retry further down relies on.
    fake.sdk.interstitialLoads = {FakeLoadOutcome::Fail(AdErrorCode::NetworkError, "offline")};
    LogCapture log;
    Ads* ads = StartedAds();
    EXPECT_FALSE(ads->_interstitialAd);
    EXPECT_TRUE(log.contains("Interstitial ad failed to load an ad with error : code 2: offline"));
    // With no SDK ad loaded, the show call logs the error and passes the request to the fallback
    // within the same call; the fallback's ad comes on screen a frame later.
    ads->InterstitialShowAd();
    EXPECT_TRUE(log.contains("Interstitial ad is not ready yet."));  // an error line, debug switch off
    EXPECT_EQ(fake.fallback.count("Show(Android_Interstitial)"), 1);
    world.Frames(1);
    EXPECT_EQ(fake.fallback.onScreen, std::optional<std::string>("Android_Interstitial"));
    fake.fallback.FinishShown(ShowCompletionState::Completed);
    world.Frames(1);
    // The retry: a later scene's Ads object refreshes the kept instance.
    world.AddAds();
    // Adding the second Ads object asks for the reload, and these frames deliver it. The count of
    // 2 is the failed start-up load plus this one.
    world.Frames(2);
    EXPECT_EQ(fake.sdk.count("LoadInterstitial"), 2);
    ASSERT_TRUE(ads->_interstitialAd);
    ads->InterstitialShowAd();
    // The SDK's ad is on screen as soon as the show call returns, so no frame is run before this
    // check.
    ASSERT_NE(fake.sdk.onScreen(), nullptr);
    EXPECT_FALSE(fake.sdk.onScreen()->rewarded);
    EXPECT_EQ(fake.fallback.count("Show(Android_Interstitial)"), 1);  // the SDK's own this time
}

TEST_F(AdsFlow, ClosingAFullScreenAdLoadsTheNextAtOnce) {
    Ads* ads = StartedAds();
    for (bool rewarded : {false, true}) {
        SCOPED_TRACE(rewarded);
        const std::string load = rewarded ? "LoadRewarded" : "LoadInterstitial";
        // Counted just before showing, so the loads made at start-up do not blur the expected
        // increase of one.
        const int before = fake.sdk.count(load);
        if (rewarded) ads->RewardedShowAd();
        else ads->InterstitialShowAd();
        world.Frames(1);
        ASSERT_NE(fake.sdk.onScreen(), nullptr);
        fake.sdk.FinishShown(true);
        // The first frame delivers the closing event, which asks for the next load; the result
        // needs the second frame, so the ad pointer is checked after that.
        world.Frames(1);
        EXPECT_EQ(fake.sdk.count(load), before + 1);
        world.Frames(1);
        EXPECT_TRUE(rewarded ? static_cast<bool>(ads->_rewardedAd) : static_cast<bool>(ads->_interstitialAd));
    }
}

// A watched video is worth 1000 money and 1000 score, and one closed early is worth nothing. The
// credit must come from the video's end, not from the button press.
TEST_F(AdsFlow, RewardedVideoCreditsExactlyOnce) {
    struct Case { const char* name; bool watched; int32_t money; int32_t score; };
    const Case cases[] = {
        {"watched to the end", true, 1000, 1000},
        {"closed early", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutreachWorld w;
        FakeAds f;
        f.Install();
        f.consent.state = ConsentStatus::Obtained;
        RewardItems* rewards = w.AddRewards();
        w.AddAds();
        w.Frames(3);
        // Money is compared as a difference from this balance, while score is compared directly
        // because it starts at 0 in a new world.
        const int32_t money0 = w.money();
        rewards->Button_Watch->Press();  // Reward_Video: the kept manager shows the video
        w.Frames(1);
        ASSERT_NE(f.sdk.onScreen(), nullptr);
        // If this second press were credited too, the watched row would show 2000 instead of 1000.
        // The fallback request it causes is not finished here, so it earns nothing.
        rewards->Button_Watch->Press();  // a second press while it plays: the ad is used, fallback asked
        w.Frames(1);
        f.sdk.FinishShown(c.watched);
        w.Frames(3);
        EXPECT_EQ(w.money() - money0, c.money);
        EXPECT_EQ(w.score(), c.score);
    }
}

// The reward has to reach the stored money and score without help from the scene's reward buttons,
// since the scene that held them may be gone when the video ends. Two videos, one per service,
// bring the totals to 1000 and then 2000.
TEST_F(AdsFlow, RewardSurvivesASceneChangeDuringTheVideo) {
    fake.consent.state = ConsentStatus::Obtained;
    world.AddRewards();
    Ads* ads = world.AddAds();
    world.Frames(3);
    const int32_t money0 = world.money();
    ads->RewardedShowAd();
    world.Frames(1);
    world.SwitchScene(5);  // a race: no reward buttons there
    world.Frames(1);
    ASSERT_EQ(Ads::GetInstance(), ads);  // kept across the load
    fake.sdk.FinishShown(true);
    world.Frames(2);
    EXPECT_EQ(world.money() - money0, 1000);
    EXPECT_EQ(world.score(), 1000);
    // The same through the fallback service, into a scene that has reward buttons again.
    fake.sdk.rewardedLoads = {FakeLoadOutcome::Fail()};
    world.SwitchScene(1, [&](Scene&) {});
    world.AddRewards();
    world.Frames(1);
    // Closing the first video loaded another SDK ad. Dropping it leaves the manager with nothing
    // of its own to show, which forces the fallback path.
    ads->_rewardedAd.reset();
    ads->RewardedShowAd();
    world.Frames(1);
    ASSERT_TRUE(fake.fallback.onScreen);
    // The scene changes while the fallback's video is on screen, so its completion also arrives
    // where the reward buttons added above no longer exist.
    world.SwitchScene(6);
    fake.fallback.FinishShown(ShowCompletionState::Completed);
    world.Frames(2);
    EXPECT_EQ(world.money() - money0, 2000);
    EXPECT_EQ(world.score(), 2000);
}

// Two conditions must hold together for a fallback credit: the placement is the rewarded one and
// the state is Completed. The first three rows vary the state, the last one the placement.
TEST_F(AdsFlow, FallbackRewardedCreditsOnlyACompletedRewardedPlacement) {
    struct Case { const char* name; bool rewardedPlacement; ShowCompletionState state; int32_t money; };
    const Case cases[] = {
        {"completed", true, ShowCompletionState::Completed, 1000},
        {"skipped", true, ShowCompletionState::Skipped, 0},
        {"undetermined", true, ShowCompletionState::Unknown, 0},
        {"interstitial placement completed", false, ShowCompletionState::Completed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutreachWorld w;
        FakeAds f;
        f.Install();
        f.consent.state = ConsentStatus::Obtained;
        // Both SDK loads fail so that either kind of show goes to the fallback.
        f.sdk.rewardedLoads = {FakeLoadOutcome::Fail()};
        f.sdk.interstitialLoads = {FakeLoadOutcome::Fail()};
        w.AddRewards();
        Ads* ads = w.AddAds();
        w.Frames(3);
        const int32_t money0 = w.money();
        if (c.rewardedPlacement) ads->RewardedShowAd();  // nothing from the SDK: straight to the fallback
        else ads->InterstitialShowAd();
        EXPECT_EQ(f.fallback.count(c.rewardedPlacement ? "Show(Android_Rewarded)" : "Show(Android_Interstitial)"), 1);
        w.Frames(1);
        // Taken after start-up and the show, so it already includes the first pair of loads;
        // finishing the ad must add exactly two more, interstitial before rewarded.
        const int loads = f.fallback.count("Load(");
        f.fallback.FinishShown(c.state);
        w.Frames(2);
        EXPECT_EQ(w.money() - money0, c.money);
        // Both placements are loaded again afterwards, in every case.
        EXPECT_EQ(f.fallback.count("Load("), loads + 2);
        EXPECT_EQ(f.fallback.calls[f.fallback.calls.size() - 2], "Load(Android_Interstitial)");
        EXPECT_EQ(f.fallback.calls.back(), "Load(Android_Rewarded)");
    }
}

TEST_F(AdsFlow, FallbackIsAskedEvenWhenItReportedNothingReady) {
    // Fails the rewarded placement alone. With the SDK's rewarded load failing too, no video is
    // ready from either service.
    fake.fallback.loadOutcomes["Android_Rewarded"] = {false};
    fake.sdk.rewardedLoads = {FakeLoadOutcome::Fail()};
    Ads* ads = StartedAds();
    EXPECT_FALSE(ads->isFallbackReady);
    EXPECT_FALSE(ads->IsReadyVideo());
    // The ready flag informs callers but does not gate the request: the fallback is asked to show
    // even though isFallbackReady is false.
    ads->RewardedShowAd();
    EXPECT_EQ(fake.fallback.count("Show(Android_Rewarded)"), 1);
    // Goes straight to the fallback without looking at the SDK's ad first, and is not held back by
    // the request made just before it.
    ads->RewardedFallbackShow();
    EXPECT_EQ(fake.fallback.count("Show(Android_Rewarded)"), 2);
}

TEST_F(AdsFlow, VideoSwitchOffCreditsNothing) {
    fake.consent.state = ConsentStatus::Obtained;
    world.AddRewards();
    Ads* ads = world.AddAds();
    world.Frames(3);
    // Switched off after the ads have loaded, so the video still plays to its end and just the
    // credit is withheld.
    Ads::SetVideoAds(0);
    const int32_t money0 = world.money();
    ads->RewardedShowAd();
    world.Frames(1);
    fake.sdk.FinishShown(true);
    world.Frames(2);
    EXPECT_EQ(world.money(), money0);
    // The switch is set through a static call, not on this test's object, so it is put back for
    // later tests. The checks above are EXPECTs, which carry on after a failure, so this line is
    // still reached.
    Ads::SetVideoAds(1);
}

// Positions are passed as numbers: 1 is the top and 0 the bottom. Loading keeps the view that
// exists, while changing position destroys it and creates another, so the list of banners grows by
// one per change.
TEST_F(AdsFlow, BannerPositionAndViewReuse) {
    Ads* ads = StartedAds();
    ASSERT_EQ(fake.sdk.banners.size(), 1u);
    EXPECT_EQ(fake.sdk.banners[0]->position(), AdPosition::Top);  // the developer settings' default
    EXPECT_TRUE(fake.sdk.banners[0]->size().fullWidth);
    EXPECT_EQ(ads->positionBanner, 1);
    // Loading with a view in place reuses it, whatever position is asked for.
    ads->BannerLoadAd(0);
    EXPECT_EQ(fake.sdk.banners.size(), 1u);
    EXPECT_EQ(fake.sdk.banners[0]->loads, 2);
    // Changing the position replaces the view.
    ads->BannerChangePosition(0);
    ASSERT_EQ(fake.sdk.banners.size(), 2u);
    EXPECT_TRUE(fake.sdk.banners[0]->isDestroyed());
    EXPECT_EQ(fake.sdk.banners[1]->position(), AdPosition::Bottom);
    EXPECT_EQ(ads->positionBanner, 0);
    // The new view starts its own load, and becomes visible when this frame delivers the result.
    world.Frames(1);
    EXPECT_TRUE(fake.sdk.banners[1]->isVisible());
    ads->BannerChangePosition(1);
    EXPECT_EQ(fake.sdk.banners[2]->position(), AdPosition::Top);
    ads->BannerHideAd();
    EXPECT_FALSE(fake.sdk.banners[2]->isVisible());
    ads->BannerDestroyAd();
    EXPECT_FALSE(ads->_bannerView);
    EXPECT_TRUE(fake.sdk.banners[2]->isDestroyed());
    ads->BannerShowAd();  // no view: nothing
}

TEST_F(AdsFlow, BannerLoadFailureIsLoggedAndTheViewStaysHidden) {
    // Must be scripted before StartedAds, because the banner is requested during start-up. The
    // view itself is still created, so banners[0] exists for the visibility check.
    fake.sdk.bannerLoads = {FakeLoadOutcome::Fail(AdErrorCode::NoFill, "no fill")};
    LogCapture log;
    StartedAds();
    EXPECT_TRUE(log.contains("Banner view failed to load an ad with error : code 3: no fill"));
    EXPECT_FALSE(fake.sdk.banners[0]->isVisible());
}

TEST_F(AdsFlow, ALaterAdsObjectRefreshesTheKeptOneAndGoes) {
    Ads* kept = StartedAds();
    const int interstitialLoads = fake.sdk.count("LoadInterstitial");
    world.SwitchScene(1);
    ASSERT_EQ(Ads::GetInstance(), kept);  // survived the scene load
    Ads* copy = world.AddAds();
    EXPECT_NE(copy, kept);
    EXPECT_FALSE(copy->isKeptInstance());
    // The refresh happens while the copy is being added, before a frame runs: the kept instance
    // reloads its ads, the copy does not load any for itself.
    EXPECT_EQ(fake.sdk.count("LoadInterstitial"), interstitialLoads + 1);
    EXPECT_EQ(fake.sdk.banners.size(), 1u);  // reloaded into the same view
    EXPECT_EQ(fake.sdk.banners[0]->loads, 2);
    // Removal of the copy takes effect as frames run, so the pointer to it must not be used from
    // here on.
    world.Frames(2);
    EXPECT_EQ(Ads::GetInstance(), kept);
    EXPECT_EQ(FindObjectsOfType<Ads>().size(), 1u);  // the copy was removed
    EXPECT_EQ(fake.consent.gatherCalls, 1);           // and started nothing of its own
}

TEST_F(AdsFlow, DebugLinesOnlyWithTheSwitchOn) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        OutreachWorld w;
        FakeAds f;
        f.Install();
        f.consent.state = ConsentStatus::Obtained;
        // A failure without arguments reports code 3 and "no fill", the text checked below.
        // Interstitials still load, so the two shows cover both the not-ready and the showing
        // line.
        f.sdk.rewardedLoads = {FakeLoadOutcome::Fail()};
        LogCapture log;
        Ads* ads = w.AddAds(debug);
        w.Frames(3);
        ads->RewardedShowAd();
        ads->InterstitialShowAd();
        // Comparing with the switch value tests both directions: the line must appear when debug
        // is on and must be absent when it is off.
        EXPECT_EQ(log.contains("Debug LOG: Loading banner ad."), debug);
        EXPECT_EQ(log.contains("Debug LOG: Creating banner view, in position: 1"), debug);
        EXPECT_EQ(log.contains("Debug LOG: Rewarded ad is not ready yet."), debug);
        EXPECT_EQ(log.contains("Debug LOG: Showing interstitial ad."), debug);
        // Errors are written whatever the switch says; "Showing rewarded ad." is always written.
        EXPECT_TRUE(log.contains("Rewarded ad failed to load an ad with error : code 3: no fill"));
        EXPECT_EQ(log.count("Rewarded ad failed to load an ad with error"), debug ? 2 : 1);
    }
}

TEST_F(AdsFlow, InspectorAndPrivacyOptionsReportBack) {
    fake.sdk.inspectorFails = true;
    fake.consent.privacyError = std::string("nothing to change");
    LogCapture log;
    Ads* ads = StartedAds(true);
    ads->OpenAdInspector();
    ads->OpenPrivacyOptions();
    // Both calls report through callbacks, which this frame delivers. One log capture serves both
    // rounds, which works because success and failure use different texts.
    world.Frames(1);
    EXPECT_TRUE(log.contains("Debug LOG: Opening ad Inspector."));
    EXPECT_TRUE(log.contains("Ad Inspector failed to open with error: code 0: inspector unavailable"));
    EXPECT_TRUE(log.contains("Failed to show consent privacy form with error: nothing to change"));
    fake.sdk.inspectorFails = false;
    fake.consent.privacyError.reset();
    ads->OpenAdInspector();
    ads->OpenPrivacyOptions();
    world.Frames(1);
    EXPECT_TRUE(log.contains("Ad Inspector opened successfully."));
    EXPECT_TRUE(log.contains("Privacy form opened successfully."));
    // Counts both rounds: the request that failed and the one that succeeded.
    EXPECT_EQ(fake.consent.privacyCalls, 2);
}

TEST_F(AdsFlow, CallbacksForADestroyedManagerAreDropped) {
    fake.consent.state = ConsentStatus::Obtained;
    Ads* ads = world.AddAds();
    world.Frames(1);  // loads asked, results queued
    // Turned on so that a result still reaching the manager would leave a line in the log; with it
    // off, a missing line would prove little.
    ads->DebugLogOn = true;
    Destroy(&ads->gameObject());
    world.Frames(1);  // the object goes at the end of this frame
    // Starts after the frame that removes the object, so anything written while it was still alive
    // does not count.
    LogCapture log;
    world.Frames(3);  // the queued results find no owner
    EXPECT_FALSE(log.contains("loaded with response"));
    EXPECT_EQ(Ads::GetInstance(), nullptr);
}

TEST(AdBreaksCap, AnInterstitialAtMostEveryThirdRaceNeverTwiceInThreeMinutesNeverAfterTheFirstRace) {
    const DeveloperInfo::AdBreakSettings cap;  // the defaults: every 3 races, 180 s, not after the first
    ASSERT_EQ(cap.interstitialEveryRaces, 3);
    ASSERT_EQ(cap.interstitialMinSeconds, 180.0f);
    struct Case {
        const char* name;
        int races;        // races since the last interstitial (or the launch)
        float minutes;    // since the last interstitial (or the launch)
        bool firstRace;   // the launch's first race
        bool shown;
    };
    const Case cases[] = {
        {"first race of a launch, however long it took", 3, 30.0f, true, false},
        {"second race", 2, 10.0f, false, false},
        {"third race, late enough", 3, 3.0f, false, true},
        {"third race, 10 s short of three minutes", 3, 2.83f, false, false},
        {"many races but within three minutes", 9, 2.5f, false, false},
        {"two races after the last one, long ago", 2, 40.0f, false, false},
        {"fourth race since the last one", 4, 5.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AdBreaks::InterstitialDue(cap, c.races, c.minutes * 60.0f, c.firstRace), c.shown);
    }
    DeveloperInfo::AdBreakSettings off = cap;
    off.interstitialOnReturnToMenu = false;
    EXPECT_FALSE(AdBreaks::InterstitialDue(off, 10, 3600.0f, false));
    // The game's own configuration keeps the cap.
    const DeveloperInfo::Loaded game = DeveloperInfo::Load(DeveloperInfo::DefaultFile());
    ASSERT_TRUE(game.ok()) << game.error;
    const DeveloperInfo::AdBreakSettings& shipped = game.info->adBreaks;
    EXPECT_GE(shipped.interstitialEveryRaces, 3);
    EXPECT_GE(shipped.interstitialMinSeconds, 180.0f);
    EXPECT_FALSE(shipped.interstitialAfterFirstRace);
}

TEST(AdBreaksCap, RacesAndTimeCountFromTheLastInterstitialOfTheLaunch) {
    auto dev = test::TestDevInfo();
    dev->adBreaks.interstitialMinSeconds = 2.0f;  // short, so the test runs few frames
    OutreachWorld world(dev);
    FakeAds fake;
    fake.Install();
    world.SwitchScene(1);
    Ads* ads = world.AddAds();
    AdBreaks* breaks = ads->gameObject().AddComponent<AdBreaks>();
    world.Frames(2);
    const auto race = [&](int frames) {
        world.SwitchScene(4);
        world.Frames(frames);
        world.SwitchScene(1);
        world.Frames(1);
    };
    race(300);  // 1: the launch's first race
    EXPECT_EQ(breaks->interstitialsRequested(), 0);
    race(10);   // 2
    EXPECT_EQ(breaks->interstitialsRequested(), 0);
    race(10);   // 3: every third race, and 2 s have passed since the launch
    EXPECT_EQ(breaks->interstitialsRequested(), 1);
    race(10);   // 4, 5, 6 within 2 s of it: too soon
    race(10);
    race(10);
    EXPECT_EQ(breaks->interstitialsRequested(), 1);
    race(130);  // 7: late enough, and at least three races since
    EXPECT_EQ(breaks->interstitialsRequested(), 2);
    EXPECT_EQ(breaks->racesThisLaunch(), 7);
}

TEST_F(AdsFlow, AdBreaksHideTheBannerInRacesAndShowAnInterstitialBackInTheMenu) {
    world.SwitchScene(1);
    fake.consent.state = ConsentStatus::Obtained;
    Ads* ads = world.AddAds();
    // The banner and the request wiring, with no cap (an interstitial at every return).
    auto uncapped = std::make_shared<DeveloperInfo>(*ads->devInfo);
    uncapped->adBreaks.interstitialEveryRaces = 1;
    uncapped->adBreaks.interstitialMinSeconds = 0.0f;
    uncapped->adBreaks.interstitialAfterFirstRace = true;
    ads->devInfo = uncapped;
    AdBreaks* breaks = ads->gameObject().AddComponent<AdBreaks>();
    world.Frames(3);
    ASSERT_TRUE(ads->_bannerView);
    EXPECT_TRUE(ads->_bannerView->isVisible());
    world.SwitchScene(4);  // a race
    world.Frames(1);
    EXPECT_FALSE(ads->_bannerView->isVisible());
    EXPECT_EQ(breaks->interstitialsRequested(), 0);
    ads->BannerLoadAd(1);  // a load that finishes during the race stays hidden
    world.Frames(2);
    EXPECT_FALSE(ads->_bannerView->isVisible());
    world.SwitchScene(1);
    world.Frames(1);
    EXPECT_TRUE(ads->_bannerView->isVisible());
    EXPECT_EQ(breaks->interstitialsRequested(), 1);
    ASSERT_NE(fake.sdk.onScreen(), nullptr);
    EXPECT_FALSE(fake.sdk.onScreen()->rewarded);
    fake.sdk.FinishShown();
    world.SwitchScene(0);  // boot to menu (an erase): no interstitial
    world.SwitchScene(1);
    world.Frames(2);
    EXPECT_EQ(breaks->interstitialsRequested(), 1);
}
