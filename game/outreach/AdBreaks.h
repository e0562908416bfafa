#pragma once
// AdBreaks: decides where the kept Ads manager's ads appear as scenes change. It sits on the kept
// Ads object (content/outreach adds it with the Ads component) and watches the active scene:
//   - the banner shows only in the scenes listed in devInfo.adBreaks.bannerScenes (the menu); in
//     any other scene (a race) it is hidden, so it never covers the race's controls;
//   - when the menu loads after a race scene and interstitialOnReturnToMenu is set, one
//     interstitial is requested (Ads::InterstitialShowAd, which falls back to the fallback service).
// It never waits for an ad and touches no race result: the race has stored its results before it
// leaves, and the ad is drawn over the menu while the menu runs.
// Main thread only.
#include "platform/scene/Behaviour.h"

namespace lap::game {

class Ads;

class AdBreaks : public Behaviour {
public:
    static constexpr int kMenuScene = 1;

    // Build index seen last (-1 before the first frame).
    int lastScene() const { return lastScene_; }
    int interstitialsRequested() const { return interstitials_; }

    void Update() override;

private:
    int lastScene_ = -1;
    int interstitials_ = 0;
};

}  // namespace lap::game
