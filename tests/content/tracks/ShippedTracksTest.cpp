// Every shipped track file loads, validates and prepares, within the render budget.
#include "content/cars/CarBody.h"
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace lap;
using namespace lap::content;

namespace {

// What one frame may draw of the track at medium quality: the render budget is 15k visible
// triangles and 250 draws for everything. The track gets what two of the heaviest car bodies
// and a few hundred triangles of particles, shadows and the HUD leave.
constexpr size_t kFrameTriangles = 15000;
constexpr size_t kEffectsTriangles = 250;
constexpr size_t kTrackVisibleParts = 200;

size_t HeaviestCarTriangles() {
    size_t worst = 0;
    for (int t = 0; t <= static_cast<int>(CarBodyType::Formula); ++t) {
        const CarBodyMeshes m = BuildCarBody(CarBodyPreset(static_cast<CarBodyType>(t)));
        size_t tris = 4 * m.wheel->triangleCount();
        for (const MeshPtr& p : {m.body, m.trim, m.glass, m.headLights, m.brakeLights, m.reverseLights}) tris += p->triangleCount();
        worst = std::max(worst, tris);
    }
    return worst;
}

class ShippedTrack : public ::testing::TestWithParam<int> {};

TEST_P(ShippedTrack, LoadsPreparesAndFitsTheBudget) {
    const int level = GetParam();
    const PrepareResult r = TrackBuilder::PrepareLevel(level);
    ASSERT_TRUE(r.ok()) << r.message();
    const PreparedTrack& t = *r.track;
    EXPECT_EQ(t.data->level, level);
    EXPECT_FALSE(t.data->comment.empty());
    const TrackStats& s = t.stats;
    std::printf("level %d %-8s L=%6.0f m  waypoints %3zu  tris %6zu parts %3zu  visible %5zu/%3zu  road %5zu ground %6zu "
                "boxes %4zu scenery %4zu\n",
                level, t.data->id.c_str(), t.length, t.waypoints.size(), s.visualTriangles, s.visualParts,
                s.worstVisibleTriangles, s.worstVisibleParts, s.roadCollisionTriangles, s.groundCollisionTriangles,
                s.barrierBoxes, s.sceneryInstances);
    const auto& m = s.worstVisibleByMaterial;
    static const size_t trackBudget = kFrameTriangles - 2 * HeaviestCarTriangles() - kEffectsTriangles;
    EXPECT_LE(s.worstVisibleTriangles, trackBudget)
        << "road " << m[0] << ", ground " << m[1] << ", barrier " << m[2] << ", scenery " << m[3] << ", glow " << m[4]
        << ", water " << m[5] << ", banner " << m[6];
    EXPECT_LE(s.worstVisibleParts, kTrackVisibleParts);
    for (const TrackMeshPart& p : t.visuals) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.mesh->IsValid());
        EXPECT_GT(p.mesh->triangleCount(), 0u);
        // 16-bit indices on phones: every chunk stays below 65536 vertices.
        EXPECT_LT(p.mesh->positions.size(), 65536u);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedTrack, ::testing::Range(0, 9));

}  // namespace
