/*
 * Drives the input layer end to end: a test changes a scripted device, runs engine frames so that
 * the input system polls it, then checks what the static Input calls answer. A change on the
 * script has to be followed by a frame before it can be read, and press, release and touch phases
 * last one frame, so the number of frames between two checks is part of what is tested. Fixed
 * steps are watched through a probe component, because they can run zero or several times per
 * frame. The last two tests do without the fixture: one reads Input with no input system, the
 * other checks the registry of named touch controls.
 */
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace lap;

namespace {

// Axis checks count in this step: a rate of 3 per second moves an axis by 3 / 60 = 0.05 per frame.
constexpr float kFrame = 1.0f / 60.0f;

// An engine with scripted input; frames of 1/60 s.
class InputFixture : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards. From then
    // on the script is borrowed, not owned, and must not be deleted here.
    InputFixture() {
        auto backend = std::make_unique<ScriptedInput>();
        script = backend.get();
        system = engine.AddSystem<InputSystem>(std::move(backend));
    }
    void frame(int n = 1) { engine.RunFrames(n, kFrame); }
    Engine engine;
    ScriptedInput* script = nullptr;
    InputSystem* system = nullptr;
};

// Records, per fixed step, whether it saw the key go down.
class FixedProbe : public Behaviour {
public:
    // A step that sees no press still adds an entry, so the size of the list is the number of
    // fixed steps run and the values tell which of them saw the key.
    void FixedUpdate() override { seen.push_back(Input::GetKeyDown(KeyCode::PageUp)); }
    std::vector<bool> seen;
};

}  // namespace

TEST_F(InputFixture, KeyEdgesLastOneFrame) {
    script->SetKey(KeyCode::Space, true);
    frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::anyKeyDown());
    // Nothing changes on the script here: the key stays held, and the second poll alone ends the
    // down edge.
    frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_FALSE(Input::GetButtonDown("Jump"));
    script->SetKey(KeyCode::Space, false);
    frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
}

TEST_F(InputFixture, KeysByName) {
    struct Case { const char* name; KeyCode key; };
    const Case cases[] = {
        {"page up", KeyCode::PageUp},       {"page down", KeyCode::PageDown}, {"left shift", KeyCode::LeftShift},
        {"right shift", KeyCode::RightShift}, {"space", KeyCode::Space},      {"c", KeyCode::C},
        {"escape", KeyCode::Escape},        {"up", KeyCode::UpArrow},         {"joystick button 3", KeyCode::JoystickButton3},
        {"f12", KeyCode::F12},              {"[4]", KeyCode::Keypad4},        {"0", KeyCode::Alpha0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCodeFromName(c.name), c.key);
        EXPECT_EQ(KeyCodeName(c.key), c.name);
        // Leaves the key of the current case as the one held, so a name that mapped to an earlier
        // key could not pass.
        script->ReleaseAllKeys();
        script->SetKey(c.key, true);
        frame();
        EXPECT_TRUE(Input::GetKeyDown(c.name));
    }
    EXPECT_EQ(static_cast<int>(KeyCode::C), 99);  // the chase camera's view key
    // Two names for one value: the name lookup can return just one of them, and the table above
    // expects "escape".
    EXPECT_EQ(KeyCode::Back, KeyCode::Escape);
}

TEST_F(InputFixture, UnknownNamesReadAsNothingAndWarnOnce) {
    // The capture has to exist before the first bad read, because the warning is not repeated
    // later.
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Input::GetKey("no such key"));
        EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
        EXPECT_FALSE(Input::GetButtonDown("Throttle"));
    }
    EXPECT_EQ(log.count("no such key"), 1);
    // "Throttle" is asked for six times, as an axis and as a button in three rounds, and still
    // gives one warning: both lookups share the record of names already reported.
    EXPECT_EQ(log.count("Throttle"), 1);
}

// Keys move the axis at `sensitivity` (3/s) toward the target and at `gravity` (3/s) back to 0;
// reversing snaps through 0.
TEST_F(InputFixture, HorizontalAxisSmoothing) {
    script->SetKey(KeyCode::RightArrow, true);
    frame(6);  // 0.1 s
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-4f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    // Another 0.5 s at 3/s would add 1.5 to the 0.3, so this also checks that the axis stops at 1.
    frame(30);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    script->SetKey(KeyCode::RightArrow, false);
    frame(6);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-4f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    script->SetKey(KeyCode::A, true);  // left, the alternative key: snaps to 0 then moves
    frame();
    // The axis was at 0.7. Without the snap one frame would leave 0.65; with it the frame starts
    // from 0 and gives -0.05.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-4f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    script->SetKey(KeyCode::D, true);  // both directions: target 0, gravity pulls back
    frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-4f);
}

