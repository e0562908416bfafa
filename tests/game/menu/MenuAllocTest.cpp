// The menu's frames allocate nothing after warm-up: the per-frame refresh (stat bars, upgrade
// sliders, price and caption labels, "CurrentCar" written every frame in the garage), the orbiting
// camera, the garage car simulating on its turntable, the UI and the render queues. Own binary: it
// replaces the global allocator to count (tests/support/AllocationCounter.h).
#include "testing/MenuHarness.h"

#include "game/menu/MainMenu.h"
#include "platform/input/ScriptedInput.h"

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"

using lap::test::MenuHarness;

TEST(MenuAlloc, FramesAllocateNothingAfterWarmUp) {
    struct Case {
        const char* name;
        const char* open;  // button that opens the panel ("" stays on the main panel)
    };
    const Case cases[] = {{"main panel", ""}, {"garage", "GarageButton"}, {"levels", "RaceButton"},
                          {"settings", "SettingsButton"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        h.OpenMenu();
        if (*c.open != 0) {
            ASSERT_TRUE(h.Press(c.open));
        }
        // A finger turning the camera part of the time (on no widget of any panel).
        h.input().TouchDown(3, {150.0f, 420.0f});
        h.Run(2.0f);  // warm-up: the car settles, labels hold their texts, buffers grow
        lap::testing::CountAllocations count;
        for (int i = 0; i < 90; ++i) {
            if (i == 30) h.input().TouchUp(3);
            if (i < 30) h.input().TouchMove(3, {150.0f + static_cast<float>(i), 420.0f});
            h.Frames(1);
        }
        count.stop();
        EXPECT_EQ(count.allocations(), 0);
    }
}
