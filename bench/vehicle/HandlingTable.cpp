// Prints the handling table of every shipped car (player garage, then opponents): top speed
// readout, 0-100 time, braking distance from 100, skid-pad lateral g, slope drift, rest jitter,
// the wall test, and a lap of the proving ground's circuit; then the driving rows a person feels:
// step steer (a full 0.2 s tap at 60 and 100, 40% held 1 s at 80: peak body slip and the time to
// run straight again), barrier hits at 100 (speed kept 1 s after a 10 and a 45 degree hit, throttle
// held), the same hits on the race tracks' own barriers, the engine speed while braking from 78, and the autopilot's laps of the eight race tracks
// with the brake upgrade at none and full. The figures the car files are tuned with; the handling
// tests assert the ranges for a few cars.
//
// Last, the garage's ladder: each player car's autopilot laps of the eight tracks summed (no
// upgrades), against the cheapest car's, with a check that no car is slower than a cheaper one by
// more than 0.5%. These laps are driven alone: the opponent is a random car per seed, and a knock
// from it would decide the order instead of the cars.
//
// Environment: HANDLING_LAPS=0 skips the race laps (the slow part), HANDLING_CARS=3 measures only
// the first three cars of each garage, HANDLING_SEED=N races with seed N (default 500),
// HANDLING_LADDER=1 prints only the ladder, HANDLING_ALONE=0 races the ladder against the Hard
// opponent.
#include "testing/CarHandling.h"
#include "content/cars/CarLoader.h"
#include "game/track/AIVehicle.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "game/vehicle/VehicleControl.h"
#include "testing/RaceHarness.h"
#include "testing/TrackBarrierHit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lap;
using namespace lap::content;

