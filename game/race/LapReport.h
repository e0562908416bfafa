#pragma once
// LapReport: the results' lap card, filled in the frame the results show: the three sector times
// against the best lap's, and a chart of speed against distance round the lap for this lap and
// the best one (the stored ghost), with the sector ends marked.
//
// On the race controller's object, beside RaceRecorder, LapSectors and GhostKeeper. Main thread only.
#include "game/race/RaceRecorder.h"
#include "platform/core/Image.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <array>
#include <vector>

namespace lap::ui {
class Image;
class Text;
}  // namespace lap::ui

namespace lap::game {

class LapReport : public Behaviour {
public:
    static constexpr int kChartW = 380, kChartH = 200;

    std::array<Ref<ui::Text>, 3> sectorRows;
    Ref<ui::Image> chart;
    // Optional: the chart's key, naming only the lines it draws (no best lap before the first
    // finish on a track, or with the ghost switched off).
    Ref<ui::Text> chartKey;
    static constexpr const char* kKeyWithBest = "orange this lap, blue best";
    static constexpr const char* kKeyAlone = "orange this lap, no best yet";

    void LateUpdate() override;

    // The chart of `lap` (and `best`, may be empty) as a picture; `sectorEnds` are lap clock times.
    static ImagePtr DrawChart(const std::vector<PoseSample>& lap, const std::vector<PoseSample>& best,
                              const std::array<float, 3>& sectorEnds);

private:
    bool filled_ = false;
};

}  // namespace lap::game
