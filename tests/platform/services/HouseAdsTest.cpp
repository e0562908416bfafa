// The house-ads network's rules, driven by a hand clock: loads and starts, formats and fill,
// one full-screen ad at a time, countdowns and rewards, the fallback placements, consent and its
// storage, owners that go away, and links of clicked creatives.
#include "platform/core/Log.h"
#include "platform/services/HouseAds.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/ServicesSystem.h"
#include "platform/services/SettingsFile.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/PrefStore.h"

#include <gtest/gtest.h>

using namespace lap;

namespace {

// Runs the ad network on a clock that moves only when a test moves it. Calls queue their results
// and DeliverEvents hands them over, so the tests alternate a request, an Advance and a check, and
// can tell what changes inside a call from what is reported later. The fixture owns the clock, the
// pref store and the link recorder, which outlast any one network, so a test can replace the
// network and see what carries over. Listener turns fallback callbacks into strings so that their
// order can be compared whole. The closing settings test needs none of this.
HouseCreative creative(const std::string& id, std::vector<AdFormat> formats, float video = 5.0f) {
    HouseCreative c;
    c.id = id;
    c.formats = std::move(formats);
    c.headline = id;
    c.videoSeconds = video;
    return c;
}

struct Net : ::testing::Test {
    // Lives outside the network, so a second Make in one test reads what the first network stored,
    // as a next run would.
    PrefStore store;
    // Seconds. The network reads it through a closure, so a change is seen at its next look at the
    // clock, even before events are delivered.
    double t = 0.0;
    // A lifetime token: callbacks registered with it run only while it is alive. The int inside is
    // never read.
    std::shared_ptr<void> owner = std::make_shared<int>(0);
    std::unique_ptr<HouseAds> house;
    RecordingLinkOpener links;

    void SetUp() override {
        PrefStore::SetCurrent(&store);
        Services::Set(&links, nullptr, nullptr);
        HouseAdsConfig c;
        // "a" serves banners alone and "b" serves all three formats, so banner loads have two
        // creatives to rotate through while interstitial and rewarded loads have just one. The
        // rewarded countdown is the default 5 s of video.
        c.creatives = {creative("a", {AdFormat::Banner}), creative("b", {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})};
        c.fallbackPlacements = {{"Fallback_Interstitial", AdFormat::Interstitial}, {"Fallback_Rewarded", AdFormat::Rewarded}};
        c.loadSeconds = 0.5f;
        c.interstitialCloseSeconds = 2.0f;
        Make(c);
    }
    void TearDown() override {
        // The network goes first, while the services and the store are still set; then the globals
        // are cleared before the members they point at are destroyed.
        house.reset();
        Services::Set(nullptr, nullptr, nullptr);
        PrefStore::SetCurrent(nullptr);
    }
    // Takes the config by value so that a test can pass house->config(), which belongs to the
    // network this assignment destroys. The clock is not reset, and the new network has to be
    // started again.
    void Make(HouseAdsConfig c) { house = std::make_unique<HouseAds>(std::move(c), [this] { return t; }); }
    // Advances the clock and hands over what is due.
    void Advance(double seconds) {
        // The clock jumps in one go and events are handed over once, after the jump. Advance(0.0)
        // therefore delivers what is already queued without letting any time pass.
        t += seconds;
        house->sdk().DeliverEvents();
    }
    void Start() {
        // The status is ignored here. Calling this again on a started network is harmless, which
        // the tests that loop over cases rely on.
        house->sdk().Initialize(owner, [](const InitializationStatus*) {});
        Advance(0.0);
    }
    std::shared_ptr<InterstitialAd> LoadInterstitial(const std::string& unit = "unit-i") {
        std::shared_ptr<InterstitialAd> got;
        house->sdk().LoadInterstitial(unit, {}, owner, [&](std::shared_ptr<InterstitialAd> ad, const AdError*) { got = ad; });
        // 0.6 s is longer than the 0.5 s load, so the callback has run before this returns. That
        // matters because it holds a reference to the local `got`; a config used with this helper
        // must keep its load time below 0.6 s. A failed load leaves `got` null.
        Advance(0.6);
        // Show events are tied to an owner as well. Setting it here means a test only has to fill
        // in the handlers it wants.
        if (got) got->events.owner = owner;
        return got;
    }
    std::shared_ptr<RewardedAd> LoadRewarded() {
        std::shared_ptr<RewardedAd> got;
        house->sdk().LoadRewarded("unit-r", {}, owner, [&](std::shared_ptr<RewardedAd> ad, const AdError*) { got = ad; });
        Advance(0.6);
        if (got) got->events.owner = owner;
        return got;
    }
};

// Adds one line per callback, with error enumerators as plain integers, so an expectation such as
// "load failed Nope 3" pins the order, the placement and the numeric code together.
struct Listener : FallbackInitListener, FallbackLoadListener, FallbackShowListener {
    std::vector<std::string> heard;
    void OnInitializationComplete() override { heard.push_back("init"); }
    void OnInitializationFailed(FallbackInitError, const std::string&) override { heard.push_back("init failed"); }
    void OnFallbackAdLoaded(const std::string& p) override { heard.push_back("loaded " + p); }
    void OnFallbackAdFailedToLoad(const std::string& p, FallbackLoadError e, const std::string&) override {
        heard.push_back("load failed " + p + " " + std::to_string(static_cast<int>(e)));
    }
    void OnFallbackShowFailure(const std::string& p, FallbackShowError e, const std::string&) override {
        heard.push_back("show failed " + p + " " + std::to_string(static_cast<int>(e)));
    }
    void OnFallbackShowStart(const std::string& p) override { heard.push_back("start " + p); }
    void OnFallbackShowClick(const std::string& p) override { heard.push_back("click " + p); }
    void OnFallbackShowComplete(const std::string& p, ShowCompletionState s) override {
        heard.push_back(std::string("complete ") + p + " " + ShowCompletionStateName(s));
    }
};

}  // namespace

