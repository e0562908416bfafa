#pragma once
// Keys: every key of the preference store the game uses, with its type and absent value, in one
// place. Game code reads and writes saved values only through these (no string literals):
//
//   int car = Keys::CurrentCar.get();             // 0 when absent
//   Keys::BestTime(level).set(time);              // "BestTime3" for level 3
//   if (Keys::BodyTextureOwned(car.Name, k).get() != 0) ...
//
// A read returns the stored value, or the key's absent value when the key is absent or holds
// another type (see platform/storage/PrefStore.h); get(def) reads with an explicit default instead.
// Each key has the range of values the game can store (times finite and >= 0, factors finite within
// their slider's range, enums among their values): a stored value outside it (a damaged or
// hand-edited save: a NaN best time, a negative rank, an unknown control mode) reads as the
// default too, is logged once per key, and stays stored until the game writes the key.
// Writing the value a key already holds changes nothing, so per-frame writes cost a map lookup.
//
// Stored conventions: flags are ints. Ownership, unlock and reward flags use 1 for yes; the
// settings flags AudioActive, MusicActive and VibrationActive use 0 for "on" and 1 for "off".
// Composed keys are plain concatenations: a number is appended in decimal without separator
// ("LevelStar" + 3 = "LevelStar3"); texture keys start with the car's Name, so two cars with the
// same Name share them. Level numbers are 0-7 for the race levels and 8 for free style.
//
// The money balance lives in the funds store (platform/storage/FundsStore.h) under MoneyBalance.
// Keys starting with "funds:" belong to the funds store; no game key may start with it.
#include "platform/storage/PlayerPrefs.h"
#include "platform/window/WindowKeys.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace lap::game::Keys {

// --- typed keys ------------------------------------------------------------------------------

template <typename T>
struct KeyTraits;
template <>
struct KeyTraits<int32_t> {
    using Absent = int32_t;
    using Arg = int32_t;
    struct Range {
        int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        bool contains(int32_t v) const { return v >= lo && v <= hi; }
    };
    static int32_t Read(std::string_view k, int32_t d) { return PlayerPrefs::GetInt(k, d); }
    static void Write(std::string_view k, int32_t v) { PlayerPrefs::SetInt(k, v); }
};
template <>
struct KeyTraits<float> {
    using Absent = float;
    using Arg = float;
    struct Range {  // always finite
        float lo = -std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::max();
        bool contains(float v) const { return std::isfinite(v) && v >= lo && v <= hi; }
    };
    static float Read(std::string_view k, float d) { return PlayerPrefs::GetFloat(k, d); }
    static void Write(std::string_view k, float v) { PlayerPrefs::SetFloat(k, v); }
};
template <>
struct KeyTraits<std::string> {
    using Absent = std::string_view;
    using Arg = std::string_view;
    struct Range {  // no values listed: any string
        std::span<const std::string_view> values;
        bool contains(std::string_view v) const {
            if (values.empty()) return true;
            for (std::string_view x : values)
                if (x == v) return true;
            return false;
        }
    };
    static std::string Read(std::string_view k, std::string_view d) { return PlayerPrefs::GetString(k, d); }
    static void Write(std::string_view k, std::string_view v) { PlayerPrefs::SetString(k, v); }
};

// A key of value type T (int32_t, float or std::string). Name is std::string_view for the fixed
// keys (constants below) and std::string for composed keys (functions below).
template <typename T, typename Name>
class TypedKey {
public:
    using Value = T;
    using Absent = typename KeyTraits<T>::Absent;
    using Arg = typename KeyTraits<T>::Arg;
    using Range = typename KeyTraits<T>::Range;

    constexpr TypedKey(Name name, Absent absent, Range range = {})
        : name_(std::move(name)), absent_(absent), range_(range) {}

    std::string_view name() const { return name_; }
    constexpr Absent absent() const { return absent_; }
    const Range& range() const { return range_; }

