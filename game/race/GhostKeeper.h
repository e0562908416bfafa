#pragma once
// GhostKeeper: the ghost of the level's best lap. At the start of a race it reads the stored
// ghost ("GhostLap"+L, unless the "ShowGhost" setting is off), hands its sector times to
// LapSectors and drives a see-through copy of the player's car along it on the lap clock: no
// collider, no physics, so it never touches anything. When this race sets the level's best
// time, the lap's poses become the new ghost in the same frame (the same commit) as the time.
//
// On the race controller's object, beside RaceRecorder and LapSectors (and ReplayViewer, whose
// clock it follows while a replay plays). Main thread only.
#include "game/race/GhostLap.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <optional>

namespace lap {
class GameObject;
}

namespace lap::game {

class GameUI;
class ReplayViewer;

class GhostKeeper : public Behaviour {
public:
    static constexpr float kOpacity = 0.35f;

    void Start() override;
    void LateUpdate() override;

    const std::optional<GhostLap>& ghost() const { return ghost_; }
    GameObject* ghostCar() const { return car_.get(); }

private:
    void buildCar();
    void keepBestLap();

    Ref<GameUI> ui_;
    Ref<ReplayViewer> replay_;  // a replay of the race drives the ghost on its clock
    std::optional<GhostLap> ghost_;
    Ref<GameObject> car_;
    int level_ = -1;
    float storedBest_ = 0.0f;
    bool kept_ = false;
};

}  // namespace lap::game
