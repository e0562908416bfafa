/*
 * Times the player's lap in three parts by watching which waypoint the tracker has reached. Update
 * first collects the waypoint loop, once the tracker has a start point, and then tests only the
 * sector at next_, which climbs from 0 to 3 and is not reset. Finished times gather in sectors_,
 * which GhostKeeper stores with a record lap and LapReport shows; bestSectors is filled from
 * outside and stays 0 without a best lap.
 */
#include "game/race/LapSectors.h"

#include "game/common/FormatSeconds.h"
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/track/VehicleWay.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <fmt/format.h>

namespace lap::game {

// along[k] is the distance from the start to waypoint k, and its extra last entry includes the leg
// back to the start. For a square with 30 m sides the total is 120, the thirds fall at 40 and 80,
// and the splits are waypoints 2 (60 m) and 3 (90 m).
std::array<size_t, 2> LapSectors::SplitsOf(const std::vector<Vector3>& loop) {
    if (loop.size() < 3) return {0, 0};
    std::vector<float> along(loop.size() + 1, 0.0f);
    for (size_t k = 0; k < loop.size(); ++k)
        along[k + 1] = along[k] + Vector3::Distance(loop[k], loop[(k + 1) % loop.size()]);
    const float total = along.back();
    std::array<size_t, 2> out{};
    for (int s = 0; s < 2; ++s) {
        const float at = total * (s + 1) / 3.0f;
        size_t k = 1;
        while (k + 1 < loop.size() && along[k] < at) ++k;
        out[static_cast<size_t>(s)] = k;
    }
    // One long leg can hold both third marks, which would give the same waypoint twice. The second
    // split then moves on by one, unless the first is already the last waypoint.
    if (out[1] <= out[0]) out[1] = std::min(out[0] + 1, loop.size() - 1);
    return out;
}

// For 41.30 s against 41.72 s the gap rounds to -42 hundredths, giving sign -1 and "-0.42".
// Without a positive best time only the elapsed time is shown and the sign stays 0.
LapSectors::Readout LapSectors::SplitReadout(int sector, float elapsed, std::optional<float> bestElapsed) {
    Readout r;
    r.text = fmt::format("SECTOR {}  {}", sector + 1, FormatSeconds(elapsed));
    if (!bestElapsed || *bestElapsed <= 0.0f) return r;
    const float gap = elapsed - *bestElapsed;
    // A gap that rounds to 0.00 is neither faster nor slower.
    const long hundredths = std::lround(gap * 100.0f);
    r.sign = hundredths < 0 ? -1 : hundredths > 0 ? 1 : 0;
    r.text += fmt::format("  {}{:.2f}", hundredths < 0 ? "-" : "+", std::fabs(hundredths / 100.0f));
    return r;
}

GameUI* LapSectors::controller() {
    if (!ui_) ui_ = gameObject().GetComponent<GameUI>();
    return ui_.get();
}

// Returns false until the tracker and its start point exist, so Update tries again next frame; a
// filled loop_ marks the work as done. waypoints_ and loop_ grow in step, which lets one split
// index serve both.
bool LapSectors::setUp() {
    if (!loop_.empty()) return true;
    GameUI* ui = controller();
    const AIVehicle* tracker = ui != nullptr ? ui->AIVehicleScript.get() : nullptr;
    Transform* start = tracker != nullptr ? tracker->startPoint.get() : nullptr;
    if (start == nullptr) return false;
    for (const Transform* at : VehicleWay::Chain(start, 4096)) {
        waypoints_.push_back(at);
        loop_.push_back(at->position());
    }
    split_ = SplitsOf(loop_);
    return true;
}

void LapSectors::Update() {
    GameUI* ui = controller();
    if (ui == nullptr || !setUp()) return;
    ui::Text* text = splitText.get();
    // Hiding comes before the early returns below, so the last read-out still disappears after the
    // third sector is done or gameStart is cleared.
    if (text != nullptr && shownUntil_ >= 0.0f && Time::timeSinceLevelLoad() > shownUntil_) {
        text->gameObject().SetActive(false);
        shownUntil_ = -1.0f;
    }
    const AIVehicle* tracker = ui->AIVehicleScript.get();
    if (tracker == nullptr || !ui->gameStart || next_ > 2) return;
    // Sector 3 ends at the line (the lap is counted); the others at their split waypoint.
    bool crossed = false;
    if (next_ < 2) {
        const Transform* reached = tracker->currentPoint.get();
        crossed = reached != nullptr && reached == waypoints_[split_[static_cast<size_t>(next_)]];
    } else {
        crossed = tracker->currentLap >= 1;
    }
    if (!crossed) return;
    // The line is detected by the lap count having risen, so the finished lap's time is taken from
    // playerLastTime instead of the running clock.
    const float elapsed = next_ < 2 ? tracker->playerCurrentTime : tracker->playerLastTime;
    float before = 0.0f, bestBefore = 0.0f;
    // The clock runs from the start of the lap, so earlier sectors are subtracted: splits at 20 s
    // and 42 s give sectors of 20 s and 22 s. The best times are summed the same way to compare at
    // the same split.
    for (int s = 0; s < next_; ++s) before += sectors_[static_cast<size_t>(s)], bestBefore += bestSectors[static_cast<size_t>(s)];
    sectors_[static_cast<size_t>(next_)] = elapsed - before;
    const float best = bestBefore + bestSectors[static_cast<size_t>(next_)];
    const bool haveBest = bestSectors[static_cast<size_t>(next_)] > 0.0f;
    const Readout r = SplitReadout(next_, elapsed, haveBest ? std::optional<float>(best) : std::nullopt);
    ++next_;
    // The time is already stored and next_ advanced, so sectors are recorded even without a HUD
    // text.
    if (text == nullptr) return;
    text->text = r.text;
    text->color = r.sign < 0 ? kFaster : r.sign > 0 ? kSlower : Color::white();
    text->gameObject().SetActive(true);
    shownUntil_ = Time::timeSinceLevelLoad() + kShowSeconds;
}

}  // namespace lap::game
