// A built track in a scene with real physics: the objects the race set-up reads, the waypoint
// chain, the surfaces under the wheels, the barriers beside them, the finish trigger a car meets
// once per lap, and a broken chain refused.
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackGeometry.h"
#include "content/tracks/TrackParts.h"
#include "game/track/VehiclePath.h"
#include "game/track/VehicleWay.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "tests/content/tracks/TrackFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lap;
using namespace lap::content;
using namespace lap::content::test;

namespace {

// Dumps the fixture to text and parses it, so a fixture goes through the same parser as a track
// file. The name given here is the file name that later errors carry, and the broken chain test
// searches for it. EXPECT is used because ASSERT cannot return from a function that yields a
// value, so Prepare still runs after a failed parse.
std::shared_ptr<const PreparedTrack> PrepareJson(const nlohmann::json& j) {
    TrackLoadResult r = TrackLoader::Parse(j.dump(), "fixture.json");
    EXPECT_TRUE(r.ok()) << r.message();
    return TrackBuilder::Prepare(r.track);
}

// googletest makes a new fixture object for each test, so each one gets its own engine and an
// empty scene. The physics system is added in SetUp, before a test body can build colliders or
// cast rays.
class BuiltScene : public ::testing::Test {
protected:
    Engine engine;
    void SetUp() override { engine.AddSystem<PhysicsWorld>(); }
    Scene& scene() { return engine.activeScene(); }
};

TEST_F(BuiltScene, RaceSetUpObjectsAndTheClosedChain) {
    const auto t = PrepareJson(OvalTrack());
    const BuiltTrack b = TrackBuilder::Build(scene(), *t);
    ASSERT_TRUE(b.ok) << b.error;
    // Looking the object up by name must give the very object the builder returned, so the string
    // here has to match the builder's spelling letter for letter.
    EXPECT_EQ(GameObject::Find("AIContoller"), b.aiController);
    EXPECT_EQ(b.aiController->transform().parent(), nullptr);
    // Finish trigger.
    ASSERT_NE(b.finishTrigger, nullptr);
    EXPECT_EQ(b.finishTrigger->tag, "FinishColldier");
    EXPECT_EQ(GameObject::FindWithTag("FinishColldier"), b.finishTrigger);
    auto* trig = b.finishTrigger->GetComponent<BoxCollider>();
    ASSERT_NE(trig, nullptr);
    EXPECT_TRUE(trig->isTrigger());
    EXPECT_EQ(trig->size(), t->finishTrigger.size);
    // Surfaces and barriers.
    EXPECT_EQ(b.road->tag, "street");
    EXPECT_NE(b.road->GetComponent<MeshCollider>(), nullptr);
    EXPECT_EQ(b.ground->tag, "grass");
    const auto barriers = GameObject::FindGameObjectsWithTag("Collider");
    // One tagged object per prepared box. A stray object with the same tag would break the count
    // too.
    EXPECT_EQ(barriers.size(), t->barrierBoxes.size());
    for (GameObject* g : barriers) {
        const auto* box = g->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        // Only the two horizontal sides are compared, because the height says nothing about how
        // thick the wall is.
        EXPECT_GE(std::min(box->size().x, box->size().z), 0.5f);  // solid boxes, never thin walls
        EXPECT_FALSE(box->isTrigger());
    }
    // Grid slots.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(b.racerPositions[static_cast<size_t>(i)], nullptr);
        EXPECT_EQ(b.racerPositions[static_cast<size_t>(i)]->position(), t->gridSlots[static_cast<size_t>(i)].position);
    }
    // The chain: children 1..N of the path, linked in order, the last closed to the first.
    ASSERT_NE(b.path, nullptr);
    ASSERT_NE(b.path->GetComponent<game::VehiclePath>(), nullptr);
    const int n = b.path->transform().childCount();
    // Stops here on a mismatch, since the loop below uses the same index for children and
    // waypoints.
    ASSERT_EQ(n, static_cast<int>(t->waypoints.size()));
    EXPECT_EQ(b.startWaypoint, b.path->transform().GetChild(0));
    for (int i = 0; i < n; ++i) {
        Transform* m = b.path->transform().GetChild(i);
        // Names count from 1 while child indices count from 0, so child 0 is called "1".
        EXPECT_EQ(m->gameObject().name, std::to_string(i + 1));
        const auto* w = m->gameObject().GetComponent<game::VehicleWay>();
        ASSERT_NE(w, nullptr);
        // The modulo closes the ring. With 12 markers, child 11 links forward to (11 + 1) % 12 =
        // 0.
        EXPECT_EQ(w->way_next.get(), b.path->transform().GetChild((i + 1) % n));
        // Adding n before subtracting keeps the index from going negative: with 12 markers, child
        // 0 links back to (0 + 12 - 1) % 12 = 11.
        EXPECT_EQ(w->way_before.get(), b.path->transform().GetChild((i + n - 1) % n));
        EXPECT_EQ(w->settingRace.brakeing, t->waypoints[static_cast<size_t>(i)].brake);
        EXPECT_LT((m->position() - t->waypoints[static_cast<size_t>(i)].position).magnitude(), 1e-4f);
    }
    std::string reason;
    EXPECT_TRUE(game::VehicleWay::CheckChain(*b.startWaypoint, reason)) << reason;
    // The look comes from the theme.
    auto* rs = b.root->GetComponent<RenderSettings>();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->skyTop, t->data->theme.skyTop);
    EXPECT_FLOAT_EQ(rs->fogDensity, t->data->theme.fogDensity);
}