    // The stored value when it is within range(), else the default (see the top of this file).
    T get() const { return checked(KeyTraits<T>::Read(name_, absent_), absent_); }
    T get(Absent def) const { return checked(KeyTraits<T>::Read(name_, def), def); }
    // The value as stored (the absent value when absent or of another type), without the range
    // check: for code that shows or keeps whatever is stored (the menu's toggles leave an unknown
    // mode as it is).
    T stored() const { return KeyTraits<T>::Read(name_, absent_); }
    void set(Arg value) const { KeyTraits<T>::Write(name_, value); }
    bool exists() const { return PlayerPrefs::HasKey(name_); }
    void remove() const { PlayerPrefs::DeleteKey(name_); }

private:
    T checked(T value, Absent fallback) const {
        // The default itself always passes: it is what an absent key reads.
        if (value == fallback || range_.contains(value)) return value;
        ReportOutOfRange(name_, value, range_, fallback);
        return T(fallback);
    }

    Name name_;
    Absent absent_;
    Range range_;
};

// Logs, once per key and store, that a stored value is outside its range and what it reads as
// instead. Costs a lookup, no allocation, for a key already reported (a per-frame read).
void ReportOutOfRange(std::string_view key, int32_t value, const KeyTraits<int32_t>::Range& range, int32_t readAs);
void ReportOutOfRange(std::string_view key, float value, const KeyTraits<float>::Range& range, float readAs);
void ReportOutOfRange(std::string_view key, const std::string& value, const KeyTraits<std::string>::Range& range,
                      std::string_view readAs);

template <typename T>
using PlainKey = TypedKey<T, std::string_view>;
template <typename T>
using ComposedKey = TypedKey<T, std::string>;
using IntKey = PlainKey<int32_t>;
using FloatKey = PlainKey<float>;
using StringKey = PlainKey<std::string>;

// --- value vocabularies ------------------------------------------------------------------------

namespace GameModes {
inline constexpr std::string_view Easy = "Easy";
inline constexpr std::string_view Medium = "Medium";
inline constexpr std::string_view Hard = "Hard";
inline constexpr std::string_view All[] = {Easy, Medium, Hard};
// True for "Easy", "Medium" and "Hard"; any other stored value (the empty one included) leaves the
// readers at their defaults.
bool IsKnown(std::string_view mode);
// The "MaxLaps" written together with a mode: 2, 2, 3; 0 for an unknown mode.
int32_t MaxLapsFor(std::string_view mode);
}  // namespace GameModes

namespace ControlModes {
inline constexpr std::string_view Buttons = "Buttons";
inline constexpr std::string_view WheelSteer = "WheelSteer";
inline constexpr std::string_view Accel = "Accel";
inline constexpr std::string_view All[] = {Buttons, WheelSteer, Accel};
}  // namespace ControlModes

// The funds store's balance of the player's money.
inline constexpr std::string_view MoneyBalance = "mymoney";

// --- fixed keys (name, absent value) ---------------------------------------------------------

