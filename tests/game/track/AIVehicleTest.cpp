// The waypoint follower and race tracker on a hand-made straight track (MiniTrack): targets,
// ranking score, clock, lap counting, best times, steering, wrong-way reset, stuck opponent, and
// the two mended faults (a chain with an empty way_next, a reset straight above the target).
#include "tests/game/track/MiniTrack.h"

#include "game/state/Keys.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lap::test {
namespace {

using game::AIVehicle;

TEST(AIVehicleTracker, StartsAtItsStartWaypointAndLoadsTheLevelsBestTime) {
    PrefStore store;
    PrefStore::SetCurrent(&store);
    game::Keys::CurrentLevelNumber.set(2);
    game::Keys::BestTime(2).set(61.3f);
    game::Keys::BestTime(0).set(99.0f);  // another level's record is not read
    {
        Engine engine;
        engine.RegisterScene({51, "t", [](Scene& s) {
                                  GameObject* m = s.CreateGameObject("1");
                                  m->AddComponent<game::VehicleWay>();
                                  GameObject* car = s.CreateGameObject("car");
                                  auto* ai = car->AddComponent<AIVehicle>();
                                  ai->restTime = 7.0f;
                                  ai->next_point = &m->transform();
                                  ai->startPoint = &m->transform();
                              },
                              {}});
        engine.LoadSceneNow(51);
        engine.RunFrames(1);
        AIVehicle* ai = FindObjectOfType<AIVehicle>();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->currentLap, 0);
        EXPECT_FLOAT_EQ(ai->restTimeer, 7.0f);
        EXPECT_FLOAT_EQ(ai->playerBestTime, 61.3f);
        EXPECT_TRUE(ai->startPoint == ai->currentPoint.get());
        engine.Shutdown();
    }
    PrefStore::SetCurrent(nullptr);
}

TEST(AIVehicleTracker, TargetsAdvanceBeforeTheStartAndEachWaypointScoresTwo) {
    MiniTrack t;
    // First frame (already run): the target moved from the start waypoint to its successor.
    EXPECT_FLOAT_EQ(t.playerAI->pointTime, 1.0f);
    EXPECT_TRUE(t.playerAI->next_point == t.markers[1]);
    EXPECT_FLOAT_EQ(t.playerAI->playerCurrentTime, 0.0f);  // the clock waits for the start
    // Reaching marker 2 before the start still advances (the waiting state advances targets).
    MiniTrack::Place(t.player, 38.0f);
    t.Frames(1);
    EXPECT_FLOAT_EQ(t.playerAI->pointTime, 3.0f);
    EXPECT_TRUE(t.playerAI->next_point == t.markers[2]);
    // Ranking score (measured at the start of the step): pointTime minus a hundredth of the
    // distance to the target.
    t.Frames(1);
    EXPECT_NEAR(t.playerAI->timerNumber, 3.0f - 42.0f / 100.0f, 1e-4f);
    EXPECT_FLOAT_EQ(t.playerAI->playerCurrentTime, 0.0f);
}