namespace {

struct DrivingRows {
    StepSteer tap60, tap100, held80;
    float wall10 = -1.0f, wall45 = -1.0f;
    BrakingRpm rpm;
};

DrivingRows MeasureDriving(HandlingRig& rig, const CarData& car, bool walls) {
    DrivingRows d;
    d.tap60 = MeasureStepSteer(rig, car, 60.0f, 1.0f, 0.2f);
    d.tap100 = MeasureStepSteer(rig, car, 100.0f, 1.0f, 0.2f);
    d.held80 = MeasureStepSteer(rig, car, 80.0f, 0.4f, 1.0f);
    if (walls) {
        d.wall10 = MeasureBarrierHit(rig, car, 10.0f);
        d.wall45 = MeasureBarrierHit(rig, car, 45.0f);
        d.rpm = MeasureBrakingRpm(rig, car);
    }
    return d;
}

std::string Steer(const StepSteer& s) {
    char buf[48];
    if (s.settleTime < 0.0f) std::snprintf(buf, sizeof buf, "%5.1f  never%s", s.peakSlip, s.spun ? " spin" : "     ");
    else std::snprintf(buf, sizeof buf, "%5.1f %5.2fs%s", s.peakSlip, s.settleTime, s.spun ? " spin" : "     ");
    return buf;
}

void PrintDrivingHeader(bool walls) {
    std::printf("%-14s %-17s %-17s %-17s", "car", "tap 60: slip  ok", "tap 100: slip ok", "40% 80: slip ok");
    if (walls) std::printf(" %7s %7s  %s", "wall10", "wall45", "braking 78->60: min rpm (road rpm), gears in s");
    std::printf("\n");
}

void PrintDriving(const std::string& name, const DrivingRows& d, bool walls) {
    std::printf("%-14s %-17s %-17s %-17s", name.c_str(), Steer(d.tap60).c_str(), Steer(d.tap100).c_str(),
                Steer(d.held80).c_str());
    if (walls)
        std::printf(" %6.0f%% %6.0f%%  %6.0f (%5.0f), %d -> %d in %.2f s", d.wall10 * 100.0f, d.wall45 * 100.0f,
                    d.rpm.minRpm, d.rpm.roadRpm, d.rpm.gearAtBrake, d.rpm.gearAtEnd, d.rpm.seconds);
    std::printf("\n");
}

// The autopilot's lap of a race level with car `car`, its brake upgrade at `braking` and its
// steering upgrade at `steering` (both 0..1); `alone` takes the opponent off the track.
float AutopilotLap(int level, int car, float braking, float steering = 0.0f, bool alone = false) {
    test::RaceHarness::Options o;
    o.seed = std::getenv("HANDLING_SEED") ? std::strtoull(std::getenv("HANDLING_SEED"), nullptr, 10) : 500;
    o.ui = false;
    o.audio = false;
    test::RaceHarness h(o);
    h.ChooseRace(level, "Hard", car, "Buttons");
    h.store().SetFloat("CarBraking" + std::to_string(car), braking);
    h.store().SetFloat("CarSteering" + std::to_string(car), steering);
    h.LoadRace(level);
    if (alone)
        if (game::VehicleControl* rival = h.opponentCar()) rival->gameObject().SetActive(false);
    h.AttachAutopilot();
    h.TapToStart();
    h.RunUntil([&] { return h.playerTracker()->currentLap >= 1; }, 400.0f);
    return h.playerTracker()->currentLap >= 1 ? h.playerTracker()->playerLastTime : -1.0f;
}

// The garage ladder: summed laps by price, the spread from the cheapest to the dearest and the
// order check. Returns false when a car is slower than a cheaper one by more than 0.5%.
bool PrintLadder(const std::vector<CarData>& cars, size_t limit) {
    Log::SetLevel(LogLevel::Error);
    const char* aloneEnv = std::getenv("HANDLING_ALONE");
    const bool alone = aloneEnv == nullptr || std::string(aloneEnv) != "0";
    struct Rung {
        std::string name;
        int price = 0;
        float sum = 0.0f;
        std::string perLevel;
        bool finished = true;
    };
    std::vector<Rung> rungs;
    for (size_t c = 0; c < cars.size() && c < limit; ++c) {
        Rung r{cars[c].Name, cars[c].price};
        for (int level = 0; level <= 7; ++level) {
            const float lap = AutopilotLap(level, static_cast<int>(c), 0.0f, 0.0f, alone);
            r.finished = r.finished && lap > 0.0f;
            r.sum += lap;
            char buf[16];
            std::snprintf(buf, sizeof buf, " %6.2f", lap);
            r.perLevel += buf;
        }
        rungs.push_back(r);
    }
    std::stable_sort(rungs.begin(), rungs.end(), [](const Rung& a, const Rung& b) { return a.price < b.price; });
    if (rungs.empty()) return true;
    std::printf("\nGarage ladder: autopilot laps of the 8 race tracks summed (%s, no upgrades), by price\n",
                alone ? "alone" : "against the Hard opponent");
    std::printf("%-12s %7s %9s %8s  %-7s %s\n", "car", "price", "sum s", "vs first", "order", "laps of levels 0-7");
    bool ordered = true;
    float slowestCheaper = 0.0f;  // the best (lowest) sum among the cheaper cars
    for (size_t i = 0; i < rungs.size(); ++i) {
        const Rung& r = rungs[i];
        const bool ok = r.finished && (i == 0 || r.sum <= slowestCheaper * 1.005f);
        ordered = ordered && ok;
        slowestCheaper = i == 0 ? r.sum : std::min(slowestCheaper, r.sum);
        std::printf("%-12s %7d %9.2f %+7.2f%%  %-7s%s%s\n", r.name.c_str(), r.price, r.sum,
                    100.0f * (r.sum / rungs[0].sum - 1.0f), ok ? "ok" : "SLOWER", r.perLevel.c_str(),
                    r.finished ? "" : "  (a lap not finished)");
        std::fflush(stdout);
    }
    const float spread = 1.0f - rungs.back().sum / rungs[0].sum;
    std::printf("spread, cheapest to dearest: %.1f%% faster; every car at least as fast as each cheaper one "
                "(within 0.5%%): %s\n",
                100.0f * spread, ordered ? "yes" : "no");
    return ordered;
}

}  // namespace

