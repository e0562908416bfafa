#pragma once
// LapSectors: the lap in three sectors and the player's split times. The sectors end at the first
// waypoints past a third and two thirds of the lap's length (along the waypoint loop) and at the
// line. Crossing a split shows its time and the gap to the best lap ("-0.42" green when faster,
// "+0.42" red when slower) for two seconds.
//
// On the race controller's object; the race's best lap comes from the stored ghost (GhostKeeper
// hands it over). Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lap {
class Transform;
namespace ui {
class Text;
}
}  // namespace lap

namespace lap::game {

class GameUI;

class LapSectors : public Behaviour {
public:
    static constexpr float kShowSeconds = 2.0f;
    static constexpr Color kFaster{0.30f, 0.85f, 0.40f, 1.0f};  // a gap to the best lap, ahead
    static constexpr Color kSlower{0.95f, 0.30f, 0.30f, 1.0f};  // and behind

    Ref<ui::Text> splitText;             // the HUD's split read-out, hidden between splits
    std::array<float, 3> bestSectors{};  // the best lap's sector times; 0: no best lap

    void Update() override;

    // The player's sector times so far (0 for a sector not finished).
    const std::array<float, 3>& sectors() const { return sectors_; }
    // The lap's waypoints in driving order, from the start (empty until the race is set up).
    const std::vector<Vector3>& loop() const { return loop_; }
    // Indices into loop() where sectors 2 and 3 begin.
    const std::array<size_t, 2>& splitIndices() const { return split_; }

    // Where a loop of waypoints splits into thirds by length: the first index at or past each.
    static std::array<size_t, 2> SplitsOf(const std::vector<Vector3>& loop);
    // The read-out at the end of sector `sector` (0-2) after `elapsed` s of lap, against the best
    // lap's time to the same split (none: no gap shown). Negative gaps are faster.
    struct Readout {
        std::string text;
        int sign = 0;  // -1 faster (green), +1 slower (red), 0 no best to compare with
    };
    static Readout SplitReadout(int sector, float elapsed, std::optional<float> bestElapsed);

private:
    bool setUp();
    GameUI* controller();

    Ref<GameUI> ui_;
    std::vector<Vector3> loop_;
    std::vector<const Transform*> waypoints_;
    std::array<size_t, 2> split_{};
    std::array<float, 3> sectors_{};
    int next_ = 0;            // the split to cross next (0, 1, 2 = the line)
    float shownUntil_ = -1.0f;
};

}  // namespace lap::game
