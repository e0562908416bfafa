#pragma once
// AdBreaks: decides where the kept Ads manager's ads appear as scenes change. It sits on the kept
// Ads object (content/outreach adds it with the Ads component) and watches the active scene:
//   - the banner shows only in the scenes listed in devInfo.adBreaks.bannerScenes (the menu); in
//     any other scene (a race) it is hidden, so it never covers the race's controls;
//   - when the menu loads after a race scene, one interstitial is requested
//     (Ads::InterstitialShowAd, which falls back to the fallback service) if InterstitialDue says
//     so: a player who just raced is not shown a full-screen ad at every return, only within the
//     frequency cap of devInfo.adBreaks.
// It never waits for an ad and touches no race result: the race has stored its results before it
// leaves, and the ad is drawn over the menu while the menu runs. The counts live for the launch
// (on the kept object), so every launch starts afresh.
// Main thread only.
#include "game/outreach/DeveloperInfo.h"
#include "platform/scene/Behaviour.h"

namespace lap::game {

class Ads;

class AdBreaks : public Behaviour {
public:
    static constexpr int kMenuScene = 1;

    // Whether a return to the menu after a race shows an interstitial:
    //   racesSinceLast   races finished since the last interstitial of this launch (this one
    //                    included), or since the launch when none showed yet;
    //   secondsSinceLast real seconds since that interstitial, or since the launch;
    //   firstRaceOfLaunch this is the launch's first race.
    static bool InterstitialDue(const DeveloperInfo::AdBreakSettings& cap, int racesSinceLast, float secondsSinceLast,
                                bool firstRaceOfLaunch);

    // Build index seen last (-1 before the first frame).
    int lastScene() const { return lastScene_; }
    int interstitialsRequested() const { return interstitials_; }
    int racesThisLaunch() const { return races_; }

    void Update() override;

private:
    int lastScene_ = -1;
    int interstitials_ = 0;
    int races_ = 0;             // returns to the menu from a race in this launch
    int racesSinceLast_ = 0;
    float lastShownAt_ = 0.0f;  // real seconds since start-up of the last interstitial (0: the launch)
};

}  // namespace lap::game
