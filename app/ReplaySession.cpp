/*
 * Records a race into a replay file and drives it again from one. On the recording side
 * BeginRecording fills the header of the running recorder's replay, FinishRecording adds the
 * result line and WriteReplayFile saves it. On the playback side LoadReplayFile refuses a replay
 * that does not fit this build and data, FillStore puts its settings into a store, BeginPlayback
 * restores the clock and redirects the driver inputs, and RunPlayback steps through the frames.
 * The replay given to BeginPlayback must stay alive until RunPlayback returns, because the input
 * tap refers to it.
 */
#include "app/ReplaySession.h"

#include "app/CommandLine.h"
#include "app/RaceLaunch.h"
#include "content/tracks/TrackLoader.h"
#include "game/race/GameUI.h"
#include "game/race/RaceRecorder.h"
#include "game/race/ReplayTransport.h"
#include "game/race/ReplayViewer.h"
#include "game/vehicle/DriverInputs.h"
#include "game/vehicle/VehicleCamera.h"
#include "platform/core/BuildId.h"
#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/storage/PrefStore.h"
#ifdef LAPLINE_HAS_WINDOW
#include "platform/window/SdlInputBackend.h"
#include "platform/window/Window.h"

#include <SDL.h>
#endif
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace lap::app {

namespace {

constexpr size_t kMaxReplayBytes = 64u << 20;

// FNV-1a over the files' names and bytes, in name order.
uint64_t hashFiles(std::vector<std::filesystem::path> files) {
    // Directory listings come in no fixed order, and the hash depends on order, so the list is
    // sorted first.
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const char* p, size_t n) {
        for (size_t k = 0; k < n; ++k) h = (h ^ static_cast<unsigned char>(p[k])) * 1099511628211ull;
    };
    for (const auto& f : files) {
        // The name is mixed without its folder, so the place where the game data is installed does
        // not itself enter the hash.
        const std::string name = f.filename().string();
        mix(name.data(), name.size());
        std::ifstream in(f, std::ios::binary);
        // The last block is usually short: read() then fails, but gcount() still gives the tail,
        // which must be hashed too. A file of 10000 bytes is mixed as 8192 and then 1808.
        char buf[8192];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) mix(buf, static_cast<size_t>(in.gcount()));
    }
    return h;
}

std::vector<std::filesystem::path> jsonFilesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    // With the error code a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".json") out.push_back(e.path());
    return out;
}

// Frame 0 stands for the moment before the first frame; the actions numbered k + 1 follow the
// frame at index k. The controller is looked up again for each action, so no pointer is kept from
// one to the next.
void applyActions(const game::Replay& replay, uint32_t frame) {
    for (game::RaceAction a : replay.actionsAt(frame)) {
        game::GameUI* ui = FindObjectOfType<game::GameUI>();
        if (ui == nullptr) return;
        switch (a) {
            case game::RaceAction::TapToStart: ui->TapToStart(); break;
            case game::RaceAction::Pause: ui->PuasedLevel(); break;
            case game::RaceAction::Resume: ui->ResumeLevel(); break;
            case game::RaceAction::ResetCar:
                if (auto* cam = ui->gameObject().GetComponent<game::VehicleCamera>()) cam->RestCar();
                break;
        }
    }
}

}  // namespace

// Recording and loading both call this, so the two sides compare like with like. A new kind of
// file that influences the race has to join this list, or a change in it would go unnoticed.
game::ReplayBuild CurrentReplayBuild(int level) {
    game::ReplayBuild b;
    b.gameVersion = VersionText();
    b.buildId = ExecutableBuildId();
    const std::filesystem::path data = GameDataDir();
    std::vector<std::filesystem::path> files = jsonFilesIn(data / "cars");
    for (auto& f : jsonFilesIn(data / "config")) files.push_back(f);
    files.emplace_back(content::TrackLoader::LevelFile(level));
    b.dataHash = hashFiles(std::move(files));
    return b;
}

// The checks run from cheap to costly: size, decoding, level range, then the hash over the data
// files. `error` is written without a null check, so callers must pass a string.
std::optional<game::Replay> LoadReplayFile(const std::string& path, std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        *error = "cannot read it: " + ec.message();
        return std::nullopt;
    }
    if (size > kMaxReplayBytes) {
        *error = "it is too large to be a replay";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) {
        *error = "cannot read it";
        return std::nullopt;
    }
    game::Replay::DecodeResult d = game::Replay::Decode(bytes.str());
    if (!d.ok()) {
        *error = d.error;
        return std::nullopt;
    }
    // The range comes before the build check, which uses the level to find the track file. Level
    // 8, the free-style arena, is the last one.
    if (d.replay->level < 0 || d.replay->level > 8) {
        *error = "it names no level of this game";
        return std::nullopt;
    }
    if (std::string why = d.replay->MismatchWith(CurrentReplayBuild(d.replay->level)); !why.empty()) {
        *error = "it cannot be played here: " + why;
        return std::nullopt;
    }
    return std::move(d.replay);
}

bool WriteReplayFile(const std::string& path, const game::Replay& replay, std::string* error) {
    // The temporary file sits beside the target because a rename cannot move a file between file
    // systems.
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename. A failed open or write leaves the
        // stream in a failed state, so the one test after flush() catches those as well.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        const std::string bytes = replay.Encode();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            *error = "cannot write " + tmp;
            std::filesystem::remove(tmp);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        *error = ec.message();
        std::filesystem::remove(tmp);
        return false;
    }
    return true;
}

