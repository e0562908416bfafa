#include "app/RaceLaunch.h"

#include "content/cars/CarSkins.h"
#include "content/cars/CarTemplates.h"
#include "game/common/FormatSeconds.h"
#include "game/race/Autopilot.h"
#include "game/race/CasualDriver.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Time.h"

#include <fmt/format.h>

namespace lap::app {

using game::GameUI;

RaceChoiceResult StoreRaceChoices(const Options& o) {
    const int level = o.race.value_or(0);
    // The race needs the whole car list: a refused catalog stops the game with its reasons.
    auto cars = content::CarTemplates::Shared();
    if (!cars)
        return {1, "the car files could not be loaded:\n" + content::JoinCarErrors(content::CarTemplates::SharedErrors())};
    if (o.car) {
        const int count = static_cast<int>(cars->player.size());
        if (*o.car >= count) return {2, fmt::format("--car {} is out of range: the garage has cars 0 to {}", *o.car, count - 1)};
        game::Keys::CurrentCar.set(*o.car);
    }
    game::Keys::CurrentLevelNumber.set(level);
    std::string mode = o.difficulty;
    if (mode.empty()) mode = game::Keys::GameMode.get();
    if (mode.empty()) mode = std::string(game::Keys::GameModes::Easy);
    game::Keys::GameMode.set(mode);
    game::Keys::MaxLaps.set(game::Keys::GameModes::MaxLapsFor(mode));
    if (!o.controls.empty()) game::Keys::ControlMode.set(o.controls);
    // The casual driver steers with the buttons only.
    if (o.casualAutopilot) game::Keys::ControlMode.set(std::string(game::Keys::ControlModes::Buttons));
    // What the menu seeds at its start, which a direct race skips: the steering response (a 0 would
    // leave a touch-steered car unable to steer) and the control scheme.
    if (game::Keys::AxleSteerCon.get() == 0.0f) game::Keys::AxleSteerCon.set(game::Keys::AxleSteerConSeed);
    if (game::Keys::ControlMode.get().empty()) game::Keys::ControlMode.set(std::string(game::Keys::ControlModeSeed));
    return {0, {}};
}

namespace {
constexpr int kFreeStyleLevel = 8;
constexpr float kFreeStyleSeconds = 70.0f;  // about a minute after the countdown
GameUI* findGameUI() { return FindObjectOfType<GameUI>(); }

}  // namespace

// The player's car wears its stored paint, as it would coming from the garage.
void PaintPlayerCar() {
    auto cars = content::CarTemplates::Shared();
    if (!cars) return;
    const int index = game::VehicleControl::CurrentCarIndex();
    if (index < 0 || static_cast<size_t>(index) >= cars->catalog.player.size()) return;
    for (game::VehicleControl* car : FindObjectsOfType<game::VehicleControl>())
        if (car->vehicleMode == game::VehicleMode::Player)
            content::ApplyStoredPaint(car->gameObject(), cars->catalog.player[static_cast<size_t>(index)], index);
}

bool BeginRace(Engine& engine, const Options& options) {
    (void)engine;
    GameUI* ui = findGameUI();
    if (ui == nullptr) {
        Log::Error("the race scene has no race controller; nothing to race");
        return false;
    }
    // A race scene whose track (or cars) was refused has no race set-up: a scripted race would
    // wait out its frame limit for a finish that cannot come. Its reasons are logged already.
    if (FindObjectOfType<game::RacePath>() == nullptr) {
        Log::Error("level {}: no race could be set up (see the problems above)", options.race.value_or(0));
        return false;
    }
    PaintPlayerCar();
    if (options.autopilot && options.casualAutopilot) {
        auto* driver = ui->gameObject().AddComponent<game::CasualDriver>();
        driver->tapToStart = true;
        // Without --seed the game's generator (seeded from the clock) picks the driver.
        driver->seed = options.seed ? *options.seed : Random::NextU32();
    } else if (options.autopilot) {
        auto* pilot = ui->gameObject().AddComponent<game::Autopilot>();
        pilot->tapToStart = true;
    } else {
        ui->TapToStart();
    }
    return true;
}

std::optional<std::string> RaceResultLine(Ref<GameUI>& controller) {
    if (!controller) controller = findGameUI();
    GameUI* ui = controller.get();
    if (ui == nullptr) return std::nullopt;
    if (ui->CurrentLevel == kFreeStyleLevel) {
        // The arena has no finish: a scripted run reports its airtime score after a set drive.
        // Scaled time: the frozen wait for the start tap does not count, the intro and countdown do.
        if (!ui->gameStart || Time::timeSinceLevelLoad() < kFreeStyleSeconds) return std::nullopt;
        return fmt::format("level {} free style: airtime score {} after {} of driving", ui->CurrentLevel, ui->scoreFreestyle,
                           ui->FormatSeconds(Time::timeSinceLevelLoad()));
    }
    if (ui->earnedStars() < 0) return std::nullopt;
    auto time = [ui](const Ref<game::AIVehicle>& a) -> std::string {
        const game::AIVehicle* v = a.get();
        return game::FormatLapTime(v != nullptr && v->currentLap >= 1, v != nullptr ? v->playerLastTime : 0.0f);
    };
    Ref<game::AIVehicle> opponent;
    if (GameObject* car = ui->AICar.get()) opponent = car->GetComponent<game::AIVehicle>();
    const game::AIVehicle* me = ui->AIVehicleScript.get();
    return fmt::format("level {} {}: player {} opponent {} rank {} stars {} prizes {}+{}+{}={}", ui->CurrentLevel,
                       game::Keys::GameMode.get(), time(ui->AIVehicleScript), time(opponent), me ? me->playerNumber : 0,
                       ui->earnedStars(), ui->levelBounds, ui->rankPrize, ui->racePrize, ui->totalPrize);
}

}  // namespace lap::app
