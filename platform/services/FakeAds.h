#pragma once
// Scripted ads services for tests: an ads SDK, a consent manager and a fallback ads service whose
// outcomes the test sets beforehand, which record every call made to them, and which hand their
// results over in DeliverEvents() like the real services (never from inside the call). Results
// of a call are queued at once and arrive at the next DeliverEvents (the next frame with a
// ServicesSystem). Install() makes them the current Services.
#include "platform/services/AdsSdk.h"
#include "platform/services/ConsentManager.h"
#include "platform/services/FallbackAds.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lap {

// The outcome of one load: an ad, or an error with this code and message.
struct FakeLoadOutcome {
    bool fill = true;
    int code = AdErrorCode::NoFill;
    std::string message = "no fill";
    static FakeLoadOutcome Fill() { return {}; }
    static FakeLoadOutcome Fail(int code = AdErrorCode::NoFill, std::string message = "no fill") {
        return {false, code, std::move(message)};
    }
};

class FakeBannerView final : public BannerView {
public:
    FakeBannerView(std::string unit, AdSize size, AdPosition pos, AdEventQueue& q, std::deque<FakeLoadOutcome>& outcomes)
        : unit_(std::move(unit)), size_(size), position_(pos), queue_(q), outcomes_(outcomes) {}
    void LoadAd(const AdRequest&) override;
    void Show() override { visible_ = !destroyed_; ++shows; }
    void Hide() override { visible_ = false; ++hides; }
    void Destroy() override { destroyed_ = true, visible_ = false; }
    AdPosition position() const override { return position_; }
    const std::string& adUnitId() const override { return unit_; }
    ResponseInfo GetResponseInfo() const override { return {"fake", "fake-banner", unit_}; }
    bool isLoaded() const override { return loaded_; }
    bool isVisible() const override { return visible_; }
    bool isDestroyed() const override { return destroyed_; }
    AdSize size() const { return size_; }
    int loads = 0, shows = 0, hides = 0;

private:
    std::string unit_;
    AdSize size_;
    AdPosition position_;
    AdEventQueue& queue_;
    std::deque<FakeLoadOutcome>& outcomes_;
    bool loaded_ = false, visible_ = false, destroyed_ = false;
};

// An interstitial or rewarded ad of the fake SDK.
class FakeFullScreenAd {
public:
    std::string unit;
    bool rewarded = false;
    bool shown = false;
    bool destroyed = false;
    bool closed = false;
    FullScreenEvents* events = nullptr;           // the handle's event slots (null once it is gone)
    std::function<void(const AdReward&)> onReward;
    std::shared_ptr<void> keepAlive;               // the handle, while it is on screen
};

class FakeAdsSdk final : public AdsSdk {
public:
    ~FakeAdsSdk() override;  // lets go of an ad still on screen
    // ---- script -------------------------------------------------------------------------------
    std::deque<bool> initOutcomes;  // next Initialize results (true: started); empty: started
    std::deque<FakeLoadOutcome> bannerLoads, interstitialLoads, rewardedLoads;  // empty: fill
    AdReward reward{10.0, "coins"};
    bool inspectorFails = false;

    // ---- record -------------------------------------------------------------------------------
    std::vector<std::string> calls;  // "Initialize", "CreateBannerView(unit,top)", "LoadRewarded(unit)", ...
    int initializeCalls = 0;
    bool pauseOnBackground = false;
    bool eventsOnMainThread = false;
    std::vector<std::shared_ptr<FakeBannerView>> banners;
    std::vector<std::shared_ptr<FakeFullScreenAd>> fullScreenAds;  // every ad made, in load order
    int count(const std::string& call) const;  // calls starting with `call`

    // ---- drive the ad on screen -----------------------------------------------------------------
    // The full-screen ad shown and not yet closed (null when none).
    FakeFullScreenAd* onScreen() const;
    // Ends it: a rewarded ad watched to the end grants its reward first; then it closes.
    bool FinishShown(bool watchedToEnd = true);
    bool ClickShown();

