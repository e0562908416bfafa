/*
 * Drives one race with the autopilot at the wheel and records it for reading by hand. Environment
 * variables pick the track, seed, difficulty and controls. The loop of waypoints goes to one CSV
 * file, then samples of both cars go to another, with extra lines printed in two time windows. The
 * test holds no expectations: its result is the files and the printed text.
 */
#include "tests/game/race/RaceHarness.h"

#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/track/VehicleWay.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

namespace lap::test {
namespace {

TEST(RaceSmoke, Trace) {
    // An unset LEVEL gives track 0, and so does text that is not a number, since atoi returns 0
    // for it.
    const int level = std::getenv("LEVEL") ? std::atoi(std::getenv("LEVEL")) : 0;
    RaceHarness::Options o;
    o.seed = std::getenv("SEED") ? std::strtoull(std::getenv("SEED"), nullptr, 10) : 1;
    RaceHarness h(o);
    h.ChooseRace(level, std::getenv("DIFF") ? std::getenv("DIFF") : "Easy", 0, std::getenv("SCHEME") ? std::getenv("SCHEME") : "Buttons");
    h.LoadRace(level);
    game::Autopilot* ap = h.AttachAutopilot();
    // Only the presence of SOLO counts, so SOLO=0 also switches the opponent off. The exit test at
    // the end of the loop then waits for the player alone.
    if (std::getenv("SOLO")) h.opponentCar()->gameObject().SetActive(false);
    h.TapToStart();
    FILE* wf = std::fopen("/tmp/h-way.csv", "w");
    {
        Transform* start = h.playerTracker()->startPoint.get();
        Transform* w = start;
        int i = 0;
        // The body runs before the test because w equals start on entry. The walk ends at a
        // missing link, back at the start, or after 2000 points if the links never return there.
        do {
            auto* way = w->gameObject().GetComponent<game::VehicleWay>();
            std::fprintf(wf, "%d,%s,%.2f,%.2f,%.2f,%d\n", i++, w->gameObject().name.c_str(), w->position().x, w->position().y, w->position().z,
                         way->settingRace.brakeing ? 1 : 0);
            w = way->way_next.get();
        } while (w && w != start && i < 2000);
    }
    std::fclose(wf);
    FILE* f = std::fopen("/tmp/h-trace.csv", "w");
    // At most 9000 frames. Rows are written for i = 0, 6, 12 and so on, which makes 1500 at most.
    for (int i = 0; i < 60 * 150; ++i) {
        h.Frames(1);
        if (i % 6) continue;
        auto* p = h.playerCar();
        auto* o = h.opponentCar();
        auto* pa = h.playerTracker();
        auto* oa = h.opponentTracker();
        Vector3 pp = p->transform().position(), op = o->transform().position();
        Vector3 pv = p->myRigidbody->velocity();
        std::fprintf(f, "%.2f,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.1f,%d,%.0f,%.2f,%d,%.3f,%.2f,%.2f,%.3f,%.2f,%s,%.2f,%.2f,%.2f,%.1f,%.0f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%.1f,%d\n",
                     h.engine().time().time, h.ui()->gameStart, pp.x, pp.y, pp.z, pv.x, pv.z, p->speed, p->currentGear, pa->pointTime,
                     pa->PointDistance, pa->wrongWay, p->steer, p->accel, ap->plannedSpeed(), ap->steerCommand(), ap->throttleCommand(),
                     pa->next_point ? pa->next_point->gameObject().name.c_str() : "-", op.x, op.y, op.z, o->speed, oa->pointTime,
                     oa->PointDistance, oa->restTimeer, o->steer, p->transform().eulerAngles().y, o->accel, (int)o->brake,
                     o->transform().eulerAngles().y, oa->next_point ? std::atoi(oa->next_point->gameObject().name.c_str()) : -1);
        if (h.engine().time().time > 12 && h.engine().time().time < 14)
            std::printf("yaw %.2f wy %.3f\n", p->transform().eulerAngles().y, p->myRigidbody->angularVelocity().y);
        // Multiples of 60 are also multiples of 6, so these frames get past the filter above: one
        // line for every ten samples.
        if (i % 60 == 0 && h.engine().time().time > 45 && h.engine().time().time < 60)
            std::printf("t %.1f opp ai.brake %d ai.accel %.2f vc.brake %d vc.accel %.2f gear %d sleeping %d steerEvent %.2f next %s cur %s waysActive %d finishRace %d\n",
                        h.engine().time().time, oa->brake, oa->accel, o->brake, o->accel, o->currentGear, o->myRigidbody->IsSleeping(), oa->steerEvent,
                        oa->next_point ? oa->next_point->gameObject().name.c_str() : "-", oa->currentPoint ? oa->currentPoint->gameObject().name.c_str() : "-",
                        oa->waysActive, o->finishRace);
        // This is checked on sampled frames only, so the trace can run up to five frames past the
        // moment the last lap is completed.
        if (pa->currentLap >= 1 && (oa->currentLap >= 1 || std::getenv("SOLO"))) break;
    }
    std::fclose(f);
    std::printf("player lap %d %.2f opp lap %d %.2f\n", h.playerTracker()->currentLap, h.playerTracker()->playerLastTime,
                h.opponentTracker()->currentLap, h.opponentTracker()->playerLastTime);
}

}  // namespace
}  // namespace lap::test
