// The replay clock under the play controls: each row plays a few steps of real time with the
// keys pressed before them, on a replay 10 s long, and says where the clock is and whether it runs.
#include "game/race/ReplayTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lap::game {
namespace {

// Runs each row on its own transport and checks time, pause and speed after the last step. A key
// is applied before the real time of its step passes, so it already governs that time: Alpha1 with
// 2 s moves the clock by 2 * 0.25 = 0.5.
TEST(ReplayTransport, ClockAtEverySpeedPausedAndAtTheEnd) {
    struct Step {
        KeyCode key;  // pressed first (KeyCode::None: nothing)
        float real;   // then this much real time passes
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        float time;
        // Pause and speed are kept apart: a row can end paused at speed 4, and that speed counts
        // again once play goes on.
        bool paused;
        float speed;
    };
    constexpr KeyCode none = KeyCode::None;
    // At x4, 3 s would reach 12, but the clock stops at 10 and pauses itself. Space from there
    // restarts at 0 with the speed kept, so another 0.5 s gives 2.0.
    const Case cases[] = {
        {"x1 plays in real time", {{none, 1.5f}}, 1.5f, false, 1.0f},
        {"1: a quarter of real time", {{KeyCode::Alpha1, 2.0f}}, 0.5f, false, 0.25f},
        {"3: four times real time", {{KeyCode::Alpha3, 2.0f}}, 8.0f, false, 4.0f},
        {"keypad 3 as 3", {{KeyCode::Keypad3, 1.0f}}, 4.0f, false, 4.0f},
        {"2 after 3: back to x1", {{KeyCode::Alpha3, 1.0f}, {KeyCode::Alpha2, 1.0f}}, 5.0f, false, 1.0f},
        {"Space pauses: the clock stands", {{none, 1.0f}, {KeyCode::Space, 3.0f}}, 1.0f, true, 1.0f},
        {"a speed key while paused: still paused, the speed is kept", {{KeyCode::Space, 1.0f}, {KeyCode::Alpha3, 1.0f}}, 0.0f, true, 4.0f},
        {"Space again plays on from there", {{none, 1.0f}, {KeyCode::Space, 1.0f}, {KeyCode::Space, 1.0f}}, 2.0f, false, 1.0f},
        {"x4 past the end: stops at the end, paused", {{KeyCode::Alpha3, 3.0f}}, 10.0f, true, 4.0f},
        {"play at the end starts over", {{KeyCode::Alpha3, 3.0f}, {KeyCode::Space, 0.5f}}, 2.0f, false, 4.0f},
        {"no time, negative or NaN time: no move", {{none, 0.0f}, {none, -1.0f}, {none, std::nanf("")}}, 0.0f, false, 1.0f},
        {"the view and back keys are not the clock's", {{KeyCode::C, 1.0f}, {KeyCode::Escape, 1.0f}}, 2.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayTransport t;
        t.Reset(10.0f);
        for (const Step& s : c.steps) {
            // A step without a key skips Apply, while C and Escape do go through it, as NextCamera
            // and Back, and must leave the clock running.
            if (s.key != none) t.Apply(ReplayCommandForKey(s.key));
            t.Advance(s.real);
        }
        // The time is a sum of float products and gets a small tolerance; 0.25, 1 and 4 are exact
        // in binary, so the speed is compared exactly.
        EXPECT_FLOAT_EQ(t.time(), c.time);
        EXPECT_EQ(t.paused(), c.paused);
        EXPECT_EQ(t.speed(), c.speed);
    }
}

TEST(ReplayTransport, KeysMapToTheirCommands) {
    struct Case {
        KeyCode key;
        ReplayCommand command;
    };
    // Return and Alpha4 are keys without a command and must give None.
    const Case cases[] = {
        {KeyCode::Space, ReplayCommand::PauseToggle}, {KeyCode::Alpha1, ReplayCommand::Slow},
        {KeyCode::Alpha2, ReplayCommand::Normal},     {KeyCode::Alpha3, ReplayCommand::Fast},
        {KeyCode::C, ReplayCommand::NextCamera},      {KeyCode::Escape, ReplayCommand::Back},
        {KeyCode::JoystickButton7, ReplayCommand::PauseToggle},
        {KeyCode::Return, ReplayCommand::None},       {KeyCode::Alpha4, ReplayCommand::None},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplayCommandForKey(c.key), c.command) << static_cast<int>(c.key);
}

}  // namespace
}  // namespace lap::game
