/*
 * Merges two surface coefficients into one value for a pair.
 */
#include "platform/physics/PhysicMaterial.h"

#include <algorithm>
#include <cmath>

namespace lap {

float PhysicMaterial::Combine(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
    // NaN, infinite and negative coefficients count as 0.
    if (!std::isfinite(a) || a < 0) a = 0;
    if (!std::isfinite(b) || b < 0) b = 0;
    // Relies on the enumerators' numeric order: Average 0.6 against Multiply 0.5 gives 0.3.
    switch (std::max(ma, mb)) {
    case PhysicMaterialCombine::Average: return 0.5f * (a + b);
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
    }
    return 0.5f * (a + b);
}

}  // namespace lap