TEST_F(InputFixture, SmoothingRunsOnRealTimeWhilePaused) {
    // With a time scale of 0 the scaled frame time is 0, so an axis driven by it would stay at 0.
    // Six real frames are 0.1 s and give 0.3.
    Time::setTimeScale(0.0f);
    script->SetKey(KeyCode::UpArrow, true);
    frame(6);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.3f, 1e-4f);
}

TEST_F(InputFixture, GamepadStickAndTriggers) {
    struct Case { const char* name; GamepadAxis axis; float level; const char* read; float expected; };
    // The expected values fix the dead zone at 0.19 with the rest stretched to 0..1: (0.595 -
    // 0.19) / (1 - 0.19) = 0.5, while 0.15 lies inside it and reads 0.
    const Case cases[] = {
        {"inside dead zone", GamepadAxis::LeftX, 0.15f, "Horizontal", 0.0f},
        {"rescaled past it", GamepadAxis::LeftX, 0.595f, "Horizontal", 0.5f},
        {"full left", GamepadAxis::LeftX, -1.0f, "Horizontal", -1.0f},
        {"stick up", GamepadAxis::LeftY, 1.0f, "Vertical", 1.0f},
        {"right trigger drives", GamepadAxis::RightTrigger, 1.0f, "Vertical", 1.0f},
        {"left trigger brakes", GamepadAxis::LeftTrigger, 1.0f, "Vertical", -1.0f},
        {"garbage reads rest", GamepadAxis::LeftX, std::nanf(""), "Horizontal", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stick and both triggers feed the same "Vertical" axis, so a level left over from the
        // previous case would add to or cancel the one under test.
        for (int a = 0; a < kGamepadAxisCount; ++a) script->SetGamepadAxis(static_cast<GamepadAxis>(a), 0.0f);
        script->SetGamepadAxis(c.axis, c.level);
        frame();
        // One frame is enough for the full value, unlike with keys: pad levels reach GetAxis
        // unsmoothed, which is why it equals the raw axis.
        EXPECT_NEAR(Input::GetAxis(c.read), c.expected, 1e-4f);
        EXPECT_NEAR(Input::GetAxisRaw(c.read), c.expected, 1e-4f);
    }
    // A disconnected pad reads nothing even with stale levels.
    script->SetGamepadAxis(GamepadAxis::LeftX, 1.0f);
    script->SetGamepadConnected(false);
    frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputFixture, ScriptedAxisBypassesSmoothing) {
    script->SetAxis("Horizontal", 0.37f);
    frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.37f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.37f);
    script->SetAxis("Horizontal", 4.0f);
    frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    // Clearing hands the axis back to keys and pad, which are at rest. It reads 0 after one frame,
    // where gravity would have left 0.95.
    script->ClearAxis("Horizontal");
    frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

// A press in a frame without a physics step reaches the next step; two steps in one frame see it once.
TEST_F(InputFixture, PhysicsStepSeesEachPressOnce) {
    GameObject* go = engine.activeScene().CreateGameObject("probe");
    auto* probe = go->AddComponent<FixedProbe>();
    frame();  // Start
    // Find a frame that will run no fixed step: accumulate until the remainder is below one frame.
    int guard = 0;
    while (engine.time().accumulator + kFrame >= engine.time().fixedDeltaTime && guard++ < 10) frame();
    // Drops the steps that ran while looking for the right remainder, so the list covers the
    // frames from the press on.
    probe->seen.clear();
    script->SetKey(KeyCode::PageUp, true);
    frame();
    EXPECT_TRUE(probe->seen.empty());
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::PageUp));  // Update sees it in its own frame
    // This frame brings the accumulator over one fixed step. The frame's own down edge is already
    // gone, so the step can see the press only because it was kept for it.
    frame();
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_TRUE(probe->seen[0]);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::PageUp));
    // A long frame with two steps: only the first step sees the press.
    script->SetKey(KeyCode::PageUp, false);
    // The release needs a poll of its own; otherwise the key would still be down from before and
    // the next SetKey would be no new press. The list is cleared afterwards to drop any step of
    // this frame.
    frame();
    probe->seen.clear();
    script->SetKey(KeyCode::PageUp, true);
    // The frame has to be long enough for two fixed steps and too short for a third; the size
    // check below guards that.
    engine.RunFrames(1, 0.045f);
    ASSERT_EQ(probe->seen.size(), 2u);
    EXPECT_TRUE(probe->seen[0]);
    EXPECT_FALSE(probe->seen[1]);
}

