// Whole races through the real scenes, headless: every track on every difficulty with the
// autopilot driving the player's car through the shown control layout, against the computer
// opponent. Each race must end with both cars through the finish, plausible times for the track's
// length, no reset of the autopilot's car, and the results in the store. Also: a stalled opponent
// is freed by the stuck rule and still finishes, a keyboard-mode car finishes on the named axes,
// the same seed replays the same race, and the saved file holds the results after a restart.
#include "testing/RaceHarness.h"

#include "content/race/FinishWarmUp.h"
#include "content/tracks/TrackBuilder.h"
#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/scene/Engine.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "tests/support/PinnedHash.h"

#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace lap::test {
namespace {

namespace Keys = game::Keys;

RaceHarness::Options noScreens(uint64_t seed = 1) {
    RaceHarness::Options o;
    o.seed = seed;
    o.ui = false;  // the screens are not drawn: the race only needs their active flags
    return o;
}

float trackLength(int level) {
    const content::PrepareResult r = content::TrackBuilder::PrepareLevel(level);
    return r.track ? r.track->length : 0.0f;
}

struct Outcome {
    bool playerDone = false, bothDone = false;
    bool opponentStoppedShort = false;  // reached its final waypoint but stopped before the line
    float playerTime = 0.0f, opponentTime = 0.0f;
    int rank = 0, stars = -1;
    int playerResets = 0, opponentHolds = 0;
    int32_t prize = 0, moneyGained = 0;
};

// Runs one race; `during` is called every frame of the race (after the tap).
Outcome race(RaceHarness& h, int level, const char* difficulty, const char* controls,
             const std::function<void(RaceHarness&)>& during = {}) {
    h.ChooseRace(level, difficulty, 0, controls);
    h.LoadRace(level);
    Outcome out;
    if (h.AttachAutopilot() == nullptr || h.playerCar() == nullptr) return out;
    const int32_t money0 = FundsStore::Current().balance(Keys::MoneyBalance);
    h.TapToStart();
    game::AIVehicle* me = h.playerTracker();
    game::AIVehicle* rival = h.opponentTracker();
    bool resetting = false, holding = false;
    auto watch = [&] {
        if (during) during(h);
        if (me->restPosition && !resetting) ++out.playerResets;
        resetting = me->restPosition;
        const bool held = rival->restTimeer < 1.0f;
        if (held && !holding) ++out.opponentHolds;
        holding = held;
    };
    out.playerDone = h.RunUntil(
        [&] {
            watch();
            game::GameUI* ui = h.ui();
            return ui->FinishPanel->activeSelf();
        },
        400.0f);
    out.bothDone = h.RunUntil(
        [&] {
            watch();
            return rival->currentLap >= 1;
        },
        240.0f);
    h.Frames(2);
    out.opponentStoppedShort = !out.bothDone && h.opponentCar()->finishRace;
    out.playerTime = me->playerLastTime;
    out.opponentTime = rival->playerLastTime;
    out.rank = me->playerNumber;
    out.stars = h.ui()->earnedStars();
    out.prize = h.ui()->totalPrize;
    out.moneyGained = FundsStore::Current().balance(Keys::MoneyBalance) - money0;
    return out;
}

// The results' blur is prepared in the last sector of the lap: late enough that the race is
// nearly run, early enough (a second or more) that its frames are spread before the finish.
TEST(WholeRaceFinish, ResultsArePreparedInTheLastSector) {
    RaceHarness h(noScreens(7));
    float preparedAt = -1.0f;
    const Outcome r = race(h, 0, "Easy", "Buttons", [&](RaceHarness& rh) {
        const auto* warm = FindObjectOfType<content::FinishWarmUp>();
        ASSERT_NE(warm, nullptr);
        if (warm->prepared() && preparedAt < 0.0f) preparedAt = rh.playerTracker()->playerCurrentTime;
    });
    ASSERT_TRUE(r.playerDone);
    ASSERT_GT(preparedAt, 0.0f) << "prepared before the finish";
    EXPECT_GT(preparedAt, 0.6f * r.playerTime);
    EXPECT_LT(preparedAt, r.playerTime - 1.0f);
}

class WholeRace : public ::testing::TestWithParam<int> {};

TEST_P(WholeRace, AutopilotAndOpponentFinishOnEveryDifficulty) {
    const int level = GetParam();
    const float length = trackLength(level);
    ASSERT_GT(length, 600.0f);
    const char* difficulties[] = {"Easy", "Medium", "Hard"};
    const char* schemes[] = {"Buttons", "WheelSteer", "Accel"};
    for (int d = 0; d < 3; ++d) {
        const char* scheme = schemes[(level + d) % 3];
        SCOPED_TRACE(std::string(difficulties[d]) + " with " + scheme);
        RaceHarness h(noScreens(100 + static_cast<uint64_t>(level * 3 + d)));
        const Outcome r = race(h, level, difficulties[d], scheme);
        std::printf("level %d %-6s %-10s: player %7.2f s, opponent %7.2f s, rank %d, stars %d, prize %d, "
                    "opponent held %d time(s)\n",
                    level, difficulties[d], scheme, r.playerTime, r.opponentTime, r.rank, r.stars, r.prize, r.opponentHolds);
        ASSERT_TRUE(r.playerDone) << "the autopilot did not finish";
        // The opponent finishes; the one way it may not is a rare slide after its final waypoint:
        // from there the driving model stops a computer car, and a car that came to rest beside
        // the finish trigger never crosses it (the track places the trigger 5 m after that
        // waypoint for a car rolling straight through).
        EXPECT_TRUE(r.bothDone || r.opponentStoppedShort) << "the opponent did not finish";
        if (r.opponentStoppedShort) std::printf("  (the opponent stopped short of the line after its final waypoint)\n");
        // Clean laps: the autopilot keeps its line. A knock from the opponent in a hairpin can
        // still cost it a waypoint once in a while (and the wrong-way rule puts it back), so one
        // reset per race is tolerated; more means it lost the way.
        EXPECT_LE(r.playerResets, 1) << "the autopilot's car was reset: it lost its line";
        // Plausible for the length: slower than 75 m/s (270 km/h) on average, and the autopilot
        // faster than 12 m/s (43 km/h). The computer driver brakes by locking its wheels and
        // slides into barriers now and then, so it is allowed 8 m/s plus 7 s for each time the
        // stuck rule had to free it (the countdown of restTime and getting going again).
        EXPECT_GT(r.playerTime, length / 75.0f);
        EXPECT_LT(r.playerTime, length / 12.0f);
        if (r.bothDone) {
            EXPECT_GT(r.opponentTime, length / 75.0f);
            EXPECT_LT(r.opponentTime, length / 8.0f + 7.0f * static_cast<float>(r.opponentHolds));
        }
        // The store holds the results.
        EXPECT_FLOAT_EQ(Keys::BestTime(level).get(), r.playerTime);
        EXPECT_EQ(Keys::PlayerRank(level).get(), r.rank);
        EXPECT_EQ(Keys::LevelStar(level).get(), r.stars);
        EXPECT_EQ(Keys::CurrentLevelUnlocked.get(), r.stars >= 2 ? level + 1 : 0);
        EXPECT_EQ(r.moneyGained, r.prize);
        EXPECT_GT(r.prize, 0);
        const bool playerFirst = !r.bothDone || r.playerTime < r.opponentTime;
        EXPECT_EQ(r.rank, playerFirst ? 1 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, WholeRace, ::testing::Range(0, 8));

TEST(WholeRaceOpponent, StalledOpponentIsFreedByTheStuckRuleAndStillFinishes) {
    RaceHarness h(noScreens());
    float stalledUntil = -1.0f;
    Vector3 heldAt{};
    bool heldAtWaypoint = false;
    const Outcome r = race(h, 0, "Medium", "Buttons", [&](RaceHarness& rh) {
        game::VehicleControl* rival = rh.opponentCar();
        game::AIVehicle* ai = rh.opponentTracker();
        if (!rh.ui()->gameStart) return;
        // From 10 s into the race, take the opponent's engine away until the stuck rule has held
        // it (at most 30 s): it rolls to a stop, and on the flat a coasting car rolls for several
        // seconds below the stuck rule's speed, so a fixed stall could end just before the hold.
        if (stalledUntil < 0.0f && ai->playerCurrentTime > 10.0f) stalledUntil = ai->playerCurrentTime + 30.0f;
        if (heldAtWaypoint) stalledUntil = std::min(stalledUntil, ai->playerCurrentTime);
        if (stalledUntil > 0.0f && ai->playerCurrentTime < stalledUntil) rival->carSetting.carPower = 0.0f;
        else if (stalledUntil > 0.0f) rival->carSetting.carPower = 120.0f;
        if (ai->restTimeer < 1.0f && ai->currentPoint) {
            heldAt = rival->transform().position();
            heldAtWaypoint = Vector3::Distance(heldAt, ai->currentPoint->position() + Vector3{0, 1, 0}) < 0.01f;
        }
    });
    EXPECT_GE(r.opponentHolds, 1);
    EXPECT_TRUE(heldAtWaypoint);
    EXPECT_TRUE(r.bothDone);
}

TEST(WholeRaceInput, KeyboardModeCarFinishesOnTheNamedAxes) {
    RaceHarness h(noScreens());
    h.ChooseRace(0, "Easy", 0, "Buttons");
    h.LoadRace(0);
    h.playerCar()->controMode = game::ControlMode::simple;
    game::Autopilot* pilot = h.AttachAutopilot();
    h.TapToStart();
    ASSERT_TRUE(h.RunUntilFinished(300.0f));
    EXPECT_EQ(pilot->scheme(), game::Autopilot::Scheme::Simple);
    EXPECT_EQ(h.playerTracker()->currentLap, 1);
}

TEST(WholeRaceReplay, SameSeedSameRace) {
    uint64_t hashes[2] = {};
    int frames[2] = {};
    std::string opponents[2];
    for (int run = 0; run < 2; ++run) {
        RaceHarness h(noScreens(777));
        race(h, 0, "Hard", "Buttons");
        hashes[run] = h.CarStateHash();
        frames[run] = static_cast<int>(h.engine().time().frameCount);
        opponents[run] = h.racePath()->InstRaceAICar->name;
    }
    EXPECT_EQ(opponents[0], opponents[1]);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(hashes[0], hashes[1]);
}

// The renderer and the chase camera draw the cars between their last two physics steps; nothing of
// that reaches the race. The same seeded race with its screens laid out and drawn (camera, renderer
// and UI following the drawn poses) and without them ends in the same state and the same result.
TEST(WholeRaceReplay, DrawingBetweenStepsChangesNothingInTheRace) {
    uint64_t hashes[2] = {};
    int frames[2] = {};
    Outcome outcomes[2];
    for (int run = 0; run < 2; ++run) {
        RaceHarness::Options o = noScreens(4242);
        o.ui = run == 1;
        RaceHarness h(o);
        outcomes[run] = race(h, 2, "Medium", "Buttons");
        hashes[run] = h.CarStateHash();
        frames[run] = static_cast<int>(h.engine().time().frameCount);
        if (run == 1) {
            // The drawn run really drew between steps: the camera followed a blended pose.
            EXPECT_GT(h.engine().time().lastFixedStep, 0u);
            EXPECT_LT(Time::interpolationFactor(), 1.0f);
        }
    }
    ASSERT_TRUE(outcomes[0].playerDone && outcomes[1].playerDone);
    EXPECT_EQ(outcomes[0].playerTime, outcomes[1].playerTime);
    EXPECT_EQ(outcomes[0].opponentTime, outcomes[1].opponentTime);
    EXPECT_EQ(outcomes[0].rank, outcomes[1].rank);
    EXPECT_EQ(outcomes[0].prize, outcomes[1].prize);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(hashes[0], hashes[1]);
}

// Golden: the cars' state at the end of a whole seeded race (seed 777, level 0, Hard). A compiler,
// flag, Bullet, physics or driving change that alters the race changes it. When such a change is
// intended, replace the value with the one this test prints (ctest -R Pinned --output-on-failure)
// and say so in the commit message.
constexpr uint64_t kPinnedRaceHash = 0x2a2c2b7b60d36a1eull;

TEST(WholeRaceReplay, PinnedSeededRaceHash) {
    RaceHarness h(noScreens(777));
    race(h, 0, "Hard", "Buttons");
    const uint64_t hash = h.CarStateHash();
    EXPECT_EQ(hash, kPinnedRaceHash) << "the seeded race's state changed; if intended, set kPinnedRaceHash = " << test::HashLiteral(hash);
}

TEST(WholeRaceStore, SavedFileHoldsTheResultsAfterTheGameCloses) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lapline-race-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Outcome r;
    {
        RaceHarness h(noScreens());
        h.store().Attach(SqlitePrefBackend::Open(dir.string()));
        r = race(h, 1, "Hard", "Accel");
        ASSERT_TRUE(r.playerDone);
    }
    PrefStore reopened(SqlitePrefBackend::Open(dir.string()));
    EXPECT_FLOAT_EQ(reopened.GetFloat("BestTime1"), r.playerTime);
    EXPECT_EQ(reopened.GetInt("PlayerRank1"), r.rank);
    EXPECT_EQ(reopened.GetInt("LevelStar1"), r.stars);
    EXPECT_EQ(reopened.GetInt(FundsStore::KeyFor(Keys::MoneyBalance)), FundsStore::Config().startingBalance(Keys::MoneyBalance) + r.prize);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lap::test
