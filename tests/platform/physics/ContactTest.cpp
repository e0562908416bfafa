// Trigger and collision events: once per pair and change, to both objects (and a child collider's
// rigidbody object), relative velocity, the layer matrix, and continuous collision at speed.
#include "PhysicsFixture.h"

#include "platform/core/Log.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

#include <vector>

using namespace lap;
using lap::testing::PhysicsTest;

namespace {

// One callback as it was received. Both parties usually write to the same log, so the order of
// events across objects can be checked too.
struct Event {
    std::string kind;   // "enter", "exit", "collide"
    std::string self;   // the object whose behaviour was called
    std::string other;  // the other collider's object
    // Filled for "collide" entries; trigger callbacks carry no contact data and leave it at its
    // default.
    Collision collision{};
};

class Recorder : public Behaviour {
public:
    // The log is borrowed and must outlive the recorder, which holds for a local of the test as
    // long as no step runs after the test body.
    explicit Recorder(std::vector<Event>* log) : log_(log) {}
    void OnTriggerEnter(Collider& other) override { log_->push_back({"enter", gameObject().name, other.gameObject().name}); }
    void OnTriggerExit(Collider& other) override { log_->push_back({"exit", gameObject().name, other.gameObject().name}); }
    void OnCollisionEnter(const Collision& c) override {
        log_->push_back({"collide", gameObject().name, c.gameObject->name, c});
    }

private:
    std::vector<Event>* log_;
};

// Counts exact matches. Since self and other are not interchangeable, each side of a pair has to
// be asked for separately.
int count(const std::vector<Event>& log, const std::string& kind, const std::string& self, const std::string& other) {
    int n = 0;
    for (const Event& e : log)
        if (e.kind == kind && e.self == self && e.other == other) ++n;
    return n;
}

}  // namespace

TEST_F(PhysicsTest, TriggerEntersAndExitsOnceOnBothSides) {
    std::vector<Event> log;
    GameObject* zone = StaticBox("zone", {0, 5, 0}, {4, 1, 4});
    zone->GetComponent<BoxCollider>()->setIsTrigger(true);
    zone->AddComponent<Recorder>(&log);
    Rigidbody* ball = Ball("ball", {0, 10, 0}, 0.25f);
    ball->gameObject().AddComponent<Recorder>(&log);
    // Free fall covers about 19.6 m in 2 s, so the ball, starting at y = 10, is far below the zone
    // by the end.
    Run(2.0f);  // falls through the zone
    EXPECT_LT(ball->transform().position().y, 0.0f);
    EXPECT_EQ(count(log, "enter", "zone", "ball"), 1);
    EXPECT_EQ(count(log, "enter", "ball", "zone"), 1);
    EXPECT_EQ(count(log, "exit", "zone", "ball"), 1);
    EXPECT_EQ(count(log, "exit", "ball", "zone"), 1);
    // One enter and one exit for each of the two objects; a solid contact would add "collide"
    // entries.
    EXPECT_EQ(log.size(), 4u);  // a trigger never collides
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].kind, "enter");
}

