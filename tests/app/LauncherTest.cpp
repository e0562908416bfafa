// The game run as the command line runs it, headless: quitting at any moment of the boot splash
// ends cleanly (the splash warms caches on a worker that must be done before the process ends).
#include "app/Launcher.h"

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
