// The car's cost: one fixed step (VehicleControl's physics step, the wheel model and the rigid
// bodies) per car for 1, 2, 8 and 32 cars driving on the proving ground, and a whole 3-minute
// drive of two cars round the proving ground's circuit, headless on one core (how many times
// faster than real time).
#include "testing/CarHandling.h"
#include "content/cars/CarLoader.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace lap;
using namespace lap::content;

namespace {

const CarCatalog& Catalog() {
    static const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    return r.catalog;
}

// N cars in a grid on the flat field, each circling at a steady throttle with its own steering.
void BM_FixedStepPerCar(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (Catalog().player.empty()) {
        state.SkipWithError("car files did not load");
        return;
    }
    HandlingRig rig;
    std::vector<HandlingRig::Spawned> cars;
    for (int i = 0; i < n; ++i) {
        const CarData& data = Catalog().player[static_cast<size_t>(i) % Catalog().player.size()];
        const Vector3 at{-150.0f + 40.0f * static_cast<float>(i % 8), 0.0f, -1200.0f + 60.0f * static_cast<float>(i / 8)};
        cars.push_back(rig.Spawn(data, at, Quaternion::identity()));
    }
    // Every car reads the same scripted axes: a gentle circle at part throttle.
    rig.SetInputs(0.35f, 0.6f);
    rig.Run(3.0f);  // warm up: settled, moving, every ground effect created
    for (auto _ : state) rig.engine().Frame(0.02f);
    state.SetItemsProcessed(state.iterations() * n);
    // Seconds per car per fixed step (printed with an SI prefix: "12u" is 12 microseconds).
    state.counters["per_car_step"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixedStepPerCar)->Arg(1)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Two cars, three minutes of simulated time round the circuit, one after the other on the line.
void BM_ThreeMinuteDriveTwoCars(benchmark::State& state) {
    if (Catalog().player.size() < 2) {
        state.SkipWithError("car files did not load");
        return;
    }
    const std::vector<Vector3> line = CircuitLine();
    const size_t n = line.size();
    HandlingRig rig;
    HandlingRig::Spawned cars[2] = {rig.Spawn(Catalog().player[0], line[0], Quaternion::identity()),
                                    rig.Spawn(Catalog().player.back(), line[40], Quaternion::identity())};
    size_t nearest[2] = {0, 40};
    double simSeconds = 0.0, wallSeconds = 0.0, metres = 0.0;
    Vector3 last[2] = {cars[0].root->transform().position(), cars[1].root->transform().position()};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int step = 0; step < 180 * 50; ++step) {
            // A pure-pursuit driver per car, writing each car's own input fields (the scripted
            // axes would steer both alike).
            for (int c = 0; c < 2; ++c) {
                Transform& t = cars[c].root->transform();
                const Vector3 p = t.position();
                for (int k = 0; k < 20; ++k) {
                    const size_t next = (nearest[c] + 1) % n;
                    if ((line[next] - p).sqrMagnitude() < (line[nearest[c]] - p).sqrMagnitude()) nearest[c] = next;
                    else break;
                }
                const float v = cars[c].body->velocity().magnitude();
                const Vector3 local = t.InverseTransformPoint(line[(nearest[c] + 3 + static_cast<size_t>(v * 0.12f)) % n]);
                game::VehicleControl& vc = *cars[c].vc;
                vc.controMode = game::ControlMode::touch;  // steer and pedals from the fields below
                vc.steer = std::clamp(std::atan2(local.x, std::max(local.z, 0.1f)) * 57.3f / 12.0f, -1.0f, 1.0f);
                const bool corner = std::fabs(vc.steer) > 0.3f;
                vc.accelFwd = corner && v > 28.0f ? 0.0f : 1.0f;
                vc.accelBack = corner && v > 32.0f ? -1.0f : 0.0f;
            }
            rig.engine().Frame(0.02f);
            for (int c = 0; c < 2; ++c) {
                const Vector3 p = cars[c].root->transform().position();
                metres += (p - last[c]).magnitude();
                last[c] = p;
            }
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simSeconds += 180.0;
    }
    state.counters["x_realtime"] = wallSeconds > 0.0 ? simSeconds / wallSeconds : 0.0;
    state.counters["km_driven_both"] = metres / 1000.0;
}
BENCHMARK(BM_ThreeMinuteDriveTwoCars)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
