// Raycasts, sphere casts and overlaps: layer masks, triggers, tags, compound children, ordering.
#include "PhysicsFixture.h"

#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"

#include <array>

using namespace lap;
using lap::testing::PhysicsTest;

namespace {

// The boxes are 1 m deep, so a ray from the origin along +Z meets each front face half a metre
// before the centre: trigger 2.5, near 4.5, mid 9.5, far 14.5. Most distances expected below come
// from these numbers.
class QueryTest : public PhysicsTest {
protected:
    // Three 1 m boxes along +Z at z = 5, 10, 15 on layers 0, 8, 9; a trigger at z = 3.
    void SetUp() override {
        // Creation order matters: the overlap test expects near before the trigger, although the
        // trigger has the lower z.
        near_ = StaticBox("near", {0, 0, 5}, {1, 1, 1});
        near_->tag = "Collider";
        mid_ = StaticBox("mid", {0, 0, 10}, {1, 1, 1});
        mid_->layer = 8;
        mid_->tag = "Racer";
        far_ = StaticBox("far", {0, 0, 15}, {1, 1, 1});
        far_->layer = 9;
        trigger_ = StaticBox("zone", {0, 0, 3}, {1, 1, 1});
        trigger_->GetComponent<BoxCollider>()->setIsTrigger(true);
    }
    GameObject* near_ = nullptr;
    GameObject* mid_ = nullptr;
    GameObject* far_ = nullptr;
    GameObject* trigger_ = nullptr;
};

}  // namespace

TEST_F(QueryTest, RaycastHonoursMasksAndTriggers) {
    struct Case {
        const char* name;
        int mask;
        QueryTriggerInteraction triggers;
        const char* expected;  // object name, or null for no hit
        float distance;
    };
    // The trigger shares layer 0 with near, so the rows that use UseGlobal mask it out and give
    // the same answer whatever the global trigger setting is.
    const Case cases[] = {
        {"default mask, triggers hit", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, "zone", 2.5f},
        {"triggers ignored", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, "near", 4.5f},
        {"only layer 8", 1 << 8, QueryTriggerInteraction::UseGlobal, "mid", 9.5f},
        {"layers 8 and 9", (1 << 8) | (1 << 9), QueryTriggerInteraction::UseGlobal, "mid", 9.5f},
        {"only layer 9", 1 << 9, QueryTriggerInteraction::UseGlobal, "far", 14.5f},
        {"empty mask", 0, QueryTriggerInteraction::Collide, nullptr, 0},
        {"a layer nobody is on", 1 << 20, QueryTriggerInteraction::Collide, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, c.mask, c.triggers);
        // Stops the test on a mismatch, so the checks below never read a collider from a cast that
        // missed.
        ASSERT_EQ(got, c.expected != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject().name, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at z = 0 and runs along +Z, so the z of the hit point equals the
        // distance.
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
        // With no Rigidbody above it, the hit reports a null body and the collider's own
        // transform. The compound test below covers the other case.
        EXPECT_EQ(hit.rigidbody, nullptr);
        EXPECT_EQ(hit.transform, &hit.collider->transform());
    }
}

TEST_F(QueryTest, HitCarriesTheObjectsTagAndRespectsDistance) {
    RaycastHit hit;
    // The direction has length 2 on purpose: it need not be normalised to give a hit.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, 100.0f, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().tag, "Collider");
    // 4.4 and 4.6 bracket the front face of near at 4.5, so the range limit is checked from both
    // sides.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.4f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.6f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));  // no direction, no hit
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
    // Ignore Raycast layer is outside the default mask.
    near_->layer = Physics::kIgnoreRaycastLayer;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name, "mid");
}

TEST_F(QueryTest, RaycastAllIsSortedAndNonAllocKeepsTheNearest) {
    // No trigger argument is passed, so the count of four also checks that triggers are included
    // by default.
    const std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, Physics::AllLayers);
    ASSERT_EQ(all.size(), 4u);
    const char* order[] = {"zone", "near", "mid", "far"};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].collider->gameObject().name, order[i]);
        if (i > 0) {
            EXPECT_LT(all[i - 1].distance, all[i].distance);
        }
    }
    // Room for two of the four hits. The nearest two must be kept, nearest first, and not just the
    // first two found.
    std::array<RaycastHit, 2> two{};
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, two, 100.0f, Physics::AllLayers), 2);
    EXPECT_EQ(two[0].collider->gameObject().name, "zone");
    EXPECT_EQ(two[1].collider->gameObject().name, "near");
    // 12 m reaches mid at 9.5 but not far at 14.5, so one hit remains of the two layers.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 12.0f, 1 << 8 | 1 << 9).size(), 1u);
}

