/*
 * Pins down how the game's saved keys are spelled, typed, defaulted and checked against their
 * ranges. Each key reads and writes whichever PrefStore is current, so tests that touch values
 * first create a store and then a CurrentStore guard for it. A value can be written through the
 * key and read back from the store by its raw name, or planted in the store and read through the
 * key. The last test plants damaged values this way and follows each one through the read, the log
 * and the store.
 */
#include "game/state/Keys.h"

#include "platform/core/Log.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>

namespace lap::game {
namespace {

// A composed key's name is the spelling under which its value is saved, so changing how the parts
// join would make existing values read as absent. Indexes are neither padded nor separated, and
// for textures the car's name comes first: "Rally GT" with index 11 gives "Rally GTtireTexture11".
TEST(Keys, ComposedKeysConcatenateWithoutSeparator) {
    struct Case {
        std::string name;
        const char* expected;
    };
    // Each name is copied into a std::string, so a row does not depend on the lifetime of the
    // temporary key object that produced it.
    const Case cases[] = {
        {std::string(Keys::BestTime(3).name()), "BestTime3"},
        {std::string(Keys::BestTime(8).name()), "BestTime8"},
        {std::string(Keys::PlayerRank(0).name()), "PlayerRank0"},
        {std::string(Keys::LevelStar(7).name()), "LevelStar7"},
        {std::string(Keys::BoughtCar(0).name()), "BoughtCar0"},
        {std::string(Keys::CarSpeed(12).name()), "CarSpeed12"},
        {std::string(Keys::CarBraking(1).name()), "CarBraking1"},
        {std::string(Keys::CarSteering(10).name()), "CarSteering10"},
        {std::string(Keys::BodyTexture("Rally GT").name()), "Rally GTbodyTexture"},
        {std::string(Keys::TireTexture("Rally GT").name()), "Rally GTtireTexture"},
        {std::string(Keys::BodyTextureOwned("Rally GT", 0).name()), "Rally GTbodyTexture0"},
        {std::string(Keys::TireTextureOwned("Rally GT", 11).name()), "Rally GTtireTexture11"},
        {std::string(Keys::GhostLap(5).name()), "GhostLap5"},
        {std::string(Keys::BestTime(-1).name()), "BestTime-1"},  // damaged level number: a harmless key
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, c.expected);
}

// The comparison goes by position as well as by content, so a key added to FixedKeys needs a row
// at the same place in this table.
TEST(Keys, FixedKeysHaveTheSavedNamesAndTypes) {
    using T = Keys::KeyType;
    const std::pair<const char*, T> expected[] = {
        {"GameMode", T::String},       {"MaxLaps", T::Int},       {"CurrentCar", T::Int},
        {"CurrentLevelNumber", T::Int}, {"CurrentLevelUnlocked", T::Int}, {"ControlMode", T::String},
        {"AudioActive", T::Int},       {"MusicActive", T::Int},   {"VibrationActive", T::Int},
        {"QualitySettings", T::Int},   {"AxleSteerCon", T::Float}, {"AllTimeScore", T::Int},
        {"facebook", T::Int},          {"developer", T::Int},     {"youtube", T::Int},
        {"twitter", T::Int},           {"RateDialog", T::Int},    {"Vsync", T::Int},
        {"ShowFps", T::Int},           {"ShowGhost", T::Int},
    };
    const auto keys = Keys::FixedKeys();
    // An ASSERT rather than an EXPECT: the loop below indexes the expected table by the size of
    // keys, and would run past its end if keys were longer.
    ASSERT_EQ(keys.size(), std::size(expected));
    std::set<std::string_view> seen;
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].name, expected[i].first);
        EXPECT_EQ(keys[i].type, expected[i].second) << keys[i].name;
        // The second member of insert's result is false when the name was already in the set,
        // which is how a repeated name shows up.
        EXPECT_TRUE(seen.insert(keys[i].name).second) << "duplicate " << keys[i].name;
        // Balances live in the same store under names with this prefix, so a key that began with
        // it could overwrite a balance.
        EXPECT_FALSE(keys[i].name.starts_with(FundsStore::kKeyPrefix)) << keys[i].name;
    }
    for (std::string_view part : Keys::ComposedKeyParts())
        EXPECT_FALSE(part.starts_with(FundsStore::kKeyPrefix)) << part;
}

