// The garage's economy, from the shipped data: car prices (data/cars), the starting balance
// (data/config/storage.json), the upgrade prices (data/config/economy.json) and the prize table.
#include "content/cars/CarLoader.h"
#include "game/menu/Economy.h"
#include "game/race/RacePrizes.h"
#include "game/state/Keys.h"
#include "platform/storage/FundsConfig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lap;
using namespace lap::game;

namespace {

// Prices come back in catalog order, so an index here is the garage's car number. A failed load is
// only recorded, because gtest's ASSERT macros need a void function; the caller's size check then
// stops the test.
std::vector<int32_t> shippedPrices() {
    const content::CarCatalogResult cars = content::CarLoader::LoadCatalog(content::CarLoader::DataDir());
    EXPECT_TRUE(cars.ok()) << cars.message();
    std::vector<int32_t> prices;
    for (const content::CarData& c : cars.catalog.player) prices.push_back(c.price);
    return prices;
}

}  // namespace

TEST(Economy, PlanningFollowsThePrizeTable) {
    struct Case {
        const char* name;
        int32_t price;
        int64_t balance;
        const char* mode;
        int races;
    };
    // Each further race counts as a win one level higher. Eight Easy wins, levels 0 to 7, bring
    // 8000 and the ninth pays level 7's 1700 again, hence 9 races for 9700. A result of -1 means
    // the price is never reached.
    const Case cases[] = {
        {"already affordable", 5000, 5000, "Easy", 0},
        {"one level-0 win on Easy pays 300", 5300, 5000, "Easy", 1},
        {"one more coin needs a second race", 5301, 5000, "Easy", 2},
        {"levels 0, 1, 2 on Easy pay 1500", 1500, 0, "Easy", 3},
        {"Hard pays 600, 900, 1200", 2700, 0, "Hard", 3},
        {"after level 7 the last level repeats", 8000 + 1700, 0, "Easy", 9},
        {"a difficulty without prizes never gets there", 1, 0, "Sunday", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RacesToAfford(c.price, c.balance, c.mode), c.races);
    }
    const int32_t ladder[] = {0, 300, 500};
    // Counts are running totals, and buying does not restart the levels: the first race's 300 is
    // spent on the second car, and one race at level 1 must then cover 500, which level 0's 300
    // could not.
    EXPECT_EQ(RacesToOwnInOrder(ladder, 0, "Easy"), (std::vector<int>{0, 1, 2}));  // each bought as soon as it can be
    EXPECT_EQ(PrizesFor("Medium", 3, 1).total(), 750 + 150 + 300);
}

TEST(Economy, EveryCarOfTheGarageCanBeReachedOnEveryDifficulty) {
    const std::vector<int32_t> prices = shippedPrices();
    // Stops here on a short list, since the loop would pass on an empty one and prices[1] is read
    // below.
    ASSERT_EQ(prices.size(), 10u);
    const FundsConfig::Loaded funds = FundsConfig::Load(FundsConfig::DefaultFile());
    ASSERT_TRUE(funds.ok()) << funds.error;
    const int32_t start = funds.config.startingBalance(Keys::MoneyBalance);
    for (std::string_view mode : {Keys::GameModes::Easy, Keys::GameModes::Medium, Keys::GameModes::Hard}) {
        SCOPED_TRACE(std::string(mode));
        const std::vector<int> owned = RacesToOwnInOrder(prices, start, mode);
        int before = 0;
        for (size_t i = 0; i < prices.size(); ++i) {
            SCOPED_TRACE(i);
            // Totals in buying order cannot fall. The limit of 100 below would accept -1, so the
            // never case is caught here.
            EXPECT_GE(owned[i], before);  // -1 (never) fails here too
            before = owned[i];
            // A few evenings of winning races, not months, for any one car from a fresh save.
            EXPECT_LE(RacesToAfford(prices[i], start, mode), 100);
        }
    }
    // The first car to buy is a few races away on Easy, not one and not a dozen.
    const int first = RacesToAfford(prices[1], start, Keys::GameModes::Easy);
    EXPECT_GE(first, 3);
    EXPECT_LE(first, 5);
}

TEST(Economy, UpgradePricesAreReadAndCheckedByName) {
    const EconomyLoad shipped = LoadEconomy(EconomyFile());
    ASSERT_TRUE(shipped.ok()) << shipped.error;
    EXPECT_GT(shipped.upgrades.speed, 0);
    // A key such as "_note" is accepted, while the unknown "nitro" below is an error.
    const EconomyLoad l = ParseEconomy(R"({"_note": "x", "upgradePrices": {"braking": 900}})", "e.json");
    ASSERT_TRUE(l.ok()) << l.error;
    EXPECT_EQ(l.upgrades.braking, 900);
    // A price left out keeps its default; comparing with a fresh UpgradePrices lets that default
    // change without touching the test.
    EXPECT_EQ(l.upgrades.speed, UpgradePrices{}.speed);
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Text that does not parse is reported by file name, a bad field by its dotted path. 2.5 is
    // refused, not rounded.
    for (const Case& c : {Case{"{ nope", "e.json"}, Case{R"({"upgradePrices": {"nitro": 5}})", "upgradePrices.nitro"},
                          Case{R"({"upgradePrices": {"speed": -5}})", "upgradePrices.speed"},
                          Case{R"({"upgradePrices": {"speed": 2.5}})", "upgradePrices.speed"}}) {
        SCOPED_TRACE(c.text);
        const EconomyLoad bad = ParseEconomy(c.text, "e.json");
        EXPECT_NE(bad.error.find(c.mentions), std::string::npos) << bad.error;
        // A refused value must not reach the result: speed still holds its default after -5.
        EXPECT_EQ(bad.upgrades.speed, UpgradePrices{}.speed);
    }
}
