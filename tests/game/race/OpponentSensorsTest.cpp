// The computer driver's obstacle rays on the real cars and tracks. Its side rays start in the nose
// object's local space, so that object's placement and scale decide where they start: they must
// start just outside the car's flanks (not inside its own hull, and not metres out at the
// barriers), and from the grid no ray may see the other car or a barrier, or the opponent would
// stand braking when the race starts.
#include "testing/RaceHarness.h"

#include "content/cars/CarTemplates.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lap::test {
namespace {

using game::AIVehicle;

// How far the side rays may start beyond the flank: close enough that a barrier or a car beside
// the driver is within the rays' reach of 1 m.
constexpr float kMaxFlankGap = 0.3f;

const content::CarData* catalogCar(const std::string& id) {
    const auto set = content::CarTemplates::Shared();
    if (!set) return nullptr;
    for (const auto* list : {&set->catalog.player, &set->catalog.opponent})
        for (const content::CarData& c : *list)
            if (c.id == id) return &c;
    return nullptr;
}

// Where each ray starts, in the car root's frame (x to the right, z forward).
struct RayStart {
    Vector3 local;
    Vector3 origin, direction;
    float length;
};
RayStart rayStart(const AIVehicle& ai, int r) {
    const AIVehicle::Ray& ray = AIVehicle::kRays[r];
    const Transform* nose = ai.hitFront.get();
    RayStart out{};
    out.origin = nose->TransformPoint(ray.origin);
    out.direction = nose->TransformDirection(ray.direction).normalized();
    out.length = ray.length;
    out.local = ai.transform().InverseTransformPoint(out.origin);
    return out;
}

// The side rays of `car` start beside its flanks, level with the nose.
void expectFlankSensors(const AIVehicle& ai, const content::CarData& car) {
    ASSERT_NE(ai.hitFront.get(), nullptr);
    const float half = 0.5f * car.body.width;
    for (int r : {0, 2}) {
        SCOPED_TRACE(r == 0 ? "left ray" : "right ray");
        const RayStart s = rayStart(ai, r);
        const float side = r == 0 ? -s.local.x : s.local.x;
        EXPECT_GT(side, half) << "starts inside the body";
        EXPECT_LT(side, half + kMaxFlankGap) << "starts too far out to see what touches the flank";
        EXPECT_NEAR(s.local.z, ai.hitFront->localPosition().z, 0.01f) << "not level with the nose";
    }
    // The centre ray starts at the nose itself.
    EXPECT_NEAR(rayStart(ai, 1).local.x, 0.0f, 1e-3f);
}

bool isObstacleTag(const GameObject& go) { return go.CompareTag("Racer") || go.CompareTag("Collider"); }

// What a ray of `ai` sees that its driver reacts to ("" when nothing).
std::string obstacleSeen(const AIVehicle& ai, int r) {
    const RayStart s = rayStart(ai, r);
    RaycastHit hit;
    if (!Physics::Raycast(s.origin, s.direction, hit, s.length)) return "";
    const GameObject& go = hit.collider->gameObject();
    const bool tagged = isObstacleTag(go) || (hit.rigidbody != nullptr && isObstacleTag(hit.rigidbody->gameObject()));
    return tagged ? go.name + " (" + go.tag + ")" : "";
}

// Every template, player and opponent alike, alone high above the free-style arena: the side rays
// start at its flanks and no ray of a car sees its own hull.
TEST(OpponentSensors, EveryCarTemplatesSideRaysStartAtItsFlanksAndMissItsOwnHull) {
    RaceHarness h;
    h.ChooseRace(8, "Hard");
    h.LoadRace(8);
    const auto set = content::CarTemplates::Shared();
    ASSERT_TRUE(set);
    struct Item {
        const PrefabRef* prefab;
        const content::CarData* car;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < set->player.size(); ++i) items.push_back({&set->player[i], &set->catalog.player[i]});
    for (size_t i = 0; i < set->opponent.size(); ++i) items.push_back({&set->opponent[i], &set->catalog.opponent[i]});
    ASSERT_GE(items.size(), 20u);
    float x = -150.0f;
    for (const Item& item : items) {
        SCOPED_TRACE(item.car->id);
        // Spread out and far above the ground, so the only thing near a ray is the car itself.
        GameObject* go = Instantiate(**item.prefab, {x, 300.0f, 0.0f}, Quaternion::Euler(0.0f, 30.0f, 0.0f));
        x += 15.0f;
        ASSERT_NE(go, nullptr);
        auto* ai = go->GetComponent<AIVehicle>();
        ASSERT_NE(ai, nullptr);
        expectFlankSensors(*ai, *item.car);
        h.Frames(1);  // the colliders are in the physics world
        for (int r = 0; r < 3; ++r) {
            const RayStart s = rayStart(*ai, r);
            RaycastHit hit;
            EXPECT_FALSE(Physics::Raycast(s.origin, s.direction, hit, s.length))
                << "ray " << r << " hits " << hit.collider->gameObject().name;
        }
        go->SetActive(false);
    }
}

// On every track, as set up for a race: both cars' sensors sit at their flanks, and from the grid
// no ray of the opponent sees the player's car or a barrier (nor the player's rays the opponent).
class GridSensors : public ::testing::TestWithParam<int> {};

TEST_P(GridSensors, NoRaySeesTheOtherCarOrABarrierFromTheGrid) {
    const int level = GetParam();
    RaceHarness::Options o;
    o.seed = 40 + static_cast<uint64_t>(level);  // a different opponent model on each track
    o.ui = false;
    RaceHarness h(o);
    h.ChooseRace(level, "Hard");
    h.LoadRace(level);
    for (AIVehicle* ai : {h.opponentTracker(), h.playerTracker()}) {
        ASSERT_NE(ai, nullptr);
        const std::string id = ai->gameObject().name;
        SCOPED_TRACE(id);
        const content::CarData* car = catalogCar(id);
        ASSERT_NE(car, nullptr) << "no car file for the car object";
        expectFlankSensors(*ai, *car);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(obstacleSeen(*ai, r), "") << "ray " << r;
    }
    // And still nothing after the countdown, with the cars settled on their springs.
    h.Run(1.0f);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(obstacleSeen(*h.opponentTracker(), r), "") << "ray " << r;
}

INSTANTIATE_TEST_SUITE_P(Tracks, GridSensors, ::testing::Range(0, 8));

}  // namespace
}  // namespace lap::test
