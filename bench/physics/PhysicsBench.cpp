// Cost of the physics step with box cars on the proving ground: microseconds per car per fixed step
// (0.02 s, two substeps), and how much faster than real time a 3-minute drive of two cars runs;
// and with 2, 8 and 32 box cars lapping a shipped track (its road and ground meshes, its barrier
// boxes), where the cost per car per step should stay flat as the grid grows.
#include "bench/BenchOnce.h"
#include "content/tracks/TrackBuilder.h"
#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Engine.h"
#include "testing/BoxCar.h"
#include "testing/ProvingGround.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace lap;

namespace {

constexpr float kDt = 0.02f;

// A flat road of 160 x 160 squares of 4 m (51,200 triangles) centred on (0, 0, -2500).
MeshPtr TrackMesh() {
    auto m = std::make_shared<Mesh>("track");
    const int n = 160;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            m->positions.push_back({4.0f * static_cast<float>(x - n / 2), 0.0f, -2500.0f + 4.0f * static_cast<float>(z - n / 2)});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto a = static_cast<uint32_t>(z * (n + 1) + x), b = a + 1, c = a + static_cast<uint32_t>(n + 1), d = c + 1;
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

enum class Ground { Box, Mesh };

// N cars on a grid 80 m apart, each circling at about 20 m/s so they stay on the field forever.
struct Rig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    PhysicsWorld* world = engine->AddSystem<PhysicsWorld>();
    std::vector<proving::BoxCar> cars;
    int step = 0;

    Rig(int n, WheelCastShape cast, Ground ground = Ground::Box) {
        Scene& scene = engine->activeScene();
        if (ground == Ground::Box) {
            proving::BuildProvingGround(scene);
        } else {
            scene.CreateGameObject("Track")->AddComponent<MeshCollider>()->setSharedMesh(TrackMesh());
        }
        for (int i = 0; i < n; ++i) {
            const float x = -120.0f + 80.0f * static_cast<float>(i % 4);
            const float z = -2780.0f + 80.0f * static_cast<float>(i / 4);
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
    const auto ground = state.range(2) == 0 ? Ground::Box : Ground::Mesh;
    Rig rig(n, cast, ground);
    for (auto _ : state) {
        rig.Step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["us_per_car_step"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(cast == WheelCastShape::Sphere ? "sphere casts" : "ray casts") +
                   (ground == Ground::Box ? ", proving ground" : ", 51k-triangle track"));
}
BENCHMARK(BM_PhysicsStepPerCar)
    ->ArgsProduct({{1, 2, 8, 32}, {0, 1}, {0, 1}})
    ->ArgNames({"cars", "ray", "mesh"})
    ->Unit(benchmark::kMicrosecond);

// N box cars spread round level 0's lap, each steering for a point 16 m ahead on the centre line
// (its own lane, up to 3 m off the middle) and held at about 20 m/s.
struct TrackRig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    PhysicsWorld* world = engine->AddSystem<PhysicsWorld>();
    std::shared_ptr<const content::PreparedTrack> track;
    std::vector<proving::BoxCar> cars;
    std::vector<size_t> nearest;
    std::vector<float> lane;

    explicit TrackRig(int n) {
        Log::SetLevel(LogLevel::Warn);
        track = content::TrackBuilder::PrepareLevel(0).track;
        if (!track || track->samples.empty()) return;
        Scene& scene = engine->activeScene();
        engine->BeginConstruction();
        content::TrackBuilder::Build(scene, *track);
        engine->EndConstruction();
        const auto& samples = track->samples;
        for (int i = 0; i < n; ++i) {
            const size_t at = samples.size() * static_cast<size_t>(i) / static_cast<size_t>(n);
            const auto& smp = samples[at];
            lane.push_back(static_cast<float>(i % 3 - 1) * 3.0f);
            const Vector3 p = smp.position + smp.right * lane.back() + smp.up * proving::BoxCar::kRestHeight;
            cars.push_back(proving::BuildBoxCar(scene, p, Quaternion::LookRotation(smp.tangent, smp.up)));
            nearest.push_back(at);
        }
        for (int i = 0; i < 200; ++i) Step();
    }
    void Step() {
        const auto& samples = track->samples;
        for (size_t c = 0; c < cars.size(); ++c) {
            const Transform& t = cars[c].root->transform();
            const Vector3 p = t.position();
            // The nearest centre-line sample, searched a little way on from the last one.
            size_t best = nearest[c];
            float bestD = (samples[best].position - p).sqrMagnitude();
            for (size_t k = 1; k < 12; ++k) {
                const size_t j = (nearest[c] + k) % samples.size();
                const float d = (samples[j].position - p).sqrMagnitude();
                if (d < bestD) bestD = d, best = j;
            }
            nearest[c] = best;
            const auto& ahead = samples[(best + 8) % samples.size()];
            const Vector3 local = t.InverseTransformPoint(ahead.position + ahead.right * lane[c]);
            const float steer = std::clamp(std::atan2(local.x, std::max(local.z, 1.0f)) * 57.2958f, -25.0f, 25.0f);
            for (size_t k = 0; k < 4; ++k) {
                WheelCollider* w = cars[c].wheels[k];
                w->setMotorTorque(std::fabs(w->rpm()) < 480.0f ? 1500.0f : 0.0f);  // ~20 m/s
                w->setSteerAngle(k < 2 ? steer : 0.0f);
            }
        }
        world->OnFixedStep(kDt);
        world->OnAfterFixedStep(kDt);
    }
    // Cars still on the road at about the set speed (the rest crashed out: the figure is off).
    int driving() const {
        int n = 0;
        for (const proving::BoxCar& car : cars) n += car.body->velocity().magnitude() > 12.0f ? 1 : 0;
        return n;
    }
};

void BM_TrackDrivePerCar(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TrackRig rig(n);
    if (!rig.track) {
        state.SkipWithError("level 0 could not be prepared");
        return;
    }
    for (auto _ : state) {
        rig.Step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["us_per_car_step"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["driving"] = rig.driving();
    state.SetLabel("box cars lapping level 0");
}
BENCHMARK(BM_TrackDrivePerCar)->Arg(2)->Arg(8)->Arg(32)->ArgName("cars")->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_ThreeMinuteDriveTwoCars)->Unit(benchmark::kMillisecond)->Iterations(lap::bench::Iterations(3));

}  // namespace
