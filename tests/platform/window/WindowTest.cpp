// The SDL window and input backend: size parsing, key and pad mapping, keys, touches and the
// mouse reaching the input statics, and the life cycle (focus, minimise, quit, resize) driving
// the engine. Needs a display: Xvfb is started for the test when none is set (skips otherwise).
#include "tests/platform/render/GlTestContext.h"

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/window/SdlInputBackend.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace lap {
namespace {

TEST(WindowSize, ParsesWxHAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    };
    // The rows pin the limits: 1 and 16384 are accepted on both axes, while 0, a negative number
    // and 16385 are refused. Either case of the x will do, but a leading space, a fraction or
    // anything after the height is an error. 99999999999 does not fit a 32-bit int, so it must be
    // refused and not wrap round to some small width.
    const Case cases[] = {
        {"1280x720", true, 1280, 720},  {"800X600", true, 800, 600},  {"1x1", true, 1, 1},
        {"16384x16384", true, 16384, 16384},
        {"", false, 0, 0},             {"x", false, 0, 0},          {"1280", false, 0, 0},
        {"1280x", false, 0, 0},        {"x720", false, 0, 0},       {"0x720", false, 0, 0},
        {"-5x10", false, 0, 0},        {"abcxdef", false, 0, 0},    {"1280x720x", false, 0, 0},
        {"16385x10", false, 0, 0},     {" 1280x720", false, 0, 0},  {"12.5x10", false, 0, 0},
        {"99999999999x1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -1, so the value shows whether a refused text wrote to the outputs
        // anyway.
        int w = -1, h = -1;
        std::string err;
        EXPECT_EQ(ParseWindowSize(c.text, w, h, &err), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        } else {
            EXPECT_EQ(w, -1) << "outputs untouched on failure";
            EXPECT_NE(err.find(c.text), std::string::npos) << err;
        }
    }
}

TEST(SdlInput, KeyAndPadMapping) {
    struct KeyCase {
        int sdl;
        KeyCode key;
    };
    // Two different SDL keys share Escape, so the mapping is not one to one and cannot be turned
    // round. The last two rows show that a key without a counterpart gives None and not some
    // neighbouring code.
    const KeyCase keys[] = {
        {SDLK_a, KeyCode::A},          {SDLK_z, KeyCode::Z},           {SDLK_c, KeyCode::C},
        {SDLK_0, KeyCode::Alpha0},     {SDLK_9, KeyCode::Alpha9},      {SDLK_SPACE, KeyCode::Space},
        {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_AC_BACK, KeyCode::Escape},  // the phone's back key
        {SDLK_UP, KeyCode::UpArrow},   {SDLK_DOWN, KeyCode::DownArrow}, {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_RIGHT, KeyCode::RightArrow}, {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_PAGEUP, KeyCode::PageUp},
        {SDLK_F1, KeyCode::F1},        {SDLK_F12, KeyCode::F12},       {SDLK_KP_0, KeyCode::Keypad0},
        {SDLK_KP_4, KeyCode::Keypad4}, {SDLK_RETURN, KeyCode::Return}, {SDLK_MENU, KeyCode::None},
        {SDLK_CAPSLOCK, KeyCode::None},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.sdl);
        // The mapping is called on the class itself, so this test needs neither a window nor a
        // display, unlike the fixture tests below.
        EXPECT_EQ(SdlInputBackend::MapSdlKey(k.sdl), k.key);
    }
    struct PadCase {
        int button;
        KeyCode key;
    };
    const PadCase pads[] = {
        {SDL_CONTROLLER_BUTTON_A, KeyCode::JoystickButton0},     {SDL_CONTROLLER_BUTTON_B, KeyCode::JoystickButton1},
        {SDL_CONTROLLER_BUTTON_X, KeyCode::JoystickButton2},     {SDL_CONTROLLER_BUTTON_Y, KeyCode::JoystickButton3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyCode::JoystickButton4},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyCode::JoystickButton5},
        {SDL_CONTROLLER_BUTTON_BACK, KeyCode::JoystickButton6},  {SDL_CONTROLLER_BUTTON_START, KeyCode::JoystickButton7},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, KeyCode::JoystickButton10},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KeyCode::JoystickButton13},
        {SDL_CONTROLLER_BUTTON_GUIDE, KeyCode::None},
    };
    for (const PadCase& p : pads) {
        SCOPED_TRACE(p.button);
        EXPECT_EQ(SdlInputBackend::MapPadButton(p.button), p.key);
    }
}

// Keeps every pause callback in order, so a test can compare the whole history and notice a
// repeated report, which a single flag would hide.
class Pauses : public Behaviour {
public:
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
    std::vector<bool> seen;
};