TEST_F(BuiltScene, ABrokenChainIsRefusedWithTheFileAndTheReason) {
    struct Case {
        const char* name;
        // Both are marker numbers counted from 1. A closeTo of 0 stands for no link at all, and
        // 999 is a number that no marker of the fixture has.
        int start, closeTo;
        const char* reason;
    };
    const Case cases[] = {
        {"last marker links to marker 3", 1, 3, "loops at marker 3"},
        {"last marker links nowhere", 1, 0, "has no way_next"},
        {"start waypoint missing", 999, 999, "start waypoint 999"},
    };
    const auto good = PrepareJson(OvalTrack());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds in an engine of its own, so objects from one build cannot be found in
        // the next case's scene.
        Engine e;
        e.AddSystem<PhysicsWorld>();
        // Prepared data is shared as const, so a copy is edited. Each case starts again from the
        // good track and carries only its own fault.
        PreparedTrack broken = *good;  // as if it had slipped past the loader
        broken.startWaypoint = c.start;
        broken.closeTo = c.closeTo;
        // Has to exist before Build runs, so that the refusal is logged while it is listening.
        LogCapture log;
        const BuiltTrack b = TrackBuilder::Build(e.activeScene(), broken);
        EXPECT_FALSE(b.ok);
        EXPECT_NE(b.error.find("fixture.json"), std::string::npos) << b.error;
        EXPECT_NE(b.error.find(c.reason), std::string::npos) << b.error;
        EXPECT_TRUE(log.contains("track refused"));
    }
}

