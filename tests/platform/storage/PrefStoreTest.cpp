/*
 * Drives PrefStore through its typed set, get and delete calls and checks what reaches the backend
 * at a commit. Setters change memory at once and mark the key; Commit turns the marks into one
 * change set, and a failed commit keeps them for the next try. Recorded joins a store to a
 * recording backend whose Disk is shared with the test, which can inspect past writes or make new
 * ones fail. NullBackend serves the allocation count, and the last test uses the static
 * PlayerPrefs calls, which act on whichever store is current.
 */
#include "platform/storage/PrefStore.h"

#include "platform/core/Log.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/RecordingPrefBackend.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace lap {
namespace {

using Disk = RecordingPrefBackend::Disk;

// A store with a recording backend already attached. `disk` is shared with that backend, so a test
// can change its flags and read its contents although the store owns the backend itself.
struct Recorded {
    std::shared_ptr<Disk> disk = std::make_shared<Disk>();
    PrefStore store;
    Recorded() {
        store.Attach(std::make_unique<RecordingPrefBackend>(disk));
        // With no waiting time after a failure, each Commit reaches the backend. A positive
        // interval would make repeated commits return Postponed instead of Failed.
        store.setRetryInterval(0.0);
    }
};

TEST(PrefStore, ReadsAbsentValueForMissingKeyOrOtherType) {
    PrefStore s;
    s.SetInt("i", 7);
    s.SetFloat("f", 2.5f);
    s.SetString("s", "Easy");
    struct Case {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asString;
    };
    // Reads with defaults -1 / -1.5 / "none": only the stored type gives the stored value.
    const Case cases[] = {
        {"i", 7, -1.5f, "none"},
        {"f", -1, 2.5f, "none"},
        {"s", -1, -1.5f, "Easy"},
        {"missing", -1, -1.5f, "none"},
        {"I", -1, -1.5f, "none"},  // keys are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.GetInt(c.key, -1), c.asInt);
        EXPECT_EQ(s.GetFloat(c.key, -1.5f), c.asFloat);
        EXPECT_EQ(s.GetString(c.key, "none"), c.asString);
    }
    // Without a default argument, a missing key reads as 0, 0.0f or the empty string.
    EXPECT_EQ(s.GetInt("missing"), 0);
    EXPECT_EQ(s.GetFloat("missing"), 0.0f);
    EXPECT_EQ(s.GetString("missing"), "");
    EXPECT_TRUE(s.HasKey("i"));
    EXPECT_TRUE(s.HasKey("f"));
    EXPECT_TRUE(s.HasKey("s"));
    EXPECT_FALSE(s.HasKey("I"));
}

TEST(PrefStore, WriteOfAnotherTypeReplacesTheValue) {
    PrefStore s;
    // The long string needs heap storage in the usual std::string implementations, so the switch
    // to an int also covers giving that storage up.
    s.SetString("k", "a long string that does not fit in place");
    s.SetInt("k", 3);
    EXPECT_EQ(s.TypeOf("k"), PrefType::Int);
    EXPECT_EQ(s.GetInt("k"), 3);
    EXPECT_EQ(s.GetString("k", "x"), "x");
    // FindString gives a null pointer for a key of another type, so callers have to test the
    // result before using it.
    EXPECT_EQ(s.FindString("k"), nullptr);
    s.SetFloat("k", 1.0f);
    EXPECT_EQ(s.GetInt("k", -1), -1);
    EXPECT_EQ(s.GetFloat("k"), 1.0f);
    // Three writes of three types still leave one entry: the type belongs to the value and is not
    // part of the key.
    EXPECT_EQ(s.size(), 1u);
}

TEST(PrefStore, DeleteKeyAndDeleteAll) {
    // With a backend the store also has to remember deleted keys until the commit, so both
    // variants run to show that this bookkeeping doesn't show through in reads, size() or ForEach.
    for (bool withBackend : {false, true}) {
        SCOPED_TRACE(withBackend ? "with backend" : "memory only");
        Recorded r;
        PrefStore plain;
        PrefStore& s = withBackend ? r.store : plain;
        s.SetInt("a", 1);
        s.SetString("b", "x");
        s.DeleteKey("a");
        // Deleting a key that was never set is allowed and leaves the size at 1.
        s.DeleteKey("never there");
        EXPECT_FALSE(s.HasKey("a"));
        EXPECT_EQ(s.GetInt("a", 9), 9);
        EXPECT_EQ(s.size(), 1u);
        s.SetInt("a", 2);  // back after a delete in the same frame
        EXPECT_EQ(s.GetInt("a"), 2);
        s.DeleteAll();
        EXPECT_EQ(s.size(), 0u);
        EXPECT_FALSE(s.HasKey("b"));
        // In the backend variant this hands over the clear; afterwards ForEach must still find
        // nothing left behind by the deletes.
        s.Commit();
        int visited = 0;
        s.ForEach([&](std::string_view, const PrefValueView&) { ++visited; });
        EXPECT_EQ(visited, 0);
    }
}

TEST(PrefStore, CommitCarriesExactlyTheChangedAndDeletedKeys) {
    Recorded r;
    PrefStore& s = r.store;
    s.SetInt("keep", 1);
    s.SetInt("gone", 2);
    s.SetFloat("f", 0.5f);
    ASSERT_EQ(s.Commit(), CommitResult::Written);

    s.SetInt("keep", 1);       // unchanged
    s.SetFloat("f", 0.75f);    // changed
    s.SetFloat("f", 0.8f);     // changed twice: one entry
    s.DeleteKey("gone");
    s.SetString("new", "v");
    s.SetInt("temp", 1);       // added and deleted in one frame: a delete of a key the file never had
    s.DeleteKey("temp");
    ASSERT_EQ(s.Commit(), CommitResult::Written);

    ASSERT_EQ(r.disk->writes.size(), 2u);
    const auto& w = r.disk->writes[1];
    // Single deletes are sent as a list of keys; clearAll is kept for DeleteAll.
    EXPECT_FALSE(w.clearAll);
    // "keep" is missing because it was set to the value it already had, and "f" appears once with
    // its last value, 0.8.
    EXPECT_EQ(w.keys, (std::vector<std::string>{"f", "new"}));
    EXPECT_EQ(w.deleted, (std::vector<std::string>{"gone", "temp"}));
    EXPECT_EQ(r.disk->values.count("gone"), 0u);
    EXPECT_EQ(r.disk->values.at("f").f, 0.8f);
    EXPECT_EQ(s.Commit(), CommitResult::NothingToDo);
    EXPECT_EQ(r.disk->writes.size(), 2u);
}

TEST(PrefStore, UnchangedWritesMarkNothing) {
    Recorded r;
    PrefStore& s = r.store;
    // A NaN never equals itself under ==, so a store comparing floats by value would see a change
    // in each frame and write to disk each time.
    const float nan = std::bit_cast<float>(0x7fc00123u);
    s.SetInt("CurrentCar", 3);
    s.SetFloat("f", 0.0f);
    s.SetFloat("n", nan);
    s.SetString("s", "Buttons");
    ASSERT_EQ(s.Commit(), CommitResult::Written);
    for (int frame = 0; frame < 5; ++frame) {
        s.SetInt("CurrentCar", 3);
        s.SetFloat("n", nan);  // the same NaN bit pattern is the same value
        s.SetString("s", "Buttons");
        EXPECT_FALSE(s.hasPendingChanges());
        EXPECT_EQ(s.Commit(), CommitResult::NothingToDo);
    }
    EXPECT_EQ(r.disk->writes.size(), 1u);
    // The opposite case: 0.0f == -0.0f is true, so a comparison by value would lose this change.
    s.SetFloat("f", -0.0f);  // a different bit pattern is a change
    EXPECT_TRUE(s.hasPendingChanges());
}

TEST(PrefStore, DeleteAllIsOneClearFollowedByLaterWrites) {
    Recorded r;
    PrefStore& s = r.store;
    s.SetInt("a", 1);
    s.SetInt("mymoney-like", 5);
    s.Commit();
    s.DeleteAll();
    // The value equals the one from before the DeleteAll, yet it must count as a change: the file
    // is about to be cleared, and skipping the write would lose the key.
    s.SetInt("mymoney-like", 5);  // written back in the same frame
    ASSERT_EQ(s.Commit(), CommitResult::Written);
    const auto& w = r.disk->writes.back();
    EXPECT_TRUE(w.clearAll);
    EXPECT_EQ(w.keys, (std::vector<std::string>{"mymoney-like"}));
    // "a" was not written again, so the clear removed it and one key is left.
    EXPECT_EQ(r.disk->values.size(), 1u);
    EXPECT_EQ(r.disk->values.at("mymoney-like").i, 5);
}

TEST(PrefStore, FailedWriteKeepsValuesLogsOnceAndRetries) {
    Recorded r;
    PrefStore& s = r.store;
    LogCapture log;
    // Refuses writes from here on, so the DeleteAll and the later sets pile up as pending changes.
    r.disk->full = true;
    s.SetInt("a", 1);
    s.DeleteAll();
    s.SetInt("b", 2);
    for (int frame = 0; frame < 10; ++frame) {
        s.SetInt("c", frame);
        EXPECT_EQ(s.Commit(), CommitResult::Failed);
    }
    EXPECT_EQ(log.count("could not save progress"), 1);
    // Ten refusals show that each frame really tried again, while the log line above appears once
    // for the whole run of failures.
    EXPECT_EQ(r.disk->refusedWrites, 10);
    EXPECT_EQ(s.GetInt("b"), 2);
    EXPECT_EQ(s.GetInt("c"), 9);

    r.disk->full = false;
    ASSERT_EQ(s.Commit(), CommitResult::Written);
    EXPECT_TRUE(log.contains("again after 10 failed attempt"));
    const auto& w = r.disk->writes.back();
    EXPECT_TRUE(w.clearAll);  // the pending DeleteAll was not lost
    // "a" was set before the DeleteAll and is gone from memory, so the write that finally succeeds
    // has the clear plus "b" and "c", with "c" at its last value, 9.
    EXPECT_EQ(w.keys, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(r.disk->values.at("c").i, 9);

    // A new run of failures is logged again, once.
    r.disk->full = true;
    // The success in between ended the first run of failures, so these two failed commits add one
    // more line, making 2 in total.
    s.SetInt("c", 100);
    s.Commit();
    s.Commit();
    EXPECT_EQ(log.count("could not save progress"), 2);
}

TEST(PrefStore, RetryIntervalPostponesFrameCommitsButNotForcedOnes) {
    Recorded r;
    LogCapture log;
    PrefStore& s = r.store;
    // An hour is far longer than the test runs, so the interval can't expire by itself between the
    // commits.
    s.setRetryInterval(3600.0);
    r.disk->full = true;
    s.SetInt("a", 1);
    EXPECT_EQ(s.Commit(), CommitResult::Failed);
    r.disk->full = false;
    // The disk has room again, but the failure just before started the interval, so the backend
    // isn't asked. The change stays pending until CommitNow, which ignores the interval.
    EXPECT_EQ(s.Commit(), CommitResult::Postponed);
    EXPECT_TRUE(s.hasPendingChanges());
    EXPECT_EQ(s.CommitNow(), CommitResult::Written);
    EXPECT_EQ(r.disk->values.at("a").i, 1);
}

TEST(PrefStore, AttachLoadsBackendAndEarlierValuesWin) {
    auto disk = std::make_shared<Disk>();
    // Entries are type, int, float and string; the type says which of the three values counts.
    disk->values["loaded"] = {PrefType::String, 0, 0.0f, "from disk"};
    disk->values["both"] = {PrefType::Int, 1, 0.0f, ""};
    PrefStore s;
    s.SetInt("both", 2);
    s.SetInt("early", 3);
    s.Attach(std::make_unique<RecordingPrefBackend>(disk));
    EXPECT_EQ(s.GetString("loaded"), "from disk");
    EXPECT_EQ(s.GetInt("both"), 2);
    ASSERT_EQ(s.Commit(), CommitResult::Written);
    // "loaded" came from the backend and is not a change, so it isn't written back. "both" is,
    // because the earlier value 2 has to replace the 1 on disk.
    EXPECT_EQ(disk->writes.back().keys, (std::vector<std::string>{"both", "early"}));
    EXPECT_EQ(disk->values.at("both").i, 2);
}

TEST(PrefStore, ReplacedStorageGetsEveryKeyAndPendingDeletes) {
    Recorded r;
    PrefStore& s = r.store;
    s.SetInt("a", 1);
    s.SetInt("b", 2);
    s.Commit();
    s.DeleteKey("b");
    s.SetInt("c", 3);
    r.disk->wantsEverything = true;  // e.g. a fresh file replaced a damaged one
    r.disk->values.clear();
    ASSERT_EQ(s.Commit(), CommitResult::Written);
    const auto& w = r.disk->writes.back();
    EXPECT_FALSE(w.clearAll);
    // "a" hasn't changed since the first commit but is sent all the same, as the new storage
    // doesn't have it. The pending delete of "b" goes along instead of being dropped.
    EXPECT_EQ(w.keys, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(w.deleted, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(s.hasPendingChanges());
}

TEST(PrefStore, CommitAndFlushFlushes) {
    Recorded r;
    LogCapture log;
    r.store.SetInt("a", 1);
    EXPECT_EQ(r.store.CommitAndFlush(), CommitResult::Written);
    EXPECT_EQ(r.disk->flushes, 1);
    r.disk->full = true;
    // Nothing was changed since the last commit, so this failure comes from the flush alone and
    // must not be hidden by an empty change set.
    EXPECT_EQ(r.store.CommitAndFlush(), CommitResult::Failed);
    EXPECT_TRUE(log.contains("could not flush saved progress")) << log.text();
}

// Accepts every write and keeps nothing, so only the store's own allocations are counted.
class NullBackend final : public PrefBackend {
public:
    void Load(const LoadSink&) override {}
    // Adds up the changed values handed over, so the test can prove that its loop really wrote
    // something.
    bool Write(const PrefChangeSet& c) override {
        writes += c.changes.size();
        return true;
    }
    const std::string& lastError() const override { return error_; }
    std::string describe() const override { return "null"; }
    size_t writes = 0;

private:
    std::string error_;
};

TEST(PrefStore, ReadsAndUnchangedWritesOfExistingKeysDoNotAllocate) {
    PrefStore s(std::make_unique<NullBackend>());
    s.SetInt("CurrentCar", 2);
    s.SetFloat("AxleSteerCon", 1.0f);
    s.SetString("ControlMode", "Buttons");
    s.SetInt("counter", 0);
    s.Commit();
    s.SetInt("counter", 1);  // the dirty list has grown once
    s.Commit();
    // At 24 characters this key is too long for the in-place buffer of the common std::string
    // implementations, so building a temporary string for a lookup would show up as an allocation.
    const std::string longKey = "someCarNamebodyTexture12";
    s.SetInt(longKey, 1);
    s.Commit();

    // Counting begins after the warm-up commits, because adding new keys and growing internal
    // lists may allocate.
    lap::testing::CountAllocations count;
    int32_t sum = 0;
    for (int frame = 0; frame < 100; ++frame) {
        sum += s.GetInt("CurrentCar");
        sum += static_cast<int32_t>(s.GetFloat("AxleSteerCon"));
        sum += s.FindString("ControlMode") != nullptr ? 1 : 0;
        sum += s.GetInt(longKey);
        s.SetInt("CurrentCar", 2);
        // The value before the loop is 1 and the first frame writes 0, so the write differs from
        // the stored value in each of the 100 frames.
        s.SetInt("counter", frame);  // a changed value of an existing key
        s.Commit();
    }
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    // Each frame adds 2 + 1 + 1 + 1 = 5, which also shows that the reads found their values.
    EXPECT_EQ(sum, 100 * 5);
    // 4 + 1 + 1 changes before the loop, then "counter" changed in each of the 100 frames.
    EXPECT_EQ(static_cast<NullBackend*>(s.backend())->writes, 106u);
}

TEST(PlayerPrefs, WorksOnTheCurrentStoreAndFallsBackToMemory) {
    // The memory store lives as long as the process, so keys left by other tests are cleared
    // first, and again at the end.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("x", 1);  // the process-wide memory store
    {
        PrefStore mine;
        test::CurrentStore current(mine);
        // While `mine` is current the memory store is hidden but not changed; its "x" is readable
        // again after the block.
        EXPECT_FALSE(PlayerPrefs::HasKey("x"));
        PlayerPrefs::SetString("GameMode", "Hard");
        EXPECT_EQ(mine.GetString("GameMode"), "Hard");
        PlayerPrefs::SetFloat("f", 0.25f);
        EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.25f);
        PlayerPrefs::DeleteKey("f");
        EXPECT_FALSE(PlayerPrefs::HasKey("f"));
    }
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
    {
        auto gone = std::make_unique<PrefStore>();
        PrefStore::SetCurrent(gone.get());
        gone.reset();  // a destroyed current store hands over to the memory store
        EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
    }
    PlayerPrefs::DeleteAll();
}

}  // namespace
}  // namespace lap
