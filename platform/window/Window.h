#pragma once
// Window: the game's SDL2 window with an OpenGL 3.3 core context, and the app life cycle.
//
//   WindowOptions o;                          // from --size WxH and --fullscreen
//   std::string err;
//   auto window = Window::Create(o, &err);    // null + message when no display or no GL 3.3
//   window->AttachEngine(&engine);            // focus/minimise -> pause, close -> Quit
//   engine.AddSystem<RenderSystem>(CreateGlRenderBackend(*window, {}, &err), window.get());
//
// Sizes: `width`/`height` are window points; drawableWidth/Height are device pixels of the GL
// drawable (HiDPI-aware: larger on a Retina-like screen). The window is resizable; after a resize
// the drawable size is read again, and onResize listeners hear it.
//
// Life cycle (the app going to the background on a phone): losing focus or being minimised calls
// Engine::SetApplicationPaused(true) (which also commits the saved store); regaining it calls
// SetApplicationPaused(false). While minimised, rendering is skipped. A close request calls
// Engine::Quit(). Events are pumped by PumpEvents() (the SDL input backend calls it from its
// Poll at the start of every frame; call it yourself when running without input).
// Main thread only.
#include "platform/render/RenderSurface.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace lap {

class Engine;
class RenderSystem;

struct WindowOptions {
    std::string title = "Lapline";
    int width = 1280;            // points
    int height = 720;
    // Top-left corner in desktop points; none: centred. A position that would put the window off
    // every display (a monitor since unplugged) is replaced by the centre.
    std::optional<int> x, y;
    bool fullscreen = false;     // desktop full screen at the display's size
    bool resizable = true;
    bool highDpi = true;
    bool vsync = true;           // false for benchmarks (honest frame rates)
    bool hidden = false;         // tests: an invisible window
#ifdef NDEBUG
    bool glDebug = false;        // a debug context (KHR_debug); on by default in debug builds
#else
    bool glDebug = true;
#endif
    int msaaSamples = 0;         // default framebuffer samples (0: off; the renderer does its own)
};

// Parses "WxH" (e.g. "1280x720"): positive sizes up to 16384. False with a message otherwise.
bool ParseWindowSize(std::string_view text, int& width, int& height, std::string* error = nullptr);

class Window final : public RenderSurface {
public:
    // Opens the window and makes its GL context current. Null with a message on failure (no
    // display, no GL 3.3 core context); nothing is left open then.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error = nullptr);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The engine whose life cycle this window drives (pause, quit). May be null.
    void AttachEngine(Engine* engine) { engine_ = engine; }
    // Rendering is skipped on this system while minimised. May be null.
    void AttachRenderSystem(RenderSystem* render) { render_ = render; }

    // Drains the SDL event queue: life cycle and resizes are handled here, every event is also
    // offered to the listeners (the input backend). Returns false once a quit was requested.
    bool PumpEvents();
    using EventListener = std::function<void(const SDL_Event&)>;
    // Listeners are called in the order added; the returned id removes one.
    int AddEventListener(EventListener listener);
    void RemoveEventListener(int id);
    std::function<void(int drawableWidth, int drawableHeight)> onResize;

    // RenderSurface.
    int drawableWidth() const override { return drawableW_; }
    int drawableHeight() const override { return drawableH_; }
    void Present() override;

    int width() const { return width_; }
    int height() const { return height_; }
    // Device pixels per window point (1 on ordinary screens, 2 on HiDPI).
    float pixelRatio() const { return width_ > 0 ? static_cast<float>(drawableW_) / static_cast<float>(width_) : 1.0f; }
    bool focused() const { return focused_; }
    bool minimized() const { return minimized_; }
    bool quitRequested() const { return quit_; }
    void SetVsync(bool on);
    // Makes this window's GL context current again, after another window's was (tools with two).
    void MakeCurrent();
    void SetTitle(const std::string& title);
    void SetFullscreen(bool on);
    bool fullscreen() const;
    // The window's size (points) and top-left corner as the desktop places it.
    void GetPlacement(int& x, int& y, int& width, int& height) const;
    SDL_Window* native() const { return window_; }
    // Expires when the window is destroyed: objects that keep a Window* (the input backend) check
    // it, so destroying the window before them is safe.
    std::weak_ptr<void> lifeToken() const { return life_; }

    // The per-user data folder SDL suggests ("~/.local/share/lapline/" on Linux), created when
    // missing, ending in a separator; "" with a message when unavailable. Works without a window.
    static std::string PrefPath(const char* organisation = "", const char* application = "lapline",
                                std::string* error = nullptr);

private:
    Window() = default;
    void refreshSizes();
    void handleWindowEvent(const SDL_Event& e);
    void setPaused(bool paused);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    Engine* engine_ = nullptr;
    RenderSystem* render_ = nullptr;
    int width_ = 0, height_ = 0, drawableW_ = 0, drawableH_ = 0;
    bool focused_ = true, minimized_ = false, quit_ = false, paused_ = false;
    struct Listener {
        int id;
        EventListener fn;
    };
    std::vector<Listener> listeners_;
    int nextListener_ = 1;
    std::shared_ptr<void> life_ = std::make_shared<char>(0);
};

}  // namespace lap
