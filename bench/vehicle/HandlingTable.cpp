// Prints the handling table of every shipped car (player garage, then opponents): top speed
// readout, 0-100 time, braking distance from 100, skid-pad lateral g, slope drift, rest jitter,
// the wall test, and a lap of the proving ground's circuit. The figures the car files are tuned
// with; the handling tests assert the ranges for the garage's default and extreme cars.
#include "testing/CarHandling.h"
#include "content/cars/CarLoader.h"

#include <cstdio>
#include <vector>

using namespace lap::content;

int main() {
    const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.message().c_str());
        return 1;
    }
    HandlingRig rig;
    for (const auto* list : {&r.catalog.player, &r.catalog.opponent}) {
        std::vector<std::pair<const CarData*, HandlingFigures>> rows;
        std::vector<CircuitLap> laps;
        for (const CarData& car : *list) {
            rows.push_back({&car, MeasureHandling(rig, car)});
            laps.push_back(DriveCircuit(rig, car));
        }
        std::printf("%s", HandlingTable(rows).c_str());
        std::printf("%-14s %8s %8s\n", "car", "lap s", "off m");
        for (size_t i = 0; i < rows.size(); ++i)
            std::printf("%-14s %8.1f %8.1f\n", rows[i].first->Name.c_str(), laps[i].lapTime, laps[i].maxOffLine);
        std::printf("\n");
    }
    return 0;
}
