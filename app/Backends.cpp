#include "app/Backends.h"

#include "app/ResidentTrim.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/Reachability.h"
#include "platform/services/ServicesSystem.h"
#include "platform/services/WebClient.h"
#include "platform/ui/UiSystem.h"

#ifdef LAPLINE_HAS_WINDOW
#include "platform/audio/OpenALBackend.h"
#include "platform/render/gl/GlRenderBackend.h"
#include "platform/services/SystemLinkOpener.h"
#include "platform/window/SdlInputBackend.h"
#include "platform/storage/PrefStore.h"
#include "platform/window/Window.h"
#include "platform/window/WindowPlacement.h"
#endif

namespace lap::app {

// Defined here, where the service classes are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete its object.
Backends::Backends() = default;
Backends::~Backends() {
    // A moved-from Backends has a null web, so destroying it leaves the registered services alone.
    // The comparison does the same when another instance has registered its own client since.
    if (web && Services::web() == web.get()) Services::Set(nullptr, nullptr, nullptr);
}
Backends::Backends(Backends&&) noexcept = default;
Backends& Backends::operator=(Backends&&) noexcept = default;

namespace {
// Services gets plain pointers to objects that b owns. They live on the heap, so moving b, as the
// launcher's assignment does, leaves those pointers valid.
void installServices(Engine& engine, Backends& b, std::unique_ptr<LinkOpener> links, std::unique_ptr<Reachability> reach) {
    b.links = std::move(links);
    b.reachability = std::move(reach);
    b.web = MakeCurlWebClient();
    Services::Set(b.links.get(), b.reachability.get(), b.web.get());
    engine.AddSystem<ServicesSystem>();
}
}  // namespace

Backends InstallHeadless(Engine& engine, const Options& options) {
    Backends b;
    auto script = std::make_unique<ScriptedInput>();
    b.script = script.get();
    engine.AddSystem<InputSystem>(std::move(script));
    installServices(engine, b, std::make_unique<RecordingLinkOpener>(), std::make_unique<SystemReachability>());
    ui::UiSystemOptions uo;
    uo.screenWidth = options.width;
    uo.screenHeight = options.height;
    b.ui = engine.AddSystem<ui::UiSystem>(uo);
    engine.AddSystem<PhysicsWorld>();
    auto audio = std::make_unique<NullAudioBackend>();
    b.audio = audio.get();
    engine.AddSystem<AudioSystem>(std::move(audio));
    b.render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
    b.render->SetUiDrawList(&b.ui->drawList());
    // Tests whether a level was given, not its value, so --quality 0 is applied too; without the
    // option the level is left as it stands.
    if (options.quality) QualitySettings::SetQualityLevel(*options.quality);
    return b;
}

bool InstallWindowed(Engine& engine, const Options& options, Backends& b, std::string* error) {
#ifdef LAPLINE_HAS_WINDOW
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    // Scripted runs (a set number of frames, the autopilot) keep the size they ask for, so what
    // they show does not depend on where a player last left the window.
    const bool scripted = options.frames >= 0 || options.autopilot;
    if (!scripted) WindowPlacement::Restore(PrefStore::Current(), wo, {.size = options.sizeGiven, .fullscreen = options.fullscreen});
    std::shared_ptr<Window> window(Window::Create(wo, error));
    if (!window) return false;
    b.window = window.get();
    // The type-erased shared_ptr still carries the deleter made for Window, so Backends can
    // destroy the window without knowing its type.
    b.windowOwner = window;
    b.window->AttachEngine(&engine);
    if (!scripted) engine.AddSystem<WindowPlacement>(*b.window, PrefStore::Current());
    if (options.replay.empty()) {
        engine.AddSystem<InputSystem>(std::make_unique<SdlInputBackend>(b.window));
    } else {
        // A replay is driven by its file: nothing the viewer presses may reach the race.
        auto script = std::make_unique<ScriptedInput>();
        b.script = script.get();
        engine.AddSystem<InputSystem>(std::move(script));
    }
    installServices(engine, b, std::make_unique<SystemLinkOpener>(), std::make_unique<SystemReachability>());
    ui::UiSystemOptions uo;
    uo.screenWidth = b.window->drawableWidth();
    uo.screenHeight = b.window->drawableHeight();
    // The UI follows the drawable size: resized windows, HiDPI screens.
    Window* win = b.window;
    // Captures the window pointer by value, not the Backends reference, so the callback depends
    // only on the window staying alive. It returns false while either dimension is zero.
    uo.screenSize = [win](int& w, int& h) {
        w = win->drawableWidth();
        h = win->drawableHeight();
        return w > 0 && h > 0;
    };
    b.ui = engine.AddSystem<ui::UiSystem>(uo);
    engine.AddSystem<PhysicsWorld>();
    engine.AddSystem<AudioSystem>(CreateAudioBackend());
    auto gl = CreateGlRenderBackend(*b.window, {}, error);
    // Input, services, UI, physics and audio are already in the engine here, so on false the
    // caller gives up the engine as well, as runEngine does by returning 1.
    if (!gl) return false;
    b.render = engine.AddSystem<RenderSystem>(std::move(gl), b.window);
    engine.AddSystem<ResidentTrim>();
    b.window->AttachRenderSystem(b.render);  // no drawing while minimised
    b.ui->SetWillDraw([win] { return !win->minimized(); });  // nor painting the UI for it
    b.render->SetUiDrawList(&b.ui->drawList());
    if (options.quality) QualitySettings::SetQualityLevel(*options.quality);
    return true;
#else
    (void)engine;
    (void)options;
    (void)b;
    if (error) *error = "this build has no window backend";
    return false;
#endif
}

}  // namespace lap::app
