// Cost of the physics step with box cars on the proving ground: microseconds per car per fixed step
// (0.02 s, two substeps), and how much faster than real time a 3-minute drive of two cars runs.
#include "content/proving/BoxCar.h"
#include "content/proving/ProvingGround.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace lap;

namespace {

constexpr float kDt = 0.02f;

// N cars on a grid 80 m apart, each circling at about 20 m/s so they stay on the field forever.
struct Rig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    PhysicsWorld* world = engine->AddSystem<PhysicsWorld>();
    std::vector<proving::BoxCar> cars;
    int step = 0;

    Rig(int n, WheelCastShape cast) {
        Scene& scene = engine->activeScene();
        proving::BuildProvingGround(scene);
        for (int i = 0; i < n; ++i) {
            const float x = -120.0f + 80.0f * static_cast<float>(i % 4);
            const float z = -2800.0f + 80.0f * static_cast<float>(i / 4);
            cars.push_back(proving::BuildBoxCar(scene, {x, proving::BoxCar::kRestHeight, z}));
            for (WheelCollider* w : cars.back().wheels) w->setCastShape(cast);
        }
        for (int i = 0; i < 200; ++i) Step();  // up to speed, every buffer warm
    }
    void Step() {
        for (const proving::BoxCar& car : cars)
            for (size_t k = 0; k < 4; ++k) {
                WheelCollider* w = car.wheels[k];
                w->setMotorTorque(std::fabs(w->rpm()) < 480.0f ? 1500.0f : 0.0f);  // ~20 m/s
                w->setSteerAngle(k < 2 ? 12.0f : 0.0f);
            }
        world->OnFixedStep(kDt);
        world->OnAfterFixedStep(kDt);
        ++step;
    }
};

void BM_PhysicsStepPerCar(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto cast = state.range(1) == 0 ? WheelCastShape::Sphere : WheelCastShape::Ray;
    Rig rig(n, cast);
    for (auto _ : state) {
        rig.Step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["us_per_car_step"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(cast == WheelCastShape::Sphere ? "sphere casts" : "ray casts");
}
BENCHMARK(BM_PhysicsStepPerCar)
    ->ArgsProduct({{1, 2, 8, 32}, {0, 1}})
    ->ArgNames({"cars", "ray"})
    ->Unit(benchmark::kMicrosecond);

// Three simulated minutes of two cars, in one go: the ratio of simulated to wall time.
void BM_ThreeMinuteDriveTwoCars(benchmark::State& state) {
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rig rig(2, WheelCastShape::Sphere);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 3 * 60 * 50; ++i) rig.Step();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ratio = 180.0 / wall;
    }
    state.counters["x_real_time"] = ratio;
}
BENCHMARK(BM_ThreeMinuteDriveTwoCars)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
