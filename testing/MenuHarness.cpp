/*
 * Runs the boot, menu and race scenes in a headless engine and lets a test operate the menu by
 * object name. The constructor first installs process-wide state (random seed, preferences, funds,
 * services, ads), then builds the engine on top of it; the destructor takes the engine down before
 * clearing that state. A test loads a scene with Boot or OpenMenu, acts through Press, Tap or
 * KeyDown, which advance the frames themselves, and reads the outcome through the lookups. Those
 * lookups also see inactive objects, while Tap goes through a separate search.
 */
#include "testing/MenuHarness.h"

#include "content/menu/MenuScene.h"
#include "content/race/RaceScene.h"
#include "game/menu/MainMenu.h"
#include "game/outreach/Ads.h"
#include "game/state/Keys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Random.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/services/FakeAds.h"
#include "platform/services/ServicesSystem.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/StorageSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

namespace lap::test {

namespace {
// By name among every object of the loaded scenes, inactive ones included.
GameObject* findAny(const std::string& name) {
    Engine& e = Engine::current();
    // The active scene is searched before the kept one and the first match wins, so a name used in
    // both resolves to the active scene's object. Objects waiting to be destroyed are skipped, so
    // a replacement with the same name is found instead.
    for (Scene* s : {&e.activeScene(), &e.keptScene()})
        for (const auto& go : s->objects())
            if (go->name == name && !go->isDestroyPending()) return go.get();
    return nullptr;
}
}  // namespace

MenuHarness::MenuHarness() : MenuHarness(Options{}) {}

MenuHarness::MenuHarness(const Options& options) {
    Random::InitState(options.seed);
    // Made current before the funds store is configured and before any scene is loaded, so the
    // code that follows works on this harness's in-memory preferences.
    PrefStore::SetCurrent(&store_);
    FundsConfig funds;
    funds.startingBalances[std::string(game::Keys::MoneyBalance)] = options.startingMoney;
    FundsStore::Configure(funds);
    FundsStore::Discard();
    QualitySettings::SetQualityLevel(2);
    links_ = std::make_unique<RecordingLinkOpener>();
    reachability_ = std::make_unique<FixedReachability>();
    Services::Set(links_.get(), reachability_.get(), nullptr);
    ads_ = std::make_unique<FakeAds>();
    ads_->consent.state = ConsentStatus::NotRequired;
    ads_->Install();
    // Done here and again in the destructor, so ad state held by the process does not pass from
    // one harness to the next.
    game::Ads::ResetProcessState();

    engine_ = std::make_unique<Engine>();
    engine_->setSynchronousLoads(true);
    if (options.inputBackend) {
        engine_->AddSystem<InputSystem>(options.inputBackend());
    } else {
        auto scripted = std::make_unique<ScriptedInput>();
        // The engine takes ownership in the AddSystem call below, so this plain pointer is taken
        // before the move. It is usable only while the engine lives, and stays null when a custom
        // backend is given.
        input_ = scripted.get();
        input_->SetScreenSize({1920.0f, 1080.0f});
        engine_->AddSystem<InputSystem>(std::move(scripted));
    }
    engine_->AddSystem<ServicesSystem>();
    engine_->AddSystem<ui::UiSystem>();
    engine_->AddSystem<PhysicsWorld>(PhysicsSettings{});
    engine_->AddSystem<AudioSystem>(std::make_unique<NullAudioBackend>());
    engine_->AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
    engine_->AddSystem<StorageSystem>(store_);

    engine_->RegisterScene(content::MakeBootSceneDef());
    content::MenuSceneOptions menuOptions;
    menuOptions.cars = options.cars;
    engine_->RegisterScene(content::MakeMenuSceneDef(menuOptions));
    for (int level = 0; level <= 8; ++level) engine_->RegisterScene(content::MakeRaceSceneDef(level));
}

MenuHarness::~MenuHarness() {
    // The engine goes down while the store, services and ads its systems may use are still in
    // place. Services is then cleared before links_ and reachability_, which it holds as raw
    // pointers, are destroyed after this body.
    engine_->Shutdown();
    engine_.reset();
    Services::Set(nullptr, nullptr, nullptr);
    ads_.reset();
    game::Ads::ResetProcessState();
    FundsStore::Discard();
    // Undoes the constructor's starting balance, which would otherwise stay configured for
    // whatever runs next in the process.
    FundsStore::Configure(FundsConfig::BuiltIn());
    PrefStore::SetCurrent(nullptr);
}

bool MenuHarness::Boot() {
    engine_->LoadSceneNow(0);
    // Allows 240 frames, 4 simulated seconds, for the boot scene to hand over to scene 1.
    return engine_->RunUntil([this] { return activeScene() == 1; }, 240, kFrame);
}

void MenuHarness::OpenMenu() {
    engine_->LoadSceneNow(1);
    engine_->RunFrames(1, kFrame);
}

int MenuHarness::activeScene() const { return engine_->activeScene().buildIndex(); }

game::MainMenu* MenuHarness::menu() const { return FindObjectOfType<game::MainMenu>(); }

void MenuHarness::Frames(int n) { engine_->RunFrames(n, kFrame); }

// Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not lose
// one: 0.5 s gives 30 frames, 0.01 s gives 1.
void MenuHarness::Run(float seconds) { engine_->RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

bool MenuHarness::Press(const std::string& name) {
    const bool fired = ui::Button::PressByName(name);
    // The frame runs even when no button fired, so simulated time advances either way.
    Frames(1);
    return fired;
}

Vector2 MenuHarness::centreOf(const std::string& name) const {
    GameObject* go = GameObject::Find(name);
    auto* rt = go != nullptr ? go->GetComponent<ui::RectTransform>() : nullptr;
    if (rt == nullptr) return {-1.0f, -1.0f};
    // Layout is brought up to date first, so the rectangle is right even if no frame has run since
    // the object was shown or moved.
    ui::UiSystem::LayoutEverything();
    const Rect r = rt->screenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

bool MenuHarness::Tap(const std::string& name) {
    const Vector2 centre = centreOf(name);
    // A missing object comes back from centreOf as x = -1. An object whose centre lies left of the
    // screen is refused the same way.
    if (centre.x < 0.0f) return false;
    // Both calls use finger id 7, so they form one touch, and the frame between them lets the UI
    // see the press before the release.
    input_->TouchDown(7, centre);
    Frames(1);
    input_->TouchUp(7);
    Frames(1);
    return true;
}

void MenuHarness::KeyDown(KeyCode key) {
    input_->SetKey(key, true);
    Frames(1);
    input_->SetKey(key, false);
    Frames(1);
}

GameObject* MenuHarness::object(const std::string& name) const { return findAny(name); }

ui::Toggle* MenuHarness::toggle(const std::string& name) const {
    GameObject* go = findAny(name);
    // Null means either no such object or an object without a Toggle; object() tells the two
    // apart. The button and slider lookups work the same way.
    return go != nullptr ? go->GetComponent<ui::Toggle>() : nullptr;
}

ui::Button* MenuHarness::button(const std::string& name) const {
    GameObject* go = findAny(name);
    return go != nullptr ? go->GetComponent<ui::Button>() : nullptr;
}

ui::Slider* MenuHarness::slider(const std::string& name) const {
    GameObject* go = findAny(name);
    return go != nullptr ? go->GetComponent<ui::Slider>() : nullptr;
}

// Does not fail on a bad name: the two bracketed results show in a failed comparison whether the
// object or its text was missing. A Text on the object itself takes precedence over the child's.
std::string MenuHarness::text(const std::string& name) const {
    GameObject* go = findAny(name);
    if (go == nullptr) return "<none>";
    if (auto* t = go->GetComponent<ui::Text>()) return t->text;
    if (Transform* child = go->transform().Find("Text"))
        if (auto* t = child->gameObject().GetComponent<ui::Text>()) return t->text;
    return "<no text>";
}

bool MenuHarness::active(const std::string& name) const {
    GameObject* go = findAny(name);
    // False also covers a missing object, so a test that something is hidden should check object()
    // as well.
    return go != nullptr && go->activeInHierarchy();
}

int32_t MenuHarness::money() const { return FundsStore::Current().balance(game::Keys::MoneyBalance); }

}  // namespace lap::test
