#pragma once
// OutreachSystem: owns the outreach services of one Engine - the house-ads network (when no other
// ads service is installed) and the local achievements views (when no other is installed) - and
// the overlay that draws them, which it creates in the kept scene on its first frame. It also
// lets the reward buttons refresh the menu's money display. Added by InstallOutreachServices;
// uninstalls what it installed when the Engine goes. Main thread only.
#include "platform/scene/EngineSystem.h"
#include "platform/scene/Object.h"

#include <memory>

namespace lap {
class Engine;
class HouseAds;
}  // namespace lap

namespace lap::game {
class LocalAchievements;
}

namespace lap::outreach {

class HouseAdsOverlay;
using game::LocalAchievements;

class OutreachSystem final : public EngineSystem {
public:
    explicit OutreachSystem(Engine& engine);
    ~OutreachSystem() override;

    HouseAds* house() const { return house_.get(); }
    LocalAchievements* achievements() const { return achievements_.get(); }
    // The overlay (null before the first frame, or after the engine destroyed it).
    HouseAdsOverlay* overlay() const { return overlay_.get(); }
    // Creates the overlay now when it is missing (also done at every input poll).
    HouseAdsOverlay* EnsureOverlay();

    void OnInputPoll() override;

private:
    Engine& engine_;
    std::unique_ptr<HouseAds> house_;
    std::unique_ptr<LocalAchievements> achievements_;
    Ref<HouseAdsOverlay> overlay_;
};

}  // namespace lap::outreach
