#include "app/RaceLaunch.h"

#include "content/cars/CarTemplates.h"
#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

#include <fmt/format.h>

namespace lap::app {

using game::GameUI;

std::string StoreRaceChoices(const Options& o) {
    const int level = o.race.value_or(0);
    if (o.car) {
        auto cars = content::CarTemplates::Shared();
        if (!cars) return "the car files could not be loaded:\n" + content::CarTemplatesResult{nullptr, content::CarTemplates::SharedErrors()}.message();
        const int count = static_cast<int>(cars->player.size());
        if (*o.car >= count) return fmt::format("--car {} is out of range: the garage has cars 0 to {}", *o.car, count - 1);
        game::Keys::CurrentCar.set(*o.car);
    }
    game::Keys::CurrentLevelNumber.set(level);
    std::string mode = o.difficulty;
    if (mode.empty()) mode = game::Keys::GameMode.get();
    if (mode.empty()) mode = "Easy";
    game::Keys::GameMode.set(mode);
    game::Keys::MaxLaps.set(game::Keys::GameModes::MaxLapsFor(mode));
    if (!o.controls.empty()) game::Keys::ControlMode.set(o.controls);
    return {};
}

namespace {
GameUI* findGameUI() { return FindObjectOfType<GameUI>(); }
}  // namespace

bool BeginRace(Engine& engine, const Options& options) {
    (void)engine;
    GameUI* ui = findGameUI();
    if (ui == nullptr) {
        Log::Error("the race scene has no race controller; nothing to race");
        return false;
    }
    if (options.autopilot) {
        auto* pilot = ui->gameObject().AddComponent<game::Autopilot>();
        pilot->tapToStart = true;
    } else {
        ui->TapToStart();
    }
    return true;
}

std::optional<std::string> RaceResultLine() {
    GameUI* ui = findGameUI();
    if (ui == nullptr || ui->earnedStars() < 0) return std::nullopt;
    auto time = [ui](const Ref<game::AIVehicle>& a) -> std::string {
        const game::AIVehicle* v = a.get();
        return v != nullptr && v->currentLap >= 1 ? ui->FormatSeconds(v->playerLastTime) : "--:--.--";
    };
    Ref<game::AIVehicle> opponent;
    if (GameObject* car = ui->AICar.get()) opponent = car->GetComponent<game::AIVehicle>();
    const game::AIVehicle* me = ui->AIVehicleScript.get();
    return fmt::format("level {} {}: player {} opponent {} rank {} stars {} prizes {}+{}+{}={}", ui->CurrentLevel,
                       game::Keys::GameMode.get(), time(ui->AIVehicleScript), time(opponent), me ? me->playerNumber : 0,
                       ui->earnedStars(), ui->levelBounds, ui->rankPrize, ui->racePrize, ui->totalPrize);
}

}  // namespace lap::app
