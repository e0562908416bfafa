/*
 * Holds one wheel's settings and driving inputs, checks them, and passes changes to the physics
 * world that simulates the wheel. Enabling registers the wheel; from then on rec_, the world's
 * record of it, links the two, and a null rec_ means it is not simulated. Setters refuse bad
 * values and keep the old ones; some then tell the world through settingsChanged or inputChanged,
 * while others only store the field. The read-outs take spin, compression and contact from the
 * record and fall back to a resting, airborne wheel without one.
 */
#include "platform/physics/WheelCollider.h"

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap {

namespace {

// One NaN or infinity refuses the whole curve. Negative or badly ordered slips pass here, because
// they are guarded when the curve is evaluated.
bool finiteCurve(const WheelFrictionCurve& c) {
    return std::isfinite(c.extremumSlip) && std::isfinite(c.extremumValue) && std::isfinite(c.asymptoteSlip) &&
           std::isfinite(c.asymptoteValue) && std::isfinite(c.stiffness);
}

}  // namespace

WheelCollider::WheelCollider() {
    // The values follow the struct's field order, so forward grip peaks at 1.0 at slip 0.4 and
    // settles at 0.5 from slip 0.8. Sideways grip peaks earlier, at 0.2, and keeps 0.75 from slip
    // 0.5.
    forward_ = WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    sideways_ = WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
}

// Covers a wheel destroyed while it still has a record; one that was never enabled has none and is
// skipped.
WheelCollider::~WheelCollider() {
    if (rec_ != nullptr) rec_->world->removeWheel(*this);
}

void WheelCollider::OnEnable() { PhysicsWorld::Ensure().impl().addWheel(*this); }

void WheelCollider::OnDisable() {
    if (rec_ != nullptr) rec_->world->removeWheel(*this);
}

void WheelCollider::OnDestroy() {
    if (rec_ != nullptr) rec_->world->removeWheel(*this);
}

// Call it after the new value is in its field, so that the world can read it back from the wheel.
// Without a record it does nothing and the field simply keeps the value.
void WheelCollider::settingsChanged() {
    if (rec_ != nullptr) rec_->world->wheelChanged(*this);
}

// The counterpart of settingsChanged for motor torque, brake torque, brake scale and steering,
// which can change on every step.
void WheelCollider::inputChanged() {
    if (rec_ != nullptr) rec_->world->wheelInputChanged(*this);
}

void WheelCollider::setCenter(const Vector3& c) {
    if (!c.isFinite()) {
        Log::Warn("WheelCollider on '{}': center must be finite; kept", gameObject().name);
        return;
    }
    if (c == center_) return;
    center_ = c;
    settingsChanged();
}

void WheelCollider::setRadius(float r) {
    // The finite test is needed beside the range test, because NaN <= 0 is false and NaN would
    // otherwise be stored.
    if (!std::isfinite(r) || r <= 0) {
        Log::Warn("WheelCollider on '{}': radius must be positive and finite, got {}; kept {}", gameObject().name, r, radius_);
        return;
    }
    if (r == radius_) return;
    radius_ = r;
    settingsChanged();
}

void WheelCollider::setMass(float kg) {
    if (!std::isfinite(kg) || kg <= 0) {
        Log::Warn("WheelCollider on '{}': mass must be positive and finite, got {}; kept {}", gameObject().name, kg, mass_);
        return;
    }
    mass_ = kg;
}

void WheelCollider::setWheelDampingRate(float rate) {
    if (!std::isfinite(rate) || rate < 0) {
        Log::Warn("WheelCollider on '{}': wheelDampingRate must be finite and not negative, got {}; kept {}", gameObject().name,
                  rate, dampingRate_);
        return;
    }
    dampingRate_ = rate;
}

void WheelCollider::setSuspensionDistance(float d) {
    if (!std::isfinite(d) || d < 0) {
        Log::Warn("WheelCollider on '{}': suspensionDistance must be finite and not negative, got {}; kept {}",
                  gameObject().name, d, suspensionDistance_);
        return;
    }
    if (d == suspensionDistance_) return;
    suspensionDistance_ = d;
    settingsChanged();
}

void WheelCollider::setForceAppPointDistance(float a) {
    if (!std::isfinite(a)) {
        Log::Warn("WheelCollider on '{}': forceAppPointDistance must be finite; kept {}", gameObject().name,
                  forceAppPointDistance_);
        return;
    }
    forceAppPointDistance_ = a;
}

void WheelCollider::setSuspensionSpring(const JointSpring& s) {
    if (!std::isfinite(s.spring) || !std::isfinite(s.damper) || !std::isfinite(s.targetPosition) || s.spring < 0 ||
        s.damper < 0) {
        Log::Warn("WheelCollider on '{}': suspension spring {} / damper {} / target {} refused (finite, not negative); kept",
                  gameObject().name, s.spring, s.damper, s.targetPosition);
        return;
    }
    JointSpring v = s;
    // Clamping comes before the comparison, so asking for 1.4 when 1.0 is already stored counts as
    // no change and does not disturb the world.
    v.targetPosition = std::clamp(v.targetPosition, 0.0f, 1.0f);
    if (v == spring_) return;
    spring_ = v;
    settingsChanged();
}

void WheelCollider::setForwardFriction(const WheelFrictionCurve& c) {
    if (!finiteCurve(c)) {
        Log::Warn("WheelCollider on '{}': forwardFriction must be finite; kept", gameObject().name);
        return;
    }
    forward_ = c;
}

void WheelCollider::setSidewaysFriction(const WheelFrictionCurve& c) {
    if (!finiteCurve(c)) {
        Log::Warn("WheelCollider on '{}': sidewaysFriction must be finite; kept", gameObject().name);
        return;
    }
    sideways_ = c;
}

void WheelCollider::setGripCeiling(float mu) {
    if (!std::isfinite(mu) || mu < 0) {
        Log::Warn("WheelCollider on '{}': gripCeiling must be finite and not negative, got {}; kept {}", gameObject().name, mu,
                  gripCeiling_);
        return;
    }
    gripCeiling_ = mu;
}

void WheelCollider::setSpinInertia(float inertia) {
    // Zero is accepted here, unlike for the mass, because it selects the inertia worked out from
    // mass and radius.
    if (!std::isfinite(inertia) || inertia < 0) {
        Log::Warn("WheelCollider on '{}': spinInertia must be finite and not negative, got {}; kept", gameObject().name, inertia);
        return;
    }
    inertiaOverride_ = inertia;
}

void WheelCollider::setCastShape(WheelCastShape s) { castShape_ = s; }

void WheelCollider::setRelaxationLength(float metres) {
    if (!std::isfinite(metres) || metres < 0) {
        Log::Warn("WheelCollider on '{}': relaxationLength must be finite and not negative, got {}; kept {}",
                  gameObject().name, metres, relaxationLength_);
        return;
    }
    relaxationLength_ = metres;
}

void WheelCollider::setTractionControl(float share) {
    if (!std::isfinite(share) || share < 0 || share > 1) {
        Log::Warn("WheelCollider on '{}': tractionControl must be a share from 0 to 1, got {}; kept {}", gameObject().name,
                  share, tractionControl_);
        return;
    }
    tractionControl_ = share;
}

void WheelCollider::setBrakeScale(float scale) {
    if (!std::isfinite(scale) || scale <= 0) {
        Log::Warn("WheelCollider on '{}': brakeScale must be above 0, got {}; kept {}", gameObject().name, scale,
                  brakeScale_);
        return;
    }
    // The scale counts as an input because it alters appliedBrakeTorque: a brake torque of 1000 at
    // scale 1.5 brakes with 1500 N*m unless the hand brake is on.
    if (scale == brakeScale_) return;
    brakeScale_ = scale;
    inputChanged();
}

void WheelCollider::setMotorTorque(float nm) {
    if (!std::isfinite(nm)) {
        Log::Warn("WheelCollider on '{}': motorTorque must be finite; kept {}", gameObject().name, motorTorque_);
        return;
    }
    if (nm == motorTorque_) return;
    motorTorque_ = nm;
    inputChanged();
}

void WheelCollider::setBrakeTorque(float nm) {
    if (!std::isfinite(nm)) {
        Log::Warn("WheelCollider on '{}': brakeTorque must be finite; kept {}", gameObject().name, brakeTorque_);
        return;
    }
    // Must follow the finite test, since std::max would hand a NaN in nm straight back. A request
    // of -50 while 0 is stored ends as no change.
    nm = std::max(nm, 0.0f);
    if (nm == brakeTorque_) return;
    brakeTorque_ = nm;
    inputChanged();
}

void WheelCollider::setSteerAngle(float degrees) {
    if (!std::isfinite(degrees)) {
        Log::Warn("WheelCollider on '{}': steerAngle must be finite; kept {}", gameObject().name, steerAngle_);
        return;
    }
    if (degrees == steerAngle_) return;
    steerAngle_ = degrees;
    inputChanged();
}

// Turns rad/s into revolutions per minute and keeps the sign: 10 rad/s gives about 95.5.
float WheelCollider::rpm() const { return rec_ != nullptr ? rec_->omega * 60.0f / 6.28318530718f : 0.0f; }

// The record's grounded flag counts only while the wheel has a body to push on.
bool WheelCollider::isGrounded() const { return rec_ != nullptr && rec_->body != nullptr && rec_->grounded; }

float WheelCollider::sprungMass() const {
    if (rec_ == nullptr) return 0.0f;
    // rec_ is read again after the flush instead of being held in a local, so a record dropped
    // meanwhile gives 0 and not a null dereference.
    rec_->world->flush();
    return rec_ != nullptr ? rec_->sprungMass : 0.0f;
}

float WheelCollider::compression() const { return rec_ != nullptr ? rec_->visualCompression : 0.0f; }

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = transform();
    const Quaternion q = t.rotation();
    const float x = rec_ != nullptr ? rec_->visualCompression : 0.0f;
    // The wheel centre hangs below the hardpoint by the travel not yet used: with 0.3 m of travel
    // and 0.1 m of compression it sits 0.2 m down. Without a record the suspension shows fully
    // extended.
    position = t.TransformPoint(center_) + (q * Vector3::down()) * (suspensionDistance_ - x);
    const float spinDeg = rec_ != nullptr ? rec_->theta * (180.0f / 3.14159265358979f) : 0.0f;
    // Read from right to left: the spin turns the model about its axle, then the steering turns
    // that axle, then the object's rotation applies. Swapping the first two would make the
    // steering axis roll with the wheel.
    rotation = q * Quaternion::AngleAxis(steerAngle_, Vector3::up()) * Quaternion::AngleAxis(spinDeg, Vector3::right());
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    // A true isGrounded also proves that rec_ is not null, which the next line relies on.
    if (!isGrounded()) return false;
    hit = rec_->hit;
    return true;
}

// Prefers the body the world has bound to the wheel, after a flush. A wheel with no record or no
// bound body searches up the hierarchy instead, so this also answers before the wheel is enabled.
Rigidbody* WheelCollider::attachedRigidbody() const {
    if (rec_ != nullptr) {
        rec_->world->flush();
        if (rec_ != nullptr && rec_->body != nullptr) return rec_->body->rb;
    }
    return gameObject().GetComponentInParent<Rigidbody>();
}

}  // namespace lap
