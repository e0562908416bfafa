// Shapes and surfaces: every collider kind rests at its size, compounds, convex hulls, triangle-mesh
// roads without edge bumps, long boxes hit by every cast, and material friction and bounce.
#include "PhysicsFixture.h"

#include "testing/BoxCar.h"
#include "platform/core/Log.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/GameObject.h"

#include <cmath>
#include <memory>

using namespace lap;
using lap::testing::PhysicsTest;

namespace {

// A UV sphere of radius r with many vertices (its hull is reduced to 24 points).
MeshPtr SphereMesh(float r, int rings = 12, int segments = 16) {
    // Builds 13 rows of 16 points with the default arguments, 208 in all. Both pole rows are kept,
    // so the 16 points of each pole practically coincide and one triangle of every quad there has
    // no area.
    auto m = std::make_shared<Mesh>("ball");
    for (int i = 0; i <= rings; ++i) {
        const float theta = 3.14159265f * static_cast<float>(i) / static_cast<float>(rings);
        for (int j = 0; j < segments; ++j) {
            const float phi = 6.2831853f * static_cast<float>(j) / static_cast<float>(segments);
            m->positions.push_back({r * std::sin(theta) * std::cos(phi), r * std::cos(theta), r * std::sin(theta) * std::sin(phi)});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // A ring stores no repeated seam point, so the last segment wraps round to the first:
            // with 16 segments, j = 15 gives b = i * 16 + 0. Without the modulo it would pick a
            // point of the next ring.
            const uint32_t a = static_cast<uint32_t>(i * segments + j), b = static_cast<uint32_t>(i * segments + (j + 1) % segments);
            const uint32_t c = a + static_cast<uint32_t>(segments), d = b + static_cast<uint32_t>(segments);
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    m->RecalculateBounds();
    return m;
}

// A flat road of 1 m squares (two triangles each), top at y = 0, centred on the origin.
MeshPtr GridMesh(int nx, int nz) {
    auto m = std::make_shared<Mesh>("road");
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x)
            m->positions.push_back({static_cast<float>(x) - nx * 0.5f, 0.0f, static_cast<float>(z) - nz * 0.5f});
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            // A row holds nx + 1 points, one more than its squares, so that is the stride between
            // rows. With nx = 20 the square at x = 0, z = 1 has a = 21, b = 22, c = 42 and d = 43;
            // neighbouring squares share these points.
            const uint32_t a = static_cast<uint32_t>(z * (nx + 1) + x), b = a + 1;
            const uint32_t c = a + static_cast<uint32_t>(nx + 1), d = c + 1;
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});  // clockwise seen from above
        }
    m->RecalculateBounds();
    return m;
}

}  // namespace

// Drops one body per case from a height of 3 m, lets them all settle in the same scene, then
// checks that each origin stops at its expected height and that the body is nearly still.
TEST_F(PhysicsTest, EveryShapeRestsAtItsSize) {
    Floor();
    struct Case {
        const char* name;
        // This is the distance from the origin down to the lowest point of the shape, since the
        // floor's top is at y = 0. The offset box has its centre 0.5 above the origin and a half
        // height of 0.5, so its origin comes to rest at 0.
        float restY;  // expected height of the object's origin
        float tolerance;
        std::function<void(GameObject&)> build;
    };
    const Case cases[] = {
        {"unit box", 0.5f, 0.02f, [](GameObject& g) { g.AddComponent<BoxCollider>(); }},
        {"box scaled by 2", 1.0f, 0.02f,
         [](GameObject& g) {
             g.transform().setLocalScale({2, 2, 2});
             g.AddComponent<BoxCollider>();
         }},
        {"flat box 2 cm", 0.01f, 0.01f, [](GameObject& g) { g.AddComponent<BoxCollider>()->setSize({1, 0.02f, 1}); }},
        {"sphere", 0.5f, 0.02f, [](GameObject& g) { g.AddComponent<SphereCollider>(); }},
        {"capsule standing", 1.0f, 0.03f, [](GameObject& g) { g.AddComponent<CapsuleCollider>(); }},
        {"capsule lying along X", 0.5f, 0.02f, [](GameObject& g) { g.AddComponent<CapsuleCollider>()->setDirection(0); }},
        {"box with an offset centre", 0.0f, 0.02f,
         [](GameObject& g) { g.AddComponent<BoxCollider>()->setCenter({0, 0.5f, 0}); }},
        {"convex hull of a 208-vertex ball", 0.5f, 0.06f,
         [](GameObject& g) {
             auto* mc = g.AddComponent<MeshCollider>();
             mc->setSharedMesh(SphereMesh(0.5f));
             mc->setConvex(true);
         }},
        {"compound of two boxes on children", 0.5f, 0.02f,
         [](GameObject& g) {
             for (float x : {-1.0f, 1.0f}) {
                 GameObject* c = g.scene().CreateGameObject("part", &g.transform());
                 c->transform().setLocalPosition({x, 0, 0});
                 c->AddComponent<BoxCollider>();
             }
         }},
    };
    std::vector<Rigidbody*> bodies;
    int i = 0;
    for (const Case& c : cases) {
        GameObject* g = scene().CreateGameObject(c.name);
        // The nine cases stand 5 m apart, from x = -20 to x = 20. The widest, the compound, spans
        // 3 m, so neighbours start clear of each other.
        g->transform().setPosition({static_cast<float>(i++) * 5.0f - 20.0f, 3.0f, 0});
        c.build(*g);
        // The body goes on after the colliders, including those on child objects, and is stored in
        // case order so that the index k below matches both lists.
        bodies.push_back(g->AddComponent<Rigidbody>());
    }
    Run(4.0f);
    for (size_t k = 0; k < bodies.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_NEAR(bodies[k]->transform().position().y, cases[k].restY, cases[k].tolerance);
        EXPECT_LT(bodies[k]->velocity().magnitude(), 0.05f);
    }
}

