/*
 * Ties a collider component to its physics world through rec_, which is non-null while registered.
 * Enabling registers it, and disabling or destroying removes it. Setters store their value first
 * and notify the world only when registered.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace lap {

Collider::~Collider() {
    // OnDisable and OnDestroy make the same removal; the null test lets whichever comes later do
    // nothing.
    if (rec_ != nullptr) rec_->world->removeCollider(*this);
}

void Collider::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the refresh because wantsEnabled reports this field.
    enabled_ = on;
    if (Engine* e = Engine::currentOrNull()) e->refreshEnabled(this);
}

void Collider::setIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    // False tells the world that the shape itself is unchanged, unlike the call in shapeChanged.
    if (rec_ != nullptr) rec_->world->colliderChanged(*this, false);
}

void Collider::setMaterial(PhysicMaterialPtr m) { material_ = std::move(m); }

Rigidbody* Collider::attachedRigidbody() const {
    if (rec_ != nullptr) {
        rec_->world->flush();
        // rec_ is tested again because flush may change the registration; without a record, the
        // hierarchy search below answers.
        if (rec_ != nullptr && rec_->body != nullptr) return rec_->body->rb;
        if (rec_ != nullptr) return nullptr;
    }
    return gameObject().GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
    if (rec_ == nullptr) return Bounds(transform().position(), Vector3{});
    return rec_->world->colliderBounds(*this);
}

bool Collider::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance) const {
    if (rec_ == nullptr) return false;
    return rec_->world->colliderRaycast(*this, origin, direction, maxDistance, hitInfo);
}

void Collider::OnEnable() { PhysicsWorld::Ensure().impl().addCollider(*this); }

void Collider::OnDisable() {
    if (rec_ != nullptr) rec_->world->removeCollider(*this);
}

void Collider::OnDestroy() {
    if (rec_ != nullptr) rec_->world->removeCollider(*this);
}

void Collider::shapeChanged() {
    if (rec_ != nullptr) rec_->world->colliderChanged(*this, true);
}

}  // namespace lap
