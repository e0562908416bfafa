/*
 * Opens an SDL window with an OpenGL context, then turns the SDL event queue into pause, resize
 * and quit calls for the game. Creation goes in a fixed order: video system, GL attributes,
 * window, context, then vsync and sizes, and a failure undoes the steps before it. Afterwards
 * PumpEvents drains the queue each time it is called, updates the window's own state first and
 * then hands the event to the listeners. Focus and minimise flags together decide whether the
 * engine runs, and a quit request, once seen, stays set. The destructor takes things down in
 * reverse, with the context current while its users let go.
 */
#include "platform/window/Window.h"

#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>

namespace lap {

// Writes width and height only when the whole text is accepted, so on failure the caller's values
// stay as they were. For "1280x720" the separator is at index 4, the first number is read from
// characters 0 to 3 and the second from 5 to 7.
bool ParseWindowSize(std::string_view text, int& width, int& height, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = std::string("bad size \"") + std::string(text) + "\": " + why + " (expected WxH, e.g. 1280x720)";
        return false;
    };
    const size_t x = text.find_first_of("xX");
    // Rejects a missing separator, a missing width as in "x720" and a missing height as in
    // "1280x".
    if (x == std::string_view::npos || x == 0 || x + 1 >= text.size()) return fail("no WxH");
    int w = 0, h = 0;
    const char* b = text.data();
    auto r1 = std::from_chars(b, b + x, w);
    auto r2 = std::from_chars(b + x + 1, b + text.size(), h);
    // The end pointers must reach the separator and the end of the text, so "12x34x5" or a
    // trailing space fails. Numbers too large for an int fail here through ec; a negative number
    // parses and is turned away by the next check.
    if (r1.ec != std::errc() || r1.ptr != b + x || r2.ec != std::errc() || r2.ptr != b + text.size())
        return fail("not two whole numbers");
    if (w <= 0 || h <= 0) return fail("sizes must be positive");
    if (w > 16384 || h > 16384) return fail("sizes above 16384");
    width = w;
    height = h;
    return true;
}

namespace {
// True when at least a grabbable strip of the window (its title bar's width, 64 points down) lies
// on one of the displays attached now.
bool onSomeDisplay(int x, int y, int w, int h) {
    // Tests a corner piece of at most 64 by 64 points at the top left. It has to fit inside a
    // single display: at x = 1900 on a lone 1920-wide display just 20 of the 64 columns overlap,
    // so the position is refused.
    const SDL_Rect want{x, y, std::max(1, std::min(w, 64)), std::max(1, std::min(h, 64))};
    for (int d = 0, n = SDL_GetNumVideoDisplays(); d < n; ++d) {
        SDL_Rect bounds, overlap;
        if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_IntersectRect(&want, &bounds, &overlap) == SDL_TRUE &&
            overlap.w == want.w && overlap.h == want.h)
            return true;
    }
    return false;
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = why;
        return nullptr;
    };
    if (o.width <= 0 || o.height <= 0) return fail("window size must be positive");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot start the video system: ") + SDL_GetError());
    // Touches arrive as finger events and the mouse as itself; the input layer makes the mouse a
    // touch where wanted, so SDL must not synthesise either from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    // Attributes take effect when the window and context are created, so they are set before both.
    // The reset clears values left by an earlier window.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, o.glDebug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, o.msaaSamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, o.msaaSamples > 0 ? o.msaaSamples : 0);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // A position counts only when both coordinates are given; otherwise SDL centres the window.
    if (o.x && o.y && onSomeDisplay(*o.x, *o.y, o.width, o.height)) x = *o.x, y = *o.y;

    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(o.title.c_str(), x, y, o.width, o.height, flags);
    if (w->window_ == nullptr) {
        // The error text is copied before the shutdown call, which could replace it. The
        // destructor skips its own shutdown while window_ is null, so the subsystems are released
        // here.
        std::string why = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail(why);
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_ == nullptr) {
        std::string why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(w->window_);
        // Cleared so that the destructor, which runs when w goes out of scope, neither destroys
        // the window again nor releases the subsystems twice.
        w->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail(why);
    }
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    // The swap interval belongs to the current context, so this follows SDL_GL_MakeCurrent.
    w->SetVsync(o.vsync);
    w->refreshSizes();
    Log::Info("window {}x{} points, drawable {}x{} px{}", w->width_, w->height_, w->drawableW_, w->drawableH_,
              o.fullscreen ? ", full screen" : "");
    return w;
}