TEST_F(PhysicsTest, CastsHitLongBoxesEveryTime) {
    // A 6 km box: iterative convex casts lose such hits now and then; ours are exact.
    StaticBox("long", {0, -1, 0}, {400, 2, 6000});
    // Casts are counted as they are made because x grows by a rounded 0.02, which leaves the exact
    // number of loop passes to float error.
    int rays = 0, rayHits = 0, sweeps = 0, sweepHits = 0;
    for (float z : {0.0f, -1000.0f, -2900.0f, 2900.0f})
        for (float x = -1.0f; x <= 1.0f; x += 0.02f) {
            RaycastHit hit;
            ++rays;
            // The box is 2 m high and centred at y = -1, so its top is y = 0 and the ray meets it
            // after 0.9 m of its 1 m. A hit counts only if its point is also within 1 mm of that
            // plane.
            if (Physics::Raycast({x, 0.9f, z}, {0, -1, 0}, hit, 1.0f) && std::fabs(hit.point.y) < 1e-3f) ++rayHits;
            ++sweeps;
            // The sphere's lowest point starts at 0.9 - 0.4 = 0.5 above the top, so the centre
            // travels 0.5 before contact.
            if (Physics::SphereCast({x, 0.9f, z}, 0.4f, {0, -1, 0}, hit, 1.0f) && std::fabs(hit.distance - 0.5f) < 1e-3f)
                ++sweepHits;
        }
    EXPECT_EQ(rayHits, rays);
    EXPECT_EQ(sweepHits, sweeps);
}

// Drives the car along the mesh and watches its vertical speed, which would jump if a wheel caught
// an edge between triangles. The road runs from z = -200 to 200; the car starts at -190 and the
// loop stops it at 180, short of the end.
TEST_F(PhysicsTest, CarDrivesOverATriangleMeshRoadWithoutBumps) {
    GameObject* road = scene().CreateGameObject("road");
    road->tag = "street";
    road->AddComponent<MeshCollider>()->setSharedMesh(GridMesh(20, 400));
    proving::BoxCar car = proving::BuildBoxCar(scene(), {0, proving::BoxCar::kRestHeight, -190});
    Run(1.0f);
    float worstVy = 0;
    for (int i = 0; i < 400 && car.root->transform().position().z < 180.0f; ++i) {
        // Torque is cut at 700 rpm and decided again before every step, which keeps the wheels
        // from running away while the car gathers speed.
        for (WheelCollider* w : car.wheels) w->setMotorTorque(std::fabs(w->rpm()) < 700.0f ? 2000.0f : 0.0f);
        Step();
        // The first 51 steps are left out so that the pitch and heave of pulling away do not count
        // as bumps.
        if (i > 50) worstVy = std::max(worstVy, std::fabs(car.body->velocity().y));
        for (WheelCollider* w : car.wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->GetGroundHit(hit)) << "step " << i;
            EXPECT_EQ(hit.collider->gameObject().tag, "street");
        }
    }
    EXPECT_GT(car.body->velocity().z, 20.0f);
    EXPECT_LT(worstVy, 0.05f);
    // A box sliding flat across the triangle edges stays flat too (internal-edge smoothing).
    Rigidbody* crate = Crate("crate", {5, 0.5f, -150}, {1, 1, 1});
    crate->setVelocity({0, 0, 15});
    float crateVy = 0;
    for (int i = 0; i < 50; ++i) {
        Step();
        // The crate starts resting on the road, 5 m to the side of the car's line; its first three
        // steps are ignored while contact settles.
        if (i > 2) crateVy = std::max(crateVy, std::fabs(crate->velocity().y));
    }
    EXPECT_LT(crateVy, 0.1f);
}

