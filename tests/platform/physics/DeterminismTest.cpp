// The same scene built the same way with the same inputs gives the same state, bit for bit.
#include "platform/core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelHit.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "testing/BoxCar.h"
#include "testing/ProvingGround.h"
#include "tests/support/PinnedHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// Cars far apart on the field, each driven by its own seeded inputs; `watched` (its creation
// place among them) always stands at the same spot with the same inputs. Returns the watched car's
// state after `steps`: body pose and motion, and each wheel's spin, load and slips. With
// `palletFirst` the first other car stands on a loose 2 t pallet, so its wheels press on a body.
std::vector<float> WatchedCar(int cars, int watched, int steps, bool palletFirst = false) {
    Engine engine;
    engine.AddSystem<PhysicsWorld>();
    Scene& scene = engine.activeScene();
    proving::BuildProvingGround(scene);
    std::vector<proving::BoxCar> all;
    std::vector<Random::Stream> inputs;
    int slot = 0;
    for (int i = 0; i < cars; ++i) {
        // 150 m apart: no car reaches another in the run.
        Vector3 at{0.0f, proving::BoxCar::kRestHeight, -2250.0f};
        uint64_t seed = 99;
        if (i != watched) {
            ++slot;
            at = {-150.0f + 150.0f * static_cast<float>(slot % 3), proving::BoxCar::kRestHeight,
                  -2850.0f + 150.0f * static_cast<float>(slot / 3)};
            seed = 1000 + static_cast<uint64_t>(slot);
            if (palletFirst && slot == 1) {
                GameObject* pallet = scene.CreateGameObject("pallet");
                pallet->transform().setPosition(at + Vector3{0.0f, -0.45f, 0.0f});
                pallet->AddComponent<BoxCollider>()->setSize({6.0f, 0.3f, 8.0f});
                pallet->AddComponent<Rigidbody>()->setMass(2000.0f);
                at.y += 0.3f;
            }
        }
        all.push_back(proving::BuildBoxCar(scene, at));
        inputs.emplace_back(seed);
    }
    for (int i = 0; i < steps; ++i) {
        if (i % 10 == 0)
            for (size_t c = 0; c < all.size(); ++c)
                for (WheelCollider* w : all[c].wheels) {
                    w->setMotorTorque(inputs[c].range(-500.0f, 3000.0f));
                    w->setSteerAngle(inputs[c].range(-20.0f, 20.0f));
                    w->setBrakeTorque(inputs[c].value01() < 0.15f ? 6000.0f : 0.0f);
                }
        engine.Frame(0.02f);
    }
    const proving::BoxCar& car = all[static_cast<size_t>(watched)];
    const Vector3 p = car.body->position(), v = car.body->velocity(), w = car.body->angularVelocity();
    const Quaternion q = car.body->rotation();
    std::vector<float> state{p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z};
    for (const WheelCollider* wc : car.wheels) {
        WheelHit hit;
        const bool grounded = wc->GetGroundHit(hit);
        state.insert(state.end(), {wc->rpm(), grounded ? 1.0f : 0.0f, hit.force, hit.forwardSlip, hit.sidewaysSlip});
    }
    return state;
}

}  // namespace

// The wheels of cars that stand on the ground alone are solved several cars at a time; a car's run
// must not depend on how many cars there are, where it comes in their order, or whether a car before
// it stands on a body (which is solved on its own).
TEST(Determinism, ACarsRunDoesNotDependOnTheCarsBesideIt) {
    const std::vector<float> alone = WatchedCar(1, 0, 250);
    ASSERT_GT(std::hypot(alone[7], alone[9]), 3.0f);  // it did drive
    struct Case {
        const char* name;
        int cars, watched;
        bool palletFirst;
    };
    const Case cases[] = {
        {"first of two", 2, 0, false},
        {"second of two", 2, 1, false},
        {"last of a full group", 5, 3, false},
        {"left over after a full group", 5, 4, false},
        {"in the middle of the second group", 9, 6, false},
        {"after a car on a pallet", 6, 3, true},
        {"before a car on a pallet", 6, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> state = WatchedCar(c.cars, c.watched, 250, c.palletFirst);
        ASSERT_EQ(state.size(), alone.size());
        for (size_t i = 0; i < state.size(); ++i) EXPECT_EQ(state[i], alone[i]) << "value " << i;
    }
}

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
