// The line that tells the player progress cannot be saved: up while the save's folder cannot be
// used, with the reason the store gives, and gone once saving works again.
#include "content/scenes/SaveNotice.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "platform/storage/StorageSystem.h"
#include "platform/ui/Text.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

namespace lap::content {
namespace {

namespace fs = std::filesystem;

TEST(SaveNotice, ShowsWhyProgressCannotBeSavedUntilItCanAgain) {
    test::TempDir dir;
    const fs::path blocker = dir / "blocker";
    test::WriteFile(blocker, "a file where the save folder should be");
    LogCapture quiet;
    PrefStore store(SqlitePrefBackend::Open(blocker / "lapline"));
    store.setRetryInterval(0.0);
    test::CurrentStore current(store);

    Engine engine;
    engine.AddSystem<StorageSystem>(store);
    engine.RegisterScene({0, "S", [](Scene&) {}, {}});
    SaveNotice* notice = SaveNotice::Create(engine);
    engine.LoadSceneNow(0);
    engine.Frame(1.0f / 60.0f);
    ASSERT_TRUE(notice->strip && notice->line);
    EXPECT_TRUE(notice->strip->activeSelf());
    EXPECT_EQ(notice->line->text, "progress can't be saved: a file is in the way of the save folder");

    // The player makes room: the next frame's commit saves, and the line goes.
    fs::remove(blocker);
    store.SetInt("CurrentCar", 2);
    engine.Frame(1.0f / 60.0f);  // commits at its end
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(store.saveProblem(), "");
    EXPECT_FALSE(notice->strip->activeSelf());
    engine.Shutdown();
}

}  // namespace
}  // namespace lap::content