TEST(AIVehicleTracker, ClockRunsFromTheStartAndKeepsRunningAfterTheFinish) {
    MiniTrack t;
    t.Start();
    t.Frames(60);
    EXPECT_NEAR(t.playerAI->playerCurrentTime, 1.0f, 1e-3f);
    // Through the final waypoint and the finish: the clock does not stop.
    MiniTrack::Place(t.player, 38.0f);
    t.Frames(1);
    MiniTrack::Place(t.player, 78.0f);
    t.Frames(1);
    ASSERT_TRUE(t.player->finishRace);
    MiniTrack::CrossFinish(t.player);
    t.Frames(1);
    ASSERT_EQ(t.playerAI->currentLap, 1);
    const float atFinish = t.playerAI->playerLastTime;
    t.Frames(30);
    EXPECT_NEAR(t.playerAI->playerCurrentTime - atFinish, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(t.playerAI->playerLastTime, atFinish);
}

TEST(AIVehicleTracker, LapCountsOnlyAtTheFinishAfterTheFinalWaypoint) {
    MiniTrack t;
    t.Start();
    // A trigger crossing before the final waypoint is not a lap: the car's rule sets nothing while
    // finishRace is unset.
    MiniTrack::CrossFinish(t.player);
    t.Frames(1);
    EXPECT_FALSE(t.player->FinishLap);
    EXPECT_EQ(t.playerAI->currentLap, 0);
    EXPECT_TRUE(t.playerAI->getLap);  // armed at the start waypoint
    MiniTrack::Place(t.player, 39.0f);
    t.Frames(1);
    EXPECT_FALSE(t.player->finishRace);
    MiniTrack::Place(t.player, 79.0f);
    t.Frames(1);
    EXPECT_TRUE(t.player->finishRace);  // the final waypoint: its successor is the start
    EXPECT_TRUE(t.ui->racerFinish);
    EXPECT_EQ(t.playerAI->currentLap, 0);  // not before the trigger
    t.Frames(10);
    EXPECT_EQ(t.playerAI->currentLap, 0);
    MiniTrack::CrossFinish(t.player);
    t.Frames(1);
    EXPECT_EQ(t.playerAI->currentLap, 1);
    EXPECT_FALSE(t.player->FinishLap);
    EXPECT_FALSE(t.playerAI->getLap);
    // Counted once.
    MiniTrack::CrossFinish(t.player);
    t.Frames(5);
    EXPECT_EQ(t.playerAI->currentLap, 1);
}

TEST(AIVehicleTracker, BestTimeIsTheBetterOfTheStoredOneAndTheRace) {
    struct Case {
        const char* name;
        float stored, race, best;
    } cases[] = {
        {"nothing stored", 0.0f, 42.0f, 42.0f},
        {"faster than stored", 61.3f, 58.0f, 58.0f},
        {"slower than stored", 61.3f, 65.0f, 61.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniTrack t;
        t.playerAI->playerBestTime = c.stored;  // as loaded from "BestTime" + L
        t.Start();
        MiniTrack::Place(t.player, 39.0f);
        t.Frames(1);
        MiniTrack::Place(t.player, 79.0f);
        t.Frames(1);
        t.playerAI->playerCurrentTime = c.race;
        MiniTrack::CrossFinish(t.player);
        t.Frames(1);
        ASSERT_EQ(t.playerAI->currentLap, 1);
        EXPECT_NEAR(t.playerAI->playerLastTime, c.race, 0.05f);
        EXPECT_NEAR(t.playerAI->playerBestTime, c.best, 0.05f);
    }
}

TEST(AIVehicleTracker, StartWaypointLinkedToItselfFinishesAtTheFirstStep) {
    MiniTrack::Options o;
    o.markerZ = {0.0f};
    o.cars = 1;
    o.quiet = false;
    LogCapture log;
    Log::SetLevel(LogLevel::Debug);
    MiniTrack t(o);
    EXPECT_TRUE(t.player->finishRace);
    EXPECT_TRUE(t.ui->racerFinish);
    EXPECT_TRUE(log.contains("finish"));
}

TEST(AIVehicleTracker, SteeringFollowsTheBearingOfTheTarget) {
    struct Case {
        const char* name;
        float targetX, targetZ;  // target relative to the car, which faces +z
        float steerSpeed;
        float previousSteer;
        float angle, steer;
    } cases[] = {
        {"straight ahead", 0.0f, 40.0f, 3.0f, 0.0f, 0.0f, 0.0f},
        {"45 right", 30.0f, 30.0f, 3.0f, 0.0f, 45.0f, 0.75f},
        {"45 left", -30.0f, 30.0f, 3.0f, 0.0f, -45.0f, -0.75f},
        {"abeam: clamped to 65", 40.0f, 0.001f, 3.0f, 0.0f, 65.0f, 65.0f / 60.0f},
        {"behind: clamped", -1.0f, -40.0f, 3.0f, 0.0f, -65.0f, -65.0f / 60.0f},
        // steerSpeed 1.5: t = 0.5, s = 0.5 -> half the new value plus half the old one.
        {"smoothed", 30.0f, 30.0f, 1.5f, -0.25f, 45.0f, 0.75f * 0.5f - 0.25f * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniTrack::Options o;
        o.cars = 1;
        MiniTrack t(o);
        AIVehicle* ai = t.playerAI;
        // A free-standing target marker at the wanted bearing; the car stays put.
        t.markers[1]->setPosition(t.player->transform().position() + Vector3{c.targetX, 0.0f, c.targetZ});
        ai->next_point = t.markers[1];
        ai->currentPoint = t.markers[1];
        ai->waysActive = true;
        ai->steerSpeed = c.steerSpeed;
        ai->steer = c.previousSteer;
        t.Frames(1);
        EXPECT_NEAR(ai->targetAngle, c.angle, 0.05f);
        EXPECT_NEAR(ai->steer, c.steer, 1e-3f);
    }
}

TEST(AIVehicleTracker, SteeringIsZeroOnceTheFinalWaypointIsReached) {
    MiniTrack t;
    MiniTrack::Place(t.player, 39.0f, 3.0f);
    t.Frames(1);
    MiniTrack::Place(t.player, 79.0f, 3.0f);
    t.Frames(1);
    ASSERT_TRUE(t.player->finishRace);
    for (int i = 0; i < 5; ++i) {
        MiniTrack::Place(t.player, 85.0f + i, 20.0f);  // well off the line
        t.Frames(1);
        EXPECT_EQ(t.playerAI->steer, 0.0f);
    }
}

TEST(AIVehicleRecovery, PlayerFarFromItsTargetIsWarnedThenPutBack) {
    MiniTrack t;
    t.Start();
    MiniTrack::Place(t.player, 10.0f, 60.0f);  // 60 m beside the line: more than 50 from the target
    t.Frames(1);
    EXPECT_TRUE(t.playerAI->wrongWay);
    Vector3 heldForward{};
    EXPECT_TRUE(t.playerAI->restPosition);
    // It comes back within 50 m: the reset still runs to its end, the warning stays until placed.
    MiniTrack::Place(t.player, 10.0f, 20.0f);
    const float restTime = t.playerAI->restTime;
    bool placed = false;
    for (int i = 0; i < static_cast<int>(restTime * 60.0f) + 30 && t.playerAI->restPosition; ++i) {
        t.Frames(1);
        if (t.playerAI->restTimeer < 0.2f && t.playerAI->restPosition) {
            placed = true;
            const Vector3 p = t.player->transform().position();
            EXPECT_NEAR(p.x, 0.0f, 1e-4f);
            EXPECT_NEAR(p.y, 1.0f, 1e-4f);  // the current waypoint plus one metre up
            EXPECT_NEAR(p.z, 0.0f, 1e-4f);
            EXPECT_FALSE(t.playerAI->wrongWay);
            heldForward = t.player->transform().forward();
        } else if (t.playerAI->restPosition) {
            EXPECT_TRUE(t.playerAI->wrongWay);
        }
    }
    EXPECT_TRUE(placed);
    // Held facing the target: marker 2 straight ahead along +z from the waypoint.
    EXPECT_NEAR(heldForward.z, 1.0f, 1e-4f);
    EXPECT_FALSE(t.playerAI->restPosition);
    EXPECT_FLOAT_EQ(t.playerAI->restTimeer, restTime);
}

TEST(AIVehicleRecovery, NoTargetAdvanceWhileAResetCountdownRuns) {
    MiniTrack t;
    t.Start();
    MiniTrack::Place(t.player, 10.0f, 60.0f);
    t.Frames(1);
    ASSERT_TRUE(t.playerAI->restPosition);
    const float points = t.playerAI->pointTime;
    MiniTrack::Place(t.player, 38.0f);  // at the target, but a countdown runs
    t.Frames(1);
    EXPECT_FLOAT_EQ(t.playerAI->pointTime, points);
    EXPECT_TRUE(t.playerAI->next_point == t.markers[1]);
}

TEST(AIVehicleRecovery, ResetStraightAboveTheTargetKeepsTheCarsYaw) {
    MiniTrack t;
    t.Start();
    // 60 m straight above the target: the level direction to it is zero.
    t.player->transform().SetPositionAndRotation({0.0f, 60.0f, 40.0f}, Quaternion::Euler(0.0f, 30.0f, 0.0f));
    for (int i = 0; i < 400 && !(t.playerAI->restTimeer < 0.2f); ++i) {
        t.player->transform().setPosition({0.0f, 60.0f, 40.0f});
        t.Frames(1);
    }
    ASSERT_TRUE(t.playerAI->restTimeer < 0.2f);
    const Quaternion q = t.player->transform().rotation();
    ASSERT_TRUE(q.isFinite());
    EXPECT_NEAR(t.player->transform().eulerAngles().y, 30.0f, 0.01f);
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(0.0f, 30.0f, 0.0f)), 0.0f, 0.01f);  // upright
}

TEST(AIVehicleRecovery, StuckOpponentIsHeldAtItsWaypointForTheLastSecondThenFreed) {
    MiniTrack t;
    t.Start();
    AIVehicle* ai = t.opponentAI;
    MiniTrack::Place(t.opponent, 20.0f, 8.0f);
    const float restTime = ai->restTime;
    float heldFor = 0.0f;
    for (int i = 0; i < static_cast<int>((restTime + 1.0f) * 60.0f); ++i) {
        const float before = ai->restTimeer;
        t.Frames(1);
        if (ai->restTimeer < 1.0f && ai->restTimeer < before) {
            heldFor += 1.0f / 60.0f;
            const Vector3 p = t.opponent->transform().position();
            EXPECT_NEAR(p.y, 1.0f, 1e-4f);
            EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        }
        if (ai->restTimeer == restTime && before < 1.0f) break;  // released
    }
    EXPECT_NEAR(heldFor, 1.0f, 0.05f);
    EXPECT_FLOAT_EQ(ai->restTimeer, restTime);
}

TEST(AIVehicleChain, EmptySuccessorKeepsTheTargetAndIsLoggedOnce) {
    MiniTrack::Options o;
    o.cars = 1;
    MiniTrack t(o);
    t.markers[1]->gameObject().GetComponent<game::VehicleWay>()->way_next = nullptr;
    LogCapture log;
    t.Start();
    MiniTrack::Place(t.player, 38.0f, 2.0f);
    t.Frames(1);
    ASSERT_TRUE(t.playerAI->currentPoint == t.markers[1]);
    for (int i = 0; i < 60; ++i) {
        MiniTrack::Place(t.player, 37.0f, 2.0f);
        t.Frames(1);
    }
    EXPECT_TRUE(t.playerAI->next_point == t.markers[1]);  // not advanced into nothing
    EXPECT_FALSE(t.player->finishRace);
    EXPECT_TRUE(std::isfinite(t.playerAI->steer));
    EXPECT_LT(t.playerAI->steer, 0.0f);  // still steering at marker 2 (to its left)
    EXPECT_EQ(log.count("has no way_next"), 1);
}

TEST(AIVehicleSensing, SideRayNudgesTheSteeringAndBrakes) {
    MiniTrack::Options o;
    o.cars = 2;
    MiniTrack t(o);
    AIVehicle* ai = t.opponentAI;
    ai->restTime = ai->restTimeer = 1000.0f;  // no stuck reset during the test
    // The nose point, scaled so the side rays start 1 m to each side of the car.
    GameObject* nose = t.engine->activeScene().CreateGameObject("HitFront", &t.opponent->transform());
    nose->transform().setLocalPosition({0.0f, 0.5f, 2.0f});
    nose->transform().setLocalScale({0.1f, 0.1f, 0.1f});
    ai->hitFront = &nose->transform();
    // Another car just left of the nose, in the left ray's path only.
    GameObject* other = t.engine->activeScene().CreateGameObject("Other");
    other->tag = "Racer";
    auto* box = other->AddComponent<BoxCollider>();
    box->setSize({0.4f, 1.0f, 0.4f});
    const Vector3 leftOrigin = nose->transform().TransformPoint({-10.0f, 0.0f, 0.0f});
    other->transform().setPosition(leftOrigin + Vector3{-0.5f, 0.0f, 0.4f});
    t.Start();
    t.engine->RunFrames(1, 0.02f);  // the physics world sees the box
    ai->steerEvent = 0.0f;
    t.engine->RunFrames(1, 0.02f);
    // One frame of 0.02 s: s = 3(0.2)^2 - 2(0.2)^3 = 0.104, so steerEvent = 30 * 0.104.
    EXPECT_NEAR(ai->steerEvent, 3.12f, 0.01f);
    EXPECT_TRUE(ai->brake);
    // Gone: a frame of 0.1 s or more decays it straight to 0.
    other->SetActive(false);
    t.engine->RunFrames(1, 0.1f);
    EXPECT_FLOAT_EQ(ai->steerEvent, 0.0f);
    EXPECT_FALSE(ai->brake);
}

}  // namespace
}  // namespace lap::test
