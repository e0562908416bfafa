#include "testing/BoxCar.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Scene.h"

namespace lap::proving {

BoxCar BuildBoxCar(Scene& scene, const Vector3& position, const Quaternion& rotation, const BoxCarOptions& o) {
    BoxCar car;
    car.root = scene.CreateGameObject("BoxCar");
    car.root->transform().SetPositionAndRotation(position, rotation);
    car.box = car.root->AddComponent<BoxCollider>();
    car.box->setSize(o.bodySize);
    car.body = car.root->AddComponent<Rigidbody>();
    car.body->setMass(o.mass);
    car.body->setCenterOfMass(o.centerOfMass);
    if (o.continuous) car.body->setCollisionDetectionMode(CollisionDetectionMode::Continuous);

    const char* names[4] = {"FrontRight", "FrontLeft", "BackRight", "BackLeft"};
    const float xs[4] = {o.halfTrack, -o.halfTrack, o.halfTrack, -o.halfTrack};
    const float zs[4] = {o.halfWheelbase, o.halfWheelbase, -o.halfWheelbase, -o.halfWheelbase};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = scene.CreateGameObject(names[i], &car.root->transform());
        w->transform().setLocalPosition({xs[i], o.hardpointHeight, zs[i]});
        auto* wc = w->AddComponent<WheelCollider>();
        if (o.gameWheelSetup) {
            wc->setRadius(0.4f);
            wc->setMass(1000.0f);
            wc->setSuspensionDistance(0.2f);
            JointSpring spring = wc->suspensionSpring();
            spring.spring = 25000.0f;
            spring.damper = 1500.0f;
            wc->setSuspensionSpring(spring);
            WheelFrictionCurve fwd = wc->forwardFriction();
            fwd.asymptoteValue = 5000.0f;
            fwd.extremumSlip = 2.0f;
            fwd.asymptoteSlip = 20.0f;
            fwd.stiffness = o.stiffness;
            wc->setForwardFriction(fwd);
            WheelFrictionCurve side = wc->sidewaysFriction();
            side.asymptoteValue = 7500.0f;
            side.asymptoteSlip = 2.0f;
            side.stiffness = o.stiffness;
            wc->setSidewaysFriction(side);
        }
        wc->setGripCeiling(o.gripCeiling);
        car.wheels[static_cast<size_t>(i)] = wc;
    }
    return car;
}

}  // namespace lap::proving
