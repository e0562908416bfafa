// Development tool: one race traced to CSV files for looking at how the autopilot and the computer
// driver drive (/tmp/h-way.csv: the waypoints with their braking flags and arc length from the
// finish line; /tmp/h-trace.csv: both cars every 0.1 s).
// Environment: LEVEL, DIFF, SCHEME, SEED, CAR, SECONDS, SOLO (no opponent), RAYS (print every
// tagged hit of the opponent's obstacle rays: time, ray, object hit, distance).
#include "testing/RaceHarness.h"

#include "content/tracks/TrackBuilder.h"

#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/track/VehicleWay.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lap::test {
namespace {

// Drives one seeded race through the harness and records it in two passes. The first walks the
// linked waypoints from the player's start point and writes one row each. The second steps the
// race frame by frame, samples both cars on every sixth frame, and stops once the laps are done or
// the frame limit is reached. The autopilot drives the player's car, and its planned speed and
// commands are logged beside what the car actually does.
void BM_Trace(benchmark::State& state) {
    for (auto _ : state) {
    const int level = std::getenv("LEVEL") ? std::atoi(std::getenv("LEVEL")) : 0;
    RaceHarness::Options opts;
    opts.seed = std::getenv("SEED") ? std::strtoull(std::getenv("SEED"), nullptr, 10) : 1;
    RaceHarness h(opts);
    h.ChooseRace(level, std::getenv("DIFF") ? std::getenv("DIFF") : "Easy", std::getenv("CAR") ? std::atoi(std::getenv("CAR")) : 0,
                 std::getenv("SCHEME") ? std::getenv("SCHEME") : "Buttons");
    h.LoadRace(level);
    game::Autopilot* ap = h.AttachAutopilot();
    // Only the variable's presence counts, so SOLO=0 also switches the opponent off. Its columns
    // are still written.
    if (std::getenv("SOLO")) h.opponentCar()->gameObject().SetActive(false);
    h.TapToStart();
    FILE* wf = std::fopen("/tmp/h-way.csv", "w");
    // Prepared separately from the loaded race and used only for arc lengths. Rows are matched by
    // index, so the prepared waypoints must be in the same order as the linked ones.
    const content::PrepareResult prepared = content::TrackBuilder::PrepareLevel(level);
    {
        Transform* start = h.playerTracker()->startPoint.get();
        Transform* w = start;
        int i = 0;
        // The body runs before the test because w equals start on the first pass. The cap of 2000
        // ends a chain that never links back to its start.
        do {
            auto* way = w->gameObject().GetComponent<game::VehicleWay>();
            // The marker's arc length from the finish line, as a track file's corners give it.
            float fromFinish = -1.0f;
            if (prepared.track && static_cast<size_t>(i) < prepared.track->waypoints.size()) {
                const float L = prepared.track->length;
                // fmod keeps the sign of its dividend, so L is added first. With L = 1000 and the
                // finish at 300, a marker at 100 gives 800 and one at 350 gives 50.
                fromFinish = std::fmod(prepared.track->waypoints[static_cast<size_t>(i)].s - prepared.track->data->finishS + L, L);
            }
            std::fprintf(wf, "%d,%s,%.2f,%.2f,%.2f,%d,%.1f\n", i++, w->gameObject().name.c_str(), w->position().x, w->position().y,
                         w->position().z, way->settingRace.brakeing ? 1 : 0, fromFinish);
            w = way->way_next.get();
        } while (w && w != start && i < 2000);
    }
    std::fclose(wf);
    FILE* f = std::fopen("/tmp/h-trace.csv", "w");
    // 60 frames per second of race: the default 150 s is 9000 frames, at most 1500 rows.
    const int maxFrames = 60 * (std::getenv("SECONDS") ? std::atoi(std::getenv("SECONDS")) : 150);
    for (int i = 0; i < maxFrames; ++i) {
        h.Frames(1);
        // Checked on every frame, before the sampling below, so hits between two CSV rows are
        // printed too.
        if (std::getenv("RAYS")) {
            // The opponent's obstacle rays as its driver casts them, with what they hit.
            const game::AIVehicle* oa = h.opponentTracker();
            const Transform* from = oa->hitFront.get();
            static const char* const names[3] = {"left", "centre", "right"};
            for (int r = 0; r < 3 && from != nullptr; ++r) {
                const game::AIVehicle::Ray& ray = game::AIVehicle::kRays[r];
                RaycastHit hit;
                // Normalised after the transform, so that ray.length and the hit distance stay in
                // world units.
                const Vector3 dir = from->TransformDirection(ray.direction).normalized();
                if (!Physics::Raycast(from->TransformPoint(ray.origin), dir, hit, ray.length)) continue;
                const GameObject& go = hit.collider->gameObject();
                std::printf("%.2f ray %s hits '%s' (tag %s) at %.2f m\n", h.engine().time().time, names[r], go.name.c_str(),
                            go.tag.c_str(), hit.distance);
            }
        }
        if (i % 6) continue;
        auto* p = h.playerCar();
        auto* o = h.opponentCar();
        auto* pa = h.playerTracker();
        auto* oa = h.opponentTracker();
        Vector3 pp = p->transform().position(), op = o->transform().position();
        Vector3 pv = p->myRigidbody->velocity();
        // No header row is written, so readers depend on this order. The player's heading is
        // column 27, among the opponent's values. The opponent's next waypoint is its name read as
        // a number, or -1 when there is none.
        std::fprintf(f, "%.2f,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.1f,%d,%.0f,%.2f,%d,%.3f,%.2f,%.2f,%.3f,%.2f,%s,%.2f,%.2f,%.2f,%.1f,%.0f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%.1f,%d\n",
                     h.engine().time().time, h.ui()->gameStart, pp.x, pp.y, pp.z, pv.x, pv.z, p->speed, p->currentGear, pa->pointTime,
                     pa->PointDistance, pa->wrongWay, p->steer, p->accel, ap->plannedSpeed(), ap->steerCommand(), ap->throttleCommand(),
                     pa->next_point ? pa->next_point->gameObject().name.c_str() : "-", op.x, op.y, op.z, o->speed, oa->pointTime,
                     oa->PointDistance, oa->restTimeer, o->steer, p->transform().eulerAngles().y, o->accel, (int)o->brake,
                     o->transform().eulerAngles().y, oa->next_point ? std::atoi(oa->next_point->gameObject().name.c_str()) : -1);
        // Reached only on sampled frames, so the trace can run up to five frames past the last
        // lap.
        if (pa->currentLap >= 1 && (oa->currentLap >= 1 || std::getenv("SOLO"))) break;
    }
    std::fclose(f);
    std::printf("player lap %d %.2f opp lap %d %.2f\n", h.playerTracker()->currentLap, h.playerTracker()->playerLastTime,
                h.opponentTracker()->currentLap, h.opponentTracker()->playerLastTime);
    }
}
// One iteration, since each pass reruns the race and overwrites both files.
BENCHMARK(BM_Trace)->Iterations(1);

}  // namespace
}  // namespace lap::test
