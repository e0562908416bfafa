// Cost of one frame of a scene of N objects, each with one behaviour that does a little work in
// Update and FixedUpdate: what the hook dispatch costs per object.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"

#include <benchmark/benchmark.h>

using namespace lap;

namespace {
class Spinner : public Behaviour {
public:
    void FixedUpdate() override { angle += 1.0f; }
    void Update() override { transform().setLocalRotation(Quaternion::Euler(0, angle, 0)); }
    float angle = 0;
};

void BM_SceneFrame(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* go = engine.activeScene().CreateGameObject("obj");
        go->AddComponent<Spinner>();
    }
    engine.RunFrames(2);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneFrame)->Arg(100)->Arg(1000);

void BM_EmptyBehaviourDispatch(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) engine.activeScene().CreateGameObject("obj")->AddComponent<Behaviour>();
    engine.RunFrames(2);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EmptyBehaviourDispatch);
}  // namespace
