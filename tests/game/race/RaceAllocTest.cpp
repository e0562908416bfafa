// A race's frames allocate nothing after warm-up: both cars driving (the autopilot through each
// layout's controls, the computer driver with its rays), the trackers, the positions, the chase
// camera and its HUD texts, the screens laid out and drawn, and the render queues. Sound is left
// out: the null audio backend records every voice it starts, which is what it is for. Own binary:
// it replaces the global allocator to count.
#include "testing/RaceHarness.h"

#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "platform/input/ScriptedInput.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace lap::test {
namespace {

TEST(RaceAlloc, RacingFramesAllocateNothingAfterWarmUp) {
    for (const char* scheme : {"Buttons", "WheelSteer", "Accel"}) {
        SCOPED_TRACE(scheme);
        RaceHarness::Options o;
        o.audio = false;
        RaceHarness h(o);
        // The scripted input records each vibration of a collision: give that record room first.
        for (int i = 0; i < 256; ++i) h.input().Vibrate(0.0f);
        h.input().ClearVibrations();
        h.ChooseRace(5, "Hard", 0, scheme);
        h.LoadRace(5);
        h.AttachAutopilot();
        h.TapToStart();
        ASSERT_TRUE(h.RunUntil([&] { return h.ui()->gameStart; }, 10.0f));
        h.Run(6.0f);  // warm-up: every wheel has touched the ground, labels and buffers have grown
        lap::testing::CountAllocations count;
        h.Run(3.0f);
        count.stop();
        EXPECT_EQ(count.allocations(), 0);
        EXPECT_GT(h.playerTracker()->pointTime, 4.0f);  // really racing
    }
}

}  // namespace
}  // namespace lap::test
