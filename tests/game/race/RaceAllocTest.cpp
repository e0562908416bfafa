// A race's frames allocate nothing after warm-up: both cars driving (the autopilot through each
// layout's controls, the computer driver with its rays), the trackers, the positions, the chase
// camera and its HUD texts, the screens laid out and drawn, and the render queues. Sound is left
// out: the null audio backend records every voice it starts, which is what it is for. Own binary:
// it replaces the global allocator to count.
#include "testing/RaceHarness.h"

#include "game/race/GameUI.h"
#include "game/race/ReplayViewer.h"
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

// WATCH REPLAY's frames: both look-alikes posed from the recorded track, the wheels turned, every
// view's camera and the replay HUD's texts.
TEST(RaceAlloc, ReplayFramesAllocateNothingAfterWarmUp) {
    RaceHarness::Options o;
    o.audio = false;
    RaceHarness h(o);
    for (int i = 0; i < 256; ++i) h.input().Vibrate(0.0f);
    h.input().ClearVibrations();
    h.ChooseRace(1, "Easy");
    h.LoadRace(1);
    h.AttachAutopilot();
    h.TapToStart();
    ASSERT_TRUE(h.RunUntilFinished(300.0f));
    auto* viewer = h.ui()->gameObject().GetComponent<game::ReplayViewer>();
    ASSERT_NE(viewer, nullptr);
    viewer->Watch();
    h.Frames(1);
    ASSERT_TRUE(viewer->playing());
    // Warm-up: every view once, paused and playing, each speed.
    for (KeyCode k : {KeyCode::C, KeyCode::C, KeyCode::C, KeyCode::Space, KeyCode::Space, KeyCode::Alpha3, KeyCode::Alpha1, KeyCode::Alpha2}) {
        h.input().TapKey(k);
        h.Run(1.0f);
    }
    lap::testing::CountAllocations count;
    for (KeyCode k : {KeyCode::C, KeyCode::C, KeyCode::C, KeyCode::Space, KeyCode::Space, KeyCode::Alpha3}) {
        h.input().TapKey(k);
        h.Run(0.5f);
    }
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_GT(viewer->transport().time(), 8.0f);  // really playing
}

}  // namespace
}  // namespace lap::test
