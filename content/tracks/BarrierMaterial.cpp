/*
 * Makes one material on the first call and hands out the same shared pointer afterwards.
 */
#include "content/tracks/BarrierMaterial.h"

#include <memory>

namespace lap::content {

const PhysicMaterialPtr& BarrierMaterial() {
    static const PhysicMaterialPtr material = [] {
        auto m = std::make_shared<PhysicMaterial>("Barrier");
        m->dynamicFriction = 0.0f;
        m->staticFriction = 0.0f;
        m->bounciness = 0.0f;
        // With Minimum in force, 0 against another collider's 0.6 gives 0; averaging would leave
        // 0.3.
        m->frictionCombine = PhysicMaterialCombine::Minimum;
        m->bounceCombine = PhysicMaterialCombine::Minimum;
        return m;
    }();
    return material;
}

}  // namespace lap::content
