// The reward buttons: one payment per button, disabled across runs, DeleteALL, the video reward.
#include "OutreachFixture.h"

#include "platform/services/FakeAds.h"
#include "platform/storage/PlayerPrefs.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::game;
using lap::test::OutreachWorld;

namespace {

struct Rewards : ::testing::Test {
    OutreachWorld world;
    RewardItems* r = nullptr;
    int refreshes = 0;
    void SetUp() override {
        // The refresher is set through a static call, so it is shared by all RewardItems objects,
        // and a later call replaces it. It is installed before the panel is added.
        RewardItems::SetMoneyDisplayRefresher([this] { ++refreshes; });
        r = world.AddRewards();
    }
    // The order must match OneTime::button, where 0 is Facebook and 4 is Rate.
    std::vector<ui::Button*> oneTime() const {
        return {r->Button_Facebook.get(), r->Button_Developer.get(), r->Button_Youtube.get(), r->Button_Twitter.get(),
                r->Button_Rate.get()};
    }
};

using Action = void (RewardItems::*)();

// One row per one-time reward, with what a single use must do: the key it sets, the button it
// disables, the link it opens and the amounts it pays. The developer and rate rows pay nothing but
// are used up in the same way.
struct OneTime {
    const char* name;
    Action action;
    const char* key;
    int button;            // index in oneTime()
    const char* link;      // opened link
    int32_t money, score;  // paid
};

const OneTime kOneTime[] = {
    {"social page", &RewardItems::Reward_Facebook, "facebook", 0, "https://social.test/fb", 1000, 100},
    {"developer page", &RewardItems::Reward_Developer_Site, "developer", 1, "https://store.test/store/apps/dev?id=Dev", 0, 0},
    {"video channel", &RewardItems::Reward_Youtube, "youtube", 2, "https://video.test/yt", 1000, 100},
    {"microblog", &RewardItems::Reward_Twitter, "twitter", 3, "https://micro.test/tw", 1000, 100},
    {"rate", &RewardItems::Reward_Rate, "RateDialog", 4, "https://store.test/store/apps/details?id=org.test.game", 0, 0},
};

}  // namespace

TEST_F(Rewards, EachOneTimeButtonPaysOnceAndDisablesOnlyItself) {
    for (const OneTime& c : kOneTime) {
        SCOPED_TRACE(c.name);
        // A fresh world per row, so that keys, balance and opened links of one reward cannot leak
        // into the next. The buttons are read from this world's panel, not from the fixture's.
        OutreachWorld w;
        int refreshed = 0;
        RewardItems::SetMoneyDisplayRefresher([&] { ++refreshed; });
        RewardItems* items = w.AddRewards();
        const std::vector<ui::Button*> buttons = {items->Button_Facebook.get(), items->Button_Developer.get(),
                                                  items->Button_Youtube.get(), items->Button_Twitter.get(),
                                                  items->Button_Rate.get()};
        for (ui::Button* b : buttons) EXPECT_TRUE(b->interactable);
        const int32_t money0 = w.money();
        ASSERT_TRUE(buttons[static_cast<size_t>(c.button)]->Press());
        EXPECT_EQ(PlayerPrefs::GetInt(c.key), 1);
        EXPECT_EQ(w.money() - money0, c.money);
        EXPECT_EQ(w.score(), c.score);
        EXPECT_EQ(w.links().opened(), std::vector<std::string>{c.link});
        // The display is refreshed once per use, even for the two rewards that pay nothing.
        EXPECT_EQ(refreshed, 1);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[static_cast<size_t>(i)]->interactable, i != c.button) << i;
        // A used reward never pays again: not by a press, not by a direct call.
        EXPECT_FALSE(buttons[static_cast<size_t>(c.button)]->Press());
        (items->*c.action)();
        // Both repeats are covered by the same checks: the disabled button refuses the press, and
        // the direct call, which goes round the button, is stopped by the stored key.
        EXPECT_EQ(w.money() - money0, c.money);
        EXPECT_EQ(w.score(), c.score);
        EXPECT_EQ(w.links().opened().size(), 1u);
    }
}

TEST_F(Rewards, OnlyTheValueOneMarksAButtonUsed) {
    struct Case { const char* name; std::optional<int32_t> stored; bool interactable; };
    // Only an exact 1 means used. Values such as 2 or -1 leave the button available, so a test for
    // nonzero would not do.
    const Case cases[] = {
        {"absent", std::nullopt, true}, {"0", 0, true}, {"1", 1, false}, {"2", 2, true}, {"-1", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const OneTime& o : kOneTime) {
            if (c.stored) PlayerPrefs::SetInt(o.key, *c.stored);
            else PlayerPrefs::DeleteKey(o.key);
        }
        // The panel was already set up when the keys changed, so it has to be told to read them
        // again.
        r->CheckRewards();
        for (ui::Button* b : oneTime()) EXPECT_EQ(b->interactable, c.interactable);
    }
    // A string under the key is not an int 1: the button stays available.
    PlayerPrefs::SetString("youtube", "1");
    r->CheckRewards();
    EXPECT_TRUE(r->Button_Youtube->interactable);
    const int32_t money0 = world.money();
    r->Reward_Youtube();  // and it pays (the key then holds the int 1)
    EXPECT_EQ(world.money() - money0, 1000);
    EXPECT_FALSE(r->Button_Youtube->interactable);
}

