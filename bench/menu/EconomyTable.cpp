// economy_table: the garage's economy from the shipped data, as a player who wins every race meets
// it (game/menu/Economy.h): for each car, the races from a fresh save until it can be bought (buying
// nothing else), and the races by which the whole ladder up to it is owned (each car bought as soon
// as it can be), on each difficulty; then what the upgrades cost.
//
//   build/release/bench/menu/economy_table
#include "content/cars/CarLoader.h"
#include "game/menu/Economy.h"
#include "game/race/RacePrizes.h"
#include "game/state/Keys.h"
#include "platform/storage/FundsConfig.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace lap;

int main() {
    const content::CarCatalogResult cars = content::CarLoader::LoadCatalog(content::CarLoader::DataDir());
    if (!cars.ok()) {
        std::fprintf(stderr, "economy_table: the car files could not be loaded:\n%s\n", cars.message().c_str());
        return 1;
    }
    const FundsConfig::Loaded funds = FundsConfig::Load(FundsConfig::DefaultFile());
    if (!funds.ok()) std::fprintf(stderr, "economy_table: %s\n", funds.error.c_str());
    const game::EconomyLoad economy = game::LoadEconomy(game::EconomyFile());
    if (!economy.ok()) std::fprintf(stderr, "economy_table: %s\n", economy.error.c_str());
    const int32_t start = funds.config.startingBalance(game::Keys::MoneyBalance);
    const std::string_view modes[] = {game::Keys::GameModes::Easy, game::Keys::GameModes::Medium, game::Keys::GameModes::Hard};

    std::vector<int32_t> prices;
    for (const content::CarData& c : cars.catalog.player) prices.push_back(c.price);
    prices[0] = 0;  // the starter car is owned from the first start (its price only prices its paint)

    std::printf("starting balance %d; a win pays, level 0 / level 7:", start);
    for (std::string_view m : modes)
        std::printf("  %.*s %d / %d", static_cast<int>(m.size()), m.data(), game::PrizesFor(m, 0, 1).total(),
                    game::PrizesFor(m, 7, 1).total());
    std::printf("\n\nraces of wins (one level further each race, then level 7 again) to buy each car:\n");
    std::printf("%-3s %-10s %8s | %-18s | %-18s\n", "#", "car", "price", "alone  E   M   H", "ladder E   M   H");
    std::vector<std::vector<int>> ladder;
    for (std::string_view m : modes) ladder.push_back(game::RacesToOwnInOrder(prices, start, m));
    for (size_t i = 0; i < prices.size(); ++i) {
        std::printf("%-3zu %-10s %8d |      ", i, cars.catalog.player[i].Name.c_str(), cars.catalog.player[i].price);
        for (std::string_view m : modes) std::printf(" %3d", game::RacesToAfford(prices[i], start, m));
        std::printf(" |      ");
        for (const auto& l : ladder) std::printf(" %3d", l[i]);
        std::printf("%s\n", i == 0 ? "   (owned)" : "");
    }
    const game::UpgradePrices& u = economy.upgrades;
    const int32_t full = 5 * (u.speed + u.braking + u.steering);
    std::printf("\nupgrades: speed %d, braking %d, steering %d a level; a car fully upgraded: %d\n", u.speed, u.braking,
                u.steering, full);
    for (std::string_view m : modes)
        std::printf("  %.*s: first upgrade after %d races, a full set from a fresh save after %d races\n",
                    static_cast<int>(m.size()), m.data(), game::RacesToAfford(std::min({u.speed, u.braking, u.steering}), start, m),
                    game::RacesToAfford(full, start, m));
    return 0;
}
