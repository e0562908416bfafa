#pragma once
// GarageFigures: measures what the garage's stat bars show (game/menu/CarFigures.h) for one car
// on the proving ground (testing/CarHandling.h), at each upgrade level 0..5: top speed and 80-140
// with the engine upgrade at that level, braking from 100 with the brake upgrade at that level,
// lateral g on the skid pad with the handling upgrade at that level (the other two kinds at 0).
// Every level is measured in a fresh proving ground, so a figure never depends on what was
// measured before it. The car_figures tool writes the table with it; a test re-measures a car.
// Main thread.
#include "content/cars/CarData.h"
#include "game/menu/CarFigures.h"

namespace lap::content {

void MeasureGarageFiguresAt(const CarData& car, int level, game::CarFigures& out);
game::CarFigures MeasureGarageFigures(const CarData& car);

}  // namespace lap::content
