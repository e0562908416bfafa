// The ghost, the splits and the minimap in whole races: a lap that sets the level's best time
// becomes its ghost in the very frame the time is written (so one commit holds both), with three
// sector times that add up to the lap; the next race drives a see-through ghost with nothing to
// collide with; the setting turns it off; the minimap gets its picture and dots.
#include "testing/RaceHarness.h"

#include "game/race/GameUI.h"
#include "game/race/GhostKeeper.h"
#include "game/race/GhostLap.h"
#include "game/race/LapReport.h"
#include "game/race/LapSectors.h"
#include "game/race/Minimap.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace lap::test {
namespace {

namespace Keys = game::Keys;
constexpr int kLevel = 1;

RaceHarness::Options quick() {
    RaceHarness::Options o;
    o.seed = 5;
    return o;
}

void startRace(RaceHarness& h) {
    h.ChooseRace(kLevel, "Easy");
    h.LoadRace(kLevel);
    h.AttachAutopilot();
    ASSERT_TRUE(h.TapToStart());
}

}  // namespace

TEST(GhostRace, TheBestLapBecomesTheGhostInTheFrameItsTimeIsWrittenAndDrivesTheNextRace) {
    RaceHarness h(quick());
    startRace(h);
    // Frame by frame: at every end of frame (where the store commits) a best time has its ghost.
    bool finished = false;
    for (int frame = 0; frame < 60 * 300 && !finished; ++frame) {
        h.Frames(1);
        const bool hasTime = Keys::BestTime(kLevel).get() != 0.0f;
        const bool hasGhost = !Keys::GhostLap(kLevel).get().empty();
        ASSERT_EQ(hasTime, hasGhost) << "frame " << frame;
        finished = hasTime;
    }
    ASSERT_TRUE(finished);
    const std::optional<game::GhostLap> ghost = game::GhostLap::Decode(Keys::GhostLap(kLevel).get());
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->lapTime, Keys::BestTime(kLevel).get());
    EXPECT_GT(ghost->samples.size(), 20u * 30u) << "a sample every 1/20 s of a lap of more than 30 s";
    float sum = 0.0f;
    for (float s : ghost->sectors) {
        EXPECT_GT(s, 5.0f);
        sum += s;
    }
    EXPECT_NEAR(sum, ghost->lapTime, 0.05f);

    // The next race: the ghost drives, see-through, with nothing to collide with.
    startRace(h);
    ASSERT_TRUE(h.RunUntil([&] { return h.playerTracker()->playerCurrentTime > 6.0f; }, 60.0f));
    GameObject* car = GameObject::Find("GhostCar");
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->activeInHierarchy());
    EXPECT_TRUE(car->GetComponentsInChildren<Collider>(true).empty());
    EXPECT_TRUE(car->GetComponentsInChildren<Rigidbody>(true).empty());
    const game::PoseSample want = game::RaceRecorder::Sample(ghost->samples, h.playerTracker()->playerCurrentTime);
    EXPECT_LT(Vector3::Distance(car->transform().position(), want.position), 0.5f);
    EXPECT_GT(Vector3::Distance(car->transform().position(), ghost->samples.front().position), 20.0f) << "it has driven off";

    // The minimap has its picture and the player's dot.
    auto* minimap = h.ui()->gameObject().GetComponent<game::Minimap>();
    ASSERT_NE(minimap, nullptr);
    ASSERT_NE(minimap->map.get(), nullptr);
    EXPECT_NE(minimap->map->sprite, nullptr);
    EXPECT_TRUE(minimap->playerDot->gameObject().activeSelf());

    // The setting turns the ghost off at once.
    Keys::ShowGhost.set(0);
    h.Frames(1);
    EXPECT_FALSE(car->activeInHierarchy());
}

TEST(GhostRace, SplitsAreTimedAgainstTheBestLap) {
    RaceHarness h(quick());
    startRace(h);
    ASSERT_TRUE(h.RunUntilFinished(300.0f));
    auto* sectors = h.ui()->gameObject().GetComponent<game::LapSectors>();
    ASSERT_NE(sectors, nullptr);
    float sum = 0.0f;
    for (float s : sectors->sectors()) sum += s;
    EXPECT_NEAR(sum, h.playerTracker()->playerLastTime, 1e-3f);
    EXPECT_EQ(sectors->bestSectors, (std::array<float, 3>{})) << "no best lap before the first";
    // The results' chart key names only the lines the chart draws.
    const auto chartKey = [&] {
        h.Frames(2);
        const auto* report = h.ui()->gameObject().GetComponent<game::LapReport>();
        return report != nullptr && report->chartKey ? report->chartKey->text : std::string("(none)");
    };
    EXPECT_EQ(chartKey(), game::LapReport::kKeyAlone);

    startRace(h);
    sectors = h.ui()->gameObject().GetComponent<game::LapSectors>();
    EXPECT_GT(sectors->bestSectors[0], 0.0f) << "the stored ghost's sectors are the ones to beat";
    ASSERT_TRUE(h.RunUntil([&] { return sectors->sectors()[0] > 0.0f; }, 120.0f));
    EXPECT_TRUE(GameObject::Find("SplitText") != nullptr && GameObject::Find("SplitText")->activeInHierarchy());
    ASSERT_TRUE(h.RunUntilFinished(300.0f));
    EXPECT_EQ(chartKey(), game::LapReport::kKeyWithBest);
    // Each sector row of the results carries its gap, coloured by which side of the best it fell.
    const auto* report = h.ui()->gameObject().GetComponent<game::LapReport>();
    ASSERT_NE(report, nullptr);
    for (size_t k = 0; k < 3; ++k) {
        const ui::Text* row = report->sectorRows[k].get();
        ASSERT_NE(row, nullptr);
        const float mine = sectors->sectors()[k], best = sectors->bestSectors[k];
        if (mine == best) continue;
        EXPECT_NE(row->text.find(mine < best ? "  -" : "  +"), std::string::npos) << row->text;
        EXPECT_EQ(row->color, mine < best ? game::LapSectors::kFaster : game::LapSectors::kSlower) << row->text;
    }
}

}  // namespace lap::test
