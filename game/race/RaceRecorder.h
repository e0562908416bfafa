#pragma once
// RaceRecorder: records the race it is part of (on the race controller's object, made with the
// scene): the replay of the race (the saved settings at the load, every frame's time, the
// player's inputs at every physics step, the race actions) and a pose track of both cars, a
// sample every 1/20 s of race clock from the start to the player's finish (position, rotation,
// HUD speed and distance driven), which the ghost, the results chart and WATCH REPLAY draw from.
//
// Recording costs a few stores per step and nothing allocated per frame (the buffers are
// reserved for a long race up front). Only one recorder listens at a time: the newest.
// Main thread only.
#include "game/race/Replay.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <vector>

namespace lap::game {

class GameUI;

struct PoseSample {
    float t = 0.0f;          // race clock, s (the player's lap clock)
    Vector3 position;        // player's car
    Quaternion rotation;
    Vector3 rivalPosition;   // opponent's car
    Quaternion rivalRotation;
    float speed = 0.0f;      // player's HUD speed
    float distance = 0.0f;   // m the player's car drove since the start
};

class RaceRecorder : public Behaviour {
public:
    static constexpr float kPoseInterval = 1.0f / 20.0f;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    Replay& replay() { return replay_; }
    const Replay& replay() const { return replay_; }
    const std::vector<PoseSample>& poses() const { return poses_; }
    // The race the player is in now, or null outside a race.
    static RaceRecorder* Current();

    // The pose at race clock t, interpolated between samples (the first or last outside them).
    static PoseSample Sample(const std::vector<PoseSample>& track, float t);
    // Where t falls: the index a of the sample at or before it and the share k in [0, 1] of the way
    // to sample a + 1 (a = 0, k = 0 before the first; the last index, k = 0, after the last).
    static size_t Segment(const std::vector<PoseSample>& track, float t, float& k);

private:
    GameUI* controller();
    void samplePose(float t);

    Replay replay_;
    std::vector<PoseSample> poses_;
    uint64_t baseFrame_ = 0;
    float nextPose_ = 0.0f;
    bool finished_ = false;
    Ref<GameUI> ui_;
};

}  // namespace lap::game
