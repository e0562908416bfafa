/*
 * Builds the store keys whose names depend on a car, level or texture, and writes the log message
 * when a typed key reads a value outside its range. Each builder joins its text and passes it,
 * with an absent value and sometimes a range, into a key object that owns the string.
 * TypedKey::get() calls ReportOutOfRange after its range check fails; the three overloads share
 * one set of reported keys, so a key read every frame logs once per store. FixedKeys() and
 * ComposedKeyParts() are hand-kept lists, so a new key has to be added there as well.
 */
#include "game/state/Keys.h"

#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"

#include <fmt/format.h>

#include <unordered_set>

namespace lap::game::Keys {

namespace {

std::string numbered(std::string_view prefix, int n) { return fmt::format("{}{}", prefix, n); }

std::string named(std::string_view carName, std::string_view suffix) {
    std::string key;
    key.reserve(carName.size() + suffix.size());
    key.append(carName).append(suffix);
    return key;
}

}  // namespace

bool GameModes::IsKnown(std::string_view mode) { return mode == Easy || mode == Medium || mode == Hard; }

int32_t GameModes::MaxLapsFor(std::string_view mode) {
    if (mode == Easy || mode == Medium) return 2;
    if (mode == Hard) return 3;
    return 0;
}

namespace {
// An upgrade outside the range is not clamped: a stored 1.2 reads as the absent value 0.0, not as
// 1.0.
constexpr KeyTraits<float>::Range kUpgradeRange{0.0f, 1.0f};
// The upper bound is the largest finite float, and contains() also requires a finite value, so an
// infinite or NaN time reads as 0.0, which means no time yet.
constexpr KeyTraits<float>::Range kTimeRange{0.0f, std::numeric_limits<float>::max()};
// Only lo is given; hi keeps its default, the int32_t maximum, which intRange prints as "0 and
// up".
constexpr KeyTraits<int32_t>::Range kNotNegative{0};
}  // namespace

ComposedKey<int32_t> BoughtCar(int car) { return {numbered("BoughtCar", car), 0}; }
ComposedKey<float> CarSpeed(int car) { return {numbered("CarSpeed", car), 0.0f, kUpgradeRange}; }
ComposedKey<float> CarBraking(int car) { return {numbered("CarBraking", car), 0.0f, kUpgradeRange}; }
ComposedKey<float> CarSteering(int car) { return {numbered("CarSteering", car), 0.0f, kUpgradeRange}; }
ComposedKey<float> BestTime(int level) { return {numbered("BestTime", level), 0.0f, kTimeRange}; }
// The absent value is held as a string_view, so it must outlive the key; a literal does.
ComposedKey<std::string> GhostLap(int level) { return {numbered("GhostLap", level), ""}; }
ComposedKey<int32_t> PlayerRank(int level) { return {numbered("PlayerRank", level), 0, kNotNegative}; }
ComposedKey<int32_t> LevelStar(int level) { return {numbered("LevelStar", level), 0, {0, 3}}; }
// Texture indexes outside a car's list show texture 0; the readers check them against it.
ComposedKey<int32_t> BodyTexture(std::string_view carName) { return {named(carName, "bodyTexture"), 0}; }
ComposedKey<int32_t> TireTexture(std::string_view carName) { return {named(carName, "tireTexture"), 0}; }
// The number follows the suffix: car "Taxi" with k = 2 gives "TaxibodyTexture2", while
// BodyTexture("Taxi") is "TaxibodyTexture".
ComposedKey<int32_t> BodyTextureOwned(std::string_view carName, int k) {
    return {numbered(named(carName, "bodyTexture"), k), 0};
}
ComposedKey<int32_t> TireTextureOwned(std::string_view carName, int k) {
    return {numbered(named(carName, "tireTexture"), k), 0};
}

// --- out-of-range reports ---------------------------------------------------------------------

namespace {

// Together with std::equal_to<>, is_transparent lets find() take a string_view directly, without
// building a std::string for the lookup.
struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Keys reported for the current store; a new store (another save, a test) starts afresh.
bool firstReport(std::string_view key) {
    static uint64_t storeId = 0;
    static std::unordered_set<std::string, Hash, std::equal_to<>> reported;
    const uint64_t current = PrefStore::Current().id();
    if (current != storeId) {
        reported.clear();
        storeId = current;
    }
    // Looked up before inserting because emplace may allocate a node even for a key already
    // present; repeated reads of a bad value stop here.
    if (reported.find(key) != reported.end()) return false;
    reported.emplace(key);
    return true;
}

void report(std::string_view key, const std::string& value, const std::string& range, const std::string& readAs) {
    Log::Warn("saved value \"{}\" = {} is outside {}; the game reads it as {} and keeps the stored value until it "
              "writes this key",
              key, value, range, readAs);
}

std::string intRange(const KeyTraits<int32_t>::Range& r) {
    if (r.hi == std::numeric_limits<int32_t>::max()) return fmt::format("{} and up", r.lo);
    return fmt::format("{}..{}", r.lo, r.hi);
}

}  // namespace

// firstReport also records the key, so call it once per report. It runs before any text is
// formatted, which keeps repeats cheap.
void ReportOutOfRange(std::string_view key, int32_t value, const KeyTraits<int32_t>::Range& range, int32_t readAs) {
    if (firstReport(key)) report(key, std::to_string(value), intRange(range), std::to_string(readAs));
}

void ReportOutOfRange(std::string_view key, float value, const KeyTraits<float>::Range& range, float readAs) {
    if (!firstReport(key)) return;
    // The text says "finite" because NaN and infinity fail the check whatever the bounds. The g
    // format keeps six significant digits, so a value barely above 1 can print as 1.
    const std::string span = range.hi == std::numeric_limits<float>::max()
                                 ? fmt::format("finite values of {:g} and up", range.lo)
                                 : fmt::format("finite values {:g}..{:g}", range.lo, range.hi);
    report(key, fmt::format("{:g}", value), span, fmt::format("{:g}", readAs));
}

void ReportOutOfRange(std::string_view key, const std::string& value, const KeyTraits<std::string>::Range& range,
                      std::string_view readAs) {
    if (!firstReport(key)) return;
    std::string list;
    // The separator is empty only for the first entry, giving "Easy", "Medium", "Hard" for the
    // game modes. An empty list accepts every string and so never leads here from get().
    for (std::string_view v : range.values) list += fmt::format("{}\"{}\"", list.empty() ? "" : ", ", v);
    report(key, fmt::format("\"{}\"", value), "the values " + list, fmt::format("\"{}\"", readAs));
}

namespace {

// Left undefined on purpose: a key of a value type without a specialization below fails to build
// instead of getting a wrong KeyType.
template <typename T>
constexpr KeyType typeOf();
template <>
constexpr KeyType typeOf<int32_t>() { return KeyType::Int; }
template <>
constexpr KeyType typeOf<float>() { return KeyType::Float; }
template <>
constexpr KeyType typeOf<std::string>() { return KeyType::String; }

// KeyInfo keeps only a view of the name. That suits fixed keys, whose names are constants; the
// view from a temporary composed key would dangle.
template <typename K>
constexpr KeyInfo info(const K& key) {
    return {key.name(), typeOf<typename K::Value>()};
}

}  // namespace

std::span<const KeyInfo> FixedKeys() {
    // Static, so the returned span stays valid after the call.
    static const KeyInfo table[] = {
        info(GameMode),        info(MaxLaps),         info(CurrentCar),     info(CurrentLevelNumber),
        info(CurrentLevelUnlocked), info(ControlMode), info(AudioActive),   info(MusicActive),
        info(VibrationActive), info(QualitySettings), info(AxleSteerCon),   info(AllTimeScore),
        info(RewardFacebook),  info(RewardDeveloper), info(RewardYoutube),  info(RewardTwitter),
        info(RewardRate),      info(Vsync),           info(ShowFps),        info(ShowGhost),
    };
    return table;
}

std::span<const std::string_view> ComposedKeyParts() {
    static constexpr std::string_view parts[] = {"BoughtCar", "CarSpeed",   "CarBraking",  "CarSteering", "BestTime",
                                                 "PlayerRank", "LevelStar", "bodyTexture", "tireTexture", "GhostLap"};
    return parts;
}

}  // namespace lap::game::Keys
