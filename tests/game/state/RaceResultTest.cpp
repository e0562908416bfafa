/*
 * Runs WriteRaceResult over a table of finishes and compares what it stored and what it returned
 * with the expected records. Each row fills a fresh store through the keys and the funds store,
 * leaving out the keys it wants absent, and then writes one race result. The checks cover the
 * level's stars, best time and rank, the unlocked level, the balance, and the values to be shown
 * to the player.
 */
#include "game/state/RaceResult.h"

#include "game/state/Keys.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace lap::game {
namespace {

// What is stored before the finish (nullopt / nullptr: the key is absent).
struct Stored {
    std::optional<int> stars;
    std::optional<float> best;
    std::optional<int> rank;
    std::optional<int> unlocked;
    // Three states matter here: a known mode, an empty string that is stored, and nullptr, which
    // leaves the key unwritten. Rows that do not test the mode or the money rely on these
    // defaults.
    const char* mode = "Medium";
    int money = 1000;
};

// The optionals describe the store after the race, where a stored 0 and an absent key are
// different results. The last three fields are compared with the returned RaceRecords instead.
struct Case {
    const char* name;
    Stored before;
    RaceResult race;
    // Stored after (nullopt: still absent).
    std::optional<int> stars;
    std::optional<float> best;
    std::optional<int> rank;
    std::optional<int> unlocked;
    int money;
    bool bestRecorded;
    float shownBest;
    int shownRank;
};

const Case kCases[] = {
    // name                                  before                                   race {L, s, time, prize, rank}     stars best   rank unlocked money rec  shown shownRank
    {"first finish writes every record",     {{}, {}, {}, {}},                        {3, 2, 24.5f, 1200, 1},           2, 24.5f, 1, 4, 2200, true, 24.5f, 1},
    {"first finish with 0 stars stores 0",   {{}, {}, {}, {}},                        {3, 0, 40.0f, 450, 2},            0, 40.0f, 2, {}, 1450, true, 40.0f, 2},
    {"2 stars at level 3, unlocked 3 -> 4",  {1, 30.0f, 2, 3},                        {3, 2, 25.0f, 0, 1},              2, 25.0f, 1, 4, 1000, true, 25.0f, 1},
    {"2 stars, unlocked 5 stays 5",          {1, 30.0f, 2, 5},                        {3, 2, 25.0f, 0, 1},              2, 25.0f, 1, 5, 1000, true, 25.0f, 1},
    {"1 star unlocks nothing",               {0, 30.0f, 2, 3},                        {3, 1, 29.0f, 0, 1},              1, 29.0f, 1, 3, 1000, true, 29.0f, 1},
    {"stored 2 stars unlock on a 1-star run", {2, 30.0f, 1, 2},                       {3, 1, 31.0f, 0, 2},              2, 30.0f, 1, 4, 1000, false, 30.0f, 1},
    {"3 stars kept after a 1-star race",     {3, 20.0f, 1, 4},                        {3, 1, 29.0f, 0, 1},              3, 20.0f, 1, 4, 1000, false, 20.0f, 1},
    {"damaged negative stars replaced",      {-4, 20.0f, 1, 4},                       {3, 0, 29.0f, 0, 1},              0, 20.0f, 1, 4, 1000, false, 20.0f, 1},
    {"stored best 0.0 replaced",             {0, 0.0f, 0, 0},                         {0, 0, 120.0f, 0, 2},             0, 120.0f, 2, 0, 1000, true, 120.0f, 2},
    {"95.0 replaced by 94.9",                {0, 95.0f, 1, 0},                        {0, 0, 94.9f, 0, 1},              0, 94.9f, 1, 0, 1000, true, 94.9f, 1},
    {"95.0 kept against 95.1",               {0, 95.0f, 1, 0},                        {0, 0, 95.1f, 0, 1},              0, 95.0f, 1, 0, 1000, false, 95.0f, 1},
    {"equal time is not a new best",         {0, 95.0f, 1, 0},                        {0, 0, 95.0f, 0, 1},              0, 95.0f, 1, 0, 1000, false, 95.0f, 1},
    {"empty GameMode stores no best time",   {{}, {}, {}, {}, ""},                    {0, 3, 10.0f, 0, 1},              3, {}, 1, 1, 1000, false, 0.0f, 1},
    {"unknown GameMode stores no best time", {{}, 50.0f, {}, {}, "Expert"},           {0, 3, 10.0f, 0, 1},              3, 50.0f, 1, 1, 1000, false, 0.0f, 1},
    {"absent GameMode stores no best time",  {{}, {}, {}, {}, nullptr},               {0, 3, 10.0f, 0, 1},              3, {}, 1, 1, 1000, false, 0.0f, 1},
    {"rank 0 stored is replaced by 2",       {0, 10.0f, 0, 0},                        {0, 0, 11.0f, 0, 2},              0, 10.0f, 2, 0, 1000, false, 10.0f, 2},
    {"rank 1 stored is never replaced",      {0, 10.0f, 1, 0},                        {0, 0, 11.0f, 0, 2},              0, 10.0f, 1, 0, 1000, false, 10.0f, 1},
    {"level 7 with 2 stars unlocks 8",       {0, 0.0f, 0, 7},                         {7, 2, 40.0f, 0, 1},              2, 40.0f, 1, 8, 1000, true, 40.0f, 1},
    {"worked example adds 1200",             {{}, {}, {}, 3, "Medium", 300},          {3, 2, 24.5f, 1200, 1},           2, 24.5f, 1, 4, 1500, true, 24.5f, 1},
    // Impossible stored records (a damaged save) read as "none yet", so they never block a record.
    {"NaN best time is replaced",            {0, std::nanf(""), 1, 0},                {0, 0, 70.0f, 0, 1},              0, 70.0f, 1, 0, 1000, true, 70.0f, 1},
    {"negative best time is replaced",       {0, -5.0f, 1, 0},                        {0, 0, 70.0f, 0, 1},              0, 70.0f, 1, 0, 1000, true, 70.0f, 1},
    {"infinite best time is replaced",       {0, INFINITY, 1, 0},                     {0, 0, 70.0f, 0, 1},              0, 70.0f, 1, 0, 1000, true, 70.0f, 1},
    {"negative rank is replaced",            {0, 10.0f, -1, 0},                       {0, 0, 11.0f, 0, 2},              0, 10.0f, 2, 0, 1000, false, 10.0f, 2},
};

TEST(RaceResult, WriteBackTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PrefStore store;
        // Has to come before the writes below, because the keys and the balance check both rely on
        // this store being the current one.
        test::CurrentStore current(store);
        const int L = c.race.level;
        // Tests whether the optional is filled, not its value, so a row with 0 stars really stores
        // 0 while an empty one leaves the key absent.
        if (c.before.stars) Keys::LevelStar(L).set(*c.before.stars);
        if (c.before.best) Keys::BestTime(L).set(*c.before.best);
        if (c.before.rank) Keys::PlayerRank(L).set(*c.before.rank);
        if (c.before.unlocked) Keys::CurrentLevelUnlocked.set(*c.before.unlocked);
        if (c.before.mode != nullptr) Keys::GameMode.set(c.before.mode);
        FundsStore::Current().setBalance(Keys::MoneyBalance, c.before.money);

        const RaceRecords r = WriteRaceResult(c.race);

        // Takes auto parameters because the keys and their optionals differ in value type.
        // Existence is checked first, since get returns a default for an absent key and could not
        // tell it from a stored 0.
        const auto expectKey = [](const auto& key, const auto& expected) {
            SCOPED_TRACE(std::string(key.name()));
            EXPECT_EQ(key.exists(), expected.has_value());
            if (expected) {
                EXPECT_EQ(key.get(), *expected);
            }
        };
        expectKey(Keys::LevelStar(L), c.stars);
        // Exact float comparison works here because a time is stored and returned unchanged, never
        // computed.
        expectKey(Keys::BestTime(L), c.best);
        expectKey(Keys::PlayerRank(L), c.rank);
        expectKey(Keys::CurrentLevelUnlocked, c.unlocked);
        EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), c.money);
        // Reads the raw entry as well, which shows that the new balance reached the store and not
        // just the running funds object.
        EXPECT_EQ(store.GetInt(FundsStore::KeyFor(Keys::MoneyBalance)), c.money);
        EXPECT_EQ(r.balance, c.money);
        EXPECT_EQ(r.bestTimeRecorded, c.bestRecorded);
        EXPECT_EQ(r.shownBestTime, c.shownBest);
        EXPECT_EQ(r.shownBestRank, c.shownRank);
        // The flag reports a change, not a state: 3 to 4 and absent to 4 give true, while 5
        // staying 5 and absent staying absent give false.
        EXPECT_EQ(r.unlocked, c.unlocked.has_value() && (!c.before.unlocked || *c.unlocked != *c.before.unlocked));
        // Other levels are never touched.
        EXPECT_FALSE(Keys::LevelStar(L + 1).exists());
        EXPECT_FALSE(Keys::BestTime(L + 1).exists());
    }
}

}  // namespace
}  // namespace lap::game
