#pragma once
// FundsConfig: the funds store's starting balances, read from data/config/storage.json:
//
//   { "funds": { "startingBalances": { "mymoney": 5000 }, "defaultStartingBalance": 0 } }
//
// A balance that was never stored starts at its entry in "startingBalances", or at
// "defaultStartingBalance" when it has none. Amounts are integers from 0 to 2147483647.
// Loading and parsing touch no shared state: any thread.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lap {

struct FundsConfig {
    std::unordered_map<std::string, int32_t> startingBalances;
    int32_t defaultStartingBalance = 0;

    int32_t startingBalance(std::string_view name) const;

    // The amounts the game ships with (the same as data/config/storage.json): "mymoney" starts at
    // 5000, enough for a braking and a steering upgrade, or a speed and a braking upgrade.
    static FundsConfig BuiltIn();

    // Reads a config file. A file that is missing, is not JSON or holds a wrong field gives the
    // built-in config and a clear message (file and field) in `error`; nothing throws.
    struct Loaded;
    static Loaded Load(const std::filesystem::path& file);
    static Loaded Parse(std::string_view json, std::string_view fileForMessages);

    // data/config/storage.json of the game's data folder (the source tree's in a build).
    static std::filesystem::path DefaultFile();
};

struct FundsConfig::Loaded {
    FundsConfig config;
    std::string error;  // empty when the file was read as it stands
    bool ok() const { return error.empty(); }
};

}  // namespace lap
