/*
 * Turns a level number into a scene definition and builds the race scene from it. The prepare step
 * loads the track without touching a scene; the build step then creates the camera object with the
 * race controller, the HUD, the track and finally the race path that ties them to the cars. A
 * refused track, a failed track build or missing car templates are logged and end the build early,
 * which leaves a camera and a HUD but no race path. Level 8 is the free-style scene and takes its
 * own branch in several places.
 */
#include "content/race/RaceScene.h"

#include "content/cars/CarTemplates.h"
#include "content/race/FinishWarmUp.h"
#include "content/race/RaceExtras.h"
#include "content/race/RaceHud.h"
#include "content/race/RaceSounds.h"
#include "content/scenes/FpsOverlay.h"
#include "content/tracks/TrackBuilder.h"
#include "game/race/GameUI.h"
#include "game/race/RaceRecorder.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleCamera.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/render/BlurEffect.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

#include <fmt/format.h>

#include <vector>

namespace lap::content {

namespace {

// What a background load prepares off the main thread: the track's meshes and waypoints.
struct PreparedRace {
    // Lets the build step check that the prepared data belongs to the level it is building.
    int level = 0;
    PrepareResult track;
};

// Runs as the background prepare step and again from the build step when no matching result is
// there, so it must stay free of scene access.
std::shared_ptr<PreparedRace> prepareRace(int level) {
    auto p = std::make_shared<PreparedRace>();
    p->level = level;
    p->track = TrackBuilder::PrepareLevel(level);
    return p;
}

// Falls back to the id when the track has no name, and to an empty title when it has no data. The
// cast to unsigned char matters because toupper is undefined for negative char values.
std::string trackTitle(const PreparedTrack& t) {
    const TrackData* d = t.data.get();
    if (d == nullptr) return {};
    std::string name = d->name.empty() ? d->id : d->name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void buildRace(Scene& scene, int level, const PreparedRace& prepared) {
    const bool freeStyle = level == 8;

    // The main camera: chase camera, race controller, listener, blur, sounds and music.
    GameObject* camObj = scene.CreateGameObject("Main Camera");
    camObj->tag = "MainCamera";
    auto* camera = camObj->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 1500.0f;
    camObj->AddComponent<AudioListener>();
    // First on the controller's object: it notes the saved settings before anything reads them.
    camObj->AddComponent<game::RaceRecorder>();
    auto* blur = camObj->AddComponent<BlurEffect>();
    blur->setEnabled(false);
    const RaceSounds& sounds = RaceSounds::Get();
    auto* own = camObj->AddComponent<AudioSource>();
    // Without this the ready clip would sound as soon as the scene starts; the music source below
    // does start by itself.
    own->setPlayOnAwake(false);
    own->setClip(sounds.ready);  // played by the tap to start
    auto* gameUI = camObj->AddComponent<game::GameUI>();
    auto* chase = camObj->AddComponent<game::VehicleCamera>();
    auto* warmUp = camObj->AddComponent<FinishWarmUp>();
    warmUp->gameUI = gameUI;
    warmUp->blur = blur;
    gameUI->gameSounds.ready = sounds.ready;
    gameUI->gameSounds.three = sounds.three;
    gameUI->gameSounds.two = sounds.two;
    gameUI->gameSounds.one = sounds.one;
    gameUI->gameSounds.go = sounds.go;
    gameUI->gameSounds.youWin = sounds.youWin;
    gameUI->gameSounds.youLost = sounds.youLost;
    // Parented to the camera, which also carries the listener, so the music source moves along
    // with it.
    GameObject* musicObj = scene.CreateGameObject("Music", &camObj->transform());
    auto* music = musicObj->AddComponent<AudioSource>();
    music->setClip(sounds.music);
    music->setLoop(true);
    music->setVolume(0.55f);
    music->setPlayOnAwake(true);
    gameUI->Music = music;

    RaceHudInfo info;
    info.level = level;
    info.freeStyle = freeStyle;

    const PreparedTrack* track = prepared.track.track.get();
    // The HUD is still built here, with an empty track name, because it fills the controller's
    // scene references.
    if (track == nullptr) {
        // The loader has listed the track's problems already; they are not printed a second time.
        Log::Error("race level {}: its track was refused (the problems are listed above); no race is set up", level);
        BuildRaceHud(scene, *gameUI, *chase, info);
        return;
    }
    info.trackName = trackTitle(*track);
    // A best time of zero or less counts as unset and becomes 20; without track data the
    // controller keeps its own value.
    if (track->data) gameUI->stars.bestTime = track->data->bestTime > 0.0f ? track->data->bestTime : 20.0f;

    BuiltTrack built = TrackBuilder::Build(scene, *track);
    BuildRaceHud(scene, *gameUI, *chase, info);
    if (!freeStyle) BuildRaceExtras(*gameUI);
    // The controller object is required even when the build reports success, since the race path
    // is attached to it.
    if (!built.ok || built.aiController == nullptr) {
        Log::Error("race level {}: {}; no race is set up", level, built.error);
        return;
    }

    const std::shared_ptr<const CarTemplateSet> cars = CarTemplates::Shared();
    if (cars == nullptr) {
        Log::Error("race level {}: the car templates could not be loaded; no race is set up", level);
        return;
    }
    auto* racePath = built.aiController->AddComponent<game::RacePath>();
    racePath->camera = camObj;
    racePath->freeStyle = freeStyle;
    racePath->AIStartPoint = built.startWaypoint;
    racePath->PlayerStartPoint = built.startWaypoint;
    // The templates' nose points are scaled so the opponent's side rays start at its flanks.
    racePath->Cars.PlayerCars = cars->player;
    racePath->Cars.AICars = cars->opponent;
    for (Transform* slot : built.racerPositions)
        if (slot != nullptr) racePath->racerPositions.emplace_back(slot);

    // The chase camera starts behind the player's grid slot, so the first frame already frames the car.
    const size_t playerSlot = freeStyle ? 0 : 1;
    // If the slot is missing, the camera keeps its default pose. For a slot at the origin facing
    // +Z and a chase distance of 6, the camera starts at (0, 2.5, -6). Only the slot's yaw is
    // used, so a sloping grid does not roll the view.
    if (playerSlot < built.racerPositions.size() && built.racerPositions[playerSlot] != nullptr) {
        Transform* slot = built.racerPositions[playerSlot];
        camObj->transform().SetPositionAndRotation(slot->position() - slot->forward() * chase->distance + Vector3{0, 2.5f, 0},
                                                   Quaternion::Euler(chase->Angle, slot->eulerAngles().y, 0.0f));
    }
    EnsureFpsOverlay(scene);
}

}  // namespace

// Level 8 maps to 2 and levels 0 to 7 map to 3 to 10, so level 5 gives 8; anything else gives -1.
// RaceLevelOfBuildIndex is the inverse, and the two must change together.
int RaceBuildIndex(int level) {
    if (level == 8) return 2;
    if (level >= 0 && level <= 7) return level + 3;
    return -1;
}

int RaceLevelOfBuildIndex(int buildIndex) {
    if (buildIndex == 2) return 8;
    if (buildIndex >= 3 && buildIndex <= 10) return buildIndex - 3;
    return -1;
}

SceneDef MakeRaceSceneDef(int level) {
    SceneDef def;
    def.buildIndex = RaceBuildIndex(level);
    def.name = level == 8 ? std::string("FreeStyle") : fmt::format("Level{}", level);
    // The level is captured by value because both lambdas are called after this function has
    // returned.
    def.prepare = [level]() -> std::shared_ptr<void> { return prepareRace(level); };
    def.build = [level](Scene& scene) {
        // The cast from void is unchecked, so the prepare step must hand over exactly a
        // PreparedRace. A null result or one for another level is replaced by preparing again on
        // the spot, which costs load time here but still builds the right track.
        auto prepared = std::static_pointer_cast<PreparedRace>(scene.prepared());
        if (prepared == nullptr || prepared->level != level) prepared = prepareRace(level);
        buildRace(scene, level, *prepared);
    };
    return def;
}

}  // namespace lap::content
