// Whole headless races as a player's script runs them: the lapline process itself, start to exit.
//
//   race_process [--lapline PATH] [--levels 0,3,7] [--seeds N] [--difficulty D]
//       per track: simulated seconds per wall second of the whole process (median of N seeded
//       races, one at a time), the process's start-up (a run of one frame), its split as the game
//       logs it (save, backends, race scene, first frame), and the peak memory (getrusage).
//   race_process --batch RACES [--jobs J] ...
//       RACES seeded races over the tracks, J processes at a time (default: one per core), and the
//       aggregate simulated seconds per wall second: what a calibration of the star targets or of
//       the opponents (hundreds of races) gets from this machine.
// The machine's load average is printed before and after: figures from a busy machine are low.
// PATH defaults to the lapline built beside this program (../../app/lapline).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    bool ok = false;
    double wall = 0.0;       // s, spawn to exit
    double cpu = 0.0;        // s, user + system
    double peakMiB = 0.0;
    double gameSeconds = 0.0;
    double startupMs = 0.0;  // as the game logs it: main to the end of the first frame
    double saveMs = 0.0, backendsMs = 0.0, sceneMs = 0.0, firstFrameMs = 0.0;
    std::string result;
};

struct Child {
    pid_t pid = -1;
    Clock::time_point started;
    fs::path dir;  // its output
    int slot = 0;
};

// Saved progress of the runs: one folder per race running at a time, kept from run to run as a
// player's is (the first run in a folder creates the save).
fs::path saves;
fs::path saveFolder(int slot) { return saves / ("save" + std::to_string(slot)); }

std::string lapline;
std::string difficulty = "Hard";

