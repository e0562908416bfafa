// A whole race, headless, on the longest track: the autopilot against the Hard opponent.
// Reports simulated seconds per wall second and the frame cost split into
//   physics: the physics world's fixed steps (wheel model, bodies, contacts), timed in place by
//            marker systems around the world;
//   ai:      the opponent's driver and both race trackers (AIVehicle) and the autopilot; these
//            run inside the behaviour loop, so they are timed on the live race halfway through
//            (each repeated, its clocks restored) and scaled by the calls the race made;
//   rest:    everything else (car models, race controller, chase camera, UI layout and draw list,
//            audio sync, render bookkeeping, engine overhead).
#include "testing/RaceHarness.h"

#include "content/tracks/TrackBuilder.h"
#include "game/race/Autopilot.h"
#include "game/track/AIVehicle.h"
#include "platform/core/Log.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace lap::test {
namespace {

using Clock = std::chrono::steady_clock;

int longestLevel(float* lengthOut) {
    int best = 0;
    float bestLength = 0.0f;
    for (int level = 0; level <= 7; ++level) {
        const content::PrepareResult r = content::TrackBuilder::PrepareLevel(level);
        if (r.track && r.track->length > bestLength) {
            bestLength = r.track->length;
            best = level;
        }
    }
    *lengthOut = bestLength;
    return best;
}

// Arg 1: the screens are laid out and their draw list built every frame, as the headless game
// does; arg 0: without the UI system and the renderer (what the whole-race tests run).
void BM_WholeRaceLongestTrack(benchmark::State& state) {
    Log::SetLevel(LogLevel::Warn);
    float length = 0.0f;
    const int level = longestLevel(&length);
    double simulated = 0.0, wall = 0.0, aiPerFrame = 0.0;
    uint64_t frames = 0;
    RaceHarness::StepTimer physics;
    for (auto _ : state) {
        RaceHarness::Options o;
        o.seed = 2024;
        o.physicsTimer = &physics;
        o.ui = state.range(0) != 0;
        RaceHarness h(o);
        h.ChooseRace(level, "Hard", 0, "Buttons");
        h.LoadRace(level);
        game::Autopilot* pilot = h.AttachAutopilot();
        h.TapToStart();
        physics = {};
        const double simStart = h.engine().time().time;
        const uint64_t frameStart = h.engine().time().frameCount;
        const auto t0 = Clock::now();
        // First half of the race.
        h.RunUntil([&] { return h.playerTracker()->playerCurrentTime > 30.0f; }, 300.0f);
        const auto tMid = Clock::now();
        {
            // The AI's per-frame work, repeated on the live state (clocks restored after).
            game::AIVehicle* a = h.playerTracker();
            game::AIVehicle* b = h.opponentTracker();
            const float ca = a->playerCurrentTime, cb = b->playerCurrentTime;
            const int n = 2000;
            const auto s0 = Clock::now();
            for (int i = 0; i < n; ++i) {
                a->Update();
                b->Update();
                pilot->FixedUpdate();  // the autopilot plans once per physics step
            }
            // Per frame: both trackers every frame, the autopilot on 50 of every 60 frames.
            aiPerFrame = std::chrono::duration<double>(Clock::now() - s0).count() / n;
            a->playerCurrentTime = ca;
            b->playerCurrentTime = cb;
        }
        const auto tResume = Clock::now();
        const bool done = h.RunUntilBothFinished(600.0f);
        const auto t1 = Clock::now();
        if (!done) state.SkipWithError("the race did not finish");
        simulated += h.engine().time().time - simStart;
        wall += std::chrono::duration<double>((tMid - t0) + (t1 - tResume)).count();
        frames += h.engine().time().frameCount - frameStart;
    }
    const double f = static_cast<double>(frames);
    state.counters["track_m"] = length;
    state.counters["level"] = level;
    state.counters["sim_s_per_wall_s"] = simulated / wall;
    state.counters["frame_us"] = wall / f * 1e6;
    state.counters["physics_us_per_frame"] = physics.seconds / f * 1e6;
    state.counters["ai_us_per_frame"] = aiPerFrame * 1e6;
    state.counters["rest_us_per_frame"] = (wall - physics.seconds) / f * 1e6 - aiPerFrame * 1e6;
}
BENCHMARK(BM_WholeRaceLongestTrack)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lap::test