// Joins a real window to an engine whose input system polls the SDL backend. Tests push synthetic
// events into SDL's queue, then either run engine frames, when they check the input statics, or
// call PumpEvents directly, when they check how the window drives the engine. The window must be
// open before the backend is built, because the backend takes a pointer to it.
class WindowFixture : public ::testing::Test {
protected:
    static constexpr int kW = 640, kH = 360;
    void SetUp() override {
        std::string why;
        window_ = testing::OpenTestWindow(kW, kH, why);
        // The skip returns from SetUp and the test body does not run, but GoogleTest still calls
        // TearDown, so shutting down must work on an engine that was given no systems.
        if (!window_) GTEST_SKIP() << "no window: " << why;
        window_->PumpEvents();  // drop the events of opening
        auto backend = std::make_unique<SdlInputBackend>(window_.get());
        // The plain pointer has to be taken before the move below, which leaves the local
        // unique_ptr empty. The input system owns the backend from then on.
        backend_ = backend.get();
        input_ = engine_.AddSystem<InputSystem>(std::move(backend));
        window_->AttachEngine(&engine_);
        pauses_ = engine_.activeScene().CreateGameObject("pauses")->AddComponent<Pauses>();
        // One frame makes the first poll happen before the test body starts. Whatever pause
        // reports came up to here are then cleared, so tests count from an empty list.
        engine_.RunFrames(1);
        pauses_->seen.clear();
    }
    void TearDown() override { engine_.Shutdown(); }

    // The event is taken by value and SDL copies it into its queue, so a caller may change its own
    // event and push it again. SDL_PushEvent returns 1 when the event was queued, 0 when a filter
    // dropped it and a negative number on error. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void pushKey(int sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.windowID = SDL_GetWindowID(window_->native());
        push(e);
    }
    // x and y are fractions of the window from 0 to 1 with y growing downwards, the form in which
    // SDL reports fingers.
    void pushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    void pushWindow(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(window_->native());
        push(e);
    }

    // Members are destroyed in reverse order, so the window goes before the engine.
    Engine engine_;
    std::unique_ptr<Window> window_;
    SdlInputBackend* backend_ = nullptr;
    InputSystem* input_ = nullptr;
    Pauses* pauses_ = nullptr;
};

