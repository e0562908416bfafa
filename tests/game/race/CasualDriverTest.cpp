// The person-like driver on the steering buttons, accelerator held: full-lock taps through the
// first track must keep the car on its way. When the traction control made the tyres pull the same
// whatever the wheel's spin, each tap swung the car from lock to lock at 30-40 km/h and this lap
// took about 117 s, against the autopilot's 53 s and the Easy opponent's 66-72 s.
#include "testing/RaceHarness.h"

#include "game/race/CasualDriver.h"
#include "game/track/AIVehicle.h"
#include "platform/scene/GameObject.h"

#include <gtest/gtest.h>

namespace lap::test {
namespace {

TEST(CasualDriver, TapsOnFullThrottleKeepTheFirstCarOnItsWay) {
    RaceHarness::Options o;
    o.seed = 100;
    o.ui = true;  // the driver presses the steering buttons' layout
    RaceHarness h(o);
    h.ChooseRace(0, "Easy", 0, "Buttons");
    h.LoadRace(0);
    GameObject* cam = GameObject::FindWithTag("MainCamera");
    ASSERT_NE(cam, nullptr);
    auto* driver = cam->AddComponent<game::CasualDriver>();
    driver->seed = 100;
    h.TapToStart();
    ASSERT_TRUE(h.RunUntilFinished(200.0f)) << "the person-like driver never finished the lap";
    EXPECT_LT(h.playerTracker()->playerLastTime, 80.0f);
}

}  // namespace
}  // namespace lap::test
