#pragma once
// RewardItems: the menu's reward panel - five one-time buttons (three social pages, the
// developer's store page, rating the game) and the rewarded-video button. A one-time button opens
// its link, stores 1 under its key, is disabled from then on (across runs) and, for the social
// pages, pays 1000 money and 100 points ("AllTimeScore"). A completed rewarded video (through the
// kept Ads manager) pays 1000 money and 1000 points.
//
// Sound behaviour beyond the button rules: a one-time reward whose key already holds 1 does
// nothing at all (no link, no money), so a used reward cannot pay again through a second call or
// a scripted press; DeleteALL writes the running money balance back after deleting every key, so
// the balance shown survives a quit (game/state/SaveErase.h).
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lap::ui {
class Button;
}

namespace lap::game {

class DeveloperInfo;

class RewardItems : public Behaviour {
public:
    // ---- fields, in declaration order ---------------------------------------------------------
    std::shared_ptr<const DeveloperInfo> devInfo;  // null: DeveloperInfo::Shared() at Awake
    std::string FacebookLink;  // empty: devInfo's rewardLinks at Awake
    std::string YoutubeLink;
    std::string TwitterLink;
    std::string PP_Facebook;   // "facebook" (game/state/Keys.h)
    std::string PP_Developer;  // "developer"
    std::string PP_Youtube;    // "youtube"
    std::string PP_Twitter;    // "twitter"
    std::string PP_Rate;       // "RateDialog"
    Ref<ui::Button> Button_Facebook, Button_Developer, Button_Youtube, Button_Twitter, Button_Rate;
    Ref<ui::Button> Button_Watch;

    static constexpr int32_t kSocialMoney = 1000;
    static constexpr int32_t kSocialScore = 100;
    static constexpr int32_t kVideoMoney = 1000;
    static constexpr int32_t kVideoScore = 1000;

    // ---- operations -----------------------------------------------------------------------------
    void CheckRewards();
    void SetAllTimeScore(int32_t addScore);
    void Reward_Facebook();
    void Reward_Youtube();
    void Reward_Twitter();
    void Reward_Developer_Site();
    void Reward_Rate();
    void Reward_Video();
    void Reward();
    void DeleteALL();

    // The video reward without a RewardItems in the scene: money, points and the menu's money
    // display when there is one (what Reward does).
    static void CreditVideoReward();
    // Refreshes the menu's money display: RefreshMoneyText of the MainMenu on the main camera's
    // object, if there is one. The menu lives in a library built on this one, so the menu side
    // installs the call (content/outreach does it); until then nothing is refreshed.
    static void RefreshMoneyDisplay();
    static void SetMoneyDisplayRefresher(std::function<void()> refresh);

    RewardItems();

protected:
    void Awake() override;

private:
    bool used(const std::string& key) const;
    void socialReward(const std::string& link, const std::string& key);
};

}  // namespace lap::game