TEST_F(WindowFixture, KeysReachTheInputStaticsWithEdges) {
    pushKey(SDLK_UP, true);
    pushKey(SDLK_AC_BACK, true);
    engine_.RunFrames(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "the back key arrives as Escape";
    // With no new event in the queue the key stays held, but its down edge must last just the one
    // frame.
    engine_.RunFrames(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::UpArrow));
    pushKey(SDLK_UP, false);
    engine_.RunFrames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::UpArrow));
    // Keys held when focus goes away are let go (their key-up never comes).
    pushKey(SDLK_SPACE, true);
    engine_.RunFrames(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    engine_.RunFrames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

TEST_F(WindowFixture, FingersBecomeTouchesInDrawablePixelsAndTheMouseOne) {
    EXPECT_TRUE(input_->simulateTouchWithMouse) << "switched on at the first poll";
    pushFinger(SDL_FINGERDOWN, 77, 0.25f, 0.75f);
    pushFinger(SDL_FINGERDOWN, 78, 1.0f, 0.0f);
    engine_.RunFrames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    const Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    EXPECT_GE(a.fingerId, 1) << "0 is the mouse's";
    EXPECT_NE(a.fingerId, b.fingerId);
    // On the 640x360 window, x is 0.25 * 640 = 160. The finger was pushed at y 0.75 from the top,
    // which is 0.25 from the bottom, so y is 0.25 * 360 = 90.
    EXPECT_NEAR(a.position.x, 0.25f * kW, 0.5f);
    EXPECT_NEAR(a.position.y, 0.25f * kH, 0.5f) << "bottom-left origin, y up";
    EXPECT_EQ(a.phase, TouchPhase::Began);
    pushFinger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
    pushFinger(SDL_FINGERUP, 78, 1.0f, 0.0f);
    engine_.RunFrames(1);
    // Finger 78 was lifted in this frame and still counts, so that the game can see its end. The
    // next frame leaves only finger 77.
    ASSERT_EQ(Input::touchCount(), 2);
    engine_.RunFrames(1);
    ASSERT_EQ(Input::touchCount(), 1) << "a lifted finger is reported once, then gone";
    EXPECT_NEAR(Input::GetTouch(0).position.x, 0.5f * kW, 0.5f);
    // More than ten fingers: the extra ones are ignored, nothing overflows.
    for (int i = 0; i < 12; ++i) pushFinger(SDL_FINGERDOWN, 100 + i, 0.1f, 0.1f);
    // Finger 77 is still down, so with the twelve new ones thirteen fingers have been pressed at
    // this point.
    engine_.RunFrames(1);
    EXPECT_LE(Input::touchCount(), kMaxTouches);
    // Motion of a finger that was never down is ignored.
    pushFinger(SDL_FINGERMOTION, 999, 0.9f, 0.9f);
    engine_.RunFrames(1);
    EXPECT_LE(Input::touchCount(), kMaxTouches);
    backend_->Vibrate(0.2f);  // no pad here: a no-op, never a crash
}

// The event queue of one frame is kept: a key, a click or a pad button pressed and released
// before the next poll counts as one press; a held key's auto-repeat is no new press.
TEST_F(WindowFixture, PressesShorterThanAFrameCountOnce) {
    pushKey(SDLK_PAGEUP, true);
    pushKey(SDLK_PAGEUP, false);
    engine_.RunFrames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::PageUp));
    // Press and release were read in the same frame, yet the release is reported one frame after
    // the press, so the game gets to see both edges.
    engine_.RunFrames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::PageUp));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::PageUp));

    pushKey(SDLK_DOWN, true);
    engine_.RunFrames(1);
    // Built by hand because pushKey leaves the repeat field at 0.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.sym = SDLK_DOWN;
    repeat.key.state = SDL_PRESSED;
    repeat.key.repeat = 1;
    repeat.key.windowID = SDL_GetWindowID(window_->native());
    push(repeat);
    engine_.RunFrames(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::DownArrow));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::DownArrow)) << "auto-repeat";
    pushKey(SDLK_DOWN, false);

    // Alt+Return switches full screen and presses nothing in the game.
    SDL_Event alt = repeat;
    alt.key.keysym.sym = SDLK_RETURN;
    alt.key.keysym.mod = KMOD_LALT;
    // Cleared because the event is a copy of the auto-repeat above. Left at 1, the check could
    // pass merely because repeats are no new press, without testing the Alt+Return shortcut.
    alt.key.repeat = 0;
    push(alt);
    engine_.RunFrames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));

    // A 10 ms click: the mouse's finger begins where it was pressed and ends a frame later.
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = SDL_PRESSED;
    b.button.x = 100;
    b.button.y = 50;
    b.button.windowID = SDL_GetWindowID(window_->native());
    push(b);
    // The same event is reused, so the release carries the position and button of the press.
    b.type = SDL_MOUSEBUTTONUP;
    b.button.state = SDL_RELEASED;
    push(b);
    engine_.RunFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_NEAR(Input::GetTouch(0).position.x, 100.0f, 0.5f);
    // SDL counts y from the top and touches count it from the bottom: 360 - 50 = 310.
    EXPECT_NEAR(Input::GetTouch(0).position.y, kH - 50.0f, 0.5f);
    engine_.RunFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(Input::touchScreen()) << "the mouse standing in is no touch screen";
}

// A pad plugged in while the game runs is opened; its buttons arrive as JoystickButtonN (B and
// Back also as the back key), a press inside one frame counts, and unplugging closes it.
TEST_F(WindowFixture, GamepadHotPlugAndQuickPresses) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The test needs its own handle to set the virtual buttons. The backend has to find and open
    // the pad by itself.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    engine_.RunFrames(2);
    // A joystick that SDL has no mapping for is not offered as a game controller, so the backend
    // has nothing to open. The pad is removed before skipping so that it does not linger for later
    // tests.
    if (!backend_->gamepadConnected()) {
        SDL_JoystickClose(stick);
        SDL_JoystickDetachVirtual(index);
        GTEST_SKIP() << "SDL has no controller mapping for its virtual pad here";
    }
    struct Case {
        const char* name;
        int button;
        KeyCode key;
        bool back;
    };
    const Case cases[] = {
        {"A", SDL_CONTROLLER_BUTTON_A, KeyCode::JoystickButton0, false},
        {"B is also the back key", SDL_CONTROLLER_BUTTON_B, KeyCode::JoystickButton1, true},
        {"Start", SDL_CONTROLLER_BUTTON_START, KeyCode::JoystickButton7, false},
        {"Back", SDL_CONTROLLER_BUTTON_BACK, KeyCode::JoystickButton6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, c.button, SDL_PRESSED), 0) << SDL_GetError();
        // Setting a virtual button only stores its state, and the update turns a changed state
        // into an event. Without an update between press and release, the button would end as it
        // began and no press would be seen.
        SDL_JoystickUpdate();
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, c.button, SDL_RELEASED), 0);
        SDL_JoystickUpdate();
        engine_.RunFrames(1);
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        // B and Back must press Escape along with their own button, while A and Start must leave
        // it alone.
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Escape), c.back);
        EXPECT_TRUE(Input::anyKeyOrPadButtonDown());
        // This frame takes in the release, so the next row starts with the button up.
        engine_.RunFrames(1);
        EXPECT_FALSE(Input::GetKey(c.key));
    }
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    engine_.RunFrames(2);
    EXPECT_FALSE(backend_->gamepadConnected());
}

