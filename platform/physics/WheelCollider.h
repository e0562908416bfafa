#pragma once
// WheelCollider: one wheel of a vehicle, simulated by our own tyre model on top of the rigid body
// it belongs to (the nearest Rigidbody up the hierarchy; a wheel without one does nothing and logs
// once). Put it on a child object of the car; the object's position plus `center` is the hardpoint.
//
// Geometry (the wheel object's local axes): the suspension runs along its -Y. At full compression
// the wheel centre is at the hardpoint; at full extension it hangs suspensionDistance below it.
// The ground is found by a sphere cast (or a ray, castShape) along the suspension each substep.
//
// Each substep, before the rigid bodies move: a spring-damper gives the load (with a preload that
// makes the wheel rest at targetPosition for any spring rate; never pulling the car down); tyre
// forces come from forwardFriction / sidewaysFriction as functions of slip, scaled by load, limited
// by a friction ellipse with the grip ceiling; brake and tyre rows are solved implicitly, so large
// torques or curve values lock or spin a wheel but never launch or explode the car. Below about
// 1.5 m/s a static floor holds a braked wheel and the car's sideways slide, so a braked car stays
// put on a slope and a car at rest does not jitter; unbraked wheels still roll.
//
// Slips (what the curves see and GetGroundHit reports), with v_x, v_y the contact's velocity along
// and across the tyre, u = wheel spin * radius, v0 = 1 m/s:
//   forwardSlip  = (u - v_x) / max(|v_x|, v0)     > 0 spinning, -1 locked
//   sidewaysSlip = v_y / max(|v_x|, v0)           tan(slip angle) at speed
//
// Tyre relaxation (relaxationLength > 0): the sideways slip the curve sees builds over that many
// metres of rolling instead of at once, as a real tyre's carcass winds up; a sudden steer or a
// kerb kick then builds its force over a few centimetres of travel at town speeds and over a step
// or two at race speeds. Below 0.2 m/s it is off (the static floor holds the car there).
//
// Anti-lock (antiLock): while the wheel rolls faster than 3 m/s, the brake never slows its tread
// below the road speed less the slip where the forward curve reaches its peak (95% of the largest
// coefficient it gives, and never more than 0.9); the brake eases off instead of locking the wheel,
// so a braked wheel keeps its grip and its sideways grip with it, and a wheel that is slower than
// that (it locked in the air) is let go for the tyre to spin it back up. A brake marked as the hand brake (setHandBrake) bypasses
// it and locks the wheel as before. The brake and the tyre are solved together: a brake that can
// hold the wheel (locked, or at the anti-lock's slip) holds it, so a light wheel stops the car as
// surely as a heavy one and a braked car does not creep on a slope.
//
// Traction control (tractionControl, a share s of the peak grip): the drive torque never spins the
// tread faster than the road plus the slip where the forward curve gives s of its peak (at a
// standstill that slip of 1 m/s); the tyre pulls with that grip at most and the drive that would
// spin the wheel further is withheld, so a light wheel under a big torque grips instead of flaring,
// and the engine speed taken from the wheels follows the road.
//
// Units: m, kg, N, N*m, N/m; steerAngle in degrees (positive steers right, about the wheel's up);
// rpm signed (positive rolls forward). Bad input (NaN, negative sizes) is refused with a log line.
// Main thread only.
#include "platform/core/Quaternion.h"
#include "platform/physics/WheelFrictionCurve.h"
#include "platform/physics/WheelHit.h"
#include "platform/scene/Component.h"

namespace lap {

class Rigidbody;
namespace physics_detail {
class World;
struct WheelRec;
}  // namespace physics_detail

enum class WheelCastShape { Sphere, Ray };

class WheelCollider final : public Component {
public:
    WheelCollider();
    ~WheelCollider() override;

