/*
 * Handles one-time rewards for opening links and repeatable ones for watched videos. Each one-time
 * reward has a saved integer key that both blocks a second claim and decides whether its button
 * can be pressed: a press tests the key, opens the link, sets the key to 1 and calls CheckRewards.
 * For a video, Reward_Video only asks Ads to show one, and the credit comes later through Reward
 * or CreditVideoReward.
 */
#include "game/outreach/RewardItems.h"

#include "game/outreach/Ads.h"
#include "game/outreach/DeveloperInfo.h"
#include "game/state/Keys.h"
#include "game/state/SaveErase.h"
#include "platform/core/Log.h"
#include "platform/services/ServicesSystem.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"

namespace lap::game {

namespace {

// A function-local static is built on first use, so a refresher can be registered at any time
// without relying on the initialisation order of globals.
std::function<void()>& refresher() {
    static std::function<void()> f;
    return f;
}

void addScore(int32_t add) { Keys::AllTimeScore.set(Keys::AllTimeScore.get(0) + add); }

void openLink(const std::string& url) {
    LinkOpener* links = Services::links();
    if (links == nullptr) {
        Log::Warn("rewards: no link opener in this build; not opening '{}'", url);
        return;
    }
    links->Open(url);  // a link that fails to open still counts
}

}  // namespace

RewardItems::RewardItems()
    : PP_Facebook(Keys::RewardFacebook.name()),
      PP_Developer(Keys::RewardDeveloper.name()),
      PP_Youtube(Keys::RewardYoutube.name()),
      PP_Twitter(Keys::RewardTwitter.name()),
      PP_Rate(Keys::RewardRate.name()) {}

void RewardItems::Awake() {
    if (!devInfo) devInfo = DeveloperInfo::Shared();
    // A link already set on the component wins; the settings only fill empty ones.
    if (FacebookLink.empty()) FacebookLink = devInfo->rewardLinks.FacebookLink;
    if (YoutubeLink.empty()) YoutubeLink = devInfo->rewardLinks.YoutubeLink;
    if (TwitterLink.empty()) TwitterLink = devInfo->rewardLinks.TwitterLink;
    CheckRewards();
}

void RewardItems::CheckRewards() {
    const std::pair<const std::string*, Ref<ui::Button>*> pairs[] = {
        {&PP_Facebook, &Button_Facebook}, {&PP_Developer, &Button_Developer}, {&PP_Youtube, &Button_Youtube},
        {&PP_Twitter, &Button_Twitter},   {&PP_Rate, &Button_Rate},
    };
    // Only a stored 1 disables a button; a missing key reads as 0 and leaves it pressable.
    // Unassigned buttons are skipped.
    for (const auto& [key, button] : pairs)
        if (ui::Button* b = button->get()) b->interactable = PlayerPrefs::GetInt(*key, 0) != 1;
}

void RewardItems::SetAllTimeScore(int32_t addScore_) { addScore(addScore_); }

bool RewardItems::used(const std::string& key) const { return PlayerPrefs::GetInt(key, 0) == 1; }

void RewardItems::socialReward(const std::string& link, const std::string& key) {
    if (used(key)) return;  // a used reward never pays again (a second call, a scripted press)
    openLink(link);
    // The key is written before the money is added, so a repeated call made from the steps below
    // would stop at the used() test.
    PlayerPrefs::SetInt(key, 1);
    CheckRewards();
    FundsStore::Current().increaseBalance(Keys::MoneyBalance, kSocialMoney);
    SetAllTimeScore(kSocialScore);
    RefreshMoneyDisplay();
}

void RewardItems::Reward_Facebook() { socialReward(FacebookLink, PP_Facebook); }
void RewardItems::Reward_Youtube() { socialReward(YoutubeLink, PP_Youtube); }
void RewardItems::Reward_Twitter() { socialReward(TwitterLink, PP_Twitter); }

// Unlike the social rewards, this one adds no money or score; it opens the page and uses up the
// button.
void RewardItems::Reward_Developer_Site() {
    if (used(PP_Developer)) return;
    if (devInfo) devInfo->More();
    PlayerPrefs::SetInt(PP_Developer, 1);
    CheckRewards();
    RefreshMoneyDisplay();
}

void RewardItems::Reward_Rate() {
    if (used(PP_Rate)) return;
    if (devInfo) devInfo->Rate();
    PlayerPrefs::SetInt(PP_Rate, 1);
    CheckRewards();
    RefreshMoneyDisplay();
}

void RewardItems::Reward_Video() {
    if (Ads* ads = Ads::GetInstance()) ads->RewardedShowAd();
    else Log::Warn("rewards: there is no ads manager to show a video");
}

void RewardItems::Reward() { CreditVideoReward(); }

// Uses no member of the component, which lets Ads credit a video when the scene holds no
// RewardItems.
void RewardItems::CreditVideoReward() {
    FundsStore::Current().increaseBalance(Keys::MoneyBalance, kVideoMoney);
    addScore(kVideoScore);
    RefreshMoneyDisplay();
}

void RewardItems::DeleteALL() {
    // Deletes every key but keeps the running balance and writes it back, so it survives a quit.
    DeleteAllKeepBalance();
    // The reward keys are gone as well, so this makes the buttons pressable again and each reward
    // can be claimed anew.
    CheckRewards();
}

void RewardItems::RefreshMoneyDisplay() {
    // With no refresher registered the stored balance still changes; only the display update is
    // skipped.
    if (refresher()) refresher()();
}

void RewardItems::SetMoneyDisplayRefresher(std::function<void()> refresh) { refresher() = std::move(refresh); }

}  // namespace lap::game
