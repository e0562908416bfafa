#pragma once
// A tiny headless world for the outreach tests: an Engine with the services system (it hands the
// ads services' events over at the start of every frame), an in-memory preference store with the
// funds store over it (starting balance 5000), a recording link opener, and helpers to add the
// Ads manager and the reward buttons with a DeveloperInfo of known ids.
#include "game/outreach/Ads.h"
#include "game/outreach/DeveloperInfo.h"
#include "game/outreach/RewardItems.h"
#include "game/state/Keys.h"
#include "platform/scene/Engine.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/Reachability.h"
#include "platform/services/ServicesSystem.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "platform/ui/Button.h"

#include <memory>
#include <string>

namespace lap::test {

inline std::shared_ptr<game::DeveloperInfo> TestDevInfo() {
    auto d = std::make_shared<game::DeveloperInfo>();
    d->AndroidDeveloperLinkURL = "https://store.test/store/apps/dev?id=";
    d->AndroidDeveloperName = "Dev";
    d->AndroidAppLinkURL = "https://store.test/store/apps/details?id=";
    d->AndroidGamePackageName = "org.test.game";
    d->fallbackAdsAndroid = "fallback-game";
    d->adAndroidBanner = "banner-unit";
    d->adAndroidInterstitial = "interstitial-unit";
    d->adAndroidRewarded = "rewarded-unit";
    d->rewardLinks = {"https://social.test/fb", "https://video.test/yt", "https://micro.test/tw"};
    return d;
}

class OutreachWorld {
public:
    explicit OutreachWorld(std::shared_ptr<const game::DeveloperInfo> dev = TestDevInfo()) : dev_(std::move(dev)) {
        game::Ads::ResetProcessState();
        PrefStore::SetCurrent(&store_);
        FundsStore::Configure(FundsConfig::BuiltIn());
        FundsStore::Discard();
        engine_ = std::make_unique<Engine>();
        engine_->AddSystem<ServicesSystem>();
        Services::Set(&links_, &reach_, nullptr);
        engine_->setSynchronousLoads(true);
    }
    ~OutreachWorld() {
        engine_->Shutdown();
        engine_.reset();
        game::RewardItems::SetMoneyDisplayRefresher(nullptr);
        Services::Set(nullptr, nullptr, nullptr);
        FundsStore::Discard();
        PrefStore::SetCurrent(nullptr);
        game::Ads::ResetProcessState();
    }
    OutreachWorld(const OutreachWorld&) = delete;
    OutreachWorld& operator=(const OutreachWorld&) = delete;

    Engine& engine() { return *engine_; }
    PrefStore& store() { return store_; }
    RecordingLinkOpener& links() { return links_; }
    FixedReachability& reach() { return reach_; }
    const std::shared_ptr<const game::DeveloperInfo>& dev() const { return dev_; }

    int32_t money() { return FundsStore::Current().balance(game::Keys::MoneyBalance); }
    int32_t score() { return game::Keys::AllTimeScore.get(0); }

    // An "Ads" object in the active scene (Awake runs here, Start at the next frame).
    game::Ads* AddAds(bool debug = false) {
        engine_->BeginConstruction();
        GameObject* go = engine_->activeScene().CreateGameObject("Ads");
        game::Ads* ads = go->AddComponent<game::Ads>();
        ads->devInfo = dev_;
        ads->DebugLogOn = debug;
        engine_->EndConstruction();
        return ads;
    }

    // The reward buttons: six plain buttons and RewardItems wired as the scene would.
    game::RewardItems* AddRewards() {
        engine_->BeginConstruction();
        Scene& s = engine_->activeScene();
        GameObject* panel = s.CreateGameObject("RewardPanel");
        auto* r = panel->AddComponent<game::RewardItems>();
        r->devInfo = dev_;
        const auto button = [&](const char* name) {
            ui::Button* b = s.CreateGameObject(name, &panel->transform())->AddComponent<ui::Button>();
            return Ref<ui::Button>(b);
        };
        r->Button_Facebook = button("Button_Facebook");
        r->Button_Developer = button("Button_Developer");
        r->Button_Youtube = button("Button_Youtube");
        r->Button_Twitter = button("Button_Twitter");
        r->Button_Rate = button("Button_Rate");
        r->Button_Watch = button("Button_Watch");
        r->Button_Facebook->onClick.AddListener([r] { r->Reward_Facebook(); });
        r->Button_Developer->onClick.AddListener([r] { r->Reward_Developer_Site(); });
        r->Button_Youtube->onClick.AddListener([r] { r->Reward_Youtube(); });
        r->Button_Twitter->onClick.AddListener([r] { r->Reward_Twitter(); });
        r->Button_Rate->onClick.AddListener([r] { r->Reward_Rate(); });
        r->Button_Watch->onClick.AddListener([r] { r->Reward_Video(); });
        engine_->EndConstruction();
        return r;
    }

    void Frames(int n = 1) { engine_->RunFrames(n); }
    // Hands downloads to the game through this web client (null: none).
    void UseWeb(WebClient* web) { Services::Set(&links_, &reach_, web); }

    // Registers scene `index` with nothing in it (or what `build` adds) and switches to it now.
    void SwitchScene(int index, std::function<void(Scene&)> build = {}) {
        if (!build) build = [](Scene&) {};
        if (!engine_->HasScene(index)) engine_->RegisterScene({index, "scene" + std::to_string(index), std::move(build), {}});
        engine_->LoadSceneNow(index);
    }

private:
    std::shared_ptr<const game::DeveloperInfo> dev_;
    PrefStore store_;
    RecordingLinkOpener links_;
    FixedReachability reach_{NetworkReachability::ReachableViaLocalAreaNetwork};
    std::unique_ptr<Engine> engine_;
};

}  // namespace lap::test
