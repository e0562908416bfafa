// The waypoint path: path linking (names, colours, links, the hand-closed last link), marker
// drawing, the chain check the track builder runs, the span component and the editing marker.
#include "game/track/GizmoObject.h"
#include "game/track/VehiclePath.h"
#include "game/track/VehicleWay.h"
#include "game/track/both.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lap;
using namespace lap::game;

namespace {

class PathFixture : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene() { return engine.activeScene(); }

    // A path object with children of the given names, 10 m apart along +z.
    VehiclePath* MakePath(const std::vector<std::string>& names, Color colour = {0.2f, 0.4f, 0.6f, 1.0f}) {
        GameObject* p = scene().CreateGameObject("Path");
        auto* vp = p->AddComponent<VehiclePath>();
        vp->pathColor = colour;
        for (size_t i = 0; i < names.size(); ++i) {
            GameObject* c = scene().CreateGameObject(names[i], &p->transform());
            c->transform().setPosition({0, 0, 10.0f * static_cast<float>(i)});
        }
        return vp;
    }
    static VehicleWay* Way(Transform* t) { return t->gameObject().GetComponent<VehicleWay>(); }
    static std::string NameOf(const Ref<Transform>& r) { return r ? r->gameObject().name : std::string("-"); }
};

TEST_F(PathFixture, OneChildIsNamedOneAndLinksNothing) {
    VehiclePath* vp = MakePath({"marker"});
    vp->LinkPath();
    Transform* c = vp->transform().GetChild(0);
    EXPECT_EQ(c->gameObject().name, "1");
    ASSERT_NE(Way(c), nullptr);  // added by the pass
    EXPECT_FALSE(Way(c)->way_next);
    EXPECT_FALSE(Way(c)->way_before);
}

