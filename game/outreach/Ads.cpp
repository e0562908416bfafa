/*
 * Keeps one ad manager across scene loads and runs banner, interstitial and rewarded ads through
 * the main ads service, with a second service as fallback for the two full-screen kinds. Awake
 * settles which instance is kept; Start then sets up the services, consent and the first loads. A
 * successful full-screen load fills a member, the show methods use that member if it can show and
 * otherwise turn to the fallback, and closing a shown ad requests its replacement. Results arrive
 * in callbacks and listener methods of this object, and both reward paths end in
 * creditVideoReward.
 */
#include "game/outreach/Ads.h"

#include "game/outreach/DeveloperInfo.h"
#include "game/outreach/RewardItems.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdsSdk.h"
#include "platform/services/ConsentManager.h"
#include "platform/services/FallbackAds.h"
#include "platform/services/ServicesSystem.h"

#include <fmt/format.h>

namespace lap::game {

namespace {
// The one instance that Awake keeps; later copies find it here and remove themselves.
Ref<Ads> gInstance;

// Log texts of the three formats ("F" in the log table).
constexpr const char* kBanner = "Banner view";
constexpr const char* kInterstitial = "Interstitial ad";
constexpr const char* kRewarded = "Rewarded ad";
}  // namespace

// Rewards are credited only while this is 1; the main and the fallback reward path both test it.
int32_t Ads::videoAds = 1;
// Three states: empty means not started or failed, false means initialization is running, true
// means it completed.
std::optional<bool> Ads::_isInitialized;
int32_t Ads::adsNumber = 0;

Ads::Ads() = default;
Ads::~Ads() = default;

// Null until the first Awake and again after ResetProcessState, so callers have to check it.
Ads* Ads::GetInstance() { return gInstance.get(); }

// Afterwards the former kept object fails isKeptInstance, and the next Ads to run Awake takes its
// place.
void Ads::ResetProcessState() {
    gInstance.reset();
    videoAds = 1;
    _isInitialized.reset();
    adsNumber = 0;
}

bool Ads::isKeptInstance() const { return !removed_ && gInstance.get() == this; }

// A controller set on this object wins over the one from Services; the result can be null, so each
// caller checks it.
ConsentManager* Ads::consentController() const {
    return _consentController != nullptr ? _consentController : Services::consent();
}

void Ads::PrintDebugLog(const std::string& debugInfo) const {
    if (DebugLogOn) Log::Info("Debug LOG: {}", debugInfo);
}

// With DebugLogOn set the text appears twice, once as debug output and once as an error; the error
// line does not depend on the flag.
void Ads::logError(const std::string& text) const {
    PrintDebugLog(text);
    Log::Error("{}", text);
}

// ---- creation and start-up ------------------------------------------------------------------------

void Ads::Awake() {
    // Comes first because the load methods read their ad settings from devInfo; a value that is
    // already set is kept.
    if (!devInfo) devInfo = DeveloperInfo::Shared();
    Ads* kept = gInstance.get();
    // A scene that brings its own Ads object makes the kept instance request fresh ads before the
    // copy goes away.
    if (kept != nullptr) kept->ReloadAds();
    if (kept != nullptr && kept != this) {
        // Marks the copy before it is destroyed, so that OnDestroy and isKeptInstance can tell it
        // from the kept instance.
        removed_ = true;
        Destroy(&gameObject());
        return;
    }
    gInstance = this;
    DontDestroyOnLoad(&gameObject());
}

void Ads::Start() {
    // A copy that Awake rejected stops here, and startedUp_ keeps the sequence below from running
    // twice on the kept instance.
    if (!isKeptInstance() || startedUp_) return;
    startedUp_ = true;
    if (AdsSdk* sdk = Services::ads()) {
        sdk->SetAppPauseOnBackground(true);
        // The event handlers in this class change members without locking, so the events have to
        // arrive on the main thread.
        sdk->SetRaiseAdEventsOnMainThread(true);
    }
    // If requests are already allowed, initialization need not wait for the consent gathering that
    // follows. The gathering's callback calls InitializeAdNetwork again, which returns early when
    // this first call has started it.
    if (ConsentManager* consent = consentController(); consent != nullptr && consent->CanRequestAds()) InitializeAdNetwork();
    InitializeAdNetworkConsent();
    if (FallbackAdsService* fallback = Services::fallbackAds(); fallback != nullptr && fallback->isSupported())
        fallback->Initialize(devInfo->fallbackAdsAndroid, false, this, lifeToken());
    BannerLoadAd(static_cast<int32_t>(devInfo->bannerPosition));
    InterstitialLoadAd();
    RewardedLoadAd();
}

void Ads::OnDestroy() {
    // The kept instance goes only when the game ends; a removed copy never made any ad.
    if (removed_) return;
    if (_bannerView) _bannerView->Destroy();
    _bannerView.reset();
    _interstitialAd.reset();
    _rewardedAd.reset();
}

// Repeated calls do nothing while a start is running or after it has succeeded. Without an ads
// service the state stays empty, so a later call looks for the service again.
void Ads::InitializeAdNetwork() {
    if (_isInitialized.has_value()) return;
    AdsSdk* sdk = Services::ads();
    if (sdk == nullptr) {
        PrintDebugLog("No ads service in this build; ads stay off.");
        return;
    }
    // Set before the call: if the callback ran inside Initialize, writing false afterwards would
    // overwrite its result.
    _isInitialized = false;
    PrintDebugLog("Initializing the ads service.");
    sdk->Initialize(lifeToken(), [this](const InitializationStatus* status) {
        if (status == nullptr) {
            logError("Ads service initialization failed.");
            _isInitialized.reset();  // the next call starts it again
            return;
        }
        PrintDebugLog("Ads service initialization complete: " + status->description);
        _isInitialized = true;
    });
}

// Gathers consent and, when the answer is in, starts the ads service if requests are allowed.
void Ads::InitializeAdNetworkConsent() {
    PrintDebugLog("Gathering consent for the ads service.");
    ConsentManager* consent = consentController();
    if (consent == nullptr) {
        PrintDebugLog("No consent manager in this build.");
        return;
    }
    consent->GatherConsent(lifeToken(), [this](const std::string* error) {
        // Looked up again instead of captured, since the controller may differ or be gone by the
        // time the answer arrives.
        ConsentManager* c = consentController();
        if (error != nullptr) logError("Failed to gather consent with error: " + *error);
        else if (c != nullptr) PrintDebugLog(std::string("Consent updated: ") + ConsentStatusName(c->status()));
        // Also reached after an error: what decides is whether requests are allowed, not whether
        // this gathering succeeded.
        if (c != nullptr && c->CanRequestAds()) InitializeAdNetwork();
    });
}

// An existing banner view is kept and just loads another ad, while a held interstitial or rewarded
// ad is destroyed and requested anew.
void Ads::ReloadAds() {
    BannerLoadAd(static_cast<int32_t>(devInfo ? devInfo->bannerPosition : DeveloperInfo::BannerPosition::Top));
    InterstitialLoadAd();
    RewardedLoadAd();
}

// ---- banner ------------------------------------------------------------------------------------------

void Ads::BannerCreateView(int32_t position) {
    PrintDebugLog("Creating banner view, in position: " + std::to_string(position));
    positionBanner = position;
    // One view is held at a time: the old one is destroyed before a new one is made, and it is
    // gone even when there is no service to make another.
    if (_bannerView) BannerDestroyAd();
    AdsSdk* sdk = Services::ads();
    if (sdk == nullptr) return;
    // A position other than Top, whatever its value, gives Bottom.
    const AdPosition at = position == static_cast<int32_t>(DeveloperInfo::BannerPosition::Top) ? AdPosition::Top : AdPosition::Bottom;
    _bannerView = sdk->CreateBannerView(devInfo->adAndroidBanner, AdSize::AnchoredAdaptiveFullWidth(), at);
    BannerEvents& ev = _bannerView->events;
    ev.owner = lifeToken();
    // Held weakly because the handler is stored inside the view itself; a shared pointer here
    // would form a cycle and keep a replaced view alive.
    const std::weak_ptr<BannerView> self = _bannerView;
    ev.OnBannerAdLoaded = [this, self] {
        std::shared_ptr<BannerView> view = self.lock();
        if (!view || view != _bannerView) return;  // a view replaced since: its late news is stale
        PrintDebugLog(std::string("Banner view loaded an ad with response : ") + view->GetResponseInfo().ToString());
        // A loaded banner is shown at once, whatever the scene; AdBreaks hides it in its next
        // Update when the active scene is not a banner scene.
        BannerShowAd();
    };
    ev.OnBannerAdLoadFailed = [this](const AdError& error) {
        logError(std::string(kBanner) + " failed to load an ad with error : " + error.ToString());
    };
    ev.OnAdPaid = [this](const AdValue& v) { PrintDebugLog(fmt::format("{} paid {} {}.", kBanner, v.value, v.currencyCode)); };
    ev.OnAdImpressionRecorded = [this] { PrintDebugLog(std::string(kBanner) + " recorded an impression."); };
    ev.OnAdClicked = [this] { PrintDebugLog(std::string(kBanner) + " was clicked."); };
    ev.OnAdFullScreenContentOpened = [this] { PrintDebugLog(std::string(kBanner) + " full screen content opened."); };
    ev.OnAdFullScreenContentClosed = [this] { PrintDebugLog(std::string(kBanner) + " full screen content closed."); };
    PrintDebugLog("Banner view created.");
}

void Ads::BannerLoadAd(int32_t position) {
    // The position is read only when there is no view, so moving an existing banner takes
    // BannerChangePosition. If no view could be made, nothing is loaded.
    if (!_bannerView) BannerCreateView(position);
    PrintDebugLog("Loading banner ad.");
    if (_bannerView) _bannerView->LoadAd(AdRequest{});
}

// The position is fixed when a view is created, so a move means a new view. BannerLoadAd then
// finds that view and only has to load it.
void Ads::BannerChangePosition(int32_t position) {
    BannerCreateView(position);
    BannerLoadAd(position);
}

void Ads::BannerShowAd() {
    if (!_bannerView) return;
    PrintDebugLog("Showing banner view.");
    _bannerView->Show();
}

// Keeps the view, unlike BannerDestroyAd, so BannerShowAd can bring it back without creating
// another.
void Ads::BannerHideAd() {
    if (!_bannerView) return;
    PrintDebugLog("Hiding banner view.");
    _bannerView->Hide();
}

void Ads::BannerDestroyAd() {
    if (!_bannerView) return;
    PrintDebugLog("Destroying banner view.");
    _bannerView->Destroy();
    // With the member empty, the loaded handler's comparison fails for the old view, so a load
    // that finishes late cannot show it.
    _bannerView.reset();
}

// ---- interstitial ------------------------------------------------------------------------------------

void Ads::InterstitialDestroyAd() {
    if (!_interstitialAd) return;
    PrintDebugLog("Destroying interstitial ad.");
    _interstitialAd->Destroy();
    _interstitialAd.reset();
}

// Drops the held ad first, so until the new load succeeds InterstitialShowAd turns to the
// fallback. The result arrives later in the callback, not when this method returns.
void Ads::InterstitialLoadAd() {
    if (_interstitialAd) InterstitialDestroyAd();
    PrintDebugLog("Loading interstitial ad.");
    if (AdsSdk* sdk = Services::ads()) {
        sdk->LoadInterstitial(devInfo->adAndroidInterstitial, AdRequest{}, lifeToken(),
                              [this](std::shared_ptr<InterstitialAd> ad, const AdError* error) {
                                  // Both failure cases return before the member is set, so a
                                  // failed load never stores an ad.
                                  if (error != nullptr) {
                                      logError(std::string(kInterstitial) + " failed to load an ad with error : " + error->ToString());
                                      return;
                                  }
                                  if (!ad) {
                                      logError("Unexpected error: Interstitial load event fired with null ad and null error.");
                                      return;
                                  }
                                  PrintDebugLog(std::string("Interstitial ad loaded with response : ") + ad->GetResponseInfo().ToString());
                                  // From here InterstitialShowAd can use the ad; the handlers are
                                  // attached to this ad object, so each newly loaded ad needs its
                                  // own set.
                                  _interstitialAd = ad;
                                  FullScreenEvents& ev = ad->events;
                                  ev.owner = lifeToken();
                                  ev.OnAdPaid = [this](const AdValue& v) {
                                      PrintDebugLog(fmt::format("{} paid {} {}.", kInterstitial, v.value, v.currencyCode));
                                  };
                                  ev.OnAdImpressionRecorded = [this] { PrintDebugLog(std::string(kInterstitial) + " recorded an impression."); };
                                  ev.OnAdClicked = [this] { PrintDebugLog(std::string(kInterstitial) + " was clicked."); };
                                  ev.OnAdFullScreenContentOpened = [this] {
                                      PrintDebugLog(std::string(kInterstitial) + " full screen content opened.");
                                  };
                                  // Closing one ad requests the next, so a later show does not
                                  // have to begin with a load.
                                  ev.OnAdFullScreenContentClosed = [this] {
                                      InterstitialLoadAd();
                                      PrintDebugLog(std::string(kInterstitial) + " full screen content closed.");
                                  };
                                  ev.OnAdFullScreenContentFailed = [this](const AdError& e) {
                                      logError(std::string(kInterstitial) + " failed to open full screen content with error : " + e.ToString());
                                  };
                              });
    }
    // Requested alongside the main ad and not only after its failure, so the fallback can already
    // be loaded when the main ad is not ready.
    if (FallbackAdsService* fallback = Services::fallbackAds()) fallback->Load(Android_Interstitial, this, lifeToken());
}

void Ads::InterstitialShowAd() {
    if (_interstitialAd && _interstitialAd->CanShowAd()) {
        PrintDebugLog("Showing interstitial ad.");
        _interstitialAd->Show();
        // Returning here keeps one request from putting up an ad from each service.
        return;
    }
    logError("Interstitial ad is not ready yet.");
    if (FallbackAdsService* fallback = Services::fallbackAds()) fallback->Show(Android_Interstitial, this, lifeToken());
}

// ---- rewarded ------------------------------------------------------------------------------------------

void Ads::RewardedDestroyAd() {
    if (!_rewardedAd) return;
    PrintDebugLog("Destroying rewarded ad.");
    _rewardedAd->Destroy();
    _rewardedAd.reset();
}

// Follows the same course as InterstitialLoadAd. While the new ad is loading there is no held one,
// so IsReadyVideo answers from the fallback's state alone.
void Ads::RewardedLoadAd() {
    if (_rewardedAd) RewardedDestroyAd();
    PrintDebugLog("Loading rewarded ad.");
    if (AdsSdk* sdk = Services::ads()) {
        sdk->LoadRewarded(devInfo->adAndroidRewarded, AdRequest{}, lifeToken(),
                          [this](std::shared_ptr<RewardedAd> ad, const AdError* error) {
                              if (error != nullptr) {
                                  logError(std::string(kRewarded) + " failed to load an ad with error : " + error->ToString());
                                  return;
                              }
                              if (!ad) {
                                  logError("Unexpected error: Rewarded load event fired with null ad and null error.");
                                  return;
                              }
                              PrintDebugLog(std::string("Rewarded ad loaded with response : ") + ad->GetResponseInfo().ToString());
                              // Makes IsReadyVideo depend on this ad's CanShowAd from now on, with
                              // the fallback state used only when that is false.
                              _rewardedAd = ad;
                              FullScreenEvents& ev = ad->events;
                              ev.owner = lifeToken();
                              ev.OnAdPaid = [this](const AdValue& v) {
                                  PrintDebugLog(fmt::format("{} paid {} {}.", kRewarded, v.value, v.currencyCode));
                              };
                              ev.OnAdImpressionRecorded = [this] { PrintDebugLog(std::string(kRewarded) + " recorded an impression."); };
                              ev.OnAdClicked = [this] { PrintDebugLog(std::string(kRewarded) + " was clicked."); };
                              ev.OnAdFullScreenContentOpened = [this] {
                                  PrintDebugLog(std::string(kRewarded) + " full screen content opened.");
                              };
                              ev.OnAdFullScreenContentClosed = [this] {
                                  RewardedLoadAd();
                                  PrintDebugLog(std::string(kRewarded) + " full screen content closed.");
                              };
                              ev.OnAdFullScreenContentFailed = [this](const AdError& e) {
                                  logError(std::string(kRewarded) + " failed to open full screen content with error : " + e.ToString());
                              };
                          });
    }
    if (FallbackAdsService* fallback = Services::fallbackAds()) fallback->Load(Android_Rewarded, this, lifeToken());
}

void Ads::RewardedShowAd() {
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        // Written directly to the log, so this line appears even with DebugLogOn off.
        Log::Info("Showing rewarded ad.");
        // The credit hangs on the reward callback and not on the ad closing, so a video that ends
        // without granting a reward pays nothing.
        _rewardedAd->Show([this](const AdReward& reward) {
            PrintDebugLog(fmt::format("Rewarded ad granted a reward: {0} {1}", reward.amount, reward.type));
            // With any other value the reward is logged but not credited. The amount and type
            // reported by the service are used only for the log line.
            if (videoAds == 1) creditVideoReward();
        });
        return;
    }
    PrintDebugLog("Rewarded ad is not ready yet.");
    // A reward from this route does not pass through the callback above; it is credited in
    // OnFallbackShowComplete.
    if (FallbackAdsService* fallback = Services::fallbackAds()) fallback->Show(Android_Rewarded, this, lifeToken());
}

