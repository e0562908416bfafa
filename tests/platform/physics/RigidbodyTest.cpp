// Rigid body basics: gravity, force modes, sleep and wake, transform teleports, kinematic bodies,
// centre of mass, limits and refused input.
#include "PhysicsFixture.h"

#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/GameObject.h"

using namespace lap;
using lap::testing::PhysicsTest;

TEST_F(PhysicsTest, FreeFallMatchesGravity) {
    Rigidbody* ball = Ball("ball", {0, 100, 0});
    Run(1.0f);
    // Semi-implicit Euler at 100 Hz: v = g t exactly, y within a few cm of g t^2 / 2.
    EXPECT_NEAR(ball->velocity().y, -9.81f, 0.01f);
    EXPECT_NEAR(ball->transform().position().y, 100.0f - 0.5f * 9.81f, 0.06f);
    EXPECT_NEAR(ball->velocity().x, 0.0f, 1e-6f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        const char* name;
        ForceMode mode;
        float mass;
        float expectedDv;  // for a push of 10 along +X over one 0.02 s step
    };
    const Case cases[] = {
        {"force: F dt / m", ForceMode::Force, 2.0f, 10.0f * kDt / 2.0f},
        {"acceleration: a dt", ForceMode::Acceleration, 2.0f, 10.0f * kDt},
        {"impulse: J / m", ForceMode::Impulse, 2.0f, 5.0f},
        {"velocity change: dv", ForceMode::VelocityChange, 2.0f, 10.0f},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody* rb = Ball("b" + std::to_string(i), {10.0f * static_cast<float>(i), 50, 0}, 0.5f, c.mass);
        ++i;
        rb->setUseGravity(false);
        rb->AddForce({10, 0, 0}, c.mode);
        Step();
        EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f);
        // Continuous modes act for one step only; they do not keep pushing.
        Step(3);
        EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f);
    }
}

TEST_F(PhysicsTest, RelativeForceAndTorqueUseTheBodyFrame) {
    Rigidbody* rb = Crate("c", {0, 10, 0}, {1, 1, 1}, 1.0f);
    rb->setUseGravity(false);
    rb->setAngularDrag(0.0f);
    rb->transform().setRotation(Quaternion::Euler(0, 90, 0));  // local +Z faces world +X
    rb->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
    rb->AddRelativeTorque({0, 0, 2}, ForceMode::VelocityChange);  // about local Z = world X
    Step();
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(rb->angularVelocity().z, 0.0f, 1e-3f);
}

TEST_F(PhysicsTest, TorqueFollowsInertia) {
    // A 1 kg unit cube: I = m (1 + 1) / 12 = 1/6 about every axis.
    Rigidbody* rb = Crate("c", {0, 10, 0}, {1, 1, 1}, 1.0f);
    rb->setUseGravity(false);
    rb->setAngularDrag(0.0f);
    EXPECT_NEAR(rb->inertiaTensor().y, 1.0f / 6.0f, 1e-3f);
    rb->AddTorque({0, 1, 0});
    Step();
    EXPECT_NEAR(rb->angularVelocity().y, 6.0f * kDt, 1e-3f);
}

