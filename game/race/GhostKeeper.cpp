#include "game/race/GhostKeeper.h"

#include "game/race/CarLookalike.h"
#include "game/race/GameUI.h"
#include "game/race/LapSectors.h"
#include "game/race/RaceRecorder.h"
#include "game/race/ReplayViewer.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/scene/GameObject.h"

#include <algorithm>

namespace lap::game {

namespace {
constexpr int kFreeStyleLevel = 8;
}

void GhostKeeper::Start() {
    ui_ = gameObject().GetComponent<GameUI>();
    replay_ = gameObject().GetComponent<ReplayViewer>();
    GameUI* ui = ui_.get();
    if (ui == nullptr) return;
    level_ = ui->CurrentLevel;
    if (level_ < 0 || level_ >= kFreeStyleLevel) return;
    storedBest_ = Keys::BestTime(level_).get();
    const std::string text = Keys::GhostLap(level_).get();
    if (text.empty()) return;
    ghost_ = GhostLap::Decode(text);
    if (!ghost_) {
        Log::Warn("the ghost of level {} could not be read; it is replaced by the next best lap", level_);
        return;
    }
    if (auto* sectors = gameObject().GetComponent<LapSectors>()) sectors->bestSectors = ghost_->sectors;
}

// A see-through copy of the player's car: its looks only, so nothing of it collides or steps.
void GhostKeeper::buildCar() {
    GameUI* ui = ui_.get();
    GameObject* player = ui != nullptr ? ui->player.get() : nullptr;
    if (player == nullptr) return;
    // One flat pale-blue glass for every part: the ghost reads as a ghost, not a second car.
    const auto glass = Material::Create(MaterialKind::Transparent, Color(0.55f, 0.85f, 1.0f, kOpacity), "Ghost");
    glass->useVertexColor = false;
    car_ = CarLookalike::Build(*player, "GhostCar", glass).root;
}

void GhostKeeper::keepBestLap() {
    GameUI* ui = ui_.get();
    const AIVehicle* tracker = ui != nullptr ? ui->AIVehicleScript.get() : nullptr;
    const RaceRecorder* rec = gameObject().GetComponent<RaceRecorder>();
    if (tracker == nullptr || rec == nullptr || ui->earnedStars() < 0) return;
    // The race's records are written in the frame the results come: a best time that changed to
    // this lap's is this lap's record, and its ghost goes with it in the same commit. Looked at
    // once, in that frame.
    kept_ = true;
    const float best = Keys::BestTime(level_).get();
    if (best == storedBest_ || best != tracker->playerBestTime) return;
    GhostLap g;
    g.lapTime = best;
    if (const auto* sectors = gameObject().GetComponent<LapSectors>()) g.sectors = sectors->sectors();
    g.samples = rec->poses();
    if (g.samples.size() < 2) return;
    Keys::GhostLap(level_).set(g.Encode());
}

void GhostKeeper::LateUpdate() {
    GameUI* ui = ui_.get();
    if (ui == nullptr || level_ < 0 || level_ >= kFreeStyleLevel) return;
    if (!kept_) keepBestLap();
    if (!ghost_ || Keys::ShowGhost.get() == 0) {
        if (GameObject* c = car_.get()) c->SetActive(false);
        return;
    }
    if (!car_) buildCar();
    GameObject* car = car_.get();
    const AIVehicle* tracker = ui->AIVehicleScript.get();
    if (car == nullptr || tracker == nullptr) return;
    if (!car->activeSelf()) car->SetActive(true);
    // In a replay of the race the ghost drives on the replay's clock.
    const ReplayViewer* replay = replay_.get();
    const float t = replay != nullptr && replay->playing() ? replay->transport().time() : ui->gameStart ? tracker->playerCurrentTime : 0.0f;
    const PoseSample p = RaceRecorder::Sample(ghost_->samples, t);
    car->transform().SetPositionAndRotation(p.position, p.rotation);
}

}  // namespace lap::game