    // --- set-up -----------------------------------------------------------------------------
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);                       // m, > 0; default 0.5
    float mass() const { return mass_; }
    void setMass(float kg);                        // > 0; default 20. Spin inertia = mass * r^2 / 2
    float wheelDampingRate() const { return dampingRate_; }
    void setWheelDampingRate(float rate);          // N*m*s/rad, >= 0; default 0.25
    float suspensionDistance() const { return suspensionDistance_; }
    void setSuspensionDistance(float d);           // m travel, >= 0; default 0.3
    float forceAppPointDistance() const { return forceAppPointDistance_; }
    void setForceAppPointDistance(float a);        // m above the contact where forces act; default 0
    const JointSpring& suspensionSpring() const { return spring_; }
    void setSuspensionSpring(const JointSpring& s);  // spring, damper >= 0; targetPosition clamped to 0..1
    const WheelFrictionCurve& forwardFriction() const { return forward_; }
    void setForwardFriction(const WheelFrictionCurve& c);    // default 0.4 / 1.0 / 0.8 / 0.5 / 1
    const WheelFrictionCurve& sidewaysFriction() const { return sideways_; }
    void setSidewaysFriction(const WheelFrictionCurve& c);   // default 0.2 / 1.0 / 0.5 / 0.75 / 1
    // Grip ceiling mu_max: the largest friction coefficient any slip can give; default 1.4
    // (arcade range 1.1 - 1.8).
    float gripCeiling() const { return gripCeiling_; }
    void setGripCeiling(float mu);
    // Spin inertia override, kg*m^2; 0 (default) uses mass * r^2 / 2.
    float spinInertia() const { return inertiaOverride_; }
    void setSpinInertia(float inertia);
    WheelCastShape castShape() const { return castShape_; }
    void setCastShape(WheelCastShape s);
    // Relaxation length of the sideways slip, m, >= 0; default 0 (slip acts at once).
    float relaxationLength() const { return relaxationLength_; }
    void setRelaxationLength(float metres);
    // Anti-lock of the brake; default off.
    bool antiLock() const { return antiLock_; }
    void setAntiLock(bool on) { antiLock_ = on; }
    // Traction control of the drive: the share of the tyre's peak forward grip the drive may use,
    // 0 (default) off, up to 1.
    float tractionControl() const { return tractionControl_; }
    void setTractionControl(float share);
    // The foot brake's strength: N*m at the wheel per unit of brake torque the car asks for
    // (default 1). The car's brake setting is a figure of the game's tuning; this turns it into
    // what the pads do, so that the brake setting and its upgrades stay below what the tyre can
    // take. The hand brake is not scaled: it always locks the wheel.
    float brakeScale() const { return brakeScale_; }
    void setBrakeScale(float scale);
    // The torque the brake applies this step: the hand brake's in full, the foot brake's scaled.
    float appliedBrakeTorque() const { return handBrake_ ? brakeTorque_ : brakeTorque_ * brakeScale_; }

    // --- driving (written every step by the car) --------------------------------------------
    float motorTorque() const { return motorTorque_; }
    void setMotorTorque(float nm);   // signed, N*m
    float brakeTorque() const { return brakeTorque_; }
    void setBrakeTorque(float nm);   // >= 0 (negative counts as 0), N*m
    float steerAngle() const { return steerAngle_; }
    void setSteerAngle(float degrees);
    // This step's brake torque comes from the hand brake: the anti-lock leaves it alone.
    bool handBrake() const { return handBrake_; }
    void setHandBrake(bool on) { handBrake_ = on; }

    // --- outputs (from the last substep) ------------------------------------------------------
    float rpm() const;
    bool isGrounded() const;
    // The part of the car's mass this wheel carries at rest, kg (from the centre of mass position).
    float sprungMass() const;
    // Current compression of the suspension, 0 (extended) .. suspensionDistance, m.
    float compression() const;
    // Wheel centre and rotation (steer, then spin) in world space, for placing a wheel model.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // The ground contact; false (and `hit` untouched) when the wheel is in the air.
    bool GetGroundHit(WheelHit& hit) const;

    // The rigidbody this wheel drives (null when there is none).
    Rigidbody* attachedRigidbody() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class physics_detail::World;
    void settingsChanged();
    void inputChanged();

    Vector3 center_{};
    float radius_ = 0.5f;
    float mass_ = 20.0f;
    float dampingRate_ = 0.25f;
    float suspensionDistance_ = 0.3f;
    float forceAppPointDistance_ = 0.0f;
    JointSpring spring_{};
    WheelFrictionCurve forward_{};
    WheelFrictionCurve sideways_{};
    float gripCeiling_ = 1.4f;
    float inertiaOverride_ = 0.0f;
    WheelCastShape castShape_ = WheelCastShape::Sphere;
    float relaxationLength_ = 0.0f;
    bool antiLock_ = false;
    float tractionControl_ = 0.0f;
    float brakeScale_ = 1.0f;
    bool handBrake_ = false;
    float motorTorque_ = 0.0f;
    float brakeTorque_ = 0.0f;
    float steerAngle_ = 0.0f;
    physics_detail::WheelRec* rec_ = nullptr;
};

}  // namespace lap
