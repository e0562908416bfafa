// After warm-up, a physics step allocates nothing: wheels, contacts, events and write-back run on
// storage sized during the first steps. Counts every global operator new of this test binary.
#include "testing/BoxCar.h"
#include "testing/ProvingGround.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

using namespace lap;

namespace {

struct Counter : Behaviour {
    int enters = 0, exits = 0, hits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
    void OnCollisionEnter(const Collision&) override { ++hits; }
};

}  // namespace

TEST(PhysicsAllocation, StepAllocatesNothingAfterWarmUp) {
    Engine engine;
    PhysicsWorld* world = engine.AddSystem<PhysicsWorld>();
    Scene& scene = engine.activeScene();
    proving::ProvingGround pg = proving::BuildProvingGround(scene);
    proving::BoxCar a = proving::BuildBoxCar(scene, {0, 0.6f, -100});
    proving::BoxCar b = proving::BuildBoxCar(scene, {4, 0.6f, -100});
    auto* counter = a.root->AddComponent<Counter>();
    // A trigger gate the car drives through, and a bouncing ball for collision events.
    GameObject* gate = scene.CreateGameObject("gate");
    gate->transform().setPosition({0, 1, -60});
    auto* gateBox = gate->AddComponent<BoxCollider>();
    gateBox->setSize({10, 3, 1});
    gateBox->setIsTrigger(true);
    GameObject* ball = scene.CreateGameObject("ball");
    ball->transform().setPosition({10, 3, -100});
    ball->AddComponent<SphereCollider>();
    auto* ballBody = ball->AddComponent<Rigidbody>();
    ballBody->gameObject().AddComponent<Counter>();
    auto drive = [&](int i) {
        for (const proving::BoxCar* car : {&a, &b})
            for (WheelCollider* w : car->wheels) {
                w->setMotorTorque(i % 200 < 150 ? 1200.0f : -800.0f);
                w->setSteerAngle(i % 100 < 50 ? 5.0f : -5.0f);
            }
        ballBody->AddForce({0, i % 60 == 0 ? 300.0f : 0.0f, 0}, ForceMode::Impulse);
        world->OnFixedStep(0.02f);
        world->OnAfterFixedStep(0.02f);
    };
    {
        lap::testing::CountAllocations warmUp;
        for (int i = 0; i < 100; ++i) drive(i);
        ASSERT_GT(warmUp.allocations(), 0);  // the counter sees allocations (the first steps size their storage)
    }
    lap::testing::CountAllocations count;
    for (int i = 100; i < 1100; ++i) drive(i);
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_GE(counter->enters, 1);  // the events really happened in the measured steps
    (void)pg;
}
