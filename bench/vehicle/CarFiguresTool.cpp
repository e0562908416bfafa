// Writes the garage's figures table (game/menu/CarFigures.h): every player car measured on the
// proving ground at each upgrade level, with the hash of the car files it was measured from.
//
//   car_figures data/config/car_figures.json   # write the table (run after changing a car file
//                                              # or the driving physics)
//   car_figures                                # print it
// A summary per car goes to stderr.
#include "content/cars/CarFilesHash.h"
#include "content/cars/CarLoader.h"
#include "game/menu/CarFigures.h"
#include "platform/core/Log.h"
#include "testing/GarageFigures.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace lap;
using namespace lap::content;

int main(int argc, char** argv) {
    Log::SetLevel(LogLevel::Error);
    const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.message().c_str());
        return 1;
    }
    game::CarFiguresTable table;
    table.carFilesHash = CarFilesHash(r.catalog);
    if (table.carFilesHash.empty()) {
        std::fprintf(stderr, "car_figures: a car file could not be read\n");
        return 1;
    }
    std::fprintf(stderr, "%-12s %-22s %-28s %-24s %s\n", "car", "top speed, levels 0/5", "80-140 s", "braking m", "lateral g");
    for (const CarData& car : r.catalog.player) {
        const game::CarFigures f = MeasureGarageFigures(car);
        table.cars[car.id] = f;
        std::fprintf(stderr, "%-12s %5.1f / %5.1f          %5.2f / %5.2f                %5.1f / %5.1f             %5.3f / %5.3f\n",
                     car.Name.c_str(), f.topSpeed[0], f.topSpeed[5], f.eightyTo140[0], f.eightyTo140[5], f.braking[0], f.braking[5],
                     f.lateralG[0], f.lateralG[5]);
    }
    const std::string json = game::CarFiguresJson(table);
    if (argc < 2) {
        std::fputs(json.c_str(), stdout);
        return 0;
    }
    const std::string path = argv[1];
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << json;
        if (!out) {
            std::fprintf(stderr, "car_figures: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "car_figures: cannot replace %s\n", path.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s (car files %s)\n", path.c_str(), table.carFilesHash.c_str());
    return 0;
}