// Difficulty: a GameModes value. Written by the menu's difficulty toggles.
inline constexpr StringKey GameMode{"GameMode", "", {GameModes::All}};
// Laps of the chosen difficulty (GameModes::MaxLapsFor); written with GameMode, read by nobody.
inline constexpr IntKey MaxLaps{"MaxLaps", 0};
// Index of the car that races (menu car list order).
inline constexpr IntKey CurrentCar{"CurrentCar", 0};  // readers check it against their car list
// Selected level number; the menu overwrites it at every start with its last level entry.
inline constexpr IntKey CurrentLevelNumber{"CurrentLevelNumber", 0, {0, 8}};
// Highest unlocked level: level L can be chosen when L <= value. Never lowered.
inline constexpr IntKey CurrentLevelUnlocked{"CurrentLevelUnlocked", 0, {0}};
// A ControlModes value; empty until the menu seeds ControlModeSeed. The race counts an empty
// value as WheelSteer.
inline constexpr StringKey ControlMode{"ControlMode", "", {ControlModes::All}};
// 0: sound on; non-zero: all sound muted.
inline constexpr IntKey AudioActive{"AudioActive", 0};
// 0: music plays; non-zero: music muted.
inline constexpr IntKey MusicActive{"MusicActive", 0};
// 0: the phone vibrates on the player's collisions; non-zero: no vibration. The car reads an
// absent key as 0 (get()); the menu reads it with VibrationMenuDefault (its toggle shows off).
inline constexpr IntKey VibrationActive{"VibrationActive", 0};
inline constexpr int32_t VibrationMenuDefault = 1;
// Rendering quality 0-3. Absent: 2 (existence decides, not the value).
inline constexpr IntKey QualitySettings{"QualitySettings", 2};  // the menu ignores a level outside 0-3
// Steering-response factor of the settings slider (0.25 to 2). A stored 0 (also absent) is
// replaced by AxleSteerConSeed at menu start.
inline constexpr float AxleSteerConMin = 0.25f, AxleSteerConMax = 2.0f;
inline constexpr FloatKey AxleSteerCon{"AxleSteerCon", 0.0f, {AxleSteerConMin, AxleSteerConMax}};
inline constexpr float AxleSteerConSeed = 1.0f;
// Vsync: 1 on (also absent), 0 off; applied by the window at the end of the frame it changes.
inline constexpr IntKey Vsync{WindowKeys::Vsync, 1};
// 1: a frame-rate counter in the screen's corner; 0 or absent: none.
inline constexpr IntKey ShowFps{WindowKeys::ShowFps, 0};
// 1 (also absent): the ghost of the level's best lap drives along; 0: no ghost.
inline constexpr IntKey ShowGhost{"ShowGhost", 1};
// Running total of reward points.
inline constexpr IntKey AllTimeScore{"AllTimeScore", 0, {0}};
// One-time reward flags: 1 once the button was used.
inline constexpr IntKey RewardFacebook{"facebook", 0};
inline constexpr IntKey RewardDeveloper{"developer", 0};
inline constexpr IntKey RewardYoutube{"youtube", 0};
inline constexpr IntKey RewardTwitter{"twitter", 0};
inline constexpr IntKey RewardRate{"RateDialog", 0};

// Seeds the menu writes at start (see the menu's start-up code for the exact conditions).
inline constexpr std::string_view ControlModeSeed = ControlModes::Buttons;
inline constexpr int32_t QualitySeed = 2;
// The menu seeds the first texture of both kinds as owned for the cars at list positions below
// this (or all cars when the list is shorter).
inline constexpr int SeededTextureCars = 10;

// --- composed keys -----------------------------------------------------------------------------
// Numbers are appended in decimal; a negative number (only from damaged data) gives a harmless key
// such as "BestTime-1" rather than a crash.

// 1: car i is owned (only the value 1 counts). "BoughtCar0" is seeded 1 at every menu start.
ComposedKey<int32_t> BoughtCar(int car);
// Upgrade levels of car i, 0.0 to 1.0 in steps of 0.2 (five purchases add up to exactly 1.0).
ComposedKey<float> CarSpeed(int car);
ComposedKey<float> CarBraking(int car);
ComposedKey<float> CarSteering(int car);
// Best time on level L in seconds; 0.0 means none yet.
ComposedKey<float> BestTime(int level);
// The ghost of the best lap on level L (GhostLap::Encode's text), written in the same frame, and
// so the same commit, as "BestTime"+L; "" means none.
ComposedKey<std::string> GhostLap(int level);
// Best (lowest) finishing position on level L; 0 means none yet.
ComposedKey<int32_t> PlayerRank(int level);
// Stars earned on level L, 0-3. Never lowered.
ComposedKey<int32_t> LevelStar(int level);
// Index of the body / tire texture applied to the car named `carName`.
ComposedKey<int32_t> BodyTexture(std::string_view carName);
ComposedKey<int32_t> TireTexture(std::string_view carName);
// Non-zero: body / tire texture k of that car is owned.
ComposedKey<int32_t> BodyTextureOwned(std::string_view carName, int k);
ComposedKey<int32_t> TireTextureOwned(std::string_view carName, int k);

// --- the table, for tools and checks ------------------------------------------------------------

enum class KeyType { Int, Float, String };
struct KeyInfo {
    std::string_view name;
    KeyType type;
};
// Every fixed key above, in the order they are declared.
std::span<const KeyInfo> FixedKeys();
// Prefixes and suffixes of the composed keys ("BoughtCar", ..., "bodyTexture", "tireTexture").
std::span<const std::string_view> ComposedKeyParts();

}  // namespace lap::game::Keys
