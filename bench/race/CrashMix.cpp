// The sound of a crash-heavy drive, recorded: the player's car (button controls) held at full throttle
// and full lock on a race track so that it keeps hitting the barriers, with the opponent racing,
// mixed by the recording backend as a device would hear it at the chase camera. Prints the mix's
// peak, the share of samples at or over full scale and the loudness, raw and through the mix
// limiter, and writes both to WAV files (/tmp/lapline-crash-raw.wav, /tmp/lapline-crash.wav).
// Environment: LEVEL (0), SEED (1), SECONDS of driving (20).
#include "testing/RaceHarness.h"

#include "game/race/GameUI.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/NullAudioBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lap::test {
namespace {

int envInt(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }

void BM_CrashMix(benchmark::State& state) {
    const bool limit = state.range(0) != 0;
    for (auto _ : state) {
        RaceHarness::Options opts;
        opts.seed = static_cast<uint64_t>(envInt("SEED", 1));
        RaceHarness h(opts);
        const int level = envInt("LEVEL", 0);
        h.ChooseRace(level, "Hard", 0, "Buttons");
        h.LoadRace(level);
        h.TapToStart();
        h.RunUntil([&] { return h.ui()->gameStart; }, 20.0f);
        NullAudioBackend* rec = h.audio();
        const float seconds = static_cast<float>(envInt("SECONDS", 20));
        rec->enableMix(seconds + 1.0f, limit);
        game::VehicleCamera* chase = h.chase();
        int hits = 0;
        const size_t impactsBefore = rec->starts("crash_light").size();
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            // Full throttle, and a full lock that changes side every 3 s: into one barrier, then the other.
            chase->CarAccelForward(1.0f);
            chase->CarSteer((i / 180) % 2 == 0 ? 1.0f : -1.0f);
            h.Frames(1);
        }
        hits = static_cast<int>(rec->starts("crash_light").size() - impactsBefore);
        const std::vector<float>& mix = rec->mix();
        float peak = 0.0f;
        size_t over = 0;
        double sum = 0.0;
        for (float v : mix) {
            peak = std::max(peak, std::fabs(v));
            over += std::fabs(v) >= 1.0f ? 1 : 0;
            sum += static_cast<double>(v) * v;
        }
        const double rms = std::sqrt(sum / static_cast<double>(std::max<size_t>(1, mix.size())));
        const std::string path = limit ? "/tmp/lapline-crash.wav" : "/tmp/lapline-crash-raw.wav";
        std::string error;
        if (!rec->writeMixWav(path, &error)) std::printf("no WAV written: %s\n", error.c_str());
        std::printf("%s mix, level %d, %.0f s, %d impacts (%zu heavy): peak %.3f (%.1f dBFS), %.3f %% of samples at or over "
                    "full scale, rms %.1f dBFS -> %s\n",
                    limit ? "limited" : "raw", level, static_cast<double>(seconds), hits, rec->starts("crash_heavy").size(),
                    static_cast<double>(peak), 20.0 * std::log10(std::max(1e-9f, peak)),
                    100.0 * static_cast<double>(over) / static_cast<double>(std::max<size_t>(1, mix.size())),
                    20.0 * std::log10(std::max(1e-9, rms)), path.c_str());
    }
}
BENCHMARK(BM_CrashMix)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lap::test