void BeginRecording(Engine& engine, int level, uint64_t seed, bool desktopControls) {
    game::RaceRecorder* rec = game::RaceRecorder::Current();
    if (rec == nullptr) return;
    game::Replay& r = rec->replay();
    r.build = CurrentReplayBuild(level);
    r.seed = seed;
    r.level = level;
    r.desktopControls = desktopControls;
    // The clock is part of the starting state: this has to run before the race's first frame moves
    // it on.
    const TimeState& t = engine.time();
    r.clock = {t.time, t.unscaledTime, t.fixedTime, t.levelLoadTime, t.accumulator, t.frameCount};
}

const game::Replay* FinishRecording(const std::optional<std::string>& resultLine) {
    game::RaceRecorder* rec = game::RaceRecorder::Current();
    if (rec == nullptr) return nullptr;
    // A race without a result is stored as an empty line. The returned pointer refers to the
    // recorder's own replay and is good only as long as the recorder.
    rec->replay().resultLine = resultLine.value_or("");
    return &rec->replay();
}

void FillStore(PrefStore& store, const game::Replay& replay) {
    for (const game::ReplayValue& v : replay.store) {
        if (v.type == game::ReplayValue::Type::Int) store.SetInt(v.key, v.i);
        else if (v.type == game::ReplayValue::Type::Float) store.SetFloat(v.key, v.f);
        else store.SetString(v.key, v.s);
    }
}

void BeginPlayback(Engine& engine, const game::Replay& replay) {
    // Mirrors the clock fields taken in BeginRecording; a field added there needs its line here.
    // The accumulator carries the part of a physics step left over between frames.
    TimeState& t = engine.time();
    t.time = replay.clock.time;
    t.unscaledTime = replay.clock.unscaledTime;
    t.fixedTime = replay.clock.fixedTime;
    t.levelLoadTime = replay.clock.levelLoadTime;
    t.accumulator = replay.clock.accumulator;
    t.frameCount = replay.clock.frameCount;
    // The recorder of the new scene would take the tap; the replay drives the car instead.
    game::DriverInputTap::Set([&replay, step = size_t{0}](game::DriverInputs& in) mutable { in = replay.stepAt(step++); });
    PaintPlayerCar();
    // The playback drives the clock frame by frame: no WATCH REPLAY on its results.
    if (auto* viewer = FindObjectOfType<game::ReplayViewer>()) viewer->allowed = false;
}

std::optional<std::string> RunPlayback(Engine& engine, const game::Replay& replay, Window* window) {
    std::optional<std::string> result;
    Ref<game::GameUI> controller;
    // The same keys as WATCH REPLAY on the results panel; the view key cycles the chase camera's views.
    game::ReplayTransport transport;
    // Set by the key listener while events are pumped, and read by both the frame loop and the
    // pause loop.
    bool stop = false;
    int listener = 0;
#ifdef LAPLINE_HAS_WINDOW
    if (window != nullptr) {
        listener = window->AddEventListener([&](const SDL_Event& e) {
            if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return;
            const game::ReplayCommand c = game::ReplayCommandForKey(SdlInputBackend::MapSdlKey(e.key.keysym.sym));
            if (c == game::ReplayCommand::Back) stop = true;
            else if (c != game::ReplayCommand::NextCamera) transport.Apply(c);
            else if (game::GameUI* ui = controller.get())
                if (auto* cam = ui->gameObject().GetComponent<game::VehicleCamera>()) cam->CameraSwitch();
        });
    }
#else
    (void)listener;
    // Without window support the pacing below is switched off too, and the frames run as fast as
    // they can.
    window = nullptr;
#endif
    using clock = std::chrono::steady_clock;
    // An absolute deadline, moved on by each frame's length, keeps small sleeping errors from
    // adding up.
    auto due = clock::now();
    applyActions(replay, 0);
    for (size_t k = 0; k < replay.frameCount() && !stop && !engine.quitRequested(); ++k) {
#ifdef LAPLINE_HAS_WINDOW
        if (window != nullptr) {
            // A paused replay keeps the window alive and redraws nothing new.
            while (transport.paused() && !stop && window->PumpEvents()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
            if (!window->PumpEvents()) break;
        }
#endif
        const game::Replay::Frame f = replay.frameAt(k);
        // The time scale is set before the frame, so that frames recorded with the game frozen
        // advance without scaled time here too.
        Time::setTimeScale(f.scaled ? 1.0f : 0.0f);
        engine.Frame(f.seconds);
        applyActions(replay, static_cast<uint32_t>(k + 1));
        // The line is printed once; playback then goes on to the end of the recorded frames.
        if (!result) {
            result = RaceResultLine(controller);
            if (result) std::printf("%s\n", result->c_str()), std::fflush(stdout);
        }
        if (window != nullptr) {
            // Speed changes only the waiting, never the seconds given to the engine: a 0.02 s
            // frame is held for 0.08 s at speed 0.25 and 0.005 s at speed 4. After a long pause
            // `due` lies far behind and is reset to now.
            due += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(f.seconds / transport.speed()));
            const auto now = clock::now();
            if (due > now) std::this_thread::sleep_until(due);
            else if (now - due > std::chrono::milliseconds(250)) due = now;  // a slow machine does not race to catch up
        }
    }
#ifdef LAPLINE_HAS_WINDOW
    // The listener captures this function's locals by reference, so it must go before they do.
    if (window != nullptr) window->RemoveEventListener(listener);
#endif
    // Drops the tap's reference to `replay`, which the caller may destroy after this.
    game::DriverInputTap::Set(nullptr);
    return result;
}

}  // namespace lap::app
