/*
 * Turns the saved progress into display rows, read afresh from Keys on each call, so nothing here
 * needs to be kept in step with the store. Achievements() first totals the levels and cars, then
 * tests those totals against fixed goals. Leaderboard() formats level by level and adds the
 * free-style level, which counts toward no achievement.
 */
#include "game/outreach/LocalAchievements.h"

#include "game/common/FormatSeconds.h"
#include "game/state/Keys.h"

#include <algorithm>

namespace lap::game {

namespace {
constexpr int kRaceLevels = 8;   // levels 0-7
// Directly follows the last race level, so one loop up to and including it covers both kinds.
constexpr int kFreeStyle = 8;
constexpr int kGarageCars = 10;

std::string stars(int n) {
    std::string s;
    for (int i = 0; i < 3; ++i) s += i < n ? "\u2605" : "\u2606";
    return s;
}
}  // namespace

std::vector<LocalAchievements::Entry> LocalAchievements::Achievements() {
    int starTotal = 0, threeStarLevels = 0, finished = 0, wins = 0;
    for (int l = 0; l < kRaceLevels; ++l) {
        // Clamped so that an out-of-range value cannot distort the totals: a stored 5 counts as
        // three stars.
        const int s = std::clamp(Keys::LevelStar(l).get(0), 0, 3);
        starTotal += s;
        threeStarLevels += s == 3 ? 1 : 0;
        finished += Keys::BestTime(l).get() > 0.0f ? 1 : 0;
        wins += Keys::PlayerRank(l).get() == 1 ? 1 : 0;
    }
    int cars = 0;
    for (int i = 0; i < kGarageCars; ++i) cars += Keys::BoughtCar(i).get() == 1 ? 1 : 0;
    // A zero-based level index, hence the + 1 in the text below: a stored 0 reads "1 / 8", a
    // stored 7 "8 / 8" and earned.
    const int unlocked = std::clamp(Keys::CurrentLevelUnlocked.get(0), 0, kRaceLevels - 1);
    const int points = Keys::AllTimeScore.get(0);
    // Caps only the text at the goal: 15 stars of 12 show as "12 / 12".
    const auto of = [](int have, int need) { return std::to_string(std::min(have, need)) + " / " + std::to_string(need); };
    return {
        {"FIRST FINISH", "Finish a race on any track", finished > 0},
        {"WINNER", "Finish first on any track", wins > 0},
        {"THREE STARS", "Earn three stars on one track", threeStarLevels > 0},
        {"STAR COLLECTOR", "Collect 12 stars: " + of(starTotal, 12), starTotal >= 12},
        {"PERFECT SEASON", "Three stars on every track: " + of(threeStarLevels, kRaceLevels), threeStarLevels >= kRaceLevels},
        {"ALL TRACKS OPEN", "Unlock the last track: " + of(unlocked + 1, kRaceLevels), unlocked >= kRaceLevels - 1},
        {"GARAGE", "Own five cars: " + of(cars, 5), cars >= 5},
        {"FAN", "Collect 1000 reward points: " + of(points, 1000), points >= 1000},
    };
}

std::vector<LocalAchievements::Entry> LocalAchievements::Leaderboard() {
    std::vector<Entry> rows;
    for (int l = 0; l <= kFreeStyle; ++l) {
        const float best = Keys::BestTime(l).get();
        const int rank = Keys::PlayerRank(l).get();
        Entry e;
        e.title = l == kFreeStyle ? "FREE STYLE" : "TRACK " + std::to_string(l + 1);
        // A best time of zero or less means never finished, so saved stars or rank are not shown
        // either.
        if (best > 0.0f) {
            e.detail = FormatSeconds(best);
            if (l != kFreeStyle) e.detail += "   " + stars(std::clamp(Keys::LevelStar(l).get(0), 0, 3));
            if (rank > 0) e.detail += "   best rank " + std::to_string(rank);
            e.earned = true;
        } else {
            e.detail = "no time yet";
        }
        rows.push_back(std::move(e));
    }
    return rows;
}

}  // namespace lap::game
