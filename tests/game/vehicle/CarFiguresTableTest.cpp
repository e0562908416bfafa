// The garage's figures table (data/config/car_figures.json) belongs to the car files it was
// measured from: it carries their hash and every garage car, and measuring a car again on the
// proving ground gives what the table says (so a change to the driving physics is noticed too).
// When one of these fails, write the table again:
//   build/release/bench/vehicle/car_figures data/config/car_figures.json
#include "content/cars/CarFilesHash.h"
#include "content/cars/CarLoader.h"
#include "game/menu/CarFigures.h"
#include "testing/GarageFigures.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::content;

namespace {

constexpr const char* kRewrite = "; write the table again: build/release/bench/vehicle/car_figures data/config/car_figures.json";

const CarCatalog& Catalog() {
    static const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    EXPECT_TRUE(r.ok()) << r.message();
    return r.catalog;
}

game::CarFiguresTable Table() {
    const game::CarFiguresLoad l = game::LoadCarFigures(game::CarFiguresFile());
    EXPECT_TRUE(l.ok()) << l.error;
    return l.table;
}

}  // namespace

TEST(CarFiguresTable, MatchesTheCarFilesAndHoldsEveryGarageCar) {
    const game::CarFiguresTable table = Table();
    const std::string hash = CarFilesHash(Catalog());
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(table.carFilesHash, hash) << "the car files changed since the figures were measured" << kRewrite;
    for (const CarData& car : Catalog().player) EXPECT_EQ(table.cars.count(car.id), 1u) << car.id << kRewrite;
    EXPECT_EQ(table.cars.size(), Catalog().player.size()) << "figures of cars that are not in the garage" << kRewrite;
}

TEST(CarFiguresTable, MeasuringAgainGivesTheTable) {
    const game::CarFiguresTable table = Table();
    // The garage's first and last cars, at no upgrades and every upgrade full.
    for (const CarData* car : {&Catalog().player.front(), &Catalog().player.back()}) {
        SCOPED_TRACE(car->id);
        const auto it = table.cars.find(car->id);
        ASSERT_NE(it, table.cars.end()) << kRewrite;
        for (int level : {0, game::CarFigures::kLevels - 1}) {
            SCOPED_TRACE(level);
            game::CarFigures now;
            MeasureGarageFiguresAt(*car, level, now);
            const size_t i = static_cast<size_t>(level);
            EXPECT_NEAR(now.topSpeed[i], it->second.topSpeed[i], 1.0f) << kRewrite;
            EXPECT_NEAR(now.eightyTo140[i], it->second.eightyTo140[i], 0.03f) << kRewrite;
            EXPECT_NEAR(now.braking[i], it->second.braking[i], 0.5f) << kRewrite;
            EXPECT_NEAR(now.lateralG[i], it->second.lateralG[i], 0.01f) << kRewrite;
        }
    }
}
