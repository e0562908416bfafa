#include "game/state/SaveErase.h"

#include "game/state/Keys.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

namespace lap::game {
namespace {

// One run of the game over the save in `dir`: opens it, makes it current, and at the end commits
// and "quits" (the running funds store goes with the process).
struct GameRun {
    PrefStore store;
    test::CurrentStore current;
    explicit GameRun(const test::TempDir& dir) : store(SqlitePrefBackend::Open(dir.path())), current(store) {
        FundsStore::Configure(FundsConfig::BuiltIn());
    }
    ~GameRun() { store.CommitAndFlush(); }
};

void PlaySomeGame() {
    Keys::GameMode.set(Keys::GameModes::Hard);
    Keys::CurrentLevelUnlocked.set(4);
    Keys::RewardYoutube.set(1);
    Keys::BestTime(2).set(61.5f);
    FundsStore::Current().increaseBalance(Keys::MoneyBalance, 2500);  // 5000 + 2500
}

TEST(SaveErase, EraseSavedProgressReturnsToTheFirstRunState) {
    test::TempDir dir;
    {
        GameRun run(dir);
        PlaySomeGame();
    }
    {
        GameRun run(dir);
        ASSERT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), 7500);
        EraseSavedProgress();
        EXPECT_EQ(run.store.size(), 0u);
        // The next use of the funds store starts from the configured starting balance.
        EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), 5000);
    }
    GameRun run(dir);
    EXPECT_EQ(run.store.size(), 0u);
    EXPECT_EQ(Keys::CurrentLevelUnlocked.get(), 0);
    EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), 5000);
}

TEST(SaveErase, DeleteAllKeepsTheBalanceAcrossAQuit) {
    for (bool usedFundsBefore : {true, false}) {
        SCOPED_TRACE(usedFundsBefore ? "balance changed in this run" : "balance only stored");
        test::TempDir dir;
        {
            GameRun run(dir);
            PlaySomeGame();
        }
        {
            GameRun run(dir);
            if (usedFundsBefore) FundsStore::Current().increaseBalance(Keys::MoneyBalance, 1000);
            DeleteAllKeepBalance();
            EXPECT_FALSE(Keys::RewardYoutube.exists());  // the reward buttons are enabled again
            EXPECT_FALSE(Keys::CurrentLevelUnlocked.exists());
            EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), usedFundsBefore ? 8500 : 7500);
        }  // quit before any further money change
        GameRun run(dir);
        EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), usedFundsBefore ? 8500 : 7500);
        EXPECT_EQ(run.store.size(), 1u);  // only the balance
    }
}

}  // namespace
}  // namespace lap::game