TEST_F(Net, LoadsWaitForTheStartAndTakeTheirTime) {
    auto view = house->sdk().CreateBannerView("unit-b", AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Top);
    int loaded = 0;
    view->events.owner = owner;
    view->events.OnBannerAdLoaded = [&] { ++loaded; };
    // Asked for at time 0, before Initialize. The request is kept rather than refused.
    view->LoadAd({});
    Advance(5.0);
    EXPECT_EQ(loaded, 0);  // the service has not started: the load waits
    EXPECT_FALSE(view->isLoaded());
    const InitializationStatus* status = nullptr;
    bool started = false;
    // The pointer is kept past the callback only to be compared with null; it is never
    // dereferenced.
    house->sdk().Initialize(owner, [&](const InitializationStatus* s) { started = true, status = s; });
    EXPECT_FALSE(started);  // never from inside the call
    Advance(0.0);
    EXPECT_TRUE(started);
    EXPECT_NE(status, nullptr);
    EXPECT_TRUE(house->sdk().isInitialized());
    // The half second counts from the start at 5.0, not from the request at 0. The load is due at
    // 5.5, so it is still pending at 5.4 and done at 5.6.
    Advance(0.4);
    EXPECT_EQ(loaded, 0);  // 0.5 s to load
    Advance(0.2);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(view->isLoaded());
    EXPECT_FALSE(view->isVisible());  // shown only when asked
    EXPECT_EQ(house->shownBanner(), nullptr);
    view->Show();
    ASSERT_NE(house->shownBanner(), nullptr);
    // The full-width adaptive size has become a concrete one: 1920 wide, with the height taken
    // from the config.
    EXPECT_EQ(house->shownBanner()->size.width, 1920);
    EXPECT_EQ(house->shownBanner()->size.height, house->config().bannerHeight);
    // A second start is answered at once.
    bool again = false;
    house->sdk().Initialize(owner, [&](const InitializationStatus* s) { again = s != nullptr; });
    Advance(0.0);
    EXPECT_TRUE(again);
}

