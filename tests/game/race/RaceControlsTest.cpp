// A race played through the real SDL input backend (no window: its events are pushed into SDL's
// queue, as a keyboard, a mouse and a plugged-in pad would send them), at the desktop's settings:
// the player's car takes the keyboard and pad beside the on-screen controls. Each row is what a
// player does with one device and what the race must do in answer.
#include "testing/RaceHarness.h"

#include "game/controls/OnScreenControls.h"
#include "game/race/GameUI.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlInputBackend.h"
#include "tests/support/SdlEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lap::test {
namespace {

// Device events go into SDL's queue, the harness steps frames so that the backend and the game
// take them in, and the checks then read the race's own state. An event has no effect until frames
// run, so the actions here push first and step afterwards. The fixture's tests drive one loaded
// race each, and their rows build on the state earlier rows left behind. The prompt test at the
// end uses scripted input instead, because it has to choose between a touch screen and a desktop.
constexpr int kW = 1920, kH = 1080;

class SdlRace : public ::testing::Test {
protected:
    void SetUp() override {
        RaceHarness::Options o;
        // The harness takes ownership of the backend through the returned pointer. backend_ only
        // observes it, so it may be used only while h_ is alive.
        o.inputBackend = [this] {
            auto b = std::make_unique<SdlInputBackend>(nullptr);
            // With no window to ask, the size has to be given. It is the same height that mouse()
            // passes on with its positions, so the two must stay equal for clicks to land on the
            // controls.
            b->SetScreenSize(kW, kH);
            backend_ = b.get();
            return std::unique_ptr<InputBackend>(std::move(b));
        };
        h_ = std::make_unique<RaceHarness>(o);
        h_->ChooseRace(0, "Easy", 0, "Buttons");
        h_->LoadRace(0);
        ASSERT_NE(h_->playerCar(), nullptr);
        // Set after LoadRace, because the player's car is only there to be changed once the race
        // is loaded.
        h_->playerCar()->keysAndPadToo = true;  // as the launcher builds the cars at a desktop
    }
    void TearDown() override {
        pad_.reset();  // unplugged while SDL's controller layer still runs
        h_.reset();
    }

    void key(int sym, bool down) { PushKey(sym, down); }
    void tapKey(int sym) { TapSdlKey(sym); }
    // Aims at the centre of the object's rectangle on screen, looked up on each call, so the
    // object must exist by then. A missing one fails the test but returns only from this helper.
    void mouse(const std::string& object, bool down) {
        const GameObject* go = GameObject::Find(object);
        ASSERT_NE(go, nullptr) << object;
        PushMouseButton(go->GetComponent<ui::RectTransform>()->screenRect().center(), kH, down);
    }
    // Press and release are queued with no frame between them, so the game has to notice a click
    // that begins and ends within one frame.
    void click(const std::string& object) {
        mouse(object, true);
        mouse(object, false);
    }
    // The two frames let the backend take in the new device. False means that no pad could be
    // plugged in or that the backend did not see it, and the tests then skip.
    bool plugPad() {
        pad_ = std::make_unique<VirtualPad>();
        h_->Frames(2);
        return pad_->plugged() && backend_->gamepadConnected();
    }
    void padTap(int button) { pad_->Tap(button); }
    void padHold(int button, bool down) { pad_->Hold(button, down); }

    game::GameUI& ui() { return *h_->ui(); }
    game::VehicleControl& car() { return *h_->playerCar(); }
    bool paused() { return ui().puasedPanel && ui().puasedPanel->activeSelf(); }
    // Already true during the countdown, since isStart comes with the start prompt while the cars
    // wait for gameStart.
    bool running() { return ui().isStart && !paused(); }
    // Until the countdown is over and the cars may drive.
    void untilGo() { ASSERT_TRUE(h_->RunUntil([this] { return ui().gameStart; }, 12.0f)); }

    void play(const std::vector<DeviceRow>& rows) { PlayDeviceRows(rows); }

