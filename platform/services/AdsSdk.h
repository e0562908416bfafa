#pragma once
// AdsSdk: the main advertising service the game's Ads manager drives - start-up, a banner view at
// the top or bottom edge, interstitial and rewarded ads loaded by ad unit id and shown on request.
// Implementations: the house-ads network (platform/services/HouseAds.h), which serves the game's
// own promotions drawn by our UI, and the scripted test double (FakeAds.h).
//
// Threading and events: main thread only. Every result and event is queued and handed over in
// DeliverEvents() (between frames, see AdTypes.h), never from inside the call that caused it;
// results for a dead owner are dropped.
//
// Handles: a banner view, interstitial or rewarded ad is a shared handle. Destroy() ends it: it
// is hidden, sends nothing more and cannot be shown. A full-screen ad is shown at most once;
// CanShowAd() is false after that, and a second Show() fails with AdErrorCode::AlreadyUsed.
#include "platform/services/AdTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace lap {

class BannerView {
public:
    virtual ~BannerView() = default;
    BannerEvents events;

    // Requests an ad into this view; the view shows it only after Show() (the game shows it when
    // OnBannerAdLoaded arrives). Loading again replaces the ad in place, at the same position.
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;

    virtual AdPosition position() const = 0;
    virtual const std::string& adUnitId() const = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
    virtual bool isLoaded() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isDestroyed() const = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    FullScreenEvents events;

    virtual bool CanShowAd() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
    virtual const std::string& adUnitId() const = 0;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    FullScreenEvents events;

    virtual bool CanShowAd() const = 0;
    // Shows the ad; onReward runs (queued, like every event) once the player has watched it to
    // the end, before OnAdFullScreenContentClosed. Closing it early grants nothing.
    virtual void Show(std::function<void(const AdReward&)> onReward) = 0;
    virtual void Destroy() = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
    virtual const std::string& adUnitId() const = 0;
};

// What a start reported: one line per ad source ("house: ready").
struct InitializationStatus {
    std::string description;
};

using InitializeCallback = std::function<void(const InitializationStatus* status)>;  // null: failed
using InterstitialLoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, const AdError* error)>;
using RewardedLoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, const AdError* error)>;
using AdInspectorCallback = std::function<void(const AdError* error)>;  // null: opened

class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    // On phones, whether showing a full-screen ad pauses the app while it is in front.
    virtual void SetAppPauseOnBackground(bool pause) = 0;
    // Our services always deliver on the main thread through DeliverEvents(); the switch is kept
    // so the start-up sequence reads like on a phone, and recorded for tests.
    virtual void SetRaiseAdEventsOnMainThread(bool mainThread) = 0;

    // Starts the service. The callback gets a status, or null when the start failed (a later
    // Initialize may try again). Loads made before the start completes wait for it.
    virtual void Initialize(AdOwnerToken owner, InitializeCallback done) = 0;
    virtual bool isInitialized() const = 0;

    // A banner view at the top or bottom edge; nothing loads until LoadAd.
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
    // The callback gets an ad or an error (exactly one of them).
    virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request, AdOwnerToken owner,
                                  InterstitialLoadCallback done) = 0;
    virtual void LoadRewarded(const std::string& adUnitId, const AdRequest& request, AdOwnerToken owner,
                              RewardedLoadCallback done) = 0;
    // The service's diagnostic view of its ad units.
    virtual void OpenAdInspector(AdOwnerToken owner, AdInspectorCallback done) = 0;

    // Hands queued results and events to their owners. Main thread, between frames.
    virtual void DeliverEvents() = 0;
};

}  // namespace lap
