// Lap times of every track for the star targets: the autopilot against the Hard opponent, a few
// seeds per track. For each race it reports the autopilot's lap, the opponent's lap, how often
// the opponent had to be freed by the stuck rule, and the opponent's pace: the lap it would have
// driven at its average speed while actually driving (time stuck, held at a waypoint or
// accelerating away from a reset left out). A track's star target is set from that pace (median
// over the seeds), so three stars take a clean lap at about the Hard opponent's pace. The ratio
// is the opponent's median lap over the autopilot's: how hard the opponent is to beat (Hard is
// meant to sit at 1.03-1.08, so a good player has to drive well to win).
//
// Environment: LAPS_SEEDS (races per track, default 4), LAPS_DIFF (Easy | Medium | Hard, default
// Hard), LAPS_LEVELS (e.g. "1,7"; default every race level), LAPS_VERBOSE (one line per race:
// the opponent's model, its lap and its holds), LAPS_UPGRADES ("speed,braking,steering" of the
// player's car, 0-1 each in steps of 0.2; they fold into the opponent's brakes and steering too).
#include "testing/RaceHarness.h"

#include "bench/race/Median.h"

#include "content/tracks/TrackBuilder.h"
#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lap::test {
namespace {

struct Lap {
    float player = 0.0f, opponent = 0.0f, opponentPace = 0.0f;
    int holds = 0;
};

Lap runOne(int level, uint64_t seed, const std::string& difficulty) {
    RaceHarness::Options o;
    o.seed = seed;
    RaceHarness h(o);
    h.ChooseRace(level, difficulty, 0, "Buttons");
    // The upgrades of the player's car fold into the opponent too (its brakes and steering).
    if (const char* up = std::getenv("LAPS_UPGRADES")) {
        float speed = 0.0f, braking = 0.0f, steering = 0.0f;
        if (std::sscanf(up, "%f,%f,%f", &speed, &braking, &steering) == 3) {
            game::Keys::CarSpeed(0).set(speed);
            game::Keys::CarBraking(0).set(braking);
            game::Keys::CarSteering(0).set(steering);
        }
    }
    h.LoadRace(level);
    h.AttachAutopilot();
    h.TapToStart();
    Lap lap;
    double drivingTime = 0.0, drivingDistance = 0.0;
    bool held = false;
    Vector3 last{};
    bool haveLast = false;
    h.RunUntil(
        [&] {
            game::AIVehicle* rival = h.opponentTracker();
            game::VehicleControl* car = h.opponentCar();
            if (!h.ui()->gameStart) return false;
            const bool nowHeld = rival->restTimeer < rival->restTime;
            if (nowHeld && !held && rival->restTimeer < 1.0f) ++lap.holds;
            if (rival->restTimeer < 1.0f) held = true;
            else if (!nowHeld) held = false;
            const Vector3 p = car->transform().position();
            // Driving: faster than the stuck threshold and not in a stuck countdown.
            if (haveLast && car->speed > 25.0f && !nowHeld && rival->currentLap == 0) {
                drivingTime += RaceHarness::kFrame;
                drivingDistance += Vector3::Distance(p, last);
            }
            last = p;
            haveLast = true;
            return rival->currentLap >= 1 && h.playerTracker()->currentLap >= 1;
        },
        600.0f);
    lap.player = h.playerTracker()->playerLastTime;
    lap.opponent = h.opponentTracker()->playerLastTime;
    const float length = content::TrackBuilder::PrepareLevel(level).track->length;
    if (drivingTime > 0.0 && drivingDistance > 0.0)
        lap.opponentPace = static_cast<float>(length / (drivingDistance / drivingTime));
    if (std::getenv("LAPS_VERBOSE"))
        std::printf("  level %d seed %llu  %-14s opponent %7.2f s  pace %7.2f s  holds %d  autopilot %7.2f s\n", level,
                    static_cast<unsigned long long>(seed), h.opponentCar()->gameObject().name.c_str(), lap.opponent,
                    lap.opponentPace, lap.holds, lap.player);
    return lap;
}

void BM_StarTargets(benchmark::State& state) {
    Log::SetLevel(LogLevel::Error);
    const int seeds = std::getenv("LAPS_SEEDS") ? std::atoi(std::getenv("LAPS_SEEDS")) : 4;
    const std::string difficulty = std::getenv("LAPS_DIFF") ? std::getenv("LAPS_DIFF") : "Hard";
    std::vector<int> levels;
    if (const char* list = std::getenv("LAPS_LEVELS")) {
        for (const char* p = list; *p != '\0';) {
            char* end = nullptr;
            const long v = std::strtol(p, &end, 10);
            if (end == p) break;
            if (v >= 0 && v <= 7) levels.push_back(static_cast<int>(v));
            p = *end == ',' ? end + 1 : end;
        }
    } else {
        for (int level = 0; level <= 7; ++level) levels.push_back(level);
    }
    for (auto _ : state) {
        std::printf("%s: level  length  autopilot(best/median)  opponent(best/median)  ratio  opponent pace(median)  holds(mean)\n",
                    difficulty.c_str());
        for (int level : levels) {
            std::vector<float> players, opponents, paces;
            int holds = 0;
            for (int s = 0; s < seeds; ++s) {
                const Lap l = runOne(level, 500 + static_cast<uint64_t>(s), difficulty);
                players.push_back(l.player);
                opponents.push_back(l.opponent);
                paces.push_back(l.opponentPace);
                holds += l.holds;
            }
            const float length = content::TrackBuilder::PrepareLevel(level).track->length;
            std::printf("%5d  %6.0f  %8.2f / %8.2f     %8.2f / %8.2f     %5.3f  %8.2f               %.1f\n", level, length,
                        *std::min_element(players.begin(), players.end()), bench::Median(players),
                        *std::min_element(opponents.begin(), opponents.end()), bench::Median(opponents),
                        bench::Median(opponents) / std::max(1e-3f, bench::Median(players)), bench::Median(paces), static_cast<double>(holds) / seeds);
            std::fflush(stdout);
        }
    }
}
BENCHMARK(BM_StarTargets)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lap::test