TEST_F(PhysicsTest, ForceAtAnOffCentrePointAlsoTurns) {
    Rigidbody* rb = Crate("c", {0, 10, 0}, {1, 1, 1}, 1.0f);
    rb->setUseGravity(false);
    rb->setAngularDrag(0.0f);
    rb->AddForceAtPosition({0, 0, 1}, rb->worldCenterOfMass() + Vector3{1, 0, 0}, ForceMode::Impulse);
    Step();
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f);
    // r x J = (1,0,0) x (0,0,1) = (0,-1,0); w = 6 * that.
    EXPECT_NEAR(rb->angularVelocity().y, -6.0f, 1e-2f);
    EXPECT_NEAR(rb->GetPointVelocity(rb->worldCenterOfMass()).z, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, RestingBodySleepsAndForcesWakeIt) {
    Floor();
    Rigidbody* rb = Crate("c", {0, 0.5f, 0}, {1, 1, 1});
    Run(4.0f);
    EXPECT_TRUE(rb->IsSleeping());
    const Vector3 rest = rb->transform().position();
    EXPECT_NEAR(rest.y, 0.5f, 0.03f);
    // Asleep, it leaves its Transform alone (nothing below it needs rebuilding).
    const uint64_t version = rb->transform().version();
    Step(5);
    EXPECT_EQ(rb->transform().version(), version);
    rb->AddForce({0, 0, 50});
    EXPECT_FALSE(rb->IsSleeping());
    Step();
    EXPECT_GT(rb->velocity().z, 0.0f);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->velocity(), Vector3{});
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
    Rigidbody* rb = Ball("ball", {0, 50, 0});
    rb->setUseGravity(false);
    rb->setVelocity({1, 0, 0});
    Step(5);
    rb->transform().setPosition({100, 20, -3});
    Step();
    const Vector3 p = rb->transform().position();
    EXPECT_NEAR(p.x, 100.0f + kDt, 1e-3f);
    EXPECT_NEAR(p.y, 20.0f, 1e-4f);
    EXPECT_NEAR(p.z, -3.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
    // Physics writes back every step; its own write never counts as a teleport.
    Step(10);
    EXPECT_NEAR(rb->transform().position().x, 100.0f + 11 * kDt, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndPushesDynamicOnes) {
    Floor();
    Rigidbody* pusher = Crate("pusher", {-3, 1, 0}, {1, 2, 4}, 10.0f);
    pusher->setIsKinematic(true);
    Rigidbody* ball = Ball("ball", {0, 0.5f, 0});
    Run(0.5f);
    EXPECT_NEAR(pusher->transform().position().y, 1.0f, 1e-5f);
    for (int i = 0; i < 100; ++i) {
        pusher->MovePosition(pusher->position() + Vector3{0.04f, 0, 0});  // 2 m/s
        Step();
    }
    EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-3f);
    EXPECT_GT(ball->transform().position().x, 1.4f);  // pushed ahead of the pusher's face
    pusher->AddForce({1000, 0, 0}, ForceMode::Impulse);  // forces do nothing to kinematic bodies
    Step();
    EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, CentreOfMassMovesInsideTheBodyNotTheTransform) {
    Rigidbody* rb = Crate("c", {0, 10, 0}, {2, 1, 4}, 100.0f);
    rb->setUseGravity(false);
    Step();
    EXPECT_NEAR(rb->centerOfMass().y, 0.0f, 1e-5f);
    rb->setCenterOfMass({0, -0.8f, 0.5f});
    const Vector3 before = rb->transform().position();
    Step();
    EXPECT_NEAR(Vector3::Distance(rb->transform().position(), before), 0.0f, 1e-5f);
    const Vector3 com = rb->worldCenterOfMass();
    EXPECT_NEAR(com.y, 9.2f, 1e-4f);
    EXPECT_NEAR(com.z, 0.5f, 1e-4f);
    // Spinning about the new centre: the centre of mass stays where it is.
    rb->setAngularVelocity({0, 2, 0});
    Run(1.0f);
    EXPECT_NEAR(Vector3::Distance(rb->worldCenterOfMass(), com), 0.0f, 1e-3f);
    EXPECT_GT(Vector3::Distance(rb->transform().position(), before), 0.3f);
    // Writing the value it already has changes nothing at all.
    const Vector3 p = rb->transform().position();
    const uint64_t version = rb->transform().version();
    rb->setCenterOfMass({0, -0.8f, 0.5f});
    EXPECT_EQ(rb->transform().version(), version);
    EXPECT_EQ(rb->transform().position(), p);
}

TEST_F(PhysicsTest, AngularSpeedStaysUnderTheLimit) {
    Rigidbody* rb = Crate("c", {0, 10, 0}, {1, 1, 1});
    rb->setUseGravity(false);
    rb->setMaxAngularVelocity(5.0f);
    rb->setAngularDrag(0.0f);
    rb->AddTorque({0, 100, 0}, ForceMode::VelocityChange);
    Step();
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 5.0f, 1e-3f);
}

TEST_F(PhysicsTest, RefusedInputIsLoggedAndChangesNothing) {
    Rigidbody* rb = Ball("ball", {0, 10, 0});
    rb->setVelocity({1, 2, 3});
    LogCapture log;
    const float nan = std::nanf("");
    rb->setMass(-5.0f);
    rb->setMass(nan);
    rb->setVelocity({nan, 0, 0});
    rb->AddForce({0, INFINITY, 0}, ForceMode::Impulse);
    rb->setCenterOfMass({nan, 0, 0});
    EXPECT_EQ(rb->mass(), 1.0f);
    EXPECT_EQ(rb->velocity(), (Vector3{1, 2, 3}));
    EXPECT_GE(log.count("Rigidbody on 'ball'"), 5);
    Step();
    EXPECT_TRUE(rb->transform().position().isFinite());
}

TEST_F(PhysicsTest, BrokenMeshGivesAShapelessColliderNotACrash) {
    auto bad = std::make_shared<Mesh>("bad");
    bad->positions = {{0, 0, 0}, {1, 0, 0}};
    bad->indices = {0, 1, 7};  // out of range
    LogCapture log;
    GameObject* go = scene().CreateGameObject("road");
    auto* mc = go->AddComponent<MeshCollider>();
    mc->setSharedMesh(bad);
    Rigidbody* ball = Ball("ball", {0, 2, 0});
    Run(1.0f);
    EXPECT_EQ(log.count("has no usable shape"), 1);
    EXPECT_LT(ball->transform().position().y, -1.0f);  // nothing to land on
    // A good mesh later makes it solid.
    auto good = std::make_shared<Mesh>("good");
    good->positions = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    good->indices = {0, 1, 2, 0, 2, 3};
    mc->setSharedMesh(good);
    ball->transform().setPosition({0, 2, 0});
    ball->setVelocity({});
    Run(2.0f);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, AnOverflowingStateIsCaughtLoggedOnceAndUndone) {
    Rigidbody* rb = Ball("rocket", {0, 10, 0});
    rb->setUseGravity(false);
    Step();
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        rb->AddForce({3.0e38f, 0, 0}, ForceMode::VelocityChange);  // twice is beyond float range
        rb->AddForce({3.0e38f, 0, 0}, ForceMode::VelocityChange);
        Step();
    }
    EXPECT_TRUE(rb->transform().position().isFinite());
    EXPECT_TRUE(rb->velocity().isFinite());
    EXPECT_NEAR(rb->transform().position().y, 10.0f, 1e-3f);
    EXPECT_EQ(log.count("non-finite state"), 1);
    EXPECT_GE(world->stats().nanEvents, 1);
}
