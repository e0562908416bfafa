#pragma once
// Game time, read by the game through these statics (Engine owns the state).
// deltaTime is the real frame time capped at maximumDeltaTime (1/3 s) times timeScale; inside
// FixedUpdate and the physics step it is the fixed step (0.02 s). Time scale 0 freezes Update
// motion and runs no fixed steps. timeSinceLevelLoad counts scaled seconds since the scene loaded.
// Main thread only.
#include <cstdint>

namespace lap {

struct TimeState {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;           // scaled seconds since start
    double unscaledTime = 0.0;   // real seconds since start (capped per frame)
    double fixedTime = 0.0;      // time of the current fixed step
    double levelLoadTime = 0.0;  // `time` when the active scene loaded
    double accumulator = 0.0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    // Drawing between steps: the number of this engine's last fixed step (numbered across the
    // process, 0 before the first), and how far the frame's time has gone past it, in steps (0..1).
    uint64_t lastFixedStep = 0;
    float interpolationFactor = 1.0f;
};

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static float timeSinceLevelLoad();
    static float timeScale();
    // The blend between the last two fixed steps that this frame is drawn at (0: the step before
    // the last, 1: the last): the time past the last step over the step length.
    static float interpolationFactor();
    static void setTimeScale(float scale);  // negative or NaN clamps to 0
    static uint64_t frameCount();
    static float realtimeSinceStartup();
};

}  // namespace lap
