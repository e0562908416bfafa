// Two cars that meet in a corner slide off each other: painted panels on panels, not rubber. With
// the shells at the default friction the race's two cars, squeezed side by side into the first
// corner of level 0, stood locked together for over three seconds. Whole seeded race, headless.
#include "game/race/GameUI.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "testing/RaceHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CarContact, TwoCarsSqueezedTogetherInACornerDoNotLockTogether) {
    lap::test::RaceHarness::Options o;
    o.seed = 500;
    o.ui = false;
    o.audio = false;
    lap::test::RaceHarness h(o);
    h.ChooseRace(0, "Hard", 0, "Buttons");
    h.LoadRace(0);
    h.AttachAutopilot();
    h.TapToStart();
    float together = 0.0f, longest = 0.0f;
    bool met = false;
    for (int f = 0; f < 60 * 40; ++f) {
        h.Frames(1);
        const lap::game::VehicleControl* me = h.playerCar();
        const lap::game::VehicleControl* rival = h.opponentCar();
        ASSERT_NE(me, nullptr);
        ASSERT_NE(rival, nullptr);
        const float apart = lap::Vector3::Distance(me->transform().position(), rival->transform().position());
        met = met || apart < 4.5f;
        // Both crawling (a readout under 10) side by side: held by each other, not racing.
        const bool held = apart < 4.5f && me->speed < 10.0f && rival->speed < 10.0f && h.ui()->gameStart;
        together = held ? together + lap::test::RaceHarness::kFrame : 0.0f;
        longest = std::max(longest, together);
    }
    EXPECT_TRUE(met) << "the cars never came close: the case no longer shows the contact";
    EXPECT_LT(longest, 1.0f);
}
