#pragma once
// WindowPlacement: the game window comes back where the player left it, and obeys the display
// settings stored with the other settings.
//
//   WindowOptions wo;
//   WindowPlacement::Restore(PrefStore::Current(), wo, {.size = sizeOnCommandLine, .fullscreen = ...});
//   auto window = Window::Create(wo);
//   engine.AddSystem<WindowPlacement>(*window, PrefStore::Current());
//
// While the game runs it stores the window's size and position (the windowed size, kept while
// the window is full screen or maximised, so leaving full screen gives it back) and its
// full-screen state; F11 and Alt+Return switch full screen; the vsync setting is applied at the
// end of the frame in which it changed. The window may be destroyed first; this then does nothing.
// Main thread only.
#include "platform/scene/EngineSystem.h"
#include "platform/window/WindowKeys.h"

#include <memory>

union SDL_Event;

namespace lap {

class PrefStore;
class Window;
struct WindowOptions;

class WindowPlacement final : public EngineSystem {
public:
    // What the command line chose itself (it wins over the stored state).
    struct Given {
        bool size = false;
        bool fullscreen = false;
    };
    // Applies the stored placement to `options` before the window opens. Stored values outside
    // what a window can be (a size under 160×120 or over 16384, a non-flag) are ignored.
    static void Restore(const PrefStore& store, WindowOptions& options, Given given);
    // True for F11, and for Return with Alt held (either key, no other modifier but Shift/locks).
    static bool IsFullscreenToggle(const SDL_Event& e);

    WindowPlacement(Window& window, PrefStore& store);
    ~WindowPlacement() override;
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    void OnEndOfFrame() override;

private:
    void onEvent(const SDL_Event& e);
    void storePlacement();

    Window& window_;
    std::weak_ptr<void> windowAlive_;  // the window may close before this system goes
    PrefStore& store_;
    int listener_ = 0;
    int appliedVsync_ = -1;
};

}  // namespace lap
