/*
 * Polls the active scene's build index once a frame and compares it with the last one seen, so
 * scene loaders need not report anything here. A change of scene may show the banner and, on a
 * return from a race, advances the race counters that InterstitialDue judges. Hiding the banner is
 * checked on every frame instead.
 */
#include "game/outreach/AdBreaks.h"

#include "game/outreach/Ads.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/services/AdsSdk.h"

#include <algorithm>

namespace lap::game {

bool AdBreaks::InterstitialDue(const DeveloperInfo::AdBreakSettings& cap, int racesSinceLast, float secondsSinceLast,
                               bool firstRaceOfLaunch) {
    if (!cap.interstitialOnReturnToMenu) return false;
    if (firstRaceOfLaunch && !cap.interstitialAfterFirstRace) return false;
    // Both limits must hold: with 3 races and 120 seconds configured, a third race ending at 100
    // seconds shows nothing, but a fourth ending at 130 does.
    return racesSinceLast >= cap.interstitialEveryRaces && secondsSinceLast >= cap.interstitialMinSeconds;
}

void AdBreaks::Update() {
    Ads* ads = GetComponent<Ads>();
    if (ads == nullptr || !ads->isKeptInstance() || !ads->devInfo) return;
    const DeveloperInfo::AdBreakSettings& cfg = ads->devInfo->adBreaks;
    const int scene = SceneManager::GetActiveScene().buildIndex();
    const bool bannerHere = std::find(cfg.bannerScenes.begin(), cfg.bannerScenes.end(), scene) != cfg.bannerScenes.end();
    if (scene != lastScene_) {
        // On the first frame this is -1, so starting in the menu does not count as a return from a
        // race.
        const int previous = lastScene_;
        lastScene_ = scene;
        if (bannerHere && ads->_bannerView && !ads->_bannerView->isVisible()) ads->BannerShowAd();
        // Back in the menu from a race (every scene after the menu is a race level).
        if (scene == kMenuScene && previous > kMenuScene) {
            // Counted before the check, so the race just finished is included and races_ == 1
            // marks the launch's first.
            ++races_;
            ++racesSinceLast_;
            const float now = Time::realtimeSinceStartup();
            if (InterstitialDue(cfg, racesSinceLast_, now - lastShownAt_, races_ == 1)) {
                ++interstitials_;
                // Both limits restart at the request, whether or not an ad then appears.
                racesSinceLast_ = 0;
                lastShownAt_ = now;
                ads->InterstitialShowAd();
            }
        }
    }
    // Outside the banner scenes the banner stays hidden, also when a load finishes there.
    if (!bannerHere && ads->_bannerView && ads->_bannerView->isVisible()) ads->BannerHideAd();
}

}  // namespace lap::game
