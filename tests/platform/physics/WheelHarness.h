/*
 * Gives tests a proving ground and a box car whose motor, brake and steering values are written
 * straight to its four wheels. Most helpers only set inputs or read state, so the caller steps the
 * simulation in between; DriveUpTo does its own stepping. The speed and energy readings reflect
 * the car's current state, so they can be compared from one step to the next.
 */
#pragma once
// Driving the box car's wheels directly, as the car component does each fixed step, and measuring.
#include "PhysicsFixture.h"

#include "testing/BoxCar.h"
#include "testing/ProvingGround.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/GameObject.h"

#include <algorithm>

namespace lap::testing {

class WheelTest : public PhysicsTest {
protected:
    void SetUp() override { ground = proving::BuildProvingGround(scene()); }

    proving::BoxCar Car(const Vector3& groundPoint, const Quaternion& rotation = Quaternion::identity(),
                        const proving::BoxCarOptions& options = {}) {
        // The lift follows the car's own up direction, so a car rotated to match a slope starts at
        // rest height above it.
        const Vector3 up = rotation * Vector3::up();
        return proving::BuildBoxCar(scene(), groundPoint + up * proving::BoxCar::kRestHeight, rotation, options);
    }
    static void Torque(const proving::BoxCar& car, float nm) {
        for (WheelCollider* w : car.wheels) w->setMotorTorque(nm);
    }
    static void Brakes(const proving::BoxCar& car, float front, float rear) {
        car.wheels[0]->setBrakeTorque(front);
        car.wheels[1]->setBrakeTorque(front);
        car.wheels[2]->setBrakeTorque(rear);
        car.wheels[3]->setBrakeTorque(rear);
    }
    static void Steer(const proving::BoxCar& car, float front, float rear = 0.0f) {
        car.wheels[0]->setSteerAngle(front);
        car.wheels[1]->setSteerAngle(front);
        car.wheels[2]->setSteerAngle(rear);
        car.wheels[3]->setSteerAngle(rear);
    }
    static float ForwardSpeed(const proving::BoxCar& car) {
        return Vector3::Dot(car.body->velocity(), car.root->transform().forward());
    }
    // Full torque while the wheels turn slower than `capRpm`, the way the car's engine caps wheel
    // speed through its wanted revolutions.
    static void Drive(const proving::BoxCar& car, float torque, float capRpm) {
        for (WheelCollider* w : car.wheels) w->setMotorTorque(std::fabs(w->rpm()) < capRpm ? torque : 0.0f);
    }
    // Spins the car up to `speed` m/s on the straight with full torque, then releases.
    void DriveUpTo(const proving::BoxCar& car, float speed, float torque = 2500.0f) {
        // The step limit ends the loop even if the speed is never reached, so a test that depends
        // on the speed must check it.
        for (int i = 0; i < 3000 && ForwardSpeed(car) < speed; ++i) {
            Torque(car, torque);
            Step();
        }
        Torque(car, 0.0f);
    }
    static float KineticEnergy(const proving::BoxCar& car) {
        const Vector3 v = car.body->velocity();
        // The inertia tensor holds three values along the body's axes, so the spin is turned into
        // those axes first.
        const Vector3 w = car.root->transform().InverseTransformDirection(car.body->angularVelocity());
        const Vector3 i = car.body->inertiaTensor();
        float e = 0.5f * car.body->mass() * v.sqrMagnitude() + 0.5f * (i.x * w.x * w.x + i.y * w.y * w.y + i.z * w.z * w.z);
        for (const WheelCollider* wc : car.wheels) {
            const float omega = wc->rpm() * 6.2831853f / 60.0f;
            // A wheel counts as a solid disc, I = m r^2 / 2, hence the quarter: 20 kg, 0.5 m and
            // 10 rad/s give 125 J.
            e += 0.25f * wc->mass() * wc->radius() * wc->radius() * omega * omega;
        }
        return e;
    }
    static float Energy(const proving::BoxCar& car) {
        // Height is measured from y = 0, so only differences between two readings mean anything.
        return KineticEnergy(car) + car.body->mass() * 9.81f * car.body->worldCenterOfMass().y;
    }

    proving::ProvingGround ground;
};

}  // namespace lap::testing
