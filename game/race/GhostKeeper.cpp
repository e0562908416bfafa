#include "game/race/GhostKeeper.h"

#include "game/race/GameUI.h"
#include "game/race/LapSectors.h"
#include "game/race/RaceRecorder.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <algorithm>

namespace lap::game {

namespace {
constexpr int kFreeStyleLevel = 8;
}

void GhostKeeper::Start() {
    ui_ = gameObject().GetComponent<GameUI>();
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

// A see-through copy of the player's car: its meshes only, so nothing of it collides or steps.
void GhostKeeper::buildCar() {
    GameUI* ui = ui_.get();
    GameObject* player = ui != nullptr ? ui->player.get() : nullptr;
    if (player == nullptr) return;
    GameObject* root = gameObject().scene().CreateGameObject("GhostCar");
    const Transform& from = player->transform();
    root->transform().SetPositionAndRotation(from.position(), from.rotation());
    const Vector3 rootScale = from.lossyScale();
    for (MeshRenderer* r : player->GetComponentsInChildren<MeshRenderer>()) {
        if (!r->mesh) continue;
        GameObject* part = gameObject().scene().CreateGameObject("GhostPart", &root->transform());
        Transform& t = part->transform();
        t.SetPositionAndRotation(r->transform().position(), r->transform().rotation());
        const Vector3 s = r->transform().lossyScale();
        t.setLocalScale({rootScale.x != 0 ? s.x / rootScale.x : s.x, rootScale.y != 0 ? s.y / rootScale.y : s.y,
                         rootScale.z != 0 ? s.z / rootScale.z : s.z});
        auto* copy = part->AddComponent<MeshRenderer>();
        copy->mesh = r->mesh;
        copy->subMeshes = r->subMeshes;
        copy->castShadows = false;
        copy->receiveShadows = false;
        // One flat pale-blue glass for every part: the ghost reads as a ghost, not a second car.
        const auto glass = Material::Create(MaterialKind::Transparent, Color(0.55f, 0.85f, 1.0f, kOpacity), "Ghost");
        glass->useVertexColor = false;
        copy->materials.assign(std::max<size_t>(1, r->materials.size()), glass);
    }
    car_ = root;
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
    const PoseSample p = RaceRecorder::Sample(ghost_->samples, ui->gameStart ? tracker->playerCurrentTime : 0.0f);
    car->transform().SetPositionAndRotation(p.position, p.rotation);
}

}  // namespace lap::game