TEST_F(Rewards, UsedButtonsStayDisabledInTheNextRun) {
    // Called directly, without a press; the actions themselves store the key and disable the
    // button.
    r->Reward_Twitter();
    r->Reward_Rate();
    // The next menu: a new scene, the same store.
    world.SwitchScene(1);
    // The second panel has no memory of the first and can learn the used state only from the
    // stored keys.
    RewardItems* next = world.AddRewards();
    EXPECT_FALSE(next->Button_Twitter->interactable);
    EXPECT_FALSE(next->Button_Rate->interactable);
    EXPECT_TRUE(next->Button_Facebook->interactable);
    EXPECT_TRUE(next->Button_Developer->interactable);
    EXPECT_TRUE(next->Button_Youtube->interactable);
}

TEST_F(Rewards, DeleteAllReenablesTheButtonsAndKeepsTheBalance) {
    r->Reward_Facebook();
    r->Reward_Developer_Site();
    r->Reward_Youtube();
    r->Reward_Twitter();
    r->Reward_Rate();
    PlayerPrefs::SetInt("LevelStar3", 2);
    const int32_t shown = world.money();
    // The starting 5000 and 1000 each from Facebook, Youtube and Twitter; the developer and rate
    // rewards add nothing.
    ASSERT_EQ(shown, 5000 + 3000);
    for (ui::Button* b : oneTime()) EXPECT_FALSE(b->interactable);
    // Clears the reward keys along with unrelated progress such as LevelStar3, yet the balance
    // must come through, so it cannot simply be wiped with the rest.
    r->DeleteALL();
    for (ui::Button* b : oneTime()) EXPECT_TRUE(b->interactable);
    EXPECT_EQ(world.money(), shown);
    EXPECT_FALSE(PlayerPrefs::HasKey("LevelStar3"));
    EXPECT_FALSE(PlayerPrefs::HasKey("AllTimeScore"));
    // Quitting now and starting again: the stored balance is the one that was shown.
    FundsStore::Discard();
    EXPECT_EQ(world.money(), shown);
}

// Unlike the one-time actions, Reward keeps no used mark: two calls pay 2 x 1000 to both money and
// score, refresh the display twice and open no link.
TEST_F(Rewards, TwoCompletedVideosPayTwice) {
    const int32_t money0 = world.money();
    r->Reward();
    r->Reward();
    EXPECT_EQ(world.money() - money0, 2000);
    EXPECT_EQ(world.score(), 2000);
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(world.links().opened().empty());
}

TEST_F(Rewards, WatchButtonAsksTheKeptManagerAndCreditsNothingItself) {
    const int32_t money0 = world.money();
    r->Button_Watch->Press();  // no ads manager at all: a log line, nothing else
    EXPECT_EQ(world.money(), money0);
    FakeAds fake;
    // The fake network and its consent are in place before the Ads object is added, so the manager
    // finds them when it starts; the three frames after that let a video load.
    fake.Install();
    fake.consent.state = ConsentStatus::Obtained;
    world.AddAds();
    world.Frames(3);
    r->Button_Watch->Press();
    EXPECT_EQ(world.money(), money0);  // credited only when the video completes
    // The request alone does not put the video up at once; the next frame does.
    world.Frames(1);
    ASSERT_NE(fake.sdk.onScreen(), nullptr);
    EXPECT_TRUE(fake.sdk.onScreen()->rewarded);
    EXPECT_TRUE(r->Button_Watch->interactable);  // the video button is never disabled
}

TEST_F(Rewards, LinksComeFromTheDeveloperSettingsUnlessSet) {
    auto dev = lap::test::TestDevInfo();
    // Changed before the world is built from it, because the panel takes its links from these
    // settings when it is added.
    dev->rewardLinks.FacebookLink = "https://social.test/other";
    OutreachWorld w(dev);
    RewardItems* items = w.AddRewards();
    EXPECT_EQ(items->FacebookLink, "https://social.test/other");
    // Only one link was altered, so this one still has the test default.
    EXPECT_EQ(items->YoutubeLink, "https://video.test/yt");
    EXPECT_EQ(items->PP_Facebook, "facebook");
    EXPECT_EQ(items->PP_Rate, "RateDialog");
    // An unusable link still counts as used and pays (the opener refuses it with a log line).
    items->FacebookLink = "javascript:alert(1)";
    const int32_t money0 = w.money();
    // The payment does not wait for the link to open: the reward is marked used and 1000 is
    // credited although the list of opened links stays empty.
    items->Reward_Facebook();
    EXPECT_TRUE(w.links().opened().empty());
    EXPECT_EQ(w.money() - money0, 1000);
    EXPECT_FALSE(items->Button_Facebook->interactable);
}
