#pragma once
// DriverInputs: what the player's car drives with at one physics step, after its controls were
// read (keyboard, pad, on-screen controls, tilt or the autopilot), and the one place where a
// recorder may see them or a replay may set them.
//
//   DriverInputTap::Set([](DriverInputs& in) { replay.AddStep(in); });   // record
//   DriverInputTap::Set([&](DriverInputs& in) { in = replay.stepAt(k++); });  // play
//   DriverInputTap::Set(nullptr);
//
// The player's VehicleControl calls the tap once per physics step inside a race, right after its
// input stage. Main thread only.
#include <cstdint>
#include <functional>

namespace lap::game {

struct DriverInputs {
    float steer = 0.0f;   // -1..1
    float accel = 0.0f;   // -1..1
    bool brake = false;   // hand brake
    bool shift = false;   // boost
    int32_t gear = 1;
    bool operator==(const DriverInputs&) const = default;
};

class DriverInputTap {
public:
    using Fn = std::function<void(DriverInputs&)>;
    static void Set(Fn fn);
    // Calls the tap on `inputs` when one is set; false otherwise.
    static bool Apply(DriverInputs& inputs);
};

}  // namespace lap::game