TEST_F(Net, CreativesTakeTurnsAndAMissingFormatIsNoFill) {
    Start();
    auto view = house->sdk().CreateBannerView("unit-b", AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Bottom);
    view->events.owner = owner;
    std::vector<std::string> served;
    for (int i = 0; i < 3; ++i) {
        // Each LoadAd on the same view replaces its creative, so one view is enough to watch the
        // rotation.
        view->LoadAd({});
        Advance(0.6);
        served.push_back(view->GetResponseInfo().creativeId);
    }
    EXPECT_EQ(served, (std::vector<std::string>{"a", "b", "a"}));
    // The turn-taking passes over "a", which has no interstitial format.
    EXPECT_EQ(LoadInterstitial()->GetResponseInfo().creativeId, "b");  // the only interstitial
    HouseAdsConfig onlyBanners;
    onlyBanners.creatives = {creative("a", {AdFormat::Banner})};
    // `view` is still held here and outlives the network that made it.
    Make(onlyBanners);
    Start();
    AdError error;
    bool answered = false;
    house->sdk().LoadRewarded("unit-r", {}, owner, [&](std::shared_ptr<RewardedAd> ad, const AdError* e) {
        answered = true;
        EXPECT_EQ(ad, nullptr);
        if (e) error = *e;
    });
    Advance(0.6);
    ASSERT_TRUE(answered);
    EXPECT_EQ(error.code, AdErrorCode::NoFill);
    answered = false;
    // Two reasons to refuse apply: the unit id is empty and no creative has this format. The id is
    // judged first, so the answer is InvalidRequest and not NoFill.
    house->sdk().LoadInterstitial("", {}, owner, [&](std::shared_ptr<InterstitialAd>, const AdError* e) {
        answered = true;
        if (e) error = *e;
    });
    Advance(0.6);
    EXPECT_TRUE(answered);
    EXPECT_EQ(error.code, AdErrorCode::InvalidRequest);
}

