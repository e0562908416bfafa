#include "content/menu/MenuScene.h"
#include "content/cars/CarFilesHash.h"

#include "content/cars/CarTemplates.h"
#include "content/menu/GarageStage.h"
#include "content/menu/LevelCards.h"
#include "content/menu/MenuUi.h"
#include "content/menu/MenuWidgets.h"
#include "content/scenes/FpsOverlay.h"
#include "content/textures/ProceduralTextures.h"
#include "content/outreach/Outreach.h"
#include "game/menu/CameraAround.h"
#include "game/menu/Economy.h"
#include "game/menu/FormatSecondsScript.h"
#include "game/menu/LoadingPill.h"
#include "game/menu/MainMenu.h"
#include "game/menu/loadMainScene.h"
#include "game/outreach/DeveloperInfo.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipSynth.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

#include <future>

namespace lap::content {

namespace st = ui::style;
using ui::Place;

namespace {

// The measured figures of garage car `id` (game/menu/CarFigures.h). A table measured from other car
// files, or without this car, is said once in the log; a car without figures shows empty bars.
game::CarFigures garageFiguresOf(const CarTemplateSet* cars, const std::string& id) {
    const game::CarFiguresTable& table = game::SharedCarFigures();
    static bool checked = false;
    if (!checked && cars != nullptr) {
        checked = true;
        if (!table.cars.empty() && table.carFilesHash != CarFilesHash(cars->catalog))
            Log::Warn("{} was measured from other car files; the garage's figures may be out of date (run car_figures)",
                      game::CarFiguresFile().string());
    }
    const auto it = table.cars.find(id);
    if (it != table.cars.end()) return it->second;
    static bool missing = false;
    if (!missing && !table.cars.empty()) {
        missing = true;
        Log::Warn("{} has no figures for car '{}'; its stat bars stay empty", game::CarFiguresFile().string(), id);
    }
    return {};
}

// What the menu needs that takes long to make the first time (car templates, paint textures,
// track cards, menu music), made on a worker while the splash shows. The menu waits for it only
// if it is still running when the menu is built. Every piece it touches is a thread-safe cache.
std::shared_future<void>& warmUp() {
    // Empty until startWarmUp assigns it, so callers test valid() first: waiting on a future
    // without a shared state is undefined.
    static std::shared_future<void> f;
    return f;
}

void startWarmUp() {
    // A finished future stays valid, so the warm-up runs once per process even if the boot scene
    // is built again. The test and the assignment are not locked, so calls must come from one
    // thread.
    if (warmUp().valid()) return;
    warmUp() = std::async(std::launch::async, [] {
                   // Without the templates only the textures are skipped; the level cards and the
                   // music are still made.
                   if (auto cars = CarTemplates::Shared()) {
                       for (size_t i = 0; i < cars->catalog.player.size(); ++i) {
                           const CarData& car = cars->catalog.player[i];
                           const int index = static_cast<int>(i);
                           // The results are dropped on purpose: the calls are made to fill the
                           // texture caches under the same keys the garage asks for later.
                           for (const SkinDesc& d : ProceduralTextures::BodyDesigns(index, car.body.color, car.body.secondColor))
                               ProceduralTextures::Body(d);
                           for (const WheelSkinDesc& d : ProceduralTextures::WheelDesigns(index)) ProceduralTextures::Wheel(d);
                       }
                   }
                   LevelCards();
                   ClipSynth::Shared().Get(SynthSound::MenuMusic);
               }).share();
}

void buildBoot(Scene& scene) {
    startWarmUp();
    GameObject* cam = scene.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = st::bg;
    cam->AddComponent<AudioListener>();

    GameObject* canvas = ui::CreateCanvas(scene, "SplashCanvas", 0);
    ui::Image* bg = ui::CreateImage(*canvas, "Background", Place::Fill(), st::bg);
    bg->useGradient = true;
    bg->gradientColor = st::bgEnd;
    bg->raycastTarget = false;
    ui::Text* word = ui::CreateText(*canvas, "Wordmark", "LAPLINE", st::display, Place::At({0.5f, 0.5f}, {0, 60}, {1400, 220}),
                                    ui::TextAnchor::MiddleCenter, st::text);
    word->fontSize = 180;
    ui::Image* bar = ui::CreateImage(*canvas, "WordmarkBar", Place::At({0.5f, 0.5f}, {0, -70}, {240, 10}), st::accent);
    bar->shape = ui::ShapeKind::RoundedRect;
    bar->cornerRadius = 5.0f;
    bar->raycastTarget = false;
    ui::Slider* pill = menu::DisplayBar(*canvas, "LoadingPill", Place::At({0.5f, 0.3f}, {0, 0}, {640, 16}), 0.0f, 1.0f, st::accent);

    GameObject* loader = scene.CreateGameObject("Loader");
    loader->AddComponent<game::loadMainScene>();
    auto* view = loader->AddComponent<game::LoadingPill>();
    view->bar = pill;
    view->seconds = game::loadMainScene::kWaitSeconds;
    EnsureFpsOverlay(scene);
}

void buildMenu(Scene& scene, const MenuSceneOptions& options) {
    FinishBootWarmUp();
    std::shared_ptr<const CarTemplateSet> cars = options.cars ? options.cars : CarTemplates::Shared();
    if (cars == nullptr) Log::Error("menu: the car templates could not be loaded; the garage is empty");

    // The main camera object first: MainMenu's per-frame refresh then runs before the buttons'
    // back-key handlers in a frame.
    GameObject* cam = scene.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 80.0f;
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = st::bg;
    cam->AddComponent<AudioListener>();
    auto* music = cam->AddComponent<AudioSource>();
    music->setClip(ClipSynth::Shared().Get(SynthSound::MenuMusic));
    music->setLoop(true);
    music->setVolume(0.6f);
    music->setSpatialBlend(0.0f);
    music->setPlayOnAwake(true);
    auto* menu = cam->AddComponent<game::MainMenu>();
    cam->AddComponent<game::FormatSecondsScript>();
    auto* orbit = cam->AddComponent<game::CameraAround>();
    orbit->speed = 6.0f;
    menu->devInfo = game::DeveloperInfo::Shared();
    menu->upgradePrices = game::SharedUpgradePrices();
    // The share button opens the game's social page from the configuration.
    menu->GameLinkFacebook = menu->devInfo->rewardLinks.FacebookLink;

    const GarageStage stage = BuildGarageStage(scene, cars.get());
    cam->transform().SetPositionAndRotation(stage.cameraPosition, stage.cameraRotation);
    orbit->target = stage.turntable;
    for (const GarageCar& car : stage.cars) {
        game::MainMenu::CarSetting s;
        s.Name = car.Name;
        s.price = car.price;
        s.Car = car.model;
        s.CarPower.maxSpeed = car.stats.maxSpeed;
        s.CarPower.braking = car.stats.braking;
        s.CarPower.steering = car.stats.steering;
        s.CarPower.figures = garageFiguresOf(cars.get(), car.id);
        menu->carSettings.push_back(std::move(s));
    }
    std::vector<const game::CarFigures*> measured;
    for (const game::MainMenu::CarSetting& s : menu->carSettings) measured.push_back(&s.CarPower.figures);
    menu->garageBars = game::GarageBars::Over(measured);

    // The kept ads manager (its banner shows in the menu) and the strip its banner takes.
    outreach::AddAdsObject(scene);
    MenuStrips strips;
    const HouseAds* house = outreach::InstallOutreachServices();
    const float banner = static_cast<float>(house != nullptr ? house->config().bannerHeight : HouseAdsConfig{}.bannerHeight);
    if (menu->devInfo->bannerPosition == game::DeveloperInfo::BannerPosition::Top) strips.top = banner;
    else strips.bottom = banner;
    BuildMenuUi(scene, *menu, *orbit, stage, strips);
}

}  // namespace

void FinishBootWarmUp() {
    // Uses wait and not get: an exception thrown on the worker stays in the future and is not
    // rethrown here. Returns at once when no warm-up was started or it has already ended.
    if (warmUp().valid()) warmUp().wait();
}

SceneDef MakeBootSceneDef() {
    SceneDef def;
    def.buildIndex = 0;
    def.name = "Boot";
    def.build = [](Scene& scene) { buildBoot(scene); };
    return def;
}

SceneDef MakeMenuSceneDef(MenuSceneOptions options) {
    SceneDef def;
    def.buildIndex = 1;
    def.name = "Menu";
    // The level cards (track files and their map pictures) are made once, off the main thread
    // when the menu loads in the background.
    def.prepare = []() -> std::shared_ptr<void> {
        // Nothing is handed on to the build step, hence the null result: the cards stay in their
        // process-wide cache, where buildLevels picks them up.
        LevelCards();
        return nullptr;
    };
    // The options are captured by value, so the definition keeps a given car set alive and can
    // build the menu more than once.
    def.build = [options](Scene& scene) { buildMenu(scene, options); };
    return def;
}

}  // namespace lap::content
