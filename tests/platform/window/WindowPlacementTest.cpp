// The window comes back where the player left it: the stored placement applied before the window
// opens (command line first, nonsense ignored), moves and resizes stored while it runs, F11 and
// Alt+Return switching full screen, and the vsync setting applied when it changes. Needs a
// display: Xvfb is started for the test when none is set (the live tests skip otherwise).
#include "tests/platform/render/GlTestContext.h"

#include "platform/scene/Engine.h"
#include "platform/storage/PrefStore.h"
#include "platform/window/Window.h"
#include "platform/window/WindowPlacement.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

namespace lap {
namespace {

// Each row fills a new store and new options, lets Restore combine them, and compares the result.
// Restore only edits the options, so no display is needed here.
TEST(WindowPlacementRestore, StoredPlacementUnlessTheCommandLineChoseOrTheValuesAreNonsense) {
    struct Case {
        const char* name;
        int w, h, x, y, fullscreen, vsync;  // stored; -1: absent
        // given says which options the command line set, while cliFullscreen is the value it set.
        // In the --size row the options keep their default size, so 1280 by 720 shows that the
        // stored 1600 by 900 was passed over.
        WindowPlacement::Given given;
        bool cliFullscreen;
        int wantW, wantH;
        // Empty means no position was chosen. Only x is compared; y has no expected value in the
        // table.
        std::optional<int> wantX;
        bool wantFullscreen, wantVsync;
    };
    const Case cases[] = {
        {"nothing stored", -1, -1, -1, -1, -1, -1, {}, false, 1280, 720, std::nullopt, false, true},
        {"stored window", 1600, 900, 120, 80, 0, -1, {}, false, 1600, 900, 120, false, true},
        {"stored full screen, vsync off", 1600, 900, 120, 80, 1, 0, {}, false, 1600, 900, 120, true, false},
        {"--size wins, position of another size dropped", 1600, 900, 120, 80, 0, -1, {.size = true}, false, 1280, 720,
         std::nullopt, false, true},
        {"--fullscreen wins over a stored window", 1600, 900, 120, 80, 0, -1, {.fullscreen = true}, true, 1600, 900, 120,
         true, true},
        {"too small", 100, 50, 0, 0, -1, -1, {}, false, 1280, 720, std::nullopt, false, true},
        {"too large", 20000, 900, 0, 0, -1, -1, {}, false, 1280, 720, std::nullopt, false, true},
        {"full screen flag other than 1", -1, -1, -1, -1, 7, -1, {}, false, 1280, 720, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefStore store;
        const std::pair<std::string_view, int> stored[] = {{WindowKeys::Width, c.w}, {WindowKeys::Height, c.h},
                                                           {WindowKeys::X, c.x},     {WindowKeys::Y, c.y},
                                                           {WindowKeys::Fullscreen, c.fullscreen},
                                                           {WindowKeys::Vsync, c.vsync}};
        // A -1 leaves its key out of the store instead of storing -1, so these rows test absence.
        // The 7 in the last row is really stored and must not count as full screen.
        for (const auto& [key, value] : stored)
            if (value != -1) store.SetInt(key, value);
        WindowOptions o;
        // The command line's value must be in the options before Restore runs. In the --fullscreen
        // row the store holds 0 and the result must still be true.
        o.fullscreen = c.cliFullscreen;
        WindowPlacement::Restore(store, o, c.given);
        EXPECT_EQ(o.width, c.wantW);
        EXPECT_EQ(o.height, c.wantH);
        EXPECT_EQ(o.x, c.wantX);
        EXPECT_EQ(o.fullscreen, c.wantFullscreen);
        EXPECT_EQ(o.vsync, c.wantVsync);
    }
}

// The event starts zeroed, so repeat is 0 and the press counts as a fresh one. The window ID is
// also 0 until push fills it in.
SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

TEST(WindowPlacementKeys, F11AndAltReturnSwitchFullScreenNothingElseDoes) {
    EXPECT_TRUE(WindowPlacement::IsFullscreenToggle(key(SDLK_F11)));
    EXPECT_TRUE(WindowPlacement::IsFullscreenToggle(key(SDLK_RETURN, KMOD_LALT)));
    // Num Lock shows up in the modifier bits as a state, so it must not block the shortcut, while
    // Ctrl held with Alt must.
    EXPECT_TRUE(WindowPlacement::IsFullscreenToggle(key(SDLK_RETURN, KMOD_RALT | KMOD_NUM)));
    EXPECT_FALSE(WindowPlacement::IsFullscreenToggle(key(SDLK_RETURN)));
    EXPECT_FALSE(WindowPlacement::IsFullscreenToggle(key(SDLK_RETURN, KMOD_LALT | KMOD_LCTRL)));
    EXPECT_FALSE(WindowPlacement::IsFullscreenToggle(key(SDLK_F10)));
    SDL_Event held = key(SDLK_F11);
    held.key.repeat = 1;
    EXPECT_FALSE(WindowPlacement::IsFullscreenToggle(held)) << "a held key switches once";
}

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        window_ = testing::OpenTestWindow(640, 360, why);
        if (!window_) GTEST_SKIP() << "no window: " << why;
        // Events queued by opening the window are handled before the placement system exists, so
        // they don't reach it.
        window_->PumpEvents();
        placement_ = engine_.AddSystem<WindowPlacement>(*window_, store_);
    }
    // Runs after a skipped SetUp too. The systems shut down here while the window and store they
    // refer to still exist.
    void TearDown() override { engine_.Shutdown(); }
    // Sends one key event through the window and then runs a frame, so callers can check the
    // outcome at once. A failed assertion leaves only this helper, not the calling test.
    void push(SDL_Event e) {
        e.key.windowID = SDL_GetWindowID(window_->native());
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        window_->PumpEvents();
        engine_.RunFrames(1);
    }