TEST_F(WindowFixture, FocusAndMinimiseDriveTheAppPauseQuitEndsTheLoop) {
    auto* render = engine_.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
    window_->AttachRenderSystem(render);
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    // PumpEvents is called without running a frame, so the pause must reach the behaviour during
    // the pump itself.
    EXPECT_TRUE(window_->PumpEvents());
    EXPECT_EQ(pauses_->seen, std::vector<bool>({true}));
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);  // twice: reported once
    window_->PumpEvents();
    EXPECT_EQ(pauses_->seen.size(), 1u);
    pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    window_->PumpEvents();
    EXPECT_EQ(pauses_->seen, std::vector<bool>({true, false}));
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    window_->PumpEvents();
    EXPECT_TRUE(window_->minimized());
    EXPECT_EQ(pauses_->seen.back(), true);
    // The count is the baseline for both checks: it must stand still over three minimised frames
    // and grow again after the restore.
    const uint64_t frames = render->stats().frames;
    engine_.RunFrames(3);
    EXPECT_EQ(render->stats().frames, frames) << "nothing is drawn while minimised";
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    window_->PumpEvents();
    EXPECT_FALSE(window_->minimized());
    EXPECT_EQ(pauses_->seen.back(), false);
    engine_.RunFrames(1);
    EXPECT_GT(render->stats().frames, frames);
    EXPECT_FALSE(engine_.quitRequested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    // Quitting is told in two ways, by the return value for a loop that pumps the window and by
    // the engine's own flag.
    EXPECT_FALSE(window_->PumpEvents());
    EXPECT_TRUE(engine_.quitRequested());
}

TEST_F(WindowFixture, TheWindowMayGoBeforeItsInputBackend) {
    // The launcher's objects die in whatever order they were declared: the backend must not
    // reach into a destroyed window.
    pushKey(SDLK_UP, true);
    window_.reset();
    engine_.RunFrames(2);
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow)) << "no window, no new events";
    InputFrame f;
    // Polling the backend directly shows what it fills in without a window: a screen width of 0
    // and no access to the destroyed object.
    backend_->Poll(f);
    EXPECT_EQ(f.screenSize.x, 0.0f);
}

TEST_F(WindowFixture, ResizeReadsTheDrawableAgain) {
    int seenW = 0, seenH = 0;
    // The callback holds references to locals of this test, so it must not be called after the
    // body has ended.
    window_->onResize = [&](int w, int h) {
        seenW = w;
        seenH = h;
    };
    SDL_SetWindowSize(window_->native(), 800, 450);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The window system may answer a resize request later, so the events are pumped every 10 ms
    // until the new width arrives or three seconds pass.
    while (seenW != 800 && std::chrono::steady_clock::now() < until) {
        window_->PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Zero means the callback did not come at all, which skips the test. A callback with a wrong
    // size still goes on and fails below.
    if (seenW == 0) GTEST_SKIP() << "this X server sent no resize";
    EXPECT_EQ(seenW, 800);
    EXPECT_EQ(seenH, 450);
    EXPECT_EQ(window_->drawableWidth(), 800);
    EXPECT_FLOAT_EQ(window_->pixelRatio(), 1.0f);
}

TEST(WindowPrefPath, EndsInASeparatorUnderTheDataHome) {
    const auto dir = std::filesystem::temp_directory_path() / "lapline_prefpath_test";
    // The directory is removed first, so finding it at the end proves that the call created it.
    std::filesystem::remove_all(dir);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    std::string err;
    const std::string p = Window::PrefPath("", "lapline", &err);
    ASSERT_FALSE(p.empty()) << err;
    EXPECT_EQ(p.back(), '/');
    // rfind with position 0 can only match at the start, so this checks that the path begins with
    // the data home.
    EXPECT_EQ(p.rfind(dir.string(), 0), 0u) << p;
    EXPECT_NE(p.find("lapline"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(p));
    std::filesystem::remove_all(dir);
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace lap
