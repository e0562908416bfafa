#pragma once
// Replay: everything needed to drive one race again exactly, and its file format.
//
// A race is a pure function of its start (seed, saved settings, the engine clock at the scene
// load), the frame times it ran with, the player's car inputs at each physics step and a few race
// actions (tap to start, pause, resume, car reset). The opponent, the countdown and the camera
// follow from those, so a replay stores nothing else: the frame times as runs of equal values and
// the inputs as changes only (a few KB to a few tens of KB a lap).
//
//   Replay r;                                 // filled by RaceRecorder while a race runs
//   std::string bytes = r.Encode();
//   ReplayDecodeResult d = Replay::Decode(bytes);   // refused with a reason, never half-read
//   if (std::string why = d.replay.MismatchWith(ReplayBuild::Current(...)); !why.empty()) ...
//
// A replay only plays on the build that recorded it (the same binary and the same data files):
// anything else could drive the same inputs into a different race, so it is refused instead.
// Main thread only (plain data).
#include "game/race/RaceActions.h"
#include "game/vehicle/DriverInputs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lap::game {


// Which build and data a replay belongs to.
struct ReplayBuild {
    std::string gameVersion;  // "lapline 0.1.0"
    std::string buildId;      // the executable's build id (hex)
    uint64_t dataHash = 0;    // the car files and the level's track file
};

// The engine clock at the moment the race scene was loaded.
struct ReplayClock {
    double time = 0.0, unscaledTime = 0.0, fixedTime = 0.0, levelLoadTime = 0.0, accumulator = 0.0;
    uint64_t frameCount = 0;
};

struct ReplayValue {
    enum class Type : uint8_t { Int = 1, Float = 2, String = 3 } type = Type::Int;
    std::string key;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
};

class Replay {
public:
    static constexpr uint16_t kFormatVersion = 1;

    ReplayBuild build;
    uint64_t seed = 0;
    int32_t level = 0;
    bool desktopControls = false;  // the player's car read keys and pad beside the touch scheme
    ReplayClock clock;
    std::vector<ReplayValue> store;  // the saved settings the race started from
    std::string resultLine;          // the race's printed result, when it had one

    // --- recording ----------------------------------------------------------------------------
    // One frame: its real duration and whether game time ran during it (time scale 1 or 0).
    void AddFrame(float seconds, bool scaled);
    // The inputs of the next physics step.
    void AddStep(const DriverInputs& inputs);
    // An action taken during frame `frame` (1 = the first frame after the load, 0 = before it).
    void AddAction(uint32_t frame, RaceAction action);
    // Room for this many frame runs and input changes, so recording allocates nothing.
    void Reserve(size_t frameRuns, size_t stepChanges);

    // --- playing ------------------------------------------------------------------------------
    size_t frameCount() const { return frameTotal_; }
    size_t stepCount() const { return stepTotal_; }
    struct Frame {
        float seconds;
        bool scaled;
    };
    // Frame `index` (0-based) and step `index`; frames and steps are read in order, so these walk
    // the runs with a cursor (cheap when called with increasing indices).
    Frame frameAt(size_t index) const;
    DriverInputs stepAt(size_t index) const;
    // The actions taken during frame `frame`, in order.
    std::vector<RaceAction> actionsAt(uint32_t frame) const;

    // --- file ---------------------------------------------------------------------------------
    std::string Encode() const;
    struct DecodeResult;
    static DecodeResult Decode(std::string_view bytes);
    // Empty when this replay was recorded by `current`; otherwise what differs, for the player.
    std::string MismatchWith(const ReplayBuild& current) const;

    bool operator==(const Replay& other) const;

private:
    struct FrameRun {
        uint32_t count;
        float seconds;
        bool scaled;
    };
    struct StepChange {
        uint32_t step;
        DriverInputs inputs;
    };
    struct Action {
        uint32_t frame;
        RaceAction action;
    };
    std::vector<FrameRun> frames_;
    std::vector<StepChange> steps_;
    std::vector<Action> actions_;
    size_t frameTotal_ = 0, stepTotal_ = 0;
    // Read cursors (frameAt/stepAt).
    mutable size_t frameRun_ = 0, frameRunStart_ = 0, stepChange_ = 0;
};

struct Replay::DecodeResult {
    std::optional<Replay> replay;
    std::string error;  // why the bytes are not a replay this game can read
    bool ok() const { return replay.has_value(); }
};

}  // namespace lap::game
