// The game run as the command line runs it, headless: quitting at any moment of the boot splash
// ends cleanly (the splash warms caches on a worker that must be done before the process ends).
#include "app/Launcher.h"
#include "platform/storage/DataFolderLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace lap::app;

TEST(Launcher, QuittingDuringTheSplashEndsCleanly) {
    for (const int frames : {0, 1, 2, 5}) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("lapline-launch-" + std::to_string(::getpid()) + "-" + std::to_string(frames));
        Options o;
        o.headless = true;
        o.frames = frames;
        o.dataDir = dir.string();
        o.seed = 1;
        EXPECT_EQ(RunGame(o), 0) << frames;
        EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db")) << frames;
        std::filesystem::remove_all(dir);
    }
}

// A second game on a save that a running game holds stops before it opens the save: its own copy
// of the money would overwrite the first game's prizes.
TEST(Launcher, SecondGameOnTheSameSaveExitsWithoutTouchingIt) {
    const auto dir = std::filesystem::temp_directory_path() / ("lapline-lock-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Options o;
    o.headless = true;
    o.frames = 2;
    o.dataDir = dir.string();
    o.seed = 1;
    {
        const lap::DataFolderLock running(dir);
        ASSERT_EQ(running.state(), lap::DataFolderLock::State::Held);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunGame(o), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Lapline is already running with this save"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db"));
    }
    EXPECT_EQ(RunGame(o), 0);  // the first game has gone: the save is free again
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db"));
    std::filesystem::remove_all(dir);
}
