#pragma once
// PhysicMaterial: surface friction and bounce of a collider, shared between colliders.
// Two touching colliders combine their values with the "stronger" of their two combine modes
// (Average < Minimum < Multiply < Maximum). A collider without a material uses the defaults below.
// Values are read when a contact starts; changing a material affects contacts made afterwards.
// Main thread only.
#include <memory>
#include <string>

namespace lap {

enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class PhysicMaterial {
public:
    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string n) : name(std::move(n)) {}

    std::string name;
    float dynamicFriction = 0.6f;  // coefficient while sliding, >= 0
    float staticFriction = 0.6f;   // coefficient at rest, >= 0 (kept as data: the contact solver uses one
                                   // coefficient, dynamicFriction, for sliding and resting contacts alike)
    float bounciness = 0.0f;       // restitution, 0 (no bounce) .. 1 (elastic)
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    // The combined value of two coefficients under the stronger of two modes.
    static float Combine(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb);
};

using PhysicMaterialPtr = std::shared_ptr<PhysicMaterial>;

}  // namespace lap