TEST_F(Net, OneFullScreenAdAtATimeAndEachShownOnce) {
    Start();
    auto first = LoadInterstitial();
    auto second = LoadInterstitial();
    ASSERT_TRUE(first && second);
    std::vector<int> failures;
    int opened = 0;
    // Both ads feed the same counters, so a single "opened" also proves that the second ad never
    // came up.
    for (auto* ad : {first.get(), second.get()}) {
        ad->events.OnAdFullScreenContentFailed = [&](const AdError& e) { failures.push_back(e.code); };
        ad->events.OnAdFullScreenContentOpened = [&] { ++opened; };
    }
    first->Show();
    // The ad counts as used as soon as Show returns, before any event is delivered.
    EXPECT_FALSE(first->CanShowAd());
    second->Show();  // another ad is up
    // The first ad is still on screen at this point, yet the answer is AlreadyUsed: being used
    // outranks another ad showing.
    first->Show();   // and this one was used
    Advance(0.0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(failures, (std::vector<int>{AdErrorCode::AnotherAdShowing, AdErrorCode::AlreadyUsed}));
    ASSERT_NE(house->fullScreen(), nullptr);
    EXPECT_EQ(house->fullScreen()->format, AdFormat::Interstitial);
}

TEST_F(Net, InterstitialClosesOnlyAfterItsDelay) {
    Start();
    auto ad = LoadInterstitial();
    int closed = 0;
    ad->events.OnAdFullScreenContentClosed = [&] { ++closed; };
    ad->Show();
    // The close delay is 2 s: after 1.0 s the button is missing, and after 2.1 s in total it is
    // there.
    Advance(1.0);
    EXPECT_FALSE(house->fullScreen()->canClose);
    // An early close is ignored and not remembered, so the ad does not close by itself when the
    // delay runs out.
    house->CloseFullScreen();  // the button is not there yet
    Advance(0.0);
    EXPECT_NE(house->fullScreen(), nullptr);
    EXPECT_EQ(closed, 0);
    Advance(1.1);
    EXPECT_TRUE(house->fullScreen()->canClose);
    house->CloseFullScreen();
    // The screen is free as soon as the call returns, while the closed event waits for the next
    // delivery.
    EXPECT_EQ(house->fullScreen(), nullptr);
    Advance(0.0);
    EXPECT_EQ(closed, 1);
}

TEST_F(Net, RewardedGrantsOnceAtTheEndBeforeTheClose) {
    struct Case { const char* name; double watch; bool rewarded; };
    const Case cases[] = {
        {"closed early", 2.0, false},
        {"closed in the frame it ends", 5.0, true},  // the close settles the countdown first
        {"watched and then some", 9.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one network, so each must leave the screen free for the next, and each
        // loads a new ad because an ad can be shown once.
        Start();
        auto ad = LoadRewarded();
        std::vector<std::string> order;
        ad->events.OnAdFullScreenContentClosed = [&] { order.push_back("closed"); };
        ad->Show([&](const AdReward& r) {
            order.push_back("reward");
            EXPECT_EQ(r.type, house->config().reward.type);
        });
        EXPECT_TRUE(house->fullScreen()->canClose);  // skippable from the start
        // Moving the clock by hand keeps the countdown from being settled by a delivery, which
        // leaves that work to the close. The video lasts 5 s: 2 s earns nothing, while exactly 5 s
        // already counts as watched.
        t += c.watch;  // no delivery until the close
        house->CloseFullScreen();
        Advance(0.0);
        Advance(10.0);  // nothing more arrives later
        // The whole list is compared, so a second reward, or one that arrives after the close,
        // would fail here.
        EXPECT_EQ(order, c.rewarded ? (std::vector<std::string>{"reward", "closed"}) : (std::vector<std::string>{"closed"}));
    }
}

TEST_F(Net, FallbackPlacements) {
    Listener l;
    // This starts the main service only. The fallback service has its own Initialize, which is why
    // the next load is refused.
    Start();
    FallbackAdsService& f = house->fallback();
    f.Load("Fallback_Rewarded", &l, owner);  // before its start: refused
    house->sdk().DeliverEvents();
    EXPECT_EQ(l.heard, (std::vector<std::string>{"load failed Fallback_Rewarded 1"}));
    l.heard.clear();
    f.Initialize("game-1", false, &l, owner);
    f.Load("Fallback_Rewarded", &l, owner);  // waits for the start
    f.Load("Nope", &l, owner);
    // Delivers the start, which lets the waiting loads go ahead; the 0.6 s after it covers their
    // load time. The unknown placement is also reported after "init", not from inside Load.
    Advance(0.0);
    Advance(0.6);
    EXPECT_EQ(l.heard, (std::vector<std::string>{"init", "loaded Fallback_Rewarded", "load failed Nope 3"}));
    l.heard.clear();
    // The placement exists in the config but has nothing loaded, and gets the same code 2 as one
    // whose ad has been used up.
    f.Show("Fallback_Interstitial", &l, owner);  // never loaded
    f.Show("Fallback_Rewarded", &l, owner);
    Advance(0.0);
    EXPECT_EQ(l.heard, (std::vector<std::string>{"show failed Fallback_Interstitial 2", "start Fallback_Rewarded"}));
    ASSERT_NE(house->fullScreen(), nullptr);
    EXPECT_TRUE(house->fullScreen()->fromFallback);
    house->ClickFullScreen();
    // The click leaves the ad on screen. Closing after 1 s of a 5 s video counts as skipped.
    Advance(1.0);
    house->CloseFullScreen();  // early: skipped
    Advance(0.0);
    EXPECT_EQ(l.heard.back(), "complete Fallback_Rewarded SKIPPED");
    EXPECT_EQ(l.heard[l.heard.size() - 2], "click Fallback_Rewarded");
    f.Show("Fallback_Rewarded", &l, owner);  // shown once: not ready again until reloaded
    Advance(0.0);
    EXPECT_EQ(l.heard.back(), "show failed Fallback_Rewarded 2");
    f.Load("Fallback_Rewarded", &l, owner);
    Advance(0.6);
    f.Show("Fallback_Rewarded", &l, owner);
    // 6 s covers the whole 5 s video, so this close reports completion.
    Advance(6.0);
    house->CloseFullScreen();
    Advance(0.0);
    EXPECT_EQ(l.heard.back(), "complete Fallback_Rewarded COMPLETED");
}

TEST_F(Net, ConsentIsAskedOnceAndKeptInTheStore) {
    ConsentManager& c = house->consent();
    EXPECT_EQ(c.status(), ConsentStatus::Unknown);
    EXPECT_FALSE(c.CanRequestAds());
    int answered = 0;
    // Success adds 1 and an error adds 100, so one number shows both how many answers came and
    // whether any of them failed.
    c.GatherConsent(owner, [&](const std::string* e) { answered += e == nullptr ? 1 : 100; });
    EXPECT_TRUE(house->consentFormOpen());
    EXPECT_EQ(c.status(), ConsentStatus::Required);
    Advance(5.0);
    EXPECT_EQ(answered, 0);  // waits for the player
    // Refusing personalised ads is still an answer: consent counts as obtained and ads may be
    // requested. The refusal is stored as 2, and agreement as 1.
    house->AnswerConsent(false);
    Advance(0.0);
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(house->consentFormOpen());
    EXPECT_EQ(c.status(), ConsentStatus::Obtained);
    EXPECT_EQ(c.choice(), ConsentChoice::NotPersonalised);
    EXPECT_TRUE(c.CanRequestAds());
    EXPECT_EQ(PlayerPrefs::GetInt(HouseAds::kConsentKey), 2);
    // The next run: known at once, no form.
    Make(house->config());
    // The new network shares nothing with the old one but its config and the store, so this status
    // comes from the stored 2.
    EXPECT_EQ(house->consent().status(), ConsentStatus::Obtained);
    house->consent().GatherConsent(owner, [&](const std::string*) { ++answered; });
    EXPECT_FALSE(house->consentFormOpen());
    Advance(0.0);
    EXPECT_EQ(answered, 2);
    // The privacy form changes it, or keeps it when closed.
    house->consent().ShowPrivacyOptionsForm(owner, [&](const std::string* e) { answered += e == nullptr ? 1 : 100; });
    EXPECT_TRUE(house->privacyFormOpen());
    house->AnswerPrivacyForm(true);
    Advance(0.0);
    EXPECT_EQ(PlayerPrefs::GetInt(HouseAds::kConsentKey), 1);
    house->consent().ShowPrivacyOptionsForm(owner, [&](const std::string*) { ++answered; });
    // nullopt stands for closing the form without a choice. The callback still runs, and the
    // stored 1 stays.
    house->AnswerPrivacyForm(std::nullopt);
    Advance(0.0);
    EXPECT_EQ(PlayerPrefs::GetInt(HouseAds::kConsentKey), 1);
    // Two consent requests and two privacy forms, each answered once and without an error.
    EXPECT_EQ(answered, 4);
}

TEST_F(Net, ConsentEdgeCases) {
    // A damaged stored answer is asked again; no answer yet: the privacy form reports an error.
    PlayerPrefs::SetInt(HouseAds::kConsentKey, 7);
    EXPECT_EQ(house->consent().choice(), ConsentChoice::None);
    std::string error;
    // No form opens, but the error still comes through the queue and not from inside the call.
    house->consent().ShowPrivacyOptionsForm(owner, [&](const std::string* e) { error = e ? *e : ""; });
    EXPECT_FALSE(house->privacyFormOpen());
    Advance(0.0);
    EXPECT_FALSE(error.empty());
    // Without a consent requirement ads may be requested at once.
    HouseAdsConfig c = house->config();
    c.consentRequired = false;
    Make(c);
    // The damaged 7 is still in the store, and without the requirement it has no influence on the
    // status.
    EXPECT_EQ(house->consent().status(), ConsentStatus::NotRequired);
    EXPECT_TRUE(house->consent().CanRequestAds());
    bool done = false;
    house->consent().GatherConsent(owner, [&](const std::string* e) { done = e == nullptr; });
    EXPECT_FALSE(house->consentFormOpen());
    Advance(0.0);
    EXPECT_TRUE(done);
}

TEST_F(Net, ResultsForAGoneOwnerAreDropped) {
    Start();
    // Separate from the fixture's owner so that it can go away alone.
    auto listenerOwner = std::make_shared<int>(1);
    int calls = 0;
    house->sdk().LoadRewarded("unit-r", {}, listenerOwner, [&](std::shared_ptr<RewardedAd>, const AdError*) { ++calls; });
    auto view = house->sdk().CreateBannerView("unit-b", AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Top);
    view->events.owner = listenerOwner;
    view->events.OnBannerAdLoaded = [&] { ++calls; };
    view->LoadAd({});
    // Both loads are still pending here. The 1.0 s that follows is long enough for both, so
    // silence means they were dropped and not merely late.
    listenerOwner.reset();  // the component that asked is gone
    Advance(1.0);
    EXPECT_EQ(calls, 0);
    // A banner view nobody holds any more leaves the screen.
    view->Show();
    EXPECT_EQ(house->banners().size(), 1u);
    view.reset();
    Advance(0.0);  // queued news of it is dropped with its owner, and the view goes with it
    EXPECT_TRUE(house->banners().empty());
}

TEST_F(Net, HandlesOutliveTheNetworkQuietly) {
    // The other tests reach the service through `house`; only after Install does the global
    // Services::ads() return it.
    house->Install();
    EXPECT_EQ(Services::ads(), &house->sdk());
    Start();
    auto ad = LoadRewarded();
    auto view = house->sdk().CreateBannerView("unit-b", AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Top);
    // Both handles are still held but have no network behind them. Each call below must do
    // nothing, and the fixture's own reset in TearDown then finds an empty pointer.
    house.reset();
    EXPECT_EQ(Services::ads(), nullptr);  // uninstalled with it
    EXPECT_FALSE(ad->CanShowAd());
    ad->Show([](const AdReward&) {});
    view->LoadAd({});
    view->Show();
    EXPECT_FALSE(view->isVisible());
    view.reset();
}

TEST_F(Net, ClicksOpenOnlyACheckedCreativeLink) {
    HouseAdsConfig c;
    HouseCreative good = creative("good", {AdFormat::Banner});
    // The space and the newline around the link are trimmed before it is opened, as the recorded
    // address shows.
    good.link = " https://promo.test/x\n";
    HouseCreative bad = creative("bad", {AdFormat::Interstitial});
    // A link with a file scheme is refused. The refusal shows up as a log line at the click, and
    // the ad itself loads and shows as usual.
    bad.link = "file:///etc/passwd";
    c.creatives = {good, bad};
    Make(c);
    Start();
    auto view = house->sdk().CreateBannerView("unit-b", AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Top);
    int clicks = 0;
    view->events.owner = owner;
    view->events.OnAdClicked = [&] { ++clicks; };
    view->LoadAd({});
    Advance(1.0);
    view->Show();
    house->ClickBanner(house->shownBanner()->id);
    auto ad = LoadInterstitial();
    ad->Show();
    // Created just before the click, so the message found below comes from the click and not from
    // loading the creative.
    LogCapture log;
    house->ClickFullScreen();
    Advance(0.0);
    // Only the banner has a click handler, so the interstitial's click adds nothing here.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(links.opened(), std::vector<std::string>{"https://promo.test/x"});
    EXPECT_TRUE(log.contains("creative 'bad' has an unusable link"));
}

// A "game:" link goes to the game, never to the browser; the full-screen ad then closes when it
// may: an interstitial once its close button is up, a rewarded video once it has paid.
TEST_F(Net, GameLinksGoToTheGameAndCloseTheAdWhenItMayClose) {
    HouseAdsConfig c;
    // One creative serves all three formats, so every click below leads to the same place.
    HouseCreative promo = creative("promo", {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}, 5.0f);
    promo.link = "game:garage";
    c.creatives = {promo};
    c.loadSeconds = 0.5f;
    c.interstitialCloseSeconds = 2.0f;
    Make(c);
    std::vector<std::string> places;
    // Copies the text, because a string_view does not keep alive what it points at.
    house->SetGameLinkHandler([&](std::string_view place) { places.emplace_back(place); });
    Start();

    auto view = house->sdk().CreateBannerView("unit-b", AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Top);
    view->events.owner = owner;
    view->LoadAd({});
    Advance(1.0);
    view->Show();
    house->ClickBanner(house->shownBanner()->id);
    // Checked with no delivery in between: the handler runs inside the click, unlike the ad
    // events.
    EXPECT_EQ(places, std::vector<std::string>{"garage"});
    EXPECT_TRUE(links.opened().empty());

    struct Case {
        const char* name;
        bool rewarded;
        double watched;  // seconds before the click
        bool closes;
    };
    // The limits are 2 s for the interstitial's close button and 5 s for the rewarded video. The
    // times lie on either side: 1.0 and 2.5, then 2.0 and 5.5.
    const Case cases[] = {
        {"interstitial before its close button", false, 1.0, false},
        {"interstitial with its close button up", false, 2.5, true},
        {"rewarded before it has paid", true, 2.0, false},
        {"rewarded that has paid", true, 5.5, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        places.clear();
        int rewards = 0;
        if (k.rewarded) {
            // The handle dies at the end of this block while the ad is on screen. Unlike a banner,
            // a full-screen ad stays up without it and still pays its reward.
            auto ad = LoadRewarded();
            ASSERT_TRUE(ad);
            ad->Show([&](const AdReward&) { ++rewards; });
        } else {
            auto ad = LoadInterstitial();
            ASSERT_TRUE(ad);
            ad->Show();
        }
        Advance(k.watched);
        house->ClickFullScreen();
        Advance(0.0);
        EXPECT_EQ(places, std::vector<std::string>{"garage"});
        EXPECT_EQ(house->fullScreen() == nullptr, k.closes);
        if (house->fullScreen() != nullptr) {
            // The click left the ad open, so it is finished by hand. 6 s more is enough for both
            // kinds: 1 + 6 passes the 2 s button and 2 + 6 passes the 5 s video. The next case
            // then finds the screen free.
            Advance(6.0);
            house->CloseFullScreen();
            Advance(0.0);
        }
        ASSERT_EQ(house->fullScreen(), nullptr);
        EXPECT_EQ(rewards, k.rewarded ? 1 : 0);  // the click never costs the reward
    }
    EXPECT_TRUE(links.opened().empty());
}

TEST_F(Net, InspectorListsTheUnits) {
    Start();
    auto view = house->sdk().CreateBannerView("unit-b", AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Bottom);
    view->events.owner = owner;
    view->LoadAd({});
    Advance(1.0);
    bool opened = false;
    // The inspector is open as soon as this returns. The callback comes with the next delivery,
    // and a null error means success.
    house->sdk().OpenAdInspector(owner, [&](const AdError* e) { opened = e == nullptr; });
    EXPECT_TRUE(house->inspectorOpen());
    Advance(0.0);
    EXPECT_TRUE(opened);
    std::string all;
    for (const std::string& l : house->InspectorLines()) all += l + "\n";
    EXPECT_NE(all.find("ads service: started"), std::string::npos) << all;
    // The view was loaded but never shown, hence "hidden", and "a" is the first creative in the
    // rotation.
    EXPECT_NE(all.find("banner unit-b at the bottom: a, hidden"), std::string::npos) << all;
    house->CloseInspector();
    EXPECT_FALSE(house->inspectorOpen());
}

TEST(SettingsFile, ReadsTypesAndDropsComments) {
    // Names that begin with an underscore are dropped at every depth tried here: the root keeps 6
    // of its 7 members and "o" keeps 1 of 2.
    const SettingsLoad l = ParseSettings(R"({"_c": 1, "s": "x", "i": 3, "n": 2.5, "b": true, "a": [1, "y"], "o": {"_k": 0, "k": null}})", "f.json");
    ASSERT_TRUE(l.ok()) << l.error;
    ASSERT_EQ(l.root.members.size(), 6u);
    EXPECT_EQ(l.root.find("_c"), nullptr);
    EXPECT_EQ(l.root.find("s")->string, "x");
    // 3 is kept as an integer, while 2.5 is a number only, so code that needs whole values can
    // tell them apart.
    EXPECT_TRUE(l.root.find("i")->isInteger());
    EXPECT_EQ(l.root.find("i")->integer, 3);
    EXPECT_FALSE(l.root.find("n")->isInteger());
    EXPECT_DOUBLE_EQ(l.root.find("n")->number, 2.5);
    EXPECT_TRUE(l.root.find("b")->boolean);
    EXPECT_EQ(l.root.find("a")->items.size(), 2u);
    EXPECT_STREQ(l.root.find("a")->items[1].typeName(), "string");
    EXPECT_EQ(l.root.find("o")->members.size(), 1u);
    // An explicit null stays as a member of type null, which differs from a missing name, where
    // find returns a null pointer.
    EXPECT_STREQ(l.root.find("o")->find("k")->typeName(), "null");
    const SettingsLoad bad = ParseSettings("{\"a\": }", "broken.json");
    EXPECT_FALSE(bad.ok());
    // The second argument of ParseSettings is used as a label, so the error says which file is
    // broken.
    EXPECT_NE(bad.error.find("broken.json"), std::string::npos);
    // A file that cannot be read comes back as a failed load, in the same form as a parse error.
    EXPECT_FALSE(ReadSettingsFile(testing::TempDir() + "/none/x.json").ok());
}
