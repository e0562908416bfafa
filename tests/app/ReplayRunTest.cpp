// Replays through the launcher, as `lapline --race L --record F` and `lapline --replay F` run:
// every track's seeded race prints the same result line again from its replay, on a store of
// its own (the player's save is not touched); a replay whose inputs were changed is noticed, and
// a replay from another build is refused with the reason.
#include "app/Launcher.h"
#include "app/ReplaySession.h"
#include "game/race/Replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace lap::app;
using lap::game::Replay;

namespace {

struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

std::string lastLine(const std::string& out) {
    std::istringstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("level ", 0) == 0) last = line;
    return last;
}

// Records a seeded autopilot race on `level`; returns its result line.
std::string record(int level, const TempDir& dir, const std::filesystem::path& file) {
    Options o;
    o.headless = true;
    o.race = level;
    o.autopilot = true;
    o.seed = 11 + level;
    o.difficulty = "Medium";
    o.dataDir = (dir.path / "save").string();
    o.record = file.string();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunGame(o), 0);
    return lastLine(::testing::internal::GetCapturedStdout());
}

std::pair<int, std::string> replay(const std::filesystem::path& file) {
    Options o;
    o.headless = true;
    o.replay = file.string();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = RunGame(o);
    const std::string out = lastLine(::testing::internal::GetCapturedStdout());
    const std::string err = ::testing::internal::GetCapturedStderr();
    return {code, out.empty() ? err : out};
}

}  // namespace

class ReplayEveryTrack : public ::testing::TestWithParam<int> {};

TEST_P(ReplayEveryTrack, TheReplayPrintsTheRecordedResultLine) {
    const int level = GetParam();
    TempDir dir("lapline-replay-" + std::to_string(level));
    const auto file = dir.path / "race.lprp";
    const std::string recorded = record(level, dir, file);
    ASSERT_FALSE(recorded.empty());
    const auto saveBefore = std::filesystem::last_write_time(dir.path / "save" / "prefs.db");
    const auto [code, replayed] = replay(file);
    EXPECT_EQ(code, 0) << replayed;
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(std::filesystem::last_write_time(dir.path / "save" / "prefs.db"), saveBefore) << "the save is not the replay's";
}

INSTANTIATE_TEST_SUITE_P(Tracks, ReplayEveryTrack, ::testing::Range(0, 8));

TEST(ReplayRun, ChangedInputsAndOtherBuildsAreNoticed) {
    TempDir dir("lapline-replay-tamper");
    const auto file = dir.path / "race.lprp";
    ASSERT_FALSE(record(1, dir, file).empty());
    std::string error;
    std::optional<Replay> r = LoadReplayFile(file.string(), &error);
    ASSERT_TRUE(r) << error;

    // The same race with the throttle lifted for a second in the middle: a different race.
    Replay lifted;
    lifted.build = r->build;
    lifted.seed = r->seed;
    lifted.level = r->level;
    lifted.clock = r->clock;
    lifted.store = r->store;
    lifted.resultLine = r->resultLine;
    for (size_t k = 0; k < r->frameCount(); ++k) lifted.AddFrame(r->frameAt(k).seconds, r->frameAt(k).scaled);
    for (size_t k = 0; k < r->stepCount(); ++k) {
        lap::game::DriverInputs in = r->stepAt(k);
        if (k > 1000 && k < 1050) in.accel = 0.0f;
        lifted.AddStep(in);
    }
    for (uint32_t f = 0; f <= r->frameCount(); ++f)
        for (auto a : r->actionsAt(f)) lifted.AddAction(f, a);
    const auto liftedFile = dir.path / "lifted.lprp";
    ASSERT_TRUE(WriteReplayFile(liftedFile.string(), lifted, &error)) << error;
    EXPECT_EQ(replay(liftedFile).first, 1) << "a replay that ends otherwise than recorded fails";

    // Another build: refused before anything runs.
    Replay other = lifted;
    other.build.buildId = "not-this-build";
    const auto otherFile = dir.path / "other.lprp";
    ASSERT_TRUE(WriteReplayFile(otherFile.string(), other, &error)) << error;
    const auto [code, message] = replay(otherFile);
    EXPECT_EQ(code, 1);
    EXPECT_NE(message.find("another build of the game"), std::string::npos) << message;

    std::ofstream(dir.path / "junk.lprp") << "not a replay";
    const auto junk = replay(dir.path / "junk.lprp");
    EXPECT_EQ(junk.first, 1);
    EXPECT_NE(junk.second.find("not a Lapline replay"), std::string::npos) << junk.second;
}
