#pragma once
// The platform services the game reaches (links, reachability, downloads, the ads services, the
// achievements views) and the EngineSystem that hands their results to the game on the main
// thread at the start of every frame.
#include "platform/scene/EngineSystem.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/Reachability.h"
#include "platform/services/WebClient.h"

namespace lap {

class AdsSdk;
class ConsentManager;
class FallbackAdsService;
class AchievementsService;

class Services {
public:
    // The current services; any of them may be null (a build or test without them). The pointers
    // are not owned: whoever sets one keeps it alive until it is replaced or cleared.
    static LinkOpener* links();
    static Reachability* reachability();
    static WebClient* web();
    static AdsSdk* ads();
    static ConsentManager* consent();
    static FallbackAdsService* fallbackAds();
    static AchievementsService* achievements();

    // True while an ad or an ads form covers the whole screen (set by the ads views at the end of
    // each frame): the game's own back-key handling should leave the key to them then.
    static bool screenCovered();
    static void SetScreenCovered(bool covered);

    static void Set(LinkOpener* links, Reachability* reachability, WebClient* web);
    static void SetAds(AdsSdk* ads, ConsentManager* consent, FallbackAdsService* fallback);
    static void SetAchievements(AchievementsService* achievements);
};

class ServicesSystem final : public EngineSystem {
public:
    // Finished downloads, then queued consent, ads and fallback events, in that order.
    void OnInputPoll() override;
};

}  // namespace lap
