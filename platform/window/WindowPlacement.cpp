/*
 * Carries the window's size, position, full-screen state and vsync between the preference store
 * and the live window. Restore fills the options before the window is created; an instance then
 * listens to that window's events and writes moves, resizes and full-screen toggles back. Vsync
 * goes the other way: the store is read at the end of each frame and a changed value is applied to
 * the window.
 */
#include "platform/window/WindowPlacement.h"

#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"
#include "platform/window/Window.h"

#include <SDL.h>

namespace lap {

namespace {
bool validSize(int w, int h) { return w >= 160 && h >= 120 && w <= 16384 && h <= 16384; }
}  // namespace

// Values marked as given win over stored ones. With 1280x720 stored, a given size of 800x600 drops
// the stored position, while a given 1280x720 still uses it.
void WindowPlacement::Restore(const PrefStore& store, WindowOptions& options, Given given) {
    const int w = store.GetInt(WindowKeys::Width), h = store.GetInt(WindowKeys::Height);
    if (!given.size && validSize(w, h)) {
        options.width = w;
        options.height = h;
    }
    // A stored position belongs to the stored size: a window of another size opens centred.
    if (store.HasKey(WindowKeys::X) && store.HasKey(WindowKeys::Y) && options.width == w && options.height == h) {
        options.x = store.GetInt(WindowKeys::X);
        options.y = store.GetInt(WindowKeys::Y);
    }
    if (!given.fullscreen) options.fullscreen = store.GetInt(WindowKeys::Fullscreen) == 1;
    options.vsync = store.GetInt(WindowKeys::Vsync, 1) != 0;
}

bool WindowPlacement::IsFullscreenToggle(const SDL_Event& e) {
    // Key repeats are ignored, or holding the key would flip the mode back and forth.
    if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return false;
    const SDL_Keycode k = e.key.keysym.sym;
    if (k == SDLK_F11) return true;
    // Shift and the lock keys are masked out, so Alt+Enter works with Num Lock on, while
    // Ctrl+Alt+Enter is refused.
    const Uint16 mods = e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI);
    return (k == SDLK_RETURN || k == SDLK_KP_ENTER) && (mods & KMOD_ALT) != 0 && (mods & ~KMOD_ALT) == 0;
}

WindowPlacement::WindowPlacement(Window& window, PrefStore& store)
    : window_(window), windowAlive_(window.lifeToken()), store_(store) {
    // The listener captures this, so the destructor has to remove it if the window still exists.
    listener_ = window_.AddEventListener([this](const SDL_Event& e) { onEvent(e); });
    // Takes the stored value as already in force, so the first frame makes no vsync call.
    appliedVsync_ = store_.GetInt(WindowKeys::Vsync, 1) != 0 ? 1 : 0;
}

WindowPlacement::~WindowPlacement() {
    if (!windowAlive_.expired()) window_.RemoveEventListener(listener_);
}

void WindowPlacement::onEvent(const SDL_Event& e) {
    if (IsFullscreenToggle(e)) {
        const bool on = !window_.fullscreen();
        window_.SetFullscreen(on);
        store_.SetInt(WindowKeys::Fullscreen, on ? 1 : 0);
        Log::Info("window: {}", on ? "full screen" : "windowed");
        return;
    }
    if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_.native())) return;
    if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) storePlacement();
}

void WindowPlacement::storePlacement() {
    // Full screen and maximised sizes are the desktop's, not the player's choice of window.
    const Uint32 flags = SDL_GetWindowFlags(window_.native());
    if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
    int x = 0, y = 0, w = 0, h = 0;
    window_.GetPlacement(x, y, w, h);
    if (!validSize(w, h)) return;
    // Size and position are written together, because Restore uses a position only with the size
    // it was stored with.
    store_.SetInt(WindowKeys::Width, w);
    store_.SetInt(WindowKeys::Height, h);
    store_.SetInt(WindowKeys::X, x);
    store_.SetInt(WindowKeys::Y, y);
}

void WindowPlacement::OnEndOfFrame() {
    if (windowAlive_.expired()) return;
    // Reduced to 0 or 1, so a change between two nonzero values does not count as a switch.
    const int vsync = store_.GetInt(WindowKeys::Vsync, 1) != 0 ? 1 : 0;
    if (vsync == appliedVsync_) return;
    appliedVsync_ = vsync;
    window_.SetVsync(vsync == 1);
    Log::Info("window: vsync {}", vsync ? "on" : "off");
}

}  // namespace lap
