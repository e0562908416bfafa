// The car's cost: one fixed step (VehicleControl's physics step, the wheel model and the rigid
// bodies) per car for 1, 2, 8 and 32 cars driving circles on the proving ground, and a whole
// 3-minute drive of two cars round the proving ground's circuit, headless on one core (how many
// times faster than real time).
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

// Steers a car for `target` through its own input fields, as the touch controls write them (the
// scripted axes would steer every car alike); the caller sets accelFwd and accelBack.
game::VehicleControl& SteerToward(const HandlingRig::Spawned& car, const Vector3& target) {
    const Vector3 local = car.root->transform().InverseTransformPoint(target);
    game::VehicleControl& vc = *car.vc;
    vc.controMode = game::ControlMode::touch;
    vc.steer = std::clamp(std::atan2(local.x, std::max(local.z, 0.1f)) * 57.3f / 12.0f, -1.0f, 1.0f);
    return vc;
}

// N cars on circles of their own on the flat field, 90 m apart, each held on its circle (a point
// 12 m ahead on it) at about 17 m/s: every car keeps driving on the ground however many steps the
// benchmark runs (a fixed steering input lets the circle widen until the car leaves the field,
// and a falling car costs next to nothing), and no two cars meet.
struct CircleDrivers {
    static constexpr float kRadius = 35.0f;  // m; 0.85 g at the cruising speed
    static constexpr float kCruise = 17.0f;  // m/s
    std::vector<Vector3> centres;

    static Vector3 Centre(int i) {
        return {-135.0f + 90.0f * static_cast<float>(i % 4), 0.0f, 700.0f + 90.0f * static_cast<float>(i / 4)};
    }
    // Where car i starts: the circle's west point, facing +Z, the centre on its right.
    static Vector3 Start(int i) { return Centre(i) - Vector3{kRadius, 0.0f, 0.0f}; }

    void Drive(const std::vector<HandlingRig::Spawned>& cars) const {
        for (size_t i = 0; i < cars.size(); ++i) {
            const Vector3 c = centres[i];
            const Vector3 p = cars[i].root->transform().position();
            // Clockwise seen from above: the angle about the centre falls as the car drives.
            const float a = std::atan2(p.z - c.z, p.x - c.x) - 12.0f / kRadius;
            const Vector3 target{c.x + kRadius * std::cos(a), 0.0f, c.z + kRadius * std::sin(a)};
            const float v = cars[i].body->velocity().magnitude();
            game::VehicleControl& vc = SteerToward(cars[i], target);
            vc.accelFwd = std::clamp((kCruise - v) * 0.5f, 0.0f, 1.0f);
            vc.accelBack = 0.0f;
        }
    }
    // Cars on the field near their circle and moving (the figure is off when one is not).
    int Driving(const std::vector<HandlingRig::Spawned>& cars) const {
        int n = 0;
        for (size_t i = 0; i < cars.size(); ++i) {
            const Vector3 off = cars[i].root->transform().position() - centres[i];
            const float r = std::sqrt(off.x * off.x + off.z * off.z);
            n += std::fabs(off.y) < 2.0f && std::fabs(r - kRadius) < 10.0f &&
                         cars[i].body->velocity().magnitude() > 0.5f * kCruise
                     ? 1
                     : 0;
        }
        return n;
    }
};

void BM_FixedStepPerCar(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (Catalog().player.empty()) {
        state.SkipWithError("car files did not load");
        return;
    }
    HandlingRig rig;
    std::vector<HandlingRig::Spawned> cars;
    CircleDrivers drivers;
    for (int i = 0; i < n; ++i) {
        const CarData& data = Catalog().player[static_cast<size_t>(i) % Catalog().player.size()];
        cars.push_back(rig.Spawn(data, CircleDrivers::Start(i), Quaternion::identity()));
        drivers.centres.push_back(CircleDrivers::Centre(i));
    }
    rig.Run(3.0f, [&] { drivers.Drive(cars); });  // warm up: settled, moving, every ground effect created
    for (auto _ : state) {
        drivers.Drive(cars);
        rig.engine().Frame(0.02f);
    }
    state.SetItemsProcessed(state.iterations() * n);
    // Seconds per car per fixed step (printed with an SI prefix: "12u" is 12 microseconds).
    state.counters["per_car_step"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["driving"] = drivers.Driving(cars);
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
            // A pure-pursuit driver per car.
            for (int c = 0; c < 2; ++c) {
                Transform& t = cars[c].root->transform();
                const Vector3 p = t.position();
                for (int k = 0; k < 20; ++k) {
                    const size_t next = (nearest[c] + 1) % n;
                    if ((line[next] - p).sqrMagnitude() < (line[nearest[c]] - p).sqrMagnitude()) nearest[c] = next;
                    else break;
                }
                const float v = cars[c].body->velocity().magnitude();
                game::VehicleControl& vc = SteerToward(cars[c], line[(nearest[c] + 3 + static_cast<size_t>(v * 0.12f)) % n]);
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
