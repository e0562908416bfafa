/*
 * Wraps the internal World as an engine system: settings are checked or clamped here, then written
 * to it. Each fixed step reaches it in two calls, first the simulation and then the delivery of
 * events, so handlers run after the step has finished.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/Engine.h"

#include <algorithm>

namespace lap {

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : impl_(std::make_unique<physics_detail::World>(*this, settings)) {}

// Defaulted here because unique_ptr needs the complete World type to delete it, and the header
// only forward-declares it.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Find() {
    Engine* e = Engine::currentOrNull();
    return e != nullptr ? e->GetSystem<PhysicsWorld>() : nullptr;
}

PhysicsWorld& PhysicsWorld::Ensure() {
    Engine* e = Engine::currentOrNull();
    LAP_ASSERT(e != nullptr, "physics needs an Engine");
    if (PhysicsWorld* w = e->GetSystem<PhysicsWorld>()) return *w;
    return *e->AddSystem<PhysicsWorld>();
}

const PhysicsSettings& PhysicsWorld::settings() const { return impl_->settings; }

void PhysicsWorld::setGravity(const Vector3& g) {
    if (!g.isFinite()) {
        Log::Warn("physics: gravity must be finite; kept");
        return;
    }
    impl_->setGravity(g);
}

// Out-of-range counts are clamped, not refused: 0 becomes 1 and 20 becomes 8.
void PhysicsWorld::setSubsteps(int n) { impl_->settings.substeps = std::clamp(n, 1, 8); }

void PhysicsWorld::setWheelIterations(int n) { impl_->settings.wheelIterations = std::clamp(n, 1, 16); }

void PhysicsWorld::setQueriesHitTriggers(bool on) { impl_->settings.queriesHitTriggers = on; }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Warn("physics: IgnoreLayerCollision({}, {}) refused: layers are 0-31", a, b);
        return;
    }
    // The World stores "collides", the opposite of "ignore", hence the negation here and in the
    // getter.
    impl_->setLayersCollide(a, b, !ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    // Invalid layers read as not ignored, without a log line.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !impl_->layersCollide(a, b);
}

uint64_t PhysicsWorld::StateHash() const { return impl_->stateHash(); }

PhysicsStats PhysicsWorld::stats() const { return impl_->stats(); }

void PhysicsWorld::OnFixedStep(float dt) { impl_->step(dt); }

void PhysicsWorld::OnAfterFixedStep(float) { impl_->deliver(); }

}  // namespace lap