    // ---- AdsSdk ---------------------------------------------------------------------------------
    void SetAppPauseOnBackground(bool pause) override { pauseOnBackground = pause; }
    void SetRaiseAdEventsOnMainThread(bool mainThread) override { eventsOnMainThread = mainThread; }
    void Initialize(AdOwnerToken owner, InitializeCallback done) override;
    bool isInitialized() const override { return started_; }
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;
    void LoadInterstitial(const std::string& adUnitId, const AdRequest& request, AdOwnerToken owner,
                          InterstitialLoadCallback done) override;
    void LoadRewarded(const std::string& adUnitId, const AdRequest& request, AdOwnerToken owner,
                      RewardedLoadCallback done) override;
    void OpenAdInspector(AdOwnerToken owner, AdInspectorCallback done) override;
    void DeliverEvents() override { queue.Deliver(); }

    AdEventQueue queue;

private:
    bool started_ = false;
};

class FakeConsent final : public ConsentManager {
public:
    // ---- script and state -------------------------------------------------------------------------
    ConsentStatus state = ConsentStatus::Unknown;
    ConsentChoice answer = ConsentChoice::None;
    // What gathering leads to: the status and choice afterwards, or an error text.
    ConsentStatus statusAfterGather = ConsentStatus::Obtained;
    ConsentChoice choiceAfterGather = ConsentChoice::Personalised;
    std::optional<std::string> gatherError;
    std::optional<std::string> privacyError;
    bool holdGather = false;  // true: gathering waits for Answer()

    int gatherCalls = 0;
    int privacyCalls = 0;

    // Completes a held gathering now (queued like every result).
    void Answer();

    ConsentStatus status() const override { return state; }
    ConsentChoice choice() const override { return answer; }
    bool CanRequestAds() const override { return state == ConsentStatus::Obtained || state == ConsentStatus::NotRequired; }
    bool PrivacyOptionsRequired() const override { return answer != ConsentChoice::None; }
    void GatherConsent(AdOwnerToken owner, ConsentCallback done) override;
    void ShowPrivacyOptionsForm(AdOwnerToken owner, ConsentCallback done) override;
    void DeliverEvents() override { queue.Deliver(); }

    AdEventQueue queue;

private:
    std::vector<std::pair<AdOwnerToken, ConsentCallback>> held_;
};

class FakeFallbackAds final : public FallbackAdsService {
public:
    // ---- script -------------------------------------------------------------------------------
    bool supported = true;
    bool initFails = false;
    std::map<std::string, std::deque<bool>> loadOutcomes;  // per placement; empty: loaded

    // ---- record -------------------------------------------------------------------------------
    std::vector<std::string> calls;  // "Initialize(id)", "Load(placement)", "Show(placement)"
    std::string gameId;
    bool testMode = true;
    std::map<std::string, bool> ready;       // placement -> loaded and not shown
    std::optional<std::string> onScreen;     // placement shown and not finished
    int count(const std::string& call) const;

    // Ends the placement on screen with this completion state.
    bool FinishShown(ShowCompletionState state);

    bool isSupported() const override { return supported; }
    bool isInitialized() const override { return started_; }
    void Initialize(const std::string& gameId, bool testMode, FallbackInitListener* listener, AdOwnerToken owner) override;
    void Load(const std::string& placementId, FallbackLoadListener* listener, AdOwnerToken owner) override;
    void Show(const std::string& placementId, FallbackShowListener* listener, AdOwnerToken owner) override;
    void DeliverEvents() override { queue.Deliver(); }

    AdEventQueue queue;

private:
    bool started_ = false;
    FallbackShowListener* showListener_ = nullptr;
    AdOwnerToken showOwner_;
};

// The three together, installed as the current services while alive.
struct FakeAds {
    FakeAdsSdk sdk;
    FakeConsent consent;
    FakeFallbackAds fallback;
    void Install();
    ~FakeAds();
};

}  // namespace lap
