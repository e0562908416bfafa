// casual_wins: how often a person-like driver (game/race/CasualDriver, the steering buttons as
// taps, 0.2 s late) beats the computer opponent: ten drivers (seeds) per level and difficulty, one
// race each, in the first car. Prints the wins per level and the drivers' median lap. The Easy
// target is at least 7 wins of 10 on each of levels 0-3.
//
//   build/release/bench/race/casual_wins            (CASUAL_DIFFS=Easy,Medium,Hard CASUAL_LEVELS=0,1,2,3
//                                                     CASUAL_SEEDS=10 CASUAL_CAR=0 CASUAL_VERBOSE=1)
#include "testing/RaceHarness.h"

#include "bench/race/Median.h"

#include "game/race/CasualDriver.h"
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace lap;

namespace {

std::vector<std::string> listOf(const char* env, const char* fallback) {
    std::vector<std::string> out;
    std::stringstream s(std::getenv(env) != nullptr ? std::getenv(env) : fallback);
    for (std::string item; std::getline(s, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

struct Race {
    bool finished = false;
    bool won = false;
    float lap = 0.0f;
};

Race runOne(int level, const std::string& difficulty, int car, uint64_t seed) {
    test::RaceHarness::Options o;
    o.seed = seed;
    o.ui = true;  // the steering buttons' layout is what the driver uses
    test::RaceHarness h(o);
    h.ChooseRace(level, difficulty, car, "Buttons");
    h.LoadRace(level);
    GameObject* cam = GameObject::FindWithTag("MainCamera");
    if (cam == nullptr) return {};
    auto* driver = cam->AddComponent<game::CasualDriver>();
    driver->seed = seed;
    h.TapToStart();
    Race r;
    r.finished = h.RunUntilFinished(400.0f);
    if (r.finished) {
        r.lap = h.playerTracker()->playerLastTime;
        r.won = h.playerTracker()->playerNumber == 1;
    }
    return r;
}

}  // namespace

int main() {
    Log::SetLevel(LogLevel::Error);
    const int seeds = std::getenv("CASUAL_SEEDS") ? std::atoi(std::getenv("CASUAL_SEEDS")) : 10;
    const int car = std::getenv("CASUAL_CAR") ? std::atoi(std::getenv("CASUAL_CAR")) : 0;
    const bool verbose = std::getenv("CASUAL_VERBOSE") != nullptr;
    for (const std::string& difficulty : listOf("CASUAL_DIFFS", "Easy")) {
        std::printf("%s, car %d: level  wins/%d  unfinished  casual lap (median)\n", difficulty.c_str(), car, seeds);
        for (const std::string& levelText : listOf("CASUAL_LEVELS", "0,1,2,3,4,5,6,7")) {
            const int level = std::atoi(levelText.c_str());
            int wins = 0, unfinished = 0;
            std::vector<float> laps;
            for (int s = 0; s < seeds; ++s) {
                const Race r = runOne(level, difficulty, car, 100 + static_cast<uint64_t>(s));
                wins += r.won ? 1 : 0;
                unfinished += r.finished ? 0 : 1;
                if (r.finished) laps.push_back(r.lap);
                if (verbose)
                    std::printf("    level %d seed %d: %s %.2f s\n", level, 100 + s, r.finished ? (r.won ? "won" : "lost") : "unfinished",
                                r.lap);
            }
            std::printf("%*s %5d  %6d   %10d   %8.2f\n", static_cast<int>(difficulty.size() + 12), "", level, wins, unfinished,
                        bench::Median(laps));
            std::fflush(stdout);
        }
    }
    return 0;
}
