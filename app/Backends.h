#pragma once
// The platform systems a run of the game needs, in frame order: input, services, UI, physics,
// audio, render. Headless runs get the twins (scripted input, recording audio, null renderer);
// windowed runs the SDL window, OpenGL, OpenAL and SDL input.
#include "app/CommandLine.h"

#include <memory>
#include <string>

namespace lap {
class Engine;
class ScriptedInput;
class NullAudioBackend;
class RenderSystem;
class RenderSurface;
class Window;
class LinkOpener;
class Reachability;
class WebClient;
namespace ui {
class UiSystem;
}
}  // namespace lap

namespace lap::app {

struct Backends {
    ScriptedInput* script = nullptr;     // headless only
    NullAudioBackend* audio = nullptr;   // headless only
    ui::UiSystem* ui = nullptr;
    RenderSystem* render = nullptr;
    Window* window = nullptr;            // windowed only
    std::shared_ptr<void> windowOwner;   // keeps `window` (type-erased: headless builds have no window code)
    std::unique_ptr<LinkOpener> links;
    std::unique_ptr<Reachability> reachability;
    std::unique_ptr<WebClient> web;
    Backends();
    ~Backends();
    Backends(Backends&&) noexcept;
    Backends& operator=(Backends&&) noexcept;
};

// Headless twins; never fails.
Backends InstallHeadless(Engine& engine, const Options& options);
// The window and devices; null window and a message in `error` when there is no display.
bool InstallWindowed(Engine& engine, const Options& options, Backends& out, std::string* error);

}  // namespace lap::app
