// The wheels' ground query: the swept sphere against one triangle, the whole query against Bullet's
// own sweep of a kerbed road, and caches that never outlive a change of the scenery.
#include "PhysicsFixture.h"

#include "testing/BoxCar.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/detail/GroundQuery.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace lap;
using namespace lap::physics_detail;
using lap::testing::PhysicsTest;

namespace {

TEST(SweepSphereTriangle, MeetsFacesEdgesAndCornersExactly) {
    // A right triangle in the y = 0 plane: corners (0,0,0), (2,0,0), (0,0,2); its hypotenuse runs
    // from (2,0,0) to (0,0,2).
    const btVector3 a(0, 0, 0), b(2, 0, 0), c(0, 0, 2);
    const float k = std::sqrt(0.5f);
    struct Case {
        const char* name;
        btVector3 from, dir;
        float len, radius;
        bool hits;
        float t;          // expected distance travelled
        btVector3 normal; // expected contact normal
    };
    const Case cases[] = {
        {"down onto the face", {0.5f, 2, 0.5f}, {0, -1, 0}, 5, 0.4f, true, 1.6f, {0, 1, 0}},
        {"up onto the face from below", {0.5f, -2, 0.5f}, {0, 1, 0}, 5, 0.4f, true, 1.6f, {0, -1, 0}},
        {"slanted onto the face", {0.5f, 1.4f, -0.3f}, {0, -k, k}, 5, 0.4f, true, 1.0f / k, {0, 1, 0}},
        // Beside the triangle by 0.3 m across the x = 0 edge: the sphere rests on that edge when its
        // centre is sqrt(0.4^2 - 0.3^2) above it.
        {"down beside an edge", {-0.3f, 2, 1}, {0, -1, 0}, 5, 0.4f, true, 2.0f - std::sqrt(0.07f), {-0.75f, std::sqrt(0.07f) / 0.4f, 0}},
        {"down past a corner", {-0.2f, 2, -0.2f}, {0, -1, 0}, 5, 0.4f, true, 2.0f - std::sqrt(0.08f),
         {-0.5f, std::sqrt(0.08f) / 0.4f, -0.5f}},
        {"beside the hypotenuse", {1.0f + 0.2f * k, 2, 1.0f + 0.2f * k}, {0, -1, 0}, 5, 0.4f, true,
         2.0f - std::sqrt(0.12f), {0.5f * k, std::sqrt(0.12f) / 0.4f, 0.5f * k}},
        {"sideways into an edge", {-1, 0.1f, 1}, {1, 0, 0}, 5, 0.4f, true, 1.0f - std::sqrt(0.15f), {-std::sqrt(0.15f) / 0.4f, 0.25f, 0}},
        {"too far beside", {-0.5f, 2, 1}, {0, -1, 0}, 5, 0.4f, false, 0, {}},
        {"out of reach", {0.5f, 2, 0.5f}, {0, -1, 0}, 1.5f, 0.4f, false, 0, {}},
        {"moving away", {0.5f, 1, 0.5f}, {0, 1, 0}, 5, 0.4f, false, 0, {}},
        {"parallel above", {-1, 1, 0.5f}, {1, 0, 0}, 5, 0.4f, false, 0, {}},
        {"starting on it", {0.5f, 0.3f, 0.5f}, {0, -1, 0}, 5, 0.4f, false, 0, {}},
        {"a ray through the face", {0.5f, 2, 0.5f}, {0, -1, 0}, 5, 0.0f, true, 2.0f, {0, 1, 0}},
        {"a ray beside it", {-0.01f, 2, 0.5f}, {0, -1, 0}, 5, 0.0f, false, 0, {}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        float t = -1;
        btVector3 n(0, 0, 0);
        const bool hit = sweepSphereTriangle(cs.from, cs.dir.normalized(), cs.len, a, b, c, cs.radius, t, n);
        ASSERT_EQ(hit, cs.hits);
        if (!hit) continue;
        EXPECT_NEAR(t, cs.t, 1e-4f);
        EXPECT_NEAR(n.length(), 1.0f, 1e-4f);
        EXPECT_GT(n.dot(cs.normal.normalized()), 0.9999f) << n.x() << " " << n.y() << " " << n.z();
    }
    // A triangle squashed to a line is still met along it, like the edge it is.
    float t = -1;
    btVector3 n;
    ASSERT_TRUE(sweepSphereTriangle({1, 2, 0}, {0, -1, 0}, 5, a, b, btVector3(1, 0, 0), 0.4f, t, n));
    EXPECT_NEAR(t, 1.6f, 1e-4f);
}

// A road with a kerb on each side (a 0.3 m ramp up to 0.12 m), a 0.3 m step beyond the right kerb,
// made of 1 m long sections; as Bullet's world holds a track.
struct KerbRoad {
    std::vector<float> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    ColliderRec rec;  // what the world's own scenery points at
    btCollisionObject object;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    KerbRoad() {
        const float xs[] = {-4.0f, -3.3f, -3.0f, 3.0f, 3.3f, 4.0f, 4.0f, 5.0f};
        const float ys[] = {0.12f, 0.12f, 0.0f, 0.0f, 0.12f, 0.12f, 0.42f, 0.42f};
        const int across = 8, along = 11;
        for (int z = 0; z < along; ++z)
            for (int i = 0; i < across; ++i) vertices.insert(vertices.end(), {xs[i], ys[i], static_cast<float>(z) - 5.0f});
        for (int z = 0; z + 1 < along; ++z)
            for (int i = 0; i + 1 < across; ++i) {
                const int p = z * across + i, q = p + 1, r = p + across, s = r + 1;
                indices.insert(indices.end(), {p, r, q, q, r, s});
            }
        btIndexedMesh im;
        im.m_numTriangles = static_cast<int>(indices.size() / 3);
        im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        im.m_triangleIndexStride = 3 * sizeof(int);
        im.m_numVertices = static_cast<int>(vertices.size() / 3);
        im.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        im.m_vertexStride = 3 * sizeof(float);
        mesh.addIndexedMesh(im, PHY_INTEGER);
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true, true);
        shape->setMargin(0.01f);
        object.setCollisionShape(shape.get());
        object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        object.setUserIndex(static_cast<int>(ObjectKind::Collider));
        object.setUserPointer(&rec);
        world.addCollisionObject(&object);
        world.updateAabbs();
    }
};

// Wheels crossing kerbs and stepping off edges see the contact Bullet's own sweep of the same mesh
// finds: the same triangles, the same height within millimetres, the same slope.
TEST(GroundQuery, FindsTheContactOfTheWorldSweepOnKerbsAndEdges) {
    KerbRoad road;
    GroundCache cache;
    const float radius = 0.4f;
    int casts = 0, hits = 0, edgeHits = 0;
    for (const float tilt : {0.0f, 0.35f, -0.35f}) {
        for (float z = -3.0f; z <= 3.0f; z += 0.77f)
            for (float x = -4.6f; x <= 5.4f; x += 0.07f) {
                const btVector3 from(x, 1.5f, z);
                const btVector3 to = from + btVector3(tilt, -2.0f, 0.1f);
                const float len = (to - from).length();
                NearestHit fresh, cached;
                castThrough(road.world, from, to, radius, fresh);
                castGround(road.world, 1, {}, cache, from, to, radius, cached);
                ++casts;
                SCOPED_TRACE(::testing::Message() << "x " << x << " z " << z << " tilt " << tilt);
                ASSERT_EQ(cached.found, fresh.found);
                if (!fresh.found) continue;
                ++hits;
                EXPECT_NEAR(cached.best.fraction * len, fresh.best.fraction * len, 0.004f);
                EXPECT_GT(cached.best.normal.dot(fresh.best.normal), 0.995f);
                EXPECT_EQ(cached.best.object, &road.object);
                if (cached.best.normal.y() < 0.99f && cached.best.normal.y() > 0.2f) ++edgeHits;
            }
    }
    EXPECT_GT(hits, casts * 3 / 4);
    EXPECT_GT(edgeHits, 40) << "the casts must meet kerb edges and the step, not just flat road";
    EXPECT_LT(cache.rebuilds, casts / 10) << "neighbouring casts share their cache";
}

// The caches point at scenery objects: a plate placed under a parked car, moved away or taken away
// is what the wheels stand on from the next step.
TEST_F(PhysicsTest, WheelsSeeSceneryPlacedMovedOrRemovedAtOnce) {
    StaticBox("pad", {0, -0.5f, 0}, {20, 1, 20});
    proving::BoxCar car = proving::BuildBoxCar(scene(), {0, proving::BoxCar::kRestHeight, 0});
    Run(1.0f);
    const float rest = car.wheels[0]->compression();
    GameObject* plate = StaticBox("plate", {0, 0.05f, 0}, {6, 0.1f, 8});
    Step();
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(&hit.collider->gameObject(), plate);
    EXPECT_NEAR(car.wheels[0]->compression() - rest, 0.1f, 0.02f) << "placed: the wheel stands on it";
    plate->transform().setPosition({0, 0.05f, 30});
    Step();
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_NE(&hit.collider->gameObject(), plate) << "moved away";
    plate->transform().setPosition({0, 0.05f, 0});
    Step();
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(&hit.collider->gameObject(), plate) << "moved back";
    Destroy(plate);
    Step(2);
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    EXPECT_NE(&hit.collider->gameObject(), plate) << "removed";
}

}  // namespace
