// Steady frames of the outreach overlay allocate nothing: the banner up and a rewarded promotion
// counting down, with the UI laid out and drawn every frame. Counts every global operator new of
// this test binary (its own binary for that reason).
#include "OutreachFixture.h"

#include "content/outreach/HouseAdsOverlay.h"
#include "content/outreach/Outreach.h"
#include "content/outreach/OutreachSystem.h"
#include "platform/services/HouseAds.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/UiSystem.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace lap;

TEST(OverlayAllocation, SteadyFramesOfAPromotionAllocateNothing) {
    lap::test::OutreachWorld world;
    ui::UiSystemOptions o;
    o.usePlatformInput = false;
    world.engine().AddSystem<ui::UiSystem>(o);
    world.engine().RegisterScene({1, "menu", [](Scene& s) { outreach::AddAdsObject(s); }, {}});
    PlayerPrefs::SetInt(HouseAds::kConsentKey, 1);
    world.engine().LoadSceneNow(1);
    world.Frames(60);
    HouseAds& house = *world.engine().GetSystem<outreach::OutreachSystem>()->house();
    ASSERT_NE(house.shownBanner(), nullptr);
    // Warm-up: a whole promotion (every digit of the countdown and both close labels drawn once),
    // then the next one a second in.
    game::Ads::GetInstance()->RewardedShowAd();
    world.Frames(static_cast<int>(house.fullScreen()->duration * 60.0f) + 30);
    house.CloseFullScreen();
    world.Frames(60);
    game::Ads::GetInstance()->RewardedShowAd();
    ASSERT_NE(house.fullScreen(), nullptr);
    world.Frames(60);
    lap::testing::CountAllocations count;
    world.Frames(180);  // three seconds of countdown, the art moving every frame
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_NE(house.fullScreen(), nullptr);
}
