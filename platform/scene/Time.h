#pragma once
// Game time, read by the game through these statics (Engine owns the state).
// deltaTime is the real frame time capped at maximumDeltaTime (1/3 s) times timeScale; inside
// FixedUpdate and the physics step it is the fixed step (0.02 s). Time scale 0 freezes Update
// motion and runs no fixed steps. timeSinceLevelLoad counts scaled seconds since the scene loaded.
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
    static void setTimeScale(float scale);  // negative or NaN clamps to 0
    static uint64_t frameCount();
    static float realtimeSinceStartup();
};

}  // namespace lap
