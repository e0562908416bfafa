#pragma once
// AchievementsService: the platform's achievements and leaderboard views, opened from the menu.
// The game's own implementation (content/outreach) builds them locally from the saved progress;
// RecordingAchievements is the headless twin. Main thread only.
namespace lap {

class AchievementsService {
public:
    virtual ~AchievementsService() = default;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
};

// Headless twin: counts what was asked for.
class RecordingAchievements final : public AchievementsService {
public:
    void ShowAchievementsUI() override { ++achievementsShown; }
    void ShowLeaderboardUI() override { ++leaderboardShown; }
    int achievementsShown = 0;
    int leaderboardShown = 0;
};

}  // namespace lap