TEST(Keys, AbsentValuesAndExplicitDefaults) {
    PrefStore store;
    // Keys take no store argument, so this guard has to exist before the first read. Declared
    // after the store, it is also destroyed before it.
    test::CurrentStore current(store);
    EXPECT_EQ(Keys::QualitySettings.get(), 2);
    EXPECT_EQ(Keys::VibrationActive.get(), 0);  // the car: vibration on
    // A default passed to get replaces the key's own default, but only while the key is absent.
    // Once 0 is stored below, the same call returns 0 and not 1.
    EXPECT_EQ(Keys::VibrationActive.get(Keys::VibrationMenuDefault), 1);  // the menu: toggle off
    EXPECT_EQ(Keys::ControlMode.get(), "");
    EXPECT_EQ(Keys::AxleSteerCon.get(), 0.0f);
    EXPECT_EQ(Keys::BestTime(2).get(), 0.0f);
    EXPECT_FALSE(Keys::GameMode.exists());

    Keys::QualitySettings.set(0);  // existence decides, not the value
    EXPECT_EQ(Keys::QualitySettings.get(), 0);
    Keys::VibrationActive.set(0);
    EXPECT_EQ(Keys::VibrationActive.get(Keys::VibrationMenuDefault), 0);
    // The string replaces the 0 stored under this name a few lines up, so the next read falls back
    // to the default 2 and not to the earlier 0.
    store.SetString("QualitySettings", "high");  // damaged type: read as absent
    EXPECT_EQ(Keys::QualitySettings.get(), 2);

    Keys::BodyTextureOwned("Van", 3).set(1);
    EXPECT_EQ(store.GetInt("VanbodyTexture3"), 1);
    Keys::CarSpeed(4).set(0.4f);
    EXPECT_EQ(store.GetFloat("CarSpeed4"), 0.4f);
    Keys::CarSpeed(4).remove();
    EXPECT_FALSE(store.HasKey("CarSpeed4"));
}

// The menu reads the displayed car's three upgrade levels and writes "CurrentCar" every frame; the
// car reads "AxleSteerCon" every frame while touch steering runs. None of it may allocate.
TEST(Keys, PerFrameReadsAndWritesDoNotAllocate) {
    PrefStore store;
    test::CurrentStore current(store);
    // The values run through 0, 0.2, 0.4, 0.6 and 0.8, which stay inside the 0 to 1 upgrade range.
    // A value above 1 would read as 0 and take the warning path instead of the normal one.
    for (int car = 0; car < 12; ++car) Keys::CarSpeed(car).set(0.2f * static_cast<float>(car % 5));
    Keys::AxleSteerCon.set(1.0f);
    // Stored once before counting starts, so the loop measures overwriting an existing entry and
    // not the first insertion.
    Keys::CurrentCar.set(11);

    // Created after the setup, so that the writes above are not counted.
    lap::testing::CountAllocations count;
    float sum = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
        const int car = frame % 12;
        // Only the speed keys were stored; the braking and steering keys are absent, so the loop
        // covers lookups that miss as well as lookups that hit.
        sum += Keys::CarSpeed(car).get() + Keys::CarBraking(car).get() + Keys::CarSteering(car).get();
        sum += Keys::AxleSteerCon.get();
        Keys::CurrentCar.set(11);
    }
    // Stopped before the checks, so nothing the test framework allocates can reach the count.
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    // Shows that the reads returned the stored values. Steering adds 1.0 in each of 100 frames,
    // and the speeds add 8 full rounds of 4.2 plus 1.2 for cars 0 to 3, about 134.8 in all. If
    // either group read as 0, the sum would be at most 100.
    EXPECT_GT(sum, 100.0f);
}

TEST(Keys, GameModeVocabulary) {
    struct Case {
        const char* mode;
        bool known;
        int32_t laps;
    };
    // Matching is exact and case-sensitive: "easy" is as unknown as "Expert". An unknown mode gets
    // 0 laps, a count that no known mode has.
    const Case cases[] = {{"Easy", true, 2}, {"Medium", true, 2}, {"Hard", true, 3},
                          {"", false, 0},    {"easy", false, 0},  {"Expert", false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Keys::GameModes::IsKnown(c.mode), c.known) << c.mode;
        EXPECT_EQ(Keys::GameModes::MaxLapsFor(c.mode), c.laps) << c.mode;
    }
}

}  // namespace
}  // namespace lap::game

