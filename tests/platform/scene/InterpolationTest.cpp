// Drawing between fixed steps: what the fixed step moves is drawn between its last two poses, so a
// body moving at constant speed moves the same distance every drawn frame, whatever the frame rate.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lap;

namespace {

// Moves its object as a physics write-back does: once per fixed step, at constant velocity and
// constant yaw rate, with a wheel model below it turned in the same step.
class StepMover : public Behaviour {
public:
    Vector3 velocity{0.0f, 0.0f, 30.0f};  // m/s
    float yawRate = 45.0f;                // deg/s
    Transform* wheel = nullptr;
    float wheelSpin = 360.0f;             // deg/s about the wheel's x axis
    void FixedUpdate() override {
        const float dt = 0.02f;
        Transform& t = transform();
        t.SetPositionAndRotation(t.position() + velocity * dt, Quaternion::Euler(0.0f, t.eulerAngles().y + yawRate * dt, 0.0f));
        if (wheel != nullptr) wheel->setLocalRotation(wheel->localRotation() * Quaternion::Euler(wheelSpin * dt, 0.0f, 0.0f));
    }
};

struct Rig {
    Engine engine;
    GameObject* body = nullptr;
    GameObject* wheel = nullptr;
    StepMover* mover = nullptr;
    Rig() {
        body = engine.activeScene().CreateGameObject("body");
        wheel = engine.activeScene().CreateGameObject("wheel", &body->transform());
        wheel->transform().setLocalPosition({1.0f, 0.0f, 1.5f});
        mover = body->AddComponent<StepMover>();
        mover->wheel = &wheel->transform();
    }
};

float angleBetween(const Quaternion& a, const Quaternion& b) { return Quaternion::Angle(a, b); }

TEST(DrawnBetweenSteps, ConstantVelocityMovesEvenlyEveryFrame) {
    struct Case {
        const char* name;
        float hz;
    };
    const Case cases[] = {{"60 Hz", 60.0f}, {"75 Hz", 75.0f}, {"144 Hz", 144.0f}, {"30 Hz", 30.0f}, {"50 Hz", 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const float frame = 1.0f / c.hz;
        rig.engine.RunFrames(10, frame);
        const Transform& body = rig.body->transform();
        const Transform& wheel = rig.wheel->transform();
        Vector3 lastDrawn = body.renderPosition(), lastStepped = body.position();
        float lastYaw = body.renderRotation().eulerAngles().y;
        int steppedStill = 0;
        for (int i = 0; i < 120; ++i) {
            rig.engine.RunFrames(1, frame);
            const Vector3 drawn = body.renderPosition();
            // Every frame covers a frame's worth of motion, and so does the turn.
            EXPECT_NEAR(Vector3::Distance(drawn, lastDrawn), 30.0f * frame, 1e-3f);
            float yaw = body.renderRotation().eulerAngles().y - lastYaw;
            if (yaw < -180.0f) yaw += 360.0f;
            EXPECT_NEAR(yaw, 45.0f * frame, 1e-2f);
            // The drawn pose is never ahead of the stepped one, and at most one step behind it.
            EXPECT_LE(Vector3::Distance(drawn, body.position()), 30.0f * 0.02f + 1e-3f);
            // Children are drawn relative to the drawn body (the wheel's own turn blended too).
            const Vector3 wheelAt = drawn + body.renderRotation() * wheel.localPosition();
            EXPECT_LT(Vector3::Distance(wheel.renderPosition(), wheelAt), 1e-3f);
            const Matrix4x4 m = wheel.renderMatrix();
            EXPECT_LT(Vector3::Distance(m.MultiplyPoint3x4(Vector3::zero()), wheelAt), 1e-3f);
            if (Vector3::Distance(body.position(), lastStepped) < 1e-6f) ++steppedStill;
            lastDrawn = drawn;
            lastStepped = body.position();
            lastYaw = body.renderRotation().eulerAngles().y;
        }
        // What the game reads stays stepped: frames without a step see no motion at all.
        if (c.hz > 50.0f) {
            EXPECT_GT(steppedStill, 0);
        }
    }
}

TEST(DrawnBetweenSteps, TheWheelsOwnTurnIsBlended) {
    Rig rig;
    const float frame = 1.0f / 60.0f;
    rig.engine.RunFrames(10, frame);
    const Transform& body = rig.body->transform();
    const Transform& wheel = rig.wheel->transform();
    Quaternion last = Quaternion::Inverse(body.renderRotation()) * wheel.renderRotation();
    for (int i = 0; i < 60; ++i) {
        rig.engine.RunFrames(1, frame);
        const Quaternion local = Quaternion::Inverse(body.renderRotation()) * wheel.renderRotation();
        EXPECT_NEAR(angleBetween(local, last), 360.0f * frame, 0.05f);
        last = local;
    }
}

TEST(DrawnBetweenSteps, MovesOutsideAStepAreDrawnWhereTheyLand) {
    Rig rig;
    const float frame = 1.0f / 60.0f;
    rig.engine.RunFrames(10, frame);
    Transform& body = rig.body->transform();
    ASSERT_GT(Vector3::Distance(body.renderPosition(), body.position()), 1e-3f);  // between two steps
    // A teleport between steps (a reset, the game moving a car): no streak from the old pose.
    body.setPosition({100.0f, 5.0f, -20.0f});
    EXPECT_EQ(body.renderPosition(), body.position());
    EXPECT_LT(Vector3::Distance(rig.wheel->transform().renderPosition(), rig.wheel->transform().position()), 1e-5f);
    // The next step blends from the new place.
    rig.engine.RunFrames(1, frame);
    rig.engine.RunFrames(1, frame);
    EXPECT_LT(Vector3::Distance(body.renderPosition(), Vector3{100.0f, 5.0f, -20.0f}), 30.0f * 0.04f + 1e-3f);
    // A teleport the physics finds inside a step.
    body.ResetInterpolation();
    EXPECT_EQ(body.renderPosition(), body.position());
    // Re-parenting changes what the local values mean: drawn where it is.
    rig.engine.RunFrames(1, frame);
    rig.engine.RunFrames(1, frame);
    Transform& wheel = rig.wheel->transform();
    ASSERT_GT(Vector3::Distance(wheel.renderPosition(), wheel.position()), 1e-3f);
    wheel.SetParent(nullptr);
    EXPECT_EQ(wheel.renderPosition(), wheel.position());
}

// Makes an object during a fixed step and puts it in place, as a car does with a wheel's ground
// effect at its first contact.
class SpawnsInStep : public Behaviour {
public:
    GameObject* made = nullptr;
    void FixedUpdate() override {
        if (made != nullptr) return;
        made = Engine::current().activeScene().CreateGameObject("made");
        made->transform().setPosition({7.0f, 0.0f, 7.0f});
    }
};

TEST(DrawnBetweenSteps, AnObjectMadeInAStepIsDrawnWhereItWasPut) {
    Engine engine;
    auto* spawner = engine.activeScene().CreateGameObject("spawner")->AddComponent<SpawnsInStep>();
    engine.RunFrames(1, 1.0f / 60.0f);  // Start
    engine.RunFrames(1, 1.0f / 60.0f);  // a step makes it; the frame ends a third of a step later
    ASSERT_NE(spawner->made, nullptr);
    EXPECT_LT(Time::interpolationFactor(), 0.99f);
    EXPECT_EQ(spawner->made->transform().renderPosition(), (Vector3{7.0f, 0.0f, 7.0f}));
}

}  // namespace