// Does not test videoAds itself; both callers do so before they get here.
void Ads::creditVideoReward() {
    // The reward buttons of the current scene credit it (and refresh the menu's money); when the
    // scene changed during the video there are none, and the same reward is credited directly.
    if (RewardItems* rewards = FindObjectOfType<RewardItems>()) rewards->Reward();
    else RewardItems::CreditVideoReward();
}

// Refreshes isVideoReady and returns it. For example, with no rewarded ad held and the fallback's
// last report a successful load, isFallbackReady is true and so is the result; after a failed
// fallback load it is false.
bool Ads::IsReadyVideo() {
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        isVideoReady = true;
        return true;
    }
    isVideoReady = isFallbackReady;
    return isVideoReady;
}

// Goes straight to the fallback's rewarded placement, even when a main rewarded ad is ready to
// show.
void Ads::RewardedFallbackShow() {
    if (FallbackAdsService* fallback = Services::fallbackAds()) fallback->Show(Android_Rewarded, this, lifeToken());
}

// ---- inspector and privacy ---------------------------------------------------------------------------

void Ads::OpenAdInspector() {
    PrintDebugLog("Opening ad Inspector.");
    AdsSdk* sdk = Services::ads();
    if (sdk == nullptr) return;
    // A null error in the callback means success.
    sdk->OpenAdInspector(lifeToken(), [this](const AdError* error) {
        if (error == nullptr) PrintDebugLog("Ad Inspector opened successfully.");
        else logError("Ad Inspector failed to open with error: " + error->ToString());
    });
}

