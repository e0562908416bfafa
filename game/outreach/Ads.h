#pragma once
// Ads: the game's advertising manager. One instance lives for the whole run (kept across scene
// loads); a later scene's Ads object refreshes the kept one's ads and removes itself. It drives
// the platform's ads SDK (Services::ads()), its consent manager (`_consentController`, default
// Services::consent()) and the fallback ads service (Services::fallbackAds()), all of which
// deliver their events on the main thread between frames.
//
// Start-up (Start of the kept instance): app pause on background and main-thread events; the SDK
// is started when the consent manager allows ad requests, and again after consent is gathered;
// the fallback service is started with devInfo's fallbackAdsAndroid; then banner (at devInfo's
// bannerPosition), interstitial and rewarded ads are loaded. The banner shows itself once loaded;
// interstitial and rewarded ads show on request and reload as soon as they close. When the SDK
// has nothing ready, the fallback service's placement of the same format is shown instead.
// A completed rewarded video (SDK reward callback, or a completed fallback rewarded placement)
// calls Reward of the RewardItems in the current scene while videoAds is 1. With no RewardItems
// in the scene (the scene changed during the video) the same reward is credited directly
// (RewardItems::CreditVideoReward), so a watched video is never lost; each video credits once.
//
// Banner positions are DeveloperInfo::BannerPosition values (Bottom 0, Top 1); any other number
// places the banner at the bottom edge.
//
// Diagnostics: PrintDebugLog writes "Debug LOG: " + text to the log only while DebugLogOn is true;
// lines logged "also as an error" are additionally written at error level whatever the switch.
// The game never waits for an ad: every call returns at once and results arrive later.
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"
#include "platform/services/FallbackAds.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lap {
class BannerView;
class InterstitialAd;
class RewardedAd;
class ConsentManager;
class AdsSdk;
struct AdError;
struct AdReward;
}  // namespace lap

namespace lap::game {

class DeveloperInfo;

class Ads : public Behaviour,
            public FallbackInitListener,
            public FallbackLoadListener,
            public FallbackShowListener {
public:
    Ads();
    ~Ads() override;

    // ---- fields, in declaration order ---------------------------------------------------------
    bool DebugLogOn = false;
    std::shared_ptr<const DeveloperInfo> devInfo;  // null: DeveloperInfo::Shared() at Awake
    std::shared_ptr<BannerView> _bannerView;
    std::shared_ptr<InterstitialAd> _interstitialAd;
    std::shared_ptr<RewardedAd> _rewardedAd;
    int32_t positionBanner = 0;
    std::string Android_Interstitial = "Android_Interstitial";
    std::string Android_Rewarded = "Android_Rewarded";
    std::string iOS_Interstitial = "iOS_Interstitial";
    std::string iOS_Rewarded = "iOS_Rewarded";
    bool isVideoReady = false;
    bool isFallbackReady = false;
    ConsentManager* _consentController = nullptr;  // null: Services::consent() when used

    // ---- process-wide state ---------------------------------------------------------------------
    static Ads* GetInstance();
    static int32_t videoAds;                      // 1: finished rewarded videos are credited
    static std::optional<bool> _isInitialized;    // unset / false (start requested) / true (started)
    static int32_t adsNumber;
    // A fresh run's process-wide state (tests that start several engines in one process).
    static void ResetProcessState();

    // ---- operations -----------------------------------------------------------------------------
    void RewardedShowAd();
    void InterstitialShowAd();
    static void SetAdNumber() { ++adsNumber; }
    static int32_t GetAdNumber() { return adsNumber; }
    static void SetVideoAds(int32_t temp) { videoAds = temp; }
    bool IsReadyVideo();
    void ReloadAds();
    void BannerLoadAd(int32_t position);
    void BannerCreateView(int32_t position);
    void BannerChangePosition(int32_t position);
    void BannerShowAd();
    void BannerHideAd();
    void BannerDestroyAd();
    void InterstitialLoadAd();
    void InterstitialDestroyAd();
    void RewardedLoadAd();
    void RewardedDestroyAd();
    void RewardedFallbackShow();
    void OpenAdInspector();
    void OpenPrivacyOptions();
    void InitializeAdNetwork();
    void InitializeAdNetworkConsent();
    void PrintDebugLog(const std::string& debugInfo) const;

    // ---- fallback service listener ----------------------------------------------------------------
    void OnInitializationComplete() override;
    void OnInitializationFailed(FallbackInitError error, const std::string& message) override;
    void OnFallbackAdLoaded(const std::string& placementId) override;
    void OnFallbackAdFailedToLoad(const std::string& placementId, FallbackLoadError error, const std::string& message) override;
    void OnFallbackShowFailure(const std::string& placementId, FallbackShowError error, const std::string& message) override;
    void OnFallbackShowStart(const std::string& placementId) override;
    void OnFallbackShowClick(const std::string& placementId) override;
    void OnFallbackShowComplete(const std::string& placementId, ShowCompletionState showCompletionState) override;

    // Whether this object is the kept instance (false for a later scene's copy being removed).
    bool isKeptInstance() const;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void creditVideoReward();
    ConsentManager* consentController() const;
    void logError(const std::string& text) const;  // debug line plus the error-level line
    bool removed_ = false;
    bool startedUp_ = false;
};

}  // namespace lap::game