int main() {
    const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.message().c_str());
        return 1;
    }
    const char* lapsEnv = std::getenv("HANDLING_LAPS");
    const bool laps = lapsEnv == nullptr || std::string(lapsEnv) != "0";
    const size_t limit = std::getenv("HANDLING_CARS") ? static_cast<size_t>(std::atoi(std::getenv("HANDLING_CARS"))) : 100;
    if (const char* only = std::getenv("HANDLING_LADDER"); only != nullptr && std::string(only) == "1")
        return PrintLadder(r.catalog.player, limit) ? 0 : 1;
    HandlingRig rig;
    for (const auto* list : {&r.catalog.player, &r.catalog.opponent}) {
        std::vector<std::pair<const CarData*, HandlingFigures>> rows;
        std::vector<CircuitLap> circuit;
        for (size_t i = 0; i < list->size() && i < limit; ++i) {
            const CarData& car = (*list)[i];
            rows.push_back({&car, MeasureHandling(rig, car)});
            circuit.push_back(DriveCircuit(rig, car));
        }
        std::printf("%s", HandlingTable(rows).c_str());
        std::printf("%-14s %8s %8s\n", "car", "lap s", "off m");
        for (size_t i = 0; i < rows.size(); ++i)
            std::printf("%-14s %8.1f %8.1f\n", rows[i].first->Name.c_str(), circuit[i].lapTime, circuit[i].maxOffLine);
        std::printf("\n");
    }

    // Driving rows. Step steer and walls with no upgrades; step steer again at every upgrade full
    // (steering +3 degrees); opponents as a Hard race gives them (power 160, brakes -1200,
    // steering +1) with the player's upgrades full.
    std::printf("Driving, no upgrades (slip in degrees; ok: s to straight again)\n");
    PrintDrivingHeader(true);
    for (size_t i = 0; i < r.catalog.player.size() && i < limit; ++i)
        PrintDriving(r.catalog.player[i].Name, MeasureDriving(rig, r.catalog.player[i], true), true);
    std::printf("\nDriving, every upgrade full\n");
    PrintDrivingHeader(false);
    rig.SetUpgrades(1.0f, 1.0f, 1.0f);
    for (size_t i = 0; i < r.catalog.player.size() && i < limit; ++i)
        PrintDriving(r.catalog.player[i].Name, MeasureDriving(rig, r.catalog.player[i], false), false);
    std::printf("\nOpponents as in a Hard race, the player's upgrades full\n");
    PrintDrivingHeader(false);
    for (size_t i = 0; i < r.catalog.opponent.size() && i < limit; ++i) {
        CarData hard = r.catalog.opponent[i];
        hard.setting.carPower = 160.0f;
        hard.setting.brakePower -= 1200.0f;
        hard.setting.maxSteerAngle += 1.0f;
        PrintDriving(hard.Name, MeasureDriving(rig, hard, false), false);
    }
    rig.SetUpgrades(0.0f, 0.0f, 0.0f);

    // The race tracks' own barrier runs (the default car): the hits above on a straight stretch
    // half a lap from the start, with the roll rate, lift and heading the contact gives.
    Log::SetLevel(LogLevel::Error);
    std::printf("\nTrack barriers (Sprint): kept 1 s after the hit, peak roll deg/s, lift m/s, heading deg after 1 s\n");
    std::printf("%-6s %-30s %-30s\n", "level", "10 degrees", "45 degrees");
    for (int level = 0; level <= 7; ++level) {
        std::printf("%-6d", level);
        for (float deg : {10.0f, 45.0f}) {
            const test::TrackBarrierHit b = test::MeasureTrackBarrierHit(level, deg);
            if (!b.touched) std::printf(" %-30s", "no touch");
            else
                std::printf(" %4.0f%% roll %5.0f lift %4.1f hdg %+5.0f%s", b.kept * 100.0f, b.rollRate, b.lift, b.heading,
                            b.upright ? " " : "!");
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    if (laps) {
        Log::SetLevel(LogLevel::Error);
        std::printf("\nAutopilot laps of the 8 race tracks (Hard): brake upgrade none / full, and the\n"
                    "steering upgrade full with the brakes (every hairpin of every track at full lock)\n");
        std::printf("%-14s %9s %9s %9s %14s %22s\n", "car", "none s", "full s", "full-none", "+steering s",
                    "alone: full-none s");
        for (size_t c = 0; c < r.catalog.player.size() && c < limit; ++c) {
            // Alone as well: the opponent takes the player's brake upgrade too, and the traffic it
            // makes differs with it, so only the lone laps show the brakes by themselves.
            float none = 0.0f, full = 0.0f, steer = 0.0f, aloneNone = 0.0f, aloneFull = 0.0f;
            bool ok = true;
            std::string perLevel;
            for (int level = 0; level <= 7; ++level) {
                const float a = AutopilotLap(level, static_cast<int>(c), 0.0f);
                const float b = AutopilotLap(level, static_cast<int>(c), 1.0f);
                const float d = AutopilotLap(level, static_cast<int>(c), 1.0f, 1.0f);
                const float e = AutopilotLap(level, static_cast<int>(c), 0.0f, 0.0f, true);
                const float f = AutopilotLap(level, static_cast<int>(c), 1.0f, 0.0f, true);
                ok = ok && a > 0.0f && b > 0.0f && d > 0.0f && e > 0.0f && f > 0.0f;
                aloneNone += e;
                aloneFull += f;
                none += a;
                full += b;
                steer += d;
                char buf[32];
                std::snprintf(buf, sizeof buf, " %+.2f", b - a);
                perLevel += buf;
            }
            std::printf("%-14s %9.2f %9.2f %+9.2f %14.2f %22.2f   by level:%s%s\n", r.catalog.player[c].Name.c_str(), none,
                        full, full - none, steer, aloneFull - aloneNone, perLevel.c_str(), ok ? "" : "  (a lap not finished)");
            std::fflush(stdout);
        }
    }
    if (laps) PrintLadder(r.catalog.player, limit);
    return 0;
}