TEST_F(PhysicsTest, MaterialsSetBounceAndFriction) {
    Floor();
    auto rubber = std::make_shared<PhysicMaterial>("rubber");
    rubber->bounciness = 0.9f;
    // Maximum lets the rubber's 0.9 win over a lower value on the floor. A rebound keeps about 0.9
    // squared of the height, so a 2.5 m drop returns roughly 2.0 m and the ball's centre reaches
    // about 2.5.
    rubber->bounceCombine = PhysicMaterialCombine::Maximum;
    Rigidbody* bouncy = Ball("bouncy", {-5, 3, 0});
    bouncy->gameObject().GetComponent<SphereCollider>()->setMaterial(rubber);
    Rigidbody* dead = Ball("dead", {5, 3, 0});
    float bouncyApex = 0, deadApex = 0;
    bool bouncyLanded = false, deadLanded = false;
    for (int i = 0; i < 150; ++i) {
        Step();
        if (bouncy->velocity().y > 0.5f) bouncyLanded = true;
        if (dead->velocity().y > 0.5f) deadLanded = true;
        // The apex is tracked only after the ball has been seen moving upward; otherwise the
        // starting height of 3 would count as the bounce.
        if (bouncyLanded) bouncyApex = std::max(bouncyApex, bouncy->transform().position().y);
        if (deadLanded) deadApex = std::max(deadApex, dead->transform().position().y);
    }
    EXPECT_GT(bouncyApex, 2.0f);  // most of the 2.5 m drop comes back
    EXPECT_FALSE(deadLanded);     // no bounce at all

    // Friction: a crate given a shove slides far on ice and stops short on grip.
    auto ice = std::make_shared<PhysicMaterial>("ice");
    ice->dynamicFriction = 0.0f;
    // Minimum makes the zero win whatever the floor's friction is, while Maximum below keeps grip
    // at 1 or more.
    ice->frictionCombine = PhysicMaterialCombine::Minimum;
    auto grip = std::make_shared<PhysicMaterial>("grip");
    grip->dynamicFriction = 1.0f;
    grip->frictionCombine = PhysicMaterialCombine::Maximum;
    Rigidbody* onIce = Crate("onIce", {-5, 0.5f, 20}, {1, 1, 1});
    onIce->gameObject().GetComponent<BoxCollider>()->setMaterial(ice);
    Rigidbody* onGrip = Crate("onGrip", {5, 0.5f, 20}, {1, 1, 1});
    onGrip->gameObject().GetComponent<BoxCollider>()->setMaterial(grip);
    // Both crates settle first, so the shove starts from steady contact.
    Run(0.5f);
    onIce->setVelocity({0, 0, 5});
    onGrip->setVelocity({0, 0, 5});
    Run(2.0f);
    EXPECT_GT(onIce->transform().position().z - 20.0f, 9.0f);      // ~5 m/s for 2 s
    // 25 / 19.62 is about 1.27 m, and stopping takes about 0.5 s, well within the 2 s run.
    EXPECT_NEAR(onGrip->transform().position().z - 20.0f, 25.0f / (2 * 9.81f), 0.3f);  // v^2 / (2 mu g)
}

TEST_F(PhysicsTest, WheelLetsGoOfAGroundThatIsDestroyed) {
    GameObject* pad = StaticBox("pad", {0, -0.5f, 0}, {20, 1, 20});
    proving::BoxCar car = proving::BuildBoxCar(scene(), {0, proving::BoxCar::kRestHeight, 0});
    Run(1.0f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    ASSERT_EQ(&hit.collider->gameObject(), pad);
    Destroy(pad);
    Step();  // destroyed at the end of this frame
    // Either no hit or a hit with a live collider passes here; what fails is a reported hit whose
    // collider is null. The firm check for lost ground comes after the next second of falling.
    EXPECT_FALSE(car.wheels[0]->GetGroundHit(hit) && hit.collider == nullptr);
    Run(1.0f);
    EXPECT_FALSE(car.wheels[0]->isGrounded());
    EXPECT_LT(car.root->transform().position().y, -1.0f);  // nothing below any more
}

// The crate's top is at y = 1, so the car is placed one metre higher than on the floor. Both must
// stay put, and the wheel's hit must lead back to the crate's own body.
TEST_F(PhysicsTest, CarOnTopOfALooseCrateSettles) {
    Floor();
    Rigidbody* crate = Crate("crate", {0, 0.5f, 0}, {6, 1, 6}, 2000.0f);
    proving::BoxCar car = proving::BuildBoxCar(scene(), {0, 1.0f + proving::BoxCar::kRestHeight, 0});
    Run(4.0f);
    EXPECT_NEAR(car.root->transform().position().y, 1.0f + proving::BoxCar::kRestHeight, 0.02f);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    EXPECT_LT(crate->velocity().magnitude(), 0.01f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider->attachedRigidbody(), crate);
}
