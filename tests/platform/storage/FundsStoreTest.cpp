/*
 * Checks the balance store and the configuration that gives its starting amounts. A balance is
 * looked up in the PrefStore under "funds:" plus its name, falls back to the configured amount
 * when nothing usable is stored, and is written back when it changes. Some tests build a
 * FundsStore directly over a local PrefStore; others go through the static Configure, Current,
 * Persist and Discard. That static state outlives a test, so those tests put the built-in
 * configuration back at the end.
 */
#include "platform/storage/FundsStore.h"

#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/RecordingPrefBackend.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

#include <limits>

namespace lap {
namespace {

// Builds a configuration with one named balance. Any other name gets others, so Config(5000, 7)
// starts "mymoney" at 5000 and "gems" at 7.
FundsConfig Config(int32_t money, int32_t others = 0) {
    FundsConfig c;
    c.startingBalances["mymoney"] = money;
    c.defaultStartingBalance = others;
    return c;
}

// Two cases probe the arithmetic itself. kMax - 10 + 100 does not fit in 32 bits and must stop at
// kMax, and the most negative delta has no positive counterpart in int32_t, so it cannot simply be
// negated to get the amount spent.
TEST(FundsStore, IncreaseClampsAtZeroAndAtTheIntLimit) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        int32_t start, delta, expected;
    };
    const Case cases[] = {
        {"-500 from 300", 300, -500, 0},
        {"spend exactly all", 3000, -3000, 0},
        {"spend part", 5000, -1500, 3500},
        {"prize", 0, 1200, 1200},
        {"zero", 42, 0, 42},
        {"past the largest int", kMax - 10, 100, kMax},
        {"most negative delta", 10, std::numeric_limits<int32_t>::min(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefStore prefs;
        FundsStore funds(prefs, Config(0));
        funds.setBalance("mymoney", c.start);
        EXPECT_EQ(funds.increaseBalance("mymoney", c.delta), c.expected);
        EXPECT_EQ(funds.balance("mymoney"), c.expected);
        // The default is -1 because balances stop at 0: a missing key then cannot pass for a
        // stored 0 in the cases that end there.
        EXPECT_EQ(prefs.GetInt("funds:mymoney", -1), c.expected);  // persisted through the store
    }
}

// Reading must leave the key absent, so that a later change of the configured amount still reaches
// a player who never earned or spent. The first change, 5000 - 3000, is what stores 2000.
TEST(FundsStore, NeverStoredBalanceStartsFromConfigAndIsNotWrittenByReading) {
    PrefStore prefs;
    FundsStore funds(prefs, Config(5000, 7));
    EXPECT_EQ(funds.balance("mymoney"), 5000);
    EXPECT_EQ(funds.balance("gems"), 7);
    EXPECT_FALSE(prefs.HasKey("funds:mymoney"));
    funds.increaseBalance("mymoney", -3000);
    EXPECT_EQ(prefs.GetInt("funds:mymoney"), 2000);
}

TEST(FundsStore, StoredBalanceWinsOverConfigAndBadStoredValueIsReported) {
    PrefStore prefs;
    prefs.SetInt("funds:mymoney", 123);
    prefs.SetString("funds:gems", "lots");
    // Capture starts before the store is built, so the report is caught whether the bad value is
    // noticed on construction or on the first read.
    LogCapture log;
    FundsStore funds(prefs, Config(5000, 9));
    EXPECT_EQ(funds.balance("mymoney"), 123);
    EXPECT_EQ(funds.balance("gems"), 9);
    EXPECT_TRUE(log.contains("funds:gems")) << log.text();
}

// The game never stores a negative balance (every change clamps at 0), so one comes only from a
// damaged save: it starts from the configured amount, is said once, and is kept until a change.
TEST(FundsStore, NegativeStoredBalanceStartsFromConfigUntilTheGameWritesIt) {
    PrefStore prefs;
    prefs.SetInt("funds:mymoney", -7400);
    LogCapture log;
    FundsStore funds(prefs, Config(5000));
    EXPECT_EQ(funds.balance("mymoney"), 5000);
    EXPECT_EQ(funds.balance("mymoney"), 5000);
    // Two reads above, one log line: the report is not repeated each time the balance is asked
    // for.
    EXPECT_EQ(log.count("funds:mymoney"), 1) << log.text();
    EXPECT_EQ(prefs.GetInt("funds:mymoney"), -7400);
    // The change starts from the configured amount, 5000 + 1200 = 6200. Starting from the stored
    // -7400 would give -6200 and clamp to 0.
    EXPECT_EQ(funds.increaseBalance("mymoney", 1200), 6200);
    EXPECT_EQ(prefs.GetInt("funds:mymoney"), 6200);
}

TEST(FundsStore, RunningStoreSurvivesDeleteAllAndPersistWritesItBack) {
    // The test and the backend share this Disk, so the test can see what a Commit really wrote,
    // separately from what PrefStore holds in memory.
    auto disk = std::make_shared<RecordingPrefBackend::Disk>();
    PrefStore prefs(std::make_unique<RecordingPrefBackend>(disk));
    test::CurrentStore current(prefs);
    FundsStore::Configure(Config(5000));
    FundsStore::Current().increaseBalance("mymoney", 700);
    prefs.Commit();
    ASSERT_EQ(disk->values.at("funds:mymoney").i, 5700);

    prefs.DeleteAll();
    EXPECT_EQ(FundsStore::Current().balance("mymoney"), 5700);  // the running balance stays
    EXPECT_FALSE(prefs.HasKey("funds:mymoney"));                  // ... but its stored copy is gone
    // Persist puts the running balance back into the emptied store before the commit. The last
    // recorded write therefore carries the clear, and the disk still ends up with 5700.
    FundsStore::Current().Persist();
    prefs.Commit();
    EXPECT_TRUE(disk->writes.back().clearAll);
    EXPECT_EQ(disk->values.at("funds:mymoney").i, 5700);

    // Discard: the next running store reads the store again, and the config for what is not there.
    prefs.DeleteAll();
    FundsStore::Discard();
    // 5000 rather than 5700 shows that the old running balance is gone. Without Discard it would
    // have survived this DeleteAll as it did the first one.
    EXPECT_EQ(FundsStore::Current().balance("mymoney"), 5000);
    FundsStore::Configure(FundsConfig::BuiltIn());
}

// Changing the current PrefStore is enough to get a new running store, with no Discard in between:
// the first ends at 100 + 1 = 101 in a, and the second reads 9 from b.
TEST(FundsStore, NewCurrentPrefStoreGivesNewRunningStore) {
    FundsStore::Configure(Config(100));
    PrefStore a;
    PrefStore b;
    b.SetInt("funds:mymoney", 9);
    {
        test::CurrentStore current(a);
        FundsStore::Current().increaseBalance("mymoney", 1);
        EXPECT_EQ(a.GetInt("funds:mymoney"), 101);
    }
    PrefStore::SetCurrent(&b);
    EXPECT_EQ(FundsStore::Current().balance("mymoney"), 9);
    // b is a local, so the current pointer must be cleared and the running store built over b
    // dropped before the test returns. Later tests would otherwise reach a destroyed PrefStore.
    PrefStore::SetCurrent(nullptr);
    FundsStore::Discard();
    FundsStore::Configure(FundsConfig::BuiltIn());
}

// Compares the file with BuiltIn() instead of fixed numbers, so changing the amounts means
// changing both places together.
TEST(FundsConfig, ShippedFileLoadsAndMatchesTheBuiltInAmounts) {
    const FundsConfig::Loaded loaded = FundsConfig::Load(FundsConfig::DefaultFile());
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.config.startingBalance("mymoney"), FundsConfig::BuiltIn().startingBalance("mymoney"));
    EXPECT_EQ(loaded.config.defaultStartingBalance, FundsConfig::BuiltIn().defaultStartingBalance);
}

// A rejected file must still yield a usable configuration, and its error must name both the file
// and the offending field. Wrong types are not converted: 50.5 and "5000" are refused, as is
// 3000000000, which is above the int32_t limit. A misspelt key is an error too, not silently
// ignored.
TEST(FundsConfig, BadFilesGiveBuiltInAmountsAndNameTheField) {
    struct Case {
        const char* name;
        const char* json;
        const char* mentions;
    };
    const Case cases[] = {
        {"not json", "{ funds: ", "not valid JSON"},
        {"array", "[1, 2]", "top level"},
        {"no funds", "{\"money\": 1}", "\"funds\""},
        {"funds not object", "{\"funds\": 5}", "\"funds\""},
        {"negative", "{\"funds\": {\"startingBalances\": {\"mymoney\": -5}}}", "funds.startingBalances.mymoney"},
        {"fraction", "{\"funds\": {\"startingBalances\": {\"mymoney\": 50.5}}}", "funds.startingBalances.mymoney"},
        {"string amount", "{\"funds\": {\"startingBalances\": {\"mymoney\": \"5000\"}}}", "funds.startingBalances.mymoney"},
        {"too large", "{\"funds\": {\"startingBalances\": {\"mymoney\": 3000000000}}}", "2147483647"},
        {"typo", "{\"funds\": {\"startingBalance\": {\"mymoney\": 10}}}", "funds.startingBalance"},
        {"bad default", "{\"funds\": {\"defaultStartingBalance\": true}}", "funds.defaultStartingBalance"},
        {"empty name", "{\"funds\": {\"startingBalances\": {\"\": 10}}}", "empty balance name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FundsConfig::Loaded loaded = FundsConfig::Parse(c.json, "cfg.json");
        EXPECT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error.find("cfg.json"), std::string::npos) << loaded.error;
        EXPECT_NE(loaded.error.find(c.mentions), std::string::npos) << loaded.error;
        EXPECT_EQ(loaded.config.startingBalance("mymoney"), FundsConfig::BuiltIn().startingBalance("mymoney"));
    }
    const FundsConfig::Loaded good =
        FundsConfig::Parse("{\"funds\": {\"startingBalances\": {\"mymoney\": 10, \"gems\": 2}, \"defaultStartingBalance\": 1}}", "x");
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.config.startingBalance("mymoney"), 10);
    EXPECT_EQ(good.config.startingBalance("gems"), 2);
    // "other" is not listed in the file, so it takes defaultStartingBalance, which is 1 here.
    EXPECT_EQ(good.config.startingBalance("other"), 1);

    // A file that cannot be read is reported through the same error field, with its path.
    const FundsConfig::Loaded missing = FundsConfig::Load("/nonexistent/lapline/storage.json");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("/nonexistent/lapline/storage.json"), std::string::npos);
}

}  // namespace
}  // namespace lap