TEST_F(BuiltScene, WheelsFindTheRoadWhereItIsDrawnAndBarriersWhereTheyStand) {
    const auto t = PrepareJson(OvalTrack());
    ASSERT_TRUE(TrackBuilder::Build(scene(), *t).ok);
    Centreline c;
    c.samples = t->samples;
    c.length = t->length;
    // The lap is a closed loop, so N samples have N gaps between them, the last one leading back
    // to the first. That is why the length is divided by the full count and not by one less.
    c.ds = t->length / static_cast<float>(t->samples.size());
    // Worked out again from the same samples, so its kerb flags can be read with the index of the
    // sample being tested.
    const RoadLayout lay = LayoutRoad(*t->data, c);
    const float sh = t->data->shoulder;
    for (size_t i = 0; i < t->samples.size(); i += 3) {
        const TrackSample& s = t->samples[i];
        SCOPED_TRACE(s.s);
        const float hw = s.width * 0.5f;
        // The middle of the road and a point 0.3 m inside each edge. For a road 10 m wide, hw is 5
        // and the offsets are 0, -4.7 and 4.7.
        for (float lateral : {0.0f, -(hw - 0.3f), hw - 0.3f}) {
            // The ray starts 2 m above the expected surface and is 5 m long, so it would still
            // find a road lying up to 3 m too low. The height check below then reports the error.
            const Vector3 above = s.position + s.right * lateral + Vector3{0, 2.0f, 0};
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(above, Vector3::down(), hit, 5.0f));
            EXPECT_EQ(hit.collider->gameObject().tag, "street");
            // The expected height is taken at the offset point and not at the centre, so a
            // sideways slope in s.right is allowed for.
            EXPECT_NEAR(hit.point.y, (s.position + s.right * lateral).y, 0.01f);
        }
        // The verge beyond a kerb-free edge is the theme's ground.
        for (float sg : {-1.0f, 1.0f}) {
            // Negative sg is the left side. A kerb takes up part of the verge, so that side is
            // skipped at this sample.
            if ((sg < 0 ? lay.kerbLeft : lay.kerbRight)[i]) continue;
            RaycastHit hit;
            // Aims at the middle of the shoulder: with hw at 5 and a shoulder of 2, that is 6 m
            // from the centre.
            ASSERT_TRUE(Physics::Raycast(s.position + s.right * (sg * (hw + sh * 0.5f)) + Vector3{0, 2.0f, 0}, Vector3::down(),
                                         hit, 5.0f));
            EXPECT_EQ(hit.collider->gameObject().tag, "grass");
        }
        // A sideways ray at wheel height meets a barrier box just beyond the shoulder on both
        // sides: no gaps between the boxes.
        for (float sg : {-1.0f, 1.0f}) {
            RaycastHit hit;
            const Vector3 from = s.position + s.up * 0.5f;
            const Vector3 dir = s.right * sg;
            ASSERT_TRUE(Physics::Raycast(from, dir, hit, hw + sh + 3.0f)) << "no barrier on side " << sg;
            EXPECT_EQ(hit.collider->gameObject().tag, "Collider");
            // The ray stops at the inner face of the box. The box's centre lies kBarrierOffset
            // beyond the shoulder, and the face is half a thickness nearer to the road.
            EXPECT_NEAR(hit.distance, hw + sh + kBarrierOffset - kBarrierThickness * 0.5f, 0.25f);
        }
    }
}

// A kinematic box driven along the racing line; counts finish-trigger entries and notes where
// along the lap each happened.
class LapCounter : public Behaviour {
public:
    // The track, the line and the body must all be set before the first physics step, because
    // FixedUpdate uses them without a check.
    const PreparedTrack* track = nullptr;
    Centreline line;
    // Distance driven along the centreline. It is not wrapped at the end of a lap, so it keeps
    // growing past the track length.
    float s = 0.0f, speed = 30.0f;
    int crossings = 0;
    std::vector<float> crossedAt;
    Rigidbody* body = nullptr;
    void FixedUpdate() override {
        // The step is written in as 0.02 s and has to match the one given to RunFrames. At a speed
        // of 30 the car moves 0.6 m per step.
        s += speed * 0.02f;
        const TrackSample smp = line.sampleAt(s);
        const size_t i = line.indexAt(s);
        // The racing line is a sideways offset from the centreline, stored per sample. The lift of
        // 0.8 leaves the 1.2 high box 0.2 clear of the road.
        body->MovePosition(smp.position + smp.right * track->racingLine[i] + smp.up * 0.8f);
        body->MoveRotation(Quaternion::LookRotation(smp.tangent, smp.up));
    }
    void OnTriggerEnter(Collider& other) override {
        if (!other.gameObject().CompareTag("FinishColldier")) return;
        ++crossings;
        // Turns the position into a distance past the finish line, from 0 up to one lap. The two
        // added laps keep the fmod argument positive. With a lap of 1000 and the finish at 100, an
        // s of 1090 gives 2990, which wraps to 990: ten metres before the line.
        crossedAt.push_back(std::fmod(s - track->data->finishS + 2.0f * line.length, line.length));
    }
};

