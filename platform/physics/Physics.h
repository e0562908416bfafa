#pragma once
// Physics: scene queries and the layer collision matrix of the current Engine's PhysicsWorld (one is
// added to the engine when none exists yet).
//
// Layer masks are int bit sets: bit L selects GameObject layer L (0-31). Queries skip colliders
// whose object's layer is not in the mask. Triggers are hit when `triggers` says so; UseGlobal
// follows queriesHitTriggers() (default true). Directions need not be unit length (a zero
// direction hits nothing); distances are in metres along the normalised direction.
// Results point to live colliders (see RaycastHit.h). Main thread only.
#include "platform/core/Vector3.h"
#include "platform/physics/RaycastHit.h"

#include <limits>
#include <span>
#include <vector>

namespace lap {

class Collider;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

class Physics {
public:
    static constexpr int kDefaultLayer = 0;
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int IgnoreRaycastLayer = 1 << kIgnoreRaycastLayer;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // Closest hit along the ray within maxDistance.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo,
                        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray crosses (one hit per collider, its first), nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // As RaycastAll into caller storage, without allocating: the nearest results.size() hits; returns the count.
    static int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                               float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Sweeps a sphere of `radius` from origin along direction; the first collider it touches.
    // hitInfo.distance is how far the centre travelled; a collider the sphere already overlaps at the
    // origin is not reported.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hitInfo,
                           float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Closest hit on the segment start..end.
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hitInfo,
                         int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders whose shape overlaps the sphere (sorted in creation order).
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Layer collision matrix: colliders on layers a and b never touch (nor trigger each other) while
    // ignored. Symmetric. Layers outside 0-31 are refused with a log line.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    static Vector3 gravity();
    static void setGravity(const Vector3& g);
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool on);
};

}  // namespace lap
