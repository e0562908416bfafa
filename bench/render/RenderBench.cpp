// Frames per second of the GL renderer at 1280x720 on this machine's GL (Mesa llvmpipe under Xvfb
// on the dev box and CI), per quality level, with draw calls and triangles per frame; the cost of
// each pass from GL timer queries; and the GL start-up time (window, context, backend, shaders,
// first frame).
//
// Run: build-*/bench/render/bench_render [--benchmark_filter=...]
// Set LAPLINE_BENCH_SHOTS=DIR to also write one PNG per quality level there.
#include "bench/BenchOnce.h"
#include "bench/render/BenchScene.h"
#include "tests/platform/render/GlTestContext.h"

#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/gl/GlRenderBackend.h"
#include "platform/scene/Engine.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

using namespace lap;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Rig {
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    // The renderer frees its GL objects in its own context, whichever window was used last.
    ~Rig() {
        if (window) window->MakeCurrent();
        engine.reset();
    }
    RenderSystem* render = nullptr;
    bench::BenchScene scene;
    bench::BenchSceneInfo info;
    std::string error;

    bool open(bool timePasses = false) {
        std::string why;
        window = testing::OpenTestWindow(kWidth, kHeight, why);
        if (!window) {
            error = why;
            return false;
        }
        window->SetVsync(false);
        GlBackendOptions options;
        options.timePasses = timePasses;
        auto backend = CreateGlRenderBackend(*window, options, &why);
        if (!backend) {
            error = why;
            return false;
        }
        engine = std::make_unique<Engine>();
        render = engine->AddSystem<RenderSystem>(std::move(backend), window.get());
        engine->RegisterScene({0, "bench", [this](Scene& s) { info = scene.Build(s); }, {}});
        engine->LoadSceneNow(0);
        return true;
    }
    void frame(float t) {
        scene.Pose(t);
        engine->Frame(1.0f / 60.0f);
    }
};

Rig& rig() {
    // The display server must outlive the rig (statics die in reverse order).
    testing::DisplayServer::Ensure();
    static Rig r;
    static bool opened = r.open();
    (void)opened;
    return r;
}

void BM_Frame(benchmark::State& state) {
    Rig& r = rig();
    if (!r.engine) {
        state.SkipWithError(("no GL: " + r.error).c_str());
        return;
    }
    const int level = static_cast<int>(state.range(0));
    QualitySettings::SetQualityLevel(level);
    float t = 0.0f;
    // llvmpipe compiles shader variants on first use: warm up first.
    for (int i = 0; i < 60; ++i) r.frame(t += 1.0f / 60.0f);
    std::vector<double> ms;
    ms.reserve(4096);
    double draws = 0, tris = 0, sceneTris = 0, shadowTris = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        r.frame(t += 1.0f / 60.0f);
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
        const RenderStats& s = r.render->stats();
        draws += s.drawCalls;
        tris += s.triangles;
        sceneTris += s.sceneTriangles;
        shadowTris += s.shadowTriangles;
    }
    std::sort(ms.begin(), ms.end());
    const double n = static_cast<double>(std::max<size_t>(ms.size(), 1));
    const double median = ms.empty() ? 0.0 : ms[ms.size() / 2];
    const double p95 = ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["fps_median"] = median > 0 ? 1000.0 / median : 0.0;
    state.counters["ms_median"] = median;
    state.counters["ms_p95"] = p95;
    state.counters["draws"] = draws / n;
    state.counters["triangles"] = tris / n;
    state.counters["scene_tris"] = sceneTris / n;
    state.counters["shadow_tris"] = shadowTris / n;
    state.SetLabel(QualitySettings::name(level));
    if (const char* dir = std::getenv("LAPLINE_BENCH_SHOTS"); dir && *dir) {
        Image img;
        if (r.render->CaptureFrame(img)) img.WritePng(std::string(dir) + "/bench_quality_" + std::to_string(level) + ".png");
    }
    QualitySettings::SetQualityLevel(2);
}
BENCHMARK(BM_Frame)->DenseRange(0, 3)->Iterations(lap::bench::Iterations(300))->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a frame's time goes on the GPU (the software rasteriser's threads on the dev box), per
// quality level: each pass between GL timer queries, median ms over the timed frames. Timing
// waits for each pass, so these frames are slower than BM_Frame's; compare passes, not totals.
void BM_PassCost(benchmark::State& state) {
    testing::DisplayServer::Ensure();  // outlives the rig (statics die in reverse order)
    static Rig timed;
    static bool opened = timed.open(true);
    if (!opened) {
        state.SkipWithError(("no GL: " + timed.error).c_str());
        return;
    }
    const int level = static_cast<int>(state.range(0));
    QualitySettings::SetQualityLevel(level);
    float t = 0.0f;
    for (int i = 0; i < 60; ++i) timed.frame(t += 1.0f / 60.0f);
    std::vector<float> ms[RenderStats::PassCount];
    for (auto _ : state) {
        timed.frame(t += 1.0f / 60.0f);
        const RenderStats& s = timed.render->stats();
        for (int p = 0; p < RenderStats::PassCount; ++p)
            if (s.passMs[p] >= 0.0f) ms[p].push_back(s.passMs[p]);
    }
    const char* names[RenderStats::PassCount] = {"shadow_ms", "opaque_ms", "sky_ms", "translucent_ms", "blur_ms", "ui_ms", "prepass_ms"};
    for (int p = 0; p < RenderStats::PassCount; ++p) {
        if (ms[p].empty()) continue;
        std::sort(ms[p].begin(), ms[p].end());
        state.counters[names[p]] = ms[p][ms[p].size() / 2];
    }
    state.SetLabel(QualitySettings::name(level));
    QualitySettings::SetQualityLevel(2);
}
BENCHMARK(BM_PassCost)->DenseRange(0, 3)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();

// An empty frame (nothing but the swap through Xvfb): what presenting costs on this runner.
void BM_EmptyFrame(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(("no GL: " + r.error).c_str());
        return;
    }
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        r.window->Present();
        glFinish();
    }
}
BENCHMARK(BM_EmptyFrame)->Iterations(lap::bench::Iterations(300))->Unit(benchmark::kMillisecond)->UseRealTime();

// Window + context + backend (fixed shaders) + the first frame of the bench scene.
void BM_GlStartup(benchmark::State& state) {
    Rig& shared = rig();  // make sure a display exists
    for (auto _ : state) {
        Rig r;
        if (!r.open()) {
            state.SkipWithError(("no GL: " + r.error).c_str());
            return;
        }
        r.frame(0.0f);
        glFinish();
        state.PauseTiming();
        r.engine->Shutdown();
        r.engine.reset();
        r.window.reset();
        if (shared.window) shared.window->MakeCurrent();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlStartup)->Iterations(lap::bench::Iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
