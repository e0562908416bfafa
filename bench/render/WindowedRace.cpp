// A windowed race as a player runs it, per quality level: frames per second, CPU use (cores),
// frames per second per core, frame-time percentiles from the game's own frame clock
// (--frame-times), the worst frame from the finish on (the results panel and its blur), and the
// peak memory of the process.
//
// Each level runs the game binary of this build (app/lapline beside bench/, or $LAPLINE_GAME)
// in a window on this machine's GL (Xvfb and Mesa llvmpipe on the dev box) with
// LP_NUM_THREADS=4, so the rasteriser's thread count is the same on every machine:
//     lapline --race L --autopilot --seed 1 --quality Q --frames N --frame-times FILE
// A set number of frames steps the game 1/60 s per frame, so every run shows the same race. CPU
// time and peak RSS come from wait4() on the child. The first 60 frames (shader compiles) are
// left out of the percentiles.
//
// Environment: WINDOWED_LEVEL (default 0), WINDOWED_FRAMES (default 4300: the intro, the race and
// about five seconds of results on level 0), WINDOWED_QUALITY (e.g. "2"; default 0-3).
#include "tests/platform/render/GlTestContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

fs::path gameBinary() {
    if (const char* g = std::getenv("LAPLINE_GAME"); g != nullptr && *g != '\0') return g;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path().parent_path() / "app" / "lapline";
}

struct Run {
    std::string error;
    double wallSeconds = 0.0, cpuSeconds = 0.0, peakMiB = 0.0;
    std::vector<double> frames;  // ms, in order
    int finishFrame = -1;        // 1-based frame of the race result, from the game's log
};

Run runGame(int level, int quality, int frames) {
    Run r;
    const fs::path game = gameBinary();
    if (!fs::exists(game)) {
        r.error = "no game binary at " + game.string() + " (build the lapline target or set LAPLINE_GAME)";
        return r;
    }
    const fs::path dir = fs::temp_directory_path() / ("lapline-windowed-" + std::to_string(::getpid()) + "-" + std::to_string(quality));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string times = (dir / "times.txt").string(), log = (dir / "log.txt").string();
    const std::vector<std::string> args = {game.string(), "--race",    std::to_string(level), "--autopilot",
                                           "--seed",      "1",         "--quality",           std::to_string(quality),
                                           "--frames",    std::to_string(frames), "--frame-times", times,
                                           "--data-dir",  (dir / "data").string()};
    struct timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LP_NUM_THREADS", "4", 1);
        if (FILE* out = std::freopen(log.c_str(), "w", stdout)) dup2(fileno(out), 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) {
        r.error = "could not run the game";
        return r;
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = "the game failed; see " + log;
        return r;
    }
    r.wallSeconds = static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
    r.cpuSeconds = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                   1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    r.peakMiB = static_cast<double>(use.ru_maxrss) / 1024.0;
    std::ifstream in(times);
    for (double ms = 0.0; in >> ms;) r.frames.push_back(ms);
    std::ifstream logIn(log);
    const std::string mark = "race result in at frame ";
    for (std::string line; std::getline(logIn, line);)
        if (const size_t at = line.find(mark); at != std::string::npos) r.finishFrame = std::atoi(line.c_str() + at + mark.size());
    fs::remove_all(dir);
    return r;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_WindowedRace(benchmark::State& state) {
    const std::string display = lap::testing::DisplayServer::Ensure();
    if (!display.empty()) {
        state.SkipWithError(("no display: " + display).c_str());
        return;
    }
    const int quality = static_cast<int>(state.range(0));
    const int level = envInt("WINDOWED_LEVEL", 0), frames = envInt("WINDOWED_FRAMES", 4300);
    Run r;
    for (auto _ : state) {
        r = runGame(level, quality, frames);
        state.SetIterationTime(r.wallSeconds);
    }
    if (!r.error.empty() || r.frames.size() < 120) {
        state.SkipWithError(r.error.empty() ? "too few frames" : r.error.c_str());
        return;
    }
    const std::vector<double> steady(r.frames.begin() + 60, r.frames.end());
    double total = 0.0;
    for (double ms : steady) total += ms;
    const double fps = 1000.0 * static_cast<double>(steady.size()) / total;
    const double cores = r.cpuSeconds / r.wallSeconds;
    const double median = percentile(steady, 0.5), p99 = percentile(steady, 0.99);
    state.counters["fps"] = fps;
    state.counters["cores"] = cores;
    state.counters["fps_per_core"] = fps / cores;
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = p99;
    state.counters["p99_x_median"] = p99 / median;
    state.counters["worst_ms"] = percentile(steady, 1.0);
    if (r.finishFrame > 0 && static_cast<size_t>(r.finishFrame) <= r.frames.size()) {
        // From the frame before the result (the line is crossed) to the end of the results.
        const double worst = *std::max_element(r.frames.begin() + (r.finishFrame - 2), r.frames.end());
        state.counters["finish_worst_x_median"] = worst / median;
    }
    state.counters["peak_MiB"] = r.peakMiB;
}

void qualityLevels(benchmark::internal::Benchmark* b) {
    const char* only = std::getenv("WINDOWED_QUALITY");
    if (only != nullptr && *only != '\0') {
        b->Arg(std::atoi(only));
        return;
    }
    for (int q = 0; q <= 3; ++q) b->Arg(q);
}

BENCHMARK(BM_WindowedRace)->Apply(qualityLevels)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