Window::~Window() {
    // Users of the context (the GL backend) free their objects while it is still current.
    if (context_ != nullptr) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    // Must come before the context is deleted, since GL objects can be freed only while their
    // context exists.
    NotifyClosing();
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void Window::refreshSizes() {
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
}

void Window::SetVsync(bool on) {
    // A refusal is logged only when vsync was asked for; it leaves the game running without it.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) Log::Info("window: vsync not available ({})", SDL_GetError());
}

void Window::MakeCurrent() {
    if (context_ != nullptr) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::SetFullscreen(bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Read at once, so the size getters are right before the matching window events are pumped.
    refreshSizes();
}

// The desktop full-screen flag contains this bit, so the test holds for both kinds of full screen.
bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::GetPlacement(int& x, int& y, int& width, int& height) const {
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &width, &height);
}

void Window::Present() { SDL_GL_SwapWindow(window_); }

int Window::AddEventListener(EventListener listener) {
    // Ids start at 1 and are not reused, so removing an id a second time finds nothing and does no
    // harm.
    const int id = nextListener_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void Window::RemoveEventListener(int id) {
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].id == id) {
            listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void Window::setPaused(bool paused) {
    // Losing focus and being minimised often arrive together; the engine hears only the change,
    // not each event.
    if (paused == paused_) return;
    paused_ = paused;
    if (engine_ != nullptr) engine_->SetApplicationPaused(paused);
}

void Window::handleWindowEvent(const SDL_Event& e) {
    if (e.window.windowID != SDL_GetWindowID(window_)) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            setPaused(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            // Running again needs both focus and a visible window, whichever returns last. Here a
            // window still minimised stays paused, and the restore case below checks focus in the
            // same way.
            if (!minimized_) setPaused(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            minimized_ = true;
            // Rendering stops only when the window is out of sight; one that merely lost focus
            // pauses the engine but leaves the render system alone.
            if (render_ != nullptr) render_->SetPaused(true);
            setPaused(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimized_ = false;
            if (render_ != nullptr) render_->SetPaused(false);
            if (focused_) setPaused(false);
            refreshSizes();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: {
            const int ow = drawableW_, oh = drawableH_;
            refreshSizes();
            // SDL can send both events for one resize. The second finds the sizes unchanged, so
            // onResize is called once.
            if ((ow != drawableW_ || oh != drawableH_) && onResize) onResize(drawableW_, drawableH_);
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            if (engine_ != nullptr) engine_->Quit();
            break;
        default:
            break;
    }
}

bool Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                quit_ = true;
                if (engine_ != nullptr) engine_->Quit();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                setPaused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                setPaused(false);
                break;
            case SDL_WINDOWEVENT:
                handleWindowEvent(e);
                break;
            default:
                break;
        }
        // Runs after the handling above, so listeners see the new sizes and flags.
        for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i].fn(e);
    }
    return !quit_;
}

std::string Window::PrefPath(const char* organisation, const char* application, std::string* error) {
    char* p = SDL_GetPrefPath(organisation, application);
    if (p == nullptr) {
        if (error) *error = std::string("no data folder: ") + SDL_GetError();
        return {};
    }
    // SDL allocates the path, so it is copied and then released with SDL_free.
    std::string out(p);
    SDL_free(p);
    return out;
}

}  // namespace lap
