/*
 * Assembles a drivable test car in a scene: one root object with the box collider and rigidbody,
 * then four child objects with a wheel collider each, all placed from the options. The caller gets
 * raw pointers to the parts.
 */
#include "testing/BoxCar.h"

#include "game/vehicle/WheelSetup.h"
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

    // The three arrays and car.wheels share one index, so reorder them together; with the default
    // options wheel 2 is BackRight at (0.8, -0.1, -1.3).
    const char* names[4] = {"FrontRight", "FrontLeft", "BackRight", "BackLeft"};
    const float xs[4] = {o.halfTrack, -o.halfTrack, o.halfTrack, -o.halfTrack};
    const float zs[4] = {o.halfWheelbase, o.halfWheelbase, -o.halfWheelbase, -o.halfWheelbase};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = scene.CreateGameObject(names[i], &car.root->transform());
        w->transform().setLocalPosition({xs[i], o.hardpointHeight, zs[i]});
        auto* wc = w->AddComponent<WheelCollider>();
        // The stiffness option only acts through the game set-up; the grip ceiling applies either
        // way.
        if (o.gameWheelSetup) {
            game::WheelSetup setup;
            setup.stiffness = o.stiffness;
            game::ApplyWheelSetup(*wc, setup);
        }
        wc->setGripCeiling(o.gripCeiling);
        car.wheels[static_cast<size_t>(i)] = wc;
    }
    return car;
}

}  // namespace lap::proving
