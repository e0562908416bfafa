// Costs of the preference store: reads and writes (map operations), and the end-of-frame commit of
// 1 and of 100 changed keys to the SQLite file (synchronous NORMAL, the game's setting, and FULL
// for comparison), plus opening a save of a typical size.
#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lap;
namespace fs = std::filesystem;

class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("LAPLINE_BENCH_DIR");
        std::string tmpl = std::string(base != nullptr ? base : "/tmp") + "/lapline-bench-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) std::abort();
        path_ = buf.data();
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// About what a player's save holds after a while: settings, 12 cars with upgrades and textures,
// 9 levels of records.
void FillTypicalSave(PrefStore& s) {
    s.SetString("GameMode", "Medium");
    s.SetString("ControlMode", "Buttons");
    s.SetInt("CurrentCar", 2);
    s.SetFloat("AxleSteerCon", 1.0f);
    s.SetInt("QualitySettings", 2);
    for (int car = 0; car < 12; ++car) {
        const std::string n = std::to_string(car);
        s.SetInt("BoughtCar" + n, 1);
        s.SetFloat("CarSpeed" + n, 0.4f);
        s.SetFloat("CarBraking" + n, 0.2f);
        s.SetFloat("CarSteering" + n, 0.6f);
        const std::string name = "Car Model " + n;
        s.SetInt(name + "bodyTexture", 1);
        s.SetInt(name + "tireTexture", 0);
        for (int k = 0; k < 8; ++k) {
            s.SetInt(name + "bodyTexture" + std::to_string(k), k < 2);
            s.SetInt(name + "tireTexture" + std::to_string(k), k < 1);
        }
    }
    for (int level = 0; level < 9; ++level) {
        const std::string n = std::to_string(level);
        s.SetFloat("BestTime" + n, 60.0f + static_cast<float>(level));
        s.SetInt("PlayerRank" + n, 1);
        s.SetInt("LevelStar" + n, 2);
    }
    s.SetInt("funds:mymoney", 12345);
}

void BM_GetIntExisting(benchmark::State& state) {
    PrefStore s;
    FillTypicalSave(s);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetInt("CurrentCar"));
}
BENCHMARK(BM_GetIntExisting);

void BM_GetFloatComposedKey(benchmark::State& state) {
    PrefStore s;
    FillTypicalSave(s);
    const std::string key = "CarSpeed" + std::to_string(7);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetFloat(key));
}
BENCHMARK(BM_GetFloatComposedKey);

void BM_GetIntAbsent(benchmark::State& state) {
    PrefStore s;
    FillTypicalSave(s);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetInt("VibrationActive", 1));
}
BENCHMARK(BM_GetIntAbsent);

// The menu's per-frame write of "CurrentCar" with the value it already holds.
void BM_SetIntUnchanged(benchmark::State& state) {
    ScratchDir dir;
    PrefStore s(SqlitePrefBackend::Open(dir.path()));
    FillTypicalSave(s);
    s.Commit();
    for (auto _ : state) s.SetInt("CurrentCar", 2);
    benchmark::DoNotOptimize(s.hasPendingChanges());
}
BENCHMARK(BM_SetIntUnchanged);

void BM_SetIntChanged(benchmark::State& state) {
    ScratchDir dir;
    PrefStore s(SqlitePrefBackend::Open(dir.path()));
    FillTypicalSave(s);
    int32_t v = 0;
    for (auto _ : state) s.SetInt("CurrentCar", ++v);
}
BENCHMARK(BM_SetIntChanged);

// A frame in which nothing changed: what StorageSystem pays every frame.
void BM_CommitNothingChanged(benchmark::State& state) {
    ScratchDir dir;
    PrefStore s(SqlitePrefBackend::Open(dir.path()));
    FillTypicalSave(s);
    s.Commit();
    for (auto _ : state) benchmark::DoNotOptimize(s.Commit());
}
BENCHMARK(BM_CommitNothingChanged);

// End of a frame in which `range(0)` keys changed; range(1) = 1 for synchronous=FULL.
void BM_CommitChangedKeys(benchmark::State& state) {
    const int changed = static_cast<int>(state.range(0));
    SqliteOptions options;
    options.synchronousFull = state.range(1) != 0;
    ScratchDir dir;
    PrefStore s(SqlitePrefBackend::Open(dir.path(), options));
    FillTypicalSave(s);
    s.Commit();
    std::vector<std::string> keys;
    s.ForEach([&](std::string_view k, const PrefValueView& v) {
        if (v.type == PrefType::Int && static_cast<int>(keys.size()) < changed) keys.emplace_back(k);
    });
    int32_t v = 1000;
    for (auto _ : state) {
        ++v;
        for (const std::string& k : keys) s.SetInt(k, v);
        if (s.Commit() != CommitResult::Written) state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations() * changed);
    state.SetLabel(options.synchronousFull ? "synchronous=FULL" : "synchronous=NORMAL");
}
BENCHMARK(BM_CommitChangedKeys)->Args({1, 0})->Args({100, 0})->Args({1, 1})->Args({100, 1})->Unit(benchmark::kMicrosecond);

// Going to the background: commit of one key and a checkpoint with fsync.
void BM_CommitAndFlush(benchmark::State& state) {
    ScratchDir dir;
    PrefStore s(SqlitePrefBackend::Open(dir.path()));
    FillTypicalSave(s);
    s.Commit();
    int32_t v = 0;
    for (auto _ : state) {
        s.SetInt("CurrentCar", ++v);
        s.CommitAndFlush();
    }
}
BENCHMARK(BM_CommitAndFlush)->Unit(benchmark::kMicrosecond);

// Start-up: open, check and load a typical save.
void BM_OpenTypicalSave(benchmark::State& state) {
    ScratchDir dir;
    {
        PrefStore s(SqlitePrefBackend::Open(dir.path()));
        FillTypicalSave(s);
        s.CommitAndFlush();
        state.counters["keys"] = static_cast<double>(s.size());
    }
    for (auto _ : state) {
        PrefStore s(SqlitePrefBackend::Open(dir.path()));
        benchmark::DoNotOptimize(s.size());
    }
}
BENCHMARK(BM_OpenTypicalSave)->Unit(benchmark::kMicrosecond);

}  // namespace