    std::unique_ptr<RaceHarness> h_;
    SdlInputBackend* backend_ = nullptr;
    std::unique_ptr<VirtualPad> pad_;
};

TEST_F(SdlRace, KeyboardAndMouseDriveAndNeverPressTheHud) {
    float speedBefore = 0.0f;
    // Row order matters: Up stays held from the second row until the GAS row releases it, and each
    // pause has to be undone before the next driving or pausing row.
    play({
        {"keyboard", "a quick Return at the start prompt", [&] { tapKey(SDLK_RETURN); h_->Frames(2); },
         [&] { EXPECT_TRUE(ui().isStart) << "the race starts as a tap starts it"; }},
        {"keyboard", "hold Up after the countdown", [&] { untilGo(); key(SDLK_UP, true); h_->Run(3.0f); },
         [&] {
             EXPECT_GT(car().speed, 20.0f);
             // Kept for the GAS row, which allows a loss of up to a fifth while the pedal takes
             // over from the key: after 30 here, the speed there must be above 24.
             speedBefore = car().speed;
         }},
        {"keyboard", "arrows, Space, Return, Shift, C and Page Up while driving",
         [&] {
             for (int k : {SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE, SDLK_RETURN, SDLK_LSHIFT, SDLK_c, SDLK_PAGEUP, SDLK_a, SDLK_d}) {
                 tapKey(k);
                 h_->Frames(2);
             }
         },
         [&] {
             EXPECT_TRUE(running()) << "no driving key pauses";
             EXPECT_EQ(h_->chase()->restTime, 0.0f) << "no driving key resets the car";
         }},
        {"keyboard", "keys hide the on-screen controls", [&] { h_->Frames(1); },
         [&] {
             auto* view = FindObjectOfType<game::OnScreenControls>();
             ASSERT_NE(view, nullptr);
             EXPECT_FALSE(view->shown());
             EXPECT_EQ(ui().controlButtons->GetComponent<ui::CanvasGroup>()->alpha, 0.0f);
         }},
        {"mouse", "hold GAS with Up released", [&] { key(SDLK_UP, false); mouse("Accelerator", true); h_->Run(2.0f); },
         [&] {
             // Up was released in this row's action, so the throttle can only come from the pedal.
             EXPECT_GT(car().accel, 0.9f) << "the pedal drives in the Buttons scheme at a desktop";
             EXPECT_GT(car().speed, speedBefore * 0.8f);
             EXPECT_TRUE(FindObjectOfType<game::OnScreenControls>()->shown()) << "a click on them brings them back";
         }},
        {"mouse", "release GAS and hold BRAKE", [&] {
             mouse("Accelerator", false);
             mouse("Brake", true);  // in the same frame
             h_->Run(0.5f);
         },
         [&] { EXPECT_LT(car().accel, 0.0f); }},
        {"mouse", "release BRAKE, click right for steering", [&] {
             mouse("Brake", false);
             // This frame separates the two presses, unlike the GAS to BRAKE change above, which
             // happens within one frame.
             h_->Frames(1);
             mouse("SteerRight", true);
             h_->Run(0.3f);
         },
         [&] { EXPECT_GT(car().steer, 0.3f); }},
        {"mouse", "let go", [&] { mouse("SteerRight", false); h_->Run(0.5f); }, [&] { EXPECT_NEAR(car().steer, 0.0f, 0.05f); }},
        {"keyboard", "Escape pauses", [&] { tapKey(SDLK_ESCAPE); h_->Frames(2); }, [&] { EXPECT_TRUE(paused()); }},
        {"keyboard", "Escape resumes", [&] { tapKey(SDLK_ESCAPE); h_->Frames(2); }, [&] { EXPECT_TRUE(running()); }},
        {"keyboard", "Escape pauses, Return presses the focused RESUME",
         [&] {
             tapKey(SDLK_ESCAPE);
             h_->Frames(2);
             // No click and no arrow key comes first, so this passes only if opening the pause
             // panel focuses RESUME by itself.
             tapKey(SDLK_RETURN);
             h_->Frames(2);
         },
         [&] { EXPECT_TRUE(running()); }},
        {"mouse", "a 10 ms click on the pause button", [&] { click("PauseButton"); h_->Frames(2); }, [&] { EXPECT_TRUE(paused()); }},
        {"mouse", "a 10 ms click on RESUME", [&] { click("ResumeButton"); h_->Frames(2); }, [&] { EXPECT_TRUE(running()); }},
    });
}

TEST_F(SdlRace, PadAStartsTheRace) {
    if (!plugPad()) GTEST_SKIP() << "SDL offers no virtual game controller here";
    padTap(SDL_CONTROLLER_BUTTON_A);
    h_->Frames(2);
    EXPECT_TRUE(running());
}

TEST_F(SdlRace, GamepadStartsPausesResumesAndDrives) {
    if (!plugPad()) GTEST_SKIP() << "SDL offers no virtual game controller here";
    play({
        {"gamepad", "Start at the start prompt", [&] { padTap(SDL_CONTROLLER_BUTTON_START); h_->Frames(2); },
         [&] { EXPECT_TRUE(running()) << "started, and not paused by the same press"; }},
        {"gamepad", "hold the right trigger after the countdown",
         [&] {
             untilGo();
             // No later row lets the trigger go, so the hand brake and the pauses are tried with
             // the throttle still held.
             pad_->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
             h_->Run(3.0f);
         },
         [&] { EXPECT_GT(car().speed, 20.0f); }},
        {"gamepad", "A (hand brake) while driving", [&] { padHold(SDL_CONTROLLER_BUTTON_A, true); h_->Run(0.2f); },
         [&] {
             EXPECT_TRUE(car().brake);
             // A also starts the race and presses a focused button, so holding it while driving
             // must not reach the HUD.
             EXPECT_TRUE(running()) << "the hand brake presses no button";
         }},
        {"gamepad", "Start pauses", [&] { padHold(SDL_CONTROLLER_BUTTON_A, false); padTap(SDL_CONTROLLER_BUTTON_START); h_->Frames(2); },
         [&] { EXPECT_TRUE(paused()); }},
        {"gamepad", "B resumes", [&] { padTap(SDL_CONTROLLER_BUTTON_B); h_->Frames(2); }, [&] { EXPECT_TRUE(running()); }},
        {"gamepad", "Start pauses, A presses the focused RESUME",
         [&] {
             padTap(SDL_CONTROLLER_BUTTON_START);
             h_->Frames(2);
             padTap(SDL_CONTROLLER_BUTTON_A);
             h_->Frames(2);
         },
         [&] { EXPECT_TRUE(running()); }},
    });
}

TEST_F(SdlRace, ResultsTakeTheKeyboard) {
    // Starting with a key rather than a click matters: the first row expects the results to open
    // with a button focused because keys were used.
    tapKey(SDLK_SPACE);
    untilGo();
    // Set by hand to reach the results without driving a whole lap.
    ui().gameFinish = true;  // the player's lap is in
    ASSERT_TRUE(h_->RunUntil([this] { return ui().FinishPanel->activeSelf(); }, 2.0f));
    h_->Frames(1);
    const auto focused = [] {
        // The parent's name tells apart buttons that share a name on different panels, as in
        // RestartButton@Panel. With nothing focused the result is an empty string, which matches
        // no row.
        const ui::Selectable* s = ui::UiSystem::Find()->eventSystem().currentSelected();
        return s != nullptr ? s->gameObject().name + "@" + s->transform().parent()->gameObject().name : std::string();
    };
    play({
        {"keyboard", "the results open on RESTART (keys were used)", [] {}, [&] { EXPECT_EQ(focused(), "RestartButton@Panel"); }},
        {"keyboard", "Right", [&] { tapKey(SDLK_RIGHT); h_->Frames(2); }, [&] { EXPECT_EQ(focused(), "MenuButton@Panel"); }},
        {"keyboard", "Return on MENU", [&] { tapKey(SDLK_RETURN); h_->Frames(2); },
         [&] { EXPECT_TRUE(ui().isLeaving()) << "on the way to the menu"; }},
    });
}

// On a touch screen the prompt asks for a tap and the on-screen controls never step aside; at a
// desktop the prompt names the keys too.
TEST(RacePrompt, FollowsTheDevice) {
    struct Case {
        const char* name;
        bool touchScreen;
        const char* prompt;
        bool shownAfterAKey;
    };
    const Case cases[] = {
        {"phone", true, "TAP TO START", true},
        {"desktop", false, "PRESS ANY KEY OR TAP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceHarness h;
        // Chosen before the race loads, so the prompt and the controls are set up for the right
        // device.
        h.input().SetTouchScreen(c.touchScreen);
        h.ChooseRace(0, "Easy", 0, "Buttons");
        h.LoadRace(0);
        h.Frames(1);
        const GameObject* tap = GameObject::Find("TapToStart");
        ASSERT_NE(tap, nullptr);
        const Transform* text = tap->transform().Find("Text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->gameObject().GetComponent<ui::Text>()->text, c.prompt);
        // One key press serves both checks below: it starts the race on either device, but hides
        // the on-screen controls only at the desktop.
        h.input().TapKey(KeyCode::UpArrow);
        h.Frames(2);
        EXPECT_TRUE(h.ui()->isStart) << "a key starts the race on either";
        EXPECT_EQ(FindObjectOfType<game::OnScreenControls>()->shown(), c.shownAfterAKey);
    }
}

}  // namespace
}  // namespace lap::test
