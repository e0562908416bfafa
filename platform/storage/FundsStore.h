#pragma once
// FundsStore: named integer balances of virtual money (the game uses one, "mymoney").
//
// Storage: each balance is one int key of the preference store, the reserved prefix "funds:"
// followed by the balance name ("funds:mymoney"). Game keys never start with "funds:". Because
// they live in the preference store, balances are saved by its normal commit and erased by
// PlayerPrefs::DeleteAll.
//
// The running store: FundsStore::Current() is created on first use over PrefStore::Current() and
// lives across scene loads. It reads every stored balance when created and then keeps the running
// balances itself: a DeleteAll of the preference store leaves them as they are (the game's
// "DeleteALL" keeps the balance on screen), and Persist() writes them back. Discard() drops the
// running store, so the next Current() starts again from the preference store, and from the
// configured starting balances for names not stored (the game's "EraseSave"). Setting another
// current PrefStore also gives a new running store at the next Current().
//
// Amounts are clamped to [0, 2147483647] when they are added; setBalance stores its amount as given.
// A stored balance that is not an int, or is negative (only a damaged save holds one), is logged
// and the configured starting balance used instead.
// Main thread only.
#include "platform/storage/FundsConfig.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lap {

class PrefStore;

class FundsStore {
public:
    static constexpr std::string_view kKeyPrefix = "funds:";

    // The running store (created on first use; see above).
    static FundsStore& Current();
    // Drops the running store; the next Current() makes a new one.
    static void Discard();
    // Starting balances for running stores made from now on (default: FundsConfig::DefaultFile(),
    // read on first use, or the built-in amounts if that file cannot be used).
    static void Configure(FundsConfig config);
    static const FundsConfig& Config();

    // A store over `prefs` (tests and tools; the game uses Current()).
    FundsStore(PrefStore& prefs, FundsConfig config);

    // The current balance: the running value, else the stored one, else the starting balance.
    int32_t balance(std::string_view name);
    // Stores `amount` and writes it to the preference store.
    void setBalance(std::string_view name, int32_t amount);
    // Adds `delta`; a negative sum becomes 0 and a sum above the int range the largest int. Writes
    // the result to the preference store and returns it.
    int32_t increaseBalance(std::string_view name, int32_t delta);
    // Writes every running balance to the preference store (after a DeleteAll that must keep them).
    void Persist();

    // "funds:" + name.
    static std::string KeyFor(std::string_view name);

    PrefStore& prefs() const { return *prefs_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    int32_t& slot(std::string_view name);
    void write(std::string_view name, int32_t amount);

    PrefStore* prefs_;
    uint64_t prefsId_;
    FundsConfig config_;
    std::unordered_map<std::string, int32_t, Hash, std::equal_to<>> balances_;
};

}  // namespace lap
