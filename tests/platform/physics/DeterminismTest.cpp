// The same scene built the same way with the same inputs gives the same state, bit for bit.
#include "platform/core/Random.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "testing/BoxCar.h"
#include "testing/ProvingGround.h"
#include "tests/support/PinnedHash.h"

#include <gtest/gtest.h>

using namespace lap;

namespace {

// Two cars driven by seeded random inputs, one into the other, plus a pile of balls: contacts,
// wheels, sleeping and waking all take part.
uint64_t Simulate(uint64_t seed, int steps, float nudge = 0.0f) {
    Engine engine;
    PhysicsWorld* world = engine.AddSystem<PhysicsWorld>();
    Scene& scene = engine.activeScene();
    proving::BuildProvingGround(scene);
    proving::BoxCar a = proving::BuildBoxCar(scene, {0, 0.6f, -100});
    proving::BoxCar b = proving::BuildBoxCar(scene, {1.0f + nudge, 0.6f, -80}, Quaternion::Euler(0, 180, 0));
    for (int i = 0; i < 6; ++i) {
        GameObject* ball = scene.CreateGameObject("ball");
        ball->transform().setPosition({0.3f * static_cast<float>(i), 1.0f + 1.1f * static_cast<float>(i), -90});
        ball->AddComponent<SphereCollider>()->setRadius(0.5f);
        ball->AddComponent<Rigidbody>()->setMass(20.0f);
    }
    Random::Stream rng(seed);
    for (int i = 0; i < steps; ++i) {
        if (i % 10 == 0)
            for (const proving::BoxCar* car : {&a, &b})
                for (WheelCollider* w : car->wheels) {
                    w->setMotorTorque(rng.range(-1500.0f, 3000.0f));
                    w->setSteerAngle(rng.range(-20.0f, 20.0f));
                    w->setBrakeTorque(rng.value01() < 0.1f ? 8000.0f : 0.0f);
                }
        engine.Frame(0.02f);
    }
    return world->StateHash();
}

}  // namespace

TEST(Determinism, SameRunTwiceSameState) {
    const uint64_t first = Simulate(7, 600);
    const uint64_t second = Simulate(7, 600);
    EXPECT_EQ(first, second);
    // The hash does see differences: another input stream or a 1 mm offset changes it.
    EXPECT_NE(Simulate(8, 600), first);
    EXPECT_NE(Simulate(7, 600, 0.001f), first);
}

// Golden: the state hash of the seeded drive above. A compiler, flag, Bullet or physics change that
// alters the simulation changes it. When such a change is intended, replace the value with the one
// this test prints (ctest -R Pinned --output-on-failure) and say so in the commit message.
constexpr uint64_t kPinnedDriveHash = 0x707fb7d69b6e0f9aull;

TEST(Determinism, PinnedSeededDriveHash) {
    const uint64_t hash = Simulate(7, 600);
    EXPECT_EQ(hash, kPinnedDriveHash) << "the seeded drive's state changed; if intended, set kPinnedDriveHash = " << test::HashLiteral(hash);
}
