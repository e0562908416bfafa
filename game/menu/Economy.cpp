/*
 * Reads upgrade prices from a settings tree, all or nothing, and plans how many won races pay for
 * a list of purchases. Both loaders go through fromSettings, which lets readPrices fill a scratch
 * struct and copies it out after the whole tree has passed. The planner simulates races one at a
 * time, with a running balance and race count shared by the whole list.
 */
#include "game/menu/Economy.h"

#include "game/race/RacePrizes.h"
#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/services/SettingsFile.h"

#include <algorithm>

namespace lap::game {

namespace {

std::string readPrices(const SettingsValue& root, UpgradePrices& out) {
    if (!root.isObject()) return "the top level must be an object";
    for (const auto& [name, value] : root.members) {
        if (name != "upgradePrices") return "unknown field \"" + name + "\"";
        if (!value.isObject()) return "field \"upgradePrices\" must be an object";
        for (const auto& [kind, price] : value.members) {
            int32_t* field = kind == "speed" ? &out.speed : kind == "braking" ? &out.braking : kind == "steering" ? &out.steering : nullptr;
            if (field == nullptr) return "unknown field \"upgradePrices." + kind + "\"";
            // The range is checked before the narrowing cast, so the value fits int32_t. A price
            // of 0 is accepted.
            if (!price.isInteger() || price.integer < 0 || price.integer > 100000000)
                return "field \"upgradePrices." + kind + "\" must be a whole number of money units from 0 to 100000000";
            *field = static_cast<int32_t>(price.integer);
        }
    }
    return {};
}

EconomyLoad fromSettings(const SettingsLoad& s, std::string_view file) {
    EconomyLoad l;
    if (!s.ok()) {
        l.error = "economy settings: " + s.error + "; using the defaults";
        return l;
    }
    // Starts at the defaults, so a member the file omits keeps its default, and l.upgrades stays
    // untouched if a later member fails.
    UpgradePrices read;
    if (std::string e = readPrices(s.root, read); !e.empty()) {
        l.error = "economy settings '" + std::string(file) + "': " + e + "; using the defaults";
        return l;
    }
    l.upgrades = read;
    return l;
}

// The prize of race n (from 0) for the planning player.
int64_t prizeOfRace(int n, std::string_view gameMode, int lastLevel) {
    // With lastLevel 7, race 3 runs on level 3 and race 12 stays on level 7.
    return PrizesFor(gameMode, std::min(n, std::max(0, lastLevel)), 1).total();
}

}  // namespace

EconomyLoad LoadEconomy(const std::filesystem::path& file) { return fromSettings(ReadSettingsFile(file), file.string()); }

EconomyLoad ParseEconomy(std::string_view json, std::string_view fileForMessages) {
    return fromSettings(ParseSettings(json, fileForMessages), fileForMessages);
}

std::filesystem::path EconomyFile() { return GameDataDir() / "config" / "economy.json"; }

const UpgradePrices& SharedUpgradePrices() {
    static const UpgradePrices prices = [] {
        EconomyLoad l = LoadEconomy(EconomyFile());
        if (!l.ok()) Log::Warn("{}", l.error);
        return l.upgrades;
    }();
    return prices;
}

int RacesToAfford(int32_t price, int64_t balance, std::string_view gameMode, int lastLevel) {
    const int32_t one = price;
    return RacesToOwnInOrder(std::span<const int32_t>(&one, 1), balance, gameMode, lastLevel).front();
}

std::vector<int> RacesToOwnInOrder(std::span<const int32_t> prices, int64_t balance, std::string_view gameMode, int lastLevel) {
    std::vector<int> out;
    out.reserve(prices.size());
    // If neither the first nor the last level pays, no race is simulated, because the loop that
    // adds prizes could then run forever.
    const bool pays = prizeOfRace(0, gameMode, lastLevel) > 0 || prizeOfRace(lastLevel, gameMode, lastLevel) > 0;
    int races = 0;
    bool stuck = false;
    for (const int32_t price : prices) {
        // Once one price is out of reach, the later ones get -1 too, even a cheaper one, because
        // purchases go in list order.
        if (!stuck && balance < price && !pays) stuck = true;
        if (stuck) {
            out.push_back(-1);
            continue;
        }
        while (balance < price) balance += prizeOfRace(races++, gameMode, lastLevel);
        // What is left carries over: from balance 0 with 1000 per race, prices 1500 and 400 give 2
        // and 2, since 500 remains after the first.
        balance -= price;
        out.push_back(races);
    }
    return out;
}

}  // namespace lap::game
