/*
 * Builds the names of the stored values that depend on a car, a level or a texture, pairing each
 * with a default of zero, and lists the fixed keys with their types. The composed keys go through
 * two small helpers that join the parts without a separator. The same name must come out for
 * reading and writing, so changing a prefix or the order of the parts cuts off values already
 * saved.
 */
#include "game/state/Keys.h"

#include <fmt/format.h>

namespace lap::game::Keys {

namespace {

std::string numbered(std::string_view prefix, int n) { return fmt::format("{}{}", prefix, n); }

// The car name comes first: a car called "Coupe" with "bodyTexture" gives "CoupebodyTexture".
std::string named(std::string_view carName, std::string_view suffix) {
    std::string key;
    key.reserve(carName.size() + suffix.size());
    key.append(carName).append(suffix);
    return key;
}

}  // namespace

bool GameModes::IsKnown(std::string_view mode) { return mode == Easy || mode == Medium || mode == Hard; }

// Returns 0 for an unknown mode, so a caller can tell it from the real lap limits of 2 and 3.
int32_t GameModes::MaxLapsFor(std::string_view mode) {
    if (mode == Easy || mode == Medium) return 2;
    if (mode == Hard) return 3;
    return 0;
}

ComposedKey<int32_t> BoughtCar(int car) { return {numbered("BoughtCar", car), 0}; }
ComposedKey<float> CarSpeed(int car) { return {numbered("CarSpeed", car), 0.0f}; }
ComposedKey<float> CarBraking(int car) { return {numbered("CarBraking", car), 0.0f}; }
ComposedKey<float> CarSteering(int car) { return {numbered("CarSteering", car), 0.0f}; }
ComposedKey<float> BestTime(int level) { return {numbered("BestTime", level), 0.0f}; }
ComposedKey<int32_t> PlayerRank(int level) { return {numbered("PlayerRank", level), 0}; }
ComposedKey<int32_t> LevelStar(int level) { return {numbered("LevelStar", level), 0}; }
ComposedKey<int32_t> BodyTexture(std::string_view carName) { return {named(carName, "bodyTexture"), 0}; }
ComposedKey<int32_t> TireTexture(std::string_view carName) { return {named(carName, "tireTexture"), 0}; }
// Adds the texture number to the BodyTexture name: "CoupebodyTexture2" for k = 2, while the name
// without a number is the separate BodyTexture key.
ComposedKey<int32_t> BodyTextureOwned(std::string_view carName, int k) {
    return {numbered(named(carName, "bodyTexture"), k), 0};
}
ComposedKey<int32_t> TireTextureOwned(std::string_view carName, int k) {
    return {numbered(named(carName, "tireTexture"), k), 0};
}

namespace {

// Declared without a body, so a key whose value type has no specialization below fails to build
// instead of getting a wrong type.
template <typename T>
constexpr KeyType typeOf();
template <>
constexpr KeyType typeOf<int32_t>() { return KeyType::Int; }
template <>
constexpr KeyType typeOf<float>() { return KeyType::Float; }
template <>
constexpr KeyType typeOf<std::string>() { return KeyType::String; }

template <typename K>
constexpr KeyInfo info(const K& key) {
    return {key.name(), typeOf<typename K::Value>()};
}

}  // namespace

std::span<const KeyInfo> FixedKeys() {
    // Static, so the returned span stays valid after the call. A new fixed key has to be added
    // here by hand to be listed.
    static const KeyInfo table[] = {
        info(GameMode),        info(MaxLaps),         info(CurrentCar),     info(CurrentLevelNumber),
        info(CurrentLevelUnlocked), info(ControlMode), info(AudioActive),   info(MusicActive),
        info(VibrationActive), info(QualitySettings), info(AxleSteerCon),   info(AllTimeScore),
        info(RewardFacebook),  info(RewardDeveloper), info(RewardYoutube),  info(RewardTwitter),
        info(RewardRate),
    };
    return table;
}

std::span<const std::string_view> ComposedKeyParts() {
    // These repeat the literals used in the functions above, and nothing ties the two together, so
    // a renamed part must be changed in both places.
    static constexpr std::string_view parts[] = {"BoughtCar", "CarSpeed",   "CarBraking",  "CarSteering", "BestTime",
                                                 "PlayerRank", "LevelStar", "bodyTexture", "tireTexture"};
    return parts;
}

}  // namespace lap::game::Keys
