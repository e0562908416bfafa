// The UI's share of a headless race frame, on the live race HUD (level 7, the autopilot against
// the Hard opponent, 10 s into the race): each iteration runs one whole frame untimed (the race
// moves on, the game rewrites its labels), then times what UiSystem does every frame: the
// layout at input poll and again at render, and the draw list.
//   arg 0: the HUD as the frame left it (the draw list of an unchanged screen);
//   arg 1: the race clock's label rewritten first (one text changed, as every frame of a race).
#include "bench/BenchOnce.h"
#include "testing/RaceHarness.h"

#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace lap::test {
namespace {

RaceHarness::Options RaceOptions() {
    RaceHarness::Options o;
    o.seed = 2024;
    return o;
}

// The longest track on Hard, ten seconds after the start: the HUD as it is mid-race.
void DriveIntoTheRace(RaceHarness& h) {
    h.ChooseRace(7, "Hard", 0, "Buttons");
    h.LoadRace(7);
    h.AttachAutopilot();
    h.TapToStart();
    h.Run(10.0f);
}

void BM_RaceHudLayoutAndDrawList(benchmark::State& state) {
    Log::SetLevel(LogLevel::Warn);
    RaceHarness h{RaceOptions()};
    DriveIntoTheRace(h);
    ui::UiSystem* ui = ui::UiSystem::Find();
    ui::Text* clock = h.ui() != nullptr ? h.ui()->currentTime.get() : nullptr;
    if (ui == nullptr || clock == nullptr) {
        state.SkipWithError("no race HUD");
        return;
    }
    const bool rewrite = state.range(0) != 0;
    int n = 0;
    char buf[32];
    size_t vertices = 0;
    double hits = 0, misses = 0, raceFramePainted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        h.Frames(1);
        raceFramePainted += ui->paintCacheMisses();
        if (rewrite) {
            std::snprintf(buf, sizeof buf, "%02d:%02d.%02d", (n / 6000) % 60, (n / 100) % 60, n % 100);
            clock->text = buf;
        }
        ++n;
        state.ResumeTiming();
        ui->Layout();
        ui->Layout();
        ui->BuildDrawList();
        vertices = ui->drawList().vertices.size();
        hits += ui->paintCacheHits();
        misses += ui->paintCacheMisses();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["widgets_reused"] = hits / static_cast<double>(state.iterations());
    state.counters["widgets_painted"] = misses / static_cast<double>(state.iterations());
    // What the race's own frames painted afresh (the labels and bars the game changed).
    state.counters["race_frame_painted"] = raceFramePainted / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaceHudLayoutAndDrawList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(lap::bench::Iterations(3000));

// The parts alone (same HUD, nothing changed): the layout pass, the draw list, and the draw list
// built again and again with no frame between (nothing else touching the caches).
void BM_RaceHudPart(benchmark::State& state) {
    Log::SetLevel(LogLevel::Warn);
    RaceHarness h{RaceOptions()};
    DriveIntoTheRace(h);
    ui::UiSystem* ui = ui::UiSystem::Find();
    if (ui == nullptr) {
        state.SkipWithError("no UI");
        return;
    }
    const int part = static_cast<int>(state.range(0));
    double painted = 0;
    for (auto _ : state) {
        if (part < 2) {
            state.PauseTiming();
            h.Frames(1);
            state.ResumeTiming();
        }
        if (part == 0)
            ui->Layout();
        else
            ui->BuildDrawList();
        if (part > 0) painted += ui->paintCacheMisses();
    }
    state.counters["widgets_painted"] = painted / static_cast<double>(state.iterations());
    state.SetLabel(part == 0 ? "layout" : (part == 1 ? "draw list" : "draw list, no frames between (warm caches)"));
}
BENCHMARK(BM_RaceHudPart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Iterations(lap::bench::Iterations(3000));

}  // namespace
}  // namespace lap::test
