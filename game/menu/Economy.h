#pragma once
// The garage's economy: the upgrade prices (data/config/economy.json; car prices are in the car
// files, the starting balance in data/config/storage.json) and how many races it takes a player
// to afford a price.
//
// The planning model: the player wins every race (rank 1) with the stars that unlock the next
// level, so race n (counting from 0) is run on level min(n, lastLevel) of one difficulty and pays
// that race's prizes (game/race/RacePrizes.h); nothing else is bought on the way. Prices and the
// starting balance are tuned with it (bench/menu economy_table prints the table), and a test
// checks that every car of the garage can be reached on every difficulty.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lap::game {

// Price of one level of each upgrade kind (money units).
struct UpgradePrices {
    int32_t speed = 3000;
    int32_t braking = 1500;
    int32_t steering = 2000;
};

// data/config/economy.json:
//   { "upgradePrices": { "speed": 3000, "braking": 1500, "steering": 2000 } }
// Members starting with '_' are comments; a missing member keeps its default. A file that cannot
// be read or holds a wrong value gives the defaults and an error naming the file and the field.
struct EconomyLoad {
    UpgradePrices upgrades;
    std::string error;
    bool ok() const { return error.empty(); }
};
EconomyLoad LoadEconomy(const std::filesystem::path& file);
EconomyLoad ParseEconomy(std::string_view json, std::string_view fileForMessages);
std::filesystem::path EconomyFile();
// EconomyFile() read on first use (a fault is logged once), then shared. Main thread only.
const UpgradePrices& SharedUpgradePrices();

// Races until `balance` plus the prizes reach `price` (0 when the balance already does); -1 when
// the difficulty pays nothing.
int RacesToAfford(int32_t price, int64_t balance, std::string_view gameMode, int lastLevel = 7);

// Races (from the start) by which the player owns each car of `prices`, buying them in list order
// as soon as each is affordable and carrying the balance on; -1 for a car that cannot be reached.
std::vector<int> RacesToOwnInOrder(std::span<const int32_t> prices, int64_t balance, std::string_view gameMode,
                                   int lastLevel = 7);

}  // namespace lap::game