// Without a consent manager nothing happens; otherwise the outcome of the form is only logged
// here.
void Ads::OpenPrivacyOptions() {
    ConsentManager* consent = consentController();
    if (consent == nullptr) return;
    consent->ShowPrivacyOptionsForm(lifeToken(), [this](const std::string* error) {
        if (error == nullptr) PrintDebugLog("Privacy form opened successfully.");
        else logError("Failed to show consent privacy form with error: " + *error);
    });
}

// ---- fallback service listener --------------------------------------------------------------------------

void Ads::OnInitializationComplete() {}
void Ads::OnInitializationFailed(FallbackInitError, const std::string&) {}
// Kept for IsReadyVideo, which reads it when the main rewarded ad cannot be shown.
void Ads::OnFallbackAdLoaded(const std::string&) { isFallbackReady = true; }
void Ads::OnFallbackAdFailedToLoad(const std::string&, FallbackLoadError, const std::string&) { isFallbackReady = false; }
void Ads::OnFallbackShowFailure(const std::string&, FallbackShowError, const std::string&) {}
void Ads::OnFallbackShowStart(const std::string&) {}
void Ads::OnFallbackShowClick(const std::string&) {}

void Ads::OnFallbackShowComplete(const std::string& placementId, ShowCompletionState showCompletionState) {
    // All three conditions must hold: a completed interstitial, or a rewarded video that ends in
    // another state than Completed, credits nothing.
    if (videoAds == 1 && placementId == Android_Rewarded && showCompletionState == ShowCompletionState::Completed)
        creditVideoReward();
    // Both placements are requested again whichever one has just finished, and whether or not a
    // reward was credited.
    if (FallbackAdsService* fallback = Services::fallbackAds()) {
        fallback->Load(Android_Interstitial, this, lifeToken());
        fallback->Load(Android_Rewarded, this, lifeToken());
    }
}

}  // namespace lap::game
