/*
 * Keeps named amounts in memory and writes each change through to a preference store. The
 * constructor copies the valid stored amounts into balances_; after that slot() answers from this
 * map alone, adding the configured starting amount on a miss, and prefs is only written to.
 * Current() ties the running instance to the current PrefStore by id and builds a new one when the
 * id differs.
 */
#include "platform/storage/FundsStore.h"

#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"

#include <limits>
#include <memory>
#include <optional>

namespace lap {

namespace {

std::unique_ptr<FundsStore> gRunning;
std::optional<FundsConfig> gConfig;

}  // namespace

void FundsStore::Configure(FundsConfig config) { gConfig = std::move(config); }

const FundsConfig& FundsStore::Config() {
    if (!gConfig) {
        FundsConfig::Loaded loaded = FundsConfig::Load(FundsConfig::DefaultFile());
        if (!loaded.ok()) Log::Warn("{}", loaded.error);
        gConfig = std::move(loaded.config);
    }
    return *gConfig;
}

FundsStore& FundsStore::Current() {
    PrefStore& prefs = PrefStore::Current();
    // Assigning the new instance destroys the old one, so a reference from an earlier Current()
    // must not be kept across a change of store or a Discard().
    if (!gRunning || gRunning->prefsId_ != prefs.id()) gRunning = std::make_unique<FundsStore>(prefs, Config());
    return *gRunning;
}

void FundsStore::Discard() { gRunning.reset(); }

FundsStore::FundsStore(PrefStore& prefs, FundsConfig config)
    : prefs_(&prefs), prefsId_(prefs.id()), config_(std::move(config)) {
    // Take every stored balance now, so Persist() can write all of them back after a DeleteAll.
    prefs.ForEach([this](std::string_view key, const PrefValueView& v) {
        if (!key.starts_with(kKeyPrefix)) return;
        const std::string_view name = key.substr(kKeyPrefix.size());
        // Leaving a bad value out of balances_ is what makes slot() fall back to the starting
        // amount. The key itself is not corrected here, because ForEach forbids changing the store
        // during the visit.
        if (v.type != PrefType::Int) {
            Log::Warn("stored balance '{}' holds a {}, not an int; it starts at {} instead", key, PrefTypeName(v.type),
                      config_.startingBalance(name));
            return;
        }
        if (v.i < 0) {
            // Every change clamps at 0, so a negative balance is damage, not debt.
            Log::Warn("stored balance '{}' is {}, below 0; it starts at {} instead (the stored value is kept until "
                      "the balance changes)",
                      key, v.i, config_.startingBalance(name));
            return;
        }
        balances_.emplace(std::string(name), v.i);
    });
}

std::string FundsStore::KeyFor(std::string_view name) {
    std::string key;
    key.reserve(kKeyPrefix.size() + name.size());
    key.append(kKeyPrefix).append(name);
    return key;
}

int32_t& FundsStore::slot(std::string_view name) {
    auto it = balances_.find(name);
    // A read is enough to add a name: balance() of an unstored name that starts at 5000 puts 5000
    // in the map without writing it, and a later Persist() does store it.
    if (it == balances_.end()) it = balances_.emplace(std::string(name), config_.startingBalance(name)).first;
    return it->second;
}

void FundsStore::write(std::string_view name, int32_t amount) { prefs_->SetInt(KeyFor(name), amount); }

int32_t FundsStore::balance(std::string_view name) { return slot(name); }

void FundsStore::setBalance(std::string_view name, int32_t amount) {
    slot(name) = amount;
    write(name, amount);
}

int32_t FundsStore::increaseBalance(std::string_view name, int32_t delta) {
    int32_t& b = slot(name);
    // Summed in 64 bits so the range check sees the true result: 2147483647 + 1 gives 2147483648
    // and is cut to 2147483647, while 5000 - 6000 gives -1000 and becomes 0.
    const int64_t sum = static_cast<int64_t>(b) + delta;
    if (sum < 0)
        b = 0;
    else if (sum > std::numeric_limits<int32_t>::max())
        b = std::numeric_limits<int32_t>::max();
    else
        b = static_cast<int32_t>(sum);
    write(name, b);
    return b;
}

void FundsStore::Persist() {
    for (const auto& [name, amount] : balances_) write(name, amount);
}

}  // namespace lap