TEST_F(BuiltScene, ACarMeetsTheFinishTriggerOncePerLapJustAfterTheFinalWaypoint) {
    const auto t = PrepareJson(OvalTrack());
    ASSERT_TRUE(TrackBuilder::Build(scene(), *t).ok);
    GameObject* car = scene().CreateGameObject("Car");
    car->tag = "Player";
    const TrackPose start = t->gridSlots[1];
    car->transform().SetPositionAndRotation(start.position + Vector3{0, 0.5f, 0}, start.rotation);
    auto* rb = car->AddComponent<Rigidbody>();
    // Gravity and contacts must not push the car off its path; only LapCounter moves it.
    rb->setIsKinematic(true);
    car->AddComponent<BoxCollider>()->setSize({1.8f, 1.2f, 4.2f});
    auto* lc = car->AddComponent<LapCounter>();
    lc->track = t.get();
    lc->line.samples = t->samples;
    lc->line.length = t->length;
    lc->line.ds = t->length / static_cast<float>(t->samples.size());
    lc->s = t->data->finishS + t->data->grid.first;
    lc->body = rb;
    const float laps = 2.0f;
    // The start is finishS + first, so driving two laps less first plus 20 ends 20 m beyond the
    // line, whatever the grid offset is. Rounding down loses less than one step of 0.6 m.
    const int steps = static_cast<int>((laps * t->length - t->data->grid.first + 20.0f) / (lc->speed * 0.02f));
    engine.RunFrames(steps, 0.02f);
    EXPECT_EQ(lc->crossings, 2);
    // Distance of the last waypoint past the finish line, measured the same way as crossedAt. With
    // a lap of 1000, the waypoint at 80 and the finish at 100, it is 980.
    const float finalRel = std::fmod(t->waypoints.back().s - t->data->finishS + t->length, t->length);
    for (float at : lc->crossedAt) {
        // An entry beyond the line would have wrapped to a small number, so this comparison
        // catches a late trigger as well as an early one.
        EXPECT_GT(at, finalRel) << "the trigger fired before the final waypoint";
        EXPECT_LT(at, t->length) << "the trigger fired past the line";
    }
}

TEST_F(BuiltScene, TheArenaHasItsSlotRampsAndNoLapObjects) {
    const PrepareResult r = TrackBuilder::PrepareLevel(8);
    ASSERT_TRUE(r.ok()) << r.message();
    const BuiltTrack b = TrackBuilder::Build(scene(), *r.track);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_NE(b.racerPositions[0], nullptr);
    EXPECT_EQ(b.racerPositions[1], nullptr);
    EXPECT_EQ(b.finishTrigger, nullptr);
    EXPECT_EQ(b.path, nullptr);
    EXPECT_EQ(GameObject::Find("AIContoller"), b.aiController);
    // The spawn stands on the floor; each wedge's top is a "street" surface at its height.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(b.racerPositions[0]->position() + Vector3{0, 2, 0}, Vector3::down(), hit, 5.0f));
    EXPECT_EQ(hit.collider->gameObject().tag, "street");
    EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
    for (const ArenaProp& p : r.track->data->arenaDef.props) {
        if (p.kind != ArenaProp::Kind::Wedge) continue;
        // The middle of a wedge stands at half its height.
        ASSERT_TRUE(Physics::Raycast({p.c.x, p.height + 3.0f, p.c.y}, Vector3::down(), hit, p.height + 5.0f));
        EXPECT_EQ(hit.collider->gameObject().tag, "street");
        // A wedge 2 m high must be hit at 1 m.
        EXPECT_NEAR(hit.point.y, p.height * 0.5f, 0.05f);
    }
    // Walls all round.
    const float half = r.track->data->arenaDef.size * 0.5f;
    for (const Vector3& dir : {Vector3{1, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 0, 1}, Vector3{0, 0, -1}}) {
        // Stays at -1 when no barrier is hit, which fails the distance check for that direction.
        float wall = -1.0f;
        // Collects every hit, because a ramp may stand between the centre and the wall. The first
        // hit with the barrier tag is used.
        for (const RaycastHit& h : Physics::RaycastAll(Vector3{0, 1, 0}, dir, half + 5.0f))
            if (h.collider->gameObject().CompareTag("Collider")) {
                wall = h.distance;
                break;
            }
        EXPECT_NEAR(wall, half, 0.05f);
    }
}

}  // namespace
