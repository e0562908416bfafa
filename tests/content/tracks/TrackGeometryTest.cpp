// The centre line, frames, racing line, waypoints and meshes measured on small fixtures and on
// the shipped tracks.
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackGeometry.h"
#include "content/tracks/TrackLoader.h"
#include "content/tracks/TrackParts.h"
#include "platform/core/Mathf.h"
#include "tests/content/tracks/TrackFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace lap;
using namespace lap::content;
using namespace lap::content::test;
using nlohmann::json;

namespace {


TEST(TrackGeometry, CentreLinePassesItsPointsAtEvenSpacing) {
    json j = OvalTrack();
    // Bunch two points: the centripetal spline must still run forward through them.
    j["points"].insert(j["points"].begin() + 7, Point(95, 252));
    const auto t = Load(j);
    const Centreline c = Line(*t);
    ASSERT_GT(c.size(), 100u);
    for (const TrackPoint& p : t->points) {
        float best = 1e9f;
        for (const TrackSample& s : c.samples) best = std::min(best, (s.position - Vector3{p.p.x, p.y, p.p.y}).magnitude());
        EXPECT_LT(best, c.ds * 0.6f) << "point (" << p.p.x << ", " << p.p.y << ")";
    }
    for (size_t i = 0; i < c.size(); ++i) {
        const TrackSample& a = c.samples[i];
        const TrackSample& b = c.samples[(i + 1) % c.size()];
        const float step = (b.position - a.position).magnitude();
        EXPECT_NEAR(step, c.ds, 0.01f * c.ds) << "at s = " << a.s;
        EXPECT_GT(Vector3::Dot(b.position - a.position, a.tangent), 0.0f) << "runs backward at s = " << a.s;
    }
    // The seam: the point at s = L is the point at 0.
    EXPECT_LT((c.sampleAt(c.length).position - c.samples[0].position).magnitude(), 1e-3f);
}

TEST(TrackGeometry, FramesAreOrthonormalLevelAndBankedAsAsked) {
    json j = OvalTrack();
    j["points"][7]["bank"] = 10;    // lifts the left edge
    j["points"][11]["bank"] = "auto";
    j["points"][6]["y"] = 6;        // a climb, frames stay level across
    const auto t = Load(j);
    const Centreline c = Line(*t);
    for (const TrackSample& s : c.samples) {
        EXPECT_NEAR(s.tangent.magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR(s.right.magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR(s.up.magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR(Vector3::Dot(s.tangent, s.right), 0.0f, 1e-4f);
        EXPECT_NEAR(Vector3::Dot(s.tangent, s.up), 0.0f, 1e-4f);
        EXPECT_NEAR(Vector3::Dot(s.right, s.up), 0.0f, 1e-4f);
        // Left-handed: right = up x forward.
        EXPECT_GT(Vector3::Dot(Vector3::Cross(s.up, s.tangent), s.right), 0.99f);
        // The roll is exactly the bank.
        EXPECT_NEAR(std::asin(Clamp(-s.right.y, -1.0f, 1.0f)) * kRad2Deg, s.bank, 0.05f);
    }
    // At point 7 the left edge is higher; the auto bank of point 11 (a right-hand bend) leans
    // into the corner, within 12 degrees.
    auto nearest = [&](const TrackPoint& p) {
        size_t best = 0;
        for (size_t i = 0; i < c.size(); ++i)
            if ((c.samples[i].position - Vector3{p.p.x, p.y, p.p.y}).sqrMagnitude() <
                (c.samples[best].position - Vector3{p.p.x, p.y, p.p.y}).sqrMagnitude())
                best = i;
        return c.samples[best];
    };
    const TrackSample s7 = nearest(t->points[7]);
    EXPECT_NEAR(s7.bank, 10.0f, 0.5f);
    const float hw = s7.width * 0.5f;
    EXPECT_GT((s7.position - s7.right * hw).y, (s7.position + s7.right * hw).y + 1.0f);
    const TrackSample s11 = nearest(t->points[11]);
    EXPECT_GT(s11.curvature, 0.0f);
    EXPECT_GT(s11.bank, 1.0f);
    EXPECT_LE(s11.bank, 12.0f + 1e-3f);
}

TEST(TrackGeometry, WaypointsRunInOrderOnTheRoadAndBrakeBeforeTheHairpin) {
    const auto t = Load(HairpinTrack());
    const PrepareResult r{TrackBuilder::Prepare(t), {}};
    ASSERT_TRUE(r.ok());
    const PreparedTrack& p = *r.track;
    const auto& w = p.waypoints;
    ASSERT_GT(w.size(), 20u);
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].number, static_cast<int>(i) + 1);
    // The first just ahead of the grid, the last 5 m before the line, s rising in between.
    EXPECT_GT(Rel(*t, p.length, w.front().s), t->grid.first + t->grid.spacing);
    EXPECT_NEAR(Rel(*t, p.length, w.back().s), p.length - 5.0f, 0.1f);
    for (size_t i = 1; i < w.size(); ++i) {
        const float gap = Rel(*t, p.length, w[i].s) - Rel(*t, p.length, w[i - 1].s);
        EXPECT_GT(gap, 1.0f);
        EXPECT_LE(gap, 20.5f);
    }
    // Braking: flags from somewhere before the hairpin (which starts 320 m along), none on the
    // first part of the straight.
    bool brakeBefore = false;
    for (const WaypointInfo& m : w) {
        const float rel = Rel(*t, p.length, m.s);
        if (rel > 20.0f && rel < 150.0f) {
            EXPECT_FALSE(m.brake) << "flag mid-straight at " << rel;
        }
        if (rel > 200.0f && rel < 310.0f && m.brake) brakeBefore = true;
    }
    EXPECT_TRUE(brakeBefore);
}

// The driver's cornering along the road: the track's figure (or the model's), replaced inside
// the file's corners, which count from the finish line wherever it lies on the spline.
TEST(TrackGeometry, CorneringAlongTheRoadComesFromTheTrackAndItsCorners) {
    json j = HairpinTrack();
    const auto plain = Load(j);
    const Centreline line = Line(*plain);
    const FollowerModel model;
    for (float v : CorneringAlong(*plain, line, model)) ASSERT_EQ(v, model.lateral);

    j["finishS"] = 100.0;
    j["waypoints"]["cornering"] = 9.0;
    j["waypoints"]["corners"] = {{{"from", 300}, {"to", 360}, {"cornering", 4}}};
    const auto t = Load(j);
    const Centreline c = Line(*t);
    const std::vector<float> along = CorneringAlong(*t, c, model);
    ASSERT_EQ(along.size(), c.size());
    int inside = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const float rel = Rel(*t, c.length, c.samples[i].s);
        SCOPED_TRACE(rel);
        if (rel > 301.0f && rel < 359.0f) {
            EXPECT_EQ(along[i], 4.0f);
            ++inside;
        } else if (rel < 299.0f || rel > 361.0f) {
            EXPECT_EQ(along[i], 9.0f);
        }
    }
    EXPECT_GT(inside, 20);
}

TEST(TrackGeometry, ShippedWaypointChainsAreDrivable) {
    for (int level = 0; level <= 7; ++level) {
        SCOPED_TRACE(level);
        const PrepareResult r = TrackBuilder::PrepareLevel(level);
        ASSERT_TRUE(r.ok()) << r.message();
        const PreparedTrack& p = *r.track;
        const TrackData& t = *p.data;
        Centreline c;
        c.samples = p.samples;
        c.length = p.length;
        c.ds = p.length / static_cast<float>(p.samples.size());
        const auto& w = p.waypoints;
        for (size_t i = 0; i < w.size(); ++i) {
            // On the road surface, inside the edges.
            const TrackSample s = c.sampleAt(w[i].s);
            const float lateral = Vector3::Dot(w[i].position - s.position, s.right);
            EXPECT_LE(std::fabs(lateral), s.width * 0.5f - kMarkerEdgeMargin + 0.05f);
            EXPECT_NEAR(Vector3::Dot(w[i].position - s.position, s.up), 0.0f, 0.05f);
            // The chord to the next marker stays on the road: a follower drives straight at it.
            const WaypointInfo& next = w[(i + 1) % w.size()];
            const float len = (next.position - w[i].position).magnitude();
            if (i + 1 == w.size()) continue;  // the final marker hands over to the finish line
            for (float d = 0.0f; d <= len; d += 1.0f) {
                const Vector3 q = w[i].position + (next.position - w[i].position) * (d / len);
                const float sq = w[i].s + (next.s - w[i].s + (next.s < w[i].s ? p.length : 0.0f)) * (d / len);
                const TrackSample at = c.sampleAt(sq);
                EXPECT_LE(std::fabs(Vector3::Dot(q - at.position, at.right)), at.width * 0.5f - 1.0f)
                    << "chord " << i + 1 << " -> " << i + 2 << " leaves the road at s = " << sq;
            }
        }
        // The finish trigger straddles the line a few metres after the final marker; the grid
        // slots are on the road, apart, facing along it and clear of the trigger.
        const TrackSample f = c.sampleAt(t.finishS);
        const float finalToLine = Vector3::Dot(f.position - w.back().position, f.tangent);
        EXPECT_GT(finalToLine, 3.0f);
        EXPECT_LT(finalToLine, 7.0f);
        const float triggerHalf = p.finishTrigger.size.z * 0.5f;
        EXPECT_NEAR(Vector3::Dot(p.finishTrigger.center - f.position, f.tangent), 0.0f, 0.1f);
        EXPECT_LT(triggerHalf, finalToLine);
        EXPECT_GE(p.finishTrigger.size.x, f.width);
        for (int slot = 0; slot < 2; ++slot) {
            const TrackPose& g = p.gridSlots[static_cast<size_t>(slot)];
            const float along = Vector3::Dot(g.position - f.position, f.tangent);
            EXPECT_GT(along - 2.5f, triggerHalf) << "slot " << slot << " overlaps the finish trigger";
            const TrackSample gs = c.sampleAt(t.finishS + along);
            EXPECT_LE(std::fabs(Vector3::Dot(g.position - gs.position, gs.right)), gs.width * 0.5f - 1.5f);
            EXPECT_NEAR(Vector3::Dot(g.position - gs.position, gs.up), 0.3f, 0.05f);
            EXPECT_GT(Vector3::Dot(g.rotation * Vector3::forward(), gs.tangent), 0.99f);
        }
        EXPECT_GT((p.gridSlots[0].position - p.gridSlots[1].position).magnitude(), 6.0f);
        // The opponent's slot (0) is ahead; both start before the first waypoint.
        EXPECT_GT(Vector3::Dot(p.gridSlots[0].position - p.gridSlots[1].position, f.tangent), 0.0f);
        EXPECT_GT(Rel(t, p.length, w.front().s), t.grid.first + t.grid.spacing);
    }
}

TEST(TrackGeometry, SameFileSameMeshesNewSeedMovesOnlyScenery) {
    const auto t = Load(OvalTrack());
    const auto a = TrackBuilder::Prepare(t);
    const auto b = TrackBuilder::Prepare(t);
    EXPECT_EQ(a->Hash(), b->Hash());
    json j = OvalTrack();
    j["seed"] = 6;
    const auto c = TrackBuilder::Prepare(Load(j));
    EXPECT_NE(a->SceneryHash(), c->SceneryHash());
    // Terrain noise follows the seed too, so only the road, barriers, waypoints, grid and
    // trigger are compared.
    EXPECT_EQ(a->roadCollision->positions, c->roadCollision->positions);
    ASSERT_EQ(a->waypoints.size(), c->waypoints.size());
    for (size_t i = 0; i < a->waypoints.size(); ++i) EXPECT_EQ(a->waypoints[i].position, c->waypoints[i].position);
    ASSERT_EQ(a->barrierBoxes.size(), c->barrierBoxes.size());
}

TEST(TrackGeometry, RoadCollisionIsAClosedRibbonFacingUp) {
    const auto t = Load(OvalTrack());
    const auto p = TrackBuilder::Prepare(t);
    const Mesh& m = *p->roadCollision;
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const uint32_t v[3] = {m.indices[i], m.indices[i + 1], m.indices[i + 2]};
        const Vector3 a = m.positions[v[0]], b = m.positions[v[1]], c = m.positions[v[2]];
        const Vector3 n = Vector3::Cross(b - a, c - a);
        EXPECT_GT(n.magnitude() * 0.5f, 1e-4f) << "sliver triangle";
        EXPECT_GT(n.normalized().y, 0.5f) << "road triangle facing away from the sky";
        for (int e = 0; e < 3; ++e) ++directed[{v[e], v[(e + 1) % 3]}];
    }
    // Consistent winding: an edge is used at most once per direction; an edge used one way only
    // is on the boundary, and the boundary edges form exactly two loops (the two road edges).
    std::map<uint32_t, std::vector<uint32_t>> boundaryNext;
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1);
        if (!directed.count({edge.second, edge.first})) boundaryNext[edge.first].push_back(edge.second);
    }
    std::set<uint32_t> seen;
    int loops = 0;
    for (const auto& [start, nexts] : boundaryNext) {
        EXPECT_EQ(nexts.size(), 1u) << "boundary vertex with two ways out (a T-junction or a pinch)";
        if (seen.count(start)) continue;
        ++loops;
        uint32_t at = start;
        for (size_t guard = 0; guard < boundaryNext.size() + 1 && !seen.count(at); ++guard) {
            seen.insert(at);
            at = boundaryNext[at].front();
        }
        EXPECT_EQ(at, start) << "open boundary";
    }
    EXPECT_EQ(loops, 2);
}

TEST(TrackGeometry, KerbsLieInsideTightCornersOnly) {
    const auto t = Load(HairpinTrack());
    const Centreline c = Line(*t);
    const RoadLayout lay = LayoutRoad(*t, c);
    for (size_t i = 0; i < c.size(); ++i) {
        const float k = c.samples[i].curvature;
        if (std::fabs(k) < 1.0f / 400.0f) {
            // Straights: a kerb only where a corner's run-out (5 m + taper) reaches.
            const float nearCorner = [&] {
                float best = 1e9f;
                for (size_t j = 0; j < c.size(); ++j)
                    if (std::fabs(c.samples[j].curvature) > 1.0f / 120.0f) {
                        float d = std::fabs(c.samples[j].s - c.samples[i].s);
                        best = std::min(best, std::min(d, c.length - d));
                    }
                return best;
            }();
            if (nearCorner > 12.0f) {
                EXPECT_FALSE(lay.kerbLeft[i] || lay.kerbRight[i]) << "kerb on a straight at " << c.samples[i].s;
            }
        }
        if (k > 1.0f / 30.0f) {
            EXPECT_TRUE(lay.kerbRight[i]) << "no kerb inside the hairpin at " << c.samples[i].s;
        }
    }
}

}  // namespace
