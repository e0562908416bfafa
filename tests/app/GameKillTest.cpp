// The whole game killed at random moments: headless races of the real launcher, each child killed
// with SIGKILL at a random point of its run (start-up, the race, the finish, the exit). Every race
// a child reported as finished must be in the save the next start opens, and nothing is ever
// moved aside: the money only grows, each finished level keeps a best time no worse than the one
// reported.
#include "platform/core/Log.h"
#include "platform/storage/FundsConfig.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <optional>

namespace lap {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ChildRun {
    std::string out;    // the child's stdout up to its end or the kill
    bool killed = false;
    double seconds = 0;  // wall time of the run
};

// When to kill a child: `at` seconds after its start, or `afterFinish` seconds after it printed its
// race result (the result is saved before it is printed); never, when both are negative.
struct KillPlan {
    double at = -1.0;
    double afterFinish = -1.0;
};

// Starts `lapline args...` and kills it as planned.
ChildRun RunGame(const std::vector<std::string>& args, KillPlan plan) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(LAPLINE_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LAPLINE_EXE, argv.data());
        _exit(127);
    }
    close(fds[1]);
    ChildRun run;
    char buf[4096];
    double killAfter = plan.at;
    for (;;) {
        if (plan.afterFinish >= 0.0 && killAfter < 0.0 && run.out.find(" prizes ") != std::string::npos &&
            run.out.find('\n', run.out.find(" prizes ")) != std::string::npos)
            killAfter = std::chrono::duration<double>(Clock::now() - t0).count() + plan.afterFinish;
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        int waitMs = 1000;
        if (killAfter >= 0) {
            if (elapsed >= killAfter) {
                kill(pid, SIGKILL);
                run.killed = true;
                break;
            }
            waitMs = static_cast<int>((killAfter - elapsed) * 1000.0) + 1;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        if (poll(&pfd, 1, waitMs) <= 0) continue;
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // the child closed its output: it is ending by itself
        run.out.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A kill that came after the child had already ended by itself counts as no kill.
    if (run.killed && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) run.killed = false;
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return run;
}

struct Finish {
    int level = 0;
    float time = 0;  // the player's time in seconds
    int prize = 0;
};

// "level 2 Easy: player 01:23.45 opponent ... prizes 500+300+200=1000"
std::optional<Finish> ParseFinish(const std::string& out) {
    for (size_t at = out.find("level "); at != std::string::npos; at = out.find("level ", at + 1)) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        Finish f;
        int minutes = 0, seconds = 0, hundredths = 0;
        if (std::sscanf(line.c_str(), "level %d Easy: player %d:%d.%d", &f.level, &minutes, &seconds, &hundredths) != 4) continue;
        const size_t eq = line.rfind('=');
        if (line.find(" prizes ") == std::string::npos || eq == std::string::npos) continue;
        f.prize = std::atoi(line.c_str() + eq + 1);
        f.time = static_cast<float>(minutes * 60 + seconds) + static_cast<float>(hundredths) / 100.0f;
        return f;
    }
    return std::nullopt;
}

TEST(GameKill, EveryFinishedRaceSurvivesKillsAtRandomMoments) {
    test::TempDir dir;
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int startMoney = FundsConfig::Load(FundsConfig::DefaultFile()).config.startingBalance("mymoney");

    int money = startMoney;             // the least the save must hold
    std::map<int, float> best;          // level -> the worst best time the save may hold
    double raceSeconds = 0;             // a whole run, measured by the first round
    int killedRuns = 0, finishedRuns = 0;
    constexpr int kRounds = 15;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int level = round % 3;
        // The first run goes to its end and times a run. Then every other run is killed anywhere in
        // one (start-up included), and the rest just after they reported their finish, while the
        // game closes (the last commit, the flush).
        KillPlan plan;
        if (round > 0 && round % 2 == 1) plan.at = std::uniform_real_distribution<double>(0.0, 1.15 * raceSeconds)(rng);
        if (round > 0 && round % 2 == 0) plan.afterFinish = std::uniform_real_distribution<double>(0.0, 0.3)(rng);
        const ChildRun run = RunGame({"--headless", "--autopilot", "--race", std::to_string(level), "--difficulty", "Easy", "--seed",
                                 std::to_string(round + 1), "--data-dir", dir.path().string()},
                                plan);
        if (round == 0) {
            ASSERT_FALSE(run.killed);
            ASSERT_TRUE(ParseFinish(run.out)) << "the first race did not finish: " << run.out;
        }
        if (!run.killed) raceSeconds = std::max(raceSeconds, run.seconds);
        killedRuns += run.killed ? 1 : 0;
        if (const auto f = ParseFinish(run.out)) {
            ++finishedRuns;
            EXPECT_EQ(f->level, level);
            money += f->prize;
            best[level] = best.count(level) ? std::min(best[level], f->time) : f->time;
        }

        // The next start, as the game opens the save.
        LogCapture log;
        PrefStore store(SqlitePrefBackend::Open(dir.path()));
        const auto& backend = *static_cast<SqlitePrefBackend*>(store.backend());
        ASSERT_TRUE(backend.isOpen() && backend.movedAsideTo().empty()) << log.text();
        const int saved = store.GetInt("funds:mymoney", startMoney);
        EXPECT_GE(saved, money) << "money of a finished race was lost";
        money = saved;  // a race that finished just before its kill may have paid without being reported
        for (const auto& [l, t] : best) {
            const float stored = store.GetFloat("BestTime" + std::to_string(l));
            EXPECT_GT(stored, 0.0f) << "level " << l << " lost its best time";
            EXPECT_LE(stored, t + 0.01f) << "level " << l;
            best[l] = stored;
        }
    }
    // Kills must have landed inside runs, and the runs killed after their finish all finished.
    EXPECT_GE(killedRuns, 2);
    EXPECT_GE(finishedRuns, 1 + kRounds / 2);
    for (const std::string& n : test::FileNames(dir.path())) EXPECT_EQ(n.find("broken"), std::string::npos) << n;
}

}  // namespace
}  // namespace lap