TEST_F(QueryTest, ChildColliderOfARigidbodyReportsBoth) {
    GameObject* car = scene().CreateGameObject("car");
    // At x = 5 the car is clear of the SetUp boxes, which end at x = 0.5.
    car->transform().setPosition({5, 0, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->setUseGravity(false);
    GameObject* bumper = scene().CreateGameObject("bumper", &car->transform());
    bumper->transform().setLocalPosition({0, 0, 2});
    bumper->tag = "Racer";
    bumper->AddComponent<BoxCollider>()->setSize({2, 1, 0.5f});
    RaycastHit hit;
    // Cast without a Step, so colliders just created must already be visible. The bumper is
    // centred at z = 2 and 0.5 deep, which puts the face towards the ray at 2.25.
    ASSERT_TRUE(Physics::Raycast({5, 0, 10}, {0, 0, -1}, hit));
    EXPECT_EQ(&hit.collider->gameObject(), bumper);
    EXPECT_EQ(hit.collider->gameObject().tag, "Racer");
    EXPECT_EQ(hit.rigidbody, rb);
    // The collider is the child's, but the transform is that of the object holding the Rigidbody.
    EXPECT_EQ(hit.transform, &car->transform());
    EXPECT_NEAR(hit.point.z, 2.25f, 1e-3f);
    EXPECT_EQ(hit.collider->attachedRigidbody(), rb);
}

TEST_F(QueryTest, SphereCastHitsWhatARayWouldMiss) {
    RaycastHit hit;
    // Passing 0.8 m beside the near box: a ray misses, a 0.5 m sphere touches its side.
    EXPECT_FALSE(Physics::Raycast({0.8f, 0, 0}, {0, 0, 1}, hit, 7.0f, 1, QueryTriggerInteraction::Ignore));
    ASSERT_TRUE(Physics::SphereCast({0.8f, 0, 0}, 0.5f, {0, 0, 1}, hit, 7.0f, 1, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name, "near");
    // The sphere's centre passes 0.3 m outside the box edge at x = 0.5, z = 4.5. It touches when
    // sqrt(0.5^2 - 0.3^2) = 0.4 m short of that edge, at a distance of about 4.1.
    EXPECT_GT(hit.distance, 4.0f);
    EXPECT_LT(hit.distance, 5.0f);
    // At x = 3 the sphere reaches in to x = 2.5, still 2 m from the boxes, so even the full 20 m
    // finds nothing.
    EXPECT_FALSE(Physics::SphereCast({3, 0, 0}, 0.5f, {0, 0, 1}, hit, 20.0f));
}

TEST_F(QueryTest, OverlapSphereFindsTouchingColliders) {
    // The sphere spans z = 3 to 5. The trigger ends at 3.5 and near begins at 4.5, so both overlap
    // it, while mid at 9.5 is far outside.
    const std::vector<Collider*> found = Physics::OverlapSphere({0, 0, 4}, 1.0f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(&found[0]->gameObject(), near_);  // creation order
    EXPECT_EQ(&found[1]->gameObject(), trigger_);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 4}, 1.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore).size(), 1u);
}

TEST_F(QueryTest, DisabledOrMovedCollidersAreSeenAtOnce) {
    near_->GetComponent<BoxCollider>()->setEnabled(false);
    RaycastHit hit;
    // No Step comes between disabling and casting: the change must take effect at once, unlike the
    // move below.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name, "mid");
    near_->GetComponent<BoxCollider>()->setEnabled(true);
    near_->transform().setPosition({0, 0, 7});
    Step();  // static colliders follow their transform at the next step
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name, "near");
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    EXPECT_NEAR(near_->GetComponent<BoxCollider>()->bounds().center.z, 7.0f, 1e-4f);
    // Collider::Raycast tests this one collider alone, so other boxes on the line cannot answer
    // for it.
    EXPECT_TRUE(near_->GetComponent<BoxCollider>()->Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_FALSE(mid_->GetComponent<BoxCollider>()->Raycast({5, 0, 0}, {0, 0, 1}, hit, 100.0f));
}
