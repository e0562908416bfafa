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

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gNews{0};
}

void* operator new(std::size_t n) {
    ++gNews;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++gNews;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    const long before = gNews.load();
    world.Frames(180);  // three seconds of countdown, the art moving every frame
    EXPECT_EQ(gNews.load() - before, 0);
    EXPECT_NE(house.fullScreen(), nullptr);
}
