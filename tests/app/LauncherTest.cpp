// The game run as the command line runs it, headless: quitting at any moment of the boot splash
// ends cleanly (the splash warms caches on a worker that must be done before the process ends).
#include "app/Launcher.h"
#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/storage/DataFolderLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
}

TEST(Launcher, FrameTimesHoldOneDurationPerFrame) {
    const auto dir = std::filesystem::temp_directory_path() / ("lapline-frametimes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Options o;
    o.headless = true;
    o.frames = 7;
    o.dataDir = (dir / "data").string();
    o.seed = 1;
    o.frameTimes = (dir / "times.txt").string();
    ASSERT_EQ(RunGame(o), 0);
    std::ifstream in(o.frameTimes);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        size_t used = 0;
        const double ms = std::stod(line, &used);
        EXPECT_EQ(used, line.size()) << line;  // a bare number
        EXPECT_GT(ms, 0.0) << line;
        EXPECT_LT(ms, 60000.0) << line;  // milliseconds, not nanoseconds
        ++lines;
    }
    EXPECT_EQ(lines, 7);

    // A file that cannot be created is a usage error, found before the save is opened.
    o.frameTimes = (dir / "no-such-folder" / "times.txt").string();
    o.dataDir = (dir / "data2").string();
    EXPECT_EQ(RunGame(o), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "data2" / "prefs.db"));
    std::filesystem::remove_all(dir);
}

// A headless race on a refused track stops at once with status 1 and the file's problems, instead
// of running out its frame limit waiting for a finish.
TEST(Launcher, RaceOnARefusedTrackEndsAtOnceWithItsReasons) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("lapline-bad-data-" + std::to_string(::getpid()));
    const fs::path shipped = lap::GameDataDir();
    fs::remove_all(data);
    fs::create_directories(data / "tracks");
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "tracks") fs::create_directory_symlink(e.path(), data / e.path().filename());
    for (const auto& e : fs::directory_iterator(shipped / "tracks"))
        if (e.path().filename() != "forest.json") fs::create_symlink(e.path(), data / "tracks" / e.path().filename());
    std::ofstream(data / "tracks" / "forest.json") << R"({"id": "forest", "level": 1, "seed": 1, "theme": {"name": "x"},
        "points": [{"p": [0, 0]}, {"p": [1e9, 0]}, {"p": [100, 100]}, {"p": [0, 100]}]})";
    lap::SetGameDataDir(data);
    Options o;
    o.headless = true;
    o.autopilot = true;
    o.race = 1;
    o.dataDir = (data / "save").string();
    o.seed = 1;
    {
        lap::LogCapture log;
        EXPECT_EQ(RunGame(o), 1);
        EXPECT_EQ(log.count("E_POINTS"), 1) << log.text();  // the far point, listed once
        EXPECT_TRUE(log.contains("no race could be set up")) << log.text();
        EXPECT_FALSE(log.contains("did not finish")) << log.text();
    }
    lap::SetGameDataDir({});
    fs::remove_all(data);
}