TEST_F(InputFixture, TouchPhases) {
    script->TouchDown(7, {100, 200});
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    script->TouchMove(7, {110, 195});
    frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, -5));
    // rawPosition stays where the finger came down, while deltaPosition is the move since the last
    // frame: (110, 195) - (100, 200) = (10, -5).
    EXPECT_EQ(Input::GetTouch(0).rawPosition, Vector2(100, 200));
    script->TouchDown(8, {500, 500});  // a second finger
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    script->TouchUp(7);
    script->TouchCancel(8);
    frame();
    // Fingers that ended or were cancelled stay in the list for one more frame so that their last
    // phase can be read, and they keep their order. Code that counts touches must expect them.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// A tap that starts and ends between two polls is still seen: Began, then Ended a frame later.
TEST_F(InputFixture, QuickTapIsNotLost) {
    script->TouchDown(1, {5, 5});
    script->TouchUp(1);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// Presses the backend saw between two polls but that were already released by the poll (a 10 ms
// key tap, a quick click, a pad button on a slow frame) count once: held and down for one frame,
// up in the next, seen by exactly one physics step.
TEST_F(InputFixture, PressReleasedBeforeThePollCountsOnce) {
    GameObject* go = engine.activeScene().CreateGameObject("probe");
    auto* probe = go->AddComponent<FixedProbe>();
    // Needed by the click case, which also expects a touch; the other cases are not affected by
    // it.
    system->simulateTouchWithMouse = true;
    script->SetMouse({300, 40});
    frame();
    struct Case {
        const char* name;
        KeyCode key;
        bool heldBefore;  // held through the previous frame: released and pressed again since
    };
    const Case cases[] = {
        {"key tap", KeyCode::PageUp, false},
        {"pad button tap", KeyCode::JoystickButton0, false},
        {"click", KeyCode::Mouse0, false},
        {"let go and pressed again", KeyCode::PageUp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->SetKey(c.key, c.heldBefore);
        // Two frames, so that the edge made by SetKey, down or up, is over before the tap. A down
        // edge seen afterwards can then come from the tap alone, even for the key that was already
        // held.
        frame(2);
        probe->seen.clear();
        script->TapKey(c.key);
        engine.RunFrames(1, 0.045f);  // two physics steps in the frame of the tap
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        EXPECT_TRUE(Input::GetKey(c.key)) << "held for the frame of the press";
        EXPECT_TRUE(Input::anyKeyDown());
        // The mouse button counts for anyKeyDown but not for this call, which covers keys and pad
        // buttons.
        EXPECT_EQ(Input::anyKeyOrPadButtonDown(), c.key != KeyCode::Mouse0);
        // The probe listens to PageUp alone, so its list says nothing about the other cases.
        if (c.key == KeyCode::PageUp) {
            ASSERT_EQ(probe->seen.size(), 2u);
            EXPECT_TRUE(probe->seen[0]);
            EXPECT_FALSE(probe->seen[1]);
        }
        if (c.key == KeyCode::Mouse0) {
            ASSERT_EQ(Input::touchCount(), 1) << "the click is a finger of the mouse";
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
        }
        // Ends the case that was held from before; for the plain taps the key is up already. From
        // here the same checks fit both.
        script->SetKey(c.key, false);
        frame();
        EXPECT_FALSE(Input::GetKeyDown(c.key)) << "one press, not two";
        EXPECT_FALSE(Input::GetKey(c.key));
        EXPECT_EQ(Input::GetKeyUp(c.key), true);
        if (c.key == KeyCode::Mouse0) {
            ASSERT_EQ(Input::touchCount(), 1);
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
        }
        frame();
        EXPECT_FALSE(Input::GetKeyUp(c.key));
    }
}

// The mouse let go and pressed again between two polls: its finger ends, and the new press is a
// new finger at the next frame (held, or already released again: then it ends a frame later).
TEST_F(InputFixture, MousePressedAgainWithinAFrameIsANewFinger) {
    system->simulateTouchWithMouse = true;
    for (bool stillHeld : {true, false}) {
        SCOPED_TRACE(stillHeld ? "held after the second press" : "released again too");
        script->SetMouse({100, 100});
        script->SetKey(KeyCode::Mouse0, true);
        frame(2);
        // Moved before the second press, so that the position shows which press the new finger
        // belongs to.
        script->SetMouse({700, 300});
        script->SetKey(KeyCode::Mouse0, stillHeld);
        script->TapKey(KeyCode::Mouse0);
        // A finger cannot end and begin in the same frame, so the old one reports Ended now and
        // the new press waits for the next poll.
        frame();
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
        frame();
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
        EXPECT_EQ(Input::GetTouch(0).position, Vector2(700, 300));
        // Changes nothing when the button was already let go. Either way the new finger must have
        // had its Began frame before it ends.
        script->SetKey(KeyCode::Mouse0, false);
        frame();
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
        frame();
        EXPECT_EQ(Input::touchCount(), 0);
    }
}

TEST_F(InputFixture, MouseStandsInForAFinger) {
    system->simulateTouchWithMouse = true;
    script->SetMouse({300, 40});
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
    script->SetKey(KeyCode::Mouse0, true);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    script->SetMouse({320, 40});
    frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The mouse moved 20 to the right and the axis reads 2, a factor of 0.1. Unlike the stick and
    // key axes it is not limited to 1.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 2.0f, 1e-4f);
    script->SetKey(KeyCode::Mouse0, false);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputFixture, TiltFromDeviceOrEmulated) {
    // No accelerometer: the tilt follows the Horizontal axis, x = 0.5 * axis, length 1.
    script->SetAxis("Horizontal", 1.0f);
    frame();
    EXPECT_NEAR(Input::acceleration().x, 0.5f, 1e-5f);
    EXPECT_NEAR(Input::acceleration().magnitude(), 1.0f, 1e-5f);
    // The Horizontal axis is still scripted to 1, so this also shows that a device reading
    // replaces the emulated tilt and does not add to it.
    script->SetAcceleration({-0.25f, 0.1f, -0.96f});
    frame();
    EXPECT_EQ(Input::acceleration(), Vector3(-0.25f, 0.1f, -0.96f));
    script->SetAcceleration({std::nanf(""), 0.0f, 0.0f});  // a broken sensor reads flat
    frame();
    // One NaN component discards the whole reading. The result is the flat vector, not the
    // emulated tilt, whose x would be 0.5 here.
    EXPECT_EQ(Input::acceleration(), Vector3(0.0f, 0.0f, -1.0f));
}

TEST_F(InputFixture, VibrationIsRecorded) {
    Input::Vibrate();
    Input::Vibrate();
    EXPECT_EQ(script->vibrationCount(), 2);
    EXPECT_GT(script->vibrations()[0], 0.0f);
}

TEST_F(InputFixture, PauseForgetsHeldKeys) {
    script->SetKey(KeyCode::RightArrow, true);
    frame(10);
    // No frame runs between the pause and the reads, and the script still holds the key, so it is
    // the pause call itself that clears the state. The axis had reached 0.5 by then and drops to 0
    // at once.
    engine.SetApplicationPaused(true);
    EXPECT_FALSE(Input::GetKey(KeyCode::RightArrow));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST(InputWithoutSystem, EverythingReadsAtRest) {
    Engine engine;
    // The frames run without an input system, so the Input calls below have to cope with a null
    // current().
    engine.RunFrames(2);
    EXPECT_EQ(InputSystem::current(), nullptr);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::acceleration(), Vector3(0.0f, 0.0f, -1.0f));
    Input::Vibrate();  // no device: nothing happens
}

TEST(TouchControlsRegistry, PublishReadAndForget) {
    EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), 0.0f);
    {
        TouchControl wheel("steeringWheel");
        EXPECT_TRUE(TouchControls::IsRegistered("steeringWheel"));
        EXPECT_EQ(TouchControls::GetAxis("steeringWheel", "Horizontal"), 0.0f);  // never published
        wheel.SetAxis("Horizontal", -0.4f);
        EXPECT_FLOAT_EQ(TouchControls::GetAxis("steeringWheel", "Horizontal"), -0.4f);
        EXPECT_EQ(TouchControls::GetAxis("steeringWheel", "Vertical"), 0.0f);
        wheel.SetAxis("Horizontal", 3.0f);
        // Published values are limited to 1, and a read that names no axis gives the Horizontal
        // one.
        EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), 1.0f);
        wheel.SetAxis("Horizontal", std::nanf(""));
        EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), 0.0f);
        wheel.SetAxis("Horizontal", 0.5f);
        {
            TouchControl second("steeringWheel");  // the later one is read while it lives
            second.SetAxis("Horizontal", -1.0f);
            EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), -1.0f);
        }
        // The value of the first control was kept while the second one hid it, and it comes back
        // when the second is destroyed.
        EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), 0.5f);
        // The move carries the registration and its value along; the source is left unregistered,
        // so its destructor must not remove the name.
        TouchControl moved(std::move(wheel));
        EXPECT_FALSE(wheel.registered());
        EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), 0.5f);
        moved.Release();
        EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), 0.0f);
        // Publishing after Release must not bring the name back, which the checks after the block
        // confirm.
        moved.SetAxis("Horizontal", 0.25f);
    }
    EXPECT_FALSE(TouchControls::IsRegistered("steeringWheel"));
    EXPECT_EQ(TouchControls::GetAxis("steeringWheel"), 0.0f);
    // Holds for the whole process, so a control left registered by another test would show up
    // here.
    EXPECT_EQ(TouchControls::registeredCount(), 0);
}
