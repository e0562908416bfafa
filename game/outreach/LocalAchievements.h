#pragma once
// LocalAchievements: the achievements and leaderboard of this game, decided from the saved
// progress (stars, best times, best ranks, unlocks, owned cars, reward points) - no account and
// no network. Show*UI asks for a view; the scene's outreach overlay draws the entries and closes
// it. Main thread only.
#include "platform/services/AchievementsService.h"

#include <string>
#include <vector>

namespace lap::game {

class LocalAchievements final : public AchievementsService {
public:
    enum class View { None, Achievements, Leaderboard };

    void ShowAchievementsUI() override { view_ = View::Achievements; }
    void ShowLeaderboardUI() override { view_ = View::Leaderboard; }
    void Close() { view_ = View::None; }
    View view() const { return view_; }

    struct Entry {
        std::string title;
        std::string detail;
        bool earned = false;
    };
    // Read from the preference store each time (cheap: a few dozen keys).
    static std::vector<Entry> Achievements();
    // One row per race level 0-7 and the free-style level: best time, stars and best rank.
    static std::vector<Entry> Leaderboard();

private:
    View view_ = View::None;
};

}  // namespace lap::game
