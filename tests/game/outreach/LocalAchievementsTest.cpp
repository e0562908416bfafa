// The achievements and the leaderboard as decided from the saved progress: each achievement's
// threshold just missed and just met, and the leaderboard's rows for a level with and without a
// time.
#include "game/outreach/LocalAchievements.h"
#include "game/state/Keys.h"
#include "platform/storage/PrefStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace lap;
using namespace lap::game;

namespace {

// Makes this fixture's store the current one, because Keys and LocalAchievements take no store
// argument and work on whatever PrefStore has as current. TearDown clears that pointer while the
// store still exists.
struct SavedProgress : ::testing::Test {
    PrefStore store;
    void SetUp() override { PrefStore::SetCurrent(&store); }
    void TearDown() override { PrefStore::SetCurrent(nullptr); }
    // The reference points into `all`, so read it before that vector goes, as the tests do within
    // one expression. An unknown title records a failure and returns the first entry, which needs
    // a list that isn't empty.
    static const LocalAchievements::Entry& find(const std::vector<LocalAchievements::Entry>& all, const std::string& title) {
        for (const auto& e : all)
            if (e.title == title) return e;
        ADD_FAILURE() << "no entry " << title;
        return all.front();
    }
};

TEST_F(SavedProgress, EachAchievementIsEarnedExactlyAtItsThreshold) {
    // `reached` builds on what `almost` saved, with no wipe between them: STAR COLLECTOR goes from
    // 5*2+1 = 11 stars to 12 by one more star on level 6.
    struct Case {
        const char* title;
        std::function<void()> almost, reached;
    };
    auto stars = [](int levels, int each) {
        for (int l = 0; l < levels; ++l) Keys::LevelStar(l).set(each);
    };
    // Buys cars 0 to n-1. GARAGE then adds car 9 to cars 0 to 3, so the count decides and not
    // which cars they are.
    auto cars = [](int n) {
        for (int i = 0; i < n; ++i) Keys::BoughtCar(i).set(1);
    };
    const Case cases[] = {
        {"FIRST FINISH", [] { Keys::BestTime(3).set(0.0f); }, [] { Keys::BestTime(3).set(61.0f); }},
        {"WINNER", [] { Keys::PlayerRank(2).set(2); }, [] { Keys::PlayerRank(2).set(1); }},
        {"THREE STARS", [&] { stars(8, 2); }, [] { Keys::LevelStar(5).set(3); }},
        {"STAR COLLECTOR", [&] { stars(5, 2); Keys::LevelStar(5).set(1); }, [] { Keys::LevelStar(6).set(1); }},  // 11, then 12
        {"PERFECT SEASON", [&] { stars(7, 3); }, [] { Keys::LevelStar(7).set(3); }},
        {"ALL TRACKS OPEN", [] { Keys::CurrentLevelUnlocked.set(6); }, [] { Keys::CurrentLevelUnlocked.set(7); }},
        {"GARAGE", [&] { cars(4); }, [] { Keys::BoughtCar(9).set(1); }},
        {"FAN", [] { Keys::AllTimeScore.set(999); }, [] { Keys::AllTimeScore.set(1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Without this wipe progress leaks between cases: THREE STARS leaves two stars on levels 6
        // and 7, so STAR COLLECTOR would start at 15 instead of 11.
        store.DeleteAll();
        c.almost();
        EXPECT_FALSE(find(LocalAchievements::Achievements(), c.title).earned);
        c.reached();
        EXPECT_TRUE(find(LocalAchievements::Achievements(), c.title).earned);
    }
}

TEST_F(SavedProgress, LeaderboardShowsTimeStarsAndRankOfEachLevel) {
    // Shown as 01:05.43: the hundredths are cut, not rounded, which would give 44.
    Keys::BestTime(0).set(65.437f);
    Keys::LevelStar(0).set(2);
    Keys::PlayerRank(0).set(1);
    Keys::BestTime(8).set(30.0f);
    const auto rows = LocalAchievements::Leaderboard();
    ASSERT_EQ(rows.size(), 9u);  // eight race levels and the free style
    EXPECT_EQ(rows[0].title, "TRACK 1");
    EXPECT_EQ(rows[0].detail, "01:05.43   \u2605\u2605\u2606   best rank 1");
    EXPECT_TRUE(rows[0].earned);
    EXPECT_EQ(rows[1].detail, "no time yet");
    EXPECT_FALSE(rows[1].earned);
    EXPECT_EQ(rows[8].title, "FREE STYLE");
    EXPECT_EQ(rows[8].detail.find("\u2605"), std::string::npos);  // no stars for the free style
    EXPECT_TRUE(rows[8].earned);
}

}  // namespace
