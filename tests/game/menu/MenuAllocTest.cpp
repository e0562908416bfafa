// The menu's frames allocate nothing after warm-up: the per-frame refresh (stat bars, upgrade
// sliders, price and caption labels, "CurrentCar" written every frame in the garage), the orbiting
// camera, the garage car simulating on its turntable, the UI and the render queues. Own binary: it
// replaces the global allocator to count.
#include "tests/game/menu/MenuHarness.h"

#include "game/menu/MainMenu.h"
#include "platform/input/ScriptedInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocs{0};
}

void* operator new(std::size_t n) {
    ++gAllocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++gAllocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
        const long before = gAllocs.load();
        for (int i = 0; i < 90; ++i) {
            if (i == 30) h.input().TouchUp(3);
            if (i < 30) h.input().TouchMove(3, {150.0f + static_cast<float>(i), 420.0f});
            h.Frames(1);
        }
        EXPECT_EQ(gAllocs.load() - before, 0);
    }
}
