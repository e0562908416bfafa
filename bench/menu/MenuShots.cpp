// menu_shots: opens the game's window (run it under xvfb-run on a machine without a display),
// walks the boot scene and the menu through their screens and writes one PNG per screen, then
// times the menu's frames at each quality level with the real renderer.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/menu/menu_shots OUT_DIR [WxH]
//
// The saved progress is a memory store seeded per screen (nothing is written to the user's data).
#include "app/Backends.h"
#include "app/CommandLine.h"
#include "content/menu/MenuScene.h"
#include "content/race/RaceScene.h"
#include "game/menu/Details.h"
#include "game/menu/MainMenu.h"
#include "game/state/Keys.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/HouseAds.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/StorageSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace lap;

namespace {

struct Shot {
    const char* name;
    std::function<void()> before;               // store seeds, applied before the menu opens
    std::vector<std::function<void()>> steps;   // presses after it opened, a few frames apart
};

bool press(const char* name) {
    if (ui::Button::PressByName(name)) return true;
    std::fprintf(stderr, "menu_shots: no interactable button '%s'\n", name);
    return false;
}

void seedProgress() {
    using namespace game;
    Keys::CurrentLevelUnlocked.set(4);
    const float times[] = {62.41f, 75.9f, 88.02f, 101.37f};
    const int stars[] = {3, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        Keys::BestTime(i).set(times[i]);
        Keys::LevelStar(i).set(stars[i]);
    }
    Keys::BoughtCar(2).set(1);
    Keys::CarSpeed(0).set(0.6f);
    Keys::CarBraking(0).set(1.0f);
    Keys::CarSteering(0).set(0.2f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: menu_shots OUT_DIR [WxH]\n");
        return 2;
    }
    const std::string out = argv[1];
    app::Options options;
    if (argc >= 3 && std::sscanf(argv[2], "%dx%d", &options.width, &options.height) != 2) {
        std::fprintf(stderr, "menu_shots: size must be WxH, not '%s'\n", argv[2]);
        return 2;
    }
    Random::InitState(7);
    PrefStore store;
    PrefStore::SetCurrent(&store);
    FundsStore::Configure(FundsConfig::BuiltIn());

    Engine engine;
    engine.setSynchronousLoads(false);  // as the game runs: the race prepares on a worker behind the fade
    engine.AddSystem<StorageSystem>(store);
    app::Backends backends;
    std::string error;
    if (!app::InstallWindowed(engine, options, backends, &error)) {
        std::fprintf(stderr, "menu_shots: no window: %s\n", error.c_str());
        return 1;
    }
    engine.RegisterScene(content::MakeBootSceneDef());
    engine.RegisterScene(content::MakeMenuSceneDef());
    for (int level = 0; level <= 8; ++level) engine.RegisterScene(content::MakeRaceSceneDef(level));

    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    };
    const auto save = [&](const std::string& name) {
        const std::string path = out + "/" + name + ".png";
        std::string err;
        if (Screenshot::WritePng(*backends.render, path, &err)) std::printf("wrote %s\n", path.c_str());
        else std::fprintf(stderr, "menu_shots: %s: %s\n", path.c_str(), err.c_str());
    };

    // The splash, part way through its wait, then the first run's privacy question.
    engine.LoadSceneNow(0);
    frames(18);
    save("boot");
    engine.LoadSceneNow(1);
    frames(40);
    save("first_run_privacy");
    press("ConsentAccept");
    frames(5);

    const std::vector<Shot> shots = {
        {"main", [] {}, {}},
        {"garage", [] { seedProgress(); }, {[] { press("GarageButton"); }}},
        {"garage_for_sale", [] {}, {[] { press("GarageButton"); }, [] { press("NextCarButton"); }}},
        // The first run's garage, and the same after one engine upgrade is bought.
        {"garage_first_run", [] {}, {[] { press("GarageButton"); }}},
        {"garage_one_upgrade", [] {}, {[] { press("GarageButton"); }, [] { press("BuySpeed"); }}},
        {"garage_paint", [] { seedProgress(); },
         {[] { press("GarageButton"); },
          [] {
              if (auto* t = GameObject::Find("PaintTab")) t->GetComponent<ui::Toggle>()->setIsOn(true);
          },
          [] { press("body3"); }, [] { press("tire4"); }}},
        {"levels", [] { seedProgress(); }, {[] { press("RaceButton"); }}},
        {"levels_first_run", [] {}, {[] { press("RaceButton"); }}},
        {"settings", [] {}, {[] { press("SettingsButton"); }}},
        {"erase_question", [] {}, {[] { press("SettingsButton"); }, [] { press("EraseButton"); }}},
        {"not_enough_money", [] {},
         {[] { press("GarageButton"); }, [] { press("NextCarButton"); }, [] { press("NextCarButton"); },
          [] { press("BuyCarButton"); }}},
        {"rewards", [] {}, {[] { press("FreeCoinsButton"); }}},
        // The fade as a race scene loads behind it, held part way (the real load is too quick to catch).
        {"loading", [] {},
         {[] { press("RaceButton"); },
          [] {
              auto* menu = FindObjectOfType<game::MainMenu>();
              if (menu == nullptr) return;
              if (GameObject* f = menu->FadeBackGround.get()) {
                  f->SetActive(true);
                  if (Transform* t = f->transform().Find("Track")) t->gameObject().GetComponent<ui::Text>()->text = "SUNNY COAST";
              }
              if (ui::Slider* bar = menu->loadingBar.get()) bar->setValue(0.45f);
          }}},
    };
    for (const Shot& s : shots) {
        store.DeleteAll();
        FundsStore::Discard();
        store.SetInt(HouseAds::kConsentKey, 1);  // the privacy question was answered before
        s.before();
        engine.LoadSceneNow(1);
        frames(30);
        for (const auto& step : s.steps) {
            step();
            frames(3);
        }
        frames(40);
        save(s.name);
    }

    // The paint shop's designs of the first cars, as pictures.
    {
        engine.LoadSceneNow(1);
        frames(2);
        auto* menu = FindObjectOfType<game::MainMenu>();
        for (int car = 0; menu != nullptr && car < 3; ++car)
            if (const game::Details* d = menu->DetailsOf(car)) {
                for (size_t k = 0; k < d->bodyTextures.size(); ++k)
                    d->bodyTextures[k].mTexture->image->WritePng(out + "/design_car" + std::to_string(car) + "_body" + std::to_string(k) + ".png");
                for (size_t k = 0; k < d->tireTextures.size(); ++k)
                    d->tireTextures[k].mTexture->image->WritePng(out + "/design_car" + std::to_string(car) + "_tire" + std::to_string(k) + ".png");
            }
    }

    // Frame times with the real renderer, per quality level (the menu's main panel).
    store.DeleteAll();
    store.SetInt(HouseAds::kConsentKey, 1);
    engine.LoadSceneNow(1);
    frames(30);
    for (int q = 0; q < QualitySettings::kLevelCount; ++q) {
        QualitySettings::SetQualityLevel(q);
        frames(20);
        const auto t0 = std::chrono::steady_clock::now();
        const int n = 120;
        frames(n);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
        std::printf("quality %d (%s): %.2f ms per menu frame with the GL renderer\n", q, QualitySettings::name(q), ms);
        save(std::string("main_quality") + std::to_string(q));
    }
    engine.Shutdown();
    FundsStore::Discard();
    PrefStore::SetCurrent(nullptr);
    return 0;
}