Child start(int level, int seed, int frames, int slot = 0) {
    Child c;
    c.slot = slot;
    char templ[] = "/tmp/lapline-race-XXXXXX";
    if (mkdtemp(templ) == nullptr) return c;
    c.dir = templ;
    std::vector<std::string> args = {lapline, "--headless", "--race", std::to_string(level), "--autopilot", "--seed",
                                     std::to_string(seed), "--difficulty", difficulty, "--data-dir", saveFolder(slot).string()};
    if (frames > 0) args.insert(args.end(), {"--frames", std::to_string(frames)});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, (c.dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (c.dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    c.started = Clock::now();
    if (posix_spawn(&c.pid, lapline.c_str(), &files, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return c;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Run finish(const Child& c, int status, const rusage& ru) {
    Run r;
    r.wall = std::chrono::duration<double>(Clock::now() - c.started).count();
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + 1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    r.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
    const std::string err = slurp(c.dir / "err");
    const size_t at = err.find("headless run: start-up ");
    int frames = 0;
    if (at != std::string::npos &&
        std::sscanf(err.c_str() + at, "headless run: start-up %lf ms (save %lf, backends %lf, scene %lf, first frame %lf); %d frames, %lf s of game time",
                    &r.startupMs, &r.saveMs, &r.backendsMs, &r.sceneMs, &r.firstFrameMs, &frames, &r.gameSeconds) == 7) {
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        std::fprintf(stderr, "race_process: a run gave no figures (status %d):\n%s\n", status, err.c_str());
    }
    r.result = slurp(c.dir / "out");
    if (!r.result.empty() && r.result.back() == '\n') r.result.pop_back();
    std::error_code ec;
    fs::remove_all(c.dir, ec);
    return r;
}

Run runOne(int level, int seed, int frames) {
    const Child c = start(level, seed, frames);
    if (c.pid < 0) return {};
    int status = 0;
    rusage ru{};
    wait4(c.pid, &status, 0, &ru);
    return finish(c, status, ru);
}

std::string load() {
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3) return "unknown";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f %.1f %.1f", l[0], l[1], l[2]);
    return buf;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int perTrack(const std::vector<int>& levels, int seeds) {
    std::printf("%-6s %10s %10s %12s %10s %10s   %s\n", "level", "sim s", "wall s", "sim/wall", "peak MiB", "cpu s", "result (first seed)");
    bool allOk = true;
    for (int level : levels) {
        runOne(level, 999, 0);  // the save made, the track's mesh in the cache
        std::vector<double> ratio, wall, peak, cpu;
        double sim = 0.0;
        std::string result;
        for (int s = 0; s < seeds; ++s) {
            const Run r = runOne(level, 1000 + s, 0);
            if (!r.ok) {
                allOk = false;
                continue;
            }
            ratio.push_back(r.gameSeconds / r.wall);
            wall.push_back(r.wall);
            peak.push_back(r.peakMiB);
            cpu.push_back(r.cpu);
            sim = r.gameSeconds;
            if (result.empty()) result = r.result;
        }
        std::printf("%-6d %10.2f %10.3f %12.1f %10.1f %10.3f   %s\n", level, sim, median(wall), median(ratio), *std::max_element(peak.begin(), peak.end()),
                    median(cpu), result.c_str());
    }
    std::printf("\nstart-up (a run of one frame, median of %d):\n", std::max(seeds, 5));
    std::printf("%-6s %10s %10s   %s\n", "level", "process", "in game", "save / backends / race scene / first frame (ms)");
    for (int level : levels) {
        std::vector<double> wall, game, save, back, scene, first;
        for (int s = 0; s < std::max(seeds, 5); ++s) {
            const Run r = runOne(level, 1000 + s, 1);
            if (!r.ok) {
                allOk = false;
                continue;
            }
            wall.push_back(r.wall * 1000.0);
            game.push_back(r.startupMs);
            save.push_back(r.saveMs);
            back.push_back(r.backendsMs);
            scene.push_back(r.sceneMs);
            first.push_back(r.firstFrameMs);
        }
        std::printf("%-6d %8.1f ms %7.1f ms   %.1f / %.1f / %.1f / %.1f\n", level, median(wall), median(game), median(save), median(back),
                    median(scene), median(first));
    }
    return allOk ? 0 : 1;
}

int batch(const std::vector<int>& levels, int races, int jobs) {
    const auto t0 = Clock::now();
    std::vector<Child> running;
    double sim = 0.0, cpu = 0.0, peak = 0.0;
    int next = 0, done = 0, failed = 0;
    while (done + failed < races) {
        while (static_cast<int>(running.size()) < jobs && next < races) {
            std::vector<bool> busy(static_cast<size_t>(jobs), false);
            for (const Child& r : running) busy[static_cast<size_t>(r.slot)] = true;
            const int slot = static_cast<int>(std::find(busy.begin(), busy.end(), false) - busy.begin());
            Child c = start(levels[static_cast<size_t>(next) % levels.size()], 2000 + next, 0, slot);
            ++next;
            if (c.pid < 0) {
                ++failed;
                continue;
            }
            running.push_back(c);
        }
        int status = 0;
        rusage ru{};
        const pid_t pid = wait4(-1, &status, 0, &ru);
        if (pid < 0) break;
        auto it = std::find_if(running.begin(), running.end(), [pid](const Child& c) { return c.pid == pid; });
        if (it == running.end()) continue;
        const Run r = finish(*it, status, ru);
        running.erase(it);
        if (!r.ok) {
            ++failed;
            continue;
        }
        ++done;
        sim += r.gameSeconds;
        cpu += r.cpu;
        peak = std::max(peak, r.peakMiB);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%d races (%d failed) on %zu tracks, %d at a time: %.0f s of game time in %.2f s wall = %.0f simulated s per wall s\n",
                done, failed, levels.size(), jobs, sim, wall, sim / wall);
    std::printf("CPU %.1f s (%.0f simulated s per CPU s), largest peak memory of one race %.1f MiB\n", cpu, cpu > 0 ? sim / cpu : 0.0, peak);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels = {0, 1, 2, 3, 4, 5, 6, 7};
    int seeds = 3, races = 0;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    lapline = (fs::canonical("/proc/self/exe").parent_path() / ".." / ".." / "app" / "lapline").lexically_normal().string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--lapline" && hasValue) lapline = argv[++i];
        else if (a == "--seeds" && hasValue) seeds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--batch" && hasValue) races = std::max(1, std::atoi(argv[++i]));
        else if (a == "--jobs" && hasValue) jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--difficulty" && hasValue) difficulty = argv[++i];
        else if (a == "--levels" && hasValue) {
            levels.clear();
            std::stringstream ss(argv[++i]);
            for (std::string v; std::getline(ss, v, ',');) levels.push_back(std::atoi(v.c_str()));
        } else {
            std::fprintf(stderr, "usage: race_process [--lapline PATH] [--levels L,L,...] [--seeds N] [--difficulty D] [--batch RACES [--jobs J]]\n");
            return 2;
        }
    }
    if (levels.empty() || !fs::exists(lapline)) {
        std::fprintf(stderr, "race_process: no game at '%s' (use --lapline)\n", lapline.c_str());
        return 2;
    }
    std::printf("%s, %s difficulty; load average %s\n", lapline.c_str(), difficulty.c_str(), load().c_str());
    char root[] = "/tmp/lapline-saves-XXXXXX";
    if (mkdtemp(root) == nullptr) return 1;
    saves = root;
    const int code = races > 0 ? batch(levels, races, jobs) : perTrack(levels, seeds);
    std::error_code ec;
    fs::remove_all(saves, ec);
    std::printf("load average after: %s\n", load().c_str());
    return code;
}
