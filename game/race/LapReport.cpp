/*
 * Fills the results' lap card once, in the first LateUpdate after GameUI has decided the stars.
 * Sector times come from LapSectors, this lap's poses from RaceRecorder and the best lap from
 * GhostKeeper; DrawChart turns the two pose lists into a picture for the chart. GhostKeeper's
 * ghost is the one loaded at the start of the race, so a new record is still compared with the lap
 * it beat.
 */
#include "game/race/LapReport.h"

#include "game/common/FormatSeconds.h"
#include "game/race/GameUI.h"
#include "game/race/GhostKeeper.h"
#include "game/race/LapSectors.h"
#include "game/race/PictureLines.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace lap::game {

namespace {
// kKeyWithBest and kKeyAlone call these two colours orange and blue, so a change here needs new
// key text too.
constexpr Color kThisLap{1.0f, 0.48f, 0.18f, 1.0f};
constexpr Color kBestLap{0.55f, 0.85f, 1.0f, 0.9f};
constexpr Color kGrid{1.0f, 1.0f, 1.0f, 0.18f};
constexpr Color kSector{1.0f, 0.78f, 0.2f, 0.8f};
}  // namespace

ImagePtr LapReport::DrawChart(const std::vector<PoseSample>& lap, const std::vector<PoseSample>& best,
                              const std::array<float, 3>& sectorEnds) {
    auto img = std::make_shared<Image>(kChartW, kChartH, Color(0.05f, 0.07f, 0.12f, 0.6f));
    // Starting at 1 keeps the divisions in at() valid when both laps are empty or the car never
    // moved.
    float maxDist = 1.0f, maxSpeed = 1.0f;
    for (const auto* track : {&lap, &best})
        for (const PoseSample& s : *track) maxDist = std::max(maxDist, s.distance), maxSpeed = std::max(maxSpeed, s.speed);
    // Rounds the top of the scale up to a multiple of 50: a top speed of 183 gives 200, with grid
    // lines at 50, 100 and 150.
    maxSpeed = std::ceil(maxSpeed / 50.0f) * 50.0f;
    const float left = 8, right = kChartW - 8, top = 8, bottom = kChartH - 8;
    // Picture y grows downwards, so speed is subtracted from the bottom: 0 lands at y 192 and the
    // top of the scale at y 8.
    auto at = [&](const PoseSample& s) {
        return Vector2{left + (right - left) * s.distance / maxDist, bottom - (bottom - top) * s.speed / maxSpeed};
    };
    for (float v = 50.0f; v < maxSpeed; v += 50.0f) {
        const float y = bottom - (bottom - top) * v / maxSpeed;
        DrawLine(*img, {left, y}, {right, y}, 1.0f, kGrid);
    }
    // The values are sector durations, so the second mark needs the sum: 20 s and 22 s put marks
    // at 20 s and 42 s on the lap clock. Sampling the lap at that time gives the distance to draw
    // at.
    for (float t : {sectorEnds[0], sectorEnds[0] + sectorEnds[1]}) {
        if (t <= 0.0f || lap.empty()) continue;
        const float x = at(RaceRecorder::Sample(lap, t)).x;
        DrawLine(*img, {x, top}, {x, bottom}, 2.0f, kSector);
    }
    // The best lap is drawn first so this lap's line stays on top where they overlap. Starting at
    // k = 1 means a list of one sample or none draws nothing.
    for (const auto& [track, colour] : {std::pair{&best, kBestLap}, std::pair{&lap, kThisLap}})
        for (size_t k = 1; k < track->size(); ++k) DrawLine(*img, at((*track)[k - 1]), at((*track)[k]), 3.0f, colour);
    return img;
}

void LapReport::LateUpdate() {
    if (filled_) return;
    GameUI* ui = gameObject().GetComponent<GameUI>();
    if (ui == nullptr || ui->earnedStars() < 0) return;
    // Set before the lookups, so a missing component leaves its part of the card unfilled instead
    // of being retried every frame.
    filled_ = true;
    const auto* sectors = gameObject().GetComponent<LapSectors>();
    const auto* ghost = gameObject().GetComponent<GhostKeeper>();
    const auto* rec = gameObject().GetComponent<RaceRecorder>();
    std::array<float, 3> mine{}, best{};
    if (sectors != nullptr) mine = sectors->sectors(), best = sectors->bestSectors;
    for (size_t k = 0; k < 3; ++k) {
        ui::Text* row = sectorRows[k].get();
        if (row == nullptr) continue;
        std::string text = fmt::format("SECTOR {}  {}", k + 1, mine[k] > 0.0f ? FormatSeconds(mine[k]) : "--:--.--");
        // Coloured as the HUD's split was: green ahead of the best lap, red behind.
        Color colour = Color::white();
        // A time of 0 means the sector has none, so a gap needs both. With 21.30 against 21.72 the
        // row gains "-0.42" in green; equal times show "+0.00" and stay white.
        if (mine[k] > 0.0f && best[k] > 0.0f) {
            text += fmt::format("  {}{:.2f}", mine[k] < best[k] ? "-" : "+", std::fabs(mine[k] - best[k]));
            if (mine[k] != best[k]) colour = mine[k] < best[k] ? LapSectors::kFaster : LapSectors::kSlower;
        }
        row->text = text;
        row->color = colour;
    }
    if (ui::Image* picture = chart.get(); picture != nullptr && rec != nullptr) {
        // A named empty vector makes both branches below lvalues of one type, so the reference
        // binds without copying the ghost's samples.
        static const std::vector<PoseSample> none;
        const std::vector<PoseSample>& bestLap = ghost != nullptr && ghost->ghost() ? ghost->ghost()->samples : none;
        picture->sprite = ui::Sprite::Create(DrawChart(rec->poses(), bestLap, mine));
        picture->color = Color::white();
        if (ui::Text* key = chartKey.get()) key->text = bestLap.empty() ? kKeyAlone : kKeyWithBest;
    }
}

}  // namespace lap::game
