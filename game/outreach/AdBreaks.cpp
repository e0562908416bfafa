#include "game/outreach/AdBreaks.h"

#include "game/outreach/Ads.h"
#include "game/outreach/DeveloperInfo.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdsSdk.h"

#include <algorithm>

namespace lap::game {

void AdBreaks::Update() {
    Ads* ads = GetComponent<Ads>();
    if (ads == nullptr || !ads->isKeptInstance() || !ads->devInfo) return;
    const DeveloperInfo::AdBreakSettings& cfg = ads->devInfo->adBreaks;
    const int scene = SceneManager::GetActiveScene().buildIndex();
    const bool bannerHere = std::find(cfg.bannerScenes.begin(), cfg.bannerScenes.end(), scene) != cfg.bannerScenes.end();
    if (scene != lastScene_) {
        const int previous = lastScene_;
        lastScene_ = scene;
        if (bannerHere && ads->_bannerView && !ads->_bannerView->isVisible()) ads->BannerShowAd();
        // Back in the menu from a race (every scene after the menu is a race level).
        if (scene == kMenuScene && previous > kMenuScene && cfg.interstitialOnReturnToMenu) {
            ++interstitials_;
            ads->InterstitialShowAd();
        }
    }
    // Outside the banner scenes the banner stays hidden, also when a load finishes there.
    if (!bannerHere && ads->_bannerView && ads->_bannerView->isVisible()) ads->BannerHideAd();
}

}  // namespace lap::game
