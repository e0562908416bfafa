#pragma once
// PhysicsWorld: the engine system that owns the rigid-body world (Bullet inside; nothing of it shows
// here) and runs it in the fixed step.
//
// OnFixedStep(dt): teleports bodies whose Transform the game moved, then `substeps` times: re-applies
// the accumulated forces, runs the wheel model (before the bodies integrate, so tyre and brake rows
// see gravity of the same substep), integrates and solves the bodies, sweeps Continuous bodies;
// finally writes poses back to the Transforms and clears the forces.
// OnAfterFixedStep(dt): delivers OnTriggerEnter / OnTriggerExit (Collider& other) and
// OnCollisionEnter(const Collision&) to the enabled behaviours of both objects of each pair; for a
// collider on a child of a rigidbody, to the collider's object and to the rigidbody's object (once
// when they are the same). Enter/exit fire once per pair and change; pairs are ordered by collider
// creation, so delivery order is reproducible. A collider that leaves (disabled, destroyed) drops
// its pairs silently.
//
// Deterministic: no threads; the same scene built in the same order with the same inputs gives the
// same state bit for bit (StateHash). After warm-up a step allocates nothing.
// One world per Engine: components find it with PhysicsWorld::Ensure(). Main thread only.
#include "platform/core/Vector3.h"
#include "platform/scene/EngineSystem.h"

#include <cstdint>
#include <memory>

namespace lap {

namespace physics_detail {
class World;
}

struct PhysicsSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};  // m/s^2
    int substeps = 2;           // per fixed step (1 on phones); 1..8
    int solverIterations = 10;  // contact solver passes per substep
    int wheelIterations = 6;    // tyre/brake row passes per car per substep (4..8)
    bool queriesHitTriggers = true;
};

struct PhysicsStats {
    int bodies = 0;            // rigidbodies in the world
    int sleepingBodies = 0;
    int staticColliders = 0;   // colliders without a rigidbody (triggers included)
    int wheels = 0;
    uint64_t fixedSteps = 0;
    int nanEvents = 0;         // times a non-finite state was caught and reset
};

class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(const PhysicsSettings& settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current engine's world, or null.
    static PhysicsWorld* Find();
    // The current engine's world; adds one with default settings when there is none.
    static PhysicsWorld& Ensure();

    const PhysicsSettings& settings() const;
    void setGravity(const Vector3& g);
    void setSubsteps(int n);            // clamped to 1..8
    void setWheelIterations(int n);     // clamped to 1..16
    void setQueriesHitTriggers(bool on);

    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // A hash of every body's pose and velocity and every wheel's spin, in creation order.
    uint64_t StateHash() const;
    PhysicsStats stats() const;

    void OnFixedStep(float dt) override;
    void OnAfterFixedStep(float dt) override;

    physics_detail::World& impl() { return *impl_; }
    const physics_detail::World& impl() const { return *impl_; }

private:
    std::unique_ptr<physics_detail::World> impl_;
};

}  // namespace lap
