#pragma once
// TelemetryWriter (`lapline --telemetry FILE`): after every physics step, one JSON object per line
// for the player's car of the race scene that is running (windowed or headless), for plotting and
// tuning:
//   {"t":1.240,"x":12.031,"y":0.512,"z":-40.220,"speed":61.84,"kmh":82.45,"rpm":2212,"gear":3,
//    "steer":0.000,"accel":1.000,"brake":0,"slip":-1.52,"yawRate":3.10,"grounded":1,"lap":0,"paused":0}
//   t        race clock, s: 0 until the start, then the physics step (0.02 s) more at every step
//   x, y, z  the car's position after the step, m
//   speed    the HUD figure (|velocity| x 2.7, as the driving model read it this step)
//   kmh      the body's speed after the step, km/h
//   rpm, gear  engine speed and gear index (0 reverse, 1 first)
//   steer, accel, brake  the inputs the step drove with (brake 0/1: the hold or hand brake)
//   slip     body slip angle, degrees: positive when the car moves to the right of where it points
//   yawRate  deg/s, positive turning right
//   grounded 0/1 (the driving model's isGrounded), lap = laps completed
//   paused   0 at every step; no step runs while the game is paused (or frozen before the tap), so
//            the first frame of a pause writes one line with paused 1 and the car as it stands.
// Lines are formatted into a fixed buffer and go out through the file's own buffer (flushed at the
// end of each frame that wrote one): nothing is allocated per step. Main thread only.
#include "platform/scene/EngineSystem.h"
#include "platform/scene/Object.h"

#include <cstdio>
#include <memory>
#include <string>

namespace lap::game {
class GameUI;
}

namespace lap::app {

class TelemetryWriter final : public EngineSystem {
public:
    // Creates (or truncates) `path`; null with the reason in `error` when it cannot be written.
    static std::unique_ptr<TelemetryWriter> Open(const std::string& path, std::string* error);
    ~TelemetryWriter() override;
    TelemetryWriter(const TelemetryWriter&) = delete;
    TelemetryWriter& operator=(const TelemetryWriter&) = delete;

    // Lines written so far.
    long lines() const { return lines_; }

    void OnAfterFixedStep(float dt) override;
    void OnEndOfFrame() override;
    void OnSceneLoaded(Scene&) override;
    void OnSceneUnloading(Scene&) override;

private:
    TelemetryWriter(std::FILE* file, std::string path);
    game::GameUI* raceController();
    void writeLine(const game::GameUI& ui, bool paused);

    std::FILE* file_ = nullptr;
    std::string path_;
    char fileBuffer_[1 << 16];
    Ref<game::GameUI> ui_;
    bool lookedUp_ = false;     // this scene was searched for its race controller
    double raceClock_ = 0.0;    // s since the start, counted in steps
    bool pauseWritten_ = false; // the current pause has its line
    bool wroteThisFrame_ = false;
    bool failed_ = false;       // a write failed (reported once)
    long lines_ = 0;
};

}  // namespace lap::app
