/*
 * Drives one car through two runs per upgrade level, a straight and a skid pad, and stores the
 * results in per-level slots. Each run has its own rig, so the handling upgrade stays at 0 on the
 * straight and the other two on the pad.
 */
#include "testing/GarageFigures.h"

#include "testing/CarHandling.h"

#include <algorithm>

namespace lap::content {

void MeasureGarageFiguresAt(const CarData& car, int level, game::CarFigures& out) {
    // An out-of-range level lands in the nearest end slot instead of indexing past the arrays.
    const int l = std::clamp(level, 0, game::CarFigures::kLevels - 1);
    const size_t i = static_cast<size_t>(l);
    // Level 2 gives 0.4, level 5 gives 1.0.
    const float upgrade = 0.2f * static_cast<float>(l);
    {
        // Engine and brake levels fold into different settings (power, brake torque), so one
        // straight-line run measures both.
        HandlingRig rig;
        rig.SetUpgrades(upgrade, upgrade, 0.0f);
        HandlingFigures f;
        MeasureStraight(rig, car, f);
        out.topSpeed[i] = f.topSpeed;
        out.eightyTo140[i] = f.eightyTo140;
        out.braking[i] = f.braking;
    }
    {
        HandlingRig rig;
        rig.SetUpgrades(0.0f, 0.0f, upgrade);
        HandlingFigures f;
        MeasureSkidPad(rig, car, f);
        out.lateralG[i] = f.lateralG;
    }
}

game::CarFigures MeasureGarageFigures(const CarData& car) {
    game::CarFigures f;
    for (int level = 0; level < game::CarFigures::kLevels; ++level) MeasureGarageFiguresAt(car, level, f);
    f.measured = true;
    return f;
}

}  // namespace lap::content