TEST_F(PhysicsTest, ChildColliderEventsReachTheRigidbodyObjectToo) {
    std::vector<Event> log;
    GameObject* finish = StaticBox("finish", {0, 0.5f, 10}, {10, 3, 1});
    finish->tag = "FinishColldier";
    finish->GetComponent<BoxCollider>()->setIsTrigger(true);
    GameObject* car = scene().CreateGameObject("car");
    car->transform().setPosition({0, 1, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    // Without gravity the car flies level, so it cannot drop below the gate before reaching it.
    rb->setUseGravity(false);
    car->AddComponent<Recorder>(&log);
    GameObject* body = scene().CreateGameObject("body", &car->transform());
    // The collider sits on the child and the rigidbody on the parent, so the event has to be
    // delivered to two objects.
    body->AddComponent<BoxCollider>()->setSize({2, 1, 4});
    body->AddComponent<Recorder>(&log);
    rb->setVelocity({0, 0, 10});
    // At 10 m/s the car ends near z = 20. Its 4 m body starts touching the gate at z = 7.5 and has
    // left it at 12.5, so both events fall within the run.
    Run(2.0f);
    EXPECT_EQ(count(log, "enter", "car", "finish"), 1);
    EXPECT_EQ(count(log, "enter", "body", "finish"), 1);
    EXPECT_EQ(count(log, "exit", "car", "finish"), 1);
    EXPECT_EQ(count(log, "exit", "body", "finish"), 1);
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverReportToEachOther) {
    std::vector<Event> log;
    GameObject* zone = StaticBox("zone", {0, 0, 0}, {4, 4, 4});
    zone->GetComponent<BoxCollider>()->setIsTrigger(true);
    zone->AddComponent<Recorder>(&log);
    // The wall sits wholly inside the zone, so the empty log is due to neither object having a
    // rigidbody, not to a lack of overlap.
    StaticBox("wall", {0, 0, 0}, {1, 1, 1})->AddComponent<Recorder>(&log);
    Run(0.5f);
    EXPECT_TRUE(log.empty());
}

TEST_F(PhysicsTest, CollisionEnterOnceWithImpactVelocity) {
    std::vector<Event> log;
    Floor()->AddComponent<Recorder>(&log);
    Rigidbody* ball = Ball("ball", {0, 5.5f, 0}, 0.5f, 2.0f);  // 5 m above the floor
    ball->gameObject().AddComponent<Recorder>(&log);
    Run(3.0f);
    // Exactly one in 3 s: a ball that lies on the floor after landing must not report the same
    // contact again.
    ASSERT_EQ(count(log, "collide", "ball", "Floor"), 1);
    ASSERT_EQ(count(log, "collide", "Floor", "ball"), 1);
    // Speed after a fall of h is sqrt(2gh), here about 9.90 m/s. The tolerance below allows for
    // the landing not falling exactly on a step.
    const float impact = std::sqrt(2.0f * 9.81f * 5.0f);
    for (const Event& e : log) {
        SCOPED_TRACE(e.self);
        const Collision& c = e.collision;
        EXPECT_NEAR(c.relativeVelocity.magnitude(), impact, 0.25f);
        // Stops here if there is no contact, because the next line reads the first one.
        ASSERT_GE(c.contactCount, 1);
        const ContactPoint& cp = c.GetContact(0);
        EXPECT_NEAR(cp.point.y, 0.0f, 0.1f);
        // The two sides get mirrored data: velocity and normal change sign, and the rigidbody
        // named is that of the other object.
        if (e.self == "ball") {
            EXPECT_GT(c.relativeVelocity.y, 0.0f);  // the floor comes up at the ball
            EXPECT_NEAR(cp.normal.y, 1.0f, 1e-3f);  // toward the ball
            // The floor has no rigidbody, so the ball is told null; handlers have to allow for
            // that when they hit static scenery.
            EXPECT_EQ(c.rigidbody, nullptr);
            EXPECT_EQ(&cp.thisCollider->gameObject(), &ball->gameObject());
            EXPECT_GT(c.impulse.y, 0.0f);
        } else {
            EXPECT_LT(c.relativeVelocity.y, 0.0f);
            EXPECT_NEAR(cp.normal.y, -1.0f, 1e-3f);
            EXPECT_EQ(c.rigidbody, ball);
        }
    }
}

TEST_F(PhysicsTest, IgnoredLayersPassThroughAndCanBeRestored) {
    GameObject* floor = Floor();
    floor->layer = 9;
    Rigidbody* ball = Ball("ball", {0, 2, 0});
    ball->gameObject().layer = 8;
    Physics::IgnoreLayerCollision(8, 9);
    // Asked with the layers swapped, because the setting belongs to the pair and not to an order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Run(1.0f);
    // One second of free fall takes the ball from 2 to about -2.9, well past the floor.
    EXPECT_LT(ball->transform().position().y, -1.0f);
    Physics::IgnoreLayerCollision(8, 9, false);
    ball->transform().setPosition({0, 2, 0});
    // The ball still carries its falling speed of nearly 10 m/s, which moving the transform does
    // not remove.
    ball->setVelocity({});
    Run(2.0f);
    // At rest the centre sits one radius above the floor's top at y = 0.
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
    LogCapture capture;
    // Layer 40 is out of range, so the call must log a message that names the valid layers.
    Physics::IgnoreLayerCollision(3, 40);
    EXPECT_TRUE(capture.contains("layers are 0-31"));
}

TEST_F(PhysicsTest, DisablingAColliderInsideItsEventStopsLaterEvents) {
    // A behaviour that switches the other side off when touched: no event may reach a gone collider.
    struct Disabler : Behaviour {
        int calls = 0;
        void OnCollisionEnter(const Collision& c) override {
            ++calls;
            // Switches off the floor from inside the callback, while the world is still handing
            // out events.
            c.collider->setEnabled(false);
        }
    };
    Floor();
    Rigidbody* a = Ball("a", {0, 1, 0});
    auto* d = a->gameObject().AddComponent<Disabler>();
    Run(1.0f);
    // A second call would mean that the disabled floor still produced contacts.
    EXPECT_EQ(d->calls, 1);
    EXPECT_LT(a->transform().position().y, 0.0f);  // the floor is gone
}

// At 80 m/s a body crosses the 0.5 m wall in about 6 ms, so checking positions at the end of each
// step could miss it altogether. Continuous detection has to catch the crossing between steps.
TEST_F(PhysicsTest, FastBodiesNeverPassThroughAThinWall) {
    struct Case {
        const char* name;
        bool sphere;
        float speed;
        float angle;  // degrees from straight on
    };
    const Case cases[] = {
        {"sphere 30 m/s", true, 30, 0},  {"sphere 60 m/s", true, 60, 0},   {"sphere 80 m/s", true, 80, 0},
        {"box 60 m/s", false, 60, 0},    {"box 80 m/s", false, 80, 0},     {"sphere 60 m/s at 70 deg", true, 60, 70},
        {"box 60 m/s at 70 deg", false, 60, 70},
    };
    // The wall: 0.5 m thick, its near face at z = 20.
    StaticBox("wall", {0, 0, 20.25f}, {400, 20, 0.5f});
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case its own lane, 12 m apart from x = -40 to x = 32. All start 10 m in front
        // of the wall.
        const Vector3 start{static_cast<float>(i) * 12.0f - 40.0f, 0, 10};
        ++i;
        Rigidbody* rb = c.sphere ? Ball(std::string("s") + c.name, start, 0.25f, 5.0f)
                                 : Crate(std::string("b") + c.name, start, {0.5f, 0.5f, 0.5f}, 5.0f);
        rb->setUseGravity(false);
        rb->setCollisionDetectionMode(CollisionDetectionMode::Continuous);
        const float a = c.angle * 3.14159265f / 180.0f;
        // The angle is measured from +Z: 60 m/s at 70 degrees is about 56.4 sideways and 20.5
        // toward the wall. The wall is 400 m wide so that such a body cannot slide past its end.
        rb->setVelocity(Vector3{std::sin(a), 0, std::cos(a)} * c.speed);
        float maxZ = -1e9f;
        for (int k = 0; k < 50; ++k) {
            Step();
            // Keeps the furthest point reached, because a body that went through and was pushed
            // back would look fine at the end.
            maxZ = std::max(maxZ, rb->transform().position().z);
        }
        EXPECT_LT(maxZ, 20.25f);  // the centre never crosses the wall's middle
        EXPECT_LT(rb->transform().position().z, 20.0f);
        // Takes the body out of the scene, so that a later one sliding sideways cannot run into
        // it.
        rb->gameObject().SetActive(false);
    }
}

TEST_F(PhysicsTest, ABodyWithoutSolidCollidersTouchesNothing) {
    Floor();
    GameObject* ghost = scene().CreateGameObject("ghost");
    ghost->transform().setPosition({0, 2, 0});
    auto* rb = ghost->AddComponent<Rigidbody>();
    rb->setCollisionDetectionMode(CollisionDetectionMode::Continuous);
    RaycastHit hit;
    // The ray passes right through the ghost's position and finds nothing, since a rigidbody alone
    // has no shape to hit.
    EXPECT_FALSE(Physics::Raycast({0, 2, -5}, {0, 0, 1}, hit, 10.0f));
    Run(1.0f);
    EXPECT_LT(rb->transform().position().y, -1.0f);  // fell through the floor: no shape of its own
    // Given a collider, it becomes solid.
    rb->transform().setPosition({0, 2, 0});
    rb->setVelocity({});
    // The collider is added after the body has already been simulated, so the world must pick up
    // the new shape on a live body.
    ghost->AddComponent<SphereCollider>()->setRadius(0.5f);
    Run(2.0f);
    // Resting at its radius above the floor shows that the new sphere is what carries the body.
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, TriggersRidingOnBodiesAndKinematicBodiesReport) {
    std::vector<Event> log;
    StaticBox("post", {0, 0, 10}, {1, 4, 1})->AddComponent<Recorder>(&log);
    GameObject* zone = StaticBox("zone", {20, 0, 10}, {4, 4, 4});
    zone->GetComponent<BoxCollider>()->setIsTrigger(true);
    // A body with a trigger "sensor" child sweeping past the post (no solid contact: it is beside it).
    GameObject* car = scene().CreateGameObject("car");
    car->transform().setPosition({3, 0, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->setUseGravity(false);
    car->AddComponent<BoxCollider>()->setSize({1, 1, 1});
    car->AddComponent<Recorder>(&log);
    GameObject* sensor = scene().CreateGameObject("sensor", &car->transform());
    auto* sensorBox = sensor->AddComponent<BoxCollider>();
    // The sensor is 6 m wide and centred on the car at x = 3, so it spans 0 to 6 and overlaps the
    // post, which ends at x = 0.5. The car's own box begins at 2.5 and misses it.
    sensorBox->setSize({6, 1, 1});
    sensorBox->setIsTrigger(true);
    rb->setVelocity({0, 0, 10});
    // A kinematic body moved through the trigger zone by its transform.
    Rigidbody* lift = Crate("lift", {20, 0, 0}, {1, 1, 1});
    // A kinematic body is not moved by forces or gravity; it goes where the loop below puts it.
    lift->setIsKinematic(true);
    lift->gameObject().AddComponent<Recorder>(&log);
    for (int i = 0; i < 100; ++i) {
        // Moves 0.2 m per step, from z = 0 to 19.8, which takes the lift in at one side of the
        // zone (z 8 to 12) and out at the other.
        lift->transform().setPosition({20, 0, 0.2f * static_cast<float>(i)});
        Step();
    }
    EXPECT_EQ(count(log, "enter", "car", "post"), 1);  // via the sensor riding on the car
    // The post is told of the sensor itself, the object that owns the collider, while the car
    // hears of the event as the owner of the rigidbody.
    EXPECT_EQ(count(log, "enter", "post", "sensor"), 1);
    EXPECT_EQ(count(log, "exit", "car", "post"), 1);
    EXPECT_EQ(count(log, "collide", "car", "post"), 0);  // the car's own box passed beside it
    // The zone has no rigidbody, so the kinematic one on the lift must be enough for the pair to
    // report.
    EXPECT_EQ(count(log, "enter", "lift", "zone"), 1);
    EXPECT_EQ(count(log, "exit", "lift", "zone"), 1);
}
