#pragma once
// CarLookalike: a copy of a car's looks only - its visible meshes in the car's own part tree, and
// nothing that steps, collides, sounds or drives - for cars that are posed instead of simulated
// (the ghost of the best lap, the cars of a replay). Its wheel models are found again in the copy,
// so a caller can spin and steer them like the driving model turns the real ones.
//
//   CarLookalike ghost = CarLookalike::Build(*playerCar, "GhostCar", glass);
//   ghost.root->transform().SetPositionAndRotation(p, q);
//   ghost.TurnWheels(spinDegrees, steerDegrees);
//
// Built once (it allocates); posing and TurnWheels allocate nothing. Main thread only.
#include "platform/render/Material.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

#include <array>
#include <string>

namespace lap::game {

struct CarLookalike {
    Ref<GameObject> root;
    std::array<Ref<Transform>, 4> wheels{};  // copies of the wheel models: front right, front left, back right, back left
    float wheelRadius = 0.0f;                // m, of the car's wheel colliders
    float wheelBase = 0.0f;                  // m between the front and back axles (0: unknown)

    // A copy of the visible parts of `car` (its active, enabled mesh renderers) at the car's pose,
    // in the car's scene. `glass`, when given, is drawn on every part instead of the car's own
    // materials, without shadows (the ghost).
    static CarLookalike Build(GameObject& car, std::string name, const MaterialPtr& glass = nullptr);

    // Wheel spin (degrees about the axle, every wheel) and steering (degrees, the front wheels),
    // as the driving model poses the real wheel models.
    void TurnWheels(float spinDegrees, float steerDegrees);
};

}  // namespace lap::game
