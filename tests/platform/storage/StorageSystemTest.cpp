#include "platform/storage/StorageSystem.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/RecordingPrefBackend.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

namespace lap {
namespace {

// Writes a counter on chosen frames (Update) and a farewell key when destroyed.
class Writer : public Behaviour {
public:
    int frame = 0;
    int writeEvery = 1;
    void Update() override {
        ++frame;
        PlayerPrefs::SetInt("CurrentCar", 1);  // unchanged after the first frame
        if (frame % writeEvery == 0) PlayerPrefs::SetInt("counter", frame);
    }
    void OnDestroy() override { PlayerPrefs::SetString("farewell", "bye"); }
};

struct EngineRig {
    std::shared_ptr<RecordingPrefBackend::Disk> disk = std::make_shared<RecordingPrefBackend::Disk>();
    PrefStore store{std::make_unique<RecordingPrefBackend>(disk)};
    test::CurrentStore current{store};
    Engine engine;
    Writer* writer = nullptr;
    explicit EngineRig(int writeEvery) {
        engine.AddSystem<StorageSystem>(store);
        engine.RegisterScene({0, "S", [this, writeEvery](Scene& s) {
                                  writer = s.CreateGameObject("w")->AddComponent<Writer>();
                                  writer->writeEvery = writeEvery;
                              }, {}});
        engine.LoadSceneNow(0);
    }
};

TEST(StorageSystem, CommitsAtTheEndOfEveryFrameWithChangesAndOnlyThen) {
    EngineRig rig(/*writeEvery=*/3);
    rig.engine.RunFrames(12);
    // Frame 1 writes CurrentCar; frames 3, 6, 9, 12 write the counter.
    ASSERT_EQ(rig.disk->writes.size(), 5u);
    EXPECT_EQ(rig.disk->writes[0].keys, (std::vector<std::string>{"CurrentCar"}));
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(rig.disk->writes[i].keys, (std::vector<std::string>{"counter"}));
    EXPECT_EQ(rig.disk->values.at("counter").i, 12);  // saved in the frame that wrote it
}

TEST(StorageSystem, BackgroundAndQuitCommitAndFlush) {
    EngineRig rig(/*writeEvery=*/1000);
    rig.engine.RunFrames(2);
    const size_t writes = rig.disk->writes.size();
    PlayerPrefs::SetInt("mid-frame", 1);  // changed outside a frame, then the app is sent away
    rig.engine.SetApplicationPaused(true);
    EXPECT_EQ(rig.disk->writes.size(), writes + 1);
    EXPECT_EQ(rig.disk->flushes, 1);
    rig.engine.SetApplicationPaused(false);
    EXPECT_EQ(rig.disk->flushes, 1);

    rig.engine.Shutdown();  // objects are destroyed first, so their last writes are saved
    EXPECT_EQ(rig.disk->values.at("farewell").str, "bye");
    EXPECT_EQ(rig.disk->flushes, 2);
}

TEST(StorageSystem, SqliteFileHoldsEachCommittedFrame) {
    test::TempDir dir;
    {
        PrefStore store(SqlitePrefBackend::Open(dir.path()));
        test::CurrentStore current(store);
        Engine engine;
        engine.AddSystem<StorageSystem>(store);
        Writer* w = nullptr;
        engine.RegisterScene({0, "S", [&](Scene& s) { w = s.CreateGameObject("w")->AddComponent<Writer>(); }, {}});
        engine.LoadSceneNow(0);
        engine.RunFrames(30);
        auto& backend = *static_cast<SqlitePrefBackend*>(store.backend());
        EXPECT_EQ(backend.stats().transactions, 30u);
        // Read the file with a second store while the game runs: frame 30 is already there.
        PrefStore reader(SqlitePrefBackend::Open(dir.path()));
        EXPECT_EQ(reader.GetInt("counter"), 30);
        engine.Shutdown();
    }
    PrefStore after(SqlitePrefBackend::Open(dir.path()));
    EXPECT_EQ(after.GetString("farewell"), "bye");
}

}  // namespace
}  // namespace lap