    // Members are destroyed in reverse order: the window goes first, then the engine, then the
    // store, which therefore outlives the placement system using it.
    PrefStore store_;
    Engine engine_;
    std::unique_ptr<Window> window_;
    WindowPlacement* placement_ = nullptr;
};

// Goes in with F11 and out with Alt+Return, so both shortcuts are tried on a real window. The
// default of -1 tells a missing flag from a stored 0. The size defaults equal the opening size, so
// a size that was never stored passes as well.
TEST_F(LiveWindow, FullScreenSwitchesAreStoredAndTheWindowedSizeKept) {
    push(key(SDLK_F11));
    EXPECT_TRUE(window_->fullscreen());
    EXPECT_EQ(store_.GetInt(WindowKeys::Fullscreen, -1), 1);
    push(key(SDLK_RETURN, KMOD_LALT));
    EXPECT_FALSE(window_->fullscreen());
    EXPECT_EQ(store_.GetInt(WindowKeys::Fullscreen, -1), 0);
    // The desktop's full-screen size never replaces the player's window size.
    EXPECT_EQ(store_.GetInt(WindowKeys::Width, 640), 640);
    EXPECT_EQ(store_.GetInt(WindowKeys::Height, 360), 360);
}

TEST_F(LiveWindow, MovesAreStoredAndAStoredPlacementOpensTheNextWindow) {
    // A window manager may adjust the requested position, so the checks below compare with what
    // GetPlacement reports, not with 40 and 30.
    SDL_SetWindowPosition(window_->native(), 40, 30);
    // The move is announced by hand, so the test doesn't wait for the display to report it. The
    // event's own coordinates stay 0.
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    moved.window.windowID = SDL_GetWindowID(window_->native());
    ASSERT_EQ(SDL_PushEvent(&moved), 1);
    // No frame runs after this, so the placement must be stored while the events are being pumped.
    window_->PumpEvents();
    int x = 0, y = 0, w = 0, h = 0;
    window_->GetPlacement(x, y, w, h);
    EXPECT_EQ(store_.GetInt(WindowKeys::Width), w);
    EXPECT_EQ(store_.GetInt(WindowKeys::Height), h);
    EXPECT_EQ(store_.GetInt(WindowKeys::X, -999), x);
    EXPECT_EQ(store_.GetInt(WindowKeys::Y, -999), y);

    WindowOptions next;
    next.vsync = false;
    next.resizable = false;
    WindowPlacement::Restore(store_, next, {});
    EXPECT_EQ(next.width, w);
    EXPECT_EQ(next.height, h);
    EXPECT_EQ(next.x, x);
}

TEST_F(LiveWindow, TheVsyncSettingIsAppliedAtTheEndOfTheFrameItChanges) {
    // Starts from an interval of 1 where the driver allows it, so the 0 below comes from the
    // changed setting.
    SDL_GL_SetSwapInterval(1);
    store_.SetInt(WindowKeys::Vsync, 0);
    engine_.RunFrames(1);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    store_.SetInt(WindowKeys::Vsync, 1);
    engine_.RunFrames(1);
    if (SDL_GL_GetSwapInterval() == 0 && SDL_GL_SetSwapInterval(1) != 0) GTEST_SKIP() << "this GL driver has no vsync";
    // Compared with 0 instead of 1 because SDL reports adaptive vsync as -1.
    EXPECT_NE(SDL_GL_GetSwapInterval(), 0);
}

TEST_F(LiveWindow, APositionOffEveryDisplayOpensCentred) {
    WindowOptions o;
    o.width = 320;
    o.height = 200;
    o.vsync = false;
    o.x = -50000;
    o.y = -50000;
    std::string why;
    auto other = Window::Create(o, &why);
    ASSERT_TRUE(other) << why;
    int x = 0, y = 0, w = 0, h = 0;
    other->GetPlacement(x, y, w, h);
    // The centred position depends on the display's size, so only a lower bound is checked: -50000
    // kept as it was would fail it.
    EXPECT_GT(x, -1000);
    EXPECT_GT(y, -1000);
}

}  // namespace
}  // namespace lap