TEST_F(PathFixture, ArbitraryNamesSettleOnTheSecondPass) {
    // Children in order a, 2, b, 4: only "2" and "4" already carry their right names.
    VehiclePath* vp = MakePath({"a", "2", "b", "4"});
    vp->LinkPath();
    std::vector<std::string> names, next, before;
    for (Transform* c : vp->transform().children()) {
        names.push_back(c->gameObject().name);
        next.push_back(NameOf(Way(c)->way_next));
        before.push_back(NameOf(Way(c)->way_before));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3", "4"}));
    // First pass: a child renamed by the pass is found under its new name only by later
    // lookups. "2" looks for "3" before b is renamed, so that one link is missing.
    EXPECT_EQ(next, (std::vector<std::string>{"2", "-", "4", "-"}));
    EXPECT_EQ(before, (std::vector<std::string>{"-", "1", "2", "3"}));
    vp->LinkPath();
    next.clear();
    before.clear();
    for (Transform* c : vp->transform().children()) {
        next.push_back(NameOf(Way(c)->way_next));
        before.push_back(NameOf(Way(c)->way_before));
    }
    EXPECT_EQ(next, (std::vector<std::string>{"2", "3", "4", "-"}));
    EXPECT_EQ(before, (std::vector<std::string>{"-", "1", "2", "3"}));
}

TEST_F(PathFixture, TheHandClosedLastLinkSurvivesLinking) {
    VehiclePath* vp = MakePath({"1", "2", "3"});
    vp->LinkPath();
    Transform* first = vp->transform().GetChild(0);
    Transform* last = vp->transform().GetChild(2);
    Way(last)->way_next = first;  // closed by hand
    Way(first)->way_before = last;
    vp->LinkPath();
    vp->LinkPath();
    EXPECT_EQ(Way(last)->way_next.get(), first);
    EXPECT_EQ(Way(first)->way_before.get(), last);  // no child named "0": the first keeps its link
    std::string reason;
    EXPECT_TRUE(VehicleWay::CheckChain(*first, reason)) << reason;
}

TEST_F(PathFixture, AChildNamedZeroBecomesTheFirstOnesPredecessor) {
    // The path's own children are named from 1, but a stray child named "0" is found by the
    // first marker's predecessor lookup.
    VehiclePath* vp = MakePath({"1", "2"});
    GameObject* zero = scene().CreateGameObject("0", &vp->transform());
    zero->transform().SetSiblingIndex(2);  // keep it last so the pass renames it to "3"
    vp->LinkPath();
    // The stray child was renamed "3" during the pass, after the first marker's lookup ran.
    EXPECT_EQ(NameOf(Way(vp->transform().GetChild(0))->way_before), "3");
}

TEST_F(PathFixture, LinkingColoursEveryMarkerAndBrakingMarkersDrawRed) {
    const Color pathColour{0.1f, 0.9f, 0.3f, 1.0f};
    VehiclePath* vp = MakePath({"1", "2", "3"}, pathColour);
    GameObject* first = &vp->transform().GetChild(0)->gameObject();
    auto* w = first->AddComponent<VehicleWay>();
    w->GizmosColor = Color{1, 1, 0, 1};
    vp->LinkPath();
    for (Transform* c : vp->transform().children()) EXPECT_EQ(Way(c)->GizmosColor, pathColour);
    EXPECT_EQ(Way(vp->transform().GetChild(0)), w);  // the existing component is kept

    GizmoDrawList draw;
    vp->LinkPath(&draw);
    ASSERT_EQ(draw.lines.size(), 2u);  // 1 -> 2 and 2 -> 3
    EXPECT_EQ(draw.lines[0].color, pathColour);

    Way(vp->transform().GetChild(1))->settingRace.brakeing = true;
    draw.clear();
    for (Transform* c : vp->transform().children()) Way(c)->OnDrawGizmos(draw);
    ASSERT_EQ(draw.spheres.size(), 3u);
    EXPECT_EQ(draw.spheres[0].color, pathColour);
    EXPECT_EQ(draw.spheres[1].color, (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(draw.spheres[1].radius, 1.0f);
}

TEST_F(PathFixture, MarkerDrawingTurnsTheMarkerTowardItsSuccessor) {
    VehiclePath* vp = MakePath({"1", "2"});
    vp->transform().GetChild(1)->setPosition({10, 0, 0});
    vp->LinkPath();
    GizmoDrawList draw;
    Transform* first = vp->transform().GetChild(0);
    Way(first)->OnDrawGizmos(draw);
    const Vector3 f = first->forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-4f);
    EXPECT_NEAR(f.z, 0.0f, 1e-4f);
    // Without a successor (or on top of it) the marker keeps its rotation.
    Transform* last = vp->transform().GetChild(1);
    const Quaternion before = last->rotation();
    Way(last)->OnDrawGizmos(draw);
    EXPECT_EQ(last->rotation(), before);
}

TEST_F(PathFixture, ChainCheckFollowsWayNextLikeAFollower) {
    struct Case {
        const char* name;
        std::vector<int> next;  // way_next of marker i as an index; -1 empty; -2 no VehicleWay on it
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {"closed loop", {1, 2, 3, 0}, true, ""},
        {"start links to itself", {0}, true, ""},
        {"empty link", {1, 2, -1, 0}, false, "marker 3 has no way_next"},
        {"loop that skips the start", {1, 2, 3, 2}, false, "loops at marker 3"},
        {"successor without a VehicleWay", {1, -2, 0}, false, "carries no VehicleWay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Scene& s = e.activeScene();
        std::vector<GameObject*> m;
        for (size_t i = 0; i < c.next.size(); ++i) {
            m.push_back(s.CreateGameObject(std::to_string(i + 1)));
            if (c.next[i] != -2) m.back()->AddComponent<VehicleWay>();
        }
        for (size_t i = 0; i < c.next.size(); ++i) {
            auto* w = m[i]->GetComponent<VehicleWay>();
            if (w == nullptr) continue;
            const int n = c.next[i];
            if (n >= 0) w->way_next = &m[static_cast<size_t>(n)]->transform();
            // A successor without a VehicleWay: marker i links to the bare object.
            if (i + 1 < c.next.size() && c.next[i + 1] == -2) w->way_next = &m[i + 1]->transform();
        }
        std::string reason;
        EXPECT_EQ(VehicleWay::CheckChain(m[0]->transform(), reason), c.ok);
        if (!c.ok) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        }
    }
}

TEST(Span, KeepsTheObjectMidwayAndTurnsItByTheAnchorsBearing) {
    struct Case {
        const char* name;
        Vector3 a, b;
        float theta;
    };
    const Case cases[] = {
        {"B straight above A", {0, 0, 0}, {0, 5, 0}, -90.0f},
        {"A and B at the same place", {1, 2, 3}, {1, 2, 3}, -90.0f},
        {"B level with A", {0, 0, 0}, {4, 0, 0}, 0.0f},
        {"B straight below A", {0, 0, 0}, {0, -3, 0}, 90.0f},
        {"B up at 45 degrees", {0, 0, 0}, {2, 2, 0}, -45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Scene& s = e.activeScene();
        GameObject* a = s.CreateGameObject("A");
        GameObject* b = s.CreateGameObject("B");
        GameObject* span = s.CreateGameObject("Cable");
        a->transform().setPosition(c.a);
        b->transform().setPosition(c.b);
        auto* sp = span->AddComponent<both>();
        sp->A = &a->transform();
        sp->B = &b->transform();
        e.RunFrames(1);  // the span updates every frame
        const Vector3 mid = span->transform().position();
        EXPECT_NEAR(mid.x, (c.a.x + c.b.x) * 0.5f, 1e-4f);
        EXPECT_NEAR(mid.y, (c.a.y + c.b.y) * 0.5f, 1e-4f);
        EXPECT_NEAR(mid.z, (c.a.z + c.b.z) * 0.5f, 1e-4f);
        const Quaternion expect = Quaternion::Euler(0, 0, c.theta);
        EXPECT_NEAR(Quaternion::Angle(span->transform().localRotation(), expect), 0.0f, 0.05f);
    }
}

TEST(Span, UsesLocalPositionsForTheAngleAndWorldPositionsForTheMidpoint) {
    Engine e;
    Scene& s = e.activeScene();
    // B's parent is raised 10 m, so B sits level with A in local terms but above it in the world.
    GameObject* a = s.CreateGameObject("A");
    GameObject* lift = s.CreateGameObject("Lift");
    lift->transform().setPosition({0, 10, 0});
    GameObject* b = s.CreateGameObject("B", &lift->transform());
    b->transform().setLocalPosition({4, 0, 0});
    GameObject* span = s.CreateGameObject("Beam");
    auto* sp = span->AddComponent<both>();
    sp->A = &a->transform();
    sp->B = &b->transform();
    sp->UpdateSpan();
    EXPECT_NEAR(span->transform().position().y, 5.0f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(span->transform().localRotation(), Quaternion::identity()), 0.0f, 0.05f);
}

TEST(Span, AMissingAnchorLeavesTheObjectAlone) {
    Engine e;
    Scene& s = e.activeScene();
    GameObject* a = s.CreateGameObject("A");
    GameObject* b = s.CreateGameObject("B");
    b->transform().setPosition({0, 4, 0});
    GameObject* span = s.CreateGameObject("Cable");
    span->transform().setPosition({7, 7, 7});
    auto* sp = span->AddComponent<both>();
    sp->A = &a->transform();
    sp->B = &b->transform();
    Destroy(b);
    e.RunFrames(1);  // B is gone at the end of this frame
    ASSERT_FALSE(sp->B);
    span->transform().setPosition({7, 7, 7});
    e.RunFrames(2);
    sp->UpdateSpan();
    const Vector3 p = span->transform().position();
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    EXPECT_FLOAT_EQ(p.y, 7.0f);
}

TEST(EditingMarker, DrawsAForwardRayOfTwoAndACubeOfItsSize) {
    Engine e;
    GameObject* g = e.activeScene().CreateGameObject("Marker");
    g->transform().setPosition({1, 2, 3});
    g->transform().setRotation(Quaternion::Euler(0, 90, 0));
    auto* gz = g->AddComponent<GizmoObject>();
    gz->GColor = Color{0, 1, 0, 1};
    gz->GSize = 3.0f;
    GizmoDrawList draw;
    gz->OnDrawGizmos(draw);
    ASSERT_EQ(draw.lines.size(), 1u);
    EXPECT_NEAR(draw.lines[0].to.x - draw.lines[0].from.x, 2.0f, 1e-4f);  // facing +x after the yaw
    EXPECT_EQ(draw.lines[0].color, gz->GColor);
    ASSERT_EQ(draw.cubes.size(), 1u);
    EXPECT_FLOAT_EQ(draw.cubes[0].size.x, 3.0f);
    // The cube's frame is scaled by GSize: a unit step along its x is 3 m in the world.
    const Vector3 edge = draw.cubes[0].matrix.MultiplyPoint3x4({1, 0, 0}) - draw.cubes[0].matrix.MultiplyPoint3x4({0, 0, 0});
    EXPECT_NEAR(edge.magnitude(), 3.0f, 1e-4f);
}

}  // namespace