namespace lap::game {
namespace {

// A right-typed but impossible stored value reads as the key's default, is logged once however
// often it is read (some keys are read every frame), and stays stored until the game writes the key.
TEST(Keys, StoredValuesOutsideTheirRangeReadAsTheDefaultLoggedOnce) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(PrefStore&)> store;       // puts the value in the store as a damaged save would
        std::function<bool()> readsAsDefault;        // reads the key (three times) and checks the result
        std::function<bool(const PrefStore&)> kept;  // the stored value is still there, untouched
        // The name the log line has to quote, and the one used to plant and re-read the raw value.
        std::string key;
        bool logged;
    };
    // The inner lambdas capture by value because they are called from the table long after this
    // helper's parameters are gone.
    const auto floatCase = [&](const char* name, std::string key, float stored, std::function<float()> read, float expected,
                               bool logged) {
        return Case{name, [=](PrefStore& s) { s.SetFloat(key, stored); },
                    [=] {
                        bool ok = true;
                        // Compares bit patterns because == is false for two NaNs and true for 0.0
                        // and -0.0. The key is read three times so that a warning repeated on each
                        // read would show in the log count.
                        for (int i = 0; i < 3; ++i) ok = ok && std::bit_cast<uint32_t>(read()) == std::bit_cast<uint32_t>(expected);
                        return ok;
                    },
                    [=](const PrefStore& s) { return std::bit_cast<uint32_t>(s.GetFloat(key)) == std::bit_cast<uint32_t>(stored); },
                    key, logged};
    };
    const auto intCase = [&](const char* name, std::string key, int32_t stored, std::function<int32_t()> read, int32_t expected,
                             bool logged) {
        return Case{name, [=](PrefStore& s) { s.SetInt(key, stored); },
                    [=] { return read() == expected && read() == expected && read() == expected; },
                    [=](const PrefStore& s) { return s.GetInt(key) == stored; }, key, logged};
    };
    const auto stringCase = [&](const char* name, std::string key, std::string stored, std::function<std::string()> read,
                                std::string expected, bool logged) {
        return Case{name, [=](PrefStore& s) { s.SetString(key, stored); },
                    [=] { return read() == expected && read() == expected && read() == expected; },
                    [=](const PrefStore& s) { return s.GetString(key) == stored; }, key, logged};
    };
    // Damaged rows sit beside valid ones that mark the edge of a range: an upgrade of 1.0 is
    // accepted and 1.4 is not. A steering response of 0 means unset, so it passes silently while
    // 0.1 is reported. Both read as 0, so only the log flag tells these two apart.
    const Case cases[] = {
        floatCase("NaN best time", "BestTime3", nan, [] { return Keys::BestTime(3).get(); }, 0.0f, true),
        floatCase("negative best time", "BestTime3", -12.0f, [] { return Keys::BestTime(3).get(); }, 0.0f, true),
        floatCase("infinite best time", "BestTime3", inf, [] { return Keys::BestTime(3).get(); }, 0.0f, true),
        floatCase("a real best time", "BestTime3", 61.25f, [] { return Keys::BestTime(3).get(); }, 61.25f, false),
        floatCase("NaN steering response", "AxleSteerCon", nan, [] { return Keys::AxleSteerCon.get(); }, 0.0f, true),
        floatCase("steering response above the slider", "AxleSteerCon", 40.0f, [] { return Keys::AxleSteerCon.get(); }, 0.0f, true),
        floatCase("steering response below the slider", "AxleSteerCon", 0.1f, [] { return Keys::AxleSteerCon.get(); }, 0.0f, true),
        floatCase("steering response on the slider", "AxleSteerCon", 2.0f, [] { return Keys::AxleSteerCon.get(); }, 2.0f, false),
        floatCase("unset steering response (0)", "AxleSteerCon", 0.0f, [] { return Keys::AxleSteerCon.get(); }, 0.0f, false),
        floatCase("NaN speed upgrade", "CarSpeed1", nan, [] { return Keys::CarSpeed(1).get(); }, 0.0f, true),
        floatCase("braking upgrade beyond full", "CarBraking1", 1.4f, [] { return Keys::CarBraking(1).get(); }, 0.0f, true),
        floatCase("negative steering upgrade", "CarSteering1", -0.2f, [] { return Keys::CarSteering(1).get(); }, 0.0f, true),
        floatCase("full upgrade", "CarSpeed1", 1.0f, [] { return Keys::CarSpeed(1).get(); }, 1.0f, false),
        stringCase("unknown control mode", "ControlMode", "Joystick", [] { return Keys::ControlMode.get(); }, "", true),
        stringCase("known control mode", "ControlMode", "Accel", [] { return Keys::ControlMode.get(); }, "Accel", false),
        stringCase("unknown difficulty", "GameMode", "Insane", [] { return Keys::GameMode.get(); }, "", true),
        intCase("stars above 3", "LevelStar2", 9, [] { return Keys::LevelStar(2).get(0); }, 0, true),
        intCase("negative rank", "PlayerRank2", -3, [] { return Keys::PlayerRank(2).get(); }, 0, true),
        intCase("negative unlock", "CurrentLevelUnlocked", -1, [] { return Keys::CurrentLevelUnlocked.get(0); }, 0, true),
        intCase("level beyond the last", "CurrentLevelNumber", 99, [] { return Keys::CurrentLevelNumber.get(); }, 0, true),
        intCase("negative reward points", "AllTimeScore", -100, [] { return Keys::AllTimeScore.get(0); }, 0, true),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each row. "BestTime3" is damaged in three rows and each expects its
        // own warning, so the once-only rule cannot be remembered by key name for the whole
        // process.
        PrefStore store;
        test::CurrentStore current(store);
        c.store(store);
        // Capturing starts after the bad value is planted, so only messages from the reads are
        // counted.
        LogCapture log;
        EXPECT_TRUE(c.readsAsDefault());
        // The quotes are part of the search text, so "CarSpeed1" would not match a message about
        // "CarSpeed12".
        EXPECT_EQ(log.count("\"" + c.key + "\""), c.logged ? 1 : 0) << log.text();
        // Reading must not repair the save: the damaged value is still there after the three
        // reads.
        EXPECT_TRUE(c.kept(store));
    }
}

}  // namespace
}  // namespace lap::game
