/*
 * Forwards static queries and settings to the world of the current Engine. Without an Engine,
 * queries find nothing, getters return defaults and setters have no effect. With one,
 * PhysicsWorld::Ensure() adds a world when it has none, so even a getter or a failed query can
 * create it.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/Engine.h"

namespace lap {

namespace {

// The Engine test must come first, because Ensure() asserts that one exists; callers treat null as
// "no hits".
physics_detail::World* world() {
    if (Engine::currentOrNull() == nullptr) return nullptr;
    return &PhysicsWorld::Ensure().impl();
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    physics_detail::World* w = world();
    // The null test short-circuits, so without an Engine hitInfo keeps whatever the caller had in
    // it.
    return w != nullptr && w->raycast(origin, direction, maxDistance, layerMask, triggers, &hitInfo);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    physics_detail::World* w = world();
    // A null hit pointer asks for the yes/no answer alone.
    return w != nullptr && w->raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    // raycastAll takes two outputs, a span and a vector; here the span is empty and the vector
    // collects the hits.
    if (physics_detail::World* w = world()) w->raycastAll(origin, direction, maxDistance, layerMask, triggers, {}, &out);
    return out;
}

int Physics::RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                             float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    physics_detail::World* w = world();
    // The reverse of RaycastAll: hits go to the caller's span and the vector is null, so the
    // span's size limits the count.
    return w != nullptr ? w->raycastAll(origin, direction, maxDistance, layerMask, triggers, results, nullptr) : 0;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hitInfo,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    physics_detail::World* w = world();
    return w != nullptr && w->sphereCast(origin, radius, direction, maxDistance, layerMask, triggers, &hitInfo);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hitInfo, int layerMask,
                       QueryTriggerInteraction triggers) {
    const Vector3 d = end - start;
    const float length = d.magnitude();
    // Written as a negation so that a NaN length is refused along with coincident end points,
    // which define no direction.
    if (!(length > 0)) return false;
    // d can go in unnormalised because distances are measured along the unit direction: from
    // (0,0,0) to (0,0,5), the limit is 5 m.
    return Raycast(start, d, hitInfo, length, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (physics_detail::World* w = world()) w->overlapSphere(center, radius, layerMask, triggers, out);
    return out;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (Engine::currentOrNull() == nullptr) {
        Log::Warn("Physics::IgnoreLayerCollision without an Engine; ignored");
        return;
    }
    PhysicsWorld::Ensure().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    if (Engine::currentOrNull() == nullptr) return false;
    return PhysicsWorld::Ensure().GetIgnoreLayerCollision(layerA, layerB);
}

Vector3 Physics::gravity() {
    // Default settings stand in for the absent world, giving the same (0, -9.81, 0) a newly added
    // one starts with.
    if (Engine::currentOrNull() == nullptr) return PhysicsSettings{}.gravity;
    return PhysicsWorld::Ensure().settings().gravity;
}

void Physics::setGravity(const Vector3& g) {
    // The value is dropped, not remembered for an Engine created later.
    if (Engine::currentOrNull() == nullptr) return;
    PhysicsWorld::Ensure().setGravity(g);
}

bool Physics::queriesHitTriggers() {
    if (Engine::currentOrNull() == nullptr) return true;
    return PhysicsWorld::Ensure().settings().queriesHitTriggers;
}

void Physics::setQueriesHitTriggers(bool on) {
    if (Engine::currentOrNull() == nullptr) return;
    PhysicsWorld::Ensure().setQueriesHitTriggers(on);
}

}  // namespace lap
