/*
 * Connects the Rigidbody component to its Bullet body. Settings live in the component's fields;
 * motion lives in the body, reached through the record rec_, which is tested before each use
 * because a disabled component may have none. Velocities set while there is no body are held in
 * pending fields, which the getters then return. Changes to mass, centre, inertia or flags are
 * stored first and then announced to the world. Forces and torques meant for the next step collect
 * in the record, while impulses and velocity changes act on the body at once.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <cmath>

namespace lap {

using physics_detail::toBt;
using physics_detail::toLap;

namespace {

bool checkVector(const Rigidbody& rb, const Vector3& v, const char* what) {
    if (v.isFinite()) return true;
    Log::Warn("Rigidbody on '{}': {} must be finite, got ({}, {}, {}); ignored", rb.gameObject().name, what, v.x, v.y, v.z);
    return false;
}

// Callers assign only on true, so a refused value leaves the old setting in place. NaN and
// infinity fail the isfinite test.
bool checkScalar(const Rigidbody& rb, float v, float min, const char* what) {
    if (std::isfinite(v) && v >= min) return true;
    Log::Warn("Rigidbody on '{}': {} must be finite and at least {}, got {}; kept", rb.gameObject().name, what, min, v);
    return false;
}

}  // namespace

Rigidbody::~Rigidbody() {
    // The destructor, OnDisable and OnDestroy all detach the body, so the world is told whichever
    // comes first; a null rec_ means there is nothing to detach.
    if (rec_ != nullptr) rec_->world->removeBody(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Ensure().impl().addBody(*this); }

void Rigidbody::OnDisable() {
    if (rec_ != nullptr) rec_->world->removeBody(*this);
}

void Rigidbody::OnDestroy() {
    if (rec_ != nullptr) rec_->world->removeBody(*this);
}

void Rigidbody::setMass(float kg) {
    // Zero is refused as well, because AddForce divides by mass_ when it turns an impulse into a
    // pending velocity.
    if (!std::isfinite(kg) || kg <= 0) {
        Log::Warn("Rigidbody on '{}': mass must be positive and finite, got {}; kept {}", gameObject().name, kg, mass_);
        return;
    }
    if (kg == mass_) return;
    mass_ = kg;
    // mass_ is already updated here, since the world receives just the component and no separate
    // mass argument.
    if (rec_ != nullptr) rec_->world->bodyMassChanged(*this);
}

void Rigidbody::setDrag(float d) {
    if (checkScalar(*this, d, 0.0f, "drag")) drag_ = d;
}

void Rigidbody::setAngularDrag(float d) {
    if (checkScalar(*this, d, 0.0f, "angularDrag")) angularDrag_ = d;
}

void Rigidbody::setMaxAngularVelocity(float w) {
    if (checkScalar(*this, w, 0.0f, "maxAngularVelocity")) maxAngularVelocity_ = w;
}

Vector3 Rigidbody::velocity() const {
    // A record may exist without a body, so both are tested before falling back to the pending
    // value. The const_cast is needed because bulletBody() takes a non-const reference.
    if (rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(const_cast<Rigidbody&>(*this))) return toLap(b->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::setVelocity(const Vector3& v) {
    if (!checkVector(*this, v, "velocity")) return;
    if (rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(*this)) {
            // On a kinematic body the write is discarded; it does not go to pendingVelocity_
            // either.
            if (isKinematic_) return;
            b->setLinearVelocity(toBt(v));
            // Setting zero does not wake a sleeping body, so code that writes zero every step lets
            // it rest.
            if (v != Vector3{}) b->activate(true);
            return;
        }
    pendingVelocity_ = v;
}

Vector3 Rigidbody::angularVelocity() const {
    if (rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(const_cast<Rigidbody&>(*this))) return toLap(b->getAngularVelocity());
    return pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
    if (!checkVector(*this, w, "angularVelocity")) return;
    if (rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(*this)) {
            if (isKinematic_) return;
            b->setAngularVelocity(toBt(w));
            if (w != Vector3{}) b->activate(true);
            return;
        }
    // Reached when there is no body; angularVelocity() returns this value until one exists.
    pendingAngularVelocity_ = w;
}

Vector3 Rigidbody::centerOfMass() const {
    if (customCom_) return com_;
    if (rec_ != nullptr) {
        // flush() runs before comOffset is read, and rec_ is tested again afterwards instead of
        // relying on the earlier test.
        rec_->world->flush();
        if (rec_ != nullptr) {
            const Vector3 s = transform().lossyScale();
            const Vector3 o = toLap(rec_->comOffset);
            // comOffset includes the object's scale, so it is divided out to give local units: an
            // offset of 1 m at scale 2 gives 0.5. An axis with zero scale yields 0 instead of a
            // division by zero.
            return {s.x != 0 ? o.x / std::fabs(s.x) : 0, s.y != 0 ? o.y / std::fabs(s.y) : 0, s.z != 0 ? o.z / std::fabs(s.z) : 0};
        }
    }
    return {};
}

void Rigidbody::setCenterOfMass(const Vector3& local) {
    if (customCom_ && local == com_) return;  // the game writes the same value every step: free
    if (!checkVector(*this, local, "centerOfMass")) return;
    // The flag, not the value, marks the centre as custom, so setting (0, 0, 0) still overrides
    // the computed centre.
    customCom_ = true;
    com_ = local;
    if (rec_ != nullptr) rec_->world->bodyMassChanged(*this);
}

void Rigidbody::ResetCenterOfMass() {
    if (!customCom_) return;
    // com_ keeps its old value, but nothing reads it as the centre while the flag is false.
    customCom_ = false;
    if (rec_ != nullptr) rec_->world->bodyMassChanged(*this);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(const_cast<Rigidbody&>(*this))) return toLap(b->getCenterOfMassPosition());
    // Without a body, the local centre is placed through the Transform; that is the custom one if
    // set, otherwise the computed one or the origin.
    return transform().TransformPoint(centerOfMass());
}

Vector3 Rigidbody::inertiaTensor() const {
    if (customInertia_) return inertia_;
    if (rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(const_cast<Rigidbody&>(*this))) {
            // Bullet stores inverse moments, so each is inverted back: 0.5 becomes 2 kg*m^2. A
            // zero inverse, which means the axis cannot be turned, is reported as 0.
            const btVector3 inv = b->getInvInertiaDiagLocal();
            return {inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0, inv.z() > 0 ? 1 / inv.z() : 0};
        }
    return {};
}

void Rigidbody::setInertiaTensor(const Vector3& moments) {
    if (customInertia_ && moments == inertia_) return;
    // All three moments must be above zero; one bad component rejects the whole vector and leaves
    // the current inertia unchanged.
    if (!checkVector(*this, moments, "inertiaTensor") || moments.x <= 0 || moments.y <= 0 || moments.z <= 0) {
        Log::Warn("Rigidbody on '{}': inertiaTensor needs three positive moments; kept", gameObject().name);
        return;
    }
    customInertia_ = true;
    inertia_ = moments;
    if (rec_ != nullptr) rec_->world->bodyMassChanged(*this);
}

void Rigidbody::ResetInertiaTensor() {
    if (!customInertia_) return;
    customInertia_ = false;
    if (rec_ != nullptr) rec_->world->bodyMassChanged(*this);
}

Vector3 Rigidbody::position() const {
    // With a body, the pose comes from the physics side and not from the Transform, which is the
    // fallback.
    if (rec_ != nullptr && rec_->body) return rec_->world->bodyPosition(*rec_);
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (rec_ != nullptr && rec_->body) return rec_->world->bodyRotation(*rec_);
    return transform().rotation();
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (!checkVector(*this, p, "position")) return;
    if (isKinematic_ && rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(*this)) {
            // The start pose is captured by the first move only. Later moves before the target is
            // consumed keep that start and build on kinematicTo, so MovePosition and MoveRotation
            // can be combined in either order.
            if (!rec_->hasKinematicTarget) rec_->kinematicFrom = b->getWorldTransform();
            btTransform to = rec_->hasKinematicTarget ? rec_->kinematicTo : b->getWorldTransform();
            // Bullet places a body by its centre of mass, while p is the object's origin, so the
            // rotated offset is added: p (0, 1, 0) with offset (0, 0.5, 0) and no rotation gives
            // (0, 1.5, 0).
            to.setOrigin(toBt(p) + to.getBasis() * rec_->comOffset);
            rec_->kinematicTo = to;
            rec_->hasKinematicTarget = true;
            return;
        }
    // A non-kinematic body, or one not yet built, is moved through its Transform.
    transform().setPosition(p);
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!q.isFinite()) {
        Log::Warn("Rigidbody on '{}': rotation must be finite; ignored", gameObject().name);
        return;
    }
    if (isKinematic_ && rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(*this)) {
            if (!rec_->hasKinematicTarget) rec_->kinematicFrom = b->getWorldTransform();
            btTransform to = rec_->hasKinematicTarget ? rec_->kinematicTo : b->getWorldTransform();
            // Recovers the object's origin with the old rotation, which must happen before
            // setRotation() replaces the basis. The object then turns about its own origin, not
            // its centre of mass: with centre (0, 1.5, 0) and offset (0, 0.5, 0) the origin is (0,
            // 1, 0), and a 90 degree turn about z moves the centre to (-0.5, 1, 0).
            const btVector3 position = to.getOrigin() - to.getBasis() * rec_->comOffset;
            to.setRotation(toBt(q.normalized()));
            to.setOrigin(position + to.getBasis() * rec_->comOffset);
            rec_->kinematicTo = to;
            rec_->hasKinematicTarget = true;
            return;
        }
    transform().setRotation(q.normalized());
}

void Rigidbody::setIsKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    if (rec_ != nullptr) rec_->world->bodyFlagsChanged(*this);
}

void Rigidbody::setUseGravity(bool on) {
    if (on == useGravity_) return;
    useGravity_ = on;
    if (rec_ != nullptr) rec_->world->bodyFlagsChanged(*this);
}

// Just stored, like the detection mode below; unlike the kinematic, gravity and constraint
// setters, neither notifies the world.
void Rigidbody::setDetectCollisions(bool on) { detectCollisions_ = on; }

void Rigidbody::setCollisionDetectionMode(CollisionDetectionMode m) { ccdMode_ = m; }

void Rigidbody::setConstraints(RigidbodyConstraints c) {
    if (c == constraints_) return;
    constraints_ = c;
    if (rec_ != nullptr) rec_->world->bodyFlagsChanged(*this);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (!checkVector(*this, force, "force")) return;
    // A zero force returns early so that it does not wake a sleeping body.
    if (force == Vector3{}) return;
    btRigidBody* b = rec_ != nullptr ? rec_->world->bulletBody(*this) : nullptr;
    if (b == nullptr) {
        // Without a body, only the immediate modes have a lasting effect: an impulse of 3 N*s on
        // 1.5 kg adds 2 m/s to the pending velocity. Force and Acceleration are dropped, as there
        // is no record to collect them for a step.
        if (mode == ForceMode::Impulse) pendingVelocity_ += force / mass_;
        if (mode == ForceMode::VelocityChange) pendingVelocity_ += force;
        return;
    }
    if (isKinematic_) return;
    switch (mode) {
    case ForceMode::Force: rec_->force += toBt(force); break;
    // Multiplied by mass so that it can share the force accumulator; dividing by mass later
    // cancels it. 10 m/s^2 on 2 kg is stored as 20 N.
    case ForceMode::Acceleration: rec_->force += toBt(force) * mass_; break;
    case ForceMode::Impulse: b->applyCentralImpulse(toBt(force)); break;
    // setLinearVelocity() does not apply Bullet's per-axis linear factor, so it is applied here to
    // keep locked axes still; applyCentralImpulse() does so itself.
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + toBt(force) * b->getLinearFactor()); break;
    }
    // Bullet does not integrate a sleeping body, so without this the push would have no visible
    // effect.
    b->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    if (!checkVector(*this, localForce, "force")) return;
    // Rotating the vector into world space does not change its length, so every mode keeps its
    // meaning.
    AddForce(rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPosition, ForceMode mode) {
    if (!checkVector(*this, force, "force") || !checkVector(*this, worldPosition, "position")) return;
    if (force == Vector3{}) return;
    btRigidBody* b = rec_ != nullptr ? rec_->world->bulletBody(*this) : nullptr;
    if (b == nullptr || isKinematic_) {
        // With no body there is no centre of mass to measure a lever arm from, so the push is
        // treated as central and its spin is lost. Kinematic bodies ignore it entirely.
        if (b == nullptr) AddForce(force, mode);
        return;
    }
    // The lever arm runs from the centre of mass, in world axes. A force (0, 0, 10) applied at arm
    // (1, 0, 0) adds torque (0, -10, 0).
    const btVector3 rel = toBt(worldPosition) - b->getCenterOfMassPosition();
    const btVector3 f = toBt(force);
    switch (mode) {
    case ForceMode::Force:
        rec_->force += f;
        rec_->torque += rel.cross(f);
        break;
    case ForceMode::Acceleration:
        rec_->force += f * mass_;
        rec_->torque += rel.cross(f * mass_);
        break;
    case ForceMode::Impulse: b->applyImpulse(f, rel); break;
    // Scaling by mass makes the centre gain exactly the requested velocity, while the resulting
    // spin still depends on the inertia.
    case ForceMode::VelocityChange: b->applyImpulse(f * mass_, rel); break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!checkVector(*this, torque, "torque")) return;
    if (torque == Vector3{}) return;
    btRigidBody* b = rec_ != nullptr ? rec_->world->bulletBody(*this) : nullptr;
    if (b == nullptr) {
        // Only a velocity change can be held without a body, since converting an angular impulse
        // needs the inertia tensor.
        if (mode == ForceMode::VelocityChange) pendingAngularVelocity_ += torque;
        return;
    }
    if (isKinematic_) return;
    const btVector3 t = toBt(torque);
    switch (mode) {
    case ForceMode::Force: rec_->torque += t; break;
    // Kept apart from torque because it is independent of inertia, so it cannot simply be scaled
    // by mass as the linear case is.
    case ForceMode::Acceleration: rec_->angularAccel += t; break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    // The angular factor masks locked rotation axes, which a direct velocity write would otherwise
    // bypass.
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    if (!checkVector(*this, localTorque, "torque")) return;
    AddTorque(rotation() * localTorque, mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Adds the spin's share to the linear velocity, using the arm from the centre of mass: spin
    // (0, 2, 0) at arm (3, 0, 0) contributes (0, 0, -6). Without a body, just the pending linear
    // velocity is returned.
    if (rec_ != nullptr)
        if (btRigidBody* b = rec_->world->bulletBody(const_cast<Rigidbody&>(*this)))
            return toLap(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()));
    return pendingVelocity_;
}

Vector3 Rigidbody::GetRelativePointVelocity(const Vector3& localPoint) const {
    return GetPointVelocity(transform().TransformPoint(localPoint));
}

void Rigidbody::Sleep() {
    if (rec_ == nullptr || isKinematic_) return;
    if (btRigidBody* b = rec_->world->bulletBody(*this)) {
        // Velocities are zeroed first so that the body does not resume its old motion when it
        // wakes.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        // The forced variant is used because Bullet's plain setActivationState() has no effect on
        // a body whose deactivation is disabled.
        b->forceActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (rec_ == nullptr) return;
    if (btRigidBody* b = rec_->world->bulletBody(*this)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    // Kinematic bodies and those without a record or body count as awake.
    if (rec_ == nullptr || isKinematic_) return false;
    btRigidBody* b = rec_->world->bulletBody(const_cast<Rigidbody&>(*this));
    return b != nullptr && !b->isActive();
}

}  // namespace lap
